/*
 * Hands the request to the DemandService singleton, which runs the query.
 */
#include "services/demand_history.h"

#include "services/demand_service.h"

QList<DemandEntry> getDemandHistoryForItem(qint64 itemId)
{
    return DemandService::instance().getDemandHistoryForItem(itemId);
}
