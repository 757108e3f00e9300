#pragma once

#include "theme/icons.h"

#include <QWidget>

class QLabel;

// Shown where a list or table would be when it has no rows.
class EmptyState final : public QWidget
{
    Q_OBJECT

public:
    EmptyState(IconName icon, const QString &title, const QString &subtitle = {}, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    IconName icon_;
    QLabel *iconLabel_;
    QLabel *titleLabel_;
    QLabel *subtitleLabel_ = nullptr;
};
