#pragma once

#include "theme/app_theme.h"
#include "app/quorvel_app.h"
#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "screens/main_shell.h"
#include "services/auth_service.h"
#include "services/database_service.h"
#include "support/temp_store.h"
#include "widgets/keyboard_access.h"

#include <QApplication>
#include <QCoroTask>
#include <QDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// Header-only: the shared support library links no widgets.
// A store in a temporary folder with the sign-in state ready, and optionally the whole
// window signed in. Deletes the window, the state holders and closes the store at the end.
class ShellHarness final
{
public:
    ShellHarness()
    {
        qputenv("XDG_DATA_HOME", dir_.path().toUtf8());
        DatabaseService::instance().initialize(dir_.filePath(QStringLiteral("q.db"))).waitForFinished();
        QCoro::waitFor(Providers::auth().init());
        Providers::registerAll();
        AppTheme::apply(*qApp, false);
        installKeyboardAccess(*qApp);
    }

    ~ShellHarness()
    {
        // Dialogs first: they belong to the window but may be in the middle of a call.
        const auto widgets = QApplication::topLevelWidgets();
        for (QWidget *w : widgets)
            if (w != window_ && w->isVisible() && qobject_cast<QDialog *>(w))
                w->close();
        delete window_;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        Providers::reset();
        DatabaseService::instance().close();
    }
    ShellHarness(const ShellHarness &) = delete;
    ShellHarness &operator=(const ShellHarness &) = delete;

    // Runs fn on the store thread and waits for it.
    template <typename F>
    static auto sync(F fn)
    {
        auto future = DatabaseService::instance().run(std::move(fn));
        if constexpr (std::is_void_v<std::invoke_result_t<F>>)
            future.waitForFinished();
        else
            return future.result();
    }

    // A user row with a cheap hash of the current form; password "secret1" unless told.
    static qint64 addUser(const QString &username, const QString &displayName, const QString &role,
                          const QString &password = QStringLiteral("secret1"))
    {
        return sync([=] { return TempStore::insertUser(username, displayName, role, password).id; });
    }
    // Builds and shows the window, then signs the user in; false when sign-in failed.
    bool signIn(const QString &username, const QString &password = QStringLiteral("secret1"))
    {
        if (!window_) {
            window_ = new QuorvelApp;
            window_->prepareWindow();
            window_->show();
            if (!QTest::qWaitForWindowExposed(window_))
                return false;
        }
        if (!QCoro::waitFor(Providers::auth().login(username, password)))
            return false;
        return QTest::qWaitFor([this] { return shell() != nullptr; });
    }
    QuorvelApp *window() const { return window_; }
    MainShell *shell() const { return window_ ? qobject_cast<MainShell *>(window_->currentScreen()) : nullptr; }

    static StoreConnection &db() { return DatabaseService::instance().db(); }

    // The newest visible top-level dialog of type T, or null.
    template <typename T>
    static T *dialog()
    {
        T *found = nullptr;
        const auto widgets = QApplication::topLevelWidgets();
        for (QWidget *w : widgets)
            if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
                found = t;
        return found;
    }

private:
    QTemporaryDir dir_;
    QuorvelApp *window_ = nullptr;
};
