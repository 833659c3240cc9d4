// How halvero-server holds up against clients that misbehave on the wire:
// too many connections, idle or non-reading ones, unfinished requests,
// broken HTTP, and where it listens. Each case runs a real server with
// small limits set by its options.
#include "Support/RawClient.h"
#include "Support/ServerFixture.h"
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkInterface>
#include <QtTest>
#include <memory>

namespace {

const QByteArray VersionLine = R"({"id":1,"method":"TMethodAdmin.GetVersion","params":[]})";

// A connection from the given loopback address; null when it did not connect.
std::unique_ptr<QTcpSocket> Open(quint16 Port, const char *From = "127.0.0.1")
{
    auto S = std::make_unique<QTcpSocket>();
    S->bind(QHostAddress(QString::fromLatin1(From)), 0);
    S->connectToHost(QHostAddress::LocalHost, Port);
    if (!S->waitForConnected(5000))
        return nullptr;
    return S;
}

// True when the server closes the connection within the time given.
bool ClosedByServer(QTcpSocket &S, int Ms)
{
    QDeadlineTimer Deadline(Ms);
    while (S.state() == QAbstractSocket::ConnectedState && !Deadline.hasExpired()) {
        S.waitForReadyRead(50);
        S.readAll();
    }
    return S.state() != QAbstractSocket::ConnectedState;
}

// One GetVersion round trip on an open connection.
bool Serves(QTcpSocket &S)
{
    S.write(VersionLine + '\n');
    QByteArray Got;
    QDeadlineTimer Deadline(10000);
    while (!Got.contains('\n') && !Deadline.hasExpired() && S.state() == QAbstractSocket::ConnectedState) {
        S.waitForReadyRead(50);
        Got += S.readAll();
    }
    return QJsonDocument::fromJson(Got.left(Got.indexOf('\n'))).object().value(QLatin1String("result")).toString() ==
           QLatin1String("1.0.63");
}

// Sends raw bytes to the HTTP port and returns all the server sends until it
// closes the connection.
QByteArray HttpExchange(quint16 Port, const QByteArray &Request)
{
    QTcpSocket S;
    S.connectToHost(QHostAddress::LocalHost, Port);
    if (!S.waitForConnected(5000))
        return {};
    S.write(Request);
    QByteArray All;
    QDeadlineTimer Deadline(10000);
    while (S.state() == QAbstractSocket::ConnectedState && !Deadline.hasExpired()) {
        S.waitForReadyRead(50);
        All += S.readAll();
    }
    return All + S.readAll();
}

// Logs C in as admin and sets its provider "Slow" to a query of a few
// seconds (8,000,000 rows counted).
bool PrepareSlowQuery(TRawClient &C, const THalveroServerProcess &Srv)
{
    return C.Connect(Srv.TcpPort()) &&
           C.Call(QStringLiteral("TUserSecurity.Login_User"), {UrlLetterEnc("admin"), UrlLetterEnc(Srv.AdminPassword())})
               .value(QLatin1String("result")).toBool() &&
           C.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
                  {LetterEnc("Slow"), UrlLetterEnc("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<16000000) "
                                                   "SELECT count(*) AS n FROM c"), ""})
               .value(QLatin1String("result")).toBool();
}

int StatusOf(const QByteArray &Reply) { return Reply.startsWith("HTTP/1.1 ") ? Reply.mid(9, 3).toInt() : 0; }

QByteArray Post(const QByteArray &Headers, const QByteArray &Body)
{
    return "POST /datasnap/call HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n" + Headers + "\r\n" + Body;
}

} // namespace

class tst_Transport : public QObject {
    Q_OBJECT
private slots:
    void connectionCapsRefuseNewcomersAndKeepServing();
    void idleConnectionsCloseButNotDuringACall();
    void pipelinedCallsAnswerInOrder();
    void longCallDelaysNoOtherConnection();
    void unfinishedRequestsShareOneBudget();
    void clientThatDoesNotReadIsDroppedWithoutHoardingMemory();
    void httpRequestsAreParsedStrictly_data();
    void httpRequestsAreParsedStrictly();
    void httpExpectContinueIsAnswered();
    void listenResolvesHostNames();

private:
    std::unique_ptr<THalveroServerProcess> FHttpServer; // shared by the rows of the HTTP table
};

