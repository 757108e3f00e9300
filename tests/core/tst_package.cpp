/*
 * Checks the packaging by running outside tools and judging their exit status and text. One test
 * validates the desktop entry and metainfo in the source tree; the other runs the package script,
 * takes the .deb's path from its output and asks dpkg-deb about contents, dependencies and
 * description. Both go through run() and skip themselves when a tool they look for is not
 * installed.
 */
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Run
{
    int status = -1;
    QString output;
};

// Both output channels come back as one text. A status of -1 stands for a wait that failed (the
// limit is five minutes) or a process that crashed, so a check for 0 rejects these too. An empty
// env leaves the child with the test's own environment.
Run run(const QString &program, const QStringList &arguments, const QProcessEnvironment &env = {})
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!env.isEmpty())
        process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(300000))
        return {-1, u"timed out"_s};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll())};
}

const QString SourceDir = QDir::cleanPath(QStringLiteral(QT_TESTCASE_SOURCEDIR) + u"/.."_s);
const QString BuildDir = QDir::cleanPath(QStringLiteral(QT_TESTCASE_BUILDDIR) + u"/.."_s);

} // namespace

// The Debian package as scripts/package.sh makes it from this build.
class TestPackage : public QObject
{
    Q_OBJECT

private slots:
    void desktopEntryAndMetainfoValidate();
    void packageHoldsEverything();
};

void TestPackage::desktopEntryAndMetainfoValidate()
{
    for (const char *tool : {"desktop-file-validate", "appstreamcli"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP("desktop-file-utils or appstream is not installed (scripts/deps.sh installs them)");
    Run desktop = run(u"desktop-file-validate"_s, {SourceDir + u"/packaging/quorvel.desktop"_s});
    // Status 0 is not enough here: a message printed on a successful exit fails the test too.
    QVERIFY2(desktop.status == 0 && desktop.output.trimmed().isEmpty(), qPrintable(desktop.output));
    Run metainfo = run(u"appstreamcli"_s, {u"validate"_s, u"--no-net"_s,
                                            SourceDir + u"/packaging/org.quorvel.Quorvel.metainfo.xml"_s});
    QVERIFY2(metainfo.status == 0, qPrintable(metainfo.output));
}

void TestPackage::packageHoldsEverything()
{
    if (QStandardPaths::findExecutable(u"dpkg-shlibdeps"_s).isEmpty())
        QSKIP("dpkg-dev is not installed (scripts/deps.sh installs it)");
    // Setting a process environment replaces the inherited one whole, so the variable is added to
    // a copy of the system's; alone it would leave the script without PATH.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QUORVEL_PACKAGE_SKIP_BUILD"_s, u"1"_s);
    const Run made = run(SourceDir + u"/scripts/package.sh"_s, {}, env);
    QVERIFY2(made.status == 0, qPrintable(made.output));
    // The script must print the package's path, relative to SourceDir, as its last line. Without
    // trimmed() the closing newline would make the last piece empty.
    const QString deb = SourceDir + u'/' + made.output.trimmed().split(u'\n').last();
    QVERIFY2(QFileInfo(deb).fileName().startsWith(u"quorvel_"_s) && deb.endsWith(u"_amd64.deb"_s), qPrintable(deb));
    QVERIFY2(QFileInfo::exists(deb), qPrintable(deb));

    const Run contents = run(u"dpkg-deb"_s, {u"--contents"_s, deb});
    QCOMPARE(contents.status, 0);
    for (const QString &path : {u"./usr/bin/quorvel"_s, u"./usr/share/applications/quorvel.desktop"_s,
                                u"./usr/share/icons/hicolor/48x48/apps/quorvel.png"_s,
                                u"./usr/share/icons/hicolor/128x128/apps/quorvel.png"_s,
                                u"./usr/share/icons/hicolor/256x256/apps/quorvel.png"_s,
                                u"./usr/share/icons/hicolor/scalable/apps/quorvel.svg"_s,
                                u"./usr/share/metainfo/org.quorvel.Quorvel.metainfo.xml"_s,
                                u"./usr/share/man/man1/quorvel.1.gz"_s, u"./usr/share/doc/quorvel/copyright"_s})
        QVERIFY2(contents.output.contains(path), qPrintable(path));

    // Dependencies come from the linked libraries, Qt's and SQLite's among them.
    const Run depends = run(u"dpkg-deb"_s, {u"--field"_s, deb, u"Depends"_s});
    QCOMPARE(depends.status, 0);
    // Matched as substrings, so version bounds and suffixes in the field do not matter.
    for (const QString &library : {u"libqt6widgets6"_s, u"libsqlite3-0"_s, u"libc6"_s})
        QVERIFY2(depends.output.contains(library), qPrintable(depends.output));

    // apt shows a continuation line of the description as flowing text when it starts with one
    // space; two or more make it verbatim, an empty line is " .".
    const Run description = run(u"dpkg-deb"_s, {u"--field"_s, deb, u"Description"_s});
    QCOMPARE(description.status, 0);
    // Trimming touches only the ends of the whole text, so the leading spaces of the inner lines
    // survive for the check below. The first line is the synopsis, which mid(1) leaves out.
    const QStringList lines = description.output.trimmed().split(u'\n');
    QVERIFY2(lines.size() > 2, qPrintable(description.output));
    for (const QString &line : lines.mid(1))
        QVERIFY2(line == u" ."_s || (line.startsWith(u' ') && !line.startsWith(u"  "_s)), qPrintable(line));
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
