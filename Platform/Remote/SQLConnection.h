#pragma once
// The connection to halvero-server (the component the data module calls
// Conn). Parameters are the lines "Name=Value" the data module builds:
// CommunicationProtocol (tcp/ip or http), HostName, Port, URLPath.
//
// Every call is synchronous: it waits in a nested event loop that excludes
// user input, so progress callbacks and repaints run while the server works.
// A call made while another is running is refused.
#include "Platform/Base/Exceptions.h"
#include "Platform/Remote/DBXCallback.h"
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QTcpSocket;
class QNetworkAccessManager;
class QEventLoop;

// A failure reported by the server or of the transport.
class EDBXError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("TDBXError"); }
};

// The server cannot be reached at Host:Port (refused, lost, or silent).
class EServerUnreachable : public EDBXError {
public:
    EServerUnreachable(const QString &Message, const QString &Host, int Port)
        : EDBXError(Message), FHost(Host), FPort(Port) {}
    QString ClassName() const override { return QStringLiteral("TDBXError"); }
    const QString &Host() const { return FHost; }
    int Port() const { return FPort; }

private:
    QString FHost;
    int FPort;
};

// The server no longer knows the session (it was restarted, or the session
// ended) and the session could not be taken up again.
class ESessionLost : public EDBXError {
public:
    using EDBXError::EDBXError;
};

struct TServerReply {
    QJsonValue Result;
    QJsonArray Out;
};

class TSQLConnection : public QObject {
    Q_OBJECT
public:
    explicit TSQLConnection(QObject *Owner = nullptr);
    ~TSQLConnection() override;

    QString ConnectionName = QStringLiteral("DataSnapCONNECTION");
    QString DriverName = QStringLiteral("DataSnap");
    bool LoginPrompt = false;
    QStringList &Params() { return FParams; }
    QString ParamValue(const QString &Name) const;

    // Opening when already open does nothing.
    void Open();
    // Closing on purpose: later calls are refused until the next Open. A
    // connection that was lost instead is opened again by the next call,
    // with the same session.
    void Close();
    bool Connected() const { return FConnected; }
    void SetConnected(bool Value) { Value ? Open() : Close(); }

    // Milliseconds a call may take before it is given up (default 10 minutes).
    int CallTimeout = 10 * 60 * 1000;
    int ConnectTimeout = 5000;

    // One server call. Callbacks maps the numbers used in {"callback": N}
    // parameters to the objects that receive the server's progress values.
    // Raises EDBXError for an error reply or a transport failure.
    TServerReply Call(const QString &Method, const QJsonArray &Params,
                      const QHash<int, TDBXCallback *> &Callbacks = {});
    // The same, for a reply too large to parse twice: the success reply line
    // comes back as it arrived (error replies still raise).
    QByteArray CallRaw(const QString &Method, const QJsonArray &Params);
    bool Busy() const { return FBusy; }

    // The login session the server gave; sent with every later call.
    QString Session() const { return FSession; }
    void SetSession(const QString &Token) { FSession = Token; }
    // Asked when the server no longer knows the session: logs in again
    // (through calls on this connection) and answers whether it did. The
    // call that found the session gone is then sent again, after the
    // providers of the old session were set up again in the new one; it had
    // not run, so nothing is done twice.
    std::function<bool()> OnSessionLost;
    bool IsHttp() const { return FHttp; }

signals:
    void AfterConnect();
    void AfterDisconnect();

private:
    void Connect();
    TServerReply CallOnce(const QString &Method, const QJsonArray &Params, const QHash<int, TDBXCallback *> &Callbacks);
    void RememberSetup(const QString &Method, const QJsonArray &Params);
    [[noreturn]] void Unreachable(const QString &Why) const;
    void HandleLine(const QByteArray &Line);
    void Finish();
    QString Url() const;

    QStringList FParams;
    bool FConnected = false;
    bool FReopen = false; // lost, not closed: the next call connects again
    bool FRelogging = false;
    // The calls that set up each provider of the session, in order.
    QList<QPair<QString, QList<QPair<QString, QJsonArray>>>> FSetup;
    bool FHttp = false;
    QString FHost;
    int FPort = 0;
    QString FUrlPath;
    QString FSession;
    QTcpSocket *FSocket = nullptr;
    QNetworkAccessManager *FNam = nullptr;
    QByteArray FBuffer;
    QList<QByteArray> FPending;
    bool FDispatching = false;

    // state of the running call
    bool FBusy = false;
    qint64 FCallId = 0;
    QHash<int, TDBXCallback *> FCallbacks;
    QEventLoop *FLoop = nullptr;
    bool FDone = false;
    QString FError;
    bool FTransportError = false;
    TServerReply FReply;
    QString FCallbackError;
    bool FRawMode = false;
    QByteArray FRawReply;
};
