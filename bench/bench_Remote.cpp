// Round trips per second of TMethodAdmin.GetVersion over TCP and HTTP, and a
// 100,000-row provider fetch into a client data set beside the sqlite3
// command exporting the same query; then how the server scales: GetVersion
// and one-row applies from 1 and from 16 clients at once, and GetVersion's
// latency while another client runs a 20-second query. Run by hand:
// build/bin/bench_Remote.
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Remote/DSProviderConnection.h"
#include "Platform/Remote/SQLConnection.h"
#include "Platform/Remote/WireEncoding.h"
#include "Support/ServerFixture.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Measures a server from outside, first through the client library and then through bare sockets.
// main starts a server once to create the database, fills a table with the sqlite3 command, and
// starts a second server on the same directory for the measurements. Connect and RoundTrips time
// single calls, and a data set fetch is set beside an sqlite3 export. Scaling then runs
// TLineClient objects on threads through CallsPerSecond, reading the server's CPU time before and
// after some of the runs.
static const char *Query = "Select * from BenchRows";

// The recursive query counts i from 1 to 100,000 and makes one row of each. Row 29 gets Amount
// 36.25, Flag 1 and the date 2024-01-02, as 1 + 29 % 28 is 2; days stay within 1 to 28, valid in
// January.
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
    // These 200 calls warm up the connection and the server and are not timed. The timed calls
    // below run one after another, so the rate is the inverse of the latency: 20,000 calls in 2 s
    // give 10,000 per second, or 100 us a call.
    for (int I = 0; I < 200; ++I)
        C.Call(QStringLiteral("TMethodAdmin.GetVersion"), {});
    QElapsedTimer T;
    T.start();
    for (int I = 0; I < N; ++I)
        C.Call(QStringLiteral("TMethodAdmin.GetVersion"), {});
    return N / (T.nsecsElapsed() / 1e9);
}

// A plain blocking client, so many of them cost the bench little and the
// figures show the server.
class TLineClient {
public:
    explicit TLineClient(quint16 Port)
    {
        FFd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in A{};
        A.sin_family = AF_INET;
        A.sin_port = htons(Port);
        A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(FFd, reinterpret_cast<sockaddr *>(&A), sizeof A);
        // Without TCP_NODELAY the kernel may hold back a small request while earlier data is
        // unacknowledged, and the figures would show that delay.
        const int One = 1;
        ::setsockopt(FFd, IPPROTO_TCP, TCP_NODELAY, &One, sizeof One);
    }
    ~TLineClient() { ::close(FFd); }
    // Sends one line, returns the reply line.
    QByteArray Call(const QByteArray &Line)
    {
        // The newline ends a request, so Line must not contain one itself. send may take part of
        // the data, hence the loop, and MSG_NOSIGNAL turns a closed connection into an error
        // return instead of a signal that would end the bench. A failure gives an empty reply,
        // which the callers' contains() checks count as a failed call.
        const QByteArray Out = Line + '\n';
        for (qsizetype Sent = 0; Sent < Out.size();) {
            const ssize_t N = ::send(FFd, Out.constData() + Sent, size_t(Out.size() - Sent), MSG_NOSIGNAL);
            if (N <= 0)
                return {};
            Sent += N;
        }
        for (;;) {
            // The buffer is searched before reading, because one recv can bring more than a line.
            // With "abc\nde" buffered, "abc" is returned and "de" stays for the next call.
            const qsizetype Nl = FBuf.indexOf('\n');
            if (Nl >= 0) {
                const QByteArray Reply = FBuf.left(Nl);
                FBuf.remove(0, Nl + 1);
                return Reply;
            }
            char Chunk[65536];
            const ssize_t N = ::recv(FFd, Chunk, sizeof Chunk, 0);
            if (N <= 0)
                return {};
            FBuf.append(Chunk, N);
        }
    }
    QByteArray Login(const QString &Password)
    {
        const QByteArray R = Call(R"({"id":1,"method":"TUserSecurity.Login_User","params":[")" +
                                  UrlAndLetterEncode(QStringLiteral("admin")).toUtf8() + "\",\"" +
                                  UrlAndLetterEncode(Password).toUtf8() + "\"]}");
        // A reply that is missing or not JSON gives an empty session here, not an error.
        return QJsonDocument::fromJson(R).object().value(QLatin1String("session")).toString().toUtf8();
    }

