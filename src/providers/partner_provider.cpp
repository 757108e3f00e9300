#include "providers/partner_provider.h"

PartnerProvider::PartnerProvider(QObject *parent) : QObject(parent) {}
