#include "support/section_fixture.h"
#include "support/let_run.h"
#include "theme/app_theme.h"
#include "providers/auth_provider.h"
#include "providers/catalog_provider.h"
#include "providers/providers.h"
#include "sections/catalog/catalog_models.h"
#include "sections/catalog/catalog_section.h"
#include "sections/catalog/csv_import_dialog.h"
#include "sections/catalog/item_form_dialog.h"
#include "services/catalog_service.h"
#include "support/stock_fixture.h"
#include "support/stock_ui.h"
#include "support/temp_store.h"
#include "support/wait_or_end.h"
#include "widgets/keyboard_access.h"
#include "widgets/busy_button.h"
#include "widgets/empty_state.h"
#include "widgets/message_bar.h"
#include "utils/number_utils.h"
#include "widgets/text_field.h"

#include <QAccessible>
#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QCoroTask>
#include <QTimer>
#include <QProgressBar>
#include <QFile>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

class TestCatalog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void addItemKeepsCaseSensitiveOrder();
    void searchAndEmptyState();
    void adminActionsAndRemove();
    void operatorCannotNameOrPriceItems();
    void marginValidation_data();
    void marginValidation();
    void refusalIsAnAlert();
    void keysSubmit_data();
    void keysSubmit();
    void unknownUnitIsKept();
    void orderingDaysOverride();
    void duplicateNameShowsErrorAndStaysUsable();
    void csvImportDialog();
    void csvImportRefusesBadFiles_data();
    void csvImportRefusesBadFiles();
    void csvReadKeepsWindowTurningAndCancels();
    void failedImportKeepsButtonAndRows();

private:
    CatalogSection *showSection();
    ItemFormDialog *openForm(CatalogSection *section, int editRow = -1);
    QStringList shownNames(CatalogSection *section);
    QString writeFile(const QString &name, const QByteArray &bytes);

    SectionFixture fixture_;
    std::unique_ptr<QWidget> window_;
};

void TestCatalog::initTestCase()
{
    AppTheme::apply(*qApp, false);
}

void TestCatalog::init()
{
    fixture_.setUp();
    StockUi::signIn(u"admin"_s, u"admin"_s);
}

void TestCatalog::cleanup()
{
    fixture_.tearDown(window_);
}

CatalogSection *TestCatalog::showSection()
{
    window_ = std::make_unique<QWidget>();
    window_->resize(1100, 700);
    auto *section = new CatalogSection(window_.get());
    section->resize(window_->size());
    window_->show();
    waitOrEnd([] { return Providers::catalog().isLoaded(); }, 5000, "Providers::catalog().isLoaded()");
    new QAbstractItemModelTester(section->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, section);
    return section;
}

QStringList TestCatalog::shownNames(CatalogSection *section)
{
    QStringList names;
    for (int r = 0; r < section->model()->rowCount(); ++r)
        names << section->model()->itemAt(r).name;
    return names;
}

QString TestCatalog::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = fixture_.store().dirPath() + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

ItemFormDialog *TestCatalog::openForm(CatalogSection *section, int editRow)
{
    if (editRow < 0)
        section->findChild<QPushButton *>(u"addItemButton"_s)->click();
    else
        StockUi::clickRowAction(section->findChild<QTableView *>(u"catalogTable"_s), editRow,
                                CatalogTableModel::Actions, CatalogTableModel::EditAction);
    ItemFormDialog *dialog = nullptr;
    waitOrEnd([&] { return (dialog = StockUi::topLevel<ItemFormDialog>(u"itemFormDialog"_s)); }, 5000, "(dialog = StockUi::topLevel<ItemFormDialog>(u\"itemFormDialog\"_s))");
    return dialog;
}

void TestCatalog::addItemKeepsCaseSensitiveOrder()
{
    TempStore::sync([] {
        StockFixture::item(u"Zucchini"_s);
        StockFixture::item(u"Banana"_s);
    });
    auto &catalog = Providers::catalog();
    letRun(catalog.load());
    QTRY_VERIFY(catalog.isLoaded());
    bool done = false;
    letRun([](bool &flag) -> QCoro::Task<> {
        auto first = Providers::catalog().addItem({.name = u"apple"_s, .unit = u"kg"_s, .profitMargin = 5});
        co_await first;
        auto second = Providers::catalog().addItem({.name = u"Cherry"_s, .unit = u"kg"_s, .profitMargin = 5});
        co_await second;
        flag = true;
    }(done));
    QTRY_VERIFY(done);
    QStringList names;
    for (const Item &i : catalog.items())
        names << i.name;
    QCOMPARE(names, (QStringList{u"Banana"_s, u"Cherry"_s, u"Zucchini"_s, u"apple"_s}));
}

