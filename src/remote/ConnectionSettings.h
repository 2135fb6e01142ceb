#pragma once

#include <QString>
#include <optional>

// The connection fields of the main window, checked before anything is sent.
struct ConnectionSettings
{
    QString host;
    quint16 port = 21;
    QString user;
    QString password;
    QString proxy;
    int timeLimitMs = 0; // 0 = no time limit
    int keepAliveMs = 0; // 0 = no keep-alive
    bool active = false;

    // The texts as typed; on a field that is not a whole number in range, `error` says which.
    static std::optional<ConnectionSettings> fromFields(const QString &host, const QString &port, const QString &user,
                                                        const QString &password, const QString &proxy,
                                                        const QString &timeout, const QString &keep, bool active,
                                                        QString *error);
};

// A connection given as "ftp://user:password@host:port/path".
struct ConnectionUrl
{
    QString host;
    QString port = QStringLiteral("21");
    QString user;
    QString password;
    QString path;           // remote folder to open, "/" when none
    bool portGiven = false; // the address named a port
    bool userGiven = false; // the address named a user (else anonymous)

    static std::optional<ConnectionUrl> parse(const QString &text);
};
