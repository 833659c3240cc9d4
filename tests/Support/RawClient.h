#pragma once
// A bare protocol client for server tests: sends request lines over TCP or
// one POST over HTTP and returns the reply, collecting callback lines.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTcpSocket>

class TRawClient {
public:
    bool Connect(quint16 Port);
    // Sends one line (a newline is added) and returns the reply object;
    // callback lines seen before it go to Callbacks.
    QJsonObject SendLine(const QByteArray &Line, int TimeoutMs = 30000);
    // The next reply line (callback lines go to Callbacks).
    QJsonObject NextReply(int TimeoutMs = 30000);
    QJsonObject Call(const QString &Method, const QJsonArray &Params = {});
    // Logs in as User; true when the server took the password.
    bool Login(const QString &User, const QString &Password);
    QString Session;
    QList<QJsonObject> Callbacks;
    QTcpSocket Socket;
    // The result of a call, or fails the test-visible check with the error.
    static QJsonObject HttpPost(quint16 Port, const QByteArray &Body, int *Status = nullptr,
                                const QByteArray &Path = "/datasnap/call");

private:
    QByteArray FBuffer;
    int FNextId = 1;
};

// The wire forms the client makes (for building requests by hand).
QString LetterEnc(const QString &Text);
QString UrlLetterEnc(const QString &Text);
