// halvero-server as a client sees it: a real server process on free ports,
// spoken to with hand-made request lines.
#include "Support/RawClient.h"
#include "Support/ServerFixture.h"
#include "Server/FieldListPackets.h"
#include "Platform/Data/TableSchema.h"
#include <QBuffer>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>
#include <memory>

namespace {

// Binary results come back as an object with a "base64" member. A null or otherwise non-object
// result converts to an empty object here and so to an empty array, which makes a comparison with
// the expected bytes fail instead of crash.
QByteArray StreamBytes(const QJsonValue &V)
{
    return QByteArray::fromBase64(V.toObject().value(QLatin1String("base64")).toString().toLatin1());
}
// Builds the argument that asks for progress messages. The server puts the same number into the
// "callback" member of each message, and the client collects those in Callbacks. Calls that want
// no progress pass a JSON null in this place.
QJsonObject Cb(int N) { return {{QStringLiteral("callback"), N}}; }

// The field list behind the People table that several slots share. Color points at value list 3,
// and valueListsAndServerProviders relies on that link when it expects the deletion of list 3 to
// be refused.
QList<TUserFieldDef> PeopleFields()
{
    TUserFieldDef Color = Fd(5, "Color", 8, 64);
    Color.IsList = true;
    Color.ListId = 3;
    // Position matters as well as content: tablesFromFieldLists renames the entry at index 2
    // (Name_a) and removes the one at index 3 (Born). The first argument is the design order,
    // which that slot later reads back as 7 for Photo.
    return {Fd(1, "AutoNo", 7, 250, true), Fd(2, "User_ID", 1), Fd(3, "Name_a", 0, 50), Fd(4, "Born", 2), Color,
            Fd(6, "PImage", 0, 2048), Fd(7, "Photo", 6)};
}

} // namespace

// Qt Test runs the slots in the order declared here, and they share one server, one database and
// one admin session. Later slots build on earlier ones: the People table comes from
// tablesFromFieldLists, the user "viewer" from rightsAreCheckedOnWrites, and the seeded Lists
// table has to keep its 7 rows throughout. Moving a slot, or running a later one alone, can
// therefore break its expectations.
class tst_ServerProtocol : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startsWithSeededDatabase();
    void callsWithoutSessionAreRefused();
    void badInputGetsAClearErrorAndTheConnectionLives();
    void overlongLineIsRefusedAndTheNextLineIsServed_data();
    void overlongLineIsRefusedAndTheNextLineIsServed();
    void loginDecodesUrlAndLetterForms();
    void lookupsAndCounts();
    void failureConventionSetsErrorMessage();
    void providerStatementsOnlyRead_data();
    void providerStatementsOnlyRead();
    void providerCycleWithConflict();
    void passwordsAreHashedAndNeverSent();
    void securityMethods();
    void rightsAreCheckedOnWrites();
    void tablesFromFieldLists();
    void migrationAndPictureArchive();
    void documentsAndFileLists();
    void replacedPicturesLeaveTheArchive();
    void pictureSizeBounds();
    void valueListsAndServerProviders();
    void joinedProviderWritesItsMainTable();
    void sameOverHttp();
    void killedApplyLeavesNothingHalfDone();

private:
    // The pointer stays owned by FAdmin; callers use it and must not delete it.
    TRawClient *Admin();
    QJsonValue Ok(TRawClient &C, const QString &Method, const QJsonArray &Params = {});
    QJsonObject Apply(TRawClient &C, const QString &Provider, const QJsonArray &Rows);
    void SetSql(TRawClient &C, const QString &Provider, const QString &Sql);
    QJsonArray Rows(TRawClient &C, const QString &Provider);
    std::unique_ptr<TRawClient> Login(const QString &User, const QString &Pass);

    // Members are destroyed in reverse order of declaration, so FAdmin closes its connection
    // before the server process it talks to is taken down. Keep the server first.
    std::unique_ptr<THalveroServerProcess> FServer;
    std::unique_ptr<TRawClient> FAdmin;
};

// Qt Test calls this once before the other slots, and a failed check here stops them all from
// running. The request limit of 200000 bytes is set for
// overlongLineIsRefusedAndTheNextLineIsServed, whose lines of 300000 and 900000 bytes have to
// exceed it. Requests in the other slots that use this server have to stay below it.
void tst_ServerProtocol::initTestCase()
{
    FServer = std::make_unique<THalveroServerProcess>(QString(), QStringList{QStringLiteral("--max-request"), QStringLiteral("200000")});
    QVERIFY2(FServer->Started(), qPrintable(FServer->Error()));
    FAdmin = Login(QStringLiteral("admin"), FServer->AdminPassword());
    QVERIFY(FAdmin);
}

// Opens a connection of its own and returns it logged in, with the caller as owner. Null stands
// both for a failed connection and for a refused login, so a slot that needs to see the refusal
// itself makes the call on a bare TRawClient.
std::unique_ptr<TRawClient> tst_ServerProtocol::Login(const QString &User, const QString &Pass)
{
    auto C = std::make_unique<TRawClient>();
    if (!C->Connect(FServer->TcpPort()))
        return nullptr;
    // Both arguments travel in the URL-plus-letter encoding, so blanks, "%" and Arabic letters
    // survive the trip. The same password is sent in the plain letter form when it is written into
    // secUsers.
    const QJsonObject R = C->Call(QStringLiteral("TUserSecurity.Login_User"), {UrlLetterEnc(User), UrlLetterEnc(Pass)});
    // A true result alone is not enough. Without a session token every later call that needs one
    // would be refused, and the failure would show up far from its cause.
    if (R.value(QLatin1String("result")).toBool() != true || C->Session.isEmpty())
        return nullptr;
    return C;
}

TRawClient *tst_ServerProtocol::Admin() { return FAdmin.get(); }

// Separates two kinds of failure. A protocol error is logged with the method name and becomes
// Undefined, while a method that merely failed comes through with its ordinary failure value.
// Undefined differs from QJsonValue(false), so comparing whole values tells the two apart.
// Accessors such as toInt() and toString() turn Undefined into 0 or an empty string, so after
// those only the warning shows which one it was.
QJsonValue tst_ServerProtocol::Ok(TRawClient &C, const QString &Method, const QJsonArray &Params)
{
    const QJsonObject R = C.Call(Method, Params);
    if (R.contains(QLatin1String("error")))
        qWarning("%s: %s", qPrintable(Method), qPrintable(R.value(QLatin1String("error")).toString()));
    return R.contains(QLatin1String("error")) ? QJsonValue(QJsonValue::Undefined) : R.value(QLatin1String("result"));
}

// Gives a provider its SELECT for this client's session; another session has to set its own, even
// under the same provider name. QCOMPARE returns only from this helper when it fails, so the
// calling slot is marked as failed but still runs on.
void tst_ServerProtocol::SetSql(TRawClient &C, const QString &Provider, const QString &Sql)
{
    QCOMPARE(Ok(C, QStringLiteral("TMethodAdmin.SetProviderSQLEncr"), {LetterEnc(Provider), UrlLetterEnc(Sql), QString()}),
             QJsonValue(true));
}

QJsonArray tst_ServerProtocol::Rows(TRawClient &C, const QString &Provider)
{
    const QJsonObject R = C.Call(QStringLiteral("Provider.GetRecords"), {Provider, QJsonObject()});
    return R.value(QLatin1String("result")).toObject().value(QLatin1String("rows")).toArray();
}

// Sends a change log of rows with an "op" of insert, modify or delete. "new" carries the values to
// write and "old" the values the client read, by which the server finds the row and notices
// conflicts. The whole reply is returned because callers look either for result 0 or for the
// "error" member.
QJsonObject tst_ServerProtocol::Apply(TRawClient &C, const QString &Provider, const QJsonArray &Rows)
{
    return C.Call(QStringLiteral("Provider.ApplyUpdates"), {Provider, QJsonObject{{QStringLiteral("rows"), Rows}}});
}

// Has to run before any slot that adds users or lists, since it checks the exact counts and ids of
// a new database.
void tst_ServerProtocol::startsWithSeededDatabase()
{
    // This client never logs in, which shows that GetVersion and GetConnectionType answer without
    // a session. The table checks further down need one and go through Admin().
    TRawClient C;
    QVERIFY(C.Connect(FServer->TcpPort()));
    QCOMPARE(C.Call(QStringLiteral("TMethodAdmin.GetVersion")).value(QLatin1String("result")).toString(), QStringLiteral("1.0.63"));
    // The function value comes in "result" and the values of output parameters in a separate "out"
    // array, in order. Other slots read list numbers and the GetList text from "out" in the same
    // way.
    const QJsonObject T = C.Call(QStringLiteral("TMethodAdmin.GetConnectionType"));
    QCOMPARE(T.value(QLatin1String("result")), QJsonValue(true));
    QCOMPARE(T.value(QLatin1String("out")).toArray(), QJsonArray{true});
    for (const char *Table : {"secUsers", "secLog", "Settings", "Table_List", "Table_Reports", "Employees", "List_Names",
                              "Lists", "ValueLists", "ValueListsD", "Clocks", "Clock_Config"})
        QVERIFY2(Ok(*Admin(), QStringLiteral("TMethodAdmin.CheckIfTableExist"), {QString::fromLatin1(Table)}).toBool(), Table);
    // sameOverHttp later reads this table through a provider and expects the same 8 rows.
    QCOMPARE(Ok(*Admin(), QStringLiteral("TMethodAdmin.DCount"), {QStringLiteral("List_Names"), QString()}).toInt(), 8);
    // The seed holds two entries in secUsers, the group Administrators with id 1 and the user
    // admin with id 2, so the next id is 3. Other slots use those two ids directly.
    QCOMPARE(Ok(*Admin(), QStringLiteral("TMethodAdmin.Get_Next_ID"), {QStringLiteral("secUsers"), QStringLiteral("User_ID"), QString()}).toInt(), 3);
}

