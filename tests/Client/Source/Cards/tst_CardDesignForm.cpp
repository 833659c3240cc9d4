// The parametric card designer against a real halvero-server: designs
// generated (vertical and horizontal) and stored with their CRC, final edits
// made in the report designer and stored, copies from a design and from a
// file (and a file that is no report refused), the default switched on the
// server, the preview printed to PDF and read back, deletion, and a user
// without the design right refused by the server itself.
#include "Client/Source/Cards/Card_Design_Form.h"
#include "Client/Source/Cards/CardPrint.h"
#include "Client/Source/Core/SecurityTestSupport.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Choices.h"
#include "Library/K11/K11_Edits.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Base/Crc32.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Data/Field.h"
#include "Platform/Report/Designer/ReportDesigner.h"
#include "Platform/Report/QRcode.h"
#include "Platform/Report/Report.h"
#include "Platform/Report/ReportTestUtil.h"

#include "Support/FieldList.h"
#include <QBuffer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

// Drives one designer form at a time against one server and checks each action in the rows read
// back from that server, not in the form's own dataset. The slots share the server's data and run
// in the order declared: designs 1 to 3 come from generatesAndStoresBothLayouts, later slots add
// to them, and several find them by number. A slot added, moved or run alone therefore changes
// what the others meet. Messages and questions go to the recorder, which also gives the answers a
// slot has set beforehand.
class tst_CardDesignForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void entryNeedsTheDesignRight();
    void generatesAndStoresBothLayouts();
    void finalEditsAreStoredAndReloaded();
    void copiesFromADesignAndFromAFile();
    void defaultIsSwitchedOnTheServer();
    void previewPrintsTheRecord();
    void deletesADesign();
    void designListFollowsTheLanguage();
    void serverRefusesAUserWithoutTheRight();

private:
    // A plain copy of one row of Table_Reports, so it stays valid after the dataset it was read
    // from is closed.
    struct TRow {
        int RepId = 0;
        QString Name;
        QByteArray Report, Logo;
        int Crc = 0, Default = 0, PrintLogo = 0;
    };
    // The table's designs as the server holds them.
    QList<TRow> Stored(int TableId = 0);
    TCardDesignForm *NewForm();
    void Tick(QListWidget *L, const QStringList &Items);

    TSecurityServer FS;
    std::unique_ptr<TMsgRecorder> FMsgs;
    int FTableId = 0, FOtherId = 0;
    // A QPointer turns null when the form is destroyed, so the delete in NewForm and
    // cleanupTestCase also works when no form exists yet.
    QPointer<TCardDesignForm> F;
};

namespace {

// Returns the new table's id, looked up by name after the schema is created, or 0 when the server
// refuses it. Callers check for an id above 0.
int MakeTable(const QString &Name, const QList<TTestField> &Fields)
{
    auto *Schema = new QBuffer;
    Schema->setData(FieldListPacket(Fields));
    Schema->open(QIODevice::ReadOnly);
    if (!MethodAdminClient->CreateTableSchema(Name, Schema, nullptr, 0))
        return 0;
    return MethodAdminClient->DLookup("Table_List", "Table_id", QStringLiteral("Table_Name='%1'").arg(Name)).toInt();
}

QByteArray Png(const QColor &C, int W, int H) { return ReportTest::PngOf(C, W, H); }

// Collects the report's objects of type T. The match is by dynamic_cast, so classes derived from T
// are included too. The pointers still belong to the report: they must not outlive it, and the
// list has to be taken again after a delete or an undo.
template <class T>
QList<T *> All(TfrxReport &R)
{
    std::vector<TfrxComponent *> Objs;
    R.AllObjects(Objs);
    QList<T *> Out;
    for (TfrxComponent *O : Objs)
        if (auto *V = dynamic_cast<T *>(O))
            Out << V;
    return Out;
}

} // namespace

