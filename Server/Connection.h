#pragma once
// One client connection. Its bytes are read on an I/O thread; the calls it
// carries run one after another on the worker pool, so its replies keep the
// order of its requests while the I/O thread never waits for a call. The
// worker that ends a call sends its reply itself and goes on with the
// connection's next request, so a call costs one hand-over between threads.
#include "Server/Dispatcher.h"
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

class QSocketNotifier;
struct TCallOrigin;

class TConnection : public QObject {
    Q_OBJECT
public:
    // Takes over the connected, admitted socket Fd from Peer.
    TConnection(TDispatcher *Hub, int Fd, const QHostAddress &Peer, QObject *Parent);
    ~TConnection() override;

protected:
    // Passes what arrived to the protocol (on the I/O thread).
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
    // Stops taking bytes in (a protocol error ends the stream).
    void StopReading() { FReadStopped = true; }
    bool Ending() const;
    // Who calls, for the server (on a worker, during Serve).
    TCallOrigin Origin() const;
    TDispatcher *FHub;

private:
    struct TItem {
        QByteArray Data;
        qint64 Reserved = 0;
        bool IsCall = false;
        bool CloseAfter = false;
    };
    // I/O thread
    void ReadMore();
    void Flush();
    void Pump();
    void Close();
    void CheckIdle();
    void UpdateNotifiers();
    // any thread, FLock held
    void SendLocked(const QByteArray &Bytes);
    bool BackloggedLocked() const;
    void BeginCloseLocked();
    void ClearQueueLocked(); // gives back the budget of queued requests
    void FinishLocked();
    void WakeLocked();
    void OnWake();
    void Touch();
    // worker
    void RunCalls(TItem Item, TDispatcher::TLane Lane);

    mutable std::mutex FLock; // guards everything below it up to FPeerText
    int FFd;
    QByteArray FOut;           // bytes the system did not take yet
    std::deque<TItem> FQueue;
    bool FInFlight = false;    // a worker owns the queue's head
    bool FClosing = false;     // finishing: nothing more is read or served
    bool FClosed = false;      // the socket is gone
    bool FShutDown = false;    // our side is closed; waiting for the peer's
    bool FWakePosted = false;
    bool FDrop = false;        // to be closed at once (the client does not read)
    bool FReadPaused = false;  // reading waits for the queue or the output to shrink
    QHostAddress FPeer;
    QString FPeerText;
    quint64 FId;               // the connection's number (never reused)
    std::atomic<qint64> FLastActive{0};
    bool FReadStopped = false;
    bool FReading = false;
    bool FLingering = false;
    QSocketNotifier *FReadNote = nullptr;
    QSocketNotifier *FWriteNote = nullptr;
    QTimer FIdle;
    // ErrorMessage of calls made here without a session; only the call in
    // flight touches it.
    mutable QString FAnonymousError;
    bool FQuickLane = false; // the lane of the call in flight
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
    QByteArray FPartial;      // the line being received (its bytes are reserved)
    bool FDiscarding = false; // the rest of a line that was too long
};
