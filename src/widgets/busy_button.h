#pragma once

#include <QPointer>
#include <QPushButton>

class QTimer;

// The button that starts a store write or a document: while busy it is disabled and shows a
// small spinner in place of its text. Disabling passes the keyboard focus on to the next
// control; when the work ends the button takes it back, unless the user has moved it since.
class BusyButton final : public QPushButton
{
    Q_OBJECT

public:
    explicit BusyButton(const QString &text, QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    // Filled (primary) look; the default is outlined.
    void setFilled(bool filled);
    // Spinner colour; defaults to the button's text colour.
    void setSpinnerColor(const QColor &color) { spinnerColor_ = color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool busy_ = false;
    int angle_ = 0;
    QColor spinnerColor_;
    QString text_;
    QIcon icon_; // the spinner stands in for it while busy
    QTimer *timer_;
    // Where the focus went when going busy took it from this button.
    bool hadFocus_ = false;
    QPointer<QWidget> focusPassedTo_;
};
