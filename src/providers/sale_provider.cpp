#include "providers/sale_provider.h"

SaleProvider::SaleProvider(QObject *parent) : QObject(parent) {}
