// The connection data module, the server-method proxies and the provider
// helpers against a real halvero-server.
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/MyCallBack.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/TableOperation.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/TableSchema.h"
#include "Platform/Remote/WireEncoding.h"
#include "Support/ServerFixture.h"
#include <QBuffer>
#include <QFile>
#include <QProgressBar>
#include <QtTest>
#include <memory>

// Checks the client's side of the server link: the parameters built for a connection, connecting
// and failing to connect, the proxies, and the helpers that open, count, execute and apply. DM and
// the proxies are globals that live across the tests. serverConnectMakesProxies() opens the
// connection and signs in, and the tests after it work in that session, so the order of the slots
// matters. Some also use data left by earlier ones, such as row 70 of ValueLists. Failures are
// watched in two places, the recorded message boxes and the log file.
class tst_ServerConnection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void buildConnectionParams_data();
    void buildConnectionParams();
    void traceQuotesTheHost();
    void serverConnectFailsWithTheMessage();
    void serverConnectMakesProxies();
    void proxiesCarryEveryKindOfParameter();
    void schemaRoundTrip();
    void providerHelpers();
    void failedApplyKeepsTheEditsAndLogs();
    void applyAfterALostConnection();  // last: the server is gone after it

private:
    QString LogText() const;
    std::unique_ptr<THalveroServerProcess> FServer;
};

void tst_ServerConnection::initTestCase()
{
    // Leftovers of an earlier run would be taken for this one's: connecting reads the port from
    // the ini file, and several tests search the log.
    QFile::remove(IniFileName());
    QFile::remove(LogFileName());
    FServer = std::make_unique<THalveroServerProcess>();
    QVERIFY2(FServer->Started(), qPrintable(FServer->Error()));
    DM = new TDM();
}

// The proxies go before DM, since they work over its connection. The ini file is removed because
// it names the port of a server that belongs to this run.
void tst_ServerConnection::cleanupTestCase()
{
    FreeServerProxies();
    delete DM;
    QFile::remove(IniFileName());
}

// Returns the whole log so far, or an empty string when the file cannot be opened. The log grows
// through the run, so tests that expect a new line compare counts taken before and after.
QString tst_ServerConnection::LogText() const
{
    QFile F(LogFileName());
    return F.open(QIODevice::ReadOnly) ? FromAnsi(F.readAll()) : QString();
}

// A port of 0 means that the protocol is not in use. Kind 0 ignores the host it is given and does
// not fall back to HTTP. Kind 1 tries TCP first and kind 2 HTTP first, and each takes the other
// when its first choice is 0. The URL path is added for kind 2 only. An unknown kind gives an
// empty list.
void tst_ServerConnection::buildConnectionParams_data()
{
    QTest::addColumn<int>("Kind");
    QTest::addColumn<int>("Tcp");
    QTest::addColumn<int>("Http");
    QTest::addColumn<QStringList>("Expected");
    QTest::newRow("local") << 0 << 2010 << 8080
                           << QStringList{"HostName=LocalHost", "CommunicationProtocol=tcp/ip", "Port=2010"};
    QTest::newRow("local without tcp") << 0 << 0 << 8080 << QStringList{"HostName=LocalHost"};
    QTest::newRow("network prefers tcp") << 1 << 2010 << 8080
                                         << QStringList{"CommunicationProtocol=tcp/ip", "Port=2010", "HostName=srv"};
    QTest::newRow("network, tcp 0") << 1 << 0 << 8080
                                    << QStringList{"CommunicationProtocol=http", "Port=8080", "HostName=srv"};
    QTest::newRow("web prefers http") << 2 << 2010 << 8080
                                      << QStringList{"CommunicationProtocol=http", "Port=8080", "HostName=srv", "URLPath=app/x"};
    QTest::newRow("web, http 0") << 2 << 2010 << 0
                                 << QStringList{"CommunicationProtocol=tcp/ip", "Port=2010", "HostName=srv", "URLPath=app/x"};
    QTest::newRow("unknown kind") << 5 << 2010 << 8080 << QStringList{};
}

