#pragma once

#include "theme/icons.h"

#include <QAbstractButton>
#include <QPointF>
#include <QWidget>

class QMouseEvent;
class QTimer;
class QVariantAnimation;

// One of the three window buttons of the top bar: a 46 × 56 area with a 16-point icon, a
// tooltip after 600 ms and a hover highlight that fades in over 100 ms.
class WindowButton final : public QAbstractButton
{
    Q_OBJECT

public:
    WindowButton(IconName icon, const QString &label, bool isClose, QWidget *parent = nullptr);

    void setIconName(IconName icon, const QString &label);
    IconName iconName() const { return icon_; }
    QSize sizeHint() const override { return {46, 56}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    IconName icon_;
    bool isClose_;
    double hover_ = 0.0;
    QVariantAnimation *fade_;
    QTimer *tipTimer_;
};

// Minimize, Maximize/Restore and Close. The middle button follows the window's state, also
// when it is changed by the platform (a keyboard shortcut, a double click on the top bar).
class WindowControls final : public QWidget
{
    Q_OBJECT

public:
    explicit WindowControls(QWidget *parent = nullptr);

    WindowButton *minimizeButton() const { return minimize_; }
    WindowButton *maximizeButton() const { return maximize_; }
    WindowButton *closeButton() const { return close_; }
    // Puts the three buttons in the Tab order (minimise, maximise, close), where they are the
    // only way to reach the window's controls from the keyboard.
    void setTabReachable();
    // Moves the three buttons to the end of the window's Tab order, after everything else.
    void moveToEndOfTabOrder();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    WindowButton *minimize_;
    WindowButton *maximize_;
    WindowButton *close_;
    QWidget *watched_ = nullptr;
};

// Moves the frameless window by dragging a widget that has no other use for the mouse. Asks
// the window manager first; where there is none (Xvfb) the window follows the pointer itself.
class WindowMover final
{
public:
    void press(QWidget *area, QMouseEvent *event);
    void move(QMouseEvent *event);
    void release();

private:
    QWidget *window_ = nullptr;
    QPointF offset_;
    bool manual_ = false;
};

// A strip across the top of a screen that has no top bar: dragging it moves the window, a
// double click maximises or restores it, and the window buttons stand at its right end.
class WindowDragArea final : public QWidget
{
    Q_OBJECT

public:
    explicit WindowDragArea(QWidget *parent = nullptr);

    WindowControls *controls() const { return controls_; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    WindowControls *controls_;
    WindowMover mover_;
};

// Maximises a normal window and restores a maximised one.
void toggleMaximized(QWidget *window);
