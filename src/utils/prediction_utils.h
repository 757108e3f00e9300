#pragma once

#include "models/demand_entry.h"

#include <QList>
#include <QString>

// An item's likely demand for the next step, from its recent demand entries.
struct PredictionResult
{
    double predicted = 0.0;  // never negative
    double confidence = 0.0; // R² of the fitted line; 0 for the other methods
    QString method;          // "linear_regression", "average" or "none"
    QList<double> forecast;  // the next 7 steps; empty for "none"
};

// Least squares over (position, quantity) from three entries on, the mean of one or two, and
// "none" for no entries. Only the quantities and their order are used; dates are not.
PredictionResult predictDemand(const QList<DemandEntry> &history);
