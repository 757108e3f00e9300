#include "models/store_change.h"

QList<QString> StoreChange::tables() const
{
    QSet<QString> all = whole_;
    for (auto it = ids_.cbegin(); it != ids_.cend(); ++it)
        all.insert(it.key());
    return all.values();
}

void StoreChange::add(const QString &table, qint64 id)
{
    ids_[table].insert(id);
}

void StoreChange::add(const QString &table, const QSet<qint64> &ids)
{
    if (!ids.isEmpty())
        ids_[table].unite(ids);
}

void StoreChange::addWhole(const QString &table)
{
    whole_.insert(table);
}

void StoreChange::merge(const StoreChange &other)
{
    for (auto it = other.ids_.cbegin(); it != other.ids_.cend(); ++it)
        add(it.key(), it.value());
    whole_.unite(other.whole_);
}
