// The server as an unprivileged user would attack it: every statement a call
// causes runs under that user's rights, rights come from the stored rows and
// cannot be raised, sessions end with their account, logins are throttled
// and the data folder is private.
#include "Support/RawClient.h"
#include "Support/ServerFixture.h"
#include "Server/DataPacket.h"
#include <QDate>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include "Server/Passwords.h"
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {

const QString NoRight = QStringLiteral("You have no premission to do this task");

QJsonObject Stream(const QByteArray &Data) { return {{QStringLiteral("base64"), QString::fromLatin1(Data.toBase64())}}; }

QByteArray OneFieldList()
{
    const QList<TPacketField> Defs = {{"Field_id", "i4", 0}, {"Data_type", "i2", 0}, {"Duplicate", "i2", 0},
                                      {"Field_name", "string.uni", 32}, {"FSize", "i4", 0}, {"ISIMAge", "boolean", 0},
                                      {"Design_order", "i4", 0}, {"AllowNull", "boolean", 0}, {"ISList", "boolean", 0},
                                      {"List_ID", "i2", 0}, {"IsParentF", "boolean", 0}, {"ISColor", "boolean", 0}};
    return WritePacket(Defs, {{1, 0, 1, QStringLiteral("Name"), 50, false, 1, true, false, 0, false, false}});
}

QString Err(const QJsonObject &R) { return R.value(QLatin1String("error")).toString(); }

constexpr int NoDate = 9999; // a row of reprintBeforeExpiryRule without an expiry date

} // namespace

class tst_ServerSecurity : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void statementsSeeOnlyWhatTheUserMay_data();
    void statementsSeeOnlyWhatTheUserMay();
    void logReadByAProviderKeepsToTheView();
    void clockValuesAreCheckedOnEveryPath();
    void printCountNeedsTheEditRight();
    void negativePrintCountIsRefused();
    void reprintBeforeExpiryRule_data();
    void reprintBeforeExpiryRule();
    void cardCountAndLogAreOneTransaction();
    void userRowsAreJudgedByTheStoredRow_data();
    void userRowsAreJudgedByTheStoredRow();
    void nobodyGrantsRightsItDoesNotHold();
    void reservedNamesAndQualifiedTables();
    void sessionEndsWithItsAccount_data();
    void sessionEndsWithItsAccount();
    void settingsRowsAndTheLog();
    void applicationPictures();
    void limitsOfOneSession();
    void loginIsThrottledLoggedAndEvenlyTimed();
    void dataFolderIsPrivate();
    void reprintPasswordIsNoOracle();
    void accountIdIsNeverGivenAgain();
    void valueListsNeedARight();

private:
    std::unique_ptr<TRawClient> Login(const QString &User, const QString &Pass, QString *Error = nullptr);
    QJsonValue Ok(TRawClient &C, const QString &Method, const QJsonArray &Params = {});
    QJsonObject Apply(TRawClient &C, const QString &Provider, const QString &Sql, const QJsonArray &Rows);
    int AddAccount(int Id, int Parent, const QString &Name, int Features, int OpTable);
    QString Sql(const QString &Query);

    std::unique_ptr<THalveroServerProcess> FServer;
    std::unique_ptr<TRawClient> FAdmin;
};

void tst_ServerSecurity::initTestCase()
{
    FServer = std::make_unique<THalveroServerProcess>(
        QString(), QStringList{QStringLiteral("--statement-timeout"), QStringLiteral("1"), QStringLiteral("--max-reply"),
                               QStringLiteral("65536"), QStringLiteral("--max-upload"), QStringLiteral("65536")});
    QVERIFY2(FServer->Started(), qPrintable(FServer->Error()));
    FAdmin = Login(QStringLiteral("admin"), FServer->AdminPassword());
    QVERIFY(FAdmin);
    // A group without rights; its members hold one right each.
    QCOMPARE(AddAccount(10, 0, QStringLiteral("Staff"), 0, 0), 10);
    struct TMember { int Id; const char *Name; int Features, OpTable; };
    for (const TMember &M : {TMember{11, "plain", 0, 0}, TMember{12, "grouper", 1, 0}, TMember{13, "groupdel", 2, 0},
                             TMember{14, "useradder", 4, 0}, TMember{15, "editor", 0, 8 | 16 | 32},
                             TMember{16, "permuser", 16, 0}, TMember{17, "victim", 0, 0}})
        QCOMPARE(AddAccount(M.Id, 10, QString::fromLatin1(M.Name), M.Features, M.OpTable), M.Id);
}

std::unique_ptr<TRawClient> tst_ServerSecurity::Login(const QString &User, const QString &Pass, QString *Error)
{
    auto C = std::make_unique<TRawClient>();
    if (!C->Connect(FServer->TcpPort()))
        return nullptr;
    const QJsonObject R = C->Call(QStringLiteral("TUserSecurity.Login_User"), {UrlLetterEnc(User), UrlLetterEnc(Pass)});
    if (R.value(QLatin1String("result")).toBool() != true || C->Session.isEmpty()) {
        if (Error)
            *Error = C->Call(QStringLiteral("TMethodAdmin.ErrorMessage")).value(QLatin1String("result")).toString();
        return nullptr;
    }
    return C;
}

QJsonValue tst_ServerSecurity::Ok(TRawClient &C, const QString &Method, const QJsonArray &Params)
{
    const QJsonObject R = C.Call(Method, Params);
    return R.contains(QLatin1String("error")) ? QJsonValue(QJsonValue::Undefined) : R.value(QLatin1String("result"));
}

QJsonObject tst_ServerSecurity::Apply(TRawClient &C, const QString &Provider, const QString &Sql, const QJsonArray &Rows)
{
    C.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"), {LetterEnc(Provider), UrlLetterEnc(Sql), QString()});
    return C.Call(QStringLiteral("Provider.ApplyUpdates"), {Provider, QJsonObject{{QStringLiteral("rows"), Rows}}});
}

// An account made by the administrator; every user's password is "pw".
int tst_ServerSecurity::AddAccount(int Id, int Parent, const QString &Name, int Features, int OpTable)
{
    QJsonObject New{{"User_ID", Id}, {"Parent_id", Parent}, {"User_name", Name}, {"Features", Features}, {"Op_Table", OpTable}};
    if (Parent > 0)
        New.insert(QStringLiteral("User_pass"), LetterEnc(QStringLiteral("pw")));
    const QJsonObject R = Apply(*FAdmin, QStringLiteral("AddAccount"), QStringLiteral("Select * From secUsers Where User_ID=0"),
                                {QJsonObject{{"op", "insert"}, {"new", New}}});
    if (R.value(QLatin1String("result")) != QJsonValue(0))
        qWarning("AddAccount %s: %s", qPrintable(Name), qPrintable(Err(R)));
    return R.value(QLatin1String("result")) == QJsonValue(0) ? Id : 0;
}

// What the database file holds, read past the server.
QString tst_ServerSecurity::Sql(const QString &Query)
{
    QProcess P;
    P.start(QStringLiteral("sqlite3"), {FServer->DataDir() + QStringLiteral("/halvero.db"), Query});
    if (!P.waitForFinished(10000))
        return QStringLiteral("<sqlite3 failed>");
    return QString::fromUtf8(P.readAllStandardOutput()).trimmed();
}

