/*
 * Converts between rupees and whole paise, rounding to the nearest paisa.
 */
#include "utils/money.h"

#include <cmath>

qint64 toPaise(double rupees)
{
    return std::llround(rupees * 100.0);
}

double fromPaise(qint64 paise)
{
    return double(paise) / 100.0;
}
