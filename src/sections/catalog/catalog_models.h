#pragma once

#include "widgets/keyed_table_model.h"
#include "models/item.h"
#include "utils/csv_utils.h"

// The item master table: the held items whose name or code contains the search text.
class CatalogTableModel final : public KeyedTableModel
{
    Q_OBJECT

public:
    enum Column { Name, Code, Description, Unit, Margin, Price, Mrp, Hsn, Gst, Actions, ColumnCount };
    enum Action { EditAction, RemoveAction };

    explicit CatalogTableModel(QObject *parent = nullptr);

    void setItems(const QList<Item> &items);
    // Case-insensitive, on names only; empty passes every item.
    void setSearch(const QString &text);
    void setAdmin(bool admin);
    const Item &itemAt(int row) const { return shown_.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override { return flatRows(parent, shown_.size()); }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void refilter();

    QList<Item> items_;
    QList<Item> shown_;
    QString search_;
    bool admin_ = false;
};

// The preview of a picked CSV file.
class CsvPreviewModel final : public ColumnTableModel
{
    Q_OBJECT

public:
    enum Column { RowNumber, Name, Unit, Margin, Status, ColumnCount };
    static constexpr int DescriptionRole = Qt::UserRole + 1;

    explicit CsvPreviewModel(QObject *parent = nullptr);

    void setRows(const QList<CsvItemRow> &rows);

    int rowCount(const QModelIndex &parent = {}) const override { return flatRows(parent, rows_.size()); }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<CsvItemRow> rows_;
};
