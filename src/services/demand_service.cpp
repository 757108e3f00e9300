#include "services/demand_service.h"

#include "services/buyer_service.h"
#include "services/database_service.h"
#include "services/purchase_service.h"
#include "utils/date_utils.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

const QString EntrySelect =
    u"SELECT d.*, i.name AS item_name, i.unit AS item_unit, u.display_name AS recorded_by_name, "
    "au.display_name AS approved_by_name, b.name AS buyer_name FROM demand_log d "
    "JOIN items i ON i.id = d.item_id JOIN users u ON u.id = d.recorded_by "
    "LEFT JOIN users au ON au.id = d.approved_by LEFT JOIN buyers b ON b.id = d.buyer_id"_s;

const QString NewestFirst = u" ORDER BY d.demand_date DESC, d.id DESC"_s;

// SQLite caps the bound values of one statement; long id lists go in slices of this size.
constexpr int IdsPerStatement = 5000;

QList<DemandEntry> entries(const Rows &rows)
{
    QList<DemandEntry> list;
    list.reserve(rows.size());
    for (const Row &row : rows)
        list.append(DemandEntry::fromMap(row));
    return list;
}

QString placeholders(qsizetype count)
{
    QString text;
    text.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i)
        text += i == 0 ? u"?"_s : u",?"_s;
    return text;
}

QVariant optionalId(std::optional<qint64> id)
{
    return id ? QVariant(*id) : QVariant();
}

} // namespace

DemandService &DemandService::instance()
{
    static DemandService service;
    return service;
}

QList<DemandEntry> DemandService::getDemands()
{
    return entries(DatabaseService::instance().db().rawQuery(EntrySelect + NewestFirst));
}

DemandLog DemandService::readDemandLog(const std::optional<LogCursor> &after, int limit)
{
    auto &db = DatabaseService::instance().db();
    // Read column by column: a map per row would cost more than the reading on a long log. What
    // is missing and the two flags come as the bits of one number.
    // The entries alone, without joins: the names come from the item, user and buyer tables
    // read whole first (a few hundred rows each), each name interned once.
    QString sql = u"SELECT d.id, d.item_id, d.quantity, COALESCE(d.buyer_id, 0), d.recorded_by, "
                  "COALESCE(d.approved_by, 0), COALESCE(d.converted_by, 0), "
                  "CASE WHEN d.is_approved = 1 THEN 1 ELSE 0 END | CASE WHEN d.is_converted = 1 THEN 2 ELSE 0 END "
                  "| CASE WHEN d.buyer_id IS NOT NULL THEN 4 ELSE 0 END "
                  "| CASE WHEN d.approved_by IS NOT NULL THEN 8 ELSE 0 END "
                  "| CASE WHEN d.converted_by IS NOT NULL THEN 16 ELSE 0 END "
                  "| CASE WHEN d.approved_at IS NOT NULL THEN 32 ELSE 0 END "
                  "| CASE WHEN d.converted_at IS NOT NULL THEN 64 ELSE 0 END, "
                  "d.demand_date, d.notes, d.created_at, d.approved_at, d.converted_at FROM demand_log d"_s;
    QVariantList args;
    if (after) {
        sql += u" WHERE (d.demand_date, d.id) < (?, ?)"_s;
        args << after->key << after->id;
    }
    sql += u" ORDER BY d.demand_date DESC, d.id DESC LIMIT ?"_s;
    args << limit;
    DemandLog log;
    QHash<qint64, std::pair<int, int>> items; // name, unit
    QHash<qint64, int> users, buyers;
    db.forEachStep(u"SELECT id, name, unit FROM items"_s, {}, [&](const StepRow &q) {
        items.insert(q.integer(0), {log.intern(q.text(1)), log.intern(q.text(2))});
    });
    db.forEachStep(u"SELECT id, display_name FROM users"_s, {},
                   [&](const StepRow &q) { users.insert(q.integer(0), log.intern(q.text(1))); });
    db.forEachStep(u"SELECT id, name FROM buyers"_s, {},
                   [&](const StepRow &q) { buyers.insert(q.integer(0), log.intern(q.text(1))); });
    if (limit > 0)
        log.reserve(limit);
    QHash<QByteArray, int> repeated; // dates and notes
    const int empty = log.intern(QString());
    // Dates come in order and notes often repeat the row before: the last text of each
    // column is compared before the table of all of them is searched.
    struct Last
    {
        QByteArray bytes;
        int key = -1;
    };
    const auto interned = [&](QByteArrayView bytes, Last &last) {
        if (bytes.isEmpty())
            return empty;
        if (last.key >= 0 && bytes == last.bytes)
            return last.key;
        auto it = repeated.constFind(QByteArray::fromRawData(bytes.data(), bytes.size()));
        if (it == repeated.cend())
            it = repeated.insert(bytes.toByteArray(), log.intern(QString::fromUtf8(bytes)));
        last = {it.key(), *it};
        return *it;
    };
    Last lastDate, lastNotes;
    const auto named = [empty](const QHash<qint64, int> &names, qint64 id) { return names.value(id, empty); };
    const auto stamp = [&log](QByteArrayView bytes) { return log.stamp(bytes.data(), bytes.size()); };
    db.forEachStep(sql, args, [&](const StepRow &q) {
        DemandLog::Row r;
        const qint64 bits = q.integer(7);
        const auto has = [bits](int bit) { return (bits & (qint64(1) << bit)) != 0; };
        r.id = q.integer(0);
        r.itemId = q.integer(1);
        r.recordedBy = q.integer(4);
        // As an inner join would: an entry whose item or recorder is gone is not listed.
        const auto item = items.constFind(r.itemId);
        if (item == items.cend() || !users.contains(r.recordedBy))
            return;
        r.quantity = q.real(2);
        if (has(2))
            r.buyerId = q.integer(3);
        if (has(3))
            r.approvedBy = q.integer(5);
        if (has(4))
            r.convertedBy = q.integer(6);
        r.approved = has(0);
        r.converted = has(1);
        r.date = interned(q.bytes(8), lastDate);
        r.notes = interned(q.bytes(9), lastNotes);
        r.createdAt = stamp(q.bytes(10));
        if (has(5))
            r.approvedAt = stamp(q.bytes(11));
        if (has(6))
            r.convertedAt = stamp(q.bytes(12));
        r.itemName = item->first;
        r.itemUnit = item->second;
        r.recordedByName = named(users, r.recordedBy);
        r.approvedByName = r.approvedBy ? named(users, *r.approvedBy) : empty;
        r.buyerName = r.buyerId ? named(buyers, *r.buyerId) : empty;
        log.append(std::move(r));
    });
    return log;
}

