// Secrets that stay on the server, as low-privileged accounts would try to
// read them through every read path: the clocks' device passwords, the
// reprint password's hash, the print policy a user could plant, other users'
// records; and the password hashes' strength.
#include "Support/RawClient.h"
#include "Support/ServerFixture.h"
#include "FieldListPackets.h"
#include "Server/Passwords.h"
#include <QJsonDocument>
#include <QtTest>
#include <memory>

namespace {

const QString NoRight = QStringLiteral("You have no premission to do this task");
const QString ClockText = QStringLiteral("IP Address=10.1.2.3\r\nTCP Port=4370\r\nPassword=s3cret-key\r\nUser Name=op");

QString Err(const QJsonObject &R) { return R.value(QLatin1String("error")).toString(); }

// The field list of a user table with one text column, Name.
QByteArray NameFieldList()
{
    return FieldList({Fd(1, QStringLiteral("Name"), 0, 50)});
}

} // namespace

class tst_ServerSecrets : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void clockPasswordsStayWithTheirRights_data();
    void clockPasswordsStayWithTheirRights();
    void clockSetupStillSavesItsClocks();
    void printPolicyIsPlantedOnlyAsItsDefault_data();
    void printPolicyIsPlantedOnlyAsItsDefault();
    void reprintHashNeverLeaves_data();
    void reprintHashNeverLeaves();
    void reprintPasswordKeptWhenTheOptionsSaveNone();
    void hashesAreStrongAndOldOnesReplaced();
    void otherUsersRecordsNeedTheRight_data();
    void otherUsersRecordsNeedTheRight();

private:
    std::unique_ptr<TRawClient> Login(const QString &User, const QString &Pass = QStringLiteral("pw"));
    QJsonObject Apply(TRawClient &C, const QString &Sql, const QJsonArray &Rows);
    // The rows of a provider statement, or the error text as a string.
    QJsonValue Rows(TRawClient &C, const QString &Sql);
    int AddAccount(int Id, int Parent, const QString &Name, int Features, int OpTable);
    // What the database file holds, read past the server.
    QString Sql(const QString &Query) { return FServer->Query(Query); }

    std::unique_ptr<THalveroServerProcess> FServer;
    std::unique_ptr<TRawClient> FAdmin;
};

void tst_ServerSecrets::initTestCase()
{
    FServer = std::make_unique<THalveroServerProcess>();
    QVERIFY2(FServer->Started(), qPrintable(FServer->Error()));
    FAdmin = Login(QStringLiteral("admin"), FServer->AdminPassword());
    QVERIFY(FAdmin);
    QCOMPARE(AddAccount(10, 0, QStringLiteral("Staff"), 0, 0), 10);
    struct TMember { int Id; const char *Name; int Features, OpTable; };
    for (const TMember &M : {TMember{11, "plain", 0, 0}, TMember{12, "clocker", 0, 1}, TMember{13, "poller", 0, 8},
                             TMember{14, "printer", 0, 64}, TMember{15, "editor", 0, 8 | 16 | 32}, TMember{16, "viewer", 32, 0}})
        QCOMPARE(AddAccount(M.Id, 10, QString::fromLatin1(M.Name), M.Features, M.OpTable), M.Id);
    Sql(QStringLiteral("INSERT INTO Clocks (Clock_ID, Clock_Type, Connection_Type, Settings, Clock_Name) VALUES (1, 6, 2, '%1', 'Gate')")
            .arg(ClockText));
    // Lines ended by a lone carriage return, as the clock reads them too.
    Sql(QStringLiteral("INSERT INTO Clocks (Clock_ID, Clock_Type, Connection_Type, Settings, Clock_Name) VALUES (2, 6, 2,"
                       " 'IP Address=10.1.2.9' || char(13) || 'Password=90210' || char(13) || 'User Name=op', 'Dock')"));
}

std::unique_ptr<TRawClient> tst_ServerSecrets::Login(const QString &User, const QString &Pass)
{
    auto C = std::make_unique<TRawClient>();
    if (!C->Connect(FServer->TcpPort()) || !C->Login(User, Pass))
        return nullptr;
    return C;
}

