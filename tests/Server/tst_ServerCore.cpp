// The server's core called the way a threaded transport calls it: lines of
// different connections from several threads at once, each with where it
// came from.
#include "Server/HalveroServer.h"
#include "Support/RawClient.h"
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

// Calls a server object inside the test process, without sockets: Call builds a request line,
// HandleLine answers it. All cases share the server, its limits and the rows they add, so later
// ones see what earlier ones left. Each uses addresses of its own, which keeps the throttled one
// from disturbing the other logins.
class tst_ServerCore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void longQueryIsStoppedAndDelaysNobody();
    void manyConnectionsReadAndWriteAtOnce();
    void changesWaitForTheWriterOnlySoLong();
    void loginIsThrottledPerAddress();
    void errorsOfCallsWithoutSessionStayWithTheirConnection();

private:
    QJsonObject Call(const QString &Method, const QJsonArray &Params, const QString &Session = QString(),
                     const TCallOrigin &Origin = TCallOrigin{});
    QString Login(const QString &Peer, const QString &Password = QStringLiteral("Adm1n"));

    // Declared before the server so that the server is destroyed first, while its directory still
    // exists.
    QTemporaryDir FDir;
    std::unique_ptr<THalveroServer> FServer;
};

void tst_ServerCore::initTestCase()
{
    QVERIFY(FDir.isValid());
    FServer = std::make_unique<THalveroServer>(FDir.path());
    // Ends the endless-looking statements of the cases below after 1.5 seconds; their time bounds
    // are built around this value.
    FServer->Limits().StatementMs = 1500;
    QVERIFY(FServer->Open(QStringLiteral("Adm1n")));
}

// Runs on several threads at once, so it works on local values and shares only FServer. Without a
// session the key is left out of the request altogether.
QJsonObject tst_ServerCore::Call(const QString &Method, const QJsonArray &Params, const QString &Session, const TCallOrigin &Origin)
{
    QJsonObject R{{QStringLiteral("id"), 1}, {QStringLiteral("method"), Method}, {QStringLiteral("params"), Params}};
    if (!Session.isEmpty())
        R.insert(QStringLiteral("session"), Session);
    const QByteArray Reply = FServer->HandleLine(QJsonDocument(R).toJson(QJsonDocument::Compact), {}, Origin);
    return QJsonDocument::fromJson(Reply).object();
}

// Returns the session token, or an empty string when the login is refused.
QString tst_ServerCore::Login(const QString &Peer, const QString &Password)
{
    TCallOrigin O;
    O.PeerAddress = Peer;
    return Call(QStringLiteral("TUserSecurity.Login_User"), {UrlLetterEnc(QStringLiteral("admin")), UrlLetterEnc(Password)}, QString(), O)
        .value(QLatin1String("session")).toString();
}

void tst_ServerCore::longQueryIsStoppedAndDelaysNobody()
{
    const QString A = Login(QStringLiteral("10.1.0.1")), B = Login(QStringLiteral("10.1.0.2"));
    QVERIFY(!A.isEmpty() && !B.isEmpty());
    Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
         {LetterEnc(QStringLiteral("Long")),
          UrlLetterEnc(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<100000000) SELECT count(*) FROM c")),
          QString()}, A);
    // Atomic because the loop below polls it while the worker runs. Long and LongMs are plain and
    // may be read only after the join.
    std::atomic<bool> Done{false};
    QJsonObject Long;
    qint64 LongMs = 0;
    std::thread Worker([&] {
        QElapsedTimer T;
        T.start();
        Long = Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("Long"), QJsonObject()}, A);
        LongMs = T.elapsed();
        Done = true;
    });
    // Gives the worker time to get its query running before the other client is measured.
    QTest::qWait(200);
    // While it runs, another client reads and writes at its usual pace.
    qint64 Slowest = 0;
    int Served = 0;
    while (!Done && Served < 200) {
        QElapsedTimer T;
        T.start();
        QCOMPARE(Call(QStringLiteral("TMethodAdmin.GetVersion"), {}).value(QLatin1String("result")).toString(), THalveroServer::Version());
        // A newly created database has 7 rows in Lists, so a case that adds or deletes some before
        // this one would break the count.
        QCOMPARE(Call(QStringLiteral("TMethodAdmin.DCount"), {QStringLiteral("Lists"), QString()}, B).value(QLatin1String("result")).toInt(), 7);
        QVERIFY(Call(QStringLiteral("TMethodAdmin.UpdateLogUser"), {2, 0, 64, QStringLiteral("printed"), 1, 1.0}, B).contains(QLatin1String("result")));
        // T covers the three calls of a round together, so the bound of 1000 ms below applies to
        // their sum.
        Slowest = std::max(Slowest, T.elapsed());
        ++Served;
        QTest::qWait(10);
    }
    Worker.join();
    QVERIFY2(Long.value(QLatin1String("error")).toString().contains(QLatin1String("time limit")),
             qPrintable(QJsonDocument(Long).toJson()));
    QVERIFY2(LongMs < 10000, qPrintable(QString::number(LongMs)));
    // About 1300 ms of the query remain after the pause. If the calls had to wait behind it, the
    // first round would use up that time and Served would stay near 1.
    QVERIFY(Served > 5);
    QVERIFY2(Slowest < 1000, qPrintable(QStringLiteral("slowest call %1 ms").arg(Slowest)));
}

