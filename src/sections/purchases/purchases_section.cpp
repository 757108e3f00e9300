#include "sections/purchases/purchases_section.h"

#include "theme/app_theme.h"
#include "providers/catalog_provider.h"
#include "providers/providers.h"
#include "providers/purchase_provider.h"
#include "widgets/message_bar.h"
#include "widgets/label_print_dialog.h"
#include "widgets/underline_tabs.h"
#include "widgets/stock_print.h"
#include "widgets/spinner.h"
#include "widgets/store_call.h"
#include "widgets/stock_widgets.h"
#include "widgets/toggle_switch.h"
#include "sections/purchases/purchase_dialogs.h"
#include "sections/purchases/purchase_models.h"
#include "sections/purchases/suggested_view.h"
#include "widgets/busy_button.h"
#include "widgets/empty_state.h"
#include "widgets/export_csv_button.h"

#include <QButtonGroup>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
enum PurchasesPage { EmptyRecordedPage, EmptyArchivedPage, LotsPage, ConsolidatedPage };
enum TabPage { PurchasesTab, ReturnLogTab, SuggestedTab };
} // namespace

PurchasesSection::PurchasesSection(QWidget *parent)
    : QWidget(parent),
      listTools_(new QWidget),
      archivedIcon_(new IconLabel({}, 20)),
      archivedSwitch_(new ToggleSwitch(u"Show Archived"_s)),
      switchSpinner_(new Spinner(nullptr, 20)),
      consolidatedButton_(new QPushButton(u"Consolidated"_s)),
      printButton_(new BusyButton(u"Print"_s)),
      labelsButton_(new QPushButton(u"Print Labels"_s)),
      exportButton_(new ExportCsvButton),
      tabs_(new QTabBar),
      tabStack_(new QStackedWidget),
      purchasesStack_(new QStackedWidget),
      staleRows_(new QGraphicsOpacityEffect(purchasesStack_)),
      returnsStack_(new QStackedWidget),
      lotModel_(new LotTableModel(this)),
      consolidatedModel_(new ConsolidatedModel(this)),
      returnModel_(new ReturnLogModel(this)),
      lotTable_(new StockTable),
      consolidatedTable_(new StockTable),
      returnTable_(new StockTable),
      suggested_(new SuggestedView)
{
    setObjectName(u"purchasesSection"_s);
    purchasesStack_->setObjectName(u"purchasesStack"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);

    column->addLayout(buildHeader());

    tabs_->setObjectName(u"purchaseTabs"_s);
    tabs_->setAccessibleName(u"Purchases, Return Log or Suggested"_s);
    addUnderlineTabs(column, tabs_, {u"Purchases"_s, u"Return Log"_s, u"Suggested"_s});

    buildPurchasesTab();
    buildReturnsTab();
    tabStack_->addWidget(suggested_);
    column->addWidget(tabStack_, 1);

    connectTabsAndRows();
    connect(&Providers::purchase(), &PurchaseProvider::changed, this, &PurchasesSection::redraw);
    redraw();

    // After the first frame: load once.
    QTimer::singleShot(0, this, [this] {
        if (!Providers::purchase().isLoaded() && !Providers::purchase().isLoading())
            detach(this, load());
        if (!Providers::catalog().isLoaded())
            detach(this, loadCatalog());
    });
}

// "Record Purchase", then the list's tools and "Export CSV".
QHBoxLayout *PurchasesSection::buildHeader()
{
    auto *header = new QHBoxLayout;
    auto *recordButton = new QPushButton(u"Record Purchase"_s);
    recordButton->setObjectName(u"recordPurchaseButton"_s);
    recordButton->setToolTip(u"Record Purchase (Ctrl+N)"_s);
    recordButton->setShortcut(QKeySequence::New);
    recordButton->setProperty("filled", true);
    recordButton->setIcon(Icons::icon("add"_icon, 18, &ThemeColors::onPrimary));
    header->addWidget(recordButton);
    connect(recordButton, &QPushButton::clicked, this, [this] {
        auto *dialog = new PurchaseFormDialog(this);
        dialog->open();
    });
    header->addStretch();
    buildListTools();
    header->addWidget(listTools_);
    header->addWidget(exportButton_);
    return header;
}

