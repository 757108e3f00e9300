#pragma once

#include <QtGlobal>

// Money is kept as rupees in doubles; sums that must agree to the paisa (a split against its
// total, a balance against its payments) are compared in whole paise.
qint64 toPaise(double rupees);
double fromPaise(qint64 paise);