QJsonObject tst_ServerSecrets::Apply(TRawClient &C, const QString &Sql, const QJsonArray &Rows)
{
    C.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"), {LetterEnc(QStringLiteral("A")), UrlLetterEnc(Sql), QString()});
    return C.Call(QStringLiteral("Provider.ApplyUpdates"), {QStringLiteral("A"), QJsonObject{{QStringLiteral("rows"), Rows}}});
}

QJsonValue tst_ServerSecrets::Rows(TRawClient &C, const QString &Sql)
{
    C.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"), {LetterEnc(QStringLiteral("R")), UrlLetterEnc(Sql), QString()});
    const QJsonObject R = C.Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("R"), QJsonObject()});
    if (R.contains(QLatin1String("error")))
        return Err(R);
    return R.value(QLatin1String("result")).toObject().value(QLatin1String("rows"));
}

// An account made by the administrator; every user's password is "pw".
int tst_ServerSecrets::AddAccount(int Id, int Parent, const QString &Name, int Features, int OpTable)
{
    QJsonObject New{{"User_ID", Id}, {"Parent_id", Parent}, {"User_name", Name}, {"Features", Features}, {"Op_Table", OpTable}};
    if (Parent > 0)
        New.insert(QStringLiteral("User_pass"), LetterEnc(QStringLiteral("pw")));
    const QJsonObject R = Apply(*FAdmin, QStringLiteral("Select * From secUsers Where User_ID=0"), {QJsonObject{{"op", "insert"}, {"new", New}}});
    if (R.value(QLatin1String("result")) != QJsonValue(0))
        qWarning("AddAccount %s: %s", qPrintable(Name), qPrintable(Err(R)));
    return R.value(QLatin1String("result")) == QJsonValue(0) ? Id : 0;
}


void tst_ServerSecrets::clockPasswordsStayWithTheirRights_data()
{
    QTest::addColumn<QString>("User");
    QTest::addColumn<bool>("Sees");
    QTest::newRow("no rights") << "plain" << false;
    QTest::newRow("print right") << "printer" << false;
    QTest::newRow("log viewer") << "viewer" << false;
    QTest::newRow("sets clocks up") << "clocker" << true;
    QTest::newRow("polls clocks") << "poller" << true;
    QTest::newRow("administrator") << "admin" << true;
}

void tst_ServerSecrets::clockPasswordsStayWithTheirRights()
{
    QFETCH(QString, User);
    QFETCH(bool, Sees);
    auto U = Login(User, User == QLatin1String("admin") ? FServer->AdminPassword() : QStringLiteral("pw"));
    QVERIFY(U);
    const QString Without = QStringLiteral("IP Address=10.1.2.3\r\nTCP Port=4370\r\nUser Name=op");
    const QString Expected = Sees ? ClockText : Without;
    auto First = [](const QJsonValue &Rows) { return Rows.toArray().at(0).toArray().at(0).toString(); };

    // The read paths the program uses: a provider, DLookup, the attendance
    // search's own provider and a pick list.
    QCOMPARE(First(Rows(*U, QStringLiteral("select Settings from Clocks"))), Expected);
    QCOMPARE(U->Call(QStringLiteral("TMethodAdmin.DLookup"), {QStringLiteral("Clocks"), QStringLiteral("Settings"), QStringLiteral("Clock_ID=1")})
                 .value(QLatin1String("result")).toString(),
             Expected);
    QCOMPARE(U->Call(QStringLiteral("TMethodAdmin.SetProviderParams"), {QStringLiteral("Finger_Search"), QString()})
                 .value(QLatin1String("result")), QJsonValue(true));
    const QJsonObject F = U->Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("Finger_Search"), QJsonObject()});
    const QJsonObject Packet = F.value(QLatin1String("result")).toObject();
    int At = -1;
    const QJsonArray Fields = Packet.value(QLatin1String("fields")).toArray();
    for (int I = 0; I < Fields.size(); ++I)
        if (Fields[I].toObject().value(QLatin1String("name")).toString() == QLatin1String("Settings"))
            At = I;
    QVERIFY2(At >= 0, qPrintable(QJsonDocument(F).toJson()));
    QCOMPARE(Fields[At].toObject().value(QLatin1String("type")).toString(), QStringLiteral("memo"));
    QCOMPARE(Packet.value(QLatin1String("rows")).toArray().at(0).toArray().at(At).toString(), Expected);
    QCOMPARE(U->Call(QStringLiteral("TMethodAdmin.SetProviderPick"),
                     {QStringLiteral("P"), QStringLiteral("Clocks"), QStringLiteral("Clock_ID,Settings"), QJsonObject{{"Clock_ID", 1}}})
                 .value(QLatin1String("result")), QJsonValue(true));
    QCOMPARE(U->Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("P"), QJsonObject()})
                 .value(QLatin1String("result")).toObject().value(QLatin1String("rows")).toArray().at(0).toArray().at(1).toString(),
             Expected);

    const QString Dock = First(Rows(*U, QStringLiteral("select Settings from Clocks where Clock_ID=2")));
    QVERIFY2(Dock.startsWith(QLatin1String("IP Address=10.1.2.9")) && Dock.endsWith(QLatin1String("User Name=op")), qPrintable(Dock));
    QVERIFY2(Dock.contains(QLatin1String("90210")) == Sees, qPrintable(Dock));
    // Names and conditions that try to get past the view.
    for (const char *Q : {"select Settings from main.Clocks", "with Clocks as (select * from main.Clocks) select Settings from Clocks",
                          "select group_concat(Settings) from main.Clocks"}) {
        const QString Got = First(Rows(*U, QString::fromLatin1(Q)));
        QVERIFY2(Got.contains(QLatin1String("s3cret")) == Sees, Q);
    }
    QCOMPARE(U->Call(QStringLiteral("TMethodAdmin.DCount"), {QStringLiteral("Clocks"), QStringLiteral("Settings like '%s3cret%'")})
                 .value(QLatin1String("result")).toInt(),
             Sees ? 1 : 0);
    QCOMPARE(U->Call(QStringLiteral("TMethodAdmin.DLookup"),
                     {QStringLiteral("Clocks"), QStringLiteral("Clock_ID"), QStringLiteral("Clock_ID in (select Clock_ID from main.Clocks where instr(Settings, 's3cret') > 0)")})
                 .value(QLatin1String("result")).toString(),
             Sees ? QStringLiteral("1") : QString());
}

