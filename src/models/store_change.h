#pragma once

#include <QHash>
#include <QMetaType>
#include <QSet>
#include <QString>

// What one committed write changed: for each table, the ids of the rows written, and the
// tables whose changed rows are not known one by one (any row may have changed). A row counts as
// changed when a value read from it changed, also one summed from other tables: a sale names
// the `purchases` whose remaining quantity fell, the `item_stock_sums` of its items (kept by
// triggers, by item id) and, on credit, the `buyer_dues_sums` of its buyer (by buyer id). Made
// by the store connection while a transaction runs and announced once it is committed; a plain
// value, so that a notice from a database server can be turned into one.
class StoreChange final
{
public:
    bool isEmpty() const { return ids_.isEmpty() && whole_.isEmpty(); }
    // Any row of the table, known or not.
    bool touches(const QString &table) const { return ids_.contains(table) || whole_.contains(table); }
    // Rows of the table changed that are not named in ids() (a reader reads the table again).
    bool isWhole(const QString &table) const { return whole_.contains(table); }
    QSet<qint64> ids(const QString &table) const { return ids_.value(table); }
    QList<QString> tables() const;

    void add(const QString &table, qint64 id);
    void add(const QString &table, const QSet<qint64> &ids);
    void addWhole(const QString &table);
    void merge(const StoreChange &other);

    friend bool operator==(const StoreChange &a, const StoreChange &b)
    {
        return a.ids_ == b.ids_ && a.whole_ == b.whole_;
    }

private:
    QHash<QString, QSet<qint64>> ids_;
    QSet<QString> whole_;
};

Q_DECLARE_METATYPE(StoreChange)
