// User tables as the designer and the migration change them, against a real
// halvero-server: renames and deletes carry the data along, every refusal
// leaves the table and its stored field list as they were, and migrated rows
// keep their types, whether they come whole or in blocks over several calls.
#include "Server/FieldListPackets.h"
#include "Platform/Remote/ImportBlock.h"
#include "Support/RawClient.h"
#include "Support/ServerFixture.h"
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// An ADO XML recordset as the migration sends it: columns c0.. carrying the
// target names; a missing attribute is a null.
QByteArray AdoRows(const QStringList &Names, const QList<QStringList> &Rows)
{
    // Values go into single-quoted attributes and toHtmlEscaped leaves an apostrophe as it is, so
    // the rows passed in must not hold one. The schema part maps each neutral attribute name to
    // the real field: c1 with rs:name='Age' makes c1='41' the Age of that row.
    QByteArray X = "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
                   "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'><s:Schema id='RowsetSchema'>"
                   "<s:ElementType name='row' content='eltOnly'>";
    for (int I = 0; I < Names.size(); ++I)
        X += QStringLiteral("<s:AttributeType name='c%1' rs:name='%2'/>").arg(I).arg(Names.at(I)).toUtf8();
    X += "</s:ElementType></s:Schema><rs:data>";
    for (const QStringList &R : Rows) {
        X += "<z:row";
        // Null and empty are kept apart here. QString() is null and writes no attribute, while ""
        // writes c2='' and so reaches the server as a value that is present but empty.
        // migratedRowsKeepTheirTypes sends both kinds.
        for (int I = 0; I < R.size(); ++I)
            if (!R.at(I).isNull())
                X += QStringLiteral(" c%1='%2'").arg(I).arg(R.at(I).toHtmlEscaped()).toUtf8();
        X += "/>";
    }
    return X + "</rs:data></xml>";
}

// Seven system columns with four user columns (Name, Age, Salary, Born) behind them. The uneven
// spacing is part of the test data: failedMigrationLeavesNoTableAndARetryWorks_data replaces exact
// pieces such as "varchar  (50)" with its two blanks. If the text here changes and a piece is no
// longer found, the replacement does nothing and that row sends a valid definition instead of a
// broken one.
const QString Def = QStringLiteral("Create table  T(\r\n[AutoNo] Integer \r\n,[Card_Date] Date \r\n,[Print_Card_Before_Expire] Bit \r\n"
                                   ",[Exp_date] Date \r\n,[Print_count] Integer \r\n,[PImage] varchar(2048)\r\n,[User_Id] Integer \r\n"
                                   ",[Name] varchar  (50)\r\n,[Age] Integer \r\n,[Salary] Double \r\n,[Born] DateTime \r\n)\r\n");

// A block of rows for the four user columns of Def (Name, Age, Salary, Born).
QJsonObject Block(const QList<QVariantList> &Rows, int Columns = 4)
{
    // The column count is given to the writer apart from the rows, so a test can build a block
    // whose count differs from the four the import takes, as the row "wrong column count" does
    // with 3. Stream wraps the finished bytes in a JSON object that carries them as base64.
    TImportBlockWriter W(Columns);
    for (const QVariantList &R : Rows)
        W.AddRow(R);
    return Stream(W.Take());
}

} // namespace

// Runs the schema and import methods of one real server process and checks the result twice:
// through the protocol, and by reading the database file with the sqlite3 program. The tests share
// the server and the administrator's session, so each uses table names of its own and finishes,
// cancels or breaks the imports it begins. That matters because several tests look up "the"
// staging table or expect none to be left. Refusals are tested as a snapshot before, the refused
// call, the session's error message, and the same snapshot after.
class tst_ServerSchema : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this slot before the tests. When a check in it fails the tests are skipped, so
    // they may use FServer, FAdmin and the clerk account without testing for them.
    void initTestCase();
    void renamesChainsAndDeletesKeepTheRightData();
    // Qt Test pairs the two slots by name: the one ending in _data fills a table, and the slot
    // without the suffix runs once for each row of it. The same holds for the other _data slots
    // below.
    void badChangesAreRefusedAndLeaveNothing_data();
    void badChangesAreRefusedAndLeaveNothing();
    void schemaMethodsNeedTheTableRight();
    void migratedRowsKeepTheirTypes();
    void failedMigrationLeavesNoTableAndARetryWorks_data();
    void failedMigrationLeavesNoTableAndARetryWorks();
    void importInBlocksKeepsTypesAndWidensTexts();
    void badBlockEndsTheImport_data();
    void badBlockEndsTheImport();
    void importBelongsToItsSession();
    void importDiesWithItsSession();
    void stagingTableIsNoTableForStatements();
    void textThatIsNotUtf8ComesBackReadable();
    void listColumnsReadTheirValueList();
    void changesThatAlterStoredValues();
    void valuesOutsideTheirTypeComeAsStored();
    void wholeNumbersPastTheIntegerRangeKeepTheirValue();
    void fieldsLeftOutOfTheListAreNeverDropped();
    void numbersThatChangeTheirFormAreAsked_data();
    void numbersThatChangeTheirFormAreAsked();
    void numbersPastTheirColumnsRangeComeAsStored();
    void renamesTakeOnlyNamesNoColumnHolds();
    void uniqueRulesLetEmptiesBeAndNameRepeats();
    void valuesChangedSinceTheQuestionAreNotLost();

private:
    // Opens a connection and a session of its own on each call, which is what lets a test play a
    // second user or a second desk beside FAdmin. Null when connecting or logging in fails, so
    // callers check it before use.
    std::unique_ptr<TRawClient> Login(const QString &User, const QString &Pass);
    // An account with the password "pw", no features and OpTable.
    bool AddUser(int Id, const QString &Name, int OpTable);
    // Takes the full method name with its class, and returns the whole reply, so that a test can
    // look at "result", "out" or "error" as it needs.
    QJsonObject Call(TRawClient &C, const QString &Method, const QJsonArray &Params);
    QString Sql(const QString &Query);
    // The table's definition, its stored field list and its rows.
    QString Snapshot(const QString &Table);
    // Begins an import of Def under Table; its id.
    QString BeginImport(TRawClient &C, const QString &Table);
    // True when the server answered true. A refused block and an error reply both give false, and
    // the reason is then read with LastError on the same client.
    bool Append(TRawClient &C, const QString &Id, const QJsonObject &Block);
    QString LastError(TRawClient &C);
    // In LIKE an underscore stands for any character, so both are escaped to match the literal
    // prefix "__import". The count comes back as text, to be compared with "0" or "1".
    QString StagingTables() { return Sql(QStringLiteral("select count(*) from sqlite_master where name like '\\_\\_import%' escape '\\'")); }
    // Reads the field list stored in Table_List, not the columns of the table itself, in its
    // stored order.
    QStringList StoredNames(const QString &Table);
    // What CheckTableSchema says of List for Table: "field kind count
    // examples|..." per field, ";" between them.
    QString Checked(const QString &Table, const QList<TUserFieldDef> &List, const QString &Deleted = QString(),
                    const QString &Renamed = QString());
    // The closing parameter of UpdateTableSchema as the designer sends it
    // after the user said Yes: what CheckTableSchema counted for the change.
    QJsonObject Asked(const QString &Table, const QList<TUserFieldDef> &List, const QString &Deleted = QString(),
                      const QString &Renamed = QString());

    // Declared before FAdmin because members are destroyed in reverse order: the client goes
    // first, while the server it is connected to still exists.
    std::unique_ptr<THalveroServerProcess> FServer;
    std::unique_ptr<TRawClient> FAdmin;
};

// The order matters: the server has to run before anybody logs in, and AddUser works through
// FAdmin, so the administrator's login comes before the clerk is added. The cap of 200000 is what
// the row "over the upload cap" in badBlockEndsTheImport_data relies on with its text of 300000
// characters.
void tst_ServerSchema::initTestCase()
{
    // Blocks of rows larger than a small upload cap are refused.
    FServer = std::make_unique<THalveroServerProcess>(QString(), QStringList{QStringLiteral("--max-upload"), QStringLiteral("200000")});
    QVERIFY2(FServer->Started(), qPrintable(FServer->Error()));
    FAdmin = Login(QStringLiteral("admin"), FServer->AdminPassword());
    QVERIFY(FAdmin);
    // A user with every right on data but none on tables.
    QVERIFY(AddUser(40, QStringLiteral("clerk"), 254));
}

// OpTable is a set of bits. The clerk's 254 is binary 11111110, everything but the lowest bit, and
// the refusals in schemaMethodsNeedTheTableRight depend on that missing bit; the account "builder"
// in importDiesWithItsSession gets 1 and may import.
bool tst_ServerSchema::AddUser(int Id, const QString &Name, int OpTable)
{
    // ApplyUpdates names its provider by the letter given here, so the provider has to be set
    // first. The Where clause picks User_ID 0, yet rows with other ids can be inserted through it.
    FAdmin->Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
                 {LetterEnc(QStringLiteral("U")), UrlLetterEnc(QStringLiteral("Select * From secUsers Where User_ID=0")), QString()});
    const QJsonObject Added = FAdmin->Call(
        QStringLiteral("Provider.ApplyUpdates"),
        {QStringLiteral("U"), QJsonObject{{QStringLiteral("rows"),
                                           QJsonArray{QJsonObject{{"op", "insert"},
                                                                  {"new", QJsonObject{{"User_ID", Id}, {"Parent_id", 1}, {"User_name", Name},
                                                                                      {"User_pass", LetterEnc(QStringLiteral("pw"))},
                                                                                      {"Features", 0}, {"Op_Table", OpTable}}}}}}}});
    // ApplyUpdates answers 0 for success. On anything else the whole reply is logged, because the
    // caller sees just false and its failing check could not tell why.
    if (Added.value(QLatin1String("result")) != QJsonValue(0))
        qWarning() << Added;
    return Added.value(QLatin1String("result")) == QJsonValue(0);
}

std::unique_ptr<TRawClient> tst_ServerSchema::Login(const QString &User, const QString &Pass)
{
    auto C = std::make_unique<TRawClient>();
    if (!C->Connect(FServer->TcpPort()))
        return nullptr;
    // Both arguments travel in the encoded form the method takes. A login counts when the result
    // is true and the client also holds a session, since later calls need that session.
    const QJsonObject R = C->Call(QStringLiteral("TUserSecurity.Login_User"), {UrlLetterEnc(User), UrlLetterEnc(Pass)});
    return R.value(QLatin1String("result")).toBool() && !C->Session.isEmpty() ? std::move(C) : nullptr;
}

QJsonObject tst_ServerSchema::Call(TRawClient &C, const QString &Method, const QJsonArray &Params)
{
    // A thin pass-through to the client, which keeps the calls in the tests in one form whether
    // they go out as the administrator or as another user.
    return C.Call(Method, Params);
}

// Runs the sqlite3 program on the server's database file, past the server and its checks. As a
// separate connection it sees just what the server has committed, and what it writes is there for
// the server's next statement. Tests use it both to look behind the server's replies and to plant
// values the server itself would refuse.
QString tst_ServerSchema::Sql(const QString &Query)
{
    QProcess P;
    P.start(QStringLiteral("sqlite3"), {FServer->DataDir() + QStringLiteral("/halvero.db"), Query});
    // False when the program is not installed as well as when it takes over ten seconds. The
    // marker text matches no expected value, so a comparison fails visibly. An SQL error is not
    // marked: its message goes to the error channel, which is not read, and the result is then
    // empty or incomplete.
    if (!P.waitForFinished(10000))
        return QStringLiteral("<sqlite3 failed>");
    // Columns are joined by "|", rows by a line break, and a null prints as nothing. Tests that
    // must tell a null from an empty text use ifnull or typeof in their query.
    return QString::fromUtf8(P.readAllStandardOutput()).trimmed();
}

QString tst_ServerSchema::Snapshot(const QString &Table)
{
    // Filtering by tbl_name takes in the indexes of the table besides the table itself, so a
    // unique rule added or lost shows up too. The stored field list is read as hex to compare
    // bytes as text, and both orderings make two snapshots of an unchanged table equal character
    // for character. The name has to be spelled as stored, since "=" compares case.
    return Sql(QStringLiteral("select sql from sqlite_master where tbl_name='%1' order by name;"
                              "select hex(TableSchema) from Table_List where Table_Name='%1';"
                              "select * from \"%1\" order by rowid;").arg(Table));
}

QStringList tst_ServerSchema::StoredNames(const QString &Table)
{
    // The list is stored as bytes, and hex brings it through the program's text output undamaged
    // before it is decoded and parsed.
    const QByteArray Xml = QByteArray::fromHex(Sql(QStringLiteral("select hex(TableSchema) from Table_List where Table_Name='%1'").arg(Table)).toLatin1());
    QStringList Names;
    for (const TUserFieldDef &F : ReadFieldList(Xml))
        Names << F.Name;
    return Names;
}

