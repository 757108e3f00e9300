#include "screens/login_screen.h"

#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "screens/auth_card.h"
#include "widgets/store_call.h"
#include "widgets/busy_button.h"
#include "widgets/submit_shortcut.h"
#include "widgets/text_field.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

LoginScreen::LoginScreen(QWidget *parent)
    : QWidget(parent),
      username_(new TextField(u"Username"_s)),
      password_(new TextField(u"Password"_s)),
      error_(new QLabel),
      button_(new BusyButton(u"Sign In"_s))
{
    setObjectName(u"loginScreen"_s);
    auto *card = new AuthCard(360, this);
    username_->setLeadingIcon("person"_icon);
    password_->setLeadingIcon("lock"_icon);
    new PasswordToggle({password_}, password_);
    error_->setProperty("role", u"error"_s);
    error_->setWordWrap(true);
    error_->setVisible(false);
    button_->setFilled(true);
    button_->setMinimumHeight(42);
    button_->setSpinnerColor(Qt::white);

    QVBoxLayout *body = card->body();
    body->addSpacing(8);
    body->addWidget(username_);
    body->addWidget(password_);
    body->addWidget(error_);
    body->addSpacing(4);
    body->addWidget(button_);

    connect(button_, &QPushButton::clicked, this, [this] { detach(this, signIn()); });
    addSubmitShortcut(this, button_);
    connect(username_, &TextField::submitted, this, [this] { detach(this, signIn()); });
    connect(password_, &TextField::submitted, this, [this] { detach(this, signIn()); });
    setTabOrder(username_->lineEdit(), password_->lineEdit());
    setTabOrder(password_->lineEdit(), button_);
    card->addWindowButtons();
    setFocusProxy(username_);
}

void LoginScreen::setErrorText(const QString &text)
{
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
}

QCoro::Task<> LoginScreen::signIn()
{
    username_->setError(username_->text().trimmed().isEmpty() ? u"Required"_s : QString());
    // Blanks count as content in a password.
    password_->setError(password_->text().isEmpty() ? u"Required"_s : QString());
    if (!username_->error().isEmpty() || !password_->error().isEmpty())
        co_return;
    button_->setBusy(true);
    setErrorText({});
    QPointer<LoginScreen> self(this);
    auto task = Providers::auth().login(username_->text().trimmed(), password_->text());
    // A store failure is not a wrong password: say what happened.
    const std::optional<bool> ok = co_await storeCall(this, std::move(task), [this](const QString &message) {
        setErrorText(message);
        button_->setBusy(false);
    });
    if (!ok || *ok || !self)
        co_return;
    setErrorText(u"Invalid username or password"_s);
    button_->setBusy(false);
}