void tst_ServerCore::manyConnectionsReadAndWriteAtOnce()
{
    // Each thread a connection of its own: logs in, reads, applies its rows.
    const int Threads = 8, Rounds = 25;
    std::atomic<int> Failures{0};
    QStringList Errors;
    std::mutex ErrorLock;
    // The Qt Test macros return only from the function they stand in, so a worker collects its
    // failures here and they are checked after the join. Errors needs the lock because all threads
    // append to it.
    auto Fail = [&](const QString &Text) {
        ++Failures;
        std::lock_guard<std::mutex> L(ErrorLock);
        Errors << Text;
    };
    std::vector<std::thread> Pool;
    for (int T = 0; T < Threads; ++T)
        Pool.emplace_back([&, T] {
            const QString S = Login(QStringLiteral("10.3.0.%1").arg(T));
            if (S.isEmpty())
                return Fail(QStringLiteral("login %1").arg(T));
            // Every session names its provider V, yet each thread has a list of its own: thread 3
            // reads and writes List_id 103.
            Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
                 {LetterEnc(QStringLiteral("V")), UrlLetterEnc(QStringLiteral("Select * from ValueListsD where List_id=%1").arg(100 + T)), QString()}, S);
            for (int R = 1; R <= Rounds; ++R) {
                const QJsonObject A = Call(QStringLiteral("Provider.ApplyUpdates"),
                                           {QStringLiteral("V"), QJsonObject{{"rows", QJsonArray{QJsonObject{
                                                {"op", "insert"}, {"new", QJsonObject{{"List_id", 100 + T}, {"Row_ID", R}, {"Row_data", "x"}}}}}}}}, S);
                if (A.value(QLatin1String("result")) != QJsonValue(0))
                    return Fail(QJsonDocument(A).toJson());
                const QJsonObject G = Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("V"), QJsonObject()}, S);
                const int Rows = int(G.value(QLatin1String("result")).toObject().value(QLatin1String("rows")).toArray().size());
                // After round R the thread has inserted Row_ID 1 to R. Fewer rows would mean its
                // own change was not yet visible, more that another thread's rows came through.
                if (Rows != R)
                    return Fail(QStringLiteral("thread %1 round %2 read %3 rows").arg(T).arg(R).arg(Rows));
            }
        });
    // Errors is read without the lock below, which is possible only once every thread has ended.
    for (std::thread &T : Pool)
        T.join();
    QVERIFY2(Failures == 0, qPrintable(Errors.join(u'\n')));
    const QString S = Login(QStringLiteral("10.3.1.1"));
    // 8 threads with 25 rounds leave 200 rows. The count covers all lists from 100 up, so no other
    // case may have added rows there before.
    QCOMPARE(Call(QStringLiteral("TMethodAdmin.DCount"), {QStringLiteral("ValueListsD"), QStringLiteral("List_id>=100")}, S)
                 .value(QLatin1String("result")).toInt(), Threads * Rounds);
}