private:
    // Closed by the destructor, so an object must not be copied: both copies would close the same
    // descriptor.
    int FFd = -1;
    QByteArray FBuf;
};

using TClock = std::chrono::steady_clock;

// Calls per second of Clients clients each running Body(client index, call
// number) for Seconds; Body returns false on a failed call.
template <typename TPrepare, typename TBody>
static double CallsPerSecond(int Clients, double Seconds, TPrepare Prepare, TBody Body)
{
    // Each thread runs Prepare first, reports itself in Ready and waits for Go, so connecting and
    // logging in stay out of the timed span. Start is a plain variable: it is written before Go is
    // set and read after Go is seen, and that order is what makes sharing it valid. Setting Go
    // first would be a data race.
    std::atomic<long> Calls{0}, Failed{0};
    std::atomic<int> Ready{0};
    std::atomic<bool> Go{false};
    std::vector<std::thread> Threads;
    TClock::time_point Start;
    for (int C = 0; C < Clients; ++C)
        Threads.emplace_back([&, C] {
            auto State = Prepare(C);
            ++Ready;
            while (!Go.load())
                std::this_thread::yield();
            long N = 0;
            // The deadline is checked between calls, so a call under way at the end still finishes
            // and is counted. That is why the rate divides by the measured time and not by
            // Seconds. Failed calls count in N too and are reported separately.
            while (TClock::now() - Start < std::chrono::duration<double>(Seconds)) {
                if (!Body(*State, C, N++))
                    ++Failed;
            }
            Calls += N;
        });
    while (Ready.load() < Clients)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Start = TClock::now();
    Go = true;
    for (std::thread &T : Threads)
        T.join();
    const double Elapsed = std::chrono::duration<double>(TClock::now() - Start).count();
    if (Failed.load())
        std::printf("  (%ld calls failed)\n", Failed.load());
    return Calls.load() / Elapsed;
}