void tst_Transport::connectionCapsRefuseNewcomersAndKeepServing()
{
    THalveroServerProcess Srv(QString(), {QStringLiteral("--max-connections"), QStringLiteral("5"),
                                          QStringLiteral("--max-per-address"), QStringLiteral("3")});
    QVERIFY2(Srv.Started(), qPrintable(Srv.Error()));
    const quint16 Port = Srv.TcpPort();
    std::vector<std::unique_ptr<QTcpSocket>> Kept;
    for (int I = 0; I < 3; ++I) {
        Kept.push_back(Open(Port));
        QVERIFY(Kept.back() && Serves(*Kept.back()));
    }
    // A fourth from the same address is turned away at once, with a reason.
    auto Over = Open(Port);
    QVERIFY(Over);
    QVERIFY(ClosedByServer(*Over, 3000));
    // Another address still has room until the total is reached.
    for (int I = 0; I < 2; ++I) {
        Kept.push_back(Open(Port, "127.0.0.2"));
        QVERIFY(Kept.back() && Serves(*Kept.back()));
    }
    auto Third = Open(Port, "127.0.0.3");
    QVERIFY(Third);
    QVERIFY(ClosedByServer(*Third, 3000));
    // The HTTP port counts towards the same total.
    QCOMPARE(StatusOf(HttpExchange(Srv.HttpPort(), Post("Content-Length: " + QByteArray::number(VersionLine.size()) + "\r\n",
                                                            VersionLine))), 503);
    QVERIFY(Serves(*Kept.front()));
    // A closed connection frees its place.
    Kept.front()->disconnectFromHost();
    Kept.erase(Kept.begin());
    bool Admitted = false;
    for (QDeadlineTimer Deadline(5000); !Admitted && !Deadline.hasExpired();) {
        auto Again = Open(Port);
        Admitted = Again && Serves(*Again);
        if (Admitted)
            Kept.push_back(std::move(Again));
    }
    QVERIFY(Admitted);
}

void tst_Transport::idleConnectionsCloseButNotDuringACall()
{
    THalveroServerProcess Srv(QString(), {QStringLiteral("--idle-timeout"), QStringLiteral("1")});
    QVERIFY2(Srv.Started(), qPrintable(Srv.Error()));
    auto Idle = Open(Srv.TcpPort());
    QVERIFY(Idle);
    TRawClient Busy;
    QVERIFY(PrepareSlowQuery(Busy, Srv));
    // A call that outlasts the time-out keeps its connection.
    QElapsedTimer T;
    T.start();
    const QJsonObject R = Busy.Call(QStringLiteral("Provider.GetRecords"), {"Slow", QJsonObject()});
    QVERIFY2(T.elapsed() > 1500, "the query was too quick to show anything");
    QCOMPARE(R.value(QLatin1String("result")).toObject().value(QLatin1String("rows")).toArray().at(0).toArray().at(0).toInt(),
             16000000);
    QCOMPARE(Busy.Call(QStringLiteral("TMethodAdmin.GetVersion")).value(QLatin1String("result")).toString(),
             QStringLiteral("1.0.63"));
    // The connection that did nothing meanwhile is gone.
    QVERIFY(ClosedByServer(*Idle, 3000));
}

