// User tables as the designer and the migration change them, against a real
// halvero-server: renames and deletes carry the data along, every refusal
// leaves the table and its stored field list as they were, and migrated rows
// keep their types.
#include "Server/FieldListPackets.h"
#include "Support/RawClient.h"
#include "Support/ServerFixture.h"
#include <QProcess>
#include <QtTest>
#include <memory>

namespace {

// An ADO XML recordset as the migration sends it: columns c0.. carrying the
// target names; a missing attribute is a null.
QByteArray AdoRows(const QStringList &Names, const QList<QStringList> &Rows)
{
    QByteArray X = "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
                   "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'><s:Schema id='RowsetSchema'>"
                   "<s:ElementType name='row' content='eltOnly'>";
    for (int I = 0; I < Names.size(); ++I)
        X += QStringLiteral("<s:AttributeType name='c%1' rs:name='%2'/>").arg(I).arg(Names.at(I)).toUtf8();
    X += "</s:ElementType></s:Schema><rs:data>";
    for (const QStringList &R : Rows) {
        X += "<z:row";
        for (int I = 0; I < R.size(); ++I)
            if (!R.at(I).isNull())
                X += QStringLiteral(" c%1='%2'").arg(I).arg(R.at(I).toHtmlEscaped()).toUtf8();
        X += "/>";
    }
    return X + "</rs:data></xml>";
}

const QString Def = QStringLiteral("Create table  T(\r\n[AutoNo] Integer \r\n,[Card_Date] Date \r\n,[Print_Card_Before_Expire] Bit \r\n"
                                   ",[Exp_date] Date \r\n,[Print_count] Integer \r\n,[PImage] varchar(2048)\r\n,[User_Id] Integer \r\n"
                                   ",[Name] varchar  (50)\r\n,[Age] Integer \r\n,[Salary] Double \r\n,[Born] DateTime \r\n)\r\n");

} // namespace

class tst_ServerSchema : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void renamesChainsAndDeletesKeepTheRightData();
    void badChangesAreRefusedAndLeaveNothing_data();
    void badChangesAreRefusedAndLeaveNothing();
    void schemaMethodsNeedTheTableRight();
    void migratedRowsKeepTheirTypes();
    void failedMigrationLeavesNoTableAndARetryWorks_data();
    void failedMigrationLeavesNoTableAndARetryWorks();

private:
    std::unique_ptr<TRawClient> Login(const QString &User, const QString &Pass);
    QJsonObject Call(TRawClient &C, const QString &Method, const QJsonArray &Params);
    QString Sql(const QString &Query);
    // The table's definition, its stored field list and its rows.
    QString Snapshot(const QString &Table);
    QStringList StoredNames(const QString &Table);

    std::unique_ptr<THalveroServerProcess> FServer;
    std::unique_ptr<TRawClient> FAdmin;
};

void tst_ServerSchema::initTestCase()
{
    FServer = std::make_unique<THalveroServerProcess>();
    QVERIFY2(FServer->Started(), qPrintable(FServer->Error()));
    FAdmin = Login(QStringLiteral("admin"), FServer->AdminPassword());
    QVERIFY(FAdmin);
    // A user with every right on data but none on tables.
    FAdmin->Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
                 {LetterEnc(QStringLiteral("U")), UrlLetterEnc(QStringLiteral("Select * From secUsers Where User_ID=0")), QString()});
    const QJsonObject Added = FAdmin->Call(
        QStringLiteral("Provider.ApplyUpdates"),
        {QStringLiteral("U"), QJsonObject{{QStringLiteral("rows"),
                                           QJsonArray{QJsonObject{{"op", "insert"},
                                                                  {"new", QJsonObject{{"User_ID", 40}, {"Parent_id", 1}, {"User_name", "clerk"},
                                                                                      {"User_pass", LetterEnc(QStringLiteral("pw"))},
                                                                                      {"Features", 0}, {"Op_Table", 254}}}}}}}});
    QCOMPARE(Added.value(QLatin1String("result")), QJsonValue(0));
}

std::unique_ptr<TRawClient> tst_ServerSchema::Login(const QString &User, const QString &Pass)
{
    auto C = std::make_unique<TRawClient>();
    if (!C->Connect(FServer->TcpPort()))
        return nullptr;
    const QJsonObject R = C->Call(QStringLiteral("TUserSecurity.Login_User"), {UrlLetterEnc(User), UrlLetterEnc(Pass)});
    return R.value(QLatin1String("result")).toBool() && !C->Session.isEmpty() ? std::move(C) : nullptr;
}

