// Program lists, value lists and the pick dialog against a real
// halvero-server: items numbered per list, the name rule, items and value
// lists in use kept by the server whatever path the delete takes, values
// that would break the list text, and the structured pick query.
#include "../Core/SecurityTestSupport.h"
#include "ModalSteps.h"
#include "Client/Source/Core/MainCommands.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Records/General_Search.h"
#include "Client/Source/Records/Lists_Search.h"
#include "Client/Source/Records/Setup_Value_List.h"
#include "Client/Source/Records/Setup_list_Form.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Data/ClientDataSet.h"
#include "Support/RawClient.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QtTest>

namespace {

// The screenshot test appends a bare file name to this result, so the folder path has to end with
// a separator.
QString Shots() { return ShotFolder(QStringLiteral("lists")); }

// A user table with one List column drawing on value list ListId.
QByteArray FieldListUsing(int ListId)
{
    // The packet describes two columns. AutoNo is fixed and carries List_ID 0; Colour has ISList
    // TRUE and takes the only placeholder, so ListId 50 gives List_ID="50" there and ties value
    // list 50 to the table.
    return QStringLiteral(
               "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
               "<FIELD attrname=\"Field_id\" fieldtype=\"i4\"/><FIELD attrname=\"Data_type\" fieldtype=\"i2\"/>"
               "<FIELD attrname=\"Duplicate\" fieldtype=\"i2\"/><FIELD attrname=\"Field_name\" fieldtype=\"string.uni\" WIDTH=\"64\"/>"
               "<FIELD attrname=\"FSize\" fieldtype=\"i4\"/><FIELD attrname=\"ISIMAge\" fieldtype=\"boolean\"/>"
               "<FIELD attrname=\"Design_order\" fieldtype=\"i4\"/><FIELD attrname=\"AllowNull\" fieldtype=\"boolean\"/>"
               "<FIELD attrname=\"ISList\" fieldtype=\"boolean\"/><FIELD attrname=\"List_ID\" fieldtype=\"i2\"/>"
               "<FIELD attrname=\"IsParentF\" fieldtype=\"boolean\"/><FIELD attrname=\"ISColor\" fieldtype=\"boolean\"/>"
               "</FIELDS><PARAMS/></METADATA><ROWDATA>"
               "<ROW Field_id=\"1\" Data_type=\"1\" Duplicate=\"1\" Field_name=\"AutoNo\" FSize=\"4\" ISIMAge=\"FALSE\" "
               "Design_order=\"1\" AllowNull=\"TRUE\" ISList=\"FALSE\" List_ID=\"0\" IsParentF=\"FALSE\" ISColor=\"FALSE\"/>"
               "<ROW Field_id=\"2\" Data_type=\"0\" Duplicate=\"1\" Field_name=\"Colour\" FSize=\"50\" ISIMAge=\"FALSE\" "
               "Design_order=\"2\" AllowNull=\"TRUE\" ISList=\"TRUE\" List_ID=\"%1\" IsParentF=\"FALSE\" ISColor=\"FALSE\"/>"
               "</ROWDATA></DATAPACKET>")
        .arg(ListId)
        .toUtf8();
}

// Wraps the changes in the object that Provider.ApplyUpdates takes as its second argument. Each
// entry names its op, with "old" values for a delete and "new" values for an insert.
QJsonObject Rows(const QJsonArray &R) { return QJsonObject{{QStringLiteral("rows"), R}}; }

// Adds a row through the server unless it is there already.
void Ensure(const QString &Table, const QString &Where, const QString &Insert)
{
    // Counting first lets a data-driven test call this on each row: the first run inserts and
    // later runs find the row. A failing QVERIFY returns from this helper only, so the test is
    // marked failed but its caller carries on.
    if (MethodAdminClient->DCount(Table, Where) == 0)
        QVERIFY(ExecServerSQL(Insert));
}

} // namespace

// Drives the real forms and a raw connection against one server that is started once for the
// class. Rows written by a test stay in the database for later ones, so tests use their own list,
// item and employee ids or compare with a count taken beforehand. Results are mostly judged by
// reading the table back through MethodAdminClient, not by what a form shows. A test that opens a
// form stores it in F so that cleanup can remove it even after an early return.
class tst_ProgramLists : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void menuEntriesHaveOpeners();
    void itemsAreNumberedPerListAndNamed();
    void itemsAreTypedIntoTheirGrid_data();
    void itemsAreTypedIntoTheirGrid();
    void itemDeleteGuards_data();
    void itemDeleteGuards();
    void serverKeepsItemsInUseOnEveryPath_data();
    void serverKeepsItemsInUseOnEveryPath();
    void lowUserIsRefusedWhateverItSends();
    void valueListsNumberAndCheckValues();
    void valueListDeleteAsksAndKeepsListsInUse();
    void pickListItemInBothLanguages();
    void pickQueryIsStructured();
    void pickQueryRefusesUnknownNames_data();
    void pickQueryRefusesUnknownNames();
    void closesFromItsFrameInsideTheMainWindow();
    void screenshots_data();
    void screenshots();

