#include "app/command_line.h"
#include "services/database_service.h"
#include "services/store_lock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdlib>

#include <unistd.h>

using namespace Qt::StringLiterals;

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void program_data();
    void program();
    void oneProgramPerStore();
    void lockRefusalSaysWhy();
    void closingEndsTheProgramDuringALongCall();
    void longCallChild();
};

namespace {

QString programPath()
{
    return QStringLiteral(QT_TESTCASE_BUILDDIR) + u"/../quorvel"_s;
}

} // namespace

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("store");

    const QString here = QDir::current().absolutePath();
    using A = CommandLine::Action;
    QTest::newRow("nothing") << QStringList{} << int(A::Run) << QString();
    QTest::newRow("store") << QStringList{u"--store"_s, u"/srv/shop2.db"_s} << int(A::Run) << u"/srv/shop2.db"_s;
    QTest::newRow("store=") << QStringList{u"--store=/srv/shop2.db"_s} << int(A::Run) << u"/srv/shop2.db"_s;
    QTest::newRow("relative store") << QStringList{u"--store"_s, u"copy.db"_s} << int(A::Run) << here + u"/copy.db"_s;
    QTest::newRow("help") << QStringList{u"--help"_s} << int(A::Help) << QString();
    QTest::newRow("-h") << QStringList{u"-h"_s} << int(A::Help) << QString();
    QTest::newRow("version") << QStringList{u"--version"_s} << int(A::Version) << QString();
    QTest::newRow("unknown option") << QStringList{u"--frobnicate"_s} << int(A::Error) << QString();
    QTest::newRow("store without path") << QStringList{u"--store"_s} << int(A::Error) << QString();
    QTest::newRow("empty store=") << QStringList{u"--store="_s} << int(A::Error) << QString();
    QTest::newRow("store twice") << QStringList{u"--store=a.db"_s, u"--store=b.db"_s} << int(A::Error) << QString();
    QTest::newRow("stray argument") << QStringList{u"shop.db"_s} << int(A::Error) << QString();
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, store);
    const CommandLine line = parseCommandLine(arguments);
    QCOMPARE(int(line.action), action);
    if (line.action == CommandLine::Action::Run)
        QCOMPARE(line.storePath, store);
    QCOMPARE(line.error.isEmpty(), line.action != CommandLine::Action::Error);
}

// The program itself: no window is needed to ask it for help or its version.
void TestCommandLine::program_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("stdoutStart");
    QTest::addColumn<QString>("stderrHas");
    QTest::newRow("version") << QStringList{u"--version"_s} << 0 << QStringLiteral("Quorvel " QUORVEL_VERSION)
                             << QString();
    QTest::newRow("help") << QStringList{u"--help"_s} << 0 << u"Usage: quorvel"_s << QString();
    QTest::newRow("unknown") << QStringList{u"--bogus"_s} << 2 << QString() << u"Usage: quorvel"_s;
}

void TestCommandLine::program()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, stdoutStart);
    QFETCH(QString, stderrHas);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_s);
    env.remove(u"QT_QPA_PLATFORM"_s);
    process.setProcessEnvironment(env);
    process.start(programPath(), arguments);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), status);
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(out.startsWith(stdoutStart), qPrintable(out));
    QVERIFY2(err.contains(stderrHas), qPrintable(err));
    if (status == 2)
        QVERIFY(err.contains(u"--bogus"_s));
}

