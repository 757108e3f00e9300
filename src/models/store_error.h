#pragma once

#include <QException>
#include <QString>

// A failure of the store, carrying SQLite's own message across the store thread.
class StoreError : public QException
{
public:
    // `code` is SQLite's extended result code, 0 when the failure is not SQLite's.
    explicit StoreError(const QString &message, int code = 0);

    // A row refused by a rule of a service, as the store refuses one by a CHECK or UNIQUE
    // constraint: isConstraint() holds, and the transaction around it stays open.
    static StoreError ruleBroken(const QString &message);
    static StoreError duplicate(const QString &message);

    QString message() const { return message_; }
    int code() const { return code_; }
    // A row refused by a constraint (UNIQUE, NOT NULL, CHECK, FOREIGN KEY): the transaction
    // around it is still open.
    bool isConstraint() const;
    // A row refused because another one already holds its unique key.
    bool isUniqueViolation() const;
    // A row refused, or kept, because of a reference between tables.
    bool isForeignKeyViolation() const;
    const char *what() const noexcept override { return utf8_.constData(); }
    void raise() const override { throw *this; }
    StoreError *clone() const override { return new StoreError(*this); }

private:
    QString message_;
    QByteArray utf8_;
    int code_ = 0;
};
