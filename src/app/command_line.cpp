#include "app/command_line.h"

#include "services/database_service.h"
#include "services/gst_return_service.h"
#include "services/private_files.h"
#include "services/server_init.h"
#include "services/store_lock.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine line;
    auto fail = [&line](const QString &error) {
        line.action = CommandLine::Action::Error;
        line.error = error;
        return line;
    };
    bool help = false;
    bool version = false;
    bool exporting = false;
    bool serverInit = false;
    QString monthText;
    QString toDir;
    // The value of an option given as "--name VALUE" or "--name=VALUE".
    auto valueOf = [&](qsizetype &i, const QString &name, QString &value) {
        const QString &arg = arguments.at(i);
        if (arg == name) {
            if (i + 1 >= arguments.size())
                return false;
            value = arguments.at(++i);
        } else {
            value = arg.mid(name.size() + 1);
        }
        return !value.isEmpty();
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == u"export"_s && !exporting) {
            if (i + 1 >= arguments.size() || arguments.at(i + 1) != u"gstr1"_s)
                return fail(u"export needs what to export: gstr1"_s);
            ++i;
            exporting = true;
        } else if (arg == u"server"_s && !exporting && !serverInit) {
            if (i + 1 >= arguments.size() || arguments.at(i + 1) != u"init"_s)
                return fail(u"server needs what to do: init"_s);
            ++i;
            serverInit = true;
        } else if (serverInit && (arg == u"--from"_s || arg.startsWith(u"--from="_s))) {
            QString from;
            if (!valueOf(i, u"--from"_s, from))
                return fail(u"--from needs the path of the data file to copy"_s);
            line.fromStore = QDir::cleanPath(QDir::current().absoluteFilePath(from));
        } else if (serverInit && line.serverUrl.isEmpty() && !arg.startsWith(u'-')) {
            if (!arg.startsWith(u"postgresql://"_s) && !arg.startsWith(u"postgres://"_s))
                return fail(u"server init needs the database as postgresql://…, not "_s + arg);
            line.serverUrl = arg;
        } else if (exporting && (arg == u"--month"_s || arg.startsWith(u"--month="_s))) {
            if (!valueOf(i, u"--month"_s, monthText))
                return fail(u"--month needs a month as YYYY-MM"_s);
        } else if (exporting && (arg == u"--to"_s || arg.startsWith(u"--to="_s))) {
            if (!valueOf(i, u"--to"_s, toDir))
                return fail(u"--to needs the folder to write the files in"_s);
        } else if (arg == u"-h"_s || arg == u"--help"_s) {
            help = true;
        } else if (arg == u"--version"_s) {
            version = true;
        } else if (arg == u"--store"_s || arg.startsWith(u"--store="_s)) {
            QString path;
            if (arg == u"--store"_s) {
                if (i + 1 >= arguments.size())
                    return fail(u"--store needs the path of a data file"_s);
                path = arguments.at(++i);
            } else {
                path = arg.mid(8);
            }
            if (path.isEmpty())
                return fail(u"--store needs the path of a data file"_s);
            if (!line.storePath.isEmpty())
                return fail(u"--store given twice"_s);
            line.storePath = QDir::cleanPath(QDir::current().absoluteFilePath(path));
        } else if (arg.startsWith(u'-')) {
            return fail(u"unknown option: "_s + arg);
        } else {
            return fail(u"unexpected argument: "_s + arg);
        }
    }
    if (help)
        line.action = CommandLine::Action::Help;
    else if (version)
        line.action = CommandLine::Action::Version;
    else if (serverInit) {
        if (line.serverUrl.isEmpty())
            return fail(u"server init needs the database as postgresql://…"_s);
        line.action = CommandLine::Action::ServerInit;
    } else if (exporting) {
        line.month = QDate::fromString(monthText + u"-01"_s, u"yyyy-MM-dd"_s);
        if (monthText.size() != 7 || !line.month.isValid())
            return fail(u"--month needs a month as YYYY-MM"_s);
        if (toDir.isEmpty())
            return fail(u"--to needs the folder to write the files in"_s);
        line.exportDir = QDir::cleanPath(QDir::current().absoluteFilePath(toDir));
        line.action = CommandLine::Action::ExportGstr1;
    }
    return line;
}

