#include "models/sale_till.h"

#include "models/day_close.h"
#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"

#include <QDate>
#include <QUuid>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
constexpr double Tolerance = 1e-9;
} // namespace

double readQuantity(const QString &text)
{
    return readNumber(text, NumberRange::Any).value_or(0.0);
}

double CartLine::rate() const
{
    return listRate(item, lot);
}

double CartLine::quantity() const
{
    return readQuantity(quantityText);
}

qint64 CartLine::amountPaise() const
{
    return lineAmountPaise(quantity(), rate());
}

SaleTill::SaleTill(QObject *parent) : QObject(parent), billKey_(newBillKey())
{
}

QString SaleTill::newBillKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void SaleTill::setCatalog(const QList<Item> &items)
{
    catalog_ = items;
    offered_.clear();
    for (const Item &i : catalog_)
        if (!stockedIds_ || stockedIds_->contains(i.id))
            offered_.append(i);
}

void SaleTill::setStockedIds(const QSet<qint64> &ids)
{
    stockedIds_ = ids;
    setCatalog(catalog_);
}

int SaleTill::offeredRow(qint64 itemId) const
{
    for (int row = 0; row < offered_.size(); ++row)
        if (offered_.at(row).id == itemId)
            return row;
    return -1;
}

int SaleTill::findItem(const QString &text) const
{
    for (int row = 0; row < offered_.size(); ++row)
        if (offered_.at(row).name.compare(text, Qt::CaseInsensitive) == 0)
            return row;
    for (int row = 0; row < offered_.size(); ++row)
        if (offered_.at(row).name.contains(text, Qt::CaseInsensitive))
            return row;
    return -1;
}

bool SaleTill::chooseItem(int offeredRow)
{
    // A picker reports a choice both by Enter and by its list: the lots are read once.
    if (item_ && offeredRow >= 0 && offeredRow < offered_.size() && offered_.at(offeredRow).id == item_->id &&
        (lotsLoading_ || lot_))
        return false;
    clearChoice();
    if (offeredRow < 0 || offeredRow >= offered_.size())
        return false;
    item_ = offered_.at(offeredRow);
    lotsLoading_ = true;
    ++lotRequest_;
    return true;
}

bool SaleTill::setLots(quint64 request, const QList<PurchaseLot> &lots)
{
    if (request != lotRequest_ || !item_)
        return false;
    lotsLoading_ = false;
    lots_ = lots;
    lot_.reset();
    // The lots come first to expire first: the first that can be sold is the one to sell.
    for (const PurchaseLot &lot : lots_) {
        if (!isExpired(lot.expiryDate, QDate::currentDate()) && availableForLot(lot) > Tolerance) {
            lot_ = lot;
            break;
        }
    }
    return true;
}

QString SaleTill::chooseLot(int row)
{
    lot_.reset();
    if (row < 0 || row >= lots_.size())
        return {};
    if (isExpired(lots_.at(row).expiryDate, QDate::currentDate()))
        return expiredLotMessage(lots_.at(row).expiryDate);
    lot_ = lots_.at(row);
    return {};
}

int SaleTill::lotRow() const
{
    if (!lot_)
        return -1;
    for (int row = 0; row < lots_.size(); ++row)
        if (lots_.at(row).id == lot_->id)
            return row;
    return -1;
}

void SaleTill::clearChoice()
{
    item_.reset();
    lot_.reset();
    lots_.clear();
    lotsLoading_ = false;
    // A read still under way for the item cleared answers for nothing.
    ++lotRequest_;
}

QString SaleTill::addChosen(const QString &quantityText)
{
    if (!item_ || !lot_)
        return {};
    const double qty = readQuantity(quantityText);
    if (!(qty > 0))
        return u"Enter a valid quantity"_s;
    const double available = availableForLot(*lot_);
    if (qty > available + Tolerance)
        return u"Only %1 %2 available"_s.arg(formatQty(available), lot_->unit);
    append({*item_, *lot_, formatQty(qty), {}});
    clearChoice();
    return {};
}

