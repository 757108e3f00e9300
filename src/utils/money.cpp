#include "utils/money.h"

#include <cmath>

using namespace Qt::StringLiterals;

qint64 toPaise(double rupees)
{
    // A product such as 1.005 × 100 lands a few ulps short of the half; a nudge of a billionth
    // of the figure is far above that residue and far below any paisa a person meant.
    const double paise = rupees * 100.0;
    const double nudged = paise + paise * 1e-9;
    // Rounded as SQLite's ROUND(x) does it (x ± 0.5, truncated), so that paiseSql() gives the
    // same paise bit for bit; beyond 2^52 a double has no fraction left to round.
    if (!(std::abs(nudged) < 4503599627370496.0))
        return std::isfinite(nudged) ? qint64(nudged) : 0;
    return qint64(nudged + (nudged < 0 ? -0.5 : 0.5));
}

double fromPaise(qint64 paise)
{
    return double(paise) / 100.0;
}

qint64 lineAmountPaise(double quantity, double rate)
{
    return toPaise(quantity * rate);
}

QString moneyFigureError(double rupees, const QString &what, MoneyFigure rule)
{
    if (!std::isfinite(rupees))
        return u"%1 must be a number"_s.arg(what);
    if (std::abs(rupees) > MaxMoneyFigure)
        return u"%1 is too large"_s.arg(what);
    const qint64 paise = toPaise(rupees);
    if (rule == MoneyFigure::AboveZero && paise <= 0)
        return u"%1 must be more than zero"_s.arg(what);
    if (paise < 0)
        return u"%1 cannot be less than zero"_s.arg(what);
    return {};
}

QString paiseSql(const QString &rupees)
{
    const QString p = u"(("_s + rupees + u") * 100.0)"_s;
    return u"CAST(ROUND("_s + p + u" + "_s + p + u" * 1e-9) AS INTEGER)"_s;
}

QString linePaiseSql(const QString &quantity, const QString &rate)
{
    return paiseSql(quantity + u" * "_s + rate);
}
