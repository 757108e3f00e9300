#include "providers/catalog_provider.h"
#include "providers/purchase_provider.h"
#include "sections/catalog/catalog_section.h"
#include "sections/purchases/purchases_section.h"
#include "support/stock_fixture.h"
#include "support/stock_ui.h"
#include "support/temp_store.h"
#include "theme/app_theme.h"
#include "utils/csv_utils.h"
#include "widgets/export_csv_button.h"
#include "widgets/message_bar.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
namespace F = StockFixture;

// Export CSV driven through the real sections and the save dialog, as a user would.
class TestExportCsv : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void catalogExportsTheFilteredRows();
    void purchasesExportTheTableInView();

private:
    // Presses the section's Export CSV button from the keyboard, answers the save dialog with
    // `fileName`, and gives back the records written.
    QList<QStringList> exportThrough(QWidget *section, const QString &fileName);

    std::unique_ptr<TempStore> store_;
    std::unique_ptr<QWidget> window_;
};

void TestExportCsv::initTestCase()
{
    AppTheme::apply(*qApp, false);
}

void TestExportCsv::init()
{
    store_ = std::make_unique<TempStore>();
    store_->open();
    Providers::reset();
    StockUi::signIn(u"owner"_s, u"admin"_s);
    TempStore::sync([] {
        const qint64 tea = F::item(u"Tea, \"Assam\" ₹"_s, u"Kg"_s, 12.5);
        const qint64 salt = F::item(u"Salt\nRock"_s, u"Nos"_s, 5);
        F::item(u"Rice"_s, u"Kg"_s, 8);
        const qint64 lot = F::purchase(tea, 10, 1234.5, u"2025-03-01"_s);
        F::purchase(salt, 4, 20, u"2025-03-02"_s);
        F::sale(tea, 2.5, lot);
        TempStore::db().rawUpdate(u"UPDATE purchases SET expiry_date = '2025-09-30' WHERE id = ?"_s, {lot});
    });
}

void TestExportCsv::cleanup()
{
    window_.reset();
    Providers::reset();
    store_.reset();
}

QList<QStringList> TestExportCsv::exportThrough(QWidget *section, const QString &fileName)
{
    auto *button = section->findChild<ExportCsvButton *>(u"exportCsvButton"_s);
    if (!button)
        return {};
    const QString path = store_->dirPath() + u'/' + fileName;
    bool answered = false;
    // The save dialog is modal: it is answered from a timer while it is open.
    auto *poll = new QTimer(section);
    connect(poll, &QTimer::timeout, section, [&answered, path, poll] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
        if (!name)
            return;
        poll->stop();
        // As a user does it: the full path typed into the name field, then Enter.
        answered = name->text().endsWith(u".csv"_s);
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
    });
    poll->start(50);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    const bool written = QTest::qWaitFor([&] { return QFile::exists(path) && button->isEnabled(); }, 20000);
    poll->stop();
    if (QWidget *left = QApplication::activeModalWidget())
        left->close();
    if (!written)
        return {};
    if (!answered)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return {};
    return splitCsvRecords(QString::fromUtf8(bytes));
}

void TestExportCsv::catalogExportsTheFilteredRows()
{
    window_ = std::make_unique<QWidget>();
    window_->resize(1200, 700);
    auto *section = new CatalogSection(window_.get());
    section->resize(window_->size());
    window_->show();
    QTRY_VERIFY_WITH_TIMEOUT(Providers::catalog().isLoaded(), 15000);
    section->findChild<QLineEdit *>(u"catalogSearch"_s)->setText(u"t"_s);

    const QList<QStringList> records = exportThrough(section, u"items.csv"_s);
    QCOMPARE(records.size(), 3);
    QCOMPARE(records.at(0), (QStringList{u"Item Name"_s, u"Code"_s, u"Description"_s, u"Unit"_s, u"Margin %"_s,
                                         u"Price"_s, u"MRP"_s, u"HSN"_s, u"GST"_s}));
    QStringList names{records.at(1).at(0), records.at(2).at(0)};
    names.sort();
    QCOMPARE(names, (QStringList{u"Salt\nRock"_s, u"Tea, \"Assam\" ₹"_s}));
    for (const QStringList &row : records.mid(1))
        QVERIFY(row.at(4) == u"12.5"_s || row.at(4) == u"5"_s);
    QTRY_VERIFY_WITH_TIMEOUT(currentMessage(section).contains(u"Exported 2 rows"_s), 10000);
}

void TestExportCsv::purchasesExportTheTableInView()
{
    window_ = std::make_unique<QWidget>();
    window_->resize(1200, 700);
    auto *section = new PurchasesSection(window_.get());
    section->resize(window_->size());
    window_->show();
    // Export waits for the whole list, after its first screen.
    QTRY_VERIFY_WITH_TIMEOUT(Providers::purchase().isLoaded(), 15000);

    // Consolidated first: one row per date and item, and the TOTAL row as shown.
    QList<QStringList> records = exportThrough(section, u"consolidated.csv"_s);
    QCOMPARE(records.size(), 4);
    QCOMPARE(records.at(0).at(0), u"Date"_s);
    QCOMPARE(records.at(1), (QStringList{u"2025-03-02"_s, u"Salt\nRock"_s, u"Nos"_s, u"4"_s, u"4"_s, u"80.00"_s}));
    QCOMPARE(records.at(2), (QStringList{u"2025-03-01"_s, u"Tea, \"Assam\" ₹"_s, u"Kg"_s, u"10"_s, u"7.5"_s,
                                         u"12345.00"_s}));
    QCOMPARE(records.at(3).at(0), u"TOTAL"_s);

    // By lot: the action column is left out, quantities are plain, money has two decimals.
    section->findChild<QPushButton *>(u"byLotButton"_s)->click();
    records = exportThrough(section, u"lots.csv"_s);
    QCOMPARE(records.size(), 3);
    QCOMPARE(records.at(0), (QStringList{u"Date"_s, u"Item"_s, u"Purchased"_s, u"Sold"_s, u"Damage"_s, u"Returned"_s,
                                         u"Remaining"_s, u"Price/Unit"_s, u"Total"_s, u"Expiry"_s}));
    // The expiry date as stored; empty for a lot without one.
    QCOMPARE(records.at(1).last(), QString());
    QCOMPARE(records.at(2), (QStringList{u"2025-03-01"_s, u"Tea, \"Assam\" ₹"_s, u"10"_s, u"2.5"_s, u"0"_s, u"0"_s,
                                         u"7.5"_s, u"1234.50"_s, u"12345.00"_s, u"2025-09-30"_s}));
}

QTEST_MAIN(TestExportCsv)
#include "tst_export_csv.moc"