void tst_ServerSecurity::statementsSeeOnlyWhatTheUserMay_data()
{
    // The editor may add, change and delete data; it may not see passwords
    // nor other users' log rows. Check: a count over the file that must be 0.
    QTest::addColumn<QString>("Method");
    QTest::addColumn<QString>("Table");
    QTest::addColumn<QString>("Text");
    QTest::addColumn<QString>("Leak");
    QTest::addColumn<bool>("Runs"); // the statement runs (seeing no hash) or is refused
    QTest::newRow("hash copied by an update")
        << "Exec" << "" << "UPDATE Lists SET Name_e=(SELECT User_pass FROM secUsers WHERE User_ID=2) WHERE List_Id=2 AND Item_Id=1"
        << "select count(*) from Lists where Name_e like 'pbkdf2%' or (List_Id=2 and Item_Id=1 and Name_e is not null)" << true;
    QTest::newRow("log rows copied by an insert")
        << "Exec" << "" << "INSERT INTO Lists (List_Id, Item_Id, Name_e) SELECT 90, Log_ID, User_id FROM secLog"
        << "select count(*) from Lists where List_Id=90 and Name_e<>'15'" << false;
    QTest::newRow("qualified log table")
        << "Exec" << "" << "INSERT INTO Lists (List_Id, Item_Id, Name_e) SELECT 91, Log_ID, User_id FROM main.secLog"
        << "select count(*) from Lists where List_Id=91 and Name_e<>'15'" << false;
    QTest::newRow("log table under the view's name")
        << "Exec" << "" << "INSERT INTO Lists (List_Id, Item_Id, Name_e) WITH secLog AS (SELECT * FROM main.secLog) SELECT 92, Log_ID, User_id FROM secLog"
        << "select count(*) from Lists where List_Id=92 and Name_e<>'15'" << false;
    QTest::newRow("delete condition as an oracle")
        << "DeleteRecord" << "Lists"
        << "List_Id=2 AND EXISTS (SELECT 1 FROM secUsers WHERE User_ID=2 AND User_pass LIKE 'pbkdf2%')"
        << "select 2-count(*) from Lists where List_Id=2" << true;
}

void tst_ServerSecurity::statementsSeeOnlyWhatTheUserMay()
{
    QFETCH(QString, Method);
    QFETCH(QString, Table);
    QFETCH(QString, Text);
    QFETCH(QString, Leak);
    QFETCH(bool, Runs);
    auto E = Login(QStringLiteral("editor"), QStringLiteral("pw"));
    QVERIFY(E);
    const QJsonObject R = Method == QLatin1String("Exec")
                              ? E->Call(QStringLiteral("TMethodAdmin.Exec"), {UrlLetterEnc(Text)})
                              : E->Call(QStringLiteral("TMethodAdmin.") + Method, {Table, Text});
    QVERIFY2(!R.contains(QLatin1String("error")), qPrintable(Err(R)));
    QCOMPARE(R.value(QLatin1String("result")).toBool(), Runs);
    QCOMPARE(Sql(Leak), QStringLiteral("0"));
}

void tst_ServerSecurity::logReadByAProviderKeepsToTheView()
{
    // The administrator's rows (its account changes) are in the log; the
    // editor may not view the log, so a provider sees none of them, however
    // the statement names the table.
    auto Count = [&](TRawClient &C, const QString &Sql) {
        C.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"), {LetterEnc(QStringLiteral("L")), UrlLetterEnc(Sql), QString()});
        const QJsonObject R = C.Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("L"), QJsonObject()});
        return R.contains(QLatin1String("error")) ? -1
                                                   : R.value(QLatin1String("result")).toObject().value(QLatin1String("rows")).toArray().at(0).toArray().at(0).toInt();
    };
    const QString Plain = QStringLiteral("SELECT COUNT(*) AS N FROM secLog WHERE User_id=2");
    QVERIFY(Count(*FAdmin, Plain) > 0);
    auto E = Login(QStringLiteral("editor"), QStringLiteral("pw"));
    QVERIFY(E);
    QCOMPARE(Count(*E, Plain), 0);
    for (const char *Sql : {"WITH secLog AS (SELECT * FROM main.secLog) SELECT COUNT(*) AS N FROM secLog WHERE User_id=2",
                            "WITH \"SECLOG\"(User_id) AS (SELECT User_id FROM main.secLog) SELECT COUNT(*) AS N FROM SECLOG WHERE User_id=2",
                            "SELECT (WITH secLog AS (SELECT * FROM main.secLog) SELECT COUNT(*) FROM secLog WHERE User_id=2) AS N"})
        QVERIFY2(Count(*E, QString::fromLatin1(Sql)) <= 0, Sql);
}

void tst_ServerSecurity::clockValuesAreCheckedOnEveryPath()
{
    // A user who may set up clocks still gets only clocks the pollers know.
    QCOMPARE(AddAccount(18, 10, QStringLiteral("clocker"), 0, 1), 18);
    auto U = Login(QStringLiteral("clocker"), QStringLiteral("pw"));
    QVERIFY(U);
    const QJsonObject R = Apply(*U, QStringLiteral("C"), QStringLiteral("Select * from Clocks"),
                                {QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"Clock_ID", 7}, {"Clock_Type", 1}, {"Connection_Type", 0}}}}});
    QVERIFY2(R.value(QLatin1String("result")) == QJsonValue(0), qPrintable(Err(R)));
    for (const char *Sql : {"INSERT INTO Clocks (Clock_ID, Clock_Type, Connection_Type) VALUES (5000, 77, 9)",
                            "UPDATE Clocks SET Clock_ID=0, Clock_Type=77 WHERE Clock_ID=7"}) {
        QCOMPARE(Ok(*U, QStringLiteral("TMethodAdmin.Exec"), {UrlLetterEnc(QString::fromLatin1(Sql))}), QJsonValue(false));
        QCOMPARE(Ok(*FAdmin, QStringLiteral("TMethodAdmin.Exec"), {UrlLetterEnc(QString::fromLatin1(Sql))}), QJsonValue(false));
    }
    QCOMPARE(Sql(QStringLiteral("select group_concat(Clock_ID||'/'||Clock_Type) from Clocks")), QStringLiteral("7/1"));
    QCOMPARE(Ok(*U, QStringLiteral("TMethodAdmin.Exec"), {UrlLetterEnc(QStringLiteral("DELETE FROM Clocks WHERE Clock_ID=7"))}), QJsonValue(true));
    QCOMPARE(Sql(QStringLiteral("select count(*) from Clocks")), QStringLiteral("0"));
}

// Cards are counted by the server's print methods; writing the count through
// a provider is an edit like any other, so nobody without the edit right can
// set it back and pass the limit on prints.
void tst_ServerSecurity::printCountNeedsTheEditRight()
{
    QCOMPARE(Sql(QStringLiteral("INSERT INTO Employees (Emp_id, Print_count) VALUES (901, 3); select Print_count from Employees where Emp_id=901")),
             QStringLiteral("3"));
    QCOMPARE(AddAccount(19, 10, QStringLiteral("printer"), 0, 0), 19);
    auto U = Login(QStringLiteral("printer"), QStringLiteral("pw"));
    QVERIFY(U);
    const QJsonArray Reset{QJsonObject{{"op", "modify"},
                                       {"old", QJsonObject{{"Emp_id", 901}, {"Print_count", 3}}},
                                       {"new", QJsonObject{{"Print_count", 0}}}}};
    QCOMPARE(Err(Apply(*U, QStringLiteral("E"), QStringLiteral("Select Emp_id, Print_count from Employees"), Reset)), NoRight);
    QCOMPARE(Sql(QStringLiteral("select Print_count from Employees where Emp_id=901")), QStringLiteral("3"));
    // The administrator, who may edit records, still corrects it.
    const QJsonObject R = Apply(*FAdmin, QStringLiteral("E"), QStringLiteral("Select Emp_id, Print_count from Employees"), Reset);
    QVERIFY2(R.value(QLatin1String("result")) == QJsonValue(0), qPrintable(Err(R)));
    QCOMPARE(Sql(QStringLiteral("select Print_count from Employees where Emp_id=901")), QStringLiteral("0"));
}

