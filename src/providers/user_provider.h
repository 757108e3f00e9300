#pragma once

#include "models/app_user.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <optional>

// Every account, for the users dialog and the signatory list. Every operation is an
// administrator's: it fails with StoreError when the signed-in user is not one.
class UserProvider final : public QObject
{
    Q_OBJECT

public:
    explicit UserProvider(QObject *parent = nullptr);

    const QList<AppUser> &users() const { return users_; }
    bool isLoaded() const { return isLoaded_; }

    QCoro::Task<> load();
    QCoro::Task<> createUser(QString username, QString displayName, QString password,
                             QString role);
    // A role is only changed when one is given.
    QCoro::Task<> updateUser(qint64 id, QString displayName, std::optional<QString> role);
    QCoro::Task<> resetPassword(qint64 id, QString password);
    QCoro::Task<> deleteUser(qint64 id);

signals:
    void changed();

private:
    void apply(QList<AppUser> users);

    QList<AppUser> users_;
    bool isLoaded_ = false;
};
