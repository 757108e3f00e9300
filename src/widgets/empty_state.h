#pragma once

#include "widgets/icons.h"

#include <QWidget>

// Shown where a list or table would be when it has no rows.
class EmptyState final : public QWidget
{
    Q_OBJECT

public:
    EmptyState(IconKind icon, const QString &title, const QString &subtitle = {}, QWidget *parent = nullptr);
};
