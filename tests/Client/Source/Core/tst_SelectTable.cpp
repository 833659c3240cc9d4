// The table picker against a real halvero-server: tables the server lacks,
// the filter (with a quote in it), an empty list, sorting by title and what
// SelectTable hands back.
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/SelectTable.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Remote/WireEncoding.h"
#include "StartupDriver.h"
#include "SecurityTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Seeds Table_List with three rows and then calls SelectTable(), which shows the picker and
// returns when it is closed. Each test therefore registers a handler with TModalDriver beforehand;
// the handler works on the open picker, notes what it lists and has to close it by Ok, Cancel or
// Escape. ListedNames() walks the picker's data set as filtered and sorted, then goes back to the
// first row, which is the one Ok takes unless the handler moves elsewhere.
QStringList ListedNames(TTableSearch *F)
{
    QStringList L;
    for (F->db->First(); !F->db->Eof(); F->db->Next())
        L << F->db->FieldByName(QStringLiteral("Table_Name"))->AsString();
    F->db->First();
    return L;
}

} // namespace

class tst_SelectTable : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void onlyExistingTablesByDefault();
    void allowMissingListsEveryRow();
    void filterWithQuote();
    void emptyListKeepsThePickerOpen();
    void titleClicksToggleTheOrder();

private:
    TSecurityServer FServer;
    // Driver and recorder are made anew for each test, so handlers and messages of one do not
    // reach the next.
    std::unique_ptr<TModalDriver> FDriver;
    std::unique_ptr<TMsgRecorder> FMsgs;
};

void tst_SelectTable::initTestCase()
{
    QVERIFY(FServer.Tmp.isValid());
    QVERIFY(FServer.Start());
    // Three stored tables: one the server has, two it lacks.
    TClientDataSet D;
    OpenProviderDataSet(&D, QStringLiteral("Setup_TL"), QStringLiteral("SELECT * FROM Table_List"), QString(), true);
    QVERIFY(D.Active());
    // The ids run 3, 1, 2, so a list in id order can be told from one in the order of adding.
    // Employees alone has a statement, lists and a field list; for the other two the null Lists
    // and empty Schema leave those fields unset.
    const struct {
        int Id;
        const char *Name;
        const char *Sql;
        const char *Lists;
        QByteArray Schema;
    } Rows[] = {{3, "Employees", "SELECT * FROM Employees", "1,2", QByteArray("<DATAPACKET/>")},
                {1, "Ghost", "", nullptr, QByteArray()},
                {2, "O'Brien Cards", "", nullptr, QByteArray()}};
    for (const auto &R : Rows) {
        D.Append();
        D.FieldByName("Table_id")->SetAsInteger(R.Id);
        D.FieldByName("Table_Name")->SetAsString(QString::fromUtf8(R.Name));
        D.FieldByName("CustomSQL")->SetAsString(QString::fromUtf8(R.Sql));
        if (R.Lists)
            D.FieldByName("Lists")->SetAsString(QString::fromUtf8(R.Lists));
        if (!R.Schema.isEmpty())
            D.FieldByName("TableSchema")->SetAsBytes(R.Schema);
        D.Post();
    }
    QVERIFY(ApplyProviderUpdates(&D, QStringLiteral("Setup_TL"), true));
}

void tst_SelectTable::init()
{
    // Plain assignment builds the new driver before the old one is destroyed, which is the order
    // FMsgs has to avoid.
    FDriver = std::make_unique<TModalDriver>();
    FMsgs.reset();  // the old recorder puts the real boxes back first
    FMsgs = std::make_unique<TMsgRecorder>();
}

void tst_SelectTable::cleanupTestCase()
{
    FDriver.reset();
    FMsgs.reset();
    FServer.Stop();
}

void tst_SelectTable::onlyExistingTablesByDefault()
{
    QStringList Listed;
    FDriver->On<TTableSearch>([&](TTableSearch *F) {
        Listed = ListedNames(F);
        F->OkClick();
    });
    int Id = 0;
    // Lists and Parent start with other text to show that SelectTable() writes both. The row has
    // no parent field, so Parent must come back empty.
    QString Name, Sql, Schema, Lists = QStringLiteral("x"), Parent = QStringLiteral("y");
    QVERIFY(SelectTable(Id, Name, Sql, Schema, Lists, Parent, false));
    QCOMPARE(Listed, QStringList{QStringLiteral("Employees")});
    QCOMPARE(Id, 3);
    QCOMPARE(Name, QStringLiteral("Employees"));
    QCOMPARE(Sql, QStringLiteral("SELECT * FROM Employees"));
    QCOMPARE(Lists, QStringLiteral("1,2"));
    QCOMPARE(Parent, QString());
    // The stored field list comes back as a new file in Temp.
    QVERIFY(Schema.startsWith(TempPath()));
    QFile F(Schema);
    QVERIFY(F.open(QIODevice::ReadOnly));
    QCOMPARE(F.readAll(), QByteArray("<DATAPACKET/>"));
    // The server's list is untouched.
    QCOMPARE(CountRecords(QStringLiteral("Table_List"), QString()), 3);
}

