#pragma once

#include "models/item.h"
#include "models/row.h"

#include <QString>

// A further code of an item: scanning it adds `packQty` of the item (a box of 12). The item's
// own code (items.code) is its main code, a pack of 1.
struct ItemCode
{
    qint64 id = 0;
    qint64 itemId = 0;
    QString code;
    double packQty = 1.0;

    static ItemCode fromMap(const Row &row);
};

// "8901234500012 → 1 Nos", "8901234500029 → box of 12", "8901234500036 → box of 5 kg"
QString packText(double packQty, const QString &unit);
QString itemCodeText(const QString &code, double packQty, const QString &unit);

// Why `packQty` cannot be a pack's quantity, or nothing.
QString packQtyError(double packQty);

// What a scanned code adds at the till.
struct ScannedCode
{
    enum class Kind { None, Main, Pack, Weighed, Priced };
    Kind kind = Kind::None;
    Item item;
    double quantity = 0.0; // in the item's unit
    QString error;         // why nothing is added; set when kind is None

    bool found() const { return kind != Kind::None; }
};

// The quantity a weight in grams is in `unit` ("g" or "kg"); nothing for any other unit.
std::optional<double> quantityOfGrams(qint64 grams, const QString &unit);
// The quantity `pricePaise` buys at `ratePaise` a unit, to three decimals; nothing without a rate.
std::optional<double> quantityOfPrice(qint64 pricePaise, qint64 ratePaise);