void tst_ServerConnection::buildConnectionParams()
{
    QFETCH(int, Kind);
    QFETCH(int, Tcp);
    QFETCH(int, Http);
    QFETCH(QStringList, Expected);
    // The ports reach BuildConnectionParams() through globals, so they are set here and put back
    // to 2010 and 8080 at the end.
    TCPPort = Tcp;
    HTTPPort = Http;
    // None of the expected lists contains this line, so the method must clear the list first, for
    // an unknown kind too.
    QStringList Params{QStringLiteral("old=line")};
    DM->BuildConnectionParams(Params, quint8(Kind), QStringLiteral("srv"), QStringLiteral("app/x"));
    QCOMPARE(Params, Expected);
    TCPPort = 2010;
    HTTPPort = 8080;
}

void tst_ServerConnection::traceQuotesTheHost()
{
    QStringList Params;
    // Kind 5 builds no parameters, yet the call is traced. A quote inside the host is doubled in
    // the trace, so O'Brien is written as 'O''Brien'.
    DM->BuildConnectionParams(Params, 5, QStringLiteral("O'Brien"), QString());
    QVERIFY2(LogText().contains(QStringLiteral("TDM.BuildConnectionParams (TStrings, coWeb, 'O''Brien', '')")), qPrintable(LogText()));
}

// Starts a server just to learn a port and stops it again, so that connecting there fails. It has
// to run before serverConnectMakesProxies(), since it checks that no proxy exists.
void tst_ServerConnection::serverConnectFailsWithTheMessage()
{
    THalveroServerProcess Gone;
    QVERIFY(Gone.Started());
    const int Port = Gone.TcpPort();
    Gone.Stop();
    WriteIniValue(QStringLiteral("Connection"), QStringLiteral("TCP"), Port);
    // Type 0 is the local kind, which takes the TCP port. The value stays in the ini file for the
    // next test, which rewrites only the port.
    WriteIniValue(QStringLiteral("Connection"), QStringLiteral("Type"), 0);
    TMsgRecorder Rec;
    QVERIFY(!DM->ServerConnect());
    QCOMPARE(Rec.Count(), 1);
    QCOMPARE(Rec.LastText(), QStringLiteral("Connection to Halvero Server Fails,\r\nPlease make sure that Server is running \r\n Or make sure connection setting is correct"));
    QVERIFY(!MethodAdminClient);
    // The port was taken from the ini file even though the connection failed.
    QCOMPARE(TCPPort, Port);
}

void tst_ServerConnection::serverConnectMakesProxies()
{
    WriteIniValue(QStringLiteral("Connection"), QStringLiteral("TCP"), FServer->TcpPort());
    TMsgRecorder Rec;
    QVERIFY(DM->ServerConnect());
    QCOMPARE(Rec.Count(), 0);
    QVERIFY(MethodAdminClient && UserSecurityClient);
    QCOMPARE(MethodAdminClient->GetVersion(), QStringLiteral("1.0.63"));
    QCOMPARE(MethodAdminClient->GetVersion(), QStringLiteral("1.0.63"));
    QCOMPARE(MethodAdminClient->CommandCount(), 1); // prepared once, reused
    // The refusal is read from MethodAdminClient although the call went through
    // UserSecurityClient, so the last error can be asked for there whichever proxy met it.
    QVERIFY(!UserSecurityClient->Login_User(UrlAndLetterEncode(QStringLiteral("admin")), UrlAndLetterEncode(QStringLiteral("wrong"))));
    QCOMPARE(MethodAdminClient->ErrorMessage(), QStringLiteral("Incorrect user name or password."));
    QVERIFY(UserSecurityClient->Login_User(UrlAndLetterEncode(QStringLiteral("admin")), UrlAndLetterEncode(FServer->AdminPassword())));
    CurrentUserInfo = ParseAccountInfo(UserSecurityClient->GetAccountInfo(QStringLiteral("admin")));
    QCOMPARE(CurrentUserInfo.UserId, 2);
    QVERIFY(CurrentUserInfo.ClearUserLog && CurrentUserInfo.GEditPerm);
    // "Switch user": connecting again keeps the connection, makes new proxies.
    TMethodAdminClient *Old = MethodAdminClient;
    QVERIFY(DM->ServerConnect());
    // A new proxy may land at the address of the freed one, so an equal pointer proves nothing by
    // itself. A command count of 0 then shows that it is new, as the old one had prepared at least
    // one command.
    QVERIFY(MethodAdminClient != Old || MethodAdminClient->CommandCount() == 0);
    // The tests after this one need a signed-in session over the new proxies.
    QVERIFY(UserSecurityClient->Login_User(UrlAndLetterEncode(QStringLiteral("admin")), UrlAndLetterEncode(FServer->AdminPassword())));
}

