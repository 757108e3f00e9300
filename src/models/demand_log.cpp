/*
 * Keeps demand entries as parallel columns, where one index across all of them is one row. An
 * entry coming in passes through rowOf(), which turns its texts into numbers with intern() and
 * copies its timestamps into a shared buffer with stamp(); the result is then written to every
 * column, and at() puts the record together again. Code that adds, moves or removes a row must do
 * so in all eighteen columns, or the fields of different entries mix. Texts and timestamp bytes
 * are only ever added, so numbers and offsets already handed out stay valid.
 */
#include "models/demand_log.h"

#include <algorithm>

DemandEntry DemandLog::at(qsizetype row) const
{
    const quint8 flags = flags_.at(row);
    DemandEntry e;
    e.id = ids_.at(row);
    e.itemId = itemIds_.at(row);
    e.itemName = text(itemNames_, row);
    e.itemUnit = text(itemUnits_, row);
    e.demandDate = text(dates_, row);
    e.quantity = quantities_.at(row);
    // The flag decides whether an optional is set, not the stored value: a row without a buyer
    // holds a plain 0 in buyerIds_.
    if (flags & HasBuyer)
        e.buyerId = buyerIds_.at(row);
    e.buyerName = text(buyerNames_, row);
    e.notes = text(notes_, row);
    e.recordedBy = recordedBy_.at(row);
    e.recordedByName = text(recordedByNames_, row);
    e.createdAt = stampText(createdAt_.at(row));
    e.isApproved = flags & Approved;
    if (flags & HasApprover)
        e.approvedBy = approvedBy_.at(row);
    e.approvedByName = text(approvedByNames_, row);
    if (flags & HasApprovedAt)
        e.approvedAt = stampText(approvedAt_.at(row));
    e.isConverted = flags & Converted;
    if (flags & HasConverter)
        e.convertedBy = convertedBy_.at(row);
    if (flags & HasConvertedAt)
        e.convertedAt = stampText(convertedAt_.at(row));
    return e;
}

DemandLog::Stamp DemandLog::stamp(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return stamp(utf8.constData(), utf8.size());
}

DemandLog::Stamp DemandLog::stamp(const char *utf8, qsizetype size)
{
    // Kept as the store gives them; decoded only when a row is shown or written out.
    const Stamp s{qint32(stamps_.size()), qint32(size)};
    // The offset was read before this append, so it marks where the new bytes begin: with 19 bytes
    // kept, a 19-byte stamp becomes {19, 19}. Offsets are 32-bit, which limits the buffer to 2
    // GiB.
    stamps_.append(utf8, size);
    return s;
}

// A text's number is its index in texts_, so the size is taken before the append: with three texts
// kept, a new one gets 3. An empty text is numbered like any other.
int DemandLog::intern(const QString &text)
{
    auto it = textKeys_.constFind(text);
    if (it == textKeys_.cend()) {
        it = textKeys_.insert(text, int(texts_.size()));
        texts_.append(text);
    }
    return *it;
}

// Not a mere conversion: it adds to texts_, textKeys_ and stamps_, so the row it returns has
// meaning only in this log.
DemandLog::Row DemandLog::rowOf(const DemandEntry &e)
{
    Row r;
    r.id = e.id;
    r.itemId = e.itemId;
    r.quantity = e.quantity;
    r.buyerId = e.buyerId;
    r.recordedBy = e.recordedBy;
    r.approvedBy = e.approvedBy;
    r.convertedBy = e.convertedBy;
    r.approved = e.isApproved;
    r.converted = e.isConverted;
    r.itemName = intern(e.itemName);
    r.itemUnit = intern(e.itemUnit);
    r.date = intern(e.demandDate);
    r.buyerName = intern(e.buyerName);
    r.notes = intern(e.notes);
    r.recordedByName = intern(e.recordedByName);
    r.approvedByName = intern(e.approvedByName);
    r.createdAt = stamp(e.createdAt);
    // Without an approval time nothing is stamped, and the empty optional later leaves
    // HasApprovedAt unset.
    if (e.approvedAt)
        r.approvedAt = stamp(*e.approvedAt);
    if (e.convertedAt)
        r.convertedAt = stamp(*e.convertedAt);
    return r;
}

