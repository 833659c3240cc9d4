// One account must not take the server from the others: what a session and
// an account may keep, how many of its calls run statements at once, import
// blocks that give the writer back between slices, and import slots that
// end with their connection. Each case is what an account with few rights
// would try against a real server.
#include "Support/RawClient.h"
#include "Support/ServerFixture.h"
#include "Platform/Remote/ImportBlock.h"
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>
#include <memory>

namespace {

QString Err(const QJsonObject &R) { return R.value(QLatin1String("error")).toString(); }

QJsonObject Stream(const QByteArray &Data) { return {{QStringLiteral("base64"), QString::fromLatin1(Data.toBase64())}}; }

const QString Def = QStringLiteral("Create table T(\r\n[AutoNo] Integer \r\n,[User_Id] Integer \r\n,[Name] varchar (50)\r\n)\r\n");

// A block of Rows rows of one null value each (the one user column, Name).
QJsonObject NullRows(int Rows)
{
    TImportBlockWriter W(1);
    for (int I = 0; I < Rows; ++I)
        W.AddValue(QVariant());
    return Stream(W.Take());
}

// A request line of the session of C, sent without waiting for its reply.
void Send(TRawClient &C, const QString &Method, const QJsonArray &Params)
{
    static int Id = 100000;
    const QJsonObject R{{"id", ++Id}, {"method", Method}, {"params", Params}, {"session", C.Session}};
    C.Socket.write(QJsonDocument(R).toJson(QJsonDocument::Compact) + '\n');
    C.Socket.flush();
}

} // namespace

class tst_ServerFairShare : public QObject {
    Q_OBJECT
private slots:
    void boundsOfWhatAnAccountKeeps();
    void cheapCallsNeverWaitBehindStatements();
    void importBlocksLetOtherWritersIn();
    void importSlotsEndWithTheirConnection();
    void concurrentChangesFailAlone();

private:
    bool Start(const QStringList &Args);
    std::unique_ptr<TRawClient> Login(const QString &User, const QString &Pass = QStringLiteral("pw"));
    int AddAccount(int Id, int Parent, const QString &Name, int Features, int OpTable);
    QString LastError(TRawClient &C) { return C.Call(QStringLiteral("TMethodAdmin.ErrorMessage")).value(QLatin1String("result")).toString(); }

    std::unique_ptr<THalveroServerProcess> FServer;
    std::unique_ptr<TRawClient> FAdmin;
};

bool tst_ServerFairShare::Start(const QStringList &Args)
{
    FAdmin.reset();
    FServer = std::make_unique<THalveroServerProcess>(QString(), Args);
    if (!FServer->Started()) {
        qWarning("%s", qPrintable(FServer->Error()));
        return false;
    }
    FAdmin = Login(QStringLiteral("admin"), FServer->AdminPassword());
    // A group without rights; "plain" holds none, "designer" may make tables.
    return FAdmin && AddAccount(10, 0, QStringLiteral("Staff"), 0, 0) == 10 && AddAccount(11, 10, QStringLiteral("plain"), 0, 0) == 11 &&
           AddAccount(12, 10, QStringLiteral("other"), 0, 0) == 12 && AddAccount(13, 10, QStringLiteral("designer"), 0, 1) == 13;
}

std::unique_ptr<TRawClient> tst_ServerFairShare::Login(const QString &User, const QString &Pass)
{
    auto C = std::make_unique<TRawClient>();
    if (!C->Connect(FServer->TcpPort()) || !C->Login(User, Pass))
        return nullptr;
    return C;
}

int tst_ServerFairShare::AddAccount(int Id, int Parent, const QString &Name, int Features, int OpTable)
{
    QJsonObject New{{"User_ID", Id}, {"Parent_id", Parent}, {"User_name", Name}, {"Features", Features}, {"Op_Table", OpTable}};
    if (Parent > 0)
        New.insert(QStringLiteral("User_pass"), LetterEnc(QStringLiteral("pw")));
    FAdmin->Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
                 {LetterEnc(QStringLiteral("Acc")), UrlLetterEnc(QStringLiteral("Select * From secUsers Where User_ID=0")), QString()});
    const QJsonObject R = FAdmin->Call(QStringLiteral("Provider.ApplyUpdates"),
                                       {QStringLiteral("Acc"), QJsonObject{{"rows", QJsonArray{QJsonObject{{"op", "insert"}, {"new", New}}}}}});
    return R.value(QLatin1String("result")) == QJsonValue(0) ? Id : 0;
}

