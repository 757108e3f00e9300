#include "sections/settings/business_setup_dialog.h"

#include "theme/app_theme.h"
#include "models/gst.h"
#include "models/pricing.h"
#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "providers/business_provider.h"
#include "providers/user_provider.h"
#include "widgets/busy_button.h"
#include "widgets/store_call.h"
#include "widgets/spinner.h"
#include "widgets/text_field.h"
#include "widgets/submit_shortcut.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoroFuture>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel *fieldError(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setProperty("role", u"fieldError"_s);
    label->setVisible(false);
    return label;
}

void setFieldError(QLabel *label, QWidget *field, bool failed)
{
    label->setText(failed ? u"Required"_s : QString());
    label->setVisible(failed);
    field->setProperty("error", failed);
    field->style()->unpolish(field);
    field->style()->polish(field);
}

// Tab leaves the address box instead of typing a tab into it.
class AddressEdit final : public QPlainTextEdit
{
public:
    explicit AddressEdit(QWidget *parent) : QPlainTextEdit(parent) { setTabChangesFocus(true); }
};

} // namespace

BusinessSetupDialog::BusinessSetupDialog(QWidget *context)
    : CardDialog(context, u"Business Setup"_s, 440),
      stack_(new QStackedWidget),
      name_(new TextField(u"Business / Shop Name *"_s)),
      phone_(new TextField(u"Phone Number *"_s)),
      email_(new TextField(u"Email (optional)"_s)),
      address_(new AddressEdit(nullptr)),
      signatory_(new QComboBox),
      logo_(new QLabel(u"No logo selected"_s)),
      registration_(new QComboBox),
      gstin_(new TextField(u"GSTIN"_s)),
      state_(new QComboBox),
      pricesIncludeGst_(new QCheckBox(u"Prices include GST"_s)),
      roundToRupee_(new QCheckBox(u"Round bills to the rupee"_s)),
      discountLimit_(new TextField(u"Operator discount limit (%)"_s)),
      save_(new BusyButton(u"Save"_s))
{
    setObjectName(u"businessSetupDialog"_s);
    auto *spinner = new Spinner(card());
    stack_->addWidget(spinner);

    auto *scroll = new QScrollArea(card());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *form = new QWidget;
    form->setObjectName(u"businessForm"_s);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(10);
    column->addWidget(name_);
    column->addWidget(phone_);
    column->addWidget(email_);

    address_->setObjectName(u"addressEdit"_s);
    address_->setAccessibleName(u"Address *"_s);
    address_->setPlaceholderText(u"Address *"_s);
    address_->setFixedHeight(72);
    addressError_ = fieldError(u"addressError"_s, form);
    auto *addressBox = new QVBoxLayout;
    addressBox->setSpacing(3);
    addressBox->addWidget(captionLabel(u"Address *"_s, form, address_));
    addressBox->addWidget(address_);
    addressBox->addWidget(addressError_);
    column->addLayout(addressBox);

    signatory_->setObjectName(u"signatoryCombo"_s);
    signatory_->setAccessibleName(u"Authorized Signatory *"_s);
    signatory_->setPlaceholderText(u"Authorized Signatory *"_s);
    signatory_->setMinimumHeight(38);
    signatoryError_ = fieldError(u"signatoryError"_s, form);
    auto *signatoryBox = new QVBoxLayout;
    signatoryBox->setSpacing(3);
    signatoryBox->addWidget(captionLabel(u"Authorized Signatory *"_s, form, signatory_));
    signatoryBox->addWidget(signatory_);
    signatoryBox->addWidget(signatoryError_);
    column->addLayout(signatoryBox);

    auto *logoRow = new QHBoxLayout;
    logo_->setObjectName(u"logoLabel"_s);
    logo_->setWordWrap(true);
    auto *pick = new QPushButton(u"Pick Logo"_s, form);
    pick->setObjectName(u"pickLogoButton"_s);
    pick->setProperty("flat", true);
    pick->setAutoDefault(false);
    pick->setIcon(Icons::icon("image"_icon, 18, &ThemeColors::textButton));
    logoRow->addWidget(logo_, 1);
    logoRow->addWidget(pick);
    column->addLayout(logoRow);

    // GST: a registered shop's state is its GSTIN's first two digits; one not registered
    // chooses it (the place of supply of its bills).
    registration_->setObjectName(u"gstRegistrationCombo"_s);
    registration_->setAccessibleName(u"GST registration"_s);
    for (GstRegistration r : {GstRegistration::NotRegistered, GstRegistration::Regular, GstRegistration::Composition})
        registration_->addItem(registrationLabel(r), int(r));
    column->addWidget(captionLabel(u"GST registration"_s, form, registration_));
    column->addWidget(registration_);
    gstin_->setObjectName(u"gstinField"_s);
    gstin_->lineEdit()->setMaxLength(15);
    column->addWidget(gstin_);
    state_->setObjectName(u"shopStateCombo"_s);
    state_->setAccessibleName(u"State"_s);
    state_->setPlaceholderText(u"State"_s);
    for (const GstState &st : gstStates())
        state_->addItem(u"%1 %2"_s.arg(st.code, st.name), st.code);
    state_->setCurrentIndex(-1);
    column->addWidget(captionLabel(u"State"_s, form, state_));
    column->addWidget(state_);
    pricesIncludeGst_->setObjectName(u"pricesIncludeGstCheck"_s);
    pricesIncludeGst_->setToolTip(u"The default of new items: their price includes the GST"_s);
    column->addWidget(pricesIncludeGst_);
    roundToRupee_->setObjectName(u"roundToRupeeCheck"_s);
    column->addWidget(roundToRupee_);
    discountLimit_->setObjectName(u"discountLimitField"_s);
    discountLimit_->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    discountLimit_->setText(u"5"_s);
    discountLimit_->setToolTip(u"Operators may give up to this much off a line or a bill; above it an admin signs"_s);
    column->addWidget(discountLimit_);
    connect(registration_, &QComboBox::activated, this, [this] {
        // Registering turns rounding on, as most registered shops bill.
        if (registration_->currentIndex() != 0)
            roundToRupee_->setChecked(true);
    });
    connect(registration_, &QComboBox::currentIndexChanged, this, &BusinessSetupDialog::followRegistration);
    connect(gstin_->lineEdit(), &QLineEdit::textChanged, this, &BusinessSetupDialog::followRegistration);
    followRegistration();
    column->addStretch();
    scroll->setWidget(form);
    stack_->addWidget(scroll);
    stack_->setFixedHeight(460);
    body()->addWidget(stack_);

    QPushButton *cancel = addTextAction(u"Cancel"_s);
    save_->setObjectName(u"saveBusinessButton"_s);
    save_->setFilled(true);
    save_->setDefault(true);
    save_->setEnabled(false);
    addAction(save_);
    addSubmitShortcut(this, save_);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, [this] { detach(this, save()); });
    connect(pick, &QPushButton::clicked, this, &BusinessSetupDialog::pickLogo);

    setTabOrder(name_->lineEdit(), phone_->lineEdit());
    setTabOrder(phone_->lineEdit(), email_->lineEdit());
    setTabOrder(email_->lineEdit(), address_);
    setTabOrder(address_, signatory_);
    setTabOrder(signatory_, pick);
    setTabOrder(pick, registration_);
    setTabOrder(registration_, gstin_->lineEdit());
    setTabOrder(gstin_->lineEdit(), state_);
    setTabOrder(state_, pricesIncludeGst_);
    setTabOrder(pricesIncludeGst_, roundToRupee_);
    setTabOrder(roundToRupee_, discountLimit_->lineEdit());
    setTabOrder(discountLimit_->lineEdit(), save_);
    setTabOrder(save_, cancel);

    if (!Providers::auth().isAdmin()) {
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    detach(this, load());
}

