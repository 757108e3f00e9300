#include "sections/catalog/csv_import_dialog.h"

#include "theme/app_theme.h"
#include "providers/business_provider.h"
#include "providers/catalog_provider.h"
#include "providers/providers.h"
#include "sections/catalog/catalog_models.h"
#include "widgets/stock_widgets.h"
#include "widgets/busy_button.h"
#include "widgets/store_call.h"
#include "utils/number_utils.h"

#include <QApplication>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
enum Page { HintPage, PreviewPage, DonePage, ReadingPage };

// The name, with the description in small grey text under it when there is one.
class NameDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString description = index.data(CsvPreviewModel::DescriptionRole).toString();
        if (description.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString name = opt.text;
        opt.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const QRect area = option.rect.adjusted(4, 4, -4, -4);
        const int half = area.height() / 2;
        painter->save();
        const QVariant colour = index.data(Qt::ForegroundRole);
        painter->setPen(colour.isValid() ? colour.value<QColor>() : option.palette.color(QPalette::Text));
        painter->drawText(QRect(area.left(), area.top(), area.width(), half), Qt::AlignLeft | Qt::AlignBottom,
                          option.fontMetrics.elidedText(name, Qt::ElideRight, area.width()));
        QFont small = option.font;
        small.setPointSizeF(small.pointSizeF() * 0.85);
        painter->setFont(small);
        painter->setPen(StatusColors::Grey);
        painter->drawText(QRect(area.left(), area.top() + half, area.width(), half), Qt::AlignLeft | Qt::AlignTop,
                          QFontMetrics(small).elidedText(description, Qt::ElideRight, area.width()));
        painter->restore();
    }
};
} // namespace

CsvImportDialog::CsvImportDialog(QWidget *context)
    : CardDialog(context, u"Import Items from CSV"_s, 600),
      choose_(new QPushButton(Icons::icon("upload"_icon, 18, &ThemeColors::primary), u"Choose CSV File"_s)),
      fileName_(new QLabel),
      body_(new QStackedWidget),
      hint_(new QLabel),
      previewLine_(new QLabel),
      warningCount_(new QLabel),
      model_(new CsvPreviewModel(this)),
      table_(new StockTable),
      progressLine_(new QLabel),
      progress_(new QProgressBar),
      readingLine_(new QLabel),
      readingBar_(new QProgressBar),
      cancelRead_(new QPushButton(u"Cancel"_s)),
      result_(new QLabel),
      importButton_(new BusyButton(QString()))
{
    setObjectName(u"csvImportDialog"_s);
    // The content area is 600 by 440; title and actions come on top of it.
    body()->parentWidget()->setFixedHeight(440);

    body()->addWidget(buildFormatBox());

    hint_->setObjectName(u"csvHint"_s);
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWordWrap(true);
    body_->addWidget(hint_);

    body_->addWidget(buildPreviewPage());
    body_->addWidget(buildDonePage());
    body_->addWidget(buildReadingPage());
    body()->addWidget(body_, 1);

    buildActions();
    refresh();
}

// The expected columns and units, and "Choose CSV File" with the chosen file's name.
QFrame *CsvImportDialog::buildFormatBox()
{
    const ThemeColors &c = AppTheme::current();
    auto *format = new QFrame(card());
    format->setObjectName(u"csvFormatBox"_s);
    format->setStyleSheet(u"QFrame#csvFormatBox { background: %1; border-radius: 8px; }"_s.arg(c.surfaceContainer.name()));
    auto *formatColumn = new QVBoxLayout(format);
    formatColumn->setContentsMargins(12, 10, 12, 10);
    formatColumn->setSpacing(2);
    auto *formatTitle = new QLabel(u"CSV Format"_s, format);
    formatTitle->setStyleSheet(u"font-weight: 600;"_s);
    formatColumn->addWidget(formatTitle);
    for (const QString &line : QStringList{u"name, description, unit, profit_margin"_s, u"Units: "_s + itemUnits().join(u", "_s),
                                u"First row is skipped if it starts with \"name\"."_s}) {
        auto *label = new QLabel(line, format);
        label->setProperty("role", u"caption"_s);
        formatColumn->addWidget(label);
    }
    auto *pickRow = new QHBoxLayout;
    choose_->setObjectName(u"chooseCsvButton"_s);
    choose_->setAutoDefault(false);
    connect(choose_, &QPushButton::clicked, this, &CsvImportDialog::pickFile);
    pickRow->addWidget(choose_);
    fileName_->setObjectName(u"csvFileName"_s);
    fileName_->setMinimumWidth(10);
    pickRow->addWidget(fileName_, 1);
    formatColumn->addSpacing(6);
    formatColumn->addLayout(pickRow);
    return format;
}