QJsonObject tst_ServerSchema::Asked(const QString &Table, const QList<TUserFieldDef> &List, const QString &Deleted, const QString &Renamed)
{
    // Runs the check with the same list, deletions and renames the update will get, because the
    // server compares its own count at the time of the update with the one returned here. When the
    // check fails its result is no array and toArray gives an empty one, which stands for "nothing
    // was asked".
    const QJsonObject R = FAdmin->Call(QStringLiteral("TMethodAdmin.CheckTableSchema"), {Table, Stream(FieldList(List)), Deleted, Renamed});
    return QJsonObject{{QStringLiteral("asked"), R.value(QLatin1String("result")).toArray()}};
}

void tst_ServerSchema::renamesChainsAndDeletesKeepTheRightData()
{
    TRawClient &A = *FAdmin;
    // Only user fields are sent: the server adds the eight system fields.
    const QList<TUserFieldDef> First = {Fd(9, "Alpha", 0, 40), Fd(10, "Beta", 1), Fd(11, "Gamma", 0), Fd(12, "Delta", 0)};
    QCOMPARE(Call(A, QStringLiteral("TMethodAdmin.CreateTableSchema"), {QStringLiteral("Staff"), Stream(FieldList(First)), QJsonValue::Null, 0})
                 .value(QLatin1String("result")), QJsonValue(true));
    // The stored order is the user fields as sent and then the system fields. The last assertion
    // of this test looks at the first four entries, so it depends on this order.
    QCOMPARE(StoredNames(QStringLiteral("Staff")),
             (QStringList{"Alpha", "Beta", "Gamma", "Delta", "AutoNo", "User_ID", "Card_Date", "Print_Card_Before_Expire", "Exp_date",
                          "Print_count", "PImage", "PImage2"}));
    // "where 1=2" selects no rows: the provider is opened just to insert through it.
    A.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"), {LetterEnc(QStringLiteral("S")), UrlLetterEnc(QStringLiteral("Select * from Staff where 1=2")), QString()});
    // The four values differ, so that after the renames each column can be recognised by what it
    // holds: Gamma has "g", Delta has "d" and Beta has 7.
    QCOMPARE(A.Call(QStringLiteral("Provider.ApplyUpdates"),
                    {QStringLiteral("S"), QJsonObject{{QStringLiteral("rows"),
                                                       QJsonArray{QJsonObject{{"op", "insert"},
                                                                              {"new", QJsonObject{{"AutoNo", 1}, {"Alpha", "أ"}, {"Beta", 7},
                                                                                                  {"Gamma", "g"}, {"Delta", "d"}}}}}}}})
                 .value(QLatin1String("result")), QJsonValue(0));

    // Alpha -> A2 -> Alpha3 (a chain); Gamma and Delta swap names through a
    // spare one; Beta is deleted and a new, empty Beta added.
    QList<TUserFieldDef> Second = {Fd(9, "Alpha3", 0, 40), Fd(11, "Delta", 0), Fd(12, "Gamma", 0), Fd(13, "Beta", 0)};
    // Entries apply from left to right, each to the names left by the one before. Alpha becomes A2
    // and then Alpha3. For the swap, Gamma steps aside to Spare, Delta takes the name Gamma, and
    // Spare becomes Delta, so "g" ends under Delta and "d" under Gamma. Without the spare name the
    // swap would be refused, as renamesTakeOnlyNamesNoColumnHolds shows.
    const QString Renames = QStringLiteral("[Alpha].A2|[A2].Alpha3|[Gamma].Spare|[Delta].Gamma|[Spare].Delta");
    // Beta is in the deletion entry and in the new list at once. That means two columns: the old
    // one goes with its 7, and a new text column takes the name. The closing argument carries the
    // count for that lost value; an update whose count differs from the question is refused, see
    // valuesChangedSinceTheQuestionAreNotLost.
    const QJsonObject R = Call(A, QStringLiteral("TMethodAdmin.UpdateTableSchema"),
                               {QStringLiteral("Staff"), Stream(FieldList(Second)), QStringLiteral("Beta"), Renames, QJsonValue::Null, 0,
                                Asked(QStringLiteral("Staff"), Second, QStringLiteral("Beta"), Renames)});
    QVERIFY2(R.value(QLatin1String("result")) == QJsonValue(true), qPrintable(R.value(QLatin1String("error")).toString()));
    // The null for Beta proves that the new column did not inherit the old one's 7, and AutoNo
    // still being 1 that the record is the same one.
    QCOMPARE(Sql(QStringLiteral("select Alpha3||'/'||Delta||'/'||Gamma||'/'||ifnull(Beta,'null')||'/'||AutoNo from Staff")),
             QStringLiteral("أ/g/d/null/1"));
    const QStringList Stored = StoredNames(QStringLiteral("Staff"));
    QCOMPARE(Stored.mid(0, 4), (QStringList{"Alpha3", "Delta", "Gamma", "Beta"}));
    QCOMPARE(Stored.size(), 12); // the system fields stay although the list left them out
}

void tst_ServerSchema::badChangesAreRefusedAndLeaveNothing_data()
{
    // An empty Table sends the row to UpdateTableSchema on the existing table Kept; a name sends
    // it to CreateTableSchema. Error is a piece the message must contain, not the whole message.
    QTest::addColumn<QString>("Table");
    QTest::addColumn<QStringList>("Names");
    QTest::addColumn<int>("Type");
    QTest::addColumn<int>("Size");
    QTest::addColumn<QString>("Deleted");
    QTest::addColumn<QString>("Renamed");
    QTest::addColumn<QString>("Error");
    // The valid base of the rows below: these two names with type 0 and size 10 would be accepted,
    // and a row departs from that in one point, so a refusal can be put down to that point.
    const QStringList Ok = {"Name", "Code"};
    // Several of these characters have a meaning in the change itself: a rename entry is written
    // "[old].new" and entries are joined by "|". A field name holding one of them could not be
    // told apart from the notation. A lone blank is refused as well.
    for (const char *Bad : {"a|b", "a:b", "a.b", "a[b", "a]b", "a#b", "a b", " "})
        QTest::addRow("field name %s", Bad) << "" << QStringList{"Name", QString::fromLatin1(Bad)} << 0 << 10 << "" << "" << "name";
    for (const char *Bad : {"T|x", "T.x", "T[x", "T#x", "T x"})
        QTest::addRow("table name %s", Bad) << QString::fromLatin1(Bad) << Ok << 0 << 10 << "" << "" << "Invalid table name";
    // Field names are compared without regard to case, as SQLite compares column names. The
    // message gives the second spelling, the one that collides.
    QTest::newRow("same name in two cases") << "" << QStringList{"Name", "NAME"} << 0 << 10 << "" << "" << "Duplicate field name: NAME";
    QTest::newRow("text of size 0") << "" << Ok << 0 << 0 << "" << "" << "size 0";
    QTest::newRow("unknown type") << "" << Ok << 9 << 10 << "" << "" << "unknown type 9";
    QTest::newRow("system field deleted") << "" << Ok << 0 << 10 << "Exp_date" << "" << "Exp_date cannot be deleted";
    QTest::newRow("system field renamed") << "" << Ok << 0 << 10 << "" << "[Card_Date].Name" << "Card_Date cannot be renamed";
    // The system names are guarded without regard to case too: print_count is refused although the
    // column is spelled Print_count.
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
    // The function runs once per data row on one server, and creating Kept a second time would
    // fail. The flag makes the table in the first run and leaves it to the later ones, which works
    // because no row may change it.
    static bool Made = false;
    if (!Made) {
        QCOMPARE(Call(A, QStringLiteral("TMethodAdmin.CreateTableSchema"),
                      {QStringLiteral("Kept"), Stream(FieldList({Fd(9, "Name", 0, 10)})), QJsonValue::Null, 0}).value(QLatin1String("result")),
                 QJsonValue(true));
        // One record, so that a refused change which rebuilt the table and lost its rows would
        // show in the snapshot.
        Sql(QStringLiteral("insert into Kept (AutoNo, Name) values (1, 'x')"));
        Made = true;
    }
    // The list of names in sqlite_master is kept beside the snapshot to catch a helper table or a
    // half-made new table that a refusal leaves behind.
    const QString Before = Snapshot(QStringLiteral("Kept")), Tables = Sql(QStringLiteral("select group_concat(name) from sqlite_master"));
    QList<TUserFieldDef> Fields;
    for (const QString &N : Names)
        Fields << Fd(int(Fields.size()) + 9, N, Type, Size);
    // The update is sent with converting set to 0 and no asked counts, since these changes have to
    // fail on their names, types or entries.
    const QJsonObject R = Table.isEmpty()
        ? Call(A, QStringLiteral("TMethodAdmin.UpdateTableSchema"), {QStringLiteral("Kept"), Stream(FieldList(Fields)), Deleted, Renamed, QJsonValue::Null, 0, QJsonValue::Null})
        : Call(A, QStringLiteral("TMethodAdmin.CreateTableSchema"), {Table, Stream(FieldList(Fields)), QJsonValue::Null, 0});
    QCOMPARE(R.value(QLatin1String("result")), QJsonValue(false));
    // A refused change answers plain false; the reason stays with the session and is fetched by
    // this second call.
    const QString Message = Call(A, QStringLiteral("TMethodAdmin.ErrorMessage"), {}).value(QLatin1String("result")).toString();
    QVERIFY2(Message.contains(Error), qPrintable(Message));
    QCOMPARE(Snapshot(QStringLiteral("Kept")), Before);
    QCOMPARE(Sql(QStringLiteral("select group_concat(name) from sqlite_master")), Tables);
    // Picks the rows whose fault lies in the field names alone. Rows with a deletion, a rename, a
    // wrong type or a wrong size, and rows that already went to CreateTableSchema, are left out.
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
    // A real import with a valid id. With an invented id the clerk's calls could be refused
    // because no such import exists, and the test would not show that the right is checked first.
    const QString AdminImport = BeginImport(*FAdmin, QStringLiteral("AdminsOwn"));
    // Taken after the import began, so its staging table belongs to the expected state and has to
    // be there after the refused calls.
    const QString Before = Snapshot(QStringLiteral("Guarded")), Tables = Sql(QStringLiteral("select group_concat(name) from sqlite_master"));
    const QByteArray List = FieldList({Fd(9, "Other", 1)});
    // The arguments are well formed, so that the missing right is the one reason for a refusal. A
    // new schema method that needs the table right should get a line here.
    const QList<QPair<QString, QJsonArray>> Calls = {
        {"CreateTableSchema", {"Mine", Stream(List), QJsonValue::Null, 0}},
        {"UpdateTableSchema", {"Guarded", Stream(List), "Name", "", QJsonValue::Null, 0, QJsonValue::Null}},
        {"MigrateTableData", {"Mine", Def, QJsonValue::Null, QJsonValue::Null, 40}},
        {"BeginTableImport", {"Mine", Def}},
        // The administrator's own import: refused for the missing right before anything else.
        {"AppendImportRows", {AdminImport, Block({{"x", 1, 2.5, QVariant()}}), QJsonValue::Null}},
        {"FinishTableImport", {AdminImport}},
        {"CancelTableImport", {AdminImport}},
        {"UpgradeImageToArchive", {"Guarded", QJsonValue::Null}},
        {"Update_TableList_Schema", {"Guarded", "", "", ""}},
        {"FixAutoEmpty", {"Guarded", QJsonValue::Null, 0}},
    };
    for (const auto &C : Calls) {
        const QJsonObject R = Call(*Clerk, QStringLiteral("TMethodAdmin.") + C.first, C.second);
        // A refusal can arrive in either of two ways: as an error in the reply itself, or as a
        // false result with the message kept in the session. The test accepts both but wants the
        // same text.
        const QString Message = R.contains(QLatin1String("error")) ? R.value(QLatin1String("error")).toString()
                                : Call(*Clerk, QStringLiteral("TMethodAdmin.ErrorMessage"), {}).value(QLatin1String("result")).toString();
        // Compared whole, so the text here has to match the server's message letter by letter.
        QVERIFY2(Message == QLatin1String("You have no premission to do this task"), qPrintable(C.first + u' ' + Message));
    }
    QCOMPARE(Snapshot(QStringLiteral("Guarded")), Before);
    QCOMPARE(Sql(QStringLiteral("select group_concat(name) from sqlite_master")), Tables);
    // The administrator's import went on untouched.
    QVERIFY(Append(*FAdmin, AdminImport, Block({{"kept", 1, 2.5, QVariant()}})));
    // The finish succeeds just because the clerk's FinishTableImport and CancelTableImport left
    // the import open. The single name "kept" below also shows that the clerk's row "x" was not
    // added.
    QCOMPARE(FAdmin->Call(QStringLiteral("TMethodAdmin.FinishTableImport"), {AdminImport}).value(QLatin1String("result")), QJsonValue(true));
    QCOMPARE(Sql(QStringLiteral("select Name from AdminsOwn")), QStringLiteral("kept"));
}

