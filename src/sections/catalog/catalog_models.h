#pragma once

#include "widgets/keyed_table_model.h"
#include "models/item.h"
#include "utils/csv_utils.h"

#include <QAbstractTableModel>

// The item master table: the held items whose name or code contains the search text.
class CatalogTableModel final : public KeyedTableModel
{
    Q_OBJECT

public:
    enum Column { Name, Code, Description, Unit, Margin, Actions, ColumnCount };
    enum Action { EditAction, RemoveAction };

    using KeyedTableModel::KeyedTableModel;

    void setItems(const QList<Item> &items);
    // Case-insensitive, on names only; empty passes every item.
    void setSearch(const QString &text);
    void setAdmin(bool admin);
    const Item &itemAt(int row) const { return shown_.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void refilter();

    QList<Item> items_;
    QList<Item> shown_;
    QString search_;
    bool admin_ = false;
};

// The preview of a picked CSV file.
class CsvPreviewModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { RowNumber, Name, Unit, Margin, Status, ColumnCount };
    static constexpr int DescriptionRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    void setRows(const QList<CsvItemRow> &rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<CsvItemRow> rows_;
};