private:
    // Returns the server's reply to the changes, whether it accepted or refused them; the caller
    // decides which it expected.
    QJsonObject RawApply(const QString &Provider, const QString &Sql, const QJsonArray &Changes);
    void AddEmployee(int Id, const QString &Column, int Item);
    TSecurityServer S;
    // Records the message boxes and supplies the answers queued in Answers, so tests can check a
    // text or answer a question without a user.
    std::unique_ptr<TMsgRecorder> FBoxes;
    // A second connection, logged in as admin once in initTestCase. It sends calls directly,
    // without the checks the forms make first.
    TRawClient Other;
    // A QPointer turns null when the form is destroyed, so cleanup does not delete a form that a
    // test has already deleted or closed.
    QPointer<QWidget> F;
};

void tst_ProgramLists::initTestCase()
{
    FBoxes = std::make_unique<TMsgRecorder>();
    // The error text is read only when S.Server is set, so a start that left no server still
    // reports a message instead of dereferencing null.
    QVERIFY2(S.Start(), S.Server ? qPrintable(S.Server->Error()) : "no server");
    QVERIFY(Other.Connect(S.Server->TcpPort()));
    // The raw connection needs its own login, separate from the one init makes through S. Both
    // name and password go through UrlLetterEnc.
    const QJsonObject L = Other.Call(QStringLiteral("TUserSecurity.Login_User"),
                                     {UrlLetterEnc(QStringLiteral("admin")), UrlLetterEnc(S.Server->AdminPassword())});
    QVERIFY(L.value(QLatin1String("result")).toBool());
}

void tst_ProgramLists::cleanupTestCase()
{
    S.Stop();
    FBoxes.reset();
}

void tst_ProgramLists::init()
{
    // Runs before each test and each data row, so the client starts as admin again whatever the
    // previous one did.
    QVERIFY(S.LoginAdmin());
    // Old boxes and unused answers are both dropped; otherwise a check for a count of 0 could trip
    // over a box from an earlier test.
    FBoxes->Clear();
    FBoxes->Answers.clear();
}

