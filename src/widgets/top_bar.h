#pragma once

#include "widgets/window_buttons.h"

#include <QWidget>

class QLabel;
class QToolButton;

// The bar above the sections: the section's title, the signed-in user with their role
// badge, Profile, Help, Settings (admins) and the window buttons. Dragging it moves the
// window; a double click maximises or restores it.
class TopBar final : public QWidget
{
    Q_OBJECT

public:
    explicit TopBar(const QString &title, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    WindowControls *windowControls() const { return controls_; }

signals:
    void settingsRequested();
    void profileRequested();
    void helpRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refreshUser();
    void restyle();
    QToolButton *iconButton(const QString &tip, const QString &name);

    QLabel *title_;
    QLabel *badge_;
    QLabel *name_;
    QToolButton *profile_;
    QToolButton *help_;
    QToolButton *settings_;
    WindowControls *controls_;
    WindowMover mover_;
    bool restyling_ = false;
};

// "Super Admin", "Admin" or "Operator" on a rounded background.
QString roleBadgeText(const QString &role);
