#pragma once

#include <QWidget>

class QTimer;

// A busy indicator that fills its place while something loads.
class Spinner final : public QWidget
{
    Q_OBJECT

public:
    explicit Spinner(QWidget *parent = nullptr, int diameter = 32);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int diameter_;
    int angle_ = 0;
    QTimer *timer_;
};
