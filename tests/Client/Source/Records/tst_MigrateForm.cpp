// The Tables window against a real halvero-server: designing a table and
// changing it (renames, deletes, order), the rights on both sides, and
// migrating from an SQLite file and from workbooks other programs wrote.
#include "Client/Source/Core/ClientSettings.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/SecurityTestSupport.h"
#include "Library/K11/K11_BiStrings.h"
#include "Client/Source/Core/SelectTable.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Records/MigrateForm.h"
#include "Client/Source/Records/MigrationSource.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_Edits.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_Keyboard.h"
#include "Platform/Base/Exceptions.h"
#include "Platform/Base/IniFile.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Data/DataPacket.h"
#include "Platform/Remote/WireEncoding.h"
#include "Support/RawClient.h"
#include "Support/ServerFixture.h"
#include "Support/TypeText.h"
#include "ModalSteps.h"

#include <QBuffer>
#include <QCheckBox>
#include <QGlyphRun>
#include <QJsonArray>
#include <QJsonObject>
#include <QTextLayout>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QComboBox>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <QTcpServer>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <functional>
#include <memory>

class tst_MigrateForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void newRowsAndTheSystemFields();
    void designerCreatesAndChangesATable();
    void updatesKeepTrackOfTheTable();
    void alteredValuesReadInTheirOrder();
    void serverRefusalsSpeakTheInterfacesLanguage();
    void nameColumnTakesWhatTheLayoutTypes();
    void refusedUsersLeaveNothing();
    void failedLoadingIsShown();
    void migratesFromAnSqliteFile();
    void largeTablesAreTypedFromTheirFirstRows();
    void migratesFromPostgreSQL();
    void migratesFromWorkbooks_data();
    void migratesFromWorkbooks();
    void workbookDatesStayDates();
    void previewShowsTheSheetsFirstRows();
    void unusableSheetsAreNamed_data();
    void unusableSheetsAreNamed();
    void definitionNamesTheBadColumn_data();
    void definitionNamesTheBadColumn();
    void badSourcesSayWhatIsWrong_data();
    void badSourcesSayWhatIsWrong();
    void showMigrateDbTellsHowItClosed();
    void sourceDialogsSpeakTheInterfacesLanguage();

private:
    QString Sql(const QString &Query);
    static void Type(TMigrateDb &F, int Row, const QString &Name, int Code = -1);
    static QString Fixture(const char *Name);
    static bool MakeSqliteSource(const QString &File, const QStringList &Statements);

    TSecurityServer FS;
};

void tst_MigrateForm::initTestCase()
{
    K11Initialize();
    QVERIFY2(FS.Start(), qPrintable(FS.Server ? FS.Server->Error() : QString()));
    ClientSetup.ShowallTableField = false;
}

void tst_MigrateForm::cleanupTestCase()
{
    FS.Stop();
}

QString tst_MigrateForm::Sql(const QString &Query)
{
    QProcess P;
    P.start(QStringLiteral("sqlite3"), {FS.Server->DataDir() + QStringLiteral("/halvero.db"), Query});
    if (!P.waitForFinished(10000))
        return QStringLiteral("<sqlite3 failed>");
    return QString::fromUtf8(P.readAllStandardOutput()).trimmed();
}

// An SQLite file made by running Statements; false (with a warning) when one fails.
bool tst_MigrateForm::MakeSqliteSource(const QString &File, const QStringList &Statements)
{
    bool Ok = true;
    {
        QSqlDatabase Db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("src"));
        Db.setDatabaseName(File);
        Ok = Db.open();
        QSqlQuery Q(Db);
        for (const QString &S : Statements)
            if (Ok && !Q.exec(S)) {
                qWarning("%s: %s", qPrintable(S), qPrintable(Q.lastError().text()));
                Ok = false;
            }
        Q.finish();
        Db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("src"));
    return Ok;
}

QString tst_MigrateForm::Fixture(const char *Name)
{
    return qEnvironmentVariable("HV_SOURCE_DIR") + QStringLiteral("/tests/Platform/Sources/fixtures/") + QLatin1String(Name);
}

// Types a name into the grid as a user would, and picks a type.
void tst_MigrateForm::Type(TMigrateDb &F, int Row, const QString &Name, int Code)
{
    F.Grid->item(Row, 0)->setText(Name);
    if (Code >= 0) {
        auto *Box = qobject_cast<QComboBox *>(F.Grid->cellWidget(Row, 1));
        Box->setCurrentIndex(Box->findData(Code));
        emit Box->activated(Box->currentIndex());
    }
}