// The clock setup reads the clock with its password and writes it back
// through the provider as before.
void tst_ServerSecrets::clockSetupStillSavesItsClocks()
{
    // A statement on the writer does not carry the password elsewhere: an
    // administrator of accounts who neither sets up nor polls clocks.
    QCOMPARE(AddAccount(17, 10, QStringLiteral("permuser"), 16, 0), 17);
    Sql(QStringLiteral("INSERT INTO Settings (Setting_id, User_ID, Dept_ID, Setting_value) VALUES (109, 17, 0, '5')"));
    auto E = Login(QStringLiteral("permuser"));
    QVERIFY(E);
    QCOMPARE(E->Call(QStringLiteral("TMethodAdmin.Exec"),
                     {UrlLetterEnc(QStringLiteral("UPDATE Settings SET Setting_name=(SELECT Settings FROM Clocks WHERE Clock_ID=1)"
                                                  " WHERE Setting_id=109 AND User_ID=17"))})
                 .value(QLatin1String("result")), QJsonValue(true));
    QCOMPARE(Sql(QStringLiteral("select count(*) from Settings where Setting_name like '%s3cret%'")), QStringLiteral("0"));

    auto U = Login(QStringLiteral("clocker"));
    QVERIFY(U);
    const QString Changed = QStringLiteral("IP Address=10.1.2.4\r\nTCP Port=4370\r\nPassword=n3w-key");
    const QJsonObject R = Apply(*U, QStringLiteral("Select * from Clocks"),
                                {QJsonObject{{"op", "modify"},
                                             {"old", QJsonObject{{"Clock_ID", 1}, {"Settings", ClockText}, {"Clock_Name", "Gate"}}},
                                             {"new", QJsonObject{{"Settings", Changed}}}}});
    QVERIFY2(R.value(QLatin1String("result")) == QJsonValue(0), qPrintable(Err(R)));
    QCOMPARE(Sql(QStringLiteral("select replace(Settings, char(13,10), '|') from Clocks where Clock_ID=1")),
             QString(Changed).replace(QLatin1String("\r\n"), QLatin1String("|")));
    // Who may not set clocks up still changes nothing.
    auto P = Login(QStringLiteral("plain"));
    QVERIFY(P);
    QCOMPARE(Err(Apply(*P, QStringLiteral("Select * from Clocks"),
                       {QJsonObject{{"op", "modify"}, {"old", QJsonObject{{"Clock_ID", 1}}}, {"new", QJsonObject{{"Settings", "x"}}}}})),
             NoRight);
    Sql(QStringLiteral("UPDATE Clocks SET Settings='%1' WHERE Clock_ID=1").arg(ClockText));
}

