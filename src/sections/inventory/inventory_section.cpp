#include "sections/inventory/inventory_section.h"

#include "theme/app_theme.h"
#include "providers/inventory_provider.h"
#include "providers/providers.h"
#include "widgets/stock_print.h"
#include "widgets/store_call.h"
#include "widgets/stock_widgets.h"
#include "sections/inventory/inventory_table_model.h"
#include "widgets/busy_button.h"
#include "widgets/empty_state.h"
#include "widgets/export_csv_button.h"
#include "utils/money.h"
#include "utils/number_utils.h"
#include "widgets/confirm_dialog.h"
#include "widgets/message_bar.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

InventorySection::InventorySection(QWidget *parent)
    : QWidget(parent),
      printButton_(new BusyButton(u"Print"_s)),
      exportButton_(new ExportCsvButton),
      notice_(new QFrame),
      noticeText_(new QLabel),
      stack_(new QStackedWidget),
      model_(new InventoryTableModel(this)),
      table_(new StockTable),
      expiringButton_(new QPushButton(u"Expiring"_s)),
      expiringStack_(new QStackedWidget),
      expiringModel_(new ExpiringLotsModel(this)),
      expiringTable_(new StockTable)
{
    setObjectName(u"inventorySection"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);

    column->addLayout(buildHeader());
    buildNotice();
    column->addWidget(notice_);
    buildStockPages();
    column->addWidget(stack_, 1);

    connect(printButton_, &QPushButton::clicked, this, [this] { detach(this, printInventory()); });
    connect(&Providers::inventory(), &InventoryProvider::changed, this, &InventorySection::redraw);
    redraw();

    // After the first frame: load once (the navigation badge counts from it too); the holder
    // follows every committed write from then on.
    QTimer::singleShot(0, this, [this] { detach(this, load()); });
}

// The title, "Stock"/"Expiring", "Print", "Export CSV" and "Refresh".
QHBoxLayout *InventorySection::buildHeader()
{
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(u"Inventory"_s);
    title->setStyleSheet(u"font-size: 14pt; font-weight: 600;"_s);
    header->addWidget(title);
    auto *chip = new QLabel(u"Read-only • Auto-computed"_s);
    chip->setObjectName(u"inventoryChip"_s);
    chip->setProperty("role", u"chip"_s);
    header->addWidget(chip, 0, Qt::AlignVCenter);
    header->addStretch();
    // The stock per item, or the lots that expire soon or have expired.
    auto *stockButton = new QPushButton(u"Stock"_s);
    auto *segments = new QButtonGroup(this);
    segments->setExclusive(true);
    auto *segmentRow = new QHBoxLayout;
    segmentRow->setSpacing(0);
    for (QPushButton *b : {stockButton, expiringButton_}) {
        b->setCheckable(true);
        b->setAutoDefault(false);
        segments->addButton(b);
        segmentRow->addWidget(b);
    }
    stockButton->setObjectName(u"inventoryStockButton"_s);
    expiringButton_->setObjectName(u"inventoryExpiringButton"_s);
    stockButton->setChecked(true);
    stockButton->setProperty("segment", u"first"_s);
    expiringButton_->setProperty("segment", u"last"_s);
    header->addLayout(segmentRow);
    connect(segments, &QButtonGroup::buttonToggled, this, [this](QAbstractButton *, bool on) {
        if (on)
            redraw();
    });
    printButton_->setObjectName(u"printInventoryButton"_s);
    printButton_->setToolTip(u"Print the stock (Ctrl+P)"_s);
    printButton_->setShortcut(QKeySequence::Print);
    printButton_->setIcon(Icons::icon("print"_icon, 18, &ThemeColors::primary));
    header->addWidget(printButton_);
    exportButton_->setSource(model_);
    exportButton_->setBaseName(u"inventory"_s);
    header->addWidget(exportButton_);
    auto *refreshButton = new QToolButton;
    refreshButton->setObjectName(u"refreshInventoryButton"_s);
    refreshButton->setIcon(Icons::icon("refresh"_icon, 20, &ThemeColors::onSurfaceVariant));
    refreshButton->setToolTip(u"Refresh"_s);
    refreshButton->setAccessibleName(u"Refresh"_s);
    refreshButton->setAutoRaise(true);
    header->addWidget(refreshButton);
    connect(refreshButton, &QToolButton::clicked, this, [this] { detach(this, load()); });
    return header;
}

// How many items are out of stock; shown only when some are.
void InventorySection::buildNotice()
{
    notice_->setObjectName(u"outOfStockNotice"_s);
    notice_->setProperty("role", u"warningNotice"_s);
    auto *noticeRow = new QHBoxLayout(notice_);
    noticeRow->setContentsMargins(12, 8, 12, 8);
    auto *warning = new QLabel;
    warning->setPixmap(Icons::pixmap("warning"_icon, 20, StatusColors::Orange));
    noticeRow->addWidget(warning);
    noticeText_->setObjectName(u"outOfStockText"_s);
    noticeText_->setProperty("role", u"warningText"_s);
    noticeRow->addWidget(noticeText_, 1);
}

