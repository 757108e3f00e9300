#include "sections/customers/dues_report_dialog.h"

#include "providers/buyer_provider.h"
#include "providers/providers.h"
#include "sections/customers/account_models.h"
#include "theme/app_theme.h"
#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"
#include "widgets/busy_button.h"
#include "widgets/export_csv_button.h"
#include "widgets/stock_print.h"
#include "widgets/stock_widgets.h"
#include "widgets/store_call.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

DuesReportDialog::DuesReportDialog(QWidget *context)
    : CardDialog(context, u"Dues"_s, 860)
    , model_(new DuesTableModel(this))
    , table_(new StockTable)
    , summary_(new QLabel(u"Reading the accounts…"_s))
    , print_(new BusyButton(u"Print"_s))
{
    setObjectName(u"duesReportDialog"_s);
    auto *top = new QHBoxLayout;
    summary_->setObjectName(u"duesSummary"_s);
    summary_->setWordWrap(true);
    top->addWidget(summary_, 1);
    auto *exportButton = new ExportCsvButton;
    exportButton->setSource(model_);
    exportButton->setBaseName(u"dues"_s);
    top->addWidget(exportButton);
    print_->setObjectName(u"printDuesButton"_s);
    print_->setToolTip(u"Print the Dues report (Ctrl+P)"_s);
    print_->setShortcut(QKeySequence::Print);
    print_->setIcon(Icons::icon("print"_icon, 18, &ThemeColors::primary));
    print_->setAutoDefault(false);
    top->addWidget(print_);
    body()->addLayout(top);

    table_->setObjectName(u"duesTable"_s);
    table_->setAccessibleName(u"Dues"_s);
    table_->setModel(model_);
    table_->setColumnWidths({-1, 120, 110, 60, 100, 100, 100, 100});
    table_->setMinimumHeight(360);
    body()->addWidget(tableCard(table_), 1);

    auto *close = addTextAction(u"Close"_s);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(print_, &QPushButton::clicked, this, [this] { detach(this, print()); });
    redraw();
    table_->setFocus();
    detach(this, load());
}

void DuesReportDialog::redraw()
{
    const DuesReport &report = model_->report();
    if (loaded_)
        summary_->setText(report.lines.isEmpty()
                              ? u"No buyer owes anything."_s
                              : u"%1 %2 in all, as of %3."_s.arg(countText(report.lines.size(), u"buyer owes"_s, u"buyers owe"_s),
                                                                    formatCurrency(fromPaise(report.totalPaise)),
                                                                    formatDate(report.asOf.toString(Qt::ISODate))));
    summary_->setAccessibleName(summary_->text());
    print_->setEnabled(loaded_ && !print_->isBusy() && !report.lines.isEmpty());
}

QCoro::Task<> DuesReportDialog::load()
{
    QPointer<DuesReportDialog> self(this);
    auto task = Providers::buyer().duesReport();
    const std::optional<DuesReport> report = co_await storeCall(this, std::move(task));
    if (!self || !report)
        co_return;
    model_->setReport(*report);
    loaded_ = true;
    if (model_->rowCount() > 0)
        table_->setCurrentIndex(table_->model()->index(0, 0));
    redraw();
}

QCoro::Task<> DuesReportDialog::print()
{
    if (!loaded_ || print_->isBusy() || model_->report().lines.isEmpty())
        co_return;
    QPointer<DuesReportDialog> self(this);
    print_->setBusy(true);
    auto task = printStockDocument(this, u"Dues"_s, u"dues"_s, Providers::buyer().duesReportPdf(model_->report()));
    co_await task;
    if (!self)
        co_return;
    print_->setBusy(false);
    redraw();
}

DuesReportDialog *openDuesReport(QWidget *context)
{
    auto *dialog = new DuesReportDialog(context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}
