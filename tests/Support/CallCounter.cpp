/*
 * Relays bytes between each accepted connection and a second socket to the target port, counting
 * newline-ended JSON calls on the way. Listen hooks up acceptance and Pass wires one pair of
 * sockets; from then on the work is driven by Qt signals, so the thread needs a running event
 * loop.
 */
#include "CallCounter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <memory>

quint16 TCallCounter::Listen(quint16 TcpPort)
{
    FTarget = TcpPort;
    if (!FListener.listen(QHostAddress::LocalHost, 0))
        return 0;
    connect(&FListener, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *S = FListener.nextPendingConnection())
            Pass(S);
    });
    return FListener.serverPort();
}

void TCallCounter::Pass(QTcpSocket *Program)
{
    // Child of Program, so deleting that one frees both sockets.
    auto *Server = new QTcpSocket(Program);
    auto Line = std::make_shared<QByteArray>();     // the program's unfinished line
    auto Waiting = std::make_shared<QByteArray>();  // sent before the server answered the connect
    connect(Program, &QTcpSocket::readyRead, Program, [=, this] {
        const QByteArray Data = Program->readAll();
        *Line += Data;
        // One read may hold half a call or several: full lines are counted and the tail is kept.
        // Counting comes before forwarding, so a reply cannot arrive ahead of its count.
        for (qsizetype End; (End = Line->indexOf('\n')) >= 0;) {
            const QJsonObject Call = QJsonDocument::fromJson(Line->left(End)).object();
            ++FCalls[Call.value(QStringLiteral("method")).toString()];
            Line->remove(0, End + 1);
        }
        if (Server->state() == QAbstractSocket::ConnectedState)
            Server->write(Data);
        else
            *Waiting += Data;
    });
    connect(Server, &QTcpSocket::connected, Program, [=] {
        Server->write(*Waiting);
        Waiting->clear();
    });
    connect(Server, &QTcpSocket::readyRead, Program, [=] { Program->write(Server->readAll()); });
    connect(Server, &QTcpSocket::disconnected, Program, [=] { Program->disconnectFromHost(); });
    connect(Program, &QTcpSocket::disconnected, Program, [=] {
        Server->disconnectFromHost();
        Program->deleteLater();
    });
    Server->connectToHost(QHostAddress::LocalHost, FTarget);
}
