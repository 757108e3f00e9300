// Passwords: one hash as the program writes it, and signing in from the sign-in screen to the
// painted main shell with the generated owner's account (its hash included).

#include "bench.h"

#include "app/quorvel_app.h"
#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "services/auth_service.h"
#include "services/database_service.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QPointer>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

QPointer<QuorvelApp> &window()
{
    static QPointer<QuorvelApp> w;
    return w;
}

void waitForRoute(QuorvelApp::Route route, const char *what)
{
    QElapsedTimer timer;
    timer.start();
    while (window()->route() != route) {
        if (timer.elapsed() > 60000) {
            std::fprintf(stderr, "sign_in: %s never showed\n", what);
            std::exit(1);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

const bool passwordHash = addBench({
    "password_hash",
    250,
    [] {
        if (AuthService::hashPassword(u"owner123"_s).isEmpty())
            std::exit(1);
    },
    5,
});

// A fresh window on the sign-in screen before each run, as after a sign-out.
const bool signIn = addBench({
    "sign_in",
    600,
    [] {
        if (!QCoro::waitFor(Providers::auth().login(u"owner"_s, u"owner123"_s))) {
            std::fprintf(stderr, "sign_in: the generated owner could not sign in\n");
            std::exit(1);
        }
        waitForRoute(QuorvelApp::Route::Shell, "the main shell");
        window()->repaint();
    },
    5,
    [] {
        static const bool prepared = [] {
            QCoro::waitFor(Providers::auth().init());
            Providers::registerAll();
            AppTheme::apply(*qApp, false);
            return true;
        }();
        Q_UNUSED(prepared);
        if (Providers::auth().currentUser())
            Providers::auth().logout();
        delete window().data();
        window() = new QuorvelApp;
        window()->prepareWindow();
        window()->show();
        waitForRoute(QuorvelApp::Route::Login, "the sign-in screen");
        window()->repaint();
    },
    // Signed out with no window, so that the shell's own loads do not run into later cases.
    [] {
        Providers::auth().logout();
        delete window().data();
        DatabaseService::instance().run([] {}).waitForFinished();
        QCoreApplication::processEvents();
    },
}, Measure::Waited);

} // namespace