void tst_CardDesignForm::initTestCase()
{
    // The recorder is in place before the server starts, so a message from any later step is
    // recorded.
    FMsgs = std::make_unique<TMsgRecorder>();
    QVERIFY(FS.Start());
    FTableId = MakeTable("Staff", {{QStringLiteral("AutoNo"), 7, 250, false, true},
                                   {QStringLiteral("Name"), 0, 50},
                                   {QStringLiteral("Dept"), 0, 50},
                                   {QStringLiteral("PImage"), 6, 250, true}});
    QVERIFY2(FTableId > 0, qPrintable(MethodAdminClient->ErrorMessage()));
    FOtherId = MakeTable("Other", {{QStringLiteral("AutoNo"), 7, 250, false, true}, {QStringLiteral("Code"), 0, 20}});
    QVERIFY(FOtherId > 0);
    TClientDataSet D;
    OpenProviderDataSet(&D, "StaffEdit", "Select * from Staff", QString(), true);
    D.Append();
    D.FieldByName("AutoNo")->SetAsInteger(1);
    D.FieldByName("Name")->SetAsString("Ali");
    D.FieldByName("Dept")->SetAsString("Sales");
    // The photo is one solid green so that previewPrintsTheRecord can find it on the printed page
    // by colour alone.
    D.FieldByName("PImage")->SetAsBytes(Png(Qt::green, 20, 20));
    D.Post();
    QVERIFY2(ApplyProviderUpdates(&D, "StaffEdit", false), qPrintable(MethodAdminClient->ErrorMessage()));
    // A design of another table that is its default: no switch here touches it.
    TClientDataSet O;
    OpenProviderDataSet(&O, "OtherRep", QStringLiteral("Select * from Table_Reports where Table_id=%1").arg(FOtherId), QString(), true);
    O.Append();
    O.FieldByName("Table_id")->SetAsInteger(FOtherId);
    O.FieldByName("Rep_ID")->SetAsInteger(1);
    O.FieldByName("Report_Name")->SetAsString("Other card");
    // An empty report element is enough here, since the forms are set to Staff and this row serves
    // just to be compared in defaultIsSwitchedOnTheServer.
    O.FieldByName("Report")->SetAsBytes("<TfrxReport/>");
    O.FieldByName("ISDefualtRep")->SetAsInteger(1);
    O.Post();
    QVERIFY(ApplyProviderUpdates(&O, "OtherRep", false));
}

void tst_CardDesignForm::cleanupTestCase()
{
    // The last form goes while the server still runs; the other forms were deleted by the NewForm
    // call that followed them.
    delete F.data();
    FS.Stop();
}

// Opens a dataset of its own, so edits still waiting in the form do not show up here. Rows come in
// Rep_ID order, which is why callers take design 1 as index 0 and the newest design as the last. A
// TableId of 0 stands for the Staff table.
QList<tst_CardDesignForm::TRow> tst_CardDesignForm::Stored(int TableId)
{
    TClientDataSet D;
    OpenProviderDataSet(&D, "Check", QStringLiteral("Select * from Table_Reports where Table_id=%1 order by Rep_ID")
                                         .arg(TableId ? TableId : FTableId), QString(), true);
    QList<TRow> Out;
    for (D.First(); !D.Eof(); D.Next()) {
        TRow R;
        R.RepId = D.FieldByName("Rep_ID")->AsInteger();
        R.Name = D.FieldByName("Report_Name")->AsString();
        R.Report = D.FieldByName("Report")->AsBytes();
        R.Logo = D.FieldByName("Logo_Pict")->AsBytes();
        R.Crc = D.FieldByName("Report_CRC")->AsInteger();
        R.Default = D.FieldByName("ISDefualtRep")->AsInteger();
        R.PrintLogo = D.FieldByName("PrintLogo")->AsInteger();
        Out << R;
    }
    // Every call opens the same provider name, and one slot may call this many times, so the
    // provider is closed again each time.
    MethodAdminClient->CloseProvider("Check");
    return Out;
}

// Gives a slot a fresh form on Staff with nothing ticked over from the slot before. Messages are
// cleared before the form is built, so one raised while building or loading it is still there for
// the slot to see.
TCardDesignForm *tst_CardDesignForm::NewForm()
{
    delete F.data();
    FMsgs->Clear();
    F = new TCardDesignForm();
    // A hook that does nothing lets btnEditClick come back at once with no edits made; a slot that
    // wants edits puts its own in place.
    F->OnDesigner = [](TfrxReportDesigner &) {};
    F->SetTable(FTableId, "Staff");
    return F;
}