void tst_MigrateForm::newRowsAndTheSystemFields()
{
    // Numbers follow the row count where no row holds them yet; past the
    // ninth row that number is taken, and the row gets the next one after
    // the highest held. The system fields keep 1 to 8 even while hidden.
    const auto Numbers = [](const TTableDesign &D, int First) {
        QList<int> Ids;
        for (int I = First; I < D.Fields.size(); ++I) // a design order apart from the id shows as -1
            Ids << (D.Fields.at(I).DesignOrder == D.Fields.at(I).FieldId ? D.Fields.at(I).FieldId : -1);
        return Ids;
    };
    TTableDesign D;
    for (int I = 0; I < 11; ++I)
        D.AddRow();
    QCOMPARE(Numbers(D, 0), (QList<int>{9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
    D.AddSystemRows();
    QCOMPARE(Numbers(D, 11), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // The system fields shown: the usual numbers are free at first.
    D = TTableDesign();
    D.AddSystemRows();
    for (int I = 0; I < 3; ++I)
        D.AddRow();
    QCOMPARE(Numbers(D, 8), (QList<int>{17, 10, 11}));
    // A number held by another row is never given again.
    QString Gone;
    QVERIFY(D.DeleteRow(9, Gone)); // 10
    D.AddRow();                    // 10 rows: 11 is held
    D.AddRow();                    // 11 rows: 12 is free
    QCOMPARE(Numbers(D, 8), (QList<int>{17, 11, 18, 12}));
    // A stored list whose rows share numbers keeps every row as stored, and
    // a new row still gets a number no row holds.
    TTableDesign Dup;
    Dup.LoadPacket(D.PacketBytes().replace("Field_id=\"18\"", "Field_id=\"17\"")
                       .replace("Design_order=\"18\"", "Design_order=\"17\""));
    QCOMPARE(Dup.Fields.size(), D.Fields.size());
    QCOMPARE(Numbers(Dup, 8), (QList<int>{17, 11, 17, 12}));
    Dup.AddRow();
    QCOMPARE(Dup.Fields.last().FieldId, 13); // the usual number, free here

    D = TTableDesign();
    D.AddSystemRows();
    QString Error;
    const int Row = D.AddRow();
    QVERIFY(!D.SetName(Row, QStringLiteral("  "), Error));
    QCOMPARE(Error, QStringLiteral("Please Enter Field Name"));
    QVERIFY(D.SetName(Row, QStringLiteral("Alpha"), Error));
    QCOMPARE(D.Fields.at(Row).DataType, 0); // never chosen: text
    // A new table records nothing, and its rows go freely.
    QVERIFY(D.DeleteRow(4, Error)); // Exp_date
    QVERIFY(D.DeleteList.isEmpty() && D.RenameList.isEmpty());

    D.MarkStored();
    D.EditMode = true;
    const int Alpha = int(D.Fields.size()) - 1;
    QVERIFY(D.SetName(Alpha, QStringLiteral("A2"), Error));
    QVERIFY(D.SetName(Alpha, QStringLiteral("Alpha3"), Error));
    QVERIFY(D.SetName(2, QStringLiteral("Other"), Error)); // Card_Date keeps its name
    QCOMPARE(D.Fields.at(2).Name, QStringLiteral("Card_Date"));
    QCOMPARE(D.RenameList, QStringLiteral("[Alpha].A2|[A2].Alpha3"));
    QVERIFY(!D.DeleteRow(1, Error)); // User_ID
    QCOMPARE(Error, QStringLiteral("This Is Main Fields,Can't be deleted."));
    // A row added since the table was read is neither renamed nor deleted on the server.
    const int Fresh = D.AddRow();
    QVERIFY(D.SetName(Fresh, QStringLiteral("New1"), Error));
    QVERIFY(D.SetName(Fresh, QStringLiteral("New2"), Error));
    QVERIFY(D.DeleteRow(Fresh, Error));
    QVERIFY(D.DeleteRow(Alpha, Error));
    QCOMPARE(D.RenameList, QStringLiteral("[Alpha].A2|[A2].Alpha3"));
    QCOMPARE(D.DeleteList, QStringLiteral("Alpha3"));

    // A longer name a migrated column has opens whole for typing; a name
    // typed there that is still longer than the designer takes is refused
    // for its length, in either language, and nothing is recorded.
    const QString Long = QStringLiteral("القسم_الإداري_التابع_له_الموظف_حاليا");
    const int Migrated = D.AddRow();
    D.Fields[Migrated].Name = Long;
    D.Fields[Migrated].Stored = true;
    D.RenameList.clear();
    for (const bool Arabic : {false, true}) {
        QGuiApplication::setLayoutDirection(Arabic ? Qt::RightToLeft : Qt::LeftToRight);
        QVERIFY(!D.SetName(Migrated, Long + QStringLiteral("_2"), Error));
        QCOMPARE(Error, Arabic ? QStringLiteral("اسم الحقل \u2068%1_2\u2069 أطول من 32 حرفا، اختر اسما أقصر").arg(Long)
                               : QStringLiteral("The field name \u2068%1_2\u2069 is longer than 32 characters; choose a shorter name").arg(Long));
    }
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    QCOMPARE(D.Fields.at(Migrated).Name, Long);
    QVERIFY(D.RenameList.isEmpty());
    QVERIFY(D.SetName(Migrated, QStringLiteral("Dept_now"), Error));
    QCOMPARE(D.RenameList, QStringLiteral("[%1].Dept_now").arg(Long));
}

void tst_MigrateForm::designerCreatesAndChangesATable()
{
    TMsgRecorder Rec;
    TMigrateDb F;
    // Opening left its work files in the program folder: the empty field
    // list and the type list, as data packets.
    const TDataPacket Empty = ReadXmlDataPacketFile(AppPath() + QStringLiteral("MigTab.Temp"));
    QCOMPARE(Empty.Fields.size(), 12);
    QCOMPARE(int(Empty.Rows.size()), 0);
    const TDataPacket Types = ReadXmlDataPacketFile(AppPath() + QStringLiteral("DataType.Temp"));
    QStringList TypeRows;
    for (const QVariantList &R : Types.Rows)
        TypeRows << R.value(0).toString() + u'=' + R.value(1).toString();
    QCOMPARE(TypeRows.join(u' '), QStringLiteral("0=Text 1=Number 2=Date 3=Time 4=logical 6=Image 7=Auto Increment 8=List 11=Big Number"));
    QCOMPARE(Rec.Count(), 0);
    F.rbNewTable->click();
    QCOMPARE(F.Grid->rowCount(), 0); // system fields hidden, yet sent
    for (int I = 0; I < 4; ++I)
        F.btnAddField->click();
    Type(F, 0, QStringLiteral("Name_a"), 0);
    Type(F, 1, QStringLiteral("Visits"), 1);
    Type(F, 2, QStringLiteral("Badge"), 0);
    Type(F, 3, QStringLiteral("Colour"), 8);
    F.Grid->item(2, 3)->setCheckState(Qt::Unchecked); // Badge: unique
    F.Grid->item(0, 6)->setCheckState(Qt::Unchecked); // Name_a: required
    F.xTableName->setText(QStringLiteral("Visitors"));
    F.btnNewTable->click();
    QCOMPARE(Rec.LastText(), QStringLiteral("Operation Completed Successfully"));
    QVERIFY(!F.btnNewTable->isEnabled() && F.btnUpdate->isEnabled());
    QCOMPARE(F.Grid->rowCount(), 4);
    QCOMPARE(Sql(QStringLiteral("select count(*) from pragma_table_info('Visitors')")), QStringLiteral("12"));
    // Badge is unique among the values it holds (empty ones are no duplicates).
    QCOMPARE(Sql(QStringLiteral("select count(*) from sqlite_master where type='index' and tbl_name='Visitors' and sql like '%UNIQUE%(\"Badge\")%'")),
             QStringLiteral("1"));
    Sql(QStringLiteral("insert into Visitors (AutoNo, Name_a, Visits, Badge) values (1, 'سارة', 3, 'B1')"));
    // Two card designs, one naming a field about to be renamed.
    Sql(QStringLiteral("insert into Table_Reports (Table_id, Rep_ID, Report_Name, Report) select Table_id, 1, 'Front', "
                       "cast('<Memo Text=\"[Visitors.\"\"Name_a\"\"]\"/>' as blob) from Table_List where Table_Name='Visitors';"
                       "insert into Table_Reports (Table_id, Rep_ID, Report_Name, Report) select Table_id, 2, 'Back', "
                       "cast('<Memo Text=\"[Visitors.\"\"Badge\"\"]\"/>' as blob) from Table_List where Table_Name='Visitors'"));

    // Picked again: rename twice, delete one, move one up, add one.
    F.LoadTable(QStringLiteral("Visitors"), QString());
    QCOMPARE(F.Grid->rowCount(), 4);
    Type(F, 0, QStringLiteral("FullName"));
    Type(F, 0, QStringLiteral("Full_Name"));
    F.Grid->setCurrentCell(1, 0);
    F.btnDeleteField->click(); // Visits
    F.Grid->setCurrentCell(2, 0);
    F.btnMoveUp->click(); // Colour before Badge
    F.btnAddField->click();
    Type(F, 3, QStringLiteral("Visits"), 11); // the old name, a new column
    F.resize(F.minimumSize());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QDir().mkpath(qEnvironmentVariable("HV_TEST_OUTPUT") + QStringLiteral("/records"));
    F.grab().save(qEnvironmentVariable("HV_TEST_OUTPUT") + QStringLiteral("/records/MigrateDb-design.png"));
    // Visits holds a value: the update asks before it goes, and No changes nothing.
    const QString Before = Sql(QStringLiteral("select sql from sqlite_master where name='Visitors'; select * from Visitors"));
    const QString Question = QStringLiteral("Updating table \u2068Visitors\u2069 deletes these fields and the values they hold:\n"
                                            "\u2068Visits\u2069: 1 value\n Are you sure?");
    Rec.Answers = {false};
    F.btnUpdate->click();
    QCOMPARE(Rec.LastText(), Question);
    QCOMPARE(Sql(QStringLiteral("select sql from sqlite_master where name='Visitors'; select * from Visitors")), Before);
    Rec.Answers = {true};
    F.btnUpdate->click();
    QCOMPARE(Rec.Shown.at(Rec.Count() - 2).Text, Question);
    QCOMPARE(Rec.LastText(), QStringLiteral("Operation Completed Successfully\nThese card designs use renamed fields:\nFront: Name_a"));
    QCOMPARE(Sql(QStringLiteral("select Full_Name||'/'||Badge||'/'||ifnull(Visits,'empty') from Visitors")), QStringLiteral("سارة/B1/empty"));

    F.LoadTable(QStringLiteral("Visitors"), QString());
    QStringList Names;
    for (const TDesignField &D : F.Design.Fields)
        Names << D.Name;
    QCOMPARE(Names, (QStringList{"Full_Name", "Colour", "Badge", "Visits"}));
    QVERIFY(F.Design.EditMode);
    QVERIFY(F.Design.Fields.at(2).Duplicate == 0 && !F.Design.Fields.at(0).AllowNull);
    QCOMPARE(F.Design.Fields.at(1).DataType, 8);

    // The three maintenance commands on the picked table.
    Sql(QStringLiteral("insert into Visitors (Full_Name) values ('no number')"));
    F.btnFixAuto->click();
    QCOMPARE(Rec.LastText(), QStringLiteral("Proccess complete"));
    QCOMPARE(Sql(QStringLiteral("select AutoNo from Visitors where Full_Name='no number'")), QStringLiteral("2"));
    Rec.Answers = {false};
    F.btnImageArchive->click();
    QCOMPARE(Rec.LastText(), QStringLiteral("Convert image to files on server  Are you sure?"));
    // After converting and after resetting the order the table is picked
    // again, through the picker: each opens it once.
    int Picks = 0;
    const auto PickVisitors = [&Picks] {
        WhenModal<TTableSearch>([&Picks](TTableSearch *D) {
            ++Picks;
            D->txttable->setText(QStringLiteral("Visitors"));
            D->OkClick();
        });
    };
    Rec.Answers = {true};
    PickVisitors();
    F.btnImageArchive->click();
    QCOMPARE(Rec.LastText(), QStringLiteral("Convert complted"));
    QCOMPARE(Picks, 1);
    PickVisitors();
    F.btnResetOrder->click();
    QCOMPARE(Picks, 2);
    QVERIFY(F.btnUpdate->isEnabled() && !F.btnNewTable->isEnabled());
    // Picked by Select Table in a window that opened on migration: the
    // designer shows it ready for Update table, not for Create Table.
    {
        TMigrateDb G;
        QVERIFY(G.rbMigrateData->isChecked());
        PickVisitors();
        G.btnSelectTable->click();
        QCOMPARE(Picks, 3);
        QVERIFY(G.rbNewTable->isChecked());
        QCOMPARE(G.xTableName->text(), QStringLiteral("Visitors"));
        QCOMPARE(G.Grid->rowCount(), 4);
        QVERIFY(G.btnUpdate->isEnabled() && G.btnImageArchive->isEnabled() && !G.btnNewTable->isEnabled());
    }
    QList<int> Orders;
    for (const TDesignField &D : F.Design.Fields)
        Orders << D.DesignOrder;
    QCOMPARE(Orders, (QList<int>{1, 2, 3, 4})); // from 9, 11, 12, 12: the column positions

    // A stored list whose fields share an id (as older designers wrote them)
    // opens with every field, and a field added to it gets an id of its own.
    const QString Second = QString::number(F.Design.Fields.at(1).FieldId), First = QString::number(F.Design.Fields.at(0).FieldId);
    QStringList Shown;
    for (int R = 0; R < F.Grid->rowCount(); ++R)
        Shown << F.Grid->item(R, 0)->text();
    Sql(QStringLiteral("update Table_List set TableSchema=cast(replace(cast(TableSchema as text),'Field_id=\"%1\"',"
                       "'Field_id=\"%2\"') as blob) where Table_Name='Visitors'").arg(Second, First));
    F.LoadTable(QStringLiteral("Visitors"), QString());
    QCOMPARE(F.Grid->rowCount(), 4);
    QCOMPARE(F.Design.Fields.at(1).FieldId, F.Design.Fields.at(0).FieldId);
    for (int R = 0; R < 4; ++R)
        QCOMPARE(F.Grid->item(R, 0)->text(), Shown.at(R));
    F.btnAddField->click();
    QSet<int> Ids;
    for (const TDesignField &D : F.Design.Fields)
        Ids << D.FieldId;
    QCOMPARE(Ids.size(), 4);
}

void tst_MigrateForm::updatesKeepTrackOfTheTable()
{
    // After each update the designer holds the table as the server has it:
    // a rename or a deletion made then, without picking the table again, is
    // recorded, and the values go along (or go only after a Yes).
    TMsgRecorder Rec;
    TMigrateDb F;
    F.rbNewTable->click();
    for (int I = 0; I < 3; ++I)
        F.btnAddField->click();
    Type(F, 0, QStringLiteral("EmpCode"), 0);
    Type(F, 1, QStringLiteral("hired"), 2);
    Type(F, 2, QStringLiteral("note"), 0);
    F.xTableName->setText(QStringLiteral("Tracked"));
    F.btnNewTable->click();
    QCOMPARE(Rec.LastText(), QStringLiteral("Operation Completed Successfully"));
    Sql(QStringLiteral("insert into Tracked (AutoNo, EmpCode, hired, note) values (1, 'E1', '2020-01-02', 'n1'), (2, 'E2', '2020-01-03', null)"));
    // Right after the creation, too.
    Type(F, 0, QStringLiteral("Code2"));
    QCOMPARE(F.Design.RenameList, QStringLiteral("[EmpCode].Code2"));
    F.btnUpdate->click();
    QCOMPARE(Rec.LastText(), QStringLiteral("Operation Completed Successfully"));
    QVERIFY(F.Design.EditMode && F.Design.RenameList.isEmpty() && F.Design.DeleteList.isEmpty());
    QCOMPARE(Sql(QStringLiteral("select group_concat(Code2) from Tracked")), QStringLiteral("E1,E2"));
    Type(F, 1, QStringLiteral("start_date"));
    F.Grid->setCurrentCell(2, 0);
    F.btnDeleteField->click();
    QCOMPARE(F.Design.RenameList, QStringLiteral("[hired].start_date"));
    QCOMPARE(F.Design.DeleteList, QStringLiteral("note"));
    Rec.Answers = {true};
    F.btnUpdate->click();
    QCOMPARE(Rec.LastText(), QStringLiteral("Operation Completed Successfully"));
    QCOMPARE(Sql(QStringLiteral("select group_concat(Code2||'/'||start_date) from Tracked")), QStringLiteral("E1/2020-01-02,E2/2020-01-03"));
    QCOMPARE(Sql(QStringLiteral("select count(*) from pragma_table_info('Tracked') where name='note'")), QStringLiteral("0"));
    QStringList Names;
    for (const TDesignField &D : F.Design.Fields)
        Names << D.Name + (D.Stored ? QString() : QStringLiteral("(new)"));
    QCOMPARE(Names, (QStringList{"Code2", "start_date"}));
    // The progress bar starts empty for a change, not full from the last one.
    QCOMPARE(F.Bar->value(), F.Bar->maximum());
    Type(F, 0, QStringLiteral("Code3"));
    F.btnAddField->click();
    Type(F, 2, QStringLiteral("Extra"), 0);
    F.Grid->setCurrentCell(1, 0);
    F.btnDeleteField->click(); // start_date: two dates
    int BarAtQuestion = -1;
    struct TBarRecorder : TMsgRecorder {
        QProgressBar *Bar = nullptr;
        int *At = nullptr;
        bool Show(const TMsgRequest &R) override
        {
            if (R.Kind == mkQuestion)
                *At = Bar->value();
            return TMsgRecorder::Show(R);
        }
    } Bars;
    Bars.Bar = F.Bar;
    Bars.At = &BarAtQuestion;
    Bars.Answers = {false};
    F.btnUpdate->click();
    QCOMPARE(BarAtQuestion, 0);
    QCOMPARE(Bars.LastText(), QStringLiteral("Updating table \u2068Tracked\u2069 deletes these fields and the values they hold:\n"
                                             "\u2068start_date\u2069: 2 values\n Are you sure?"));
    QCOMPARE(Sql(QStringLiteral("select group_concat(Code2||'/'||start_date) from Tracked")), QStringLiteral("E1/2020-01-02,E2/2020-01-03"));
}

void tst_MigrateForm::serverRefusalsSpeakTheInterfacesLanguage()
{
    // Every refusal of the server's table methods reaches the user in the
    // interface's language with the fields, counts and examples it names:
    // the server's English never shows in Arabic, nor an internal table or
    // the database's own words in either.
    auto Packet = [](const QList<std::pair<QString, int>> &Fields, int UniqueAt = -1) {
        TTableDesign D;
        for (const auto &[Name, Type] : Fields) {
            TDesignField &F = D.Fields[D.AddRow()];
            F.Name = Name;
            F.DataType = Type;
            F.Duplicate = int(D.Fields.size()) - 1 == UniqueAt ? 0 : 1;
        }
        D.AddSystemRows();
        return D.PacketBytes();
    };
    auto Buffer = [](const QByteArray &Bytes) {
        auto *B = new QBuffer;
        B->setData(Bytes);
        B->open(QIODevice::ReadOnly);
        return B;
    };
    auto Create = [&](const QString &Table, const QByteArray &List) { return MethodAdminClient->CreateTableSchema(Table, Buffer(List), nullptr, 0); };
    auto Update = [&](const QString &Table, const QByteArray &List, const QString &Deleted, const QString &Renamed, int Convert = 0,
                      const QJsonArray &Asked = {}) {
        return MethodAdminClient->UpdateTableSchema(Table, Buffer(List), Deleted, Renamed, nullptr, Convert, Asked);
    };
    QVERIFY(Create(QStringLiteral("Crew"), Packet({{"EmpCode", 0}, {"city_name", 0}, {"tarab", 0}, {"note", 0}})));
    Sql(QStringLiteral("insert into Crew (AutoNo, EmpCode, city_name, tarab) values (1, 'E1', 'Cairo', 't1'), (2, 'x7', 'Cairo', 't2'), "
                       "(3, 'E3', 'Giza', 't3'), (4, 'E4', 'Giza', null)"));
    const QString Before = Sql(QStringLiteral("select sql from sqlite_master where tbl_name='Crew'; select * from Crew"));
    struct TCase {
        const char *What;
        std::function<bool()> Call;
        QStringList Named; // names, counts and examples the message carries
    };
    const QList<TCase> Cases = {
        {"two fields of one name", [&] { return Create(QStringLiteral("Twice"), Packet({{"Code", 0}, {"CODE", 0}})); }, {"CODE"}},
        {"a table that exists", [&] { return Create(QStringLiteral("Crew"), Packet({{"Code", 0}})); }, {"Crew"}},
        {"a field left out", [&] { return Update(QStringLiteral("Crew"), Packet({{"city_name", 0}, {"tarab", 0}, {"note", 0}}), {}, {}); },
         {"EmpCode", "Crew"}},
        {"a rename into a held name",
         [&] { return Update(QStringLiteral("Crew"), Packet({{"EmpCode", 0}, {"tarab", 0}, {"tarab_old", 0}, {"note", 0}}), {}, "[city_name].tarab|[tarab].tarab_old"); },
         {"city_name", "tarab"}},
        {"a system field deleted", [&] { return Update(QStringLiteral("Crew"), Packet({{"EmpCode", 0}}), "Exp_date", {}); }, {"Exp_date"}},
        {"repeated values made unique",
         [&] { return Update(QStringLiteral("Crew"), Packet({{"EmpCode", 0}, {"city_name", 0}, {"tarab", 0}, {"note", 0}}, 1), {}, {}); },
         {"city_name", "Cairo", "Giza"}},
        {"letters to Number",
         [&] { return Update(QStringLiteral("Crew"), Packet({{"EmpCode", 1}, {"city_name", 0}, {"tarab", 0}, {"note", 0}}), {}, {}, 1); },
         {"EmpCode", "x7"}},
        {"a deletion not asked about",
         [&] { return Update(QStringLiteral("Crew"), Packet({{"EmpCode", 0}, {"city_name", 0}, {"note", 0}}), "tarab", {}); }, {"tarab", "3", "0"}},
    };
    const QRegularExpression Latin(QStringLiteral("[A-Za-z]"));
    for (const TCase &K : Cases) {
        QVERIFY2(!K.Call(), K.What);
        const QString Server = MethodAdminClient->ErrorMessage();
        QCOMPARE(Sql(QStringLiteral("select sql from sqlite_master where tbl_name='Crew'; select * from Crew")), Before);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        QCOMPARE(TableChangeRefusalText(Server), Server);
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        const QString Arabic = TableChangeRefusalText(Server);
        // What is left once the names the user gave are taken out is Arabic.
        QString Words = Arabic;
        static const QRegularExpression Isolated(QStringLiteral("\u2068[^\u2069]*\u2069"));
        Words.remove(Isolated);
        QVERIFY2(!Words.contains(Latin), qPrintable(QStringLiteral("%1: %2 (%3)").arg(QLatin1String(K.What), Arabic, Server)));
        QVERIFY2(!Arabic.contains(QStringLiteral("رفض الخادم")), qPrintable(QStringLiteral("%1: not understood: %2").arg(QLatin1String(K.What), Server)));
        for (const QString &N : K.Named)
            QVERIFY2(Arabic.contains(N), qPrintable(QStringLiteral("%1: %2 lacks %3").arg(QLatin1String(K.What), Arabic, N)));
    }
    // The database's own words are said in general terms, in either language.
    for (const Qt::LayoutDirection Dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        QGuiApplication::setLayoutDirection(Dir);
        const QString T = TableChangeRefusalText(QStringLiteral("UNIQUE constraint failed: __rebuild_staff.city_name"));
        QVERIFY2(!T.contains(QLatin1String("__rebuild")) && !T.contains(QLatin1String("UNIQUE")), qPrintable(T));
    }
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

void tst_MigrateForm::alteredValuesReadInTheirOrder()
{
    // Counts in Arabic agree with their numbers.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    const QList<std::pair<int, QString>> Characters = {
        {1, "حرف واحد"}, {2, "حرفين"}, {3, "3 أحرف"}, {5, "5 أحرف"}, {10, "10 أحرف"}, {11, "11 حرفا"}, {99, "99 حرفا"},
        {100, "100 حرف"}, {102, "102 حرف"}, {105, "105 أحرف"}, {250, "250 حرفا"}, {2048, "2048 حرفا"}};
    for (const auto &[N, Text] : Characters)
        QCOMPARE(CountedText(N, CharactersNoun()), Text);
    QCOMPARE(CountedText(1, ValuesNoun()), QStringLiteral("قيمة واحدة"));
    QCOMPARE(CountedText(2, ValuesNoun()), QStringLiteral("قيمتان"));
    QCOMPARE(CountedText(7, ValuesNoun()), QStringLiteral("7 قيم"));
    QCOMPARE(CountedText(1372, ValuesNoun()), QStringLiteral("1372 قيمة"));
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    QCOMPARE(CountedText(1, ValuesNoun()), QStringLiteral("1 value"));
    QCOMPARE(CountedText(5, CharactersNoun()), QStringLiteral("5 characters"));

    // The examples of a question read in the order the server gave them,
    // in either interface, whatever their script: laid out as the box lays
    // out its text, the first comes first in the reading direction.
    // One line laid out in the box's reading direction.
    const auto LayOutLine = [](QTextLayout &L, Qt::LayoutDirection Dir) {
        QTextOption O;
        O.setTextDirection(Dir);
        L.setTextOption(O);
        L.beginLayout();
        L.createLine().setLineWidth(4000);
        L.endLayout();
    };
    const auto MidX = [](QTextLayout &L, int From, int Length) {
        QRectF R;
        for (const QGlyphRun &G : L.glyphRuns(From, Length))
            R |= G.boundingRect();
        return R.center().x();
    };
    const QList<QStringList> Pairs = {{"Abdelrahman", "Mohammed"}, {"عبدالرحمن", "محمد"}, {"5894.03", "12.5"}, {"E-01", "E-02"}};
    for (const Qt::LayoutDirection Dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        QGuiApplication::setLayoutDirection(Dir);
        for (const QStringList &P : Pairs) {
            const QJsonArray Altered = {QJsonObject{{"field", "Name"}, {"kind", "cut"}, {"count", 2}, {"size", 5}, {"examples", QJsonArray{P[0], P[1]}}}};
            const QString Text = DescribeAlteredValues(QStringLiteral("Staff"), Altered).Conversion;
            const QString Line = Text.section(u'\n', 1, 1);
            QTextLayout L(Line, QFont(QStringLiteral("DejaVu Sans")));
            LayOutLine(L, Dir);
            const qreal First = MidX(L, int(Line.indexOf(P[0])), int(P[0].size())), Second = MidX(L, int(Line.indexOf(P[1])), int(P[1].size()));
            QVERIFY2(Dir == Qt::RightToLeft ? First > Second : First < Second, qPrintable(Line));
            QVERIFY2(Line.contains(Dir == Qt::RightToLeft ? QStringLiteral("قيمتان أطول من 5 أحرف") : QStringLiteral("2 values longer than 5 characters")),
                     qPrintable(Line));
        }
        // A value without letters keeps its blank and signs in place (" 42"
        // opens with its blank, inside its quotes); a value two records hold
        // is one example; the box's own question goes on a line of its own.
        const QJsonArray Altered = {QJsonObject{{"field", "Code"}, {"kind", "number"}, {"count", 3}, {"examples", QJsonArray{" 42", "2,25", "2,25"}}}};
        const QString Text = DescribeAlteredValues(QStringLiteral("Staff"), Altered).Conversion;
        QCOMPARE(Text.count(QStringLiteral("2,25")), 1);
        QVERIFY(Text.endsWith(u'\n'));
        const QString Line = Text.section(u'\n', 1, 1);
        QTextLayout L(Line, QFont(QStringLiteral("DejaVu Sans")));
        LayOutLine(L, Dir);
        const int Quote = int(Line.indexOf(QStringLiteral("\" 42")));
        QVERIFY2(MidX(L, Quote, 1) < MidX(L, Quote + 2, 1) && MidX(L, Quote + 2, 1) < MidX(L, Quote + 3, 1), qPrintable(Line));
    }
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

void tst_MigrateForm::nameColumnTakesWhatTheLayoutTypes()
{
    TMsgRecorder Rec;
    TMigrateDb F;
    F.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F));
    F.rbNewTable->click();
    F.btnAddField->click(); // opens the new row's Name for typing
    const auto Editor = [&F] { return F.Grid->findChild<QLineEdit *>(QStringLiteral("FieldNameEditor")); };
    QTRY_VERIFY(Editor() && Editor()->hasFocus());
    SetActiveKeyboardLayout(K11EnglishKeyboardLayout);
    // Blanks, punctuation and symbols never reach the name; a second "_" to
    // begin it neither (the server keeps "__" names for itself).
    TypeText(Editor(), QStringLiteral("_#_Sal a-r.y?[1]"));
    QCOMPARE(Editor()->text(), QStringLiteral("_Salary1"));
    Editor()->clear();
    TypeText(Editor(), QStringLiteral("Gehalt_Ωراتب"));
    QCOMPARE(Editor()->text(), QStringLiteral("Gehalt_Ωراتب"));
    // Alt alone moves to the next layout; with the Arabic one the Arabic
    // letters of its code page and the Latin ones go through, other scripts not.
    QTest::keyClick(Editor(), Qt::Key_Alt);
    QCOMPARE(ActiveKeyboardLayout(), K11ArabicKeyboardLayout);
    Editor()->clear();
    TypeText(Editor(), QStringLiteral("راتبΩ_2×ـA"));
    QCOMPARE(Editor()->text(), QStringLiteral("راتب_2ـA"));
    // A name longer than the column holds stops at its end.
    Editor()->clear();
    TypeText(Editor(), QString(40, u'x'));
    QCOMPARE(Editor()->text().size(), 32);
    Editor()->setText(QStringLiteral("راتب_2"));
    QTest::keyClick(Editor(), Qt::Key_Return);
    QTRY_VERIFY(!Editor());
    QCOMPARE(F.Design.Fields.at(0).Name, QStringLiteral("راتب_2"));
    QCOMPARE(Rec.Count(), 0);
    // Alt on the Name column of the grid, no editor open, switches too.
    F.Grid->setFocus();
    F.Grid->setCurrentCell(0, 0);
    QTest::keyClick(F.Grid, Qt::Key_Alt);
    QCOMPARE(ActiveKeyboardLayout(), K11EnglishKeyboardLayout);
    // A name that reaches the cell another way is refused when it is posted.
    F.Grid->item(0, 0)->setText(QStringLiteral("Bad name"));
    QCOMPARE(Rec.LastText(), QStringLiteral("Invalid field name \"Bad name\": use letters, digits and \"_\" only"));
    QCOMPARE(F.Grid->item(0, 0)->text(), QStringLiteral("راتب_2"));
    QCOMPARE(F.Design.Fields.at(0).Name, QStringLiteral("راتب_2"));
}

void tst_MigrateForm::failedLoadingIsShown()
{
    // A table the server describes from its columns (no stored field list).
    TMsgRecorder Rec;
    TMigrateDb F;
    F.rbNewTable->click();
    F.btnAddField->click();
    Type(F, 0, QStringLiteral("Colour"));
    F.xTableName->setText(QStringLiteral("Paints"));
    F.btnNewTable->click();
    QCOMPARE(Rec.LastText(), QStringLiteral("Operation Completed Successfully"));
    Sql(QStringLiteral("update Table_List set TableSchema=null where Table_Name='Paints'"));
    // The server's description cannot be written to Temp: the user is told
    // so, and the grid keeps what it showed instead of turning empty.
    // The message names the table, in the interface's language, and not
    // the program's own work folder.
    const QString Temp = TempPath().chopped(1);
    for (const bool Rtl : {false, true}) {
        QApplication::setLayoutDirection(Rtl ? Qt::RightToLeft : Qt::LeftToRight);
        QVERIFY(QDir().rename(Temp, Temp + QStringLiteral(".away")));
        QFile Blocker(Temp);
        QVERIFY(Blocker.open(QIODevice::WriteOnly));
        Blocker.close();
        Rec.Clear();
        // As the Select Table button runs it: a refusal ends the command.
        QString Raised;
        try {
            F.LoadTable(QStringLiteral("Paints"), QString());
        } catch (const EAbort &) {
        } catch (const Exception &E) {
            Raised = E.Message();
        }
        QFile::remove(Temp);
        QVERIFY(QDir().rename(Temp + QStringLiteral(".away"), Temp));
        QApplication::setLayoutDirection(Qt::LeftToRight);
        QCOMPARE(Raised, QString());
        QCOMPARE(Rec.Count(), 1);
        const QString Start = Rtl ? QStringLiteral("تعذر حفظ وصف الجدول Paints: ")
                                  : QStringLiteral("The description of table Paints could not be saved: ");
        QVERIFY2(Rec.LastText().startsWith(Start) && !Rec.LastText().contains(FS.Tmp.path()), qPrintable(Rec.LastText()));
        QCOMPARE(F.Grid->rowCount(), 1);
        QCOMPARE(F.Grid->item(0, 0)->text(), QStringLiteral("Colour"));
    }
    // With Temp back the same table loads from the server's description.
    Rec.Clear();
    F.LoadTable(QStringLiteral("Paints"), QString());
    QCOMPARE(Rec.Count(), 0);
    QCOMPARE(F.Grid->rowCount(), 1);
}

void tst_MigrateForm::refusedUsersLeaveNothing()
{
    TMsgRecorder Rec;
    // Tries to create a one-field table; the message shown, and whether the
    // user's rows and the Create button stay for another try.
    auto TryCreate = [&] {
        TMigrateDb F;
        F.rbNewTable->click();
        F.btnAddField->click();
        Type(F, 0, QStringLiteral("X"));
        F.xTableName->setText(QStringLiteral("NotMine"));
        F.btnNewTable->click();
        return Rec.LastText() + (F.Grid->rowCount() == 1 && F.btnNewTable->isEnabled() ? QString() : QStringLiteral(" (rows lost)"));
    };
    const QString Before = Sql(QStringLiteral("select group_concat(name) from sqlite_master; select count(*) from Table_List"));
    CurrentUserInfo.TCreateEditTable = false;
    QCOMPARE(TryCreate(), QStringLiteral("You don't have permission to do this task."));

    // A user without the right whose program claims it: the server refuses.
    TRawClient Raw;
    QVERIFY(Raw.Connect(FS.Server->TcpPort()));
    QVERIFY(Raw.Call(QStringLiteral("TUserSecurity.Login_User"), {UrlLetterEnc(QStringLiteral("admin")), UrlLetterEnc(FS.Server->AdminPassword())})
                .value(QLatin1String("result")).toBool());
    Raw.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
             {LetterEnc(QStringLiteral("U")), UrlLetterEnc(QStringLiteral("Select * From secUsers Where User_ID=0")), QString()});
    const QJsonObject New{{"User_ID", 70}, {"Parent_id", 1}, {"User_name", "typist"}, {"User_pass", LetterEnc(QStringLiteral("pw"))},
                          {"Features", 0}, {"Op_Table", 254}};
    QCOMPARE(Raw.Call(QStringLiteral("Provider.ApplyUpdates"),
                      {QStringLiteral("U"), QJsonObject{{QStringLiteral("rows"), QJsonArray{QJsonObject{{"op", "insert"}, {"new", New}}}}}})
                 .value(QLatin1String("result")), QJsonValue(0));
    QVERIFY(TSecurityServer::LoginAs(QStringLiteral("typist"), QStringLiteral("pw")));
    QVERIFY(!CurrentUserInfo.TCreateEditTable);
    CurrentUserInfo.TCreateEditTable = true;
    QCOMPARE(TryCreate(), QStringLiteral("You have no premission to do this task"));
    // Neither the table nor its field list appeared.
    QCOMPARE(Sql(QStringLiteral("select group_concat(name) from sqlite_master; select count(*) from Table_List")), Before);
    // "Reset Order" asks nothing of the user first; the server's refusal is
    // shown, whatever the program believes of the right, and the stored
    // order stays.
    const QString Orders = Sql(QStringLiteral("select cast(TableSchema as text) from Table_List where Table_Name='Visitors'"));
    for (bool Claimed : {true, false})
        for (bool Arabic : {false, true}) {
            CurrentUserInfo.TCreateEditTable = Claimed;
            QGuiApplication::setLayoutDirection(Arabic ? Qt::RightToLeft : Qt::LeftToRight);
            TMigrateDb F;
            Rec.Clear();
            F.rbNewTable->click();
            F.xTableName->setText(QStringLiteral("Visitors"));
            F.btnResetOrder->click();
            QCOMPARE(Rec.Count(), 1);
            QCOMPARE(Rec.LastText(), Arabic ? QStringLiteral("ليس لديك الصلاحية للقيام بهذه الوظيفة")
                                            : QStringLiteral("You have no premission to do this task"));
        }
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    QCOMPARE(Sql(QStringLiteral("select cast(TableSchema as text) from Table_List where Table_Name='Visitors'")), Orders);
    QVERIFY(TSecurityServer::LoginAs(QStringLiteral("admin"), FS.Server->AdminPassword()));
    QVERIFY(CurrentUserInfo.TCreateEditTable);
}

void tst_MigrateForm::migratesFromAnSqliteFile()
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("source.db"));
    QVERIFY(MakeSqliteSource(File, {QStringLiteral("create table Pupils (Name text, Age integer, Fee real, Born text, Note text)"),
                                    QStringLiteral("insert into Pupils values ('ليلى', 9, 150.25, '2015-03-01', null), "
                                                   "('Omar', null, 99.5, '2016-11-30', 'x'), (null, 12, null, null, 'y')"),
                                    QStringLiteral("create table Other (A text)")}));
    TMsgRecorder Rec;
    TMigrateDb F;
    QVERIFY(F.OpenSource(File));
    QCOMPARE(F.cbTabName2->count(), 2);
    F.cbTabName2->setCurrentItem(F.cbTabName2->findItems(QStringLiteral("Pupils"), Qt::MatchExactly).value(0));
    F.cbCheckAll->click();
    F.xTableName->setText(QStringLiteral("Pupils"));
    F.btnGenSelectedField->click();
    QCOMPARE(Rec.LastText(), QStringLiteral("Operation Completed Successfully"));
    QCOMPARE(Sql(QStringLiteral("select group_concat(AutoNo||':'||ifnull(Name,'-')||':'||typeof(Age)||ifnull(Age,'')||':'||typeof(Fee)||ifnull(Fee,'')||':'||"
                                "ifnull(Born,'-')||':'||ifnull(Note,'-')||':'||User_Id, ' | ') from Pupils")),
             QStringLiteral("1:ليلى:integer9:real150.25:2015-03-01:-:2 | 2:Omar:null:real99.5:2016-11-30:x:2 | 3:-:integer12:null:-:y:2"));
    QVERIFY(F.Design.EditMode && F.btnUpdate->isEnabled());

    // Without "Copy Data" the table comes empty, with the same columns.
    QVERIFY(F.OpenSource(File));
    F.cbCheckAll->click();
    F.chCopyData->setChecked(false);
    F.xTableName->setText(QStringLiteral("PupilsEmpty"));
    F.btnGenSelectedField->click();
    QCOMPARE(Rec.LastText(), QStringLiteral("Operation Completed Successfully"));
    QCOMPARE(Sql(QStringLiteral("select count(*) from PupilsEmpty")), QStringLiteral("0"));
    QCOMPARE(Sql(QStringLiteral("select count(*) from pragma_table_info('PupilsEmpty')")), Sql(QStringLiteral("select count(*) from pragma_table_info('Pupils')")));
}

