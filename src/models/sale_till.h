#pragma once

#include "models/held_bill.h"
#include "models/item.h"
#include "models/pricing.h"
#include "models/purchase.h"
#include "models/sale.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

// One line of the till's cart: the item, the lot as read when the item was chosen, and the
// quantity as typed.
struct CartLine
{
    Item item;
    PurchaseLot lot;
    QString quantityText;
    Discount discount; // the line's own, as typed on F4

    // The pricing rule's price per unit (listRate), never rounded.
    double rate() const;
    // The typed quantity, 0 when it does not read as a number.
    double quantity() const;
    // Quantity × rate, rounded to paise once: the list amount, before discounts and tax.
    qint64 amountPaise() const;
};

// A typed quantity as a number; 0 when it does not read as one.
double readQuantity(const QString &text);

// What the till knows and decides, without a widget: the items offered, the item and lot
// chosen, the lots read for it, and the cart. The sale form reads the store and shows this;
// every refusal comes back as its text (empty when there is none).
//
// The cart announces its changes as a table model's begin…/end… calls do, so that a model
// over it follows row by row.
class SaleTill final : public QObject
{
    Q_OBJECT

public:
    explicit SaleTill(QObject *parent = nullptr);

    // The items offered: the catalog, or those of it with stock once their ids are known.
    void setCatalog(const QList<Item> &items);
    void setStockedIds(const QSet<qint64> &ids);
    const QList<Item> &offeredItems() const { return offered_; }
    // Where the item stands among those offered, -1 when it is not.
    int offeredRow(qint64 itemId) const;
    // The item a typed name means: named exactly, else the first whose name contains it; -1.
    int findItem(const QString &text) const;

    // The item chosen by its place among those offered (-1 clears). True when its lots are to
    // be read: a new item; false when it is chosen already or nothing is.
    bool chooseItem(int offeredRow);
    const std::optional<Item> &item() const { return item_; }
    bool lotsLoading() const { return lotsLoading_; }
    // The read that answers for the item chosen now; an older one is ignored.
    quint64 lotRequest() const { return lotRequest_; }
    // The lots read for the item (the first to expire first). False when they answer for an
    // item chosen before. The first lot that can be sold is chosen: not expired, and with some
    // left after the cart's lines of it.
    bool setLots(quint64 request, const QList<PurchaseLot> &lots);
    const QList<PurchaseLot> &lots() const { return lots_; }
    // The lot at that place in lots() (-1 clears); an expired one is refused with its reason.
    QString chooseLot(int row);
    const std::optional<PurchaseLot> &lot() const { return lot_; }
    // The chosen lot's place in lots(), -1 when none is chosen.
    int lotRow() const;
    void clearChoice();

    // The chosen lot into the cart with the quantity typed; the choice is cleared after.
    QString addChosen(const QString &quantityText);
    // `quantity` (one, a scanned pack or weight) of the item from the first of its lots that is
    // not expired and has that much left after the cart's lines of it. `row` is the line it went to.
    QString addOneOf(const Item &item, const QList<PurchaseLot> &lots, int *row = nullptr, double quantity = 1.0);

    const QList<CartLine> &lines() const { return lines_; }
    void setQuantityText(int row, const QString &text);
    void removeLine(int row);
    // The shop's tax settings and whether it rounds its bills, as the sale service reads them.
    void setTaxSettings(const TaxSettings &tax, bool roundToRupee);
    // A line's own discount (F4) and the bill's (Shift+F4); the reason one cannot be given, or
    // nothing.
    QString setLineDiscount(int row, const Discount &discount);
    QString setBillDiscount(const Discount &discount);
    const Discount &billDiscount() const { return billDiscount_; }
    // The cart priced by the pricing rule: every line's figures, the round-off and the total.
    PricedBill bill() const;
    // The bill's total, lines and round-off: the figure shown and the figure the payment must reach.
    qint64 totalPaise() const;
    // What is left of a lot for another line: its remaining quantity less every cart line of
    // that lot.
    double availableForLot(const PurchaseLot &lot) const;
    // What the line at `row` may take of its lot: the lot's remaining quantity less the other
    // lines drawn from it.
    double availableForLine(int row) const;
    // Why the cart cannot be sold as it is: empty, a quantity that is not one, a lot sold past
    // what is left.
    QString cartProblem() const;
    // The cart as the store takes it.
    QList<SaleLineItem> saleLines() const;

    // The cart as a held bill keeps it: item, lot, quantity as typed, the line's discount.
    QList<HeldLine> heldLines() const;
    // Every line and the bill's discount taken out: the till is free for the next buyer, under
    // a new bill key.
    void clearCart();
    // The bill's own key (a UUID made when the bill starts), sent with its sale: a sale sent
    // again under it is recorded once.
    const QString &billKey() const { return billKey_; }
    // A held bill's lines into the cart, priced by the items and lots as they are read now. A
    // line whose item is gone, whose lot has expired or has too little left after the lines
    // before it, is left out; the reasons come back, one a line, with a refused bill discount.
    QStringList recall(const QList<HeldLine> &held, const Discount &billDiscount, const QHash<qint64, Item> &items,
                       const QHash<qint64, QList<PurchaseLot>> &lotsByItem);

    // The day of the last close ("yyyy-MM-dd"; empty before the first): that day and every day
    // before it take no sale.
    // The last close's day, and whether an admin reopened it (its day takes sales again).
    void setLastClose(const QString &date, bool reopened)
    {
        lastClose_ = date;
        lastReopened_ = reopened;
    }
    // Why nothing can be sold on that day ("03 Jan 2027 is before the last close, 04 Jan
    // 2027"), or nothing.
    QString closedReason(const QDate &date) const;

signals:
    void aboutToInsert(int row);
    void inserted();
    void aboutToRemove(int row);
    void removed();
    // These lines' contents changed (a quantity, or the number of the lines after a removal).
    void linesChanged(int first, int last);
    // The lines or a quantity changed: counts, the total and hints follow.
    void cartChanged();

private:
    static QString newBillKey();
    void append(const CartLine &line);
    int addOne(const Item &item, const PurchaseLot &lot, double quantity = 1.0);

    QList<Item> catalog_;
    std::optional<QSet<qint64>> stockedIds_;
    QList<Item> offered_;
    std::optional<Item> item_;
    std::optional<PurchaseLot> lot_;
    QList<PurchaseLot> lots_;
    bool lotsLoading_ = false;
    quint64 lotRequest_ = 0;
    QList<CartLine> lines_;
    QString lastClose_;
    bool lastReopened_ = false;
    TaxSettings tax_;
    bool roundToRupee_ = false;
    Discount billDiscount_;
    QString billKey_;
};
