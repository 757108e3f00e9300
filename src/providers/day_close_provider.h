#pragma once

#include "models/day_close.h"
#include "providers/paged_list.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFuture>
#include <QList>
#include <QObject>

#include <optional>

// The day's closes, newest first, and the close of a day. Closing is for administrators; the
// holder stamps the signed-in user on the close; changed() follows every load and close.
class DayCloseProvider final : public QObject
{
    Q_OBJECT

public:
    explicit DayCloseProvider(QObject *parent = nullptr);

    const QList<DayClose> &closes() const { return closes_.rows(); }
    // The whole list has landed (PagedList::isLoaded).
    bool isLoaded() const { return closes_.isLoaded(); }
    bool isLoading() const { return closes_.isLoading(); }

    // A first screen, then the rest.
    QCoro::Task<> load();
    // The day a close is proposed for and its figures.
    QCoro::Task<QString> dayToClose();
    QCoro::Task<DayCloseFigures> figures(QString date);
    // Whether sales of that day are still taken (the sale form asks when its date changes).
    QCoro::Task<bool> isClosed(QString date);
    // Why nothing can be sold or received on `date` ("15 Dec 2026 is closed", "03 Jan 2027 is
    // before the last close, 04 Jan 2027", a date the books do not take), or empty when the
    // day is open; read from the last close and its reopening as the store holds them, the
    // same rule the sale and payment services refuse by. Ask again after changed().
    QCoro::Task<QString> closedReason(QString date);
    // Admins only. Writes the close of `date` as the signed-in user; `openingFloat` only at
    // the first close.
    QCoro::Task<DayClose> closeDay(QString date, std::optional<double> openingFloat, double countedCash);

    // Whether the signed-in user may reopen `close`: an admin, and its counter's last close, not
    // reopened.
    bool canReopen(const DayClose &close) const;

    // The counter this machine sells at ("Counter 1" until an admin names it): a setting of the
    // machine, kept on what it writes; each counter closes its own drawer.
    QString counter() const;
    // Admins only. Names this machine's counter; refused with counterNameError.
    void setCounter(const QString &name);
    // Reads the machine's setting into the store's writes: once at start.
    static void applyCounterSetting();
    // Whether the shop has more counters than the first: a counter other than "Counter 1" has
    // closed, or this machine is named otherwise. A shop of one counter sees no counter names.
    bool severalCounters() const;
    // This counter's last close among those held (newest first), if any.
    std::optional<DayClose> lastOwnClose() const;
    // Every counter's standing close of `date`, added up.
    QCoro::Task<ShopClose> shopClose(QString date);
    // "Shop Close — 15 Dec 2026": each counter's close and their sum on one page.
    QCoro::Task<QByteArray> shopClosePdf(ShopClose close);
    // Admins only. Reopens the last close as the signed-in user, for `reason`; the close is
    // updated in the list.
    QCoro::Task<DayClose> reopenClose(DayClose close, QString reason);

    // "Day Close Z-12 — 15 Dec 2026": one close on one page.
    QCoro::Task<QByteArray> closePdf(DayClose close);
    // The list of the closes held now, built off the window's thread (DocumentBuild).
    QFuture<QByteArray> closesPdf() const;

signals:
    void changed();

private:
    PagedList<QList<DayClose>> closes_;
};
