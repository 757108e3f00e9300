#pragma once

#include <QCoroTask>
#include <QList>
#include <QWidget>

class QStackedLayout;
class ResizeGrip;
class ServerBanner;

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

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    // A form open over the window with something to lose is asked first, as its own Cancel
    // asks; the window closes once every form has gone.
    void closeEvent(QCloseEvent *event) override;
    // The window's own buttons come last in the Tab order, after the content.
    bool focusNextPrevChild(bool next) override;

private:
    void placeGrips();
    void evaluateRoute();
    void applyTheme(bool animate);
    QCoro::Task<> closeAfterForms();

    QStackedLayout *stack_;
    QWidget *current_ = nullptr;
    Route route_ = Route::None;
    bool dark_ = false;
    bool closingForms_ = false;
    // The window has no frame: thin areas along its edges and corners resize it.
    QList<ResizeGrip *> grips_;
    ServerBanner *banner_ = nullptr;
};