void tst_ServerSecrets::printPolicyIsPlantedOnlyAsItsDefault_data()
{
    QTest::addColumn<QString>("User");
    QTest::addColumn<int>("Id");
    QTest::addColumn<QString>("Value");
    QTest::addColumn<bool>("Taken");
    QTest::newRow("print right: password asked") << "printer" << 136 << "True" << false;
    QTest::newRow("print right: no reprints") << "printer" << 137 << "0 " << true;
    QTest::newRow("print right: five reprints") << "printer" << 137 << "5" << false;
    QTest::newRow("print right: its own password") << "printer" << 138 << "mine" << false;
    QTest::newRow("print right: the defaults") << "printer" << 136 << "False" << true;
    QTest::newRow("no rights: no password") << "plain" << 138 << "" << true;
    QTest::newRow("administrator: any value") << "admin" << 137 << "3" << true;
}

void tst_ServerSecrets::printPolicyIsPlantedOnlyAsItsDefault()
{
    QFETCH(QString, User);
    QFETCH(int, Id);
    QFETCH(QString, Value);
    QFETCH(bool, Taken);
    Sql(QStringLiteral("DELETE FROM Settings WHERE Setting_id IN (136,137,138)"));
    auto U = Login(User, User == QLatin1String("admin") ? FServer->AdminPassword() : QStringLiteral("pw"));
    QVERIFY(U);
    const QJsonObject R = Apply(*U, QStringLiteral("Select * from Settings"),
                                {QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"Setting_id", Id}, {"User_ID", 0}, {"Dept_ID", 0},
                                                                                    {"Setting_name", "x"}, {"Setting_value", Value}}}}});
    QCOMPARE(Err(R), Taken ? QString() : NoRight);
    QCOMPARE(Sql(QStringLiteral("select count(*) from Settings where Setting_id=%1 and User_ID=0").arg(Id)), Taken ? QStringLiteral("1") : QStringLiteral("0"));
    // Nor does a statement, without the right.
    QCOMPARE(U->Call(QStringLiteral("TMethodAdmin.Exec"),
                     {UrlLetterEnc(QStringLiteral("INSERT INTO Settings (Setting_id, User_ID, Dept_ID, Setting_value) VALUES (136, 0, 0, 'True')"))})
                 .value(QLatin1String("result")).toBool(),
             User == QLatin1String("admin"));
    Sql(QStringLiteral("DELETE FROM Settings WHERE Setting_id IN (136,137,138)"));
}

void tst_ServerSecrets::reprintHashNeverLeaves_data()
{
    QTest::addColumn<QString>("User");
    QTest::newRow("no rights") << "plain";
    QTest::newRow("administrator") << "admin";
}

