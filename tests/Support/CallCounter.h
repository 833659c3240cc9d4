#pragma once
// Stands between the program and a halvero-server on the TCP carrier and
// counts the calls the program sends, by method: for tests that check what
// reaches the server (a cache that must not ask again). Everything is passed
// on unchanged, both ways.
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>

class TCallCounter : public QObject {
public:
    // Listens on a free local port that leads to the server's TcpPort;
    // returns that port (0 when it cannot listen).
    quint16 Listen(quint16 TcpPort);
    // Calls of Method (e.g. "TMethodAdmin.DocCopyOutForPreview") sent so far.
    int Calls(const QString &Method) const { return FCalls.value(Method); }

private:
    void Pass(class QTcpSocket *Program);
    QTcpServer FListener;
    quint16 FTarget = 0;
    QHash<QString, int> FCalls;
};
