/*
 * Builds the page for buyers' demand: a consolidated grid and a log on two tabs, with a row of
 * tools above them. The demand provider holds the entries; its changed signal runs redraw, which
 * gives the log to the grid or marks it pending, picks the log tab's page and ends in updateTools
 * for the buttons. Row actions arrive in runAction, which checks them against the model before a
 * dialog or provider call starts. Approving, deleting and printing are coroutines started with
 * detach, so code after a wait has to allow for the section being gone.
 */
#include "sections/demand/demand_section.h"

#include "providers/buyer_provider.h"
#include "providers/catalog_provider.h"
#include "providers/demand_provider.h"
#include "providers/providers.h"
#include "sections/demand/consolidated_demand_view.h"
#include "sections/demand/convert_to_purchase_dialog.h"
#include "sections/demand/demand_log_form_dialog.h"
#include "sections/demand/demand_models.h"
#include "theme/app_theme.h"
#include "utils/csv_export.h"
#include "utils/date_utils.h"
#include "widgets/underline_tabs.h"
#include "widgets/busy_button.h"
#include "widgets/confirm_dialog.h"
#include "widgets/document_progress.h"
#include "widgets/empty_state.h"
#include "widgets/export_csv_button.h"
#include "widgets/loading_state.h"
#include "widgets/message_bar.h"
#include "widgets/pdf_preview_dialog.h"
#include "widgets/stock_widgets.h"
#include "widgets/store_call.h"

#include <QCoroFuture>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The pages of logStack_ by index. The constructor adds the empty state, the table and the loading
// state in this order, so a new page needs the same place in both.
enum LogPage { LogEmptyPage, LogTablePage, LogLoadingPage };
} // namespace

// Gives the headings, the row count and a function that makes the rows on demand. That function
// holds its own DemandLog by value, so it can run after the caller's reference is gone.
CsvRows demandLogCsv(const DemandLog &log)
{
    // The log's columns are shared, not copied: the rows are made where the file is written.
    return {{u"Date"_s, u"Item"_s, u"Buyer"_s, u"Quantity"_s, u"Unit"_s, u"Recorded By"_s, u"Status"_s, u"Notes"_s},
            log.size(),
            [log](const auto &sink) {
                for (qsizetype row = 0; row < log.size(); ++row) {
                    // Converted is tested first, so an entry with both flags set reads as
                    // converted and not as approved.
                    const DemandStatus status = log.isConverted(row) ? DemandStatus::Converted
                        : log.isApproved(row)                        ? DemandStatus::Approved
                                                                     : DemandStatus::Unapproved;
                    // The eight cells follow the order of the eight headings above, so a new
                    // column goes to the same place in both lists. A false answer from the sink
                    // ends the export at this row.
                    if (!sink({log.demandDate(row), log.itemName(row), log.buyerName(row), log.quantity(row),
                               log.itemUnit(row), log.recordedByName(row), statusText(status), log.at(row).notes}))
                        return;
                }
            }};
}