void TestCatalog::searchAndEmptyState()
{
    CatalogSection *section = showSection();
    auto *stack = section->findChild<QStackedWidget *>();
    QCOMPARE(stack->currentWidget()->objectName(), u"catalogEmpty"_s);

    TempStore::sync([] {
        StockFixture::item(u"Green Apple"_s);
        const qint64 id = StockFixture::item(u"Mango"_s);
        TempStore::db().rawUpdate(u"UPDATE items SET description = 'apple flavoured' WHERE id = ?"_s, {id});
    });
    letRun(Providers::catalog().load());
    QTRY_COMPARE(section->model()->rowCount(), 2);
    QVERIFY(stack->currentWidget()->objectName() != u"catalogEmpty"_s);

    auto *search = section->findChild<QLineEdit *>(u"catalogSearch"_s);
    QTest::keyClicks(search, u"app"_s);
    QCOMPARE(shownNames(section), QStringList{u"Green Apple"_s});
    search->setText(u"zzz"_s);
    // Nothing matches: the table with its headings stays, not the empty state.
    QCOMPARE(section->model()->rowCount(), 0);
    QVERIFY(stack->currentWidget()->objectName() != u"catalogEmpty"_s);
    search->clear();
    QCOMPARE(section->model()->rowCount(), 2);
}

void TestCatalog::adminActionsAndRemove()
{
    TempStore::sync([] {
        StockFixture::item(u"Rice"_s);
        StockFixture::item(u"Salt"_s);
    });
    CatalogSection *section = showSection();
    QTRY_COMPARE(section->model()->rowCount(), 2);
    QVERIFY(section->findChild<QPushButton *>(u"importCsvButton"_s)->isVisible());
    QCOMPARE(section->model()->index(0, CatalogTableModel::Margin).data().toString(), u"10.0%"_s);
    auto *table = section->findChild<QTableView *>(u"catalogTable"_s);
    QVERIFY(StockUi::clickRowAction(table, 0, CatalogTableModel::Actions, CatalogTableModel::RemoveAction));
    QPushButton *confirm = nullptr;
    QTRY_VERIFY((confirm = StockUi::topLevel<QDialog>(u"confirmDialog"_s)
                               ? StockUi::topLevel<QDialog>(u"confirmDialog"_s)->findChild<QPushButton *>(u"confirmButton"_s)
                               : nullptr));
    QCOMPARE(StockUi::topLevel<QDialog>(u"confirmDialog"_s)->findChild<QLabel *>(u"confirmMessage"_s)->text(),
             u"Remove \"Rice\" from catalog?"_s);
    confirm->click();
    QTRY_COMPARE(shownNames(section), QStringList{u"Salt"_s});
    QCOMPARE(TempStore::sync([] { return TempStore::db().scalar(u"SELECT is_active FROM items WHERE name = 'Rice'"_s); })
                 .toInt(),
             0);
}

void TestCatalog::operatorCannotNameOrPriceItems()
{
    StockUi::signIn(u"op"_s, u"shop_operator"_s);
    TempStore::sync([] { StockFixture::item(u"Rice"_s); });
    CatalogSection *section = showSection();
    QTRY_COMPARE(section->model()->rowCount(), 1);
    QVERIFY(!section->findChild<QPushButton *>(u"importCsvButton"_s)->isVisible());
    QVERIFY(section->findChild<QPushButton *>(u"addItemButton"_s)->isVisible());
    QVERIFY(StockUi::rowActions(section->findChild<QTableView *>(u"catalogTable"_s), 0, CatalogTableModel::Actions)
                .isEmpty());

    ItemFormDialog *form = openForm(section);
    auto *name = form->findChild<TextField *>(u"itemNameField"_s);
    QVERIFY(!name->lineEdit()->isEnabled());
    QVERIFY(!form->findChild<TextField *>(u"itemMarginField"_s)->lineEdit()->isEnabled());
    QVERIFY(form->findChild<QWidget *>(u"itemDescriptionField"_s)->isEnabled());
    form->findChild<BusyButton *>(u"itemSaveButton"_s)->click();
    QCOMPARE(name->error(), u"Required"_s);
    QCOMPARE(Providers::catalog().items().size(), 1);
}