void tst_ProgramLists::cleanup()
{
    // The form may sit inside a top-level window, and deleting that window destroys the form with
    // it. Deleting F alone would leave the outer window open for the next test.
    if (F)
        delete F->window();
    // The layout direction belongs to the whole application, so a right-to-left test that ended
    // early would otherwise pass Arabic captions on to the next one.
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

QJsonObject tst_ProgramLists::RawApply(const QString &Provider, const QString &Sql, const QJsonArray &Changes)
{
    // The provider must be given its SELECT before changes can be applied through it, so the order
    // of the two calls matters. The first reply is dropped and only the answer to the changes is
    // returned.
    Other.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"), {LetterEnc(Provider), UrlLetterEnc(Sql), QString()});
    return Other.Call(QStringLiteral("Provider.ApplyUpdates"), {Provider, Rows(Changes)});
}

void tst_ProgramLists::AddEmployee(int Id, const QString &Column, int Item)
{
    // Chained arg calls fill the lowest marker first, and %2 occurs twice. AddEmployee(101,
    // "Religion", 2) therefore inserts Emp_id 101, Name_e 'E101' and Religion 2.
    QVERIFY(ExecServerSQL(QStringLiteral("INSERT INTO Employees (Emp_id, Name_e, %1) VALUES (%2, 'E%2', %3)")
                              .arg(Column).arg(Id).arg(Item)));
}

void tst_ProgramLists::menuEntriesHaveOpeners()
{
    // The openers have to be registered before the two menu names can be looked up.
    RegisterListOpeners();
    QVERIFY(HasMenuOpener(QStringLiteral("mSetupData1")));
    QVERIFY(HasMenuOpener(QStringLiteral("SetupValueList1")));
}

void tst_ProgramLists::itemsAreNumberedPerListAndNamed()
{
    TSetupList *L = ShowSetupList();
    QVERIFY(L);
    F = L;
    // Moving the master to list 5 decides which items dbDetail holds, so the count and the added
    // items below belong to that list.
    QVERIFY(L->dbMaster->Locate(QStringLiteral("List_Id"), 5));
    QVERIFY(L->dbDetail->Active());
    const int Before = L->dbDetail->RecordCount();
    // Serve chooses the dataset that the shared Add, Save, Delete and Cancel buttons act on. Here
    // it is the items, not the lists.
    L->Serve(L->dbDetail);
    // Only an English name: the Arabic one takes it.
    L->btnAdd->Click();
    L->dbDetail->FieldByName(QStringLiteral("Name_e"))->SetAsString(QStringLiteral("Driver"));
    L->btnSave->Click();
    QCOMPARE(FBoxes->Count(), 0);
    // The test never sets Item_Id, so finding the row under number 1 also proves that the form
    // numbered it.
    QCOMPARE(MethodAdminClient->DLookup(QStringLiteral("Lists"), QStringLiteral("Name_a"),
                                        QStringLiteral("List_Id=5 AND Item_Id=1")),
             QStringLiteral("Driver"));
    L->btnAdd->Click();
    QCOMPARE(L->dbDetail->FieldByName(QStringLiteral("Item_Id"))->AsInteger(), 2); // list 2 has items 1 and 2 too
    // The name rule the other way round: with only the Arabic name given, the English one must
    // take it.
    L->dbDetail->FieldByName(QStringLiteral("Name_a"))->SetAsString(QStringLiteral("محاسب"));
    L->btnSave->Click();
    QCOMPARE(MethodAdminClient->DLookup(QStringLiteral("Lists"), QStringLiteral("Name_e"),
                                        QStringLiteral("List_Id=5 AND Item_Id=2")),
             QStringLiteral("محاسب"));
    // Both names empty: refused with the message, nothing stored.
    L->btnAdd->Click();
    L->btnSave->Click();
    QCOMPARE(FBoxes->LastText(), QStringLiteral(" Lis name  required"));
    // The refused row stays in insert state so the user can still name it, which is why Cancel is
    // needed to drop it. The final count then grows by the two saved items only.
    QCOMPARE(L->dbDetail->State(), dsInsert);
    L->btnCancel->Click();
    QCOMPARE(MethodAdminClient->DCount(QStringLiteral("Lists"), QStringLiteral("List_Id=5")), Before + 2);
}

void tst_ProgramLists::itemsAreTypedIntoTheirGrid_data() { LanguageRows(); }

void tst_ProgramLists::itemsAreTypedIntoTheirGrid()
{
    QFETCH(bool, Rtl);
    // The direction is set before the form is opened, because the captions and messages checked
    // below depend on it.
    QApplication::setLayoutDirection(Rtl ? Qt::RightToLeft : Qt::LeftToRight);
    TSetupList *L = ShowSetupList();
    QVERIFY(L);
    F = L;
    L->window()->resize(900, 500);
    QApplication::setActiveWindow(L->window());
    // Focus and key events need an active window, so the test waits for it before it clicks or
    // types.
    QVERIFY(QTest::qWaitForWindowActive(L->window()));
    QVERIFY(L->dbMaster->Locate(QStringLiteral("List_Id"), 3));
    // The names of the lists cannot be typed over.
    TsDBGridMod *M = L->GMaster;
    QCOMPARE(M->Columns()[1]->Title()->Caption(), Rtl ? QStringLiteral("الاســــم العربى") : QStringLiteral("Arabic Name"));
    // RecNo counts from 1 and model rows from 0, so record 3 is row 2. Column 1 holds the Arabic
    // name.
    QTest::mouseClick(M->viewport(), Qt::LeftButton, {}, M->visualRect(M->model()->index(L->dbMaster->RecNo() - 1, 1)).center());
    QTest::keyClick(M, Qt::Key_F2);
    QTest::keyClick(M, Qt::Key_X);
    // An open cell editor would be a QLineEdit under the viewport. Finding none after F2 and a
    // typed letter, with the dataset still browsing, shows that the grid refused both ways into
    // editing.
    QVERIFY(!M->viewport()->findChild<QLineEdit *>());
    QCOMPARE(L->dbMaster->State(), dsBrowse);
    // An item is added and named in its grid, then saved.
    TsDBGridMod *D = L->GDetail;
    // Giving the items grid the focus must by itself point the buttons at dbDetail; this test does
    // not call Serve.
    D->setFocus(Qt::MouseFocusReason);
    QCOMPARE(L->Served(), L->dbDetail);
    const int Before = MethodAdminClient->DCount(QStringLiteral("Lists"), QStringLiteral("List_Id=3"));
    L->btnAdd->Click();
    QCOMPARE(L->dbDetail->State(), dsInsert);
    // Column 1 is Name_a and column 2 is Name_e, so each language types into its own name field
    // and the other is filled on saving.
    const int NameColumn = Rtl ? 1 : 2;
    const QString Name = Rtl ? QStringLiteral("يمني") : QStringLiteral("Yemeni");
    // Add leaves the new row current, so only the column is changed before F2 opens the editor on
    // it.
    D->setCurrentIndex(D->model()->index(D->currentIndex().row(), NameColumn));
    QTest::keyClick(D, Qt::Key_F2);
    auto *Editor = D->viewport()->findChild<QLineEdit *>();
    QVERIFY(Editor);
    Editor->clear();
    if (Rtl)
        Editor->insert(Name); // no Arabic keyboard here
    else
        QTest::keyClicks(Editor, Name);
    QTest::keyClick(Editor, Qt::Key_Return);
    // The editor hands its text over once the key is handled.
    QTRY_COMPARE(L->dbDetail->FieldByName(Rtl ? QStringLiteral("Name_a") : QStringLiteral("Name_e"))->AsString(), Name);
    L->btnSave->Click();
    QCOMPARE(FBoxes->Count(), 0);
    QCOMPARE(MethodAdminClient->DCount(QStringLiteral("Lists"), QStringLiteral("List_Id=3")), Before + 1);
    // The number given to the new item is kept so that the same row can be found again after the
    // form is reopened.
    const int Id = L->dbDetail->FieldByName(QStringLiteral("Item_Id"))->AsInteger();
    const QString Where = QStringLiteral("List_Id=3 AND Item_Id=%1").arg(Id);
    QCOMPARE(MethodAdminClient->DLookup(QStringLiteral("Lists"), QStringLiteral("Name_a"), Where), Name);
    QCOMPARE(MethodAdminClient->DLookup(QStringLiteral("Lists"), QStringLiteral("Name_e"), Where), Name);
    // Leaving a new item without a name for another row: told, and kept.
    L->btnAdd->Click();
    QCOMPARE(L->dbDetail->State(), dsInsert);
    // Cleared just before the click, so a count of 1 means that this one click raised exactly one
    // box.
    FBoxes->Clear();
    QTest::mouseClick(D->viewport(), Qt::LeftButton, {}, D->visualRect(D->model()->index(0, NameColumn)).center());
    QCOMPARE(FBoxes->Count(), 1);
    QCOMPARE(FBoxes->LastText(), Rtl ? QStringLiteral("مطلوب اسم القائمة") : QStringLiteral(" Lis name  required"));
    QCOMPARE(L->dbDetail->State(), dsInsert);
    L->btnCancel->Click();
    QCOMPARE(MethodAdminClient->DCount(QStringLiteral("Lists"), QStringLiteral("List_Id=3")), Before + 1);
    // Reopened, the grid shows it whole.
    delete L->window();
    // Deleting the window destroyed the form L pointed to and set F to null, so both are pointed
    // at the new form.
    L = ShowSetupList();
    QVERIFY(L);
    F = L;
    QVERIFY(L->dbMaster->Locate(QStringLiteral("List_Id"), 3));
    QVERIFY(L->dbDetail->Locate(QStringLiteral("Item_Id"), Id));
    QCOMPARE(L->GDetail->model()->index(L->dbDetail->RecNo() - 1, NameColumn).data().toString(), Name);
}

void tst_ProgramLists::itemDeleteGuards_data()
{
    QTest::addColumn<int>("ListId");
    QTest::addColumn<int>("ItemId");
    QTest::addColumn<QString>("Column"); // an employee holds the item when set
    // An empty message means the delete must succeed silently; any other text means it is refused
    // and the item stays.
    QTest::addColumn<QString>("Message");
    // No employee is given this item, so the refusal comes from the list it belongs to and not
    // from use.
    QTest::newRow("system list") << 1 << 7 << QString() << QStringLiteral("You do not have permission to do this task");
    QTest::newRow("religion in use") << 2 << 2 << QStringLiteral("Religion")
                                     << QStringLiteral("you can not delete this record beacause it has been used by another data.");
    QTest::newRow("card type in use") << 8 << 3 << QStringLiteral("Card_type")
                                      << QStringLiteral("you can not delete this record beacause it has been used by another data.");
    QTest::newRow("religion unused") << 2 << 9 << QString() << QString();
}

void tst_ProgramLists::itemDeleteGuards()
{
    QFETCH(int, ListId);
    QFETCH(int, ItemId);
    QFETCH(QString, Column);
    QFETCH(QString, Message);
    // Static, so the number runs on across the data rows. The two rows that need an employee get
    // ids 101 and 102 and do not collide in the shared database.
    static int Emp = 100;
    // For list 2 the insert may fail because the item can exist already, as item 2 does; for the
    // other lists it must succeed. The Locate further down still proves the item is present.
    QVERIFY(ExecServerSQL(QStringLiteral("INSERT INTO Lists (List_Id, Item_Id, Name_a, Name_e) VALUES (%1, %2, 'x', 'x')")
                              .arg(ListId).arg(ItemId)) ||
            ListId == 2);
    if (!Column.isEmpty())
        AddEmployee(++Emp, Column, ItemId);
    TSetupList *L = ShowSetupList();
    QVERIFY(L);
    F = L;
    // The master has to be moved first, because the items of another list are not in dbDetail to
    // be located.
    QVERIFY(L->dbMaster->Locate(QStringLiteral("List_Id"), ListId));
    QVERIFY(L->dbDetail->Locate(QStringLiteral("Item_Id"), ItemId));
    L->Serve(L->dbDetail);
    FBoxes->Clear();
    L->btnDelete->Click();
    // Counted on the server, so a row that vanished only from the client's dataset would not pass
    // as deleted.
    const int Left = MethodAdminClient->DCount(QStringLiteral("Lists"), QStringLiteral("List_Id=%1 AND Item_Id=%2").arg(ListId).arg(ItemId));
    if (Message.isEmpty()) {
        QCOMPARE(FBoxes->Count(), 0);
        QCOMPARE(Left, 0);
    } else {
        QCOMPARE(FBoxes->LastText(), Message);
        QCOMPARE(Left, 1);
    }
}

// The client's own check is skipped: a raw workstation deletes through a
// provider, DeleteRecord and Exec, and the server still keeps the item.
void tst_ProgramLists::serverKeepsItemsInUseOnEveryPath_data()
{
    QTest::addColumn<QString>("Path");
    QTest::newRow("provider") << QStringLiteral("provider");
    QTest::newRow("DeleteRecord") << QStringLiteral("DeleteRecord");
    QTest::newRow("Exec") << QStringLiteral("Exec");
    QTest::newRow("renumber") << QStringLiteral("renumber");
}

void tst_ProgramLists::serverKeepsItemsInUseOnEveryPath()
{
    QFETCH(QString, Path);
    Ensure(QStringLiteral("Lists"), QStringLiteral("List_Id=6 AND Item_Id=4"),
           QStringLiteral("INSERT INTO Lists (List_Id, Item_Id, Name_a, Name_e) VALUES (6, 4, 'f', 'Firm four')"));
    // The first character of the data tag keeps the employee ids apart: provider gives 200 + 112 =
    // 312, DeleteRecord 268, Exec 269 and renumber 314. A new row needs a tag with a different
    // first letter.
    AddEmployee(200 + QTest::currentDataTag()[0], QStringLiteral("Firm_id"), 4);
    QJsonObject R;
    if (Path == QLatin1String("provider")) {
        R = RawApply(QStringLiteral("RawLists"), QStringLiteral("Select * from Lists where List_Id=6"),
                     {QJsonObject{{QStringLiteral("op"), QStringLiteral("delete")},
                                  {QStringLiteral("old"), QJsonObject{{QStringLiteral("List_Id"), 6}, {QStringLiteral("Item_Id"), 4}}}}});
    } else if (Path == QLatin1String("DeleteRecord")) {
        // The condition covers the whole of list 6, so one item in use must be enough to stop a
        // delete that would also take it.
        R = Other.Call(QStringLiteral("TMethodAdmin.DeleteRecord"), {QStringLiteral("Lists"), QStringLiteral("List_Id=6")});
    } else if (Path == QLatin1String("Exec")) {
        R = Other.Call(QStringLiteral("TMethodAdmin.Exec"), {UrlLetterEnc(QStringLiteral("DELETE FROM Lists WHERE List_Id=6"))});
    } else {
        // Renumbering removes nothing, yet the employee's Firm_id 4 would then match no item. It
        // has to be refused like a delete.
        R = Other.Call(QStringLiteral("TMethodAdmin.Exec"),
                       {UrlLetterEnc(QStringLiteral("UPDATE Lists SET Item_Id=40 WHERE List_Id=6 AND Item_Id=4"))});
    }
    // Compared with true instead of tested for false, so a false result and a reply holding only
    // an error both count as refused. The count below shows that the item really stayed.
    QVERIFY(R.value(QLatin1String("result")) != QJsonValue(true));
    QCOMPARE(MethodAdminClient->DCount(QStringLiteral("Lists"), QStringLiteral("List_Id=6 AND Item_Id=4")), 1);
}

void tst_ProgramLists::lowUserIsRefusedWhateverItSends()
{
    static bool Made = false;
    if (!Made) {
        // The id returned for the Viewers row is passed in when viewer is added, so the two calls
        // must stay in this order.
        const int G = S.AddRow(0, QStringLiteral("Viewers"), QString(), 0, 0);
        QVERIFY(S.AddRow(G, QStringLiteral("viewer"), QStringLiteral("v1"), 0, 0));
        Made = true;
    }
    // The admin client creates these rows so that the refused deletes have something to remove;
    // without them the final checks would prove nothing.
    QVERIFY(ExecServerSQL(QStringLiteral("INSERT INTO ValueLists VALUES (90, 'Free')")));
    QVERIFY(ExecServerSQL(QStringLiteral("INSERT INTO Lists (List_Id, Item_Id, Name_a, Name_e) VALUES (3, 30, 'n', 'n')")));
    TRawClient Low;
    QVERIFY(Low.Connect(S.Server->TcpPort()));
    QVERIFY(Low.Call(QStringLiteral("TUserSecurity.Login_User"), {UrlLetterEnc(QStringLiteral("viewer")), UrlLetterEnc(QStringLiteral("v1"))})
                .value(QLatin1String("result")).toBool());
    const QJsonObject D = Low.Call(QStringLiteral("TMethodAdmin.DeleteVlaueLists"), {90, 1, QStringLiteral("Value_Lists")});
    // A missing result also reads as false here, so the lookup of list 90 at the end is what shows
    // that nothing was deleted.
    QCOMPARE(D.value(QLatin1String("result")).toBool(), false);
    Low.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
             {LetterEnc(QStringLiteral("L")), UrlLetterEnc(QStringLiteral("Select * from Lists")), QString()});
    // Only this reply is checked: whether or not viewer may define a provider, applying a delete
    // through it must give an error.
    const QJsonObject A = Low.Call(QStringLiteral("Provider.ApplyUpdates"),
                                   {QStringLiteral("L"), Rows({QJsonObject{{QStringLiteral("op"), QStringLiteral("delete")},
                                                                           {QStringLiteral("old"), QJsonObject{{QStringLiteral("List_Id"), 3},
                                                                                                               {QStringLiteral("Item_Id"), 30}}}}})});
    QVERIFY(A.contains(QLatin1String("error")));
    // A print count it may not make: the card was printed and has not expired.
    QVERIFY(ExecServerSQL(QStringLiteral("INSERT INTO Employees (Emp_id, Print_count, Exp_date) VALUES (900, 2, 29991231)")));
    // The stored count is 2 and must come back as 2, not 3. The later lookup confirms that the row
    // was not changed either.
    const QJsonObject P = Low.Call(QStringLiteral("TMethodAdmin.CountCardPrint"), {0, 900.0, QString(), true});
    QCOMPARE(P.value(QLatin1String("result")).toInt(), 2);
    QCOMPARE(MethodAdminClient->DLookup(QStringLiteral("ValueLists"), QStringLiteral("List_name"), QStringLiteral("List_id=90")),
             QStringLiteral("Free"));
    QCOMPARE(MethodAdminClient->DCount(QStringLiteral("Lists"), QStringLiteral("List_Id=3 AND Item_Id=30")), 1);
    QCOMPARE(MethodAdminClient->DLookup(QStringLiteral("Employees"), QStringLiteral("Print_count"), QStringLiteral("Emp_id=900")),
             QStringLiteral("2"));
}

