#include "app/quorvel_app.h"
#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "providers/server_provider.h"
#include "screens/setup_screen.h"
#include "services/database_service.h"
#include "services/server_setup.h"
#include "support/task_failure.h"
#include "support/temp_store.h"
#include "widgets/busy_button.h"
#include "widgets/keyboard_access.h"
#include "widgets/text_field.h"

#include <QAccessible>
#include <QCoroTask>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

TextField *field(QWidget *screen, const QString &name)
{
    return screen->findChild<TextField *>(name);
}

void type(QWidget *screen, const QString &name, const QString &text)
{
    QLineEdit *edit = field(screen, name)->lineEdit();
    edit->clear();
    QTest::keyClicks(edit, text);
}

} // namespace

class TstServerScreens : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir config_;
    std::unique_ptr<TempStore> store_;
    std::unique_ptr<QuorvelApp> app_;

    void start(bool offered)
    {
        Providers::reset();
        Providers::server().setOffersServerChoice(offered);
        QCoro::waitFor(Providers::auth().init());
        app_ = std::make_unique<QuorvelApp>();
        app_->prepareWindow();
        app_->show();
        QVERIFY(QTest::qWaitForWindowExposed(app_.get()));
    }

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        qputenv("PGPASSFILE", config_.filePath(u"pgpass"_s).toUtf8());
        installKeyboardAccess(*qApp);
    }
    void init()
    {
        store_ = std::make_unique<TempStore>();
        store_->open();
    }
    void cleanup()
    {
        app_.reset();
        store_.reset();
        qunsetenv("QUORVEL_TEST_ENGINE");
    }

    void theServerIsOfferedAtTheFirstRunOnly_data()
    {
        QTest::addColumn<bool>("offered");
        QTest::newRow("first run") << true;
        QTest::newRow("a data file already there") << false;
    }
    void theServerIsOfferedAtTheFirstRunOnly()
    {
        QFETCH(bool, offered);
        start(offered);
        QCOMPARE(app_->route(), QuorvelApp::Route::Setup);
        QWidget *screen = app_->currentScreen();
        auto *choice = screen->findChild<QPushButton *>(u"serverChoice"_s);
        QVERIFY(choice);
        QCOMPARE(choice->isVisible(), offered);
        if (!offered)
            return;
        QCOMPARE(choice->text(), u"Connect to the shop's server"_s);
        // Reached from the keyboard after the account's button.
        choice->setFocus();
        QTest::keyClick(choice, Qt::Key_Space);
        QWidget *page = screen->findChild<QWidget *>(u"serverPage"_s);
        QTRY_VERIFY(page->isVisible());
        QCOMPARE(QApplication::focusWidget(), field(screen, u"serverHost"_s)->lineEdit());
        QCOMPARE(field(screen, u"counterName"_s)->text(), u"Counter 1"_s);
        QCOMPARE(field(screen, u"serverPort"_s)->text(), u"5432"_s);
        for (const QString &name : {u"serverHost"_s, u"serverPort"_s, u"serverDatabase"_s, u"serverUser"_s,
                                    u"serverPassword"_s, u"counterName"_s})
            QVERIFY(!field(screen, name)->lineEdit()->accessibleName().isEmpty());
        QCOMPARE(field(screen, u"serverPassword"_s)->lineEdit()->echoMode(), QLineEdit::Password);

        // Back to the account of a data file of its own.
        QTest::mouseClick(screen->findChild<QPushButton *>(u"serverBack"_s), Qt::LeftButton);
        QTRY_VERIFY(!page->isVisible());
    }

    void theServerFormChecksItsFields()
    {
        start(true);
        QWidget *screen = app_->currentScreen();
        QTest::mouseClick(screen->findChild<QPushButton *>(u"serverChoice"_s), Qt::LeftButton);
        type(screen, u"serverPort"_s, u"0"_s);
        type(screen, u"counterName"_s, u"  "_s);
        QTest::keyClick(field(screen, u"serverHost"_s)->lineEdit(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(field(screen, u"serverHost"_s)->error(), u"Required"_s);
        QCOMPARE(field(screen, u"serverPort"_s)->error(), u"1 to 65535"_s);
        QCOMPARE(field(screen, u"counterName"_s)->error(), u"Required"_s);
        QCOMPARE(field(screen, u"serverDatabase"_s)->error(), QString());
        QVERIFY(!screen->findChild<BusyButton *>(u"connectServer"_s)->isBusy());
    }

    // A server that cannot be reached is said so; nothing is remembered, and the password file is
    // as it was.
    void aRefusalNamesTheReason()
    {
        start(true);
        QWidget *screen = app_->currentScreen();
        QTest::mouseClick(screen->findChild<QPushButton *>(u"serverChoice"_s), Qt::LeftButton);
        type(screen, u"serverHost"_s, u"127.0.0.1"_s);
        type(screen, u"serverPort"_s, u"1"_s);
        type(screen, u"serverPassword"_s, u"secret pass"_s);
        auto *connect = screen->findChild<BusyButton *>(u"connectServer"_s);
        QTest::mouseClick(connect, Qt::LeftButton);
        auto *error = screen->findChild<QLabel *>(u"serverError"_s);
        QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), 10000);
        QVERIFY2(error->text().startsWith(u"The shop's server cannot be reached: "_s), qPrintable(error->text()));
        QVERIFY(!connect->isBusy());
        QCOMPARE(app_->route(), QuorvelApp::Route::Setup);
        QVERIFY(ServerSetup::rememberedServer().isEmpty());
        QVERIFY(!QFile::exists(ServerSetup::passFilePath()));
        // The local data file is still the store.
        QCOMPARE(DatabaseService::instance().path(), store_->path());
    }

    void theBannerShowsWhileTheServerIsAway()
    {
        start(false);
        auto *banner = app_->findChild<QLabel *>(u"serverBanner"_s);
        QVERIFY(banner);
        QVERIFY(!banner->isVisible());
        // As the store thread says it.
        emit DatabaseService::instance().reachabilityChanged(false, u"server closed the connection unexpectedly"_s);
        QTRY_VERIFY(banner->isVisible());
        QCOMPARE(banner->text(), u"The shop's server cannot be reached; retrying"_s);
        QCOMPARE(banner->accessibleName(), banner->text());
        // An alert, spoken as it appears (an offscreen test cannot hear it).
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(banner);
        QCOMPARE(face->role(), QAccessible::AlertMessage);
        QCOMPARE(face->text(QAccessible::Name), banner->text());
        QVERIFY(banner->geometry().top() >= 0 && app_->rect().contains(banner->geometry()));
        emit DatabaseService::instance().reachabilityChanged(true, {});
        QTRY_VERIFY(!banner->isVisible());
    }

    // On a real server: its connection ended, the window says so until it is back.
    void theBannerFollowsTheServer()
    {
        if (qEnvironmentVariable("QUORVEL_TEST_PG").isEmpty())
            QSKIP("QUORVEL_TEST_PG names no PostgreSQL server");
        store_.reset();
        qputenv("QUORVEL_TEST_ENGINE", "postgresql");
        store_ = std::make_unique<TempStore>();
        store_->open();
        start(false);
        auto *banner = app_->findChild<QLabel *>(u"serverBanner"_s);
        const int pid = TempStore::sync([] { return TempStore::db().backendPid(); });
        StoreConnection(DatabaseService::instance().path()).scalar(u"SELECT pg_terminate_backend(?)"_s, {pid});
        // The next call finds it gone.
        QVERIFY(!failureOf(Providers::auth().init()).isEmpty());
        QTRY_VERIFY(banner->isVisible());
        QCOMPARE(banner->text(), u"The shop's server cannot be reached; retrying"_s);
        QVERIFY(!Providers::server().unreachableReason().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!banner->isVisible(), 6000);
        QCOMPARE(failureOf(Providers::auth().init()), QString());
    }

    // The first run's choice on a real server: the form's login opens the server's store, which
    // this machine then remembers, its password in the password file only.
    void connectingOpensTheServersStore()
    {
        if (qEnvironmentVariable("QUORVEL_TEST_PG").isEmpty())
            QSKIP("QUORVEL_TEST_PG names no PostgreSQL server");
        store_.reset();
        qputenv("QUORVEL_TEST_ENGINE", "postgresql");
        auto server = std::make_unique<TempStore>();
        server->open();
        TempStore::addUser(u"owner"_s);
        const QUrlQuery address{QUrl(DatabaseService::instance().path())};
        qunsetenv("QUORVEL_TEST_ENGINE");
        store_ = std::make_unique<TempStore>();
        store_->open();
        start(true);
        QWidget *screen = app_->currentScreen();
        QTest::mouseClick(screen->findChild<QPushButton *>(u"serverChoice"_s), Qt::LeftButton);
        type(screen, u"serverHost"_s, address.queryItemValue(u"host"_s, QUrl::FullyDecoded));
        type(screen, u"serverPort"_s, address.queryItemValue(u"port"_s));
        type(screen, u"serverUser"_s, address.queryItemValue(u"user"_s));
        type(screen, u"serverPassword"_s, u"pass:word"_s);
        type(screen, u"counterName"_s, u"Counter 2"_s);

        // A database without Quorvel's tables is refused, and says how to make it.
        type(screen, u"serverDatabase"_s, u"postgres"_s);
        QTest::keyClick(field(screen, u"serverHost"_s)->lineEdit(), Qt::Key_Return);
        auto *error = screen->findChild<QLabel *>(u"serverError"_s);
        QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), 10000);
        QVERIFY2(error->text().contains(u"quorvel server init"_s), qPrintable(error->text()));
        QVERIFY(!QFile::exists(ServerSetup::passFilePath()));

        type(screen, u"serverDatabase"_s, address.queryItemValue(u"dbname"_s));
        QTest::keyClick(field(screen, u"serverHost"_s)->lineEdit(), Qt::Key_Return);
        // The server has its accounts: its sign-in.
        QTRY_COMPARE_WITH_TIMEOUT(app_->route(), QuorvelApp::Route::Login, 10000);
        QVERIFY(ServerSetup::isServerUrl(DatabaseService::instance().path()));
        const QString remembered = ServerSetup::rememberedServer();
        QCOMPARE(remembered, DatabaseService::instance().path());
        QVERIFY(!remembered.contains(u"word"_s));
        QCOMPARE(ServerSetup::counterName(), u"Counter 2"_s);
        QFile passwords(ServerSetup::passFilePath());
        QVERIFY(passwords.open(QIODevice::ReadOnly));
        QVERIFY(passwords.readAll().endsWith(":pass\\:word\n"));
        QFile settings(QSettings().fileName());
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(!settings.readAll().contains("word"));
        app_.reset();
        store_.reset();
        server.reset();
    }
};

QTEST_MAIN(TstServerScreens)
#include "tst_server_screens.moc"
