#include "sections/catalog/item_form_dialog.h"

#include "models/barcode.h"
#include "models/item_code.h"
#include "models/name_rules.h"
#include "models/pricing.h"
#include "providers/business_provider.h"
#include "providers/auth_provider.h"
#include "providers/catalog_provider.h"
#include "providers/providers.h"
#include "models/item.h"
#include "widgets/store_call.h"
#include "widgets/busy_button.h"
#include "widgets/message_bar.h"
#include "widgets/text_field.h"
#include "widgets/submit_shortcut.h"
#include "utils/number_utils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <QHBoxLayout>

#include <cmath>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {
// Whole days from 0 to 3650; none for an empty or other text.
std::optional<int> overrideDays(const QString &text)
{
    bool ok = false;
    const int days = text.trimmed().toInt(&ok);
    return ok && days >= 0 && days <= 3650 ? std::optional<int>(days) : std::nullopt;
}
} // namespace

ItemFormDialog::ItemFormDialog(QWidget *context, std::optional<Item> item)
    : CardDialog(context, item ? u"Edit Item"_s : u"Add Item to Catalog"_s, 360),
      item_(std::move(item)),
      unit_(item_ ? item_->unit : u"Nos"_s),
      name_(new TextField(u"Item Name *"_s)),
      description_(new QPlainTextEdit),
      unitBox_(new QComboBox),
      margin_(new TextField(u"Profit Margin (%)"_s)),
      code_(new TextField(u"Code (optional)"_s)),
      leadDays_(new TextField(u"Lead time (days)"_s)),
      coverDays_(new TextField(u"Cover (days)"_s)),
      priceMode_(new QComboBox),
      fixedPrice_(new TextField(u"Fixed price (₹)"_s)),
      mrp_(new TextField(u"MRP (₹, optional)"_s)),
      hsn_(new TextField(u"HSN code (optional)"_s)),
      gstRate_(new QComboBox),
      includesGst_(new QCheckBox(u"Price includes GST"_s)),
      saveButton_(new BusyButton(item_ ? u"Update"_s : u"Add"_s))
{
    setObjectName(u"itemFormDialog"_s);
    const bool admin = Providers::auth().isAdmin();

    name_->setObjectName(u"itemNameField"_s);
    name_->setText(item_ ? item_->name : QString());
    name_->setEnabled(admin);
    body()->addWidget(name_);

    body()->addWidget(captionLabel(u"Description"_s, card()));
    description_->setObjectName(u"itemDescriptionField"_s);
    description_->setAccessibleName(u"Description"_s);
    description_->setPlainText(item_ ? item_->description : QString());
    description_->setTabChangesFocus(true);
    description_->setFixedHeight(description_->fontMetrics().lineSpacing() * 2 + 24);
    body()->addWidget(description_);

    body()->addWidget(captionLabel(u"Unit *"_s, card()));
    unitBox_->setObjectName(u"itemUnitField"_s);
    unitBox_->setAccessibleName(u"Unit *"_s);
    unitBox_->addItems(itemUnits());
    // A stored unit outside the choices shows as "Nos" but is kept unless the user picks one.
    const qsizetype known = itemUnits().indexOf(unit_);
    unitBox_->setCurrentIndex(known >= 0 ? int(known) : 0);
    connect(unitBox_, &QComboBox::activated, this, [this](int index) {
        unit_ = index >= 0 ? unitBox_->itemText(index) : u"Nos"_s;
    });
    body()->addWidget(unitBox_);

    margin_->setObjectName(u"itemMarginField"_s);
    margin_->lineEdit()->setPlaceholderText(u"0.0"_s);
    margin_->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    margin_->setText(QString::number(item_ ? item_->profitMargin : 0.0, 'f', 1));
    margin_->setEnabled(admin);
    body()->addWidget(margin_);

    // A barcode scanned into the field arrives as its digits and Enter, which saves.
    code_->setObjectName(u"itemCodeField"_s);
    code_->lineEdit()->setMaxLength(MaxItemCodeLength);
    code_->setText(item_ ? item_->code : QString());
    code_->setEnabled(admin);
    auto *codeRow = new QHBoxLayout;
    codeRow->setSpacing(8);
    codeRow->addWidget(code_, 1);
    // The shop's own EAN-13 for goods that carry no barcode.
    auto *makeCodeButton = new QPushButton(u"Make Code"_s);
    makeCodeButton->setObjectName(u"makeCodeButton"_s);
    makeCodeButton->setToolTip(u"Give the item the shop's next in-store barcode"_s);
    makeCodeButton->setEnabled(admin);
    makeCodeButton->setAutoDefault(false);
    connect(makeCodeButton, &QPushButton::clicked, this, [this] { detach(this, makeCode()); });
    codeRow->addWidget(makeCodeButton, 0, Qt::AlignVCenter);
    body()->addLayout(codeRow);

    // Further codes of a saved item, each with its pack: "8901234500029 → box of 12".
    if (item_) {
        body()->addWidget(captionLabel(u"Further codes"_s, card()));
        codes_ = new QListWidget;
        codes_->setObjectName(u"itemCodesList"_s);
        codes_->setAccessibleName(u"Further codes"_s);
        codes_->setFixedHeight(codes_->fontMetrics().lineSpacing() * 3 + 12);
        body()->addWidget(codes_);
        auto *addRow = new QHBoxLayout;
        addRow->setSpacing(8);
        newCode_ = new TextField(u"Code"_s);
        newCode_->setObjectName(u"newItemCodeField"_s);
        newCode_->lineEdit()->setMaxLength(MaxItemCodeLength);
        packQty_ = new TextField(u"Pack of"_s);
        packQty_->setObjectName(u"packQtyField"_s);
        packQty_->setText(u"1"_s);
        packQty_->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        auto *add = new QPushButton(u"Add Code"_s);
        add->setObjectName(u"addItemCodeButton"_s);
        add->setAutoDefault(false);
        auto *remove = new QPushButton(u"Remove Code"_s);
        remove->setObjectName(u"removeItemCodeButton"_s);
        remove->setAutoDefault(false);
        for (QWidget *w : std::initializer_list<QWidget *>{codes_, newCode_, packQty_, add, remove})
            w->setEnabled(admin);
        addRow->addWidget(newCode_, 2);
        addRow->addWidget(packQty_, 1);
        body()->addLayout(addRow);
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(add);
        buttons->addWidget(remove);
        buttons->addStretch();
        body()->addLayout(buttons);
        connect(add, &QPushButton::clicked, this, [this] { detach(this, addCode()); });
        connect(newCode_, &TextField::submitted, this, [this] { detach(this, addCode()); });
        connect(packQty_, &TextField::submitted, this, [this] { detach(this, addCode()); });
        connect(remove, &QPushButton::clicked, this, [this] { detach(this, removeCode()); });
        showCodes();
    }

    // The item's own ordering days for the suggested purchases; empty follows the setting.
    auto *daysRow = new QHBoxLayout;
    daysRow->setSpacing(10);
    const std::optional<int> lead = item_ ? item_->leadDays : std::nullopt;
    const std::optional<int> cover = item_ ? item_->coverDays : std::nullopt;
    for (auto [field, name, days] : {std::tuple{leadDays_, u"itemLeadDaysField"_s, lead},
                                     std::tuple{coverDays_, u"itemCoverDaysField"_s, cover}}) {
        field->setObjectName(name);
        field->lineEdit()->setPlaceholderText(u"Default"_s);
        field->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
        field->setText(days ? QString::number(*days) : QString());
        field->setEnabled(admin);
        daysRow->addWidget(field);
    }
    body()->addLayout(daysRow);

    // The selling price: by margin on the lot's cost, or one price whatever the lot; an MRP the
    // till never sells above; and the GST the item is sold under.
    body()->addWidget(captionLabel(u"Price"_s, card()));
    priceMode_->setObjectName(u"itemPriceModeField"_s);
    priceMode_->setAccessibleName(u"Price"_s);
    priceMode_->addItem(priceModeLabel(PriceMode::ByMargin), int(PriceMode::ByMargin));
    priceMode_->addItem(priceModeLabel(PriceMode::Fixed), int(PriceMode::Fixed));
    priceMode_->setCurrentIndex(item_ && item_->priceMode == PriceMode::Fixed ? 1 : 0);
    priceMode_->setEnabled(admin);
    body()->addWidget(priceMode_);
    auto *priceRow = new QHBoxLayout;
    priceRow->setSpacing(10);
    fixedPrice_->setObjectName(u"itemFixedPriceField"_s);
    mrp_->setObjectName(u"itemMrpField"_s);
    for (auto [field, paise] : {std::pair{fixedPrice_, item_ ? item_->fixedPricePaise : std::nullopt},
                                std::pair{mrp_, item_ ? item_->mrpPaise : std::nullopt}}) {
        field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        field->lineEdit()->setPlaceholderText(u"0.00"_s);
        field->setText(paise ? paiseText(*paise) : QString());
        field->setEnabled(admin);
        priceRow->addWidget(field);
    }
    body()->addLayout(priceRow);
    auto showFixedPrice = [this] { fixedPrice_->setVisible(priceMode_->currentIndex() == 1); };
    connect(priceMode_, &QComboBox::currentIndexChanged, this, showFixedPrice);
    showFixedPrice();

    auto *taxRow = new QHBoxLayout;
    taxRow->setSpacing(10);
    hsn_->setObjectName(u"itemHsnField"_s);
    hsn_->lineEdit()->setMaxLength(8);
    hsn_->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    hsn_->setText(item_ ? item_->hsn : QString());
    hsn_->setEnabled(admin);
    taxRow->addWidget(hsn_);
    auto *rateColumn = new QVBoxLayout;
    rateColumn->setSpacing(4);
    rateColumn->addWidget(captionLabel(u"GST rate"_s, card()));
    gstRate_->setObjectName(u"itemGstRateField"_s);
    gstRate_->setAccessibleName(u"GST rate"_s);
    for (int rate : offeredGstRatesBp())
        gstRate_->addItem(gstRateText(rate), rate);
    const int storedRate = item_ ? item_->gstRateBp : 0;
    // A rate no longer given stays shown until another is picked.
    if (gstRate_->findData(storedRate) < 0)
        gstRate_->addItem(gstRateText(storedRate), storedRate);
    gstRate_->setCurrentIndex(gstRate_->findData(storedRate));
    gstRate_->setEnabled(admin);
    rateColumn->addWidget(gstRate_);
    taxRow->addLayout(rateColumn);
    body()->addLayout(taxRow);
    includesGst_->setObjectName(u"itemIncludesGstField"_s);
    includesGst_->setToolTip(u"Checked: the fixed price and the MRP include the GST. Unchecked: GST is added on top."_s);
    const std::optional<Business> &shop = Providers::business().business();
    includesGst_->setChecked(item_ ? item_->priceIncludesGst : shop && shop->pricesIncludeGst);
    includesGst_->setEnabled(admin);
    body()->addWidget(includesGst_);

    QPushButton *cancel = addTextAction(u"Cancel"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    saveButton_->setObjectName(u"itemSaveButton"_s);
    saveButton_->setFilled(true);
    saveButton_->setAutoDefault(false);
    addAction(saveButton_);
    addSubmitShortcut(this, saveButton_);
    connect(saveButton_, &QPushButton::clicked, this, [this] { detach(this, save()); });
    // Enter in any one-line field saves, as in the other forms.
    for (TextField *field : {name_, margin_, code_, leadDays_, coverDays_})
        connect(field, &TextField::submitted, this, [this] { detach(this, save()); });
}

bool ItemFormDialog::validate()
{
    bool ok = true;
    const QString nameError = name_->text().trimmed().isEmpty() ? u"Required"_s : nameLengthError(name_->text());
    name_->setError(nameError);
    ok = nameError.isEmpty();
    const QString marginError = readProfitMargin(margin_->text()).error;
    margin_->setError(marginError);
    ok = ok && marginError.isEmpty();
    QString codeError = itemCodeError(code_->text());
    if (codeError.isEmpty())
        codeError = barcodeError(code_->text());
    code_->setError(codeError);
    ok = ok && codeError.isEmpty();
    for (TextField *field : {leadDays_, coverDays_}) {
        const bool valid = field->text().trimmed().isEmpty() || overrideDays(field->text()).has_value();
        field->setError(valid ? QString() : u"Whole days, 0 to 3650"_s);
        ok = ok && valid;
    }
    const bool fixed = priceMode_->currentIndex() == 1;
    const std::optional<qint64> price = paiseFromText(fixedPrice_->text());
    const QString priceError = !fixed ? QString()
        : fixedPrice_->text().trimmed().isEmpty() ? u"Required"_s
        : (!price || *price <= 0)                 ? u"Enter a price above 0, with at most two decimals"_s
                                                  : QString();
    fixedPrice_->setError(priceError);
    const std::optional<qint64> mrp = paiseFromText(mrp_->text());
    const QString mrpError = mrp_->text().trimmed().isEmpty() || (mrp && *mrp > 0)
        ? QString()
        : u"Enter an MRP above 0, with at most two decimals"_s;
    mrp_->setError(mrpError);
    const QString codeOfHsn = hsnError(hsn_->text());
    hsn_->setError(codeOfHsn);
    return ok && priceError.isEmpty() && mrpError.isEmpty() && codeOfHsn.isEmpty();
}

QCoro::Task<> ItemFormDialog::save()
{
    if (saveButton_->isBusy() || !validate())
        co_return;
    QPointer<ItemFormDialog> self(this);
    saveButton_->setBusy(true);
    const double margin = readProfitMargin(margin_->text()).margin;
    ItemFields fields;
    fields.name = name_->text().trimmed();
    fields.description = description_->toPlainText().trimmed();
    fields.unit = unit_;
    fields.profitMargin = margin;
    fields.code = code_->text().trimmed();
    fields.leadDays = overrideDays(leadDays_->text());
    fields.coverDays = overrideDays(coverDays_->text());
    fields.priceMode = priceMode_->currentIndex() == 1 ? PriceMode::Fixed : PriceMode::ByMargin;
    // A fixed price typed earlier is kept while the item is priced by margin.
    fields.fixedPricePaise = paiseFromText(fixedPrice_->text());
    fields.mrpPaise = paiseFromText(mrp_->text());
    fields.hsn = hsn_->text().trimmed();
    fields.gstRateBp = gstRate_->currentData().toInt();
    fields.priceIncludesGst = includesGst_->isChecked();
    auto onError = [this](const QString &error) {
        showMessage(this, u"Error: "_s + error);
        saveButton_->setBusy(false);
    };
    bool saved = false;
    if (item_) {
        auto task = Providers::catalog().editItem(item_->id, fields);
        saved = co_await storeCall(this, std::move(task), onError);
    } else {
        auto task = Providers::catalog().addItem(fields);
        saved = (co_await storeCall(this, std::move(task), onError)).has_value();
    }
    if (saved && self)
        accept();
}

QCoro::Task<> ItemFormDialog::makeCode()
{
    if (!code_->text().trimmed().isEmpty()) {
        code_->setError(u"The item has a code: clear it first"_s);
        co_return;
    }
    QPointer<ItemFormDialog> self(this);
    const std::optional<QString> code = co_await storeCall(this, Providers::catalog().proposeInStoreCode());
    if (!self || !code)
        co_return;
    code_->setError({});
    code_->setText(*code);
    code_->lineEdit()->setFocus();
}

void ItemFormDialog::showCodes()
{
    if (!codes_ || !item_)
        return;
    codes_->clear();
    for (const ItemCode &code : Providers::catalog().codesOf(item_->id)) {
        auto *row = new QListWidgetItem(itemCodeText(code.code, code.packQty, unit_), codes_);
        row->setData(Qt::UserRole, code.id);
    }
}

QCoro::Task<> ItemFormDialog::addCode()
{
    const QString code = newCode_->text().trimmed();
    QString error = code.isEmpty() ? u"Required"_s : itemCodeError(code);
    if (error.isEmpty())
        error = barcodeError(code);
    newCode_->setError(error);
    const std::optional<double> pack = readNumber(packQty_->text(), NumberRange::AboveZero);
    packQty_->setError(pack ? packQtyError(*pack) : u"Enter a valid quantity"_s);
    if (!error.isEmpty() || !pack || !packQtyError(*pack).isEmpty())
        co_return;
    QPointer<ItemFormDialog> self(this);
    auto onError = [this](const QString &message) { newCode_->setError(message); };
    const auto added =
        co_await storeCall(this, Providers::catalog().addItemCode(item_->id, code, *pack), onError);
    if (!self || !added)
        co_return;
    newCode_->setText({});
    packQty_->setText(u"1"_s);
    showCodes();
    newCode_->lineEdit()->setFocus();
}

QCoro::Task<> ItemFormDialog::removeCode()
{
    QListWidgetItem *row = codes_->currentItem();
    if (!row) {
        showMessage(this, u"Choose a code to remove"_s);
        co_return;
    }
    QPointer<ItemFormDialog> self(this);
    const bool removed = co_await storeCall(this, Providers::catalog().removeItemCode(row->data(Qt::UserRole).toLongLong()));
    if (self && removed)
        showCodes();
}
