#include "utils/money.h"

#include <cmath>

using namespace Qt::StringLiterals;

qint64 toPaise(double rupees)
{
    // A product such as 1.005 × 100 lands a few ulps short of the half; a nudge of a billionth
    // of the figure is far above that residue and far below any paisa a person meant.
    const double paise = rupees * 100.0;
    return std::llround(paise + std::copysign(std::abs(paise) * 1e-9, paise));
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