// Calls one method after another so that different kinds of argument and result cross the wire:
// references filled by the call, streams in both directions, a callback, a 16-bit number and a
// floating one. The table Books is created on the way and then used by the picture calls.
void tst_ServerConnection::proxiesCarryEveryKindOfParameter()
{
    TMethodAdminClient &M = *MethodAdminClient;
    bool IsAccess = false;
    QVERIFY(M.GetConnectionType(IsAccess));
    QVERIFY(IsAccess);
    // The next id is worked out within list 2 alone, which the condition selects.
    QCOMPARE(M.Get_Next_ID(QStringLiteral("Lists"), QStringLiteral("Item_Id"), QStringLiteral("List_Id=2")), 3);
    QString Items;
    QVERIFY(M.GetList(4, Items));
    // The items arrive as one string with | between them, so three pieces mean three items.
    QCOMPARE(Items.split(u'|').size(), 3);
    // A field list as a stream, progress through a callback on a bar.
    const QByteArray Packet =
        "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"Field_id\" fieldtype=\"i4\"/><FIELD attrname=\"Data_type\" fieldtype=\"i2\"/>"
        "<FIELD attrname=\"Duplicate\" fieldtype=\"i2\"/><FIELD attrname=\"Field_name\" fieldtype=\"string.uni\" WIDTH=\"64\"/>"
        "<FIELD attrname=\"FSize\" fieldtype=\"i4\"/></FIELDS><PARAMS/></METADATA><ROWDATA>"
        "<ROW Field_id=\"1\" Data_type=\"7\" Duplicate=\"0\" Field_name=\"AutoNo\" FSize=\"250\"/>"
        "<ROW Field_id=\"2\" Data_type=\"0\" Duplicate=\"1\" Field_name=\"Title\" FSize=\"40\"/></ROWDATA></DATAPACKET>";
    auto *Schema = new QBuffer;
    Schema->setData(Packet);
    QProgressBar Bar;
    Bar.setRange(0, 100);
    TMyCallBack Cb(&Bar);
    QVERIFY(M.CreateTableSchema(QStringLiteral("Books"), Schema, &Cb, 0)); // the buffer is freed by the call
    QCOMPARE(Bar.value(), 9); // one step per field, the seven system fields it lacked included
    QVERIFY(M.CheckIfTableExist(QStringLiteral("Books")));
    int ListId = 0;
    // ListId is filled by the call and is what FreeFileList() takes afterwards. The stream is read
    // into Cols before it is given up.
    QIODevice *S = M.GetTableSchema(QStringLiteral("Books"), nullptr, 0, ListId);
    QVERIFY(S && ListId > 0);
    const QList<TSchemaColumn> Cols = ReadTableSchema(*S);
    // Two fields sent and seven added make 9. The sent ones keep their places, so Title is at
    // index 1.
    QCOMPARE(Cols.size(), 9);
    QCOMPARE(Cols[1].ColumnName, QStringLiteral("Title"));
    QCOMPARE(Cols[1].CharacterMaximumLength, 40);
    QVERIFY(M.FreeFileList(ListId));
    // A picture up and down again.
    auto *Pic = new QBuffer;
    // The 6 bytes of the GIF signature and 100 bytes of filler make the 106 expected on the way
    // back. No argument of DocCheckIn() names a file type, so the .gif in the returned name must
    // come from the content.
    Pic->setData(QByteArray("GIF89a") + QByteArray(100, 'g'));
    const QString Ref = M.DocCheckIn(1, 2, QStringLiteral("Books"), QStringLiteral("PImage"), Pic, nullptr, QStringLiteral("GeneralTable"));
    QVERIFY(Ref.endsWith(QLatin1String(".gif")));
    QIODevice *Back = M.DocCopyOutForPreview(1, 2, QStringLiteral("Books"), QStringLiteral("PImage"), Ref, ListId);
    QVERIFY(Back);
    QCOMPARE(Back->readAll().size(), 106);
    // An unknown picture gives a null stream and no exception.
    QVERIFY(!M.DocCopyOutForPreview(1, 2, QStringLiteral("Books"), QStringLiteral("PImage"), QStringLiteral("nope.gif"), ListId));
    // Log rows with a 16-bit table id and a floating record number.
    M.UpdateLogUser(2, 0, 16, QStringLiteral("Record deleted"), qint16(7), 42.0);
    QCOMPARE(M.DCount(QStringLiteral("secLog"), QStringLiteral("Op_Table=16 and Table_ID=7 and Auto_No=42")), 1);
    QCOMPARE(M.DLookup(QStringLiteral("secLog"), QStringLiteral("OP_Remarks"), QStringLiteral("Op_Table=16")), QStringLiteral("Record deleted"));
    QVERIFY(UserSecurityClient->IsUserNameValid(0, QStringLiteral("newcomer")));
    // Row 1 is the Administrators group, as the next check shows, and it may not be deleted.
    QVERIFY(!UserSecurityClient->CanDeleteUser(1, true));
    QVERIFY(UserSecurityClient->GetUserInfo(1).startsWith(QLatin1String("1|Administrators|")));
}

