#include "Server/Transport.h"
#include "Server/Dispatcher.h"
#include "Server/HalveroServer.h"
#include "Server/HttpConnection.h"
#include <QHostInfo>
#include <QTcpSocket>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

// Takes each connection as a bare descriptor: the socket object is made on
// the I/O thread that will own it.
class TTransport::TListener : public QTcpServer {
public:
    explicit TListener(TTransport *Owner) : FOwner(Owner)
    {
        // A burst of clients connecting at once waits in the system's queue
        // instead of having its attempts dropped (and retried a second later).
        setListenBacklogSize(1024);
        // Out of descriptors: accepting pauses briefly instead of spinning
        // on a listener that stays readable.
        connect(this, &QTcpServer::acceptError, this, [this] {
            pauseAccepting();
            QTimer::singleShot(100, this, [this] { resumeAccepting(); });
        });
    }

protected:
    void incomingConnection(qintptr Descriptor) override { FOwner->Accept(Descriptor); }

private:
    TTransport *FOwner;
};

QList<QHostAddress> ListenAddresses(const QString &Text, QString *Error)
{
    const QString Name = Text.trimmed();
    if (Name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)};
    const QHostAddress Literal(Name);
    if (!Literal.isNull())
        return {Literal};
    const QHostInfo Info = QHostInfo::fromName(Name);
    if (Info.error() != QHostInfo::NoError || Info.addresses().isEmpty()) {
        *Error = QStringLiteral("cannot resolve \"%1\": %2").arg(Name, Info.errorString());
        return {};
    }
    return Info.addresses();
}

TTransport::TTransport(TKind Kind, TDispatcher *Hub, QObject *Parent) : QObject(Parent), FKind(Kind), FHub(Hub) {}

TTransport::~TTransport() = default;

bool TTransport::Listen(const QList<QHostAddress> &Addresses, quint16 Port)
{
    QStringList Failed;
    for (const QHostAddress &A : Addresses) {
        auto L = std::make_unique<TListener>(this);
        // Several listeners share the port the first one got.
        if (L->listen(A, FPort ? FPort : Port)) {
            FPort = L->serverPort();
            FListeners.push_back(std::move(L));
        } else {
            Failed << QStringLiteral("%1: %2").arg(A.toString(), L->errorString());
        }
    }
    FError = Failed.join(QStringLiteral("; "));
    if (FListeners.empty())
        return false;
    // A name with several addresses may include one this machine lacks
    // (IPv6 loopback in a container): served on the others, with a word.
    for (const QString &F : Failed)
        std::fprintf(stderr, "halvero-server: not listening on %s\n", qPrintable(F));
    return true;
}

void TTransport::Accept(qintptr Descriptor)
{
    const TKind Kind = FKind;
    TDispatcher *Hub = FHub;
    QObject *Ctx = Hub->NextIoContext();
    QMetaObject::invokeMethod(Ctx, [Kind, Hub, Ctx, Descriptor] {
        sockaddr_storage Addr{};
        socklen_t Len = sizeof Addr;
        QHostAddress Peer;
        if (::getpeername(int(Descriptor), reinterpret_cast<sockaddr *>(&Addr), &Len) == 0)
            Peer.setAddress(reinterpret_cast<const sockaddr *>(&Addr));
        // An IPv4 client of a listener on both kinds counts as its IPv4 address.
        bool Mapped = false;
        const quint32 V4 = Peer.toIPv4Address(&Mapped);
        if (Mapped && Peer.protocol() == QAbstractSocket::IPv6Protocol)
            Peer = QHostAddress(V4);
        const QString Refusal = Hub->Admit(Peer);
        if (Refusal.isEmpty()) {
            if (Kind == Http)
                new THttpConnection(Hub, int(Descriptor), Peer, Ctx);
            else
                new TLineConnection(Hub, int(Descriptor), Peer, Ctx);
            return;
        }
        // Turned away at once with the reason. The socket lingers only
        // until its reason is sent, a second at most, and not at all when
        // many are already lingering (a flood of connections).
        static std::atomic<int> Lingering{0};
        if (Lingering.load() >= 256) {
            ::close(int(Descriptor));
            return;
        }
        auto *S = new QTcpSocket(Ctx);
        if (!S->setSocketDescriptor(Descriptor)) {
            delete S;
            ::close(int(Descriptor));
            return;
        }
        ++Lingering;
        QObject::connect(S, &QObject::destroyed, [] { --Lingering; });
        S->write(Kind == Http ? THttpConnection::Reply(503, Refusal.toUtf8(), true)
                              : THalveroServer::ErrorReply(QJsonValue::Null, Refusal) + '\n');
        QObject::connect(S, &QTcpSocket::disconnected, S, &QObject::deleteLater);
        QTimer::singleShot(1000, S, [S] {
            S->abort();
            S->deleteLater();
        });
        S->disconnectFromHost();
    }, Qt::QueuedConnection);
}