// Sets the whole list: items not named are unticked. A name the list does not hold is passed over
// without a word, so a misspelt column shows up later as a missing field.
void tst_CardDesignForm::Tick(QListWidget *L, const QStringList &Items)
{
    for (int I = 0; I < L->count(); ++I)
        L->item(I)->setCheckState(Items.contains(L->item(I)->text()) ? Qt::Checked : Qt::Unchecked);
}

void tst_CardDesignForm::entryNeedsTheDesignRight()
{
    // The right is a global, so it is put back before the first check: a failing QVERIFY leaves
    // the function at once, and the later slots would otherwise run without the right.
    const TzSecUserInfo Saved = CurrentUserInfo;
    CurrentUserInfo.Create_Edit_Report = false;
    FMsgs->Clear();
    bool Aborted = false;
    try {
        ShowCardDesignForm();
    } catch (const EAbort &) {
        Aborted = true;
    }
    CurrentUserInfo = Saved;
    QVERIFY(Aborted);
    QCOMPARE(FMsgs->LastText(), QStringLiteral("You have no premission to do this task"));
    QVERIFY(QApplication::topLevelWidgets().count() == 0 ||
            !std::any_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                         [](QWidget *W) { return qobject_cast<TCardDesignForm *>(W); }));
}

void tst_CardDesignForm::generatesAndStoresBothLayouts()
{
    NewForm();
    // The table's columns (its own and the system ones) and the front footer.
    const int Columns = F->Settings().Entries.size() - 2;
    // Settings().Entries holds the columns and the two footers, hence the 2 taken off; Staff alone
    // has four columns of its own.
    QVERIFY(Columns >= 4);
    // Each side's list shows all columns plus its own footer as the last item.
    QCOMPARE(F->cbOnePage->count(), Columns + 1);
    QCOMPARE(F->cbOnePage->item(F->cbOnePage->count() - 1)->text(), QStringLiteral("Footer_Page1"));
    QCOMPARE(F->cbTwoPage->item(F->cbTwoPage->count() - 1)->text(), QStringLiteral("Footer_Page2"));
    QVERIFY(!F->cbTwoPage->isEnabled());
    F->rbTwoPages->setChecked(true);
    QVERIFY(F->cbTwoPage->isEnabled());
    // A column goes on one side only.
    Tick(F->cbOnePage, {"Name", "Dept", "PImage"});
    Tick(F->cbTwoPage, {"Name", "AutoNo"});
    // Name is ticked for both sides, but the front already has it, so AutoNo alone is left for the
    // back.
    QCOMPARE(F->Settings().Back, QStringList{"AutoNo"});
    Tick(F->cbQrFields, {"Name"});

    // No design yet: Create makes the first, named after the table and its
    // number, and stores exactly the generated document with its CRC.
    F->btnCreateClick();
    QVERIFY2(FMsgs->Shown.isEmpty(), qPrintable(FMsgs->LastText()));
    QList<TRow> Rows = Stored();
    QCOMPARE(Rows.size(), 1);
    QCOMPARE(Rows[0].RepId, 1);
    QCOMPARE(Rows[0].Name, QStringLiteral("Staff_1.fr3"));
    TfrxReport Expected;
    BuildVerticalCardReport(Expected, F->Settings());
    // The same settings must give the same bytes each time. Anything that varies between two
    // builds, such as a time stamp in the document, would break this comparison and the stored
    // CRC's use with it.
    QCOMPARE(Rows[0].Report, Expected.SaveToBytes());
    // The column holds a signed 32-bit integer, so a CRC of 0x80000000 or more reads back
    // negative; the cast restores the unsigned value.
    QCOMPARE(quint32(Rows[0].Crc), Crc32Of(Rows[0].Report));
    QCOMPARE(int(Expected.ReportPages().size()), 2);
    QVERIFY(MethodAdminClient->DCount("secLog", "OP_Remarks='Create Report Name : Staff'") >= 1);
    // The file is named by the table id and the design number.
    const QString File = AppPath() + QStringLiteral("Reports/") + CardReportFileName(FTableId, 1);
    QCOMPARE(F->DesignFile(), File);
    QFile Disk(File);
    QVERIFY(Disk.open(QIODevice::ReadOnly));
    QCOMPARE(Disk.readAll(), Rows[0].Report);

    // A design that has a document is not overwritten: the horizontal list
    // becomes a design of its own.
    F->rbHorizontal->setChecked(true);
    F->btnCreateClick();
    Rows = Stored();
    QCOMPARE(Rows.size(), 2);
    QCOMPARE(Rows[1].Name, QStringLiteral("Staff_2.fr3"));
    TfrxReport List;
    List.LoadFromBytes(Rows[1].Report);
    auto Bands = List.ReportPages().front()->Bands();
    QCOMPARE(int(Bands.size()), 4);
    // The list takes every column, although just some are ticked at this point.
    QCOMPARE(Bands[1]->ObjectCount(), Columns + 2);  // the columns and the footers
    // The width is rounded first and multiplied afterwards. With 4 columns, 700 / 6 = 116.67
    // becomes 117, and the last object, index 5, starts at 585 rather than 583.3.
    const int W = qRound(700.0 / (Columns + 2));
    QCOMPARE(Bands[1]->Object(Columns + 1)->Left, double(W * (Columns + 1)));

    // An empty design added by hand receives the next vertical document and
    // keeps its name; a design name never becomes a file name.
    F->rbVertical->setChecked(true);
    F->btnAddReport->Click();
    F->dbReport->FieldByName("Report_Name")->SetAsString("../../Staff badge");
    // Post keeps the new row in the form's dataset alone; it reaches the server when Create gives
    // it a document.
    F->dbReport->Post();
    QCOMPARE(Stored().size(), 2);  // a design without a document waits
    F->btnCreateClick();
    Rows = Stored();
    QCOMPARE(Rows.size(), 3);
    QCOMPARE(Rows[2].Name, QStringLiteral("../../Staff badge"));
    QCOMPARE(F->DesignFile(), AppPath() + QStringLiteral("Reports/") + CardReportFileName(FTableId, 3));
    QVERIFY(!QFileInfo::exists(AppPath() + QStringLiteral("../Staff badge")));

    // A size that is no whole number of millimetres stops with a message.
    FMsgs->Clear();
    // The middle character is the letter O, not a zero, so the text looks like a number but does
    // not parse as one.
    F->XLabelWidth->setText("1O0");
    QVERIFY_THROWS_EXCEPTION(EAbort, F->btnCreateClick());
    QVERIFY(FMsgs->LastText().contains("whole millimetres"));
    QCOMPARE(Stored().size(), 3);
}

