#pragma once

#include <QLabel>

// A line under a field that says why not: a screen reader takes it for an alert (its role)
// and speaks each new text at once, wherever the focus is. Hidden while it has nothing to say.
class AlertLabel final : public QLabel
{
    Q_OBJECT

public:
    explicit AlertLabel(QWidget *parent = nullptr);

    // Shows the text and announces it; empty hides the line.
    void say(const QString &text);
};
