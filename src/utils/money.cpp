#include "utils/money.h"

#include <cmath>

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