DemandSection::DemandSection(QWidget *parent)
    : QWidget(parent),
      printButton_(new BusyButton(u"Print"_s)),
      exportButton_(new ExportCsvButton),
      tabs_(new QTabBar),
      tabStack_(new QStackedWidget),
      consolidated_(new ConsolidatedDemandView),
      logStack_(new QStackedWidget),
      logModel_(new DemandLogModel(this)),
      logTable_(new StockTable)
{
    setObjectName(u"demandSection"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);

    auto *tools = new QHBoxLayout;
    printButton_->setObjectName(u"printDemandButton"_s);
    printButton_->setToolTip(u"Print the consolidated demand (Ctrl+P)"_s);
    printButton_->setShortcut(QKeySequence::Print);
    printButton_->setIcon(Icons::icon("print"_icon, 18, &ThemeColors::primary));
    printButton_->setAutoDefault(false);
    // Hidden on the log's tab without the row below moving up.
    QSizePolicy keepPlace = printButton_->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    printButton_->setSizePolicy(keepPlace);
    tools->addWidget(printButton_);
    tools->addStretch();
    // The log's file, beside the main button while the log is shown.
    exportButton_->setBaseName(u"demand-log"_s);
    exportButton_->setRowsSource(logModel_, [] { return demandLogCsv(Providers::demand().demands()); });
    tools->addWidget(exportButton_);
    auto *recordButton = new QPushButton(u"Record Demand"_s);
    recordButton->setObjectName(u"recordDemandButton"_s);
    recordButton->setToolTip(u"Record Demand (Ctrl+N)"_s);
    recordButton->setShortcut(QKeySequence::New);
    recordButton->setProperty("filled", true);
    recordButton->setAutoDefault(false);
    recordButton->setIcon(Icons::icon("add"_icon, 18, &ThemeColors::onPrimary));
    tools->addWidget(recordButton);
    column->addLayout(tools);

    tabs_->setObjectName(u"demandTabs"_s);
    tabs_->setAccessibleName(u"Demand tabs"_s);
    // The tab order has to match the Tab enum and the pages of tabStack_, grid 0 and log 1,
    // because the tab's index is used directly as the page index.
    addUnderlineTabs(column, tabs_, {u"Demand View"_s, u"Demand Log"_s});

    tabStack_->addWidget(consolidated_);
    auto *empty = new EmptyState("trending_up"_icon, u"No demand recorded"_s);
    empty->setObjectName(u"demandLogEmpty"_s);
    logStack_->addWidget(empty);
    logTable_->setObjectName(u"demandLogTable"_s);
    logTable_->setAccessibleName(u"Demand log"_s);
    logTable_->setModel(logModel_);
    logTable_->setShowGrid(true);
    // The six fixed widths add up to 664 and the item column (-1) has none of its own. With that
    // column at 160 the table comes to 824.
    logTable_->setColumnWidths({100, -1, 130, 88, 110, 100, 136});
    // Below 774 of room the item column is fixed at 160 and the 824-wide table scrolls sideways.
    logTable_->setNarrowRule(774, 160);
    logTable_->setItemDelegateForColumn(DemandLogModel::Status, new StatusChipDelegate(logTable_));
    logTable_->setRowActions(
        DemandLogModel::Actions,
        {{DemandLogModel::EditAction, "edit"_icon, {}, u"Edit"_s, QKeySequence(Qt::Key_F2)},
         {DemandLogModel::ApproveAction, "check_circle"_icon, StatusColors::Green, u"Approve"_s,
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)},
         {DemandLogModel::ConvertAction, "shopping_cart"_icon, &ThemeColors::primary, u"Convert to Purchase"_s,
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
         {DemandLogModel::DeleteAction, "delete"_icon, StatusColors::Red, u"Delete"_s, QKeySequence(Qt::Key_Delete)}});
    logStack_->addWidget(tableCard(logTable_));
    logLoading_ = new LoadingState(u"Loading demand…"_s, u"The demand could not be read."_s);
    logLoading_->setObjectName(u"demandLogLoading"_s);
    logStack_->addWidget(logLoading_);
    tabStack_->addWidget(logStack_);
    column->addWidget(tabStack_, 1);

    connect(logTable_, &StockTable::rowActionTriggered, this,
            [this](const QModelIndex &index, int action) { runAction(index.row(), action); });
    connect(recordButton, &QPushButton::clicked, this, [this] {
        auto *dialog = new DemandLogFormDialog(this);
        dialog->open();
    });
    connect(printButton_, &QPushButton::clicked, this, [this] { detach(this, printDemand()); });
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        tabStack_->setCurrentIndex(index);
        updateTools();
    });
    connect(consolidated_, &ConsolidatedDemandView::convertAllRequested, this, &DemandSection::convertAll);

    auto &provider = Providers::demand();
    logModel_->follow(&provider);
    connect(&provider, &DemandProvider::changed, this, &DemandSection::redraw);
    redraw();

    // After the first frame: load what is not loaded yet.
    QPointer<DemandSection> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            detach(self, self->loadOnce());
    });
}

DemandSection::~DemandSection() = default;

// Starts up to three loads without waiting for them; the demand log shows up through the
// provider's changed signal. Demand is also tested for a load under way, so one begun elsewhere is
// not started twice.
QCoro::Task<> DemandSection::loadOnce()
{
    auto &demand = Providers::demand();
    if (!demand.isLoaded() && !demand.isLoading())
        detach(this, demand.load());
    if (!Providers::buyer().isLoaded())
        detach(this, Providers::buyer().load());
    // The demand form picks its items from the catalog.
    if (!Providers::catalog().isLoaded())
        detach(this, Providers::catalog().load());
    co_return;
}

// Entries that are present win over the loading state: with 50 rows in and more pages to come, the
// log tab shows those rows while the grid stays pending. With no rows, a finished load gives the
// empty page and anything else the loading page, marked as failed if the load failed.
void DemandSection::redraw()
{
    const DemandProvider &provider = Providers::demand();
    const DemandLog &entries = provider.demands();
    // Until the whole log is in, the grid and "empty" are not known; a log not read yet (before
    // its first load starts) counts as loading.
    const bool failed = provider.loadFailed();
    const bool whole = provider.isLoaded() && !provider.isLoading();
    if (whole)
        consolidated_->setLog(entries);
    else
        consolidated_->setPending(failed);
    if (!entries.isEmpty()) {
        logStack_->setCurrentIndex(LogTablePage);
    } else if (whole) {
        logStack_->setCurrentIndex(LogEmptyPage);
    } else {
        logLoading_->setFailed(failed);
        logStack_->setCurrentIndex(LogLoadingPage);
    }
    // Comes last because updateTools asks the grid for hasOpenDemand, which the calls above may
    // just have changed.
    updateTools();
}

