#include "models/sale_return.h"

#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

QString returnGoodsKey(ReturnGoods goods)
{
    return goods == ReturnGoods::Back ? u"back"_s : u"write_off"_s;
}

QString returnGoodsLabel(ReturnGoods goods)
{
    return goods == ReturnGoods::Back ? u"Back to stock"_s : u"Write off"_s;
}

std::optional<ReturnGoods> returnGoodsFromKey(const QString &key)
{
    if (key == u"back")
        return ReturnGoods::Back;
    if (key == u"write_off")
        return ReturnGoods::WriteOff;
    return std::nullopt;
}

QStringList returnReasons()
{
    return {u"Damaged"_s, u"Wrong item"_s, u"Changed mind"_s, u"Expired"_s};
}

namespace {

// figure × part / whole, rounded half away from zero; the whole figure when part is all of it.
qint64 shareOf(qint64 figure, double part, double whole)
{
    if (!(whole > 0) || !(part > 0))
        return 0;
    if (part >= whole - 1e-9)
        return figure;
    return qint64(std::llround(double(figure) * part / whole));
}

ReturnedMoney upTo(const Sale &line, double units)
{
    ReturnedMoney m;
    m.refundPaise = shareOf(line.amountPaise(), units, line.quantity);
    m.taxablePaise = shareOf(line.taxableValuePaise(), units, line.quantity);
    m.cgstPaise = shareOf(line.cgstPaise.value_or(0), units, line.quantity);
    m.sgstPaise = shareOf(line.sgstPaise.value_or(0), units, line.quantity);
    m.igstPaise = shareOf(line.igstPaise.value_or(0), units, line.quantity);
    return m;
}

} // namespace

ReturnedMoney returnedShare(const Sale &line, double before, double returned)
{
    const ReturnedMoney all = upTo(line, before + returned);
    const ReturnedMoney earlier = upTo(line, before);
    return {all.refundPaise - earlier.refundPaise, all.taxablePaise - earlier.taxablePaise,
            all.cgstPaise - earlier.cgstPaise, all.sgstPaise - earlier.sgstPaise, all.igstPaise - earlier.igstPaise};
}

QList<std::pair<PaymentMode, qint64>> splitRefund(qint64 refundPaise, const QList<std::pair<PaymentMode, qint64>> &left)
{
    QList<std::pair<PaymentMode, qint64>> parts;
    qint64 rest = refundPaise;
    for (const PaymentMode mode : {PaymentMode::Credit, PaymentMode::Card, PaymentMode::Upi, PaymentMode::Cash}) {
        qint64 available = 0;
        for (const auto &[m, paise] : left)
            if (m == mode)
                available += paise;
        const qint64 part = std::min(rest, std::max<qint64>(available, 0));
        if (part > 0)
            parts.append({mode, part});
        rest -= part;
    }
    if (rest > 0) {
        const auto cash =
            std::find_if(parts.begin(), parts.end(), [](const auto &part) { return part.first == PaymentMode::Cash; });
        if (cash != parts.end())
            cash->second += rest;
        else
            parts.append({PaymentMode::Cash, rest});
    }
    return parts;
}

double ReturnableLine::returnableQty() const
{
    return std::max(0.0, sale.quantity - returnedQty);
}

QString ReturnLogEntry::writtenText() const
{
    const QString time = createdAt.mid(11, 5);
    return time.size() == 5 ? formatDate(returnDate) + u", "_s + time : formatDate(returnDate);
}

QString ReturnLogEntry::quantityText() const
{
    QStringList parts;
    for (const auto &[quantity, unit] : quantities)
        parts << (unit.isEmpty() ? formatQty(quantity) : formatQty(quantity) + u' ' + unit);
    return (lineCount == 1 ? u"1 line"_s : u"%1 lines"_s.arg(lineCount)) + u" · "_s + parts.join(u" + "_s);
}

QString ReturnLogEntry::reasonText() const
{
    return goods == ReturnGoods::WriteOff ? reason + u" · Written off"_s : reason;
}

QString ReturnLogEntry::refundModeText() const
{
    const auto label = [](PaymentMode mode) {
        return mode == PaymentMode::Credit ? u"Off the dues"_s : paymentModeLabel(mode);
    };
    if (refunds.isEmpty())
        return u"—"_s;
    if (refunds.size() == 1)
        return label(refunds.first().mode);
    QStringList parts;
    for (const SaleRefund &part : refunds)
        parts << label(part.mode) + u' ' + formatCurrency(fromPaise(part.amountPaise));
    return parts.join(u" + "_s);
}
