// Round trips per second of TMethodAdmin.GetVersion over TCP and HTTP, and a
// 100,000-row provider fetch into a client data set beside the sqlite3
// command exporting the same query. Run by hand: build/bin/bench_Remote.
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Remote/DSProviderConnection.h"
#include "Platform/Remote/SQLConnection.h"
#include "Platform/Remote/WireEncoding.h"
#include "Support/ServerFixture.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

static const char *Query = "Select * from BenchRows";

static void Fill(const QString &Db)
{
    QProcess P;
    P.start(QStringLiteral("sqlite3"), {Db, QStringLiteral(
        "CREATE TABLE BenchRows (Id INTEGER PRIMARY KEY, Name VARCHAR(50), Amount DOUBLE, Born DATETIME, Flag BIT, Note VARCHAR(100));"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<100000) "
        "INSERT INTO BenchRows SELECT i, 'Name ' || i, i * 1.25, '2024-01-' || printf('%02d', 1 + i % 28) || 'T08:30:00', i % 2, "
        "'Some note text for row ' || i FROM n;")});
    P.waitForFinished(60000);
}

static std::unique_ptr<TSQLConnection> Connect(const THalveroServerProcess &S, bool Http)
{
    auto C = std::make_unique<TSQLConnection>();
    C->Params() = QStringList{Http ? QStringLiteral("CommunicationProtocol=http") : QStringLiteral("CommunicationProtocol=tcp/ip"),
                              QStringLiteral("Port=%1").arg(Http ? S.HttpPort() : S.TcpPort()), QStringLiteral("HostName=127.0.0.1")};
    C->Open();
    C->Call(QStringLiteral("TUserSecurity.Login_User"), {UrlAndLetterEncode(QStringLiteral("admin")), UrlAndLetterEncode(S.AdminPassword())});
    return C;
}

static double RoundTrips(TSQLConnection &C, int N)
{
    for (int I = 0; I < 200; ++I)
        C.Call(QStringLiteral("TMethodAdmin.GetVersion"), {});
    QElapsedTimer T;
    T.start();
    for (int I = 0; I < N; ++I)
        C.Call(QStringLiteral("TMethodAdmin.GetVersion"), {});
    return N / (T.nsecsElapsed() / 1e9);
}

int main(int argc, char **argv)
{
    QCoreApplication App(argc, argv);
    // Run by hand the server is found beside this program (tests find it
    // through HV_BIN_DIR, which CTest sets).
    if (qEnvironmentVariableIsEmpty("HV_BIN_DIR"))
        qputenv("HV_BIN_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());
    QTemporaryDir Dir;
    {
        THalveroServerProcess First(Dir.path()); // creates the database
        if (!First.Started()) {
            std::fprintf(stderr, "%s\n", qPrintable(First.Error()));
            return 1;
        }
    }
    const QString Db = Dir.path() + QStringLiteral("/halvero.db");
    Fill(Db);
    THalveroServerProcess S(Dir.path());
    if (!S.Started()) {
        std::fprintf(stderr, "%s\n", qPrintable(S.Error()));
        return 1;
    }
    auto Tcp = Connect(S, false);
    auto Http = Connect(S, true);
    std::printf("GetVersion round trips over TCP:  %8.0f per second\n", RoundTrips(*Tcp, 20000));
    std::printf("GetVersion round trips over HTTP: %8.0f per second\n", RoundTrips(*Http, 5000));

    // The sqlite3 command exporting the same rows (CSV to a pipe we drain).
    double Cli = 1e9;
    for (int Run = 0; Run < 3; ++Run) {
        QElapsedTimer T;
        T.start();
        QProcess P;
        P.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), Db, QString::fromLatin1(Query)});
        qint64 Bytes = 0;
        while (P.state() != QProcess::NotRunning || P.bytesAvailable()) {
            P.waitForReadyRead(100);
            Bytes += P.readAllStandardOutput().size();
        }
        Cli = std::min(Cli, T.nsecsElapsed() / 1e6);
        if (Run == 0)
            std::printf("sqlite3 -csv export: %lld bytes\n", Bytes);
    }
    TDSProviderConnection Prov;
    Prov.SetSQLConnection(Tcp.get());
    double Fetch = 1e9;
    int Rows = 0;
    for (int Run = 0; Run < 3; ++Run) {
        TClientDataSet D;
        D.SetRemoteServer(&Prov);
        D.SetProviderName(QStringLiteral("Bench"));
        QElapsedTimer T;
        T.start();
        Tcp->Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
                  {LetterEncode(QStringLiteral("Bench")), UrlAndLetterEncode(QString::fromLatin1(Query)), QString()});
        D.Open();
        Fetch = std::min(Fetch, T.nsecsElapsed() / 1e6);
        Rows = D.RecordCount();
    }
    std::printf("100,000-row fetch: sqlite3 export %.1f ms, provider fetch into a client data set %.1f ms (%d rows), ratio %.2f\n",
                Cli, Fetch, Rows, Fetch / Cli);
    // The peak of this client, which held the fetched rows.
    QFile Status(QStringLiteral("/proc/self/status"));
    if (Status.open(QIODevice::ReadOnly))
        for (const QByteArray &Line : Status.readAll().split('\n'))
            if (Line.startsWith("VmHWM:"))
                std::printf("client peak memory: %s\n", Line.mid(6).trimmed().constData());
    return 0;
}