// An approved entry with a buyer, an approver and an approval time gives 1 + 4 + 8 + 32 = 45.
quint8 DemandLog::flagsOf(const Row &r)
{
    return quint8((r.approved ? Approved : 0) | (r.converted ? Converted : 0) | (r.buyerId ? HasBuyer : 0) |
                  (r.approvedBy ? HasApprover : 0) | (r.convertedBy ? HasConverter : 0) |
                  (r.approvedAt ? HasApprovedAt : 0) | (r.convertedAt ? HasConvertedAt : 0));
}

// Later rows move down by one, so row numbers held by callers go stale. `at` may equal size(),
// which adds at the end.
void DemandLog::insertRow(qsizetype at, Row r)
{
    ids_.insert(at, r.id);
    itemIds_.insert(at, r.itemId);
    buyerIds_.insert(at, r.buyerId.value_or(0));
    recordedBy_.insert(at, r.recordedBy);
    approvedBy_.insert(at, r.approvedBy.value_or(0));
    convertedBy_.insert(at, r.convertedBy.value_or(0));
    quantities_.insert(at, r.quantity);
    flags_.insert(at, flagsOf(r));
    itemNames_.insert(at, r.itemName);
    itemUnits_.insert(at, r.itemUnit);
    dates_.insert(at, r.date);
    buyerNames_.insert(at, r.buyerName);
    notes_.insert(at, r.notes);
    recordedByNames_.insert(at, r.recordedByName);
    approvedByNames_.insert(at, r.approvedByName);
    createdAt_.insert(at, r.createdAt);
    approvedAt_.insert(at, r.approvedAt.value_or(Stamp()));
    convertedAt_.insert(at, r.convertedAt.value_or(Stamp()));
}

// Rewrites the flags as well, so an optional the new row lacks is cleared even if the old row had
// it.
void DemandLog::setRow(qsizetype at, Row r)
{
    ids_[at] = r.id;
    itemIds_[at] = r.itemId;
    buyerIds_[at] = r.buyerId.value_or(0);
    recordedBy_[at] = r.recordedBy;
    approvedBy_[at] = r.approvedBy.value_or(0);
    convertedBy_[at] = r.convertedBy.value_or(0);
    quantities_[at] = r.quantity;
    flags_[at] = flagsOf(r);
    itemNames_[at] = r.itemName;
    itemUnits_[at] = r.itemUnit;
    dates_[at] = r.date;
    buyerNames_[at] = r.buyerName;
    notes_[at] = r.notes;
    recordedByNames_[at] = r.recordedByName;
    approvedByNames_[at] = r.approvedByName;
    createdAt_[at] = r.createdAt;
    approvedAt_[at] = r.approvedAt.value_or(Stamp());
    convertedAt_[at] = r.convertedAt.value_or(Stamp());
}

// Sets aside capacity only; size() stays as it was. Texts are left out, since the row count does
// not tell how many distinct ones will come.
void DemandLog::reserve(qsizetype rows)
{
    ids_.reserve(rows);
    itemIds_.reserve(rows);
    buyerIds_.reserve(rows);
    recordedBy_.reserve(rows);
    approvedBy_.reserve(rows);
    convertedBy_.reserve(rows);
    quantities_.reserve(rows);
    flags_.reserve(rows);
    itemNames_.reserve(rows);
    itemUnits_.reserve(rows);
    dates_.reserve(rows);
    buyerNames_.reserve(rows);
    notes_.reserve(rows);
    recordedByNames_.reserve(rows);
    approvedByNames_.reserve(rows);
    createdAt_.reserve(rows);
    approvedAt_.reserve(rows);
    convertedAt_.reserve(rows);
    // A creation time for each entry, and for most an approval time too.
    stamps_.reserve(rows * 40);
}

// The row's text numbers and stamps must come from intern() and stamp() of this same log.
void DemandLog::append(Row r)
{
    ids_.append(r.id);
    itemIds_.append(r.itemId);
    buyerIds_.append(r.buyerId.value_or(0));
    recordedBy_.append(r.recordedBy);
    approvedBy_.append(r.approvedBy.value_or(0));
    convertedBy_.append(r.convertedBy.value_or(0));
    quantities_.append(r.quantity);
    flags_.append(flagsOf(r));
    itemNames_.append(r.itemName);
    itemUnits_.append(r.itemUnit);
    dates_.append(r.date);
    buyerNames_.append(r.buyerName);
    notes_.append(r.notes);
    recordedByNames_.append(r.recordedByName);
    approvedByNames_.append(r.approvedByName);
    createdAt_.append(r.createdAt);
    approvedAt_.append(r.approvedAt.value_or(Stamp()));
    convertedAt_.append(r.convertedAt.value_or(Stamp()));
}