// The loop sends empty parameter lists and asks only for some error. The last call is complete and
// well formed, so there the session is the one thing left to refuse, and the message has to say
// so.
void tst_ServerProtocol::callsWithoutSessionAreRefused()
{
    TRawClient C;
    QVERIFY(C.Connect(FServer->TcpPort()));
    for (const char *M : {"TMethodAdmin.Get_Next_ID", "Provider.GetRecords", "TMethodAdmin.Exec", "TUserSecurity.GetUserInfo"}) {
        const QJsonObject R = C.Call(QString::fromLatin1(M), {});
        QVERIFY2(R.contains(QLatin1String("error")), M);
    }
    // A made-up token is put where a login would have left a real one. It must count as no session
    // at all.
    C.Session = QStringLiteral("forged-token");
    const QJsonObject R = C.Call(QStringLiteral("TMethodAdmin.DCount"), {QStringLiteral("secUsers"), QString()});
    QVERIFY(R.value(QLatin1String("error")).toString().contains(QLatin1String("session")));
}

// Runs on the shared admin connection on purpose: if one of these lines upset it, the closing
// calls and all later slots would notice. SendLine is used because Call would build a well-formed
// request.
void tst_ServerProtocol::badInputGetsAClearErrorAndTheConnectionLives()
{
    TRawClient &C = *Admin();
    struct TCase { QByteArray Line; const char *Expect; };
    // The first two lines are not request objects at all. The others are valid JSON and each
    // breaks one rule: an unknown method, one parameter where two are needed, a number for a
    // string, a fraction for an integer, and an object in place of the parameter array.
    const QList<TCase> Cases = {
        {"{not json", "Malformed"},
        {"[1,2,3]", "Malformed"},
        {R"({"id":1,"method":"TMethodAdmin.NoSuch","params":[]})", "Unknown method"},
        {R"({"id":2,"method":"TMethodAdmin.DCount","params":["secUsers"]})", "parameters"},
        {R"({"id":3,"method":"TMethodAdmin.DCount","params":[1, 2]})", "wrong type"},
        {R"({"id":4,"method":"TMethodAdmin.FreeFileList","params":[1.5]})", "wrong type"},
        {R"({"id":5,"method":"TMethodAdmin.GetVersion","params":{}})", "array"},
    };
    for (const TCase &K : Cases) {
        QByteArray Line = K.Line;
        // Lines that parse as requests get the session added before their closing brace. Without
        // it the server could answer with the missing session, and the intended error would never
        // be reached.
        if (Line.startsWith("{\"id\""))
            Line.insert(Line.size() - 1, ",\"session\":\"" + C.Session.toLatin1() + "\"");
        const QJsonObject R = C.SendLine(Line);
        QVERIFY2(R.value(QLatin1String("error")).toString().contains(QLatin1String(K.Expect)),
                 qPrintable(QString::fromUtf8(K.Line) + " -> " + QString::fromUtf8(QJsonDocument(R).toJson())));
    }
    // A stream that is not a field list: refused, nothing created.
    QCOMPARE(Ok(C, QStringLiteral("TMethodAdmin.CreateTableSchema"),
                {QStringLiteral("Junk"), Stream("this is no packet"), QJsonValue::Null, 0}),
             QJsonValue(false));
    // ErrorMessage tells about the last failed call of the session, so it has to be asked before
    // another call has the chance to fail.
    QVERIFY(Ok(C, QStringLiteral("TMethodAdmin.ErrorMessage")).toString().contains(QLatin1String("not a data packet")));
    QCOMPARE(Ok(C, QStringLiteral("TMethodAdmin.CheckIfTableExist"), {QStringLiteral("Junk")}), QJsonValue(false));
    QCOMPARE(Ok(C, QStringLiteral("TMethodAdmin.GetVersion")).toString(), QStringLiteral("1.0.63"));
}

// The lengths overshoot the limit of 200000 bytes at different moments. With 300000, the first two
// parts add up to exactly 200000, and only the last part goes over. With 900000, the first part of
// 300000 is already too long, and the rest of the line must be swallowed without a second error.
void tst_ServerProtocol::overlongLineIsRefusedAndTheNextLineIsServed_data()
{
    QTest::addColumn<int>("Length");
    QTest::newRow("just over the limit") << 300000;
    QTest::newRow("several times the limit") << 900000;
}

// Sends one line in three parts and then an ordinary call. An extra error reply from the server
// would be read as the answer to GetVersion, and the last check would fail.
void tst_ServerProtocol::overlongLineIsRefusedAndTheNextLineIsServed()
{
    QFETCH(int, Length);
    TRawClient C;
    QVERIFY(C.Connect(FServer->TcpPort()));
    // One error for the whole line, however it arrives, so replies stay in
    // step with calls.
    for (int Part = 0; Part < 2; ++Part) {
        C.Socket.write(QByteArray(Length / 3, 'x'));
        QVERIFY(C.Socket.waitForBytesWritten(5000));
        // The pause lets the server read each part by itself. Sent back to back, the parts could
        // arrive as one block, and the case of a line growing past the limit would not be covered.
        QTest::qWait(100);
    }
    // Takes what the two thirds left over, including any remainder of the integer division, so the
    // total is exactly Length. SendLine also ends the line and waits for the reply.
    const QJsonObject R = C.SendLine(QByteArray(Length - 2 * (Length / 3), 'x'));
    QVERIFY(R.value(QLatin1String("error")).toString().contains(QLatin1String("too long")));
    const QJsonObject Next = C.Call(QStringLiteral("TMethodAdmin.GetVersion"));
    QCOMPARE(Next.value(QLatin1String("result")).toString(), QStringLiteral("1.0.63"));
}

void tst_ServerProtocol::loginDecodesUrlAndLetterForms()
{
    TRawClient &A = *Admin();
    // A user whose name and password hold Arabic letters, a blank, "%" and "=".
    const QString Name = QStringLiteral("سالم 100%"), Pass = QStringLiteral("ك=س ر%");
    // No user has id 0, so the statement returns no rows. It serves only to tell the provider
    // which table and columns the following insert is for.
    SetSql(A, QStringLiteral("TUserDetails"), QStringLiteral("Select * From secUsers Where User_ID=0"));
    const int Id = Ok(A, QStringLiteral("TMethodAdmin.Get_Next_ID"), {QStringLiteral("secUsers"), QStringLiteral("User_ID"), QString()}).toInt();
    // The password goes into the row in its letter form, while the login below sends the
    // URL-plus-letter form. Both must decode to the same text, or the first Login fails.
    const QJsonObject R = Apply(A, QStringLiteral("TUserDetails"),
                                {QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"User_ID", Id}, {"Parent_id", 1}, {"User_name", Name},
                                                                                   {"User_pass", LetterEnc(Pass)}, {"Features", 0}, {"Op_Table", 0}}}}});
    QVERIFY2(!R.contains(QLatin1String("error")), qPrintable(R.value(QLatin1String("error")).toString()));
    QVERIFY(Login(Name, Pass));
    // The same password without its final "%". It must be refused, which shows that the percent
    // sign is kept as part of the password and not lost in decoding.
    QVERIFY(!Login(Name, QStringLiteral("ك=س ر")));
    QVERIFY(!Login(QStringLiteral("nobody"), Pass));
    TRawClient C;
    QVERIFY(C.Connect(FServer->TcpPort()));
    // Made on a bare client because Login throws its connection away on refusal. A wrong password
    // is an ordinary false result, and its reason can be read on the same connection although no
    // session exists.
    QCOMPARE(C.Call(QStringLiteral("TUserSecurity.Login_User"), {UrlLetterEnc(Name), UrlLetterEnc(QStringLiteral("x"))})
                 .value(QLatin1String("result")), QJsonValue(false));
    QCOMPARE(C.Call(QStringLiteral("TMethodAdmin.ErrorMessage")).value(QLatin1String("result")).toString(),
             QStringLiteral("Incorrect user name or password."));
}

// Read-only calls against the seeded lists, so the numbers are those of the seed. The final count
// of 7 also guards the slots that follow, which rely on the same figure.
void tst_ServerProtocol::lookupsAndCounts()
{
    TRawClient &A = *Admin();
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DLookup"), {QStringLiteral("Lists"), QStringLiteral("Name_e"), QStringLiteral("List_Id=2 and Item_Id=1")}).toString(),
             QStringLiteral("Muslim"));
    // No matching row is not a failure: the answer is an empty string, without an error.
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DLookup"), {QStringLiteral("Lists"), QStringLiteral("Name_e"), QStringLiteral("List_Id=99")}).toString(), QString());
    // Plain (table designer) and encoded (CountRecords) forms of DCount.
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DCount"), {QStringLiteral("Lists"), QStringLiteral("List_Id=2")}).toInt(), 2);
    // The table name comes in letter form and the condition in URL-plus-letter form. The server
    // has to accept this next to the plain form above, and the Arabic text in the condition shows
    // that decoding keeps it whole.
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DCount"), {LetterEnc(QStringLiteral("Lists")), UrlLetterEnc(QStringLiteral("Name_a='مسلم'"))}).toInt(), 1);
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DCount"), {LetterEnc(QStringLiteral("Emp_trans")), QString()}).toInt(), 0);
    // With a condition, the next id is counted within the matching rows only. List 4 has items up
    // to 3, so the answer is 4, whatever the other lists contain.
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.Get_Next_ID"), {QStringLiteral("Lists"), QStringLiteral("Item_Id"), QStringLiteral("List_Id=4")}).toInt(), 4);
    const QJsonObject L = A.Call(QStringLiteral("TMethodAdmin.GetList"), {2});
    QCOMPARE(L.value(QLatin1String("result")), QJsonValue(true));
    // Items are joined as "id.name" and separated by "|".
    QCOMPARE(L.value(QLatin1String("out")).toArray().at(0).toString(), QStringLiteral("1.مسلم|2.غير مسلم"));
    // A condition cannot smuggle in a second statement.
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DCount"), {QStringLiteral("Lists"), QStringLiteral("1=1; DELETE FROM Lists")}).toInt(), 0);
    // Counting 0 above shows only that the condition was refused. The full 7 rows show that the
    // DELETE behind the semicolon did not run.
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DCount"), {QStringLiteral("Lists"), QString()}).toInt(), 7);
}