// Only the first rows decide a column's kind, but text widths count every
// row; a later value of another kind stops the copy with its row named, after
// blocks of rows before it were stored, and leaves no table behind.
void tst_MigrateForm::largeTablesAreTypedFromTheirFirstRows()
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("big.db"));
    QVERIFY(MakeSqliteSource(File, {QStringLiteral("create table Big (Name text, N integer)"),
                                    QStringLiteral("with recursive r(i) as (select 1 union all select i+1 from r where i < 12000) "
                                                   "insert into Big select 'n'||i, i from r"),
                                    QStringLiteral("update Big set Name = printf('%.300c', 'x') where rowid = 4000"),
                                    QStringLiteral("update Big set N = 'seven' where rowid = 11000")}));
    const QList<TSourceTable> Tables = ReadSourceTables(File);
    QCOMPARE(Tables.size(), 1);
    QCOMPARE(Tables.at(0).Columns.at(0).TypeName, QStringLiteral("VarWChar"));
    QCOMPARE(Tables.at(0).Columns.at(0).Size, 4000);
    QCOMPARE(Tables.at(0).Columns.at(1).TypeName, QStringLiteral("Integer"));
    QCOMPARE(Tables.at(0).RowCount, 12000);

    TMsgRecorder Rec;
    TMigrateDb F;
    QVERIFY(F.OpenSource(File));
    F.cbCheckAll->click();
    F.xTableName->setText(QStringLiteral("BigCopy"));
    F.btnGenSelectedField->click();
    QVERIFY2(Rec.LastText().contains(QLatin1String("Row 11000")) && Rec.LastText().contains(QLatin1String("seven")),
             qPrintable(Rec.LastText()));
    QCOMPARE(Sql(QStringLiteral("select count(*) from sqlite_master where name = 'BigCopy' or name like '\\_\\_import%' escape '\\'")),
             QStringLiteral("0"));
    // Without the bad row the same source goes through in blocks.
    QVERIFY(MakeSqliteSource(File, {QStringLiteral("update Big set N = 11000 where rowid = 11000")}));
    QVERIFY(F.OpenSource(File));
    F.cbCheckAll->click();
    F.btnGenSelectedField->click();
    QCOMPARE(Rec.LastText(), QStringLiteral("Operation Completed Successfully"));
    QCOMPARE(Sql(QStringLiteral("select count(*)||':'||sum(N)||':'||max(length(Name))||':'||max(AutoNo) from BigCopy")),
             QStringLiteral("12000:72006000:300:12000"));
    QCOMPARE(F.Bar->value(), F.Bar->maximum());
}