QString SaleTill::addOneOf(const Item &item, const QList<PurchaseLot> &lots, int *row, double quantity)
{
    for (const PurchaseLot &lot : lots) {
        if (isExpired(lot.expiryDate, QDate::currentDate()) || availableForLot(lot) + Tolerance < quantity)
            continue;
        const int added = addOne(item, lot, quantity);
        if (row)
            *row = added;
        return {};
    }
    return u"%1 has no stock"_s.arg(item.name);
}

void SaleTill::append(const CartLine &line)
{
    const int row = int(lines_.size());
    emit aboutToInsert(row);
    lines_.append(line);
    emit inserted();
    emit cartChanged();
}

namespace {

// A weighed code's kilograms keep their grams: three decimals where two would round them.
QString scannedQtyText(double quantity)
{
    const double hundredths = quantity * 100;
    if (std::abs(hundredths - std::round(hundredths)) < 1e-6)
        return formatQty(quantity);
    return QString::number(quantity, 'f', 3);
}

} // namespace

int SaleTill::addOne(const Item &item, const PurchaseLot &lot, double quantity)
{
    for (int row = 0; row < lines_.size(); ++row) {
        CartLine &line = lines_[row];
        if (line.lot.id != lot.id)
            continue;
        line.quantityText = scannedQtyText(line.quantity() + quantity);
        emit linesChanged(row, row);
        emit cartChanged();
        return row;
    }
    append({item, lot, scannedQtyText(quantity), {}});
    return int(lines_.size()) - 1;
}

void SaleTill::setQuantityText(int row, const QString &text)
{
    if (row < 0 || row >= lines_.size() || lines_.at(row).quantityText == text)
        return;
    lines_[row].quantityText = text;
    emit linesChanged(row, row);
    emit cartChanged();
}

void SaleTill::removeLine(int row)
{
    if (row < 0 || row >= lines_.size())
        return;
    emit aboutToRemove(row);
    lines_.removeAt(row);
    emit removed();
    // Later lines move up: their numbers change.
    if (row < lines_.size())
        emit linesChanged(row, int(lines_.size()) - 1);
    emit cartChanged();
}

qint64 SaleTill::totalPaise() const
{
    return bill().totalPaise;
}

double SaleTill::availableForLot(const PurchaseLot &lot) const
{
    double inCart = 0;
    for (const CartLine &l : lines_)
        if (l.lot.id == lot.id)
            inCart += l.quantity();
    return lot.remainingQty() - inCart;
}

double SaleTill::availableForLine(int row) const
{
    const CartLine &line = lines_.at(row);
    return availableForLot(line.lot) + line.quantity();
}

QString SaleTill::cartProblem() const
{
    if (lines_.isEmpty())
        return u"Add at least one item"_s;
    for (int i = 0; i < lines_.size(); ++i) {
        const CartLine &l = lines_.at(i);
        const double qty = l.quantity();
        if (!(qty > 0))
            return u"Invalid quantity for %1"_s.arg(l.item.name);
        const double allowed = availableForLine(i);
        if (qty > allowed + Tolerance)
            return u"%1: only %2 %3 available"_s.arg(l.item.name, formatQty(allowed), l.lot.unit);
    }
    return {};
}

QList<SaleLineItem> SaleTill::saleLines() const
{
    QList<SaleLineItem> items;
    items.reserve(lines_.size());
    for (const CartLine &l : lines_)
        items.append(
            {l.item.id, l.lot.id, l.quantity(), l.rate(), l.lot.purchasePrice, l.item.profitMargin, l.discount});
    return items;
}

QList<HeldLine> SaleTill::heldLines() const
{
    QList<HeldLine> held;
    held.reserve(lines_.size());
    for (const CartLine &l : lines_)
        held.append({l.item.id, l.lot.id, l.item.name, l.quantityText, l.discount});
    return held;
}

