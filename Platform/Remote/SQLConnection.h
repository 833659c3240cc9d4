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

class QTcpSocket;
class QNetworkAccessManager;
class QEventLoop;

// A failure reported by the server or of the transport.
class EDBXError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("TDBXError"); }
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
    bool IsHttp() const { return FHttp; }

signals:
    void AfterConnect();
    void AfterDisconnect();

private:
    void HandleLine(const QByteArray &Line);
    void Finish();
    QString Url() const;

    QStringList FParams;
    bool FConnected = false;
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