void tst_Transport::pipelinedCallsAnswerInOrder()
{
    THalveroServerProcess Srv;
    QVERIFY2(Srv.Started(), qPrintable(Srv.Error()));
    auto S = Open(Srv.TcpPort());
    QVERIFY(S);
    QByteArray All;
    for (int I = 1; I <= 200; ++I)
        All += "{\"id\":" + QByteArray::number(I) + R"(,"method":")" +
               (I % 3 ? "TMethodAdmin.GetVersion" : "TMethodAdmin.ErrorMessage") + "\",\"params\":[]}\n";
    S->write(All);
    QByteArray Got;
    QDeadlineTimer Deadline(20000);
    while (Got.count('\n') < 200 && !Deadline.hasExpired() && S->waitForReadyRead(1000))
        Got += S->readAll();
    const QList<QByteArray> Lines = Got.trimmed().split('\n');
    QCOMPARE(Lines.size(), 200);
    for (int I = 0; I < 200; ++I)
        QCOMPARE(QJsonDocument::fromJson(Lines[I]).object().value(QLatin1String("id")).toInt(), I + 1);
}

void tst_Transport::longCallDelaysNoOtherConnection()
{
    THalveroServerProcess Srv;
    QVERIFY2(Srv.Started(), qPrintable(Srv.Error()));
    TRawClient Slow;
    QVERIFY(PrepareSlowQuery(Slow, Srv));
    Slow.Socket.write(R"({"id":99,"session":")" + Slow.Session.toLatin1() +
                      R"(","method":"Provider.GetRecords","params":["Slow",{}]})" + "\n");
    QVERIFY(Slow.Socket.waitForBytesWritten(5000));
    QElapsedTimer Running;
    Running.start();
    auto Other = Open(Srv.TcpPort());
    QVERIFY(Other);
    qint64 Worst = 0;
    int Calls = 0;
    // While the query runs, another connection is served as if alone.
    while (Running.elapsed() < 1000) {
        QElapsedTimer T;
        T.start();
        QVERIFY(Serves(*Other));
        Worst = std::max(Worst, T.elapsed());
        ++Calls;
    }
    const QJsonObject R = Slow.NextReply();
    QVERIFY2(Running.elapsed() > 1500, "the query was too quick to show anything");
    QCOMPARE(R.value(QLatin1String("id")).toInt(), 99);
    QVERIFY2(Worst < 500, qPrintable(QStringLiteral("a GetVersion took %1 ms").arg(Worst)));
    QVERIFY(Calls > 10);
}

void tst_Transport::unfinishedRequestsShareOneBudget()
{
    THalveroServerProcess Srv(QString(), {QStringLiteral("--max-pending"), QStringLiteral("3500000"),
                                          QStringLiteral("--max-request"), QStringLiteral("3500000")});
    QVERIFY2(Srv.Started(), qPrintable(Srv.Error()));
    // Four clients each stop in the middle of a 1 MB request: three fit, the
    // one whose bytes pass the budget is turned away and the others served.
    const QByteArray Prefix = R"({"id":1,"method":"TMethodAdmin.GetVersion","params":[],"pad":")";
    const QByteArray Head = Prefix + QByteArray(1000000, 'x');
    std::vector<std::unique_ptr<QTcpSocket>> Clients;
    for (int I = 0; I < 4; ++I) {
        Clients.push_back(Open(Srv.TcpPort()));
        QVERIFY(Clients.back());
        Clients.back()->write(Head);
        QVERIFY(Clients.back()->waitForBytesWritten(5000));
    }
    // Wait for the refusal (it goes to whichever the server read last).
    std::vector<QByteArray> Heard(Clients.size());
    for (QDeadlineTimer Deadline(10000); !Deadline.hasExpired();) {
        bool Any = false;
        for (size_t I = 0; I < Clients.size(); ++I) {
            Clients[I]->waitForReadyRead(20);
            Heard[I] += Clients[I]->readAll();
            Any = Any || Heard[I].contains('\n');
        }
        if (Any)
            break;
    }
    int Dropped = 0;
    for (size_t I = 0; I < Clients.size(); ++I) {
        QTcpSocket *C = Clients[I].get();
        QByteArray Got = Heard[I] + C->readAll();
        if (C->state() == QAbstractSocket::ConnectedState)
            C->write("\"}\n");
        for (QDeadlineTimer Deadline(5000); !Got.contains('\n') && !Deadline.hasExpired();) {
            C->waitForReadyRead(50);
            Got += C->readAll();
        }
        const QJsonObject R = QJsonDocument::fromJson(Got.left(Got.indexOf('\n'))).object();
        if (R.value(QLatin1String("error")).toString().contains(QLatin1String("busy"))) {
            ++Dropped;
            QVERIFY(ClosedByServer(*C, 3000));
        } else {
            QVERIFY2(R.value(QLatin1String("result")).toString() == QLatin1String("1.0.63"), Got.left(200).constData());
        }
    }
    // Usually one; two whose bytes are read at the same moment on different
    // threads may both find the budget full.
    QVERIFY(Dropped >= 1 && Dropped <= 2);
    // Everything was given back: a request of nearly the whole budget fits.
    auto Later = Open(Srv.TcpPort());
    QVERIFY(Later);
    Later->write(Prefix + QByteArray(3400000, 'y') + "\"}\n");
    QVERIFY(Serves(*Later));
}

