#pragma once

#include <QLabel>

// Floats over the top of the window while the shop's server cannot be reached, and is spoken by
// screen readers as it appears; it goes when the server answers again.
class ServerBanner final : public QLabel
{
    Q_OBJECT

public:
    explicit ServerBanner(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void place();
};
