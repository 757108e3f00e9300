#pragma once

#include "models/sale_return.h"
#include "models/store_change.h"
#include "providers/paged_list.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

// The Returns list: every return of goods sold, newest first, read as a first screen and then
// the rest, and kept in step with the store: a return written anywhere (this window, another
// counter) is read by its id from the commit's notice and put in its place.
class ReturnLogProvider final : public QObject
{
    Q_OBJECT

public:
    explicit ReturnLogProvider(QObject *parent = nullptr);

    const QList<ReturnLogEntry> &entries() const { return log_.rows(); }
    // The list's row-by-row signals, for a table model that reads entries() itself.
    const ListSignals &log() const { return log_; }
    // The whole list has landed (PagedList::isLoaded): printing and export wait for it.
    bool isLoaded() const { return log_.isLoaded(); }
    bool isLoading() const { return log_.isLoading(); }

    // A first screen, then the rest; a failure passes to the caller, what landed stays.
    QCoro::Task<> load();
    // The returns whose credit note or receipt number holds `text`, newest first, at most
    // SearchLimit; read from the store, whatever has landed.
    static constexpr int SearchLimit = 200;
    QCoro::Task<QList<ReturnLogEntry>> search(QString text);

    // The returns held that were given from `from` to `to` ("yyyy-MM-dd", both included; empty
    // where the period is open), newest first.
    QList<ReturnLogEntry> between(const QString &from, const QString &to) const;
    // The day of the oldest return held; empty when there is none.
    QString oldestDate() const;
    // "RETURNS — <period>" of the returns between `from` and `to`, built off the window's thread
    // with progress and Cancel (DocumentBuild).
    QFuture<QByteArray> returnsPdf(const QString &from, const QString &to, const QString &period) const;

signals:
    void changed();

private:
    void follow(const StoreChange &change);
    void take(const QList<ReturnLogEntry> &read);

    PagedList<QList<ReturnLogEntry>> log_;
};
