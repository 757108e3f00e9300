#pragma once

#include "models/app_user.h"
#include "widgets/card_dialog.h"

#include <QCoroTask>
#include <QList>

class QStackedWidget;
class QVBoxLayout;

// Admins create accounts, rename users, change roles between admin and shop operator, reset
// passwords and delete accounts. Which row offers which action follows the signed-in user's
// rights; the same rules are checked again when an action runs.
class UserManagementDialog final : public CardDialog
{
    Q_OBJECT

public:
    explicit UserManagementDialog(QWidget *context);

    const QList<AppUser> &users() const { return users_; }
    bool isLoading() const { return loading_; }

    // The rights of the signed-in user over one account.
    static bool canEdit(const AppUser &row, const AppUser &me);
    static bool canDelete(const AppUser &row, const AppUser &me);
    static bool canChangeRole(const AppUser &row, const AppUser &me);

signals:
    void reloaded();

private:
    QCoro::Task<> reload();
    void rebuildList();
    QCoro::Task<> addUser();
    QCoro::Task<> editUser(AppUser row);
    QCoro::Task<> resetPassword(AppUser row);
    QCoro::Task<> deleteUser(AppUser row);

    QList<AppUser> users_;
    bool loading_ = true;
    QStackedWidget *stack_;
    QWidget *list_;
    QVBoxLayout *listLayout_;
};
