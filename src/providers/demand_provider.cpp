#include "providers/demand_provider.h"

#include "services/database_service.h"
#include "services/demand_history.h"

#include <QCoroFuture>

DemandProvider::DemandProvider(QObject *parent) : QObject(parent) {}

QCoro::Task<QList<DemandEntry>> DemandProvider::getDemandHistoryForItem(qint64 itemId)
{
    auto future = DatabaseService::instance().run([itemId] { return ::getDemandHistoryForItem(itemId); });
    co_return co_await future;
}
