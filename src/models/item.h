#pragma once

#include "models/row.h"

struct Item
{
    qint64 id = 0;
    QString name;
    QString description;
    QString unit;
    double profitMargin = 0.0; // percent
    bool isActive = true;
    QString createdAt;
    QString updatedAt;

    static Item fromMap(const Row &row);
};
