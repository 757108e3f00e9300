#pragma once

#include <QFrame>

class QGridLayout;
class QVBoxLayout;
class WindowControls;

// The single centred card of the setup and sign-in screens, headed by the store icon and the
// title "Quorvel".
class AuthCard final : public QFrame
{
    Q_OBJECT

public:
    AuthCard(int width, QWidget *page);
    QVBoxLayout *body() const { return body_; }
    // The strip along the page's top that moves the borderless window, with its buttons: added
    // once the card's fields are in place.
    WindowControls *addWindowButtons();

private:
    QVBoxLayout *body_;
    QGridLayout *grid_;
};
