#include "sections/catalog/item_form_dialog.h"
#include "sections/customers/customers_section.h"
#include "sections/settings/business_setup_dialog.h"
#include "services/business_service.h"
#include "services/buyer_service.h"
#include "services/catalog_service.h"
#include "support/shell_harness.h"
#include "widgets/busy_button.h"
#include "widgets/text_field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

template <typename T> T *child(QWidget *dialog, const QString &name)
{
    return dialog->findChild<T *>(name);
}

// Picks a drop-down's entry from the keyboard, as a user would.
void pick(QComboBox *box, const QString &text)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < box->count() && box->currentText() != text; ++i)
        QTest::keyClick(box, Qt::Key_Down);
}

} // namespace

class TestGstForms : public QObject
{
    Q_OBJECT

private slots:
    void businessRegistersForGst()
    {
        ShellHarness h;
        h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
        QVERIFY(h.signIn(u"boss"_s));
        auto *dialog = new BusinessSetupDialog(h.shell());
        dialog->open();
        QTRY_VERIFY(!dialog->isLoading());
        const auto fields = dialog->findChildren<TextField *>();
        for (TextField *f : fields) {
            if (f->label() == u"Business / Shop Name *")
                f->setText(u"Asha Stores"_s);
            if (f->label() == u"Phone Number *")
                f->setText(u"98450"_s);
        }
        child<QPlainTextEdit>(dialog, u"addressEdit"_s)->setPlainText(u"MG Road"_s);
        child<QComboBox>(dialog, u"signatoryCombo"_s)->setCurrentIndex(0);
        auto *registration = child<QComboBox>(dialog, u"gstRegistrationCombo"_s);
        auto *gstin = child<TextField>(dialog, u"gstinField"_s);
        auto *state = child<QComboBox>(dialog, u"shopStateCombo"_s);
        auto *round = child<QCheckBox>(dialog, u"roundToRupeeCheck"_s);
        QCOMPARE(registration->currentText(), u"Not registered"_s);
        QVERIFY(!gstin->isEnabled());
        QVERIFY(!round->isChecked());

        pick(registration, u"Regular"_s);
        QCOMPARE(registration->currentText(), u"Regular"_s);
        QVERIFY(gstin->isEnabled());
        QVERIFY(!state->isEnabled());
        QVERIFY(round->isChecked()); // on when registered
        auto *save = child<BusyButton>(dialog, u"saveBusinessButton"_s);
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(gstin->error(), u"A shop registered for GST needs its GSTIN"_s);
        gstin->lineEdit()->setFocus();
        QTest::keyClicks(gstin->lineEdit(), u"29aagcb7383j1z5"_s);
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(gstin->error(),
                 u"The last character of this GSTIN does not match the others; check it for a typing mistake"_s);
        QTest::keyClick(gstin->lineEdit(), Qt::Key_Backspace);
        QTest::keyClick(gstin->lineEdit(), Qt::Key_4);
        QCOMPARE(state->currentData().toString(), u"29"_s); // from the GSTIN
        auto *limit = child<TextField>(dialog, u"discountLimitField"_s);
        QCOMPARE(limit->text(), u"5"_s);
        limit->setText(u"7.5"_s);
        QPointer<BusinessSetupDialog> guard(dialog);
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY(!guard || !guard->isVisible());
        const auto stored = ShellHarness::sync([] { return BusinessService::instance().getBusiness(); });
        QVERIFY(stored);
        QCOMPARE(stored->gstRegistration, GstRegistration::Regular);
        QCOMPARE(stored->gstin, u"29AAGCB7383J1Z4"_s);
        QCOMPARE(stored->state, u"29"_s);
        QVERIFY(stored->roundToRupee);
        QCOMPARE(stored->operatorDiscountLimitBp, 750);

        // Reopened, it shows what is stored.
        dialog = new BusinessSetupDialog(h.shell());
        dialog->open();
        QTRY_VERIFY(!dialog->isLoading());
        QCOMPARE(child<QComboBox>(dialog, u"gstRegistrationCombo"_s)->currentText(), u"Regular"_s);
        QCOMPARE(child<TextField>(dialog, u"gstinField"_s)->text(), u"29AAGCB7383J1Z4"_s);
        QCOMPARE(child<TextField>(dialog, u"discountLimitField"_s)->text(), u"7.50"_s);
        dialog->reject();
    }

