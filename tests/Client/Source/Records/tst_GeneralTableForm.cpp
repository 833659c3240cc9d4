// The data-entry form against a real halvero-server: a table made through
// the schema method, controls built from its field list in both directions,
// records added, changed and deleted while a second workstation works on the
// same table, searches with quotes, Arabic and "*", bulk update, the column
// chooser, and record numbers handed out once.
#include "../Core/SecurityTestSupport.h"
#include "Client/Source/Core/Calendar.h"
#include "Client/Source/Core/ClientSettings.h"
#include "Client/Source/Core/MainCommands.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Records/Customize_Columns.h"
#include "Client/Source/Records/General_Table_Form.h"
#include "Client/Source/Records/TableDesign.h"
#include "Library/K11/K11_Choices.h"
#include "Library/K11/K11_Dates.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_dbControls.h"
#include "Library/K60/K60_Ctrls.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Data/Field.h"
#include "Support/RawClient.h"
#include "TableFormTestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QFontMetrics>
#include <algorithm>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>
#include <thread>

namespace {

// The table most tests work on. The name is also written out in SQL texts such as "Select * from
// People where 1=2", and the form opens it as table number 1, so a new name or number has to be
// changed in those places too.
const QString Table = QStringLiteral("People");

// One field-list row: name, type code, required, no duplicates, list.
struct TDef {
    // The values are given in this order in braces, so a later one needs those before it spelled
    // out: {"Colour", 8, false, false, true} sets Color, and {"Dept", 0, false, false, false,
    // true, 7} sets Parent and list 7.
    const char *Name;
    int Type;
    bool Required = false;
    bool Unique = false;
    bool Color = false;
    bool Parent = false;
    int ListId = 0;
};

// Builds the field list by hand as a data packet: a fixed head that declares the columns, then one
// ROW for each TDef. The same bytes serve to create the table on the server and, written to a
// file, as the schema the form reads.
QByteArray FieldList(const QList<TDef> &Defs)
{
    QByteArray X = "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                   "<FIELD attrname=\"Field_id\" fieldtype=\"i4\"/><FIELD attrname=\"Data_type\" fieldtype=\"i2\"/>"
                   "<FIELD attrname=\"Duplicate\" fieldtype=\"i2\"/><FIELD attrname=\"Field_name\" fieldtype=\"string.uni\" WIDTH=\"64\"/>"
                   "<FIELD attrname=\"FSize\" fieldtype=\"i4\"/><FIELD attrname=\"ISIMAge\" fieldtype=\"boolean\"/>"
                   "<FIELD attrname=\"Design_order\" fieldtype=\"i4\"/><FIELD attrname=\"AllowNull\" fieldtype=\"boolean\"/>"
                   "<FIELD attrname=\"ISList\" fieldtype=\"boolean\"/><FIELD attrname=\"List_ID\" fieldtype=\"i2\"/>"
                   "<FIELD attrname=\"IsParentF\" fieldtype=\"boolean\"/><FIELD attrname=\"ISColor\" fieldtype=\"boolean\"/>"
                   "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    // Numbers the rows from 1 in the order given. The number becomes both Field_id and
    // Design_order, so the order of Defs is the order of the fields on the form.
    int I = 0;
    for (const TDef &D : Defs) {
        ++I;
        // Two columns run against their flag: Unique gives Duplicate 0, and Required gives
        // AllowNull FALSE. So {"Name", 0, true, true} as second field becomes Field_id 2,
        // Data_type 0, Duplicate 0, AllowNull FALSE. The single arg() calls fill %1 to %4 in turn,
        // the call with three texts fills %5 to %7, and the last two fill %8 and %9; moving a call
        // moves values into other columns.
        X += QStringLiteral("<ROW Field_id=\"%1\" Data_type=\"%2\" Duplicate=\"%3\" Field_name=\"%4\" FSize=\"50\" ISIMAge=\"%5\" "
                            "Design_order=\"%1\" AllowNull=\"%6\" ISList=\"FALSE\" List_ID=\"%8\" IsParentF=\"%9\" ISColor=\"%7\"/>")
                 .arg(I).arg(D.Type).arg(D.Unique ? 0 : 1).arg(QLatin1String(D.Name))
                 .arg(D.Type == 6 ? "TRUE" : "FALSE", D.Required ? "FALSE" : "TRUE", D.Color ? "TRUE" : "FALSE")
                 .arg(D.ListId).arg(D.Parent ? "TRUE" : "FALSE")
                 .toUtf8();
    }
    return X + "</ROWDATA></DATAPACKET>";
}

// Makes Field the current item of a field list, as a click on it would.
void Pick(QListWidget *List, const QString &Field)
{
    // The name has to match a list entry as a whole. With no match, value(0) gives a null item
    // instead of reading past the end of the list, and no field is picked.
    List->setCurrentRow(List->row(List->findItems(Field, Qt::MatchExactly).value(0)));
}

// The folder for the pictures: "records" under HV_TEST_OUTPUT, or under the temp folder when that
// variable is not set. It is made on demand, and the path ends in a slash so that a file name can
// be appended directly.
QString Shots()
{
    const QString D = qEnvironmentVariable("HV_TEST_OUTPUT", QDir::tempPath()) + QStringLiteral("/records");
    QDir().mkpath(D);
    return D + u'/';
}

} // namespace

// Runs the form against one server that lives for the whole class. initTestCase starts it and
// makes People; init logs in as admin before each test and data row; cleanup closes the form held
// in F. Qt Test runs the slots in the order they are declared, and rows stay in the table between
// tests: the searches expect "Other desk" from the add, edit and delete test, and the bulk update
// uses names the search test stored. Moving a slot can therefore change what a later one finds.
class tst_GeneralTableForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void menuEntryHasAnOpener();
    void buildsControlsInBothDirections_data();
    void buildsControlsInBothDirections();
    void entryBoxesFitTheirRoom_data();
    void entryBoxesFitTheirRoom();
    void keyFiltersSwallowLetters();
    void newRecordDefaultsAndRequiredFields();
    void addEditDeleteWithAnotherWorkstation();
    void refusedPostKeepsTheTyping();
    void searchBindsTheUsersWords_data();
    void searchBindsTheUsersWords();
    void rejectedSearchLeavesTheFormUsable();
    void resetKeepsTheSearchAndDropsTheSort();
    void bulkUpdateCountsUpdatedAndFailedRows();
    void bulkUpdateReportSaysEachReasonOnce_data();
    void bulkUpdateReportSaysEachReasonOnce();
    void numberColumnsShowTheirValuesWhole();
    void columnChooserStoresAndLimitsTheColumns();
    void customizingAsksBeforeDroppingTheTyping();
    void columnChoicesLieInsideTheirBox_data();
    void columnChoicesLieInsideTheirBox();
    void recordNumbersAreHandedOutOnce();
    void rightsAreCheckedHereAndOnTheServer();
    void gridDeleteAndHistory();
    void twoFormsOnOneTableKeepTheirOwnSearch();
    void valueListChoosesTheRecords();
    void otherCalendarPanels();
    void dateButtonsOpenTheFieldsCalendar();
    void damagedFieldListStillGivesAForm();
    void fieldsSharingAnIdAreAllShown();
    void screenshots_data();
    void screenshots();

private:
    // Opens People, with the given field list or with none, and keeps the form in F, where cleanup
    // finds it.
    TGeneralTableForm *Open(const QString &SchemaFile = QString());
    // Counts on the server and not in the form's dataset, so it shows what was really stored. An
    // empty Where counts the whole table.
    int RowCount(const QString &Where = QString()) { return MethodAdminClient->DCount(Table, Where); }
    // Stores a People row from the second workstation, past the form and its dataset. Name has to
    // be unused, since the column allows no duplicates.
    void InsertRaw(const QString &Name, int Age);
    TSecurityServer S;
    std::unique_ptr<TMsgRecorder> FBoxes; // no box may wait for a click in a test
    TRawClient Other; // the second workstation
    // Path of the People field list on disk, written once in initTestCase and used by most tests
    // through Open.
    QString FSchema;
    // A QPointer turns null by itself when the form is deleted, so tests may delete the form and
    // open another one, and cleanup does not meet a dangling pointer.
    QPointer<TGeneralTableForm> F;
};

void tst_GeneralTableForm::initTestCase()
{
    // The recorder comes before the server start, so that a message box shown on the way is
    // recorded too and does not wait for a click.
    FBoxes = std::make_unique<TMsgRecorder>();
    QVERIFY2(S.Start(), S.Server ? qPrintable(S.Server->Error()) : "no server");
    // The nine fields behind the numbers in later tests: nine search fields, three rows of three
    // on the form, Name as the one required and unique field, and Serial as the field without a
    // control.
    const QByteArray List = FieldList({{"AutoNo", 1}, {"Name", 0, true, true}, {"A_Note", 0}, {"Born", 2}, {"Age", 1},
                                       {"Active", 4}, {"Colour", 8, false, false, true}, {"Photo", 6}, {"Serial", 7}});
    auto *Stream = new QBuffer;
    // The bytes go in before open(), because QBuffer ignores setData() once it is open.
    Stream->setData(List);
    Stream->open(QIODevice::ReadOnly);
    QVERIFY2(MethodAdminClient->CreateTableSchema(Table, Stream, nullptr, 0), qPrintable(MethodAdminClient->ErrorMessage()));
    // The file holds the same list the table was made from, so the form's field list and the
    // server's columns agree.
    FSchema = WriteSchemaFile(QStringLiteral("people-schema.Xml"), List);
    QVERIFY(!FSchema.isEmpty());
    // A connection and login of its own, apart from the one the form uses, so that its changes
    // reach the form only through the server.
    QVERIFY(Other.Connect(S.Server->TcpPort()));
    QVERIFY(Other.Login(QStringLiteral("admin"), S.Server->AdminPassword()));
    // Shows the fields whatever the column choice says. The column chooser test switches this off
    // for a while and has to put it back, as init does not set it.
    ClientSetup.ShowallTableField = true;
}

