#pragma once
// One client connection. Its bytes are moved on an I/O thread; the calls it
// carries run one after another on the worker pool, so its replies keep the
// order of its requests while the I/O thread never waits for a call.
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>

class TDispatcher;
class QTcpSocket;
struct TCallOrigin;

class TConnection : public QObject {
    Q_OBJECT
public:
    // Takes over Socket (already admitted by the dispatcher for its peer).
    TConnection(TDispatcher *Hub, QTcpSocket *Socket, QObject *Parent);
    ~TConnection() override;

protected:
    // Passes what arrived to the protocol; called only while reading is allowed.
    virtual void Consume(const QByteArray &Bytes) = 0;
    // Runs on a worker: serves one request, handing its output to Out in
    // pieces (each goes out at once, so callbacks arrive during the call); the
    // result is the last piece.
    using TSink = std::function<void(const QByteArray &)>;
    virtual QByteArray Serve(const QByteArray &Request, bool CloseAfter, const TSink &Out) const = 0;
    // Gives back the budget held by input not yet queued (the connection ends).
    virtual void DropInput() {}

    // Queues a request for Serve; Reserved bytes of the budget go back when
    // it is done.
    void EnqueueCall(QByteArray Request, qint64 Reserved, bool CloseAfter);
    // Queues output of the connection's own (an error) in request order.
    void EnqueueOutput(QByteArray Bytes, bool CloseAfter);
    // Sends Bytes now and closes, dropping what is queued.
    void Refuse(const QByteArray &Bytes);
    bool Ending() const { return FClosing || FClosed; }
    // Who calls, for the server (on a worker, during Serve).
    TCallOrigin Origin() const;
    // Stops taking bytes in (a protocol error ends the stream).
    void StopReading() { FReadStopped = true; }
    TDispatcher *FHub;

private:
    struct TItem {
        QByteArray Data;
        qint64 Reserved = 0;
        bool IsCall = false;
        bool CloseAfter = false;
    };
    void ReadMore();
    void Pump();
    void Write(const QByteArray &Bytes);
    void CallDone(const QByteArray &Tail, qint64 Reserved, bool CloseAfter);
    void Close();
    void Touch();
    void CheckIdle();
    bool Backlogged() const;

    QTcpSocket *FSocket;
    QHostAddress FPeer;
    QString FPeerText;
    // ErrorMessage of calls made here without a session; only the call in
    // flight touches it.
    mutable QString FAnonymousError;
    std::deque<TItem> FQueue;
    bool FInFlight = false;
    bool FClosing = false; // finishing: nothing more is read or served
    bool FClosed = false;  // the socket is gone
    bool FReadStopped = false;
    bool FReading = false;
    qint64 FLastActive = 0;
    QTimer FIdle;
};

// Newline-delimited JSON: one request per line, one reply line each.
class TLineConnection : public TConnection {
    Q_OBJECT
public:
    using TConnection::TConnection;
    ~TLineConnection() override;

protected:
    void Consume(const QByteArray &Bytes) override;
    QByteArray Serve(const QByteArray &Request, bool CloseAfter, const TSink &Out) const override;

private:
    void DropInput() override;
    QByteArray FPartial;     // the line being received (its bytes are reserved)
    bool FDiscarding = false; // the rest of a line that was too long
};