void tst_ProgramLists::valueListsNumberAndCheckValues()
{
    TSetupValueList *V = ShowSetupValueList();
    QVERIFY(V);
    F = V;
    // A list whose name was never typed.
    V->Serve(V->dbMaster);
    V->btnAdd->Click();
    // The list gets its number on Add, before it is saved, so the id can be read from the row
    // still being inserted.
    const int ListId = V->dbMaster->FieldByName(QStringLiteral("List_id"))->AsInteger();
    QVERIFY(ListId > 0);
    V->btnSave->Click();
    QCOMPARE(FBoxes->LastText(), QStringLiteral("List name required"));
    // The refused save left the row in insert state, so naming it and saving again stores the same
    // list.
    V->dbMaster->FieldByName(QStringLiteral("List_name"))->SetAsString(QStringLiteral("Colours"));
    V->btnSave->Click();
    QCOMPARE(MethodAdminClient->DLookup(QStringLiteral("ValueLists"), QStringLiteral("List_name"),
                                        QStringLiteral("List_id=%1").arg(ListId)),
             QStringLiteral("Colours"));
    QVERIFY(V->dbDetail->Active());
    V->Serve(V->dbDetail);
    const struct {
        const char *Value;
        const char *Message;
    } Cases[] = {{"Red", nullptr}, {"", "Field name required"}, {"Blue|Green", "A value may not contain \".\" or \"|\""},
                 {"1.Blue", "A value may not contain \".\" or \"|\""}, {"Green", nullptr}};
    int Stored = 0;
    for (const auto &C : Cases) {
        FBoxes->Clear();
        V->btnAdd->Click();
        V->dbDetail->FieldByName(QStringLiteral("Row_data"))->SetAsString(QString::fromUtf8(C.Value));
        V->btnSave->Click();
        if (C.Message) {
            QCOMPARE(FBoxes->LastText(), QString::fromUtf8(C.Message));
            // The refused row is cancelled so that the next Add starts afresh.
            V->btnCancel->Click();
        } else {
            QCOMPARE(FBoxes->Count(), 0);
            ++Stored;
            // Refused values must not use up a number: Red gets Row_ID 1, the next three are
            // refused and Green gets 2.
            QCOMPARE(V->dbDetail->FieldByName(QStringLiteral("Row_ID"))->AsInteger(), Stored);
        }
    }
    QCOMPARE(MethodAdminClient->DCount(QStringLiteral("ValueListsD"), QStringLiteral("List_id=%1").arg(ListId)), 2);
    // The server refuses the separators too, for a workstation that skips the check.
    const QJsonObject R = RawApply(QStringLiteral("RawValues"), QStringLiteral("Select * From ValueListsD where List_id=%1").arg(ListId),
                                   {QJsonObject{{QStringLiteral("op"), QStringLiteral("insert")},
                                                {QStringLiteral("new"), QJsonObject{{QStringLiteral("List_id"), ListId},
                                                                                    {QStringLiteral("Row_ID"), 9},
                                                                                    {QStringLiteral("Row_data"), QStringLiteral("a|b")}}}}});
    QVERIFY(R.value(QLatin1String("error")).toString().contains(QLatin1String("may not contain")));
    // Deleting a value asks nothing.
    FBoxes->Clear();
    // Only the current value goes, so the count falls from 2 to 1 and the list itself remains.
    V->btnDelete->Click();
    QCOMPARE(FBoxes->Count(), 0);
    QCOMPARE(MethodAdminClient->DCount(QStringLiteral("ValueListsD"), QStringLiteral("List_id=%1").arg(ListId)), 1);
}

