#pragma once

#include "utils/csv_utils.h"
#include "widgets/card_dialog.h"

#include <QCoroTask>

class BusyButton;
class CsvPreviewModel;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class StockTable;
struct CsvFile;
template <typename T> class QFutureWatcher;

// Picks a CSV file of items, previews every row with its warnings, and imports them.
class CsvImportDialog final : public CardDialog
{
    Q_OBJECT

public:
    explicit CsvImportDialog(QWidget *context);

    // Reads and previews one file off the window's thread, showing how far it got, with Cancel
    // (the file picker ends here; tests call it directly). Completes when the preview is shown,
    // the reason the file cannot be imported is shown, or the read was cancelled.
    QCoro::Task<> loadFile(QString path);
    bool isReading() const { return reading_ != nullptr; }
    QCoro::Task<> import();

    int namedRowCount() const;
    int added() const { return added_; }
    int skipped() const { return skipped_; }

private:
    QFrame *buildFormatBox();
    QWidget *buildPreviewPage();
    QWidget *buildDonePage();
    QWidget *buildReadingPage();
    void buildActions();
    void pickFile();
    void refresh();
    void showReadProgress(const QString &rows);

    QString path_;
    QString fileError_;
    QList<CsvItemRow> rows_;
    bool picked_ = false;
    bool importing_ = false;
    bool done_ = false;
    int added_ = 0;
    int skipped_ = 0;

    QFutureWatcher<CsvFile> *reading_ = nullptr; // the file being read, while it is
    QString readingName_;

    QPushButton *choose_;
    QLabel *fileName_;
    QStackedWidget *body_;
    QLabel *hint_;
    QLabel *previewLine_;
    QLabel *warningCount_;
    CsvPreviewModel *model_;
    StockTable *table_;
    QLabel *progressLine_;
    QProgressBar *progress_;
    QLabel *readingLine_;
    QProgressBar *readingBar_;
    QPushButton *cancelRead_;
    QLabel *result_;
    BusyButton *importButton_;
};
