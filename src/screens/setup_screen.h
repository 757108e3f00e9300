#pragma once

#include <QCoroTask>
#include <QWidget>

class BusyButton;
class QLabel;
class QPushButton;
class QStackedWidget;
class TextField;

// First run: creates the super admin account, which is then signed in. On a machine that has
// neither a data file nor a server yet, it offers the shop's server instead.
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
    QWidget *makeServerPage();
    void showServerPage(bool shown);
    void connectToServer();
    QCoro::Task<> tryServer();
    bool validateServer();
    void refreshChoice();

    TextField *fullName_;
    TextField *username_;
    TextField *password_;
    TextField *confirm_;
    QLabel *welcome_;
    QLabel *error_;
    BusyButton *button_;
    QPushButton *serverChoice_;
    QStackedWidget *pages_;
    QWidget *adminPage_ = nullptr;
    QWidget *serverPage_ = nullptr;
    TextField *host_ = nullptr;
    TextField *port_ = nullptr;
    TextField *database_ = nullptr;
    TextField *user_ = nullptr;
    TextField *serverPassword_ = nullptr;
    TextField *counter_ = nullptr;
    QLabel *serverError_ = nullptr;
    BusyButton *connect_ = nullptr;
    QPushButton *back_ = nullptr;
};
