#pragma once

#include "FtpTypes.h"

#include <QString>
#include <optional>

// "ftp://" (or none): TLS when the server offers it; "ftpes://": explicit TLS required;
// "ftps://": implicit TLS, port 990 unless one is given; "sftp://": SFTP over SSH, port 22 unless
// one is given, where the TLS choices do not apply.
namespace ConnectionSchemes {
struct Scheme
{
    RemoteProtocol protocol = RemoteProtocol::Ftp;
    FtpSecurity security = FtpSecurity::Auto;
    qsizetype length = 0; // of the scheme and its "://"; 0 for text without one
};
// The scheme at the start of text (case-insensitive) and what it asks for; nothing for a scheme
// that is none of the four (http://). Text without "://" is plain FTP, Auto.
std::optional<Scheme> of(const QString &text);
QString prefixFor(RemoteProtocol protocol, FtpSecurity security); // "" for FTP with Auto
// The port a scheme takes when none is named and the port field holds the usual 21.
quint16 defaultPort(RemoteProtocol protocol, FtpSecurity security);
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
    // and "sftp://" 22 when the port field holds the usual 21. Nothing, with `error` saying why, for
    // an unknown scheme or a field that is not a whole number in range.
    static std::optional<ConnectionSettings> fromFields(const QString &host, const QString &port, const QString &user,
                                                        const QString &password, const QString &proxy,
                                                        const QString &timeout, const QString &keep, bool active,
                                                        QString *error);
};

// A connection given as "ftp://user:password@host:port/path" (or ftps://, ftpes://, sftp://).
struct ConnectionUrl
{
    QString host;
    QString port = QStringLiteral("21");
    QString user;
    QString password;
    QString path;           // remote folder to open, "/" when none
    bool portGiven = false; // the address named a port
    bool userGiven = false; // the address named a user (else anonymous; for SFTP the local login name)
    FtpSecurity security = FtpSecurity::Auto;
    RemoteProtocol protocol = RemoteProtocol::Ftp;

    // What the server field shows: the host, with the scheme when it is not plain ftp://.
    QString serverField() const { return ConnectionSchemes::prefixFor(protocol, security) + hostForField(); }
    QString hostForField() const { return host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host; }

    static std::optional<ConnectionUrl> parse(const QString &text);
};
