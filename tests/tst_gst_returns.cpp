// The GST returns of a month: the tax summary of a month worked by hand, on paper and in its
// figures, and the dialog that writes the GSTR-1 files, reached from the dashboard.
#include "models/gstr1.h"
#include "providers/auth_provider.h"
#include "providers/gst_provider.h"
#include "providers/providers.h"
#include "sections/dashboard/dashboard_section.h"
#include "sections/dashboard/gst_returns_dialog.h"
#include "services/gst_return_service.h"
#include "support/section_fixture.h"
#include "support/stock_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroFuture>

using namespace Qt::StringLiterals;

namespace {

const QDate December(2026, 12, 1);

void business(const QString &registration)
{
    TempStore::db().rawInsert(u"INSERT INTO business (id, name, phone, address, authorized_signatory_id, "
                              "gst_registration, gstin, state) VALUES (1, 'Sunrise Store', '98450', 'MG Road', 1, ?, "
                              "'29AAGCS4821K1Z0', '29')"_s,
                              {registration});
}

void sale(const QString &receipt, const QString &date, qint64 item, double qty, double rate, qint64 taxable, int rateBp,
          qint64 cgst, qint64 sgst, qint64 igst, qint64 roundOff, const QVariant &gstin = {})
{
    TempStore::db().rawInsert(
        u"INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used, sale_date, "
        "receipt_number, transaction_id, sold_by, created_at, taxable_paise, tax_rate_bp, cgst_paise, sgst_paise, "
        "igst_paise, amount_paise, round_off_paise, hsn, buyer_gstin, place_of_supply) "
        "VALUES (?, ?, ?, 1, 0, ?, ?, ?, 1, 't', ?, ?, ?, ?, ?, ?, ?, '0902', ?, ?)"_s,
        {item, qty, rate, date, receipt, receipt, taxable, rateBp, cgst, sgst, igst, taxable + cgst + sgst + igst,
         roundOff, gstin, gstin.isNull() ? u"29"_s : u"27"_s});
}

qint64 lot(qint64 item, double qty, double price, const QString &date, const QVariant &rateBp, const QVariant &gst)
{
    const qint64 id = StockFixture::purchase(item, qty, price, date);
    TempStore::db().rawInsert(u"UPDATE purchases SET gst_rate_bp = ?, gst_paise = ? WHERE id = ?"_s, {rateBp, gst, id});
    return id;
}

// December 2026, worked by hand. Sales: 2 × ₹100.00 at 5 % within the state (tax 10.00, CGST and
// SGST 5.00 each); 3 × ₹50.00 at 18 % to a registered buyer of Maharashtra (IGST 27.00); 1 ×
// ₹33.33 at 18 % within the state (tax round(5.9994) = 6.00, 3.00 each; round-off +0.67). A
// sale of November is no part of it. Purchases: 4 × ₹25.00 at 18 % (18.00), one of them sent
// back on the 15th (−25.00, −4.50), 1 × ₹10.01 at 18 % (round(1.8018) = 1.80), 2 × ₹50.00 with
// ₹12.01 of GST entered as an amount (CGST 6.01, SGST 6.00), one lot without GST and one of
// November with its return.
// Output: IGST 27.00, CGST 8.00, SGST 8.00. Input at 18 %: 85.01, tax 15.30, 7.65 each; in all
// CGST 13.66, SGST 13.65. CGST credit pays CGST 8.00 and 5.66 of the IGST; SGST credit pays SGST
// 8.00 and 5.65 of the IGST: 27.00 − 5.66 − 5.65 = 15.69 IGST to pay, nothing carried.
void handWorkedMonth()
{
    TempStore::sync([] {
        business(u"regular"_s);
        const qint64 tea = StockFixture::item(u"Tea Leaves"_s);
        const qint64 soap = StockFixture::item(u"Bath Soap"_s);
        sale(u"R-1"_s, u"2026-12-03"_s, tea, 2, 100.0, 20000, 500, 500, 500, 0, 0);
        sale(u"R-2"_s, u"2026-12-10"_s, soap, 3, 50.0, 15000, 1800, 0, 0, 2700, 0, u"27AAPFU0939F1ZV"_s);
        sale(u"R-3"_s, u"2026-12-20"_s, soap, 1, 33.33, 3333, 1800, 300, 300, 0, 67);
        sale(u"R-0"_s, u"2026-11-30"_s, soap, 1, 100.0, 10000, 1800, 900, 900, 0, 0);
        const qint64 returnedLot = lot(soap, 4, 25.0, u"2026-12-05"_s, 1800, {});
        StockFixture::returnRow(returnedLot, soap, 1, u"2026-12-15"_s);
        lot(soap, 1, 10.01, u"2026-12-06"_s, 1800, {});
        lot(tea, 2, 50.0, u"2026-12-07"_s, {}, 1201);
        lot(tea, 5, 10.0, u"2026-12-08"_s, {}, {});
        const qint64 november = lot(tea, 10, 80.0, u"2026-11-30"_s, 500, {});
        StockFixture::returnRow(november, tea, 2, u"2026-11-30"_s);
    });
}

QString writeDocument(const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR));
    const QString path = QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR) + u'/' + name + u".pdf"_s;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A line without its blanks: the rate's narrow space before "%" is not always read back.