QCoro::Task<> BusinessSetupDialog::load()
{
    QPointer<BusinessSetupDialog> self(this);
    auto usersTask = Providers::user().load();
    if (!co_await storeCall(this, std::move(usersTask)) || !self)
        co_return;
    auto businessTask = Providers::business().load();
    if (!co_await storeCall(this, std::move(businessTask)) || !self)
        co_return;
    const QList<AppUser> users = Providers::user().users();
    const std::optional<Business> business = Providers::business().business();
    for (const AppUser &user : users)
        if (user.isActive)
            signatory_->addItem(user.displayName, user.id);
    signatory_->setCurrentIndex(-1);
    if (business) {
        name_->setText(business->name);
        phone_->setText(business->phone);
        email_->setText(business->email.value_or(QString()));
        address_->setPlainText(business->address);
        signatory_->setCurrentIndex(signatory_->findData(business->authorizedSignatoryId));
        if (business->logoPath)
            setLogoPath(*business->logoPath);
        registration_->setCurrentIndex(registration_->findData(int(business->gstRegistration)));
        gstin_->setText(business->gstin);
        state_->setCurrentIndex(state_->findData(business->state));
        pricesIncludeGst_->setChecked(business->pricesIncludeGst);
        roundToRupee_->setChecked(business->roundToRupee);
        const qint64 limit = business->operatorDiscountLimitBp;
        discountLimit_->setText(limit % 100 == 0 ? QString::number(limit / 100) : paiseText(limit));
        followRegistration();
    }
    loading_ = false;
    save_->setEnabled(true);
    stack_->setCurrentIndex(1);
    name_->setFocus();
    emit loaded();
}

