#include "screens/setup_screen.h"

#include "models/server_login.h"
#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "providers/server_provider.h"
#include "screens/auth_card.h"
#include "widgets/busy_button.h"
#include "widgets/store_call.h"
#include "widgets/submit_shortcut.h"
#include "widgets/text_field.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel *errorLine(const QString &name)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    label->setProperty("role", u"error"_s);
    label->setWordWrap(true);
    label->setVisible(false);
    return label;
}

BusyButton *primaryButton(const QString &text)
{
    auto *button = new BusyButton(text);
    button->setFilled(true);
    button->setMinimumHeight(42);
    button->setSpinnerColor(Qt::white);
    return button;
}

} // namespace

SetupScreen::SetupScreen(QWidget *parent)
    : QWidget(parent)
    , fullName_(new TextField(u"Full Name"_s))
    , username_(new TextField(u"Username"_s))
    , password_(new TextField(u"Password"_s))
    , confirm_(new TextField(u"Confirm Password"_s))
    , welcome_(new QLabel(u"Welcome! Set up your administrator account to get started."_s))
    , error_(errorLine(u"setupError"_s))
    , button_(primaryButton(u"Create Admin Account"_s))
    , serverChoice_(new QPushButton(u"Connect to the shop's server"_s))
    , pages_(new QStackedWidget)
{
    setObjectName(u"setupScreen"_s);
    auto *card = new AuthCard(400, this);
    welcome_->setAlignment(Qt::AlignHCenter);
    welcome_->setWordWrap(true);
    welcome_->setProperty("role", u"caption"_s);
    new PasswordToggle({password_, confirm_}, password_);
    serverChoice_->setObjectName(u"serverChoice"_s);
    serverChoice_->setProperty("flat", true);
    serverChoice_->setAutoDefault(false);

    adminPage_ = new QWidget;
    auto *admin = new QVBoxLayout(adminPage_);
    admin->setContentsMargins(0, 0, 0, 0);
    admin->setSpacing(12);
    admin->addWidget(welcome_);
    admin->addSpacing(8);
    for (TextField *field : {fullName_, username_, password_, confirm_})
        admin->addWidget(field);
    admin->addWidget(error_);
    admin->addSpacing(4);
    admin->addWidget(button_);
    admin->addWidget(serverChoice_);
    admin->addStretch();
    pages_->addWidget(adminPage_);
    pages_->addWidget(makeServerPage());
    card->body()->addWidget(pages_);

    connect(button_, &QPushButton::clicked, this, &SetupScreen::submit);
    // Each page has its own Ctrl+Enter, so that the two never meet.
    addSubmitShortcut(adminPage_, button_);
    // Enter in any field presses the button, as on the sign-in card.
    for (TextField *field : {fullName_, username_, password_, confirm_})
        connect(field, &TextField::submitted, this, &SetupScreen::submit);
    connect(serverChoice_, &QPushButton::clicked, this, [this] { showServerPage(true); });
    setTabOrder(fullName_->lineEdit(), username_->lineEdit());
    setTabOrder(username_->lineEdit(), password_->lineEdit());
    setTabOrder(password_->lineEdit(), confirm_->lineEdit());
    setTabOrder(confirm_->lineEdit(), button_);
    setTabOrder(button_, serverChoice_);
    card->addWindowButtons();
    setFocusProxy(fullName_);

    connect(&Providers::server(), &ServerProvider::changed, this, &SetupScreen::refreshChoice);
    refreshChoice();
}

