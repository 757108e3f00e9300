#include "sections/settings/business_setup_dialog.h"

#include "theme/app_theme.h"
#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "providers/business_provider.h"
#include "providers/user_provider.h"
#include "widgets/busy_button.h"
#include "widgets/store_call.h"
#include "widgets/spinner.h"
#include "widgets/text_field.h"
#include "widgets/submit_shortcut.h"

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
    setTabOrder(pick, save_);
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
    }
    loading_ = false;
    save_->setEnabled(true);
    stack_->setCurrentIndex(1);
    name_->setFocus();
    emit loaded();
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
    return ok && addressOk && signatoryOk;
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
