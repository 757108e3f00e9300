#include "sections/settings/profile_dialog.h"

#include "theme/app_theme.h"
#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "widgets/avatar.h"
#include "widgets/busy_button.h"
#include "widgets/store_call.h"
#include "widgets/text_field.h"
#include "widgets/submit_shortcut.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(u"background: %1;"_s.arg(AppTheme::current().outlineVariant.name()));
    return line;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(u"font-size: 11pt; font-weight: 600;"_s);
    return label;
}

QLabel *statusLine(const QString &role, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setProperty("role", role);
    label->setWordWrap(true);
    label->setVisible(false);
    return label;
}

void setLine(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

ProfileDialog::ProfileDialog(QWidget *context)
    : CardDialog(context, u"My Profile"_s, 360),
      avatar_(new QLabel),
      headerName_(new QLabel),
      headerUsername_(new QLabel),
      fullName_(new TextField(u"Full Name"_s)),
      saveName_(new BusyButton(u"Save"_s)),
      current_(new TextField(u"Current Password"_s)),
      newPassword_(new TextField(u"New Password"_s)),
      confirm_(new TextField(u"Confirm New Password"_s)),
      updatePassword_(new BusyButton(u"Update Password"_s))
{
    setObjectName(u"profileDialog"_s);
    auto *scroll = new QScrollArea(card());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(u"profileContent"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    avatar_->setFixedSize(52, 52);
    avatar_->setObjectName(u"profileAvatar"_s);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    headerName_->setObjectName(u"profileName"_s);
    headerName_->setStyleSheet(u"font-size: 12pt; font-weight: 600;"_s);
    headerUsername_->setObjectName(u"profileUsername"_s);
    headerUsername_->setProperty("role", u"caption"_s);
    names->addStretch();
    names->addWidget(headerName_);
    names->addWidget(headerUsername_);
    names->addStretch();
    header->addWidget(avatar_);
    header->addLayout(names, 1);
    column->addLayout(header);

    column->addWidget(divider(content));
    column->addWidget(heading(u"Display Name"_s, content));
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    nameRow->addWidget(fullName_, 1);
    saveName_->setObjectName(u"saveNameButton"_s);
    saveName_->setAutoDefault(false);
    nameRow->addWidget(saveName_, 0, Qt::AlignBottom);
    column->addLayout(nameRow);
    nameError_ = statusLine(u"error"_s, u"nameError"_s, content);
    nameSuccess_ = statusLine(u"success"_s, u"nameSuccess"_s, content);
    column->addWidget(nameError_);
    column->addWidget(nameSuccess_);

    column->addWidget(divider(content));
    column->addWidget(heading(u"Change Password"_s, content));
    column->addWidget(current_);
    column->addWidget(newPassword_);
    column->addWidget(confirm_);
    new PasswordToggle({current_, newPassword_, confirm_}, confirm_);
    passwordError_ = statusLine(u"error"_s, u"passwordError"_s, content);
    passwordSuccess_ = statusLine(u"success"_s, u"passwordSuccess"_s, content);
    column->addWidget(passwordError_);
    column->addWidget(passwordSuccess_);
    column->addStretch();
    scroll->setWidget(content);
    scroll->setMinimumHeight(qMin(content->sizeHint().height() + 40, 520));
    body()->addWidget(scroll);

    QPushButton *close = addTextAction(u"Close"_s);
    updatePassword_->setObjectName(u"updatePasswordButton"_s);
    updatePassword_->setFilled(true);
    updatePassword_->setAutoDefault(false);
    addAction(updatePassword_);
    addSubmitShortcut(this, updatePassword_);

    if (const auto &user = Providers::auth().currentUser())
        fullName_->setText(user->displayName);
    refreshHeader();

    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveName_, &QPushButton::clicked, this, [this] { detach(this, saveName()); });
    connect(fullName_, &TextField::submitted, this, [this] { detach(this, saveName()); });
    connect(fullName_->lineEdit(), &QLineEdit::textEdited, this, [this] { setNameTexts({}, {}); });
    connect(updatePassword_, &QPushButton::clicked, this, [this] { detach(this, changePassword()); });
    for (TextField *field : {current_, newPassword_, confirm_})
        connect(field, &TextField::submitted, this, [this] { detach(this, changePassword()); });
    connect(&Providers::auth(), &AuthProvider::changed, this, &ProfileDialog::refreshHeader);

    setTabOrder(fullName_->lineEdit(), saveName_);
    setTabOrder(saveName_, current_->lineEdit());
    setTabOrder(current_->lineEdit(), newPassword_->lineEdit());
    setTabOrder(newPassword_->lineEdit(), confirm_->lineEdit());
    setTabOrder(confirm_->lineEdit(), updatePassword_);
    setTabOrder(updatePassword_, close);
    fullName_->setFocus();
}

void ProfileDialog::refreshHeader()
{
    const auto &user = Providers::auth().currentUser();
    const QString name = user ? user->displayName : QString();
    headerName_->setText(name);
    headerUsername_->setText(user ? user->username : QString());
    avatar_->setPixmap(avatarPixmap(name, 52));
}

namespace {

// Scrolls a status line that has just appeared into view once the content has grown for it.
void reveal(QLabel *line)
{
    if (!line->isVisibleTo(line->window()))
        return;
    QPointer<QLabel> guard(line);
    QTimer::singleShot(0, line, [guard] {
        for (QWidget *w = guard ? guard->parentWidget() : nullptr; w; w = w->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
                scroll->ensureWidgetVisible(guard, 0, 8);
                return;
            }
        }
    });
}

} // namespace

