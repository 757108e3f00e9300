#pragma once

#include <QException>
#include <QString>

// A failure of the store, carrying SQLite's own message across the store thread.
class StoreError : public QException
{
public:
    explicit StoreError(const QString &message);

    QString message() const { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }
    void raise() const override { throw *this; }
    StoreError *clone() const override { return new StoreError(*this); }

private:
    QString message_;
    QByteArray utf8_;
};
