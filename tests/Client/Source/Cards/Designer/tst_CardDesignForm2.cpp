// The card designer against a real halvero-server: a two-sided card with
// every kind of object designed through the form's buttons and menus, saved,
// loaded again and printed to PDF, where its codes are read back; unsaved
// changes, copies, pictures that cannot be stored, damaged and foreign
// documents, and a user without the design right.
#include "Library/PackMods/acDBGridMod.h"
#include "Client/Source/Cards/CardDocument.h"
#include "Client/Source/Cards/CardPrint.h"
#include "Client/Source/Cards/Designer/Card_Design_Form_2.h"
#include "Client/Source/Cards/ImagePanel.h"
#include "Client/Source/Cards/LabelPanel.h"
#include "../CardTestSupport.h"
#include "Client/Source/Core/SecurityTestSupport.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Edits.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/Crc32.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Data/Field.h"
#include "Platform/Report/Report.h"
#include "Platform/Report/ReportPreview.h"
#include "Platform/Report/ReportTestUtil.h"
#include "Support/FieldList.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTableWidget>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

namespace {

const QString DesignSql = QStringLiteral("Select * from [Table_Reports] where [Table_Reports].[Table_id]=%1");

void Click(Tk11BitBtn *B) { QTest::mouseClick(B, Qt::LeftButton); }

QString Describe(const TObject_Data &D)
{
    return QStringLiteral("%1|%2|%3|%4|%5,%6,%7,%8|fr%9/%10|%11%12%13%14|%15 %16 %17 %18 %19|al%20 dock%21|%22|rot%23")
        .arg(D.Kind.toLower(), D.DataFields, D.Caption, D.FrontSide ? "front" : "back")
        .arg(D.Left).arg(D.Top).arg(D.Width).arg(D.Height)
        .arg(D.FrameStyle).arg(D.FrameColor)
        .arg(D.Transparent).arg(D.Stretch).arg(D.Center).arg(D.KeepRatio)
        .arg(D.FontName).arg(D.FontSize).arg(D.FontColor).arg(D.FontStyle).arg(D.BackColor)
        .arg(D.Alignment).arg(D.Align)
        .arg(D.BarcodeType)
        .arg(D.Rotation);
}

QStringList Panels(const TCardDesignForm2 &F)
{
    QStringList L;
    for (const TObject_Data &D : F.DesignObjects())
        L << Describe(D);
    return L;
}

// A field dialog record of one type, as the dialog hands it back.
TObject_Data Field(const char *Type, const QString &Fields, bool Front, int L, int T, int W, int H)
{
    TObject_Data D;
    SetObjectDefaults(D, false);
    D.DataFields = Fields;
    D.FrontSide = Front;
    D.BackSide = !Front;
    D.Left = L;
    D.Top = T;
    D.Width = W;
    D.Height = H;
    const QString K = QString::fromLatin1(Type);
    D.IsText = K == "Text";
    D.IsTextOnly = K == "TextOnly";
    D.IsImage = K == "Image";
    D.IsFooter = K == "Footer";
    D.IsLogo = K == "Logo";
    D.IsQR = K == "QR";
    D.IsBarcode = K == "Barcode";
    D.IsBackground = K == "Background";
    return D;
}

QString PngFile(const QString &Path, const QColor &C)
{
    QFile F(Path);
    F.open(QIODevice::WriteOnly);
    F.write(ReportTest::PngOf(C, 40, 30));
    return Path;
}

} // namespace

class tst_CardDesignForm2 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void twoSidedCardWithEveryKindSavesLoadsAndPrints();
    void objectsAreEditedResizedAndRemovedOnBothSides();
    void designPropertiesFromTheList();
    void unsavedChangesAreNotThrownAway();
    void noSaveReplacesADesignNotShown();
    void loadedDesignShowsAsItPrints_data();
    void loadedDesignShowsAsItPrints();
    void workPanelsShowValuesAndCodesAsTheyPrint();
    void everyWayOfClosingAsksOnce_data();
    void everyWayOfClosingAsksOnce();
    void cancelBacksOutOfEveryWayIn_data();
    void cancelBacksOutOfEveryWayIn();
    void copyMakesOneCompleteRow();
    void picturesThatCannotBeStored();
    void damagedAndForeignDocuments();
    void userWithoutTheDesignRight();
    void keyboardReachesTheMainControls();
    void closedDesignerLeavesNothingInTemp();
    void placeholdersComeFromBesideTheProgram();
    void listTitlesKeepTheirWeight();

private:
    std::unique_ptr<TClientDataSet> Open(const QString &Provider, const QString &Sql);
    int AddDesignRow(int TableId, const QString &Name, const QByteArray &Doc = QByteArray(), bool BadCrc = false);
    QByteArray Column(int RepId, const QString &Name, int TableId = 0);
    std::unique_ptr<TCardDesignForm2> NewForm();
    // A text object added through the field button; true when the panels
    // then hold unsaved changes.
    bool AddUnsavedText(TCardDesignForm2 &F, const QString &Caption);
    int MakeTable(const QString &Name);

    TSecurityServer FS;
    std::unique_ptr<TMsgRecorder> FMsgs;
    int FTableId = 0, FOtherTableId = 0;
    QList<TObject_Data> FFields;  // what the field dialog hands back, in turn
};

std::unique_ptr<TClientDataSet> tst_CardDesignForm2::Open(const QString &Provider, const QString &Sql)
{
    auto D = std::make_unique<TClientDataSet>();
    OpenProviderDataSet(D.get(), Provider, Sql, QString(), true);
    return D;
}

int tst_CardDesignForm2::AddDesignRow(int TableId, const QString &Name, const QByteArray &Doc, bool BadCrc)
{
    auto D = Open("TestDesigns", DesignSql.arg(TableId));
    const int RepId = MethodAdminClient->Get_Next_ID("Table_Reports", "Rep_ID", QStringLiteral("Table_id=%1").arg(TableId));
    D->Append();
    D->FieldByName("Table_id")->SetAsInteger(TableId);
    D->FieldByName("Rep_ID")->SetAsInteger(RepId);
    D->FieldByName("Report_Name")->SetAsString(Name);
    D->FieldByName("frpwidth")->SetAsInteger(324);
    D->FieldByName("frpHieght")->SetAsInteger(205);
    D->FieldByName("bpwidth")->SetAsInteger(324);
    D->FieldByName("bpHieght")->SetAsInteger(205);
    D->FieldByName("Duplex_type")->SetAsInteger(1);
    D->FieldByName("QR_Separator")->SetAsString(";");
    if (!Doc.isEmpty()) {
        D->FieldByName("Report")->SetAsBytes(Doc);
        D->FieldByName("Report_CRC")->SetAsInteger(qint32(Crc32Of(Doc) ^ (BadCrc ? 1u : 0u)));
    }
    D->Post();
    return ApplyProviderUpdates(D.get(), "TestDesigns", false) ? RepId : 0;
}

