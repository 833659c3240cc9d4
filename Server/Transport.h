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

// A listener whose connections hand every arrival of bytes to Read.
class TTransport : public QObject {
    Q_OBJECT
public:
    TTransport(THalveroServer *Server, QObject *Parent = nullptr);
    bool Listen(const QHostAddress &Address, quint16 Port);
    quint16 Port() const { return FListener.serverPort(); }
    QString ErrorString() const { return FListener.errorString(); }

protected:
    virtual void Read(QTcpSocket *Socket) = 0;
    THalveroServer *FServer;

private:
    void Accept();
    QTcpServer FListener;
};

class TTcpTransport : public TTransport {
    Q_OBJECT
public:
    using TTransport::TTransport;

protected:
    void Read(QTcpSocket *Socket) override;
};

class THttpTransport : public TTransport {
    Q_OBJECT
public:
    using TTransport::TTransport;

protected:
    void Read(QTcpSocket *Socket) override;
};
