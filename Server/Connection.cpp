#include "Server/Connection.h"
#include "Server/Dispatcher.h"
#include "Server/HalveroServer.h"
#include <QTcpSocket>
#include <chrono>

namespace {

// Requests queued on one connection before its socket is left unread.
constexpr size_t MaxQueuedRequests = 16;
constexpr qint64 ReadChunk = 256 * 1024;

qint64 NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

TConnection::TConnection(TDispatcher *Hub, QTcpSocket *Socket, QObject *Parent)
    : QObject(Parent), FHub(Hub), FSocket(Socket), FPeer(Socket->peerAddress()), FPeerText(FPeer.toString())
{
    FSocket->setParent(this);
    // Qt stops taking bytes from the system once this much waits unread, so
    // a connection we do not read is held back by TCP itself.
    FSocket->setReadBufferSize(ReadChunk);
    FSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(FSocket, &QTcpSocket::readyRead, this, &TConnection::ReadMore);
    connect(FSocket, &QTcpSocket::bytesWritten, this, [this] {
        Touch();
        if (!Backlogged()) {
            ReadMore();
            Pump();
        }
    });
    connect(FSocket, &QTcpSocket::disconnected, this, &TConnection::Close);
    Touch();
    FIdle.setSingleShot(true);
    connect(&FIdle, &QTimer::timeout, this, &TConnection::CheckIdle);
    FIdle.start(FHub->Limits().IdleTimeoutMs);
    // Bytes that came with the connection do not signal readyRead again.
    QMetaObject::invokeMethod(this, &TConnection::ReadMore, Qt::QueuedConnection);
}

TConnection::~TConnection()
{
    for (const TItem &I : FQueue)
        FHub->Release(I.Reserved);
    FHub->Leave(FPeer);
}

TCallOrigin TConnection::Origin() const { return TCallOrigin{FPeerText, &FAnonymousError}; }

bool TConnection::Backlogged() const
{
    return FSocket->bytesToWrite() > qMin<qint64>(1 << 20, FHub->Limits().MaxQueuedReply);
}

void TConnection::Touch() { FLastActive = NowMs(); }

void TConnection::ReadMore()
{
    if (FReading)
        return; // Consume may end the connection; the outer loop reads on
    FReading = true;
    bool Got = false;
    while (!Ending() && !FReadStopped && !Backlogged() && FQueue.size() < MaxQueuedRequests && FSocket->bytesAvailable() > 0) {
        Consume(FSocket->read(ReadChunk));
        Got = true;
    }
    FReading = false;
    if (Got)
        Touch();
    Pump();
}

void TConnection::EnqueueCall(QByteArray Request, qint64 Reserved, bool CloseAfter)
{
    FQueue.push_back({std::move(Request), Reserved, true, CloseAfter});
}

void TConnection::EnqueueOutput(QByteArray Bytes, bool CloseAfter) { FQueue.push_back({std::move(Bytes), 0, false, CloseAfter}); }

void TConnection::Pump()
{
    while (!FInFlight && !Ending() && !FQueue.empty() && !Backlogged()) {
        TItem Item = std::move(FQueue.front());
        FQueue.pop_front();
        if (!Item.IsCall) {
            Write(Item.Data);
            if (Item.CloseAfter)
                Refuse(QByteArray());
            continue;
        }
        FInFlight = true;
        FHub->Run([this, Item = std::move(Item)] {
            // Runs on a worker; everything it sends is handed to the I/O
            // thread, which keeps this object until CallDone has run.
            const TSink Out = [this](const QByteArray &Piece) {
                QMetaObject::invokeMethod(this, [this, Piece] { Write(Piece); }, Qt::QueuedConnection);
            };
            QByteArray Tail;
            try {
                Tail = Serve(Item.Data, Item.CloseAfter, Out);
            } catch (const std::exception &E) {
                Tail = THalveroServer::ErrorReply(QJsonValue::Null, QString::fromUtf8(E.what())) + '\n';
            }
            QMetaObject::invokeMethod(
                this, [this, Tail, Reserved = Item.Reserved, CloseAfter = Item.CloseAfter] { CallDone(Tail, Reserved, CloseAfter); },
                Qt::QueuedConnection);
        });
    }
}

void TConnection::CallDone(const QByteArray &Tail, qint64 Reserved, bool CloseAfter)
{
    FInFlight = false;
    FHub->Release(Reserved);
    if (FClosed) {
        deleteLater();
        return;
    }
    Write(Tail);
    Touch();
    if (CloseAfter)
        Refuse(QByteArray());
    ReadMore(); // the queue has room again
}

void TConnection::Write(const QByteArray &Bytes)
{
    if (FClosed || FClosing || Bytes.isEmpty())
        return;
    if (FSocket->bytesToWrite() > FHub->Limits().MaxQueuedReply) {
        // A client that does not read what it was sent while more keeps
        // coming: the connection and all it holds are let go. (One reply
        // larger than the bound still goes out whole.)
        FSocket->abort();
        Close();
        return;
    }
    FSocket->write(Bytes);
    FSocket->flush();
}

void TConnection::Refuse(const QByteArray &Bytes)
{
    if (Ending())
        return;
    Write(Bytes);
    FClosing = true;
    for (const TItem &I : FQueue)
        FHub->Release(I.Reserved);
    FQueue.clear();
    DropInput();
    if (!FClosed)
        FSocket->disconnectFromHost(); // sends what is queued, then closes
}

void TConnection::Close()
{
    if (FClosed)
        return;
    FClosed = true;
    FIdle.stop();
    for (const TItem &I : FQueue)
        FHub->Release(I.Reserved);
    FQueue.clear();
    DropInput();
    if (FSocket->state() != QAbstractSocket::UnconnectedState)
        FSocket->abort();
    if (!FInFlight)
        deleteLater();
}

void TConnection::CheckIdle()
{
    if (FClosed)
        return;
    // A call in progress keeps its connection however long it takes.
    const qint64 Left = FInFlight ? FHub->Limits().IdleTimeoutMs : FHub->Limits().IdleTimeoutMs - (NowMs() - FLastActive);
    if (Left > 0) {
        FIdle.start(int(Left));
        return;
    }
    FSocket->abort();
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
