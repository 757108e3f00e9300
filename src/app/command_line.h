#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>

class StoreLock;

// What the program was asked to do by its command line.
struct CommandLine
{
    enum class Action { Run, Help, Version, Error, ExportGstr1, ServerInit };
    Action action = Action::Run;
    QString storePath; // --store, made absolute; empty for the default store
    QString error;     // for Action::Error: what was wrong
    QDate month;       // for ExportGstr1: the first day of --month
    QString exportDir; // for ExportGstr1: --to, made absolute
    QString serverUrl; // for ServerInit: the database, postgresql://…
    QString fromStore; // for ServerInit: --from, made absolute; empty for a new store
};

// Reads the arguments after the program's name: --store PATH (or --store=PATH), --version,
// -h/--help, the command "export gstr1 --month YYYY-MM --to DIR" and the command
// "server init postgresql://… [--from PATH]". Anything else is an error.
CommandLine parseCommandLine(const QStringList &arguments);

// The usage text printed by --help and after an error.
QString usageText();

// Writes the month's GSTR-1 files for `line` without a window; prints the files written and
// gives 0, or prints the reason on stderr and gives 1.
int runGstr1Export(const CommandLine &line);

// Makes the shop's store on its PostgreSQL server, new or copied from the SQLite store --from
// names; prints what was done and gives 0, or prints the reason on stderr and gives 1.
int runServerInit(const CommandLine &line);

// One program per store: an OS lock on the store file itself (created empty when missing),
// whichever name reaches it, held for as long as the returned object lives and let go by the
// system when a program ends. Gives nothing, and the reason in `error`, when another Quorvel
// holds the store ("Quorvel is already open on this store") or the lock cannot be made.
std::unique_ptr<StoreLock> lockStore(const QString &storePath, QString &error);

// Ends the run once the window has closed and gives the exit code for main to return: the store
// thread finishes its queued calls and closes the store. When a call is still running after a
// short wait (a long password hash, say), the process ends at once instead; SQLite's journal
// undoes an unfinished write at the next open.
int endRun(int exitCode);