void tst_CardDesignForm::finalEditsAreStoredAndReloaded()
{
    // Works on design 1 as the first slot stored it: Name, Dept and PImage on the front and a QR
    // code of Name.
    NewForm();
    QVERIFY(F->dbReport->Locate("Rep_ID", 1));
    const TRow Before = Stored().value(0);
    // Edit without changing anything leaves the row as it was.
    F->btnEditClick();
    QCOMPARE(Stored().value(0).Report, Before.Report);

    // Filled inside the hook and read after it. Names and bounds are kept instead of object
    // pointers because the saved document is loaded into a new report, where the objects are found
    // again by name.
    QString MovedName, DeletedName, KeptName;
    QRectF MovedTo;
    // Runs inside btnEditClick in place of a user. A check that fails in here leaves just the
    // lambda, and the slot goes on after btnEditClick; MovedName is then still empty and is
    // checked below.
    F->OnDesigner = [&](TfrxReportDesigner &D) {
        TfrxReport &R = D.Document().Report();
        QList<TfrxMemoView *> Memos = All<TfrxMemoView>(R);
        // The value memo of Name: moved 10 units right with the mouse.
        TfrxMemoView *Value = nullptr;
        for (TfrxMemoView *M : Memos)
            if (M->DataField == QLatin1String("Name"))
                Value = M;
        QVERIFY(Value);
        // The mouse works in widget pixels and the report in its own units, so the distance is
        // scaled: at a zoom of 1.5, 10 units are a drag of 15 pixels.
        const double Z = D.Canvas()->Zoom();
        const QPoint From = D.Canvas()->ToWidget(TfrxDesignDocument::PageRect(Value).center()).toPoint();
        QTest::mousePress(D.Canvas(), Qt::LeftButton, {}, From);
        QTest::mouseMove(D.Canvas(), From + QPoint(int(10 * Z), 0));
        QTest::mouseRelease(D.Canvas(), Qt::LeftButton, {}, From + QPoint(int(10 * Z), 0));
        MovedName = Value->Name;
        MovedTo = Value->Bounds();
        // The caption of Dept gets a new text.
        for (TfrxMemoView *M : Memos)
            if (M->Text == QLatin1String("Dept")) {
                D.Select(M);
                D.edtText->setPlainText(QStringLiteral("Department"));
                QTest::mouseClick(D.btnApplyText, Qt::LeftButton);
            }
        // The QR code is deleted and taken back; the picture of PImage goes.
        D.Select(All<TfrxQRcode>(R).value(0));
        QTest::mouseClick(D.btnDelete, Qt::LeftButton);
        QCOMPARE(All<TfrxQRcode>(R).size(), 0);
        QTest::mouseClick(D.btnUndo, Qt::LeftButton);
        // The list is collected anew, as undo may bring the code back as another object.
        QCOMPARE(All<TfrxQRcode>(R).size(), 1);
        for (TfrxPictureView *P : All<TfrxPictureView>(R))
            if (P->Description == QLatin1String("PImage"))
                D.Select(P);
        // The name is read before the delete, while the selection still points to the picture.
        DeletedName = D.Selected()->Name;
        QTest::mouseClick(D.btnDelete, Qt::LeftButton);
        QTest::mouseClick(D.btnSave, Qt::LeftButton);
    };
    F->btnEditClick();
    QVERIFY2(FMsgs->Shown.isEmpty(), qPrintable(FMsgs->LastText()));
    const TRow After = Stored().value(0);
    QVERIFY(After.Report != Before.Report);
    QCOMPARE(quint32(After.Crc), Crc32Of(After.Report));
    TfrxReport Back;
    Back.LoadFromBytes(After.Report);
    QVERIFY(!MovedName.isEmpty());
    QCOMPARE(Back.FindObject(MovedName)->Bounds(), MovedTo);
    QCOMPARE(MovedTo.left(), 180.0 + 5 + 10);  // was beside its caption
    QVERIFY(!Back.FindObject(DeletedName));
    QCOMPARE(All<TfrxQRcode>(Back).size(), 1);
    QStringList Texts;
    for (TfrxMemoView *M : All<TfrxMemoView>(Back))
        Texts << M->Text;
    QVERIFY(Texts.contains(QStringLiteral("Department")));
    QVERIFY(!Texts.contains(QStringLiteral("Dept")));
    // Both visits to the designer are logged, the first one included although it changed nothing.
    QVERIFY(MethodAdminClient->DCount("secLog", "OP_Remarks='Edit Report Name : Staff'") >= 2);
}