void tst_ServerConnection::schemaRoundTrip()
{
    // A field list as the table designer sends it, back through GetTableSchema
    // and the schema holder: each column keeps its kind.
    auto List = [] {
        // Builds an empty field list. The list sent and the one read back both start from it, so
        // they have the same columns and can be compared field by field.
        auto D = std::make_unique<TClientDataSet>();
        D->AddField("Field_id", ftInteger);
        D->AddField("Data_type", ftWord);
        D->AddField("Duplicate", ftWord);
        D->AddField("Field_name", ftWideString, 32);
        D->AddField("FSize", ftInteger);
        D->AddField("ISIMAge", ftBoolean);
        D->AddField("AllowNull", ftBoolean);
        D->AddField("Design_order", ftInteger);
        D->AddField("ISList", ftBoolean);
        D->AddField("List_ID", ftSmallint);
        D->AddField("IsParentF", ftBoolean);
        D->AddField("ISColor", ftBoolean);
        D->CreateDataSet();
        return D;
    };
    // Type is the Data_type sent and Expected the one that must come back. They differ only for
    // AutoNo, which is sent as 7 and returned as 5.
    struct TCol { const char *Name; int Type; int Size; bool Unique; bool IsList; int Expected; bool Image; };
    const QList<TCol> Cols = {{"AutoNo", 7, 250, true, false, 5, false},   {"User_ID", 1, 250, false, false, 1, false},
                              {"Card_Date", 2, 250, false, false, 2, false}, {"Print_Card_Before_Expire", 4, 250, false, false, 4, false},
                              {"Shift", 3, 250, false, false, 3, false},   {"PImage", 0, 2048, false, false, 0, true},
                              {"Name_a", 0, 50, true, false, 0, false},    {"Colour", 8, 64, false, true, 8, false},
                              {"Salary", 11, 250, false, false, 11, false}, {"Photo", 6, 250, false, false, 6, true}};
    auto Src = List();
    int N = 0;
    for (const TCol &K : Cols) {
        Src->Append();
        Src->FieldByName("Field_id")->SetAsInteger(++N);
        Src->FieldByName("Data_type")->SetAsInteger(K.Type);
        // Duplicate is the opposite of Unique, so 0 forbids repeated values. AutoNo and Name_a are
        // sent with 0, the other eight with 1.
        Src->FieldByName("Duplicate")->SetAsInteger(K.Unique ? 0 : 1);
        Src->FieldByName("Field_name")->SetAsString(QString::fromLatin1(K.Name));
        Src->FieldByName("FSize")->SetAsInteger(K.Size);
        // A size of 2048 marks a picture here: PImage has Data_type 0 like the text column Name_a
        // and is told from it by size and flag. Photo has a type of its own, 6, and keeps the flag
        // false.
        Src->FieldByName("ISIMAge")->SetValue(K.Size == 2048);
        Src->FieldByName("AllowNull")->SetValue(true);
        Src->FieldByName("Design_order")->SetAsInteger(N);
        Src->FieldByName("ISList")->SetValue(K.IsList);
        Src->FieldByName("List_ID")->SetAsInteger(K.IsList ? 3 : 0);
        Src->FieldByName("IsParentF")->SetValue(K.IsList);
        Src->FieldByName("ISColor")->SetValue(false);
        Src->Post();
    }
    const QString Sent = TTable_Operation::NewTempFileName(QStringLiteral(".Temp"), true);
    Src->SaveToFile(Sent);
    // On the heap, because CreateTableSchema() frees the stream it is given.
    auto *Stream = new QFile(Sent);
    QVERIFY(Stream->open(QIODevice::ReadOnly));
    QVERIFY2(MethodAdminClient->CreateTableSchema(QStringLiteral("Cards"), Stream, nullptr, 0), qPrintable(MethodAdminClient->ErrorMessage()));

    int ListId = 0;
    QIODevice *S = MethodAdminClient->GetTableSchema(QStringLiteral("Cards"), nullptr, 0, ListId);
    QVERIFY(S);
    TTable_Operation Op;
    Op.FileName = TTable_Operation::NewTempFileName(QStringLiteral(".Xml"), true);
    {
        // The block closes the file before LoadSchemaFields() reads it by name; otherwise the last
        // bytes could still be waiting in the buffer.
        QFile F(Op.FileName);
        QVERIFY(F.open(QIODevice::WriteOnly));
        while (!S->atEnd())
            F.write(S->read(2048));
    }
    // Given up only now, when the stream has been copied to the file.
    QVERIFY(MethodAdminClient->FreeFileList(ListId));
    auto Back = List();
    QString ListFile;
    // Back goes in as the empty structure, and the name of the file holding the converted list
    // comes out in ListFile. Back is then filled from that file.
    Op.LoadSchemaFields(Back.get(), ListFile);
    Back->LoadFromFile(ListFile);
    QCOMPARE(Back->RecordCount(), Cols.size() + 3); // Exp_date, Print_count and PImage2 added by the server
    // Looked up by name, so the check does not depend on where the three added fields were placed.
    for (const TCol &K : Cols) {
        QVERIFY2(Back->Locate(QStringLiteral("Field_name"), QString::fromLatin1(K.Name)), K.Name);
        QCOMPARE(Back->FieldByName("Data_type")->AsInteger(), K.Expected);
        QCOMPARE(Back->FieldByName("ISIMAge")->Value().toBool(), K.Size == 2048);
        QCOMPARE(Back->FieldByName("Duplicate")->AsInteger(), K.Unique ? 0 : 1);
    }
    QVERIFY(Back->Locate(QStringLiteral("Field_name"), QStringLiteral("Colour")));
    QCOMPARE(Back->FieldByName("List_ID")->AsInteger(), 3);
    QVERIFY(Back->FieldByName("IsParentF")->Value().toBool());
    QVERIFY(Back->Locate(QStringLiteral("Field_name"), QStringLiteral("Name_a")));
    QCOMPARE(Back->FieldByName("FSize")->AsInteger(), 50);
    // The stored list (what the table picker hands out) is the one sent.
    QCOMPARE(MethodAdminClient->DLookup(QStringLiteral("Table_List"), QStringLiteral("ParentField"), QStringLiteral("Table_Name='Cards'")),
             QStringLiteral("Colour"));
}

