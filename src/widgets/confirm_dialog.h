#pragma once

#include "theme/app_theme.h"

#include <QCoroTask>
#include <QString>

class QWidget;

// Asks for confirmation: true only when the confirm button was pressed.
QCoro::Task<bool> showConfirmDialog(QWidget *context, const QString &title, const QString &message,
                                    const QString &confirmText = QStringLiteral("Confirm"),
                                    const QColor &confirmColor = StatusColors::Red);