void tst_ServerSchema::migratedRowsKeepTheirTypes()
{
    // Three rows mix present, missing and empty values. Ann's Age is missing and her Salary is an
    // empty text; both have to end as null, because an empty text is no number.
    const QByteArray Rows = AdoRows({"Name", "Age", "Salary", "Born"},
                                    {{"محمد علي", "41", "1234.75", "1983-05-02T00:00:00"},
                                     {"Ann", QString(), "", "2001-12-31T08:30:00"},
                                     {QString(), "7", "-0.5", QString()}});
    // The last argument, 2, comes back as the User_Id of each migrated row.
    const QJsonObject R = Call(*FAdmin, QStringLiteral("TMethodAdmin.MigrateTableData"),
                               {QStringLiteral("Imported"), Def, Stream(Rows), QJsonValue::Null, 2});
    QVERIFY2(R.value(QLatin1String("result")) == QJsonValue(true), qPrintable(R.value(QLatin1String("error")).toString()));
    // typeof shows how SQLite holds the value: a number that arrived as XML text must be stored as
    // integer or real, not as text that looks right. A time of midnight is dropped, so
    // 1983-05-02T00:00:00 becomes 1983-05-02, while 08:30:00 stays. AutoNo is counted from 1 by
    // the server, as the rows carry none.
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
    // Valid rows for the cases in which the definition is at fault, so that nothing but the
    // definition can cause the refusal.
    const QByteArray Good = AdoRows({"Name", "Age"}, {{"a", "1"}});
    // Two good rows stand before the bad one, so the failure comes in the middle of the work and
    // what was done by then has to be undone. Rows are counted from 1 in the message.
    QTest::newRow("text in a number column") << Def << AdoRows({"Name", "Age"}, {{"a", "1"}, {"b", "2"}, {"c", "twelve"}})
                                             << "Row 3: the value \"twelve\" of the field Age is not a number";
    QTest::newRow("not a date") << Def << AdoRows({"Born"}, {{"31/12/2001"}}) << "field Born is not a date";
    // The XML stops inside a row element, as after a cut transfer.
    QTest::newRow("damaged rows") << Def << QByteArray("<xml><rs:data><z:row c0='1'") << "not an XML recordset";
    // A bracketed name ends at the first closing bracket, so the server reads the field Na and
    // then finds "me]" where a type should be. That is why the message speaks of the type of Na.
    QString Bracket = Def;
    Bracket.replace(QLatin1String("[Name]"), QLatin1String("[Na]me]"));
    QTest::newRow("bracket in a name") << Bracket << Good << "Unsupported type of the field Na";
    QString Unknown = Def;
    Unknown.replace(QLatin1String("[Age] Integer"), QLatin1String("[Age] Gizmo"));
    QTest::newRow("unknown type") << Unknown << Good << "The field Age has a type the server does not know: Gizmo";
    // Salary becomes AGE beside the existing Age, a duplicate because case is not regarded.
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
    // The row's tag becomes the table name, with blanks turned to underscores because a table name
    // may not hold them: "not a date" gives Retry_not_a_date. Each row thus fails and retries on a
    // name of its own.
    const QString Table = QStringLiteral("Retry_") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
    const QJsonObject R = Call(*FAdmin, QStringLiteral("TMethodAdmin.MigrateTableData"), {Table, Definition, Stream(Rows), QJsonValue::Null, 2});
    QCOMPARE(R.value(QLatin1String("result")), QJsonValue(false));
    const QString Message = Call(*FAdmin, QStringLiteral("TMethodAdmin.ErrorMessage"), {}).value(QLatin1String("result")).toString();
    QVERIFY2(Message.contains(Error), qPrintable(Message));
    // The table and its entry in Table_List are two separate records of the same thing; either one
    // left alone would be half a table, so both are checked.
    QCOMPARE(Sql(QStringLiteral("select count(*) from sqlite_master where name='%1'").arg(Table)), QStringLiteral("0"));
    QCOMPARE(Sql(QStringLiteral("select count(*) from Table_List where Table_Name='%1'").arg(Table)), QStringLiteral("0"));
    // The same name with a valid definition. It would fail if the first attempt had left the
    // table, its list entry or a claim on the name.
    const QJsonObject Again = Call(*FAdmin, QStringLiteral("TMethodAdmin.MigrateTableData"),
                                   {Table, Def, Stream(AdoRows({"Name", "Age"}, {{"a", "1"}})), QJsonValue::Null, 2});
    QVERIFY2(Again.value(QLatin1String("result")) == QJsonValue(true), qPrintable(Again.value(QLatin1String("error")).toString()));
    QCOMPARE(Sql(QStringLiteral("select Name||Age from %1").arg(Table)), QStringLiteral("a1"));
}

QString tst_ServerSchema::BeginImport(TRawClient &C, const QString &Table)
{
    // A refused begin has no text as its result, and toString turns that into an empty string.
    // Callers test for empty, and importBelongsToItsSession expects it for the second import of
    // one table.
    return C.Call(QStringLiteral("TMethodAdmin.BeginTableImport"), {Table, Def}).value(QLatin1String("result")).toString();
}

bool tst_ServerSchema::Append(TRawClient &C, const QString &Id, const QJsonObject &B)
{
    // The callback argument asks for progress reports. They gather in the client's Callbacks,
    // where importInBlocksKeepsTypesAndWidensTexts counts them.
    return C.Call(QStringLiteral("TMethodAdmin.AppendImportRows"), {Id, B, QJsonObject{{QStringLiteral("callback"), 1}}})
               .value(QLatin1String("result")) == QJsonValue(true);
}

QString tst_ServerSchema::LastError(TRawClient &C)
{
    // The message belongs to the session, so it has to be read through the client whose call was
    // refused; reading it through FAdmin would not show another session's refusal.
    return C.Call(QStringLiteral("TMethodAdmin.ErrorMessage"), {}).value(QLatin1String("result")).toString();
}

void tst_ServerSchema::importInBlocksKeepsTypesAndWidensTexts()
{
    TRawClient &A = *FAdmin;
    const QString Id = BeginImport(A, QStringLiteral("Streamed"));
    QVERIFY2(!Id.isEmpty(), qPrintable(LastError(A)));
    // Far beyond the 50 characters Def gives Name, and sent in the second block, so the server
    // cannot know the needed size when the import begins.
    const QString Long(300, QChar(u'ب'));
    // The callbacks add up over the life of the client, and the count of 2 below is meant for this
    // import's two blocks alone.
    A.Callbacks.clear();
    QVERIFY2(Append(A, Id, Block({{QStringLiteral("محمد علي"), 41, 1234.75, QStringLiteral("1983-05-02")},
                                  {QStringLiteral("Ann"), QVariant(), QVariant(), QDateTime(QDate(2001, 12, 31), QTime(8, 30), Qt::UTC)}})),
             qPrintable(LastError(A)));
    // Before it finishes the table does not exist, and no client statement reads the rows.
    QCOMPARE(Sql(QStringLiteral("select count(*) from sqlite_master where name='Streamed'")), QStringLiteral("0"));
    // Finds the one staging table there is. This works because no other import is open at this
    // point.
    const QString Staging = Sql(QStringLiteral("select name from sqlite_master where name like '\\_\\_import%' escape '\\'"));
    QVERIFY(!Staging.isEmpty());
    // The result of setting the provider is not looked at: whether the server refuses here or when
    // records are fetched, no rows may come back.
    A.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"), {LetterEnc(QStringLiteral("P")), UrlLetterEnc(QStringLiteral("Select * from ") + Staging), QString()});
    QVERIFY(A.Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("P"), QJsonObject()}).contains(QLatin1String("error")));
    // The second block mixes forms on purpose: the text "7" and the fraction-free 3.0 go into the
    // integer column Age, a whole 2 into the Double column Salary, and a QDate into Born. The
    // expected types below are integer for both Ages and also for the 2 in Salary.
    QVERIFY2(Append(A, Id, Block({{QVariant(), QStringLiteral("7"), -0.5, QVariant()}, {Long, 3.0, 2, QDate(2020, 2, 29)}})), qPrintable(LastError(A)));
    // One progress value per block: the rows it stored.
    QCOMPARE(A.Callbacks.size(), 2);
    // The second value is 2 and not 4: progress tells the rows of this block, not a running total.
    QCOMPARE(A.Callbacks.at(1).value(QLatin1String("value")), QJsonValue(2));
    QCOMPARE(A.Call(QStringLiteral("TMethodAdmin.FinishTableImport"), {Id}).value(QLatin1String("result")), QJsonValue(true));
    // The Arabic name is exactly eight characters long, so substr leaves it whole while cutting
    // the 300-character text to the part compared here. AutoNo runs on to 3 and 4 in the second
    // block, so the numbering spans the blocks.
    QCOMPARE(Sql(QStringLiteral("select group_concat(AutoNo||':'||ifnull(substr(Name,1,8),'null')||':'||typeof(Age)||':'||ifnull(Age,'')||':'||typeof(Salary)||':'||"
                                "ifnull(Salary,'')||':'||ifnull(Born,'null')||':'||User_Id, ' | ') from Streamed")),
             QStringLiteral("1:محمد علي:integer:41:real:1234.75:1983-05-02:2 | 2:Ann:null::null::2001-12-31T08:30:00:2 | "
                            "3:null:integer:7:real:-0.5:null:2 | 4:%1:integer:3:integer:2:2020-02-29:2").arg(Long.left(8)));
    // The 300 characters the first rows did not show widen the field past the 50 the definition gave.
    QCOMPARE(Sql(QStringLiteral("select length(Name) from Streamed where AutoNo=4")), QStringLiteral("300"));
    // The widened size has to be in two places, the stored field list and the table's own
    // definition, since the designer reads the one and SQLite keeps the other. A list that still
    // said 50 would make the stored text longer than its field.
    bool Widened = false;
    const QByteArray Xml = QByteArray::fromHex(Sql(QStringLiteral("select hex(TableSchema) from Table_List where Table_Name='Streamed'")).toLatin1());
    for (const TUserFieldDef &F : ReadFieldList(Xml))
        Widened = Widened || (F.Name == QLatin1String("Name") && F.Size == 300);
    QVERIFY(Widened);
    QVERIFY(Sql(QStringLiteral("select sql from sqlite_master where name='Streamed'")).contains(QLatin1String("\"Name\" VARCHAR(300)")));
    QCOMPARE(StagingTables(), QStringLiteral("0"));
}

void tst_ServerSchema::badBlockEndsTheImport_data()
{
    QTest::addColumn<QJsonObject>("Bad");
    QTest::addColumn<QString>("Error");
    // The table name in the message is built from this row's tag by badBlockEndsTheImport, so
    // changing the tag changes the expected text.
    QTest::newRow("wrong column count") << Block({{"a", 1, 2.0}}, 3) << "The block of rows has 3 columns; the import of Broken_wrong_column_count takes 4";
    // Row numbers count through the whole import. The test first sends one good row, so the two
    // rows of this block are 2 and 3, and the bad one is reported as row 3.
    QTest::newRow("text in a number column") << Block({{"a", 1, 2.0, QVariant()}, {"b", "twelve", 2.0, QVariant()}})
                                             << "Row 3: the value \"twelve\" of the field Age is not a number";
    QTest::newRow("not a date") << Block({{"a", 1, 2.0, "31/12/2001"}}) << "Row 2: the value \"31/12/2001\" of the field Born is not a date";
    // Three bytes are cut off the end of a valid block, so its start still reads correctly and the
    // damage shows when the last value is read.
    TImportBlockWriter W(4);
    W.AddRow({"a", 1, 2.0, QVariant()});
    QByteArray Cut = W.Take();
    Cut.chop(3);
    QTest::newRow("damaged block") << Stream(Cut) << "ends in the middle of a value";
    QTest::newRow("not a block") << Stream("<xml/>") << "not in the import format";
    // The text of 300000 characters alone exceeds the upload cap of 200000 that initTestCase gave
    // the server.
    QTest::newRow("over the upload cap") << Block({{QString(300000, u'x'), 1, 2.0, QVariant()}}) << "The block of rows is too large";
}

void tst_ServerSchema::badBlockEndsTheImport()
{
    QFETCH(QJsonObject, Bad);
    QFETCH(QString, Error);
    TRawClient &A = *FAdmin;
    const QString Table = QStringLiteral("Broken_") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
    // Taken before the import begins, so that it holds no staging table. The same list afterwards
    // means that the staging table is gone as well.
    const QString Tables = Sql(QStringLiteral("select group_concat(name) from sqlite_master"));
    const QString Id = BeginImport(A, Table);
    QVERIFY2(!Id.isEmpty(), qPrintable(LastError(A)));
    // One good block goes in first: the bad one then meets an import that already holds a row, and
    // the server has stored data to remove.
    QVERIFY2(Append(A, Id, Block({{"first", 1, 2.0, QVariant()}})), qPrintable(LastError(A)));
    QVERIFY(!Append(A, Id, Bad));
    QVERIFY2(LastError(A).contains(Error), qPrintable(LastError(A)));
    // Nothing half-made is left, and the import is over.
    QCOMPARE(Sql(QStringLiteral("select group_concat(name) from sqlite_master")), Tables);
    QCOMPARE(Sql(QStringLiteral("select count(*) from Table_List where Table_Name='%1'").arg(Table)), QStringLiteral("0"));
    // A bad block ends the import as a whole, it is not skipped. A valid block under the same id
    // is answered like an unknown import, and so is the finish, so a client cannot end up with a
    // table that lacks a block in the middle.
    QVERIFY(!Append(A, Id, Block({{"late", 1, 2.0, QVariant()}})));
    QVERIFY2(LastError(A).startsWith(QLatin1String("No import")), qPrintable(LastError(A)));
    QCOMPARE(A.Call(QStringLiteral("TMethodAdmin.FinishTableImport"), {Id}).value(QLatin1String("result")), QJsonValue(false));
    // A retry under the same name starts clean.
    const QString Again = BeginImport(A, Table);
    QVERIFY2(Append(A, Again, Block({{"retry", 1, 2.0, QVariant()}})), qPrintable(LastError(A)));
    QCOMPARE(A.Call(QStringLiteral("TMethodAdmin.FinishTableImport"), {Again}).value(QLatin1String("result")), QJsonValue(true));
    // The number starts at 1 again and the row "first" is missing, so the retry took over neither
    // the rows nor the count of the broken import.
    QCOMPARE(Sql(QStringLiteral("select group_concat(AutoNo||Name) from %1").arg(Table)), QStringLiteral("1retry"));
}