// A PostgreSQL server of its own in a temporary folder, reached over
// 127.0.0.1 with trust authentication; as root it runs as the postgres user.
void tst_MigrateForm::migratesFromPostgreSQL()
{
    QString Bin;
    for (const QString &V : QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed))
        if (QFile::exists(QStringLiteral("/usr/lib/postgresql/%1/bin/pg_ctl").arg(V))) {
            Bin = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(V);
            break;
        }
    if (Bin.isEmpty())
        QSKIP("PostgreSQL is not installed (scripts/install-deps installs it)");
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        QSKIP("Qt's PostgreSQL driver is not installed (scripts/install-deps installs it)");
    QTemporaryDir Dir;
    const QString Data = Dir.filePath(QStringLiteral("pg"));
    QStringList Prefix;
    if (geteuid() == 0) {
        const passwd *Pw = getpwnam("postgres");
        if (!Pw || QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty())
            QSKIP("running as root without a postgres user or runuser to start PostgreSQL as");
        QVERIFY(chown(QFile::encodeName(Dir.path()).constData(), Pw->pw_uid, Pw->pw_gid) == 0);
        Prefix = {QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")};
    }
    auto Run = [&](const QString &Tool, const QStringList &Args) {
        QProcess P;
        P.setProcessChannelMode(QProcess::MergedChannels);
        if (Prefix.isEmpty())
            P.start(Bin + Tool, Args);
        else
            P.start(QStringLiteral("runuser"), Prefix + QStringList{Bin + Tool} + Args);
        const bool Done = P.waitForFinished(60000) && P.exitCode() == 0;
        if (!Done)
            qWarning("%s: %s", qPrintable(Tool), P.readAll().constData());
        return Done;
    };
    QVERIFY(Run(QStringLiteral("initdb"), {QStringLiteral("-D"), Data, QStringLiteral("-U"), QStringLiteral("pg"), QStringLiteral("--auth=trust"),
                                          QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-sync")}));
    int Port = 0;
    {
        QTcpServer Free;
        QVERIFY(Free.listen(QHostAddress::LocalHost));
        Port = Free.serverPort();
    }
    QVERIFY(Run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), Data, QStringLiteral("-w"), QStringLiteral("-l"), Dir.filePath(QStringLiteral("log")),
                                          QStringLiteral("-o"), QStringLiteral("-h 127.0.0.1 -p %1 -k %2 -F").arg(Port).arg(Dir.path()), QStringLiteral("start")}));
    const auto StopServer = [&] { return Run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), Data, QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")}); };
    auto Stop = qScopeGuard(StopServer);
    const QString Url = QStringLiteral("postgresql://pg@127.0.0.1:%1/postgres").arg(Port);
    {
        QSqlDatabase Db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("pgsrc"));
        Db.setHostName(QStringLiteral("127.0.0.1"));
        Db.setPort(Port);
        Db.setUserName(QStringLiteral("pg"));
        Db.setDatabaseName(QStringLiteral("postgres"));
        QVERIFY2(Db.open(), qPrintable(Db.lastError().text()));
        QSqlQuery Q(Db);
        QVERIFY(Q.exec(QStringLiteral("create table staff (name text, age integer, fee numeric(10,2), born date, seen timestamp, active boolean)")));
        QVERIFY2(Q.exec(QStringLiteral("insert into staff values ('ليلى', 31, 1500.25, '1993-03-01', '2024-01-15 10:30:00', true), "
                                       "('Omar', null, 99.5, null, null, false), (null, 12, null, '2010-12-31', null, null)")),
                 qPrintable(Q.lastError().text()));
        Db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pgsrc"));

    TMsgRecorder Rec;
    TMigrateDb F;
    QVERIFY(F.OpenSource(Url));
    const auto Items = F.cbTabName2->findItems(QStringLiteral("staff"), Qt::MatchExactly);
    QCOMPARE(Items.size(), 1);
    F.cbTabName2->setCurrentItem(Items.first());
    F.cbCheckAll->click();
    F.xTableName->setText(QStringLiteral("Staff"));
    F.btnGenSelectedField->click();
    QCOMPARE(Rec.LastText(), QStringLiteral("Operation Completed Successfully"));
    QCOMPARE(Sql(QStringLiteral("select group_concat(AutoNo||':'||ifnull(name,'-')||':'||typeof(age)||ifnull(age,'')||':'||typeof(fee)||ifnull(fee,'')||':'||"
                                "ifnull(born,'-')||':'||ifnull(seen,'-')||':'||ifnull(active,'-'), ' | ') from Staff")),
             QStringLiteral("1:ليلى:integer31:real1500.25:1993-03-01:2024-01-15T10:30:00:1 | 2:Omar:null:real99.5:-:-:0 | "
                            "3:-:integer12:null:2010-12-31:-:-"));

    // A server that is not there is named, and nothing is listed.
    Stop.dismiss();
    QVERIFY(StopServer());
    QVERIFY(!F.OpenSource(Url));
    QVERIFY2(Rec.LastText().contains(QStringLiteral("127.0.0.1:%1").arg(Port)), qPrintable(Rec.LastText()));
    QCOMPARE(F.cbTabName2->count(), 0);
}

