#include "providers/inventory_provider.h"

InventoryProvider::InventoryProvider(QObject *parent) : QObject(parent) {}
