// The card-print list's provider against a real halvero-server: the
// statement and the bound values it builds for each kind of filter, the rows
// they select, whose cards a user may list, and what it refuses.
#include "Support/FieldList.h"
#include "Support/RawClient.h"
#include "Support/ServerFixture.h"
#include <QtTest>
#include <memory>

// One server process and three logged-in sessions serve the whole class. Qt Test runs initTestCase
// first and feeds each _data table to the slot of the same name. The cases reuse one provider
// name, so each builds its own provider before it reads rows.
class tst_ServerCardList : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void statementAndValuesPerFilter_data();
    void statementAndValuesPerFilter();
    void listsOnlyTheSessionsCardsWithoutTheRight();
    void aBuiltProviderTakesNothingMoreFromTheClient();
    void badRequestsAreRefused_data();
    void badRequestsAreRefused();

private:
    std::unique_ptr<TRawClient> Login(const QString &User, const QString &Pass);
    // SetProviderCardList as Client; the reply.
    QJsonObject List(TRawClient &Client, const QString &Columns, const QJsonObject &Filter, const QString &From,
                     const QString &To, int UserId);
    // The AutoNo values of the provider's rows (its first column).
    QList<int> Rows(TRawClient &Client, const QJsonObject &Params = {});
    QString LastError(TRawClient &Client);

    // Declared before the clients so that it is destroyed after them: members go in reverse order,
    // and the sessions end before the server process does.
    std::unique_ptr<THalveroServerProcess> FServer;
    std::unique_ptr<TRawClient> FAdmin, FLow, FViewer;
    int FAdminId = 0;
};

namespace {
// The ids under which initTestCase inserts the two accounts; they return as card owners and as
// bound values. The accounts differ in Features, 0 against 1 << 5 (32), which is what lets the
// viewer list the other's cards.
const int LowId = 40, ViewerId = 41;
}

// Null means either no connection or a refused login, so callers check the pointer before using
// it.
std::unique_ptr<TRawClient> tst_ServerCardList::Login(const QString &User, const QString &Pass)
{
    auto C = std::make_unique<TRawClient>();
    if (!C->Connect(FServer->TcpPort()))
        return nullptr;
    const QJsonObject R = C->Call(QStringLiteral("TUserSecurity.Login_User"), {UrlLetterEnc(User), UrlLetterEnc(Pass)});
    // An error reply has no result and so reads as false. The move is needed because a unique_ptr
    // cannot be copied out of the conditional.
    return R.value(QLatin1String("result")).toBool() ? std::move(C) : nullptr;
}