// Each part shows its error, or else its success; a later error keeps the success underneath.
void ProfileDialog::setNameTexts(const QString &error, const QString &success)
{
    setLine(nameError_, error);
    nameSuccess_->setText(success);
    nameSuccess_->setVisible(error.isEmpty() && !success.isEmpty());
    reveal(error.isEmpty() ? nameSuccess_ : nameError_);
}

void ProfileDialog::setPasswordTexts(const QString &error, const QString &success)
{
    setLine(passwordError_, error);
    passwordSuccess_->setText(success);
    passwordSuccess_->setVisible(error.isEmpty() && !success.isEmpty());
    reveal(error.isEmpty() ? passwordSuccess_ : passwordError_);
}

void ProfileDialog::setNameError(const QString &error)
{
    setNameTexts(error, nameSuccess_->text());
}

void ProfileDialog::setPasswordError(const QString &error)
{
    setPasswordTexts(error, passwordSuccess_->text());
}

QCoro::Task<> ProfileDialog::saveName()
{
    const auto user = Providers::auth().currentUser();
    if (!user || saveName_->isBusy())
        co_return;
    const QString name = fullName_->text().trimmed();
    if (name.isEmpty()) {
        setNameError(u"Name cannot be empty"_s);
        co_return;
    }
    QPointer<ProfileDialog> self(this);
    saveName_->setBusy(true);
    setNameTexts({}, {});
    auto task = Providers::auth().updateOwnName(name);
    const bool saved = co_await storeCall(this, std::move(task), [this](const QString &message) {
        saveName_->setBusy(false);
        setNameTexts(message, {});
    });
    if (!saved || !self)
        co_return;
    saveName_->setBusy(false);
    setNameTexts({}, u"Display name updated"_s);
}

QCoro::Task<> ProfileDialog::changePassword()
{
    const auto user = Providers::auth().currentUser();
    if (!user || updatePassword_->isBusy())
        co_return;
    QPointer<ProfileDialog> self(this);
    const QString currentText = current_->text();
    const QString next = newPassword_->text();
    const QString confirmText = confirm_->text();
    updatePassword_->setBusy(true);
    auto check = Providers::auth().checkOwnPassword(currentText);
    const std::optional<bool> matches = co_await storeCall(this, std::move(check), [this](const QString &message) {
        updatePassword_->setBusy(false);
        setPasswordError(message);
    });
    if (!matches || !self)
        co_return;
    updatePassword_->setBusy(false);
    if (!*matches) {
        setPasswordError(u"Current password is incorrect"_s);
        co_return;
    }
    if (next != confirmText) {
        setPasswordError(u"New passwords do not match"_s);
        co_return;
    }
    if (!isLongEnoughPassword(next)) {
        setPasswordError(u"Password must be at least 6 characters"_s);
        co_return;
    }
    updatePassword_->setBusy(true);
    setPasswordTexts({}, {});
    auto change = Providers::auth().changeOwnPassword(next);
    const bool changed = co_await storeCall(this, std::move(change), [this](const QString &message) {
        updatePassword_->setBusy(false);
        setPasswordTexts(message, {});
    });
    if (!changed || !self)
        co_return;
    updatePassword_->setBusy(false);
    setPasswordTexts({}, u"Password changed successfully"_s);
    current_->setText({});
    newPassword_->setText({});
    confirm_->setText({});
}