void TestCatalog::marginValidation_data()
{
    QTest::addColumn<QString>("margin");
    QTest::addColumn<QString>("error");
    QTest::addColumn<double>("stored");

    QTest::newRow("empty gives 0") << u""_s << QString() << 0.0;
    QTest::newRow("blanks around") << u" 12.5 "_s << QString() << 12.5;
    QTest::newRow("zero") << u"0"_s << QString() << 0.0;
    QTest::newRow("negative") << u"-1"_s << u"Enter a valid positive number"_s << -1.0;
    QTest::newRow("text") << u"abc"_s << u"Enter a valid positive number"_s << -1.0;
    QTest::newRow("grouped as typed") << u"1,250.50"_s << QString() << 1250.5;
    QTest::newRow("too large") << u"1e308"_s << u"At most 10,000%"_s << -1.0;
}

// A refusal under a field is an alert, which a screen reader speaks as it appears.
void TestCatalog::refusalIsAnAlert()
{
    installKeyboardAccess(*qApp);
    CatalogSection *section = showSection();
    ItemFormDialog *form = openForm(section);
    form->findChild<TextField *>(u"itemNameField"_s)->setText(u"Rice"_s);
    auto *margin = form->findChild<TextField *>(u"itemMarginField"_s);
    margin->setText(u"-5"_s);
    form->findChild<BusyButton *>(u"itemSaveButton"_s)->click();
    QLabel *line = nullptr;
    for (QLabel *label : margin->findChildren<QLabel *>())
        if (label->isVisible() && label->text() == u"Enter a valid positive number"_s)
            line = label;
    QVERIFY(line);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(line);
    QCOMPARE(iface->role(), QAccessible::AlertMessage);
    QCOMPARE(iface->text(QAccessible::Name), u"Enter a valid positive number"_s);
}

void TestCatalog::keysSubmit_data()
{
    QTest::addColumn<QString>("field"); // where the key is pressed
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Ctrl+Enter in the description") << u"itemDescriptionField"_s << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+Enter in the margin") << u"itemMarginField"_s << int(Qt::ControlModifier);
    QTest::newRow("Enter in the margin") << u"itemMarginField"_s << int(Qt::NoModifier);
}

