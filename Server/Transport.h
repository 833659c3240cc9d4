#pragma once
// The two carriers of the protocol: newline-delimited JSON over TCP, and the
// same lines as the body of POST <path>/datasnap/call over HTTP/1.1.
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

class THalveroServer;
class QTcpSocket;

// Longest request line (or HTTP body) accepted; pictures travel inside lines.
extern qint64 MaxRequestBytes; // 64 MiB unless --max-request says otherwise

class TTcpTransport : public QObject {
    Q_OBJECT
public:
    TTcpTransport(THalveroServer *Server, QObject *Parent = nullptr);
    bool Listen(const QHostAddress &Address, quint16 Port);
    quint16 Port() const { return FListener.serverPort(); }
    QString ErrorString() const { return FListener.errorString(); }

private:
    void Accept();
    void Read(QTcpSocket *Socket);
    THalveroServer *FServer;
    QTcpServer FListener;
};

class THttpTransport : public QObject {
    Q_OBJECT
public:
    THttpTransport(THalveroServer *Server, QObject *Parent = nullptr);
    bool Listen(const QHostAddress &Address, quint16 Port);
    quint16 Port() const { return FListener.serverPort(); }
    QString ErrorString() const { return FListener.errorString(); }

private:
    void Accept();
    void Read(QTcpSocket *Socket);
    THalveroServer *FServer;
    QTcpServer FListener;
};
