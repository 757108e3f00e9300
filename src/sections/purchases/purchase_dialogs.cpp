#include "sections/purchases/purchase_dialogs.h"

#include "models/name_rules.h"
#include "models/pricing.h"
#include "providers/auth_provider.h"
#include "providers/business_provider.h"
#include "providers/catalog_provider.h"
#include "providers/providers.h"
#include "providers/purchase_provider.h"
#include "sections/purchases/purchase_models.h"
#include "theme/app_theme.h"
#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"
#include "widgets/busy_button.h"
#include "widgets/date_field.h"
#include "widgets/message_bar.h"
#include "widgets/name_search.h"
#include "widgets/spinner.h"
#include "widgets/stock_widgets.h"
#include "widgets/store_call.h"
#include "widgets/submit_shortcut.h"
#include "widgets/text_field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoroFuture>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

DateField *datePicker(const QDate &date, const QString &format, const QString &name, QWidget *parent)
{
    return new DateField(date, earliestStockDate(), format, name, parent);
}

// A positive finite number read from trimmed text.
std::optional<double> positiveNumber(const QString &text)
{
    return readNumber(text, NumberRange::AboveZero);
}

// Keeps a unit label at the right end of a field, inside its frame.
class UnitSuffix final : public QObject
{
public:
    UnitSuffix(QLineEdit *edit, const QString &unit) : QObject(edit), edit_(edit), label_(new QLabel(unit, edit))
    {
        setObjectName(u"unitSuffixFilter"_s);
        label_->setObjectName(u"unitSuffix"_s);
        label_->setProperty("role", u"caption"_s);
        label_->setAttribute(Qt::WA_TransparentForMouseEvents);
        label_->adjustSize();
        edit_->setTextMargins(0, 0, label_->width() + 8, 0);
        edit_->installEventFilter(this);
        place();
    }

    void setText(const QString &unit)
    {
        label_->setText(unit);
        label_->adjustSize();
        label_->setVisible(!unit.isEmpty());
        edit_->setTextMargins(0, 0, unit.isEmpty() ? 0 : label_->width() + 8, 0);
        place();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == edit_ && event->type() == QEvent::Resize)
            place();
        return QObject::eventFilter(watched, event);
    }

private:
    void place() { label_->move(edit_->width() - label_->width() - 12, (edit_->height() - label_->height()) / 2); }

    QLineEdit *edit_;
    QLabel *label_;
};

void setUnitSuffix(TextField *field, const QString &unit)
{
    // The filter has no meta-object of its own: found by name, not by type.
    auto *suffix = static_cast<UnitSuffix *>(
        field->lineEdit()->findChild<QObject *>(u"unitSuffixFilter"_s, Qt::FindDirectChildrenOnly));
    if (!suffix)
        suffix = new UnitSuffix(field->lineEdit(), unit);
    suffix->setText(unit);
}

} // namespace

QDate earliestStockDate()
{
    return QDate(2020, 1, 1);
}

// --- expiry

ExpiryField::ExpiryField(QWidget *parent)
    : QWidget(parent)
    , enabled_(new QCheckBox(u"Expiry (optional)"_s))
    , date_(new DateField(QDate::currentDate(), QDate::currentDate(), u"dd MMM yyyy"_s, u"Expiry date"_s))
    , purchaseDate_(QDate::currentDate())
{
    setObjectName(u"expiryField"_s);
    enabled_->setObjectName(u"expiryEnabled"_s);
    date_->setObjectName(u"expiryDateField"_s);
    // Any later date: goods keep for years.
    date_->setDateRange(QDate::currentDate(), QDate::currentDate().addYears(30));
    date_->setEnabled(false);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(enabled_);
    row->addWidget(date_, 1);
    // Ticked, the next Tab goes to the date beside the box.
    setTabOrder(enabled_, date_);
    connect(enabled_, &QCheckBox::toggled, date_, &QWidget::setEnabled);
    connect(date_, &QDateEdit::dateChanged, this, [this] {
        if (!offering_)
            chosen_ = true;
    });
    connect(date_, &DateField::submitted, this, &ExpiryField::submitted);
}

