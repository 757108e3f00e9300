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
