#pragma once

#include "models/row.h"

#include <QList>
#include <QString>

#include <optional>

// The counter a till is until it is named otherwise: every row written before counters were
// kept was written at it.
inline constexpr char16_t DefaultCounterName[] = u"Counter 1";
// Why a counter cannot be named so ("Enter the counter's name"), or nothing.
QString counterNameError(const QString &name);

// What one day took and received, per payment mode, as the store holds it; the figures a
// close is made of. Sums are made in paise, so that they agree to the paisa with the payments.
struct DayCloseFigures
{
    QString date; // "yyyy-MM-dd"
    QString counter; // the counter whose drawer these are
    double openingFloat = 0.0;
    // The close the float is carried over from (its id and its number); none before the
    // counter's first close, when the float is entered.
    std::optional<qint64> floatFromClose;
    qint64 floatFromNumber = 0;
    double cashSales = 0.0; // cash kept from sales: what was received less the change given
    double upiSales = 0.0;
    double cardSales = 0.0;
    double creditSales = 0.0;
    double cashReceived = 0.0; // payments received from buyers on their dues
    double upiReceived = 0.0;
    double cardReceived = 0.0;
    // Sales and payments that make up the figures (a day with neither has nothing to close).
    qint64 transactions = 0;
    qint64 payments = 0;
    // Refunds of returns paid out on the day, per mode (credit: taken off the buyers' dues), and
    // money put into and taken out of the drawer.
    qint64 cashRefundsPaise = 0;
    qint64 upiRefundsPaise = 0;
    qint64 cardRefundsPaise = 0;
    qint64 creditRefundsPaise = 0;
    qint64 cashInPaise = 0;
    qint64 cashOutPaise = 0;
    qint64 returns = 0;
    qint64 cashMovements = 0;

    double totalSales() const;
    double totalReceived() const;
    // "Refunds: cash ₹120.00, UPI ₹50.00"; empty when nothing was refunded.
    QString refundsText() const;
    // The drawer as it should be: the float, the cash kept from sales (the change given taken off)
    // and the cash received, less the cash refunded and paid out, with the cash paid in.
    double expectedCash() const;
    // The same with another opening float (the first close, while the float is typed).
    double expectedCashWith(double openingFloat) const;
};

// An admin's reopening of the last close: the close stays as written, the day takes sales
// again and its next close gets a number of its own.
struct DayCloseReopening
{
    qint64 reopenedBy = 0;
    QString reopenedByName;
    QString reopenedAt;
    QString reason;
};

// One counter's close of a day, numbered Z-1, Z-2, … in one series for the shop, in the order
// the closes were written. Never changed once written; a reopening is kept beside it.
struct DayClose
{
    qint64 id = 0;
    // Its place in the shop's series of closes; a close written before the series was kept is
    // numbered by its id.
    qint64 serial = 0;
    QString closeDate;
    QString counter; // the counter whose drawer was counted
    double openingFloat = 0.0;
    double cashSales = 0.0;
    double upiSales = 0.0;
    double cardSales = 0.0;
    double creditSales = 0.0;
    double cashReceived = 0.0;
    double upiReceived = 0.0;
    double cardReceived = 0.0;
    double expectedCash = 0.0;
    double countedCash = 0.0;
    qint64 cashRefundsPaise = 0;
    qint64 upiRefundsPaise = 0;
    qint64 cardRefundsPaise = 0;
    qint64 creditRefundsPaise = 0;
    qint64 cashInPaise = 0;
    qint64 cashOutPaise = 0;
    qint64 closedBy = 0;
    QString closedByName;
    QString closedAt;
    std::optional<DayCloseReopening> reopening;

    // "Z-12".
    QString number() const;
    // "Reopened by Anita Rao at 15 Dec 2026, 19:05"; empty when not reopened.
    QString reopenedText() const;
    // Counted less expected, exact to the paisa.
    double difference() const;
    // A close of the figures, its expected cash from them; the count and who closed it to come.
    static DayClose of(const DayCloseFigures &figures);

    static DayClose fromMap(const Row &row);
};

// "Z-12".
QString closeNumber(qint64 id);

// A day's close of the whole shop: the standing close of each counter that closed it (a reopened
// one gives way to the close made after it), in the order of their counters' names, and their
// figures added up, each to the paisa.
struct ShopClose
{
    QString date;
    QList<DayClose> closes;

    // The sum of the closes as one close (no number, no one who closed it).
    DayClose total() const;
    // Made from a day's closes in any order: the reopened ones are left out.
    static ShopClose of(const QString &date, const QList<DayClose> &closesOfDay);
};
// "Short ₹20.00", "Over ₹5.00", or "Balanced" when the count matches to the paisa; on paper
// the amount goes without the rupee sign, as every amount of the documents.
enum class MoneyText { Screen, Paper };
QString cashDifferenceText(double expected, double counted, MoneyText form = MoneyText::Screen);
// "15 Dec 2026 is closed": why nothing dated on that day can be recorded or changed.
QString dayClosedMessage(const QString &date);
// "03 Jan 2027 is before the last close, 04 Jan 2027": the days before the last close are
// closed with it, whether or not a close of their own was written.
QString beforeLastCloseMessage(const QString &date, const QString &lastCloseDate);
// Why nothing can be recorded on `date` ("yyyy-MM-dd") given the last close's day and whether it
// was reopened, or nothing: every day up to the last close is closed, the last close's own day
// too unless it was reopened. The one rule for the store's writes and the till.
QString closedDayReason(const QString &date, const QString &lastCloseDate, bool lastReopened);
// "15 Dec 2026, 19:05" of a stored timestamp.
QString formatDateTime(const QString &timestamp);