QByteArray tst_CardDesignForm2::Column(int RepId, const QString &Name, int TableId)
{
    auto D = Open("TestDesigns", DesignSql.arg(TableId ? TableId : FTableId) + QStringLiteral(" and Rep_ID=%1").arg(RepId));
    if (!D->Active() || D->RecordCount() != 1)
        return "<no row>";
    TField *F = D->FieldByName(Name);
    return F->IsNull() ? QByteArray("<null>") : F->AsBytes();
}

int tst_CardDesignForm2::MakeTable(const QString &Name)
{
    const QByteArray Packet = FieldListPacket({{QStringLiteral("AutoNo"), 7, 250, false, true},
                                               {QStringLiteral("Name"), 0, 50},
                                               {QStringLiteral("Id"), 0, 20},
                                               {QStringLiteral("Photo"), 6},
                                               {QStringLiteral("Badge"), 6},
                                               {QStringLiteral("Exp_date"), 2},
                                               {QStringLiteral("Print_count"), 1}});
    auto *Schema = new QBuffer;
    Schema->setData(Packet);
    if (!MethodAdminClient->CreateTableSchema(Name, Schema, nullptr, 0))
        return 0;
    return MethodAdminClient->DLookup("Table_List", "Table_id", QStringLiteral("Table_Name='%1'").arg(Name)).toInt();
}

std::unique_ptr<TCardDesignForm2> tst_CardDesignForm2::NewForm()
{
    auto F = std::make_unique<TCardDesignForm2>();
    F->AskField = [this](const QString &Table, TObject_Data &D, bool) {
        if (Table != "Staff" || FFields.isEmpty())
            return false;
        D = FFields.takeFirst();
        return true;
    };
    F->AskDetails = [this](int TableId, const QString &, int &RepId) {
        if (RepId == 0)
            RepId = AddDesignRow(TableId, QStringLiteral("Design %1").arg(TableId));
        return RepId > 0;
    };
    F->PickTable = [this](int &Id, QString &Name, QString &Sql) {
        Id = FOtherTableId;
        Name = "Staff2";
        Sql.clear();
        return true;
    };
    F->SetTable(FTableId, "Staff", QString());
    F->OpenDesignList(QString());
    F->show();
    return F;
}

bool tst_CardDesignForm2::AddUnsavedText(TCardDesignForm2 &F, const QString &Caption)
{
    FFields = {Field("TextOnly", "", true, 10, 10, 100, 20)};
    FFields[0].Caption = Caption;
    Click(F.btnAddField);
    return F.Modified;
}

void tst_CardDesignForm2::initTestCase()
{
    FMsgs = std::make_unique<TMsgRecorder>();
    QVERIFY(FS.Start());
    FTableId = MakeTable("Staff");
    FOtherTableId = MakeTable("Staff2");
    QVERIFY(FTableId > 0 && FOtherTableId > 0);
    auto D = Open("StaffEdit", "Select * from Staff");
    D->Append();
    D->FieldByName("AutoNo")->SetAsInteger(1);
    D->FieldByName("Name")->SetAsString("Ali");
    D->FieldByName("Id")->SetAsString("7");
    D->FieldByName("Photo")->SetAsBytes(ReportTest::PngOf(Qt::red, 40, 50));
    D->Post();
    QVERIFY2(ApplyProviderUpdates(D.get(), "StaffEdit", false), qPrintable(MethodAdminClient->ErrorMessage()));
    // A clerk: may add and edit records, may not design cards.
    const int Group = TSecurityServer::AddRow(0, "Clerks", "", 0, 8 | 32 | 64);
    QVERIFY(Group > 0);
    QVERIFY(TSecurityServer::AddRow(Group, "clerk", "pw", 0, 8 | 32 | 64) > 0);
}

void tst_CardDesignForm2::cleanupTestCase() { FS.Stop(); }

void tst_CardDesignForm2::init()
{
    QVERIFY(FS.LoginAdmin());
    QVERIFY(MethodAdminClient->DeleteRecord("Table_Reports", "Rep_ID>0"));
    FFields.clear();
    FMsgs->Clear();
    FMsgs->Answers.clear();
    FMsgs->Choices.clear();
}

void tst_CardDesignForm2::cleanup() { QVERIFY(FS.LoginAdmin()); }