void DemandSection::updateTools()
{
    printButton_->setVisible(tabs_->currentIndex() == DemandViewTab);
    exportButton_->setVisible(tabs_->currentIndex() != DemandViewTab);
    // The file holds the whole log: not while its later pages are still being read.
    exportButton_->setListComplete(!Providers::demand().isLoading());
    printButton_->setEnabled(consolidated_->hasOpenDemand() && !printButton_->isBusy());
}

void DemandSection::runAction(int row, int action)
{
    if (row < 0 || row >= logModel_->rowCount())
        return;
    // The entry is taken by value and the row number is not used again, so rows that move later
    // cannot turn the action onto another entry.
    const DemandEntry entry = logModel_->entryAt(row);
    // The same rules as the row's buttons, whichever way the action came.
    if (!logModel_->actionsFor(entry).contains(action))
        return;
    switch (action) {
    case DemandLogModel::EditAction:
        editEntry(entry);
        break;
    case DemandLogModel::ApproveAction:
        detach(this, approveEntry(entry));
        break;
    case DemandLogModel::ConvertAction:
        convertEntry(entry);
        break;
    case DemandLogModel::DeleteAction:
        detach(this, deleteEntry(entry));
        break;
    default:
        break;
    }
}

void DemandSection::editEntry(const DemandEntry &entry)
{
    auto *dialog = new DemandLogFormDialog(this, entry);
    dialog->open();
}

// Takes the entry by value because the coroutine can still be waiting after runAction has
// returned, when a reference to its local entry would dangle.
QCoro::Task<> DemandSection::approveEntry(DemandEntry entry)
{
    auto task = Providers::demand().approveDemand(entry.id);
    co_await storeCall(this, std::move(task));
}

QCoro::Task<> DemandSection::deleteEntry(DemandEntry entry)
{
    // For item "Rice" and buyer "Ana" the question reads: Delete demand for "Rice" by Ana on, then
    // the formatted date and a question mark. Without a buyer's name the "by Ana" part is left
    // out.
    QString message = u"Delete demand for \"%1\""_s.arg(entry.itemName);
    if (!entry.buyerName.isEmpty())
        message += u" by "_s + entry.buyerName;
    message += u" on "_s + formatDate(entry.demandDate) + u'?';
    // The section may be destroyed while the question is open, so this pointer is tested before
    // the section is used again.
    QPointer<DemandSection> self(this);
    auto ask = showConfirmDialog(this, u"Delete Demand"_s, message, u"Delete"_s, StatusColors::Red);
    const bool confirmed = co_await ask;
    if (!self || !confirmed)
        co_return;
    auto task = Providers::demand().deleteDemand(entry.id);
    co_await storeCall(this, std::move(task));
}

void DemandSection::convertEntry(const DemandEntry &entry)
{
    auto *dialog = new ConvertToPurchaseDialog(this, entry.buyerName,
                                               {{entry.itemId, entry.itemName, entry.itemUnit, entry.quantity}},
                                               {entry.id});
    dialog->open();
}

// Turns the whole grid into one purchase form: one line per item column with that item's total,
// and the ids of the grid's entries along with them. A grid without entries opens nothing.
void DemandSection::convertAll()
{
    const DemandGrid::Grid &grid = consolidated_->grid();
    if (grid.entryIds.isEmpty())
        return;
    QList<ConvertLineInput> lines;
    for (const DemandGrid::ItemCol &col : grid.columns)
        lines.append({col.itemId, col.itemName, col.unit, grid.totals.value(col.itemId)});
    auto *dialog = new ConvertToPurchaseDialog(this, u"All Buyers"_s, lines, grid.entryIds);
    dialog->open();
}

// Builds the document, then opens it in a preview. The guard repeats the rule by which updateTools
// enables the button, so a start during another print or without open demand ends at once.
QCoro::Task<> DemandSection::printDemand()
{
    if (printButton_->isBusy() || !consolidated_->hasOpenDemand())
        co_return;
    QPointer<DemandSection> self(this);
    // Set before the wait, so that a redraw during it keeps the button disabled through
    // updateTools.
    printButton_->setBusy(true);
    auto building = awaitDocument(this, u"Consolidated Demand"_s, Providers::demand().consolidatedDemandPdf());
    const auto pdf = co_await building;
    if (!self)
        co_return;
    // Busy is cleared before updateTools, which reads it; the other way round the button would
    // stay disabled. Both precede the test of the document, so the button recovers even when there
    // is none to show.
    printButton_->setBusy(false);
    updateTools();
    if (!pdf)
        co_return;
    auto *dialog = new PdfPreviewDialog(this, u"Consolidated Demand"_s, u"Demand_Consolidated"_s,
                                        PdfPreviewDialog::Print);
    dialog->setObjectName(u"demandPrintPreview"_s);
    // 20 pixels inside the window's edges.
    const QSize room = window()->size() - QSize(40 + 48, 40 + 48);
    dialog->setCardSize(room.width(), room.height());
    dialog->setPdf(*pdf);
    dialog->open();
}
