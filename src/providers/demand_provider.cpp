#include "providers/demand_provider.h"

#include "models/demand_grid.h"
#include "providers/auth_provider.h"
#include "providers/buyer_provider.h"
#include "providers/document_build.h"
#include "providers/providers.h"
#include "providers/purchase_provider.h"
#include "services/database_service.h"
#include "services/demand_service.h"
#include "services/pdf_service.h"
#include "utils/date_utils.h"

#include <QCoroFuture>
#include <QPointer>
#include <QSet>

DemandProvider::DemandProvider(QObject *parent) : QObject(parent), log_(this)
{
    connect(&log_, &ListSignals::changed, this, &DemandProvider::changed);
    connect(&Providers::auth(), &AuthProvider::changed, this, &DemandProvider::rowActionsChanged);
}

QList<DemandRowAction> DemandProvider::rowActions(bool approved, bool converted) const
{
    const bool admin = Providers::auth().isAdmin();
    QList<DemandRowAction> actions;
    if (!converted)
        actions << DemandRowAction::Edit;
    if (admin && !approved && !converted)
        actions << DemandRowAction::Approve;
    if (approved && !converted)
        actions << DemandRowAction::Convert;
    if (admin)
        actions << DemandRowAction::Delete;
    return actions;
}

// Every operation awaits one store call that writes and reads back together, so a view can
// await these without nesting tasks in tasks.
QCoro::Task<> DemandProvider::load()
{
    auto task = log_.load(
        [](std::optional<DemandEntry> after, int count) {
            std::optional<ListCursor> cursor;
            if (after)
                cursor = ListCursor{after->demandDate, after->id};
            const auto read = [cursor, count] { return DemandService::instance().readDemandLog(cursor, count); };
            // The first screen (or the whole log read again) replaces the list: it is read in
            // order with the writes, so that an entry recorded meanwhile is never lost under it.
            // The rest comes beside the writes, on the reads' connection.
            if (!after)
                return DatabaseService::instance().run(read);
            return DatabaseService::instance().read([read](StoreConnection &) { return read(); });
        },
        StepRows);
    co_await task;
}

QCoro::Task<DemandEntry> DemandProvider::addDemand(std::optional<qint64> buyerId, QString demandDate,
                                                   qint64 itemId, QString notes, double quantity)
{
    const qint64 recordedBy = Providers::auth().signedInId();
    QPointer<DemandProvider> self(this);
    auto future = DatabaseService::instance().run([=] {
        return DemandService::instance().addDemand(buyerId, demandDate, itemId, notes, quantity, recordedBy);
    });
    DemandEntry entry = co_await future;
    if (self)
        log_.insert(0, {entry});
    co_return entry;
}

QCoro::Task<DemandEntry> DemandProvider::updateDemand(std::optional<qint64> buyerId, QString demandDate,
                                                      qint64 id, qint64 itemId, QString notes,
                                                      double quantity)
{
    const qint64 recordedBy = Providers::auth().signedInId();
    QPointer<DemandProvider> self(this);
    auto future = DatabaseService::instance().run([=] {
        return DemandService::instance().updateDemand(buyerId, demandDate, id, itemId, notes, quantity, recordedBy);
    });
    DemandEntry entry = co_await future;
    if (self)
        replace(entry);
    co_return entry;
}

QCoro::Task<DemandEntry> DemandProvider::approveDemand(qint64 id)
{
    Providers::auth().requireAdmin();
    const qint64 approvedBy = Providers::auth().signedInId();
    QPointer<DemandProvider> self(this);
    auto future = DatabaseService::instance().run([=] { return DemandService::instance().approveDemand(id, approvedBy); });
    DemandEntry entry = co_await future;
    if (self)
        replace(entry);
    co_return entry;
}

QCoro::Task<QList<DemandEntry>> DemandProvider::addDemands(QList<DemandLine> lines, QString demandDate)
{
    const qint64 recordedBy = Providers::auth().signedInId();
    QPointer<DemandProvider> self(this);
    auto future = DatabaseService::instance().run(
        [=] { return DemandService::instance().addDemands(lines, demandDate, recordedBy); });
    SavedDemand saved = co_await future;
    for (const Buyer &buyer : std::as_const(saved.buyers))
        Providers::buyer().include(buyer);
    if (self) {
        // Each written entry stands on top, as if written one after another: the last first.
        QList<DemandEntry> onTop(saved.entries.crbegin(), saved.entries.crend());
        log_.insert(0, onTop);
    }
    co_return saved.entries;
}