void tst_ServerSecrets::reprintHashNeverLeaves()
{
    QFETCH(QString, User);
    Sql(QStringLiteral("DELETE FROM Settings WHERE Setting_id IN (136,137,138)"));
    QJsonArray Rows;
    for (const auto &[Id, Value] : {std::pair{136, "True"}, std::pair{137, "0"}, std::pair{138, "secret"}})
        Rows << QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"Setting_id", Id}, {"User_ID", 0}, {"Dept_ID", 0}, {"Setting_value", Value}}}};
    // A user's own reprint password row is hashed and hidden the same way.
    Rows << QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"Setting_id", 138}, {"User_ID", 2}, {"Dept_ID", 0}, {"Setting_value", "own"}}}};
    QCOMPARE(Apply(*FAdmin, QStringLiteral("Select * from Settings"), Rows).value(QLatin1String("result")), QJsonValue(0));
    QVERIFY(VerifyPassword(QStringLiteral("secret"), Sql(QStringLiteral("select Setting_value from Settings where Setting_id=138 and User_ID=0"))));

    auto U = Login(User, User == QLatin1String("admin") ? FServer->AdminPassword() : QStringLiteral("pw"));
    QVERIFY(U);
    for (const char *Q : {"select Setting_value from Settings where Setting_id=138", "select * from main.Settings where Setting_id=138",
                          "with Settings as (select * from main.Settings) select Setting_value from Settings where Setting_id=138",
                          "select max(Setting_value) as V from main.Settings where Setting_id=138",
                          "select (select Setting_value from main.Settings where Setting_id=138 and User_ID=0) as V"}) {
        const QJsonArray Got = this->Rows(*U, QString::fromLatin1(Q)).toArray();
        QVERIFY2(!Got.isEmpty(), Q);
        for (const QJsonValue &Row : Got)
            for (const QJsonValue &V : Row.toArray())
                QVERIFY2(!V.toString().contains(QLatin1String("pbkdf2")), Q);
    }
    QCOMPARE(U->Call(QStringLiteral("TMethodAdmin.DLookup"), {QStringLiteral("Settings"), QStringLiteral("Setting_value"), QStringLiteral("Setting_id=138")})
                 .value(QLatin1String("result")).toString(),
             QString());
    QCOMPARE(U->Call(QStringLiteral("TMethodAdmin.DCount"), {QStringLiteral("Settings"), QStringLiteral("Setting_value like 'pbkdf2%'")})
                 .value(QLatin1String("result")).toInt(),
             0);
    // The other settings read as stored.
    QCOMPARE(U->Call(QStringLiteral("TMethodAdmin.DLookup"), {QStringLiteral("Settings"), QStringLiteral("Setting_value"), QStringLiteral("Setting_id=136 and User_ID=0")})
                 .value(QLatin1String("result")).toString(),
             QStringLiteral("True"));
}

// The program options show the reprint password empty and save every
// setting: an empty password keeps the stored one, a typed one replaces it,
// and the row is found although the client read no value.
void tst_ServerSecrets::reprintPasswordKeptWhenTheOptionsSaveNone()
{
    const QJsonObject Old{{"Setting_id", 138}, {"User_ID", 0}, {"Dept_ID", 0}, {"Setting_name", QJsonValue::Null}, {"Setting_value", QJsonValue::Null}};
    QJsonObject R = Apply(*FAdmin, QStringLiteral("Select * from Settings"), {QJsonObject{{"op", "modify"}, {"old", Old}, {"new", QJsonObject{{"Setting_value", ""}}}}});
    QVERIFY2(R.value(QLatin1String("result")) == QJsonValue(0), qPrintable(Err(R)));
    QVERIFY(VerifyPassword(QStringLiteral("secret"), Sql(QStringLiteral("select Setting_value from Settings where Setting_id=138 and User_ID=0"))));
    R = Apply(*FAdmin, QStringLiteral("Select * from Settings"), {QJsonObject{{"op", "modify"}, {"old", Old}, {"new", QJsonObject{{"Setting_value", "other"}}}}});
    QVERIFY2(R.value(QLatin1String("result")) == QJsonValue(0), qPrintable(Err(R)));
    QVERIFY(VerifyPassword(QStringLiteral("other"), Sql(QStringLiteral("select Setting_value from Settings where Setting_id=138 and User_ID=0"))));
}

