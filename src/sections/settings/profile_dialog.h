/*
 * Declares a dialog whose two coroutines each report through their own error and success labels,
 * and whose header is refreshed separately from the input fields.
 */
#pragma once

#include "widgets/card_dialog.h"

#include <QCoroTask>

class BusyButton;
class PasswordToggle;
class QLabel;
class TextField;

// The signed-in user's own display name and password.
class ProfileDialog final : public CardDialog
{
    Q_OBJECT

public:
    explicit ProfileDialog(QWidget *context);

private:
    QCoro::Task<> saveName();
    QCoro::Task<> changePassword();
    void setNameTexts(const QString &error, const QString &success);
    void setPasswordTexts(const QString &error, const QString &success);
    // Replaces only the error and keeps the stored success text; the two-text setters replace
    // both.
    void setNameError(const QString &error);
    void setPasswordError(const QString &error);
    void refreshHeader();

    QLabel *avatar_;
    QLabel *headerName_;
    QLabel *headerUsername_;
    TextField *fullName_;
    BusyButton *saveName_;
    // Created in the constructor's body, not its initializer list.
    QLabel *nameError_;
    QLabel *nameSuccess_;
    TextField *current_;
    TextField *newPassword_;
    TextField *confirm_;
    QLabel *passwordError_;
    QLabel *passwordSuccess_;
    BusyButton *updatePassword_;
};
