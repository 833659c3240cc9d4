#pragma once
// Server-method commands and the base of the proxy classes. A proxy keeps one
// command per method, made and prepared at its first call and reused, so a
// repeated call sends only its parameters.
#include "Platform/Remote/SQLConnection.h"
#include <QBuffer>
#include <QHash>
#include <QIODevice>
#include <QJsonObject>
#include <memory>
#include <type_traits>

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
    // Bytes sent as a stream parameter, without a device around them.
    void SetBytes(int I, const QByteArray &Data);
    void ExecuteUpdate();
    // Sets the parameters in wire order, each by its C++ type (bool, whole
    // number, floating number, stream, callback, text), and runs the call.
    template <class... TArgs> TDBXCommand *Run(const TArgs &...Args)
    {
        int I = 0;
        (SetParam(I++, Args), ...);
        ExecuteUpdate();
        return this;
    }

    // After the call: out values in wire order and the result.
    QJsonValue Out(int I) const { return FReply.Out.at(I); }
    QJsonValue Result() const { return FReply.Result; }
    // A stream result; it belongs to the command (kept until its next call).
    QIODevice *ResultStream();

private:
    template <class T> void SetParam(int I, const T &V)
    {
        if constexpr (std::is_same_v<T, bool>)
            SetBool(I, V);
        else if constexpr (std::is_integral_v<T>)
            SetInt(I, V);
        else if constexpr (std::is_floating_point_v<T>)
            SetDouble(I, V);
        else if constexpr (std::is_convertible_v<T, QIODevice *>)
            SetStream(I, V);
        else if constexpr (std::is_convertible_v<T, TDBXCallback *>)
            SetCallback(I, V);
        else if constexpr (std::is_same_v<T, QByteArray>)
            SetBytes(I, V);
        else if constexpr (std::is_same_v<T, QJsonObject>)
            Set(I, V); // structured parameters (a filter of column = value)
        else
            SetString(I, V);
    }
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
