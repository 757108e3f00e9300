#pragma once

#include <QObject>

class SaleProvider final : public QObject
{
    Q_OBJECT

public:
    explicit SaleProvider(QObject *parent = nullptr);

signals:
    void changed();
};