void SaleTill::clearCart()
{
    while (!lines_.isEmpty())
        removeLine(int(lines_.size()) - 1);
    billDiscount_ = {};
    // The next buyer's bill is another sale.
    billKey_ = newBillKey();
    emit cartChanged();
}

QStringList SaleTill::recall(const QList<HeldLine> &held, const Discount &billDiscount,
                             const QHash<qint64, Item> &items, const QHash<qint64, QList<PurchaseLot>> &lotsByItem)
{
    QStringList leftOut;
    for (const HeldLine &h : held) {
        const auto item = items.constFind(h.itemId);
        if (item == items.cend()) {
            leftOut.append(u"%1 is no longer in the catalog: left out"_s.arg(h.itemName));
            continue;
        }
        const QList<PurchaseLot> lots = lotsByItem.value(h.itemId);
        const auto lot =
            std::find_if(lots.cbegin(), lots.cend(), [&h](const PurchaseLot &l) { return l.id == h.lotId; });
        if (lot == lots.cend()) {
            leftOut.append(u"%1: its lot has none left: left out"_s.arg(item->name));
            continue;
        }
        if (isExpired(lot->expiryDate, QDate::currentDate())) {
            leftOut.append(u"%1: its lot expired on %2: left out"_s.arg(item->name, formatDate(lot->expiryDate)));
            continue;
        }
        const double left = availableForLot(*lot);
        if (readQuantity(h.quantityText) > left + Tolerance) {
            leftOut.append(left > Tolerance ? u"%1: only %2 %3 left in its lot: left out"_s.arg(
                                                  item->name, formatQty(left), lot->unit)
                                            : u"%1: its lot has none left: left out"_s.arg(item->name));
            continue;
        }
        append({*item, *lot, h.quantityText, {}});
        // The line's discount is checked against the line as it is priced now.
        if (!h.discount.isNone())
            if (const QString refusal = setLineDiscount(int(lines_.size()) - 1, h.discount); !refusal.isEmpty())
                leftOut.append(u"%1: discount not kept: %2"_s.arg(item->name, refusal));
    }
    if (!billDiscount.isNone() && !lines_.isEmpty())
        if (const QString refusal = setBillDiscount(billDiscount); !refusal.isEmpty())
            leftOut.append(u"Bill discount not kept: %1"_s.arg(refusal));
    return leftOut;
}

QString SaleTill::closedReason(const QDate &date) const
{
    return closedDayReason(date.toString(Qt::ISODate), lastClose_, lastReopened_);
}

void SaleTill::setTaxSettings(const TaxSettings &tax, bool roundToRupee)
{
    tax_ = tax;
    roundToRupee_ = roundToRupee;
    emit linesChanged(0, int(lines_.size()) - 1);
    emit cartChanged();
}

QString SaleTill::setLineDiscount(int row, const Discount &discount)
{
    if (row < 0 || row >= lines_.size())
        return {};
    if (const QString error = lineDiscountError(discount, lines_.at(row).amountPaise()); !error.isEmpty())
        return error;
    lines_[row].discount = discount;
    emit linesChanged(row, row);
    emit cartChanged();
    return {};
}

QString SaleTill::setBillDiscount(const Discount &discount)
{
    qint64 base = 0;
    for (const PricedLine &l : bill().lines)
        base += l.listAmountPaise - l.lineDiscountPaise;
    if (const QString error = lineDiscountError(discount, base); !error.isEmpty())
        return error;
    billDiscount_ = discount;
    emit linesChanged(0, int(lines_.size()) - 1);
    emit cartChanged();
    return {};
}

PricedBill SaleTill::bill() const
{
    QList<BillLine> lines;
    lines.reserve(lines_.size());
    for (const CartLine &l : lines_)
        lines.append({l.item, l.lot, l.quantity(), l.discount});
    return priceBill(lines, billDiscount_, tax_, roundToRupee_);
}