// Statement size, providers per session, sessions per account and the
// bytes of an account: each answered over its bound with a clear error,
// while other accounts go on; all of them in --help.
void tst_ServerFairShare::boundsOfWhatAnAccountKeeps()
{
    QVERIFY(Start({"--max-statement", "1000", "--max-providers", "5", "--max-sessions-per-account", "3", "--max-account-memory", "20000"}));
    auto P = Login(QStringLiteral("plain"));
    QVERIFY(P);
    const QString Long = QStringLiteral("select * from Lists where Name_e <> '%1'").arg(QString(1200, u'x'));
    auto SetSql = [](TRawClient &C, const QString &Name, const QString &Sql) {
        return C.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"), {LetterEnc(Name), UrlLetterEnc(Sql), QString()});
    };
    QCOMPARE(SetSql(*P, QStringLiteral("L"), Long).value(QLatin1String("result")), QJsonValue(false));
    QVERIFY2(LastError(*P).contains(QLatin1String("too long")), qPrintable(LastError(*P)));
    QCOMPARE(P->Call(QStringLiteral("TMethodAdmin.SetProviderParams"), {QStringLiteral("General"), Long}).value(QLatin1String("result")), QJsonValue(false));
    QCOMPARE(P->Call(QStringLiteral("TMethodAdmin.DLookup"), {QStringLiteral("Lists"), QStringLiteral("Name_e"), QStringLiteral("Name_e <> '%1'").arg(QString(1200, u'x'))})
                 .value(QLatin1String("result")), QJsonValue(QString()));
    QVERIFY2(LastError(*P).contains(QLatin1String("too long")), qPrintable(LastError(*P)));

    // Five providers, then no more until one is closed.
    const QString Mid = QStringLiteral("select * from Lists where Name_e <> '%1'").arg(QString(900, u'x'));
    for (int I = 1; I <= 5; ++I)
        QCOMPARE(SetSql(*P, QStringLiteral("P%1").arg(I), QStringLiteral("select %1").arg(I)).value(QLatin1String("result")), QJsonValue(true));
    QCOMPARE(SetSql(*P, QStringLiteral("P6"), QStringLiteral("select 6")).value(QLatin1String("result")), QJsonValue(false));
    QVERIFY2(LastError(*P).contains(QLatin1String("Too many providers")), qPrintable(LastError(*P)));
    QCOMPARE(SetSql(*P, QStringLiteral("P5"), QStringLiteral("select 55")).value(QLatin1String("result")), QJsonValue(true));
    QCOMPARE(P->Call(QStringLiteral("TMethodAdmin.CloseProvider"), {QStringLiteral("P5")}).value(QLatin1String("result")), QJsonValue(true));
    QCOMPARE(SetSql(*P, QStringLiteral("P6"), QStringLiteral("select 6")).value(QLatin1String("result")), QJsonValue(true));

    // The bytes of all the account's sessions together: each provider of
    // about 2 KB counts, the second session runs out.
    QCOMPARE(P->Call(QStringLiteral("TMethodAdmin.CloseProvider"), {QStringLiteral("P6")}).value(QLatin1String("result")), QJsonValue(true));
    for (int I = 1; I <= 5; ++I)
        QCOMPARE(SetSql(*P, QStringLiteral("P%1").arg(I), Mid).value(QLatin1String("result")), QJsonValue(true));
    auto P2 = Login(QStringLiteral("plain"));
    QVERIFY(P2);
    int Kept = 0;
    for (int I = 1; I <= 5 && SetSql(*P2, QStringLiteral("Q%1").arg(I), Mid).value(QLatin1String("result")).toBool(); ++I)
        ++Kept;
    QVERIFY2(Kept < 5, qPrintable(QString::number(Kept)));
    QVERIFY2(LastError(*P2).contains(QLatin1String("keeps too much")), qPrintable(LastError(*P2)));
    // Another account is not touched by it.
    auto O = Login(QStringLiteral("other"));
    QVERIFY(O);
    for (int I = 1; I <= 5; ++I)
        QCOMPARE(SetSql(*O, QStringLiteral("P%1").arg(I), Mid).value(QLatin1String("result")), QJsonValue(true));

    // Three sessions of one account; the fourth login is refused, saying why.
    auto P3 = Login(QStringLiteral("plain"));
    QVERIFY(P3);
    TRawClient P4;
    QVERIFY(P4.Connect(FServer->TcpPort()));
    QVERIFY(!P4.Login(QStringLiteral("plain"), QStringLiteral("pw")));
    QVERIFY2(LastError(P4).contains(QLatin1String("Too many sessions")), qPrintable(LastError(P4)));
    QVERIFY(Login(QStringLiteral("other")));

    QProcess Help;
    Help.start(THalveroServerProcess::ServerPath(), {QStringLiteral("--help")});
    QVERIFY(Help.waitForFinished(10000));
    const QString Text = QString::fromUtf8(Help.readAllStandardOutput());
    for (const char *O : {"--max-statement", "--max-providers", "--max-sessions-per-account", "--max-account-memory",
                          "--max-account-calls", "--quick-workers", "--max-imports-per-account", "--max-import-rows", "--hash-iterations"})
        QVERIFY2(Text.contains(QLatin1String(O)), O);
}

