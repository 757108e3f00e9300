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

DemandProvider::DemandProvider(QObject *parent) : QObject(parent)
{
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
    // A later load (a reload after a restore, say) supersedes this one: what this one reads
    // may already be out of date, and only the latest lands.
    const quint64 generation = ++generation_;
    QPointer<DemandProvider> self(this);
    const auto current = [self, generation] { return self && self->generation_ == generation; };
    loadFailed_ = false;
    if (!loading_) {
        loading_ = true;
        emit changed();
    }
    // The first screen comes first; the rest follows without holding up the window.
    auto headCall = DatabaseService::instance().attempt(
        [] { return DemandService::instance().readDemandLog(std::nullopt, FirstScreenCount); });
    auto head = co_await headCall;
    if (!current())
        co_return;
    if (!head.ok()) {
        loading_ = false;
        loadFailed_ = true;
        emit changed();
        throw StoreError(head.error);
    }
    emit aboutToReset();
    log_ = std::move(*head.value);
    // Loaded means the whole log is in: a first screen alone is not.
    isLoaded_ = log_.size() < FirstScreenCount;
    loading_ = !isLoaded_;
    emit resetDone();
    emit changed();
    if (isLoaded_)
        co_return;

    // The whole log is put together on the store thread, so that the window only takes it
    // over, unless the first screen changed meanwhile. An entry edited meanwhile may have moved
    // behind the first screen: it is listed once.
    const qsizetype last = log_.size() - 1;
    const DemandService::LogCursor cursor{log_.demandDate(last), log_.id(last)};
    const quint64 editsBefore = edits_;
    auto more = DatabaseService::instance().attempt([cursor, whole = log_]() mutable {
        QSet<qint64> shown;
        for (qsizetype row = 0; row < whole.size(); ++row)
            shown.insert(whole.id(row));
        const qsizetype headRows = whole.size();
        const DemandLog rest = DemandService::instance().readDemandLog(cursor, -1);
        whole.reserve(headRows + rest.size());
        whole.append(rest);
        for (qsizetype row = whole.size() - 1; row >= headRows; --row)
            if (shown.contains(whole.id(row)))
                whole.removeAt(row);
        return std::pair{std::move(whole), headRows};
    });
    auto tail = co_await more;
    if (!current())
        co_return;
    loading_ = false;
    if (!tail.ok()) {
        // The first screen stays, not loaded: the next visit reads the log again.
        loadFailed_ = true;
        emit changed();
        throw StoreError(tail.error);
    }
    auto &[whole, headRows] = *tail.value;
    if (edits_ != editsBefore) {
        // An entry recorded meanwhile may be read with the rest: it is listed once.
        QSet<qint64> listed;
        for (qsizetype row = 0; row < log_.size(); ++row)
            listed.insert(log_.id(row));
        for (qsizetype row = whole.size() - 1; row >= headRows; --row)
            if (listed.contains(whole.id(row)))
                whole.removeAt(row);
    }
    const int first = int(log_.size());
    const int added = int(whole.size() - headRows);
    if (added > 0)
        emit aboutToInsert(first, added);
    if (edits_ == editsBefore)
        log_ = std::move(whole);
    else
        log_.append(whole, headRows);
    isLoaded_ = true;
    if (added > 0)
        emit inserted();
    emit changed();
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
    if (self) {
        emit aboutToInsert(0, 1);
        log_.insert(0, entry);
        ++edits_;
        emit inserted();
        emit changed();
    }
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
    if (self && !saved.entries.isEmpty()) {
        // Each written entry stands on top, as if written one after another.
        emit aboutToInsert(0, static_cast<int>(saved.entries.size()));
        for (const DemandEntry &entry : std::as_const(saved.entries))
            log_.insert(0, entry);
        ++edits_;
        emit inserted();
        emit changed();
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
    const qsizetype row = log_.indexOf(entry.id);
    if (row >= 0) {
        log_.replace(row, entry);
        ++edits_;
        emit rowChanged(int(row));
    }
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
    for (int row = static_cast<int>(log_.size()) - 1; row >= 0; --row) {
        if (log_.id(row) == id) {
            emit aboutToRemove(row);
            log_.removeAt(row);
            ++edits_;
            emit removed();
        }
    }
    emit changed();
}

void DemandProvider::setConverted(const QList<qint64> &ids, qint64 convertedBy)
{
    const QSet<qint64> wanted(ids.begin(), ids.end());
    const QString now = nowTimestamp();
    // Each id stands once in the list, and open demand is mostly recent: the scan stops at the
    // last one found rather than read the whole history.
    qsizetype found = 0;
    for (int row = 0; row < log_.size() && found < wanted.size(); ++row) {
        if (wanted.contains(log_.id(row))) {
            log_.setConverted(row, now, convertedBy);
            ++found;
            ++edits_;
            emit rowChanged(row);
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
    QList<DemandEntry> open = DemandGrid::openDemand(log_);
    return DocumentBuild::start(
        [open = std::move(open)](const std::optional<Business> &business, const PdfProgress &progress) {
            return PdfService::instance().generateConsolidatedDemandReport(open, business, progress);
        });
}