// The archived switch with its spinner, "Consolidated"/"By Lot" and "Print": tools of the
// Purchases tab only.
void PurchasesSection::buildListTools()
{
    auto *tools = new QHBoxLayout(listTools_);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(12);
    tools->addWidget(archivedIcon_);
    archivedSwitch_->setObjectName(u"showArchivedSwitch"_s);
    tools->addWidget(archivedSwitch_);
    // Reading the other lots (70,000 archived ones on a five-year store) takes a moment: the
    // rows shown before stay, greyed, until the new ones arrive.
    switchSpinner_->setObjectName(u"purchasesLoading"_s);
    switchSpinner_->setAccessibleName(u"Loading purchases"_s);
    switchSpinner_->hide();
    tools->addWidget(switchSpinner_);
    staleRows_->setOpacity(0.4);
    staleRows_->setEnabled(false);
    purchasesStack_->setGraphicsEffect(staleRows_);
    auto *byLotButton = new QPushButton(u"By Lot"_s);
    auto *segments = new QButtonGroup(this);
    segments->setExclusive(true);
    for (QPushButton *b : {consolidatedButton_, byLotButton}) {
        b->setCheckable(true);
        b->setAutoDefault(false);
        segments->addButton(b);
    }
    consolidatedButton_->setObjectName(u"consolidatedButton"_s);
    byLotButton->setObjectName(u"byLotButton"_s);
    consolidatedButton_->setChecked(true);
    consolidatedButton_->setProperty("segment", u"first"_s);
    byLotButton->setProperty("segment", u"last"_s);
    auto *segmentRow = new QHBoxLayout;
    segmentRow->setSpacing(0);
    segmentRow->addWidget(consolidatedButton_);
    segmentRow->addWidget(byLotButton);
    tools->addLayout(segmentRow);
    printButton_->setObjectName(u"printPurchasesButton"_s);
    printButton_->setToolTip(u"Print the purchases (Ctrl+P)"_s);
    printButton_->setShortcut(QKeySequence::Print);
    printButton_->setIcon(Icons::icon("print"_icon, 18, &ThemeColors::primary));
    tools->addWidget(printButton_);
    labelsButton_->setObjectName(u"printLotLabelsButton"_s);
    labelsButton_->setToolTip(u"Print labels of the chosen lot, as many as it holds (Ctrl+L)"_s);
    labelsButton_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    labelsButton_->setIcon(Icons::icon("label"_icon, 18, &ThemeColors::primary));
    labelsButton_->setAutoDefault(false);
    tools->addWidget(labelsButton_);
    connect(labelsButton_, &QPushButton::clicked, this, &PurchasesSection::printLotLabels);
    connect(archivedSwitch_, &QAbstractButton::toggled, this, [this](bool on) {
        if (on != Providers::purchase().showArchived())
            detach(this, Providers::purchase().setShowArchived(on));
    });
    // Toggled, not clicked: a screen reader's toggle action switches the view too.
    connect(segments, &QButtonGroup::buttonToggled, this, [this](QAbstractButton *, bool on) {
        if (on)
            redraw();
    });
    connect(printButton_, &QPushButton::clicked, this, [this] { detach(this, printPurchases()); });
}

