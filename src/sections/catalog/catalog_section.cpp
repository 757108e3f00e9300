#include "sections/catalog/catalog_section.h"

#include "theme/app_theme.h"
#include "providers/auth_provider.h"
#include "providers/catalog_provider.h"
#include "providers/providers.h"
#include "sections/catalog/catalog_models.h"
#include "sections/catalog/csv_import_dialog.h"
#include "sections/catalog/item_form_dialog.h"
#include "widgets/export_csv_button.h"
#include "widgets/stock_widgets.h"
#include "widgets/store_call.h"
#include "widgets/confirm_dialog.h"
#include "widgets/empty_state.h"
#include "widgets/label_print_dialog.h"
#include "widgets/message_bar.h"
#include "utils/number_utils.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CatalogSection::CatalogSection(QWidget *parent)
    : QWidget(parent),
      search_(new QLineEdit),
      importButton_(new QPushButton(u"Import CSV"_s)),
      makeCodeButton_(new QPushButton(u"Make Code"_s)),
      printLabelsButton_(new QPushButton(u"Print Labels"_s)),
      stack_(new QStackedWidget),
      model_(new CatalogTableModel(this)),
      table_(new StockTable)
{
    setObjectName(u"catalogSection"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(16);

    auto *tools = new QHBoxLayout;
    tools->setSpacing(12);
    search_->setObjectName(u"catalogSearch"_s);
    search_->setPlaceholderText(u"Search items..."_s);
    search_->setAccessibleName(u"Search items"_s);
    search_->setClearButtonEnabled(true);
    search_->addAction(Icons::icon("search"_icon, 18, &ThemeColors::onSurfaceVariant),
                       QLineEdit::LeadingPosition);
    tools->addWidget(search_, 1);
    auto *exportButton = new ExportCsvButton;
    exportButton->setSource(model_, {CatalogTableModel::Actions});
    exportButton->setBaseName(u"items"_s);
    tools->addWidget(exportButton);
    importButton_->setObjectName(u"importCsvButton"_s);
    importButton_->setIcon(Icons::icon("upload"_icon, 18, &ThemeColors::primary));
    tools->addWidget(importButton_);
    // Both act on the items selected in the table (Shift and Ctrl with the arrows select several).
    makeCodeButton_->setObjectName(u"makeCodesButton"_s);
    makeCodeButton_->setToolTip(u"Give the selected items without a code the shop's in-store barcodes (Ctrl+Shift+M)"_s);
    makeCodeButton_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    makeCodeButton_->setIcon(Icons::icon("qr_code"_icon, 18, &ThemeColors::primary));
    tools->addWidget(makeCodeButton_);
    printLabelsButton_->setObjectName(u"printLabelsButton"_s);
    printLabelsButton_->setToolTip(u"Print labels of the selected items (Ctrl+P)"_s);
    printLabelsButton_->setShortcut(QKeySequence::Print);
    printLabelsButton_->setIcon(Icons::icon("print"_icon, 18, &ThemeColors::primary));
    tools->addWidget(printLabelsButton_);
    auto *addButton = new QPushButton(u"Add Item"_s);
    addButton->setObjectName(u"addItemButton"_s);
    addButton->setToolTip(u"Add Item (Ctrl+N)"_s);
    addButton->setShortcut(QKeySequence::New);
    addButton->setProperty("filled", true);
    addButton->setIcon(Icons::icon("add"_icon, 18, &ThemeColors::onPrimary));
    tools->addWidget(addButton);
    column->addLayout(tools);

    auto *empty = new EmptyState("inventory_2"_icon, u"No items in catalog"_s, u"Add items to get started"_s);
    empty->setObjectName(u"catalogEmpty"_s);
    stack_->addWidget(empty);
    table_->setObjectName(u"catalogTable"_s);
    table_->setAccessibleName(u"Items"_s);
    table_->setModel(model_);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setColumnWidths({220, 140, -1, 80, 100, 100});
    table_->setRowActions(CatalogTableModel::Actions,
                          {{CatalogTableModel::EditAction, "edit"_icon, {}, u"Edit"_s, QKeySequence(Qt::Key_Enter)},
                           {CatalogTableModel::RemoveAction, "delete"_icon, StatusColors::Red, u"Remove"_s,
                            QKeySequence(QKeySequence::Delete)}});
    stack_->addWidget(tableCard(table_));
    column->addWidget(stack_, 1);

    connect(search_, &QLineEdit::textChanged, model_, &CatalogTableModel::setSearch);
    connect(addButton, &QPushButton::clicked, this, [this] { openItemForm(std::nullopt); });
    connect(importButton_, &QPushButton::clicked, this, [this] {
        auto *dialog = new CsvImportDialog(this);
        dialog->open();
    });
    connect(table_, &StockTable::rowActionTriggered, this, [this](const QModelIndex &index, int action) {
        const Item item = model_->itemAt(index.row());
        if (action == CatalogTableModel::EditAction)
            openItemForm(item);
        else
            detach(this, confirmRemove(item));
    });
    connect(makeCodeButton_, &QPushButton::clicked, this, [this] { detach(this, makeCodes()); });
    connect(printLabelsButton_, &QPushButton::clicked, this, &CatalogSection::printLabels);
    connect(&Providers::catalog(), &CatalogProvider::changed, this, &CatalogSection::redraw);
    connect(&Providers::auth(), &AuthProvider::changed, this, &CatalogSection::redraw);
    redraw();

    // After the first frame: load once for the whole run.
    QTimer::singleShot(0, this, [this] {
        if (!Providers::catalog().isLoaded())
            detach(this, loadCatalog());
    });
}

CatalogSection::~CatalogSection() = default;

QCoro::Task<> CatalogSection::loadCatalog()
{
    // On failure the list stays as it was; the message bar says why.
    auto task = Providers::catalog().load();
    co_await storeCall(this, std::move(task));
}

void CatalogSection::redraw()
{
    const bool admin = Providers::auth().isAdmin();
    importButton_->setVisible(admin);
    makeCodeButton_->setVisible(admin);
    model_->setAdmin(admin);
    model_->setItems(Providers::catalog().items());
    stack_->setCurrentIndex(Providers::catalog().items().isEmpty() ? 0 : 1);
}

void CatalogSection::openItemForm(std::optional<Item> item)
{
    auto *dialog = new ItemFormDialog(this, std::move(item));
    dialog->open();
}

QCoro::Task<> CatalogSection::confirmRemove(Item item)
{
    QPointer<CatalogSection> self(this);
    const QString title = u"Remove Item"_s;
    const QString message = u"Remove \"%1\" from catalog?"_s.arg(item.name);
    const QString confirmText = u"Remove"_s;
    auto confirm = showConfirmDialog(this, title, message, confirmText);
    const bool confirmed = co_await confirm;
    if (!confirmed || !self)
        co_return;
    auto task = Providers::catalog().deactivateItem(item.id);
    co_await storeCall(this, std::move(task));
}

QList<Item> CatalogSection::chosenItems() const
{
    QList<int> rows;
    if (table_->selectionModel())
        for (const QModelIndex &index : table_->selectionModel()->selectedRows())
            rows.append(index.row());
    if (rows.isEmpty() && table_->currentIndex().isValid())
        rows.append(table_->currentIndex().row());
    std::sort(rows.begin(), rows.end());
    QList<Item> items;
    for (int row : rows)
        items.append(model_->itemAt(row));
    return items;
}

QCoro::Task<> CatalogSection::makeCodes()
{
    const QList<Item> items = chosenItems();
    QList<qint64> ids;
    for (const Item &item : items)
        if (item.code.isEmpty())
            ids.append(item.id);
    if (ids.isEmpty()) {
        showMessage(this, items.isEmpty() ? u"Select the items to make codes for"_s
                                          : u"The selected items have codes already"_s);
        co_return;
    }
    QPointer<CatalogSection> self(this);
    const std::optional<int> made = co_await storeCall(this, Providers::catalog().makeCodes(ids));
    if (self && made)
        showMessage(this, u"Codes made for %1"_s.arg(countText(*made, u"item"_s, u"items"_s)));
}

void CatalogSection::printLabels()
{
    const QList<Item> items = chosenItems();
    if (items.isEmpty()) {
        showMessage(this, u"Select the items to print labels of"_s);
        return;
    }
    QList<LabelLine> lines;
    for (const Item &item : items)
        lines.append({item.id, item.name, item.code, 1, std::nullopt});
    auto *dialog = new LabelPrintDialog(this, lines);
    dialog->open();
}