DemandEntry DemandService::readBack(qint64 id)
{
    const Rows rows = DatabaseService::instance().db().rawQuery(EntrySelect + u" WHERE d.id = ?"_s, {id});
    if (rows.isEmpty())
        throw StoreError(u"This demand entry no longer exists"_s);
    return DemandEntry::fromMap(rows.first());
}

void DemandService::requireOpen(qint64 id)
{
    const QVariant converted = DatabaseService::instance().db().scalar(
        u"SELECT is_converted FROM demand_log WHERE id = ?"_s, {id});
    if (converted.isNull())
        throw StoreError(u"This demand entry no longer exists"_s);
    if (converted.toInt() == 1)
        throw StoreError(u"This demand has already been converted into a purchase"_s);
}

DemandEntry DemandService::addDemand(std::optional<qint64> buyerId, const QString &demandDate, qint64 itemId,
                                     const QString &notes, double quantity, qint64 recordedBy)
{
    requireBusinessDate(demandDate);
    const qint64 id = DatabaseService::instance().db().insert(u"demand_log"_s, {
                                                                                   {u"item_id"_s, itemId},
                                                                                   {u"demand_date"_s, demandDate},
                                                                                   {u"quantity"_s, quantity},
                                                                                   {u"buyer_id"_s, optionalId(buyerId)},
                                                                                   {u"notes"_s, notes},
                                                                                   {u"recorded_by"_s, recordedBy},
                                                                                   {u"created_at"_s, nowTimestamp()},
                                                                               });
    return readBack(id);
}

DemandEntry DemandService::updateDemand(std::optional<qint64> buyerId, const QString &demandDate, qint64 id,
                                        qint64 itemId, const QString &notes, double quantity, qint64 recordedBy)
{
    auto &db = DatabaseService::instance().db();
    return db.transaction([&](StoreConnection &t) {
        requireBusinessDate(demandDate);
        requireOpen(id);
        t.update(u"demand_log"_s,
                 {
                     {u"item_id"_s, itemId},
                     {u"demand_date"_s, demandDate},
                     {u"quantity"_s, quantity},
                     {u"buyer_id"_s, optionalId(buyerId)},
                     {u"notes"_s, notes},
                     {u"recorded_by"_s, recordedBy},
                 },
                 u"id = ?"_s, {id});
        return readBack(id);
    });
}

DemandEntry DemandService::approveDemand(qint64 id, qint64 approvedBy)
{
    auto &db = DatabaseService::instance().db();
    return db.transaction([&](StoreConnection &t) {
        requireOpen(id);
        t.update(u"demand_log"_s,
                 {{u"is_approved"_s, 1}, {u"approved_by"_s, approvedBy}, {u"approved_at"_s, nowTimestamp()}},
                 u"id = ?"_s, {id});
        return readBack(id);
    });
}

void DemandService::deleteDemand(qint64 id)
{
    DatabaseService::instance().db().remove(u"demand_log"_s, u"id = ?"_s, {id});
}

