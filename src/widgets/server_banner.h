#pragma once

#include <QObject>

class QLabel;
class QWidget;

// Floats a line over the top of the window while the shop's server cannot be reached; the line
// is an alert, spoken by screen readers as it appears, and goes when the server answers again.
class ServerBanner final : public QObject
{
    Q_OBJECT

public:
    explicit ServerBanner(QWidget *window);
    QLabel *label() const { return label_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void place();

    QWidget *window_;
    QLabel *label_;
};