// A negative print count would let that many prints pass the limit without
// the password: no write stores one, whoever sends it and however it is
// written; a count of 0 or more still goes in.
void tst_ServerSecurity::negativePrintCountIsRefused()
{
    QCOMPARE(AddAccount(25, 10, QStringLiteral("adder"), 0, (1 << 3) | (1 << 5)), 25);
    QVERIFY(Ok(*FAdmin, QStringLiteral("TMethodAdmin.CreateTableSchema"),
               {QStringLiteral("Tokens"), Stream(OneFieldList()), QJsonValue::Null, 0})
                .toBool());
    auto U = Login(QStringLiteral("adder"), QStringLiteral("pw"));
    QVERIFY(U);
    const QString Rows = QStringLiteral("select count(*) from Tokens");
    const QString Emps = QStringLiteral("select count(*) from Employees");
    const QString BadgesSql = QStringLiteral("Select AutoNo, Name, Print_count from Tokens");
    const QString EmpSql = QStringLiteral("Select Emp_id, Print_count from Employees");
    auto Insert = [](const char *Key, double No, const QJsonValue &Count) {
        return QJsonArray{QJsonObject{{"op", "insert"}, {"new", QJsonObject{{Key, No}, {"Print_count", Count}}}}};
    };
    for (const QJsonValue &Bad : {QJsonValue(-1000), QJsonValue(-1), QJsonValue(QStringLiteral(" -5")), QJsonValue(-0.5)}) {
        const QByteArray Which = QJsonDocument(QJsonArray{Bad}).toJson(QJsonDocument::Compact);
        const QString RowsBefore = Sql(Rows), EmpsBefore = Sql(Emps);
        // Twice each: a refusal leaves nothing behind that lets the next one in.
        for (int Try = 0; Try < 2; ++Try) {
            QVERIFY2(Err(Apply(*U, QStringLiteral("B"), BadgesSql, Insert("AutoNo", 0, Bad))).contains(QLatin1String("Print_count")),
                     Which);
            QVERIFY2(Err(Apply(*U, QStringLiteral("E"), EmpSql, Insert("Emp_id", 970, Bad))).contains(QLatin1String("Print_count")),
                     Which);
        }
        QCOMPARE(Sql(Rows), RowsBefore);
        QCOMPARE(Sql(Emps), EmpsBefore);
    }
    // A card stored with a count, then edited to a negative one by a user who
    // may edit records (the administrator too): refused, the count stays.
    QJsonObject R = Apply(*U, QStringLiteral("B"), BadgesSql, Insert("AutoNo", 0, 0));
    QVERIFY2(R.value(QLatin1String("result")) == QJsonValue(0), qPrintable(Err(R)));
    const QString No = Sql(QStringLiteral("select max(AutoNo) from Tokens"));
    const QString Count = QStringLiteral("select Print_count from Tokens where AutoNo=%1").arg(No);
    QCOMPARE(Sql(Count), QStringLiteral("0"));
    for (TRawClient *Who : {U.get(), FAdmin.get()}) {
        const QJsonArray Edit{QJsonObject{{"op", "modify"},
                                          {"old", QJsonObject{{"AutoNo", No.toDouble()}, {"Print_count", 0}}},
                                          {"new", QJsonObject{{"Print_count", -1000}}}}};
        QVERIFY(Err(Apply(*Who, QStringLiteral("B"), BadgesSql, Edit)).contains(QLatin1String("Print_count")));
        QCOMPARE(Sql(Count), QStringLiteral("0"));
        // A statement run through Exec is held to the same rule.
        const QString Set = QStringLiteral("UPDATE Tokens SET Print_count=Print_count-1000 WHERE AutoNo=%1").arg(No);
        QCOMPARE(Ok(*Who, QStringLiteral("TMethodAdmin.Exec"), {UrlLetterEnc(Set)}), QJsonValue(false));
        QCOMPARE(Sql(Count), QStringLiteral("0"));
    }
    // Exec still changes a count that stays at 0 or more.
    QCOMPARE(Ok(*U, QStringLiteral("TMethodAdmin.Exec"),
                {UrlLetterEnc(QStringLiteral("UPDATE Tokens SET Print_count=4 WHERE AutoNo=%1").arg(No))}),
             QJsonValue(true));
    QCOMPARE(Sql(Count), QStringLiteral("4"));
    R = Apply(*U, QStringLiteral("E"), EmpSql, Insert("Emp_id", 971, 2));
    QVERIFY2(R.value(QLatin1String("result")) == QJsonValue(0), qPrintable(Err(R)));
    QCOMPARE(Sql(QStringLiteral("select Print_count from Employees where Emp_id=971")), QStringLiteral("2"));
}

// The employee card (table id 0) and a record's card go through one reprint
// test: only a reprint before the card expires needs the print right.
void tst_ServerSecurity::reprintBeforeExpiryRule_data()
{
    QTest::addColumn<bool>("PrintRight");
    QTest::addColumn<int>("Count");     // -1: empty
    QTest::addColumn<int>("ExpiresIn"); // days from today; NoDate: empty
    QTest::addColumn<int>("Verdict");
    QTest::newRow("first print, no print right") << false << 0 << 30 << 0;
    QTest::newRow("empty count, no print right") << false << -1 << 30 << 0;
    QTest::newRow("expires today, no print right") << false << 2 << 0 << 0;
    QTest::newRow("expired reprint, no print right") << false << 2 << -1 << 0;
    QTest::newRow("no expiry date, no print right") << false << 2 << NoDate << 0;
    QTest::newRow("reprint before expiry, no print right") << false << 2 << 1 << 2;
    QTest::newRow("reprint before expiry, print right") << true << 2 << 30 << 0;
    QTest::newRow("empty count, print right") << true << -1 << NoDate << 0;
}

