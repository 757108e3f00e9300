#pragma once

#include <QObject>

class PartnerProvider final : public QObject
{
    Q_OBJECT

public:
    explicit PartnerProvider(QObject *parent = nullptr);

signals:
    void changed();
};
