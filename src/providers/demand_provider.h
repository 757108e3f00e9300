#pragma once

#include "models/demand_entry.h"
#include "models/demand_log.h"
#include "models/purchase.h"
#include "models/demand_lines.h"
#include "providers/providers.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>

// All demand entries, newest demand date first, then highest id first; new entries on top.
// Besides changed(), every change is announced around the rows it touches, so a table model
// can read the list itself and follow it row by row.
class DemandProvider final : public QObject
{
    Q_OBJECT

public:
    static constexpr int FirstScreenCount = Providers::FirstScreenRows;

    explicit DemandProvider(QObject *parent = nullptr);

    const DemandLog &demands() const { return log_; }
    // True once the whole log has been read; false again while a reload has only its first screen.
    bool isLoaded() const { return isLoaded_; }
    // True from the start of a load until the whole log is in (or the load failed).
    bool isLoading() const { return loading_; }
    // True when the last load failed (until the next one starts).
    bool loadFailed() const { return loadFailed_; }

    // Reads the first screen, shows it, then reads the rest; a load started meanwhile supersedes
    // it. Failures pass to the caller; the list stays as it was.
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
    void changed();
    // Before and after the list changes, then changed().
    void aboutToReset();
    void resetDone();
    void aboutToInsert(int first, int count);
    void inserted();
    void aboutToRemove(int row);
    void removed();
    // After the entry of that row changed, before changed().
    void rowChanged(int row);

private:
    void replace(const DemandEntry &entry);
    void setConverted(const QList<qint64> &ids, qint64 convertedBy);

    DemandLog log_;
    bool isLoaded_ = false;
    bool loading_ = false;
    bool loadFailed_ = false;
    quint64 generation_ = 0;
    // Counts the changes made to the list here, so that a load can tell it was changed meanwhile.
    quint64 edits_ = 0;
};