// A method that fails still gives a normal reply without an "error" member. Its result is the
// failure value of its type, and the reason waits in ErrorMessage. Each case names all three
// parts.
void tst_ServerProtocol::failureConventionSetsErrorMessage()
{
    TRawClient &A = *Admin();
    struct TCase { const char *Method; QJsonArray Params; QJsonValue Fail; const char *Text; };
    // The failure values differ by return type: 0 for a number, an empty string for text, false
    // for a yes-or-no call and null for a stream. A new case needs the value that fits its method.
    const QList<TCase> Cases = {
        {"TMethodAdmin.Get_Next_ID", {"NoTable", "Id", ""}, 0, "Table not found"},
        {"TMethodAdmin.DLookup", {"Lists", "NoField", ""}, QString(), "Field not found"},
        {"TMethodAdmin.DeleteRecord", {"Lists", ""}, false, "condition"},
        {"TMethodAdmin.Exec", {UrlLetterEnc("DROP TABLE Lists")}, false, "Only UPDATE"},
        {"TMethodAdmin.DocCopyOutForPreview", {1, 1, "T", "F", "../halvero.db"}, QJsonValue::Null, "Document not found"},
        {"TMethodAdmin.UpdateTableSchema", {"Lists", Stream("x"), "", "", QJsonValue::Null, 0, QJsonValue::Null}, false, "system table"},
        {"TMethodAdmin.DeleteVlaueLists", {777, 2, "Value_Lists"}, false, "not found"},
    };
    for (const TCase &K : Cases) {
        const QJsonObject R = A.Call(QString::fromLatin1(K.Method), K.Params);
        QVERIFY2(!R.contains(QLatin1String("error")), K.Method);
        QCOMPARE(R.value(QLatin1String("result")), K.Fail);
        // Asked straight after each call, because the message belongs to the latest failure. The
        // fragment checked differs from case to case, so a message left over from the case before
        // would not pass.
        const QString Msg = Ok(A, QStringLiteral("TMethodAdmin.ErrorMessage")).toString();
        QVERIFY2(Msg.contains(QLatin1String(K.Text)), qPrintable(QString::fromLatin1(K.Method) + ": " + Msg));
    }
    // One of the cases tried to drop this very table and another to change its structure.
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.CheckIfTableExist"), {QStringLiteral("Lists")}), QJsonValue(true));
}

// The expected text tells which check has to catch the statement. The WITH case starts like a
// query and counts as one statement, so it gets past the wording check and ends with SQLite's own
// "not authorized". TRANSFORM with PIVOT is Access syntax that has no direct SQLite form.
void tst_ServerProtocol::providerStatementsOnlyRead_data()
{
    QTest::addColumn<QString>("Sql");
    QTest::addColumn<QString>("Expect");
    QTest::newRow("two statements") << "Select * from Lists; Delete from Lists" << "one";
    QTest::newRow("update") << "Update Lists set Name_a='x'" << "one SELECT";
    QTest::newRow("pragma") << "PRAGMA writable_schema=1" << "one SELECT";
    QTest::newRow("cte that writes") << "WITH x AS (SELECT 1) DELETE FROM Lists" << "not authorized";
    QTest::newRow("attach") << "ATTACH DATABASE '/tmp/x.db' AS x" << "one SELECT";
    QTest::newRow("untranslatable") << "TRANSFORM Sum(a) SELECT b FROM Lists PIVOT c" << "Unsupported";
}

// A bad statement may be refused when it is set or only when the provider is read, and either is
// accepted. Both messages are collected into one text, but the read has to fail in every case.
void tst_ServerProtocol::providerStatementsOnlyRead()
{
    QFETCH(QString, Sql);
    QFETCH(QString, Expect);
    TRawClient &A = *Admin();
    // A good statement first: a refused one must not leave it to run.
    QVERIFY(Ok(A, QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
               {LetterEnc(QStringLiteral("Bad")), UrlLetterEnc(QStringLiteral("Select * from Lists")), QString()}).toBool());
    QString Err;
    if (!Ok(A, QStringLiteral("TMethodAdmin.SetProviderSQLEncr"), {LetterEnc(QStringLiteral("Bad")), UrlLetterEnc(Sql), QString()}).toBool())
        Err = Ok(A, QStringLiteral("TMethodAdmin.ErrorMessage")).toString();
    // This is why the good statement was set first: if the refused one left it in place, this read
    // would succeed with the rows of Lists.
    const QJsonObject R = A.Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("Bad"), QJsonObject()});
    QVERIFY2(!R.value(QLatin1String("error")).toString().isEmpty(), qPrintable(QJsonDocument(R).toJson()));
    Err += R.value(QLatin1String("error")).toString();
    QVERIFY2(Err.contains(Expect), qPrintable(Err));
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DCount"), {QStringLiteral("Lists"), QString()}).toInt(), 7);
}

// Two sessions of the same user play two people editing one value list. They go through reading,
// inserting, a conflicting edit, a double delete and closing the provider, and each step depends
// on the rows the one before it left.
void tst_ServerProtocol::providerCycleWithConflict()
{
    auto A = Login(QStringLiteral("admin"), FServer->AdminPassword());
    auto B = Login(QStringLiteral("admin"), FServer->AdminPassword());
    QVERIFY(A && B);
    // The statement is set once per session below. Each session keeps its own copy, so closing the
    // provider for A at the end does not depend on what B has open.
    const QString Sql = QStringLiteral("Select * from ValueListsD where List_id=1");
    SetSql(*A, QStringLiteral("Value_ListD"), Sql);
    SetSql(*B, QStringLiteral("Value_ListD"), Sql);
    const QJsonObject Pkt = A->Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("Value_ListD"), QJsonObject()})
                                .value(QLatin1String("result")).toObject();
    QCOMPARE(Pkt.value(QLatin1String("rows")).toArray().size(), 0);
    // The field descriptions come with the packet even when it has no rows, so an empty list can
    // still be edited. Index 2 is Row_data and index 0 List_id, which is part of the key.
    const QJsonArray Fields = Pkt.value(QLatin1String("fields")).toArray();
    QCOMPARE(Fields.size(), 3);
    QCOMPARE(Fields[2].toObject().value(QLatin1String("type")).toString(), QStringLiteral("widestring"));
    QCOMPARE(Fields[2].toObject().value(QLatin1String("size")).toInt(), 64);
    QVERIFY(Fields[0].toObject().value(QLatin1String("key")).toBool());
    // Insert two rows in one apply.
    QJsonObject R = Apply(*A, QStringLiteral("Value_ListD"),
                          {QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"List_id", 1}, {"Row_ID", 1}, {"Row_data", "Red"}}}},
                           QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"List_id", 1}, {"Row_ID", 2}, {"Row_data", "Green"}}}}});
    QCOMPARE(R.value(QLatin1String("result")), QJsonValue(0));
    QCOMPARE(Ok(*A, QStringLiteral("TMethodAdmin.RefreshProvider"), {QStringLiteral("Value_ListD")}), QJsonValue(true));
    // Read through B, so this shows that A's rows were stored in the database and not just held in
    // A's session.
    QCOMPARE(Rows(*B, QStringLiteral("Value_ListD")).size(), 2);
    // Both read row 1 as "Red"; A changes it first, B's change is refused.
    const QJsonObject Old{{"List_id", 1}, {"Row_ID", 1}, {"Row_data", "Red"}};
    R = Apply(*A, QStringLiteral("Value_ListD"), {QJsonObject{{"op", "modify"}, {"old", Old}, {"new", QJsonObject{{"Row_data", "Rose"}}}}});
    QCOMPARE(R.value(QLatin1String("result")), QJsonValue(0));
    // The insert comes first and is fine in itself; the edit after it is stale, because row 1 now
    // reads "Rose". In this order the insert has already been carried out when the conflict
    // appears, so its absence afterwards proves that the whole apply was undone.
    R = Apply(*B, QStringLiteral("Value_ListD"),
              {QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"List_id", 1}, {"Row_ID", 3}, {"Row_data", "Blue"}}}},
               QJsonObject{{"op", "modify"}, {"old", Old}, {"new", QJsonObject{{"Row_data", "Ruby"}}}}});
    QVERIFY(R.value(QLatin1String("error")).toString().contains(QLatin1String("changed by another user")));
    // For ApplyUpdates the reason appears in both places, in the "error" of the reply and in
    // ErrorMessage.
    QVERIFY(Ok(*B, QStringLiteral("TMethodAdmin.ErrorMessage")).toString().contains(QLatin1String("changed by another user")));
    // Nothing of B's apply landed (not even its insert), A's change stands.
    const QJsonArray After = Rows(*B, QStringLiteral("Value_ListD"));
    QCOMPARE(After.size(), 2);
    // Only the third column was changed, and it must hold A's value, not "Red" and not B's "Ruby".
    QCOMPARE(After[0].toArray()[2].toString(), QStringLiteral("Rose"));
    // Deleting a row someone already deleted is refused too.
    R = Apply(*A, QStringLiteral("Value_ListD"), {QJsonObject{{"op", "delete"}, {"old", QJsonObject{{"List_id", 1}, {"Row_ID", 2}, {"Row_data", "Green"}}}}});
    QCOMPARE(R.value(QLatin1String("result")), QJsonValue(0));
    R = Apply(*B, QStringLiteral("Value_ListD"), {QJsonObject{{"op", "delete"}, {"old", QJsonObject{{"List_id", 1}, {"Row_ID", 2}, {"Row_data", "Green"}}}}});
    QVERIFY(R.contains(QLatin1String("error")));
    // Closing the provider forgets its statement.
    QCOMPARE(Ok(*A, QStringLiteral("TMethodAdmin.CloseProvider"), {QStringLiteral("Value_ListD")}), QJsonValue(true));
    QVERIFY(A->Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("Value_ListD"), QJsonObject()}).contains(QLatin1String("error")));
}

