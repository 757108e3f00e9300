#pragma once

#include "widgets/column_table_model.h"

#include <QHash>
#include <QList>
#include <QSet>

// A table whose rows are records with a key (their id). A new list replaces the rows as the
// changes that lead to it: rows removed, rows inserted and rows updated, so that the selection,
// the current row and the scroll position of the views survive an added lot or a return. A new
// order of the rows that stay is told as a reset.
class KeyedTableModel : public ColumnTableModel
{
protected:
    using ColumnTableModel::ColumnTableModel;

    template <typename Record, typename KeyOf>
    void replaceRows(QList<Record> &rows, const QList<Record> &incoming, KeyOf keyOf)
    {
        QHash<qint64, qsizetype> position;
        position.reserve(incoming.size());
        for (qsizetype i = 0; i < incoming.size(); ++i)
            position.insert(keyOf(incoming.at(i)), i);
        if (position.size() != incoming.size() || !keptInOrder(rows, position, keyOf)) {
            beginResetModel();
            rows = incoming;
            endResetModel();
            return;
        }
        // Rows that went, bottom up, a run of neighbours at a time.
        for (qsizetype row = rows.size() - 1; row >= 0; --row) {
            if (position.contains(keyOf(rows.at(row))))
                continue;
            const qsizetype last = row;
            while (row > 0 && !position.contains(keyOf(rows.at(row - 1))))
                --row;
            beginRemoveRows({}, int(row), int(last));
            rows.remove(row, last - row + 1);
            endRemoveRows();
        }
        // Rows that came, a run at a time; the rows that stay take their new values.
        qsizetype at = 0;
        for (qsizetype i = 0; i < incoming.size();) {
            if (at < rows.size() && keyOf(rows.at(at)) == keyOf(incoming.at(i))) {
                rows[at++] = incoming.at(i++);
                continue;
            }
            const qsizetype first = i;
            while (i < incoming.size() && (at >= rows.size() || keyOf(incoming.at(i)) != keyOf(rows.at(at))))
                ++i;
            beginInsertRows({}, int(at), int(at + (i - first) - 1));
            for (qsizetype k = first; k < i; ++k)
                rows.insert(at++, incoming.at(k));
            endInsertRows();
        }
        if (!rows.isEmpty())
            emit dataChanged(index(0, 0), index(int(rows.size()) - 1, columnCount() - 1));
    }

private:
    template <typename Record, typename KeyOf>
    static bool keptInOrder(const QList<Record> &rows, const QHash<qint64, qsizetype> &position, KeyOf keyOf)
    {
        qsizetype previous = -1;
        for (const Record &r : rows) {
            const auto it = position.constFind(keyOf(r));
            if (it == position.constEnd())
                continue;
            if (*it <= previous)
                return false;
            previous = *it;
        }
        return true;
    }
};
