/*
 * Declares the sign-in form, whose fields, error label and busy button are driven by the coroutine
 * signIn().
 */
#pragma once

#include <QCoroTask>
#include <QWidget>

class BusyButton;
class QLabel;
class TextField;

// Signs an existing user in.
class LoginScreen final : public QWidget
{
    Q_OBJECT

public:
    explicit LoginScreen(QWidget *parent = nullptr);

private:
    QCoro::Task<> signIn();
    void setErrorText(const QString &text);

    TextField *username_;
    TextField *password_;
    QLabel *error_;
    BusyButton *button_;
};
