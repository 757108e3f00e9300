#include "screens/setup_screen.h"

#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "screens/auth_card.h"
#include "widgets/store_call.h"
#include "widgets/busy_button.h"
#include "widgets/text_field.h"
#include "widgets/submit_shortcut.h"

#include <QCoroFuture>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

SetupScreen::SetupScreen(QWidget *parent)
    : QWidget(parent),
      fullName_(new TextField(u"Full Name"_s)),
      username_(new TextField(u"Username"_s)),
      password_(new TextField(u"Password"_s)),
      confirm_(new TextField(u"Confirm Password"_s)),
      error_(new QLabel),
      button_(new BusyButton(u"Create Admin Account"_s))
{
    setObjectName(u"setupScreen"_s);
    auto *card = new AuthCard(400, this);
    auto *welcome = new QLabel(u"Welcome! Set up your administrator account to get started."_s);
    welcome->setAlignment(Qt::AlignHCenter);
    welcome->setWordWrap(true);
    welcome->setProperty("role", u"caption"_s);
    new PasswordToggle({password_, confirm_}, password_);
    error_->setProperty("role", u"error"_s);
    error_->setWordWrap(true);
    error_->setVisible(false);
    button_->setFilled(true);
    button_->setMinimumHeight(42);
    button_->setSpinnerColor(Qt::white);

    QVBoxLayout *body = card->body();
    body->addWidget(welcome);
    body->addSpacing(8);
    for (TextField *field : {fullName_, username_, password_, confirm_})
        body->addWidget(field);
    body->addWidget(error_);
    body->addSpacing(4);
    body->addWidget(button_);

    connect(button_, &QPushButton::clicked, this, &SetupScreen::submit);
    addSubmitShortcut(this, button_);
    // Enter in any field presses the button, as on the sign-in card.
    for (TextField *field : {fullName_, username_, password_, confirm_})
        connect(field, &TextField::submitted, this, &SetupScreen::submit);
    setTabOrder(fullName_->lineEdit(), username_->lineEdit());
    setTabOrder(username_->lineEdit(), password_->lineEdit());
    setTabOrder(password_->lineEdit(), confirm_->lineEdit());
    setTabOrder(confirm_->lineEdit(), button_);
    card->addWindowButtons();
    setFocusProxy(fullName_);
}

void SetupScreen::setErrorText(const QString &text)
{
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
}

bool SetupScreen::validate()
{
    const auto required = [](TextField *f) {
        f->setError(f->text().trimmed().isEmpty() ? u"Required"_s : QString());
        return f->error().isEmpty();
    };
    bool ok = required(fullName_);
    ok = required(username_) && ok;
    password_->setError(!isLongEnoughPassword(password_->text()) ? u"Min 6 characters"_s : QString());
    ok = password_->error().isEmpty() && ok;
    confirm_->setError(confirm_->text().isEmpty() ? u"Required"_s : QString());
    return confirm_->error().isEmpty() && ok;
}

void SetupScreen::submit()
{
    if (button_->isBusy() || !validate())
        return;
    if (password_->text() != confirm_->text()) {
        setErrorText(u"Passwords do not match"_s);
        return;
    }
    button_->setBusy(true);
    setErrorText({});
    detach(this, create(username_->text().trimmed(), fullName_->text().trimmed(), password_->text()));
}

QCoro::Task<> SetupScreen::create(QString username, QString displayName, QString password)
{
    QPointer<SetupScreen> self(this);
    auto task = Providers::auth().createFirstAccount(username, displayName, password);
    // On success the router replaces this screen as soon as the user is set.
    const bool created = co_await storeCall(this, std::move(task), [this](const QString &message) {
        button_->setBusy(false);
        setErrorText(message);
    });
    if (created && self)
        button_->setBusy(false);
}
