#pragma once
// The connection data module: the one connection to halvero-server (Conn),
// the provider connection every provider data set reads through
// (TMethodAdmin), and the server-method proxies made on a successful connect.
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Platform/Remote/DSProviderConnection.h"
#include "Platform/Remote/SQLConnection.h"
#include <QObject>
#include <QStringList>

// Connection kinds of the INI value "Connection"/"Type".
enum TConnectionKind : quint8 { coLocal = 0, coNetwork = 1, coWeb = 2 };

class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject *Owner = nullptr);
    ~TDM() override;

    TSQLConnection *Conn;
    TDSProviderConnection *TMethodAdmin;

    // Replaces Params by the lines of a connection of Kind to Host/Path.
    void BuildConnectionParams(QStringList &Params, quint8 Kind, const QString &Host, const QString &Path);
    // Reads the section "Connection", opens Conn and makes the proxies. On
    // failure it has shown the error and returns false.
    bool ServerConnect();
};

extern TDM *DM;
extern int TCPPort;   // 2010 until read from the INI file
extern int HTTPPort;  // 8080 until read from the INI file
extern TMethodAdminClient *MethodAdminClient;
extern TUserSecurityClient *UserSecurityClient;
extern TzSecUserInfo CurrentUserInfo;

// The user's words for a failure of the connection (the server cannot be
// reached, there is no connection, the log-in session is gone), in the
// interface's language; empty for any other error.
QString ConnectionErrorText(const std::exception &E);

// Releases the proxies at program end.
void FreeServerProxies();
