#pragma once
// The two carriers of the protocol: newline-delimited JSON over TCP, and the
// same lines as the body of POST <path>/datasnap/call over HTTP/1.1. A
// transport listens on one port of one or more addresses and hands each
// admitted connection to an I/O thread of the dispatcher.
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <memory>
#include <vector>

class TDispatcher;

// The addresses --listen names: an address as it is, "localhost" as the
// loopback addresses, any other name as what it resolves to. Empty, with
// Error set, when the name does not resolve.
QList<QHostAddress> ListenAddresses(const QString &Text, QString *Error);

class TTransport : public QObject {
    Q_OBJECT
public:
    enum TKind { Tcp, Http };
    TTransport(TKind Kind, TDispatcher *Hub, QObject *Parent = nullptr);
    ~TTransport() override;
    // Listens on every address (all on one port; 0 picks a free one).
    // False with ErrorString set when none could be used.
    bool Listen(const QList<QHostAddress> &Addresses, quint16 Port);
    quint16 Port() const { return FPort; }
    QString ErrorString() const { return FError; }

private:
    class TListener;
    void Accept(qintptr Descriptor);

    TKind FKind;
    TDispatcher *FHub;
    std::vector<std::unique_ptr<TListener>> FListeners;
    quint16 FPort = 0;
    QString FError;
};
