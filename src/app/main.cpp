#include "AppFolders.h"
#include "AppState.h"
#include "FileIconCache.h"
#include "RemotePane.h"
#include "formmain.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vestrigal"));
    setUpIconTheme();

    const AppFolders folders = AppFolders::locate();
    folders.createMissing();
    AppState state(folders);

    formmain window(state);
    window.show();
    // "vestrigal ftp://user:password@host:port/path" connects at start.
    const QStringList args = QApplication::arguments();
    if (args.size() > 1)
        QTimer::singleShot(0, &window, [&window, url = args.at(1)] { window.remotePane().connectTo(url); });
    return app.exec();
}