void tst_CardDesignForm::copiesFromADesignAndFromAFile()
{
    NewForm();
    QVERIFY(F->dbReport->Locate("Rep_ID", 1));
    // A logo for the design: stored as PNG at most the card's width x 10.
    const QString Logo = FS.Tmp.filePath("logo.png");
    {
        QFile L(Logo);
        QVERIFY(L.open(QIODevice::WriteOnly));
        L.write(Png(Qt::red, 400, 100));
    }
    // This hook and ChooseReportFile stand in for the file dialogs. They hold references to locals
    // of this slot, so they must not be called after it ends; the next slot's NewForm drops them
    // along with the form.
    F->ChoosePictureFile = [&] { return Logo; };
    F->btnLogo->Click();
    QVERIFY(!Stored().value(0).Logo.isEmpty());
    // Read after the logo is stored, so the comparison with the copy covers the logo as well.
    const TRow Source = Stored().value(0);
    const int Count = Stored().size();

    F->CopyCurrentClick();
    QList<TRow> Rows = Stored();
    QCOMPARE(Rows.size(), Count + 1);
    const TRow Copy = Rows.last();
    QCOMPARE(Copy.Name, QStringLiteral("CopyOf ") + Source.Name);
    QCOMPARE(Copy.Report, Source.Report);
    QCOMPARE(Copy.Crc, Source.Crc);
    QCOMPARE(Copy.Logo, Source.Logo);
    QCOMPARE(Copy.PrintLogo, 1);

    // A report file from elsewhere: read by the engine, stored as it writes
    // it, without its script.
    TfrxReport Outside;
    // Needs HV_SOURCE_DIR to point to the source tree; without it the path does not lead to the
    // sample report and the slot stops here.
    QVERIFY(Outside.LoadFromFile(qEnvironmentVariable("HV_SOURCE_DIR") + "/Client/Resources/Reports/Employees_List.fr3"));
    Outside.ScriptText = QStringLiteral("begin ShowMessage('x'); end.");
    const QString Good = FS.Tmp.filePath("Staff list.fr3");
    QVERIFY(Outside.SaveToFile(Good));
    F->ChooseReportFile = [&] { return Good; };
    F->CopyFromFileClick();
    Rows = Stored();
    QCOMPARE(Rows.size(), Count + 2);
    QCOMPARE(Rows.last().Name, QStringLiteral("Staff list.fr3"));
    QCOMPARE(quint32(Rows.last().Crc), Crc32Of(Rows.last().Report));
    TfrxReport Imported;
    Imported.LoadFromBytes(Rows.last().Report);
    QVERIFY(Imported.ScriptText.isEmpty());
    QCOMPARE(Imported.ReportPages().size(), Outside.ReportPages().size());

    // Files that are no report document: a clear message, nothing stored.
    const struct {
        // Four ways to be no report: text that is not XML, XML with another root, a real report
        // cut after 300 bytes, and a report whose sole page holds data and cannot be printed.
        const char *Name;
        QByteArray Bytes;
    } Bad[] = {{"notes.fr3", "just some text"},
               {"other.fr3", "<?xml version=\"1.0\"?><Workbook><Sheet/></Workbook>"},
               {"cut.fr3", Outside.SaveToBytes().left(300)},
               {"nopage.fr3", "<?xml version=\"1.0\"?><TfrxReport><TfrxDataPage Name=\"Data\"/></TfrxReport>"}};
    for (const auto &B : Bad) {
        const QString Path = FS.Tmp.filePath(QLatin1String(B.Name));
        QFile W(Path);
        QVERIFY(W.open(QIODevice::WriteOnly));
        W.write(B.Bytes);
        W.close();
        F->ChooseReportFile = [&] { return Path; };
        FMsgs->Clear();
        QVERIFY_THROWS_EXCEPTION(EAbort, F->CopyFromFileClick());
        QVERIFY2(FMsgs->LastText().startsWith(QStringLiteral("The file %1 is not a report document").arg(B.Name)),
                 qPrintable(FMsgs->LastText()));
        // Checked after each file, so a row stored by mistake is pinned to the file that caused
        // it.
        QCOMPARE(Stored().size(), Count + 2);
    }
}

