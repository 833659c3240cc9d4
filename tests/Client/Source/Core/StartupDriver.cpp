/*
 * Two helpers driven by the Qt event loop: a 20 ms timer that watches for the active modal widget
 * and runs the first queued step once it matches, and a loopback relay that passes
 * newline-terminated JSON between a client and the server. The relay ties its two directions
 * together by request id: a forwarded request leaves its method name in a table, and the reply
 * looks that name up to decide whether its result is replaced.
 */
#include "StartupDriver.h"
#include <QApplication>
#include <QJsonDocument>
#include <memory>

TModalDriver::TModalDriver()
{
    FTimer.setInterval(20);
    connect(&FTimer, &QTimer::timeout, this, [this] { Poll(); });
    FTimer.start();
}

void TModalDriver::Poll()
{
    // Act may run a nested event loop in which the timer fires again; without this flag the next
    // step would start inside the current one. Being static, it is shared by all drivers.
    static bool Busy = false;
    if (Busy)
        return;
    QWidget *W = QApplication::activeModalWidget();
    if (!W || !W->isVisible())
        return;
    if (W != FLast) {
        FLast = W;
        Seen << QString::fromLatin1(W->metaObject()->className());
    }
    if (FSteps.isEmpty() || !FSteps.first().Match(W))
        return;
    // Taken off before it runs, so Pending() no longer counts it, while Done() does so after Act
    // returns.
    const TStep Step = FSteps.takeFirst();
    Busy = true;
    Step.Act(W);
    Busy = false;
    ++FDone;
}

TServerRelay::TServerRelay(quint16 ServerPort) : FServerPort(ServerPort)
{
    FServer.listen(QHostAddress::LocalHost, 0);
    connect(&FServer, &QTcpServer::newConnection, this, [this] { Accept(); });
}

void TServerRelay::Accept()
{
    while (QTcpSocket *Client = FServer.nextPendingConnection()) {
        // Being a child of Client, the upstream socket goes when Client is deleted on disconnect.
        auto *Upstream = new QTcpSocket(Client);
        Upstream->connectToHost(QHostAddress::LocalHost, FServerPort);
        auto Methods = std::make_shared<QHash<qint64, QString>>();
        // A read can end in mid-line; the rest waits here for the next readyRead.
        auto InBuf = std::make_shared<QByteArray>(), OutBuf = std::make_shared<QByteArray>();
        connect(Client, &QTcpSocket::readyRead, Client, [=, this] {
            *InBuf += Client->readAll();
            qsizetype Nl;
            while ((Nl = InBuf->indexOf('\n')) >= 0) {
                const QByteArray Line = InBuf->left(Nl);
                InBuf->remove(0, Nl + 1);
                const QJsonObject Req = QJsonDocument::fromJson(Line).object();
                const QString Method = Req.value(QStringLiteral("method")).toString();
                const qint64 Id = Req.value(QStringLiteral("id")).toInteger();
                Calls << Method;
                if (Fail.contains(Method)) {
                    const QJsonObject Err{{QStringLiteral("id"), Id}, {QStringLiteral("error"), Fail.value(Method)}};
                    Client->write(QJsonDocument(Err).toJson(QJsonDocument::Compact) + '\n');
                    continue;
                }
                Methods->insert(Id, Method);
                Upstream->write(Line + '\n');
            }
        });
        connect(Upstream, &QTcpSocket::readyRead, Client, [=, this] {
            *OutBuf += Upstream->readAll();
            qsizetype Nl;
            while ((Nl = OutBuf->indexOf('\n')) >= 0) {
                QByteArray Line = OutBuf->left(Nl);
                OutBuf->remove(0, Nl + 1);
                QJsonObject Rep = QJsonDocument::fromJson(Line).object();
                const QString Method = Methods->value(Rep.value(QStringLiteral("id")).toInteger());
                if (Override.contains(Method) && Rep.contains(QStringLiteral("result"))) {
                    Rep.insert(QStringLiteral("result"), Override.value(Method));
                    Line = QJsonDocument(Rep).toJson(QJsonDocument::Compact);
                }
                Client->write(Line + '\n');
            }
        });
        connect(Client, &QTcpSocket::disconnected, Client, &QObject::deleteLater);
    }
}