void tst_ServerCardList::initTestCase()
{
    FServer = std::make_unique<THalveroServerProcess>();
    QVERIFY2(FServer->Started(), qPrintable(FServer->Error()));
    FAdmin = Login(QStringLiteral("admin"), FServer->AdminPassword());
    QVERIFY(FAdmin);
    // The lookup answers with text. A failed one gives an empty string and so 0, which the next
    // check catches before the id is used as a card owner.
    FAdminId = FAdmin->Call(QStringLiteral("TMethodAdmin.DLookup"), {QStringLiteral("secUsers"), QStringLiteral("User_ID"),
                                                                     QStringLiteral("User_name='admin'")})
                   .value(QLatin1String("result")).toString().toInt();
    QVERIFY(FAdminId > 0);
    // Points the provider P at a statement, replacing the previous one, then posts every object as
    // an insert in one change. The callers expect 0; an error reply has no result and therefore
    // never equals 0.
    auto Apply = [this](const QString &Sql, const QJsonArray &Inserts) {
        FAdmin->Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"), {LetterEnc(QStringLiteral("P")), UrlLetterEnc(Sql), QString()});
        QJsonArray Rows;
        for (const QJsonValue &V : Inserts)
            Rows << QJsonObject{{"op", "insert"}, {"new", V}};
        return FAdmin->Call(QStringLiteral("Provider.ApplyUpdates"), {QStringLiteral("P"), QJsonObject{{"rows", Rows}}})
            .value(QLatin1String("result"));
    };
    // A user without any right, and one who may view the user log.
    QCOMPARE(Apply(QStringLiteral("Select * From secUsers Where User_ID=0"),
                   {QJsonObject{{"User_ID", LowId}, {"Parent_id", 1}, {"User_name", "low"}, {"User_pass", LetterEnc("pw")},
                                {"Features", 0}, {"Op_Table", 0}},
                    QJsonObject{{"User_ID", ViewerId}, {"Parent_id", 1}, {"User_name", "viewer"}, {"User_pass", LetterEnc("pw")},
                                {"Features", 1 << 5}, {"Op_Table", 0}}}),
             QJsonValue(0));
    // The table has to exist before the cards are inserted. The rows below also set AutoNo,
    // User_ID and Card_Date, which are not in this list, so creating the table must supply them.
    const QByteArray Fields = FieldListPacket({{"Name", 0, 50}, {"Age", 1}, {"Active", 4}, {"Born", 2}, {"Photo", 6, 250, true}});
    QCOMPARE(FAdmin->Call(QStringLiteral("TMethodAdmin.CreateTableSchema"),
                          {QStringLiteral("Cards"), QJsonObject{{"base64", QString::fromLatin1(Fields.toBase64())}}, QJsonValue::Null, 0})
                 .value(QLatin1String("result")),
             QJsonValue(true));
    // Only card 1 is born on 1990-01-05, which leaves a single match for the filter on Born.
    auto Row = [](int No, int User, const char *Name, int Age, bool Active, const char *CardDate) {
        return QJsonObject{{"AutoNo", No}, {"User_ID", User}, {"Name", QString::fromUtf8(Name)}, {"Age", Age},
                           {"Active", Active}, {"Born", No == 1 ? "1990-01-05T00:00:00" : "1985-06-30T00:00:00"},
                           {"Card_Date", CardDate}};
    };
    // Cards 4 and 5 belong to others but share age 30, the ticked box and a date in March. A
    // statement that lost its user condition would list them: the filter on Age and Active would
    // give 1, 3, 4, 5 instead of 1, 3.
    QCOMPARE(Apply(QStringLiteral("Select * from Cards where 1=2"),
                   {Row(1, LowId, "Ali", 30, true, "2024-03-01T00:00:00"),
                    Row(2, LowId, "O'Brien", 41, false, "2024-03-15T10:30:00"),
                    Row(3, LowId, "Sara", 30, true, "2024-04-01T00:00:00"),
                    Row(4, ViewerId, "Other", 30, true, "2024-03-10T00:00:00"),
                    Row(5, FAdminId, "Admin's", 30, true, "2024-03-10T00:00:00")}),
             QJsonValue(0));
    // These logins can only come now, since both accounts were inserted above.
    FLow = Login(QStringLiteral("low"), QStringLiteral("pw"));
    FViewer = Login(QStringLiteral("viewer"), QStringLiteral("pw"));
    QVERIFY(FLow && FViewer);
}

// The reply holds the outcome in result and, after success, the built statement and its bound
// values in out, in that order.
QJsonObject tst_ServerCardList::List(TRawClient &Client, const QString &Columns, const QJsonObject &Filter, const QString &From,
                                     const QString &To, int UserId)
{
    return Client.Call(QStringLiteral("TMethodAdmin.SetProviderCardList"),
                       {QStringLiteral("Rep_User_Tabletable"), QStringLiteral("Cards"), Columns, Filter, From, To, UserId});
}

// Reads the provider that List built in the same session, so the two calls must use the same
// client.
QList<int> tst_ServerCardList::Rows(TRawClient &Client, const QJsonObject &Params)
{
    const QJsonObject R = Client.Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("Rep_User_Tabletable"), Params});
    QList<int> Out;
    // Rows arrive as arrays by position, not by name, so a request whose rows are read here must
    // put AutoNo first among its columns.
    for (const QJsonValue &V : R.value(QLatin1String("result")).toObject().value(QLatin1String("rows")).toArray())
        Out << V.toArray().at(0).toInt();
    // The -1 keeps a refusal apart from a listing without matches: {-1} against {}.
    if (R.contains(QLatin1String("error")))
        Out << -1;
    // The built statement has no ORDER BY, so the order of its rows is not promised; sorting makes
    // the comparison stable.
    std::sort(Out.begin(), Out.end());
    return Out;
}

QString tst_ServerCardList::LastError(TRawClient &Client)
{
    return Client.Call(QStringLiteral("TMethodAdmin.ErrorMessage")).value(QLatin1String("result")).toString();
}

