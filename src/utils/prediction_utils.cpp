/*
 * Fits a straight line through the past quantities against their positions and extends it seven
 * steps ahead. Histories too short for a trend leave early, with an empty result or a flat mean.
 */
#include "utils/prediction_utils.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
constexpr int ForecastSteps = 7;
} // namespace

PredictionResult predictDemand(const QList<DemandEntry> &history)
{
    PredictionResult result;
    const qsizetype n = history.size();
    if (n == 0) {
        result.method = u"none"_s;
        return result;
    }
    double sy = 0.0;
    for (const DemandEntry &e : history)
        sy += e.quantity;
    const double mean = sy / double(n);
    if (n < 3) {
        result.predicted = mean;
        result.method = u"average"_s;
        result.forecast = QList<double>(ForecastSteps, mean);
        return result;
    }
    // Sums for the line, with positions 0 to n - 1 as x. Quantities 2, 4, 6 give slope 2 and
    // intercept 2, so the first forecast, at x = 3, is 8.
    double sx = 0.0, sxx = 0.0, sxy = 0.0;
    for (qsizetype i = 0; i < n; ++i) {
        const double x = double(i);
        sx += x;
        sxx += x * x;
        sxy += x * history[i].quantity;
    }
    // Above zero from three positions on: n = 3 gives 3 * 5 - 3 * 3 = 6.
    const double denominator = double(n) * sxx - sx * sx;
    const double slope = (double(n) * sxy - sx * sy) / denominator;
    const double intercept = (sy - slope * sx) / double(n);
    double ssRes = 0.0, ssTot = 0.0;
    for (qsizetype i = 0; i < n; ++i) {
        const double y = history[i].quantity;
        const double fitted = slope * double(i) + intercept;
        ssRes += (y - fitted) * (y - fitted);
        ssTot += (y - mean) * (y - mean);
    }
    // Equal quantities leave no variation to explain, so the confidence is 0 although the line
    // fits them exactly.
    result.confidence = ssTot != 0.0 ? std::clamp(1.0 - ssRes / ssTot, 0.0, 1.0) : 0.0;
    result.method = u"linear_regression"_s;
    for (int k = 0; k < ForecastSteps; ++k)
        result.forecast.append(std::max(0.0, slope * double(n + k) + intercept));
    result.predicted = result.forecast.first();
    return result;
}