void tst_ServerSecurity::reprintBeforeExpiryRule()
{
    QFETCH(bool, PrintRight);
    QFETCH(int, Count);
    QFETCH(int, ExpiresIn);
    QFETCH(int, Verdict);
    static int TableId = 0;
    if (!TableId) {
        QCOMPARE(AddAccount(21, 10, QStringLiteral("carder"), 0, 1 << 6), 21);
        QCOMPARE(AddAccount(22, 10, QStringLiteral("clerk"), 0, 8 | 32), 22);
        QVERIFY(Ok(*FAdmin, QStringLiteral("TMethodAdmin.CreateTableSchema"),
                   {QStringLiteral("Passes"), Stream(OneFieldList()), QJsonValue::Null, 0})
                    .toBool());
        TableId = Sql(QStringLiteral("select Table_id from Table_List where Table_Name='Passes'")).toInt();
        QVERIFY(TableId > 0);
    }
    static int Next = 930;
    const int Id = ++Next;
    const QDate E = QDate::currentDate().addDays(ExpiresIn);
    const QString Printed = Count < 0 ? QStringLiteral("NULL") : QString::number(Count);
    // Employees keep dates as yyyymmdd numbers, user tables as date texts.
    const bool NoExpiry = ExpiresIn == NoDate;
    Sql(QStringLiteral("INSERT INTO Employees (Emp_id, Print_count, Exp_date) VALUES (%1, %2, %3)")
            .arg(Id)
            .arg(Printed, NoExpiry ? QStringLiteral("NULL") : QString::number(E.year() * 10000 + E.month() * 100 + E.day())));
    Sql(QStringLiteral("INSERT INTO Passes (AutoNo, Name, Print_count, Exp_date) VALUES (%1, 'x', %2, %3)")
            .arg(Id)
            .arg(Printed, NoExpiry ? QStringLiteral("NULL") : E.toString(QStringLiteral("''yyyy-MM-dd''"))));
    const QString Before = Count < 0 ? QStringLiteral("empty") : QString::number(Count);
    const int After = qMax(Count, 0) + (Verdict == 0 ? 1 : 0);
    auto U = Login(PrintRight ? QStringLiteral("carder") : QStringLiteral("clerk"), QStringLiteral("pw"));
    QVERIFY(U);
    for (const auto &[Table, CountNow, Log] :
         {std::tuple{0, QStringLiteral("select ifnull(Print_count, 'empty') from Employees where Emp_id=%1").arg(Id),
                     QStringLiteral("select count(*) from secLog where OP_Remarks='Employee Printed' and Auto_No=%1").arg(Id)},
          std::tuple{TableId, QStringLiteral("select ifnull(Print_count, 'empty') from Passes where AutoNo=%1").arg(Id),
                     QStringLiteral("select count(*) from secLog where OP_Remarks='Passes' and Auto_No=%1").arg(Id)}}) {
        const QByteArray Kind = Table ? "record card" : "employee card";
        QCOMPARE(Sql(CountNow), Before);
        // Asked before the preview: nothing counted.
        QJsonObject R = U->Call(QStringLiteral("TMethodAdmin.CountCardPrint"), {Table, double(Id), QString(), false});
        QVERIFY2(R.value(QLatin1String("result")).toInt(-1) == Verdict, Kind);
        QCOMPARE(Sql(CountNow), Before);
        // Sent to the printer: counted and logged together, or neither.
        R = U->Call(QStringLiteral("TMethodAdmin.CountCardPrint"), {Table, double(Id), QString(), true});
        QVERIFY2(R.value(QLatin1String("result")).toInt(-1) == Verdict, Kind);
        QCOMPARE(R.value(QLatin1String("out")).toArray().at(0).toInt(), After);
        QCOMPARE(Sql(CountNow), Verdict == 0 ? QString::number(After) : Before);
        QCOMPARE(Sql(Log), Verdict == 0 ? QStringLiteral("1") : QStringLiteral("0"));
        // Once printed, a card that has not expired is a reprint: the user
        // without the right is refused it, and nothing more is written.
        if (Verdict == 0 && !PrintRight) {
            const bool Reprint = ExpiresIn > 0 && !NoExpiry;
            R = U->Call(QStringLiteral("TMethodAdmin.CountCardPrint"), {Table, double(Id), QString(), true});
            QVERIFY2(R.value(QLatin1String("result")).toInt(-1) == (Reprint ? 2 : 0), Kind);
            QCOMPARE(Sql(CountNow), QString::number(After + (Reprint ? 0 : 1)));
            QCOMPARE(Sql(Log), Reprint ? QStringLiteral("1") : QStringLiteral("2"));
        }
    }
    // An employee that does not exist is an error, not a print.
    QVERIFY(!Err(U->Call(QStringLiteral("TMethodAdmin.CountCardPrint"), {0, 99999.0, QString(), true})).isEmpty());
}

// A count whose log row cannot be written is not made: both kinds of card.
void tst_ServerSecurity::cardCountAndLogAreOneTransaction()
{
    Sql(QStringLiteral("INSERT INTO Employees (Emp_id, Print_count) VALUES (950, 4)"));
    QVERIFY(Ok(*FAdmin, QStringLiteral("TMethodAdmin.CreateTableSchema"),
               {QStringLiteral("Cards"), Stream(OneFieldList()), QJsonValue::Null, 0})
                .toBool());
    Sql(QStringLiteral("INSERT INTO Cards (AutoNo, Name, Print_count) VALUES (1, 'x', 4)"));
    const QString TableId = Sql(QStringLiteral("select Table_id from Table_List where Table_Name='Cards'"));
    QVERIFY(TableId.toInt() > 0);
    Sql(QStringLiteral("CREATE TRIGGER log_full BEFORE INSERT ON secLog BEGIN SELECT RAISE(ABORT, 'log full'); END"));
    for (const auto &[Table, Key, Count] : {std::tuple{0, 950, QStringLiteral("select Print_count from Employees where Emp_id=950")},
                                            std::tuple{TableId.toInt(), 1, QStringLiteral("select Print_count from Cards where AutoNo=1")}}) {
        const QJsonObject R = FAdmin->Call(QStringLiteral("TMethodAdmin.CountCardPrint"), {Table, double(Key), QString(), true});
        QVERIFY2(Err(R).contains(QLatin1String("log full")), qPrintable(QJsonDocument(R).toJson()));
        QCOMPARE(Sql(Count), QStringLiteral("4"));
    }
    Sql(QStringLiteral("DROP TRIGGER log_full"));
    const QJsonObject R = FAdmin->Call(QStringLiteral("TMethodAdmin.CountCardPrint"), {0, 950.0, QString(), true});
    QCOMPARE(R.value(QLatin1String("result")).toInt(-1), 0);
    QCOMPARE(Sql(QStringLiteral("select Print_count from Employees where Emp_id=950")), QStringLiteral("5"));
}

void tst_ServerSecurity::userRowsAreJudgedByTheStoredRow_data()
{
    // Old values that leave out Parent_id (or lie about it) must not make a
    // user row look like a group row.
    QTest::addColumn<QString>("Who");
    QTest::addColumn<QString>("Op");
    QTest::addColumn<QJsonObject>("Old");
    QTest::addColumn<QJsonObject>("New");
    const QJsonObject AdminOld{{"User_ID", 2}, {"User_name", "admin"}};
    const QJsonObject NewPass{{"User_pass", LetterEnc(QStringLiteral("pwned"))}};
    QTest::newRow("group editor resets a password") << "grouper" << "modify" << AdminOld << NewPass;
    QTest::newRow("group editor claims a group row") << "grouper" << "modify"
                                                     << QJsonObject{{"User_ID", 2}, {"User_name", "admin"}, {"Parent_id", 0}} << NewPass;
    QTest::newRow("group deleter deletes a user") << "groupdel" << "delete" << QJsonObject{{"User_ID", 17}, {"User_name", "victim"}} << QJsonObject();
    QTest::newRow("user editor resets the admin's password") << "useradder" << "modify"
                                                              << QJsonObject{{"User_ID", 2}, {"User_name", "admin"}, {"Parent_id", 1}} << NewPass;
    QTest::newRow("user editor turns a user into a group") << "useradder" << "modify"
                                                            << QJsonObject{{"User_ID", 17}, {"Parent_id", 10}} << QJsonObject{{"Parent_id", 0}};
}

void tst_ServerSecurity::userRowsAreJudgedByTheStoredRow()
{
    QFETCH(QString, Who);
    QFETCH(QString, Op);
    QFETCH(QJsonObject, Old);
    QFETCH(QJsonObject, New);
    auto U = Login(Who, QStringLiteral("pw"));
    QVERIFY(U);
    QJsonObject Row{{"op", Op}, {"old", Old}};
    if (!New.isEmpty())
        Row.insert(QStringLiteral("new"), New);
    const QJsonObject R = Apply(*U, QStringLiteral("TUserDetails"), QStringLiteral("Select * From secUsers Where User_ID=0"), {Row});
    QCOMPARE(Err(R), NoRight);
    QVERIFY(Login(QStringLiteral("admin"), FServer->AdminPassword()));
    QVERIFY(Login(QStringLiteral("victim"), QStringLiteral("pw")));
    QCOMPARE(Sql(QStringLiteral("select Parent_id from secUsers where User_ID=17")), QStringLiteral("10"));
}

