#pragma once

#include "models/day_close.h"
#include "services/store_connection.h"

#include <QList>
#include <QString>

#include <optional>

class StoreConnection;

// The day's close: its figures from the stored payments, and the numbered closes, written once
// and never changed. Synchronous: runs on the store thread inside DatabaseService::run.
class DayCloseService final
{
public:
    static DayCloseService &instance();

    // Why nothing can be sold, received or taken back on `date` at this program's counter
    // (DatabaseService::counter), or empty when the day is open there: a date the books do not
    // take (businessDateRefusal), the day of the counter's last close ("15 Dec 2026 is closed")
    // unless that close was reopened, or a day before it ("03 Jan 2027 is before the last close,
    // 04 Jan 2027"). Another counter's close closes nothing here. Reads one row by the index.
    static QString closedReason(StoreConnection &db, const QString &date);
    static QString closedReason(StoreConnection &db, const QString &date, const QString &counter);
    // Refuses with closedReason. Every write of sales or payments calls it inside its own
    // transaction.
    static void ensureOpen(StoreConnection &db, const QString &date);
    bool isClosed(const QString &date);

    // The day's takings at this program's counter per mode from the sales' payments (a sale
    // recorded without one counts as cash), the payments received from buyers, the refunds and
    // the cash paid in and out there, and the opening float carried over from the counter's close
    // before it (0 and none before its first close). One day, read through the date indexes: the
    // same cost on any length of history.
    DayCloseFigures figures(const QString &date);
    // The same for any counter on another connection (a backup's copy being checked before a
    // restore). With `closeId`, the figures as that stored close was made: its float carried from
    // the counter's close before it, never from itself.
    static DayCloseFigures figures(StoreConnection &db, const QString &date, const QString &counter,
                                   std::optional<qint64> closeId = std::nullopt);
    // The day a close is proposed for at this program's counter: the first day after its last
    // close that has sales or payments received there, up to `today`; `today` when there is
    // none, or before its first close.
    QString dayToClose(const QString &today);
    // This program's counter's last close.
    std::optional<DayClose> lastClose();
    // Every counter's standing close of `date`, added up.
    ShopClose shopClose(const QString &date);

    // Writes the close of `date` at this program's counter as the next number, in one
    // transaction, from that counter's figures as the store holds them at that moment. Days are closed in order, each
    // once, never a day after `today`; the opening float is given at the first close only (later ones carry the float
    // over), and neither it nor the counted cash may be negative. A reopened day is closed again before any later one.
    DayClose closeDay(const QString &date, std::optional<double> openingFloat, double countedCash, qint64 closedBy,
                      const QString &today);

    // Reopens the last close of a counter, by an admin, for the reason given: the close stays as
    // written and the day takes that counter's sales again until it is closed anew under the next
    // number. Refused for any close but its counter's last, for one already reopened, and without
    // a reason.
    DayClose reopenClose(qint64 closeId, const QString &reason, qint64 reopenedBy);

    // Every close, newest first, with the name of who closed it; at most `limit`, those after
    // `after` (its key the close date) when given.
    QList<DayClose> getCloses(int limit = NoLimit, const std::optional<ListCursor> &after = {});

private:
    DayCloseService() = default;
};