// An account that starts more never-ending statements than there are
// workers: cheap calls of everyone are answered at once, another account's
// statements still run at once, and the account's own run two at a time
// (its share of four workers), the others waiting their turn.
void tst_ServerFairShare::cheapCallsNeverWaitBehindStatements()
{
    QVERIFY(Start({"--workers", "4", "--quick-workers", "2", "--statement-timeout", "2"}));
    const QString Endless = QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c");
    std::vector<std::unique_ptr<TRawClient>> Hogs;
    for (int I = 0; I < 8; ++I) {
        auto H = Login(QStringLiteral("plain"));
        QVERIFY(H);
        H->Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"), {LetterEnc(QStringLiteral("E")), UrlLetterEnc(Endless), QString()});
        Hogs.push_back(std::move(H));
    }
    auto O = Login(QStringLiteral("other"));
    QVERIFY(O);
    QElapsedTimer Since;
    Since.start();
    for (auto &H : Hogs)
        Send(*H, QStringLiteral("Provider.GetRecords"), {QStringLiteral("E"), QJsonObject()});
    QTest::qWait(300);

    QElapsedTimer T;
    T.start();
    TRawClient V;
    QVERIFY(V.Connect(FServer->TcpPort()));
    QCOMPARE(V.Call(QStringLiteral("TMethodAdmin.GetVersion")).value(QLatin1String("result")).toString(), QStringLiteral("1.0.63"));
    QVERIFY2(T.elapsed() < 1000, qPrintable(QString::number(T.elapsed())));
    T.restart();
    QCOMPARE(O->Call(QStringLiteral("TMethodAdmin.CheckIfTableExist"), {QStringLiteral("Lists")}).value(QLatin1String("result")), QJsonValue(true));
    QVERIFY(Login(QStringLiteral("other")));
    QCOMPARE(O->Call(QStringLiteral("TMethodAdmin.DCount"), {QStringLiteral("Lists"), QString()}).contains(QLatin1String("error")), false);
    QVERIFY2(T.elapsed() < 1000, qPrintable(QString::number(T.elapsed())));

    // Every one of the eight ran to the time limit, two at a time: four
    // rounds of two seconds.
    for (auto &H : Hogs) {
        const QJsonObject R = H->NextReply(30000);
        QVERIFY2(R.contains(QLatin1String("error")), qPrintable(QJsonDocument(R).toJson()));
        QVERIFY2(!Err(R).contains(QLatin1String("Too many")), qPrintable(Err(R)));
    }
    QVERIFY2(Since.elapsed() >= 7500, qPrintable(QString::number(Since.elapsed())));
}

