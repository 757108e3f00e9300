#pragma once

#include <QString>

class QWidget;

// The transient message at the bottom of the window that holds `context`; 4 s unless told.
void showMessage(QWidget *context, const QString &text, int durationMs = 4000);
// The text shown now in the window of `context` (empty when none): for tests.
QString currentMessage(QWidget *context);
