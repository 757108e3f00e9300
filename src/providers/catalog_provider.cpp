#include "providers/catalog_provider.h"

CatalogProvider::CatalogProvider(QObject *parent) : QObject(parent) {}