// The form is saved from the keyboard wherever the focus is, and the button says how.
void TestCatalog::keysSubmit()
{
    QFETCH(QString, field);
    QFETCH(int, modifiers);
    CatalogSection *section = showSection();
    ItemFormDialog *form = openForm(section);
    auto *save = form->findChild<BusyButton *>(u"itemSaveButton"_s);
    QCOMPARE(save->toolTip(), u"Add (Ctrl+Enter)"_s);
    QCOMPARE(save->accessibleDescription(), u"Ctrl+Enter"_s);
    form->findChild<TextField *>(u"itemNameField"_s)->setText(u"Rice"_s);
    QWidget *target = form->findChild<QWidget *>(field);
    QVERIFY(target);
    if (auto *text = qobject_cast<TextField *>(target))
        target = text->lineEdit();
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    QTest::keyClick(target, Qt::Key_Return, Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(!StockUi::topLevel<ItemFormDialog>(u"itemFormDialog"_s));
    QTRY_COMPARE(section->model()->rowCount(), 1);
}

void TestCatalog::marginValidation()
{
    QFETCH(QString, margin);
    QFETCH(QString, error);
    QFETCH(double, stored);

    CatalogSection *section = showSection();
    ItemFormDialog *form = openForm(section);
    QCOMPARE(form->windowTitle(), u"Add Item to Catalog"_s);
    form->findChild<TextField *>(u"itemNameField"_s)->setText(u"  Rice  "_s);
    form->findChild<TextField *>(u"itemMarginField"_s)->setText(margin);
    form->findChild<BusyButton *>(u"itemSaveButton"_s)->click();
    if (!error.isEmpty()) {
        QCOMPARE(form->findChild<TextField *>(u"itemMarginField"_s)->error(), error);
        QVERIFY(form->isVisible());
        return;
    }
    QTRY_VERIFY(!StockUi::topLevel<ItemFormDialog>(u"itemFormDialog"_s));
    QTRY_COMPARE(section->model()->rowCount(), 1);
    const Item item = Providers::catalog().items().first();
    QCOMPARE(item.name, u"Rice"_s);
    QCOMPARE(item.unit, u"Nos"_s);
    QCOMPARE(item.profitMargin, stored);
}

// The item's own lead and cover days for the suggested purchases: whole days or empty (the
// setting), kept through an edit.
void TestCatalog::orderingDaysOverride()
{
    TempStore::sync([] { StockFixture::item(u"Milk"_s); });
    CatalogSection *section = showSection();
    QTRY_COMPARE(section->model()->rowCount(), 1);
    ItemFormDialog *form = openForm(section, 0);
    auto *lead = form->findChild<TextField *>(u"itemLeadDaysField"_s);
    auto *cover = form->findChild<TextField *>(u"itemCoverDaysField"_s);
    QCOMPARE(lead->text(), QString());
    lead->setText(u"2.5"_s);
    form->findChild<BusyButton *>(u"itemSaveButton"_s)->click();
    QCOMPARE(lead->error(), u"Whole days, 0 to 3650"_s);
    lead->setText(u" 3 "_s);
    cover->setText(QString());
    form->findChild<BusyButton *>(u"itemSaveButton"_s)->click();
    QTRY_VERIFY(!StockUi::topLevel<ItemFormDialog>(u"itemFormDialog"_s));
    QTRY_COMPARE(Providers::catalog().items().first().leadDays, std::optional<int>(3));
    QCOMPARE(Providers::catalog().items().first().coverDays, std::nullopt);
    form = openForm(section, 0);
    QCOMPARE(form->findChild<TextField *>(u"itemLeadDaysField"_s)->text(), u"3"_s);
}

void TestCatalog::unknownUnitIsKept()
{
    TempStore::sync([] { StockFixture::item(u"Eggs"_s, u"tray"_s, 4.0); });
    CatalogSection *section = showSection();
    QTRY_COMPARE(section->model()->rowCount(), 1);
    ItemFormDialog *form = openForm(section, 0);
    QCOMPARE(form->windowTitle(), u"Edit Item"_s);
    QCOMPARE(form->findChild<QComboBox *>(u"itemUnitField"_s)->currentText(), u"Nos"_s);
    QCOMPARE(form->findChild<TextField *>(u"itemMarginField"_s)->text(), u"4.0"_s);
    form->findChild<TextField *>(u"itemNameField"_s)->setText(u"Eggs (brown)"_s);
    form->findChild<BusyButton *>(u"itemSaveButton"_s)->click();
    QTRY_VERIFY(!StockUi::topLevel<ItemFormDialog>(u"itemFormDialog"_s));
    QTRY_COMPARE(Providers::catalog().items().first().name, u"Eggs (brown)"_s);
    QCOMPARE(Providers::catalog().items().first().unit, u"tray"_s);
}

void TestCatalog::duplicateNameShowsErrorAndStaysUsable()
{
    TempStore::sync([] { StockFixture::item(u"Rice"_s); });
    CatalogSection *section = showSection();
    QTRY_COMPARE(section->model()->rowCount(), 1);
    ItemFormDialog *form = openForm(section);
    auto *name = form->findChild<TextField *>(u"itemNameField"_s);
    auto *save = form->findChild<BusyButton *>(u"itemSaveButton"_s);
    name->setText(u"Rice"_s);
    save->click();
    QTRY_VERIFY(currentMessage(form).startsWith(u"Error: "_s));
    QVERIFY(currentMessage(form).contains(u"UNIQUE"_s));
    QVERIFY(form->isVisible());
    QVERIFY(!save->isBusy());
    QCOMPARE(name->text(), u"Rice"_s);
    // A refused insert must not spoil the next one.
    name->setText(u"Brown Rice"_s);
    save->click();
    QTRY_VERIFY(!StockUi::topLevel<ItemFormDialog>(u"itemFormDialog"_s));
    QTRY_COMPARE(section->model()->rowCount(), 2);
}

void TestCatalog::csvImportDialog()
{
    TempStore::sync([] { StockFixture::item(u"Rice"_s); });
    CatalogSection *section = showSection();
    QTRY_COMPARE(section->model()->rowCount(), 1);
    section->findChild<QPushButton *>(u"importCsvButton"_s)->click();
    CsvImportDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = StockUi::topLevel<CsvImportDialog>(u"csvImportDialog"_s)));
    auto *importButton = dialog->findChild<BusyButton *>(u"csvImportButton"_s);
    QVERIFY(!importButton->isVisible());
    QCOMPARE(dialog->findChild<QLabel *>(u"csvHint"_s)->text(), u"Pick a CSV file to preview items before importing."_s);

    const QString path = writeFile(u"items.csv"_s,
                                   "name,description,unit,profit_margin\r\nRice,dup,kg,1\r\nSalt,fine,KG,2\r\n,"
                                   "nameless,g,1\r\n\"Tomato, Fresh\",red,kg,8\r\n");
    QCoro::waitFor(dialog->loadFile(path));
    auto *preview = dialog->findChild<QTableView *>(u"csvPreviewTable"_s);
    QAbstractItemModelTester tester(preview->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(dialog->findChild<QLabel *>(u"csvPreviewLine"_s)->text(), u"Preview: 3 item(s) to import"_s);
    QCOMPARE(dialog->findChild<QLabel *>(u"csvWarningCount"_s)->text(), u"2 warning(s)"_s);
    QCOMPARE(dialog->findChild<QLabel *>(u"csvFileName"_s)->text(), u"items.csv"_s);
    QCOMPARE(preview->model()->index(2, CsvPreviewModel::Name).data().toString(), u"(empty)"_s);
    QCOMPARE(preview->model()->index(1, CsvPreviewModel::Status).data(Qt::ToolTipRole).toString().left(20),
             u"Unknown unit \"KG\" — "_s);
    QCOMPARE(importButton->text(), u"Import 3 Items"_s);
    importButton->click();
    QTRY_VERIFY(!importButton->isVisible());
    QCOMPARE(dialog->findChild<QLabel *>(u"csvResult"_s)->text(),
             u"Import complete — 2 added, 1 skipped (duplicates)."_s);
    QTRY_COMPARE(shownNames(section), (QStringList{u"Rice"_s, u"Salt"_s, u"Tomato, Fresh"_s}));
}

