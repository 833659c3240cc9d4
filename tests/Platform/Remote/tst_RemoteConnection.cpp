// The client side of the protocol against a real halvero-server: the
// connection over TCP and HTTP, callbacks during a call, and a client data set
// bound to a named provider through the provider connection.
#include <QJsonDocument>
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Remote/DSProviderConnection.h"
#include "Platform/Remote/SQLConnection.h"
#include "Platform/Remote/WireEncoding.h"
#include "Support/ServerFixture.h"
#include <QJsonObject>
#include <QtTest>
#include <memory>

namespace {

// Keeps each callback argument in order of arrival. With Conn set, it also tries a second call on
// the connection that is still busy with the first.
struct TRecorder : TDBXCallback {
    QList<QJsonValue> Values;
    TSQLConnection *Conn = nullptr;
    QString NestedError;
    QJsonValue Execute(const QJsonValue &Arg) override
    {
        Values << Arg;
        // As the progress callbacks do: let events run, so the rest of the
        // server's lines may arrive while this one is handled.
        QCoreApplication::processEvents();
        if (Conn) {
            try {
                Conn->Call(QStringLiteral("TMethodAdmin.GetVersion"), {});
            } catch (const EDBXError &E) {
                // Caught here so that the refusal does not unwind through the outer call. The text
                // is kept for the test to check once that call has returned.
                NestedError = E.Message();
            }
        }
        return QJsonValue::Null;
    }
};

} // namespace

class tst_RemoteConnection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void providerCycle_data();
    void providerCycle();
    void callbacksArriveDuringTheCall_data();
    void callbacksArriveDuringTheCall();
    void serverErrorsAndLostServer();
    void exactNumbersKeepTheirValue();

private:
    std::unique_ptr<TSQLConnection> Connect(bool Http);
    // One server process serves all the tests, so rows stored by one run are still there for the
    // next.
    std::unique_ptr<THalveroServerProcess> FServer;
};

void tst_RemoteConnection::initTestCase()
{
    // QtTest runs this slot before the others and skips them if it fails, so they can use FServer
    // without checking it.
    FServer = std::make_unique<THalveroServerProcess>();
    QVERIFY2(FServer->Started(), qPrintable(FServer->Error()));
}

// Opens a connection over the chosen protocol and logs in as admin. A refused login gives a null
// pointer, which callers must check, while a failure to open leaves as an exception.
std::unique_ptr<TSQLConnection> tst_RemoteConnection::Connect(bool Http)
{
    auto C = std::make_unique<TSQLConnection>();
    C->Params() = QStringList{Http ? QStringLiteral("CommunicationProtocol=http") : QStringLiteral("CommunicationProtocol=tcp/ip"),
                              QStringLiteral("Port=%1").arg(Http ? FServer->HttpPort() : FServer->TcpPort()),
                              QStringLiteral("HostName=127.0.0.1")};
    C->Open();
    const TServerReply R = C->Call(QStringLiteral("TUserSecurity.Login_User"),
                                   {UrlAndLetterEncode(QStringLiteral("admin")), UrlAndLetterEncode(FServer->AdminPassword())});
    if (!R.Result.toBool())
        return nullptr;
    return C;
}

void tst_RemoteConnection::providerCycle_data()
{
    QTest::addColumn<bool>("Http");
    QTest::newRow("tcp") << false;
    QTest::newRow("http") << true;
}

