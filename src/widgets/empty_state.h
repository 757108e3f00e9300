#pragma once

#include "widgets/icons.h"

#include <QWidget>

class QLabel;

// Shown where a list or table would be when it has no rows.
class EmptyState final : public QWidget
{
    Q_OBJECT

public:
    EmptyState(IconKind icon, const QString &title, const QString &subtitle = {}, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    IconKind icon_;
    QLabel *iconLabel_;
    QLabel *titleLabel_;
    QLabel *subtitleLabel_ = nullptr;
};