void tst_ServerSchema::importBelongsToItsSession()
{
    TRawClient &A = *FAdmin;
    // The same account in a second session. Its rights are equal, so a refusal can come just from
    // the import belonging to the other session.
    auto Other = Login(QStringLiteral("admin"), FServer->AdminPassword());
    QVERIFY(Other);
    const QString Id = BeginImport(A, QStringLiteral("Owned"));
    QVERIFY(Append(A, Id, Block({{"mine", 1, 2.0, QVariant()}})));
    // Another session of the same user neither adds to it, finishes nor cancels it.
    QVERIFY(!Append(*Other, Id, Block({{"theirs", 1, 2.0, QVariant()}})));
    QVERIFY2(LastError(*Other).startsWith(QLatin1String("No import")), qPrintable(LastError(*Other)));
    for (const char *M : {"TMethodAdmin.FinishTableImport", "TMethodAdmin.CancelTableImport"})
        QCOMPARE(Other->Call(QString::fromLatin1(M), {Id}).value(QLatin1String("result")), QJsonValue(false));
    // Nor do the schema methods reach its rows under the staging table's name.
    const QString Staging = Sql(QStringLiteral("select name from sqlite_master where name like '\\_\\_import%' escape '\\'"));
    // Without this check an empty name would make the two schema calls below fail for the wrong
    // reason and the test would still pass.
    QVERIFY(!Staging.isEmpty());
    const QByteArray List = FieldList({Fd(9, "Name", 0, 10)});
    // The list names the field Name as a change that could work on a real table. The refusal has
    // to say "Table not found", so the server treats the staging name as no table at all.
    for (const QJsonArray &P : {QJsonArray{Staging, Stream(List), QString(), QString(), QJsonValue::Null, 0, QJsonValue::Null}})
        QCOMPARE(Other->Call(QStringLiteral("TMethodAdmin.UpdateTableSchema"), P).value(QLatin1String("result")), QJsonValue(false));
    QVERIFY2(LastError(*Other).startsWith(QLatin1String("Table not found")), qPrintable(LastError(*Other)));
    // QJsonValue() is an explicit null. A reply without a result would give an undefined value,
    // which is not equal to it, so the method has to answer, and answer with null.
    QCOMPARE(Other->Call(QStringLiteral("TMethodAdmin.GetTableSchema"), {Staging, QJsonValue::Null, 0}).value(QLatin1String("result")), QJsonValue());
    // Two imports cannot make one table.
    QCOMPARE(BeginImport(*Other, QStringLiteral("OWNED")), QString());
    QVERIFY2(LastError(*Other).contains(QLatin1String("Another import is making the table OWNED")), qPrintable(LastError(*Other)));
    // The owner can still finish after the other session's attempts, and the single row "mine"
    // proves that the refused row "theirs" was not stored.
    QCOMPARE(A.Call(QStringLiteral("TMethodAdmin.FinishTableImport"), {Id}).value(QLatin1String("result")), QJsonValue(true));
    const QString After = Snapshot(QStringLiteral("Owned"));
    QCOMPARE(Sql(QStringLiteral("select group_concat(Name) from Owned")), QStringLiteral("mine"));
    // A block after the finish is refused and changes nothing.
    QVERIFY(!Append(A, Id, Block({{"late", 1, 2.0, QVariant()}})));
    QCOMPARE(Snapshot(QStringLiteral("Owned")), After);
    // Cancelled, an import leaves nothing.
    const QString Dropped = BeginImport(A, QStringLiteral("Dropped"));
    QVERIFY(Append(A, Dropped, Block({{"x", 1, 2.0, QVariant()}})));
    // Cancelling is checked after a block was taken, so that there are rows to remove. The count
    // of staging tables covers both imports of this test.
    QCOMPARE(A.Call(QStringLiteral("TMethodAdmin.CancelTableImport"), {Dropped}).value(QLatin1String("result")), QJsonValue(true));
    QCOMPARE(Sql(QStringLiteral("select count(*) from sqlite_master where name='Dropped'")), QStringLiteral("0"));
    QCOMPARE(StagingTables(), QStringLiteral("0"));
}

void tst_ServerSchema::importDiesWithItsSession()
{
    // A user who may make tables starts an import; the administrator then
    // changes the account, which ends the session.
    auto Account = [this](const QString &Op, const QJsonObject &Row) {
        // The provider selects the account 41, which does not exist yet at the insert and is the
        // row to change at the modify.
        FAdmin->Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
                     {LetterEnc(QStringLiteral("B")), UrlLetterEnc(QStringLiteral("Select * From secUsers Where User_ID=41")), QString()});
        QJsonObject R{{"op", Op}, {"new", Row}};
        // A change needs the old key to find its record; an insert has no old record to name.
        if (Op == QLatin1String("modify"))
            R.insert(QStringLiteral("old"), QJsonObject{{"User_ID", 41}});
        return FAdmin->Call(QStringLiteral("Provider.ApplyUpdates"), {QStringLiteral("B"), QJsonObject{{QStringLiteral("rows"), QJsonArray{R}}}})
            .value(QLatin1String("result"));
    };
    QCOMPARE(Account(QStringLiteral("insert"), QJsonObject{{"User_ID", 41}, {"Parent_id", 1}, {"User_name", "builder"},
                                                            {"User_pass", LetterEnc(QStringLiteral("pw"))}, {"Features", 0}, {"Op_Table", 1}}),
             QJsonValue(0));
    auto Builder = Login(QStringLiteral("builder"), QStringLiteral("pw"));
    QVERIFY(Builder);
    const QString Id = BeginImport(*Builder, QStringLiteral("Orphan"));
    QVERIFY2(!Id.isEmpty(), qPrintable(LastError(*Builder)));
    QVERIFY(Append(*Builder, Id, Block({{"x", 1, 2.0, QVariant()}})));
    // The session is still alive and its import open, so the staging table must be there.
    // Otherwise the 0 further down would prove nothing.
    QCOMPARE(StagingTables(), QStringLiteral("1"));
    // 3 still includes the bit that 1 had, so the account keeps its right to make tables. What
    // stops the import is that a changed account ends its sessions.
    QCOMPARE(Account(QStringLiteral("modify"), QJsonObject{{"Op_Table", 3}}), QJsonValue(0));
    // Here the answer is an error in the reply and not a false result, because the session itself
    // is no longer accepted.
    QVERIFY(Builder->Call(QStringLiteral("TMethodAdmin.FinishTableImport"), {Id}).value(QLatin1String("error")).toString().contains(QLatin1String("session has ended")));
    // The next change anybody makes clears the ended session's rows away.
    QVERIFY2(FAdmin->Call(QStringLiteral("TMethodAdmin.CreateTableSchema"), {QStringLiteral("Later"), Stream(FieldList({Fd(9, "Name", 0, 10)})), QJsonValue::Null, 0})
                 .value(QLatin1String("result")) == QJsonValue(true), qPrintable(LastError(*FAdmin)));
    // Until now the staging table could remain: the rows of an ended session are removed with the
    // next change, which was the creation of Later.
    QCOMPARE(StagingTables(), QStringLiteral("0"));
    QCOMPARE(Sql(QStringLiteral("select count(*) from sqlite_master where name='Orphan'")), QStringLiteral("0"));

    // A server that stops in the middle of an import drops its rows when it starts again.
    QTemporaryDir Dir;
    {
        // The inner block makes sure the first server and its client are gone before another
        // server opens the directory. The client is declared after the server and so is destroyed
        // before it.
        THalveroServerProcess S(Dir.path());
        QVERIFY2(S.Started(), qPrintable(S.Error()));
        TRawClient C;
        QVERIFY(C.Connect(S.TcpPort()));
        // The login result is not checked here; without a session the import could not begin, and
        // the Append below would fail.
        C.Call(QStringLiteral("TUserSecurity.Login_User"), {UrlLetterEnc(QStringLiteral("admin")), UrlLetterEnc(S.AdminPassword())});
        QVERIFY(Append(C, BeginImport(C, QStringLiteral("Crashed")), Block({{"x", 1, 2.0, QVariant()}})));
        // Killed and not stopped in order, so the server has no chance to tidy up. The staging
        // table is still in the file afterwards, which the first Staged check confirms.
        S.Kill();
    }
    // Sql reads the shared server's database, so this one needs a query of its own on the
    // temporary directory.
    auto Staged = [&Dir] {
        QProcess P;
        P.start(QStringLiteral("sqlite3"), {Dir.path() + QStringLiteral("/halvero.db"),
                                            QStringLiteral("select count(*) from sqlite_master where name like '\\_\\_import%' escape '\\'")});
        P.waitForFinished(10000);
        return QString::fromUtf8(P.readAllStandardOutput()).trimmed();
    };
    QCOMPARE(Staged(), QStringLiteral("1"));
    THalveroServerProcess Again(Dir.path());
    QVERIFY2(Again.Started(), qPrintable(Again.Error()));
    // Checked as soon as the server reports that it has started and with no call made to it, so
    // the removal belongs to the start itself.
    QCOMPARE(Staged(), QStringLiteral("0"));
}

void tst_ServerSchema::stagingTableIsNoTableForStatements()
{
    TRawClient &A = *FAdmin;
    const QString Id = BeginImport(A, QStringLiteral("Staged"));
    QVERIFY(Append(A, Id, Block({{"mine", 1, 2.0, QVariant()}})));
    const QString Staging = Sql(QStringLiteral("select name from sqlite_master where name like '\\_\\_import%' escape '\\'"));
    QVERIFY(!Staging.isEmpty());
    // Another session with every right, and a clerk with every data right:
    // no statement of theirs reads, counts, adds to, changes or empties the
    // rows, under the staging name in any spelling.
    auto Other = Login(QStringLiteral("admin"), FServer->AdminPassword());
    auto Clerk = Login(QStringLiteral("clerk"), QStringLiteral("pw"));
    QVERIFY(Other && Clerk);
    // SQLite regards no case in table names, so the upper-case spelling reaches the same table. A
    // guard that compared the name exactly would miss it.
    const QString Upper = Staging.toUpper();
    // The ways in are varied: bare, bracketed and double-quoted names in free statements, and
    // methods that build a statement from a table name they are given. A further method that takes
    // a table name belongs in this list.
    const QList<QPair<QString, QJsonArray>> Calls = {
        {"Exec", {UrlLetterEnc(QStringLiteral("INSERT INTO %1 (Name) VALUES ('theirs')").arg(Staging))}},
        {"Exec", {UrlLetterEnc(QStringLiteral("UPDATE [%1] SET Name='theirs'").arg(Upper))}},
        {"Exec", {UrlLetterEnc(QStringLiteral("DELETE FROM \"%1\"").arg(Staging))}},
        {"DeleteRecord", {Staging, "1=1"}},
        {"Get_Next_ID", {Upper, "AutoNo", ""}},
        {"Get_Next_ID", {Staging, "Age", ""}},
        {"DLookup", {Staging, "Name", ""}},
        {"DCount", {Staging, ""}},
        {"SetProviderPick", {"Pick", Staging, "Name", QJsonObject()}},
    };
    // Collects what got through and fails once at the end, so that one run shows each open way,
    // with user, method and value left to compare.
    QStringList Reached;
    for (TRawClient *C : {Other.get(), Clerk.get()}) {
        for (const auto &Call : Calls) {
            const QJsonValue V = C->Call(QStringLiteral("TMethodAdmin.") + Call.first, Call.second).value(QLatin1String("result"));
            // False, 0 and an empty text are the answers that give nothing away. Anything else is
            // reported, also a reply without a result, because an undefined value equals none of
            // the three.
            if (V != QJsonValue(false) && V != QJsonValue(0) && V != QJsonValue(QString()))
                Reached << Call.first + u' ' + Call.second.at(Call.first == QLatin1String("SetProviderPick") ? 1 : 0).toString() + u' ' +
                               QString::fromUtf8(QJsonDocument(QJsonArray{V}).toJson(QJsonDocument::Compact));
        }
        QVERIFY(C->Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("Pick"), QJsonObject()}).contains(QLatin1String("error")));
    }
    QVERIFY2(Reached.isEmpty(), qPrintable(Reached.join(QStringLiteral("\n"))));
    // Nor does a table-list row that names it make its rows cards to count.
    QCOMPARE(Other->Call(QStringLiteral("TMethodAdmin.Exec"),
                         {UrlLetterEnc(QStringLiteral("INSERT INTO Table_List (Table_id, Table_Name) VALUES (900, '%1')").arg(Staging))})
                 .value(QLatin1String("result")), QJsonValue(true));
    // 900 is the id of the table-list row just added, which points at the staging table. The count
    // has to end in an error and not in a number.
    const QJsonObject Counted = Other->Call(QStringLiteral("TMethodAdmin.CountCardPrint"), {900, 1.0, QString(), true});
    QVERIFY2(Counted.contains(QLatin1String("error")), qPrintable(QString::fromUtf8(QJsonDocument(Counted).toJson())));
    // Removed past the server, so that the false entry does not stay in the table list for the
    // finish and the tests after it.
    Sql(QStringLiteral("delete from Table_List where Table_id=900"));
    // One row with its own name, the number 1 and a print count of 0: nothing was added, renamed,
    // deleted or counted as printed.
    QCOMPARE(Sql(QStringLiteral("select group_concat(AutoNo||Name||Print_count) from %1").arg(Staging)), QStringLiteral("1mine0"));
    QCOMPARE(A.Call(QStringLiteral("TMethodAdmin.FinishTableImport"), {Id}).value(QLatin1String("result")), QJsonValue(true));
    QCOMPARE(Sql(QStringLiteral("select group_concat(AutoNo||Name) from Staged")), QStringLiteral("1mine"));
}

