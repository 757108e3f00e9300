#include "sections/settings/user_management_dialog.h"

#include "theme/app_theme.h"
#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "providers/user_provider.h"
#include "widgets/avatar.h"
#include "widgets/busy_button.h"
#include "widgets/confirm_dialog.h"
#include "widgets/message_bar.h"
#include "widgets/spinner.h"
#include "widgets/store_call.h"
#include "widgets/text_field.h"
#include "widgets/submit_shortcut.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QComboBox *roleBox(QWidget *parent, const QString &current)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(u"roleCombo"_s);
    box->setAccessibleName(u"Role"_s);
    box->addItem(u"Shop Operator"_s, QString::fromUtf16(Roles::ShopOperator));
    box->addItem(u"Admin"_s, QString::fromUtf16(Roles::Admin));
    const int at = box->findData(current);
    box->setCurrentIndex(at < 0 ? 0 : at);
    box->setMinimumHeight(38);
    return box;
}

QWidget *labelled(const QString &label, QWidget *field, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(captionLabel(label, holder, field));
    field->setParent(holder);
    layout->addWidget(field);
    return holder;
}

// The form that creates one account; closes with Accepted when it was created.
class AddUserDialog final : public CardDialog
{
public:
    explicit AddUserDialog(QWidget *context)
        : CardDialog(context, u"Add New User"_s, 340),
          fullName_(new TextField(u"Full Name"_s)),
          username_(new TextField(u"Username"_s)),
          password_(new TextField(u"Password"_s)),
          role_(roleBox(nullptr, QString::fromUtf16(Roles::ShopOperator))),
          error_(new QLabel),
          add_(new BusyButton(u"Add User"_s))
    {
        setObjectName(u"addUserDialog"_s);
        password_->setPassword(true);
        error_->setObjectName(u"addUserError"_s);
        error_->setProperty("role", u"error"_s);
        error_->setWordWrap(true);
        error_->setVisible(false);
        body()->addWidget(fullName_);
        body()->addWidget(username_);
        body()->addWidget(password_);
        body()->addWidget(labelled(u"Role"_s, role_, card()));
        body()->addWidget(error_);
        QPushButton *cancel = addTextAction(u"Cancel"_s);
        add_->setFilled(true);
        add_->setDefault(true);
        addAction(add_);
        addSubmitShortcut(this, add_);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(add_, &QPushButton::clicked, this, [this] { detach(this, submit()); });
        setTabOrder(fullName_->lineEdit(), username_->lineEdit());
        setTabOrder(username_->lineEdit(), password_->lineEdit());
        setTabOrder(password_->lineEdit(), role_);
        setTabOrder(role_, add_);
        setTabOrder(add_, cancel);
        fullName_->setFocus();
    }

private:
    QCoro::Task<> submit()
    {
        fullName_->setError(fullName_->text().trimmed().isEmpty() ? u"Required"_s : QString());
        username_->setError(username_->text().trimmed().isEmpty() ? u"Required"_s : QString());
        password_->setError(!isLongEnoughPassword(password_->text()) ? u"Min 6 characters"_s : QString());
        if (!fullName_->error().isEmpty() || !username_->error().isEmpty() || !password_->error().isEmpty())
            co_return;
        const QString username = username_->text().trimmed();
        const QString name = fullName_->text().trimmed();
        const QString password = password_->text();
        const QString role = role_->currentData().toString();
        QPointer<AddUserDialog> self(this);
        add_->setBusy(true);
        error_->setVisible(false);
        auto task = Providers::user().createUser(username, name, password, role);
        const bool created = co_await storeCall(this, std::move(task), [this](const QString &message) {
            add_->setBusy(false);
            error_->setText(u"Username already exists or error: %1"_s.arg(message));
            error_->setVisible(true);
        });
        if (!created)
            co_return;
        if (self)
            accept();
    }

    TextField *fullName_;
    TextField *username_;
    TextField *password_;
    QComboBox *role_;
    QLabel *error_;
    BusyButton *add_;
};