QWidget *SetupScreen::makeServerPage()
{
    serverPage_ = new QWidget;
    serverPage_->setObjectName(u"serverPage"_s);
    host_ = new TextField(u"Server"_s);
    port_ = new TextField(u"Port"_s);
    database_ = new TextField(u"Database"_s);
    user_ = new TextField(u"User"_s);
    serverPassword_ = new TextField(u"Server Password"_s);
    counter_ = new TextField(u"Counter Name"_s);
    serverError_ = errorLine(u"serverError"_s);
    connect_ = primaryButton(u"Connect"_s);
    back_ = new QPushButton(u"Back"_s);
    host_->setObjectName(u"serverHost"_s);
    port_->setObjectName(u"serverPort"_s);
    database_->setObjectName(u"serverDatabase"_s);
    user_->setObjectName(u"serverUser"_s);
    serverPassword_->setObjectName(u"serverPassword"_s);
    counter_->setObjectName(u"counterName"_s);
    connect_->setObjectName(u"connectServer"_s);
    back_->setObjectName(u"serverBack"_s);
    back_->setProperty("flat", true);
    back_->setAutoDefault(false);
    host_->lineEdit()->setPlaceholderText(u"Name or address of the shop's main computer"_s);
    port_->setText(u"5432"_s);
    port_->lineEdit()->setValidator(new QIntValidator(1, 65535, port_));
    database_->setText(u"quorvel"_s);
    user_->setText(u"quorvel"_s);
    counter_->setText(ServerProvider::defaultCounterName());
    new PasswordToggle({serverPassword_}, serverPassword_);

    auto *intro = new QLabel(u"The shop's server keeps the data of every counter. Its password is kept in this "
                             "computer's ~/.pgpass."_s);
    intro->setWordWrap(true);
    intro->setAlignment(Qt::AlignHCenter);
    intro->setProperty("role", u"caption"_s);
    auto *page = new QVBoxLayout(serverPage_);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(12);
    page->addWidget(intro);
    auto *address = new QHBoxLayout;
    address->setSpacing(12);
    address->addWidget(host_, 3);
    address->addWidget(port_, 1);
    page->addLayout(address);
    page->addWidget(database_);
    auto *login = new QHBoxLayout;
    login->setSpacing(12);
    login->addWidget(user_, 1);
    login->addWidget(serverPassword_, 1);
    page->addLayout(login);
    page->addWidget(counter_);
    page->addWidget(serverError_);
    page->addSpacing(4);
    page->addWidget(connect_);
    page->addWidget(back_);
    page->addStretch();

    connect(connect_, &QPushButton::clicked, this, &SetupScreen::connectToServer);
    addSubmitShortcut(serverPage_, connect_);
    for (TextField *field : {host_, port_, database_, user_, serverPassword_, counter_})
        connect(field, &TextField::submitted, this, &SetupScreen::connectToServer);
    connect(back_, &QPushButton::clicked, this, [this] { showServerPage(false); });
    setTabOrder(host_->lineEdit(), port_->lineEdit());
    setTabOrder(port_->lineEdit(), database_->lineEdit());
    setTabOrder(database_->lineEdit(), user_->lineEdit());
    setTabOrder(user_->lineEdit(), serverPassword_->lineEdit());
    setTabOrder(serverPassword_->lineEdit(), counter_->lineEdit());
    setTabOrder(counter_->lineEdit(), connect_);
    setTabOrder(connect_, back_);
    return serverPage_;
}

void SetupScreen::refreshChoice()
{
    const bool offered = Providers::server().offersServerChoice();
    serverChoice_->setVisible(offered);
    if (!offered && pages_->currentWidget() == serverPage_ && !connect_->isBusy())
        showServerPage(false);
}

void SetupScreen::showServerPage(bool shown)
{
    pages_->setCurrentWidget(shown ? serverPage_ : adminPage_);
    setFocusProxy(shown ? host_ : fullName_);
    (shown ? host_ : fullName_)->setFocus(Qt::OtherFocusReason);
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

bool SetupScreen::validateServer()
{
    bool ok = true;
    for (TextField *field : {host_, port_, database_, user_, counter_}) {
        field->setError(field->text().trimmed().isEmpty() ? u"Required"_s : QString());
        ok = field->error().isEmpty() && ok;
    }
    if (port_->error().isEmpty() && !port_->lineEdit()->hasAcceptableInput()) {
        port_->setError(u"1 to 65535"_s);
        ok = false;
    }
    return ok;
}

void SetupScreen::connectToServer()
{
    if (connect_->isBusy() || !validateServer())
        return;
    connect_->setBusy(true);
    back_->setEnabled(false);
    serverError_->setVisible(false);
    detach(this, tryServer());
}

QCoro::Task<> SetupScreen::tryServer()
{
    QPointer<SetupScreen> self(this);
    ServerLogin login;
    login.host = host_->text().trimmed();
    login.port = port_->text().toInt();
    login.database = database_->text().trimmed();
    login.user = user_->text().trimmed();
    login.password = serverPassword_->text();
    auto task = Providers::server().connectToServer(login, counter_->text().trimmed());
    const bool connected = co_await storeCall(this, std::move(task), [this](const QString &message) {
        serverError_->setText(message);
        serverError_->setVisible(true);
    });
    // Connected, the router shows the sign-in, or this screen's first account for the server.
    if (!self)
        co_return;
    connect_->setBusy(false);
    back_->setEnabled(true);
    if (connected) {
        serverPassword_->setText({});
        welcome_->setText(u"Connected to the shop's server. Set up its administrator account to get started."_s);
        showServerPage(false);
    }
}