// Bytes that are not UTF-8 reach a text column through an import block or
// a statement's CAST; a reply carrying them must still be JSON a client can
// read, so every reader of the table is not locked out.
void tst_ServerSchema::textThatIsNotUtf8ComesBackReadable()
{
    TRawClient &A = *FAdmin;
    const QString Id = BeginImport(A, QStringLiteral("Bytes"));
    // The writer takes text and so cannot produce invalid bytes itself. The block is therefore
    // taken apart again: out of its base64 wrapping, changed as bytes, and wrapped anew with
    // Stream.
    QByteArray B = Block({{QStringLiteral("A#B"), 1, 2.0, QVariant()}}).value(QLatin1String("base64")).toString().toLatin1();
    B = QByteArray::fromBase64(B);
    // 0xFF occurs in no valid UTF-8 text. One byte replaces one byte, so lengths inside the block
    // still hold. The replacement hits each '#' byte of the block, hence the marker has to appear
    // just where it is meant.
    B.replace('#', '\xff');
    QVERIFY(Append(A, Id, Stream(B)));
    QCOMPARE(A.Call(QStringLiteral("TMethodAdmin.FinishTableImport"), {Id}).value(QLatin1String("result")), QJsonValue(true));
    auto Clerk = Login(QStringLiteral("clerk"), QStringLiteral("pw"));
    QVERIFY(Clerk);
    // The bytes are C, the pair C0 AF, which is no valid sequence, D, and E2 82, the start of a
    // three-byte character that lacks its last byte. They cover a wrong sequence in the middle and
    // a cut one at the end.
    QCOMPARE(Clerk->Call(QStringLiteral("TMethodAdmin.Exec"),
                         {UrlLetterEnc(QStringLiteral("INSERT INTO Bytes (Name) VALUES (CAST(X'43C0AF44E282' AS TEXT))"))})
                 .value(QLatin1String("result")), QJsonValue(true));
    // The database still holds the bytes as they came, so the replacement characters below are
    // made for the reply and the stored value is not altered.
    QCOMPARE(Sql(QStringLiteral("select group_concat(hex(Name)) from Bytes")), QStringLiteral("41FF42,43C0AF44E282"));
    Clerk->Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
                {LetterEnc(QStringLiteral("R")), UrlLetterEnc(QStringLiteral("Select Name from Bytes order by rowid")), QString()});
    const QJsonObject R = Clerk->Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("R"), QJsonObject()});
    const QJsonArray Rows = R.value(QLatin1String("result")).toObject().value(QLatin1String("rows")).toArray();
    // On failure the whole reply is printed. An answer that could not be read as JSON would leave
    // no rows here.
    QVERIFY2(Rows.size() == 2, qPrintable(QString::fromUtf8(QJsonDocument(R).toJson())));
    const QChar Bad(QChar::ReplacementCharacter);
    QCOMPARE(Rows.at(0).toArray().at(0).toString(), QStringLiteral("A") + Bad + u'B');
    // Each bad byte gives a replacement character of its own: two for C0 AF and two for E2 82,
    // with the good letters C and D kept between them.
    QCOMPARE(Rows.at(1).toArray().at(0).toString(), QStringLiteral("C") + Bad + Bad + u'D' + Bad + Bad);
}

void tst_ServerSchema::listColumnsReadTheirValueList()
{
    // Value list 2 shares its number with the program list of religions.
    Sql(QStringLiteral("insert into ValueLists (List_id, List_name) values (1, 'الدرجات'), (2, 'المدن');"
                       "insert into ValueListsD (List_id, Row_ID, Row_data) values (1, 2, 'ممتاز'), (1, 1, 'جيد'), (2, 1, 'القاهرة')"));
    // Users without a right on the tables' records and with printing only.
    QVERIFY(AddUser(61, QStringLiteral("idle"), 0));
    // The value 64 sets one bit, the printing right. Together with 0 for the idle user and 254 for
    // the clerk this tells apart no right on records, one of them, and all of them.
    QVERIFY(AddUser(62, QStringLiteral("printer"), 1 << 6));
    auto Clerk = Login(QStringLiteral("clerk"), QStringLiteral("pw"));
    auto Printer = Login(QStringLiteral("printer"), QStringLiteral("pw"));
    auto Idle = Login(QStringLiteral("idle"), QStringLiteral("pw"));
    QVERIFY(Clerk && Printer && Idle);
    // The rows of list 1 were inserted in the order 2, 1, yet are expected as 1, 2, so the method
    // sorts them by Row_ID. List 9 does not exist: the answer is still true, with an empty text,
    // and not a refusal.
    const QList<std::tuple<TRawClient *, int, QString>> Cases = {
        {FAdmin.get(), 1, QStringLiteral("1.جيد|2.ممتاز")}, {Clerk.get(), 2, QStringLiteral("1.القاهرة")},
        {Printer.get(), 1, QStringLiteral("1.جيد|2.ممتاز")}, {FAdmin.get(), 9, QString()}};
    for (const auto &[C, Id, Items] : Cases) {
        const QJsonObject R = Call(*C, QStringLiteral("TMethodAdmin.GetValueList"), {Id});
        QCOMPARE(R.value(QLatin1String("result")), QJsonValue(true));
        // The list comes in the reply's "out" values, written as number, point and text, with "|"
        // between the items, while "result" tells just whether it was allowed.
        QCOMPARE(R.value(QLatin1String("out")).toArray().at(0).toString(), Items);
    }
    // The program lists keep their own method.
    QCOMPARE(Call(*Clerk, QStringLiteral("TMethodAdmin.GetList"), {2}).value(QLatin1String("out")).toArray().at(0).toString(),
             QStringLiteral("1.مسلم|2.غير مسلم"));
    // The out value has to be empty as well as the result false, so that a refusal does not carry
    // the list along.
    const QJsonObject Refused = Call(*Idle, QStringLiteral("TMethodAdmin.GetValueList"), {1});
    QCOMPARE(Refused.value(QLatin1String("result")), QJsonValue(false));
    QCOMPARE(Refused.value(QLatin1String("out")).toArray().at(0).toString(), QString());
    QCOMPARE(Call(*Idle, QStringLiteral("TMethodAdmin.ErrorMessage"), {}).value(QLatin1String("result")).toString(),
             QStringLiteral("You have no premission to do this task"));
    // Nor does a statement of its own read them; the printer's does.
    for (TRawClient *C : {Idle.get(), Printer.get()}) {
        C->Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
                {LetterEnc(QStringLiteral("V")), UrlLetterEnc(QStringLiteral("Select Row_data from ValueListsD where List_id=1")), QString()});
        const QJsonObject R = C->Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("V"), QJsonObject()});
        // The same statement is refused to one user and answered for the other, so the right
        // decides and not the statement.
        QCOMPARE(R.contains(QLatin1String("error")), C == Idle.get());
        if (C == Printer.get())
            QCOMPARE(R.value(QLatin1String("result")).toObject().value(QLatin1String("rows")).toArray().size(), 2);
    }
}

void tst_ServerSchema::changesThatAlterStoredValues()
{
    TRawClient &A = *FAdmin;
    // The numbers are field types: 0 is text with a size, 1 is Number and 11 is Big Number, which
    // may hold fractions. Type 2 further down is a date.
    const QList<TUserFieldDef> Start = {Fd(9, "Name", 0, 50), Fd(10, "Salary", 11), Fd(11, "Code", 0, 20)};
    QCOMPARE(Call(A, QStringLiteral("TMethodAdmin.CreateTableSchema"), {QStringLiteral("Payroll"), Stream(FieldList(Start)), QJsonValue::Null, 0})
                 .value(QLatin1String("result")), QJsonValue(true));
    // Chosen so that each change below hits a known number of records: one Salary with a fraction,
    // one null, one name of 15 characters, and codes of which just 42 is a number.
    Sql(QStringLiteral("insert into Payroll (AutoNo, Name, Salary, Code) values (1, 'Abdelrahman Ali', 5894.03, 'A1'),"
                       " (2, 'Omar', 12, 'x7'), (3, 'Sara', null, '42')"));
    const QString Before = Snapshot(QStringLiteral("Payroll"));
    // Works on a copy of the starting list with one field changed, so the cases do not build on
    // each other.
    const auto With = [&Start](int Field, int Type, int Size) {
        QList<TUserFieldDef> L = Start;
        L[Field].DataType = Type;
        L[Field].Size = Size;
        return L;
    };
    // Altered is the expected answer of the check as "field kind count examples", empty when
    // nothing would be lost. It is also taken apart further down to find the field and the example
    // the error message must name.
    struct TCase { const char *What; QList<TUserFieldDef> Fields; QString Altered; };
    // A fraction can be rounded and a text cut, so those changes are open to confirmation. A1 and
    // x7 have no number at all, hence "refused" with a count of 2, and no code is a date, hence 3.
    // The longest name has exactly 15 characters, so a size of 15 loses nothing while 10 cuts that
    // one value.
    const QList<TCase> Cases = {
        {"fractions to Number", With(1, 1, 250), QStringLiteral("Salary round 1 5894.03")},
        {"text shorter than its values", With(0, 0, 10), QStringLiteral("Name cut 1 Abdelrahman Ali")},
        {"letters to Number", With(2, 1, 250), QStringLiteral("Code refused 2 A1|x7")},
        {"a date of text", With(2, 2, 250), QStringLiteral("Code refused 3 A1|x7|42")},
        {"nothing lost", With(0, 0, 15), QString()},
    };
    for (const TCase &K : Cases) {
        const QJsonObject Checked = Call(A, QStringLiteral("TMethodAdmin.CheckTableSchema"),
                                         {QStringLiteral("Payroll"), Stream(FieldList(K.Fields)), QString(), QString()});
        QStringList Found;
        for (const QJsonValue &V : Checked.value(QLatin1String("result")).toArray()) {
            const QJsonObject O = V.toObject();
            QStringList Examples;
            for (const QJsonValue &E : O.value(QLatin1String("examples")).toArray())
                Examples << E.toString();
            Found << QStringLiteral("%1 %2 %3 %4").arg(O.value(QLatin1String("field")).toString(), O.value(QLatin1String("kind")).toString())
                         .arg(O.value(QLatin1String("count")).toInt()).arg(Examples.join(u'|'));
        }
        // A check that finds nothing answers with an empty array. A failed check gives no array,
        // and without this line it would look the same as "nothing lost".
        QVERIFY2(Checked.value(QLatin1String("result")).isArray(), K.What);
        QCOMPARE(Found.join(u';'), K.Altered);
        QCOMPARE(Snapshot(QStringLiteral("Payroll")), Before);
        if (K.Altered.isEmpty())
            continue;
        // Refused unless converting is asked for; what cannot be converted is refused even then.
        for (int Convert : {0, 1}) {
            // With converting agreed, the "round" and "cut" changes would succeed and alter the
            // table the next cases start from. They are left for the end of the test.
            if (Convert == 1 && !K.Altered.contains(QLatin1String("refused")))
                continue;
            const QJsonObject R = Call(A, QStringLiteral("TMethodAdmin.UpdateTableSchema"),
                                       {QStringLiteral("Payroll"), Stream(FieldList(K.Fields)), QString(), QString(), QJsonValue::Null, Convert,
                                        Asked(QStringLiteral("Payroll"), K.Fields)});
            QCOMPARE(R.value(QLatin1String("result")), QJsonValue(false));
            const QString Message = Call(A, QStringLiteral("TMethodAdmin.ErrorMessage"), {}).value(QLatin1String("result")).toString();
            // Splitting at blanks puts the field at 0 and the first word of the examples at 3;
            // section then takes the part before "|". "Code refused 2 A1|x7" gives Code and A1.
            const QStringList Parts = K.Altered.split(u' ');
            QVERIFY2(Message.contains(Parts[0]) && Message.contains(Parts[3].section(u'|', 0, 0)), qPrintable(Message));
            QCOMPARE(Snapshot(QStringLiteral("Payroll")), Before);
        }
    }
    // Confirmed: each record holds what the new field shows; a name cut
    // after a word keeps no blank at its end.
    QList<TUserFieldDef> Both = With(1, 1, 250);
    Both[0].Size = 12;
    QCOMPARE(Call(A, QStringLiteral("TMethodAdmin.UpdateTableSchema"),
                  {QStringLiteral("Payroll"), Stream(FieldList(Both)), QString(), QString(), QJsonValue::Null, 1, Asked(QStringLiteral("Payroll"), Both)})
                 .value(QLatin1String("result")),
             QJsonValue(true));
    QCOMPARE(Sql(QStringLiteral("select AutoNo||':'||Name||':'||ifnull(Salary,'null')||':'||ifnull(typeof(Salary),'')||':'||Code from Payroll order by AutoNo")),
             QStringLiteral("1:Abdelrahman:5894:integer:A1\n2:Omar:12:integer:x7\n3:Sara:null:null:42"));
}