void DemandService::markAsConverted(const QList<qint64> &ids, qint64 convertedBy)
{
    if (ids.isEmpty())
        return;
    auto &db = DatabaseService::instance().db();
    db.transaction([&](StoreConnection &t) {
        const QString now = nowTimestamp();
        QSet<qint64> open;
        for (qsizetype from = 0; from < ids.size(); from += IdsPerStatement) {
            const QList<qint64> slice = ids.mid(from, IdsPerStatement);
            QVariantList args;
            args.reserve(slice.size());
            for (qint64 id : slice)
                args.append(id);
            const QString in = placeholders(slice.size());
            const Rows rows = t.rawQuery(u"SELECT d.id, d.is_approved, d.is_converted, i.name AS item_name "
                                         "FROM demand_log d JOIN items i ON i.id = d.item_id WHERE d.id IN ("_s
                                             + in + u')',
                                         args);
            for (const Row &row : rows) {
                const QString item = row.toText(u"item_name"_s);
                if (row.toFlag(u"is_converted"_s))
                    throw StoreError(u"The demand for \"%1\" has already been converted"_s.arg(item));
                if (!row.toFlag(u"is_approved"_s))
                    throw StoreError(u"The demand for \"%1\" is not approved"_s.arg(item));
                open.insert(row.toInt(u"id"_s));
            }
            for (qint64 id : slice)
                if (!open.contains(id))
                    throw StoreError(u"A demand entry to convert no longer exists"_s);
            QVariantList bound{now, convertedBy};
            bound.append(args);
            t.rawUpdate(u"UPDATE demand_log SET is_converted = 1, converted_at = ?, converted_by = ? WHERE id IN ("_s
                            + in + u')',
                        bound);
        }
    });
}

QHash<qint64, double> DemandService::getLastPurchasePrices(const QList<qint64> &itemIds)
{
    QHash<qint64, double> prices;
    if (itemIds.isEmpty())
        return prices;
    auto &db = DatabaseService::instance().db();
    for (qsizetype from = 0; from < itemIds.size(); from += IdsPerStatement) {
        const QList<qint64> slice = itemIds.mid(from, IdsPerStatement);
        QVariantList args;
        for (qint64 id : slice)
            args.append(id);
        const Rows rows = db.rawQuery(u"SELECT p1.item_id, p1.purchase_price FROM purchases p1 JOIN "
                                      "(SELECT item_id, MAX(id) AS max_id FROM purchases WHERE item_id IN ("_s
                                          + placeholders(slice.size())
                                          + u") GROUP BY item_id) p2 ON p1.id = p2.max_id"_s,
                                      args);
        for (const Row &row : rows)
            prices.insert(row.toInt(u"item_id"_s), row.toReal(u"purchase_price"_s));
    }
    return prices;
}

QList<DemandEntry> DemandService::getDemandHistoryForItem(qint64 itemId)
{
    const QString since = isoTimestamp(QDateTime::currentDateTime().addSecs(-90LL * 24 * 3600)).left(10);
    return entries(DatabaseService::instance().db().rawQuery(
        EntrySelect + u" WHERE d.item_id = ? AND d.demand_date >= ? ORDER BY d.demand_date ASC, d.id ASC"_s,
        {itemId, since}));
}

QList<Purchase> DemandService::convertToPurchases(const QList<ConvertLine> &lines, const QString &supplier,
                                                  const QString &purchaseDate, qint64 createdBy,
                                                  const QList<qint64> &ids)
{
    auto &db = DatabaseService::instance().db();
    return db.transaction([&](StoreConnection &) {
        QList<Purchase> lots;
        lots.reserve(lines.size());
        for (const ConvertLine &line : lines)
            lots.append(PurchaseService::instance().addPurchase(createdBy, line.itemId, u"Converted from demand"_s,
                                                                purchaseDate, supplier, line.pricePerUnit,
                                                                line.quantity));
        markAsConverted(ids, createdBy);
        return lots;
    });
}

SavedDemand DemandService::addDemands(const QList<DemandLine> &lines, const QString &demandDate, qint64 recordedBy)
{
    auto &db = DatabaseService::instance().db();
    return db.transaction([&](StoreConnection &) {
        SavedDemand saved;
        QHash<QString, qint64> buyerIds;
        for (const DemandLine &line : lines) {
            std::optional<qint64> buyerId;
            const QString name = line.buyerName.trimmed();
            if (!name.isEmpty()) {
                auto known = buyerIds.constFind(name);
                if (known == buyerIds.cend()) {
                    const Buyer buyer = BuyerService::instance().getOrCreate(name);
                    saved.buyers.append(buyer);
                    known = buyerIds.insert(name, buyer.id);
                }
                buyerId = *known;
            }
            saved.entries.append(addDemand(buyerId, demandDate, line.itemId, line.notes, line.quantity, recordedBy));
        }
        return saved;
    });
}

SavedDemand DemandService::updateDemandLine(qint64 id, const DemandLine &line, const QString &demandDate,
                                            qint64 recordedBy)
{
    auto &db = DatabaseService::instance().db();
    return db.transaction([&](StoreConnection &) {
        SavedDemand saved;
        std::optional<qint64> buyerId;
        const QString name = line.buyerName.trimmed();
        if (!name.isEmpty()) {
            const Buyer buyer = BuyerService::instance().getOrCreate(name);
            saved.buyers.append(buyer);
            buyerId = buyer.id;
        }
        saved.entries.append(updateDemand(buyerId, demandDate, id, line.itemId, line.notes, line.quantity, recordedBy));
        return saved;
    });
}
