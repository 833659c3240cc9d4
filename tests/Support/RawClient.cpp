/*
 * Speaks a line-based JSON protocol over one blocking TCP socket, and separately posts single HTTP
 * requests. Login goes through Call, Call through SendLine and SendLine through NextReply, the one
 * place that reads the TCP socket. NextReply keeps the session it finds in a reply and Call adds
 * it to later requests, so the order of calls matters. HttpPost opens its own socket and shares
 * none of this state.
 */
#include "RawClient.h"
#include "Platform/Remote/WireEncoding.h"
#include <QDeadlineTimer>
#include <QJsonDocument>

QString LetterEnc(const QString &Text) { return LetterEncode(Text); }
QString UrlLetterEnc(const QString &Text) { return UrlAndLetterEncode(Text); }

bool TRawClient::Connect(quint16 Port)
{
    Socket.connectToHost(QStringLiteral("127.0.0.1"), Port);
    return Socket.waitForConnected(5000);
}

QJsonObject TRawClient::SendLine(const QByteArray &Line, int TimeoutMs)
{
    Socket.write(Line + '\n');
    Socket.flush();
    return NextReply(TimeoutMs);
}

QJsonObject TRawClient::NextReply(int TimeoutMs)
{
    QDeadlineTimer Deadline(TimeoutMs);
    for (;;) {
        // The buffer is searched before the deadline and socket state are checked, so a line that
        // has already been read is still returned after a timeout or disconnect. If a callback
        // line and a reply are both buffered, one call stores the first and returns the second.
        const qsizetype Nl = FBuffer.indexOf('\n');
        if (Nl >= 0) {
            const QByteArray L = FBuffer.left(Nl);
            FBuffer.remove(0, Nl + 1);
            const QJsonObject O = QJsonDocument::fromJson(L).object();
            if (O.contains(QLatin1String("callback"))) {
                Callbacks << O;
                continue;
            }
            if (O.contains(QLatin1String("session")))
                Session = O.value(QLatin1String("session")).toString();
            return O;
        }
        if (Deadline.hasExpired() || Socket.state() != QAbstractSocket::ConnectedState)
            return QJsonObject{{QStringLiteral("error"), QStringLiteral("<no reply>")}};
        Socket.waitForReadyRead(100);
        FBuffer += Socket.readAll();
    }
}

QJsonObject TRawClient::Call(const QString &Method, const QJsonArray &Params)
{
    QJsonObject R{{QStringLiteral("id"), FNextId++}, {QStringLiteral("method"), Method}, {QStringLiteral("params"), Params}};
    if (!Session.isEmpty())
        R.insert(QStringLiteral("session"), Session);
    return SendLine(QJsonDocument(R).toJson(QJsonDocument::Compact));
}

bool TRawClient::Login(const QString &User, const QString &Password)
{
    return Call(QStringLiteral("TUserSecurity.Login_User"), {UrlLetterEnc(User), UrlLetterEnc(Password)})
        .value(QLatin1String("result"))
        .toBool();
}

QJsonObject TRawClient::HttpPost(quint16 Port, const QByteArray &Body, int *Status, const QByteArray &Path)
{
    QTcpSocket S;
    S.connectToHost(QStringLiteral("127.0.0.1"), Port);
    if (!S.waitForConnected(5000))
        return {};
    S.write("POST " + Path + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\nContent-Length: " +
            QByteArray::number(Body.size()) + "\r\n\r\n" + Body);
    QByteArray All;
    // The request asks for Connection: close, so the end of the reply is the server hanging up;
    // five seconds of silence also end the loop.
    while (S.waitForReadyRead(5000) || S.bytesAvailable())
        All += S.readAll();
    All += S.readAll();
    const qsizetype Head = All.indexOf("\r\n\r\n");
    // In "HTTP/1.1 200 OK" the code starts at index 9, giving 200.
    if (Status)
        *Status = All.mid(9, 3).toInt();
    // The body may come in chunks; only whole JSON lines count.
    QJsonObject Last;
    for (const QByteArray &L : All.mid(Head + 4).split('\n')) {
        const QJsonDocument D = QJsonDocument::fromJson(L.trimmed());
        if (D.isObject())
            Last = D.object();
    }
    return Last;
}
