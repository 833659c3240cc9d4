#include "Server/Connection.h"
#include "Server/Dispatcher.h"
#include "Server/HalveroServer.h"
#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Requests queued on one connection before it is left unread.
constexpr size_t MaxQueuedRequests = 16;
constexpr qsizetype ReadChunk = 256 * 1024;
// How long a closing connection waits for its peer to close too.
constexpr int LingerMs = 2000;

qint64 NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

TConnection::TConnection(TDispatcher *Hub, int Fd, const QHostAddress &Peer, QObject *Parent)
    : QObject(Parent), FHub(Hub), FFd(Fd), FPeer(Peer), FPeerText(Peer.toString())
{
    static std::atomic<quint64> Next{0};
    FId = ++Next;
    ::fcntl(FFd, F_SETFL, ::fcntl(FFd, F_GETFL) | O_NONBLOCK);
    const int One = 1;
    ::setsockopt(FFd, IPPROTO_TCP, TCP_NODELAY, &One, sizeof One);
    FReadNote = new QSocketNotifier(FFd, QSocketNotifier::Read, this);
    connect(FReadNote, &QSocketNotifier::activated, this, &TConnection::ReadMore);
    FWriteNote = new QSocketNotifier(FFd, QSocketNotifier::Write, this);
    FWriteNote->setEnabled(false);
    connect(FWriteNote, &QSocketNotifier::activated, this, &TConnection::Flush);
    Touch();
    FIdle.setSingleShot(true);
    connect(&FIdle, &QTimer::timeout, this, &TConnection::CheckIdle);
    FIdle.start(FHub->Limits().IdleTimeoutMs);
}

TConnection::~TConnection()
{
    ClearQueueLocked(); // no other thread is left to share it
    if (!FClosed)
        ::close(FFd);
    FHub->Leave(FPeer, FId);
}

TCallOrigin TConnection::Origin() const { return TCallOrigin{FPeerText, FId, FQuickLane, &FAnonymousError}; }

void TConnection::Touch() { FLastActive.store(NowMs()); }

bool TConnection::Ending() const
{
    const std::lock_guard<std::mutex> L(FLock);
    return FClosing || FClosed;
}

bool TConnection::BackloggedLocked() const { return FOut.size() > qMin<qint64>(1 << 20, FHub->Limits().MaxQueuedReply); }

// --- reading (I/O thread) ----------------------------------------------------