void tst_ServerSecurity::nobodyGrantsRightsItDoesNotHold()
{
    const QString Users = QStringLiteral("Select * From secUsers Where User_ID=0");
    auto Adder = Login(QStringLiteral("useradder"), QStringLiteral("pw"));
    QVERIFY(Adder);
    // A member of the administrators' group with its rights: more than the adder holds.
    QJsonObject R = Apply(*Adder, QStringLiteral("U"), Users,
                          {QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"User_ID", 30}, {"Parent_id", 1}, {"User_name", "boss"},
                                                                             {"User_pass", LetterEnc("b")}, {"Features", 63}, {"Op_Table", 255}}}}});
    QCOMPARE(Err(R), NoRight);
    // Within its own rights the adder may add a user to its own group.
    R = Apply(*Adder, QStringLiteral("U"), Users,
              {QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"User_ID", 31}, {"Parent_id", 10}, {"User_name", "helper"},
                                                                 {"User_pass", LetterEnc("h")}, {"Features", 0}, {"Op_Table", 0}}}}});
    QVERIFY2(R.value(QLatin1String("result")) == QJsonValue(0), qPrintable(Err(R)));

    // "Edit permissions" alone: no right it lacks goes to itself or anyone else.
    auto Perm = Login(QStringLiteral("permuser"), QStringLiteral("pw"));
    QVERIFY(Perm);
    R = Apply(*Perm, QStringLiteral("U"), Users,
              {QJsonObject{{"op", "modify"}, {"old", QJsonObject{{"User_ID", 16}, {"Parent_id", 10}}}, {"new", QJsonObject{{"Op_Table", 255}}}}});
    QCOMPARE(Err(R), NoRight);
    R = Apply(*Perm, QStringLiteral("U"), Users,
              {QJsonObject{{"op", "modify"}, {"old", QJsonObject{{"User_ID", 11}, {"Parent_id", 10}}}, {"new", QJsonObject{{"Features", 63}}}}});
    QCOMPARE(Err(R), NoRight);
    // Nor takes over an account that holds more than it does.
    R = Apply(*Perm, QStringLiteral("U"), Users,
              {QJsonObject{{"op", "modify"}, {"old", QJsonObject{{"User_ID", 2}, {"Parent_id", 1}}}, {"new", QJsonObject{{"User_pass", LetterEnc("x")}}}}});
    QCOMPARE(Err(R), NoRight);
    QCOMPARE(Ok(*Perm, QStringLiteral("TUserSecurity.OverrideChildrenPremissions"), {10, 63, 255}), QJsonValue(false));
    // What it holds it may give.
    R = Apply(*Perm, QStringLiteral("U"), Users,
              {QJsonObject{{"op", "modify"}, {"old", QJsonObject{{"User_ID", 31}, {"Parent_id", 10}}}, {"new", QJsonObject{{"Features", 16}}}}});
    QVERIFY2(R.value(QLatin1String("result")) == QJsonValue(0), qPrintable(Err(R)));
    QCOMPARE(Sql(QStringLiteral("select group_concat(Features||'/'||Op_Table) from secUsers where User_ID in (2, 11, 16, 31)")),
             QStringLiteral("63/255,0/0,16/0,16/0"));
    QCOMPARE(Sql(QStringLiteral("select count(*) from secUsers where User_ID=30 or Features>63")), QStringLiteral("0"));
}

void tst_ServerSecurity::reservedNamesAndQualifiedTables()
{
    for (const char *Name : {"main", "TEMP", "sqlite_stat9", "Select", "secLog", "settings", "Doc_Archive"}) {
        QCOMPARE(Ok(*FAdmin, QStringLiteral("TMethodAdmin.CreateTableSchema"), {QString::fromLatin1(Name), Stream(OneFieldList()), QJsonValue::Null, 0}),
                 QJsonValue(false));
        QCOMPARE(Sql(QStringLiteral("select count(*) from sqlite_master where name='%1' and type='table' and name not in ('secLog','Settings','Doc_Archive')")
                         .arg(QString::fromLatin1(Name))), QStringLiteral("0"));
    }
    // A database made before the names were reserved may hold such a table;
    // a write still reaches only the table the statement names.
    QCOMPARE(Sql(QStringLiteral("create table main (x); select count(*) from main")), QStringLiteral("0"));
    auto E = Login(QStringLiteral("editor"), QStringLiteral("pw"));
    QVERIFY(E);
    QCOMPARE(Ok(*E, QStringLiteral("TMethodAdmin.Exec"), {UrlLetterEnc(QStringLiteral("UPDATE main.secUsers SET Op_Table=255 WHERE User_ID=15"))}),
             QJsonValue(false));
    QCOMPARE(Ok(*E, QStringLiteral("TMethodAdmin.Exec"), {UrlLetterEnc(QStringLiteral("UPDATE [main].secUsers SET Features=63"))}), QJsonValue(false));
    QCOMPARE(Ok(*E, QStringLiteral("TMethodAdmin.DeleteRecord"), {QStringLiteral("main"), QStringLiteral("1=1")}), QJsonValue(false));
    QCOMPARE(Sql(QStringLiteral("select Features||'/'||Op_Table from secUsers where User_ID=15")), QStringLiteral("0/56"));
}

void tst_ServerSecurity::sessionEndsWithItsAccount_data()
{
    QTest::addColumn<QString>("Change"); // what the administrator does to the account
    QTest::addColumn<QString>("Again");  // the password that logs in again, if any
    QTest::newRow("deleted") << "delete" << "";
    QTest::newRow("expired") << "Expired=1" << "";
    QTest::newRow("password changed") << "User_pass" << "new";
    QTest::newRow("rights changed") << "Op_Table=8" << "pw";
}

void tst_ServerSecurity::sessionEndsWithItsAccount()
{
    QFETCH(QString, Change);
    QFETCH(QString, Again);
    static int Next = 40;
    const int Id = Next++;
    const QString Name = QStringLiteral("passing%1").arg(Id);
    QCOMPARE(AddAccount(Id, 10, Name, 0, 0), Id);
    auto U = Login(Name, QStringLiteral("pw"));
    QVERIFY(U);
    QVERIFY(Ok(*U, QStringLiteral("TMethodAdmin.DCount"), {QStringLiteral("Lists"), QString()}).toInt() >= 7);
    const QJsonObject Old{{"User_ID", Id}, {"Parent_id", 10}};
    QJsonObject Row{{"op", "modify"}, {"old", Old}};
    if (Change == QLatin1String("delete"))
        Row = QJsonObject{{"op", "delete"}, {"old", Old}};
    else if (Change == QLatin1String("User_pass"))
        Row.insert(QStringLiteral("new"), QJsonObject{{"User_pass", LetterEnc(QStringLiteral("new"))}});
    else
        Row.insert(QStringLiteral("new"), QJsonObject{{Change.section(u'=', 0, 0), Change.section(u'=', 1).toInt()}});
    const QJsonObject R = Apply(*FAdmin, QStringLiteral("Acc"), QStringLiteral("Select * From secUsers Where User_ID=0"), {Row});
    QVERIFY2(R.value(QLatin1String("result")) == QJsonValue(0), qPrintable(Err(R)));
    // A client that still sends the ended session's token logs in afresh.
    TRawClient Again2;
    QVERIFY(Again2.Connect(FServer->TcpPort()));
    Again2.Session = U->Session;
    const QJsonObject L = Again2.Call(QStringLiteral("TUserSecurity.Login_User"),
                                      {UrlLetterEnc(Name), UrlLetterEnc(Again.isEmpty() ? QStringLiteral("pw") : Again)});
    QCOMPARE(L.value(QLatin1String("result")).toBool(), !Again.isEmpty());
    for (const char *M : {"TMethodAdmin.DCount", "TMethodAdmin.DocCheckIn"}) {
        const QJsonArray P = QString::fromLatin1(M).endsWith(QLatin1String("DCount"))
                                 ? QJsonArray{QStringLiteral("Lists"), QString()}
                                 : QJsonArray{1, 1, "T", "F", Stream("GIF89a"), QJsonValue::Null, "GeneralTable"};
        QVERIFY2(Err(U->Call(QString::fromLatin1(M), P)).contains(QLatin1String("session")), M);
    }

}