// The rows read, with their warnings, and the import's progress.
QWidget *CsvImportDialog::buildPreviewPage()
{
    auto *preview = new QWidget;
    auto *previewColumn = new QVBoxLayout(preview);
    previewColumn->setContentsMargins(0, 0, 0, 0);
    auto *previewHeader = new QHBoxLayout;
    previewLine_->setObjectName(u"csvPreviewLine"_s);
    previewLine_->setStyleSheet(u"font-weight: 600;"_s);
    warningCount_->setObjectName(u"csvWarningCount"_s);
    warningCount_->setStyleSheet(u"color: %1;"_s.arg(StatusColors::Orange.name()));
    previewHeader->addWidget(previewLine_, 1);
    previewHeader->addWidget(warningCount_);
    previewColumn->addLayout(previewHeader);
    table_->setObjectName(u"csvPreviewTable"_s);
    table_->setModel(model_);
    table_->verticalHeader()->setDefaultSectionSize(44);
    table_->setColumnWidths({48, -1, 70, 90, 64});
    table_->setItemDelegateForColumn(CsvPreviewModel::Name, new NameDelegate(table_));
    previewColumn->addWidget(tableCard(table_, preview), 1);
    progressLine_->setObjectName(u"csvProgressLine"_s);
    progressLine_->setProperty("role", u"caption"_s);
    progress_->setObjectName(u"csvProgress"_s);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(6);
    progressLine_->hide();
    progress_->hide();
    previewColumn->addWidget(progressLine_);
    previewColumn->addWidget(progress_);
    return preview;
}

// What the import added and skipped.
QWidget *CsvImportDialog::buildDonePage()
{
    auto *done = new QWidget;
    auto *doneColumn = new QVBoxLayout(done);
    auto *doneBox = new QFrame(done);
    doneBox->setObjectName(u"csvDoneBox"_s);
    doneBox->setStyleSheet(u"QFrame#csvDoneBox { background: %1; border-radius: 8px; }"_s
                               .arg(AppTheme::tint(StatusColors::Green).name()));
    auto *doneRow = new QHBoxLayout(doneBox);
    auto *check = new QLabel(doneBox);
    check->setPixmap(Icons::pixmap("check_circle"_icon, 24, StatusColors::Green));
    result_->setObjectName(u"csvResult"_s);
    result_->setWordWrap(true);
    result_->setStyleSheet(u"color: %1;"_s.arg(AppTheme::darkText(StatusColors::Green).name()));
    doneRow->addWidget(check);
    doneRow->addWidget(result_, 1);
    doneColumn->addWidget(doneBox);
    doneColumn->addStretch();
    return done;
}

// A large file being read, with a way to stop.
QWidget *CsvImportDialog::buildReadingPage()
{
    auto *reading = new QWidget;
    auto *readingColumn = new QVBoxLayout(reading);
    readingColumn->addStretch();
    readingLine_->setObjectName(u"csvReadingLine"_s);
    readingLine_->setAlignment(Qt::AlignCenter);
    readingColumn->addWidget(readingLine_);
    readingBar_->setObjectName(u"csvReadingProgress"_s);
    readingBar_->setAccessibleName(u"Reading the file"_s);
    readingBar_->setTextVisible(false);
    readingBar_->setFixedHeight(6);
    readingBar_->setRange(0, CsvReadProgressRange);
    readingColumn->addWidget(readingBar_);
    auto *cancelRow = new QHBoxLayout;
    cancelRead_->setObjectName(u"csvCancelReadButton"_s);
    cancelRead_->setAccessibleDescription(u"Stops reading the file"_s);
    cancelRead_->setAutoDefault(false);
    cancelRow->addStretch();
    cancelRow->addWidget(cancelRead_);
    cancelRow->addStretch();
    readingColumn->addLayout(cancelRow);
    readingColumn->addStretch();
    connect(cancelRead_, &QPushButton::clicked, this, [this] {
        if (reading_)
            reading_->cancel();
    });
    return reading;
}