// CPU seconds the process has used (user and system).
static double CpuSeconds(qint64 Pid)
{
    QFile F(QStringLiteral("/proc/%1/stat").arg(Pid));
    if (!F.open(QIODevice::ReadOnly))
        return 0;
    // The process name stands in parentheses and may contain spaces, so splitting starts after the
    // closing one. The first field left is then the state, and indexes 11 and 12 are user and
    // system time in clock ticks. At 100 ticks a second, 250 and 50 make 3 s.
    const QList<QByteArray> Fields = F.readAll().split(')').value(1).trimmed().split(' ');
    return (Fields.value(11).toDouble() + Fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

static void Scaling(const THalveroServerProcess &S)
{
    const quint16 Port = S.TcpPort();
    const QByteArray Version = R"({"id":1,"method":"TMethodAdmin.GetVersion","params":[]})";
    auto Plain = [Port](int) { return std::make_unique<TLineClient>(Port); };
    // The expected version is part of the check: when the server reports another one, each call
    // counts as failed and the long-query loop below stops at its first reply.
    auto GetVersion = [&Version](TLineClient &C, int, long) { return C.Call(Version).contains("1.0.63"); };
    double Cpu = CpuSeconds(S.Pid());
    const double One = CallsPerSecond(1, 3, Plain, GetVersion);
    // Rate times 3 s approximates the number of calls. With 0.6 CPU seconds at 10,000 calls per
    // second that is 0.6 / 30,000, or 20 us a call. The CPU readings also span the clients'
    // connecting.
    const double CpuOne = (CpuSeconds(S.Pid()) - Cpu) / (One * 3) * 1e6;
    Cpu = CpuSeconds(S.Pid());
    const double Sixteen = CallsPerSecond(16, 3, Plain, GetVersion);
    const double CpuSixteen = (CpuSeconds(S.Pid()) - Cpu) / (Sixteen * 3) * 1e6;
    std::printf("GetVersion over TCP: 1 client %8.0f calls/s, 16 clients %8.0f calls/s (%.1fx); server CPU per call %.0f / %.0f us\n",
                One, Sixteen, Sixteen / One, CpuOne, CpuSixteen);

    // A cheap call with a session: every call checks the session against
    // the stored account, so this is the path every call of a logged-in
    // client takes. Each client has its own session.
    struct TSessionClient {
        std::unique_ptr<TLineClient> C;
        QByteArray Line;
    };
    auto WithSession = [&S, Port](int) {
        auto A = std::make_unique<TSessionClient>();
        A->C = std::make_unique<TLineClient>(Port);
        // The whole request is built once with the session in it, so the timed loop just sends it.
        A->Line = R"({"id":6,"session":")" + A->C->Login(S.AdminPassword()) +
                  R"(","method":"TMethodAdmin.CheckIfTableExist","params":["Lists"]})";
        return A;
    };
    auto Exists = [](TSessionClient &A, int, long) { return A.C->Call(A.Line).contains("\"result\":true"); };
    double Base = 0;
    for (int Clients : {1, 4, 16}) {
        Cpu = CpuSeconds(S.Pid());
        const double Rate = CallsPerSecond(Clients, 3, WithSession, Exists);
        const double PerCall = (CpuSeconds(S.Pid()) - Cpu) / (Rate * 3) * 1e6;
        // The single client must come first in the list, since the later rates are divided by
        // Base.
        if (Clients == 1)
            Base = Rate;
        std::printf("CheckIfTableExist (session): %2d clients %8.0f calls/s (%.1fx); server CPU per call %.0f us\n", Clients, Rate,
                    Rate / Base, PerCall);
    }

    // Each client inserts rows of a list of its own: nothing is contended
    // but the database's one writer.
    struct TApplier {
        std::unique_ptr<TLineClient> C;
        QByteArray Session;
    };
    std::atomic<int> Round{0};
    auto Applier = [&S, Port](int) {
        auto A = std::make_unique<TApplier>();
        A->C = std::make_unique<TLineClient>(Port);
        A->Session = A->C->Login(S.AdminPassword());
        A->C->Call(R"({"id":2,"session":")" + A->Session + R"(","method":"TMethodAdmin.SetProviderSQLEncr","params":[")" +
                   LetterEncode(QStringLiteral("V")).toUtf8() + "\",\"" +
                   UrlAndLetterEncode(QStringLiteral("Select * from ValueListsD")).toUtf8() + "\",\"\"]}");
        return A;
    };
    auto Apply = [&Round](TApplier &A, int Index, long N) {
        // Row numbers start again at 0 for each client and run, so the list number has to keep the
        // rows apart. The three runs use 1000, then 1100 to 1103, then 1200 to 1215. Index must
        // stay below 100, or two runs would share lists.
        const int List = 1000 + Round.load() * 100 + Index;
        const QByteArray R = A.C->Call(R"({"id":3,"session":")" + A.Session +
                                       R"(","method":"Provider.ApplyUpdates","params":["V",{"rows":[{"op":"insert","new":{"List_id":)" +
                                       QByteArray::number(List) + R"(,"Row_ID":)" + QByteArray::number(qint64(N)) +
                                       R"(,"Row_data":"x"}}]}]})");
        return R.contains("\"result\":0");
    };
    const double ApplyOne = CallsPerSecond(1, 3, Applier, Apply);
    ++Round;
    const double ApplyFour = CallsPerSecond(4, 3, Applier, Apply);
    ++Round;
    const double ApplySixteen = CallsPerSecond(16, 3, Applier, Apply);
    std::printf("One-row applies:     1 client %8.0f applies/s, 4 clients %8.0f (%.1fx), 16 clients %8.0f applies/s (%.1fx)\n",
                ApplyOne, ApplyFour, ApplyFour / ApplyOne, ApplySixteen, ApplySixteen / ApplyOne);

    // A query of about 20 seconds on one connection (its length measured
    // first on a short run), GetVersion timed on another meanwhile.
    TLineClient Q(Port);
    const QByteArray Session = Q.Login(S.AdminPassword());
    // The query counts up to Rows and returns a single number, so its time is spent in the server
    // and not in sending rows.
    auto SetQuery = [&](long Rows) {
        Q.Call(R"({"id":4,"session":")" + Session + R"(","method":"TMethodAdmin.SetProviderSQLEncr","params":[")" +
               LetterEncode(QStringLiteral("Q")).toUtf8() + "\",\"" +
               UrlAndLetterEncode(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<%1) "
                                                 "SELECT count(*) AS n FROM c").arg(Rows)).toUtf8() + "\",\"\"]}");
    };
    const QByteArray Fetch = R"({"id":5,"session":")" + Session + R"(","method":"Provider.GetRecords","params":["Q",{}]})";
    SetQuery(2000000);
    auto T0 = TClock::now();
    Q.Call(Fetch);
    const double PerRow = std::chrono::duration<double>(TClock::now() - T0).count() / 2000000;
    // If 2,000,000 rows took 0.4 s, one row costs 200 ns and 20 s need 100,000,000 rows.
    SetQuery(long(20.0 / PerRow));
    std::atomic<bool> Done{false};
    double QuerySeconds = 0;
    QByteArray QueryReply;
    // Q belongs to this thread until the join, so the main thread uses a connection of its own.
    // QuerySeconds and QueryReply are not atomic and are read after the join.
    std::thread Long([&] {
        const auto T = TClock::now();
        QueryReply = Q.Call(Fetch);
        QuerySeconds = std::chrono::duration<double>(TClock::now() - T).count();
        Done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    TLineClient Other(Port);
    std::vector<double> Ms;
    while (!Done.load()) {
        const auto T = TClock::now();
        if (!Other.Call(Version).contains("1.0.63"))
            break;
        Ms.push_back(std::chrono::duration<double, std::milli>(TClock::now() - T).count());
        // The pause makes this a sampling of latency and not a second load on the server.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Long.join();
    std::sort(Ms.begin(), Ms.end());
    // A query that ended in an error, such as a time limit, did not keep the server busy as
    // intended, so its latencies are not reported.
    if (Ms.empty() || QueryReply.contains("\"error\"")) {
        std::printf("GetVersion during a long query: no figures (%s)\n", QueryReply.left(200).constData());
        return;
    }
    std::printf("GetVersion during a %.1f s query: %zu calls, median %.3f ms, 99th percentile %.3f ms, worst %.3f ms\n",
                QuerySeconds, Ms.size(), Ms[Ms.size() / 2], Ms[std::min(Ms.size() - 1, Ms.size() * 99 / 100)], Ms.back());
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
        // First lives in this block alone, so its lifetime ends before Fill writes to the database
        // and before the second server is started on the same directory.
        THalveroServerProcess First(Dir.path()); // creates the database
        if (!First.Started()) {
            std::fprintf(stderr, "%s\n", qPrintable(First.Error()));
            return 1;
        }
    }
    const QString Db = Dir.path() + QStringLiteral("/halvero.db");
    Fill(Db);
    // The long query below needs more than the default statement time limit.
    // Every client logs in as "admin" but stands for a user of its own, so
    // one account's share of the workers does not hold them back.
    THalveroServerProcess S(Dir.path(), {QStringLiteral("--statement-timeout"), QStringLiteral("60"), QStringLiteral("--max-account-calls"),
                                         QStringLiteral("64")});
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
        // The output has to be read while sqlite3 runs, or it would block on a full pipe. The
        // second condition collects what is left after it exits.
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
        // A new data set for each run makes Open fetch the rows again. Setting the query is inside
        // the timed span, and the best of three runs is kept.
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
    // Runs after the memory figure is printed, so its threads and clients do not add to that peak.
    Scaling(S);
    return 0;
}
