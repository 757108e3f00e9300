#pragma once

#include <QObject>

class BuyerProvider final : public QObject
{
    Q_OBJECT

public:
    explicit BuyerProvider(QObject *parent = nullptr);

signals:
    void changed();
};