void tst_RemoteConnection::providerCycle()
{
    QFETCH(bool, Http);
    // Both protocol runs share one server, and each leaves a row behind. Separate list numbers let
    // the second run find its list empty too.
    const int List = Http ? 21 : 20;
    auto C1 = Connect(Http), C2 = Connect(Http);
    QVERIFY(C1 && C2);
    QVERIFY(C1->Session() != C2->Session());
    // The provider connections get raw pointers to C1 and C2, and the data sets get pointers to P1
    // and P2. Locals are destroyed in reverse order, so this order of declaration makes each user
    // go before what it points to.
    TDSProviderConnection P1, P2;
    P1.SetSQLConnection(C1.get());
    P2.SetSQLConnection(C2.get());
    const QString Sql = QStringLiteral("Select * from ValueListsD where List_id=%1").arg(List);
    // Each connection sets the query under the same provider name, because each data set opens
    // that name through its own connection. This has to come before Open.
    for (TSQLConnection *C : {C1.get(), C2.get()})
        QVERIFY(C->Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
                        {LetterEncode(QStringLiteral("Value_ListD")), UrlAndLetterEncode(Sql), QString()}).Result.toBool());

    TClientDataSet D1, D2;
    D1.SetRemoteServer(&P1);
    D1.SetProviderName(QStringLiteral("Value_ListD"));
    D1.Open();
    QCOMPARE(D1.RecordCount(), 0);
    QCOMPARE(D1.FieldByName(QStringLiteral("Row_data"))->Size(), 64);
    for (int I = 1; I <= 2; ++I) {
        D1.Append();
        D1.FieldByName(QStringLiteral("List_id"))->SetAsInteger(List);
        D1.FieldByName(QStringLiteral("Row_ID"))->SetAsInteger(I);
        D1.FieldByName(QStringLiteral("Row_data"))->SetAsString(I == 1 ? QStringLiteral("أحمر") : QStringLiteral("Green"));
        D1.Post();
    }
    // The argument is the number of errors tolerated and the result the number met. After a full
    // success the change log is empty.
    QCOMPARE(D1.ApplyUpdates(0), 0);
    QCOMPARE(D1.ChangeCount(), 0);

    D2.SetRemoteServer(&P2);
    D2.SetProviderName(QStringLiteral("Value_ListD"));
    // Opened only after D1 has applied its rows, so D2 fetches both and holds the first text of
    // row 1 as its old value.
    D2.Open();
    QCOMPARE(D2.RecordCount(), 2);
    QVERIFY(D2.Locate(QStringLiteral("Row_ID"), 1));
    QCOMPARE(D2.FieldByName(QStringLiteral("Row_data"))->AsString(), QStringLiteral("أحمر"));

    // Both edit row 1: the first apply wins, the second is refused and keeps its edit.
    QVERIFY(D1.Locate(QStringLiteral("Row_ID"), 1));
    D1.Edit();
    D1.FieldByName(QStringLiteral("Row_data"))->SetAsString(QStringLiteral("Crimson"));
    D1.Post();
    // D2 still stands on row 1 from its Locate and has not been refreshed. When it applies, its
    // old value no longer matches the Crimson that D1 has stored by then.
    D2.Edit();
    D2.FieldByName(QStringLiteral("Row_data"))->SetAsString(QStringLiteral("Ruby"));
    D2.Post();
    QCOMPARE(D1.ApplyUpdates(0), 0);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, D2.ApplyUpdates(0));
    QCOMPARE(D2.ChangeCount(), 1);
    // The refused edit is still pending, so it is dropped before the refresh brings in the
    // server's row.
    D2.CancelUpdates();
    D2.Refresh();
    QVERIFY(D2.Locate(QStringLiteral("Row_ID"), 1));
    QCOMPARE(D2.FieldByName(QStringLiteral("Row_data"))->AsString(), QStringLiteral("Crimson"));

    // Delete travels too; refresh shows what the server holds.
    QVERIFY(D1.Locate(QStringLiteral("Row_ID"), 2));
    D1.Delete();
    QCOMPARE(D1.ApplyUpdates(0), 0);
    D2.Refresh();
    QCOMPARE(D2.RecordCount(), 1);
    D1.Close();
    // Once the provider is closed its name can no longer be opened, even on the same logged-in
    // connection, so D1 has to be closed first and then fail to reopen.
    QVERIFY(C1->Call(QStringLiteral("TMethodAdmin.CloseProvider"), {QStringLiteral("Value_ListD")}).Result.toBool());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, D1.Open());
}