// Takes the helpers through success and failure on one data set, which is opened again with other
// statements and providers. The row with List_id 70 that it adds at the end is needed by the two
// tests after it.
void tst_ServerConnection::providerHelpers()
{
    TMsgRecorder Rec;
    TClientDataSet D;
    // DoOpen False: the statement is set, the data set stays closed.
    const QString Sql = QStringLiteral("Select * from Lists where Name_a='مسلم' or Name_e like '%port' or Name_e='O''Hara'");
    OpenProviderDataSet(&D, QStringLiteral("Lists2"), Sql, QString(), false);
    QVERIFY(!D.Active());
    QCOMPARE(D.ProviderName(), QStringLiteral("Lists2"));
    QVERIFY(D.RemoteServer() == DM->TMethodAdmin);
    D.Open();
    QCOMPARE(D.RecordCount(), 2); // "مسلم" and "Passport": the server decoded the same statement
    QCOMPARE(Rec.Count(), 0);
    // A failing open shows "Error: " and the server's text; the set stays closed.
    OpenProviderDataSet(&D, QStringLiteral("Lists2"), QStringLiteral("Select * from NoSuchTable"), QString(), true);
    QVERIFY(!D.Active());
    QCOMPARE(Rec.Count(), 1);
    QVERIFY(Rec.LastText().startsWith(QLatin1String("Error: ")));
    QVERIFY(Rec.LastText().contains(QLatin1String("NoSuchTable")));
    // Counting through the encoded forms.
    QCOMPARE(CountRecords(QStringLiteral("Lists"), QString()), 7);
    QCOMPARE(CountRecords(QStringLiteral("Lists"), QStringLiteral("Name_a='مسلم'")), 1);
    // A table without rows counts as 0.
    QCOMPARE(CountRecords(QStringLiteral("Emp_trans"), QString()), 0);
    // Exec: success, then a refused statement shows the server's message without a prefix.
    Rec.Clear();
    QVERIFY(ExecServerSQL(QStringLiteral("Update Lists set Name_e='Christian' where List_Id=2 and Item_Id=2")));
    QVERIFY(!ExecServerSQL(QStringLiteral("Drop table Lists")));
    QCOMPARE(Rec.Count(), 1);
    QCOMPARE(Rec.LastText(), QStringLiteral("Only UPDATE, INSERT and DELETE statements may be run"));
    // An apply that works: True, the provider refreshed.
    OpenProviderDataSet(&D, QStringLiteral("Value_Lists"), QStringLiteral("Select * from ValueLists"), QString(), true);
    D.Append();
    D.FieldByName(QStringLiteral("List_id"))->SetAsInteger(70);
    D.FieldByName(QStringLiteral("List_name"))->SetAsString(QStringLiteral("Sizes"));
    D.Post();
    QVERIFY(ApplyProviderUpdates(&D, QStringLiteral("Value_Lists"), true));
    // A successful apply leaves no pending change, so the row would not be sent a second time.
    QCOMPARE(D.ChangeCount(), 0);
    QCOMPARE(MethodAdminClient->DLookup(QStringLiteral("ValueLists"), QStringLiteral("List_name"), QStringLiteral("List_id=70")), QStringLiteral("Sizes"));
}