void tst_Transport::clientThatDoesNotReadIsDroppedWithoutHoardingMemory()
{
    THalveroServerProcess Srv(QString(), {QStringLiteral("--idle-timeout"), QStringLiteral("2")});
    QVERIFY2(Srv.Started(), qPrintable(Srv.Error()));
    const qint64 BaseKb = Srv.ResidentKb();
    QVERIFY(BaseKb > 0);
    QTcpSocket S;
    S.setReadBufferSize(4096); // Qt stops taking bytes in: the client reads nothing
    S.connectToHost(QHostAddress::LocalHost, Srv.TcpPort());
    QVERIFY(S.waitForConnected(5000));
    // Each request is answered with an error that echoes its 0.5 MB id and name.
    const QByteArray Half(256 * 1024, 'q');
    const QByteArray Line = "{\"id\":\"" + Half + "\",\"method\":\"" + Half + "\"}\n";
    for (int I = 0; I < 256; ++I)
        S.write(Line);
    qint64 PeakKb = 0;
    for (QDeadlineTimer Deadline(4000); !Deadline.hasExpired();) {
        if (S.state() == QAbstractSocket::ConnectedState)
            S.waitForBytesWritten(100);
        else
            QTest::qWait(100);
        PeakKb = std::max(PeakKb, Srv.ResidentKb());
    }
    // 128 MiB of requests and as much of replies were offered.
    QVERIFY2(PeakKb - BaseKb < 48 * 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(PeakKb - BaseKb)));
    // Nothing moved for longer than the time-out: the server has let it go.
    S.setReadBufferSize(0);
    qint64 Received = 0;
    for (QDeadlineTimer Deadline(8000); S.state() == QAbstractSocket::ConnectedState && !Deadline.hasExpired();) {
        S.waitForReadyRead(50);
        Received += S.readAll().size();
    }
    QCOMPARE(S.state(), QAbstractSocket::UnconnectedState);
    QVERIFY(Received < 64 * Line.size());
}

void tst_Transport::httpRequestsAreParsedStrictly_data()
{
    QTest::addColumn<QByteArray>("Request");
    QTest::addColumn<int>("Status");
    QTest::addColumn<QByteArray>("BodyHas");
    const QByteArray Left = VersionLine.left(20), Right = VersionLine.mid(20);
    QTest::newRow("chunked body") << Post("Transfer-Encoding: chunked\r\n",
                                          QByteArray::number(Left.size(), 16) + "\r\n" + Left + "\r\n" +
                                              QByteArray::number(Right.size(), 16) + "\r\n" + Right + "\r\n0\r\n\r\n")
                                  << 200 << QByteArray("1.0.63");
    QTest::newRow("chunked body over the limit")
        << Post("Transfer-Encoding: chunked\r\n", "30000\r\n" + QByteArray(0x30000, ' ') + "\r\n0\r\n\r\n") << 413 << QByteArray();
    QTest::newRow("length not a number") << Post("Content-Length: abc\r\n", VersionLine) << 400 << QByteArray();
    QTest::newRow("negative length") << Post("Content-Length: -5\r\n", VersionLine) << 400 << QByteArray();
    QTest::newRow("two lengths") << Post("Content-Length: 3\r\nContent-Length: " + QByteArray::number(VersionLine.size()) + "\r\n",
                                         VersionLine)
                                 << 400 << QByteArray();
    QTest::newRow("garbage") << QByteArray("HELLO THERE\r\n\r\n") << 400 << QByteArray();
    QTest::newRow("head over the limit")
        << Post("X-Pad: " + QByteArray(70000, 'a') + "\r\nContent-Length: " + QByteArray::number(VersionLine.size()) + "\r\n",
                VersionLine)
        << 431 << QByteArray();
}