// The stock per item and the expiring lots, each with its empty state.
void InventorySection::buildStockPages()
{
    auto *empty = new EmptyState("warehouse"_icon, u"No inventory data"_s, u"Add purchases to track inventory"_s);
    empty->setObjectName(u"inventoryEmpty"_s);
    stack_->addWidget(empty);
    table_->setObjectName(u"inventoryTable"_s);
    table_->setAccessibleName(u"Inventory"_s);
    table_->setModel(model_);
    table_->setColumnWidths({-1, 55, 90, 80, 80, 80, 110, 100});
    stack_->addWidget(tableCard(table_));
    auto *noneExpiring = new EmptyState("warehouse"_icon, u"No expiring stock"_s,
                                        u"Lots with an expiry date show here as it comes near"_s);
    noneExpiring->setObjectName(u"expiringEmpty"_s);
    expiringStack_->addWidget(noneExpiring);
    expiringTable_->setObjectName(u"expiringTable"_s);
    expiringTable_->setAccessibleName(u"Expiring lots"_s);
    expiringTable_->setModel(expiringModel_);
    expiringTable_->setColumnWidths({-1, 100, 110, 110, 110, 80});
    expiringTable_->setRowActions(ExpiringLotsModel::Actions,
                                  {{ExpiringLotsModel::WriteOffAction, "trending_down"_icon, StatusColors::Red,
                                    u"Write Off Expired"_s, QKeySequence(Qt::CTRL | Qt::Key_D)}});
    expiringStack_->addWidget(tableCard(expiringTable_));
    stack_->addWidget(expiringStack_);
    connect(expiringTable_, &StockTable::rowActionTriggered, this,
            [this](const QModelIndex &index, int) { detach(this, writeOff(index.row())); });
}

InventorySection::~InventorySection() = default;

QCoro::Task<> InventorySection::load()
{
    // The holder keeps its last snapshot on failure; the message bar says why.
    auto task = Providers::inventory().load();
    co_await storeCall(this, std::move(task));
}

void InventorySection::redraw()
{
    const auto &inventory = Providers::inventory();
    const int low = inventory.lowStockCount();
    notice_->setVisible(low > 0);
    noticeText_->setText(u"%1 item(s) are out of stock"_s.arg(formatCount(low)));
    model_->setEntries(inventory.entries());
    expiringModel_->setLots(inventory.expiringLots());
    expiringStack_->setCurrentIndex(inventory.expiringLots().isEmpty() ? 0 : 1);
    const bool expiring = showsExpiring();
    stack_->setCurrentIndex(expiring ? 2 : (inventory.entries().isEmpty() ? 0 : 1));
    printButton_->setVisible(!expiring);
    printButton_->setEnabled(inventory.isLoaded() && !inventory.entries().isEmpty() && !printButton_->isBusy());
    exportButton_->setListComplete(inventory.isLoaded());
    if (expiring) {
        exportButton_->setSource(expiringModel_, {ExpiringLotsModel::Actions});
        exportButton_->setBaseName(u"expiring-lots"_s);
    } else {
        exportButton_->setSource(model_);
        exportButton_->setBaseName(u"inventory"_s);
    }
}

bool InventorySection::showsExpiring() const
{
    return expiringButton_->isChecked();
}

QCoro::Task<> InventorySection::writeOff(int row)
{
    if (row < 0 || row >= expiringModel_->rowCount())
        co_return;
    const Purchase lot = expiringModel_->lotAt(row);
    const QString what = u"%1 %2 of %3, %4"_s.arg(formatQty(lot.remainingQty()), lot.itemUnit, lot.itemName,
                                                  formatCurrency(fromPaise(lineAmountPaise(lot.remainingQty(), lot.purchasePrice))));
    QPointer<InventorySection> self(this);
    if (!co_await showConfirmDialog(this, u"Write Off Expired"_s, u"Write off %1?"_s.arg(what), u"Write Off"_s) || !self)
        co_return;
    // What is left of the lot goes as damage, as "Record Damage" would write it.
    auto task = Providers::inventory().writeOffExpired(lot);
    if (co_await storeCall(this, std::move(task)) && self)
        showMessage(this, u"Wrote off %1"_s.arg(what));
}

QCoro::Task<> InventorySection::printInventory()
{
    if (Providers::inventory().entries().isEmpty() || !Providers::inventory().isLoaded() || printButton_->isBusy())
        co_return;
    QPointer<InventorySection> self(this);
    printButton_->setBusy(true);
    const QString title = u"Inventory Report"_s;
    const QString name = u"inventory-report"_s;
    auto task = printStockDocument(this, title, name, Providers::inventory().inventoryReportPdf());
    co_await task;
    if (!self)
        co_return;
    printButton_->setBusy(false);
    printButton_->setEnabled(Providers::inventory().isLoaded() && !Providers::inventory().entries().isEmpty());
}