QToolButton *rowAction(const QString &tip, IconName icon, IconTint color, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setObjectName(tip);
    button->setIcon(Icons::icon(icon, 20, color));
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    button->setFixedSize(36, 36);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

bool UserManagementDialog::canEdit(const AppUser &row, const AppUser &me)
{
    return !row.isSuperAdmin() || row.id == me.id;
}

bool UserManagementDialog::canDelete(const AppUser &row, const AppUser &me)
{
    return !row.isSuperAdmin() && row.id != me.id;
}

bool UserManagementDialog::canChangeRole(const AppUser &row, const AppUser &me)
{
    return !row.isSuperAdmin() && row.id != me.id;
}

UserManagementDialog::UserManagementDialog(QWidget *context)
    : CardDialog(context, u"User Management"_s, 560), stack_(new QStackedWidget), list_(new QWidget),
      listLayout_(new QVBoxLayout(list_))
{
    setObjectName(u"userManagementDialog"_s);
    auto *top = new QHBoxLayout;
    top->addStretch();
    auto *add = new QPushButton(u"Add User"_s, card());
    add->setObjectName(u"addUserButton"_s);
    add->setProperty("filled", true);
    add->setAutoDefault(false);
    add->setIcon(Icons::icon("person_add"_icon, 18, &ThemeColors::onPrimary));
    top->addWidget(add);
    body()->addLayout(top);

    auto *scroll = new QScrollArea(card());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list_);
    list_->setObjectName(u"userList"_s);
    scroll->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    list_->setStyleSheet(u"QWidget#userList { background: transparent; }"_s);
    listLayout_->setContentsMargins(0, 0, 8, 0);
    listLayout_->setSpacing(0);
    stack_->addWidget(new Spinner(card()));
    stack_->addWidget(scroll);
    stack_->setFixedSize(560, 400 - 52);
    body()->addWidget(stack_);

    QPushButton *close = addTextAction(u"Close"_s);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, [this] { detach(this, addUser()); });

    // Only admins manage accounts, whichever way the dialog was reached.
    if (!Providers::auth().isAdmin()) {
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    detach(this, reload());
}

QCoro::Task<> UserManagementDialog::reload()
{
    QPointer<UserManagementDialog> self(this);
    auto task = Providers::user().load();
    if (!co_await storeCall(this, std::move(task)) || !self)
        co_return;
    users_ = Providers::user().users();
    loading_ = false;
    rebuildList();
    stack_->setCurrentIndex(1);
    emit reloaded();
}

