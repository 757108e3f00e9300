#include "app/quorvel_app.h"

#include "theme/app_theme.h"
#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "screens/login_screen.h"
#include "screens/main_shell.h"
#include "screens/setup_screen.h"
#include "widgets/card_dialog.h"
#include "widgets/server_banner.h"
#include "widgets/window_buttons.h"
#include "widgets/store_call.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QWindow>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStackedLayout>

using namespace Qt::StringLiterals;

// One edge or corner of the frameless window. Asks the window manager to resize; where there
// is none (Xvfb) the geometry follows the pointer, never below the minimum size.
class ResizeGrip final : public QWidget
{
public:
    ResizeGrip(Qt::Edges edges, QWidget *window) : QWidget(window), edges_(edges)
    {
        setObjectName(u"resizeGrip"_s);
        const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
        const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
        if (horizontal && vertical) {
            const bool diagonal = edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
            setCursor(diagonal ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        } else {
            setCursor(horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        }
    }
    Qt::Edges edges() const { return edges_; }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        QWidget *w = window();
        manual_ = false;
        if (QWindow *handle = w->windowHandle(); handle && handle->startSystemResize(edges_))
            return;
        manual_ = true;
        pressGlobal_ = event->globalPosition().toPoint();
        startGeometry_ = w->geometry();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!manual_ || !(event->buttons() & Qt::LeftButton))
            return;
        QWidget *w = window();
        const QPoint d = event->globalPosition().toPoint() - pressGlobal_;
        QRect g = startGeometry_;
        const QSize min = w->minimumSize();
        if (edges_ & Qt::LeftEdge)
            g.setLeft(qMin(g.left() + d.x(), g.right() - min.width() + 1));
        if (edges_ & Qt::RightEdge)
            g.setRight(qMax(g.right() + d.x(), g.left() + min.width() - 1));
        if (edges_ & Qt::TopEdge)
            g.setTop(qMin(g.top() + d.y(), g.bottom() - min.height() + 1));
        if (edges_ & Qt::BottomEdge)
            g.setBottom(qMax(g.bottom() + d.y(), g.top() + min.height() - 1));
        w->setGeometry(g);
    }
    void mouseReleaseEvent(QMouseEvent *) override { manual_ = false; }

private:
    Qt::Edges edges_;
    bool manual_ = false;
    QPoint pressGlobal_;
    QRect startGeometry_;
};

QuorvelApp::QuorvelApp(QWidget *parent) : QWidget(parent), stack_(new QStackedLayout(this))
{
    setObjectName(u"quorvelApp"_s);
    stack_->setContentsMargins(0, 0, 0, 0);
    AuthProvider &auth = Providers::auth();
    dark_ = auth.themeMode() == ThemeMode::Dark;
    connect(&auth, &AuthProvider::changed, this, [this] {
        const bool dark = Providers::auth().themeMode() == ThemeMode::Dark;
        if (dark != dark_) {
            dark_ = dark;
            applyTheme(true);
        }
        evaluateRoute();
    });
    evaluateRoute();
    for (Qt::Edges edges : {Qt::Edges(Qt::LeftEdge), Qt::Edges(Qt::RightEdge), Qt::Edges(Qt::TopEdge),
                            Qt::Edges(Qt::BottomEdge), Qt::TopEdge | Qt::LeftEdge, Qt::TopEdge | Qt::RightEdge,
                            Qt::BottomEdge | Qt::LeftEdge, Qt::BottomEdge | Qt::RightEdge})
        grips_.append(new ResizeGrip(edges, this));
    placeGrips();
    banner_ = new ServerBanner(this);
}

void QuorvelApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeGrips();
}

void QuorvelApp::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange)
        placeGrips();
    QWidget::changeEvent(event);
}

void QuorvelApp::placeGrips()
{
    const int t = 5;      // edge thickness
    const int c = 12;     // corner size
    const int w = width();
    const int h = height();
    // A maximised window has nothing to resize.
    const bool show = !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    for (ResizeGrip *grip : grips_) {
        const Qt::Edges e = grip->edges();
        QRect r;
        if (e == Qt::LeftEdge)
            r = QRect(0, c, t, h - 2 * c);
        else if (e == Qt::RightEdge)
            r = QRect(w - t, c, t, h - 2 * c);
        else if (e == Qt::TopEdge)
            r = QRect(c, 0, w - 2 * c, t);
        else if (e == Qt::BottomEdge)
            r = QRect(c, h - t, w - 2 * c, t);
        else
            r = QRect((e & Qt::LeftEdge) ? 0 : w - c, (e & Qt::TopEdge) ? 0 : h - c, c, c);
        grip->setGeometry(r);
        grip->setVisible(show);
        grip->raise();
    }
}