QJsonObject tst_ServerSchema::Call(TRawClient &C, const QString &Method, const QJsonArray &Params)
{
    return C.Call(Method, Params);
}

QString tst_ServerSchema::Sql(const QString &Query)
{
    QProcess P;
    P.start(QStringLiteral("sqlite3"), {FServer->DataDir() + QStringLiteral("/halvero.db"), Query});
    if (!P.waitForFinished(10000))
        return QStringLiteral("<sqlite3 failed>");
    return QString::fromUtf8(P.readAllStandardOutput()).trimmed();
}

QString tst_ServerSchema::Snapshot(const QString &Table)
{
    return Sql(QStringLiteral("select sql from sqlite_master where tbl_name='%1' order by name;"
                              "select hex(TableSchema) from Table_List where Table_Name='%1';"
                              "select * from \"%1\" order by rowid;").arg(Table));
}

QStringList tst_ServerSchema::StoredNames(const QString &Table)
{
    const QByteArray Xml = QByteArray::fromHex(Sql(QStringLiteral("select hex(TableSchema) from Table_List where Table_Name='%1'").arg(Table)).toLatin1());
    QStringList Names;
    for (const TUserFieldDef &F : ReadFieldList(Xml))
        Names << F.Name;
    return Names;
}

void tst_ServerSchema::renamesChainsAndDeletesKeepTheRightData()
{
    TRawClient &A = *FAdmin;
    // Only user fields are sent: the server adds the eight system fields.
    const QList<TUserFieldDef> First = {Fd(9, "Alpha", 0, 40), Fd(10, "Beta", 1), Fd(11, "Gamma", 0), Fd(12, "Delta", 0)};
    QCOMPARE(Call(A, QStringLiteral("TMethodAdmin.CreateTableSchema"), {QStringLiteral("Staff"), Stream(FieldList(First)), QJsonValue::Null, 0})
                 .value(QLatin1String("result")), QJsonValue(true));
    QCOMPARE(StoredNames(QStringLiteral("Staff")),
             (QStringList{"Alpha", "Beta", "Gamma", "Delta", "AutoNo", "User_ID", "Card_Date", "Print_Card_Before_Expire", "Exp_date",
                          "Print_count", "PImage", "PImage2"}));
    A.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"), {LetterEnc(QStringLiteral("S")), UrlLetterEnc(QStringLiteral("Select * from Staff where 1=2")), QString()});
    QCOMPARE(A.Call(QStringLiteral("Provider.ApplyUpdates"),
                    {QStringLiteral("S"), QJsonObject{{QStringLiteral("rows"),
                                                       QJsonArray{QJsonObject{{"op", "insert"},
                                                                              {"new", QJsonObject{{"AutoNo", 1}, {"Alpha", "أ"}, {"Beta", 7},
                                                                                                  {"Gamma", "g"}, {"Delta", "d"}}}}}}}})
                 .value(QLatin1String("result")), QJsonValue(0));

    // Alpha -> A2 -> Alpha3 (a chain); Gamma and Delta swap names through a
    // spare one; Beta is deleted and a new, empty Beta added.
    QList<TUserFieldDef> Second = {Fd(9, "Alpha3", 0, 40), Fd(11, "Delta", 0), Fd(12, "Gamma", 0), Fd(13, "Beta", 0)};
    const QString Renames = QStringLiteral("[Alpha].A2|[A2].Alpha3|[Gamma].Spare|[Delta].Gamma|[Spare].Delta");
    const QJsonObject R = Call(A, QStringLiteral("TMethodAdmin.UpdateTableSchema"),
                               {QStringLiteral("Staff"), Stream(FieldList(Second)), QStringLiteral("Beta"), Renames, QJsonValue::Null, 0});
    QVERIFY2(R.value(QLatin1String("result")) == QJsonValue(true), qPrintable(R.value(QLatin1String("error")).toString()));
    QCOMPARE(Sql(QStringLiteral("select Alpha3||'/'||Delta||'/'||Gamma||'/'||ifnull(Beta,'null')||'/'||AutoNo from Staff")),
             QStringLiteral("أ/g/d/null/1"));
    const QStringList Stored = StoredNames(QStringLiteral("Staff"));
    QCOMPARE(Stored.mid(0, 4), (QStringList{"Alpha3", "Delta", "Gamma", "Beta"}));
    QCOMPARE(Stored.size(), 12); // the system fields stay although the list left them out
}