// The server stops first and the recorder goes last, so a message shown while stopping is still
// caught.
void tst_GeneralTableForm::cleanupTestCase()
{
    S.Stop();
    FBoxes.reset();
}

void tst_GeneralTableForm::init()
{
    // Logs in again each time, because the rights test leaves the session with a user who may only
    // look.
    QVERIFY(S.LoginAdmin());
    // The key ends in the table's number. "*" stands for no restriction of the columns, which
    // undoes what the chooser tests may have stored.
    WriteIniValue(QStringLiteral("Shown Columns"), QStringLiteral("CustomColumns1"), QStringLiteral("*"));
}

void tst_GeneralTableForm::cleanup()
{
    // Closes the form before the layout direction goes back, so the next test starts with no open
    // form and left to right, also after a check failed halfway.
    CloseTableForm(F);
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

TGeneralTableForm *tst_GeneralTableForm::Open(const QString &SchemaFile)
{
    // The form gets a copy of the file, so FSchema stays as written for the tests that follow,
    // whatever happens to the file the form was given. With no schema file the form is opened with
    // an empty path.
    const QString Copy = SchemaFile.isEmpty() ? QString() : SchemaCopy(SchemaFile, QStringLiteral("schema-copy.Xml"));
    // Drops messages from earlier steps, so the loop below reports only those shown while this
    // form opened.
    FBoxes->Clear();
    F = OpenGeneralTableForm(1, Table, QString(), Copy);
    for (const TMsgRequest &R : FBoxes->Shown)
        qWarning() << "shown while opening:" << R.Text;
    return F;
}

void tst_GeneralTableForm::InsertRaw(const QString &Name, int Age)
{
    const QString P = QStringLiteral("OtherPeople");
    // Sets up a provider of its own name on the People table. The condition 1=2 matches no row:
    // the provider knows the columns, but no records are fetched for it.
    Other.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
               {LetterEnc(P), UrlLetterEnc(QStringLiteral("Select * from People where 1=2")), QString()});
    // Takes a number from the server first, as the insert below sends AutoNo itself. Using the
    // same counter as the form keeps the two workstations from storing the same number.
    const QJsonObject No = Other.Call(QStringLiteral("TMethodAdmin.Get_Next_ID"), {Table, QStringLiteral("AutoNo"), QString()});
    // Sends one change with the op "insert" and only the new values; the fields left out, such as
    // Born, are not sent at all.
    const QJsonObject R = Other.Call(QStringLiteral("Provider.ApplyUpdates"),
                                     {P, QJsonObject{{QStringLiteral("rows"),
                                                      QJsonArray{QJsonObject{{QStringLiteral("op"), QStringLiteral("insert")},
                                                                             {QStringLiteral("new"),
                                                                              QJsonObject{{QStringLiteral("AutoNo"), No.value(QLatin1String("result"))},
                                                                                          {QStringLiteral("Name"), Name},
                                                                                          {QStringLiteral("Age"), Age}}}}}}}});
    QVERIFY2(!R.contains(QLatin1String("error")), qPrintable(R.value(QLatin1String("error")).toString()));
}

void tst_GeneralTableForm::menuEntryHasAnOpener()
{
    // The openers have to be registered first; the check below looks mData up among them.
    RegisterRecordsOpeners();
    QVERIFY(HasMenuOpener(QStringLiteral("mData")));
}

void tst_GeneralTableForm::buildsControlsInBothDirections_data()
{
    QTest::addColumn<bool>("Rtl");
    QTest::newRow("left to right") << false;
    QTest::newRow("right to left") << true;
}

void tst_GeneralTableForm::buildsControlsInBothDirections()
{
    QFETCH(bool, Rtl);
    QApplication::setLayoutDirection(Rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // Both widths are fixed at 120, since the positions expected below are computed from them and
    // a stored setting would shift the columns.
    WriteIniValue(QStringLiteral("GenSetting"), QStringLiteral("iFirstWidth"), 120);
    WriteIniValue(QStringLiteral("GenSetting"), QStringLiteral("iSecondWidth"), 120);
    QVERIFY(Open(FSchema));
    QVERIFY(F->dbTable->Active());
    // Wide enough for the three columns.
    F->DestroyTableControls();
    F->resize(1500, 720);
    bool IsValueList = false;
    F->CreateTableControls(QStringList(), IsValueList);
    QWidget *Area = F->ScrollArea;
    const int SBW = Area->width();
    // A missing control gives a rectangle at -1,-1, so the position checks below fail with a
    // readable message instead of reading through a null pointer.
    auto At = [&](const char *Name) {
        QWidget *W = Area->findChild<QWidget *>(QLatin1String(Name));
        return W ? W->geometry() : QRect(-1, -1, 0, 0);
    };
    // Fields in order: AutoNo(c0 r0) Name(c1 r0) A_Note(c2 r0) Born(c0 r1) Age(c1 r1)
    // Active(c2 r1) Colour(c0 r2) Photo(c1 r2) Serial(c2 r2, no control).
    // Right to left, the third column mirrors the left-to-right one.
    auto L = [&](int Col) { return Rtl ? QList<int>{SBW - 140, SBW - 485, SBW - 815}[Col] : QList<int>{5, 370, 695}[Col]; };
    // Left edges of the control column. Right to left they count from the area's width: the first
    // box starts at SBW - 270 and is 120 wide, so it ends at SBW - 150, 10 short of its label at
    // SBW - 140.
    auto C = [&](int Col) { return Rtl ? QList<int>{SBW - 270, SBW - 620, SBW - 940}[Col] : QList<int>{130, 500, 820}[Col]; };
    QVERIFY(F->isVisible());
    for (const char *Name : {"AutoNo_lbl", "AutoNo_text", "Name_Memo", "Born_Date", "Born_lbl2", "Active_check",
                             "ColourP_lbl", "Photo_Lbl1", "Photo_btn1"})
        QVERIFY2(Area->findChild<QWidget *>(QLatin1String(Name))->isVisible(), Name);
    QCOMPARE(At("AutoNo_lbl").topLeft(), QPoint(L(0), 5));
    QCOMPARE(At("AutoNo_text").topLeft(), QPoint(C(0), 5));
    QCOMPARE(At("Name_Memo").topLeft(), QPoint(C(1), 5));
    QCOMPARE(At("A_Note_Memo").topLeft(), QPoint(C(2), 5));
    // The date box holds a whole date at its font, at the reading side of
    // its place; the other-calendar date beside it, clear of the next
    // column's label.
    const int DateW = std::max(86, QFontMetrics(Area->font()).horizontalAdvance(QStringLiteral("00/00/0000")) + 31);
    // Right to left the box keeps the right end of its 120 wide place: with a width of 101 it
    // starts 19 after C(0). Left to right it starts at C(0) itself.
    QCOMPARE(At("Born_Date").topLeft(), QPoint(Rtl ? C(0) + 120 - DateW : C(0), 30));
    QCOMPARE(At("Born_Date").width(), DateW);
    QCOMPARE(At("Born_lbl2").x(), Rtl ? At("Born_Date").x() - 4 - At("Born_lbl2").width() : C(0) + DateW + 4);
    QVERIFY(At("Born_lbl2").width() >= 90);
    QVERIFY(!At("Born_lbl2").intersects(At("Age_lbl")));
    QCOMPARE(At("Age_text").topLeft(), QPoint(C(1), 30));
    // Right to left its left end stops at the area's edge.
    QCOMPARE(At("Active_check").topLeft(), QPoint(Rtl ? std::max(5, C(2) - 100) : L(2), 30));
    QCOMPARE(At("ColourP_lbl").topLeft(), QPoint(Rtl ? C(0) : L(0), 60));
    // The colour panel takes the room of label and control together. Right to left that is from
    // SBW - 270 to SBW - 20, which gives 250.
    QCOMPARE(At("ColourP_lbl").width(), 250);
    // A picture block: label at its row, frame 25 below, the buttons below
    // the label, 30 apart.
    QCOMPARE(At("Photo_Lbl").topLeft(), QPoint(L(1), 60));
    QCOMPARE(At("Photo_Lbl1"), QRect(C(1), 85, 120, 105));
    QCOMPARE(At("Photo_btn1").topLeft(), QPoint(L(1), 85));
    // The fourth button stands three steps of 30 below the first: 85 + 90 = 175.
    QCOMPARE(At("Photo_btn4"), QRect(L(1), 175, 120, 22));
    // No two of the form's pieces lie on each other.
    const QList<QWidget *> Kids = Area->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // Comparing the pointers with A < B takes each pair once and keeps a widget from being checked
    // against itself. Hidden widgets and those in Nodes are left out, as they may lie over a
    // control.
    for (QWidget *A : Kids)
        for (QWidget *B : Kids)
            if (A < B && A->isVisible() && B->isVisible() && !F->Nodes.contains(A) && !F->Nodes.contains(B))
                QVERIFY2(!A->geometry().intersects(B->geometry()), qPrintable(A->objectName() + u' ' + B->objectName()));
    QVERIFY(Area->findChild<QWidget *>(QStringLiteral("Photo_btn1"))->isEnabled());
    // Cards print, preview and are designed from here.
    QVERIFY(F->btnPrint->isEnabled() && F->btnPrev->isEnabled() && F->btnDesign->isEnabled());
    // The auto-increment field takes a place but gets no control.
    QVERIFY(!Area->findChild<QWidget *>(QStringLiteral("Serial_lbl")));
    QCOMPARE(F->findChild<Tk60DBFixedLookupCombo *>(QStringLiteral("Colour_FixedList"))->count(), 21);
    auto *Ro = Area->findChild<Tk11dbEdit *>(QStringLiteral("AutoNo_text"));
    QVERIFY(!Ro->Readonly());
    QCOMPARE(F->cbFieldName2->count(), 9); // the auto-increment field is searchable
    QCOMPARE(F->RequiredFields, QStringList{QStringLiteral("Name")});
    QCOMPARE(F->UniqueFields, QStringList{QStringLiteral("Name")});
    // "Lock Controls" writes the layout, named by the table's number.
    Area->findChild<QWidget *>(QStringLiteral("Age_text"))->move(640, 200);
    // Age_text was moved by hand just before. Unlocking and locking again runs the handler both
    // ways, and locking is what stores the positions as they are at that moment.
    F->cbLockControl->SetChecked(false);
    F->cbLockControlClick();
    QVERIFY(F->FitEnabled); // unlocked: the controls may be dragged
    F->cbLockControl->SetChecked(true);
    F->cbLockControlClick();
    QVERIFY(!F->FitEnabled);
    // The 1 in the file name is the table's number, so each table has a layout of its own.
    const QString File = AppPath() + QStringLiteral("GenTable1.ini");
    QVERIFY(QFile::exists(File));
    // The form has to go before the next one opens: the new form reads the layout file while it
    // builds its controls, and the check below shows it took the stored place over the computed
    // one.
    delete F.data();
    QVERIFY(Open(FSchema));
    QCOMPARE(F->ScrollArea->findChild<QWidget *>(QStringLiteral("Age_text"))->pos(), QPoint(640, 200));
    // Without this the stored layout would also be used by the later tests that open table 1, and
    // Age_text would stand at 640,200 there.
    QFile::remove(File);
}

// Narrower than three columns need, the boxes take fewer: every box whole
// in view as the form opens, nothing to scroll sideways.
void tst_GeneralTableForm::entryBoxesFitTheirRoom_data() { buildsControlsInBothDirections_data(); }

void tst_GeneralTableForm::entryBoxesFitTheirRoom()
{
    QFETCH(bool, Rtl);
    QApplication::setLayoutDirection(Rtl ? Qt::RightToLeft : Qt::LeftToRight);
    WriteIniValue(QStringLiteral("GenSetting"), QStringLiteral("iFirstWidth"), 120);
    WriteIniValue(QStringLiteral("GenSetting"), QStringLiteral("iSecondWidth"), 120);
    QVERIFY(Open(FSchema));
    // The window gets its final size only after events have run, so this waits for it. The test
    // means something only while the view is too narrow for the three columns laid out in the test
    // above.
    QTRY_VERIFY(F->ScrollBox1->viewport()->width() < 1000);
    QWidget *View = F->ScrollBox1->viewport();
    int Shown = 0;
    for (QWidget *W : F->ScrollArea->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!W->isVisible() || F->Nodes.contains(W))
            continue;
        ++Shown;
        // Positions are taken relative to the viewport and not to the scrolled area, so a box that
        // could only be reached by scrolling counts as out of view.
        const QRect R(W->mapTo(View, QPoint(0, 0)), W->size());
        QVERIFY2(View->rect().contains(R), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in %6")
                                                           .arg(W->objectName()).arg(R.x()).arg(R.y()).arg(R.width()).arg(R.height())
                                                           .arg(View->width())));
    }
    // Keeps the loop from passing on an empty form: the nine fields give at least 15 visible
    // labels, boxes and buttons.
    QVERIFY2(Shown >= 15, qPrintable(QString::number(Shown)));
    QCOMPARE(F->ScrollBox1->horizontalScrollBar()->maximum(), 0);
}