void tst_ServerSchema::valuesOutsideTheirTypeComeAsStored()
{
    // Left by an older server that changed types without a word: fractions
    // in a Number column and a name longer than its field.
    TRawClient &A = *FAdmin;
    QCOMPARE(Call(A, QStringLiteral("TMethodAdmin.CreateTableSchema"),
                  {QStringLiteral("Legacy"), Stream(FieldList({Fd(9, "Name", 0, 10), Fd(10, "Salary", 1)})), QJsonValue::Null, 0})
                 .value(QLatin1String("result")), QJsonValue(true));
    // Written through sqlite3, because the server would not store a fraction in a Number column.
    // The name has 13 characters in a field of 10.
    Sql(QStringLiteral("insert into Legacy (AutoNo, Name, Salary) values (1, 'Abdelrahman A', 5894.03)"));
    A.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
           {LetterEnc(QStringLiteral("L")), UrlLetterEnc(QStringLiteral("Select AutoNo, Name, Salary from Legacy")), QString()});
    const QJsonObject Packet = A.Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("L"), QJsonObject()}).value(QLatin1String("result")).toObject();
    QStringList Fields;
    for (const QJsonValue &F : Packet.value(QLatin1String("fields")).toArray())
        Fields << F.toObject().value(QLatin1String("type")).toString() + u'/' + QString::number(F.toObject().value(QLatin1String("size")).toInt());
    // Entry 0 is AutoNo and is skipped. The packet describes the column by what it holds: the size
    // grows from 10 to 13 and the type becomes float, so a client's field can take the values
    // uncut and unrounded.
    QCOMPARE(Fields.mid(1), (QStringList{QStringLiteral("widestring/13"), QStringLiteral("float/0")}));
    const QJsonArray Row = Packet.value(QLatin1String("rows")).toArray().at(0).toArray();
    QCOMPARE(Row.at(2).toDouble(), 5894.03);
    // Found by the values as read, the record takes a change.
    const QJsonObject Old{{"AutoNo", Row.at(0)}, {"Name", Row.at(1)}, {"Salary", Row.at(2)}};
    QCOMPARE(A.Call(QStringLiteral("Provider.ApplyUpdates"),
                    {QStringLiteral("L"), QJsonObject{{"rows", QJsonArray{QJsonObject{{"op", "modify"}, {"old", Old}, {"new", QJsonObject{{"Name", "Short"}}}}}}}})
                 .value(QLatin1String("result")), QJsonValue(0));
    QCOMPARE(Sql(QStringLiteral("select Name||':'||Salary from Legacy")), QStringLiteral("Short:5894.03"));
}

void tst_ServerSchema::wholeNumbersPastTheIntegerRangeKeepTheirValue()
{
    // Too large for a 64-bit integer, so the JSON number is a double: it is
    // stored as that double, not as nothing.
    TRawClient &A = *FAdmin;
    QCOMPARE(Call(A, QStringLiteral("TMethodAdmin.CreateTableSchema"),
                  {QStringLiteral("Huge"), Stream(FieldList({Fd(9, "Count", 1)})), QJsonValue::Null, 0})
                 .value(QLatin1String("result")), QJsonValue(true));
    A.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
           {LetterEnc(QStringLiteral("H")), UrlLetterEnc(QStringLiteral("Select * from Huge where 1=2")), QString()});
    QJsonArray Rows;
    // The largest signed 64-bit integer is about 9.223e18, so 9.25e18 and its negative lie just
    // outside while the third value lies inside. The third checks that ordinary large numbers take
    // the same way unharmed.
    for (const auto &[No, Count] : {std::pair{1, 9.25e18}, std::pair{2, -9.25e18}, std::pair{3, 123456789012345678.0}})
        Rows.append(QJsonObject{{"op", "insert"}, {"new", QJsonObject{{"AutoNo", No}, {"Count", Count}}}});
    QCOMPARE(A.Call(QStringLiteral("Provider.ApplyUpdates"), {QStringLiteral("H"), QJsonObject{{"rows", Rows}}}).value(QLatin1String("result")),
             QJsonValue(0));
    // The comparison is made inside SQLite, so that printing the double cannot blur it. The
    // pattern 1,0,0 means that the first row alone equals 9.25e18; a value stored as null would
    // drop out of the list.
    QCOMPARE(Sql(QStringLiteral("select group_concat(Count = 9.25e18, ',') || ':' || group_concat(Count = -9.25e18, ',') from Huge")),
             QStringLiteral("1,0,0:0,1,0"));
}

QString tst_ServerSchema::Checked(const QString &Table, const QList<TUserFieldDef> &List, const QString &Deleted, const QString &Renamed)
{
    // Works like the loop in changesThatAlterStoredValues, in a form that can be compared in one
    // line. "note deleted 2 " keeps its last blank because a deletion lists no examples.
    const QJsonObject R = Call(*FAdmin, QStringLiteral("TMethodAdmin.CheckTableSchema"), {Table, Stream(FieldList(List)), Deleted, Renamed});
    // A refused check has no array as its result. The prefix "error: " keeps its message apart
    // from a list of altered fields, and from the empty text that means nothing would be altered.
    if (!R.value(QLatin1String("result")).isArray())
        return QStringLiteral("error: ") + Call(*FAdmin, QStringLiteral("TMethodAdmin.ErrorMessage"), {}).value(QLatin1String("result")).toString();
    QStringList Found;
    for (const QJsonValue &V : R.value(QLatin1String("result")).toArray()) {
        const QJsonObject O = V.toObject();
        QStringList Examples;
        for (const QJsonValue &E : O.value(QLatin1String("examples")).toArray())
            Examples << E.toString();
        Found << QStringLiteral("%1 %2 %3 %4").arg(O.value(QLatin1String("field")).toString(), O.value(QLatin1String("kind")).toString())
                     .arg(O.value(QLatin1String("count")).toInt()).arg(Examples.join(u'|'));
    }
    return Found.join(u';');
}

void tst_ServerSchema::fieldsLeftOutOfTheListAreNeverDropped()
{
    // A designer that lost track of the table (a rename it did not record)
    // sends a list without a column and without a deletion entry for it:
    // the server refuses, naming the column, and changes nothing.
    TRawClient &A = *FAdmin;
    const QList<TUserFieldDef> Start = {Fd(9, "EmpCode", 0, 20), Fd(10, "note", 0, 100), Fd(11, "Spare", 0, 10)};
    QCOMPARE(Call(A, QStringLiteral("TMethodAdmin.CreateTableSchema"), {QStringLiteral("Crew"), Stream(FieldList(Start)), QJsonValue::Null, 0})
                 .value(QLatin1String("result")), QJsonValue(true));
    // The four records give the field note two real values, one empty text and one null, and leave
    // Spare empty throughout. The deletion counts below are built on this.
    Sql(QStringLiteral("insert into Crew (AutoNo, EmpCode, note) values (1, 'E1', 'first'), (2, 'E2', ''), (3, 'E3', null), (4, 'E4', 'fourth')"));
    const QString Before = Snapshot(QStringLiteral("Crew"));
    // EmpCode is missing from this list and Code2 is new in it. Without a rename entry that cannot
    // be told from dropping a column and adding an empty one, which would lose the codes.
    QList<TUserFieldDef> Renamed = Start;
    Renamed[0].Name = QStringLiteral("Code2");
    QList<TUserFieldDef> NoSpare = Start.mid(0, 2);
    struct TCase { const char *What; QList<TUserFieldDef> List; QString Deleted, Renamed, Missing; };
    // The second case leaves out a column that holds nothing, and it is refused all the same:
    // leaving a field out is no way to delete it, whether or not values would be lost. In the
    // third case the deletion entry covers a different field than the missing one.
    const QList<TCase> Refused = {
        {"a rename without its entry", Renamed, QString(), QString(), QStringLiteral("EmpCode")},
        {"an empty field left out", NoSpare, QString(), QString(), QStringLiteral("Spare")},
        {"a deletion entry for another field", Renamed, QStringLiteral("note"), QString(), QStringLiteral("EmpCode")},
    };
    for (const TCase &K : Refused) {
        // Both methods have to refuse alike; otherwise the designer could ask a question about a
        // change that the update then turns down.
        for (const char *Method : {"CheckTableSchema", "UpdateTableSchema"}) {
            QJsonArray P = {QStringLiteral("Crew"), Stream(FieldList(K.List)), K.Deleted, K.Renamed};
            if (QLatin1String(Method) == QLatin1String("UpdateTableSchema"))
                P << QJsonValue::Null << 1 << QJsonValue::Null; // even with every conversion agreed
            const QJsonObject R = Call(A, QStringLiteral("TMethodAdmin.") + QLatin1String(Method), P);
            // The check answers null and the update false. A reply with no result at all satisfies
            // neither, as an undefined value is not null.
            QVERIFY2(R.value(QLatin1String("result")) == QJsonValue(false) || R.value(QLatin1String("result")).isNull(), K.What);
            const QString Message = Call(A, QStringLiteral("TMethodAdmin.ErrorMessage"), {}).value(QLatin1String("result")).toString();
            QVERIFY2(Message.contains(QStringLiteral("The field %1 of table Crew is missing from the field list").arg(K.Missing)),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(K.What), Message)));
            QCOMPARE(Snapshot(QStringLiteral("Crew")), Before);
        }
    }
    // Named for deletion (by its name, or by the last name of its renames)
    // a column may go: the check counts the values it holds (not the null
    // nor the empty text), and changes nothing.
    QCOMPARE(Checked(QStringLiteral("Crew"), {Start[0], Start[2]}, QStringLiteral("note")), QStringLiteral("note deleted 2 "));
    QList<TUserFieldDef> Memo = {Start[0], Start[2]};
    // Here the deletion names the field by its new name: note is renamed to memo and memo is
    // deleted. The same two values are counted, under the name the user last saw.
    QCOMPARE(Checked(QStringLiteral("Crew"), Memo, QStringLiteral("memo"), QStringLiteral("[note].memo")), QStringLiteral("memo deleted 2 "));
    QCOMPARE(Checked(QStringLiteral("Crew"), Start.mid(0, 2), QStringLiteral("Spare")), QString()); // holds nothing
    QCOMPARE(Snapshot(QStringLiteral("Crew")), Before);
    // The rename sent with its entry, twice over (the designer's two updates):
    // every code is kept each time.
    for (const auto &[From, To] : {std::pair{"EmpCode", "Code2"}, std::pair{"Code2", "Code3"}}) {
        // Each round starts from the original list and changes the first name alone, so the list
        // always describes the table as it should be after that round's rename.
        QList<TUserFieldDef> L = Start;
        L[0].Name = QLatin1String(To);
        QCOMPARE(Call(A, QStringLiteral("TMethodAdmin.UpdateTableSchema"),
                      {QStringLiteral("Crew"), Stream(FieldList(L)), QString(), QStringLiteral("[%1].%2").arg(QLatin1String(From), QLatin1String(To)),
                       QJsonValue::Null, 0, QJsonValue::Null}).value(QLatin1String("result")),
                 QJsonValue(true));
        QCOMPARE(Sql(QStringLiteral("select group_concat(%1, ',') from Crew order by AutoNo").arg(QLatin1String(To))), QStringLiteral("E1,E2,E3,E4"));
    }
    // Deleted with its entry, it goes.
    QList<TUserFieldDef> L = Start;
    L[0].Name = QStringLiteral("Code3");
    L.removeAt(1);
    QCOMPARE(Call(A, QStringLiteral("TMethodAdmin.UpdateTableSchema"), {QStringLiteral("Crew"), Stream(FieldList(L)), QStringLiteral("note"), QString(), QJsonValue::Null, 0,
                                                                        Asked(QStringLiteral("Crew"), L, QStringLiteral("note"))})
                 .value(QLatin1String("result")), QJsonValue(true));
    QCOMPARE(Sql(QStringLiteral("select count(*) from pragma_table_info('Crew') where name='note'")), QStringLiteral("0"));
    // The column went and the records did not.
    QCOMPARE(Sql(QStringLiteral("select count(*) from Crew")), QStringLiteral("4"));
}