void tst_ServerCardList::statementAndValuesPerFilter_data()
{
    QTest::addColumn<QJsonObject>("Filter");
    QTest::addColumn<QString>("From");
    QTest::addColumn<QString>("To");
    QTest::addColumn<QString>("Where");
    QTest::addColumn<QJsonArray>("Values");
    QTest::addColumn<QList<int>>("Expected");
    // The user's condition comes first in every row and takes ?1, so the dates or filter values
    // are numbered from ?2 on. Values lists them in that same order.
    const QString User = QStringLiteral("\"User_ID\" = ?1");
    QTest::newRow("no filter") << QJsonObject() << QString() << QString() << User << QJsonArray{LowId} << QList<int>{1, 2, 3};
    // Card 2 was made at 10:30 on the 15th and counts, because both sides are cut to the day.
    QTest::newRow("from only") << QJsonObject() << "2024-03-15" << QString()
                               << User + " AND date(\"Card_Date\") >= date(?2)" << QJsonArray{LowId, "2024-03-15"}
                               << QList<int>{2, 3};
    // A card made during the last day still counts.
    QTest::newRow("to only, inclusive") << QJsonObject() << QString() << "2024-03-15"
                                        << User + " AND date(\"Card_Date\") <= date(?2)" << QJsonArray{LowId, "2024-03-15"}
                                        << QList<int>{1, 2};
    // Card 1, from 2024-03-01, lies one day before the range, while card 3 lies exactly on its
    // last day and is included.
    QTest::newRow("both dates") << QJsonObject() << "2024-03-02" << "2024-04-01"
                                << User + " AND date(\"Card_Date\") BETWEEN date(?2) AND date(?3)"
                                << QJsonArray{LowId, "2024-03-02", "2024-04-01"} << QList<int>{2, 3};
    // QJsonObject keeps its keys sorted, so Active gets ?2 and Age ?3 whatever order they are
    // written in. The ticked box is bound as the number 1.
    QTest::newRow("number and ticked box") << QJsonObject{{"Age", 30}, {"Active", true}} << QString() << QString()
                                           << User + " AND \"Active\" = ?2 AND \"Age\" = ?3" << QJsonArray{LowId, 1, 30}
                                           << QList<int>{1, 3};
    QTest::newRow("text with a quote") << QJsonObject{{"Name", "O'Brien"}} << QString() << QString()
                                       << User + " AND \"Name\" = ?2" << QJsonArray{LowId, "O'Brien"} << QList<int>{2};
    // The key is matched without regard to case and appears as the field's own spelling, Name. The
    // whole text is bound as one value, which no card has, so nothing is listed; as part of the
    // statement, its OR would have matched more.
    QTest::newRow("quotes that try to widen") << QJsonObject{{"name", "x' OR '1'='1"}} << QString() << QString()
                                              << User + " AND \"Name\" = ?2" << QJsonArray{LowId, "x' OR '1'='1"} << QList<int>{};
    // Born is stored with a time, 1990-01-05T00:00:00, so the column is cut to its date before it
    // is compared with the plain day.
    QTest::newRow("date column") << QJsonObject{{"Born", "1990-01-05"}} << QString() << QString()
                                 << User + " AND date(\"Born\") = ?2" << QJsonArray{LowId, "1990-01-05"} << QList<int>{1};
}

void tst_ServerCardList::statementAndValuesPerFilter()
{
    QFETCH(QJsonObject, Filter);
    QFETCH(QString, From);
    QFETCH(QString, To);
    QFETCH(QString, Where);
    QFETCH(QJsonArray, Values);
    QFETCH(QList<int>, Expected);
    // One column comes in brackets and the other in lower case; the expected statement has both
    // quoted and in the table's spelling. The user id 0 stands for the session's own user, which
    // is why LowId is bound.
    const QJsonObject R = List(*FLow, QStringLiteral("[AutoNo],name"), Filter, From, To, 0);
    QCOMPARE(R.value(QLatin1String("result")), QJsonValue(true));
    const QJsonArray Out = R.value(QLatin1String("out")).toArray();
    QCOMPARE(Out.at(0).toString(), QStringLiteral("SELECT \"AutoNo\", \"Name\" FROM \"Cards\" WHERE ") + Where);
    QCOMPARE(Out.at(1).toArray(), Values);
    // Running the provider shows that the reported statement and values really select these cards.
    QCOMPARE(Rows(*FLow), Expected);
}

void tst_ServerCardList::listsOnlyTheSessionsCardsWithoutTheRight()
{
    // Asking for another user's cards without the right is refused; asking
    // for one's own id or for 0 lists one's own cards.
    QCOMPARE(List(*FLow, "AutoNo", {}, {}, {}, ViewerId).value(QLatin1String("result")), QJsonValue(false));
    QCOMPARE(LastError(*FLow), QStringLiteral("You have no premission to do this task"));
    QCOMPARE(Rows(*FLow), QList<int>{-1});  // the refused provider is gone
    QCOMPARE(List(*FLow, "AutoNo", {}, {}, {}, LowId).value(QLatin1String("result")), QJsonValue(true));
    QCOMPARE(Rows(*FLow), (QList<int>{1, 2, 3}));
    // With the right to view the user log another user's cards are listed.
    QCOMPARE(List(*FViewer, "AutoNo", {}, {}, {}, LowId).value(QLatin1String("result")), QJsonValue(true));
    QCOMPARE(Rows(*FViewer), (QList<int>{1, 2, 3}));
    QCOMPARE(List(*FViewer, "AutoNo", {}, {}, {}, 0).value(QLatin1String("result")), QJsonValue(true));
    // The right allows asking for others but does not widen the default: 0 gives the viewer card 4
    // alone.
    QCOMPARE(Rows(*FViewer), QList<int>{4});
    // 0 is the session's user for the administrator too.
    QCOMPARE(List(*FAdmin, "AutoNo", {}, {}, {}, 0).value(QLatin1String("result")), QJsonValue(true));
    QCOMPARE(Rows(*FAdmin), QList<int>{5});
}