void ExpiryField::offerDefault()
{
    if (chosen_)
        return;
    offering_ = true;
    date_->setDate(purchaseDate_.addDays(shelfLife_.value_or(0)));
    offering_ = false;
}

void ExpiryField::setShelfLife(std::optional<int> days)
{
    shelfLife_ = days;
    offerDefault();
}

QString ExpiryField::expiryDate() const
{
    return enabled_->isChecked() ? date_->date().toString(u"yyyy-MM-dd"_s) : QString();
}

void ExpiryField::setExpiryDate(const QString &text)
{
    const QDate date = QDate::fromString(text, Qt::ISODate);
    enabled_->setChecked(date.isValid());
    if (date.isValid()) {
        date_->setDate(date);
        chosen_ = true;
    }
}

void ExpiryField::setEarliest(const QDate &date)
{
    purchaseDate_ = date;
    offering_ = true;
    date_->setMinimumDate(date);
    offering_ = false;
    offerDefault();
}

// --- purchase form

PurchaseFormDialog::PurchaseFormDialog(QWidget *context)
    : CardDialog(context, u"Record Purchase"_s, 380)
    , item_(new QComboBox)
    , itemError_(new QLabel)
    , quantity_(new TextField(u"Quantity *"_s))
    , price_(new TextField(u"Price/Unit (₹) *"_s))
    , date_(datePicker(QDate::currentDate(), u"dd MMM yyyy"_s, u"Purchase Date"_s, nullptr))
    , expiry_(new ExpiryField)
    , gstFields_(new QWidget)
    , gstRate_(new QComboBox)
    , gstPaid_(new TextField(u"GST Paid (₹)"_s))
    , supplier_(new TextField(u"Supplier (optional)"_s))
    , notes_(new TextField(u"Notes (optional)"_s))
    , saveButton_(new BusyButton(u"Record Purchase"_s))
{
    setObjectName(u"purchaseFormDialog"_s);
    body()->addWidget(captionLabel(u"Select Item *"_s, card()));
    item_->setObjectName(u"purchaseItemField"_s);
    item_->setAccessibleName(u"Select Item *"_s);
    for (const Item &item : Providers::catalog().items())
        item_->addItem(item.name, QVariant::fromValue(item.id));
    // Typed names match anywhere, as at the till; Enter takes one and moves on to the quantity.
    makeNameSearch(item_, u"Type to search items"_s, [this] {
        quantity_->lineEdit()->setFocus();
        quantity_->lineEdit()->selectAll();
    });
    item_->setCurrentIndex(-1);
    body()->addWidget(item_);
    itemError_->setObjectName(u"purchaseItemError"_s);
    itemError_->setProperty("role", u"fieldError"_s);
    itemError_->hide();
    body()->addWidget(itemError_);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    quantity_->setObjectName(u"purchaseQuantityField"_s);
    quantity_->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    price_->setObjectName(u"purchasePriceField"_s);
    price_->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    row->addWidget(quantity_);
    row->addWidget(price_);
    body()->addLayout(row);

    // The GST on the supplier's bill: the lot's cost is its price without it, and the GST is
    // kept apart, to be set off against the GST collected on sales.
    gstFields_->setObjectName(u"purchaseGstFields"_s);
    auto *gstColumn = new QVBoxLayout(gstFields_);
    gstColumn->setContentsMargins(0, 0, 0, 0);
    auto *gstRow = new QHBoxLayout;
    gstRow->setSpacing(10);
    auto *rateColumn = new QVBoxLayout;
    rateColumn->addWidget(captionLabel(u"GST Rate"_s, gstFields_, gstRate_));
    gstRate_->setObjectName(u"purchaseGstRateField"_s);
    gstRate_->setAccessibleName(u"GST Rate"_s);
    gstRate_->addItem(u"No GST"_s);
    for (const int rate : offeredGstRatesBp())
        gstRate_->addItem(gstRateText(rate), rate);
    rateColumn->addWidget(gstRate_);
    rateColumn->addStretch();
    gstRow->addLayout(rateColumn, 1);
    gstPaid_->setObjectName(u"purchaseGstPaidField"_s);
    gstPaid_->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    gstPaid_->setToolTip(
        u"The GST on the supplier's bill for the whole lot; worked out from the rate until you type it"_s);
    gstRow->addWidget(gstPaid_, 1);
    gstColumn->addLayout(gstRow);
    auto *gstHint = new QLabel(u"Price/Unit is without GST."_s, gstFields_);
    gstHint->setProperty("role", u"caption"_s);
    gstColumn->addWidget(gstHint);
    body()->addWidget(gstFields_);
    connect(gstRate_, &QComboBox::currentIndexChanged, this, &PurchaseFormDialog::offerGstPaid);
    for (TextField *field : {quantity_, price_})
        connect(field->lineEdit(), &QLineEdit::textEdited, this, &PurchaseFormDialog::offerGstPaid);
    // A typed amount is the supplier's own figure and stays; cleared, the rate's is offered again.
    connect(gstPaid_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        gstPaidTyped_ = !text.trimmed().isEmpty();
        if (!gstPaidTyped_)
            offerGstPaid();
    });
    showGstFields();
    connect(&Providers::business(), &BusinessProvider::changed, this, &PurchaseFormDialog::showGstFields);
    if (!Providers::business().isLoaded())
        detach(this, Providers::business().load());

    body()->addWidget(captionLabel(u"Purchase Date"_s, card()));
    date_->setObjectName(u"purchaseDateField"_s);
    body()->addWidget(date_);
    expiry_->setEarliest(date_->date());
    connect(date_, &QDateEdit::dateChanged, expiry_, &ExpiryField::setEarliest);
    connect(expiry_, &ExpiryField::submitted, this, [this] { detach(this, save()); });
    body()->addWidget(expiry_);
    supplier_->setObjectName(u"purchaseSupplierField"_s);
    body()->addWidget(supplier_);
    notes_->setObjectName(u"purchaseNotesField"_s);
    body()->addWidget(notes_);

    connect(item_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const auto &items = Providers::catalog().items();
        setUnitSuffix(quantity_, index >= 0 && index < items.size() ? items.at(index).unit : QString());
        expiry_->setShelfLife(std::nullopt);
        if (const int row = chosenRow(item_); row >= 0)
            detach(this, readShelfLife(item_->itemData(row).toLongLong()));
    });

    QPushButton *cancel = addTextAction(u"Cancel"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    saveButton_->setObjectName(u"purchaseSaveButton"_s);
    saveButton_->setFilled(true);
    saveButton_->setAutoDefault(false);
    addAction(saveButton_);
    addSubmitShortcut(this, saveButton_);
    connect(saveButton_, &QPushButton::clicked, this, [this] { detach(this, save()); });
    // Enter in any field records the purchase.
    for (TextField *field : {quantity_, price_, gstPaid_, supplier_, notes_})
        connect(field, &TextField::submitted, this, [this] { detach(this, save()); });
    connect(date_, &DateField::submitted, this, [this] { detach(this, save()); });
}

