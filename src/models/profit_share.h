#pragma once

#include "models/partner.h"

#include <QList>
#include <QString>

// One line of the profit split: a partner, or the business's retained share (no id).
struct ProfitShare
{
    QString name;
    double sharePct = 0.0;
    double amount = 0.0;
    bool retained = false;
};

// The partners' shares of `total`, then the business's retained share (100 − the partners'
// shares, kept within 0 to 100).
QList<ProfitShare> splitProfit(const QList<Partner> &partners, double total);
