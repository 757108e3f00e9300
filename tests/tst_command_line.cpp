#include "app/command_line.h"

#include <QDir>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void program_data();
    void program();
};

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
    QTest::newRow("version") << QStringList{u"--version"_s} << 0 << QStringLiteral("Quorvel " QUORVEL_VERSION) << QString();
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
    process.start(QStringLiteral(QT_TESTCASE_BUILDDIR) + u"/../quorvel"_s, arguments);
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

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