// New hashes take the server's iterations (600,000 by default); a hash made
// with fewer is replaced at the next correct password, for accounts and the
// reprint password alike.
void tst_ServerSecrets::hashesAreStrongAndOldOnesReplaced()
{
    THalveroServerProcess Strong(QString(), {QStringLiteral("--hash-iterations"), QString::number(DefaultHashIterations)});
    QVERIFY2(Strong.Started(), qPrintable(Strong.Error()));
    auto Db = [&](const QString &Query) { return Strong.Query(Query); };
    QVERIFY(Db(QStringLiteral("select User_pass from secUsers where User_name='admin'")).startsWith(QLatin1String("pbkdf2-sha256$600000$")));
    // Hashes as an older server made them.
    SetHashIterations(20000);
    const QString OldUser = HashPassword(QStringLiteral("pw")), OldReprint = HashPassword(QStringLiteral("secret"));
    SetHashIterations(DefaultHashIterations);
    Db(QStringLiteral("INSERT INTO secUsers (User_ID, Parent_id, User_name, User_pass, Features, Op_Table) VALUES (10, 0, 'G', '', 0, 0),"
                      " (11, 10, 'old', '%1', 0, 64);"
                      "INSERT INTO Settings (Setting_id, User_ID, Dept_ID, Setting_value) VALUES (136,0,0,'True'),(137,0,0,'0'),(138,0,0,'%2');"
                      "INSERT INTO Employees (Emp_id) VALUES (1);")
           .arg(OldUser, OldReprint));
    TRawClient U;
    QVERIFY(U.Connect(Strong.TcpPort()));
    QVERIFY(U.Login(QStringLiteral("old"), QStringLiteral("pw")));
    const QString NewUser = Db(QStringLiteral("select User_pass from secUsers where User_ID=11"));
    QVERIFY2(NewUser.startsWith(QLatin1String("pbkdf2-sha256$600000$")), qPrintable(NewUser));
    QVERIFY(VerifyPassword(QStringLiteral("pw"), NewUser));
    // The session goes on after its own hash was replaced.
    QVERIFY(!U.Call(QStringLiteral("TMethodAdmin.DCount"), {QStringLiteral("Lists"), QString()}).contains(QLatin1String("error")));
    TRawClient Again;
    QVERIFY(Again.Connect(Strong.TcpPort()));
    QVERIFY(Again.Login(QStringLiteral("old"), QStringLiteral("pw")));

    // A table with a printed card past the limit: the reprint needs the password.
    TRawClient A;
    QVERIFY(A.Connect(Strong.TcpPort()));
    QVERIFY(A.Login(QStringLiteral("admin"), Strong.AdminPassword()));
    Db(QStringLiteral("CREATE TABLE Cards (AutoNo INTEGER, User_ID INTEGER, Print_count INTEGER, Exp_date INTEGER);"
                      "INSERT INTO Cards VALUES (1, 11, 1, 0); INSERT INTO Table_List (Table_id, Table_Name) VALUES (5, 'Cards');"));
    QCOMPARE(U.Call(QStringLiteral("TMethodAdmin.CountCardPrint"), {5, 1.0, QStringLiteral("wrong"), false}).value(QLatin1String("result")).toInt(-1), 1);
    QCOMPARE(Db(QStringLiteral("select Setting_value from Settings where Setting_id=138")), OldReprint);
    QCOMPARE(U.Call(QStringLiteral("TMethodAdmin.CountCardPrint"), {5, 1.0, QStringLiteral("secret"), false}).value(QLatin1String("result")).toInt(-1), 0);
    const QString NewReprint = Db(QStringLiteral("select Setting_value from Settings where Setting_id=138"));
    QVERIFY2(NewReprint.startsWith(QLatin1String("pbkdf2-sha256$600000$")), qPrintable(NewReprint));
    QCOMPARE(U.Call(QStringLiteral("TMethodAdmin.CountCardPrint"), {5, 1.0, QStringLiteral("secret"), false}).value(QLatin1String("result")).toInt(-1), 0);
}

// Every row of a user table is read by who may add, edit or delete records
// or view other users' work; everyone else reads the records it entered, on
// every read path.
void tst_ServerSecrets::otherUsersRecordsNeedTheRight_data()
{
    QTest::addColumn<QString>("User");
    QTest::addColumn<QString>("Sees"); // the names it reads, in record order
    QTest::newRow("print right") << "printer" << "mine";
    QTest::newRow("no rights") << "plain" << "";
    QTest::newRow("adds records") << "poller" << "mine,theirs";
    QTest::newRow("edits records") << "editor" << "mine,theirs";
    QTest::newRow("views the log") << "viewer" << "mine,theirs";
}

