#pragma once

#include <QObject>

class CatalogProvider final : public QObject
{
    Q_OBJECT

public:
    explicit CatalogProvider(QObject *parent = nullptr);

signals:
    void changed();
};
