#include "app/command_line.h"

#include "services/database_service.h"
#include "services/private_files.h"
#include "services/store_lock.h"

#include <QDir>
#include <QFileInfo>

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
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == u"-h"_s || arg == u"--help"_s) {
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
    return line;
}

QString usageText()
{
    return u"Usage: quorvel [--store PATH]\n"
           "Keeps the books of one small shop.\n"
           "\n"
           "Options:\n"
           "  --store PATH   open the data file PATH instead of the default one\n"
           "                 ($XDG_DATA_HOME/Quorvel/quorvel.db, normally\n"
           "                 ~/.local/share/Quorvel/quorvel.db); a missing file is created\n"
           "  --version      print the version and exit\n"
           "  -h, --help     print this help and exit\n"_s;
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