void tst_ServerSchema::numbersThatChangeTheirFormAreAsked_data()
{
    QTest::addColumn<int>("From");
    QTest::addColumn<QStringList>("Values"); // SQL literals
    QTest::addColumn<int>("To");
    QTest::addColumn<QString>("Altered");
    QTest::addColumn<QString>("Converted"); // the stored values after agreeing, "" when refused
    // A text counts as altered when writing its number back gives another text. 12 and -3 come
    // back as they were; 007, 0012, 1e3, +5 and the 42 between blanks do not, which makes 5. The
    // answer lists three examples at the most.
    const QStringList Codes = {"'007'", "'0012'", "'12'", "'1e3'", "'+5'", "' 42 '", "'-3'"};
    QTest::newRow("number texts to Number") << 0 << Codes << 1 << "V number 5 007|0012|1e3" << "7,12,12,1000,5,42,-3";
    QTest::newRow("number texts to Big Number") << 0 << Codes << 11 << "V number 5 007|0012|1e3" << "7,12,12,1000,5,42,-3";
    // The largest Number value, 2147483647, is still taken. The next row starts one above it.
    QTest::newRow("exact number texts") << 0 << QStringList{"'12'", "'-3'", "'2147483647'"} << 1 << "" << "12,-3,2147483647";
    // 12.50 comes back as 12.5 and is asked about, although its value is the same; 0.5 comes back
    // unchanged.
    QTest::newRow("a fraction's text") << 0 << QStringList{"'12.50'", "'0.5'"} << 11 << "V number 1 12.50" << "12.5,0.5";
    QTest::newRow("texts past Number's range") << 0 << QStringList{"'2147483648'", "'12'", "'-99999999999'"} << 1
                                                << "V range 2 2147483648|-99999999999" << "";
    // Covers both ends: 2147483647 fits and -2147483649 is one below the smallest Number. Values
    // out of range cannot be converted by agreement, so Converted is empty.
    QTest::newRow("Big Numbers past Number's range") << 11 << QStringList{"987654321098765439", "5", "2147483647", "-2147483649"} << 1
                                                      << "V range 2 987654321098765439|-2147483649" << "";
    // The range is judged after rounding: 2147483647.6 rounds to 2147483648, one too many. 1.5
    // would merely be rounded, but it is not in the answer when another value makes the change
    // impossible.
    QTest::newRow("a rounded fraction past the range") << 11 << QStringList{"2147483647.6", "1.5"} << 1 << "V range 1 2147483647.6" << "";
    // Nineteen digits stand in a Number column, past the 999999999999999999 that a Big Number ends
    // at.
    QTest::newRow("Numbers past Big Number's 18 digits") << 1 << QStringList{"1234567890123456789", "5"} << 11
                                                          << "V range 1 1234567890123456789" << "";
    // Every number box takes Arabic-Indic digits: a text of them is a number whose form changes.
    const QStringList Arabic = {"'١٢'", "'٣٤٥'", "'٠٠٩'", "'۷'", "'-٤'"};
    // The list also holds a seven from the Persian digits and a minus before an Arabic digit. Even
    // the plain 12 counts as altered here, since the number is written back in other digits.
    QTest::newRow("Arabic-Indic digits to Number") << 0 << Arabic << 1 << "V number 5 ١٢|٣٤٥|٠٠٩" << "12,345,9,7,-4";
    QTest::newRow("Arabic-Indic digits to Big Number") << 0 << Arabic << 11 << "V number 5 ١٢|٣٤٥|٠٠٩" << "12,345,9,7,-4";
    // ... and the Arabic decimal separator, which the number boxes take as the point.
    QTest::newRow("Arabic-Indic fractions to Number") << 0 << QStringList{"'٢٫٥'", "'-٠٫٤'"} << 1 << "V number 2 ٢٫٥|-٠٫٤" << "3,0";
    // The text for 12.50 loses its last zero and both texts change their digits and separator, so
    // both are counted, unlike 0.5 in the row with Latin digits.
    QTest::newRow("Arabic-Indic fractions to Big Number") << 0 << QStringList{"'١٢٫٥٠'", "'٠٫٥'"} << 11 << "V number 2 ١٢٫٥٠|٠٫٥" << "12.5,0.5";
    // Each example once: a value many records hold leaves room for the others.
    QTest::newRow("a value held twice") << 0 << QStringList{"'2,25'", "'2,25'", "'2,25'", "'x'"} << 1 << "V refused 4 2,25|x" << "";
    // A text that is no number and a number too large are put together under the kind "refused",
    // with one count for the field.
    QTest::newRow("letters and a range together") << 11 << QStringList{"'x'", "987654321098765439"} << 1 << "V refused 2 x|987654321098765439"
                                                   << "";
}

void tst_ServerSchema::numbersThatChangeTheirFormAreAsked()
{
    // A value whose text the new type does not give back exactly is altered
    // and asked about; one it cannot hold at all is refused even when the
    // user agrees to conversions.
    QFETCH(int, From);
    QFETCH(QStringList, Values);
    QFETCH(int, To);
    QFETCH(QString, Altered);
    QFETCH(QString, Converted);
    TRawClient &A = *FAdmin;
    // The tag becomes the table name with all but letters and digits removed, because tags hold
    // blanks, hyphens and apostrophes that a table name may not. Tags have to stay different after
    // that, or two rows would want the same table.
    const QString Table = QStringLiteral("Form%1").arg(QTest::currentDataTag()).remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
    QCOMPARE(Call(A, QStringLiteral("TMethodAdmin.CreateTableSchema"), {Table, Stream(FieldList({Fd(9, "V", From, 40)})), QJsonValue::Null, 0})
                 .value(QLatin1String("result")), QJsonValue(true));
    QStringList Rows;
    // The values are SQL literals with their own quotes, so a row decides whether a text or a
    // number is stored. They are inserted past the server, which is how letters get into a Big
    // Number column.
    for (int I = 0; I < Values.size(); ++I)
        Rows << QStringLiteral("(%1, %2)").arg(I + 1).arg(Values.at(I));
    Sql(QStringLiteral("insert into %1 (AutoNo, V) values %2").arg(Table, Rows.join(u',')));
    const QString Before = Snapshot(Table);
    const QList<TUserFieldDef> List = {Fd(9, "V", To)};
    QCOMPARE(Checked(Table, List), Altered);
    QCOMPARE(Snapshot(Table), Before);
    // First without agreement, then with it. After a success the loop stops, because the table now
    // has the new type and a second update would start from converted values.
    for (int Convert : {0, 1}) {
        const QJsonObject R = Call(A, QStringLiteral("TMethodAdmin.UpdateTableSchema"), {Table, Stream(FieldList(List)), QString(), QString(), QJsonValue::Null, Convert,
                                                                                          Asked(Table, List)});
        const bool Done = R.value(QLatin1String("result")) == QJsonValue(true);
        // Taken without a word only when nothing is altered, after agreeing
        // only when nothing is refused.
        QCOMPARE(Done, Altered.isEmpty() || (Convert == 1 && !Converted.isEmpty()));
        if (!Done) {
            const QString Message = Call(A, QStringLiteral("TMethodAdmin.ErrorMessage"), {}).value(QLatin1String("result")).toString();
            // Everything after the third blank is the example list and the part before "|" its
            // first entry: "V range 2 2147483648|-99999999999" gives 2147483648. The message has
            // to name that value.
            QVERIFY2(Message.contains(QLatin1String("The field V holds")) && Message.contains(Altered.section(u' ', 3).section(u'|', 0, 0)),
                     qPrintable(Message));
            // A range refusal also tells the limits of the type asked for, so the user can see
            // what would fit.
            if (Altered.contains(QLatin1String(" range ")))
                QVERIFY2(Message.contains(To == 1 ? QLatin1String("-2147483648 to 2147483647") : QLatin1String("to 999999999999999999")),
                         qPrintable(Message));
            QCOMPARE(Snapshot(Table), Before);
        } else {
            // The ordering is done in an inner query, so that the values are joined in the order
            // of their records.
            QCOMPARE(Sql(QStringLiteral("select group_concat(V, ',') from (select V from %1 order by AutoNo)").arg(Table)), Converted);
            break;
        }
    }
}

void tst_ServerSchema::numbersPastTheirColumnsRangeComeAsStored()
{
    // A Number column holding a whole number past its range (left by an
    // older server) is described as a large integer: the value comes as
    // stored, and the record is found by it for a change.
    TRawClient &A = *FAdmin;
    QCOMPARE(Call(A, QStringLiteral("TMethodAdmin.CreateTableSchema"),
                  {QStringLiteral("Wide"), Stream(FieldList({Fd(9, "Name", 0, 10), Fd(10, "Code", 1)})), QJsonValue::Null, 0})
                 .value(QLatin1String("result")), QJsonValue(true));
    // Planted through sqlite3: the first code is beyond the range of Number, the second fits. The
    // column thus needs the wider type for one record alone.
    Sql(QStringLiteral("insert into Wide (AutoNo, Name, Code) values (1, 'a', 987654321098765439), (2, 'b', 5)"));
    A.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
           {LetterEnc(QStringLiteral("W")), UrlLetterEnc(QStringLiteral("Select AutoNo, Name, Code from Wide order by AutoNo")), QString()});
    const QJsonObject Packet = A.Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("W"), QJsonObject()}).value(QLatin1String("result")).toObject();
    // Field 2 is Code. Its type is chosen from the values in the result and not from the field
    // list, which still says Number.
    QCOMPARE(Packet.value(QLatin1String("fields")).toArray().at(2).toObject().value(QLatin1String("type")).toString(), QStringLiteral("largeint"));
    const QJsonArray Row = Packet.value(QLatin1String("rows")).toArray().at(0).toArray();
    // The number is above 2 to the power of 53, where a double can no longer tell neighbouring
    // integers apart, so it is read as a 64-bit integer. The server has to find the record by this
    // exact value in the change that follows.
    QCOMPARE(Row.at(2).toInteger(), 987654321098765439LL);
    const QJsonObject Old{{"AutoNo", Row.at(0)}, {"Name", Row.at(1)}, {"Code", Row.at(2)}};
    QCOMPARE(A.Call(QStringLiteral("Provider.ApplyUpdates"),
                    {QStringLiteral("W"), QJsonObject{{"rows", QJsonArray{QJsonObject{{"op", "modify"}, {"old", Old}, {"new", QJsonObject{{"Name", "c"}}}}}}}})
                 .value(QLatin1String("result")), QJsonValue(0));
    QCOMPARE(Sql(QStringLiteral("select Name||':'||Code from Wide where AutoNo=1")), QStringLiteral("c:987654321098765439"));
    // A column whose values all fit keeps its type.
    A.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
           {LetterEnc(QStringLiteral("W")), UrlLetterEnc(QStringLiteral("Select Code from Wide where AutoNo=2")), QString()});
    // Same table and column, but the query picks the record with the value 5 alone. The
    // description goes back to integer, so it is worked out for each result and not once for the
    // table.
    QCOMPARE(A.Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("W"), QJsonObject()}).value(QLatin1String("result")).toObject()
                 .value(QLatin1String("fields")).toArray().at(0).toObject().value(QLatin1String("type")).toString(),
             QStringLiteral("integer"));
}

// Inserts rows through a provider as a user's form does; the result code.
static QJsonValue InsertRows(TRawClient &A, const QString &Table, const QList<QJsonObject> &Rows)
{
    // The provider is replaced on each call, so the helper serves any table. "where 1=2" opens it
    // without reading rows.
    A.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
           {LetterEnc(QStringLiteral("Ins")), UrlLetterEnc(QStringLiteral("Select * from %1 where 1=2").arg(Table)), QString()});
    QJsonArray Ops;
    // The rows go out in one ApplyUpdates call and get one result for all of them: 0 when they
    // were stored, something else when one was refused.
    for (const QJsonObject &R : Rows)
        Ops.append(QJsonObject{{"op", "insert"}, {"new", R}});
    return A.Call(QStringLiteral("Provider.ApplyUpdates"), {QStringLiteral("Ins"), QJsonObject{{QStringLiteral("rows"), Ops}}})
        .value(QLatin1String("result"));
}