void tst_MigrateForm::migratesFromWorkbooks_data()
{
    QTest::addColumn<QString>("File");
    QTest::addColumn<int>("LongText"); // SheetJS cuts .xls texts at 255 characters
    for (const char *Name : {"sheetjs.xlsx", "exceljs.xlsx", "libreoffice.xlsx", "sheetjs.xls", "libreoffice.xls"})
        QTest::newRow(Name) << Fixture(Name) << (QByteArray(Name) == "sheetjs.xls" ? 255 : 32503);
}

void tst_MigrateForm::migratesFromWorkbooks()
{
    QFETCH(QString, File);
    QFETCH(int, LongText);
    TMsgRecorder Rec;
    TMigrateDb F;
    QVERIFY(F.OpenSource(File));
    QVERIFY(F.DBAuto->isVisibleTo(&F));
    const auto Sheets = F.cbTabName2->findItems(QStringLiteral("Sales.2024"), Qt::MatchStartsWith);
    QCOMPARE(Sheets.size(), 1);
    F.cbTabName2->setCurrentItem(Sheets.first());
    QStringList Columns;
    for (int I = 0; I < F.cbFieldName2->count(); ++I)
        Columns << F.cbFieldName2->item(I)->text();
    QCOMPARE(Columns.mid(0, 4), (QStringList{"Item", "Price [SAR]", "Paid", "Note"}));
    F.cbCheckAll->click();
    const QString Table = QStringLiteral("Sales_") + QString::fromLatin1(QTest::currentDataTag()).replace(u'.', u'_').replace(u'-', u'_');
    F.xTableName->setText(Table);
    // A header that cannot be a field name stops with its cell named, and nothing is made.
    F.btnGenSelectedField->click();
    QVERIFY2(Rec.LastText().contains(QLatin1String("(sheet Sales.2024, cell B1)")), qPrintable(Rec.LastText()));
    QCOMPARE(Sql(QStringLiteral("select count(*) from sqlite_master where name='%1'").arg(Table)), QStringLiteral("0"));
    F.DBAuto->item(1, 1)->setText(QStringLiteral("Price"));
    F.DBAuto->item(3, 1)->setText(QStringLiteral("ملاحظة"));
    F.btnGenSelectedField->click();
    QCOMPARE(Rec.LastText(), QStringLiteral("Operation Completed Successfully"));
    QCOMPARE(Sql(QStringLiteral("select group_concat(AutoNo||':'||substr(Item,1,4)||':'||typeof(Price)||ifnull(Price,'')||':'||ifnull(Paid,'-')||':'||"
                                "ifnull(nullif(replace(\"ملاحظة\",char(13),''),''),'-'), ' | ') from %1").arg(Table)),
             QStringLiteral("1:قهوة:real12.5:1:line one\nline two | 2:Tea:null:0:- | 3:بيان:integer3:-:-"));
    QCOMPARE(Sql(QStringLiteral("select length(Item) from %1 where AutoNo=3").arg(Table)), QString::number(LongText));
}