void tst_CardDesignForm::defaultIsSwitchedOnTheServer()
{
    NewForm();
    // Lists every design marked as default, not just the first, so a switch that sets the new mark
    // without clearing the old one gives two numbers and fails.
    auto Defaults = [this] {
        QList<int> D;
        for (const TRow &R : Stored())
            if (R.Default == 1)
                D << R.RepId;
        return D;
    };
    QVERIFY(F->dbReport->Locate("Rep_ID", 1));
    F->ckbDefault->Click();
    QCOMPARE(Defaults(), QList<int>{1});
    QVERIFY(F->ckbDefault->Checked());
    QVERIFY(F->dbReport->Locate("Rep_ID", 2));
    // Moving to another design must refresh the box, since the next click toggles from what it
    // shows.
    QVERIFY(!F->ckbDefault->Checked());
    F->ckbDefault->Click();
    QCOMPARE(Defaults(), QList<int>{2});
    // The switch must leave the user on the design it was made for.
    QCOMPARE(F->dbReport->FieldByName("Rep_ID")->AsInteger(), 2);
    // The other table's default stays; a design that does not exist is
    // refused and changes nothing.
    QCOMPARE(Stored(FOtherId).value(0).Default, 1);
    // Calls the server directly, as the form has no way to name design 99. The old default must
    // survive, so the number has to be checked before any mark is cleared.
    QVERIFY(!MethodAdminClient->SetDefaultCardDesign(qint16(FTableId), 99, true));
    QVERIFY(MethodAdminClient->ErrorMessage().contains("not found"));
    QCOMPARE(Defaults(), QList<int>{2});
    // A click on the current default takes the mark away and leaves the table with none.
    F->ckbDefault->Click();
    QVERIFY(Defaults().isEmpty());
    // The printing side now takes the first design.
    QVERIFY(F->dbReport->Locate("Rep_ID", 1));
    // Leaves design 1 as the default. serverRefusesAUserWithoutTheRight later tries to switch to
    // design 2, which would show as a change.
    F->ckbDefault->Click();
    QCOMPARE(Defaults(), QList<int>{1});
}

