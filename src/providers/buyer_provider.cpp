#include "providers/buyer_provider.h"

BuyerProvider::BuyerProvider(QObject *parent) : QObject(parent) {}
