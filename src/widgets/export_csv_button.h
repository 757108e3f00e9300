#pragma once

#include <QList>
#include <QPointer>
#include <QPushButton>

#include <functional>

class QAbstractItemModel;
struct CsvRows;

// "Export CSV" for any list: writes the rows of the model as shown (filters and switches
// applied) to a file picked in the native save dialog. The rows are taken from the model at
// once; the file is written off the window's thread, with progress and Cancel for a long
// list, and the result is told in the message bar.
class ExportCsvButton final : public QPushButton
{
    Q_OBJECT

public:
    explicit ExportCsvButton(QWidget *parent = nullptr);

    // The list to export; `skippedColumns` are left out (action icons and the like).
    void setSource(QAbstractItemModel *model, const QList<int> &skippedColumns = {});
    // A long list whose file has other rows than the model shows (a line per sale where the
    // model has a card per transaction): `snapshot` takes what the rows are made from on the
    // window's thread, cheaply, and the rows are made where the file is written. The model
    // still tells whether there is anything to export.
    void setRowsSource(QAbstractItemModel *model, std::function<CsvRows()> snapshot);
    // The proposed file name without the date and extension, e.g. "inventory" gives
    // "inventory-2025-03-04.csv".
    void setBaseName(const QString &baseName) { baseName_ = baseName; }
    QString suggestedFileName() const;
    // While the list holds only its first rows and the rest is being read, export waits.
    void setListComplete(bool complete);

    // Asks for the file and writes it; what a click does.
    void exportNow();

signals:
    // After a file has been written in whole.
    void exported(const QString &path, qsizetype rows);

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();
    void follow();
    void writeTo(const QString &path);

    QPointer<QAbstractItemModel> model_;
    QList<int> skipped_;
    std::function<CsvRows()> snapshot_;
    QString baseName_ = QStringLiteral("export");
    bool exporting_ = false;
    bool complete_ = true;
};
