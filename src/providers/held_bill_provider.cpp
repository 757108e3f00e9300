#include "providers/held_bill_provider.h"

#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "services/database_service.h"
#include "services/held_bill_service.h"

#include <QCoroFuture>

HeldBillProvider::HeldBillProvider(QObject *parent) : QObject(parent)
{
}

QCoro::Task<HeldBill> HeldBillProvider::hold(HeldBill bill, std::optional<qint64> replaces)
{
    const qint64 heldBy = Providers::auth().signedInId();
    auto future =
        DatabaseService::instance().run([=] { return HeldBillService::instance().hold(bill, heldBy, replaces); });
    co_return co_await future;
}

QCoro::Task<QList<HeldBill>> HeldBillProvider::heldBills()
{
    auto future = DatabaseService::instance().run([] { return HeldBillService::instance().heldBills(); });
    co_return co_await future;
}

QCoro::Task<> HeldBillProvider::remove(qint64 id)
{
    auto future = DatabaseService::instance().run([id] { HeldBillService::instance().remove(id); });
    co_await future;
}
