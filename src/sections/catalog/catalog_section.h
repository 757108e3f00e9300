#pragma once

#include "models/item.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class CatalogTableModel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class StockTable;

// The item master: search, add, edit, remove and import items; make codes and print labels
// for the items selected.
class CatalogSection final : public QWidget
{
    Q_OBJECT

public:
    explicit CatalogSection(QWidget *parent = nullptr);
    ~CatalogSection() override;

    // The section stays the owner; the pointer is valid only as long as the section lives.
    CatalogTableModel *model() const { return model_; }

private:
    void redraw();
    void openItemForm(std::optional<Item> item);
    QCoro::Task<> confirmRemove(Item item);
    QCoro::Task<> loadCatalog();
    // The items chosen in the table: the selected rows, else the current one.
    QList<Item> chosenItems() const;
    QCoro::Task<> makeCodes();
    void printLabels();

    QLineEdit *search_;
    QPushButton *importButton_;
    QPushButton *makeCodeButton_;
    QPushButton *printLabelsButton_;
    QStackedWidget *stack_;
    CatalogTableModel *model_;
    StockTable *table_;
};