void tst_ServerSecurity::settingsRowsAndTheLog()
{
    const QString Settings = QStringLiteral("Select * from Settings");
    QVERIFY(Apply(*FAdmin, QStringLiteral("S"), Settings,
                  {QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"Setting_id", 138}, {"User_ID", 0}, {"Dept_ID", 0},
                                                                     {"Setting_name", "PrintPassword"}, {"Setting_value", "secret"}}}}})
                .value(QLatin1String("result")) == QJsonValue(0));
    auto P = Login(QStringLiteral("plain"), QStringLiteral("pw"));
    QVERIFY(P);
    // The shared rows are the administrator's to change.
    const QJsonObject Shared{{"Setting_id", 138}, {"User_ID", 0}, {"Dept_ID", 0}};
    QCOMPARE(Err(Apply(*P, QStringLiteral("S"), Settings, {QJsonObject{{"op", "modify"}, {"old", Shared}, {"new", QJsonObject{{"Setting_value", ""}}}}})), NoRight);
    QCOMPARE(Err(Apply(*P, QStringLiteral("S"), Settings, {QJsonObject{{"op", "delete"}, {"old", Shared}}})), NoRight);
    QCOMPARE(Ok(*P, QStringLiteral("TMethodAdmin.Exec"), {UrlLetterEnc(QStringLiteral("DELETE FROM Settings"))}), QJsonValue(false));
    QCOMPARE(Ok(*P, QStringLiteral("TMethodAdmin.DeleteRecord"), {QStringLiteral("Settings"), QStringLiteral("1=1")}), QJsonValue(false));
    // Its own rows it keeps, but it cannot move one onto another user.
    const QJsonObject Own{{"Setting_id", 109}, {"User_ID", 11}, {"Dept_ID", 0}};
    QJsonObject R = Apply(*P, QStringLiteral("S"), Settings, {QJsonObject{{"op", "insert"}, {"new", Own}}, 
                                                             QJsonObject{{"op", "modify"}, {"old", Own}, {"new", QJsonObject{{"Setting_value", "7"}}}}});
    QVERIFY2(R.value(QLatin1String("result")) == QJsonValue(0), qPrintable(Err(R)));
    QCOMPARE(Err(Apply(*P, QStringLiteral("S"), Settings, {QJsonObject{{"op", "modify"}, {"old", Own}, {"new", QJsonObject{{"User_ID", 2}}}}})), NoRight);
    QCOMPARE(Err(Apply(*P, QStringLiteral("S"), Settings, {QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"Setting_id", 110}, {"User_ID", 2}, {"Dept_ID", 0}}}}})), NoRight);
    QCOMPARE(Sql(QStringLiteral("select group_concat(Setting_id||'/'||User_ID||'/'||ifnull(Setting_value,'')) from Settings where Setting_id<>138")),
             QStringLiteral("109/11/7"));
    // The shared reprint password is kept as its hash only.
    QVERIFY(VerifyPassword(QStringLiteral("secret"), Sql(QStringLiteral("select Setting_value from Settings where Setting_id=138 and User_ID=0"))));

    // The log takes the table codes a client reports, for the session's own user.
    QCOMPARE(Ok(*P, QStringLiteral("TMethodAdmin.UpdateLogUser"), {2, 8, 0, QStringLiteral("Delete user admin"), 0, 0.0}), QJsonValue(QJsonValue::Undefined));
    QCOMPARE(Ok(*P, QStringLiteral("TMethodAdmin.UpdateLogUser"), {2, 0, 2, QStringLiteral("Delete_Data"), 0, 0.0}), QJsonValue(QJsonValue::Undefined));
    for (int Code : {4, 16, 64})
        QCOMPARE(Ok(*P, QStringLiteral("TMethodAdmin.UpdateLogUser"), {2, 0, Code, QStringLiteral("ok"), 3, 1.0}), QJsonValue(QJsonValue::Null));
    QCOMPARE(Sql(QStringLiteral("select group_concat(User_id||'/'||Op_security||'/'||Op_Table) from secLog where OP_Remarks in ('ok','Delete user admin','Delete_Data')")),
             QStringLiteral("11/0/4,11/0/16,11/0/64"));
}

void tst_ServerSecurity::applicationPictures()
{
    // Text that is not base64 is refused, not stored as it decodes.
    QJsonObject R = FAdmin->Call(QStringLiteral("TMethodAdmin.DocCheckIn_2"),
                                 {2, QString(), QJsonObject{{"base64", "GIF89a is not base64!"}}, QJsonValue::Null});
    QVERIFY2(Err(R).contains(QLatin1String("base64")), qPrintable(QJsonDocument(R).toJson()));
    // Bounded in size.
    QCOMPARE(Ok(*FAdmin, QStringLiteral("TMethodAdmin.DocCheckIn_2"), {2, QString(), Stream("GIF89a" + QByteArray(70000, 'x')), QJsonValue::Null}),
             QJsonValue(QString()));
    QVERIFY(Ok(*FAdmin, QStringLiteral("TMethodAdmin.ErrorMessage")).toString().contains(QLatin1String("too large")));
    // The program's pictures are the administrator's: a user without the right uploads nothing.
    auto P = Login(QStringLiteral("plain"), QStringLiteral("pw"));
    QVERIFY(P);
    QCOMPARE(Ok(*P, QStringLiteral("TMethodAdmin.DocCheckIn_2"), {11, QString(), Stream("GIF89a"), QJsonValue::Null}), QJsonValue(QString()));
    QCOMPARE(Ok(*P, QStringLiteral("TMethodAdmin.ErrorMessage")).toString(), NoRight);
    const QString Name = Ok(*FAdmin, QStringLiteral("TMethodAdmin.DocCheckIn_2"), {2, QString(), Stream("GIF89a"), QJsonValue::Null}).toString();
    QVERIFY(Name.endsWith(QLatin1String(".gif")));
    QCOMPARE(Sql(QStringLiteral("select count(*) from Doc_Archive")), QStringLiteral("1"));
}