// A block of three million rows is imported in slices: meanwhile another
// user's change is saved at once and a correct login answers true; a block
// over the bound of rows is refused.
void tst_ServerFairShare::importBlocksLetOtherWritersIn()
{
    QVERIFY(Start({"--max-import-rows", "3000000", "--busy-timeout", "1", "--max-sessions-per-account", "100000"}));
    auto D = Login(QStringLiteral("designer"));
    QVERIFY(D);
    const QString Id2 = D->Call(QStringLiteral("TMethodAdmin.BeginTableImport"), {QStringLiteral("Big2"), Def}).value(QLatin1String("result")).toString();
    QVERIFY2(!Id2.isEmpty(), qPrintable(LastError(*D)));
    QElapsedTimer Import;
    Import.start();
    Send(*D, QStringLiteral("TMethodAdmin.AppendImportRows"), {Id2, NullRows(3000000), QJsonValue::Null});
    QTest::qWait(200);
    int Saves = 0, Slowest = 0;
    QString Failed;
    while (!D->Socket.bytesAvailable() && !D->Socket.waitForReadyRead(1) && Import.elapsed() < 60000) {
        QElapsedTimer T;
        T.start();
        const QJsonObject R = FAdmin->Call(QStringLiteral("TMethodAdmin.Exec"),
                                           {UrlLetterEnc(QStringLiteral("UPDATE Lists SET Name_e=Name_e WHERE List_Id=2 AND Item_Id=1"))});
        if (R.value(QLatin1String("result")) != QJsonValue(true))
            Failed = LastError(*FAdmin);
        TRawClient L;
        QVERIFY(L.Connect(FServer->TcpPort()));
        if (!L.Login(QStringLiteral("plain"), QStringLiteral("pw")))
            Failed = QStringLiteral("login: ") + LastError(L);
        Slowest = std::max(Slowest, int(T.elapsed()));
        ++Saves;
    }
    const QJsonObject Done = D->NextReply(60000);
    QCOMPARE(Done.value(QLatin1String("result")), QJsonValue(true));
    QVERIFY2(Failed.isEmpty(), qPrintable(Failed));
    // The import ran long enough to matter, and the others never waited for it.
    QVERIFY2(Saves >= 3, qPrintable(QStringLiteral("%1 saves in %2 ms").arg(Saves).arg(Import.elapsed())));
    QVERIFY2(Slowest < 500, qPrintable(QString::number(Slowest)));
    qInfo("%d saves and logins during an import of %lld ms; the slowest took %d ms", Saves, Import.elapsed(), Slowest);
    QCOMPARE(D->Call(QStringLiteral("TMethodAdmin.FinishTableImport"), {Id2}).value(QLatin1String("result")), QJsonValue(true));
    QCOMPARE(FServer->Query(QStringLiteral("select count(*) from Big2")), QStringLiteral("3000000"));

    const QString Id = D->Call(QStringLiteral("TMethodAdmin.BeginTableImport"), {QStringLiteral("Big"), Def}).value(QLatin1String("result")).toString();
    QVERIFY2(!Id.isEmpty(), qPrintable(LastError(*D)));
    QCOMPARE(D->Call(QStringLiteral("TMethodAdmin.AppendImportRows"), {Id, NullRows(3000001), QJsonValue::Null}).value(QLatin1String("result")),
             QJsonValue(false));
    QVERIFY2(LastError(*D).contains(QLatin1String("Too many rows")), qPrintable(LastError(*D)));
}

