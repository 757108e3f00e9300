#pragma once

#include "models/row.h"

#include <QStringList>

#include <optional>

// How an item's selling price is set: a margin on the cost of the lot it is sold from, or
// one price whatever the lot.
enum class PriceMode { ByMargin, Fixed };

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

    PriceMode priceMode = PriceMode::ByMargin;
    // Per unit, with or without GST as priceIncludesGst says.
    std::optional<qint64> fixedPricePaise = std::nullopt;
    // The maximum retail price printed on the pack, per unit.
    std::optional<qint64> mrpPaise = std::nullopt;
    // 4, 6 or 8 digits; empty when none.
    QString hsn = {};
    // Hundredths of a percent: 1800 is 18 %.
    int gstRateBp = 0;
    bool priceIncludesGst = false;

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
    PriceMode priceMode = PriceMode::ByMargin;
    std::optional<qint64> fixedPricePaise = std::nullopt;
    std::optional<qint64> mrpPaise = std::nullopt;
    QString hsn = {};
    int gstRateBp = 0;
    bool priceIncludesGst = false;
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
// The texts of the two price modes, as the forms offer them, and their stored keys.
QString priceModeLabel(PriceMode mode);
QString priceModeKey(PriceMode mode);
PriceMode priceModeFromKey(const QString &key);
// Why `hsn` (trimmed) cannot be an item's HSN code (4, 6 or 8 digits), or nothing; empty is allowed.
QString hsnError(const QString &hsn);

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
    // Read from optional columns of the file; an item without them is priced by margin.
    PriceMode priceMode = PriceMode::ByMargin;
    std::optional<qint64> fixedPricePaise = std::nullopt;
    std::optional<qint64> mrpPaise = std::nullopt;
    QString hsn = {};
    int gstRateBp = 0;
    bool priceIncludesGst = false;
};

struct ImportResult
{
    int added = 0;
    int skipped = 0;
};