void TestCatalog::csvImportRefusesBadFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QByteArray() << u"The file is empty."_s;
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << u"The file is not a text file."_s;
    QTest::newRow("not utf-8") << QByteArray("Caf\xE9,au lait\n")
                               << u"The file is not UTF-8 text. Save it as CSV (UTF-8) and pick it again."_s;
}

void TestCatalog::csvImportRefusesBadFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    window_ = std::make_unique<QWidget>();
    window_->show();
    auto *dialog = new CsvImportDialog(window_.get());
    dialog->open();
    QCoro::waitFor(dialog->loadFile(writeFile(u"bad.csv"_s, bytes)));
    QCOMPARE(dialog->findChild<QLabel *>(u"csvHint"_s)->text(), message);
    QVERIFY(!dialog->findChild<BusyButton *>(u"csvImportButton"_s)->isVisible());
    QCoro::waitFor(dialog->loadFile(fixture_.store().dirPath() + u"/missing.csv"_s));
    QVERIFY(dialog->findChild<QLabel *>(u"csvHint"_s)->text().startsWith(u"The file could not be read: "_s));
}

// A large file is read off the window's thread: the window's timers keep firing, the preview
// fills at the end, and Cancel leaves the dialog showing the file picked before.
void TestCatalog::csvReadKeepsWindowTurningAndCancels()
{
    constexpr int lineCount = 100000;
    QByteArray big = "name,description,unit,profit_margin\n";
    big.reserve(lineCount * 40);
    for (int i = 1; i < lineCount; ++i)
        big += "Item " + QByteArray::number(i) + ",\"Loose, by weight\",kg," + QByteArray::number(i % 40) + "\n";
    const QString bigPath = writeFile(u"big.csv"_s, big);
    const QString smallPath = writeFile(u"small.csv"_s, "Rice,white,kg,5\nSalt,,g,2\n");
    window_ = std::make_unique<QWidget>();
    window_->resize(1100, 700);
    window_->show();
    auto *dialog = new CsvImportDialog(window_.get());
    dialog->open();
    auto *body = dialog->findChild<QStackedWidget *>();
    auto *previewLine = dialog->findChild<QLabel *>(u"csvPreviewLine"_s);
    auto *fileName = dialog->findChild<QLabel *>(u"csvFileName"_s);
    auto *importButton = dialog->findChild<BusyButton *>(u"csvImportButton"_s);
    auto *cancel = dialog->findChild<QPushButton *>(u"csvCancelReadButton"_s);
    auto *choose = dialog->findChild<QPushButton *>(u"chooseCsvButton"_s);
    QCoro::waitFor(dialog->loadFile(smallPath));
    QCOMPARE(previewLine->text(), u"Preview: 2 item(s) to import"_s);

    // Cancelled: as it was.
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] { ticks += dialog->isReading() ? 1 : 0; });
    timer.start(5);
    auto reading = dialog->loadFile(bigPath);
    QVERIFY(dialog->isReading());
    QVERIFY(cancel->isVisible());
    QVERIFY(!choose->isEnabled());
    QVERIFY(!importButton->isVisible());
    QCOMPARE(dialog->findChild<QProgressBar *>(u"csvReadingProgress"_s)->accessibleName(), u"Reading the file"_s);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isReading(), 10000);
    QVERIFY(previewLine->isVisible());
    QCOMPARE(previewLine->text(), u"Preview: 2 item(s) to import"_s);
    QCOMPARE(fileName->text(), u"small.csv"_s);
    QCOMPARE(importButton->text(), u"Import 2 Items"_s);
    QVERIFY(importButton->isVisible());
    QVERIFY(choose->isEnabled());

    // Read to the end while the window's timer keeps firing.
    ticks = 0;
    auto full = dialog->loadFile(bigPath);
    QVERIFY(dialog->isReading());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isReading(), 60000);
    QVERIFY2(ticks > 0, "the window's timer did not fire during the read");
    QCOMPARE(body->currentWidget(), previewLine->parentWidget());
    // The count is grouped in threes, as every count shown.
    QCOMPARE(previewLine->text(), u"Preview: %1 item(s) to import"_s.arg(formatCount(lineCount - 1)));
    auto *preview = dialog->findChild<QTableView *>(u"csvPreviewTable"_s);
    QCOMPARE(preview->model()->rowCount(), lineCount - 1);
    QCOMPARE(preview->model()->index(lineCount - 2, CsvPreviewModel::Name).data().toString(),
             u"Item %1"_s.arg(lineCount - 1));
    QCOMPARE(fileName->text(), u"big.csv"_s);
    // The preview stays quick at the far end of the rows.
    QElapsedTimer scrolled;
    scrolled.start();
    preview->scrollToBottom();
    preview->viewport()->repaint();
    QVERIFY2(scrolled.elapsed() < 2000, qPrintable(QString::number(scrolled.elapsed())));
}