// Looks for the stored password by each way a client can read: the whole row, a lookup, an
// expression and a condition. It then goes round the server to see what the database really holds.
void tst_ServerProtocol::passwordsAreHashedAndNeverSent()
{
    TRawClient &A = *Admin();
    SetSql(A, QStringLiteral("SecUser2"), QStringLiteral("Select * From secUsers Where User_ID>0"));
    // Column 3 is User_pass. The column is still in the row, so the positions of the others do not
    // shift; only its value is blank.
    for (const QJsonValue &Row : Rows(A, QStringLiteral("SecUser2")))
        QCOMPARE(Row.toArray()[3].toString(), QString());
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DLookup"), {QStringLiteral("secUsers"), QStringLiteral("User_pass"), QStringLiteral("User_ID=2")}).toString(), QString());
    // Not through an expression either, nor through a condition.
    SetSql(A, QStringLiteral("Sneaky"), QStringLiteral("Select 'x' || User_pass as P, length(User_pass) as L from secUsers where User_ID=2"));
    const QJsonArray Sneaky = Rows(A, QStringLiteral("Sneaky"));
    QCOMPARE(Sneaky.size(), 1);
    // The column reads as null inside the statement, so everything computed from it is null too.
    // Even the length of the hash stays hidden.
    QVERIFY(Sneaky[0].toArray()[0].isNull() && Sneaky[0].toArray()[1].isNull());
    // User 2 does have a stored value with this prefix, as the check further down shows. The count
    // is 0 because a condition sees the same null, so a value cannot be guessed piece by piece
    // with LIKE.
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DCount"), {QStringLiteral("secUsers"), QStringLiteral("User_pass like 'pbkdf2%'")}).toInt(), 0);
    // The database holds a salted hash, not the password or its letter form.
    QProcess Sq;
    // The sqlite3 command-line tool has to be on the path of the machine that runs the tests. It
    // opens the database file while the server is using it.
    Sq.start(QStringLiteral("sqlite3"), {FServer->DataDir() + QStringLiteral("/halvero.db"), QStringLiteral("select User_pass from secUsers where User_ID=2")});
    QVERIFY(Sq.waitForFinished(10000));
    const QString Stored = QString::fromUtf8(Sq.readAllStandardOutput()).trimmed();
    QVERIFY2(Stored.startsWith(QLatin1String("pbkdf2-sha256$")), qPrintable(Stored));
    QVERIFY(!Stored.contains(FServer->AdminPassword()));
    // An edit that leaves User_pass empty keeps the password.
    const QJsonObject Old{{"User_ID", 2}, {"Parent_id", 1}, {"User_name", "admin"}, {"User_pass", ""}};
    // The client sends back what it read, an empty password in both "old" and "new". The empty
    // "old" value must not count as a conflict with the stored hash, and the empty "new" one must
    // not overwrite it. The login below fails if either goes wrong.
    QCOMPARE(Apply(A, QStringLiteral("SecUser2"), {QJsonObject{{"op", "modify"}, {"old", Old}, {"new", QJsonObject{{"Phone", "555"}, {"User_pass", ""}}}}})
                 .value(QLatin1String("result")), QJsonValue(0));
    QVERIFY(Login(QStringLiteral("admin"), FServer->AdminPassword()));
}

// Follows the rights of accounts from the built-in administrator to a new group with one member,
// then the log entries both leave behind. The log counts are exact, so an extra login of "clerk"
// added here would change them.
void tst_ServerProtocol::securityMethods()
{
    TRawClient &A = *Admin();
    QCOMPARE(Ok(A, QStringLiteral("TUserSecurity.GetAccountInfo"), {QStringLiteral("admin")}).toString(),
             QStringLiteral("2|admin|0|True|True|True|True|True|True|True|True|True|True|True|True|True|True"));
    QCOMPARE(Ok(A, QStringLiteral("TUserSecurity.GetAccountInfo"), {QStringLiteral("someone else")}).toString(), QString());
    QVERIFY(Ok(A, QStringLiteral("TUserSecurity.GetUserInfo"), {1}).toString().startsWith(QLatin1String("1|Administrators|0|True")));
    // The first argument is the id of the account being edited, with 0 for a new one. An account's
    // own name is no clash, so "admin" is fine for id 2, while "ADMIN" is taken for a new user
    // because case is ignored.
    QCOMPARE(Ok(A, QStringLiteral("TUserSecurity.IsUserNameValid"), {0, QStringLiteral("ADMIN")}), QJsonValue(false));
    QCOMPARE(Ok(A, QStringLiteral("TUserSecurity.IsUserNameValid"), {2, QStringLiteral("admin")}), QJsonValue(true));
    QCOMPARE(Ok(A, QStringLiteral("TUserSecurity.IsUserNameValid"), {0, QStringLiteral("fresh")}), QJsonValue(true));
    QCOMPARE(Ok(A, QStringLiteral("TUserSecurity.CanDeleteUser"), {1, true}), QJsonValue(false)); // has members
    QCOMPARE(Ok(A, QStringLiteral("TUserSecurity.CanDeleteUser"), {2, false}), QJsonValue(false)); // oneself
    // A group and its member; the group's masks go to the member.
    SetSql(A, QStringLiteral("TGroupDetails"), QStringLiteral("Select * From secUsers Where User_ID=0"));
    // The group is inserted before its member, whose Parent_id refers to it. The member starts
    // with both masks at 0, so whatever rights it shows later can only have come from the group.
    QCOMPARE(Apply(A, QStringLiteral("TGroupDetails"),
                   {QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"User_ID", 50}, {"Parent_id", 0}, {"User_name", "Clerks"}, {"Features", 12}, {"Op_Table", 8}}}},
                    QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"User_ID", 51}, {"Parent_id", 50}, {"User_name", "clerk"}, {"User_pass", LetterEnc("pw")}, {"Features", 0}, {"Op_Table", 0}}}}})
                 .value(QLatin1String("result")), QJsonValue(0));
    QCOMPARE(Ok(A, QStringLiteral("TUserSecurity.OverrideChildrenPremissions"), {50, 0, 0}), QJsonValue(true));
    auto Clerk = Login(QStringLiteral("clerk"), QStringLiteral("pw"));
    QVERIFY(Clerk);
    // The group's masks are 12, which is 4 + 8, and 8. These three set bits appear as three True
    // flags among the fourteen, and all others stay False.
    QCOMPARE(Ok(*Clerk, QStringLiteral("TUserSecurity.GetAccountInfo"), {QStringLiteral("clerk")}).toString(),
             QStringLiteral("51|clerk|0|False|False|True|True|False|False|False|False|False|True|False|False|False|False"));
    QCOMPARE(Ok(A, QStringLiteral("TUserSecurity.CanDeleteUser"), {51, false}), QJsonValue(true));
    // The log: the server wrote the logins; the client's row is written for its session user.
    A.Call(QStringLiteral("TMethodAdmin.UpdateLogUser"), {999, 0, 64, QStringLiteral("Card printed"), 3, 12.0});
    // No statement is set for this provider by the client: only the WHERE part is sent, and the
    // server supplies the rest. The values 12 and 3 are the last two arguments of the log call
    // above in reverse order, so exactly that entry is found.
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.SetProviderParams"), {QStringLiteral("User_log"), QStringLiteral(" Where ([secLog].[Auto_No] =12) and ([secLog].[table_ID] =3)")}),
             QJsonValue(true));
    const QJsonArray Log = Rows(A, QStringLiteral("User_log"));
    QCOMPARE(Log.size(), 1);
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DCount"), {QStringLiteral("secLog"), QStringLiteral("Op_security=32 and User_id=51")}).toInt(), 1);
    // The entry was sent with user id 999 but must be found under 2, the user of the session that
    // sent it.
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DCount"), {QStringLiteral("secLog"), QStringLiteral("Op_Table=64 and User_id=2")}).toInt(), 1);
    // Clearing the log needs its right; the clerk lacks it.
    QCOMPARE(Ok(*Clerk, QStringLiteral("TUserSecurity.CLearUserLog"), {0, 0, 0}), QJsonValue(false));
    QCOMPARE(Ok(*Clerk, QStringLiteral("TMethodAdmin.ErrorMessage")).toString(), QStringLiteral("You have no premission to do this task"));
    QCOMPARE(Ok(A, QStringLiteral("TUserSecurity.CLearUserLog"), {51, 0, 0}), QJsonValue(true));
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DCount"), {QStringLiteral("secLog"), QStringLiteral("User_id=51")}).toInt(), 0);
    // Clearing was asked for user 51 only, so the entries of the other users have to remain.
    QVERIFY(Ok(A, QStringLiteral("TMethodAdmin.DCount"), {QStringLiteral("secLog"), QStringLiteral("User_id=2")}).toInt() > 0);
}

