#pragma once

#include <QAbstractButton>

// An on/off switch in the Material manner: a rounded track with a sliding knob, its label drawn
// at the left or, where a row shows the label itself, only given to screen readers.
class ToggleSwitch final : public QAbstractButton
{
    Q_OBJECT

public:
    enum class Label { Shown, Hidden };

    explicit ToggleSwitch(const QString &label, QWidget *parent = nullptr, Label placement = Label::Shown);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool labelShown_;
};
