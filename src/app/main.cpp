#include "app/app_theme.h"
#include "app/quorvel_app.h"
#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "services/database_service.h"

#include <QApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QFontDatabase>
#include <QLocale>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<> start(QuorvelApp *&window)
{
    auto &store = DatabaseService::instance();
    const QString path = DatabaseService::defaultPath();
    try {
        co_await store.initialize(path);
        co_await Providers::auth().init();
    } catch (const StoreError &e) {
        QMessageBox::critical(nullptr, u"Quorvel"_s,
                              u"Quorvel cannot open its data file\n%1\n\n%2"_s.arg(path, e.message()));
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
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Quorvel"_s);
    QApplication::setApplicationDisplayName(u"Quorvel"_s);
    QApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
    QApplication::setWindowIcon(QIcon(u":/assets/app_icon.png"_s));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    AppTheme::apply(app, false);

    QuorvelApp *window = nullptr;
    start(window);
    return app.exec();
}