// Creates a user whose table mask is 0 and tries each way of writing with it. Provider writes are
// refused with an "error" in the reply, while direct methods return false and leave the reason in
// ErrorMessage. The user stays in the database, and replacedPicturesLeaveTheArchive logs in with
// it again.
void tst_ServerProtocol::rightsAreCheckedOnWrites()
{
    TRawClient &A = *Admin();
    SetSql(A, QStringLiteral("U"), QStringLiteral("Select * From secUsers Where User_ID=0"));
    QCOMPARE(Apply(A, QStringLiteral("U"), {QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"User_ID", 60}, {"Parent_id", 1}, {"User_name", "viewer"}, {"User_pass", LetterEnc("v")}, {"Features", 32}, {"Op_Table", 0}}}}})
                 .value(QLatin1String("result")), QJsonValue(0));
    auto V = Login(QStringLiteral("viewer"), QStringLiteral("v"));
    QVERIFY(V);
    // Setting and reading a provider takes no write right. The refusal has to come at the moment
    // of applying.
    SetSql(*V, QStringLiteral("Emp"), QStringLiteral("Select * from Employees"));
    QJsonObject R = Apply(*V, QStringLiteral("Emp"), {QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"Emp_id", 1}, {"Name_e", "X"}}}}});
    QCOMPARE(R.value(QLatin1String("error")).toString(), QStringLiteral("You have no premission to do this task"));
    QCOMPARE(Ok(*V, QStringLiteral("TMethodAdmin.DeleteRecord"), {QStringLiteral("Lists"), QStringLiteral("List_Id=2")}), QJsonValue(false));
    QCOMPARE(Ok(*V, QStringLiteral("TMethodAdmin.Exec"), {UrlLetterEnc(QStringLiteral("Update Lists set Name_e='x'"))}), QJsonValue(false));
    QCOMPARE(Ok(*V, QStringLiteral("TMethodAdmin.CreateTableSchema"), {QStringLiteral("Mine"), Stream(FieldList(PeopleFields())), QJsonValue::Null, 0}), QJsonValue(false));
    QCOMPARE(Ok(*V, QStringLiteral("TMethodAdmin.ErrorMessage")).toString(), QStringLiteral("You have no premission to do this task"));
    // Promoting oneself is a permission change: refused.
    SetSql(*V, QStringLiteral("Me"), QStringLiteral("Select * From secUsers Where User_ID=60"));
    // The row is the user's own and the "old" values are right, so the permission is the only
    // ground for refusing.
    R = Apply(*V, QStringLiteral("Me"), {QJsonObject{{"op", "modify"}, {"old", QJsonObject{{"User_ID", 60}, {"Parent_id", 1}, {"User_name", "viewer"}}}, {"new", QJsonObject{{"Op_Table", 255}}}}});
    QVERIFY(R.contains(QLatin1String("error")));
    // The log is the server's own: no client writes into it.
    SetSql(*V, QStringLiteral("L"), QStringLiteral("Select * From secLog"));
    QVERIFY(Apply(*V, QStringLiteral("L"), {QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"User_id", 1}}}}}).contains(QLatin1String("error")));
    // Counted through the admin's session: a refusal message alone would not show that the insert
    // and the update left no trace.
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DCount"), {QStringLiteral("Employees"), QString()}).toInt(), 0);
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DCount"), {QStringLiteral("Lists"), QStringLiteral("Name_e='x'")}).toInt(), 0);
    // With the right, Exec runs the designer's default-flag statement.
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.Exec"),
                {UrlLetterEnc(QStringLiteral("Update [Table_Reports]  Set  [Table_Reports].[ISDefualtRep]=0  where ([Table_id]=1  )and ( [Rep_ID]<>2 )"))}),
             QJsonValue(true));
}

// Takes one table through its whole life: creation, reading the structure, adding rows, a
// structure change, filling missing record numbers and renumbering the design order. The steps
// depend on each other, and the table is left in place, with six of its seven fields, for the
// slots after this one.
void tst_ServerProtocol::tablesFromFieldLists()
{
    TRawClient &A = *Admin();
    // The client is shared and keeps collecting callbacks, so the list is emptied before each call
    // whose messages are checked.
    A.Callbacks.clear();
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.CreateTableSchema"), {QStringLiteral("People"), Stream(FieldList(PeopleFields())), Cb(1), 0}), QJsonValue(true));
    QVERIFY(!A.Callbacks.isEmpty());
    QCOMPARE(A.Callbacks.first().value(QLatin1String("callback")).toInt(), 1);
    // The same name a second time has to fail and leave the first table as it is.
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.CreateTableSchema"), {QStringLiteral("People"), Stream(FieldList(PeopleFields())), QJsonValue::Null, 0}), QJsonValue(false));
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.CreateTableSchema"), {QStringLiteral("x\"; DROP TABLE Lists; --"), Stream(FieldList(PeopleFields())), QJsonValue::Null, 0}), QJsonValue(false));
    // Creating a table also enters it in Table_List, which holds its stored field list.
    // DesignOrders reads that entry further down.
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DLookup"), {QStringLiteral("Table_List"), QStringLiteral("Table_Name"), QStringLiteral("Table_Name='People'")}).toString(), QStringLiteral("People"));

    // GetTableSchema: the column recordset the schema holder reads.
    const QJsonObject S = A.Call(QStringLiteral("TMethodAdmin.GetTableSchema"), {QStringLiteral("People"), QJsonValue::Null, 0});
    const int ListId = S.value(QLatin1String("out")).toArray().at(0).toInt();
    QVERIFY(ListId > 0);
    // A named variable is needed here, since QBuffer keeps a pointer to the array and reads from
    // it.
    QByteArray Bytes = StreamBytes(S.value(QLatin1String("result")));
    QBuffer Buf(&Bytes);
    Buf.open(QIODevice::ReadOnly);
    const QList<TSchemaColumn> Cols = ReadTableSchema(Buf);
    QCOMPARE(Cols.size(), 12); // with the five system fields the list left out
    // An unknown name gives an empty column description, so a missing column shows up as a failed
    // comparison below.
    auto Col = [&](const char *Name) {
        for (const TSchemaColumn &K : Cols)
            if (K.ColumnName == QLatin1String(Name))
                return K;
        return TSchemaColumn();
    };
    QCOMPARE(Col("AutoNo").DataType, int(adAutoInc));
    QVERIFY(Col("AutoNo").IsUnique);
    QCOMPARE(Col("Name_a").DataType, int(adVarWChar));
    QCOMPARE(Col("Name_a").CharacterMaximumLength, 50);
    QCOMPARE(Col("Born").DataType, int(adDBTimeStamp));
    QCOMPARE(Col("Born").DomainName, QStringLiteral("DBDate"));
    QVERIFY(Col("Color").IsList);
    QCOMPARE(Col("Color").ListId, 3);
    QCOMPARE(Col("PImage").CharacterMaximumLength, 2048);
    QCOMPARE(Col("Photo").DataType, int(adLongVarBinary));
    // The list number from "out" can be released once. The second call finds nothing and returns
    // false.
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.FreeFileList"), {ListId}), QJsonValue(true));
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.FreeFileList"), {ListId}), QJsonValue(false));

    // Rows, then an update that renames one column and drops another: data stays.
    SetSql(A, QStringLiteral("GenTableTable12"), QStringLiteral("Select * from People where (1=2)"));
    // The condition 1=2 returns no rows but still describes the columns, which is all an insert
    // needs. The second row has no AutoNo on purpose: the server gives it 2, which the lookup for
    // "Sara" confirms later.
    QCOMPARE(Apply(A, QStringLiteral("GenTableTable12"),
                   {QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"AutoNo", 1}, {"Name_a", "أحمد"}, {"Born", "2001-02-03T00:00:00"}, {"Color", "Red"}}}},
                    QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"Name_a", "Sara"}}}}})
                 .value(QLatin1String("result")), QJsonValue(0));
    // A date read back in another spelling still finds its row.
    SetSql(A, QStringLiteral("P1"), QStringLiteral("Select * from People where AutoNo=1"));
    QCOMPARE(Apply(A, QStringLiteral("P1"), {QJsonObject{{"op", "modify"}, {"old", QJsonObject{{"AutoNo", 1}, {"Born", "2001-02-03"}}},
                                                         {"new", QJsonObject{{"Color", "Blue"}}}}}).value(QLatin1String("result")),
             QJsonValue(0));
    // Starts again from the full list, so the renamed field keeps its design order of 3. Born is
    // then removed by its index, which is still 3 because renaming moved nothing.
    QList<TUserFieldDef> F = PeopleFields();
    F[2].Name = QStringLiteral("FullName");
    F.removeAt(3); // Born
    // Deleting Born loses its value: sent with what the question counted.
    const QJsonValue Asked = Ok(A, QStringLiteral("TMethodAdmin.CheckTableSchema"),
                                {QStringLiteral("People"), Stream(FieldList(F)), QStringLiteral("Born"), QStringLiteral("[Name_a].FullName")});
    // The last argument hands back the answer of CheckTableSchema, by which the server knows that
    // the loss of Born's values was agreed to. The dropped field and the old and new name of the
    // renamed one are passed in the same form to both calls.
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.UpdateTableSchema"),
                {QStringLiteral("People"), Stream(FieldList(F)), QStringLiteral("Born"), QStringLiteral("[Name_a].FullName"), Cb(2), 0,
                 QJsonObject{{QStringLiteral("asked"), Asked}}}),
             QJsonValue(true));
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DLookup"), {QStringLiteral("People"), QStringLiteral("FullName"), QStringLiteral("AutoNo=1")}).toString(), QStringLiteral("أحمد"));
    // The column is gone, and looking up an unknown field gives the usual empty failure value.
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DLookup"), {QStringLiteral("People"), QStringLiteral("Born"), QString()}), QJsonValue(QString()));
    // The edit found through the other date spelling landed and survived the rebuild.
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DLookup"), {QStringLiteral("People"), QStringLiteral("Color"), QStringLiteral("AutoNo=1")}).toString(),
             QStringLiteral("Blue"));
    SetSql(A, QStringLiteral("P"), QStringLiteral("Select * from People where AutoNo=1"));
    const QJsonArray Read = Rows(A, QStringLiteral("P"));
    QCOMPARE(Read.size(), 1);
    // A row sent without its record number was numbered by the server; one
    // written by a statement has none until FixAutoEmpty fills it, with Reset
    // and Update progress messages.
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.Exec"), {UrlLetterEnc(QStringLiteral("INSERT INTO People (FullName) VALUES ('Omar')"))}),
             QJsonValue(true));
    A.Callbacks.clear();
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.FixAutoEmpty"), {QStringLiteral("People"), Cb(1), 0}), QJsonValue(true));
    // One row lacks a number, so the total is announced as 1 and the last update also says 1. The
    // numbers 1 and 2 are in use, so "Omar" receives 3.
    QCOMPARE(A.Callbacks.first().value(QLatin1String("value")).toString(), QStringLiteral("Reset:1"));
    QCOMPARE(A.Callbacks.last().value(QLatin1String("value")).toString(), QStringLiteral("Update:1"));
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DLookup"), {QStringLiteral("People"), QStringLiteral("AutoNo"), QStringLiteral("FullName='Sara'")}).toString(), QStringLiteral("2"));
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DLookup"), {QStringLiteral("People"), QStringLiteral("AutoNo"), QStringLiteral("FullName='Omar'")}).toString(), QStringLiteral("3"));
    // Reset Order renumbers the stored design order by column position.
    auto DesignOrders = [&] {
        QProcess Sq;
        Sq.start(QStringLiteral("sqlite3"), {FServer->DataDir() + QStringLiteral("/halvero.db"),
                                            QStringLiteral("select hex(TableSchema) from Table_List where Table_Name='People'")});
        Sq.waitForFinished(10000);
        QMap<QString, int> M;
        for (const TUserFieldDef &K : ReadFieldList(QByteArray::fromHex(Sq.readAllStandardOutput().trimmed())))
            M.insert(K.Name, K.DesignOrder);
        return M;
    };
    // Born (4) was dropped, so Color and Photo keep their gaps until the reset.
    QCOMPARE(DesignOrders().value(QStringLiteral("Photo")), 7);
    const QJsonObject Reset = A.Call(QStringLiteral("TMethodAdmin.Update_TableList_Schema"), {QStringLiteral("People"), QString(), QString(), QString()});
    QVERIFY(!Reset.contains(QLatin1String("error")));
    const QMap<QString, int> After = DesignOrders();
    QCOMPARE(After.size(), 11); // six sent, five system fields added
    // After the reset the order follows the position: AutoNo 1, User_ID 2, FullName 3, Color 4,
    // PImage 5, Photo 6. Color moved from 5 to 4 and Photo from 7 to 6.
    QCOMPARE(After.value(QStringLiteral("FullName")), 3);
    QCOMPARE(After.value(QStringLiteral("Color")), 4);
    QCOMPARE(After.value(QStringLiteral("Photo")), 6);
    QVERIFY(Ok(A, QStringLiteral("TMethodAdmin.CheckIfTableExist"), {QStringLiteral("People")}).toBool());
}

