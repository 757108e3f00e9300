/*
 * Answers the column side of a table model, its count, headings and alignment, from one list of
 * column descriptions.
 */
#include "widgets/column_table_model.h"

ColumnTableModel::ColumnTableModel(QObject *parent) : ColumnTableModel({}, parent)
{
}

ColumnTableModel::ColumnTableModel(QList<TableColumn> columns, QObject *parent, Headings headings)
    : QAbstractTableModel(parent), columns_(std::move(columns)), headings_(headings)
{
}

int ColumnTableModel::columnCount(const QModelIndex &parent) const
{
    // Table cells have no children, so a valid parent has no columns.
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant ColumnTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return {};
    if (role == Qt::DisplayRole)
        return columns_.at(section).heading;
    // With any other heading setting the role stays unanswered and the header view uses its
    // default alignment.
    if (role == Qt::TextAlignmentRole && headings_ == Headings::Aligned)
        return columnAlignment(section);
    return {};
}

QVariant ColumnTableModel::columnAlignment(int column) const
{
    if (column < 0 || column >= columns_.size())
        return {};
    // Handed out as a plain int, a form views accept for the alignment role.
    return int(columns_.at(column).alignment);
}