void PurchaseFormDialog::showGstFields()
{
    const std::optional<Business> &shop = Providers::business().business();
    gstFields_->setVisible(shop && shop->gstRegistration == GstRegistration::Regular);
}

void PurchaseFormDialog::offerGstPaid()
{
    if (gstPaidTyped_)
        return;
    const QVariant rate = gstRate_->currentData();
    const auto quantity = positiveNumber(quantity_->text());
    const auto price = positiveNumber(price_->text());
    gstPaid_->setText(rate.isValid() && quantity && price
                          ? paiseText(taxOfExclusive(lineAmountPaise(*quantity, *price), rate.toInt()))
                          : QString());
}

QCoro::Task<> PurchaseFormDialog::readShelfLife(qint64 itemId)
{
    QPointer<PurchaseFormDialog> self(this);
    const auto days = co_await storeCall(this, Providers::purchase().shelfLifeDays(itemId));
    if (!self || !days)
        co_return;
    const int row = chosenRow(item_);
    if (row >= 0 && item_->itemData(row).toLongLong() == itemId)
        expiry_->setShelfLife(*days);
}

bool PurchaseFormDialog::validate()
{
    bool ok = true;
    const bool picked = chosenRow(item_) >= 0;
    itemError_->setText(picked ? QString() : u"Required"_s);
    itemError_->setVisible(!picked);
    ok = ok && picked;
    for (TextField *field : {quantity_, price_}) {
        const bool valid = positiveNumber(field->text()).has_value();
        field->setError(valid ? QString() : u"Invalid"_s);
        ok = ok && valid;
    }
    const QString supplierError = nameLengthError(supplier_->text());
    supplier_->setError(supplierError);
    const bool gstValid =
        gstFields_->isHidden() || gstPaid_->text().trimmed().isEmpty() || paiseFromText(gstPaid_->text()).has_value();
    gstPaid_->setError(gstValid ? QString() : u"Invalid"_s);
    return ok && supplierError.isEmpty() && gstValid;
}