// A second program on a store that one holds is refused and leaves the store alone, whichever
// name reaches the file (its path, another name of its folder, a symbolic or a hard link); the
// lock of a program that was killed is let go with it.
void TestCommandLine::oneProgramPerStore()
{
    QTemporaryDir dir;
    const QString store = dir.filePath(u"shop/quorvel.db"_s);
    QString error;
    {
        const std::unique_ptr<StoreLock> held = lockStore(store, error);
        QVERIFY2(held, qPrintable(error));
        QVERIFY(!lockStore(store, error));
        QCOMPARE(error, u"Quorvel is already open on this store"_s);
        QVERIFY(QFile::link(dir.filePath(u"shop"_s), dir.filePath(u"alias"_s)));
        QVERIFY(QFile::link(store, dir.filePath(u"symbolic.db"_s)));
        QCOMPARE(
            ::link(QFile::encodeName(store).constData(), QFile::encodeName(dir.filePath(u"hard.db"_s)).constData()), 0);
        for (const QString &other : {u"alias/quorvel.db"_s, u"symbolic.db"_s, u"hard.db"_s}) {
            error.clear();
            QVERIFY2(!lockStore(dir.filePath(other), error), qPrintable(other));
            QCOMPARE(error, u"Quorvel is already open on this store"_s);
        }

        // The program itself says so, through a hard link too, and never writes the store.
        QProcess second;
        second.start(programPath(), {u"--store"_s, dir.filePath(u"hard.db"_s)});
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT(
            (said += second.readAllStandardError()).contains("Quorvel is already open on this store"), 20000);
        QCOMPARE(QFileInfo(store).size(), 0);
        second.kill();
        second.waitForFinished();

        // Without a screen anybody sees (scripts/run.sh under Xvfb), it says so on the terminal
        // and ends.
        QProcess headless;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QUORVEL_HEADLESS"_s, u"1"_s);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        headless.setProcessEnvironment(env);
        headless.start(programPath(), {u"--store"_s, store});
        QVERIFY(headless.waitForFinished(20000));
        QCOMPARE(headless.exitCode(), 1);
        const QString told = QString::fromLocal8Bit(headless.readAllStandardError());
        QVERIFY2(told.contains(u"quorvel: Quorvel is already open on this store\n"_s + store), qPrintable(told));
    }

    // A program holding the store is killed: its lock goes with it.
    QProcess first;
    first.start(programPath(), {u"--store"_s, store});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(store).size() > 0, 20000);
    QVERIFY(!lockStore(dir.filePath(u"hard.db"_s), error));
    first.kill();
    QVERIFY(first.waitForFinished());
    QVERIFY2(lockStore(store, error), qPrintable(error));
}

// A folder that cannot be written: the refusal says why the lock cannot be made.
void TestCommandLine::lockRefusalSaysWhy()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"locked"_s);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    // The superuser writes whatever the permissions say; the immutable attribute binds it too.
    bool immutable = false;
    const auto undo = qScopeGuard([&] {
        if (immutable)
            QProcess::execute(u"chattr"_s, {u"-i"_s, folder});
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    if (QFile probe(folder + u"/probe"_s); probe.open(QIODevice::WriteOnly)) {
        probe.close();
        probe.remove();
        immutable = QProcess::execute(u"chattr"_s, {u"+i"_s, folder}) == 0;
        if (!immutable)
            QSKIP("permissions do not bind this user (superuser) and chattr +i is not available here");
    }
    QString error;
    QVERIFY(!lockStore(folder + u"/quorvel.db"_s, error));
    QVERIFY2(error.startsWith(u"Cannot lock the data file %1/quorvel.db: it does not exist yet and its folder %1 "
                              "cannot be written ("_s.arg(folder)),
             qPrintable(error));
}

// The window closes while the store thread is busy (a hash of many rounds): the program ends
// within seconds instead of when the call is done.
void TestCommandLine::closingEndsTheProgramDuringALongCall()
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QUORVEL_LONG_CALL"_s, u"1"_s);
    child.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), {u"longCallChild"_s});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 7);
    QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
}

// Run by the test above in a child process.
void TestCommandLine::longCallChild()
{
    if (qEnvironmentVariableIsEmpty("QUORVEL_LONG_CALL"))
        QSKIP("run by closingEndsTheProgramDuringALongCall");
    QTemporaryDir dir;
    DatabaseService::instance().initialize(dir.filePath(u"quorvel.db"_s)).waitForFinished();
    auto call = DatabaseService::instance().run([] { QThread::sleep(30); });
    QThread::msleep(100);
    // As main does: static objects are destroyed on the way out, the store among them.
    std::exit(endRun(7));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