void tst_CardDesignForm::previewPrintsTheRecord()
{
    NewForm();
    // A fresh vertical card with the QR code of Name and the photo.
    Tick(F->cbOnePage, {"Name", "Dept", "PImage"});
    Tick(F->cbQrFields, {"Name", "Dept"});
    F->XQRseparator->setText("/");
    F->btnCreateClick();
    F->btnPreviewClick();
    TfrxReport *R = F->PreviewReport();
    QVERIFY(R);
    // Staff has one record and a new form starts with one side, so the preview is a single page.
    QCOMPARE(R->PreparedPageCount(), 1);
    QVERIFY(R->PreparedPage(0).Texts().contains(QStringLiteral("Ali")));
    const QString Pdf = FS.Tmp.filePath("preview.pdf");
    QVERIFY(R->ExportToPDF(Pdf));
    const QString Text = ReportTest::PdfText(Pdf);
    QVERIFY2(Text.contains("Ali") && Text.contains("Sales") && Text.contains("Name"), qPrintable(Text));
    const QSizeF Size = ReportTest::PdfPageSize(Pdf, 1);
    // The width is 100 mm, and PDF sizes are in points: 100 / 25.4 * 72 = 283.5, allowed to differ
    // by less than one point.
    QVERIFY(std::abs(Size.width() - 100 / 25.4 * 72) < 1);
    QTemporaryDir Dir;
    const QImage Page = ReportTest::PdfPageImage(Pdf, 1, 300, Dir.path());
    QVERIFY(!Page.isNull());
    // The code joins the ticked fields with the separator set above: Ali, a slash, Sales.
    QVERIFY(ReportTest::ZbarDecode(Page, Dir.path()).contains(QStringLiteral("QR-Code:Ali/Sales")));
    // The photo column prints the record's picture (green).
    bool Green = false;
    // Every fourth pixel each way is enough to hit a solid picture. The second test accepts greens
    // that drawing or scaling has shifted a little.
    for (int Y = 0; Y < Page.height() && !Green; Y += 4)
        for (int X = 0; X < Page.width() && !Green; X += 4)
            Green = Page.pixelColor(X, Y) == QColor(Qt::green) ||
                    (Page.pixelColor(X, Y).green() > 200 && Page.pixelColor(X, Y).red() < 60);
    QVERIFY(Green);
}

void tst_CardDesignForm::deletesADesign()
{
    NewForm();
    const int Count = Stored().size();
    // Takes the row count as the last design's number. That holds while the numbers run from 1
    // without a gap, so a slot that deletes an earlier design must not come before this one.
    QVERIFY(F->dbReport->Locate("Rep_ID", Count));
    const QString File = F->DesignFile();
    F->btnPreviewClick();  // writes the design file
    QVERIFY(QFileInfo::exists(File));
    // The answer No must leave the row alone; the same click with Yes then removes both the row
    // and its file.
    FMsgs->Answers = {false};
    F->btnDeleteClick();
    QCOMPARE(Stored().size(), Count);
    FMsgs->Answers = {true};
    F->btnDeleteClick();
    QCOMPARE(Stored().size(), Count - 1);
    QVERIFY(!QFileInfo::exists(File));
    QVERIFY(FMsgs->Shown.last().Text.startsWith(QStringLiteral("Report will be deleted ")));
}