void tst_SelectTable::allowMissingListsEveryRow()
{
    QStringList Listed;
    FDriver->On<TTableSearch>([&](TTableSearch *F) {
        Listed = ListedNames(F);
        QVERIFY(F->db->Locate(QStringLiteral("Table_Name"), QStringLiteral("Ghost")));
        F->OkClick();
    });
    int Id = 0;
    QString Name, Sql, Lists, Parent;
    // Ghost has no stored field list, so Schema keeps what the caller put in. Lists is unset in
    // the row too, but comes back empty.
    QString Schema = QStringLiteral("unchanged");
    QVERIFY(SelectTable(Id, Name, Sql, Schema, Lists, Parent, true));
    // In order of Table_id: 1, 2, 3.
    QCOMPARE(Listed, (QStringList{"Ghost", "O'Brien Cards", "Employees"}));
    QCOMPARE(Id, 1);
    QCOMPARE(Name, QStringLiteral("Ghost"));
    QCOMPARE(Schema, QStringLiteral("unchanged"));
    QCOMPARE(Lists, QString());
    QCOMPARE(FMsgs->Count(), 0);
}

void tst_SelectTable::filterWithQuote()
{
    QStringList Listed, Narrow;
    FDriver->On<TTableSearch>([&](TTableSearch *F) {
        // The quote has to count as part of the name, not as the end of a string in the filter.
        F->txttable->setText(QStringLiteral("O'B"));
        Listed = ListedNames(F);
        // Replaces the first filter and does not narrow it, as Employees is listed again. The
        // letter may stand anywhere: O'Brien Cards and Employees contain an e, Ghost does not.
        F->txttable->setText(QStringLiteral("e"));
        Narrow = ListedNames(F);
        F->CancelClick();
    });
    int Id = 0;
    QString Name, Sql, Schema, Lists, Parent;
    QVERIFY(!SelectTable(Id, Name, Sql, Schema, Lists, Parent, true));
    QCOMPARE(Listed, QStringList{QStringLiteral("O'Brien Cards")});
    QCOMPARE(Narrow, (QStringList{"O'Brien Cards", "Employees"}));
    QCOMPARE(FMsgs->Count(), 0);
    QCOMPARE(Id, 0);
}

void tst_SelectTable::emptyListKeepsThePickerOpen()
{
    bool StillOpen = false;
    FDriver->On<TTableSearch>([&](TTableSearch *F) {
        F->txttable->setText(QStringLiteral("no such table"));
        // Ok is pressed through the button itself. With no row to take, it warns and leaves the
        // picker open; Escape then closes it and SelectTable() returns false.
        F->btnOk->Click();
        StillOpen = F->isVisible();
        QTest::keyClick(F, Qt::Key_Escape);
    });
    int Id = 0;
    QString Name, Sql, Schema, Lists, Parent;
    QVERIFY(!SelectTable(Id, Name, Sql, Schema, Lists, Parent, true));
    QVERIFY(StillOpen);
    QCOMPARE(FMsgs->Count(), 1);
    QCOMPARE(FMsgs->LastText(), QStringLiteral("You must select table "));
}

// The first click on the title sorts upwards, the second downwards and the third upwards again.
// The picker starts in Table_id order, with Ghost first, so the first click must already change
// the list.
void tst_SelectTable::titleClicksToggleTheOrder()
{
    QList<QStringList> Orders;
    FDriver->On<TTableSearch>([&](TTableSearch *F) {
        for (int I = 0; I < 3; ++I) {
            F->GValueListTitleClick(QStringLiteral("Table_Name"));
            Orders << ListedNames(F);
        }
        F->CancelClick();
    });
    int Id = 0;
    QString Name, Sql, Schema, Lists, Parent;
    QVERIFY(!SelectTable(Id, Name, Sql, Schema, Lists, Parent, true));
    const QStringList Asc{"Employees", "Ghost", "O'Brien Cards"};
    const QStringList Desc{"O'Brien Cards", "Ghost", "Employees"};
    QCOMPARE(Orders, (QList<QStringList>{Asc, Desc, Asc}));
}

QTEST_MAIN(tst_SelectTable)
#include "tst_SelectTable.moc"
