#pragma once

#include <QWidget>

class QStackedLayout;

// The one application window: frameless, with the root router inside. The router shows the
// first-run setup, the sign-in screen or the main shell as AuthProvider's state requires.
class QuorvelApp final : public QWidget
{
    Q_OBJECT

public:
    explicit QuorvelApp(QWidget *parent = nullptr);

    enum class Route { None, Setup, Login, Shell };
    Route route() const { return route_; }
    QWidget *currentScreen() const { return current_; }

    // Applies the window options of start-up: size, centring, minimum size, title.
    void prepareWindow();

private:
    void evaluateRoute();
    void applyTheme(bool animate);

    QStackedLayout *stack_;
    QWidget *current_ = nullptr;
    Route route_ = Route::None;
    bool dark_ = false;
};
