#pragma once

#include "models/row.h"

#include <QStringList>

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

// The ten units the forms offer, in their order; "Nos" is the default.
const QStringList &itemUnits();

// One item to create in a bulk import.
struct NewItem
{
    QString name;
    QString description;
    QString unit;
    double profitMargin = 0.0;
};

struct ImportResult
{
    int added = 0;
    int skipped = 0;
};