void tst_CardDesignForm2::twoSidedCardWithEveryKindSavesLoadsAndPrints()
{
    auto F = NewForm();
    Click(F->btnAddDesign);
    QCOMPARE(F->GDesigns->rowCount(), 1);
    const int RepId = F->CurrentRepId();
    const QString Logo = PngFile(FS.Tmp.filePath("logo.png"), Qt::blue);
    const QString Foot = PngFile(FS.Tmp.filePath("foot.png"), Qt::green);
    const QString Bg = PngFile(FS.Tmp.filePath("bg.png"), QColor(250, 250, 200));
    TObject_Data Name = Field("Text", "Name", true, 120, 20, 150, 22);
    Name.Caption = "Name: [full]";
    Name.FontStyle = 1;
    Name.FontColor = clMaroon;
    Name.FrameStyle = 0;
    TObject_Data Only = Field("TextOnly", "", true, 120, 80, 150, 20);
    Only.Caption = "Staff card";
    TObject_Data Photo = Field("Image", "Photo", true, 5, 60, 80, 100);
    TObject_Data LogoF = Field("Logo", "", true, 5, 5, 40, 40);
    LogoF.ImageFile = Logo;
    TObject_Data Footer = Field("Footer", "", true, 0, 185, 324, 20);
    Footer.ImageFile = Foot;
    TObject_Data Background = Field("Background", "", true, 0, 0, 324, 205);
    Background.ImageFile = Bg;
    Background.Align = 5;
    TObject_Data QR = Field("QR", "Name|Id", true, 190, 60, 120, 120);
    TObject_Data Bar = Field("Barcode", "Id", false, 20, 40, 280, 90);
    Bar.BarcodeType = "bcCode128B";
    TObject_Data Back = Field("Text", "Id", false, 20, 150, 150, 22);
    FFields = {Name, Only, Photo, LogoF, Footer, Background, QR};
    for (int I = 0; I < 7; ++I)
        Click(F->btnAddField);
    F->rbBack->setChecked(true);
    FFields = {Bar, Back};
    Click(F->btnAddField);
    Click(F->btnAddField);
    QVERIFY(FMsgs->Shown.isEmpty());
    // The label and its text are two panels; the background lies below all.
    QCOMPARE(F->SidePanels(true).size(), 8);
    QCOMPARE(F->SidePanels(false).size(), 2);
    auto *BgPanel = qobject_cast<TImagePanel *>(F->SidePanels(true).first());
    QVERIFY(BgPanel && BgPanel->IsBackground());
    QCOMPARE(BgPanel->geometry(), QRect(0, 0, 324, 205));
    // Moved with the mouse on the front side; the text sent below the photo.
    F->rbFront->setChecked(true);
    QWidget *Only1 = nullptr;
    for (QWidget *P : F->SidePanels(true))
        if (auto *T = qobject_cast<TLabelPanel *>(P); T && T->Identity.Caption == "Staff card")
            Only1 = T;
    QVERIFY(Only1);
    Drag(Only1, QPoint(5, 5), QPoint(25, 15));
    QCOMPARE(Only1->pos(), QPoint(140, 90));
    F->MenuPanel = Only1;
    F->actTextSendToBack->trigger();
    QCOMPARE(F->SidePanels(true).indexOf(Only1), 1);  // above the background only
    F->chkBackColor->setChecked(true);
    F->BackColorBox->SetColor(clYellow);
    QVERIFY(F->Modified);
    const QStringList Designed = Panels(*F);

    Click(F->btnSaveDesign);
    QCOMPARE(FMsgs->LastText(), QString("Card Design saved successfully."));
    QVERIFY(!F->Modified);
    QCOMPARE(Column(RepId, "Logo_Pict"), ReportTest::PngOf(Qt::blue, 40, 30));
    QVERIFY(Column(RepId, "Background") != "<null>");
    QCOMPARE(Column(RepId, "Background2"), QByteArray("<null>"));
    // Loaded again in this form and in a new one from the server: the same panels.
    Click(F->btnEditDesign);
    QCOMPARE(Panels(*F), Designed);
    QVERIFY(F->chkBackColor->isChecked());
    QCOMPARE(F->BackColorBox->Color(), clYellow);
    F.reset();
    F = NewForm();
    F->chkAutoEdit->setChecked(true);
    F->OpenDesignList(QString());
    QCOMPARE(Panels(*F), Designed);
    QCOMPARE(FMsgs->Count(), 1);

    // The preview shows the first record; printing reads the codes back.
    // Only the side chosen is shown.
    F->rbFront->setChecked(true);
    Click(F->btnPreview);
    QCOMPARE(F->frxPreview1->PageCount(), 1);
    QVERIFY(F->frxReport->PreparedPage(0).Texts().contains("Ali"));
    {
        // The whole card, scaled to the preview, on the smallest designer
        // too: nothing to scroll to.
        F->resize(F->minimumSize());
        QCoreApplication::processEvents();
        auto *Scroll = F->frxPreview1->findChild<QScrollArea *>();
        QVERIFY(!Scroll->horizontalScrollBar()->isVisible() && !Scroll->verticalScrollBar()->isVisible());
        const double Scale = F->frxPreview1->Zoom() * F->frxPreview1->logicalDpiX() / 96.0;
        QVERIFY(F->frxReport->PreparedPage(0).Width() * Scale <= Scroll->viewport()->width());
        QVERIFY(F->frxReport->PreparedPage(0).Height() * Scale <= Scroll->viewport()->height());
    }
    F->rbBack->setChecked(true);
    Click(F->btnPreview);
    QCOMPARE(F->frxPreview1->PageCount(), 1);
    QCOMPARE(F->frxReport->PreparedPage(0).Texts(), QStringList{"7"});
    auto Designs = Open("General_Table_FormRep", DesignSql.arg(FTableId));
    auto Rows = Open("GeneralTable", "Select * from Staff order by AutoNo");
    TCardPrintOptions O;
    O.TableId = FTableId;
    O.TableName = "Staff";
    O.PdfFile = FS.Tmp.filePath("designed.pdf");
    const TCardPrintResult R = PrintCards(*Designs, *Rows, {}, O);
    QVERIFY2(R.Error.isEmpty() && R.Skipped.isEmpty(), qPrintable(R.Error + R.Skipped.join(';')));
    QCOMPARE(ReportTest::PdfPageCount(O.PdfFile), 2);
    // The default side, 324 x 205 px, prints as the ID-1 card, 85.60 x
    // 53.98 mm, to a tenth of a millimetre.
    for (int Page = 1; Page <= 2; ++Page) {
        QCOMPARE(ReportTest::Id1PageFault(O.PdfFile, Page), QString());
    }
    const QString Dir = FS.Tmp.filePath("scan");
    QDir().mkpath(Dir);
    const QImage Front = ReportTest::PdfPageImage(O.PdfFile, 1, 300, Dir);
    QCOMPARE(ReportTest::ZbarDecode(Front, Dir), QStringList{"QR-Code:Ali;7"});
    const QImage BackPage = ReportTest::PdfPageImage(O.PdfFile, 2, 300, Dir);
    QCOMPARE(ReportTest::ZbarDecode(BackPage, Dir), QStringList{"CODE-128:7"});
    // The logo and the photo print where they were placed; the back is yellow.
    auto At = [](int X, int Y, int W, int H) {
        const double Px = 300.0 / 96.0;
        return QRect(int(X * Px), int(Y * Px), int(W * Px), int(H * Px));
    };
    QVERIFY(ReportTest::ColorShare(Front, At(10, 8, 30, 30), Qt::blue) > 0.9);
    QVERIFY(ReportTest::ColorShare(Front, At(10, 65, 70, 90), Qt::red) > 0.9);
    QVERIFY(ReportTest::ColorShare(BackPage, At(5, 5, 10, 10), Qt::yellow) > 0.9);
}