void DemandLog::append(const DemandEntry &entry)
{
    // rowOf() leaves ids_ alone, so size() is the same whichever argument is evaluated first.
    insertRow(size(), rowOf(entry));
}

void DemandLog::insert(qsizetype row, const DemandEntry &entry)
{
    insertRow(row, rowOf(entry));
}

void DemandLog::replace(qsizetype row, const DemandEntry &entry)
{
    setRow(row, rowOf(entry));
}

// `from` must lie within 0 to other.size(); at other.size() no row is added, though the texts and
// timestamp bytes still are.
void DemandLog::append(const DemandLog &other, qsizetype from)
{
    // The other log numbers its texts its own way.
    QList<int> keys;
    keys.reserve(other.texts_.size());
    // keys maps the other log's number to this one's: if its text 0 is already text 5 here,
    // keys[0] is 5.
    for (const QString &t : other.texts_)
        keys.append(intern(t));
    const auto renumbered = [&keys, from](QList<int> &to, const QList<int> &column) {
        for (qsizetype row = from; row < column.size(); ++row)
            to.append(keys.at(column.at(row)));
    };
    // Ids, quantities and flags mean the same in every log, so they are copied as they are.
    const auto copied = [from](auto &to, const auto &column) { to.append(column.begin() + from, column.end()); };
    copied(ids_, other.ids_);
    copied(itemIds_, other.itemIds_);
    copied(buyerIds_, other.buyerIds_);
    copied(recordedBy_, other.recordedBy_);
    copied(approvedBy_, other.approvedBy_);
    copied(convertedBy_, other.convertedBy_);
    copied(quantities_, other.quantities_);
    copied(flags_, other.flags_);
    renumbered(itemNames_, other.itemNames_);
    renumbered(itemUnits_, other.itemUnits_);
    renumbered(dates_, other.dates_);
    renumbered(buyerNames_, other.buyerNames_);
    renumbered(notes_, other.notes_);
    renumbered(recordedByNames_, other.recordedByNames_);
    renumbered(approvedByNames_, other.approvedByNames_);
    // The other buffer goes after this one.
    const qint32 shift = qint32(stamps_.size());
    const auto shifted = [shift, from](QList<Stamp> &to, const QList<Stamp> &column) {
        for (qsizetype row = from; row < column.size(); ++row)
            to.append({column.at(row).from + shift, column.at(row).size});
    };
    // The whole buffer is taken, even the bytes of rows before `from`, so one shift fits every
    // stamp: with 100 bytes here, an offset of 19 becomes 119.
    stamps_ += other.stamps_;
    shifted(createdAt_, other.createdAt_);
    // Stamps of absent times are shifted too; their size stays 0 and their flag unset, so at()
    // does not read them.
    shifted(approvedAt_, other.approvedAt_);
    shifted(convertedAt_, other.convertedAt_);
}

// The row's texts and timestamp bytes stay behind: other rows may share the texts, and cutting
// either store would displace what later numbers and offsets point to.
void DemandLog::removeAt(qsizetype row)
{
    ids_.removeAt(row);
    itemIds_.removeAt(row);
    buyerIds_.removeAt(row);
    recordedBy_.removeAt(row);
    approvedBy_.removeAt(row);
    convertedBy_.removeAt(row);
    quantities_.removeAt(row);
    flags_.removeAt(row);
    itemNames_.removeAt(row);
    itemUnits_.removeAt(row);
    dates_.removeAt(row);
    buyerNames_.removeAt(row);
    notes_.removeAt(row);
    recordedByNames_.removeAt(row);
    approvedByNames_.removeAt(row);
    createdAt_.removeAt(row);
    approvedAt_.removeAt(row);
    convertedAt_.removeAt(row);
}

// Sets both "has" bits along with Converted, as at() needs them to give the time and the user. The
// other bits are kept: 45 becomes 45 + 2 + 16 + 64 = 127.
void DemandLog::setConverted(qsizetype row, const QString &at, qint64 by)
{
    flags_[row] |= Converted | HasConverter | HasConvertedAt;
    convertedAt_[row] = stamp(at);
    convertedBy_[row] = by;
}

DemandLog DemandLog::fromEntries(const QList<DemandEntry> &entries)
{
    DemandLog log;
    log.reserve(entries.size());
    for (const DemandEntry &e : entries)
        log.append(e);
    return log;
}