// Row 70 is read as Sizes and then changed on the server to Widths, so the edit to Heights rests
// on an old value and the update is refused. The first apply is told to be silent and only logs;
// the second shows the message as well.
void tst_ServerConnection::failedApplyKeepsTheEditsAndLogs()
{
    TMsgRecorder Rec;
    TClientDataSet D;
    OpenProviderDataSet(&D, QStringLiteral("Value_Lists"), QStringLiteral("Select * from ValueLists where List_id=70"), QString(), true);
    QCOMPARE(D.RecordCount(), 1);
    // Someone else changes the row first.
    QVERIFY(ExecServerSQL(QStringLiteral("Update ValueLists set List_name='Widths' where List_id=70")));
    D.Edit();
    D.FieldByName(QStringLiteral("List_name"))->SetAsString(QStringLiteral("Heights"));
    D.Post();
    // Counted first, since the log may already hold errors from earlier tests; one more line is
    // expected.
    const int LogLines = int(LogText().count(QStringLiteral("Error: ")));
    QVERIFY(!ApplyProviderUpdates(&D, QStringLiteral("Value_Lists"), false));
    QCOMPARE(Rec.Count(), 0);
    QCOMPARE(int(LogText().count(QStringLiteral("Error: "))), LogLines + 1);
    QVERIFY(LogText().contains(QLatin1String("changed by another user")));
    QCOMPARE(D.ChangeCount(), 1); // the user's edit is still there
    QCOMPARE(D.FieldByName(QStringLiteral("List_name"))->AsString(), QStringLiteral("Heights"));
    // The refused change was kept, so the same edit can be sent again without typing it anew.
    QVERIFY(!ApplyProviderUpdates(&D, QStringLiteral("Value_Lists"), true));
    QCOMPARE(Rec.Count(), 1);
    QVERIFY(Rec.LastText().startsWith(QLatin1String("Error: ")));
}

