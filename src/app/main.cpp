#include "AppFolders.h"
#include "AppState.h"
#include "CommandLine.h"
#include "FileIconCache.h"
#include "ProcessMemory.h"
#include "QueuePane.h"
#include "RemotePane.h"
#include "formmain.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    tuneProcessMemory();
    // --help and --version answer before any window system is needed.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = CommandLine::parse(arguments);
    if (line.action != CommandLine::Action::Run) {
        const bool error = line.action == CommandLine::Action::Error;
        const QString text = line.action == CommandLine::Action::Help      ? CommandLine::helpText()
                             : line.action == CommandLine::Action::Version ? CommandLine::versionText()
                                                                           : line.message + QLatin1Char('\n');
        std::fputs(text.toLocal8Bit().constData(), error ? stderr : stdout);
        return error ? 2 : 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vestrigal"));
    QApplication::setDesktopFileName(QStringLiteral("org.vestrigal.Vestrigal"));
    setUpIconTheme();

    const AppFolders folders = AppFolders::locate();
    folders.createMissing();
    AppState state(folders);

    formmain window(state);
    window.show();
    // The queue left from last time is offered over the window, before a connection given below.
    QTimer::singleShot(0, &window, [&window] { window.queuePane().restoreQueue(); });
    // "vestrigal ftp://user:password@host:port/path" connects at start.
    if (!line.url.isEmpty())
        QTimer::singleShot(0, &window, [&window, url = line.url] { window.remotePane().connectTo(url); });
    else if (!line.message.isEmpty())
        QTimer::singleShot(
            0, &window, [&window, text = line.message] { window.prompter().message(text, Prompter::Icon::Warning); });
    return app.exec();
}