void BusinessSetupDialog::followRegistration()
{
    const bool registered = registration_->currentIndex() > 0;
    gstin_->setEnabled(registered);
    state_->setEnabled(!registered);
    if (registered) {
        const QString gstin = normalisedGstin(gstin_->text());
        const int fromGstin = gstin.size() >= 2 ? state_->findData(gstin.left(2)) : -1;
        if (fromGstin >= 0)
            state_->setCurrentIndex(fromGstin);
    }
}

void BusinessSetupDialog::setLogoPath(const QString &path)
{
    logoPath_ = path;
    logo_->setText(u"Logo: "_s + QFileInfo(path).fileName());
}

void BusinessSetupDialog::pickLogo()
{
    const QString path = QFileDialog::getOpenFileName(this, u"Pick Logo"_s, QString(),
                                                      u"Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"_s);
    if (!path.isEmpty())
        setLogoPath(path);
}

bool BusinessSetupDialog::validate()
{
    auto required = [](TextField *field) {
        field->setError(field->text().trimmed().isEmpty() ? u"Required"_s : QString());
        return field->error().isEmpty();
    };
    bool ok = required(name_);
    ok = required(phone_) && ok;
    const bool addressOk = !address_->toPlainText().trimmed().isEmpty();
    setFieldError(addressError_, address_, !addressOk);
    const bool signatoryOk = signatory_->currentIndex() >= 0;
    setFieldError(signatoryError_, signatory_, !signatoryOk);
    const bool registered = registration_->currentIndex() > 0;
    const QString gstinProblem = !registered                       ? QString()
        : gstin_->text().trimmed().isEmpty() ? u"A shop registered for GST needs its GSTIN"_s
                                             : gstinError(gstin_->text());
    gstin_->setError(gstinProblem);
    const std::optional<qint64> limit = hundredthsFromText(discountLimit_->text());
    const bool limitOk = limit && *limit <= 10000;
    discountLimit_->setError(limitOk ? QString() : u"A percent from 0 to 100"_s);
    return ok && addressOk && signatoryOk && gstinProblem.isEmpty() && limitOk;
}

QCoro::Task<> BusinessSetupDialog::save()
{
    if (loading_ || save_->isBusy() || !validate())
        co_return;
    Business business;
    business.id = 1;
    business.name = name_->text().trimmed();
    business.phone = phone_->text().trimmed();
    const QString email = email_->text().trimmed();
    if (!email.isEmpty())
        business.email = email;
    business.address = address_->toPlainText().trimmed();
    business.authorizedSignatoryId = signatory_->currentData().toLongLong();
    business.logoPath = logoPath_;
    business.gstRegistration = GstRegistration(registration_->currentData().toInt());
    business.gstin = business.gstRegistration == GstRegistration::NotRegistered ? QString()
                                                                                : normalisedGstin(gstin_->text());
    business.state = state_->currentData().toString();
    business.pricesIncludeGst = pricesIncludeGst_->isChecked();
    business.roundToRupee = roundToRupee_->isChecked();
    business.operatorDiscountLimitBp = hundredthsFromText(discountLimit_->text()).value_or(DefaultOperatorDiscountLimitBp);
    QPointer<BusinessSetupDialog> self(this);
    save_->setBusy(true);
    auto task = Providers::business().saveBusiness(business);
    const bool saved = co_await storeCall(this, std::move(task));
    if (self && !saved)
        save_->setBusy(false);
    if (!saved)
        co_return;
    if (!self)
        co_return;
    save_->setBusy(false);
    accept();
}