void tst_GeneralTableForm::keyFiltersSwallowLetters()
{
    QVERIFY(Open(FSchema));
    // Starts a new record, so the two boxes have a record to type into; CancelClick at the end
    // drops it, so that closing the form has nothing unsaved to ask about.
    F->AddClick();
    auto *Age = F->ScrollArea->findChild<QLineEdit *>(QStringLiteral("Age_text"));
    auto *Born = F->ScrollArea->findChild<QLineEdit *>(QStringLiteral("Born_Date"));
    QVERIFY(Age && Born);
    Age->clear();
    // A whole number box takes digits only: of "4a2/" the letter and the slash are dropped and 42
    // stays.
    QTest::keyClicks(Age, QStringLiteral("4a2/"));
    QCOMPARE(Age->text(), QStringLiteral("42"));
    Born->clear();
    // A date box also takes the slash that parts day, month and year, but neither letters nor the
    // colon: "1x2/:" leaves "12/".
    QTest::keyClicks(Born, QStringLiteral("1x2/:"));
    QCOMPARE(Born->text(), QStringLiteral("12/"));
    F->CancelClick();
}

void tst_GeneralTableForm::newRecordDefaultsAndRequiredFields()
{
    QVERIFY(Open(FSchema));
    TMsgRecorder Rec;
    F->AddClick();
    TDataSet *D = F->dbTable;
    // A new record starts with today in its date field and with a record number already taken from
    // the server, before anything is saved.
    QCOMPARE(D->FieldByName(QStringLiteral("Born"))->AsDate(), QDate::currentDate());
    const int No = D->FieldByName(QStringLiteral("AutoNo"))->AsInteger();
    QVERIFY(No > 0);
    // Blank (spaces only) required field: message 7 with the field's name, nothing sent.
    D->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("   "));
    const int Before = RowCount();
    // A missing value ends the save with EAbort after the message, before anything is sent. The
    // record stays in insert state, so the user can fill the field and save again.
    QVERIFY_THROWS_EXCEPTION(EAbort, F->SaveClick());
    QCOMPARE(Rec.Count(), 1);
    QCOMPARE(Rec.LastText(), QStringLiteral("Field must have value  :Name"));
    QCOMPARE(D->State(), dsInsert);
    QCOMPARE(RowCount(), Before);
    // Save while not editing does nothing.
    F->CancelClick();
    // Here SaveClick returns false without an exception and without a second message, which is why
    // the count below is still 1.
    QVERIFY(!F->SaveClick());
    QCOMPARE(Rec.Count(), 1);
}

void tst_GeneralTableForm::addEditDeleteWithAnotherWorkstation()
{
    QVERIFY(Open(FSchema));
    TMsgRecorder Rec;
    F->AddClick();
    TDataSet *D = F->dbTable;
    // The number is read before saving, so that the checks below find this very record on the
    // server, whatever else the table holds.
    const int No = D->FieldByName(QStringLiteral("AutoNo"))->AsInteger();
    // The name mixes Arabic letters with an apostrophe, which would end a text early if it were
    // pasted into SQL unescaped.
    D->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("سارة O'Neil"));
    D->FieldByName(QStringLiteral("Age"))->SetAsInteger(31);
    QVERIFY(F->SaveClick());
    QCOMPARE(Rec.Count(), 0);
    QCOMPARE(RowCount(QStringLiteral("AutoNo=%1 AND Age=31").arg(No)), 1);
    // The other workstation adds a record meanwhile; the form's edit goes on.
    InsertRaw(QStringLiteral("Other desk"), 50);
    // The record just saved is still the current one, so it can be edited at once. The row from
    // the other workstation in between must neither move the form nor make this save fail.
    D->Edit();
    D->FieldByName(QStringLiteral("Age"))->SetAsInteger(32);
    QVERIFY(F->SaveClick());
    QCOMPARE(RowCount(QStringLiteral("AutoNo=%1 AND Age=32").arg(No)), 1);
    // Delete: "No" keeps the record and writes no log row.
    const auto LogRows = [&] { return MethodAdminClient->DCount(QStringLiteral("secLog"), QStringLiteral("Op_Table=16 AND Table_ID=1 AND Auto_No=%1").arg(No)); };
    // Answers holds the replies given to the coming questions: false is No, true is Yes.
    Rec.Answers = {false};
    F->DeleteClick();
    QCOMPARE(RowCount(QStringLiteral("AutoNo=%1").arg(No)), 1);
    QCOMPARE(LogRows(), 0);
    Rec.Answers = {true};
    F->DeleteClick();
    QVERIFY(Rec.Shown.last().Text.startsWith(QLatin1String("Record will be deleted")));
    QCOMPARE(RowCount(QStringLiteral("AutoNo=%1").arg(No)), 0);
    QCOMPARE(LogRows(), 1);
}