void tst_MigrateForm::previewShowsTheSheetsFirstRows()
{
    TMsgRecorder Rec;
    QTemporaryDir Dir;
    const QString Book = Dir.filePath(QStringLiteral("sales.xlsx"));
    QVERIFY(QFile::copy(Fixture("libreoffice.xlsx"), Book));
    TMigrateDb F;
    F.resize(1000, 640);
    F.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F));
    QVERIFY(F.OpenSource(Book));
    F.cbTabName2->setCurrentItem(F.cbTabName2->findItems(QStringLiteral("Sales.2024"), Qt::MatchStartsWith).value(0));
    const auto Shown = [&F] {
        QStringList Rows;
        for (int R = 0; R < F.DBGrid1->rowCount(); ++R) {
            QStringList Cells;
            for (int C = 0; C < F.DBGrid1->columnCount(); ++C)
                Cells << (F.DBGrid1->item(R, C) ? F.DBGrid1->item(R, C)->text().left(4) : QString());
            Rows << Cells.join(u'/');
        }
        return Rows;
    };
    // Nothing ticked: every column of the sheet.
    QTRY_COMPARE(F.DBGrid1->columnCount(), F.cbFieldName2->count());
    QCOMPARE(F.DBGrid1->horizontalHeaderItem(1)->text(), QStringLiteral("Price [SAR]"));
    QCOMPARE(Shown().size(), 3);
    QVERIFY2(Shown().at(0).startsWith(QStringLiteral("قهوة/12.5")), qPrintable(Shown().join(u'|')));
    // Ticked columns only, each an equal share of the grid less 5.
    F.cbFieldName2->item(0)->setCheckState(Qt::Checked);
    F.cbFieldName2->item(2)->setCheckState(Qt::Checked);
    QTRY_COMPARE(F.DBGrid1->columnCount(), 2);
    QCOMPARE(Shown(), (QStringList{"قهوة/1", "Tea/0", "بيان/"}));
    const int Width = F.DBGrid1->width();
    QVERIFY(Width > 200);
    QCOMPARE(F.DBGrid1->horizontalHeader()->sectionSize(1), qRound(Width / 2.0) - 5);
    // A single column would take nearly the whole grid: it gets 150.
    F.cbFieldName2->item(0)->setCheckState(Qt::Unchecked);
    QTRY_COMPARE(F.DBGrid1->columnCount(), 1);
    QCOMPARE(F.DBGrid1->horizontalHeader()->sectionSize(0), 150);
    QCOMPARE(Rec.Count(), 0);
    // The workbook changed under the form and cannot be read: said once, no rows.
    QFile Broken(Book);
    QVERIFY(Broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    Broken.write("not a workbook any more");
    Broken.close();
    F.cbFieldName2->item(3)->setCheckState(Qt::Checked);
    QTRY_COMPARE(Rec.Count(), 1);
    QCOMPARE(Rec.LastText(), QStringLiteral("Unable to read data from Excel, make sure the query %1 is meaningful!").arg(Book));
    QCOMPARE(F.DBGrid1->rowCount(), 0);
}

