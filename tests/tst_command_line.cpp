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
    void exportsTheMonthsGstr1();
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
    QTest::newRow("export gstr1") << QStringList{u"--store=s.db"_s, u"export"_s, u"gstr1"_s, u"--month"_s,
                                                 u"2026-12"_s, u"--to=out"_s}
                                  << int(A::ExportGstr1) << here + u"/s.db"_s;
    QTest::newRow("export without a month") << QStringList{u"export"_s, u"gstr1"_s, u"--to"_s, u"out"_s}
                                            << int(A::Error) << QString();
    QTest::newRow("export of a bad month") << QStringList{u"export"_s, u"gstr1"_s, u"--month=2026-13"_s,
                                                          u"--to"_s, u"out"_s}
                                           << int(A::Error) << QString();
    QTest::newRow("server init") << QStringList{u"server"_s, u"init"_s, u"postgresql://shop/quorvel"_s}
                                 << int(A::ServerInit) << QString();
    QTest::newRow("server init from a store")
        << QStringList{u"server"_s, u"init"_s, u"--from"_s, u"shop.db"_s, u"postgresql://shop/quorvel"_s}
        << int(A::ServerInit) << QString();
    QTest::newRow("server init without a database") << QStringList{u"server"_s, u"init"_s} << int(A::Error)
                                                    << QString();
    QTest::newRow("server init of a path") << QStringList{u"server"_s, u"init"_s, u"shop.db"_s} << int(A::Error)
                                           << QString();
    QTest::newRow("server without init") << QStringList{u"server"_s, u"start"_s} << int(A::Error) << QString();
    QTest::newRow("export without a folder") << QStringList{u"export"_s, u"gstr1"_s, u"--month=2026-12"_s}
                                             << int(A::Error) << QString();
    QTest::newRow("export of something else") << QStringList{u"export"_s, u"gstr3b"_s} << int(A::Error) << QString();
    QTest::newRow("--month without export") << QStringList{u"--month=2026-12"_s} << int(A::Error) << QString();
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, store);
    const CommandLine line = parseCommandLine(arguments);
    QCOMPARE(int(line.action), action);
    if (line.action == CommandLine::Action::Run || line.action == CommandLine::Action::ExportGstr1)
        QCOMPARE(line.storePath, store);
    if (line.action == CommandLine::Action::ExportGstr1) {
        QCOMPARE(line.month, QDate(2026, 12, 1));
        QCOMPARE(line.exportDir, QDir::current().absoluteFilePath(u"out"_s));
    }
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

// The accountant's script: the month's files from the command line, or the reason on stderr.
void TestCommandLine::exportsTheMonthsGstr1()
{
    QTemporaryDir dir;
    const QString store = dir.filePath(u"shop.db"_s);
    const QString out = dir.filePath(u"gstr1"_s);
    auto run = [&](const QStringList &arguments, QString &said) {
        QProcess process;
        process.start(programPath(), arguments);
        process.waitForFinished(60000);
        said = QString::fromLocal8Bit(process.readAllStandardError() + process.readAllStandardOutput());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    const QStringList arguments{u"--store"_s, store, u"export"_s, u"gstr1"_s, u"--month"_s, u"2026-12"_s,
                                u"--to"_s, out};
    QString said;
    QCOMPARE(run(arguments, said), 1);
    QVERIFY2(said.contains(u"There is no data file at"_s), qPrintable(said));
    QVERIFY(!QFile::exists(store));

    // A regular shop of Karnataka that sold ₹118 (₹100 and 18 % IGST) to a registered buyer of
    // Maharashtra in December, and a line of November.
    DatabaseService::instance().initialize(store).waitForFinished();
    auto fill = [](bool registered) {
        auto &db = DatabaseService::instance().db();
        db.execute(u"INSERT INTO users (id, username, display_name, password_hash, role, created_at) "
                   "VALUES (1, 'o', 'Owner', 'x', 'super_admin', 't')"_s);
        db.rawInsert(u"INSERT INTO business (id, name, phone, address, authorized_signatory_id, gst_registration, "
                     "gstin, state) VALUES (1, 'Asha Stores', '98', 'MG Road', 1, ?, '29AAGCB7383J1Z4', '29')"_s,
                     {registered ? u"regular"_s : u"none"_s});
        db.execute(u"INSERT INTO items (id, name, unit, created_at, updated_at, hsn, gst_rate_bp) "
                   "VALUES (1, 'Toor Dal', 'kg', 't', 't', '0713', 1800)"_s);
        for (const char16_t *day : {u"2026-12-05", u"2026-11-30"}) {
            const QString date = QString::fromUtf16(day);
            db.rawInsert(u"INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used, "
                         "sale_date, receipt_number, transaction_id, sold_by, created_at, taxable_paise, tax_rate_bp, "
                         "igst_paise, amount_paise, hsn, place_of_supply, buyer_gstin) VALUES (1, 1, 100, 90, 0, ?, ?, "
                         "?, 1, 't', 10000, 1800, 1800, 11800, '0713', '27', '27AAPFU0939F1ZV')"_s,
                         {date, QString(u"R-"_s + date), QString(u"R-"_s + date)});
        }
    };
    DatabaseService::instance().run([fill] { fill(false); }).waitForFinished();
    DatabaseService::instance().close();
    QCOMPARE(run(arguments, said), 1);
    QVERIFY2(said.contains(u"not registered for GST as a regular taxpayer"_s), qPrintable(said));

    DatabaseService::instance().initialize(store).waitForFinished();
    DatabaseService::instance()
        .run([] { DatabaseService::instance().db().execute(u"UPDATE business SET gst_registration = 'regular'"_s); })
        .waitForFinished();
    DatabaseService::instance().close();
    QCOMPARE(run(arguments, said), 0);
    for (const char16_t *name : {u"b2b", u"b2cl", u"b2cs", u"cdnr", u"cdnur", u"hsn_b2b", u"hsn_b2c", u"doc"})
        QVERIFY2(said.contains(QDir::toNativeSeparators(out + u'/' + QString::fromUtf16(name) + u".csv"_s)),
                 qPrintable(said));
    QFile b2b(out + u"/b2b.csv"_s);
    QVERIFY(b2b.open(QIODevice::ReadOnly));
    const QStringList records = QString::fromUtf8(b2b.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
    QCOMPARE(records.size(), 2); // December's invoice only
    QCOMPARE(records.at(1), u"27AAPFU0939F1ZV,,R-2026-12-05,05-Dec-2026,118.00,27-Maharashtra,N,,Regular B2B,,18,100.00,"_s);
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