void tst_GeneralTableForm::refusedPostKeepsTheTyping()
{
    QVERIFY(Open(FSchema));
    TMsgRecorder Rec;
    // A name the other workstation already stored (not loaded here): the
    // server's unique index refuses it; the record stays as typed.
    InsertRaw(QStringLiteral("Taken"), 1);
    F->AddClick();
    TDataSet *D = F->dbTable;
    D->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Taken"));
    D->FieldByName(QStringLiteral("Age"))->SetAsInteger(77);
    // A refusal by the server returns false, unlike the checks made in the form, which throw
    // EAbort. Both ways leave the record in the state and with the values it had.
    QVERIFY(!F->SaveClick());
    QCOMPARE(Rec.Count(), 1);
    QVERIFY2(Rec.LastText().contains(QLatin1String("Main Key value is repeated")), qPrintable(Rec.LastText()));
    QCOMPARE(D->State(), dsInsert);
    QCOMPARE(D->FieldByName(QStringLiteral("Age"))->AsInteger(), 77);
    QCOMPARE(D->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Taken"));
    // The user fixes the name and saves: one row arrives.
    D->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Free name"));
    QVERIFY(F->SaveClick());
    QCOMPARE(RowCount(QStringLiteral("Name='Free name' AND Age=77")), 1);
    // A name among the loaded records is refused here already.
    Rec.Clear();
    F->AddClick();
    D->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Free name"));
    // This time the name is among the form's own records, since it was saved from here a moment
    // ago, so the form refuses it itself and ends with EAbort.
    QVERIFY_THROWS_EXCEPTION(EAbort, F->SaveClick());
    QCOMPARE(Rec.LastText(), QStringLiteral("Main Key value is repeated"));
    QCOMPARE(D->State(), dsInsert);
    // Leaving with the typing unsaved asks; No keeps the window and the typing.
    Rec.Answers = {false};
    QVERIFY(!F->close());
    QCOMPARE(D->State(), dsInsert);
    QCOMPARE(D->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Free name"));
    D->Cancel();
    // After the cancel the form goes back to the stored record, so that the following edit is made
    // on a row the other workstation can remove.
    D->Locate(QStringLiteral("Name"), QStringLiteral("Free name"));
    // The other workstation deletes the record while it is edited here.
    const int No = D->FieldByName(QStringLiteral("AutoNo"))->AsInteger();
    // The row goes on the server only. The form still holds it, so the save finds nothing to
    // update and has to report that instead of counting as done.
    Other.Call(QStringLiteral("TMethodAdmin.DeleteRecord"), {Table, QStringLiteral("AutoNo=%1").arg(No)});
    Rec.Clear();
    D->Edit();
    D->FieldByName(QStringLiteral("Age"))->SetAsInteger(78);
    QVERIFY(!F->SaveClick());
    QCOMPARE(Rec.Count(), 1);
    QVERIFY2(Rec.LastText().contains(QLatin1String("changed by another user")), qPrintable(Rec.LastText()));
    QCOMPARE(D->State(), dsEdit);
    QCOMPARE(D->FieldByName(QStringLiteral("Age"))->AsInteger(), 78);
    D->Cancel();
}

void tst_GeneralTableForm::searchBindsTheUsersWords_data()
{
    QTest::addColumn<QString>("Field");
    QTest::addColumn<QString>("Op");
    QTest::addColumn<QString>("Value");
    QTest::addColumn<QStringList>("Found");
    QTest::addColumn<bool>("Arabic");
    QTest::newRow("quote") << "Name" << "=" << "D'Arcy" << QStringList{"D'Arcy"} << false;
    QTest::newRow("arabic like") << "Name" << "Like" << "علي" << QStringList{"علي حسن"} << false;
    // The star stands for any run of characters, also an empty one: "Ma*ha" matches Martha with
    // "rt" in between and Maha with nothing in between.
    QTest::newRow("star") << "Name" << "Like" << "Ma*ha" << QStringList{"Martha", "Maha"} << false;
    // "100 sure" is stored too and must not be found: the percent sign the user typed is a plain
    // character and not a wildcard of LIKE.
    QTest::newRow("percent is literal") << "Name" << "Like" << "100%" << QStringList{"100% sure"} << false;
    // Compared as text, "10" and "50" would sort before "9" and neither row would be found. "Other
    // desk" with age 50 comes from an earlier test.
    QTest::newRow("number compares as number") << "Age" << ">" << "9" << QStringList{"Martha", "Other desk"} << false;
    QTest::newRow("nothing found") << "Name" << "=" << "nobody" << QStringList{} << false;
    // The Arabic interface: operators with Arabic captions, digits typed
    // with an Arabic keyboard.
    QTest::newRow("arabic interface, latin") << "Name" << "Like" << "Mar" << QStringList{"Martha"} << true;
    QTest::newRow("arabic interface, arabic") << "Name" << "Like" << "علي" << QStringList{"علي حسن"} << true;
    QTest::newRow("arabic interface, arabic digits") << "Age" << "=" << "٣" << QStringList{"علي حسن"} << true;
}

void tst_GeneralTableForm::searchBindsTheUsersWords()
{
    // The function runs once for each data row, but the names may be stored only once, as the
    // unique index would refuse them the second time.
    static bool Seeded = false;
    if (!Seeded) {
        Seeded = true;
        InsertRaw(QStringLiteral("D'Arcy"), 2);
        InsertRaw(QStringLiteral("علي حسن"), 3);
        InsertRaw(QStringLiteral("Martha"), 10);
        InsertRaw(QStringLiteral("Maha"), 5);
        InsertRaw(QStringLiteral("100% sure"), 4);
        InsertRaw(QStringLiteral("100 sure"), 4);
    }
    QFETCH(QString, Field);
    QFETCH(QString, Op);
    QFETCH(QString, Value);
    QFETCH(QStringList, Found);
    QFETCH(bool, Arabic);
    // The direction has to be set before the form opens, because the captions and the operator
    // list are built then.
    if (Arabic)
        QApplication::setLayoutDirection(Qt::RightToLeft);
    QVERIFY(Open(FSchema));
    TMsgRecorder Rec;
    F->btnSearchClick();
    Pick(F->cbFieldName2, Field);
    // The operator is picked by its place: "Like" reads "يشبه" in Arabic.
    F->cmbOperator->setCurrentIndex(TRecordSearch::Operators().indexOf(Op));
    QCOMPARE(F->cmbOperator->itemText(0), Arabic ? QStringLiteral("يشبه") : QStringLiteral("Like"));
    F->xSearchField->setText(Value);
    F->btn3Click();
    QStringList Names;
    // Walks the form's dataset and not the server, so it sees exactly the records the search put
    // in front of the user.
    for (F->dbTable->First(); !F->dbTable->Eof(); F->dbTable->Next())
        Names << F->dbTable->FieldByName(QStringLiteral("Name"))->AsString();
    if (Found.isEmpty()) {
        QVERIFY(Names.isEmpty());
        QCOMPARE(Rec.LastText(), QStringLiteral("This record does not exist "));
    } else {
        // The order of the result is not part of this check, so both lists are sorted the same way
        // before they are compared.
        std::sort(Names.begin(), Names.end());
        std::sort(Found.begin(), Found.end());
        QCOMPARE(Names, Found);
        QCOMPARE(Rec.Count(), 0);
    }
    // The Arabic interface says the count in words, with no Latin text.
    QCOMPARE(F->lblRecordCount->text(), Arabic ? QStringLiteral("تم العثور على سجل واحد") : QStringLiteral("Found(%1)").arg(Found.size()));
}

void tst_GeneralTableForm::rejectedSearchLeavesTheFormUsable()
{
    QVERIFY(Open(FSchema));
    TMsgRecorder Rec;
    F->btnSearchClick();
    Pick(F->cbFieldName2, QStringLiteral("Age"));
    F->cmbOperator->setCurrentText(QStringLiteral("="));
    F->xSearchField->setText(QStringLiteral("abc"));
    // Letters cannot be compared with a number field, so the search ends with a message and
    // EAbort. The dataset must still be open afterwards, or the grid and the boxes would have
    // nothing to show.
    QVERIFY_THROWS_EXCEPTION(EAbort, F->btn3Click());
    QVERIFY(Rec.LastText().startsWith(QLatin1String("Please serlect correct operator")));
    QVERIFY(F->dbTable->Active());
    // The form still searches.
    F->btnSearchClick();
    F->btn3Click();
    QVERIFY(F->dbTable->RecordCount() > 0);
}

void tst_GeneralTableForm::resetKeepsTheSearchAndDropsTheSort()
{
    QVERIFY(Open(FSchema));
    TMsgRecorder Rec;
    F->btnSearchClick();
    Pick(F->cbFieldName2, QStringLiteral("Name"));
    // Matches at least Martha and Maha, stored by the search test; the count is kept to compare
    // with after the reset.
    F->xSearchField->setText(QStringLiteral("Ma*"));
    F->btn3Click();
    const int Found = F->dbTable->RecordCount();
    QVERIFY(Found >= 2);
    // A click on a column title sorts by that column through an index named after it, which is how
    // the test sees that a sort is on.
    F->dbgrd1TitleClick(QStringLiteral("Name"));
    QCOMPARE(F->dbTable->IndexName(), QStringLiteral("Name__IdxA"));
    InsertRaw(QStringLiteral("Mansour"), 8); // the other desk adds a match
    // The reset asks the server again with the same search, so the row stored meanwhile comes in
    // and the count grows by exactly one. The sort index is gone after it.
    F->btn5Click();
    QCOMPARE(F->dbTable->IndexName() == QLatin1String("Name__IdxA"), false);
    QCOMPARE(F->dbTable->RecordCount(), Found + 1);
}

void tst_GeneralTableForm::bulkUpdateCountsUpdatedAndFailedRows()
{
    QVERIFY(Open(FSchema));
    TMsgRecorder Rec;
    F->btnSearchClick();
    Pick(F->cbFieldName2, QStringLiteral("Name"));
    // Finds both "100% sure" and "100 sure", as the star also stands for the percent sign.
    F->xSearchField->setText(QStringLiteral("100*sure"));
    F->btn3Click();
    QCOMPARE(F->dbTable->RecordCount(), 2);
    // Nothing selected: nothing changes, the bar stays hidden.
    Pick(F->cbFieldName3, QStringLiteral("Age"));
    F->xEdit->setText(QStringLiteral("60"));
    // With no row selected the update returns 0 before it asks or changes anything, and the
    // progress bar is not left showing.
    QCOMPARE(F->btnUpdateClick(), 0);
    QVERIFY(F->pb1->isHidden());
    // One of the two rows is gone from the server: one updated, one failed.
    F->dbTable->First();
    // Remembers the number of the row that is about to vanish, as the failure text has to begin
    // with it.
    const int Gone = F->dbTable->FieldByName(QStringLiteral("AutoNo"))->AsInteger();
    Other.Call(QStringLiteral("TMethodAdmin.DeleteRecord"), {Table, QStringLiteral("AutoNo=%1").arg(Gone)});
    F->cbCheckAll->Click();
    QCOMPARE(F->dbgrd1->SelectedCount(), 2);
    QVERIFY(F->cbCheckAll->Checked() && F->cbCheckAll2->Checked());
    QStringList Failed;
    // Returns the number of rows updated, and the optional list gets one text for each row that
    // failed, made of the record number, a colon and the reason.
    QCOMPARE(F->btnUpdateClick(&Failed), 1);
    QCOMPARE(Failed.size(), 1);
    QVERIFY2(Failed.first().startsWith(QString::number(Gone) + u':'), qPrintable(Failed.first()));
    QCOMPARE(RowCount(QStringLiteral("Name LIKE '100%' AND Age=60")), 1);
    // The failed row must not leave its change waiting in the dataset, or a later save would try
    // to send it again.
    QCOMPARE(F->dbTable->ChangeCount(), 0);
    QVERIFY(F->pb1->isHidden());
    // The update cleared the selection: neither box says all is selected.
    QCOMPARE(F->dbgrd1->SelectedCount(), 0);
    QVERIFY(!F->cbCheckAll->Checked() && !F->cbCheckAll2->Checked());
    // A click on one row after "select all" unticks the boxes too.
    F->cbCheckAll2->Click();
    QVERIFY(F->cbCheckAll->Checked());
    F->dbgrd1->selectRow(0);
    QVERIFY(!F->cbCheckAll->Checked() && !F->cbCheckAll2->Checked());
    // A value Age cannot hold is refused once, saying why, and changes nothing.
    F->cbCheckAll->Click();
    // Two values that look like numbers but do not fit a whole number field: 12.5 has a fraction,
    // and 3000000000 lies above 2147483647. Each comes with the words the message must contain.
    const QList<std::pair<QString, QString>> Refused = {
        {QStringLiteral("12.5"), QStringLiteral("without fractions")},
        {QStringLiteral("3000000000"), QStringLiteral("from -2147483648 to 2147483647")}};
    for (const auto &[Value, Why] : Refused) {
        Rec.Clear();
        F->xEdit->setText(Value);
        // The value is checked before the rows are gone through, so two selected rows give one
        // message and not two.
        QVERIFY_THROWS_EXCEPTION(EAbort, F->btnUpdateClick());
        QCOMPARE(Rec.Count(), 1);
        QVERIFY2(Rec.LastText().contains(Why), qPrintable(Rec.LastText()));
    }
    QCOMPARE(RowCount(QStringLiteral("Name LIKE '100%' AND Age=60")), 1);
    QCOMPARE(RowCount(QStringLiteral("Name LIKE '100%' AND Age<>60")), 0);
}

// What a half-done bulk update says: the counts, each reason once, and the
// records it missed as a list that scrolls, under a warning.
void tst_GeneralTableForm::bulkUpdateReportSaysEachReasonOnce_data()
{
    QTest::addColumn<bool>("Arabic");
    QTest::newRow("English") << false;
    QTest::newRow("Arabic") << true;
}

void tst_GeneralTableForm::bulkUpdateReportSaysEachReasonOnce()
{
    QFETCH(bool, Arabic);
    QApplication::setLayoutDirection(Arabic ? Qt::RightToLeft : Qt::LeftToRight);
    TMsgRecorder Rec;
    const QString Gone = QStringLiteral("Record not found or changed by another user.");
    QStringList Failed, Numbers;
    // Makes 53 failures with one shared reason, for the records 100 to 152, in the form
    // btnUpdateClick hands them out: number, colon, reason.
    for (int I = 0; I < 53; ++I) {
        Failed << QStringLiteral("%1: %2").arg(100 + I).arg(Gone);
        Numbers << QString::number(100 + I);
    }
    ShowBulkUpdateResult(76, Failed);
    QCOMPARE(Rec.Count(), 1);
    const TMsgRequest One = Rec.Shown.last();
    QCOMPARE(One.Kind, mkWarning);
    QVERIFY2(One.Text.startsWith(Arabic ? QStringLiteral("تم تحديث 76 سجلا\nلم يتم تحديث 53 سجلا: السجل غير موجود أو عدله مستخدم آخر")
                                        : QStringLiteral("76 records updated\n53 records not updated: ") + Gone),
             qPrintable(One.Text));
    // The reason must appear once in the text, however many records share it; the record numbers
    // go to Details, one on each line.
    QCOMPARE(One.Text.count(Arabic ? QStringLiteral("السجل غير موجود") : Gone), 1);
    QCOMPARE(One.Details, Numbers.join(u'\n'));
    // Two reasons: each once with its count, the records under it.
    ShowBulkUpdateResult(0, {QStringLiteral("7: refused"), QStringLiteral("8: Key violation"), QStringLiteral("9: refused")});
    // With more than one reason each is followed by its count, and Details puts the numbers,
    // indented by four, under the reason they belong to. With a single reason, as above, Details
    // holds bare numbers.
    QVERIFY2(Rec.LastText().contains(QStringLiteral("refused (2)")) && Rec.LastText().contains(QStringLiteral("Key violation (1)")),
             qPrintable(Rec.LastText()));
    QCOMPARE(Rec.Shown.last().Details, QStringLiteral("refused:\n    7\n    9\nKey violation:\n    8"));
    // All done: a plain message.
    ShowBulkUpdateResult(5, {});
    QCOMPARE(Rec.Shown.last().Kind, mkInformation);
    // Arabic uses another plural for small numbers: 5 takes a different word for "records" than
    // the 76 above, so the number cannot simply be put into one sentence.
    QCOMPARE(Rec.LastText(), Arabic ? QStringLiteral("تم تحديث 5 سجلات") : QStringLiteral("5 records updated"));
    QVERIFY(Rec.Shown.last().Details.isEmpty());
}

// The grid opens every number column wide enough for its values: none is
// drawn as "#", also after a bulk update made a value wider.
void tst_GeneralTableForm::numberColumnsShowTheirValuesWhole()
{
    // The largest value the field can hold next to a one-digit one: a column sized by its title or
    // by the short value would be too narrow.
    InsertRaw(QStringLiteral("Widest"), 2147483647);
    InsertRaw(QStringLiteral("Widest too"), 7);
    QVERIFY(Open(FSchema));
    TMsgRecorder Rec;
    // Goes through the visible number columns and asks FitCellText what would be drawn in the
    // column's present width. A text that comes back changed did not fit.
    auto CheckWhole = [this](const char *When) {
        TsDBGridMod *G = F->dbgrd1;
        int Numbers = 0;
        for (int I = 0; I < G->Columns().Count(); ++I) {
            TacDBColumnmod *C = G->Columns()[I];
            if (!C->Field() || !IsNumericType(C->Field()->DataType()) || G->isColumnHidden(I))
                continue;
            ++Numbers;
            for (int R = 0; R < G->model()->rowCount(); ++R) {
                const QString Text = G->model()->index(R, I).data().toString();
                const QString Drawn = FitCellText(Text, true, QFontMetrics(C->Font()), G->columnWidth(I) - 4);
                QVERIFY2(Drawn == Text, qPrintable(QStringLiteral("%1: %2 drawn as %3 in %4 px").arg(When, Text, Drawn).arg(G->columnWidth(I))));
            }
        }
        // Makes sure the loop really met number columns; without it a grid with none would pass.
        QVERIFY(Numbers >= 3);
    };
    F->btnSearchClick();
    Pick(F->cbFieldName2, QStringLiteral("Name"));
    F->xSearchField->setText(QStringLiteral("Widest*"));
    F->btn3Click();
    QCOMPARE(F->dbTable->RecordCount(), 2);
    CheckWhole("found");
    F->cbCheckAll->Click();
    Pick(F->cbFieldName3, QStringLiteral("Age"));
    // One character longer than the value before, ten digits and a minus sign, so the column has
    // to grow after the update.
    F->xEdit->setText(QStringLiteral("-2147483648"));
    QCOMPARE(F->btnUpdateClick(), 2);
    CheckWhole("after the bulk update");
    QCOMPARE(RowCount(QStringLiteral("Name LIKE 'Widest%' AND Age=-2147483648")), 2);
}

void tst_GeneralTableForm::columnChooserStoresAndLimitsTheColumns()
{
    const QString Key = QStringLiteral("CustomColumns1");
    // An empty value stands for a table whose columns were never chosen. It overwrites the "*"
    // that init has just stored.
    WriteIniValue(QStringLiteral("Shown Columns"), Key, QString());
    auto Choose = [](std::function<void(TCustomizeColumns *)> Act) {
        // The dialog blocks until it is closed, so the timer has to be set before it opens; it
        // fires inside the dialog's own event loop and works on the dialog from there. The result
        // is true after OK and false after a cancel.
        QTimer::singleShot(50, [Act] {
            if (auto *D = qobject_cast<TCustomizeColumns *>(QApplication::activeModalWidget()))
                Act(D);
        });
        return ShowCustomizeColumns(1, Table);
    };
    // Never customised: nothing checked; confirming at once stores "-1".
    QVERIFY(Choose([](TCustomizeColumns *D) {
        for (Tk11CheckBox *C : D->Checks)
            QVERIFY(!C->Checked());
        D->btnOkClick();
    }));
    // "-1" records that the user confirmed with nothing chosen, which keeps this case apart from
    // the empty value of a table never customised.
    QCOMPARE(ReadIniValue(QStringLiteral("Shown Columns"), Key, QString()).toString(), QStringLiteral("-1"));
    // Two boxes stored in box order; reopened with exactly those checked.
    QVERIFY(Choose([](TCustomizeColumns *D) {
        for (Tk11CheckBox *C : D->Checks)
            C->SetChecked(C->property("FieldName") == QLatin1String("Age") || C->property("FieldName") == QLatin1String("Name"));
        D->btnOkClick();
    }));
    // The names are joined with a bar in the order of the boxes, Name before Age, and not in the
    // order they were asked for.
    QCOMPARE(ReadIniValue(QStringLiteral("Shown Columns"), Key, QString()).toString(), QStringLiteral("Name|Age"));
    QStringList Checked;
    QVERIFY(!Choose([&Checked](TCustomizeColumns *D) {
        for (Tk11CheckBox *C : D->Checks)
            if (C->Checked())
                Checked << C->property("FieldName").toString();
        D->reject();
    }));
    QCOMPARE(Checked, (QStringList{QStringLiteral("Name"), QStringLiteral("Age")}));
    // The form then builds controls and shows grid columns only for those.
    ClientSetup.ShowallTableField = false;
    QVERIFY(Open(FSchema));
    QCOMPARE(F->cbFieldName2->count(), 2);
    QVERIFY(!F->ScrollArea->findChild<QWidget *>(QStringLiteral("Born_Date")));
    int Visible = 0;
    for (int I = 0; I < F->dbgrd1->Columns().Count(); ++I)
        Visible += F->dbgrd1->Columns()[I]->Visible();
    QCOMPARE(Visible, 2);
    // The setting outlives the test and init does not reset it. Left off, the form would go on
    // following the stored columns in the tests after this one.
    ClientSetup.ShowallTableField = true;
    WriteIniValue(QStringLiteral("Shown Columns"), Key, QStringLiteral("*"));
}

void tst_GeneralTableForm::customizingAsksBeforeDroppingTheTyping()
{
    // The form closes after new columns are chosen, so the next opening shows
    // them; a record being typed is not dropped without the usual question.
    QVERIFY(Open(FSchema));
    F->show();
    TMsgRecorder Rec;
    F->AddClick();
    F->dbTable->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Half typed"));
    // Confirms the column dialog from within its event loop. The question about the unsaved record
    // comes after that, and Rec answers it with No.
    QTimer::singleShot(50, [] {
        if (auto *D = qobject_cast<TCustomizeColumns *>(QApplication::activeModalWidget()))
            D->btnOkClick();
    });
    Rec.Answers = {false};
    F->btnCustomizeClick();
    QCOMPARE(Rec.Count(), 1);
    // F would be null had the form been deleted, so this checks both that it still exists and that
    // it is still shown.
    QVERIFY(F && F->isVisible());
    QCOMPARE(F->dbTable->State(), dsInsert);
    QCOMPARE(F->dbTable->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Half typed"));
    WriteIniValue(QStringLiteral("Shown Columns"), QStringLiteral("CustomColumns1"), QStringLiteral("*"));
}

void tst_GeneralTableForm::columnChoicesLieInsideTheirBox_data() { buildsControlsInBothDirections_data(); }

void tst_GeneralTableForm::columnChoicesLieInsideTheirBox()
{
    QFETCH(bool, Rtl);
    QApplication::setLayoutDirection(Rtl ? Qt::RightToLeft : Qt::LeftToRight);
    TCustomizeColumns D(1, Table, nullptr);
    D.show();
    // The positions are final only once the window is on screen and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&D));
    QWidget *View = D.scrCustomColumn->viewport();
    QVERIFY(D.Checks.size() >= 9);
    for (Tk11CheckBox *C : D.Checks) {
        // Measured in the viewport of the scroll box, so a box partly cut off at a side shows as
        // an edge outside it.
        const QRect At(C->mapTo(View, QPoint(0, 0)), C->size());
        // Across: inside the box (a long list scrolls down, never sideways).
        QVERIFY2(At.left() >= 0 && At.right() <= View->rect().right(), qPrintable(C->property("FieldName").toString()));
        // Arabic boxes line up on the right, English ones on the left.
        QVERIFY(Rtl ? At.right() > View->width() / 2 : At.left() < View->width() / 2);
    }
}

void tst_GeneralTableForm::recordNumbersAreHandedOutOnce()
{
    // Two workstations asking at the same moment get different numbers.
    const quint16 Port = S.Server->TcpPort();
    // Port and password are read here and copied into the lambda, so the two threads do not touch
    // the shared server object.
    const QString Pass = S.Server->AdminPassword();
    auto Desk = [Port, Pass](QList<int> *Out) {
        // Each thread has a connection of its own, which makes it a separate workstation for the
        // server. If connecting or logging in fails, the list stays short and the size checks
        // below report it.
        TRawClient C;
        if (!C.Connect(Port))
            return;
        if (!C.Login(QStringLiteral("admin"), Pass))
            return;
        for (int I = 0; I < 25; ++I)
            *Out << C.Call(QStringLiteral("TMethodAdmin.Get_Next_ID"), {Table, QStringLiteral("AutoNo"), QString()})
                        .value(QLatin1String("result")).toInt();
    };
    QList<int> Na, Nb;
    std::thread Ta(Desk, &Na), Tb(Desk, &Nb);
    Ta.join();
    Tb.join();
    QCOMPARE(Na.size(), 25);
    QCOMPARE(Nb.size(), 25);
    const QList<int> Numbers = Na + Nb;
    // A set keeps equal numbers once: 50 numbers with one handed out twice would give 49 here.
    QCOMPARE(QSet<int>(Numbers.begin(), Numbers.end()).size(), Numbers.size());
    // An answer without a usable number is read as 0, so a refused or failed call shows up here.
    QVERIFY(!Numbers.contains(0));
    // A user without data rights takes no numbers, whatever its client sends.
    const int Group = S.AddRow(0, QStringLiteral("Readers"), QString(), 0, 0);
    QVERIFY(S.AddRow(Group, QStringLiteral("reader"), QStringLiteral("r1"), 0, 0));
    TRawClient R;
    QVERIFY(R.Connect(S.Server->TcpPort()));
    QVERIFY(R.Login(QStringLiteral("reader"), QStringLiteral("r1")));
    const QJsonObject Refused = R.Call(QStringLiteral("TMethodAdmin.Get_Next_ID"), {Table, QStringLiteral("AutoNo"), QString()});
    QVERIFY(Refused.value(QLatin1String("result")).toInt() == 0);
    // The UNIQUE index backs the numbers: a second row with a taken number is refused.
    const int Taken = MethodAdminClient->DLookup(Table, QStringLiteral("AutoNo"), QStringLiteral("AutoNo>0")).toInt();
    QVERIFY(Taken > 0);
    QVERIFY(!MethodAdminClient->Exec(UrlAndLetterEncode(QStringLiteral("INSERT INTO People (AutoNo, Name) VALUES (%1, 'dup no')").arg(Taken))));
    QVERIFY(MethodAdminClient->ErrorMessage().contains(QLatin1String("UNIQUE")));
    // A record sent without a number gets one from the server.
    QVERIFY(MethodAdminClient->Exec(UrlAndLetterEncode(QStringLiteral("INSERT INTO People (Name) VALUES ('no number')"))));
    const QString Sql = QStringLiteral("Select * from People where 1=2");
    TClientDataSet D;
    // A dataset used directly and not through the form, opened on no rows at all, so that the
    // insert carries no AutoNo and the server has to supply it.
    OpenProviderDataSet(&D, QStringLiteral("NoNumber"), Sql, QString(), true);
    D.Insert();
    D.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("server numbered"));
    D.Post();
    QVERIFY(ApplyProviderUpdates(&D, QStringLiteral("NoNumber"), false));
    QVERIFY(MethodAdminClient->DLookup(Table, QStringLiteral("AutoNo"), QStringLiteral("Name='server numbered'")).toInt() > 0);
}

void tst_GeneralTableForm::rightsAreCheckedHereAndOnTheServer()
{
    // A clerk who may only look: the form refuses at once, and the server
    // refuses what a client sends anyway.
    const int Group = S.AddRow(0, QStringLiteral("Lookers"), QString(), 0, 0);
    QVERIFY(S.AddRow(Group, QStringLiteral("looker"), QStringLiteral("l1"), 0, 0));
    // Changes the session the form uses to the clerk; init logs in as admin again before the next
    // test.
    QVERIFY(S.LoginAs(QStringLiteral("looker"), QStringLiteral("l1")));
    QVERIFY(Open(FSchema));
    TMsgRecorder Rec;
    QVERIFY_THROWS_EXCEPTION(EAbort, F->AddClick());
    QCOMPARE(Rec.LastText(), QStringLiteral("You don't have permision to act this task"));
    QVERIFY_THROWS_EXCEPTION(EAbort, F->EditClick());
    QCOMPARE(Rec.LastText(), QStringLiteral("You do not have permission to do this task"));
    // The refused edit must not leave the edit panel open, as the user could then type into a
    // record that cannot be saved.
    QVERIFY(F->pnlEdit->isHidden());
    const int Before = RowCount();
    TClientDataSet D;
    // Goes round the form's own check with a dataset used directly, to show that the server looks
    // at the user's rights itself.
    OpenProviderDataSet(&D, QStringLiteral("Sneak"), QStringLiteral("Select * from People where 1=2"), QString(), true);
    D.Insert();
    D.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("sneaked in"));
    D.Post();
    QVERIFY(!ApplyProviderUpdates(&D, QStringLiteral("Sneak"), false));
    QVERIFY(MethodAdminClient->ErrorMessage().contains(QLatin1String("premission")));
    QCOMPARE(RowCount(), Before);
    // 0 means no number was given out; valid numbers begin above it.
    QCOMPARE(MethodAdminClient->Get_Next_ID(Table, QStringLiteral("AutoNo"), QString()), 0);
}

void tst_GeneralTableForm::gridDeleteAndHistory()
{
    // No other record of this class has age 91, so the search below brings exactly this one.
    InsertRaw(QStringLiteral("Grid row"), 91);
    QVERIFY(Open(FSchema));
    TMsgRecorder Rec;
    // History on an empty grid does nothing.
    F->btnhistoryClick();
    QVERIFY(!QApplication::activeModalWidget());
    F->btnSearchClick();
    Pick(F->cbFieldName2, QStringLiteral("Age"));
    F->cmbOperator->setCurrentText(QStringLiteral("="));
    F->xSearchField->setText(QStringLiteral("91"));
    F->btn3Click();
    QCOMPARE(F->dbTable->RecordCount(), 1);
    const int No = F->dbTable->FieldByName(QStringLiteral("AutoNo"))->AsInteger();
    // History shows the record's log, named by the table.
    QString Seen;
    // Set before the click, because the history window blocks until it is closed. It notes the
    // class of the window and closes it; if no window opens, Seen stays empty and the comparison
    // fails.
    QTimer::singleShot(100, [&Seen] {
        if (QWidget *W = QApplication::activeModalWidget()) {
            Seen = W->metaObject()->className();
            W->close();
        }
    });
    F->btnhistoryClick();
    QCOMPARE(Seen, QStringLiteral("TUserLogHistory"));
    // Ctrl+Del in the grid asks, deletes on the server and logs it, as the button does.
    Rec.Answers = {true};
    // The key has to reach the grid and not a box on the form, where Ctrl+Del would delete text.
    F->dbgrd1->setFocus();
    QTest::keyClick(F->dbgrd1, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(RowCount(QStringLiteral("AutoNo=%1").arg(No)), 0);
    QCOMPARE(MethodAdminClient->DCount(QStringLiteral("secLog"), QStringLiteral("Op_Table=16 AND Auto_No=%1").arg(No)), 1);
    QCOMPARE(F->lblRecordCount->text(), QStringLiteral("#(0)"));
}

void tst_GeneralTableForm::twoFormsOnOneTableKeepTheirOwnSearch()
{
    TMsgRecorder Rec;
    auto Find = [](TGeneralTableForm *G, const QString &Value) {
        G->btnSearchClick();
        Pick(G->cbFieldName2, QStringLiteral("Name"));
        G->xSearchField->setText(Value);
        G->btn3Click();
        return G->dbTable->RecordCount();
    };
    // Both forms are open at once on the same table number. They are not held in F, so cleanup
    // does not close them and the test deletes them itself.
    QPointer<TGeneralTableForm> A = OpenGeneralTableForm(1, Table, QString(), QString());
    QPointer<TGeneralTableForm> B = OpenGeneralTableForm(1, Table, QString(), QString());
    QVERIFY(A && B);
    // The provider is where the server keeps a form's query. With one shared name, the search in B
    // would replace the one in A, and the reset of A would bring B's records.
    QVERIFY(A->ProviderName() != B->ProviderName());
    QVERIFY(A->TempFolder() != B->TempFolder());
    const int InA = Find(A, QStringLiteral("Martha"));
    const int InB = Find(B, QStringLiteral("Ma*"));
    QCOMPARE(InA, 1);
    QVERIFY(InB > 1);
    // Each reset runs its own form's search again.
    A->btn5Click();
    B->btn5Click();
    QCOMPARE(A->dbTable->RecordCount(), InA);
    QCOMPARE(B->dbTable->RecordCount(), InB);
    const QString FolderA = A->TempFolder();
    // Deleting a form has to remove its own temp folder and leave that of the other form alone.
    delete A.data();
    QVERIFY(!QDir(FolderA).exists());
    QVERIFY(QDir(B->TempFolder()).exists());
    delete B.data();
}

void tst_GeneralTableForm::valueListChoosesTheRecords()
{
    // Value list 7 with two entries. The field Dept refers to it by this number, and its entries
    // are what the side grid offers.
    QVERIFY(MethodAdminClient->Exec(UrlAndLetterEncode(QStringLiteral("INSERT INTO ValueLists (List_id, List_name) VALUES (7, 'Depts')"))));
    for (const char *Row : {"(7, 1, 'Sales')", "(7, 2, 'Store')"})
        QVERIFY(MethodAdminClient->Exec(
            UrlAndLetterEncode(QStringLiteral("INSERT INTO ValueListsD (List_id, Row_ID, Row_data) VALUES ") + QLatin1String(Row))));
    const QByteArray List = FieldList({{"AutoNo", 1}, {"Dept", 0, false, false, false, true, 7}, {"Worker", 0}});
    auto *Stream = new QBuffer;
    Stream->setData(List);
    Stream->open(QIODevice::ReadOnly);
    QVERIFY2(MethodAdminClient->CreateTableSchema(QStringLiteral("Staff"), Stream, nullptr, 0), qPrintable(MethodAdminClient->ErrorMessage()));
    for (const char *Row : {"(1, 'Sales', 'Amal')", "(2, 'Store', 'Badr')", "(3, 'Store', 'Huda')"})
        QVERIFY(MethodAdminClient->Exec(UrlAndLetterEncode(QStringLiteral("INSERT INTO Staff (AutoNo, Dept, Worker) VALUES ") + QLatin1String(Row))));
    const int Id = MethodAdminClient->DLookup(QStringLiteral("Table_List"), QStringLiteral("Table_id"), QStringLiteral("Table_Name='Staff'")).toInt();
    // The server has to have taken the parent field from the field list. Its name is what tells
    // the form to choose records by a value list.
    const QString Parent = MethodAdminClient->DLookup(QStringLiteral("Table_List"), QStringLiteral("ParentField"), QStringLiteral("Table_id=%1").arg(Id));
    QCOMPARE(Parent, QStringLiteral("Dept"));
    F = OpenGeneralTableForm(Id, QStringLiteral("Staff"), Parent, QString());
    QVERIFY(F);
    QVERIFY(F->G1->isVisible());
    QCOMPARE(F->ValueListId, 7);
    // The first entry, Sales, is current when the form opens, so only Amal is loaded. Moving on to
    // Store brings Badr and Huda, and the count reads #(2).
    QCOMPARE(F->DBG->RecordCount(), 2);
    QCOMPARE(F->dbTable->RecordCount(), 1);
    QCOMPARE(F->dbTable->FieldByName(QStringLiteral("Worker"))->AsString(), QStringLiteral("Amal"));
    F->DBG->Next();
    QCOMPARE(F->dbTable->RecordCount(), 2);
    QCOMPARE(F->lblRecordCount->text(), QStringLiteral("#(2)"));
}

void tst_GeneralTableForm::otherCalendarPanels()
{
    QVERIFY(Open(FSchema));
    TMsgRecorder Rec;
    F->AddClick();
    F->dbTable->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Dated"));
    F->dbTable->FieldByName(QStringLiteral("Born"))->SetAsDateTime(QDateTime(QDate(2024, 3, 11), QTime(0, 0)));
    QVERIFY(F->SaveClick());
    // Brings the labels beside the date boxes up to date with the record that was just saved.
    F->RefreshCalendarPanels();
    auto *Panel = F->ScrollArea->findChild<QLabel *>(QStringLiteral("Born_lbl2"));
    // The library's own Hijri conversion of the stored day.
    QCOMPARE(Panel->text(), DateIntToStr(ConvertDateInt(20240311)));
    QVERIFY(Panel->text().endsWith(QLatin1String("-09-1445")));
    // Typing a full date in the edit shows the other calendar at once.
    auto *Edit = F->ScrollArea->findChild<QLineEdit *>(QStringLiteral("Born_Date"));
    // Day comes first: the text means 5 January, in the sixth month of 1445. Read as 1 May it
    // would give another month, so this also checks the order of day and month.
    Edit->setText(QStringLiteral("05/01/2024"));
    QCOMPARE(Panel->text(), DateIntToStr(ConvertDateInt(20240105)));
    QVERIFY(Panel->text().endsWith(QLatin1String("-06-1445")));
    F->dbTable->Cancel();
}

void tst_GeneralTableForm::dateButtonsOpenTheFieldsCalendar()
{
    // Two date fields that differ in the prefix "A_", which decides the calendar their button
    // opens.
    const QByteArray List = FieldList({{"AutoNo", 1}, {"A_Day", 2}, {"Day", 2}});
    auto *Stream = new QBuffer;
    Stream->setData(List);
    Stream->open(QIODevice::ReadOnly);
    QVERIFY(MethodAdminClient->CreateTableSchema(QStringLiteral("Events"), Stream, nullptr, 0));
    const int Id = MethodAdminClient->DLookup(QStringLiteral("Table_List"), QStringLiteral("Table_id"), QStringLiteral("Table_Name='Events'")).toInt();
    F = OpenGeneralTableForm(Id, QStringLiteral("Events"), QString(), QString());
    QVERIFY(F);
    TMsgRecorder Rec;
    F->AddClick();
    for (const char *Field : {"A_Day", "Day"}) {
        const bool Arabic = Field[0] == 'A';
        // Starts with the opposite of the expected answer, so the comparison fails if the calendar
        // never opens.
        bool WasHijri = !Arabic;
        QTimer::singleShot(100, [&WasHijri] {
            if (auto *C = qobject_cast<TTFormCalendar *>(QApplication::activeModalWidget())) {
                WasHijri = C->IsHijri;
                C->accept();
            }
        });
        auto *Edit = F->ScrollArea->findChild<Tk11dbEditButton *>(QLatin1String(Field) + QStringLiteral("_Date"));
        QVERIFY(Edit);
        Edit->ButtonClick();
        QCOMPARE(WasHijri, Arabic);
        // An Arabic field stores the Hijri day's numbers, the other today.
        const QDate Stored = F->dbTable->FieldByName(QLatin1String(Field))->AsDate();
        // The Hijri year, month and day are stored as if they were an ordinary date. Read back as
        // a number, the stored date therefore equals today's date converted, and not today's.
        if (Arabic)
            QCOMPARE(DateToDateInt(Stored), ConvertDateInt(DateToDateInt(QDate::currentDate())));
        else
            QCOMPARE(Stored, QDate::currentDate());
    }
    F->dbTable->Cancel();
}

// Stored lists from an older table designer give the first and the ninth
// added field one id and one design order (17): such a list still shows
// every field, each with controls of its own.
void tst_GeneralTableForm::fieldsSharingAnIdAreAllShown()
{
    TTableDesign D;
    // The system's own rows come first, as in a list made by the designer, and the nine fields are
    // added behind them.
    D.Fields = TTableDesign::SystemRows();
    for (int I = 1; I <= 9; ++I) {
        TDesignField Fd;
        Fd.Name = QStringLiteral("Twin%1").arg(I);
        Fd.DataType = 0;
        // The first and the ninth field get 17; those between get I + 8, so the second has 10 and
        // the eighth 16.
        Fd.FieldId = Fd.DesignOrder = I == 1 || I == 9 ? 17 : I + 8;
        D.Fields << Fd;
    }
    const QByteArray List = D.PacketBytes();
    auto *Stream = new QBuffer;
    Stream->setData(List);
    Stream->open(QIODevice::ReadOnly);
    QVERIFY2(MethodAdminClient->CreateTableSchema(QStringLiteral("Twins"), Stream, nullptr, 0), qPrintable(MethodAdminClient->ErrorMessage()));
    const QString Schema = WriteSchemaFile(QStringLiteral("twins-schema.Xml"), List);
    FBoxes->Clear();
    F = OpenGeneralTableForm(2, QStringLiteral("Twins"), QString(), Schema);
    QVERIFY(F);
    // The doubled number is no reason to bother the user: the form opens without a message.
    QCOMPARE(FBoxes->Count(), 0);
    QList<QRect> Places;
    for (int I = 1; I <= 9; ++I) {
        const QString Name = QStringLiteral("Twin%1").arg(I);
        auto *M = F->ScrollArea->findChild<QWidget *>(Name + QStringLiteral("_Memo"));
        QVERIFY2(M && M->isVisible(), qPrintable(Name));
        // Two fields with one design order could be put on the same spot, where one would cover
        // the other; a box with the exact place of an earlier one fails here.
        QVERIFY2(!Places.contains(M->geometry()), qPrintable(Name));
        Places << M->geometry();
        // Exactly one entry, so neither twin is missing from the search fields and neither is
        // listed twice.
        QCOMPARE(F->cbFieldName2->findItems(Name, Qt::MatchExactly).size(), 1);
    }
}

void tst_GeneralTableForm::damagedFieldListStillGivesAForm()
{
    // Set up before the form opens, unlike in most tests, because the message about the missing
    // column is shown during opening.
    TMsgRecorder Rec;
    // A stored list that is no data packet: the table's own columns are used.
    const QString Bad = WriteSchemaFile(QStringLiteral("bad-schema.Xml"), "<DATAPACKET><broken");
    QVERIFY(!Bad.isEmpty());
    QVERIFY(Open(Bad));
    QVERIFY(F->dbTable->Active());
    QVERIFY(F->ScrollArea->findChild<QWidget *>(QStringLiteral("Age_text")));
    // Makes room for the second form, as Open puts its result into the same pointer.
    delete F.data();
    // A list naming a column the table no longer has: one clear message, the rest builds.
    const QString Stale = WriteSchemaFile(QStringLiteral("stale-schema.Xml"), FieldList({{"AutoNo", 1}, {"Gone", 0}, {"Name", 0, true, true}}));
    QVERIFY(!Stale.isEmpty());
    Rec.Clear();
    QVERIFY(Open(Stale));
    QCOMPARE(Rec.Count(), 1);
    QVERIFY(Rec.LastText().contains(QLatin1String("Gone")));
    QVERIFY(!F->ScrollArea->findChild<QWidget *>(QStringLiteral("Gone_Memo")));
    QVERIFY(F->ScrollArea->findChild<QWidget *>(QStringLiteral("Name_Memo")));
    // A date typed as 31/02/2024 is refused with a message; the record stays in edit.
    F->AddClick();
    F->dbTable->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Feb"));
    // The refusal arrives as an exception from SetText, so it is caught here and turned into a
    // flag that can be checked. The value is never posted.
    bool Refused = false;
    try {
        F->dbTable->FieldByName(QStringLiteral("Born"))->SetText(QStringLiteral("31/02/2024"));
    } catch (const std::exception &) {
        Refused = true;
    }
    QVERIFY(Refused);
    QCOMPARE(F->dbTable->State(), dsInsert);
    F->dbTable->Cancel();
}

void tst_GeneralTableForm::screenshots_data()
{
    QTest::addColumn<bool>("Rtl");
    QTest::newRow("en") << false;
    QTest::newRow("ar") << true;
}

void tst_GeneralTableForm::screenshots()
{
    QFETCH(bool, Rtl);
    QApplication::setLayoutDirection(Rtl ? Qt::RightToLeft : Qt::LeftToRight);
    QVERIFY(Open(FSchema));
    TMsgRecorder Rec;
    F->resize(1280, 760);
    F->btnSearchClick();
    F->btn3Click();
    // The search panel is hidden again so that the picture shows the records and the entry boxes.
    F->Pform1->hide();
    QVERIFY(F->isVisible());
    const QImage Shot = F->grab().toImage();
    // The two languages go to files of their own, so the second run does not overwrite the first.
    QVERIFY(Shot.save(Shots() + (Rtl ? QStringLiteral("data-entry-ar.png") : QStringLiteral("data-entry-en.png"))));
    QVERIFY(F->dbTable->RecordCount() > 0);
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(tst_GeneralTableForm)
#include "tst_GeneralTableForm.moc"
