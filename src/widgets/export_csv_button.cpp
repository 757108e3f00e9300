/*
 * Takes a button through one export: it watches a model to know whether there is anything to save,
 * asks for a path, gathers the rows on the window's thread and hands them to a background job that
 * writes the file. exporting_, complete_ and the row count together decide whether the button is
 * enabled, and follow() works that out again after a change. The job and the window share a cancel
 * flag and a result through shared pointers, so the job holds no pointer to the button.
 */
#include "widgets/export_csv_button.h"

#include "theme/app_theme.h"
#include "utils/csv_export.h"
#include "theme/icons.h"
#include "utils/number_utils.h"
#include "widgets/message_bar.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QtConcurrent>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A list this long shows a progress dialog when writing it takes more than a moment.
constexpr int ProgressDelayMs = 400;

QString startFolder()
{
    // The location can come back empty or name a folder that does not exist, so both are checked
    // before falling back to the home folder.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return folder;
}

} // namespace

ExportCsvButton::ExportCsvButton(QWidget *parent) : QPushButton(u"Export CSV"_s, parent)
{
    setObjectName(u"exportCsvButton"_s);
    setAccessibleName(u"Export CSV"_s);
    setToolTip(u"Save the rows shown as a CSV file for a spreadsheet"_s);
    setEnabled(false);
    restyle();
    connect(this, &QPushButton::clicked, this, &ExportCsvButton::exportNow);
}

void ExportCsvButton::setSource(QAbstractItemModel *model, const QList<int> &skippedColumns)
{
    // Otherwise changes in the former model would still reach follow().
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    skipped_ = skippedColumns;
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this, &ExportCsvButton::follow);
        connect(model, &QAbstractItemModel::rowsInserted, this, &ExportCsvButton::follow);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &ExportCsvButton::follow);
        connect(model, &QAbstractItemModel::layoutChanged, this, &ExportCsvButton::follow);
    }
    follow();
}

void ExportCsvButton::setRowsSource(QAbstractItemModel *model, std::function<CsvRows()> snapshot)
{
    setSource(model);
    snapshot_ = std::move(snapshot);
}

void ExportCsvButton::setListComplete(bool complete)
{
    complete_ = complete;
    follow();
}

void ExportCsvButton::follow()
{
    // model_ is tested before rowCount() because the QPointer turns null when the model is
    // destroyed.
    setEnabled(!exporting_ && complete_ && model_ && model_->rowCount() > 0);
}

QString ExportCsvButton::suggestedFileName() const
{
    return baseName_ + u'-' + QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u".csv"_s;
}

void ExportCsvButton::exportNow()
{
    // This method is public and can be called while the button is disabled, so the conditions of
    // follow() are tested again.
    if (exporting_ || !complete_ || !model_ || model_->rowCount() == 0)
        return;
    QString path = QFileDialog::getSaveFileName(window(), u"Export CSV"_s,
                                                QDir(startFolder()).filePath(suggestedFileName()),
                                                u"CSV files (*.csv)"_s);
    if (path.isEmpty())
        return;
    if (!path.endsWith(u".csv"_s, Qt::CaseInsensitive))
        path += u".csv"_s;
    writeTo(path);
}

void ExportCsvButton::writeTo(const QString &path)
{
    // The model may have been destroyed while the save dialog was open, after exportNow() looked
    // at it.
    if (!model_)
        return;
    // The rows are taken here, on the model's thread (or a snapshot of what they are made from);
    // only the writing leaves it.
    const auto source = std::make_shared<const CsvRows>(snapshot_ ? snapshot_()
                                                                  : csvRowsOf(csvTableFromModel(*model_, skipped_)));
    auto result = std::make_shared<CsvWriteResult>();
    auto cancel = std::make_shared<std::atomic_bool>(false);
    const qsizetype rows = source->count;

    // Set before the job starts: a model change during the export reaches follow(), which then
    // keeps the button disabled.
    exporting_ = true;
    setEnabled(false);

    auto *progress = new QProgressDialog(u"Writing %1 rows…"_s.arg(formatCount(rows)), u"Cancel"_s, 0, int(rows), window());
    progress->setWindowTitle(u"Export CSV"_s);
    progress->setAccessibleName(u"Export progress"_s);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(ProgressDelayMs);
    // Reaching the last row must not hide or reset the dialog while the job is still finishing;
    // the finished handler removes it.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setValue(0);

    auto *watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::progressValueChanged, progress, &QProgressDialog::setValue);
    connect(progress, &QProgressDialog::canceled, this, [cancel] { *cancel = true; });
    // The dialog belongs to the window and can be deleted before the job ends.
    QPointer<QProgressDialog> progressGuard(progress);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, progressGuard, result, path] {
        watcher->deleteLater();
        if (progressGuard)
            progressGuard->deleteLater();
        // Cleared before follow(), which would otherwise leave the button disabled, and before
        // exported() is emitted, so a receiver finds isExporting() false.
        exporting_ = false;
        follow();
        if (result->ok) {
            // Both texts go into one arg() call, so a path that contains "%1" is not taken for a
            // place marker.
            showMessage(this, u"Exported %1 to %2"_s.arg(countText(result->rows, u"row"_s, u"rows"_s), QDir::toNativeSeparators(path)));
            emit exported(path, result->rows);
        } else if (result->cancelled) {
            showMessage(this, u"Export cancelled; no file was written"_s);
        } else {
            showMessage(this, u"Could not write %1: %2"_s.arg(QDir::toNativeSeparators(path), result->error));
        }
    });
    // Attached after the connections, so that no signal is missed. The callback runs on the worker
    // thread: it reports the rows done and returns false once Cancel has set the flag.
    watcher->setFuture(QtConcurrent::run([source, result, cancel, path](QPromise<void> &promise) {
        promise.setProgressRange(0, int(source->count));
        *result = writeCsvFile(path, *source, [&](qsizetype done) {
            promise.setProgressValue(int(done));
            return !*cancel;
        });
    }));
}

void ExportCsvButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        restyle();
}

void ExportCsvButton::restyle()
{
    setIcon(Icons::icon("upload"_icon, 18, &ThemeColors::primary));
}