void UserManagementDialog::rebuildList()
{
    while (QLayoutItem *item = listLayout_->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    const ThemeColors &c = AppTheme::current();
    const auto &me = Providers::auth().currentUser();
    if (!me)
        return;
    for (int i = 0; i < users_.size(); ++i) {
        const AppUser user = users_.at(i);
        if (i > 0) {
            auto *line = new QFrame(list_);
            line->setFixedHeight(1);
            line->setStyleSheet(u"background: %1;"_s.arg(c.outlineVariant.name()));
            listLayout_->addWidget(line);
        }
        auto *row = new QWidget(list_);
        row->setObjectName(u"userRow_"_s + user.username);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(4, 8, 4, 8);
        layout->setSpacing(12);
        auto *face = new QLabel(row);
        face->setPixmap(avatarPixmap(user.displayName, 40));
        layout->addWidget(face);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        const bool isMe = user.id == me->id;
        auto *title = new QLabel(isMe ? user.displayName + u" (You)"_s : user.displayName, row);
        title->setObjectName(u"userTitle"_s);
        title->setStyleSheet(u"font-size: 10.5pt; font-weight: 500;"_s);
        auto *subtitle = new QLabel(user.username + u" · "_s + QString(user.role).replace(u'_', u' '), row);
        subtitle->setObjectName(u"userSubtitle"_s);
        subtitle->setProperty("role", u"caption"_s);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        layout->addLayout(texts, 1);
        if (canEdit(user, *me)) {
            auto *edit = rowAction(u"Edit Name / Role"_s, "edit"_icon, &ThemeColors::onSurfaceVariant, row);
            auto *reset = rowAction(u"Reset Password"_s, "key"_icon, &ThemeColors::onSurfaceVariant, row);
            layout->addWidget(edit);
            layout->addWidget(reset);
            connect(edit, &QToolButton::clicked, this, [this, user] { detach(this, editUser(user)); });
            connect(reset, &QToolButton::clicked, this, [this, user] { detach(this, resetPassword(user)); });
        }
        if (canDelete(user, *me)) {
            auto *remove = rowAction(u"Delete"_s, "delete"_icon, &ThemeColors::error, row);
            layout->addWidget(remove);
            connect(remove, &QToolButton::clicked, this, [this, user] { detach(this, deleteUser(user)); });
        }
        listLayout_->addWidget(row);
    }
    listLayout_->addStretch();
}

QCoro::Task<> UserManagementDialog::addUser()
{
    QPointer<UserManagementDialog> self(this);
    const int result = co_await runDialog(new AddUserDialog(this));
    if (self && result == QDialog::Accepted)
        co_await reload();
}

QCoro::Task<> UserManagementDialog::editUser(AppUser row)
{
    const auto me = Providers::auth().currentUser();
    if (!me || !Providers::auth().isAdmin() || !canEdit(row, *me))
        co_return;
    const bool roleEditable = canChangeRole(row, *me);
    QPointer<UserManagementDialog> self(this);
    QPointer<CardDialog> dialog = new CardDialog(this, u"Edit — %1"_s.arg(row.displayName), 320);
    dialog->setObjectName(u"editUserDialog"_s);
    auto *name = new TextField(u"Display Name"_s);
    name->setText(row.displayName);
    dialog->body()->addWidget(name);
    QComboBox *role = nullptr;
    if (roleEditable) {
        role = roleBox(nullptr, row.role);
        dialog->body()->addWidget(labelled(u"Role"_s, role, dialog->card()));
    }
    QPushButton *cancel = dialog->addTextAction(u"Cancel"_s);
    auto *save = new QPushButton(u"Save"_s);
    save->setProperty("filled", true);
    save->setDefault(true);
    dialog->addAction(save);
    addSubmitShortcut(dialog, save);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(save, &QPushButton::clicked, dialog, &QDialog::accept);
    name->setFocus();
    const int result = co_await runDialog(dialog);
    if (!self || !dialog || result != QDialog::Accepted)
        co_return;
    const QString newName = name->text().trimmed();
    if (newName.isEmpty())
        co_return;
    // Nobody changes their own role or the super admin's, whatever the form offered.
    std::optional<QString> newRole;
    if (roleEditable && role) {
        const QString chosen = role->currentData().toString();
        if (chosen == QStringView(Roles::Admin) || chosen == QStringView(Roles::ShopOperator))
            newRole = chosen;
    }
    auto task = Providers::user().updateUser(row.id, newName, newRole);
    if (co_await storeCall(this, std::move(task)) && self)
        co_await reload();
}

QCoro::Task<> UserManagementDialog::resetPassword(AppUser row)
{
    const auto me = Providers::auth().currentUser();
    if (!me || !Providers::auth().isAdmin() || !canEdit(row, *me))
        co_return;
    QPointer<UserManagementDialog> self(this);
    QPointer<CardDialog> dialog = new CardDialog(this, u"Reset Password — %1"_s.arg(row.displayName), 320);
    dialog->setObjectName(u"resetPasswordDialog"_s);
    auto *password = new TextField(u"New Password"_s);
    password->setPassword(true);
    dialog->body()->addWidget(password);
    QPushButton *cancel = dialog->addTextAction(u"Cancel"_s);
    auto *reset = new QPushButton(u"Reset"_s);
    reset->setProperty("filled", true);
    reset->setDefault(true);
    dialog->addAction(reset);
    addSubmitShortcut(dialog, reset);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(reset, &QPushButton::clicked, dialog, &QDialog::accept);
    password->setFocus();
    const int result = co_await runDialog(dialog);
    if (!self || !dialog || result != QDialog::Accepted)
        co_return;
    const QString text = password->text();
    if (!isLongEnoughPassword(text))
        co_return;
    auto task = Providers::user().resetPassword(row.id, text);
    if (co_await storeCall(this, std::move(task)) && self)
        showMessage(this, u"Password reset for %1"_s.arg(row.displayName));
}

QCoro::Task<> UserManagementDialog::deleteUser(AppUser row)
{
    const auto me = Providers::auth().currentUser();
    if (!me || !Providers::auth().isAdmin() || !canDelete(row, *me))
        co_return;
    QPointer<UserManagementDialog> self(this);
    const bool confirmed = co_await showConfirmDialog(this, u"Delete User"_s,
                                                      u"Delete \"%1\"? This cannot be undone."_s.arg(row.displayName));
    if (!confirmed || !self)
        co_return;
    auto task = Providers::user().deleteUser(row.id);
    if (co_await storeCall(this, std::move(task)) && self)
        co_await reload();
}