// Brings in a table from a definition text and an ADO recordset in XML, and then moves its
// pictures from the column into the archive. The archive step uses the rows the migration created.
void tst_ServerProtocol::migrationAndPictureArchive()
{
    TRawClient &A = *Admin();
    const QString Def = QStringLiteral("Create table  Staff(\r\n[AutoNo] Integer \r\n,[Card_Date] Date \r\n,[Print_Card_Before_Expire] Bit \r\n"
                                       ",[Exp_date] Date \r\n,[Print_count] Integer \r\n,[PImage] varchar(2048)\r\n,[User_Id] Integer \r\n"
                                       ",[Name] varchar  (40)\r\n,[Salary] MONEY \r\n,[Pic] varbinary(max) \r\n)\r\n");
    // Small, but it covers the awkward points of the format: the attribute c1 stands for the
    // column Salary through rs:name, the second row has no Pic at all, and a name contains an
    // escaped ampersand.
    const QByteArray Ado = "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'"
                           " xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'><s:Schema id='RowsetSchema'>"
                           "<s:ElementType name='row' content='eltOnly'><s:AttributeType name='Name'/><s:AttributeType name='c1' rs:name='Salary'/>"
                           "<s:AttributeType name='Pic'/></s:ElementType></s:Schema><rs:data>"
                           "<z:row Name='Ann' c1='1200.5' Pic='R0lGODlhAQABAAAAACw='/><z:row Name='Bob &amp; Co' c1='900'/></rs:data></xml>";
    A.Callbacks.clear();
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.MigrateTableData"), {QStringLiteral("Staff"), Def, Stream(Ado), Cb(1), 2}), QJsonValue(true));
    // Progress comes per block of rows, three steps a row.
    QCOMPARE(A.Callbacks.size(), 1);
    // Two rows at three steps each make 6, reported in a single message because both rows fit into
    // one block.
    QCOMPARE(A.Callbacks.first().value(QLatin1String("value")).toInt(), 6);
    // Neither column is in the data. User_Id has to come from the last argument of the call, which
    // is 2, and Print_count has to start at 0 instead of null.
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DCount"), {QStringLiteral("Staff"), QStringLiteral("User_Id=2 and Print_count=0")}).toInt(), 2);
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DLookup"), {QStringLiteral("Staff"), QStringLiteral("Salary"), QStringLiteral("Name='Ann'")}).toString(), QStringLiteral("1200.5"));
    // Record numbers are given in the order of the rows. The name is compared with a plain
    // ampersand, so it must have been unescaped on the way in.
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DLookup"), {QStringLiteral("Staff"), QStringLiteral("AutoNo"), QStringLiteral("Name='Bob & Co'")}).toString(), QStringLiteral("2"));
    // A definition that tries to be more than a column list is not run.
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.MigrateTableData"),
                {QStringLiteral("Evil"), QStringLiteral("Create table Evil(\r\n[a] Integer); DROP TABLE Lists; --\r\n)"), QJsonValue::Null, QJsonValue::Null, 2}),
             QJsonValue(false));
    // The definition above closes its column list early and adds a DROP. Lists being complete
    // shows that none of it was run.
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DCount"), {QStringLiteral("Lists"), QString()}).toInt(), 7);
    // The BLOB pictures move into the archive; the column holds the stored name.
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.UpgradeImageToArchive"), {QStringLiteral("Staff"), Cb(1)}), QJsonValue(true));
    const QString Ref = Ok(A, QStringLiteral("TMethodAdmin.DLookup"), {QStringLiteral("Staff"), QStringLiteral("Pic"), QStringLiteral("Name='Ann'")}).toString();
    // The stored name is 32 hexadecimal digits in capitals plus an extension. It contains no path
    // and nothing that came from the client.
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{32}\\.gif$")).match(Ref).hasMatch(), qPrintable(Ref));
    const QJsonObject D = A.Call(QStringLiteral("TMethodAdmin.DocCopyOutForPreview"), {1, 2, QStringLiteral("Staff"), QStringLiteral("Pic"), Ref});
    QCOMPARE(StreamBytes(D.value(QLatin1String("result"))), QByteArray::fromBase64("R0lGODlhAQABAAAAACw="));
}

// Stores a document, reads it back and releases it, then tries names the server never gave out.
// Progress is reported in bytes, unlike the row steps of a migration.
void tst_ServerProtocol::documentsAndFileLists()
{
    TRawClient &A = *Admin();
    // Eight bytes of PNG signature and 3000 of filler make 3008, the value the single progress
    // message must carry. The request gives no file name, so the ".png" of the stored name can
    // only come from the signature.
    const QByteArray Png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(3000, 'p');
    A.Callbacks.clear();
    const QString Name = Ok(A, QStringLiteral("TMethodAdmin.DocCheckIn"),
                            {7, 2, QStringLiteral("People"), QStringLiteral("PImage"), Stream(Png), Cb(4), QStringLiteral("GeneralTable")}).toString();
    QVERIFY(Name.endsWith(QLatin1String(".png")));
    QCOMPARE(A.Callbacks.size(), 1);
    QCOMPARE(A.Callbacks[0].value(QLatin1String("value")).toInt(), Png.size());
    const QJsonObject R = A.Call(QStringLiteral("TMethodAdmin.DocCopyOutForPreview"), {7, 2, QStringLiteral("People"), QStringLiteral("PImage"), Name});
    QCOMPARE(StreamBytes(R.value(QLatin1String("result"))), Png);
    const int List = R.value(QLatin1String("out")).toArray().at(0).toInt();
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.FreeFileList"), {List}), QJsonValue(true));
    // Stored names are the server's; a client path never reaches the disk.
    for (const QString &Bad : {QStringLiteral("../halvero.db"), QStringLiteral("/etc/passwd"), Name.toLower(), QString()}) {
        // The lower-case form of a real name is among those tried: it must match exactly, even on
        // a file system that ignores case. Each refusal is a null result.
        const QJsonObject B = A.Call(QStringLiteral("TMethodAdmin.DocCopyOutForPreview_2"), {2, Bad});
        QCOMPARE(B.value(QLatin1String("result")), QJsonValue(QJsonValue::Null));
    }
    const QString Logo = Ok(A, QStringLiteral("TMethodAdmin.DocCheckIn_2"), {2, LetterEnc(QStringLiteral("phrase;")), Stream("GIF89a..."), QJsonValue::Null}).toString();
    QVERIFY(Logo.endsWith(QLatin1String(".gif")));
    QCOMPARE(StreamBytes(A.Call(QStringLiteral("TMethodAdmin.DocCopyOutForPreview_2"), {2, Logo}).value(QLatin1String("result"))), QByteArray("GIF89a..."));
    // Without a stream there is nothing to store, and the empty string is returned in place of a
    // name.
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DocCheckIn"), {7, 2, QStringLiteral("People"), QStringLiteral("PImage"), QJsonValue::Null, QJsonValue::Null, QString()}),
             QJsonValue(QString()));
}

