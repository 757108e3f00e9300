#include "utils/number_utils.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// One shared formatter: "." decimal mark, "," between groups of three.
const QLocale &numberLocale()
{
    static const QLocale locale = [] {
        QLocale l(QLocale::English, QLocale::UnitedStates);
        l.setNumberOptions(QLocale::DefaultNumberOptions);
        return l;
    }();
    return locale;
}
} // namespace

QString formatQty(double x)
{
    if (std::isfinite(x) && x == std::trunc(x))
        return QString::number(x, 'f', 0);
    return QString::number(x, 'f', 2);
}

QString formatCurrencyPdf(double x)
{
    QString text = numberLocale().toString(x, 'f', 2);
    if (text == u"-0.00"_s)
        text = u"0.00"_s;
    return text;
}

QString formatCurrency(double x)
{
    return u"₹"_s + formatCurrencyPdf(x);
}

QString formatCount(qint64 n)
{
    return numberLocale().toString(n);
}

QString countText(qint64 n, const QString &one, const QString &many)
{
    return formatCount(n) + u' ' + (n == 1 ? one : many);
}

QString matchesText(qint64 n, qint64 limit, const QString &text, const QString &one, const QString &many)
{
    const QString quoted = u"\u201C"_s + text + u"\u201D"_s;
    if (n == 0)
        return u"No "_s + one + u" matches "_s + quoted;
    if (n >= limit)
        return u"The newest "_s + formatCount(n) + u' ' + many + u" that match "_s + quoted;
    if (n == 1)
        return u"1 "_s + one + u" matches "_s + quoted;
    return formatCount(n) + u' ' + many + u" match "_s + quoted;
}

std::optional<double> readNumber(const QString &text, NumberRange range)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    // The C locale reads "1,250.50" and refuses misplaced commas ("12,50").
    const double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    if ((range == NumberRange::AboveZero && !(value > 0)) || (range == NumberRange::ZeroOrMore && value < 0))
        return std::nullopt;
    return value == 0.0 ? 0.0 : value; // no "-0"
}

OrderUnit orderUnit(const QString &itemUnit)
{
    if (itemUnit == u"g"_s)
        return {u"kg"_s, 1000.0};
    if (itemUnit == u"ml"_s)
        return {u"lt"_s, 1000.0};
    return {itemUnit, 1.0};
}

QString formatOrderQty(double qty, const QString &itemUnit)
{
    const OrderUnit unit = orderUnit(itemUnit);
    const double x = qty / unit.perUnit;
    // Rounded to the hundredth first, so that 1.999 shows as "2", not "2.00".
    const double shown = std::round(x * 100.0) / 100.0;
    QString text = numberLocale().toString(shown, 'f', shown == std::trunc(shown) ? 0 : 2);
    if (text == u"-0"_s)
        text = u"0"_s;
    return unit.unit.isEmpty() ? text : text + u' ' + unit.unit;
}