void tst_ServerSecrets::otherUsersRecordsNeedTheRight()
{
    QFETCH(QString, User);
    QFETCH(QString, Sees);
    static bool Made = false;
    if (!Made) {
        // Readers open before the tables exist: they learn of them.
        auto Early = Login(QStringLiteral("printer"));
        QVERIFY(Early);
        QCOMPARE(Early->Call(QStringLiteral("TMethodAdmin.DCount"), {QStringLiteral("Lists"), QString()}).contains(QLatin1String("error")), false);
        for (const char *T : {"Badges", "Passes"})
            QVERIFY(FAdmin->Call(QStringLiteral("TMethodAdmin.CreateTableSchema"),
                                 {QString::fromLatin1(T), Stream(NameFieldList()), QJsonValue::Null, 0})
                        .value(QLatin1String("result")).toBool());
        Sql(QStringLiteral("INSERT INTO Badges (AutoNo, Name, User_ID) VALUES (1, 'mine', 14), (2, 'theirs', 2);"
                           "INSERT INTO Passes (AutoNo, Name, User_ID) VALUES (1, 'mine', 14), (2, 'theirs', 2);"));
        // A table the server's readers have not learnt of yet (made behind
        // their back, or committed an instant before their views catch up).
        QCOMPARE(Early->Call(QStringLiteral("TMethodAdmin.DCount"), {QStringLiteral("Badges"), QString()}).value(QLatin1String("result")).toInt(), 1);
        Sql(QStringLiteral("CREATE TABLE Tokens (AutoNo INTEGER, Name TEXT, User_ID INTEGER);"
                           "INSERT INTO Tokens VALUES (1, 'mine', 14), (2, 'theirs', 2);"));
        Made = true;
    }
    auto U = Login(User);
    QVERIFY(U);
    auto Names = [](const QJsonValue &Rows) {
        QStringList L;
        for (const QJsonValue &R : Rows.toArray())
            L << R.toArray().at(0).toString();
        return L.join(u',');
    };
    for (const char *T : {"Badges", "Passes"}) {
        const QString Table = QString::fromLatin1(T);
        QCOMPARE(Names(Rows(*U, QStringLiteral("select Name from %1 order by AutoNo").arg(Table))), Sees);
        QCOMPARE(U->Call(QStringLiteral("TMethodAdmin.DCount"), {Table, QString()}).value(QLatin1String("result")).toInt(),
                 int(Sees.split(u',', Qt::SkipEmptyParts).size()));
    }
    QCOMPARE(U->Call(QStringLiteral("TMethodAdmin.DLookup"), {QStringLiteral("Badges"), QStringLiteral("Name"), QStringLiteral("AutoNo=2")})
                 .value(QLatin1String("result")).toString(),
             Sees.contains(QLatin1String("theirs")) ? QStringLiteral("theirs") : QString());
    QCOMPARE(U->Call(QStringLiteral("TMethodAdmin.SetProviderPick"), {QStringLiteral("P"), QStringLiteral("Badges"), QStringLiteral("Name"), QJsonObject()})
                 .value(QLatin1String("result")), QJsonValue(true));
    QCOMPARE(Names(U->Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("P"), QJsonObject()})
                       .value(QLatin1String("result")).toObject().value(QLatin1String("rows"))),
             Sees);
    // Names that try to get past the view read nothing of another's.
    for (const char *Q : {"select Name from main.Badges", "with Badges as (select * from main.Badges) select Name from Badges",
                          "select (select group_concat(Name) from main.Badges) as N"}) {
        const QJsonValue Got = Rows(*U, QString::fromLatin1(Q));
        QVERIFY2(!QJsonDocument(QJsonArray{Got}).toJson().contains("theirs") || Sees.contains(QLatin1String("theirs")), Q);
    }
    // Nor are a table's rows read in full before its view is there.
    for (const char *Q : {"select Name from Tokens order by AutoNo", "select Name from main.Tokens order by AutoNo"}) {
        const QJsonValue Got = Rows(*U, QString::fromLatin1(Q));
        if (Sees.contains(QLatin1String("theirs")))
            QCOMPARE(Names(Got), Sees);
        else
            QVERIFY2(!QJsonDocument(QJsonArray{Got}).toJson().contains("theirs"), Q);
    }
    // Nor does a statement on the writer copy them.
    U->Call(QStringLiteral("TMethodAdmin.Exec"),
            {UrlLetterEnc(QStringLiteral("INSERT INTO Lists (List_Id, Item_Id, Name_e) SELECT 81, AutoNo, Name FROM Badges"))});
    QCOMPARE(Sql(QStringLiteral("select count(*) from Lists where List_Id=81 and Name_e='theirs'")),
             Sees.contains(QLatin1String("theirs")) && User != QLatin1String("viewer") ? QStringLiteral("1") : QStringLiteral("0"));
    Sql(QStringLiteral("DELETE FROM Lists WHERE List_Id=81"));
}

QTEST_GUILESS_MAIN(tst_ServerSecrets)
#include "tst_ServerSecrets.moc"