// A record's archived picture replaced by another leaves the archive with
// the change that replaced it (row and file); a cleared one stays, as the
// form's Clear promises; a name archived for another record, or a change the
// user has no right to make, removes nothing.
void tst_ServerProtocol::replacedPicturesLeaveTheArchive()
{
    // Each picture gets its own fill byte, so no two have the same content and each archived file
    // can be followed by its name.
    TRawClient &A = *Admin();
    const QString Dir = FServer->DataDir() + QStringLiteral("/archive/");
    const auto CheckIn = [&](int No, char Fill) {
        return Ok(A, QStringLiteral("TMethodAdmin.DocCheckIn"),
                  {No, 2, QStringLiteral("People"), QStringLiteral("PImage"), Stream(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(500, Fill)),
                   QJsonValue::Null, QStringLiteral("GeneralTable")})
            .toString();
    };
    // A picture counts as stored only if the file is on disk and the server still hands it out.
    // Either half alone would mean that the row and the file have come apart.
    const auto Stored = [&](const QString &Name) {
        const QJsonObject R = A.Call(QStringLiteral("TMethodAdmin.DocCopyOutForPreview"), {50, 2, QStringLiteral("People"), QStringLiteral("PImage"), Name});
        return QFile::exists(Dir + Name) && !R.value(QLatin1String("result")).isNull();
    };
    // The client is a parameter because the viewer attempts a change too, and the statement has to
    // be set in the session that applies it. "Was" must be the current value of the picture, or
    // the change is refused as a conflict.
    const auto SetPicture = [&](TRawClient &C, const QJsonValue &Was, const QJsonValue &Now) {
        C.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
               {LetterEnc(QStringLiteral("Pic")), UrlLetterEnc(QStringLiteral("Select AutoNo, PImage from People where AutoNo=50")), QString()});
        return Apply(C, QStringLiteral("Pic"),
                     {QJsonObject{{"op", "modify"}, {"old", QJsonObject{{"AutoNo", 50}, {"PImage", Was}}}, {"new", QJsonObject{{"PImage", Now}}}}});
    };
    SetSql(A, QStringLiteral("New"), QStringLiteral("Select * from People where AutoNo=50"));
    QCOMPARE(Apply(A, QStringLiteral("New"), {QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"AutoNo", 50}, {"Name_a", "Pic"}}}}})
                 .value(QLatin1String("result")), QJsonValue(0));
    // Earlier slots have left files in the archive, so the later counts are taken relative to this
    // one.
    const int FilesBefore = QDir(Dir).entryList(QDir::Files).size();

    const QString First = CheckIn(50, 'a');
    QCOMPARE(SetPicture(A, QJsonValue::Null, First).value(QLatin1String("result")), QJsonValue(0));
    const QString Second = CheckIn(50, 'b');
    QCOMPARE(SetPicture(A, First, Second).value(QLatin1String("result")), QJsonValue(0));
    QVERIFY(!Stored(First));
    QVERIFY(Stored(Second));
    // Two pictures were checked in and one was replaced, which leaves one more file than before.
    QCOMPARE(QDir(Dir).entryList(QDir::Files).size(), FilesBefore + 1);

    // A user without the edit right is refused by the server: nothing goes.
    auto V = Login(QStringLiteral("viewer"), QStringLiteral("v"));
    QVERIFY(V);
    // Checked in by the admin, so only the change of the record is up to the viewer. The picture
    // stays unused after the refusal and serves as the admin's replacement next.
    const QString Third = CheckIn(50, 'c');
    QVERIFY(SetPicture(*V, Second, Third).contains(QLatin1String("error")));
    QCOMPARE(Ok(*V, QStringLiteral("TMethodAdmin.DocDiscard"), {Second}), QJsonValue(false));
    QVERIFY(Stored(Second));

    // Replaced by the admin, a second time: the same holds.
    QCOMPARE(SetPicture(A, Second, Third).value(QLatin1String("result")), QJsonValue(0));
    QVERIFY(!Stored(Second));
    QVERIFY(Stored(Third));

    // A name archived for another record is left alone when replaced here.
    const QString Other = CheckIn(51, 'd');
    QCOMPARE(SetPicture(A, Third, Other).value(QLatin1String("result")), QJsonValue(0));
    QVERIFY(!Stored(Third));
    const QString Fourth = CheckIn(50, 'e');
    QCOMPARE(SetPicture(A, Other, Fourth).value(QLatin1String("result")), QJsonValue(0));
    // Only the file is checked, since this picture was archived for record 51 while Stored asks on
    // behalf of record 50.
    QVERIFY(QFile::exists(Dir + Other));

    // Cleared: the archive copy stays.
    QCOMPARE(SetPicture(A, Fourth, QJsonValue::Null).value(QLatin1String("result")), QJsonValue(0));
    QVERIFY(Stored(Fourth));
    // Of the five pictures checked in, First, Second and Third were removed when they were
    // replaced. Other belongs to another record and Fourth was only cleared, so two remain.
    QCOMPARE(QDir(Dir).entryList(QDir::Files).size(), FilesBefore + 2); // Other and Fourth
}

// The largest picture is the server's to say; a BLOB picture over it is
// refused with the sizes, like an archived one. With the default bounds a
// phone's 34 MB photo goes through the transport whole.
void tst_ServerProtocol::pictureSizeBounds()
{
    // The limit is set when the server starts, so this slot runs servers of its own. They begin
    // with new databases, which is why the People table is created again here.
    THalveroServerProcess Small(QString(), {QStringLiteral("--max-upload"), QStringLiteral("100000")});
    QVERIFY2(Small.Started(), qPrintable(Small.Error()));
    TRawClient S;
    QVERIFY(S.Connect(Small.TcpPort()));
    QVERIFY(S.Login(QStringLiteral("admin"), Small.AdminPassword()));
    QCOMPARE(S.Call(QStringLiteral("TMethodAdmin.GetDocumentLimit"), {}).value(QLatin1String("result")).toDouble(), 100000.0);
    QCOMPARE(S.Call(QStringLiteral("TMethodAdmin.CreateTableSchema"), {QStringLiteral("People"), Stream(FieldList(PeopleFields())), QJsonValue::Null, 0})
                 .value(QLatin1String("result")),
             QJsonValue(true));
    QCOMPARE(S.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
                    {LetterEnc(QStringLiteral("P")), UrlLetterEnc(QStringLiteral("Select * from People")), QString()})
                 .value(QLatin1String("result")),
             QJsonValue(true));
    // Exactly the limit is accepted and one byte more is refused. In base64 both sizes come to
    // 133336 characters, so the server has to measure the decoded bytes to tell them apart.
    for (const int Size : {100000, 100001}) {
        const QJsonObject R = Apply(S, QStringLiteral("P"),
                                    {QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"Name_a", "Big"}, {"Photo", QString::fromLatin1(QByteArray(Size, 'x').toBase64())}}}}});
        if (Size == 100000)
            QCOMPARE(R.value(QLatin1String("result")), QJsonValue(0));
        else
            QCOMPARE(R.value(QLatin1String("error")).toString(), QStringLiteral("The document is too large: 100001 bytes, at most 100000"));
    }
    // The refused row left nothing behind; only the picture of exactly 100000 bytes was stored.
    QCOMPARE(S.Call(QStringLiteral("TMethodAdmin.DCount"), {QStringLiteral("People"), QString()}).value(QLatin1String("result")).toInt(), 1);

    THalveroServerProcess Default;
    QVERIFY2(Default.Started(), qPrintable(Default.Error()));
    TRawClient D;
    QVERIFY(D.Connect(Default.TcpPort()));
    QVERIFY(D.Login(QStringLiteral("admin"), Default.AdminPassword()));
    QCOMPARE(D.Call(QStringLiteral("TMethodAdmin.GetDocumentLimit"), {}).value(QLatin1String("result")).toDouble(), double(64 << 20));
    QByteArray Photo = QByteArray("\xFF\xD8\xFF\xE0", 4);
    // The four JPEG marker bytes are part of the 34 << 20, or 35651584, bytes in total. As base64
    // that is 47535448 characters in one request, so the request limit has to leave room for more
    // than the bare picture size.
    Photo.resize(34 << 20, 'j');
    const QJsonObject R = D.Call(QStringLiteral("TMethodAdmin.DocCheckIn"),
                                 {1, 2, QStringLiteral("People"), QStringLiteral("PImage"), Stream(Photo), QJsonValue::Null, QStringLiteral("GeneralTable")});
    QVERIFY2(R.value(QLatin1String("result")).toString().endsWith(QLatin1String(".jpg")), qPrintable(R.value(QLatin1String("error")).toString()));
    // Compares the size of the file on disk, which would show a picture cut short on the way even
    // if the reply looked right.
    QCOMPARE(QFileInfo(Default.DataDir() + QStringLiteral("/archive/") + R.value(QLatin1String("result")).toString()).size(), qint64(Photo.size()));
}

void tst_ServerProtocol::valueListsAndServerProviders()
{
    TRawClient &A = *Admin();
    SetSql(A, QStringLiteral("Value_Lists"), QStringLiteral("Select * from ValueLists"));
    QCOMPARE(Apply(A, QStringLiteral("Value_Lists"), {QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"List_id", 3}, {"List_name", "Colours"}}}},
                                                      QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"List_id", 4}, {"List_name", "Unused"}}}}})
                 .value(QLatin1String("result")), QJsonValue(0));
    // List 3 is used by People.Color: refused; list 4 goes.
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DeleteVlaueLists"), {3, 2, QStringLiteral("Value_Lists")}), QJsonValue(false));
    // The message has to name the table that uses the list. People still has its Color field with
    // list 3, as tablesFromFieldLists dropped only Born.
    QVERIFY(Ok(A, QStringLiteral("TMethodAdmin.ErrorMessage")).toString().contains(QLatin1String("People")));
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DeleteVlaueLists"), {4, 2, QStringLiteral("Value_Lists")}), QJsonValue(true));
    // "General": the client sets only the statement tail.
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.SetProviderParams"), {QStringLiteral("General"), QStringLiteral(" From People where 1=2")}), QJsonValue(true));
    const QJsonObject G = A.Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("General"), QJsonObject()});
    // Six of the seven fields are left after Born was dropped, and the five system fields make 11.
    // The condition 1=2 returns no rows, so only the description is of interest.
    QCOMPARE(G.value(QLatin1String("result")).toObject().value(QLatin1String("fields")).toArray().size(), 11);
    // Parameters are bound, never pasted into the statement.
    SetSql(A, QStringLiteral("ByName"), QStringLiteral("Select * from Lists where Name_e = :name"));
    const QJsonObject Pr = A.Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("ByName"), QJsonObject{{"name", "Passport"}}});
    QCOMPARE(Pr.value(QLatin1String("result")).toObject().value(QLatin1String("rows")).toArray().size(), 1);
    // As a bound value the whole text is compared with Name_e and matches nothing. Pasted into the
    // statement, it would have made the condition true for every row.
    QCOMPARE(A.Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("ByName"), QJsonObject{{"name", "x' or '1'='1"}}})
                 .value(QLatin1String("result")).toObject().value(QLatin1String("rows")).toArray().size(), 0);
}

