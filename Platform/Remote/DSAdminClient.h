#pragma once
// Server-method commands and the base of the proxy classes. A proxy keeps one
// command per method, made and prepared at its first call and reused, so a
// repeated call sends only its parameters.
#include "Platform/Remote/SQLConnection.h"
#include <QBuffer>
#include <QHash>
#include <QIODevice>
#include <memory>

class TDBXCommand {
public:
    explicit TDBXCommand(TSQLConnection *Connection) : FConnection(Connection) {}
    QString CommandType;  // "DataSnap.ServerMethod"
    QString Text;         // wire name, "TMethodAdmin.GetVersion"
    void Prepare() { FPrepared = true; }
    bool Prepared() const { return FPrepared; }

    // Input parameters by ordinal, in wire order.
    void SetString(int I, const QString &V) { Set(I, V); }
    void SetInt(int I, qint64 V) { Set(I, double(V)); }
    void SetDouble(int I, double V) { Set(I, V); }
    void SetBool(int I, bool V) { Set(I, V); }
    // The stream goes to the connection layer, which frees it.
    void SetStream(int I, QIODevice *Stream);
    void SetCallback(int I, TDBXCallback *Callback);
    void ExecuteUpdate();

    // After the call: out values in wire order and the result.
    QJsonValue Out(int I) const { return FReply.Out.at(I); }
    QJsonValue Result() const { return FReply.Result; }
    // A stream result; it belongs to the command (kept until its next call).
    QIODevice *ResultStream();

private:
    void Set(int I, const QJsonValue &V);
    TSQLConnection *FConnection;
    bool FPrepared = false;
    QJsonArray FParams;
    QHash<int, TDBXCallback *> FCallbacks;
    TServerReply FReply;
    std::unique_ptr<QBuffer> FStream;
};

class TDSAdminClient {
public:
    explicit TDSAdminClient(TSQLConnection *DBXConnection) : FDBXConnection(DBXConnection) {}
    virtual ~TDSAdminClient();
    TSQLConnection *DBXConnection() const { return FDBXConnection; }
    // Number of commands made so far (one per method called).
    int CommandCount() const { return int(FCommands.size()); }

protected:
    // The method's command, made and prepared on first use.
    TDBXCommand *Command(const QString &WireName);

private:
    TSQLConnection *FDBXConnection;
    QHash<QString, TDBXCommand *> FCommands;
};
