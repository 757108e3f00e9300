#include "app/quorvel_app.h"

#include "app/app_theme.h"
#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "screens/login_screen.h"
#include "screens/main_shell.h"
#include "screens/setup_screen.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStackedLayout>

using namespace Qt::StringLiterals;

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