void tst_ProgramLists::valueListDeleteAsksAndKeepsListsInUse()
{
    QVERIFY(ExecServerSQL(QStringLiteral("INSERT INTO ValueLists VALUES (50, 'Used')")));
    QVERIFY(ExecServerSQL(QStringLiteral("INSERT INTO ValueLists VALUES (51, 'Spare')")));
    QVERIFY(ExecServerSQL(QStringLiteral("INSERT INTO ValueListsD VALUES (51, 1, 'x')")));
    auto *Stream = new QBuffer;
    // The new table's Colour column draws on list 50, which puts that list in use while list 51
    // stays free.
    Stream->setData(FieldListUsing(50));
    Stream->open(QIODevice::ReadOnly);
    QVERIFY2(MethodAdminClient->CreateTableSchema(QStringLiteral("Cars"), Stream, nullptr, 0),
             qPrintable(MethodAdminClient->ErrorMessage()));
    TSetupValueList *V = ShowSetupValueList();
    QVERIFY(V);
    F = V;
    V->Serve(V->dbMaster);
    // No: nothing happens.
    QVERIFY(V->dbMaster->Locate(QStringLiteral("List_id"), 51));
    // Answers are queued before the click, since the box is answered while Click is still running.
    FBoxes->Answers = {false};
    V->btnDelete->Click();
    QCOMPARE(FBoxes->Count(), 1);
    QVERIFY(FBoxes->LastText().startsWith(QStringLiteral("Attempt to delete the following class:\nSpare\n")));
    // The question must not default to Yes, so that confirming it by habit does not delete a list.
    QVERIFY(!FBoxes->Shown.last().DefaultYes);
    QCOMPARE(MethodAdminClient->DCount(QStringLiteral("ValueLists"), QStringLiteral("List_id=51")), 1);
    // Yes on a list in use: the server's reason is shown and the list stays.
    QVERIFY(V->dbMaster->Locate(QStringLiteral("List_id"), 50));
    FBoxes->Clear();
    FBoxes->Answers = {true};
    V->btnDelete->Click();
    // The text must name both the column and the table, so the user can see where the list is
    // still used.
    QVERIFY2(FBoxes->LastText().contains(QLatin1String("Colour")) && FBoxes->LastText().contains(QLatin1String("Cars")),
             qPrintable(FBoxes->LastText()));
    QCOMPARE(MethodAdminClient->DCount(QStringLiteral("ValueLists"), QStringLiteral("List_id=50")), 1);
    // Nor through a provider, past the method.
    const QJsonObject R = RawApply(QStringLiteral("RawVL"), QStringLiteral("Select * from ValueLists"),
                                   {QJsonObject{{QStringLiteral("op"), QStringLiteral("delete")},
                                                {QStringLiteral("old"), QJsonObject{{QStringLiteral("List_id"), 50},
                                                                                    {QStringLiteral("List_name"), QStringLiteral("Used")}}}}});
    QVERIFY(R.contains(QLatin1String("error")));
    QCOMPARE(MethodAdminClient->DCount(QStringLiteral("ValueLists"), QStringLiteral("List_id=50")), 1);
    // Yes on a free list: it goes with its values.
    QVERIFY(V->dbMaster->Locate(QStringLiteral("List_id"), 51));
    FBoxes->Answers = {true};
    V->btnDelete->Click();
    QCOMPARE(MethodAdminClient->DCount(QStringLiteral("ValueLists"), QStringLiteral("List_id=51")), 0);
    QCOMPARE(MethodAdminClient->DCount(QStringLiteral("ValueListsD"), QStringLiteral("List_id=51")), 0);
    // The form's own dataset must have lost the row too, not just the server's table.
    QVERIFY(!V->dbMaster->Locate(QStringLiteral("List_id"), 51));
}

