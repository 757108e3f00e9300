/*
 * Keeps a set of texts and serves them to a view as a flat table, resetting the view when a new
 * set arrives.
 */
#include "widgets/figure_table_model.h"

void FigureTableModel::setFigures(const QStringList &headers, const QList<QStringList> &rows)
{
    beginResetModel();
    headers_ = headers;
    rows_ = rows;
    endResetModel();
}

int FigureTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells have no children here.
    return parent.isValid() ? 0 : int(rows_.size());
}

int FigureTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(headers_.size());
}

QVariant FigureTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    // In a row shorter than the headers, value() gives an empty text for the missing columns.
    if (role == Qt::DisplayRole)
        return rows_[index.row()].value(index.column());
    if (role == Qt::TextAlignmentRole)
        return int((index.column() == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    return {};
}

QVariant FigureTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers get nothing, so the rows show no numbers.
    if (orientation != Qt::Horizontal || section < 0 || section >= headers_.size())
        return {};
    if (role == Qt::DisplayRole)
        return headers_[section];
    if (role == Qt::TextAlignmentRole)
        return int((section == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    return {};
}