void tst_ServerCore::changesWaitForTheWriterOnlySoLong()
{
    const QString A = Login(QStringLiteral("10.4.0.1")), B = Login(QStringLiteral("10.4.0.2"));
    QVERIFY(!A.isEmpty() && !B.isEmpty());
    // Far below the 1500 ms for which the long change holds the writer, so the second change gives
    // up while the first is still running.
    FServer->Limits().BusyMs = 300;
    // A change that computes for long holds the writer until its time limit.
    QJsonObject Long;
    std::thread Worker([&] {
        Long = Call(QStringLiteral("TMethodAdmin.Exec"),
                    {UrlLetterEnc(QStringLiteral("UPDATE Lists SET Name_e=(WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c"
                                                 " WHERE x<100000000) SELECT count(*) FROM c) WHERE List_Id=2 AND Item_Id=1"))}, A);
    });
    QTest::qWait(200);
    QElapsedTimer T;
    T.start();
    const QJsonObject Other = Call(QStringLiteral("TMethodAdmin.UpdateLogUser"), {2, 0, 64, QStringLiteral("waits"), 1, 1.0}, B);
    const qint64 Waited = T.elapsed();
    T.restart();
    // A read does not need the writer: it is answered although the long change is still at work.
    QCOMPARE(Call(QStringLiteral("TMethodAdmin.DCount"), {QStringLiteral("Lists"), QStringLiteral("List_Id=2")}, B)
                 .value(QLatin1String("result")).toInt(), 2);
    const qint64 Read = T.elapsed();
    Worker.join();
    // The last call of this case and the cases after it need the longer wait again.
    FServer->Limits().BusyMs = 10000;
    QVERIFY2(Other.value(QLatin1String("error")).toString().contains(QLatin1String("busy")), qPrintable(QJsonDocument(Other).toJson()));
    // The wait should be near 300 ms, with some tolerance below. The long change still has about
    // 1300 ms to go after the pause, so staying under 1200 shows that the call gave up and did not
    // simply outlast it.
    QVERIFY2(Waited >= 250 && Waited < 1200, qPrintable(QString::number(Waited)));
    QVERIFY2(Read < 1000, qPrintable(QString::number(Read)));
    // A stopped Exec answers false, whereas the stopped GetRecords above answers with an error.
    QCOMPARE(Long.value(QLatin1String("result")), QJsonValue(false));
    // The stopped change left nothing behind; the writer is free again.
    QCOMPARE(Call(QStringLiteral("TMethodAdmin.DLookup"), {QStringLiteral("Lists"), QStringLiteral("Name_e"), QStringLiteral("List_Id=2 AND Item_Id=1")}, B)
                 .value(QLatin1String("result")).toString(), QStringLiteral("Muslim"));
    QVERIFY(Call(QStringLiteral("TMethodAdmin.UpdateLogUser"), {2, 0, 64, QStringLiteral("served"), 1, 1.0}, B).contains(QLatin1String("result")));
}

void tst_ServerCore::loginIsThrottledPerAddress()
{
    // Guessing many names from one address holds that address back ...
    for (int I = 0; I < 20; ++I) {
        TCallOrigin O;
        O.PeerAddress = QStringLiteral("10.2.0.1");
        // Every guess uses another name, so only a count kept by address can add up to a refusal.
        QCOMPARE(Call(QStringLiteral("TUserSecurity.Login_User"), {UrlLetterEnc(QStringLiteral("guess%1").arg(I)), UrlLetterEnc(QStringLiteral("x"))},
                      QString(), O).value(QLatin1String("result")),
                 QJsonValue(false));
    }
    // The password is right this time, so an empty session can only mean that the address is held
    // back.
    QVERIFY(Login(QStringLiteral("10.2.0.1")).isEmpty());
    // ... and no other.
    QVERIFY(!Login(QStringLiteral("10.2.0.2")).isEmpty());
}

void tst_ServerCore::errorsOfCallsWithoutSessionStayWithTheirConnection()
{
    QString First, Second;
    // The caller supplies one string per connection for errors outside a session. The strings must
    // outlive the calls that use them, since the origin only points to them.
    TCallOrigin A, B;
    A.AnonymousError = &First;
    B.AnonymousError = &Second;
    Call(QStringLiteral("TUserSecurity.Login_User"), {UrlLetterEnc(QStringLiteral("admin")), UrlLetterEnc(QStringLiteral("wrong"))}, QString(), A);
    QCOMPARE(Call(QStringLiteral("TMethodAdmin.ErrorMessage"), {}, QString(), A).value(QLatin1String("result")).toString(),
             QStringLiteral("Incorrect user name or password."));
    // The failed login was recorded for A, so B still reads an empty text.
    QCOMPARE(Call(QStringLiteral("TMethodAdmin.ErrorMessage"), {}, QString(), B).value(QLatin1String("result")).toString(), QString());
}

QTEST_GUILESS_MAIN(tst_ServerCore)
#include "tst_ServerCore.moc"