void TConnection::ReadMore()
{
    if (FReading)
        return; // Consume may end the connection; the outer loop reads on
    FReading = true;
    QByteArray Chunk(ReadChunk, Qt::Uninitialized);
    for (int Round = 0; Round < 16; ++Round) {
        bool Discard = false;
        {
            const std::lock_guard<std::mutex> L(FLock);
            if (FClosed)
                break;
            Discard = FClosing;
            if (!Discard && (FReadStopped || FQueue.size() >= MaxQueuedRequests || BackloggedLocked()))
                break;
        }
        const ssize_t N = ::recv(FFd, Chunk.data(), size_t(Chunk.size()), 0);
        if (N == 0 || (N < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            FReading = false;
            Close(); // the peer went away
            return;
        }
        if (N < 0)
            break;
        Touch();
        if (!Discard)
            Consume(Chunk.left(N));
    }
    FReading = false;
    Pump();
    UpdateNotifiers();
}

void TConnection::UpdateNotifiers()
{
    bool Read, Write;
    {
        const std::lock_guard<std::mutex> L(FLock);
        if (FClosed)
            return;
        const bool Limited = FQueue.size() >= MaxQueuedRequests || BackloggedLocked();
        Read = FClosing || (!FReadStopped && !Limited);
        FReadPaused = !FClosing && !FReadStopped && Limited;
        Write = !FOut.isEmpty();
    }
    // Level-triggered: a notifier left on for bytes we will not take would spin.
    if (FReadNote->isEnabled() != Read)
        FReadNote->setEnabled(Read);
    if (FWriteNote->isEnabled() != Write)
        FWriteNote->setEnabled(Write);
}

void TConnection::EnqueueCall(QByteArray Request, qint64 Reserved, bool CloseAfter)
{
    const std::lock_guard<std::mutex> L(FLock);
    FQueue.push_back({std::move(Request), Reserved, true, CloseAfter});
}

void TConnection::EnqueueOutput(QByteArray Bytes, bool CloseAfter)
{
    const std::lock_guard<std::mutex> L(FLock);
    FQueue.push_back({std::move(Bytes), 0, false, CloseAfter});
}

// --- calls --------------------------------------------------------------------

void TConnection::Pump()
{
    std::unique_lock<std::mutex> L(FLock);
    while (!FInFlight && !FClosing && !FClosed && !FQueue.empty() && !BackloggedLocked()) {
        TItem Item = std::move(FQueue.front());
        FQueue.pop_front();
        if (!Item.IsCall) {
            SendLocked(Item.Data);
            if (Item.CloseAfter)
                BeginCloseLocked();
            continue;
        }
        FInFlight = true;
        L.unlock();
        const TDispatcher::TLane Lane = FHub->LaneOf(Item.Data);
        FHub->Run([this, Lane, Item = std::move(Item)]() mutable { RunCalls(std::move(Item), Lane); }, Lane);
        return;
    }
}

void TConnection::RunCalls(TItem Item, TDispatcher::TLane Lane)
{
    // On a worker, owning the connection's queue until it hands it back.
    const TSink Out = [this](const QByteArray &Piece) {
        const std::lock_guard<std::mutex> L(FLock);
        SendLocked(Piece);
    };
    for (;;) {
        QByteArray Tail;
        FQuickLane = Lane.Quick;
        try {
            Tail = Serve(Item.Data, Item.CloseAfter, Out);
        } catch (const std::exception &E) {
            Tail = THalveroServer::ErrorReply(QJsonValue::Null, QString::fromUtf8(E.what())) + '\n';
        }
        Item.Data = QByteArray();
        const std::lock_guard<std::mutex> L(FLock);
        FHub->Release(Item.Reserved);
        SendLocked(Tail);
        Touch();
        if (Item.CloseAfter)
            BeginCloseLocked();
        // The next request is taken here rather than by the I/O thread.
        bool Next = false;
        while (!FClosing && !FClosed && !FQueue.empty() && !BackloggedLocked()) {
            Item = std::move(FQueue.front());
            FQueue.pop_front();
            if (Item.IsCall) {
                Next = true;
                break;
            }
            SendLocked(Item.Data);
            if (Item.CloseAfter)
                BeginCloseLocked();
        }
        if (Next) {
            // The next call stays on this worker when it belongs to its lane.
            const TDispatcher::TLane NextLane = FHub->LaneOf(Item.Data);
            if (NextLane == Lane)
                continue;
            FHub->Run([this, NextLane, Item = std::move(Item)]() mutable { RunCalls(std::move(Item), NextLane); }, NextLane);
            return;
        }
        FInFlight = false;
        FinishLocked();
        return; // nothing of this object is touched after the lock goes
    }
}

void TConnection::FinishLocked()
{
    // The I/O thread is woken only when it has something to do: reap a closed
    // connection, close one, send what the system did not take, read again.
    if (FClosed || FClosing || FDrop || !FOut.isEmpty() || FReadPaused)
        WakeLocked();
}

void TConnection::WakeLocked()
{
    if (FWakePosted)
        return;
    FWakePosted = true;
    QMetaObject::invokeMethod(this, &TConnection::OnWake, Qt::QueuedConnection);
}

void TConnection::OnWake()
{
    bool Closed, InFlight, Drop, Closing;
    {
        const std::lock_guard<std::mutex> L(FLock);
        FWakePosted = false;
        Closed = FClosed;
        InFlight = FInFlight;
        Drop = FDrop;
        Closing = FClosing;
    }
    if (Closed) {
        if (!InFlight)
            deleteLater();
        return;
    }
    if (Drop) {
        Close();
        return;
    }
    if (Closing) {
        DropInput();
        if (!FLingering) {
            FLingering = true;
            QTimer::singleShot(LingerMs, this, &TConnection::Close);
        }
    }
    Pump();
    UpdateNotifiers();
    ReadMore();
}

// --- writing (any thread, lock held) --------------------------------------------

void TConnection::SendLocked(const QByteArray &Bytes)
{
    if (FClosed || FClosing || FShutDown || Bytes.isEmpty())
        return;
    if (FOut.size() > FHub->Limits().MaxQueuedReply) {
        // A client that does not read what it was sent while more keeps
        // coming: the connection and all it holds are let go. (One reply
        // larger than the bound still goes out whole.)
        FDrop = true;
        BeginCloseLocked();
        return;
    }
    if (!FOut.isEmpty()) {
        FOut += Bytes;
        return;
    }
    const ssize_t N = ::send(FFd, Bytes.constData(), size_t(Bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (N < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        FDrop = true;
        BeginCloseLocked();
        return;
    }
    const qsizetype Sent = N < 0 ? 0 : qsizetype(N);
    if (Sent > 0)
        Touch();
    if (Sent < Bytes.size()) {
        FOut = Bytes.mid(Sent);
        WakeLocked(); // the I/O thread sends the rest when the system takes it
    }
}

void TConnection::ClearQueueLocked()
{
    for (const TItem &I : FQueue)
        FHub->Release(I.Reserved);
    FQueue.clear();
}

void TConnection::BeginCloseLocked()
{
    FClosing = true;
    ClearQueueLocked();
    if (FOut.isEmpty() && !FShutDown && !FDrop) {
        // Our side ends once everything is sent; what the peer still sends
        // is read and dropped until it closes too.
        ::shutdown(FFd, SHUT_WR);
        FShutDown = true;
    }
    WakeLocked();
}

void TConnection::Flush()
{
    {
        const std::lock_guard<std::mutex> L(FLock);
        if (FClosed)
            return;
        while (!FOut.isEmpty()) {
            const ssize_t N = ::send(FFd, FOut.constData(), size_t(FOut.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (N < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    FDrop = true;
                break;
            }
            FOut.remove(0, N);
            Touch();
        }
        if (FOut.isEmpty())
            FOut = QByteArray(); // a large reply's memory goes back now
        if (FOut.isEmpty() && FClosing && !FShutDown && !FDrop) {
            ::shutdown(FFd, SHUT_WR);
            FShutDown = true;
        }
    }
    bool Drop;
    {
        const std::lock_guard<std::mutex> L(FLock);
        Drop = FDrop;
    }
    if (Drop) {
        Close();
        return;
    }
    Pump();
    UpdateNotifiers();
    ReadMore();
}

// --- ending (I/O thread) ----------------------------------------------------------

void TConnection::Refuse(const QByteArray &Bytes)
{
    {
        const std::lock_guard<std::mutex> L(FLock);
        if (FClosing || FClosed)
            return;
        SendLocked(Bytes);
        BeginCloseLocked();
    }
    DropInput();
}

void TConnection::Close()
{
    bool InFlight;
    {
        const std::lock_guard<std::mutex> L(FLock);
        if (FClosed)
            return;
        FClosed = true;
        ClearQueueLocked();
        FOut = QByteArray();
        delete FReadNote;
        delete FWriteNote;
        FReadNote = FWriteNote = nullptr;
        ::close(FFd); // no worker sends meanwhile: they hold the lock to send
        InFlight = FInFlight;
    }
    FIdle.stop();
    DropInput();
    if (!InFlight)
        deleteLater(); // else the worker wakes us when its call ends
}

void TConnection::CheckIdle()
{
    bool InFlight;
    {
        const std::lock_guard<std::mutex> L(FLock);
        if (FClosed)
            return;
        InFlight = FInFlight;
    }
    // A call in progress keeps its connection however long it takes.
    const qint64 Left = InFlight ? FHub->Limits().IdleTimeoutMs : FHub->Limits().IdleTimeoutMs - (NowMs() - FLastActive.load());
    if (Left > 0) {
        FIdle.start(int(Left));
        return;
    }
    Close();
}

// --- newline-delimited JSON -------------------------------------------------

TLineConnection::~TLineConnection() { DropInput(); }

void TLineConnection::DropInput()
{
    FHub->Release(FPartial.size());
    FPartial = QByteArray();
}

void TLineConnection::Consume(const QByteArray &Bytes)
{
    const qint64 Max = FHub->Limits().MaxRequestBytes;
    qsizetype Pos = 0;
    while (Pos < Bytes.size() && !Ending()) {
        const qsizetype Nl = Bytes.indexOf('\n', Pos);
        const qsizetype End = Nl < 0 ? Bytes.size() : Nl;
        if (FDiscarding) {
            // The rest of a line already answered as too long.
            FDiscarding = Nl < 0;
        } else if (FPartial.size() + (End - Pos) > Max) {
            // One error for the whole line; its remaining bytes are skipped
            // up to its end, so the next line is served as usual.
            DropInput();
            EnqueueOutput(THalveroServer::ErrorReply(QJsonValue::Null, QStringLiteral("Request line too long")) + '\n', false);
            FDiscarding = Nl < 0;
        } else if (!FHub->Reserve(End - Pos)) {
            Refuse(THalveroServer::ErrorReply(QJsonValue::Null,
                                              QStringLiteral("Server busy: too many unfinished requests, try again later")) +
                   '\n');
            return;
        } else {
            FPartial.append(Bytes.constData() + Pos, End - Pos);
            if (Nl >= 0) {
                const qint64 Reserved = FPartial.size();
                QByteArray Line = std::move(FPartial);
                FPartial = QByteArray();
                Line = Line.trimmed();
                if (Line.isEmpty())
                    FHub->Release(Reserved);
                else
                    EnqueueCall(std::move(Line), Reserved, false);
            }
        }
        Pos = End + 1;
    }
}

QByteArray TLineConnection::Serve(const QByteArray &Request, bool, const TSink &Out) const
{
    return FHub->Call(Request, [&Out](const QByteArray &Line) { Out(Line + '\n'); }, Origin()) + '\n';
}
