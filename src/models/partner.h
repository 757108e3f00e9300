/*
 * A partner record read from a row; splitProfit() applies its percentage.
 */
#pragma once

#include "models/row.h"

struct Partner
{
    qint64 id = 0;
    QString name;
    double sharePct = 0.0; // percent of profit
    bool isActive = true;
    QString createdAt;

    static Partner fromMap(const Row &row);
};
