#include "providers/demand_provider.h"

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

DemandProvider::DemandProvider(QObject *parent) : QObject(parent) {}

// Every operation awaits one store call that writes and reads back together, so a view can
// await these without nesting tasks in tasks.
QCoro::Task<> DemandProvider::load()
{
    if (loading_)
        co_return;
    loading_ = true;
    QPointer<DemandProvider> self(this);
    // The first screen comes first; the rest follows without holding up the window.
    auto headCall = DatabaseService::instance().attempt(
        [] { return DemandService::instance().getLatestDemands(FirstScreenCount); });
    const auto head = co_await headCall;
    if (!self)
        co_return;
    if (!head.ok()) {
        loading_ = false;
        throw StoreError(head.error);
    }
    demands_ = *head.value;
    if (demands_.size() < FirstScreenCount) {
        isLoaded_ = true;
        loading_ = false;
    }
    emit reset();
    emit changed();
    if (isLoaded_)
        co_return;

    const DemandEntry last = demands_.constLast();
    // An entry edited meanwhile may have moved behind the first screen: it is listed once. The
    // whole list is put together on the store thread; the window only takes it over, unless the
    // first screen changed meanwhile.
    const QList<DemandEntry> shownFirst = demands_;
    const quint64 editsBefore = edits_;
    auto more = DatabaseService::instance().attempt([date = last.demandDate, id = last.id, head = shownFirst] {
        QSet<qint64> shown;
        for (const DemandEntry &e : head)
            shown.insert(e.id);
        QList<DemandEntry> rest = DemandService::instance().getDemandsAfter(date, id);
        rest.removeIf([&shown](const DemandEntry &e) { return shown.contains(e.id); });
        QList<DemandEntry> whole;
        whole.reserve(head.size() + rest.size());
        whole.append(head);
        whole.append(rest);
        return std::pair{whole, rest.size()};
    });
    const auto tail = co_await more;
    if (!self)
        co_return;
    loading_ = false;
    if (!tail.ok())
        throw StoreError(tail.error);
    const int first = static_cast<int>(demands_.size());
    const auto &[whole, added] = *tail.value;
    if (edits_ == editsBefore)
        demands_ = whole;
    else
        demands_.append(whole.mid(whole.size() - added));
    isLoaded_ = true;
    if (demands_.size() > first)
        emit rowsInserted(first, static_cast<int>(demands_.size()) - first);
    emit changed();
}

QCoro::Task<DemandEntry> DemandProvider::addDemand(std::optional<qint64> buyerId, const QString &demandDateRef,
                                                   qint64 itemId, const QString &notesRef, double quantity,
                                                   qint64 recordedBy)
{
    // Copied before the first suspension: callers may pass temporaries.
    const QString demandDate = demandDateRef, notes = notesRef;
    QPointer<DemandProvider> self(this);
    auto future = DatabaseService::instance().run([=] {
        return DemandService::instance().addDemand(buyerId, demandDate, itemId, notes, quantity, recordedBy);
    });
    DemandEntry entry = co_await future;
    if (self) {
        demands_.prepend(entry);
        ++edits_;
        emit rowsInserted(0, 1);
        emit changed();
    }
    co_return entry;
}

QCoro::Task<DemandEntry> DemandProvider::updateDemand(std::optional<qint64> buyerId, const QString &demandDateRef,
                                                      qint64 id, qint64 itemId, const QString &notesRef,
                                                      double quantity, qint64 recordedBy)
{
    const QString demandDate = demandDateRef, notes = notesRef;
    QPointer<DemandProvider> self(this);
    auto future = DatabaseService::instance().run([=] {
        return DemandService::instance().updateDemand(buyerId, demandDate, id, itemId, notes, quantity, recordedBy);
    });
    DemandEntry entry = co_await future;
    if (self)
        replace(entry);
    co_return entry;
}

QCoro::Task<DemandEntry> DemandProvider::approveDemand(qint64 id, qint64 approvedBy)
{
    QPointer<DemandProvider> self(this);
    auto future = DatabaseService::instance().run([=] { return DemandService::instance().approveDemand(id, approvedBy); });
    DemandEntry entry = co_await future;
    if (self)
        replace(entry);
    co_return entry;
}

QCoro::Task<QList<DemandEntry>> DemandProvider::addDemands(QList<DemandLine> lines, QString demandDate,
                                                           qint64 recordedBy)
{
    QPointer<DemandProvider> self(this);
    auto future = DatabaseService::instance().run(
        [=] { return DemandService::instance().addDemands(lines, demandDate, recordedBy); });
    SavedDemand saved = co_await future;
    for (const Buyer &buyer : std::as_const(saved.buyers))
        Providers::buyer().include(buyer);
    if (self && !saved.entries.isEmpty()) {
        // Each written entry stands on top, as if written one after another.
        for (const DemandEntry &entry : std::as_const(saved.entries))
            demands_.prepend(entry);
        ++edits_;
        emit rowsInserted(0, static_cast<int>(saved.entries.size()));
        emit changed();
    }
    co_return saved.entries;
}

QCoro::Task<DemandEntry> DemandProvider::updateDemandLine(qint64 id, DemandLine line, QString demandDate,
                                                          qint64 recordedBy)
{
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
    for (int row = 0; row < demands_.size(); ++row) {
        if (demands_.at(row).id == entry.id) {
            demands_[row] = entry;
            ++edits_;
            emit rowChanged(row);
            break;
        }
    }
    emit changed();
}

QCoro::Task<> DemandProvider::deleteDemand(qint64 id)
{
    QPointer<DemandProvider> self(this);
    auto future = DatabaseService::instance().run([=] { DemandService::instance().deleteDemand(id); });
    co_await future;
    if (!self)
        co_return;
    for (int row = static_cast<int>(demands_.size()) - 1; row >= 0; --row) {
        if (demands_.at(row).id == id) {
            demands_.removeAt(row);
            ++edits_;
            emit rowRemoved(row);
        }
    }
    emit changed();
}

void DemandProvider::setConverted(const QList<qint64> &ids, qint64 convertedBy)
{
    const QSet<qint64> wanted(ids.begin(), ids.end());
    const QString now = nowTimestamp();
    for (int row = 0; row < demands_.size(); ++row) {
        if (wanted.contains(demands_.at(row).id)) {
            demands_[row] = demands_.at(row).asConverted(now, convertedBy);
            ++edits_;
            emit rowChanged(row);
        }
    }
    emit changed();
}

QCoro::Task<> DemandProvider::markAsConverted(QList<qint64> ids, qint64 convertedBy)
{
    QPointer<DemandProvider> self(this);
    auto future =
        DatabaseService::instance().run([=] { DemandService::instance().markAsConverted(ids, convertedBy); });
    co_await future;
    if (self)
        setConverted(ids, convertedBy);
}

QCoro::Task<QList<Purchase>> DemandProvider::convertToPurchases(QList<ConvertLine> lines, QString supplier,
                                                                QString purchaseDate, qint64 createdBy,
                                                                QList<qint64> ids)
{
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

QFuture<QByteArray> DemandProvider::consolidatedDemandPdf(QList<DemandEntry> open) const
{
    return DocumentBuild::start(
        [open = std::move(open)](const std::optional<Business> &business, const PdfProgress &progress) {
            return PdfService::instance().generateConsolidatedDemandReport(open, business, progress);
        });
}