QString squeezed(QString line)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    return line.remove(blanks);
}

// The document's lines as pdftotext lays them out, without their blanks.
QStringList pdfLines(const QString &path)
{
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, u"-enc"_s, u"UTF-8"_s, path, u"-"_s});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qFatal("pdftotext failed");
    QStringList out;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        out.append(squeezed(line));
    return out;
}

} // namespace

class TstGstReturns : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        fixture_.setUp();
        TempStore::addUser(u"owner"_s, u"admin"_s);
        TempStore::addUser(u"counter"_s, u"shop_operator"_s);
    }

    void cleanup()
    {
        std::unique_ptr<QWidget> none;
        fixture_.tearDown(none);
    }

    void taxSummaryOfAHandWorkedMonth()
    {
        handWorkedMonth();
        const GstTaxSummary s = TempStore::sync([] { return GstReturnService::instance().taxSummary(December); });
        QCOMPARE(s.output.size(), 2);
        QCOMPARE(s.output.at(0).taxRateBp, 500);
        QCOMPARE(s.output.at(0).taxablePaise, 20000);
        QCOMPARE(s.output.at(1).taxablePaise, 18333);
        QCOMPARE(s.output.at(1).igstPaise, 2700);
        QCOMPARE(s.output.at(1).cgstPaise, 300);
        QCOMPARE(s.input.size(), 2);
        QCOMPARE(s.input.at(0).taxRateBp, -1);
        QCOMPARE(s.input.at(0).taxablePaise, 10000);
        QCOMPARE(s.input.at(0).cgstPaise, 601);
        QCOMPARE(s.input.at(0).sgstPaise, 600);
        QCOMPARE(s.input.at(1).taxRateBp, 1800);
        QCOMPARE(s.input.at(1).taxablePaise, 8501);
        QCOMPARE(s.input.at(1).cgstPaise, 765);
        QCOMPARE(s.input.at(1).sgstPaise, 765);
        const GstSetOff setOff = setOffInputTax(s.outputTotal(), s.inputTotal());
        QCOMPARE(setOff.igstPayable, 1569);
        QCOMPARE(setOff.payable(), 1569);
        QCOMPARE(setOff.carried(), 0);

        QVERIFY(QCoro::waitFor(Providers::auth().login(u"owner"_s, u"secret1"_s)));
        const QByteArray pdf = Providers::gst().taxSummaryPdf(December).result();
        const QStringList lines = pdfLines(writeDocument(u"gst-tax-summary"_s, pdf));
        for (const QString &expected :
             {u"Sunrise Store GST Tax Summary — December 2026"_s, u"5 % 200.00 5.00 5.00 0.00 10.00"_s,
              u"18 % 183.33 3.00 3.00 27.00 33.00"_s, u"TOTAL 383.33 8.00 8.00 27.00 43.00"_s,
              u"Not given 100.00 6.01 6.00 0.00 12.01"_s, u"18 % 85.01 7.65 7.65 0.00 15.30"_s,
              u"TOTAL 185.01 13.66 13.65 0.00 27.31"_s, u"Difference 27.00 - 5.66 - 5.65 15.69"_s,
              u"To pay in cash 15.69 0.00 0.00 15.69"_s, u"Credit carried forward 0.00 0.00 0.00 0.00"_s,
              u"GST to pay: ₹15.69"_s})
            QVERIFY2(lines.contains(squeezed(expected)), qPrintable(expected + u"\n"_s + lines.join(u'\n')));
    }

    // Credit larger than the tax: nothing to pay, and CGST credit never pays SGST.
    void setOffKeepsEachCreditToItsTaxes()
    {
        const GstSetOff s = setOffInputTax({0, 0, 1000, 200, 0}, {0, 0, 300, 900, 100});
        // CGST 10.00, SGST 2.00 due. IGST credit 1.00 pays CGST, CGST credit 3.00 more of it: 6.00
        // left to pay though SGST credit 9.00 pays SGST 2.00 and 7.00 of it is carried.
        QCOMPARE(s.cgstPayable, 1000 - 100 - 300);
        QCOMPARE(s.sgstPayable, 0);
        QCOMPARE(s.sgstCarried, 700);
        QCOMPARE(s.cgstCarried, 0);
        QCOMPARE(s.igstCarried, 0);
    }

    void onlyAnAdminExports()
    {
        handWorkedMonth();
        QVERIFY(QCoro::waitFor(Providers::auth().login(u"counter"_s, u"secret1"_s)));
        QTemporaryDir out;
        QVERIFY_THROWS_EXCEPTION(StoreError, Providers::gst().exportGstr1(December, out.filePath(u"x"_s)).result());
        QVERIFY(!QDir(out.filePath(u"x"_s)).exists());
    }

    // From the dashboard's "GST" to the files of December in a folder of their own.
    void dialogWritesTheMonthsFiles()
    {
        handWorkedMonth();
        QVERIFY(QCoro::waitFor(Providers::auth().login(u"owner"_s, u"secret1"_s)));
        DashboardSection dashboard;
        dashboard.show();
        auto *button = dashboard.findChild<QPushButton *>(u"gstReturnsButton"_s);
        QVERIFY(button);
        QCOMPARE(button->accessibleName(), u"GST returns"_s);
        dashboard.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dashboard));
        QTest::keySequence(&dashboard, QKeySequence(Qt::CTRL | Qt::Key_G));
        GstReturnsDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = dashboard.findChild<GstReturnsDialog *>()) != nullptr);
        auto *exportButton = dialog->findChild<QPushButton *>(u"gstExportButton"_s);
        QTRY_VERIFY(exportButton->isEnabled());
        auto *month = dialog->findChild<QComboBox *>(u"gstMonth"_s);
        QCOMPARE(month->accessibleName(), u"Month"_s);
        month->setCurrentIndex(month->findData(December));
        QTemporaryDir out;
        QCoro::waitFor(dialog->exportTo(out.path()));
        const QDir folder(out.filePath(u"GSTR-1 2026-12"_s));
        QCOMPARE(folder.entryList(QDir::Files, QDir::Name),
                 (QStringList{u"b2b.csv"_s, u"b2cl.csv"_s, u"b2cs.csv"_s, u"cdnr.csv"_s, u"cdnur.csv"_s, u"doc.csv"_s,
                              u"hsn_b2b.csv"_s, u"hsn_b2c.csv"_s}));
        QFile b2b(folder.filePath(u"b2b.csv"_s));
        QVERIFY(b2b.open(QIODevice::ReadOnly));
        QVERIFY(b2b.readAll().contains(
            "27AAPFU0939F1ZV,,R-2,10-Dec-2026,177.00,27-Maharashtra,N,,Regular B2B,,18,150.00,"));
        QVERIFY(dialog->findChild<QLabel *>(u"gstStatus"_s)->text().startsWith(u"GSTR-1 of December 2026: 8 files"_s));
        dialog->reject();
    }

    void aShopNotRegularIsToldSo()
    {
        TempStore::sync([] { business(u"composition"_s); });
        QVERIFY(QCoro::waitFor(Providers::auth().login(u"owner"_s, u"secret1"_s)));
        auto *dialog = new GstReturnsDialog(nullptr);
        dialog->show();
        auto *status = dialog->findChild<QLabel *>(u"gstStatus"_s);
        QTRY_VERIFY(status->text().contains(u"\"Composition\""_s));
        QVERIFY(!dialog->findChild<QPushButton *>(u"gstExportButton"_s)->isEnabled());
        QVERIFY(!dialog->findChild<QPushButton *>(u"gstPrintSummaryButton"_s)->isEnabled());
        delete dialog;
    }

private:
    SectionFixture fixture_;
};

QTEST_MAIN(TstGstReturns)
#include "tst_gst_returns.moc"
