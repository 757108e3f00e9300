#pragma once

#include <QObject>

class DemandProvider final : public QObject
{
    Q_OBJECT

public:
    explicit DemandProvider(QObject *parent = nullptr);

signals:
    void changed();
};