void QuorvelApp::prepareWindow()
{
    setWindowFlag(Qt::FramelessWindowHint, true);
    setWindowTitle(u"Quorvel"_s);
    setWindowIcon(QIcon(u":/assets/app_icon.png"_s));
    setWindowState(Qt::WindowNoState);
    setMinimumSize(1024, 680);
    resize(1300, 820);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void QuorvelApp::evaluateRoute()
{
    const AuthProvider &auth = Providers::auth();
    Route next = Route::Shell;
    if (!auth.currentUser())
        next = auth.needsSetup() ? Route::Setup : Route::Login;
    if (next == route_)
        return;
    route_ = next;
    QWidget *screen = nullptr;
    switch (next) {
    case Route::Setup:
        screen = new SetupScreen(this);
        break;
    case Route::Login:
        screen = new LoginScreen(this);
        break;
    case Route::Shell:
    case Route::None:
        screen = new MainShell(this);
        break;
    }
    stack_->addWidget(screen);
    stack_->setCurrentWidget(screen);
    if (current_) {
        stack_->removeWidget(current_);
        current_->deleteLater();
    }
    current_ = screen;
    placeGrips();
    // Above whichever screen is shown.
    if (banner_)
        banner_->label()->raise();
    screen->setFocus();
    if (QWidget *focus = screen->focusWidget())
        focus->setFocus();
}

void QuorvelApp::applyTheme(bool animate)
{
    // Cross-fade: a picture of the old look over the new one, faded out in 200 ms.
    QLabel *snapshot = nullptr;
    if (animate && isVisible()) {
        snapshot = new QLabel(this);
        snapshot->setPixmap(grab());
        snapshot->setGeometry(rect());
        snapshot->setAttribute(Qt::WA_TransparentForMouseEvents);
        snapshot->show();
        snapshot->raise();
    }
    AppTheme::apply(*qApp, dark_);
    // Views that paint with theme colours rebuild their look on this event.
    QEvent event(QEvent::StyleChange);
    const auto widgets = findChildren<QWidget *>();
    for (QWidget *w : widgets)
        QApplication::sendEvent(w, &event);
    if (snapshot) {
        auto *effect = new QGraphicsOpacityEffect(snapshot);
        snapshot->setGraphicsEffect(effect);
        auto *fade = new QPropertyAnimation(effect, "opacity", snapshot);
        fade->setDuration(200);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        connect(fade, &QPropertyAnimation::finished, snapshot, &QObject::deleteLater);
        fade->start();
    }
}

namespace {
// The forms shown over the window, the one opened last first.
QList<QPointer<CardDialog>> openForms(const QWidget *window)
{
    QList<QPointer<CardDialog>> forms;
    for (CardDialog *dialog : window->findChildren<CardDialog *>())
        if (dialog->isVisible())
            forms.prepend(dialog);
    return forms;
}
} // namespace

void QuorvelApp::closeEvent(QCloseEvent *event)
{
    if (openForms(this).isEmpty()) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    detach(this, closeAfterForms());
}

QCoro::Task<> QuorvelApp::closeAfterForms()
{
    if (closingForms_)
        co_return;
    closingForms_ = true;
    QPointer<QuorvelApp> self(this);
    bool closed = true;
    for (const QPointer<CardDialog> &form : openForms(this)) {
        if (!form || !form->isVisible())
            continue;
        // Each is closed as its Cancel closes it: a form with lines not saved asks first.
        auto asked = form->closeAsked();
        closed = co_await asked;
        if (!self)
            co_return;
        if (!closed)
            break;
    }
    closingForms_ = false;
    if (closed)
        close();
}

bool QuorvelApp::focusNextPrevChild(bool next)
{
    // Widgets made after the window buttons (rows, chips) join the end of the chain: the
    // buttons are moved behind them again before each step.
    for (WindowControls *controls : findChildren<WindowControls *>())
        if (controls->isVisible())
            controls->moveToEndOfTabOrder();
    return QWidget::focusNextPrevChild(next);
}