QCoro::Task<DemandEntry> DemandProvider::updateDemandLine(qint64 id, DemandLine line, QString demandDate)
{
    const qint64 recordedBy = Providers::auth().signedInId();
    QPointer<DemandProvider> self(this);
    auto future = DatabaseService::instance().run(
        [=] { return DemandService::instance().updateDemandLine(id, line, demandDate, recordedBy); });
    SavedDemand saved = co_await future;
    for (const Buyer &buyer : std::as_const(saved.buyers))
        Providers::buyer().include(buyer);
    if (self)
        replace(saved.entries.first());
    co_return saved.entries.first();
}

void DemandProvider::replace(const DemandEntry &entry)
{
    const qsizetype row = log_.rows().indexOf(entry.id);
    if (row >= 0)
        log_.replace(row, entry);
    else
        emit changed();
}

QCoro::Task<> DemandProvider::deleteDemand(qint64 id)
{
    Providers::auth().requireAdmin();
    QPointer<DemandProvider> self(this);
    auto future = DatabaseService::instance().run([=] { DemandService::instance().deleteDemand(id); });
    co_await future;
    if (!self)
        co_return;
    const qsizetype row = log_.rows().indexOf(id);
    if (row >= 0)
        log_.removeAt(row);
    else
        emit changed();
}

void DemandProvider::setConverted(const QList<qint64> &ids, qint64 convertedBy)
{
    const QSet<qint64> wanted(ids.begin(), ids.end());
    const QString now = nowTimestamp();
    // Each id stands once in the list, and open demand is mostly recent: the scan stops at the
    // last one found rather than read the whole history.
    qsizetype found = 0;
    const DemandLog &log = log_.rows();
    for (qsizetype row = 0; row < log.size() && found < wanted.size(); ++row) {
        if (wanted.contains(log.id(row))) {
            log_.change(row, [&](DemandLog &rows, qsizetype r) { rows.setConverted(r, now, convertedBy); });
            ++found;
        }
    }
    emit changed();
}

QCoro::Task<> DemandProvider::markAsConverted(QList<qint64> ids)
{
    const qint64 convertedBy = Providers::auth().signedInId();
    QPointer<DemandProvider> self(this);
    auto future =
        DatabaseService::instance().run([=] { DemandService::instance().markAsConverted(ids, convertedBy); });
    co_await future;
    if (self)
        setConverted(ids, convertedBy);
}

QCoro::Task<QList<Purchase>> DemandProvider::convertToPurchases(QList<ConvertLine> lines, QString supplier,
                                                                QString purchaseDate, QList<qint64> ids)
{
    const qint64 createdBy = Providers::auth().signedInId();
    QPointer<DemandProvider> self(this);
    auto future = DatabaseService::instance().run([=] {
        return DemandService::instance().convertToPurchases(lines, supplier, purchaseDate, createdBy, ids);
    });
    QList<Purchase> lots = co_await future;
    if (self)
        setConverted(ids, createdBy);
    Providers::purchase().includeLots(lots);
    co_return lots;
}

QCoro::Task<QHash<qint64, double>> DemandProvider::getLastPurchasePrices(QList<qint64> itemIds)
{
    auto future =
        DatabaseService::instance().run([=] { return DemandService::instance().getLastPurchasePrices(itemIds); });
    co_return co_await future;
}

QCoro::Task<QList<DemandEntry>> DemandProvider::getDemandHistoryForItem(qint64 itemId)
{
    auto future =
        DatabaseService::instance().run([=] { return DemandService::instance().getDemandHistoryForItem(itemId); });
    co_return co_await future;
}

QFuture<QByteArray> DemandProvider::consolidatedDemandPdf() const
{
    QList<DemandEntry> open = DemandGrid::openDemand(log_.rows());
    return DocumentBuild::start(
        [open = std::move(open)](const std::optional<Business> &business, const PdfProgress &progress) {
            return PdfService::instance().generateConsolidatedDemandReport(open, business, progress);
        });
}
