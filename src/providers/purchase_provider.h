#pragma once

#include <QObject>

class PurchaseProvider final : public QObject
{
    Q_OBJECT

public:
    explicit PurchaseProvider(QObject *parent = nullptr);

signals:
    void changed();
};