// The Purchases tab: two empty states, the by-lot table, the consolidated table.
void PurchasesSection::buildPurchasesTab()
{
    auto *emptyRecorded = new EmptyState("shopping_cart"_icon, u"No purchases recorded"_s);
    emptyRecorded->setObjectName(u"purchasesEmpty"_s);
    auto *emptyArchived = new EmptyState("shopping_cart"_icon, u"No archived purchases"_s);
    emptyArchived->setObjectName(u"archivedEmpty"_s);
    purchasesStack_->addWidget(emptyRecorded);
    purchasesStack_->addWidget(emptyArchived);
    lotTable_->setObjectName(u"lotTable"_s);
    lotTable_->setAccessibleName(u"Purchases by lot"_s);
    lotTable_->setModel(lotModel_);
    lotTable_->setColumnWidths({100, -1, 80, 80, 80, 80, 80, 80, 80, 92, 136});
    // Below 998 of room the item column is fixed at 160 and the 1048-wide table scrolls sideways.
    lotTable_->setNarrowRule(998, 160);
    lotTable_->setRowActions(
        LotTableModel::Actions,
        {{LotTableModel::DamageAction, "trending_down"_icon, StatusColors::Red, u"Record Damage"_s,
          QKeySequence(Qt::CTRL | Qt::Key_D)},
         {LotTableModel::ReturnAction, "undo"_icon, StatusColors::Blue, u"Record Return"_s,
          QKeySequence(Qt::CTRL | Qt::Key_R)},
         {LotTableModel::ExpiryAction, "calendar_today"_icon, {}, u"Set Expiry Date"_s,
          QKeySequence(Qt::CTRL | Qt::Key_E)},
         {LotTableModel::SalesLogAction, "receipt"_icon, {}, u"Show Sales Log"_s, QKeySequence(Qt::Key_Enter)}});
    purchasesStack_->addWidget(tableCard(lotTable_));
    consolidatedTable_->setObjectName(u"consolidatedTable"_s);
    consolidatedTable_->setAccessibleName(u"Purchases by item"_s);
    consolidatedTable_->setModel(consolidatedModel_);
    consolidatedTable_->setColumnWidths({100, -1, 55, 110, 110, 110});
    purchasesStack_->addWidget(tableCard(consolidatedTable_));
    tabStack_->addWidget(purchasesStack_);
}

void PurchasesSection::buildReturnsTab()
{
    auto *emptyReturns = new EmptyState("undo"_icon, u"No returns recorded"_s);
    emptyReturns->setObjectName(u"returnsEmpty"_s);
    returnsStack_->addWidget(emptyReturns);
    returnTable_->setObjectName(u"returnTable"_s);
    returnTable_->setAccessibleName(u"Return Log"_s);
    returnTable_->setModel(returnModel_);
    returnTable_->setColumnWidths({100, -1, 100, -1, 130});
    returnsStack_->addWidget(tableCard(returnTable_));
    tabStack_->addWidget(returnsStack_);
}

void PurchasesSection::connectTabsAndRows()
{
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        tabStack_->setCurrentIndex(index);
        // Read again on every visit: purchases, sales and demand move it.
        if (index == SuggestedTab)
            detach(this, suggested_->load());
        redraw();
    });
    connect(lotTable_, &StockTable::rowActionTriggered, this, [this](const QModelIndex &index, int action) {
        const Purchase lot = lotModel_->lotAt(index.row());
        QDialog *dialog = nullptr;
        if (action == LotTableModel::DamageAction)
            dialog = new ReportLossDialog(this, lot);
        else if (action == LotTableModel::ReturnAction)
            dialog = new RecordReturnDialog(this, lot);
        else if (action == LotTableModel::ExpiryAction)
            dialog = new LotExpiryDialog(this, lot);
        else
            dialog = new PurchaseSalesLogDialog(this, lot);
        dialog->open();
    });
}

PurchasesSection::~PurchasesSection() = default;

void PurchasesSection::printLotLabels()
{
    const QModelIndex current = lotTable_->currentIndex();
    if (isConsolidated() || !current.isValid()) {
        showMessage(this, u"Choose a lot to print labels of"_s);
        return;
    }
    const Purchase lot = lotModel_->lotAt(current.row());
    QString code;
    for (const Item &item : Providers::catalog().items())
        if (item.id == lot.itemId)
            code = item.code;
    // A label a unit; a lot of 12.5 kg gets 13, which the dialog lets the user change.
    const int count = int(std::clamp(std::ceil(lot.quantity - 1e-9), 1.0, 10000.0));
    auto *dialog = new LabelPrintDialog(this, {{lot.itemId, lot.itemName, code, count, lot.id}});
    dialog->open();
}

