#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

// One column of a table: its heading, and how its cells (and its heading) are aligned.
struct TableColumn
{
    QString heading;
    Qt::Alignment alignment;
};

// A table with a fixed list of columns: the column count and the horizontal headings come from
// that list, and data() takes a cell's alignment from it. A model writes only its rows.
class ColumnTableModel : public QAbstractTableModel
{
public:
    // Whether a heading stands as its cells do, or where the header places it by default.
    enum class Headings { Aligned, Unaligned };

    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    explicit ColumnTableModel(QObject *parent = nullptr);
    ColumnTableModel(QList<TableColumn> columns, QObject *parent, Headings headings = Headings::Aligned);

    // The columns of a derived model, by where their cells stand: text to the left, amounts to
    // the right, a few marks in the middle.
    static TableColumn left(QString heading) { return {std::move(heading), Qt::AlignLeft | Qt::AlignVCenter}; }
    static TableColumn right(QString heading) { return {std::move(heading), Qt::AlignRight | Qt::AlignVCenter}; }
    static TableColumn centred(QString heading) { return {std::move(heading), Qt::AlignCenter}; }

    // For Qt::TextAlignmentRole of a cell in the column.
    QVariant columnAlignment(int column) const;
    // rowCount() of a flat table with that many rows.
    static int flatRows(const QModelIndex &parent, qsizetype rows) { return parent.isValid() ? 0 : int(rows); }

private:
    QList<TableColumn> columns_;
    Headings headings_;
};