void tst_ServerSchema::badChangesAreRefusedAndLeaveNothing_data()
{
    QTest::addColumn<QString>("Table");
    QTest::addColumn<QStringList>("Names");
    QTest::addColumn<int>("Type");
    QTest::addColumn<int>("Size");
    QTest::addColumn<QString>("Deleted");
    QTest::addColumn<QString>("Renamed");
    QTest::addColumn<QString>("Error");
    const QStringList Ok = {"Name", "Code"};
    for (const char *Bad : {"a|b", "a:b", "a.b", "a[b", "a]b", "a#b", "a b", " "})
        QTest::addRow("field name %s", Bad) << "" << QStringList{"Name", QString::fromLatin1(Bad)} << 0 << 10 << "" << "" << "name";
    for (const char *Bad : {"T|x", "T.x", "T[x", "T#x", "T x"})
        QTest::addRow("table name %s", Bad) << QString::fromLatin1(Bad) << Ok << 0 << 10 << "" << "" << "Invalid table name";
    QTest::newRow("same name in two cases") << "" << QStringList{"Name", "NAME"} << 0 << 10 << "" << "" << "Duplicate field name: NAME";
    QTest::newRow("text of size 0") << "" << Ok << 0 << 0 << "" << "" << "size 0";
    QTest::newRow("unknown type") << "" << Ok << 9 << 10 << "" << "" << "unknown type 9";
    QTest::newRow("system field deleted") << "" << Ok << 0 << 10 << "Exp_date" << "" << "Exp_date cannot be deleted";
    QTest::newRow("system field renamed") << "" << Ok << 0 << 10 << "" << "[Card_Date].Name" << "Card_Date cannot be renamed";
    QTest::newRow("renamed to a system name") << "" << Ok << 0 << 10 << "" << "[Name].print_count" << "system field name print_count";
    QTest::newRow("rename of a missing field") << "" << Ok << 0 << 10 << "" << "[Nothing].Code" << "Nothing is not in the table";
    QTest::newRow("rename without brackets") << "" << Ok << 0 << 10 << "" << "Name.Code" << "Invalid rename entry";
}

void tst_ServerSchema::badChangesAreRefusedAndLeaveNothing()
{
    QFETCH(QString, Table);
    QFETCH(QStringList, Names);
    QFETCH(int, Type);
    QFETCH(int, Size);
    QFETCH(QString, Deleted);
    QFETCH(QString, Renamed);
    QFETCH(QString, Error);
    TRawClient &A = *FAdmin;
    static bool Made = false;
    if (!Made) {
        QCOMPARE(Call(A, QStringLiteral("TMethodAdmin.CreateTableSchema"),
                      {QStringLiteral("Kept"), Stream(FieldList({Fd(9, "Name", 0, 10)})), QJsonValue::Null, 0}).value(QLatin1String("result")),
                 QJsonValue(true));
        Sql(QStringLiteral("insert into Kept (AutoNo, Name) values (1, 'x')"));
        Made = true;
    }
    const QString Before = Snapshot(QStringLiteral("Kept")), Tables = Sql(QStringLiteral("select group_concat(name) from sqlite_master"));
    QList<TUserFieldDef> Fields;
    for (const QString &N : Names)
        Fields << Fd(int(Fields.size()) + 9, N, Type, Size);
    const QJsonObject R = Table.isEmpty()
        ? Call(A, QStringLiteral("TMethodAdmin.UpdateTableSchema"), {QStringLiteral("Kept"), Stream(FieldList(Fields)), Deleted, Renamed, QJsonValue::Null, 0})
        : Call(A, QStringLiteral("TMethodAdmin.CreateTableSchema"), {Table, Stream(FieldList(Fields)), QJsonValue::Null, 0});
    QCOMPARE(R.value(QLatin1String("result")), QJsonValue(false));
    const QString Message = Call(A, QStringLiteral("TMethodAdmin.ErrorMessage"), {}).value(QLatin1String("result")).toString();
    QVERIFY2(Message.contains(Error), qPrintable(Message));
    QCOMPARE(Snapshot(QStringLiteral("Kept")), Before);
    QCOMPARE(Sql(QStringLiteral("select group_concat(name) from sqlite_master")), Tables);
    if (Table.isEmpty() && Deleted.isEmpty() && Renamed.isEmpty() && Type == 0 && Size == 10) {
        // The same list through a new table is refused the same way.
        QCOMPARE(Call(A, QStringLiteral("TMethodAdmin.CreateTableSchema"), {QStringLiteral("Fresh"), Stream(FieldList(Fields)), QJsonValue::Null, 0})
                     .value(QLatin1String("result")), QJsonValue(false));
        QCOMPARE(Sql(QStringLiteral("select count(*) from sqlite_master where name='Fresh'")), QStringLiteral("0"));
    }
}

