#pragma once

#include "models/demand_entry.h"
#include "models/demand_log.h"
#include "models/purchase.h"
#include "models/demand_lines.h"
#include "providers/paged_list.h"
#include "providers/providers.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>

// All demand entries, newest demand date first, then highest id first; new entries on top.
// The log announces every change around the rows it touches (log()), so a table model can read
// the list itself and follow it row by row; changed() follows.
class DemandProvider final : public QObject
{
    Q_OBJECT

public:
    // Entries read in one step after the first screen.
    static constexpr int StepRows = 25000;

    explicit DemandProvider(QObject *parent = nullptr);

    const DemandLog &demands() const { return log_.rows(); }
    const PagedList<DemandLog> &log() const { return log_; }
    // The whole log has landed (PagedList::isLoaded).
    bool isLoaded() const { return log_.isLoaded(); }
    bool isLoading() const { return log_.isLoading(); }
    bool loadFailed() const { return log_.loadFailed(); }

    // Reads the first screen, shows it, then reads the rest in steps; a load started meanwhile
    // supersedes it. Failures pass to the caller; what was read stays.
    QCoro::Task<> load();
    // The actions an entry in this state offers to the signed-in user: anyone edits what is not
    // converted and converts what is approved; only administrators approve and delete.
    QList<DemandRowAction> rowActions(bool approved, bool converted) const;
    QCoro::Task<DemandEntry> addDemand(std::optional<qint64> buyerId, QString demandDate, qint64 itemId,
                                       QString notes, double quantity);
    QCoro::Task<DemandEntry> updateDemand(std::optional<qint64> buyerId, QString demandDate, qint64 id,
                                          qint64 itemId, QString notes, double quantity);
    QCoro::Task<DemandEntry> approveDemand(qint64 id);
    QCoro::Task<> deleteDemand(qint64 id);
    // The demand form's saves: lines, buyers got or created, all in one store transaction;
    // the buyers join the buyer list.
    QCoro::Task<QList<DemandEntry>> addDemands(QList<DemandLine> lines, QString demandDate);
    QCoro::Task<DemandEntry> updateDemandLine(qint64 id, DemandLine line, QString demandDate);
    QCoro::Task<> markAsConverted(QList<qint64> ids);
    // Buys the lines and marks the entries converted in one store transaction; the new lots
    // join the purchases list.
    QCoro::Task<QList<Purchase>> convertToPurchases(QList<ConvertLine> lines, QString supplier,
                                                    QString purchaseDate, QList<qint64> ids);
    QCoro::Task<QHash<qint64, double>> getLastPurchasePrices(QList<qint64> itemIds);
    QCoro::Task<QList<DemandEntry>> getDemandHistoryForItem(qint64 itemId);
    // The consolidated demand report of the open demand held, with the business profile,
    // built off the window's thread with progress and Cancel (DocumentBuild).
    QFuture<QByteArray> consolidatedDemandPdf() const;

signals:
    // Another user signed in: the rows' actions may differ.
    void rowActionsChanged();
    // After every change of the log.
    void changed();

private:
    void replace(const DemandEntry &entry);
    void setConverted(const QList<qint64> &ids, qint64 convertedBy);

    PagedList<DemandLog> log_;
};
