#pragma once

#include <QString>
#include <QStringList>

// What the program was asked to do by its command line.
struct CommandLine
{
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    QString storePath; // --store, made absolute; empty for the default store
    QString error;     // for Action::Error: what was wrong
};

// Reads the arguments after the program's name: --store PATH (or --store=PATH), --version,
// -h/--help. Anything else is an error.
CommandLine parseCommandLine(const QStringList &arguments);

// The usage text printed by --help and after an error.
QString usageText();
