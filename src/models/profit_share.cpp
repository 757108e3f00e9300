/*
 * Splits a total by percentage without looking at isActive, so the caller chooses the partners.
 */
#include "models/profit_share.h"

#include <algorithm>

using namespace Qt::StringLiterals;

QList<ProfitShare> splitProfit(const QList<Partner> &partners, double total)
{
    QList<ProfitShare> shares;
    double allotted = 0.0;
    for (const Partner &p : partners) {
        shares.append({p.name, p.sharePct, total * p.sharePct / 100.0, false});
        allotted += p.sharePct;
    }
    // Partners at 30 and 25 leave 45: 1000 splits into 300, 250 and 450.
    const double retained = std::clamp(100.0 - allotted, 0.0, 100.0);
    shares.append({u"Business (Retained)"_s, retained, total * retained / 100.0, true});
    return shares;
}