void tst_ServerCardList::aBuiltProviderTakesNothingMoreFromTheClient()
{
    QCOMPARE(List(*FLow, "AutoNo", {}, {}, {}, 0).value(QLatin1String("result")), QJsonValue(true));
    // A tail that would widen the condition, and a value for the user's
    // placeholder, are both refused; the provider still lists the same rows.
    QCOMPARE(FLow->Call(QStringLiteral("TMethodAdmin.SetProviderParams"), {QStringLiteral("Rep_User_Tabletable"), QStringLiteral(" OR 1=1")})
                 .value(QLatin1String("result")),
             QJsonValue(false));
    QVERIFY(LastError(*FLow).contains(QLatin1String("takes no filter")));
    // Had the value for ?1 been accepted, the provider would have listed the viewer's card 4. The
    // read fails instead of ignoring the extra value.
    QCOMPARE(Rows(*FLow, QJsonObject{{"?1", ViewerId}}), QList<int>{-1});
    QCOMPARE(Rows(*FLow), (QList<int>{1, 2, 3}));
}

// Each row is wrong in one respect and valid in the rest, so the expected message can only come
// from that one check.
void tst_ServerCardList::badRequestsAreRefused_data()
{
    QTest::addColumn<QString>("Table");
    QTest::addColumn<QString>("Columns");
    QTest::addColumn<QJsonObject>("Filter");
    QTest::addColumn<QString>("From");
    QTest::addColumn<QString>("To");
    QTest::addColumn<QString>("Error");
    QTest::newRow("To before From") << "Cards" << "AutoNo" << QJsonObject() << "2024-03-15" << "2024-03-14"
                                    << "The date range ends (2024-03-14) before it starts (2024-03-15)";
    // Only the outer brackets are taken off; the inner one stays part of the name, as the message
    // shows.
    QTest::newRow("column with ]") << "Cards" << "[Na]me]" << QJsonObject() << QString() << QString() << "Field not found: Na]me";
    QTest::newRow("filter column with ]") << "Cards" << "AutoNo" << QJsonObject{{"Name]", "x"}} << QString() << QString()
                                          << "Field not found: Name]";
    QTest::newRow("no columns") << "Cards" << "" << QJsonObject() << QString() << QString() << "No columns to show";
    QTest::newRow("system table") << "secUsers" << "User_name" << QJsonObject() << QString() << QString()
                                  << "secUsers is not a user table";
    QTest::newRow("not a date") << "Cards" << "AutoNo" << QJsonObject() << "2024-13-01" << QString()
                                << "From is not a date (yyyy-mm-dd): 2024-13-01";
    // The column's type decides the check: text is accepted for Name, but Born needs a day.
    QTest::newRow("date column with text") << "Cards" << "AutoNo" << QJsonObject{{"Born", "yesterday"}} << QString() << QString()
                                           << "Born is not a date (yyyy-mm-dd): yesterday";
    QTest::newRow("list as a value") << "Cards" << "AutoNo" << QJsonObject{{"Age", QJsonArray{1, 2}}} << QString() << QString()
                                     << "A filter value must be a single value";
}

void tst_ServerCardList::badRequestsAreRefused()
{
    QFETCH(QString, Table);
    QFETCH(QString, Columns);
    QFETCH(QJsonObject, Filter);
    QFETCH(QString, From);
    QFETCH(QString, To);
    QFETCH(QString, Error);
    // Called directly because List is tied to the table Cards. The id 0 asks for the viewer's own
    // cards, so no refusal here comes from a missing right.
    const QJsonObject R = FViewer->Call(QStringLiteral("TMethodAdmin.SetProviderCardList"),
                                        {QStringLiteral("Rep_User_Tabletable"), Table, Columns, Filter, From, To, 0});
    QCOMPARE(R.value(QLatin1String("result")), QJsonValue(false));
    QCOMPARE(LastError(*FViewer), Error);
    // A refused request must leave no provider to read, including one built by an earlier case in
    // this session.
    QCOMPARE(Rows(*FViewer), QList<int>{-1});
}

QTEST_GUILESS_MAIN(tst_ServerCardList)
#include "tst_ServerCardList.moc"
