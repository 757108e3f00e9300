#include "app/command_line.h"
#include "app/quorvel_app.h"
#include "providers/auth_provider.h"
#include "providers/backup_provider.h"
#include "providers/day_close_provider.h"
#include "providers/providers.h"
#include "services/backup_service.h"
#include "services/database_service.h"
#include "services/store_lock.h"
#include "theme/app_theme.h"
#include "widgets/drop_down_fit.h"
#include "widgets/keyboard_access.h"
#include "widgets/message_bar.h"
#include "widgets/store_call.h"

#include <QApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QDateTime>
#include <QFontDatabase>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Start-up timing for scripts/bench.sh, active only with QUORVEL_BENCH_EXIT_ON_SHOWN=1: on the
// window's first painted frame it prints the wall-clock time in ms since the epoch and the
// screen shown, then quits. The script subtracts the time at which it launched the process.
class FirstFrameProbe final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!done_ && event->type() == QEvent::Paint) {
            if (const auto *window = qobject_cast<QuorvelApp *>(watched)) {
                done_ = true;
                // Queued, so that the whole frame (children included) has been painted.
                const QWidget *screen = window->currentScreen();
                const char *name = screen ? screen->metaObject()->className() : "none";
                QTimer::singleShot(0, this, [name] {
                    std::printf("shown %lld %s\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()), name);
                    std::fflush(stdout);
                    QCoreApplication::quit();
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool done_ = false;
};

// A refusal at start is said on the terminal as well as in a box. Without a screen anybody
// sees (scripts/run.sh under Xvfb sets QUORVEL_HEADLESS=1) it is said there only, and the
// program ends instead of waiting on a box nobody can close.
void refuseAtStart(const QString &text)
{
    std::fprintf(stderr, "quorvel: %s\n", text.toLocal8Bit().constData());
    if (qEnvironmentVariableIntValue("QUORVEL_HEADLESS") != 1)
        QMessageBox::critical(nullptr, u"Quorvel"_s, text);
}

QCoro::Task<> start(QuorvelApp *&window, QString path)
{
    auto &store = DatabaseService::instance();
    try {
        co_await store.initialize(path);
        // What a backup or restore killed midway left behind; this program holds the store's
        // lock, so no other one is writing them.
        co_await store.run([] { BackupService::instance().removeLeftovers(); });
        co_await Providers::auth().init();
    } catch (...) {
        // Any failure, not only the store's: the program says why and ends instead of
        // waiting without a window.
        const QString reason = StoreCallDetail::failureText(std::current_exception());
        refuseAtStart(u"Quorvel cannot open its data file\n%1\n\n%2"_s.arg(path, reason));
        QCoreApplication::exit(1);
        co_return;
    }
    Providers::registerAll();
    AppTheme::apply(*qApp, Providers::auth().themeMode() == ThemeMode::Dark);
    window = new QuorvelApp;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->prepareWindow();
    window->show();
    window->activateWindow();
    // The day's backup runs on the store thread while the sign-in screen is shown; a failure
    // is said there.
    if (!Providers::auth().needsSetup()) {
        auto backup = Providers::backup().backUpIfDue();
        co_await storeCall(window, std::move(backup), [view = QPointer<QWidget>(window)](const QString &reason) {
            if (view)
                showMessage(view, u"Today's backup could not be made: "_s + reason, 10000);
        });
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Read before the window system is touched, so that --help and --version work anywhere.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine = parseCommandLine(arguments);
    switch (commandLine.action) {
    case CommandLine::Action::Help:
        std::fputs(usageText().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::printf("Quorvel %s\n", QUORVEL_VERSION);
        return 0;
    case CommandLine::Action::Error:
        std::fprintf(stderr, "quorvel: %s\n\n", commandLine.error.toLocal8Bit().constData());
        std::fputs(usageText().toLocal8Bit().constData(), stderr);
        return 2;
    case CommandLine::Action::ExportGstr1: {
        QCoreApplication app(argc, argv);
        return runGstr1Export(commandLine);
    }
    case CommandLine::Action::ServerInit: {
        QCoreApplication app(argc, argv);
        return runServerInit(commandLine);
    }
    case CommandLine::Action::Run:
        break;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Quorvel"_s);
    QApplication::setApplicationDisplayName(u"Quorvel"_s);
    QApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
    // The counter this machine sells at, a setting of the machine, before anything is written.
    DayCloseProvider::applyCounterSetting();
    QApplication::setWindowIcon(QIcon(u":/assets/app_icon.png"_s));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    AppTheme::apply(app, false);
    installKeyboardAccess(app);
    installDropDownFit(app);
    if (qEnvironmentVariableIntValue("QUORVEL_BENCH_EXIT_ON_SHOWN") == 1)
        app.installEventFilter(new FirstFrameProbe(&app));

    // Taken before the store is touched: a second program on the same store leaves it alone.
    const QString storePath = commandLine.storePath.isEmpty() ? DatabaseService::defaultPath() : commandLine.storePath;
    QString lockError;
    const std::unique_ptr<StoreLock> lock = lockStore(storePath, lockError);
    if (!lock) {
        refuseAtStart(u"%1\n%2"_s.arg(lockError, storePath));
        return 1;
    }

    QuorvelApp *window = nullptr;
    // Held for the whole run: the start goes on while the window's loop turns.
    QCoro::Task<> starting = start(window, storePath);
    return endRun(app.exec());
}