void tst_MigrateForm::workbookDatesStayDates()
{
    TMsgRecorder Rec;
    TMigrateDb F;
    QVERIFY(F.OpenSource(Fixture("sheetjs-isodates.xlsx")));
    F.cbCheckAll->click();
    F.xTableName->setText(QStringLiteral("Visits_Dates"));
    F.btnGenSelectedField->click();
    QCOMPARE(Rec.LastText(), QStringLiteral("Operation Completed Successfully"));
    QVERIFY(Sql(QStringLiteral("select sql from sqlite_master where name='Visits_Dates'")).contains(QLatin1String("\"When\" DATETIME")));
    QCOMPARE(Sql(QStringLiteral("select group_concat(\"When\", ' | ') from Visits_Dates")), QStringLiteral("2024-01-15T10:30:00 | 2024-01-15"));
}

void tst_MigrateForm::unusableSheetsAreNamed_data()
{
    QTest::addColumn<QString>("Sheet");
    QTest::addColumn<QString>("Said");
    QTest::newRow("bracket header") << "Bracket$" << "\"]\" (sheet Bracket, cell B1) cannot be a field name";
    QTest::newRow("system header") << "System$" << "sheet System, cell C1: the name AutoNo belongs to a system field";
    QTest::newRow("no rows") << "Empty$" << "The sheet Empty has no rows";
}

