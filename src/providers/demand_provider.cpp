#include "providers/demand_provider.h"

DemandProvider::DemandProvider(QObject *parent) : QObject(parent) {}