void CsvImportDialog::buildActions()
{
    QPushButton *close = addTextAction(u"Close"_s);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    importButton_->setObjectName(u"csvImportButton"_s);
    importButton_->setFilled(true);
    importButton_->setAutoDefault(false);
    importButton_->setIcon(Icons::icon("download_done"_icon, 18, &ThemeColors::onPrimary));
    addAction(importButton_);
    connect(importButton_, &QPushButton::clicked, this, [this] { detach(this, import()); });
    // Closing the dialog stops a read it started.
    connect(this, &QDialog::finished, this, [this] {
        if (reading_)
            reading_->cancel();
    });
}

int CsvImportDialog::namedRowCount() const
{
    return int(std::count_if(rows_.cbegin(), rows_.cend(), [](const CsvItemRow &r) { return !r.skipped; }));
}

void CsvImportDialog::pickFile()
{
    const QString path = QFileDialog::getOpenFileName(this, u"Choose CSV File"_s, {}, u"CSV files (*.csv *.txt)"_s);
    if (!path.isEmpty())
        detach(this, loadFile(path));
}

QCoro::Task<> CsvImportDialog::loadFile(QString path)
{
    if (importing_ || reading_)
        co_return;
    QPointer<CsvImportDialog> self(this);
    QFutureWatcher<CsvFile> watcher;
    reading_ = &watcher;
    connect(&watcher, &QFutureWatcher<CsvFile>::progressValueChanged, readingBar_, &QProgressBar::setValue);
    connect(&watcher, &QFutureWatcher<CsvFile>::progressTextChanged, this, &CsvImportDialog::showReadProgress);
    connect(this, &QObject::destroyed, &watcher, [&watcher] { watcher.cancel(); });
    readingName_ = QFileInfo(path).fileName();
    readingBar_->setValue(0);
    readingLine_->setText(u"Reading %1…"_s.arg(readingName_));
    readingBar_->setAccessibleDescription(readingLine_->text());
    refresh();
    // Cancel takes the focus from the disabled picker, also once the file picker's window has
    // handed the activation back.
    cancelRead_->setFocus(Qt::TabFocusReason);
    QTimer::singleShot(0, cancelRead_, [this] {
        if (reading_)
            cancelRead_->setFocus(Qt::TabFocusReason);
    });
    watcher.setFuture(readCsvFile(path));
    co_await qCoro(&watcher, &QFutureWatcher<CsvFile>::finished);
    if (!self)
        co_return;
    reading_ = nullptr;
    // A cancelled read leaves the dialog as it was before the file was picked.
    if (watcher.isCanceled() || watcher.future().resultCount() == 0) {
        refresh();
        choose_->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    const CsvFile file = watcher.result();
    path_ = path;
    fileError_ = file.error;
    rows_ = file.rows;
    picked_ = file.error.isEmpty();
    done_ = false;
    added_ = 0;
    skipped_ = 0;
    model_->setRows(rows_);
    refresh();
    if (cancelRead_->hasFocus() || !focusWidget() || !focusWidget()->isVisible())
        choose_->setFocus(Qt::OtherFocusReason);
}

void CsvImportDialog::showReadProgress(const QString &rows)
{
    if (rows.isEmpty())
        return;
    readingLine_->setText(u"Reading %1… %2 rows"_s.arg(readingName_, formatCount(rows.toLongLong())));
    readingBar_->setAccessibleDescription(readingLine_->text());
}

void CsvImportDialog::refresh()
{
    const QString name = QFileInfo(path_).fileName();
    fileName_->setText(fontMetrics().elidedText(name, Qt::ElideRight, 380));
    fileName_->setToolTip(name);
    fileName_->setVisible(!path_.isEmpty());
    const int n = namedRowCount();
    choose_->setEnabled(!reading_ && !importing_);
    if (reading_) {
        body_->setCurrentIndex(ReadingPage);
    } else if (!fileError_.isEmpty()) {
        hint_->setText(fileError_);
        hint_->setStyleSheet(u"color: %1;"_s.arg(AppTheme::current().error.name()));
        body_->setCurrentIndex(HintPage);
    } else if (!picked_) {
        hint_->setText(u"Pick a CSV file to preview items before importing."_s);
        hint_->setStyleSheet(u"color: %1;"_s.arg(StatusColors::Grey.name()));
        body_->setCurrentIndex(HintPage);
    } else if (done_) {
        result_->setText(u"Import complete — %1 added, %2 skipped (duplicates)."_s.arg(added_).arg(skipped_));
        body_->setCurrentIndex(DonePage);
    } else {
        previewLine_->setText(u"Preview: %1 item(s) to import"_s.arg(formatCount(n)));
        const auto warnings = std::count_if(rows_.cbegin(), rows_.cend(),
                                            [](const CsvItemRow &r) { return !r.warning.isEmpty(); });
        warningCount_->setText(u"%1 warning(s)"_s.arg(formatCount(warnings)));
        warningCount_->setVisible(warnings > 0);
        body_->setCurrentIndex(PreviewPage);
    }
    importButton_->setVisible(!reading_ && picked_ && !done_ && n > 0);
    // The busy button hides its text while busy and puts back the text it hid: set the count
    // only when it is not busy.
    importButton_->setBusy(importing_);
    if (!importing_)
        importButton_->setText(u"Import %1 Items"_s.arg(formatCount(n)));
    progressLine_->setVisible(importing_);
    progress_->setVisible(importing_);
}

QCoro::Task<> CsvImportDialog::import()
{
    if (importing_ || !picked_ || done_)
        co_return;
    QList<NewItem> items;
    const std::optional<Business> &shop = Providers::business().business();
    for (const CsvItemRow &r : rows_) {
        if (r.skipped)
            continue;
        NewItem item{r.name, r.description, r.unit, r.margin, r.code};
        item.priceMode = r.pricePaise ? PriceMode::Fixed : PriceMode::ByMargin;
        item.fixedPricePaise = r.pricePaise;
        item.mrpPaise = r.mrpPaise;
        item.hsn = r.hsn;
        item.gstRateBp = r.gstRateBp;
        item.priceIncludesGst = shop && shop->pricesIncludeGst;
        items.append(item);
    }
    if (items.isEmpty())
        co_return;
    QPointer<CsvImportDialog> self(this);
    importing_ = true;
    added_ = 0;
    skipped_ = 0;
    progress_->setRange(0, int(items.size()));
    progress_->setValue(0);
    progressLine_->setText(u"Importing 0 of %1…"_s.arg(formatCount(items.size())));
    refresh();

    const int total = int(items.size());
    auto onProgress = [self, total](int done) {
        if (!self)
            return;
        self->progress_->setValue(done);
        self->progressLine_->setText(u"Importing %1 of %2…"_s.arg(formatCount(done), formatCount(total)));
    };
    auto task = Providers::catalog().importItems(items, onProgress);
    const std::optional<ImportResult> result = co_await storeCall(this, std::move(task), [this](const QString &error) {
        // Nothing was kept: the whole file is one transaction.
        importing_ = false;
        fileError_.clear();
        refresh();
        progressLine_->setText(u"Import failed: "_s + error);
        progressLine_->show();
    });
    if (!result || !self)
        co_return;
    importing_ = false;
    added_ = result->added;
    skipped_ = result->skipped;
    done_ = true;
    refresh();
}