void tst_ServerSchema::renamesTakeOnlyNamesNoColumnHolds()
{
    // Renames apply in their order to the names of that moment: "tcomma"
    // cannot become "tarab" while the field tarab still has that name, or
    // the two columns' values would change places under the user's eyes.
    TRawClient &A = *FAdmin;
    const QList<TUserFieldDef> Start = {Fd(9, "tcomma", 0, 20), Fd(10, "tarab", 0, 20)};
    QCOMPARE(Call(A, QStringLiteral("TMethodAdmin.CreateTableSchema"), {QStringLiteral("Swap"), Stream(FieldList(Start)), QJsonValue::Null, 0})
                 .value(QLatin1String("result")), QJsonValue(true));
    // The letter in each value tells its first column, c for tcomma and t for tarab, so a swap of
    // the columns would be visible at once. The null checks that an empty value moves with its
    // column too.
    Sql(QStringLiteral("insert into Swap (AutoNo, tcomma, tarab) values (1, 'c1', 't1'), (2, 'c2', 't2'), (3, null, 't3')"));
    const QString Before = Snapshot(QStringLiteral("Swap"));
    // The list is the same for the refused and the accepted order. What differs is just the order
    // of the rename entries.
    const QList<TUserFieldDef> Swapped = {Fd(9, "tarab", 0, 20), Fd(10, "tarab_old", 0, 20)};
    struct TCase { const char *What; QString Renamed; };
    for (const TCase &K : {TCase{"the designer's order", "[tcomma].tarab|[tarab].tarab_old"}, TCase{"in another case", "[tcomma].TARAB|[tarab].tarab_old"}})
        for (int Try = 0; Try < 2; ++Try) {
            QCOMPARE(Checked(QStringLiteral("Swap"), Swapped, QString(), K.Renamed).left(7), QStringLiteral("error: "));
            // Converting is agreed and an empty count is passed, so neither of these can be the
            // cause of the refusal.
            const QJsonObject R = Call(A, QStringLiteral("TMethodAdmin.UpdateTableSchema"),
                                       {QStringLiteral("Swap"), Stream(FieldList(Swapped)), QString(), K.Renamed, QJsonValue::Null, 1,
                                        QJsonObject{{"asked", QJsonArray()}}});
            QVERIFY2(R.value(QLatin1String("result")) == QJsonValue(false), K.What);
            const QString Message = Call(A, QStringLiteral("TMethodAdmin.ErrorMessage"), {}).value(QLatin1String("result")).toString();
            QVERIFY2(Message.contains(QLatin1String("The field tcomma cannot be renamed")) && Message.contains(QLatin1String("the field tarab still")),
                     qPrintable(Message));
            QCOMPARE(Snapshot(QStringLiteral("Swap")), Before);
        }
    // Renamed away first, the name is free: each column keeps its own values.
    const QString Order = QStringLiteral("[tarab].tarab_old|[tcomma].tarab");
    QCOMPARE(Call(A, QStringLiteral("TMethodAdmin.UpdateTableSchema"),
                  {QStringLiteral("Swap"), Stream(FieldList(Swapped)), QString(), Order, QJsonValue::Null, 0, Asked(QStringLiteral("Swap"), Swapped, QString(), Order)})
                 .value(QLatin1String("result")), QJsonValue(true));
    // After tarab has moved away to tarab_old, tcomma can take its name. The c values now stand
    // under tarab and the t values under tarab_old, with "-" for the null.
    QCOMPARE(Sql(QStringLiteral("select group_concat(ifnull(tarab,'-')||'/'||tarab_old, ',') from (select * from Swap order by AutoNo)")),
             QStringLiteral("c1/t1,c2/t2,-/t3"));
    // A field deleted before the rename gives its name up too.
    const QList<TUserFieldDef> One = {Fd(9, "tarab_old", 0, 20)};
    // tarab_old is both deleted and the target of a rename. The deletion means the column that has
    // the name now, so the t values go and the c values arrive under the freed name.
    QCOMPARE(Call(A, QStringLiteral("TMethodAdmin.UpdateTableSchema"),
                  {QStringLiteral("Swap"), Stream(FieldList(One)), QStringLiteral("tarab_old"), QStringLiteral("[tarab].tarab_old"), QJsonValue::Null, 0,
                   Asked(QStringLiteral("Swap"), One, QStringLiteral("tarab_old"), QStringLiteral("[tarab].tarab_old"))})
                 .value(QLatin1String("result")), QJsonValue(true));
    QCOMPARE(Sql(QStringLiteral("select group_concat(ifnull(tarab_old,'-'), ',') from (select * from Swap order by AutoNo)")), QStringLiteral("c1,c2,-"));
}

void tst_ServerSchema::uniqueRulesLetEmptiesBeAndNameRepeats()
{
    // Empty values (null, an empty text) are no duplicates of each other: a
    // field empty in every record takes the rule and its records still list;
    // a field whose values repeat is refused with how many and which.
    TRawClient &A = *FAdmin;
    const QList<TUserFieldDef> Start = {Fd(9, "code", 0, 20), Fd(10, "city", 0, 20)};
    QCOMPARE(Call(A, QStringLiteral("TMethodAdmin.CreateTableSchema"), {QStringLiteral("Uniq"), Stream(FieldList(Start)), QJsonValue::Null, 0})
                 .value(QLatin1String("result")), QJsonValue(true));
    Sql(QStringLiteral("insert into Uniq (AutoNo, code, city) values (1, null, 'Riyadh'), (2, '', 'Riyadh'), (3, '', 'Jeddah'), (4, null, 'Jeddah'), "
                       "(5, '', 'Jeddah'), (6, null, 'Dammam'), (7, '', ''), (8, null, '')"));
    // Kept to show that taking on the unique rule leaves the records as they were.
    const QString Rows = Sql(QStringLiteral("select * from Uniq order by AutoNo"));
    const QList<TUserFieldDef> CodeUnique = {Fd(9, "code", 0, 20, true), Fd(10, "city", 0, 20)};
    // The second round sends a list that is already in force, as when the user presses Update
    // again, and has to succeed in the same way.
    for (int Try = 0; Try < 2; ++Try) {
        QCOMPARE(Checked(QStringLiteral("Uniq"), CodeUnique), QString());
        QCOMPARE(Call(A, QStringLiteral("TMethodAdmin.UpdateTableSchema"),
                      {QStringLiteral("Uniq"), Stream(FieldList(CodeUnique)), QString(), QString(), QJsonValue::Null, 0, QJsonValue::Null})
                     .value(QLatin1String("result")), QJsonValue(true));
        QCOMPARE(Sql(QStringLiteral("select * from Uniq order by AutoNo")), Rows);
    }
    // More empty codes are saved and every record lists; a code given twice is not.
    QCOMPARE(InsertRows(A, QStringLiteral("Uniq"), {QJsonObject{{"AutoNo", 9}, {"code", ""}}, QJsonObject{{"AutoNo", 10}, {"code", ""}},
                                                    QJsonObject{{"AutoNo", 11}, {"code", "A1"}}}),
             QJsonValue(0));
    // A1 was stored by the call before, so this second A1 breaks the unique rule and the insert
    // must not answer 0.
    QVERIFY(InsertRows(A, QStringLiteral("Uniq"), {QJsonObject{{"AutoNo", 12}, {"code", "A1"}}}) != QJsonValue(0));
    // Eight records had no code from the start and two more came with an empty one, which makes
    // the ten expected; the record with A1 is not among them.
    A.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
           {LetterEnc(QStringLiteral("L")), UrlLetterEnc(QStringLiteral("Select * from Uniq where code='' or code is null")), QString()});
    QCOMPARE(A.Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("L"), QJsonObject()}).value(QLatin1String("result")).toObject()
                 .value(QLatin1String("rows")).toArray().size(), 10);
    // The schema says the field is unique, so the entry form knows it.
    QVERIFY(Sql(QStringLiteral("select count(*) from pragma_index_list('Uniq') where \"unique\"=1")).toInt() >= 2);
    // City repeats two values (the empty ones do not count): refused, named, nothing changed.
    const QString Before = Snapshot(QStringLiteral("Uniq"));
    const QList<TUserFieldDef> CityUnique = {Fd(9, "code", 0, 20, true), Fd(10, "city", 0, 20, true)};
    // The count is of values that repeat and not of records: Jeddah stands in three and Riyadh in
    // two, so the answer is 2. Dammam occurs once, and the two empty cities do not count.
    QCOMPARE(Checked(QStringLiteral("Uniq"), CityUnique), QStringLiteral("city repeated 2 Jeddah|Riyadh"));
    for (int Try = 0; Try < 2; ++Try) {
        // Converting is agreed and the right count is passed, and still the answer is false: no
        // conversion can make repeated values unique.
        QCOMPARE(Call(A, QStringLiteral("TMethodAdmin.UpdateTableSchema"),
                      {QStringLiteral("Uniq"), Stream(FieldList(CityUnique)), QString(), QString(), QJsonValue::Null, 1, Asked(QStringLiteral("Uniq"), CityUnique)})
                     .value(QLatin1String("result")), QJsonValue(false));
        const QString Message = Call(A, QStringLiteral("TMethodAdmin.ErrorMessage"), {}).value(QLatin1String("result")).toString();
        QCOMPARE(Message, QStringLiteral("The field city must hold unique values but 2 value(s) repeat, e.g. Jeddah, Riyadh"));
        QCOMPARE(Snapshot(QStringLiteral("Uniq")), Before);
    }
    // A required field that is empty in records is refused in words, not by the database.
    QList<TUserFieldDef> Required = CodeUnique;
    Required[1].AllowNull = false;
    Required[0].AllowNull = false;
    const QString Empty = Checked(QStringLiteral("Uniq"), Required);
    QVERIFY2(Empty.startsWith(QLatin1String("error: The field code is empty in ")) && Empty.endsWith(QLatin1String(" record(s) and cannot be made required")),
             qPrintable(Empty));
    QCOMPARE(Snapshot(QStringLiteral("Uniq")), Before);
}

void tst_ServerSchema::valuesChangedSinceTheQuestionAreNotLost()
{
    // The designer asks about what a change deletes or converts; a value
    // stored at another desk between the question and Update is not lost
    // without its own question.
    TRawClient &A = *FAdmin;
    const QList<TUserFieldDef> Start = {Fd(9, "Name", 0, 20), Fd(10, "Gone", 0, 20)};
    QCOMPARE(Call(A, QStringLiteral("TMethodAdmin.CreateTableSchema"), {QStringLiteral("Race"), Stream(FieldList(Start)), QJsonValue::Null, 0})
                 .value(QLatin1String("result")), QJsonValue(true));
    Sql(QStringLiteral("insert into Race (AutoNo, Name) values (1, 'Abdelrahman'), (2, 'Sara')"));
    const QList<TUserFieldDef> NoGone = {Fd(9, "Name", 0, 20)};
    // Taken while the field Gone is still empty and kept in a variable, so that the update below
    // can be sent with an answer that has become out of date.
    const QJsonObject AskedEmpty = Asked(QStringLiteral("Race"), NoGone, QStringLiteral("Gone"));
    QCOMPARE(AskedEmpty.value(QLatin1String("asked")).toArray().size(), 0); // empty: no question
    // Written past the server and its session, in the place of another user who stores a value
    // while the question is on the screen.
    Sql(QStringLiteral("update Race set Gone='typed meanwhile' where AutoNo=2"));
    const QString Before = Snapshot(QStringLiteral("Race"));
    // The second attempt carries the same old count and must fail as the first did: a refused
    // update does not count as having asked.
    for (int Try = 0; Try < 2; ++Try) {
        QCOMPARE(Call(A, QStringLiteral("TMethodAdmin.UpdateTableSchema"),
                      {QStringLiteral("Race"), Stream(FieldList(NoGone)), QStringLiteral("Gone"), QString(), QJsonValue::Null, 0, AskedEmpty})
                     .value(QLatin1String("result")), QJsonValue(false));
        QCOMPARE(Call(A, QStringLiteral("TMethodAdmin.ErrorMessage"), {}).value(QLatin1String("result")).toString(),
                 QStringLiteral("The values of the field Gone changed after the question: the update would now delete or alter 1 value(s), 0 when "
                                "asked; the table was not changed"));
        QCOMPARE(Snapshot(QStringLiteral("Race")), Before);
    }
    // A text cut to a new size: one value was asked about, a second one came since.
    QList<TUserFieldDef> Short = Start;
    // At size 5 the long name is cut while the four letters of Sara fit, so the question covers
    // one value.
    Short[0].Size = 5;
    const QJsonObject AskedCut = Asked(QStringLiteral("Race"), Short);
    QCOMPARE(Checked(QStringLiteral("Race"), Short), QStringLiteral("Name cut 1 Abdelrahman"));
    // Nine letters now stand where four were, so the change would cut two values although the user
    // agreed to one.
    Sql(QStringLiteral("update Race set Name='Saraswati' where AutoNo=2"));
    const QString Later = Snapshot(QStringLiteral("Race"));
    // Agreement to converting is not enough by itself: with the flag at 1 the outdated count still
    // stops the update.
    QCOMPARE(Call(A, QStringLiteral("TMethodAdmin.UpdateTableSchema"),
                  {QStringLiteral("Race"), Stream(FieldList(Short)), QString(), QString(), QJsonValue::Null, 1, AskedCut})
                 .value(QLatin1String("result")), QJsonValue(false));
    QVERIFY(Call(A, QStringLiteral("TMethodAdmin.ErrorMessage"), {}).value(QLatin1String("result")).toString().contains(QLatin1String("field Name changed")));
    QCOMPARE(Snapshot(QStringLiteral("Race")), Later);
    // Asked again, the same change goes through.
    QCOMPARE(Call(A, QStringLiteral("TMethodAdmin.UpdateTableSchema"),
                  {QStringLiteral("Race"), Stream(FieldList(NoGone)), QStringLiteral("Gone"), QString(), QJsonValue::Null, 0,
                   Asked(QStringLiteral("Race"), NoGone, QStringLiteral("Gone"))})
                 .value(QLatin1String("result")), QJsonValue(true));
    // Both names are whole, since the cut to five characters was refused and this last change
    // keeps the size of 20.
    QCOMPARE(Sql(QStringLiteral("select group_concat(Name, ',') from (select Name from Race order by AutoNo)")), QStringLiteral("Abdelrahman,Saraswati"));
}

// Gives the program a main function with a core application and no graphical one, so the tests run
// without a display. The class is declared in this source file, which is why its generated moc
// code has to be included below.
QTEST_GUILESS_MAIN(tst_ServerSchema)

#include "tst_ServerSchema.moc"