// A failed import keeps the preview and the button's text and icon, and says why.
void TestCatalog::failedImportKeepsButtonAndRows()
{
    QByteArray bytes;
    const QByteArray description(400, 'x');
    for (int i = 0; i < 400; ++i)
        bytes += "Item " + QByteArray::number(i) + "," + description + ",kg,5\n";
    const QString path = writeFile(u"full.csv"_s, bytes);
    window_ = std::make_unique<QWidget>();
    window_->show();
    auto *dialog = new CsvImportDialog(window_.get());
    dialog->open();
    QCoro::waitFor(dialog->loadFile(path));
    auto *importButton = dialog->findChild<BusyButton *>(u"csvImportButton"_s);
    QCOMPARE(importButton->text(), u"Import 400 Items"_s);
    TempStore::sync([] {
        const int pages = TempStore::db().scalar(u"PRAGMA page_count"_s).toInt();
        TempStore::db().execute(u"PRAGMA max_page_count = "_s + QString::number(pages + 8));
    });
    importButton->click();
    auto *progressLine = dialog->findChild<QLabel *>(u"csvProgressLine"_s);
    QTRY_VERIFY_WITH_TIMEOUT(progressLine->text().startsWith(u"Import failed: "_s), 10000);
    QTRY_VERIFY(importButton->isEnabled());
    QCOMPARE(importButton->text(), u"Import 400 Items"_s);
    QVERIFY(!importButton->icon().isNull());
    QCOMPARE(dialog->findChild<QLabel *>(u"csvPreviewLine"_s)->text(), u"Preview: 400 item(s) to import"_s);
    TempStore::sync([] { TempStore::db().execute(u"PRAGMA max_page_count = 1073741823"_s); });
}

QTEST_MAIN(TestCatalog)
#include "tst_catalog.moc"
