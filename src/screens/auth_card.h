#pragma once

#include <QFrame>

class QVBoxLayout;
class WindowControls;

// The single centred card of the setup and sign-in screens, headed by the store icon and the
// title "Quorvel". The page gets the window's drag strip and buttons along its top.
class AuthCard final : public QFrame
{
    Q_OBJECT

public:
    AuthCard(int width, QWidget *page);
    QVBoxLayout *body() const { return body_; }
    WindowControls *windowControls() const { return windowControls_; }

private:
    QVBoxLayout *body_;
    WindowControls *windowControls_;
};
