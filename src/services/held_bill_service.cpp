#include "services/held_bill_service.h"

#include "models/row.h"
#include "models/store_error.h"
#include "services/database_service.h"
#include "utils/date_utils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

QString kindText(Discount::Kind kind)
{
    switch (kind) {
    case Discount::Kind::Percent:
        return u"percent"_s;
    case Discount::Kind::Amount:
        return u"amount"_s;
    case Discount::Kind::None:
        break;
    }
    return u"none"_s;
}

Discount readDiscount(const QString &kind, qint64 value)
{
    if (kind == u"percent")
        return Discount::percent(value);
    if (kind == u"amount")
        return Discount::amount(value);
    return {};
}

// The lines are kept as one JSON array: a held bill is read and written only as a whole.
QString linesText(const QList<HeldLine> &lines)
{
    QJsonArray array;
    for (const HeldLine &l : lines)
        array.append(QJsonObject{{u"item"_s, l.itemId},
                                 {u"lot"_s, l.lotId},
                                 {u"name"_s, l.itemName},
                                 {u"quantity"_s, l.quantityText},
                                 {u"discount_kind"_s, kindText(l.discount.kind)},
                                 {u"discount_value"_s, l.discount.value}});
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QList<HeldLine> readLines(const QString &text)
{
    QList<HeldLine> lines;
    for (const QJsonValue &v : QJsonDocument::fromJson(text.toUtf8()).array()) {
        const QJsonObject o = v.toObject();
        HeldLine l;
        l.itemId = o.value(u"item"_s).toInteger();
        l.lotId = o.value(u"lot"_s).toInteger();
        l.itemName = o.value(u"name"_s).toString();
        l.quantityText = o.value(u"quantity"_s).toString();
        l.discount = readDiscount(o.value(u"discount_kind"_s).toString(), o.value(u"discount_value"_s).toInteger());
        lines.append(l);
    }
    return lines;
}

} // namespace

HeldBillService &HeldBillService::instance()
{
    static HeldBillService service;
    return service;
}

HeldBill HeldBillService::hold(HeldBill bill, qint64 heldBy, std::optional<qint64> replaces)
{
    auto &db = DatabaseService::instance().db();
    return db.transaction([&](StoreConnection &t) {
        bill.name = bill.name.trimmed();
        if (bill.name.isEmpty())
            throw StoreError::ruleBroken(u"Enter a name for the held bill"_s);
        if (bill.lines.isEmpty())
            throw StoreError::ruleBroken(u"The cart is empty"_s);
        if (replaces)
            t.remove(u"held_bills"_s, u"id = ?"_s, {*replaces});
        bill.heldBy = heldBy;
        bill.heldAt = nowTimestamp();
        bill.id = t.insert(u"held_bills"_s, {
                                                {u"name"_s, bill.name},
                                                {u"buyer_id"_s, bill.buyerId ? QVariant(*bill.buyerId) : QVariant()},
                                                {u"bill_discount_kind"_s, kindText(bill.billDiscount.kind)},
                                                {u"bill_discount_value"_s, bill.billDiscount.value},
                                                {u"lines"_s, linesText(bill.lines)},
                                                {u"held_by"_s, heldBy},
                                                {u"held_at"_s, bill.heldAt},
                                            });
        return bill;
    });
}

QList<HeldBill> HeldBillService::heldBills()
{
    QList<HeldBill> bills;
    DatabaseService::instance().db().forEachRow(u"SELECT * FROM held_bills ORDER BY id"_s, {}, [&](const Row &row) {
        HeldBill b;
        b.id = row.toInt(u"id"_s);
        b.name = row.toText(u"name"_s);
        if (!row.isNull(u"buyer_id"_s))
            b.buyerId = row.toInt(u"buyer_id"_s);
        b.billDiscount = readDiscount(row.toText(u"bill_discount_kind"_s), row.toInt(u"bill_discount_value"_s));
        b.lines = readLines(row.toText(u"lines"_s));
        b.heldBy = row.toInt(u"held_by"_s);
        b.heldAt = row.toText(u"held_at"_s);
        bills.append(b);
    });
    return bills;
}

void HeldBillService::remove(qint64 id)
{
    DatabaseService::instance().db().transaction(
        [&](StoreConnection &t) { t.remove(u"held_bills"_s, u"id = ?"_s, {id}); });
}