int runGstr1Export(const CommandLine &line)
{
    auto failed = [](const QString &reason) {
        std::fprintf(stderr, "quorvel: %s\n", reason.toLocal8Bit().constData());
        return 1;
    };
    const QString storePath = line.storePath.isEmpty() ? DatabaseService::defaultPath() : line.storePath;
    // An export reads a shop's books; it never makes an empty store where none was.
    if (!QFileInfo::exists(storePath))
        return failed(u"There is no data file at "_s + QDir::toNativeSeparators(storePath));
    QString lockError;
    const std::unique_ptr<StoreLock> lock = lockStore(storePath, lockError);
    if (!lock)
        return failed(lockError);
    try {
        DatabaseService::instance().initialize(storePath).waitForFinished();
        const QDate month = line.month;
        const QString folder = line.exportDir;
        const QStringList written = DatabaseService::instance()
                                        .run([month, folder] { return GstReturnService::instance().writeGstr1(month, folder); })
                                        .result();
        for (const QString &path : written)
            std::printf("%s\n", QDir::toNativeSeparators(path).toLocal8Bit().constData());
    } catch (const StoreError &e) {
        DatabaseService::instance().shutDown(2000);
        return failed(e.message());
    } catch (const std::exception &e) {
        DatabaseService::instance().shutDown(2000);
        return failed(QString::fromLocal8Bit(e.what()));
    }
    return endRun(0);
}

int runServerInit(const CommandLine &line)
{
    auto failed = [](const QString &reason) {
        std::fprintf(stderr, "quorvel: %s\n", reason.toLocal8Bit().constData());
        return 1;
    };
    std::unique_ptr<StoreLock> lock;
    if (!line.fromStore.isEmpty()) {
        if (!QFileInfo(line.fromStore).isFile())
            return failed(u"There is no data file at "_s + QDir::toNativeSeparators(line.fromStore));
        // No Quorvel writes the store while it is copied.
        QString lockError;
        lock = lockStore(line.fromStore, lockError);
        if (!lock)
            return failed(lockError);
    }
    try {
        for (const QString &done : ServerInit::run(line.serverUrl, line.fromStore))
            std::printf("%s\n", done.toLocal8Bit().constData());
    } catch (const StoreError &e) {
        DatabaseService::instance().shutDown(2000);
        return failed(e.message());
    } catch (const std::exception &e) {
        DatabaseService::instance().shutDown(2000);
        return failed(QString::fromLocal8Bit(e.what()));
    }
    return endRun(0);
}

QString usageText()
{
    return u"Usage: quorvel [--store PATH]\n"
           "       quorvel [--store PATH] export gstr1 --month YYYY-MM --to DIR\n"
           "       quorvel server init postgresql://HOST[:PORT]/DATABASE [--from PATH]\n"
           "Keeps the books of one small shop.\n"
           "\n"
           "Options:\n"
           "  --store PATH   open the data file PATH instead of the default one\n"
           "                 ($XDG_DATA_HOME/Quorvel/quorvel.db, normally\n"
           "                 ~/.local/share/Quorvel/quorvel.db); a missing file is created\n"
           "  --version      print the version and exit\n"
           "  -h, --help     print this help and exit\n"
           "\n"
           "export gstr1 writes the month's GSTR-1 files (b2b, b2cl, b2cs, cdnr, cdnur, hsn_b2b,\n"
           "hsn_b2c, doc) as CSV into DIR, for a shop registered for GST as a regular taxpayer.\n"
           "\n"
           "server init makes the shop's store in an empty PostgreSQL database, or with\n"
           "--from copies the data file PATH into it, checked as a restore checks a backup.\n"
           "The database is made with: createdb --template=template0 --encoding=UTF8\n"
           "--locale=C DATABASE. A password goes in ~/.pgpass (chmod 600), never in the URL.\n"_s;
}

std::unique_ptr<StoreLock> lockStore(const QString &storePath, QString &error)
{
    const QFileInfo store(storePath);
    if (!PrivateFiles::makeFolder(store.absolutePath())) {
        error = u"Cannot create the folder "_s + QDir::toNativeSeparators(store.absolutePath());
        return nullptr;
    }
    return StoreLock::acquire(storePath, error);
}

int endRun(int exitCode)
{
    if (!DatabaseService::instance().shutDown(2000))
        std::_Exit(exitCode);
    return exitCode;
}
