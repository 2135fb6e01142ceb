#pragma once

#include <QString>
#include <QStringList>

// What the program was asked on its command line: to start (maybe with a link to connect to),
// or only to print its help or version and end.
struct CommandLine
{
    enum class Action { Run, Help, Version, Error };

    Action action = Action::Run;
    QString url;     // "ftp://user:password@host:port/path" (or sftp://...) to connect to at start; may be empty
    QString message; // for Error: what was wrong; for Run: why the link is not opened, if it is not

    static CommandLine parse(const QStringList &arguments); // arguments[0] is the program
    static QString helpText();
    static QString versionText();
};
