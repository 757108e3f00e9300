#pragma once

#include <QCoroTask>
#include <QWidget>

class BusyButton;
class QLabel;
class TextField;

// First run: creates the super admin account, which is then signed in.
class SetupScreen final : public QWidget
{
    Q_OBJECT

public:
    explicit SetupScreen(QWidget *parent = nullptr);

private:
    void submit();
    QCoro::Task<> create(QString username, QString displayName, QString password);
    bool validate();
    void setErrorText(const QString &text);

    TextField *fullName_;
    TextField *username_;
    TextField *password_;
    TextField *confirm_;
    QLabel *error_;
    BusyButton *button_;
};
