#pragma once

#include <QObject>

class DashboardProvider final : public QObject
{
    Q_OBJECT

public:
    explicit DashboardProvider(QObject *parent = nullptr);

signals:
    void changed();
};