void tst_MigrateForm::unusableSheetsAreNamed()
{
    QFETCH(QString, Sheet);
    QFETCH(QString, Said);
    TMsgRecorder Rec;
    TMigrateDb F;
    QVERIFY(F.OpenSource(Fixture("sheetjs-badheaders.xlsx")));
    const auto Items = F.cbTabName2->findItems(Sheet, Qt::MatchExactly);
    QCOMPARE(Items.size(), 1);
    F.cbTabName2->setCurrentItem(Items.first());
    F.cbCheckAll->click();
    F.xTableName->setText(QStringLiteral("Unusable"));
    for (bool Copy : {true, false}) {
        F.chCopyData->setChecked(Copy);
        F.btnGenSelectedField->click();
        QVERIFY2(Rec.LastText().contains(Said), qPrintable(Rec.LastText()));
        QCOMPARE(Sql(QStringLiteral("select count(*) from sqlite_master where name = 'Unusable'")), QStringLiteral("0"));
    }
}

void tst_MigrateForm::definitionNamesTheBadColumn_data()
{
    QTest::addColumn<QStringList>("Targets");
    QTest::addColumn<QString>("Said");
    QTest::newRow("nothing chosen") << QStringList{} << "Please Enter Field Name";
    QTest::newRow("bracket") << QStringList{"a]b"} << "\"a]b\" (column a]b) cannot be a field name";
    QTest::newRow("dot") << QStringList{"a.b"} << "\"a.b\" (column a.b) cannot be a field name";
    // Longer than the server keeps: refused for its length, not for its letters.
    const QString Long = QStringLiteral("Department_of_the_employee_at_the_time_of_the_migration_from_2019");
    QTest::newRow("65 characters") << QStringList{Long}
                                   << QStringLiteral("\"%1\" (column %1) cannot be a field name: it is longer than 64 characters").arg(Long);
    QTest::newRow("system name") << QStringList{"autono"} << "column autono: the name autono belongs to a system field";
    QTest::newRow("twice") << QStringList{"Name", "NAME"} << "Field with the same name already selected :T.NAME";
}

void tst_MigrateForm::definitionNamesTheBadColumn()
{
    QFETCH(QStringList, Targets);
    QFETCH(QString, Said);
    QList<TSourceColumn> Columns;
    for (const QString &T : Targets)
        Columns << TSourceColumn{T, T, QStringLiteral("VarWChar"), 20};
    try {
        BuildCreateTableText(QStringLiteral("T"), Columns, false);
        QFAIL("accepted");
    } catch (const Exception &E) {
        QVERIFY2(E.Message().startsWith(Said), qPrintable(E.Message()));
    }
    // A good choice: system columns first, sizes as the server reads them.
    QCOMPARE(BuildCreateTableText(QStringLiteral("T"), {TSourceColumn{"Note", "Note", "VarWChar", 2048}, TSourceColumn{"N", "N", "Double", 0}}, true),
             QStringLiteral("Create table  T(\r\n[AutoNo] Integer \r\n,[Card_Date] Date \r\n,[Print_Card_Before_Expire] Bit \r\n"
                            ",[Exp_date] Date \r\n,[Print_count] Integer \r\n,[PImage] varchar(254)\r\n,[User_Id] Integer \r\n"
                            ",[Note] varchar(254)\r\n,[N] Double \r\n)\r\n"));
}

void tst_MigrateForm::badSourcesSayWhatIsWrong_data()
{
    QTest::addColumn<QString>("File");
    QTest::addColumn<QString>("Said");
    QTemporaryDir *Dir = new QTemporaryDir; // lives to the end of the run
    const QString Empty = Dir->filePath(QStringLiteral("empty.xlsx"));
    QFile(Empty).open(QIODevice::WriteOnly);
    QTest::newRow("0 bytes") << Empty << "empty.xlsx is empty";
    QTest::newRow("password xlsx") << Fixture("password.xlsx") << "password.xlsx";
    QTest::newRow("password xls") << Fixture("password.xls") << "password.xls";
    QTest::newRow("damaged zip") << Fixture("hostile-crc.xlsx") << "is damaged";
}

void tst_MigrateForm::badSourcesSayWhatIsWrong()
{
    QFETCH(QString, File);
    QFETCH(QString, Said);
    TMsgRecorder Rec;
    TMigrateDb F;
    QVERIFY(!F.OpenSource(File));
    QCOMPARE(Rec.Count(), 1);
    QVERIFY2(Rec.LastText().startsWith(QLatin1String("Error Msg :")) && Rec.LastText().contains(Said), qPrintable(Rec.LastText()));
    QCOMPARE(F.cbTabName2->count(), 0);
    QVERIFY(F.SourceFile().isEmpty());
}

// The opener answers True only for a window that closed with OK.
void tst_MigrateForm::showMigrateDbTellsHowItClosed()
{
    for (const bool Ok : {true, false}) {
        // The form talks to the server before it shows: wait for it.
        QTimer Closer;
        connect(&Closer, &QTimer::timeout, [&Closer, Ok] {
            auto *F = qobject_cast<TMigrateDb *>(QApplication::activeModalWidget());
            if (!F || !F->isVisible())
                return;
            Closer.stop();
            if (Ok)
                F->accept();
            else
                F->btnClose->click();
        });
        Closer.start(20);
        QCOMPARE(ShowMigrateDb(), Ok);
    }
}

void tst_MigrateForm::sourceDialogsSpeakTheInterfacesLanguage()
{
    for (const bool Rtl : {false, true}) {
        QApplication::setLayoutDirection(Rtl ? Qt::RightToLeft : Qt::LeftToRight);
        TMigrateDb F;
        QStringList Filters;
        for (QPushButton *B : {F.btnExcel, F.btnOpenDB}) {
            WhenModal<QFileDialog>([&Filters](QFileDialog *D) {
                Filters << D->nameFilters();
                D->reject();
            });
            B->click();
        }
        QApplication::setLayoutDirection(Qt::LeftToRight);
        const QStringList Expected = Rtl ? QStringList{QStringLiteral("ملفات اكسل (*.xls *.xlsx)"),
                                                       QStringLiteral("قواعد البيانات (*.db *.sqlite *.sqlite3 *.mdb *.accdb)"),
                                                       QStringLiteral("كل الملفات (*)")}
                                         : QStringList{QStringLiteral("Excel files (*.xls *.xlsx)"),
                                                       QStringLiteral("Databases (*.db *.sqlite *.sqlite3 *.mdb *.accdb)"),
                                                       QStringLiteral("All files (*)")};
        QCOMPARE(Filters, Expected);
    }
}

QTEST_MAIN(tst_MigrateForm)
#include "tst_MigrateForm.moc"