QCoro::Task<> PurchaseFormDialog::save()
{
    if (saveButton_->isBusy() || !validate())
        co_return;
    QPointer<PurchaseFormDialog> self(this);
    saveButton_->setBusy(true);
    const qint64 itemId = item_->itemData(chosenRow(item_)).toLongLong();
    const QString notes = notes_->text().trimmed();
    const QString date = date_->date().toString(u"yyyy-MM-dd"_s);
    const QString supplier = supplier_->text().trimmed();
    const double price = *positiveNumber(price_->text());
    const double quantity = *positiveNumber(quantity_->text());
    LotGst gst;
    if (!gstFields_->isHidden()) {
        if (const QVariant rate = gstRate_->currentData(); rate.isValid())
            gst.rateBp = rate.toInt();
        gst.paise = paiseFromText(gstPaid_->text());
    }
    auto task =
        Providers::purchase().addPurchase(itemId, notes, date, supplier, price, quantity, expiry_->expiryDate(), gst);
    // On failure the input stays so the user can correct it and press again.
    const auto saved = co_await storeCall(this, std::move(task), [this](const QString &error) {
        showMessage(this, u"Error: "_s + error);
        saveButton_->setBusy(false);
    });
    if (saved && self)
        accept();
}

// --- a lot's expiry

