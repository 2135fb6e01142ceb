#pragma once

#include "FtpTypes.h"

#include <QString>
#include <optional>

// "ftp://" (or none): TLS when the server offers it; "ftpes://": explicit TLS required;
// "ftps://": implicit TLS, port 990 unless one is given.
namespace ConnectionSchemes {
// The scheme at the start of text (case-insensitive) and what it asks for; false for a scheme
// that is none of the three (sftp://, http://). Text without "://" is Auto.
bool securityOf(const QString &text, FtpSecurity &security, qsizetype &schemeLength);
QString prefixFor(FtpSecurity security); // "" for Auto
}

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
    FtpSecurity security = FtpSecurity::Auto;
    RemoteProtocol protocol = RemoteProtocol::Ftp;

    // The texts as typed. The host field may carry a scheme ("ftpes://host") and a port
    // ("host:2121", "[::1]:2121"), which wins over the port field; "ftps://" without one takes 990
    // when the port field holds the usual 21.; on a field that is not a whole number in range, `error` says which.
    static std::optional<ConnectionSettings> fromFields(const QString &host, const QString &port, const QString &user,
                                                        const QString &password, const QString &proxy,
                                                        const QString &timeout, const QString &keep, bool active,
                                                        QString *error);
};

// A connection given as "ftp://user:password@host:port/path" (or ftps://, ftpes://).
struct ConnectionUrl
{
    QString host;
    QString port = QStringLiteral("21");
    QString user;
    QString password;
    QString path;           // remote folder to open, "/" when none
    bool portGiven = false; // the address named a port
    bool userGiven = false; // the address named a user (else anonymous)
    FtpSecurity security = FtpSecurity::Auto;

    // What the server field shows: the host, with the scheme when it is not plain ftp://.
    QString serverField() const { return ConnectionSchemes::prefixFor(security) + hostForField(); }
    QString hostForField() const { return host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host; }

    static std::optional<ConnectionUrl> parse(const QString &text);
};