void tst_ProgramLists::pickListItemInBothLanguages()
{
    for (const bool Rtl : {false, true}) {
        QApplication::setLayoutDirection(Rtl ? Qt::RightToLeft : Qt::LeftToRight);
        int Id = -1;
        QString Name;
        // The step has to be queued first, because PickListItem does not return until its dialog
        // is closed.
        WhenModal<TListsSearch>([](TListsSearch *D) {
            D->db->Locate(QStringLiteral("Item_Id"), 2);
            D->btnOk->Click();
        });
        QVERIFY(PickListItem(4, Id, Name));
        QCOMPARE(Id, 2);
        QCOMPARE(Name, Rtl ? QStringLiteral("إقامة") : QStringLiteral("Residence permit"));
    }
    // An empty list: Ok gives 0 and no name; Cancel gives nothing.
    int Id = -1;
    QString Name = QStringLiteral("kept");
    WhenModal<TListsSearch>([](TListsSearch *D) { D->btnOk->Click(); });
    // The result is true even though nothing could be chosen, so a caller has to check for Id 0 to
    // tell an empty pick from a real one.
    QVERIFY(PickListItem(77, Id, Name));
    QCOMPARE(Id, 0);
    QCOMPARE(Name, QString());
    WhenModal<TListsSearch>([](TListsSearch *D) { D->btnCancel->Click(); });
    Name = QStringLiteral("kept");
    QVERIFY(!PickListItem(4, Id, Name));
    QCOMPARE(Name, QStringLiteral("kept"));
}