LotExpiryDialog::LotExpiryDialog(QWidget *context, const Purchase &lot)
    : CardDialog(context, u"Expiry Date"_s, 380)
    , lot_(lot)
    , expiry_(new ExpiryField)
    , saveButton_(new BusyButton(u"Save"_s))
{
    setObjectName(u"lotExpiryDialog"_s);
    auto *name = new QLabel(lot_.itemName, card());
    name->setStyleSheet(u"font-weight: 600;"_s);
    body()->addWidget(name);
    auto *date = new QLabel(u"Purchased "_s + formatDate(lot_.purchaseDate), card());
    date->setProperty("role", u"caption"_s);
    body()->addWidget(date);
    expiry_->setEarliest(QDate::fromString(lot_.purchaseDate, Qt::ISODate));
    expiry_->setExpiryDate(lot_.expiryDate);
    body()->addWidget(expiry_);
    QPushButton *cancel = addTextAction(u"Cancel"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    saveButton_->setObjectName(u"expirySaveButton"_s);
    saveButton_->setFilled(true);
    saveButton_->setAutoDefault(false);
    addAction(saveButton_);
    addSubmitShortcut(this, saveButton_);
    connect(saveButton_, &QPushButton::clicked, this, [this] { detach(this, save()); });
    connect(expiry_, &ExpiryField::submitted, this, [this] { detach(this, save()); });
}

QCoro::Task<> LotExpiryDialog::save()
{
    if (saveButton_->isBusy())
        co_return;
    QPointer<LotExpiryDialog> self(this);
    saveButton_->setBusy(true);
    auto task = Providers::purchase().setExpiryDate(lot_.id, expiry_->expiryDate());
    const bool saved = co_await storeCall(this, std::move(task), [this](const QString &error) {
        saveButton_->setBusy(false);
        showMessage(this, u"Error: "_s + error);
    });
    if (saved && self)
        accept();
}

// --- return

RecordReturnDialog::RecordReturnDialog(QWidget *context, const Purchase &lot)
    : CardDialog(context, u"Record Return to Supplier"_s, 420)
    , lot_(lot)
    , date_(datePicker(QDate::currentDate(), u"yyyy-MM-dd"_s, u"Return Date"_s, nullptr))
    , quantity_(new TextField(u"Return Quantity *"_s))
    , reason_(new QPlainTextEdit)
    , cancel_(nullptr)
    , saveButton_(new BusyButton(u"Record Return"_s))
{
    setObjectName(u"recordReturnDialog"_s);
    const ThemeColors &c = AppTheme::current();
    auto *box = new QFrame(card());
    box->setObjectName(u"returnLotBox"_s);
    box->setStyleSheet(u"QFrame#returnLotBox { background: %1; border-radius: 8px; }"_s.arg(c.surfaceContainer.name()));
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(12, 10, 12, 10);
    auto *name = new QLabel(lot_.itemName, box);
    name->setStyleSheet(u"font-weight: 600;"_s);
    boxColumn->addWidget(name);
    auto *dateLine = new QLabel(
        u"Purchase date: %1  ·  %2/%3"_s.arg(lot_.purchaseDate, formatCurrency(lot_.purchasePrice), lot_.itemUnit),
        box);
    dateLine->setObjectName(u"returnLotLine"_s);
    boxColumn->addWidget(dateLine);
    auto *available =
        new QLabel(u"Available to return: %1 %2"_s.arg(formatQty(lot_.remainingQty()), lot_.itemUnit), box);
    available->setObjectName(u"returnAvailable"_s);
    available->setStyleSheet(u"color: %1; font-weight: 600;"_s.arg(c.primary.name()));
    boxColumn->addWidget(available);
    body()->addWidget(box);

    body()->addWidget(captionLabel(u"Return Date"_s, card()));
    date_->setObjectName(u"returnDateField"_s);
    body()->addWidget(date_);

    quantity_->setObjectName(u"returnQuantityField"_s);
    quantity_->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Only digits and one decimal point can be typed.
    quantity_->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"^\\d*\\.?\\d*$"_s), quantity_->lineEdit()));
    body()->addWidget(quantity_);
    setUnitSuffix(quantity_, lot_.itemUnit);

    body()->addWidget(captionLabel(u"Reason (optional)"_s, card()));
    reason_->setObjectName(u"returnReasonField"_s);
    reason_->setAccessibleName(u"Reason (optional)"_s);
    reason_->setTabChangesFocus(true);
    reason_->setFixedHeight(reason_->fontMetrics().lineSpacing() * 2 + 24);
    body()->addWidget(reason_);

    cancel_ = addTextAction(u"Cancel"_s);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    saveButton_->setObjectName(u"returnSaveButton"_s);
    saveButton_->setFilled(true);
    saveButton_->setAutoDefault(false);
    addAction(saveButton_);
    addSubmitShortcut(this, saveButton_);
    connect(saveButton_, &QPushButton::clicked, this, [this] { detach(this, save()); });
    connect(quantity_, &TextField::submitted, this, [this] { detach(this, save()); });
    connect(date_, &DateField::submitted, this, [this] { detach(this, save()); });
}

QString RecordReturnDialog::validateQuantity(const QString &text, double remaining, const QString &unit)
{
    if (text.trimmed().isEmpty())
        return u"Required"_s;
    const auto qty = positiveNumber(text);
    if (!qty)
        return u"Must be > 0"_s;
    if (*qty > remaining + 0.0001)
        return u"Cannot exceed %1 %2"_s.arg(formatQty(remaining), unit);
    return {};
}

