#pragma once

#include <QFrame>

class QVBoxLayout;

// The single centred card of the setup and sign-in screens, headed by the store icon and the
// title "Quorvel".
class AuthCard final : public QFrame
{
    Q_OBJECT

public:
    AuthCard(int width, QWidget *page);
    QVBoxLayout *body() const { return body_; }

private:
    QVBoxLayout *body_;
};