bool PurchasesSection::isConsolidated() const
{
    return consolidatedButton_->isChecked();
}

QCoro::Task<> PurchasesSection::load()
{
    // On failure the lists stay as they were; the message bar says why.
    auto task = Providers::purchase().load();
    co_await storeCall(this, std::move(task));
}

QCoro::Task<> PurchasesSection::loadCatalog()
{
    // The purchase form picks its items from the catalog.
    auto task = Providers::catalog().load();
    co_await storeCall(this, std::move(task));
}

void PurchasesSection::redraw()
{
    const auto &provider = Providers::purchase();
    const bool archived = provider.showArchived();
    const QList<Purchase> &lots = provider.purchases();
    {
        const QSignalBlocker block(archivedSwitch_);
        archivedSwitch_->setChecked(archived);
    }
    archivedIcon_->setIcon(Icons::icon(archived ? "archive"_icon : "inventory_2"_icon, 20,
                                       archived ? &ThemeColors::primary : &ThemeColors::onSurfaceVariant));
    listTools_->setVisible(tabs_->currentIndex() == PurchasesTab);
    const bool switching = provider.isSwitching();
    // The lots' first screen is shown while the rest is read; the consolidated total, printing
    // and export wait for all of them.
    const bool complete = provider.isLoaded();
    switchSpinner_->setVisible(switching || !complete);
    staleRows_->setEnabled(switching);
    purchasesStack_->setEnabled(!switching);
    printButton_->setEnabled(!switching && complete && !lots.isEmpty() && !printButton_->isBusy());
    labelsButton_->setVisible(!isConsolidated());
    exportButton_->setListComplete(complete);
    if (switching)
        return;

    if (isConsolidated()) {
        consolidatedModel_->setLots(lots, complete);
        purchasesStack_->setCurrentIndex(lots.isEmpty() ? EmptyRecordedPage : ConsolidatedPage);
    } else {
        lotModel_->setNewLots(provider.newLots());
        lotModel_->setExpiryWarningDays(provider.settings().expiryWarningDays);
        lotModel_->setLots(lots, archived);
        purchasesStack_->setCurrentIndex(lots.isEmpty() ? (archived ? EmptyArchivedPage : EmptyRecordedPage)
                                                        : LotsPage);
    }
    returnModel_->setReturns(provider.returns());
    returnsStack_->setCurrentIndex(provider.returns().isEmpty() ? 0 : 1);

    // Export CSV writes the table in view.
    if (tabs_->currentIndex() == SuggestedTab) {
        exportButton_->setSource(suggested_->model());
        exportButton_->setBaseName(u"suggested-purchases"_s);
        exportButton_->setListComplete(true);
    } else if (tabs_->currentIndex() == ReturnLogTab) {
        exportButton_->setSource(returnModel_);
        exportButton_->setBaseName(u"return-log"_s);
    } else if (isConsolidated()) {
        exportButton_->setSource(consolidatedModel_);
        exportButton_->setBaseName(archived ? u"archived-purchases-consolidated"_s : u"purchases-consolidated"_s);
    } else {
        exportButton_->setSource(lotModel_, {LotTableModel::Actions});
        exportButton_->setBaseName(archived ? u"archived-lots"_s : u"purchases-by-lot"_s);
    }
}

QCoro::Task<> PurchasesSection::printPurchases()
{
    if (Providers::purchase().purchases().isEmpty() || !Providers::purchase().isLoaded() || printButton_->isBusy())
        co_return;
    QPointer<PurchasesSection> self(this);
    printButton_->setBusy(true);
    const QString title = u"Purchase Summary"_s;
    const QString name = u"purchase-summary"_s;
    auto task = printStockDocument(this, title, name, Providers::purchase().purchaseSummaryPdf());
    co_await task;
    if (!self)
        co_return;
    printButton_->setBusy(false);
    const auto &provider = Providers::purchase();
    printButton_->setEnabled(provider.isLoaded() && !provider.isSwitching() && !provider.purchases().isEmpty());
}