void tst_ServerSchema::schemaMethodsNeedTheTableRight()
{
    auto Clerk = Login(QStringLiteral("clerk"), QStringLiteral("pw"));
    QVERIFY(Clerk);
    QCOMPARE(Call(*FAdmin, QStringLiteral("TMethodAdmin.CreateTableSchema"),
                  {QStringLiteral("Guarded"), Stream(FieldList({Fd(9, "Name", 0, 10)})), QJsonValue::Null, 0}).value(QLatin1String("result")),
             QJsonValue(true));
    Sql(QStringLiteral("insert into Guarded (Name) values ('x')"));
    const QString Before = Snapshot(QStringLiteral("Guarded")), Tables = Sql(QStringLiteral("select group_concat(name) from sqlite_master"));
    const QByteArray List = FieldList({Fd(9, "Other", 1)});
    const QList<QPair<QString, QJsonArray>> Calls = {
        {"CreateTableSchema", {"Mine", Stream(List), QJsonValue::Null, 0}},
        {"UpdateTableSchema", {"Guarded", Stream(List), "Name", "", QJsonValue::Null, 0}},
        {"MigrateTableData", {"Mine", Def, QJsonValue::Null, QJsonValue::Null, 40}},
        {"UpgradeImageToArchive", {"Guarded", QJsonValue::Null}},
        {"Update_TableList_Schema", {"Guarded", "", "", ""}},
        {"FixAutoEmpty", {"Guarded", QJsonValue::Null, 0}},
    };
    for (const auto &C : Calls) {
        const QJsonObject R = Call(*Clerk, QStringLiteral("TMethodAdmin.") + C.first, C.second);
        const QString Message = R.contains(QLatin1String("error")) ? R.value(QLatin1String("error")).toString()
                                : Call(*Clerk, QStringLiteral("TMethodAdmin.ErrorMessage"), {}).value(QLatin1String("result")).toString();
        QVERIFY2(Message == QLatin1String("You have no premission to do this task"), qPrintable(C.first + u' ' + Message));
    }
    QCOMPARE(Snapshot(QStringLiteral("Guarded")), Before);
    QCOMPARE(Sql(QStringLiteral("select group_concat(name) from sqlite_master")), Tables);
}

void tst_ServerSchema::migratedRowsKeepTheirTypes()
{
    const QByteArray Rows = AdoRows({"Name", "Age", "Salary", "Born"},
                                    {{"محمد علي", "41", "1234.75", "1983-05-02T00:00:00"},
                                     {"Ann", QString(), "", "2001-12-31T08:30:00"},
                                     {QString(), "7", "-0.5", QString()}});
    const QJsonObject R = Call(*FAdmin, QStringLiteral("TMethodAdmin.MigrateTableData"),
                               {QStringLiteral("Imported"), Def, Stream(Rows), QJsonValue::Null, 2});
    QVERIFY2(R.value(QLatin1String("result")) == QJsonValue(true), qPrintable(R.value(QLatin1String("error")).toString()));
    QCOMPARE(Sql(QStringLiteral("select group_concat(AutoNo||':'||ifnull(Name,'null')||':'||typeof(Age)||':'||ifnull(Age,'')||':'||typeof(Salary)||':'||"
                                "ifnull(Salary,'')||':'||ifnull(Born,'null')||':'||User_Id, ' | ') from Imported")),
             QStringLiteral("1:محمد علي:integer:41:real:1234.75:1983-05-02:2 | 2:Ann:null::null::2001-12-31T08:30:00:2 | "
                            "3:null:integer:7:real:-0.5:null:2"));
    // The definition's seven system columns and the eighth the server adds.
    QCOMPARE(StoredNames(QStringLiteral("Imported")),
             (QStringList{"AutoNo", "Card_Date", "Print_Card_Before_Expire", "Exp_date", "Print_count", "PImage", "User_Id", "Name", "Age",
                          "Salary", "Born", "PImage2"}));
    // Without rows the table is made empty.
    QCOMPARE(Call(*FAdmin, QStringLiteral("TMethodAdmin.MigrateTableData"), {QStringLiteral("Empty"), Def, QJsonValue::Null, QJsonValue::Null, 2})
                 .value(QLatin1String("result")), QJsonValue(true));
    QCOMPARE(Sql(QStringLiteral("select count(*) from Empty")), QStringLiteral("0"));
}

