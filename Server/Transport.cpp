#include "Server/Transport.h"
#include "Server/HalveroServer.h"
#include <QTcpSocket>

qint64 MaxRequestBytes = 64 * 1024 * 1024;

static const char *BufferProp = "hvBuffer";
static const char *DiscardProp = "hvDiscard";

TTransport::TTransport(THalveroServer *Server, QObject *Parent) : QObject(Parent), FServer(Server)
{
    connect(&FListener, &QTcpServer::newConnection, this, &TTransport::Accept);
}

bool TTransport::Listen(const QHostAddress &Address, quint16 Port) { return FListener.listen(Address, Port); }

void TTransport::Accept()
{
    while (QTcpSocket *S = FListener.nextPendingConnection()) {
        S->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(S, &QTcpSocket::readyRead, this, [this, S] { Read(S); });
        connect(S, &QTcpSocket::disconnected, S, &QObject::deleteLater);
    }
}

void TTcpTransport::Read(QTcpSocket *S)
{
    // The pending bytes live on the socket object; only the new part is
    // searched for line ends, so a large request costs one pass.
    QByteArray Buf = S->property(BufferProp).toByteArray();
    S->setProperty(BufferProp, QVariant());
    const qsizetype Seen = Buf.size();
    Buf += S->readAll();
    bool Discard = S->property(DiscardProp).toBool();
    auto Emit = [S](const QByteArray &Line) {
        S->write(Line + '\n');
        S->flush();
    };
    qsizetype Start = 0, From = Seen;
    for (;;) {
        const qsizetype Nl = Buf.indexOf('\n', From);
        if (Nl < 0)
            break;
        if (Discard) {
            // The rest of a line that was too long: dropped, the next one is read.
            Discard = false;
        } else if (Nl - Start > MaxRequestBytes) {
            S->write(THalveroServer::ErrorReply(QJsonValue::Null, QStringLiteral("Request line too long")) + '\n');
        } else {
            const QByteArray Line = Buf.mid(Start, Nl - Start).trimmed();
            if (!Line.isEmpty())
                S->write(FServer->HandleLine(Line, Emit) + '\n');
        }
        Start = From = Nl + 1;
    }
    if (Start > 0)
        Buf.remove(0, Start);
    if (Buf.size() > MaxRequestBytes) {
        S->write(THalveroServer::ErrorReply(QJsonValue::Null, QStringLiteral("Request line too long")) + '\n');
        Buf.clear();
        Discard = true;
    }
    S->setProperty(BufferProp, Buf);
    S->setProperty(DiscardProp, Discard);
}

static void HttpReply(QTcpSocket *S, int Code, const char *Reason, const QByteArray &Body, bool Close)
{
    QByteArray Head = "HTTP/1.1 " + QByteArray::number(Code) + ' ' + Reason + "\r\n";
    Head += "Content-Type: " + QByteArray(Code == 200 ? "application/x-ndjson" : "text/plain; charset=utf-8") + "\r\n";
    Head += "Content-Length: " + QByteArray::number(Body.size()) + "\r\n";
    Head += Close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    S->write(Head + Body);
    if (Close)
        S->disconnectFromHost();
}

void THttpTransport::Read(QTcpSocket *S)
{
    QByteArray Buf = S->property(BufferProp).toByteArray() + S->readAll();
    for (;;) {
        const qsizetype HeadEnd = Buf.indexOf("\r\n\r\n");
        if (HeadEnd < 0) {
            if (Buf.size() > 65536) {
                HttpReply(S, 431, "Request Header Fields Too Large", "Header too large", true);
                Buf.clear();
            }
            break;
        }
        const QList<QByteArray> Lines = Buf.left(HeadEnd).split('\n');
        const QList<QByteArray> First = Lines.value(0).trimmed().split(' ');
        qint64 Length = 0;
        bool Close = Lines.value(0).trimmed().endsWith("HTTP/1.0");
        for (int I = 1; I < Lines.size(); ++I) {
            const QByteArray L = Lines[I].trimmed();
            const qsizetype Colon = L.indexOf(':');
            if (Colon < 0)
                continue;
            const QByteArray Key = L.left(Colon).trimmed().toLower(), Val = L.mid(Colon + 1).trimmed();
            if (Key == "content-length")
                Length = Val.toLongLong();
            else if (Key == "connection")
                Close = Val.toLower() == "close" ? true : (Val.toLower() == "keep-alive" ? false : Close);
        }
        if (Length < 0 || Length > MaxRequestBytes) {
            HttpReply(S, 413, "Payload Too Large", "Request too large", true);
            Buf.clear();
            break;
        }
        if (Buf.size() < HeadEnd + 4 + Length)
            break;
        const QByteArray Body = Buf.mid(HeadEnd + 4, Length);
        Buf.remove(0, HeadEnd + 4 + Length);
        if (First.size() < 2 || First[0] != "POST") {
            HttpReply(S, 405, "Method Not Allowed", "Only POST is served", Close);
            continue;
        }
        const QByteArray Path = First[1].split('?').value(0);
        if (!Path.endsWith("/datasnap/call")) {
            HttpReply(S, 404, "Not Found", "Not found", Close);
            continue;
        }
        // The reply goes out in chunks, one per line, so progress callbacks
        // reach the client while the call runs, as they do over TCP.
        S->write("HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\nTransfer-Encoding: chunked\r\n" +
                 QByteArray(Close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n"));
        auto Chunk = [S](const QByteArray &Line) {
            const QByteArray Data = Line + '\n';
            S->write(QByteArray::number(Data.size(), 16) + "\r\n" + Data + "\r\n");
            S->flush();
        };
        for (const QByteArray &Line : Body.split('\n'))
            if (!Line.trimmed().isEmpty())
                Chunk(FServer->HandleLine(Line.trimmed(), Chunk));
        S->write("0\r\n\r\n");
        if (Close)
            S->disconnectFromHost();
    }
    S->setProperty(BufferProp, Buf);
}
