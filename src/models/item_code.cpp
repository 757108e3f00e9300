#include "models/item_code.h"

#include "models/label.h"
#include "utils/number_utils.h"

#include <cmath>

using namespace Qt::StringLiterals;

ItemCode ItemCode::fromMap(const Row &row)
{
    return {row.toInt(u"id"_s), row.toInt(u"item_id"_s), row.toText(u"code"_s), row.toReal(u"pack_qty"_s)};
}

QString packText(double packQty, const QString &unit)
{
    if (packQty == 1.0)
        return u"1 "_s + unit;
    if (unit == u"Nos")
        return u"box of "_s + formatQty(packQty);
    return u"box of %1 %2"_s.arg(formatQty(packQty), unit);
}

QString itemCodeText(const QString &code, double packQty, const QString &unit)
{
    return code + u" → "_s + packText(packQty, unit);
}

QString packQtyError(double packQty)
{
    if (!std::isfinite(packQty) || packQty <= 0)
        return u"A pack holds more than 0"_s;
    if (packQty > 1e6)
        return u"A pack holds at most 1,000,000"_s;
    return {};
}

std::optional<double> quantityOfGrams(qint64 grams, const QString &unit)
{
    if (unit == u"g")
        return double(grams);
    if (unit == u"kg")
        return double(grams) / 1000.0;
    return std::nullopt;
}

std::optional<double> quantityOfPrice(qint64 pricePaise, qint64 ratePaise)
{
    if (ratePaise <= 0)
        return std::nullopt;
    return std::round(double(pricePaise) * 1000.0 / double(ratePaise)) / 1000.0;
}

const QList<LabelLayout> &labelLayouts()
{
    // The usual A4 sticker papers (the Avery L7651, L4778, L7654, L7159 and L7164 grids and
    // the many papers cut to them), and the two common thermal roll sizes.
    static const QList<LabelLayout> layouts{
        {u"a4-65"_s, u"A4 sheet, 65 labels (38.1 × 21.2 mm)"_s, 210, 297, 5, 13, 38.1, 21.2, 4.7, 10.7, 2.5, 0, false,
         300},
        {u"a4-48"_s, u"A4 sheet, 48 labels (45.7 × 21.2 mm)"_s, 210, 297, 4, 12, 45.7, 21.2, 9.7, 21.3, 2.6, 0, false,
         300},
        {u"a4-40"_s, u"A4 sheet, 40 labels (45.7 × 25.4 mm)"_s, 210, 297, 4, 10, 45.7, 25.4, 9.7, 21.5, 2.6, 0, false,
         300},
        {u"a4-24"_s, u"A4 sheet, 24 labels (63.5 × 33.9 mm)"_s, 210, 297, 3, 8, 63.5, 33.9, 7.25, 12.9, 2.5, 0, false,
         300},
        {u"a4-12"_s, u"A4 sheet, 12 labels (63.5 × 72 mm)"_s, 210, 297, 3, 4, 63.5, 72.0, 7.25, 4.5, 2.5, 0, false,
         300},
        {u"roll-50x25"_s, u"Roll, 50 × 25 mm"_s, 50, 25, 1, 1, 50, 25, 0, 0, 0, 0, true, 203},
        {u"roll-38x25"_s, u"Roll, 38 × 25 mm"_s, 38, 25, 1, 1, 38, 25, 0, 0, 0, 0, true, 203},
    };
    return layouts;
}

const LabelLayout &labelLayout(const QString &key)
{
    for (const LabelLayout &layout : labelLayouts())
        if (layout.key == key)
            return layout;
    return labelLayouts().first();
}

const QList<int> &labelPrinterDpis()
{
    static const QList<int> dpis{203, 300, 600};
    return dpis;
}
