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