// The server went away while the user was editing: saving says so once,
// logs it, keeps the edit and returns False instead of raising.
void tst_ServerConnection::applyAfterALostConnection()
{
    // The edit is posted to the local data set while the server still runs, so only the save meets
    // the lost connection.
    TMsgRecorder Rec;
    TClientDataSet D;
    OpenProviderDataSet(&D, QStringLiteral("Value_Lists"), QStringLiteral("Select * from ValueLists where List_id=70"), QString(), true);
    QCOMPARE(D.RecordCount(), 1);
    D.Edit();
    D.FieldByName(QStringLiteral("List_name"))->SetAsString(QStringLiteral("Lengths"));
    D.Post();
    // Noted before the server is killed, as the message has to name it.
    const QString Port = QString::number(FServer->TcpPort());
    FServer->Kill();
    const int LogLines = int(LogText().count(QStringLiteral("Error: ")));
    // Starts as true, so the check below passes only when the call itself returned false.
    bool Saved = true;
    try {
        Saved = ApplyProviderUpdates(&D, QStringLiteral("Value_Lists"), true);
    } catch (const std::exception &E) {
        // Anything thrown fails the test with its text, since callers rely on a plain false when
        // the server is gone.
        QFAIL(qPrintable(QStringLiteral("raised: ") + QString::fromUtf8(E.what())));
    }
    QVERIFY(!Saved);
    QCOMPARE(Rec.Count(), 1);
    // Where the server was looked for.
    QVERIFY2(Rec.LastText().startsWith(QLatin1String("Error: Halvero Server cannot be reached at")) &&
                 Rec.LastText().contains(Port),
             qPrintable(Rec.LastText()));
    QCOMPARE(int(LogText().count(QStringLiteral("Error: "))), LogLines + 1);
    QCOMPARE(D.ChangeCount(), 1);
}

QTEST_MAIN(tst_ServerConnection)
#include "tst_ServerConnection.moc"
