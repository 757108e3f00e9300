#include "models/barcode.h"
#include "providers/catalog_provider.h"
#include "providers/providers.h"
#include "sections/catalog/catalog_section.h"
#include "sections/catalog/item_form_dialog.h"
#include "sections/sales/sale_cart_model.h"
#include "sections/sales/sale_form_dialog.h"
#include "services/catalog_service.h"
#include "support/let_run.h"
#include "support/section_fixture.h"
#include "support/stock_fixture.h"
#include "support/stock_ui.h"
#include "support/wait_or_end.h"
#include "theme/app_theme.h"
#include "widgets/label_print_dialog.h"
#include "widgets/pdf_preview_dialog.h"
#include "widgets/text_field.h"

#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPdfDocument>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

class TstItemCodesView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        AppTheme::apply(*qApp, false);
        QDir().mkpath(QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR));
    }
    void init()
    {
        fixture_.setUp();
        StockUi::signIn(u"admin"_s, u"admin"_s);
    }
    void cleanup() { fixture_.tearDown(window_); }

    // Ten items without a code and one with: all selected by the keyboard, Make Code gives the
    // ten in-store codes; Print Labels makes a sheet of 65 of them.
    void codesAndLabelsFromTheItemMaster()
    {
        TempStore::sync([] {
            auto &catalog = CatalogService::instance();
            for (int i = 0; i < 10; ++i)
                catalog.createItem({u"Pickle %1"_s.arg(i), {}, u"Nos"_s, 10, {}, {}, {}});
            catalog.createItem({u"Tea"_s, {}, u"Nos"_s, 10, u"8901234567890"_s, {}, {}});
        });
        letRun(Providers::catalog().load());
        waitOrEnd([] { return Providers::catalog().isLoaded(); }, 10000, "catalog loaded");
        auto section = std::make_unique<CatalogSection>();
        section->resize(1200, 800);
        section->show();
        QApplication::setActiveWindow(section.get());
        auto *table = section->findChild<QTableView *>(u"catalogTable"_s);
        QTRY_COMPARE(table->model()->rowCount(), 11);
        table->setFocus();
        QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(section.get(), Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(std::all_of(Providers::catalog().items().cbegin(), Providers::catalog().items().cend(),
                                [](const Item &item) { return !item.code.isEmpty(); }));
        QSet<QString> codes;
        for (const Item &item : Providers::catalog().items()) {
            QCOMPARE(barcodeError(item.code), QString());
            codes.insert(item.code);
        }
        QCOMPARE(codes.size(), 11);
        QVERIFY(codes.contains(u"8901234567890"_s));

        table->setFocus();
        QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(section.get(), Qt::Key_P, Qt::ControlModifier);
        LabelPrintDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = StockUi::topLevel<LabelPrintDialog>(u"labelPrintDialog"_s)));
        QApplication::setActiveWindow(dialog);
        auto *counts = dialog->findChild<QTableWidget *>(u"labelCountsTable"_s);
        QCOMPARE(counts->rowCount(), 11);
        qobject_cast<QSpinBox *>(counts->cellWidget(0, 1))->setValue(55);
        auto *paper = dialog->findChild<QComboBox *>(u"labelPaperField"_s);
        paper->setCurrentIndex(paper->findData(u"a4-65"_s));
        QCOMPARE(dialog->dpi(), 300);
        QTest::keyClick(dialog, Qt::Key_Return, Qt::ControlModifier);
        PdfPreviewDialog *preview = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (preview = StockUi::topLevel<PdfPreviewDialog>(u"labelPreview"_s)) && preview->isReady(), 10000);
        QCOMPARE(preview->document()->pageCount(), 1);
        QVERIFY(preview->button(PdfPreviewDialog::Print));
        QVERIFY(preview->button(PdfPreviewDialog::SavePdf));
        QFile out(QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR "/labels-item-master-65.pdf"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(preview->pdf());
        window_ = std::move(section);
    }

    // The item form refuses a wrong check digit, and lists, adds and removes further codes.
    void itemFormCodes()
    {
        const Item tea = TempStore::sync([] {
            return CatalogService::instance().createItem({u"Tea"_s, {}, u"Nos"_s, 10, {}, {}, {}});
        });
        letRun(Providers::catalog().load());
        waitOrEnd([] { return Providers::catalog().isLoaded(); }, 10000, "catalog loaded");
        window_ = std::make_unique<QWidget>();
        window_->resize(1000, 900);
        window_->show();
        auto *form = new ItemFormDialog(window_.get(), tea);
        form->open();
        QApplication::setActiveWindow(form);
        auto *code = form->findChild<TextField *>(u"itemCodeField"_s);
        code->lineEdit()->setText(u"8901234567891"_s);
        QTest::keyClick(form, Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(code->error(), u"8901234567891 is not a valid barcode: check digit"_s);

        auto *newCode = form->findChild<TextField *>(u"newItemCodeField"_s);
        auto *pack = form->findChild<TextField *>(u"packQtyField"_s);
        newCode->lineEdit()->setText(u"8901234500026"_s);
        pack->lineEdit()->setText(u"12"_s);
        form->findChild<QPushButton *>(u"addItemCodeButton"_s)->click();
        auto *list = form->findChild<QListWidget *>(u"itemCodesList"_s);
        QTRY_COMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), u"8901234500026 → box of 12"_s);
        list->setCurrentRow(0);
        form->findChild<QPushButton *>(u"removeItemCodeButton"_s)->click();
        QTRY_COMPARE(list->count(), 0);

        code->lineEdit()->clear();
        form->findChild<QPushButton *>(u"makeCodeButton"_s)->click();
        QTRY_COMPARE(code->text(), inStoreCode(1));
    }

    // At the till a pack code adds its pack, a weighed code its weight, and a wrong check digit is
    // refused with why.
    void tillTakesPackAndWeighedQuantities()
    {
        TempStore::sync([] {
            auto &catalog = CatalogService::instance();
            const Item tea = catalog.createItem({u"Tea"_s, {}, u"Nos"_s, 10, u"TEA-1"_s, {}, {}});
            catalog.addItemCode(tea.id, u"8901234500026"_s, 12);
            StockFixture::purchase(tea.id, 50, 20.0);
            const Item rice = catalog.createItem({u"Rice"_s, {}, u"kg"_s, 12.5, u"00042"_s, {}, {}});
            StockFixture::purchase(rice.id, 25, 40.0);
            catalog.setWeighedPattern(u"2 IIIII WWWWW C"_s);
        });
        letRun(Providers::catalog().load());
        waitOrEnd([] { return Providers::catalog().isLoaded(); }, 10000, "catalog loaded");
        window_ = std::make_unique<QWidget>();
        window_->resize(1200, 900);
        window_->show();
        auto *form = new SaleFormDialog(window_.get());
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->open();
        QApplication::setActiveWindow(form);
        auto *picker = form->findChild<QComboBox *>(u"saleItemPicker"_s);
        auto *error = form->findChild<QLabel *>(u"scanError"_s);
        picker->completer()->setCompletionMode(QCompleter::InlineCompletion);
        const auto scan = [&](const QString &code) {
            picker->lineEdit()->setFocus();
            QTest::keyClicks(picker->lineEdit(), code);
            QTest::keyClick(picker->lineEdit(), Qt::Key_Return);
        };
        scan(u"8901234500026"_s);
        QTRY_COMPARE_WITH_TIMEOUT(form->cart()->rowCount(), 1, 10000);
        QCOMPARE(form->cart()->lines().at(0).quantityText, u"12"_s);
        scan(u"200042012508"_s); // 1,250 g of rice
        QTRY_COMPARE_WITH_TIMEOUT(form->cart()->rowCount(), 2, 10000);
        QCOMPARE(form->cart()->lines().at(1).item.name, u"Rice"_s);
        QCOMPARE(form->cart()->lines().at(1).quantityText, u"1.25"_s);
        scan(u"200042000505"_s); // 50 g more
        QTRY_COMPARE(form->cart()->lines().at(1).quantityText, u"1.30"_s);
        scan(u"8901234567891"_s);
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), u"8901234567891 is not a valid barcode: check digit"_s);
        QCOMPARE(form->cart()->rowCount(), 2);
    }

private:
    SectionFixture fixture_;
    std::unique_ptr<QWidget> window_;
};

QTEST_MAIN(TstItemCodesView)
#include "tst_item_codes_view.moc"