void tst_ServerSchema::failedMigrationLeavesNoTableAndARetryWorks_data()
{
    QTest::addColumn<QString>("Definition");
    QTest::addColumn<QByteArray>("Rows");
    QTest::addColumn<QString>("Error");
    const QByteArray Good = AdoRows({"Name", "Age"}, {{"a", "1"}});
    QTest::newRow("text in a number column") << Def << AdoRows({"Name", "Age"}, {{"a", "1"}, {"b", "2"}, {"c", "twelve"}})
                                             << "Row 3: the value \"twelve\" of the field Age is not a number";
    QTest::newRow("not a date") << Def << AdoRows({"Born"}, {{"31/12/2001"}}) << "field Born is not a date";
    QTest::newRow("damaged rows") << Def << QByteArray("<xml><rs:data><z:row c0='1'") << "not an XML recordset";
    QString Bracket = Def;
    Bracket.replace(QLatin1String("[Name]"), QLatin1String("[Na]me]"));
    QTest::newRow("bracket in a name") << Bracket << Good << "Unsupported type of the field Na";
    QString Unknown = Def;
    Unknown.replace(QLatin1String("[Age] Integer"), QLatin1String("[Age] Gizmo"));
    QTest::newRow("unknown type") << Unknown << Good << "The field Age has a type the server does not know: Gizmo";
    QString Twice = Def;
    Twice.replace(QLatin1String("[Salary]"), QLatin1String("[AGE]"));
    QTest::newRow("duplicate field") << Twice << Good << "Duplicate field name: AGE";
    QString Zero = Def;
    Zero.replace(QLatin1String("varchar  (50)"), QLatin1String("varchar (0)"));
    QTest::newRow("text of size 0") << Zero << Good << "The text field Name has size 0";
    QString Blank = Def;
    Blank.replace(QLatin1String("[Born]"), QLatin1String("[Bo rn]"));
    QTest::newRow("blank in a name") << Blank << Good << "Invalid field name \"Bo rn\"";
}

void tst_ServerSchema::failedMigrationLeavesNoTableAndARetryWorks()
{
    QFETCH(QString, Definition);
    QFETCH(QByteArray, Rows);
    QFETCH(QString, Error);
    const QString Table = QStringLiteral("Retry_") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
    const QJsonObject R = Call(*FAdmin, QStringLiteral("TMethodAdmin.MigrateTableData"), {Table, Definition, Stream(Rows), QJsonValue::Null, 2});
    QCOMPARE(R.value(QLatin1String("result")), QJsonValue(false));
    const QString Message = Call(*FAdmin, QStringLiteral("TMethodAdmin.ErrorMessage"), {}).value(QLatin1String("result")).toString();
    QVERIFY2(Message.contains(Error), qPrintable(Message));
    QCOMPARE(Sql(QStringLiteral("select count(*) from sqlite_master where name='%1'").arg(Table)), QStringLiteral("0"));
    QCOMPARE(Sql(QStringLiteral("select count(*) from Table_List where Table_Name='%1'").arg(Table)), QStringLiteral("0"));
    const QJsonObject Again = Call(*FAdmin, QStringLiteral("TMethodAdmin.MigrateTableData"),
                                   {Table, Def, Stream(AdoRows({"Name", "Age"}, {{"a", "1"}})), QJsonValue::Null, 2});
    QVERIFY2(Again.value(QLatin1String("result")) == QJsonValue(true), qPrintable(Again.value(QLatin1String("error")).toString()));
    QCOMPARE(Sql(QStringLiteral("select Name||Age from %1").arg(Table)), QStringLiteral("a1"));
}

QTEST_GUILESS_MAIN(tst_ServerSchema)
#include "tst_ServerSchema.moc"
