#pragma once

#include <QObject>

class InventoryProvider final : public QObject
{
    Q_OBJECT

public:
    explicit InventoryProvider(QObject *parent = nullptr);

signals:
    void changed();
};