void tst_ProgramLists::pickQueryIsStructured()
{
    // The query is given as a table, its columns and a filter of column and value pairs. No SQL
    // text is passed in, and the filter here limits the result to list 7.
    const TPickQuery Contracts{QStringLiteral("Lists"),
                               {QStringLiteral("Item_Id"), QStringLiteral("Name_a"), QStringLiteral("Name_e")},
                               QJsonObject{{QStringLiteral("List_Id"), 7}}};
    // The two column names after the query say which fields TakeCurrent copies into ResultKey and
    // ResultName.
    TGeneralSearch D(Contracts, QStringLiteral("Item_Id"), QStringLiteral("Name_e"), QString(), 0);
    QVERIFY(D.OpenQuery());
    QCOMPARE(D.db->RecordCount(), 2);
    QCOMPARE(D.db->FieldCount(), 3);
    // Its grid shows every column of the result, read-only, whole rows.
    QCOMPARE(D.G->Columns().Count(), 3);
    QCOMPARE(D.G->Columns()[2]->Title()->Caption(), QStringLiteral("Name_e"));
    QVERIFY(D.G->ReadOnly() && D.G->RowSelect());
    QVERIFY(D.db->Locate(QStringLiteral("Item_Id"), 2));
    QCOMPARE(D.G->model()->index(D.db->RecNo() - 1, 2).data().toString(), QStringLiteral("Ended"));
    QVERIFY(D.db->Locate(QStringLiteral("Item_Id"), 2));
    D.TakeCurrent();
    QCOMPARE(D.ResultKey, 2);
    QCOMPARE(D.ResultName, QStringLiteral("Ended"));
    // A value is bound, never read as SQL: no row has that list id.
    TGeneralSearch Sly({QStringLiteral("Lists"), {QStringLiteral("Item_Id"), QStringLiteral("Name_e")},
                        QJsonObject{{QStringLiteral("List_Id"), QStringLiteral("7 OR 1=1")}}},
                       QStringLiteral("Item_Id"), QStringLiteral("Name_e"), QString(), 0);
    QVERIFY(Sly.OpenQuery());
    QCOMPARE(Sly.db->RecordCount(), 0);
    // With no current row both results come from 0, so the name is the text "0". This differs from
    // PickListItem, which gives an empty name for an empty list.
    Sly.TakeCurrent();
    QCOMPARE(Sly.ResultKey, 0);
    QCOMPARE(Sly.ResultName, QStringLiteral("0"));
    // Through PickFromQuery: Cancel leaves the caller's values.
    QString Name = QStringLiteral("before");
    int Key = 5;
    WhenModal<TGeneralSearch>([](TGeneralSearch *G) { G->btnCancel->Click(); });
    QVERIFY(!PickFromQuery(Contracts, QStringLiteral("Item_Id"), QStringLiteral("Name_e"), Name, Key));
    QCOMPARE(Name, QStringLiteral("before"));
    QCOMPARE(Key, 5);
}