void tst_RemoteConnection::callbacksArriveDuringTheCall_data() { providerCycle_data(); }

void tst_RemoteConnection::callbacksArriveDuringTheCall()
{
    QFETCH(bool, Http);
    auto C = Connect(Http);
    QVERIFY(C);
    TRecorder Rec;
    Rec.Conn = C.get();
    // RepairDB reports Reset:3 and three Update:1 while it works.
    const TServerReply R = C->Call(QStringLiteral("TMethodAdmin.RepairDB"),
                                   {2, QJsonObject{{QStringLiteral("callback"), 1}}, false}, {{1, &Rec}});
    QVERIFY(R.Result.isNull());
    // Each callback lets events run, so later lines may come in while an earlier one is handled.
    // The count and the first value show that none was lost and that Reset still came first.
    QCOMPARE(Rec.Values.size(), 4);
    QCOMPARE(Rec.Values.first().toString(), QStringLiteral("Reset:3"));
    // A call from inside the callback is refused rather than nested.
    QVERIFY2(Rec.NestedError.contains(QLatin1String("already running")), qPrintable(Rec.NestedError));
    // The refused nested calls must leave the connection usable once the outer call is over.
    QCOMPARE(C->Call(QStringLiteral("TMethodAdmin.GetVersion"), {}).Result.toString(), QStringLiteral("1.0.63"));
}

void tst_RemoteConnection::serverErrorsAndLostServer()
{
    auto C = Connect(false);
    QVERIFY(C);
    try {
        C->Call(QStringLiteral("TMethodAdmin.NoSuchMethod"), {});
        QFAIL("no error raised");
    } catch (const EDBXError &E) {
        QVERIFY(E.Message().contains(QLatin1String("Unknown method")));
    }
    // An error reported by the server does not end the connection, in contrast to the lost server
    // below.
    QVERIFY(C->Connected());
    // A second process is started to be killed, so the shared server stays up for the other tests.
    THalveroServerProcess Other;
    QVERIFY(Other.Started());
    TSQLConnection Lost;
    // No protocol is named although the port is the TCP one, so this also relies on TCP being the
    // default.
    Lost.Params() = QStringList{QStringLiteral("Port=%1").arg(Other.TcpPort()), QStringLiteral("HostName=127.0.0.1")};
    Lost.Open();
    Other.Kill();
    // The loss shows up in the next call, which raises the error and also marks the connection as
    // closed.
    QVERIFY_THROWS_EXCEPTION(EDBXError, Lost.Call(QStringLiteral("TMethodAdmin.GetVersion"), {}));
    QVERIFY(!Lost.Connected());
    // Nothing listens any more: opening fails with an error, not a hang.
    QVERIFY_THROWS_EXCEPTION(EDBXError, Lost.Open());
}

void tst_RemoteConnection::exactNumbersKeepTheirValue()
{
    // As the JSON text gives them: 18 digits exactly, past the 64-bit range a double.
    const QJsonArray A = QJsonDocument::fromJson("[123456789012345678, 9250000000000000000, -9250000000000000000, 5.25]").array();
    // A double has 53 bits of precision and would turn this into 123456789012345680, so the value
    // has to be read as an integer all the way.
    QCOMPARE(NativeValueOf(A.at(0), ftBCD), QVariant(qlonglong(123456789012345678)));
    QCOMPARE(NativeValueOf(A.at(0), ftLargeint), QVariant(qlonglong(123456789012345678)));
    // The largest 64-bit integer is 9223372036854775807, so this number and its negative arrive as
    // doubles and must stay so, since converting them to an integer would overflow.
    QCOMPARE(NativeValueOf(A.at(1), ftBCD), QVariant(9.25e18));
    QCOMPARE(NativeValueOf(A.at(2), ftBCD), QVariant(-9.25e18));
    QCOMPARE(NativeValueOf(A.at(3), ftBCD), QVariant(5.25));
}

QTEST_GUILESS_MAIN(tst_RemoteConnection)
#include "tst_RemoteConnection.moc"
