#pragma once

#include "models/row.h"

#include <QStringList>

#include <optional>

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
    QString code; // a barcode or the shop's own code; empty when none
    std::optional<int> leadDays;  // the item's own lead time for ordering, in days
    std::optional<int> coverDays; // the item's own stock cover for ordering, in days

    static Item fromMap(const Row &row);
};

// What the item form writes.
struct ItemFields
{
    QString name;
    QString description;
    QString unit = QStringLiteral("Nos");
    double profitMargin = 0.0;
    QString code;
    std::optional<int> leadDays;
    std::optional<int> coverDays;
};

// Item codes: letters, digits and "-", at most this long, unique among items whatever their case.
inline constexpr int MaxItemCodeLength = 32;
// Why `code` (trimmed) cannot be an item's code, or nothing; an empty code is allowed.
QString itemCodeError(const QString &code);

// The largest profit margin an item can have, in percent: far past any shop's, well short of
// figures that only a typing slip or a broken file gives.
inline constexpr double MaxProfitMargin = 10000.0;
// The margin of an item's form or of an imported row read from its text (empty is 0.0), or why it
// cannot be an item's: "Enter a valid positive number", "At most 10,000%".
struct MarginText
{
    double margin = 0.0;
    QString error;
};
MarginText readProfitMargin(const QString &text);
// Why `margin` cannot be an item's (the same texts), or nothing.
QString profitMarginError(double margin);

// The ten units the forms offer, in their order; "Nos" is the default.
const QStringList &itemUnits();

// One item to create in a bulk import.
struct NewItem
{
    QString name;
    QString description;
    QString unit;
    double profitMargin = 0.0;
    QString code;
};

struct ImportResult
{
    int added = 0;
    int skipped = 0;
};