void tst_Transport::httpRequestsAreParsedStrictly()
{
    QFETCH(QByteArray, Request);
    QFETCH(int, Status);
    QFETCH(QByteArray, BodyHas);
    if (!FHttpServer)
        FHttpServer = std::make_unique<THalveroServerProcess>(QString(), QStringList{QStringLiteral("--max-request"), QStringLiteral("100000")});
    QVERIFY2(FHttpServer->Started(), qPrintable(FHttpServer->Error()));
    const QByteArray Reply = HttpExchange(FHttpServer->HttpPort(), Request);
    QCOMPARE(StatusOf(Reply), Status);
    QVERIFY2(Reply.contains(BodyHas), Reply.left(300).constData());
    // One answer only: nothing of the body was taken for a second request.
    QCOMPARE(Reply.count("HTTP/1.1 "), 1);
}

void tst_Transport::httpExpectContinueIsAnswered()
{
    THalveroServerProcess Srv;
    QVERIFY2(Srv.Started(), qPrintable(Srv.Error()));
    QTcpSocket S;
    S.connectToHost(QHostAddress::LocalHost, Srv.HttpPort());
    QVERIFY(S.waitForConnected(5000));
    S.write(Post("Expect: 100-continue\r\nContent-Length: " + QByteArray::number(VersionLine.size()) + "\r\n", QByteArray()));
    QByteArray Got;
    for (QDeadlineTimer Deadline(3000); !Got.contains("\r\n\r\n") && !Deadline.hasExpired();) {
        S.waitForReadyRead(50);
        Got += S.readAll();
    }
    QVERIFY2(Got.startsWith("HTTP/1.1 100 Continue\r\n\r\n"), Got.constData());
    S.write(VersionLine);
    for (QDeadlineTimer Deadline(5000); S.state() == QAbstractSocket::ConnectedState && !Deadline.hasExpired();) {
        S.waitForReadyRead(50);
        Got += S.readAll();
    }
    QVERIFY2(Got.contains("HTTP/1.1 200 OK") && Got.contains("1.0.63"), Got.constData());
}

void tst_Transport::listenResolvesHostNames()
{
    QHostAddress Outside;
    for (const QHostAddress &A : QNetworkInterface::allAddresses())
        if (A.protocol() == QAbstractSocket::IPv4Protocol && !A.isLoopback())
            Outside = A;
    {
        THalveroServerProcess Srv(QString(), {QStringLiteral("--listen"), QStringLiteral("localhost")});
        QVERIFY2(Srv.Started(), qPrintable(Srv.Error()));
        auto Inside = Open(Srv.TcpPort());
        QVERIFY(Inside && Serves(*Inside));
        if (Outside.isNull())
            QWARN("no address but loopback here: only the loopback side is checked");
        else {
            QTcpSocket S;
            S.connectToHost(Outside, Srv.TcpPort());
            QVERIFY(!S.waitForConnected(3000));
        }
    }
    // A label longer than 63 letters cannot be a host name: the resolver
    // refuses it without asking anyone.
    THalveroServerProcess Bad(QString(), {QStringLiteral("--listen"), QString(70, u'x') + QStringLiteral(".invalid")});
    QVERIFY(!Bad.Started());
    QVERIFY2(Bad.Error().contains(QLatin1String("resolve")), qPrintable(Bad.Error()));
}

QTEST_GUILESS_MAIN(tst_Transport)
#include "tst_Transport.moc"