void tst_ServerSecurity::limitsOfOneSession()
{
    TRawClient &A = *FAdmin;
    // A query that never ends is stopped by the statement time limit.
    QElapsedTimer T;
    T.start();
    QJsonObject R = A.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
                           {LetterEnc("Forever"), UrlLetterEnc("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c"), QString()});
    R = A.Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("Forever"), QJsonObject()});
    QVERIFY2(Err(R).contains(QLatin1String("time limit")), qPrintable(QJsonDocument(R).toJson()));
    QVERIFY(T.elapsed() < 15000);
    // A reply beyond the cap is refused whole, not built.
    A.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
           {LetterEnc("Big"), UrlLetterEnc("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<100000) SELECT x FROM c"), QString()});
    QVERIFY(Err(A.Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("Big"), QJsonObject()})).contains(QLatin1String("limit")));
    // File lists a client never frees do not pile up: the oldest go.
    const QString Name = Ok(A, QStringLiteral("TMethodAdmin.DocCheckIn"), {1, 1, "T", "F", Stream("GIF89a"), QJsonValue::Null, "GeneralTable"}).toString();
    QVERIFY(!Name.isEmpty());
    QList<int> Lists;
    for (int I = 0; I < 100; ++I)
        Lists << A.Call(QStringLiteral("TMethodAdmin.DocCopyOutForPreview_2"), {2, Name}).value(QLatin1String("out")).toArray().at(0).toInt();
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.FreeFileList"), {Lists.first()}), QJsonValue(false));
    QCOMPARE(Ok(A, QStringLiteral("TMethodAdmin.FreeFileList"), {Lists.last()}), QJsonValue(true));
    QCOMPARE(A.Call(QStringLiteral("TMethodAdmin.GetVersion")).value(QLatin1String("result")).toString(), QStringLiteral("1.0.63"));
}

void tst_ServerSecurity::loginIsThrottledLoggedAndEvenlyTimed()
{
    QCOMPARE(AddAccount(60, 10, QStringLiteral("guessed"), 0, 0), 60);
    QCOMPARE(AddAccount(61, 10, QStringLiteral("timed"), 0, 0), 61);
    // Failures of a known and of an unknown name cost the same work: the
    // quickest of a few tries shows the work without the noise of a busy machine.
    auto Quickest = [](const QList<qint64> &L) { return *std::min_element(L.begin(), L.end()); };
    QList<qint64> Known, Unknown;
    for (int I = 0; I < 4; ++I) {
        QElapsedTimer T;
        T.start();
        QVERIFY(!Login(QStringLiteral("timed"), QStringLiteral("wrong")));
        Known << T.nsecsElapsed();
        T.restart();
        QVERIFY(!Login(QStringLiteral("nobody%1").arg(I), QStringLiteral("wrong")));
        Unknown << T.nsecsElapsed();
    }
    QVERIFY2(Quickest(Unknown) * 3 > Quickest(Known),
             qPrintable(QStringLiteral("known %1 ns, unknown %2 ns").arg(Quickest(Known)).arg(Quickest(Unknown))));
    // After five failures the right password waits its turn too.
    for (int I = 0; I < 5; ++I)
        QVERIFY(!Login(QStringLiteral("guessed"), QStringLiteral("guess%1").arg(I)));
    QString Error;
    QVERIFY(!Login(QStringLiteral("guessed"), QStringLiteral("pw"), &Error));
    QVERIFY2(Error.contains(QLatin1String("Too many")), qPrintable(Error));
    QVERIFY(Login(QStringLiteral("plain"), QStringLiteral("pw"))); // other users are not held up
    // Each failure is in the log, with the name that was tried.
    QCOMPARE(Sql(QStringLiteral("select count(*) from secLog where Op_security=128 and User_id=60")), QStringLiteral("6"));
    QCOMPARE(Sql(QStringLiteral("select count(*) from secLog where Op_security=128 and User_id=0 and OP_Remarks like '%nobody3%'")), QStringLiteral("1"));
}

