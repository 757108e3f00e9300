#pragma once

#include "models/demand_entry.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The demand log held as columns rather than as one record per entry: a five-year log has a
// hundred thousand entries that repeat a few hundred names, dates and notes. Repeated texts are
// kept once and each row names them by number, so the log is a few flat arrays, quick to read,
// to hand from the store thread to the window and to let go. at() gives an entry as a record.
class DemandLog final
{
public:
    qsizetype size() const { return ids_.size(); }
    bool isEmpty() const { return ids_.isEmpty(); }
    DemandEntry at(qsizetype row) const;
    DemandEntry first() const { return at(0); }
    DemandEntry last() const { return at(size() - 1); }
    // The row of the entry with that id, or -1.
    qsizetype indexOf(qint64 id) const { return ids_.indexOf(id); }

    // The columns the demand views read, without making a record.
    qint64 id(qsizetype row) const { return ids_.at(row); }
    qint64 itemId(qsizetype row) const { return itemIds_.at(row); }
    double quantity(qsizetype row) const { return quantities_.at(row); }
    bool isApproved(qsizetype row) const { return flags_.at(row) & Approved; }
    bool isConverted(qsizetype row) const { return flags_.at(row) & Converted; }
    const QString &itemName(qsizetype row) const { return text(itemNames_, row); }
    const QString &itemUnit(qsizetype row) const { return text(itemUnits_, row); }
    const QString &demandDate(qsizetype row) const { return text(dates_, row); }
    const QString &buyerName(qsizetype row) const { return text(buyerNames_, row); }
    const QString &recordedByName(qsizetype row) const { return text(recordedByNames_, row); }
    // The number of the row's buyer name among the log's texts: equal names, equal numbers.
    int buyerNameKey(qsizetype row) const { return buyerNames_.at(row); }
    // The number of a text among the log's texts, or -1 when no row uses it.
    int textKey(const QString &text) const { return textKeys_.value(text, -1); }

    void reserve(qsizetype rows);
    void append(const DemandEntry &entry);
    // Appends the rows of `other` from row `from` on, in its order.
    void append(const DemandLog &other, qsizetype from = 0);
    void insert(qsizetype row, const DemandEntry &entry);
    void replace(qsizetype row, const DemandEntry &entry);
    void removeAt(qsizetype row);
    void setConverted(qsizetype row, const QString &at, qint64 by);

    // Where a timestamp of a row stands in the log's one buffer of timestamps: the hundred
    // thousand timestamps of a long log are one allocation, not one each.
    struct Stamp
    {
        qint32 from = 0;
        qint32 size = 0;
    };
    // A timestamp kept in that buffer, given as text or as the store's UTF-8.
    Stamp stamp(const QString &text);
    Stamp stamp(const char *utf8, qsizetype size);

    // One row as the store reads it, with its texts already numbered by intern() and its
    // timestamps kept by stamp().
    struct Row
    {
        qint64 id = 0;
        qint64 itemId = 0;
        double quantity = 0;
        std::optional<qint64> buyerId;
        qint64 recordedBy = 0;
        std::optional<qint64> approvedBy;
        std::optional<qint64> convertedBy;
        bool approved = false;
        bool converted = false;
        int itemName = 0, itemUnit = 0, date = 0, buyerName = 0, notes = 0, recordedByName = 0, approvedByName = 0;
        Stamp createdAt;
        std::optional<Stamp> approvedAt;
        std::optional<Stamp> convertedAt;
    };
    void append(Row row);
    // The number of a text, added when new.
    int intern(const QString &text);

    static DemandLog fromEntries(const QList<DemandEntry> &entries);

private:
    enum Flag : quint8 {
        Approved = 1,
        Converted = 2,
        HasBuyer = 4,
        HasApprover = 8,
        HasConverter = 16,
        HasApprovedAt = 32,
        HasConvertedAt = 64,
    };
    const QString &text(const QList<int> &column, qsizetype row) const { return texts_.at(column.at(row)); }
    static quint8 flagsOf(const Row &row);
    Row rowOf(const DemandEntry &entry);
    void insertRow(qsizetype at, Row row);
    void setRow(qsizetype at, Row row);

    QList<qint64> ids_, itemIds_, buyerIds_, recordedBy_, approvedBy_, convertedBy_;
    QList<double> quantities_;
    QList<quint8> flags_;
    QList<int> itemNames_, itemUnits_, dates_, buyerNames_, notes_, recordedByNames_, approvedByNames_;
    QString stampText(Stamp s) const { return QString::fromUtf8(stamps_.constData() + s.from, s.size); }

    QList<Stamp> createdAt_, approvedAt_, convertedAt_;
    QByteArray stamps_; // UTF-8
    QStringList texts_;
    QHash<QString, int> textKeys_;
};