// A joined statement may be edited, but only Employees is written. The list texts come from the
// joins and are ignored when a client sends them. The employee is deleted at the end, so the table
// is empty again.
void tst_ServerProtocol::joinedProviderWritesItsMainTable()
{
    TRawClient &A = *Admin();
    // The employee list's kind of statement: nested LEFT JOINs as Access wants them.
    const QString Sql = QStringLiteral(
        "Select Employees.*, L2.Name_a As ReligionA, L2.Name_e As ReligionE, L4.Name_e As IdCardtypesE "
        "From ((Employees Left Join Lists As L2 On (Employees.Religion = L2.Item_Id And L2.List_Id = 2)) "
        "Left Join Lists As L4 On (Employees.Id_type = L4.Item_Id And L4.List_Id = 4))");
    SetSql(A, QStringLiteral("Emp_Listdb"), Sql);
    QCOMPARE(Apply(A, QStringLiteral("Emp_Listdb"),
                   {QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"Emp_id", 1001}, {"Name_e", "Omar"}, {"Religion", 1}, {"Id_type", 3},
                                                                      {"ReligionE", "ignored: not the statement's table"}}}}})
                 .value(QLatin1String("result")), QJsonValue(0));
    const QJsonObject R = A.Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("Emp_Listdb"), QJsonObject()});
    const QJsonObject Pkt = R.value(QLatin1String("result")).toObject();
    const QJsonArray Fields = Pkt.value(QLatin1String("fields")).toArray();
    const QJsonArray Row = Pkt.value(QLatin1String("rows")).toArray().at(0).toArray();
    // Finds a value by its column name, because Employees.* makes the positions depend on the
    // table's columns. An unknown name gives Undefined.
    auto At = [&](const char *Name) {
        for (int I = 0; I < Fields.size(); ++I)
            if (Fields[I].toObject().value(QLatin1String("name")).toString() == QLatin1String(Name))
                return Row.at(I);
        return QJsonValue(QJsonValue::Undefined);
    };
    // The insert sent another text for this column. "Muslim" comes from item 1 of list 2 through
    // the join, which shows that the sent text was dropped.
    QCOMPARE(At("ReligionE").toString(), QStringLiteral("Muslim"));
    QCOMPARE(At("IdCardtypesE").toString(), QStringLiteral("Passport"));
    QCOMPARE(At("Print_count").toInt(), 0);
    // A print counts without the edit right; the row is found by its key.
    QJsonObject Old;
    // Sends the full row back as "old", joined columns included, the way a client that edits a
    // fetched row would. The columns from Lists must not keep the server from finding the
    // employee.
    for (int I = 0; I < Fields.size(); ++I)
        Old.insert(Fields[I].toObject().value(QLatin1String("name")).toString(), Row.at(I));
    QCOMPARE(Apply(A, QStringLiteral("Emp_Listdb"), {QJsonObject{{"op", "modify"}, {"old", Old}, {"new", QJsonObject{{"Print_count", 1}}}}})
                 .value(QLatin1String("result")), QJsonValue(0));
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DLookup"), {QStringLiteral("Employees"), QStringLiteral("Print_count"), QStringLiteral("[Emp_id]=1001")}).toString(),
             QStringLiteral("1"));
    // The seeded list text must be unchanged after two applies that carried a value for it.
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DLookup"), {QStringLiteral("Lists"), QStringLiteral("Name_e"), QStringLiteral("List_Id=2 and Item_Id=1")}).toString(),
             QStringLiteral("Muslim"));
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DeleteRecord"), {QStringLiteral("Employees"), QStringLiteral("[Emp_id]=1001")}), QJsonValue(true));
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.DCount"), {QStringLiteral("Employees"), QString()}).toInt(), 0);
}

// Repeats login, counting and providers over HTTP. Nothing ties one post to the next, so the token
// from the login reply has to be placed in the body of each request.
void tst_ServerProtocol::sameOverHttp()
{
    const quint16 Port = FServer->HttpPort();
    QJsonObject R = TRawClient::HttpPost(Port, R"({"id":1,"method":"TMethodAdmin.GetVersion","params":[]})");
    QCOMPARE(R.value(QLatin1String("result")).toString(), QStringLiteral("1.0.63"));
    R = TRawClient::HttpPost(Port, QJsonDocument(QJsonObject{{"id", 2}, {"method", "TUserSecurity.Login_User"},
                                                            {"params", QJsonArray{UrlLetterEnc("admin"), UrlLetterEnc(FServer->AdminPassword())}}})
                                       .toJson(QJsonDocument::Compact));
    const QString Session = R.value(QLatin1String("session")).toString();
    QVERIFY(!Session.isEmpty());
    // The login just before does not carry over to this post: without the token the call is
    // refused.
    R = TRawClient::HttpPost(Port, R"({"id":3,"method":"TMethodAdmin.DCount","params":["Lists",""]})");
    QVERIFY(R.value(QLatin1String("error")).toString().contains(QLatin1String("session")));
    R = TRawClient::HttpPost(Port, QJsonDocument(QJsonObject{{"id", 4}, {"session", Session}, {"method", "TMethodAdmin.DCount"},
                                                            {"params", QJsonArray{"Lists", ""}}}).toJson(QJsonDocument::Compact));
    QCOMPARE(R.value(QLatin1String("result")).toInt(), 7);
    // Sessions live on the server, so the provider set over HTTP serves later posts.
    TRawClient::HttpPost(Port, QJsonDocument(QJsonObject{{"id", 5}, {"session", Session}, {"method", "TMethodAdmin.SetProviderSQLEncr"},
                                                         {"params", QJsonArray{LetterEnc("H"), UrlLetterEnc("Select * from List_Names"), ""}}}).toJson(QJsonDocument::Compact));
    R = TRawClient::HttpPost(Port, QJsonDocument(QJsonObject{{"id", 6}, {"session", Session}, {"method", "Provider.GetRecords"},
                                                            {"params", QJsonArray{"H", QJsonObject()}}}).toJson(QJsonDocument::Compact));
    QCOMPARE(R.value(QLatin1String("result")).toObject().value(QLatin1String("rows")).toArray().size(), 8);
    int Status = 0;
    TRawClient::HttpPost(Port, "{}", &Status, "/other/path");
    // An HTTP status of its own is used for a path the server does not serve. Errors in the
    // request itself come with status 200 and the "error" member, as on the TCP connection.
    QCOMPARE(Status, 404);
    R = TRawClient::HttpPost(Port, "{broken", &Status);
    QCOMPARE(Status, 200);
    QVERIFY(R.value(QLatin1String("error")).toString().contains(QLatin1String("Malformed")));
}

// The apply must be all or nothing even when the process dies in the middle. A second server opens
// the same data directory and counts the rows of list 9, which nothing else in this database uses.
void tst_ServerProtocol::killedApplyLeavesNothingHalfDone()
{
    // A server of its own, killed while it applies a large change log.
    QTemporaryDir Dir;
    int Count = -1;
    {
        // Lives in an inner block so that this server and its client are gone before another one
        // opens the same directory.
        THalveroServerProcess S(Dir.path());
        QVERIFY2(S.Started(), qPrintable(S.Error()));
        TRawClient C;
        QVERIFY(C.Connect(S.TcpPort()));
        QVERIFY(C.Call(QStringLiteral("TUserSecurity.Login_User"), {UrlLetterEnc("admin"), UrlLetterEnc(S.AdminPassword())}).value(QLatin1String("result")).toBool());
        C.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"), {LetterEnc("V"), UrlLetterEnc("Select * from ValueListsD"), ""});
        QJsonArray Rows;
        for (int I = 1; I <= 60000; ++I)
            Rows.append(QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"List_id", 9}, {"Row_ID", I}, {"Row_data", QString::number(I)}}}});
        QJsonObject Req{{"id", 1}, {"session", C.Session}, {"method", "Provider.ApplyUpdates"},
                        {"params", QJsonArray{"V", QJsonObject{{"rows", Rows}}}}};
        // Written straight to the socket because Call would wait for the reply, and the kill has
        // to come while the server is still working.
        C.Socket.write(QJsonDocument(Req).toJson(QJsonDocument::Compact) + '\n');
        C.Socket.waitForBytesWritten(5000);
        // Where the server stands after this time depends on the machine: still reading, in the
        // middle of the inserts, or done. The final check therefore allows both complete outcomes.
        QTest::qWait(150);
        S.Kill();
    }
    THalveroServerProcess S(Dir.path());
    QVERIFY2(S.Started(), qPrintable(S.Error()));
    TRawClient C;
    QVERIFY(C.Connect(S.TcpPort()));
    QVERIFY(C.Call(QStringLiteral("TUserSecurity.Login_User"), {UrlLetterEnc("admin"), UrlLetterEnc(S.AdminPassword())}).value(QLatin1String("result")).toBool());
    const QJsonObject Counted = C.Call(QStringLiteral("TMethodAdmin.DCount"), {QStringLiteral("ValueListsD"), QStringLiteral("List_id=9")});
    // Has to come before the conversion. An error reply has no result, toInt() would turn that
    // into 0, and 0 is one of the two accepted counts.
    QVERIFY2(Counted.value(QLatin1String("result")).isDouble(), qPrintable(QString::fromUtf8(QJsonDocument(Counted).toJson())));
    Count = Counted.value(QLatin1String("result")).toInt();
    // Any number in between would mean that part of the change log was stored.
    QVERIFY2(Count == 0 || Count == 60000, qPrintable(QString::number(Count)));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_ServerProtocol)
#include "tst_ServerProtocol.moc"