void tst_ServerSecurity::dataFolderIsPrivate()
{
    // By now the database has its -wal and -shm files and the archive a picture.
    QVERIFY(QFileInfo::exists(FServer->DataDir() + QStringLiteral("/halvero.db-wal")));
    const auto Others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                        QFileDevice::WriteOther | QFileDevice::ExeOther;
    QVERIFY(!(QFileInfo(FServer->DataDir()).permissions() & Others));
    int Files = 0;
    QDirIterator It(FServer->DataDir(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (It.hasNext()) {
        const QFileInfo F(It.next());
        QVERIFY2(!(F.permissions() & Others), qPrintable(F.filePath()));
        Files += F.isFile();
    }
    QVERIFY(Files >= 4);
}

// The reprint password cannot be found by trying: who may not print gets
// the same answer for every password, who may is throttled.
void tst_ServerSecurity::reprintPasswordIsNoOracle()
{
    QCOMPARE(AddAccount(23, 10, QStringLiteral("noprint"), 0, 8 | 32), 23);
    QVERIFY(Ok(*FAdmin, QStringLiteral("TMethodAdmin.CreateTableSchema"),
               {QStringLiteral("Badges"), Stream(OneFieldList()), QJsonValue::Null, 0})
                .toBool());
    Sql(QStringLiteral("INSERT INTO Badges (AutoNo, Name, Print_count) VALUES (1, 'x', 1)"));
    const int TableId = Sql(QStringLiteral("select Table_id from Table_List where Table_Name='Badges'")).toInt();
    QVERIFY(TableId > 0);
    // Reprints past the limit need the password; "secret" is the right one.
    Sql(QStringLiteral("DELETE FROM Settings WHERE User_ID=0 AND Setting_id IN (136,137,138);"
                       "INSERT INTO Settings (Setting_id, User_ID, Dept_ID, Setting_value) VALUES (136,0,0,'True'),(137,0,0,'0'),(138,0,0,'secret')"));
    auto U = Login(QStringLiteral("noprint"), QStringLiteral("pw"));
    QVERIFY(U);
    for (const QString &Password : {QStringLiteral("wrong"), QStringLiteral("secret")}) {
        const QJsonObject R = U->Call(QStringLiteral("TMethodAdmin.CountCardPrint"), {TableId, 1.0, Password, false});
        QVERIFY2(R.value(QLatin1String("result")).toInt(-1) == 2, qPrintable(Password + QString::fromUtf8(QJsonDocument(R).toJson())));
    }
    // The administrator still gets the password question, and prints with it.
    QCOMPARE(FAdmin->Call(QStringLiteral("TMethodAdmin.CountCardPrint"), {TableId, 1.0, QStringLiteral("wrong"), false})
                 .value(QLatin1String("result")).toInt(-1), 1);
    QCOMPARE(FAdmin->Call(QStringLiteral("TMethodAdmin.CountCardPrint"), {TableId, 1.0, QStringLiteral("secret"), false})
                 .value(QLatin1String("result")).toInt(-1), 0);
    // Who may print is held up after a few wrong passwords, as a login is:
    // then not even the right one is tried. Other users go on.
    QCOMPARE(AddAccount(24, 10, QStringLiteral("reprinter"), 0, 1 << 6), 24);
    auto P = Login(QStringLiteral("reprinter"), QStringLiteral("pw"));
    QVERIFY(P);
    // Asking whether a password is needed (no password given) is no guess:
    // many prints ask so before their password is typed.
    for (int I = 0; I < 8; ++I)
        QCOMPARE(P->Call(QStringLiteral("TMethodAdmin.CountCardPrint"), {TableId, 1.0, QString(), false})
                     .value(QLatin1String("result")).toInt(-1), 1);
    for (int I = 0; I < 5; ++I)
        QCOMPARE(P->Call(QStringLiteral("TMethodAdmin.CountCardPrint"), {TableId, 1.0, QStringLiteral("guess%1").arg(I), false})
                     .value(QLatin1String("result")).toInt(-1), 1);
    const QJsonObject Held = P->Call(QStringLiteral("TMethodAdmin.CountCardPrint"), {TableId, 1.0, QStringLiteral("secret"), true});
    QVERIFY2(Err(Held).startsWith(QLatin1String("Too many wrong reprint passwords")), qPrintable(QJsonDocument(Held).toJson()));
    QCOMPARE(Sql(QStringLiteral("select Print_count from Badges where AutoNo=1")), QStringLiteral("1"));
    QCOMPARE(FAdmin->Call(QStringLiteral("TMethodAdmin.CountCardPrint"), {TableId, 1.0, QStringLiteral("secret"), false})
                 .value(QLatin1String("result")).toInt(-1), 0);
    Sql(QStringLiteral("DELETE FROM Settings WHERE User_ID=0 AND Setting_id IN (136,137,138)"));
}

// A deleted account's id stays its own: asked for or typed in by a raw
// client, it never names a new account, so the log keeps naming who acted,
// also on a database made before the server kept the ids it gave.
void tst_ServerSecurity::accountIdIsNeverGivenAgain()
{
    const QJsonArray NextId{QStringLiteral("secUsers"), QStringLiteral("User_ID"), QString()};
    const int Id = Ok(*FAdmin, QStringLiteral("TMethodAdmin.Get_Next_ID"), NextId).toInt();
    QCOMPARE(Id, Sql(QStringLiteral("select max(User_ID)+1 from secUsers")).toInt());
    QCOMPARE(AddAccount(Id, 10, QStringLiteral("nobody"), 0, 0), Id);
    QVERIFY(!Login(QStringLiteral("nobody"), QStringLiteral("wrong")));
    QVERIFY(Login(QStringLiteral("nobody"), QStringLiteral("pw")));
    const QString Logged = QStringLiteral("select count(*) from secLog where User_id=%1").arg(Id);
    const QString Rows = Sql(Logged);
    QVERIFY2(Rows.toInt() >= 1, qPrintable(Rows));
    const QJsonObject Del = Apply(*FAdmin, QStringLiteral("Acc"), QStringLiteral("Select * From secUsers Where User_ID=0"),
                                  {QJsonObject{{"op", "delete"}, {"old", QJsonObject{{"User_ID", Id}, {"Parent_id", 10}}}}});
    QVERIFY2(Del.value(QLatin1String("result")) == QJsonValue(0), qPrintable(Err(Del)));

    // Asked twice, the server gives two new ids above the deleted one.
    const int After = Ok(*FAdmin, QStringLiteral("TMethodAdmin.Get_Next_ID"), NextId).toInt();
    QVERIFY2(After > Id, qPrintable(QString::number(After)));
    QVERIFY(Ok(*FAdmin, QStringLiteral("TMethodAdmin.Get_Next_ID"), NextId).toInt() > After);

    // Stored by hand, the freed id (twice), a live account's, and ids that
    // are no number are refused, and the table stays as it was.
    const QString Accounts = QStringLiteral("select count(*)||'/'||max(User_ID) from secUsers");
    auto Refused = [&](const QJsonValue &Bad) {
        const QJsonObject R = Apply(*FAdmin, QStringLiteral("Grp"), QStringLiteral("Select * From secUsers Where User_ID=0"),
                                    {QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"User_ID", Bad}, {"Parent_id", 0},
                                                                                    {"User_name", "Clerks"}}}}});
        return Err(R);
    };
    auto Check = [&](const QString &Stage) {
        const QString Before = Sql(Accounts);
        for (const QJsonValue &Bad : {QJsonValue(Id), QJsonValue(Id), QJsonValue(17), QJsonValue(QStringLiteral("abc")),
                                      QJsonValue(QString::fromUtf8("\u0664\u0665")), QJsonValue(0), QJsonValue(-5),
                                      QJsonValue(QJsonValue::Null)}) {
            const QString E = Refused(Bad);
            QVERIFY2(!E.isEmpty(), qPrintable(Stage + QLatin1Char(' ') + QJsonDocument(QJsonArray{Bad}).toJson()));
        }
        QVERIFY2(Refused(QJsonValue(Id)).contains(QLatin1String("given to an account before")), qPrintable(Refused(QJsonValue(Id))));
        QCOMPARE(Sql(Accounts), Before);
        QCOMPARE(Sql(Logged), Rows);
    };
    Check(QStringLiteral("running"));

    // A database whose server kept no list of given ids takes it from the
    // ids its log and settings name.
    FServer->Stop();
    QCOMPARE(Sql(QStringLiteral("drop table secUsedIds; select count(*) from sqlite_master where name='secUsedIds'")),
             QStringLiteral("0"));
    QVERIFY2(FServer->Restart(), qPrintable(FServer->Error()));
    FAdmin = Login(QStringLiteral("admin"), FServer->AdminPassword());
    QVERIFY(FAdmin);
    Check(QStringLiteral("restarted"));

    // An id never given is taken, and the new group's log starts empty.
    const int Fresh = Ok(*FAdmin, QStringLiteral("TMethodAdmin.Get_Next_ID"), NextId).toInt();
    QVERIFY(Fresh > Id);
    QCOMPARE(AddAccount(Fresh, 0, QStringLiteral("Clerks"), 0, 0), Fresh);
    QCOMPARE(Sql(QStringLiteral("select count(*) from secLog where User_id=%1").arg(Fresh)), QStringLiteral("0"));
}


// What the Tables and Value Lists windows read: refused to a user without
// a data or table right, whatever path it takes, and never written.
void tst_ServerSecurity::valueListsNeedARight()
{
    QVERIFY(Ok(*FAdmin, QStringLiteral("TMethodAdmin.Exec"),
               {UrlLetterEnc(QStringLiteral("INSERT INTO ValueLists (List_id, List_name) VALUES (7, 'Grades')"))})
                .isBool());
    const QString Stored = QStringLiteral("select count(*)||'/'||group_concat(List_name) from ValueLists");
    const QString Before = Sql(Stored);
    QCOMPARE(Before, QStringLiteral("1/Grades"));
    auto Plain = Login(QStringLiteral("plain"), QStringLiteral("pw"));
    QVERIFY(Plain);
    for (int Round = 0; Round < 2; ++Round) {
        for (const char *Query : {"Select * from ValueLists", "Select * from ValueListsD where List_id=7"}) {
            Plain->Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
                        {LetterEnc(QStringLiteral("Value_Lists")), UrlLetterEnc(QString::fromLatin1(Query)), QString()});
            const QJsonObject R = Plain->Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("Value_Lists"), QJsonObject()});
            QVERIFY2(!Err(R).isEmpty(), Query);
        }
        const QJsonObject L = Plain->Call(QStringLiteral("TMethodAdmin.DLookup"),
                                          {QStringLiteral("ValueLists"), QStringLiteral("List_name"), QString()});
        QVERIFY2(!Err(L).isEmpty() || L.value(QLatin1String("result")).toString().isEmpty(),
                 qPrintable(L.value(QLatin1String("result")).toString()));
        const QJsonObject W = Apply(*Plain, QStringLiteral("Value_Lists"), QStringLiteral("Select * from ValueLists"),
                                    {QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"List_id", 8}, {"List_name", "Mine"}}}}});
        QVERIFY2(!Err(W).isEmpty(), "an insert into ValueLists went through");
        QCOMPARE(Sql(Stored), Before);
    }
    // A table right reads them.
    auto Designer = Login(QStringLiteral("clocker"), QStringLiteral("pw"));
    QVERIFY(Designer);
    Designer->Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
                   {LetterEnc(QStringLiteral("Value_Lists")), UrlLetterEnc(QStringLiteral("Select * from ValueLists")), QString()});
    const QJsonObject R = Designer->Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("Value_Lists"), QJsonObject()});
    QVERIFY2(Err(R).isEmpty(), qPrintable(Err(R)));
    QCOMPARE(R.value(QLatin1String("result")).toObject().value(QLatin1String("rows")).toArray().size(), 1);
}


QTEST_GUILESS_MAIN(tst_ServerSecurity)
#include "tst_ServerSecurity.moc"