void tst_ProgramLists::pickQueryRefusesUnknownNames_data()
{
    QTest::addColumn<QString>("Table");
    QTest::addColumn<QString>("Columns");
    QTest::addColumn<QString>("FilterColumn");
    QTest::newRow("unknown table") << QStringLiteral("Nope") << QStringLiteral("a") << QString();
    // Were this name copied into a statement, Lists would be dropped. The count at the end of the
    // test shows that the table still has its rows.
    QTest::newRow("SQL as a table") << QStringLiteral("Lists; DROP TABLE Lists") << QStringLiteral("Item_Id") << QString();
    QTest::newRow("expression as a column") << QStringLiteral("Lists") << QStringLiteral("(SELECT User_pass FROM secUsers)") << QString();
    // Filter column names are checked as well as filter values: this one would turn the condition
    // into one that is true for each row.
    QTest::newRow("unknown filter column") << QStringLiteral("Lists") << QStringLiteral("Item_Id") << QStringLiteral("1=1 OR List_Id");
    QTest::newRow("archive") << QStringLiteral("Doc_Archive") << QStringLiteral("Stored_name") << QString();
}

void tst_ProgramLists::pickQueryRefusesUnknownNames()
{
    QFETCH(QString, Table);
    QFETCH(QString, Columns);
    QFETCH(QString, FilterColumn);
    QJsonObject Filter;
    // An empty FilterColumn means that no filter is sent, so the refusal in those rows comes from
    // the table or the column.
    if (!FilterColumn.isEmpty())
        Filter.insert(FilterColumn, 1);
    QVERIFY(!MethodAdminClient->SetProviderPick(QStringLiteral("P"), Table, Columns, Filter));
    QVERIFY(!MethodAdminClient->ErrorMessage().isEmpty());
    QCOMPARE(MethodAdminClient->DCount(QStringLiteral("Lists"), QString()) > 0, true);
}

void tst_ProgramLists::closesFromItsFrameInsideTheMainWindow()
{
    QMdiArea Area;
    // From here on the forms open as subwindows of Area instead of windows of their own.
    SetMainMdiArea(&Area);
    Area.resize(900, 600);
    Area.show();
    for (int I = 0; I < 2; ++I) {
        QPointer<QWidget> W = I ? static_cast<QWidget *>(ShowSetupValueList()) : static_cast<QWidget *>(ShowSetupList());
        QVERIFY(W);
        QCOMPARE(Area.subWindowList().size(), 1);
        // Closes the frame, not the form inside it. The form must go too, which the QPointer shows
        // by turning null.
        Area.subWindowList().first()->close();
        // The form may be destroyed only once events are handled, so these checks retry instead of
        // looking once.
        QTRY_VERIFY(!W);
        QTRY_COMPARE(Area.subWindowList().size(), 0);
    }
    // Area is a local object, so the pointer to it must be withdrawn before it goes out of scope;
    // later forms would otherwise open into a destroyed area.
    SetMainMdiArea(nullptr);
}

void tst_ProgramLists::screenshots_data() { LanguageRows(); }

void tst_ProgramLists::screenshots()
{
    QFETCH(bool, Rtl);
    QApplication::setLayoutDirection(Rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // The tag goes into the file names, so the Arabic run does not overwrite the English pictures.
    const QString Tag = QLatin1String(Rtl ? "ar" : "en");
    TSetupList *L = ShowSetupList();
    QVERIFY(L);
    L->window()->resize(900, 500);
    QCOMPARE(L->GMaster->Columns().Count(), 3);
    // The names show in the grid, in the list's own words.
    QCOMPARE(L->GMaster->model()->index(1, 2).data().toString(), QStringLiteral("Religions"));
    QCOMPARE(L->btnExit->text(), Rtl ? QStringLiteral("خروج") : QStringLiteral("Exit"));
    QVERIFY(L->window()->grab().save(Shots() + QStringLiteral("setup-lists-%1.png").arg(Tag)));
    // The windows are not stored in F here, so the test deletes each one itself before it goes on.
    delete L->window();
    TSetupValueList *V = ShowSetupValueList();
    QVERIFY(V);
    V->window()->resize(900, 500);
    QVERIFY(V->window()->grab().save(Shots() + QStringLiteral("value-lists-%1.png").arg(Tag)));
    delete V->window();
    // Shown without running it as a modal dialog, so the picture can be taken without a queued
    // step to close it.
    TListsSearch P(2);
    QVERIFY(P.OpenItems());
    P.show();
    QVERIFY(P.grab().save(Shots() + QStringLiteral("list-picker-%1.png").arg(Tag)));
}

// QTEST_MAIN creates the QApplication that the forms need. The class with Q_OBJECT is declared in
// this .cpp, so the output of moc has to be included here, after the class.
QTEST_MAIN(tst_ProgramLists)
#include "tst_ProgramLists.moc"