    void itemFormKeepsPriceAndTax()
    {
        ShellHarness h;
        h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
        QVERIFY(h.signIn(u"boss"_s));
        auto *dialog = new ItemFormDialog(h.shell());
        dialog->open();
        child<TextField>(dialog, u"itemNameField"_s)->setText(u"Toor Dal"_s);
        auto *fixedPrice = child<TextField>(dialog, u"itemFixedPriceField"_s);
        QVERIFY(fixedPrice->isHidden()); // priced by margin until told
        pick(child<QComboBox>(dialog, u"itemPriceModeField"_s), u"Fixed price"_s);
        QVERIFY(!fixedPrice->isHidden());
        auto *save = child<BusyButton>(dialog, u"itemSaveButton"_s);
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(fixedPrice->error(), u"Required"_s);
        fixedPrice->setText(u"110.50"_s);
        child<TextField>(dialog, u"itemMrpField"_s)->setText(u"112"_s);
        auto *hsn = child<TextField>(dialog, u"itemHsnField"_s);
        hsn->setText(u"071"_s);
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(hsn->error(), u"An HSN code has 4, 6 or 8 digits"_s);
        hsn->setText(u"0713"_s);
        pick(child<QComboBox>(dialog, u"itemGstRateField"_s), u"5 %"_s);
        child<QCheckBox>(dialog, u"itemIncludesGstField"_s)->setChecked(true);
        QPointer<ItemFormDialog> guard(dialog);
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY(!guard || !guard->isVisible());
        const QList<Item> items = ShellHarness::sync([] { return CatalogService::instance().getItems(); });
        QCOMPARE(items.size(), 1);
        const Item &item = items.first();
        QCOMPARE(item.priceMode, PriceMode::Fixed);
        QCOMPARE(item.fixedPricePaise, std::optional<qint64>(11050));
        QCOMPARE(item.mrpPaise, std::optional<qint64>(11200));
        QCOMPARE(item.hsn, u"0713"_s);
        QCOMPARE(item.gstRateBp, 500);
        QVERIFY(item.priceIncludesGst);

        // Edited, it shows what is stored.
        dialog = new ItemFormDialog(h.shell(), item);
        dialog->open();
        QCOMPARE(child<QComboBox>(dialog, u"itemPriceModeField"_s)->currentText(), u"Fixed price"_s);
        QCOMPARE(child<TextField>(dialog, u"itemFixedPriceField"_s)->text(), u"110.50"_s);
        QCOMPARE(child<QComboBox>(dialog, u"itemGstRateField"_s)->currentText(), u"5 %"_s);
        dialog->reject();
    }

    void buyerFormKeepsGstin()
    {
        ShellHarness h;
        h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
        QVERIFY(h.signIn(u"boss"_s));
        openBuyerDialog(h.shell(), std::nullopt);
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = ShellHarness::dialog<QDialog>()) && dialog->objectName() == u"buyerDialog");
        child<TextField>(dialog, u"buyerNameField"_s)->setText(u"KUMAR TRADERS"_s);
        auto *gstin = child<TextField>(dialog, u"buyerGstinField"_s);
        gstin->setText(u"27AAPFU0939F1ZW"_s);
        auto *save = child<BusyButton>(dialog, u"buyerSaveButton"_s);
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(gstin->error(),
                 u"The last character of this GSTIN does not match the others; check it for a typing mistake"_s);
        gstin->setText(u"27aapfu0939f1zv"_s);
        QCOMPARE(child<QComboBox>(dialog, u"buyerStateCombo"_s)->currentData().toString(), u"27"_s);
        QPointer<QDialog> guard(dialog);
        QTest::keyClick(gstin->lineEdit(), Qt::Key_Return);
        QTRY_VERIFY(!guard || !guard->isVisible());
        const QList<Buyer> buyers = ShellHarness::sync([] { return BuyerService::instance().getBuyers(); });
        QCOMPARE(buyers.size(), 1);
        QCOMPARE(buyers.first().gstin, u"27AAPFU0939F1ZV"_s);
        QCOMPARE(buyers.first().state, u"27"_s);
    }
};

QTEST_MAIN(TestGstForms)
#include "tst_gst_forms.moc"
