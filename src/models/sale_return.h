#pragma once

#include "models/sale.h"
#include "models/sale_payment.h"

#include <QList>
#include <QString>

#include <optional>

// What becomes of goods taken back: into the lot they were sold from, or written off as damage
// against it.
enum class ReturnGoods { Back, WriteOff };

QString returnGoodsKey(ReturnGoods goods);   // "back", "write_off"
QString returnGoodsLabel(ReturnGoods goods); // "Back to stock", "Write off"
std::optional<ReturnGoods> returnGoodsFromKey(const QString &key);

// The reasons offered for a return; any other text may be typed.
QStringList returnReasons();

// What a line gives back, in paise: its refund and the taxable value and taxes credited.
struct ReturnedMoney
{
    qint64 refundPaise = 0;
    qint64 taxablePaise = 0;
    qint64 cgstPaise = 0;
    qint64 sgstPaise = 0;
    qint64 igstPaise = 0;

    qint64 taxPaise() const { return cgstPaise + sgstPaise + igstPaise; }
};

// The share of a sold line that `returned` of its quantity carries, counted over all its
// returns: what `before` units returned earlier gave back is taken off what `before + returned`
// units give, each the line's figure × units / sold rounded half away from zero. So returns in
// parts add up to exactly what the line charged once all of it is back.
ReturnedMoney returnedShare(const Sale &line, double before, double returned);

// How a refund is paid out over the modes the sale was paid in: credit first, then card, UPI and
// cash, each up to what is left of its part (`left`, in paise per mode, after earlier refunds).
// What the parts cannot cover goes to cash.
QList<std::pair<PaymentMode, qint64>> splitRefund(qint64 refundPaise,
                                                  const QList<std::pair<PaymentMode, qint64>> &left);

// One line of a sale as the return form shows it: the sale line and what of it was taken back.
struct ReturnableLine
{
    Sale sale;
    double returnedQty = 0.0;

    double returnableQty() const;
};

// One line returned.
struct SaleReturnLine
{
    qint64 id = 0;
    qint64 saleId = 0;
    qint64 itemId = 0;
    QString itemName;
    QString itemUnit;
    std::optional<qint64> purchaseId;
    double quantity = 0.0;
    ReturnedMoney money;
    std::optional<int> taxRateBp;
};

struct SaleRefund
{
    PaymentMode mode = PaymentMode::Cash;
    qint64 amountPaise = 0;
};

// A return of goods sold: its own numbered document, tied to the transaction it returns.
struct SaleReturn
{
    qint64 id = 0;
    QString returnNumber; // "CN-yyyyMMdd-nnnn"
    QString transactionId;
    QString saleDate;
    QString returnDate;
    std::optional<qint64> buyerId;
    QString buyerName;
    QString buyerGstin;
    QString reason;
    ReturnGoods goods = ReturnGoods::Back;
    qint64 refundPaise = 0;
    qint64 roundOffPaise = 0; // the bill's round-off, given back on the return that ends the sale
    qint64 returnedBy = 0;
    QString returnedByName;
    std::optional<qint64> signedBy;
    QString createdAt;
    QString exchangeTransactionId; // the sale it was exchanged for; empty for a plain return
    QList<SaleReturnLine> lines;
    QList<SaleRefund> refunds;
};

// The return form's data for one transaction.
struct ReturnForm
{
    QString transactionId;
    QString saleDate;
    std::optional<qint64> buyerId;
    QString buyerName;
    QList<ReturnableLine> lines;
    SalePayments payment;
    QList<SaleReturn> earlier; // the returns already made of it, oldest first
};

// One line asked to be returned.
struct ReturnLineRequest
{
    qint64 saleId = 0;
    double quantity = 0.0;
};

// An admin's signature given at the counter.
struct ReturnSigner
{
    QString username;
    QString password;
};

struct SaleReturnRequest
{
    QString transactionId;
    QList<ReturnLineRequest> lines; // lines of quantity 0 are left out
    QString reason;
    ReturnGoods goods = ReturnGoods::Back;
    std::optional<PaymentMode> refundMode; // none: the way the sale was paid
    qint64 returnedBy = 0;
    std::optional<ReturnSigner> signer;
};

// One return as the Returns list shows it: the credit note, when it was written, the receipt it
// returns, who bought, how much came back of each unit, the refund and how it was paid out.
struct ReturnLogEntry
{
    qint64 id = 0;
    QString returnNumber;
    QString returnDate;
    QString createdAt; // "yyyy-MM-ddTHH:mm:ss.zzz"
    QString transactionId;
    QString buyerName;
    int lineCount = 0;
    QList<std::pair<double, QString>> quantities; // {quantity, unit}, in the order first returned
    qint64 refundPaise = 0;
    QList<SaleRefund> refunds;
    QString reason;
    ReturnGoods goods = ReturnGoods::Back;
    QString returnedByName;

    // "18 Dec 2026, 10:42"; the date alone when no time was kept.
    QString writtenText() const;
    // "2 lines · 3 Nos + 1.5 kg"; "1 line · 2 Nos".
    QString quantityText() const;
    // "Cash", "Card ₹20.00 + Cash ₹10.00", "Off the dues": the mode alone when there is one.
    QString refundModeText() const;
    // The reason, and "Written off" after it when the goods were.
    QString reasonText() const;
};