void tst_CardDesignForm2::objectsAreEditedResizedAndRemovedOnBothSides()
{
    AddDesignRow(FTableId, "Edited");
    auto F = NewForm();
    TObject_Data Name = Field("Text", "Name", true, 10, 10, 100, 20);
    TObject_Data Code = Field("QR", "Id", false, 50, 50, 80, 80);
    TObject_Data Other = Field("TextOnly", "", false, 150, 20, 100, 20);
    Other.Caption = "Back text";
    FFields = {Name, Code, Other};
    for (int I = 0; I < 3; ++I)
        Click(F->btnAddField);
    // A click on the back side's code, then the keys that resize: the code
    // keeps the size it prints at ("7": version 1, 3 px modules).
    F->rbBack->setChecked(true);
    QWidget *QR = F->SidePanels(false).first();
    QCOMPARE(QR->size(), QSize(87, 87));
    Drag(QR, QPoint(5, 5), QPoint(5, 5));
    QTest::keyClick(QR, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(QR, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QR->size(), QSize(87, 87));
    // Edited through its properties: a bigger font, and it keeps its place
    // below the code in the stacking order.
    F->MenuPanel = F->SidePanels(false).last();
    F->actTextSendToBack->trigger();
    TObject_Data Edited = Other;
    Edited.FontSize = 20;
    FFields = {Edited};
    F->MenuPanel = F->SidePanels(false).first();
    F->actTextProperties->trigger();
    QCOMPARE(F->SidePanels(false).size(), 2);
    auto *T = qobject_cast<TLabelPanel *>(F->SidePanels(false).first());
    QVERIFY(T);
    QCOMPARE(T->font().pointSize(), 20);
    // Removed from the front at once, without a question.
    F->MenuPanel = F->SidePanels(true).first();
    F->actTextDelete->trigger();
    QVERIFY(F->SidePanels(true).isEmpty());
    QVERIFY(FMsgs->Shown.isEmpty());
    const QStringList Designed = Panels(*F);
    Click(F->btnSaveDesign);
    Click(F->btnEditDesign);
    QCOMPARE(Panels(*F), Designed);
}

void tst_CardDesignForm2::designPropertiesFromTheList()
{
    // A design stored without its sides' sizes is saved once with the
    // panels' sizes before its properties open; after them the document
    // follows the new sizes.
    TfrxReport R;
    BuildCardReport(R, TCardSides(), {CardObject("Text", "Name", false, 1, 1, 50, 20)});
    const int RepId = AddDesignRow(FTableId, "No sizes", R.SaveToBytes());
    {
        auto D = Open("TestDesigns", DesignSql.arg(FTableId));
        D->Edit();
        D->FieldByName("frpwidth")->Clear();
        D->Post();
        QVERIFY(ApplyProviderUpdates(D.get(), "TestDesigns", false));
    }
    auto F = NewForm();
    QByteArray SeenSize;
    F->AskDetails = [&](int, const QString &, int &Id) {
        SeenSize = Column(Id, "frpwidth");
        auto D = Open("TestDesigns", DesignSql.arg(FTableId));
        D->Edit();
        D->FieldByName("frpwidth")->SetAsInteger(400);
        D->Post();
        return ApplyProviderUpdates(D.get(), "TestDesigns", false);
    };
    F->GDesignsDblClick();
    QCOMPARE(SeenSize, QByteArray("324"));
    QCOMPARE(F->FrontPanel->width(), 400);
    TfrxReport Saved;
    Saved.LoadFromBytes(Column(RepId, "Report"));
    QCOMPARE(Saved.ReportPages().front()->PaperWidth, 400 * CardMMPerPixel);
    QCOMPARE(FMsgs->LastText(), QString("Card Design saved successfully."));
}

void tst_CardDesignForm2::unsavedChangesAreNotThrownAway()
{
    const int First = AddDesignRow(FTableId, "First");
    AddDesignRow(FTableId, "Second");
    auto F = NewForm();
    F->chkAutoEdit->setChecked(true);
    QVERIFY(AddUnsavedText(*F, "kept"));
    // No: the change goes, the other design opens.
    FMsgs->Answers = {false};
    F->GDesigns->setCurrentCell(1, 0);
    QCOMPARE(FMsgs->Count(), 1);
    QCOMPARE(F->CurrentRepId(), First + 1);
    QCOMPARE(Column(First, "Report"), QByteArray("<null>"));
    // Yes: saved on its own design before the other one opens.
    F->GDesigns->setCurrentCell(0, 0);
    QVERIFY(AddUnsavedText(*F, "kept"));
    FMsgs->Answers = {true};
    F->GDesigns->setCurrentCell(1, 0);
    QCOMPARE(F->CurrentRepId(), First + 1);
    QVERIFY(Column(First, "Report").contains("kept"));
    F->GDesigns->setCurrentCell(0, 0);
    QCOMPARE(F->SidePanels(true).size(), 1);
    // Closing asks too; a No closes without saving.
    F->MenuPanel = F->SidePanels(true).first();
    F->actTextDelete->trigger();
    FMsgs->Clear();
    FMsgs->Answers = {false};
    F->close();
    QCOMPARE(FMsgs->Count(), 1);
    QVERIFY(!F->isVisible());
    QVERIFY(Column(First, "Report").contains("kept"));
    // Deleting asks; No keeps the design, Yes removes it from the server.
    F = NewForm();
    FMsgs->Answers = {false};
    Click(F->btnDeleteDesign);
    QCOMPARE(F->GDesigns->rowCount(), 2);
    FMsgs->Answers = {true};
    Click(F->btnDeleteDesign);
    QCOMPARE(F->GDesigns->rowCount(), 1);
    QCOMPARE(Column(First, "Report"), QByteArray("<no row>"));
}

// From the menu a click on a design only picks it; the work panels stay
// empty until it is shown. Saving them then over the stored design asks,
// naming it (No keeps it byte for byte), as does saving a shown design
// emptied on the panels; a shown design saves without a question.
void tst_CardDesignForm2::noSaveReplacesADesignNotShown()
{
    const int Rep = AddDesignRow(FTableId, "Badge");
    auto F = NewForm();
    F->chkAutoEdit->setChecked(true);
    QVERIFY(AddUnsavedText(*F, "kept"));
    Click(F->btnSaveDesign);
    const QByteArray Stored = Column(Rep, "Report");
    QVERIFY(Stored.contains("kept"));
    F.reset();

    const QString NotShown = QStringLiteral("The stored design \"Badge\" is not shown on the work panels; saving replaces it with what they show. Replace it?");
    const QString Emptied = QStringLiteral("Saving replaces the stored design \"Badge\" with an empty one. Replace it?");
    auto Said = [this] {
        QStringList T;
        for (const TMsgRequest &M : FMsgs->Shown)
            T << M.Text;
        return T;
    };
    F = NewForm();  // as from the menu: picking does not show
    QCOMPARE(F->CurrentRepId(), Rep);
    QVERIFY(F->SidePanels(true).isEmpty());
    F->chkFrontColor->setChecked(true);
    for (int Try = 0; Try < 2; ++Try) {
        FMsgs->Clear();
        FMsgs->Answers = {false};
        Click(F->btnSaveDesign);
        QCOMPARE(Said(), QStringList{NotShown});
        QCOMPARE(Column(Rep, "Report"), Stored);
    }
    // Shown (the colour left unsaved), it saves as it is, without a question.
    FMsgs->Answers = {false};
    Click(F->btnEditDesign);
    FMsgs->Clear();
    QCOMPARE(F->SidePanels(true).size(), 1);
    Click(F->btnSaveDesign);
    QCOMPARE(Said(), QStringList{QStringLiteral("Card Design saved successfully.")});
    QVERIFY(Column(Rep, "Report").contains("kept"));
    // Emptied on the panels: asked; Yes replaces it as the user chose.
    FMsgs->Clear();
    F->ClearDesigner();
    FMsgs->Answers = {false};
    Click(F->btnSaveDesign);
    QCOMPARE(Said(), QStringList{Emptied});
    QVERIFY(Column(Rep, "Report").contains("kept"));
    FMsgs->Clear();
    FMsgs->Answers = {true};
    Click(F->btnSaveDesign);
    QCOMPARE(Said(), (QStringList{Emptied, QStringLiteral("Card Design saved successfully.")}));
    QVERIFY(!Column(Rep, "Report").contains("kept"));
}

void tst_CardDesignForm2::loadedDesignShowsAsItPrints_data()
{
    QTest::addColumn<bool>("Arabic");
    QTest::newRow("English") << false;
    QTest::newRow("Arabic") << true;
}

namespace {

// The first and last columns of a text panel where its text is drawn.
QPair<int, int> InkColumns(QWidget *Panel)
{
    const QImage Img = Panel->grab().toImage();
    int First = -1, Last = -1;
    for (int X = 3; X < Img.width() - 3; ++X)
        for (int Y = 3; Y < Img.height() - 3; ++Y)
            if (qGray(Img.pixel(X, Y)) < 100) {
                if (First < 0)
                    First = X;
                Last = X;
                break;
            }
    return {First, Last};
}

} // namespace

// A stored design opened as the data-entry window's Design button opens it:
// its text panels keep the alignment they print with, in either language,
// and closing it untouched asks nothing.
void tst_CardDesignForm2::loadedDesignShowsAsItPrints()
{
    QFETCH(bool, Arabic);
    QGuiApplication::setLayoutDirection(Arabic ? Qt::RightToLeft : Qt::LeftToRight);
    auto Back = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
    TObject_Data Left = CardObject("Text", "Name", false, 10, 20, 250, 24), Right = CardObject("Text", "Id", false, 10, 60, 250, 24);
    Left.Alignment = 0;
    Right.Alignment = 1;
    Left.FrameStyle = Right.FrameStyle = 5;
    QVERIFY(StoreCardDesign(FTableId, 1, {Left, Right, CardObject("image", "Photo", false, 10, 100, 60, 80)}));
    const QByteArray Stored = Column(1, "Report");
    auto F = std::make_unique<TCardDesignForm2>();
    F->chkAutoEdit->setChecked(true);
    F->SetTable(FTableId, "Staff", QString());
    F->OpenDesignList(QString());
    F->show();
    QVERIFY(QTest::qWaitForWindowExposed(F.get()));
    QCoreApplication::processEvents();
    const QList<QWidget *> Panels = F->SidePanels(true);
    QCOMPARE(Panels.size(), 3);
    const auto [NameFirst, NameLast] = InkColumns(Panels[0]);
    const auto [IdFirst, IdLast] = InkColumns(Panels[1]);
    QVERIFY2(NameFirst >= 0 && NameFirst < 20 && NameLast < 150, qPrintable(QStringLiteral("[Name] at %1..%2").arg(NameFirst).arg(NameLast)));
    QVERIFY2(IdFirst > 100 && IdLast > 230, qPrintable(QStringLiteral("[Id] at %1..%2").arg(IdFirst).arg(IdLast)));
    FMsgs->Clear();
    Click(F->btnClose);
    QCoreApplication::processEvents();
    QVERIFY2(FMsgs->Count() == 0, qPrintable(FMsgs->Shown.value(0).Text));
    QVERIFY(!F->isVisible());
    QCOMPARE(Column(1, "Report"), Stored);
}

// The work panel shows the record's values in the card's font and size, so a
// box too small for its text is cut there as on the card; a QR code reads
// back from the work panel where and as large as it prints; a barcode takes
// its own length; one that cannot be whole on the card says so on its
// object; the record's photo shows placed as the card places it.
void tst_CardDesignForm2::workPanelsShowValuesAndCodesAsTheyPrint()
{
    TObject_Data Small = CardObject("Text", "Name", false, 10, 10, 200, 14);
    Small.FontSize = 14;
    Small.FontStyle = 1;  // bold
    Small.FrameStyle = 5;
    TObject_Data Roomy = Small;
    Roomy.Top = 40;
    Roomy.Height = 40;
    TObject_Data Bar = CardObject("Barcode", "Name", false, 10, 150, 40, 40);
    Bar.BarcodeType = "bcCode128B";
    // "Ali;7" five times: 29 characters, 374 px of Code 128 on a 324 px card.
    TObject_Data Long = CardObject("Barcode", "Name|Id|Name|Id|Name|Id|Name|Id|Name|Id", false, 10, 100, 40, 40);
    Long.BarcodeType = "bcCode128B";
    // The 40 x 50 px photo in an 80 x 60 box: stretched, its shape kept, centred.
    TObject_Data Photo = CardObject("image", "Photo", false, 120, 20, 80, 60);
    Photo.Stretch = Photo.KeepRatio = Photo.Center = true;
    QVERIFY(StoreCardDesign(FTableId, 1,
                            {Small, Roomy, CardObject("QRBarcode", "Name|Id", false, 250, 110, 70, 70), Bar, Long, Photo}));
    auto F = std::make_unique<TCardDesignForm2>();
    F->chkAutoEdit->setChecked(true);
    F->SetTable(FTableId, "Staff", QString());
    F->OpenDesignList(QString());
    F->show();
    QVERIFY(QTest::qWaitForWindowExposed(F.get()));
    QCoreApplication::processEvents();
    const QList<QWidget *> Panels = F->SidePanels(true);
    QCOMPARE(Panels.size(), 6);
    // "Ali", not "[Name]": the value is narrower than the bracketed name.
    const QImage Cut = Panels[0]->grab().toImage(), Whole = Panels[1]->grab().toImage();
    QFont Font(QStringLiteral("Tahoma"));
    Font.setPixelSize(qRound(14 * 96.0 / 72));
    Font.setBold(true);
    const auto [First, Last] = InkColumns(Panels[1]);
    QVERIFY2(First >= 0 && Last - First < QFontMetrics(Font).horizontalAdvance(QStringLiteral("[Name]")) * 3 / 4,
             qPrintable(QStringLiteral("%1..%2").arg(First).arg(Last)));
    // The same lines in both boxes; the 14 px box ends inside the letters.
    auto InkRows = [](const QImage &Img) {
        int Lowest = -1;
        for (int Y = 0; Y < Img.height(); ++Y)
            for (int X = 0; X < Img.width(); ++X)
                if (qGray(Img.pixel(X, Y)) < 160) {
                    Lowest = Y;
                    break;
                }
        return Lowest;
    };
    QCOMPARE(Cut.copy(1, 1, 198, 12), Whole.copy(1, 1, 198, 12));  // inside the guide line
    QVERIFY2(InkRows(Whole) >= 14 && InkRows(Whole) < 36, qPrintable(QString::number(InkRows(Whole))));
    QVERIFY2(InkRows(Cut) >= 12, qPrintable(QString::number(InkRows(Cut))));
    // The QR code of the record reads back from the work panel at its own
    // size (version 1, 3 px modules: 87 px), moved in from the card's right
    // edge as the card prints it.
    QCOMPARE(Panels[2]->geometry(), QRect(324 - 87, 110, 87, 87));
    QTemporaryDir Tmp;
    const QImage Code = Panels[2]->grab().toImage().scaled(348, 348, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QCOMPARE(ReportTest::ZbarDecode(Code, Tmp.path()), QStringList{QStringLiteral("QR-Code:Ali;7")});
    // "Ali" in Code 128 B takes 35 + 33 modules and its quiet zones, 1 px a
    // module, whatever its 40 px box; it reads back from the work panel.
    QCOMPARE(Panels[3]->geometry(), QRect(10, 150, 88, 40));
    const QImage Bars = Panels[3]->grab().toImage().scaled(88 * 4, 160, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QCOMPARE(ReportTest::ZbarDecode(Bars, Tmp.path()), QStringList{QStringLiteral("CODE-128:Ali")});
    // One that cannot be whole on the card says so, with a red outline.
    for (QWidget *P : {Panels[2], Panels[3]})
        QVERIFY2(!P->toolTip().contains(QStringLiteral("cannot be whole")), qPrintable(P->toolTip()));
    QVERIFY2(Panels[4]->toolTip().contains(QStringLiteral("The barcode of Name, Id, Name, Id, Name, Id, Name, Id, Name, Id "
                                                          "(29 characters) cannot be whole on the card: it needs 374 x 40 px")),
             qPrintable(Panels[4]->toolTip()));
    const QImage LongImg = Panels[4]->grab().toImage();
    QVERIFY(ReportTest::ColorShare(LongImg, QRect(0, 0, LongImg.width(), 3), Qt::red, 60) > 0.3);
    // The record's red photo: 48 x 60 in the middle of the 80 x 60 box, the
    // box's sides left free.
    const QImage PhotoImg = Panels[5]->grab().toImage();
    QCOMPARE(Panels[5]->size(), QSize(80, 60));
    QVERIFY(ReportTest::ColorShare(PhotoImg, QRect(18, 4, 44, 52), Qt::red, 30) > 0.95);
    QCOMPARE(ReportTest::ColorShare(PhotoImg, QRect(3, 4, 10, 52), Qt::red, 30), 0.0);
    QCOMPARE(ReportTest::ColorShare(PhotoImg, QRect(67, 4, 10, 52), Qt::red, 30), 0.0);
    // Showing the codes and the photo changed nothing of the design.
    QVERIFY(!F->Modified);
    F->close();
}

void tst_CardDesignForm2::everyWayOfClosingAsksOnce_data()
{
    QTest::addColumn<QString>("Way");
    QTest::newRow("Close button") << "button";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("title bar close box") << "box";
}

// However the user closes the designer with changes on its work panels, the
// save question comes exactly once; Yes stores them, No leaves the stored
// design as it was, and either way the window goes. Cancel keeps the window
// with its panels as they were, nothing stored.
void tst_CardDesignForm2::everyWayOfClosingAsksOnce()
{
    QFETCH(QString, Way);
    const int RepId = AddDesignRow(FTableId, "Closing");
    for (const TkMsgButton Choice : {mbNo, mbYes, mbCancel}) {
        const bool Save = Choice == mbYes;
        auto F = NewForm();
        F->chkAutoEdit->setChecked(true);
        F->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(F.get()));
        QVERIFY(AddUnsavedText(*F, Save ? "saved" : "dropped"));
        const QStringList Before = Panels(*F);
        const QByteArray Stored = Column(RepId, "Report");
        FMsgs->Clear();
        FMsgs->Answers = {Save};
        FMsgs->Choices = {Choice};
        if (Way == "button")
            Click(F->btnClose);
        else if (Way == "esc")
            QTest::keyClick(F->focusWidget() ? F->focusWidget() : F.get(), Qt::Key_Escape);
        else
            F->windowHandle()->close();
        QCoreApplication::processEvents();
        QCOMPARE(FMsgs->Count(), 1);
        QCOMPARE(F->isVisible(), Choice == mbCancel);
        if (Save)
            QVERIFY(Column(RepId, "Report").contains("saved"));
        else
            QCOMPARE(Column(RepId, "Report"), Stored);
        QVERIFY(!Column(RepId, "Report").contains("dropped"));
        if (Choice == mbCancel) {
            QVERIFY(F->Modified);
            QCOMPARE(Panels(*F), Before);
        }
    }
}

void tst_CardDesignForm2::cancelBacksOutOfEveryWayIn_data()
{
    QTest::addColumn<QString>("Way");
    for (const char *W : {"pick another design", "change table", "edit design", "add design", "copy design", "properties"})
        QTest::newRow(W) << QString::fromLatin1(W);
}

// Every step that would leave the panels' unsaved changes asks the one
// question; Cancel leaves the window, the design, its panels and the list's
// current row as they were, and nothing reaches the server.
void tst_CardDesignForm2::cancelBacksOutOfEveryWayIn()
{
    QFETCH(QString, Way);
    const int First = AddDesignRow(FTableId, "First");
    AddDesignRow(FTableId, "Second");
    auto F = NewForm();
    F->chkAutoEdit->setChecked(true);
    QVERIFY(AddUnsavedText(*F, "kept"));
    const QStringList Before = Panels(*F);
    bool Detailed = false;
    F->AskDetails = [&](int, const QString &, int &) { return Detailed = true; };
    FMsgs->Clear();
    FMsgs->Choices = {mbCancel};
    if (Way == "pick another design")
        F->GDesigns->setCurrentCell(1, 0);
    else if (Way == "change table")
        Click(F->btnTable);
    else if (Way == "edit design")
        Click(F->btnEditDesign);
    else if (Way == "add design")
        Click(F->btnAddDesign);
    else if (Way == "copy design")
        Click(F->btnCopyDesign);
    else
        F->GDesignsDblClick();
    QCOMPARE(FMsgs->Count(), 1);
    QVERIFY(FMsgs->Shown.first().WithCancel);
    QVERIFY(F->isVisible());
    QVERIFY(!Detailed);
    QCOMPARE(F->txtTable->text(), QString("Staff"));
    QCOMPARE(F->CurrentRepId(), First);
    QCOMPARE(F->GDesigns->currentRow(), 0);
    QCOMPARE(F->GDesigns->rowCount(), 2);
    QCOMPARE(Panels(*F), Before);
    QVERIFY(F->Modified);
    QCOMPARE(Column(First, "Report"), QByteArray("<null>"));
    QCOMPARE(Open("TestDesigns", DesignSql.arg(FOtherTableId))->RecordCount(), 0);
}

void tst_CardDesignForm2::copyMakesOneCompleteRow()
{
    TfrxReport R;
    BuildCardReport(R, TCardSides(), {CardObject("Text", "Name", false, 1, 1, 50, 20)});
    const int RepId = AddDesignRow(FTableId, "Badge", R.SaveToBytes());
    {
        auto D = Open("TestDesigns", DesignSql.arg(FTableId));
        D->Edit();
        D->FieldByName("Background2")->SetAsBytes(ReportTest::PngOf(Qt::green, 5, 5));
        D->FieldByName("Logo_Pict")->SetAsBytes(ReportTest::PngOf(Qt::blue, 5, 5));
        D->FieldByName("Paper_type2")->SetAsInteger(1);
        D->FieldByName("ISDefualtRep")->SetAsInteger(1);
        D->Post();
        QVERIFY(ApplyProviderUpdates(D.get(), "TestDesigns", false));
    }
    auto F = NewForm();
    Click(F->btnCopyDesign);
    QVERIFY2(FMsgs->Shown.isEmpty(), qPrintable(FMsgs->LastText()));
    QCOMPARE(F->DesignTableName, QString("Staff2"));
    QCOMPARE(MethodAdminClient->DCount("Table_Reports", QStringLiteral("Table_id=%1").arg(FOtherTableId)), 1);
    const int Copy = F->CurrentRepId();
    QCOMPARE(Column(Copy, "Report_Name", FOtherTableId), QByteArray("CopyOf Badge"));
    for (const char *C : {"Report", "Report_CRC", "Background2", "Logo_Pict", "Paper_type2", "frpwidth", "Duplex_type", "QR_Separator"})
        QCOMPARE(Column(Copy, C, FOtherTableId), Column(RepId, C));
    QCOMPARE(Column(Copy, "ISDefualtRep", FOtherTableId), QByteArray("0"));
    QCOMPARE(Column(Copy, "PrintLogo", FOtherTableId), QByteArray("1"));
}

void tst_CardDesignForm2::picturesThatCannotBeStored()
{
    const int RepId = AddDesignRow(FTableId, "Pictures");
    auto F = NewForm();
    QFile Text(FS.Tmp.filePath("not-a-picture.png"));
    QVERIFY(Text.open(QIODevice::WriteOnly));
    Text.write("plain text, no picture");
    Text.close();
    TObject_Data L = Field("Logo", "", true, 5, 5, 40, 40);
    L.ImageFile = Text.fileName();
    FFields = {L};
    Click(F->btnAddField);
    Click(F->btnSaveDesign);
    QVERIFY2(FMsgs->LastText().startsWith("The card design was not saved"), qPrintable(FMsgs->LastText()));
    QVERIFY(!FMsgs->LastText().contains("successfully"));
    QCOMPARE(Column(RepId, "Report"), QByteArray("<null>"));
    QVERIFY(F->Modified);

    // A stored logo that is no picture stays as it was when the design is saved again.
    TfrxReport R;
    BuildCardReport(R, TCardSides(), {CardObject("Logo", "logo", false, 5, 5, 40, 40)});
    const int Other = AddDesignRow(FTableId, "Odd logo", R.SaveToBytes());
    {
        auto D = Open("TestDesigns", DesignSql.arg(FTableId) + QStringLiteral(" and Rep_ID=%1").arg(Other));
        D->Edit();
        D->FieldByName("Logo_Pict")->SetAsBytes("GIF89a-but-broken");
        D->Post();
        QVERIFY(ApplyProviderUpdates(D.get(), "TestDesigns", false));
    }
    F = NewForm();
    FMsgs->Clear();
    F->GDesigns->setCurrentCell(1, 0);
    Click(F->btnEditDesign);
    QVERIFY2(FMsgs->LastText().contains("Logo"), qPrintable(FMsgs->LastText()));
    QCOMPARE(F->SidePanels(true).size(), 1);
    Click(F->btnSaveDesign);
    QCOMPARE(FMsgs->LastText(), QString("Card Design saved successfully."));
    QCOMPARE(Column(Other, "Logo_Pict"), QByteArray("GIF89a-but-broken"));
}

void tst_CardDesignForm2::damagedAndForeignDocuments()
{
    TfrxReport R;
    BuildCardReport(R, TCardSides(), {CardObject("Text", "Name", false, 1, 1, 50, 20)});
    AddDesignRow(FTableId, "Damaged", R.SaveToBytes(), true);
    AddDesignRow(FTableId, "Garbage", "<TfrxReport><TfrxReportPage");
    const QByteArray Foreign =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxDataPage Name=\"D\"/>"
        "<TfrxReportPage Name=\"P\" PaperWidth=\"113.6\" PaperHeight=\"56.8\" Orientation=\"poPortrait\">"
        "<TfrxMemoView Name=\"M\" Left=\"10\" Top=\"10\" Width=\"100\" Height=\"20\" Text=\"Hello\"/>"
        "<TfrxQRcode Name=\"Q\" Left=\"200\" Top=\"10\" Width=\"80\" Height=\"80\" Description=\"Name\"/>"
        "</TfrxReportPage></TfrxReport>";
    const int ForeignId = AddDesignRow(FTableId, "Foreign", Foreign);
    auto F = NewForm();
    Click(F->btnEditDesign);
    QVERIFY2(FMsgs->LastText().contains("damaged"), qPrintable(FMsgs->LastText()));
    QVERIFY(F->SidePanels(true).isEmpty());
    F->GDesigns->setCurrentCell(1, 0);
    Click(F->btnEditDesign);
    QVERIFY2(FMsgs->LastText().startsWith("The card design cannot be read"), qPrintable(FMsgs->LastText()));
    QVERIFY(F->SidePanels(true).isEmpty());
    F->GDesigns->setCurrentCell(2, 0);
    Click(F->btnEditDesign);
    QCOMPARE(F->SidePanels(true).size(), 2);
    QCOMPARE(F->FrontPanel->size(), QSize(400, 200));
    QCOMPARE(Column(ForeignId, "frpwidth"), QByteArray("400"));
    QCOMPARE(Column(ForeignId, "Paper_type"), QByteArray("1"));
    QCOMPARE(qobject_cast<TImagePanel *>(F->SidePanels(true)[1])->Identity.Kind, QString("QRBarcode"));
}

void tst_CardDesignForm2::userWithoutTheDesignRight()
{
    TfrxReport R;
    BuildCardReport(R, TCardSides(), {CardObject("Text", "Name", false, 1, 1, 50, 20)});
    const int RepId = AddDesignRow(FTableId, "Guarded", R.SaveToBytes());
    const QByteArray Before = Column(RepId, "Report");
    auto F = NewForm();
    QVERIFY(TSecurityServer::LoginAs("clerk", "pw"));
    QVERIFY(!CurrentUserInfo.Create_Edit_Report);
    // Every button asks for the right first.
    for (Tk11BitBtn *B : {F->btnAddDesign, F->btnEditDesign, F->btnCopyDesign, F->btnDeleteDesign, F->btnAddField,
                          F->btnSaveDesign, F->btnPreview}) {
        FMsgs->Clear();
        Click(B);
        QCOMPARE(FMsgs->LastText(), QString("You don't have permission to act this task."));
    }
    FMsgs->Clear();
    QVERIFY_THROWS_EXCEPTION(EAbort, ShowCardDesignForm2());
    QCOMPARE(FMsgs->LastText(), QString("You have no premission to do this task"));
    // A client that claims the right anyway is refused by the server.
    CurrentUserInfo.Create_Edit_Report = true;
    FMsgs->Clear();
    FFields = {Field("TextOnly", "", true, 10, 10, 100, 20)};
    FFields[0].Caption = "forged";
    Click(F->btnAddField);
    // Asked first, as the stored design is not shown; Yes goes to the server.
    FMsgs->Answers = {true};
    Click(F->btnSaveDesign);
    QCOMPARE(FMsgs->Count(), 2);
    QVERIFY2(FMsgs->LastText().startsWith("The card design was not saved"), qPrintable(FMsgs->LastText()));
    QVERIFY(F->Modified);
    QVERIFY(FS.LoginAdmin());
    QCOMPARE(Column(RepId, "Report"), Before);
}

// Tab from the first control the window gives the keyboard to reaches the
// table, the design list and every command button (a list that kept Tab
// for its cells would hold the keyboard for good).
void tst_CardDesignForm2::keyboardReachesTheMainControls()
{
    AddDesignRow(FTableId, "Keys");
    auto F = NewForm();
    F->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(F.get()));
    QVERIFY2(F->focusWidget(), "nothing has the keyboard when the designer opens");
    QStringList Reached;
    for (int I = 0; I < 60; ++I) {
        QWidget *W = QApplication::focusWidget();
        QVERIFY(W);
        if (!W->objectName().isEmpty())
            Reached << W->objectName();
        QTest::keyClick(W, Qt::Key_Tab);
    }
    for (const char *Name : {"btnTable", "GDesigns", "btnAddDesign", "btnEditDesign", "btnCopyDesign", "btnDeleteDesign",
                             "btnAddField", "btnSaveDesign", "btnPreview", "btnClearDesigner", "rbFront", "btnClose"})
        QVERIFY2(Reached.contains(QLatin1String(Name)), Name);
}

// The pictures of a loaded design are put into Temp for the work panels;
// once the designer is closed none of them stays there.
void tst_CardDesignForm2::closedDesignerLeavesNothingInTemp()
{
    TfrxReport R;
    BuildCardReport(R, TCardSides(), {CardObject("Logo", "logo", false, 5, 5, 40, 40)});
    const int RepId = AddDesignRow(FTableId, "Logo", R.SaveToBytes());
    {
        auto D = Open("TestDesigns", DesignSql.arg(FTableId) + QStringLiteral(" and Rep_ID=%1").arg(RepId));
        D->Edit();
        D->FieldByName("Logo_Pict")->SetAsBytes(ReportTest::PngOf(Qt::blue, 40, 40));
        D->Post();
        QVERIFY(ApplyProviderUpdates(D.get(), "TestDesigns", false));
    }
    const auto Files = [] { return QDir(TempPath()).entryList(QDir::Files); };
    const QStringList Before = Files();
    auto F = NewForm();
    Click(F->btnEditDesign);
    QCOMPARE(F->SidePanels(true).size(), 1);
    QVERIFY(Files().size() > Before.size()); // the logo waits in Temp while the design is open
    F->close();
    F.reset();
    QCOMPARE(Files(), Before);
}

void tst_CardDesignForm2::placeholdersComeFromBesideTheProgram()
{
    // The pictures objects show before they have their own, by kind.
    auto Shown = [this](const QString &Folder) {
        SetResourceFolder(Folder);
        auto F = NewForm();
        Click(F->btnAddDesign);
        // "Badge" holds no picture in the sample record.
        FFields = {Field("Image", "Badge", true, 5, 60, 80, 100), Field("QR", "Name|Id", true, 190, 60, 120, 120),
                   Field("Barcode", "Id", true, 20, 40, 280, 90)};
        for (int I = 0; I < 3; ++I)
            Click(F->btnAddField);
        QHash<QString, QImage> Pictures;
        for (QWidget *P : F->SidePanels(true))
            if (auto *I = qobject_cast<TImagePanel *>(P))
                Pictures.insert(I->Identity.Kind.toLower(), I->Picture());
        F->Modified = false;
        SetResourceFolder(QString());
        return Pictures;
    };
    // The files shipped beside the program.
    QHash<QString, QImage> P = Shown(qEnvironmentVariable("HV_BIN_DIR"));
    QCOMPARE(P.value("image").size(), QSize(64, 64));
    QCOMPARE(P.value("qrbarcode").size(), QSize(100, 100));
    QCOMPARE(P.value("barcode").size(), QSize(190, 80));
    // An installation that replaced one, damaged one and lost one: the
    // replacement shows, the other two are drawn.
    QTemporaryDir Install;
    QImage Own(30, 30, QImage::Format_RGB32);
    Own.fill(Qt::magenta);
    QVERIFY(Own.save(Install.filePath("QRbarcode.bmp"), "BMP"));
    QFile Damaged(Install.filePath("Empty.bmp"));
    QVERIFY(Damaged.open(QIODevice::WriteOnly) && Damaged.write("BM this is no picture") > 0);
    Damaged.close();
    P = Shown(Install.path());
    QCOMPARE(P.value("qrbarcode").size(), QSize(30, 30));
    QCOMPARE(P.value("qrbarcode").pixelColor(15, 15), QColor(Qt::magenta));
    QCOMPARE(P.value("image").size(), QSize(40, 40));
    QCOMPARE(P.value("barcode").size(), QSize(95, 40));
}

// The design list's titles are drawn the same before a table is chosen and
// with a design chosen in it.
void tst_CardDesignForm2::listTitlesKeepTheirWeight()
{
    AddDesignRow(FTableId, QStringLiteral("Looks"));
    auto F = std::make_unique<TCardDesignForm2>();
    F->show();
    QVERIFY(QTest::qWaitForWindowExposed(F.get()));
    QHeaderView *Titles = F->GDesigns->horizontalHeader();
    const QImage Before = Titles->grab().toImage();
    F->SetTable(FTableId, "Staff", QString());
    F->OpenDesignList(QString());
    QVERIFY(F->GDesigns->rowCount() > 0);
    QVERIFY(!F->GDesigns->selectedItems().isEmpty());
    QCOMPARE(Titles->grab().toImage(), Before);
}

QTEST_MAIN(tst_CardDesignForm2)
#include "tst_CardDesignForm2.moc"