void tst_CardDesignForm::designListFollowsTheLanguage()
{
    const QList<TRow> Rows = Stored();
    QVERIFY(!Rows.isEmpty());
    for (const bool Rtl : {false, true}) {
        // Set before NewForm, so the form is built under the direction being tested.
        QApplication::setLayoutDirection(Rtl ? Qt::RightToLeft : Qt::LeftToRight);
        NewForm();
        F->resize(1000, 700);
        F->show();
        QVERIFY(QTest::qWaitForWindowExposed(F));
        TsDBGridMod *G = F->GReports;
        QCOMPARE(G->Columns().Count(), 2);
        QCOMPARE(G->Columns()[1]->Title()->Caption(), Rtl ? QStringLiteral("اسم التقرير") : QStringLiteral("Report_Name"));
        QCOMPARE(G->model()->rowCount(), Rows.size());
        QVERIFY(F->dbReport->Locate("Rep_ID", Rows.last().RepId));
        // RecNo counts from 1 and model rows from 0, so record 1 is row 0.
        const QModelIndex Cell = G->model()->index(F->dbReport->RecNo() - 1, 1);
        QCOMPARE(Cell.data().toString(), Rows.last().Name);
        // The names are not typed over in the list.
        G->setCurrentIndex(Cell);
        // F2 and typing a character are the usual ways to start editing in an item view; neither
        // may open an editor or take the dataset out of browse state.
        QTest::keyClick(G, Qt::Key_F2);
        QTest::keyClick(G, Qt::Key_X);
        QVERIFY(!G->viewport()->findChild<QLineEdit *>());
        QCOMPARE(F->dbReport->State(), dsBrowse);
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

void tst_CardDesignForm::serverRefusesAUserWithoutTheRight()
{
    // A group and user with every data right but not card design.
    const int Group = TSecurityServer::AddRow(0, "Clerks", QString(), 0, 0x7F & ~(1 << 2));
    QVERIFY(Group > 0);
    // 0x7F & ~(1 << 2) is 0x7B: the seven low bits with bit 2 cleared. The check after the login
    // shows that this bit is the design right.
    const int User = TSecurityServer::AddRow(Group, "clerk", "Clerk-1", 0, 0x7F & ~(1 << 2));
    QVERIFY(User > 0);
    const QList<TRow> Before = Stored();
    QVERIFY(TSecurityServer::LoginAs("clerk", "Clerk-1"));
    QVERIFY(!CurrentUserInfo.Create_Edit_Report);
    // A client that lets the user through anyway meets the server's refusal.
    CurrentUserInfo.Create_Edit_Report = true;
    NewForm();
    Tick(F->cbOnePage, {"Name"});
    FMsgs->Clear();
    F->btnCreateClick();
    QCOMPARE(FMsgs->LastText(), QStringLiteral("CardDesignForm: You have no premission to do this task"));
    // The refused design must not stay behind as a pending change, or the next save from this form
    // would send it again.
    QCOMPARE(F->dbReport->ChangeCount(), 0);
    QVERIFY(!MethodAdminClient->SetDefaultCardDesign(qint16(FTableId), 2, true));
    // Back to the administrator before reading, so both lists are read with the same rights and
    // the comparison shows changes in the data alone.
    QVERIFY(FS.LoginAdmin());
    const QList<TRow> After = Stored();
    QCOMPARE(After.size(), Before.size());
    for (int I = 0; I < After.size(); ++I) {
        QCOMPARE(After[I].Report, Before[I].Report);
        QCOMPARE(After[I].Default, Before[I].Default);
    }
}

QTEST_MAIN(tst_CardDesignForm)
#include "tst_CardDesignForm.moc"