// An account holds at most its imports, however many sessions it opens,
// and an import's slot is free once its connection closes.
void tst_ServerFairShare::importSlotsEndWithTheirConnection()
{
    QVERIFY(Start({"--max-imports-per-account", "2"}));
    std::vector<std::unique_ptr<TRawClient>> Sessions;
    for (int I = 0; I < 3; ++I) {
        Sessions.push_back(Login(QStringLiteral("designer")));
        QVERIFY(Sessions.back());
    }
    auto Begin = [](TRawClient &C, const QString &Table) {
        return C.Call(QStringLiteral("TMethodAdmin.BeginTableImport"), {Table, Def}).value(QLatin1String("result")).toString();
    };
    QVERIFY(!Begin(*Sessions[0], QStringLiteral("A1")).isEmpty());
    QVERIFY(!Begin(*Sessions[1], QStringLiteral("A2")).isEmpty());
    QVERIFY(Begin(*Sessions[2], QStringLiteral("A3")).isEmpty());
    QVERIFY2(LastError(*Sessions[2]).contains(QLatin1String("Too many unfinished imports of this account")), qPrintable(LastError(*Sessions[2])));
    // The first connection goes; its session lives on, its import does not.
    const QString Token = Sessions[0]->Session;
    Sessions[0]->Socket.disconnectFromHost();
    QString Id;
    for (int Try = 0; Try < 50 && Id.isEmpty(); ++Try) {
        QTest::qWait(100);
        Id = Begin(*Sessions[2], QStringLiteral("A3"));
    }
    QVERIFY2(!Id.isEmpty(), qPrintable(LastError(*Sessions[2])));
    TRawClient Back;
    QVERIFY(Back.Connect(FServer->TcpPort()));
    Back.Session = Token;
    QCOMPARE(Back.Call(QStringLiteral("TMethodAdmin.CheckIfTableExist"), {QStringLiteral("Lists")}).value(QLatin1String("result")), QJsonValue(true));
    // Its staging table is gone too once the writer is next taken.
    QCOMPARE(FAdmin->Call(QStringLiteral("TMethodAdmin.Exec"), {UrlLetterEnc(QStringLiteral("DELETE FROM Lists WHERE List_Id=999"))})
                 .value(QLatin1String("result")), QJsonValue(true));
    QCOMPARE(FServer->Query(QStringLiteral("select count(*) from sqlite_master where name like '\\_\\_import%' escape '\\'")), QStringLiteral("2"));
}

// Changes that reach the writer together commit together; one of them that
// fails is undone alone and answered with its own error, the others are kept.
void tst_ServerFairShare::concurrentChangesFailAlone()
{
    QVERIFY(Start({"--max-account-calls", "64"}));
    constexpr int Clients = 12, Rounds = 40;
    std::vector<std::unique_ptr<TRawClient>> All;
    for (int I = 0; I < Clients; ++I) {
        All.push_back(Login(QStringLiteral("admin"), FServer->AdminPassword()));
        QVERIFY(All.back());
        All.back()->Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
                         {LetterEnc(QStringLiteral("V")), UrlLetterEnc(QStringLiteral("Select * from ValueListsD")), QString()});
    }
    // Every round each client adds a row of its own list; the odd clients
    // add, in the same change, a row that is already there (a key
    // violation), so their whole change fails.
    int Failed = 0, Kept = 0;
    for (int R = 0; R < Rounds; ++R) {
        for (int I = 0; I < Clients; ++I) {
            QJsonArray Rows{QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"List_id", 500 + I}, {"Row_ID", R + 1}, {"Row_data", "x"}}}}};
            if (I % 2)
                Rows << QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"List_id", 500 + I}, {"Row_ID", R + 1}, {"Row_data", "again"}}}};
            Send(*All[I], QStringLiteral("Provider.ApplyUpdates"), {QStringLiteral("V"), QJsonObject{{"rows", Rows}}});
        }
        for (int I = 0; I < Clients; ++I) {
            const QJsonObject Reply = All[I]->NextReply(30000);
            if (I % 2) {
                QVERIFY2(Reply.contains(QLatin1String("error")), qPrintable(QJsonDocument(Reply).toJson()));
                ++Failed;
            } else {
                QVERIFY2(Reply.value(QLatin1String("result")) == QJsonValue(0), qPrintable(QJsonDocument(Reply).toJson()));
                ++Kept;
            }
        }
    }
    QCOMPARE(Failed, Clients / 2 * Rounds);
    QCOMPARE(FServer->Query(QStringLiteral("select count(*) from ValueListsD where List_id between 500 and 599 and List_id % 2 = 0")),
             QString::number(Kept));
    QCOMPARE(FServer->Query(QStringLiteral("select count(*) from ValueListsD where List_id between 500 and 599 and List_id % 2 = 1")),
             QStringLiteral("0"));
}

QTEST_GUILESS_MAIN(tst_ServerFairShare)
#include "tst_ServerFairShare.moc"