QCoro::Task<> RecordReturnDialog::save()
{
    if (saveButton_->isBusy())
        co_return;
    const QString message = validateQuantity(quantity_->text(), lot_.remainingQty(), lot_.itemUnit);
    quantity_->setError(message);
    if (!message.isEmpty())
        co_return;
    QPointer<RecordReturnDialog> self(this);
    const double qty = *positiveNumber(quantity_->text());
    const QString reason = reason_->toPlainText().trimmed();
    const QString returnDate = date_->date().toString(u"yyyy-MM-dd"_s);
    saveButton_->setBusy(true);
    cancel_->setEnabled(false);
    auto task = Providers::purchase().addReturn(lot_.itemId, lot_.id, reason, returnDate, qty);
    const bool saved = co_await storeCall(this, std::move(task), [this](const QString &error) {
        saveButton_->setBusy(false);
        cancel_->setEnabled(true);
        showMessage(this, u"Error: "_s + error);
    });
    if (saved && self)
        accept();
}

// --- damage

ReportLossDialog::ReportLossDialog(QWidget *context, const Purchase &lot)
    : CardDialog(context, u"Record Damage"_s, 340)
    , lot_(lot)
    , quantity_(new TextField(u"Damage Quantity *"_s))
    , saveButton_(new BusyButton(u"Record Damage"_s))
{
    setObjectName(u"reportLossDialog"_s);
    const ThemeColors &c = AppTheme::current();
    auto *name = new QLabel(lot_.itemName, card());
    name->setStyleSheet(u"font-weight: 600;"_s);
    body()->addWidget(name);
    body()->addWidget(captionLabel(formatDate(lot_.purchaseDate), card()));

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setColumnMinimumWidth(0, 120);
    const QList<std::pair<QString, double>> lines{{u"Purchased"_s, lot_.quantity},
                                                  {u"Already Sold"_s, lot_.soldQty},
                                                  {u"Previous Damage"_s, lot_.lossQty},
                                                  {u"Remaining"_s, lot_.remainingQty()}};
    for (int i = 0; i < lines.size(); ++i) {
        auto *label = new QLabel(lines[i].first, card());
        label->setFixedWidth(120);
        label->setStyleSheet(u"color: %1;"_s.arg(c.onSurfaceVariant.name()));
        auto *value = new QLabel(formatQty(lines[i].second) + u' ' + lot_.itemUnit, card());
        value->setObjectName(u"damageLine%1"_s.arg(i));
        if (i == 3)
            value->setStyleSheet(u"color: %1; font-weight: 600;"_s.arg(c.primary.name()));
        grid->addWidget(label, i, 0);
        grid->addWidget(value, i, 1);
    }
    body()->addLayout(grid);

    quantity_->setObjectName(u"damageQuantityField"_s);
    quantity_->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    body()->addWidget(quantity_);
    setUnitSuffix(quantity_, lot_.itemUnit);
    auto *note = new QLabel(u"If damage equals remaining quantity the purchase will be auto-archived."_s, card());
    note->setWordWrap(true);
    note->setStyleSheet(u"font-size: 9pt; font-style: italic; color: %1;"_s.arg(c.onSurfaceVariant.name()));
    body()->addWidget(note);

    QPushButton *cancel = addTextAction(u"Cancel"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    saveButton_->setObjectName(u"damageSaveButton"_s);
    saveButton_->setFilled(true);
    saveButton_->setAutoDefault(false);
    addAction(saveButton_);
    addSubmitShortcut(this, saveButton_);
    connect(saveButton_, &QPushButton::clicked, this, [this] { detach(this, save()); });
    connect(quantity_, &TextField::submitted, this, [this] { detach(this, save()); });
    quantity_->lineEdit()->setFocus();
}

QString ReportLossDialog::validateQuantity(const QString &text, double remaining)
{
    const auto qty = positiveNumber(text);
    if (!qty)
        return u"Enter a valid quantity"_s;
    if (*qty > remaining)
        return u"Cannot exceed remaining (%1)"_s.arg(formatQty(remaining));
    return {};
}

QCoro::Task<> ReportLossDialog::save()
{
    if (saveButton_->isBusy())
        co_return;
    const QString message = validateQuantity(quantity_->text(), lot_.remainingQty());
    quantity_->setError(message);
    if (!message.isEmpty())
        co_return;
    QPointer<ReportLossDialog> self(this);
    const double qty = *positiveNumber(quantity_->text());
    saveButton_->setBusy(true);
    auto task = Providers::purchase().reportLoss(lot_.id, qty);
    const bool saved = co_await storeCall(this, std::move(task), [this](const QString &error) {
        showMessage(this, u"Error: "_s + error);
        saveButton_->setBusy(false);
    });
    if (saved && self)
        accept();
}

// --- sales log

PurchaseSalesLogDialog::PurchaseSalesLogDialog(QWidget *context, const Purchase &lot)
    : CardDialog(context, QString()), lot_(lot), body_(new QStackedWidget), model_(new SalesLogModel(this))
{
    setObjectName(u"purchaseSalesLogDialog"_s);
    setWindowTitle(u"Sales Log"_s);
    QRect area = context && context->window() ? context->window()->geometry() : QRect(0, 0, 1200, 800);
    if (QScreen *screen = QGuiApplication::primaryScreen(); screen && !(context && context->window()))
        area = screen->availableGeometry();
    // 40 from the sides and 48 from top and bottom, less the dialog's own margin.
    setCardSize(qMax(400, area.width() - 80 - 48), qMax(300, area.height() - 96 - 48));

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(u"Sales Log"_s, card());
    title->setStyleSheet(u"font-size: 16pt; font-weight: 600;"_s);
    titles->addWidget(title);
    auto *subtitle = new QLabel(u"%1  ·  %2  ·  %3 %4 purchased @ %5"_s.arg(
                                    lot_.itemName, formatDate(lot_.purchaseDate), formatQty(lot_.quantity),
                                    lot_.itemUnit, formatCurrency(lot_.purchasePrice)),
                                card());
    subtitle->setObjectName(u"salesLogSubtitle"_s);
    subtitle->setProperty("role", u"caption"_s);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    auto *closeIcon = new QPushButton(card());
    closeIcon->setIcon(Icons::icon("close"_icon, 18, &ThemeColors::onSurfaceVariant));
    closeIcon->setProperty("flat", true);
    closeIcon->setToolTip(u"Close"_s);
    closeIcon->setAccessibleName(u"Close"_s);
    connect(closeIcon, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(closeIcon, 0, Qt::AlignTop);
    body()->addLayout(header);

    body_->addWidget(new Spinner(body_));
    auto *none = new QLabel(u"No sales recorded against this purchase."_s);
    none->setObjectName(u"salesLogEmpty"_s);
    none->setAlignment(Qt::AlignCenter);
    body_->addWidget(none);
    auto *table = new StockTable;
    table->setObjectName(u"salesLogTable"_s);
    table->setAccessibleName(u"Sales Log"_s);
    table->setModel(model_);
    table->setColumnWidths({110, -1, 110, 110, 120, 150, -1});
    body_->addWidget(table);
    body()->addWidget(body_, 1);

    QPushButton *close = addTextAction(u"Close"_s);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    detach(this, load());
}

QCoro::Task<> PurchaseSalesLogDialog::load()
{
    QPointer<PurchaseSalesLogDialog> self(this);
    auto task = Providers::purchase().salesOfLot(lot_.id);
    // A log that cannot be read is not shown as empty: the dialog closes and the message bar
    // of the window behind it says why.
    QPointer<QWidget> behind = parentWidget();
    const std::optional<QList<Sale>> sales =
        co_await storeCall(this, std::move(task), [this, behind](const QString &error) {
            reject();
            if (behind)
                showMessage(behind, error);
        });
    if (!sales || !self)
        co_return;
    model_->setSales(*sales);
    body_->setCurrentIndex(sales->isEmpty() ? 1 : 2);
}
