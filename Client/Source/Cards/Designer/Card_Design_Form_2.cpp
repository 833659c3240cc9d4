/*
 * Lets the user pick a table, choose one of its designs, arrange that design's objects on a front
 * and a back work panel, and store them as a report document in Table_Reports. SetTable and
 * OpenDesignList read the rows; SelectDesign moves dbReports to one and AfterScroll empties the
 * panels. LoadDesign or LoadForeignDesign turns the document into panel objects through
 * ApplyContent, and SaveDesign goes the other way. The current row of dbReports is the design
 * being worked on, so ChangesKept must be asked before that row moves. FFilling and FClearing keep
 * the program's own changes from setting Modified.
 */
#include "Client/Source/Cards/Designer/Card_Design_Form_2.h"
#include "Platform/Imaging/PictureCodec.h"

#include "Client/Source/Cards/CardDocument.h"
#include "Client/Source/Cards/CardPrint.h"
#include "Client/Source/Cards/Designer/AskForField.h"
#include "Client/Source/Cards/Designer/CardDesignReader.h"
#include "Client/Source/Cards/Designer/CardDetails.h"
#include "Client/Source/Cards/Designer/ScreenRuler.h"
#include "Client/Source/Cards/ImagePanel.h"
#include "Client/Source/Cards/LabelPanel.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/FormParts.h"
#include "Client/Source/Core/MainCommands.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/SelectTable.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Core/StyleForm.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_BiStrings.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Edits.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_Labels.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Base/Crc32.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/Field.h"
#include "Platform/Report/Report.h"
#include "Platform/Report/ReportDBDataset.h"
#include "Platform/Report/ReportPreview.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

namespace {

const QString ListProvider = QStringLiteral("Card_Design_Form_2Rep");
const QString PreviewProvider = QStringLiteral("GeneralTable");
// The side's size before a design gives one (screen pixels).
constexpr int DefaultSideWidth = 324, DefaultSideHeight = 205;
// Rulers beside each work panel, wide enough for their labels.
constexpr int TopRulerHeight = 36, LeftRulerWidth = 46, RulerGap = 5;

// The row's pictures: what the designer calls them, and their columns.
struct TDesignPicture {
    // Name is compared without regard to case in ExtractDesignPicture; Column is the field of the
    // design row that holds the picture.
    const char *Name;
    const char *Column;
};
// SaveDesign pairs these entries by position with its list of files (logo, front footer, back
// footer, front background, back background), so the order here and there must change together.
const TDesignPicture DesignPictures[] = {{"Logo", "Logo_Pict"},
                                         {"Footer_Page1", "Footer_Page1"},
                                         {"Footer_Page2", "Footer_Page2"},
                                         {"Background1", "Background"},
                                         {"Background2", "Background2"}};

// Dropping ] from the name keeps it from ending the brackets early: A]B becomes [AB].
QString Quoted(const QString &Name) { return u'[' + QString(Name).remove(u']') + u']'; }

// A missing column and a NULL both read as 0, which the callers take as not set. FindField is used
// because it returns null for a missing column.
int FieldInt(TDataSet &D, const char *Name)
{
    TField *F = D.FindField(QLatin1String(Name));
    return F && !F->IsNull() ? F->AsInteger() : 0;
}

} // namespace

// ---------------------------------------------------------------- form

TCardDesignForm2::TCardDesignForm2(QWidget *Owner) : TFormComponent_Fitting(Owner)
{
    setObjectName(QStringLiteral("CardDesignForm2"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(BiText(QStringLiteral("تصميم الكارت"), QStringLiteral("Card Design")));
    Fx = new Tk11Form(this);
    Fx->SetOptions(FoAutoCenter | FoSavePosition);
    Fx->Set_Caption_a(QStringLiteral("تصميم الكارت"));
    Fx->Set_Caption_e(QStringLiteral("Card Design"));
    Fx->BeforeOpen = [this](QObject *, bool &) { GuardSlot([this] { StyleForm(this, false); }); };
    // The numbers are what Msg is called with. Texts 13 and 14 take the design's name at %1.
    TkBiStrings &T = Fx->BiStrings();
    T.Add(1, QStringLiteral("اسم الجدول فارغ"), QStringLiteral("Table name is Empty"));
    T.Add(2, QStringLiteral("ليس لديك الصلاحية لعمل هذه الوظيفة"), QStringLiteral("You don't have permission to act this task."));
    T.Add(3, QStringLiteral("يجب انشاء التصميم اولا"), QStringLiteral("You must Create design first"));
    T.Add(4, QStringLiteral("سيتم حذف التقرير"), QStringLiteral("Report will be deleted "));
    T.Add(5, QStringLiteral("سيتم مسح التصميم الحالى"), QStringLiteral("Current designer will be cleared "));
    T.Add(6, QStringLiteral("تم حفظ تصمبم الكارت بنجاح"), QStringLiteral("Card Design saved successfully."));
    T.Add(7, QStringLiteral("تصميم فارغ"), QStringLiteral("Empty Design"));
    T.Add(8, QStringLiteral("التصميم الحالى به تغييرات لم تحفظ. هل تريد حفظها اولا؟"),
          QStringLiteral("The design on the work panels has changes that are not saved. Save them first?"));
    T.Add(9, QStringLiteral("لم يحفظ تصميم الكارت: "), QStringLiteral("The card design was not saved: "));
    T.Add(10, QStringLiteral("لا يمكن قراءة تصميم الكارت: "), QStringLiteral("The card design cannot be read: "));
    T.Add(11, QStringLiteral("تصميم الكارت تالف: لا يطابق رقم التحقق المخزن"),
          QStringLiteral("The card design is damaged: its document does not match its check sum"));
    T.Add(12, QStringLiteral("ملاحظات عند قراءة التصميم:"), QStringLiteral("While reading the design:"));
    T.Add(13, QStringLiteral("التصميم المحفوظ \"%1\" غير معروض على لوحة العمل، والحفظ سيستبدله بما هو معروض. هل تريد استبداله؟"),
          QStringLiteral("The stored design \"%1\" is not shown on the work panels; saving replaces it with what they show. Replace it?"));
    T.Add(14, QStringLiteral("الحفظ سيستبدل التصميم المحفوظ \"%1\" بتصميم فارغ. هل تريد استبداله؟"),
          QStringLiteral("Saving replaces the stored design \"%1\" with an empty one. Replace it?"));

    dbReports = new TClientDataSet(this);
    dbReports->setObjectName(QStringLiteral("dbReports"));
    dbPreview = new TClientDataSet(this);
    dbPreview->setObjectName(QStringLiteral("dbPreview"));
    dbSample = new TClientDataSet(this);
    dbSample->setObjectName(QStringLiteral("dbSample"));
    frxReport = new TfrxReport;

    // The dialogs are reached through these three members, so the button handlers depend only on
    // their results: true for OK, with the reference parameters filled.
    AskField = [this](const QString &Table, TObject_Data &D, bool Edit) {
        return Edit ? EditField(Table, D, this) : AddField(Table, D, this);
    };
    AskDetails = [this](int TableId, const QString &Table, int &RepId) { return ShowCardDetails(TableId, Table, RepId, this); };
    PickTable = [](int &TableId, QString &Table, QString &CustomSQL) {
        QString Schema, Lists, Parent;
        const bool Ok = SelectTable(TableId, Table, CustomSQL, Schema, Lists, Parent, false);
        if (!Schema.isEmpty())
            QFile::remove(Schema);
        return Ok;
    };
    BuildForm();
    Fx->Loaded();
}

TCardDesignForm2::~TCardDesignForm2()
{
    // Whatever was changed here, the windows that show cards read it again.
    NoteCardDesignsChanged();
    // Set before anything is taken apart, so events still arriving at eventFilter neither mark the
    // design changed nor refit a code.
    FClearing = true;
    // The preview is a child of the form and outlives the report, so it is parted from it before
    // the delete.
    frxReport->SetPreview(nullptr);
    delete frxReport;
    for (const QString &F : FTempPictures)
        QFile::remove(F);
}

QString TCardDesignForm2::Msg(int Id) const { return Fx->GetBiText(Id); }

// CheckRight, CheckTable and CheckDesign do not return when they fail: ShowErrorAbort shows the
// message and throws. A handler that calls them first may take what they checked as given.
void TCardDesignForm2::CheckRight() const
{
    if (!CurrentUserInfo.Create_Edit_Report)
        ShowErrorAbort(Msg(2));
}

void TCardDesignForm2::CheckDesign() const
{
    CheckTable();
    CheckRight();
    if (!dbReports->Active() || dbReports->IsEmpty())
        ShowErrorAbort(Msg(3));
}

void TCardDesignForm2::CheckTable() const
{
    if (DesignTableName.trimmed().isEmpty())
        ShowErrorAbort(Msg(1));
}

namespace {

Tk11BitBtn *Button(QWidget *Parent, const char *Name, const QString &Arabic, const QString &English)
{
    Tk11BitBtn *B = NewDialogButton(Parent, Name, QRect(), Arabic, English);
    B->setFixedHeight(30);
    B->setMinimumWidth(90);
    return B;
}

Tk11Label *Header(QWidget *Parent, const char *Name, const QString &Arabic, const QString &English)
{
    auto *L = new Tk11Label(Parent);
    L->setObjectName(QLatin1String(Name));
    L->Set_Caption_a(Arabic);
    L->Set_Caption_e(English);
    L->setFixedHeight(22);
    QFont F = L->font();
    F.setBold(true);
    L->setFont(F);
    return L;
}

} // namespace

// Makes one side's area: heading, background colour row and a scroll area with the work panel
// beside its rulers. Called once for each side from BuildForm; the last step stores the widgets in
// that side's members.
QWidget *TCardDesignForm2::BuildSide(bool Front)
{
    auto *Area = new QWidget(this);
    Area->setObjectName(Front ? QStringLiteral("FrontArea") : QStringLiteral("BackArea"));
    auto *L = new QVBoxLayout(Area);
    L->setContentsMargins(0, 0, 0, 0);
    L->addWidget(Header(Area, Front ? "lblFront" : "lblBack", Front ? QStringLiteral("الوجه الأمامي") : QStringLiteral("الوجه الخلفي"),
                        Front ? QStringLiteral("Front side") : QStringLiteral("Back Side")));
    auto *ColorRow = new QHBoxLayout;
    auto *Check = new QCheckBox(BiText(QStringLiteral("لون الخلفية"), QStringLiteral("Background Color")), Area);
    Check->setObjectName(Front ? QStringLiteral("chkFrontColor") : QStringLiteral("chkBackColor"));
    auto *Box = new TCardColorBox(Area);
    Box->setObjectName(Front ? QStringLiteral("FrontColorBox") : QStringLiteral("BackColorBox"));
    Box->setToolTip(QStringLiteral("Background color : لون الخلفية"));
    Box->setEnabled(false);
    ColorRow->addWidget(Check);
    ColorRow->addWidget(Box);
    ColorRow->addStretch(1);
    L->addLayout(ColorRow);
    auto *Scroll = new QScrollArea(Area);
    Scroll->setObjectName(Front ? QStringLiteral("FrontScroll") : QStringLiteral("BackScroll"));
    Scroll->setWidgetResizable(false);
    Scroll->setBackgroundRole(QPalette::Dark);
    auto *Content = new QWidget;
    // Kept left to right in an Arabic window too, since LayRulers counts x from the left edge for
    // the panel and its rulers.
    Content->setLayoutDirection(Qt::LeftToRight);
    Content->setProperty("tkFlipChildren", false);
    auto *Work = new TCardWorkPanel(Content);
    Work->setObjectName(Front ? QStringLiteral("FrontPanel") : QStringLiteral("BackPanel"));
    auto *Top = new TScreenRulerMainForm(Content);
    auto *Left = new TScreenRulerMainForm(Content);
    Top->setObjectName(Front ? QStringLiteral("FrontTopRuler") : QStringLiteral("BackTopRuler"));
    Left->setObjectName(Front ? QStringLiteral("FrontLeftRuler") : QStringLiteral("BackLeftRuler"));
    Top->SetUnit(2);
    Top->SetTickers(4);
    Left->SetUnit(2);
    Left->SetTickers(2);
    Scroll->setWidget(Content);
    L->addWidget(Scroll, 1);
    Work->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Work, &QWidget::customContextMenuRequested, this, [this, Work](const QPoint &P) { WorkMenu->popup(Work->mapToGlobal(P)); });
    connect(Work, &TCardWorkPanel::Resized, this, [this, Front] { LayRulers(Front); });
    connect(Check, &QCheckBox::toggled, this, Guarded([this, Front](bool) { SideColorChanged(Front); }));
    Box->OnChange = [this, Front] { GuardSlot([&] { SideColorChanged(Front); }); };
    // The handlers connected above find the widgets through these members, so nothing may resize a
    // panel or change a colour before they are set. SizeWorkPanels therefore runs after both sides
    // are built.
    if (Front) {
        FrontScroll = Scroll;
        FrontPanel = Work;
        FrontTopRuler = Top;
        FrontLeftRuler = Left;
        chkFrontColor = Check;
        FrontColorBox = Box;
    } else {
        BackScroll = Scroll;
        BackPanel = Work;
        BackTopRuler = Top;
        BackLeftRuler = Left;
        chkBackColor = Check;
        BackColorBox = Box;
    }
    return Area;
}

// Builds the whole window and then connects it. The buttons, the side selector and the design list
// are connected near the end, after their starting states are set, so choosing the front side here
// runs no handler on a half-built form.
void TCardDesignForm2::BuildForm()
{
    resize(1180, 640);
    setMinimumSize(1000, 560);
    auto *Main = new QHBoxLayout(this);
    Main->setContentsMargins(6, 6, 6, 6);

    // The table, its designs and the preview.
    auto *LeftCol = new QVBoxLayout;
    auto *TableRow = new QHBoxLayout;
    lblTable = Header(this, "lblTable", QStringLiteral("اختيار جدول"), QStringLiteral("Table Select"));
    txtTable = new Tk11Edit(this);
    txtTable->setObjectName(QStringLiteral("txtTable"));
    txtTable->SetReadonly(true);
    btnTable = Button(this, "btnTable", QStringLiteral("..."), QStringLiteral("..."));
    btnTable->setMinimumWidth(30);
    btnTable->setFixedWidth(34);
    TableRow->addWidget(lblTable);
    TableRow->addWidget(txtTable, 1);
    TableRow->addWidget(btnTable);
    LeftCol->addLayout(TableRow);
    chkAutoEdit = new QCheckBox(BiText(QStringLiteral("عرض التصميم تلقائى"), QStringLiteral("Automatic Edit design")), this);
    chkAutoEdit->setObjectName(QStringLiteral("chkAutoEdit"));
    // Hidden and used as a switch: ShowCardDesignForm2ForTable ticks it, and AfterScroll reads it
    // to load a selected design at once.
    chkAutoEdit->hide();
    GDesigns = new TsGridTableMod(this);
    GDesigns->setObjectName(QStringLiteral("GDesigns"));
    GDesigns->setColumnCount(2);
    GDesigns->setHorizontalHeaderLabels({QStringLiteral("#"), BiText(QStringLiteral("اسم التصميم"), QStringLiteral("Design  Name"))});
    GDesigns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GDesigns->setSelectionBehavior(QAbstractItemView::SelectRows);
    GDesigns->setSelectionMode(QAbstractItemView::SingleSelection);
    // Whole rows are chosen, so Tab has no cell to go to: it goes on to the buttons.
    GDesigns->setTabKeyNavigation(false);
    GDesigns->verticalHeader()->hide();
    GDesigns->setColumnWidth(0, 44);
    GDesigns->horizontalHeader()->setStretchLastSection(true);
    // The titles keep one weight: a chosen row does not make them bold.
    GDesigns->horizontalHeader()->setHighlightSections(false);
    LeftCol->addWidget(GDesigns, 1);
    auto *DesignButtons = new QGridLayout;
    btnAddDesign = Button(this, "btnAddDesign", QStringLiteral(" اضافة تصميم"), QStringLiteral("Add design"));
    btnEditDesign = Button(this, "btnEditDesign", QStringLiteral("عرض التصميم "), QStringLiteral("Edit design"));
    btnCopyDesign = Button(this, "btnCopyDesign", QStringLiteral("نسخ التصميم"), QStringLiteral("Copy design"));
    btnDeleteDesign = Button(this, "btnDeleteDesign", QStringLiteral("حذف التصميم"), QStringLiteral("Delete design"));
    DesignButtons->addWidget(btnAddDesign, 0, 0);
    DesignButtons->addWidget(btnEditDesign, 0, 1);
    DesignButtons->addWidget(btnCopyDesign, 1, 0);
    DesignButtons->addWidget(btnDeleteDesign, 1, 1);
    LeftCol->addLayout(DesignButtons);
    LeftCol->addWidget(Header(this, "lblPreview", QStringLiteral("المعاينة"), QStringLiteral("Preview")));
    frxPreview1 = new TfrxPreview(this);
    frxPreview1->setObjectName(QStringLiteral("frxPreview1"));
    frxPreview1->setMinimumHeight(200);
    frxPreview1->ZoomToWholePage();
    LeftCol->addWidget(frxPreview1, 1);
    auto *LeftBox = new QWidget(this);
    LeftBox->setLayout(LeftCol);
    LeftBox->setFixedWidth(330);
    LeftCol->setContentsMargins(0, 0, 0, 0);
    Main->addWidget(LeftBox);

    // The work bar, the side selector and the two sides.
    auto *RightCol = new QVBoxLayout;
    auto *Bar = new QHBoxLayout;
    btnAddField = Button(this, "btnAddField", QStringLiteral("اضافة  حقل "), QStringLiteral("Add Field"));
    btnSaveDesign = Button(this, "btnSaveDesign", QStringLiteral("حفظ التصميم"), QStringLiteral("Save Design"));
    btnPreview = Button(this, "btnPreview", QStringLiteral("معاينة"), QStringLiteral("Preview"));
    btnClearDesigner = Button(this, "btnClearDesigner", QStringLiteral("مسح  التصميم الحالي"), QStringLiteral("Clear designer"));
    btnClearDesigner->setMinimumWidth(130);
    for (Tk11BitBtn *B : {btnAddField, btnSaveDesign, btnPreview, btnClearDesigner})
        Bar->addWidget(B);
    Bar->addStretch(1);
    rbFront = new QRadioButton(BiText(QStringLiteral("وجه امامي"), QStringLiteral("Front side")), this);
    rbFront->setObjectName(QStringLiteral("rbFront"));
    rbBack = new QRadioButton(BiText(QStringLiteral("الصفحة الخلفية"), QStringLiteral("Back side")), this);
    rbBack->setObjectName(QStringLiteral("rbBack"));
    rbFront->setChecked(true);
    Bar->addWidget(rbFront);
    Bar->addWidget(rbBack);
    RightCol->addLayout(Bar);
    FrontArea = BuildSide(true);
    BackArea = BuildSide(false);
    RightCol->addWidget(FrontArea, 1);
    RightCol->addWidget(BackArea, 1);
    BackArea->hide();
    auto *Bottom = new QHBoxLayout;
    Bottom->addStretch(1);
    btnClose = Button(this, "btnClose", QStringLiteral("إغلاق"), QStringLiteral("Close"));
    Bottom->addWidget(btnClose);
    RightCol->addLayout(Bottom);
    Main->addLayout(RightCol, 1);

    // Menus of the objects and of the work panels.
    PictureMenu = new QMenu(this);
    PictureMenu->setObjectName(QStringLiteral("PictureMenu"));
    TextMenu = new QMenu(this);
    TextMenu->setObjectName(QStringLiteral("TextMenu"));
    // Adds one menu entry bound to a member function. MenuPanel is read when the entry is chosen,
    // so the same two menus serve all objects.
    auto Item = [this](QMenu *M, const char *Name, const QString &Arabic, const QString &English, void (TCardDesignForm2::*Act)(QWidget *)) {
        QAction *A = M->addAction(BiText(Arabic, English));
        A->setObjectName(QLatin1String(Name));
        connect(A, &QAction::triggered, this, Guarded([this, Act](bool) { (this->*Act)(MenuPanel); }));
        return A;
    };
    actProperties = Item(PictureMenu, "actProperties", QStringLiteral("خصائص"), QStringLiteral("Properities"), &TCardDesignForm2::ObjectProperties);
    actDelete = Item(PictureMenu, "actDelete", QStringLiteral("حذف"), QStringLiteral("Delete"), &TCardDesignForm2::ObjectDelete);
    actBringToFront = Item(PictureMenu, "actBringToFront", QStringLiteral("احضار الى الامام"), QStringLiteral("Bring to Front"),
                           &TCardDesignForm2::ObjectBringToFront);
    actSendToBack = Item(PictureMenu, "actSendToBack", QStringLiteral("ارسال الى الخلف"), QStringLiteral("Send to Back"),
                         &TCardDesignForm2::ObjectSendToBack);
    actTextProperties = Item(TextMenu, "actTextProperties", QStringLiteral("خصائص"), QStringLiteral("Properities"), &TCardDesignForm2::ObjectProperties);
    actTextDelete = Item(TextMenu, "actTextDelete", QStringLiteral("حذف"), QStringLiteral("Delete"), &TCardDesignForm2::ObjectDelete);
    actTextBringToFront = Item(TextMenu, "actTextBringToFront", QStringLiteral("احضار الى الامام"), QStringLiteral("Bring to Front"),
                               &TCardDesignForm2::ObjectBringToFront);
    actTextSendToBack = Item(TextMenu, "actTextSendToBack", QStringLiteral("ارسال الى الخلف"), QStringLiteral("Send to Back"),
                             &TCardDesignForm2::ObjectSendToBack);
    WorkMenu = new QMenu(this);
    WorkMenu->setObjectName(QStringLiteral("WorkMenu"));
    actShowRuler = WorkMenu->addAction(BiText(QStringLiteral("اظهار المسطرة"), QStringLiteral("Show Ruler")));
    actHideRuler = WorkMenu->addAction(BiText(QStringLiteral("اخفاء المسطرة"), QStringLiteral("Hide Ruler")));
    auto Rulers = [this](bool Show) {
        for (QWidget *R : {static_cast<QWidget *>(FrontTopRuler), static_cast<QWidget *>(FrontLeftRuler),
                           static_cast<QWidget *>(BackTopRuler), static_cast<QWidget *>(BackLeftRuler)})
            R->setVisible(Show);
    };
    connect(actShowRuler, &QAction::triggered, this, [Rulers] { Rulers(true); });
    connect(actHideRuler, &QAction::triggered, this, [Rulers] { Rulers(false); });

    connect(btnTable, &Tk11BitBtn::OnClick, this, Guarded([this] { btnTableClick(); }));
    connect(btnAddDesign, &Tk11BitBtn::OnClick, this, Guarded([this] { btnAddDesignClick(); }));
    connect(btnEditDesign, &Tk11BitBtn::OnClick, this, Guarded([this] { btnEditDesignClick(); }));
    connect(btnCopyDesign, &Tk11BitBtn::OnClick, this, Guarded([this] { btnCopyDesignClick(); }));
    connect(btnDeleteDesign, &Tk11BitBtn::OnClick, this, Guarded([this] { btnDeleteDesignClick(); }));
    connect(btnClose, &Tk11BitBtn::OnClick, this, Guarded([this] { btnCloseClick(); }));
    connect(btnAddField, &Tk11BitBtn::OnClick, this, Guarded([this] { btnAddFieldClick(); }));
    connect(btnSaveDesign, &Tk11BitBtn::OnClick, this, Guarded([this] { btnSaveDesignClick(); }));
    connect(btnPreview, &Tk11BitBtn::OnClick, this, Guarded([this] { btnPreviewClick(); }));
    connect(btnClearDesigner, &Tk11BitBtn::OnClick, this, Guarded([this] { btnClearDesignerClick(); }));
    // One connection is enough for the pair: choosing the back unchecks rbFront, which arrives
    // here as false.
    connect(rbFront, &QRadioButton::toggled, this, Guarded([this](bool On) { ShowSide(On); }));
    // The list also reports a new current cell when FillDesignList or SelectDesign sets it;
    // FFilling marks those, so that only the user's choice selects a design.
    connect(GDesigns, &QTableWidget::currentCellChanged, this, Guarded([this](int Row, int, int, int) {
                if (!FFilling)
                    SelectDesign(Row);
            }));
    connect(GDesigns, &QTableWidget::cellDoubleClicked, this, Guarded([this](int, int) { GDesignsDblClick(); }));
    SizeWorkPanels();
    AttachFitting(true, true);
}

// Places the panel and its two rulers from the top left corner. The panel goes to x = 46 + 5 = 51
// and y = 36 + 5 = 41, which puts the top ruler at y = 0 and the left ruler at x = 0. The content
// is then sized with a margin of 10: a 324 x 205 side makes it 385 x 256.
void TCardDesignForm2::LayRulers(bool Front)
{
    TCardWorkPanel *W = Front ? FrontPanel : BackPanel;
    QWidget *Top = Front ? static_cast<QWidget *>(FrontTopRuler) : static_cast<QWidget *>(BackTopRuler);
    QWidget *Left = Front ? static_cast<QWidget *>(FrontLeftRuler) : static_cast<QWidget *>(BackLeftRuler);
    W->move(LeftRulerWidth + RulerGap, TopRulerHeight + RulerGap);
    Top->setGeometry(W->x(), W->y() - RulerGap - TopRulerHeight, W->width(), TopRulerHeight);
    Left->setGeometry(W->x() - RulerGap - LeftRulerWidth, W->y(), LeftRulerWidth, W->height());
    if (QWidget *C = W->parentWidget())
        C->resize(W->x() + W->width() + 10, W->y() + W->height() + 10);
}

// Gives both panels the sizes of the current row. A size of 0 or less, a NULL or a missing column
// falls back to the default for that measure alone, so a row with only a front width of 400 gives
// a front of 400 x 205.
void TCardDesignForm2::SizeWorkPanels()
{
    int FW = DefaultSideWidth, FH = DefaultSideHeight, BW = DefaultSideWidth, BH = DefaultSideHeight;
    if (dbReports->Active() && !dbReports->IsEmpty()) {
        auto Or = [](int V, int Def) { return V > 0 ? V : Def; };
        FW = Or(FieldInt(*dbReports, "frpwidth"), FW);
        FH = Or(FieldInt(*dbReports, "frpHieght"), FH);
        BW = Or(FieldInt(*dbReports, "bpwidth"), BW);
        BH = Or(FieldInt(*dbReports, "bpHieght"), BH);
    }
    FrontPanel->SetSideSize(FW, FH);
    BackPanel->SetSideSize(BW, BH);
    LayRulers(true);
    LayRulers(false);
    FitCodePanels();
}

void TCardDesignForm2::ShowSide(bool Front)
{
    FrontArea->setVisible(Front);
    BackArea->setVisible(!Front);
    // Called directly, the radio buttons may still show the other side. Checking the right one
    // fires toggled and runs ShowSide once more, and that second run finds them agreeing and goes
    // no deeper.
    if (rbFront->isChecked() != Front)
        (Front ? rbFront : rbBack)->setChecked(true);
    // The side shown is the one whose objects the mouse arranges.
    AttachFitting(Front, !FClearing);
}

// Shows a side's colour. The box's colour counts only while the tick is on; otherwise, or when the
// colour is not valid, the panel is white. Loading and clearing also come through here, which is
// why they must not set Modified.
void TCardDesignForm2::SideColorChanged(bool Front)
{
    QCheckBox *Check = Front ? chkFrontColor : chkBackColor;
    TCardColorBox *Box = Front ? FrontColorBox : BackColorBox;
    Box->setEnabled(Check->isChecked());
    const QColor C = ColorToQColor(Box->Color());
    (Front ? FrontPanel : BackPanel)->SetColor(Check->isChecked() && C.isValid() ? C : QColor(Qt::white));
    if (!FClearing && !FFilling)
        Modified = true;
}

// Watches the objects on the panels. A move or resize of an image or label panel lying on either
// side marks the design changed, unless one of the flags says the program did it.
bool TCardDesignForm2::eventFilter(QObject *Watched, QEvent *Event)
{
    const QEvent::Type T = Event->type();
    if (T == QEvent::Move || T == QEvent::Resize) {
        // Qt also sends a panel's place and size when it first shows, with
        // nothing changed: only a real change counts.
        const bool Changed = T == QEvent::Move ? static_cast<QMoveEvent *>(Event)->oldPos() != static_cast<QMoveEvent *>(Event)->pos()
                                               : static_cast<QResizeEvent *>(Event)->oldSize().isValid() &&
                                                     static_cast<QResizeEvent *>(Event)->oldSize() != static_cast<QResizeEvent *>(Event)->size();
        auto *W = qobject_cast<QWidget *>(Watched);
        const bool OnCard = W && (W->parentWidget() == FrontPanel || W->parentWidget() == BackPanel);
        if (Changed && OnCard && !FFilling && !FClearing && !FFittingCode &&
            (qobject_cast<TImagePanel *>(W) || qobject_cast<TLabelPanel *>(W)))
            Modified = true;
        // A code moved or sized by hand still shows where and as large as
        // it prints.
        if (Changed && OnCard && !FClearing)
            FitCodePanel(W);
    }
    // Only the left button arranges objects; the right one opens their menu.
    if ((T == QEvent::MouseButtonPress || T == QEvent::MouseButtonRelease) &&
        static_cast<QMouseEvent *>(Event)->button() != Qt::LeftButton) {
        auto *W = qobject_cast<QWidget *>(Watched);
        if (W && (qobject_cast<TImagePanel *>(W) || qobject_cast<TLabelPanel *>(W)))
            return false;
    }
    return TFormComponent_Fitting::eventFilter(Watched, Event);
}

void TCardDesignForm2::reject()
{
    // The close box reaches here through QDialog's close event, Esc
    // directly: asking in the close event as well would ask twice.
    bool Stay = false;
    // ChangesKept gives false when the user cancels or a save is refused, and the window then
    // stays open with the work on it.
    GuardSlot([&] {
        Stay = !ChangesKept();
    });
    if (Stay)
        return;
    ClosePreview();
    TFormComponent_Fitting::reject();
}

// ---------------------------------------------------------------- design list

void TCardDesignForm2::SetTable(int TableId, const QString &TableName, const QString &CustomSQL)
{
    // The first call, with DesignTableId still 0, leaves SampleKey alone, because
    // ShowCardDesignForm2ForTable sets it just before. A later change of table drops it; the same
    // table again keeps it.
    if (DesignTableId != 0 && TableId != DesignTableId)
        SampleKey = 0;  // a record of the table the designer was opened on
    DesignTableId = TableId;
    DesignTableName = TableName;
    DesignCustomSQL = CustomSQL;
    txtTable->setText(TableName);
    lblTable->setToolTip(TableName);
}

// Reads the table's designs afresh and selects the first. The argument is not used: every design
// row of DesignTableId is fetched. Anything unsaved is dropped here, so a caller that wants it
// kept asks ChangesKept first.
void TCardDesignForm2::OpenDesignList(const QString &)
{
    if (DesignTableName.isEmpty())
        return;
    ClosePreview();
    if (MethodAdminClient)
        MethodAdminClient->CloseProvider(ListProvider);
    OpenProviderDataSet(dbReports, ListProvider,
                        QStringLiteral("Select * from [Table_Reports] where [Table_Reports].[Table_id]=%1").arg(DesignTableId),
                        QString(), true);
    OpenSampleRecord();
    FillDesignList();
    // Both are reset before SelectDesign, which would otherwise ask to save changes made on a row
    // of the old list, or take row 0 for the row already chosen and load nothing.
    FSelectedRow = -1;
    Modified = false;
    SelectDesign(dbReports->Active() && !dbReports->IsEmpty() ? 0 : -1);
}

// Rebuilds the visible list from dbReports and puts the data set back on the row it was on. Column
// 0 carries each row's bookmark in its user data; SelectDesign depends on it to move the data set.
void TCardDesignForm2::FillDesignList()
{
    FFilling = true;
    // A guard, because reading a field can throw and a flag left up would make the list ignore the
    // user from then on.
    auto Done = qScopeGuard([this] { FFilling = false; });
    GDesigns->setRowCount(0);
    if (!dbReports->Active())
        return;
    const TBookmark Here = dbReports->IsEmpty() ? TBookmark() : dbReports->GetBookmark();
    int Row = 0;
    for (dbReports->First(); !dbReports->Eof(); dbReports->Next(), ++Row) {
        GDesigns->insertRow(Row);
        auto *Id = new QTableWidgetItem(dbReports->FieldByName(QStringLiteral("Rep_ID"))->AsString());
        Id->setData(Qt::UserRole, dbReports->GetBookmark());
        GDesigns->setItem(Row, 0, Id);
        GDesigns->setItem(Row, 1, new QTableWidgetItem(dbReports->FieldByName(QStringLiteral("Report_Name"))->AsString().left(1000)));
    }
    if (Row > 0)
        dbReports->GotoBookmark(Here);
}

int TCardDesignForm2::CurrentRepId() const
{
    return dbReports->Active() && !dbReports->IsEmpty() ? dbReports->FieldByName(QStringLiteral("Rep_ID"))->AsInteger() : 0;
}

// Makes a row of the list the current design; -1 selects nothing. False when the old one had to
// stay, because the user cancelled or its save failed, and its row is then marked again.
bool TCardDesignForm2::SelectDesign(int Row)
{
    // Marks a row in the list without starting another SelectDesign: setCurrentCell sends the
    // signal that leads here, and FFilling makes the handler pass over it.
    auto Highlight = [this](int R) {
        FFilling = true;
        GDesigns->setCurrentCell(R, 0);
        if (R >= 0)
            GDesigns->selectRow(R);
        FFilling = false;
    };
    // Choosing the same row again must not reload it, which would throw away what is on the
    // panels.
    if (Row == FSelectedRow && Row >= 0) {
        Highlight(Row);
        return true;
    }
    // Changes on the work panels belong to the design they were made on.
    if (FSelectedRow >= 0 && !ChangesKept()) {
        Highlight(FSelectedRow);
        return false;
    }
    // From here the change is settled. The data set moves only now, because ChangesKept may have
    // run SaveDesign, which writes to the current row and needs that to be the old design.
    // AfterScroll comes last as it reads the new row.
    Highlight(Row);
    FSelectedRow = Row;
    if (Row >= 0 && Row < GDesigns->rowCount())
        dbReports->GotoBookmark(GDesigns->item(Row, 0)->data(Qt::UserRole).toLongLong());
    AfterScroll();
    return true;
}

void TCardDesignForm2::ClearPictureFiles()
{
    for (QString *F : {&LogoFile, &FrontFooterFile, &BackFooterFile, &FrontBackgroundFile, &BackBackgroundFile})
        F->clear();
}

// Starts the panels empty for the row just reached. FShown goes down because nothing of the stored
// design is on them yet; SaveDesign asks before replacing a design in that state.
void TCardDesignForm2::AfterScroll()
{
    ClosePreview();
    ClearDesigner();
    ClearPictureFiles();
    FShown = false;
    if (!dbReports->Active() || dbReports->IsEmpty())
        return;
    SizeWorkPanels();
    // The right is tested first because LoadDesign would otherwise stop with a message at every
    // change of row. False as argument lets a design without a document pass silently.
    if (chkAutoEdit->isChecked() && CurrentUserInfo.Create_Edit_Report && !DesignTableName.isEmpty())
        LoadDesign(false);
}

// Sends the pending changes of the list to the server. When it refuses, they are taken back, so a
// later call does not send them again; the error text is fetched before that and shown after the
// text the caller gave.
bool TCardDesignForm2::ApplyList(const QString &What)
{
    if (ApplyProviderUpdates(dbReports, ListProvider, false))
        return true;
    const QString Error = MethodAdminClient ? MethodAdminClient->ErrorMessage() : QString();
    dbReports->CancelUpdates();
    ShowError(What + objectName() + QStringLiteral(": ") + Error);
    return false;
}

// Opens one record of the table for the panels to show codes and pictures with: the one SampleKey
// names, or the first the server returns.
void TCardDesignForm2::OpenSampleRecord()
{
    const QString Provider = QStringLiteral("Card_Design_Form_2Sample");
    dbSample->Close();
    if (DesignTableName.isEmpty())
        return;
    if (MethodAdminClient)
        MethodAdminClient->CloseProvider(Provider);
    QString SQL = QStringLiteral("select top 1 * From ") + Quoted(DesignTableName);
    // AutoNo is compared as a whole number. The key is a double, and 'f' with no decimals writes
    // 1234567 as it is, where the default format would give 1.23457e+06.
    if (SampleKey > 0)
        SQL += QStringLiteral(" where AutoNo=") + QString::number(SampleKey, 'f', 0);
    OpenProviderDataSet(dbSample, Provider, SQL, QString(), true);
    // The record may have gone since: the first one then.
    if (SampleKey > 0 && dbSample->Active() && dbSample->IsEmpty()) {
        // The key is set to 0 before the second call, so that one asks without a condition and
        // cannot come back here.
        SampleKey = 0;
        OpenSampleRecord();
        return;
    }
    // The codes take the sample's size, the pictures are the sample's.
    FitCodePanels();
    ShowSamplePictures();
}

// Takes the preview apart in a fixed order: the report leaves the preview, drops its data sets and
// its print handler, and then the filler and the data set it used are freed. Freed earlier, they
// would leave the report with pointers to nothing. dbPreview, which both read, closes last.
void TCardDesignForm2::ClosePreview()
{
    try {
        frxReport->SetPreview(nullptr);
        frxReport->Clear();
        frxReport->ClearDataSets();
        frxReport->OnBeforePrint = nullptr;
        FPreviewFiller.reset();
        FPreviewDS.reset();
        frxPreview1->Clear();
        dbPreview->Close();
    } catch (const std::exception &) {
        // A preview that cannot be emptied goes with the form.
    }
}

// ---------------------------------------------------------------- buttons

void TCardDesignForm2::btnTableClick()
{
    int Id = 0;
    QString Name, Sql;
    if (!PickTable(Id, Name, Sql))
        return;
    // Asked after the pick, so a cancelled pick costs no question, and before SetTable, because
    // SaveDesign works with the current table name and row.
    if (!ChangesKept())
        return;
    SetTable(Id, Name, Sql);
    OpenDesignList(Sql);
}

// Reads the list again and goes to RepId. OpenDesignList has selected the first design by then,
// and that one stays when RepId is not in the list. A failure to write the log line does not stop
// it.
void TCardDesignForm2::ReopenOn(int RepId, bool Logged)
{
    OpenDesignList(DesignCustomSQL);
    if (Logged) {
        try {
            MethodAdminClient->UpdateLogUser(CurrentUserInfo.UserId, 0, 4,
                                             QStringLiteral("Create Report Name : ") + DesignTableName, qint16(DesignTableId), 0);
        } catch (const std::exception &) {
            // The log line is lost, the design is not.
        }
    }
    for (int R = 0; R < GDesigns->rowCount(); ++R)
        if (GDesigns->item(R, 0)->text().toInt() == RepId)
            SelectDesign(R);
}

// Settles unsaved changes before something replaces them. True means go on: nothing was changed,
// nothing can be saved, the user said No, or the save worked. False means the caller must stop,
// after Cancel or a save that did not go through.
bool TCardDesignForm2::ChangesKept()
{
    if (!Modified || !dbReports->Active() || dbReports->IsEmpty() || !CurrentUserInfo.Create_Edit_Report)
        return true;
    switch (SelectYesNoCancel(Msg(8), true)) {
    case mbCancel: return false;
    case mbNo: return true;
    default: return SaveDesign(false);
    }
}

void TCardDesignForm2::btnAddDesignClick()
{
    CheckTable();
    CheckRight();
    if (!ChangesKept())
        return;
    int RepId = 0;
    if (!AskDetails(DesignTableId, DesignTableName, RepId))
        return;
    Modified = false;
    ReopenOn(RepId, true);
}

// Loads the stored design to work on. LoadDesign is tried first; with true it stops with a message
// when the row has no document, so false can only mean a document without master bands, and the
// second reader takes over.
void TCardDesignForm2::btnEditDesignClick()
{
    CheckDesign();
    if (!ChangesKept())
        return;
    ClearDesigner();
    if (!LoadDesign(true))
        LoadForeignDesign(true);
}

void TCardDesignForm2::btnCopyDesignClick()
{
    CheckDesign();
    int Id = 0;
    QString Name, Sql;
    if (!PickTable(Id, Name, Sql))
        return;
    if (!ChangesKept())
        return;
    // Every column of the design, taken before the list changes tables.
    QHash<QString, QVariant> Row;
    // NULL is kept as an empty variant and skipped when the new row is filled. The copy is needed
    // because OpenDesignList refills the same dbReports with the other table's designs.
    for (TField *F : dbReports->Fields())
        Row.insert(F->FieldName(), F->IsNull() ? QVariant() : F->Value());
    ClosePreview();
    SetTable(Id, Name, Sql);
    OpenDesignList(Sql);
    const int RepId = MethodAdminClient->Get_Next_ID(QStringLiteral("Table_Reports"), QStringLiteral("Rep_ID"),
                                                     QStringLiteral("Table_id=%1").arg(Id));
    // One complete row, sent in one insert.
    dbReports->Append();
    // Columns are matched by name. The values that must differ are set after this loop, since it
    // has just copied the old Table_id, Rep_ID and name into the row.
    for (auto It = Row.cbegin(); It != Row.cend(); ++It) {
        TField *F = dbReports->FindField(It.key());
        if (F && !It.value().isNull())
            F->SetValue(It.value());
    }
    dbReports->FieldByName(QStringLiteral("Table_id"))->SetAsInteger(Id);
    dbReports->FieldByName(QStringLiteral("Rep_ID"))->SetAsInteger(RepId);
    dbReports->FieldByName(QStringLiteral("Report_Name"))
        ->SetAsString((QStringLiteral("CopyOf ") + Row.value(QStringLiteral("Report_Name")).toString()).left(300));
    dbReports->FieldByName(QStringLiteral("ISDefualtRep"))->SetAsInteger(0);
    if (!Row.value(QStringLiteral("Logo_Pict")).isNull())
        dbReports->FieldByName(QStringLiteral("PrintLogo"))->SetAsInteger(1);
    dbReports->Post();
    if (!ApplyList(QString()))
        return;
    ReopenOn(RepId, false);
}

// Does not ask about unsaved changes, as they go with the design. The list is read again whether
// or not the server accepted the deletion, so it shows what is stored.
void TCardDesignForm2::btnDeleteDesignClick()
{
    CheckTable();
    CheckRight();
    if (!dbReports->Active() || dbReports->IsEmpty())
        return;
    if (!Sure(Msg(4)))
        return;
    ClosePreview();
    ClearDesigner();
    dbReports->Delete();
    ApplyList(QString());
    OpenDesignList(DesignCustomSQL);
}

void TCardDesignForm2::btnCloseClick() { close(); }

void TCardDesignForm2::btnAddFieldClick()
{
    CheckDesign();
    TObject_Data D;
    SetObjectDefaults(D, false);
    D.FrontSide = rbFront->isChecked();
    D.BackSide = rbBack->isChecked();
    if (AskField(DesignTableName, D, false))
        AddObject(D);
}

void TCardDesignForm2::btnSaveDesignClick()
{
    CheckDesign();
    SaveDesign(true);
}

// Shows the stored document, not the panels, so unsaved changes do not appear. A design without a
// document ends it quietly.
void TCardDesignForm2::btnPreviewClick()
{
    CheckTable();
    CheckRight();
    if (!dbReports->Active() || dbReports->IsEmpty() || dbReports->FieldByName(QStringLiteral("Report"))->IsNull())
        return;
    ClosePreview();
    QString Error;
    const QString File = GetReportFile(*dbReports, false, &Error);
    if (File.isEmpty())
        ShowErrorAbort(Error);
    if (MethodAdminClient)
        MethodAdminClient->CloseProvider(PreviewProvider);
    OpenProviderDataSet(dbPreview, PreviewProvider, QStringLiteral("select top 1 * From ") + Quoted(DesignTableName), QString(), true);
    if (!dbPreview->Active())
        return;
    if (!frxReport->LoadFromFile(File, &Error))
        ShowErrorAbort(Msg(10) + Error);
    FitOldCardPages(*frxReport);
    FPreviewDS = std::make_unique<TfrxDBDataset>(QStringLiteral("dbTable"), dbPreview);
    // Both ends at the current record, so one card is printed however many records dbPreview
    // holds.
    FPreviewDS->RangeBegin = TfrxDataSet::rbCurrent;
    FPreviewDS->RangeEnd = TfrxDataSet::reCurrent;
    dbPreview->First();
    frxReport->AddDataSet(FPreviewDS.get());
    // Filled as it prints, from the design row and the first record; a
    // problem there leaves that object empty.
    FPreviewFiller = std::make_unique<TCardFiller>(*dbReports, *dbPreview, DesignTableName);
    FPreviewFiller->Attach(*frxReport);
    // Only the side chosen is prepared and shown.
    const auto Pages = frxReport->ReportPages();
    // With the front chosen only page 0 is visible. With the back chosen page 0 is hidden and the
    // pages after it show.
    for (size_t I = 0; I < Pages.size(); ++I)
        Pages[I]->Visible = (I == 0) != rbBack->isChecked();
    frxReport->SetPreview(frxPreview1);
    if (frxReport->PrepareReport())
        frxReport->ShowPreparedReport();
    frxPreview1->SetPageNo(0);
}

void TCardDesignForm2::btnClearDesignerClick()
{
    // Empties the panels only; the stored row changes when the user saves, and StoredDesignMayGo
    // may ask then.
    if (Sure(Msg(5)))
        ClearDesigner();
}

void TCardDesignForm2::GDesignsDblClick()
{
    CheckTable();
    CheckRight();
    if (!dbReports->Active() || dbReports->IsEmpty())
        return;
    if (!ChangesKept())
        return;
    int RepId = CurrentRepId();
    // A design stored without its sides' sizes takes the panels' first.
    if (FieldInt(*dbReports, "frpwidth") == 0 && !dbReports->FieldByName(QStringLiteral("Report"))->IsNull()) {
        // The properties dialog reads its sizes from the server, so they have to be stored before
        // it opens. Loading puts the design on the panels and SaveDesign writes their sizes into
        // the row.
        ClearDesigner();
        if (!LoadDesign(true))
            LoadForeignDesign(true);
        SaveDesign(false);
    }
    if (!AskDetails(DesignTableId, DesignTableName, RepId))
        return;
    Modified = false;
    ReopenOn(RepId, true);
    // The document follows the new sizes and orientations.
    if (!dbReports->FieldByName(QStringLiteral("Report"))->IsNull()) {
        // ReopenOn has fetched the row with its new sizes, and SaveDesign builds the document from
        // those. A document LoadDesign cannot read as the designer's own is left as stored.
        ClearDesigner();
        SizeWorkPanels();
        if (LoadDesign(true))
            SaveDesign(true);
    }
}

// ---------------------------------------------------------------- saving

bool TCardDesignForm2::StorePictureBlob(const QString &Column, const QString &FileName, QByteArray &Bytes, QString &Error)
{
    // True with no bytes means no picture, and SaveDesign then clears the column. False means the
    // picture cannot be stored, with the reason in Error.
    Bytes.clear();
    if (FileName.isEmpty())
        return true;
    QFile F(FileName);
    if (!F.open(QIODevice::ReadOnly)) {
        Error = QStringLiteral("%1: %2").arg(FileName, F.errorString());
        return false;
    }
    const QByteArray Data = F.readAll();
    const QImage Img = DecodePicture(Data);
    if (Img.isNull()) {
        // A picture the program cannot read, taken from the row as it was:
        // kept as stored, never replaced by nothing.
        TField *Stored = dbReports->FindField(Column);
        if (Stored && !Stored->IsNull() && Stored->AsBytes() == Data) {
            Bytes = Data;
            return true;
        }
        Error = QStringLiteral("%1: %2").arg(Column, BiText(QStringLiteral("الملف ليس صورة"), QStringLiteral("the file holds no picture")));
        AppendLogLine(QStringLiteral("Add Blob Field:") + Error);
        return false;
    }
    // A file that is already PNG is stored byte for byte. Other formats are written again as PNG.
    if (Data.startsWith("\x89PNG\r\n\x1a\n")) {
        Bytes = Data;
        return true;
    }
    QBuffer B(&Bytes);
    B.open(QIODevice::WriteOnly);
    if (!Img.save(&B, "PNG")) {
        Error = QStringLiteral("%1: %2").arg(Column, QStringLiteral("the picture cannot be stored as PNG"));
        AppendLogLine(QStringLiteral("Add Blob Field:") + Error);
        return false;
    }
    return true;
}

// Builds the document from the objects on the panels and stores it with its check sum and pictures
// in the current row. False when the user declines, a picture cannot be stored or the server
// refuses; Modified then stays as it was, so the work can still be saved.
bool TCardDesignForm2::SaveDesign(bool ShowDone)
{
    CheckDesign();
    // A stored design is never replaced by one the user did not see.
    if (!StoredDesignMayGo())
        return false;
    TCardSides S;
    auto Or = [](int V, int Def) { return V > 0 ? V : Def; };
    // The row's size wins over the panel's; the panel's is used when the row has none.
    S.FrontWidth = Or(FieldInt(*dbReports, "frpwidth"), FrontPanel->width());
    S.FrontHeight = Or(FieldInt(*dbReports, "frpHieght"), FrontPanel->height());
    S.BackWidth = Or(FieldInt(*dbReports, "bpwidth"), BackPanel->width());
    S.BackHeight = Or(FieldInt(*dbReports, "bpHieght"), BackPanel->height());
    S.PaperType = FieldInt(*dbReports, "Paper_type");
    S.PaperType2 = FieldInt(*dbReports, "Paper_type2");
    S.DuplexType = FieldInt(*dbReports, "Duplex_type");
    const QString Sep = dbReports->FieldByName(QStringLiteral("QR_Separator"))->AsString();
    S.Separator = Sep.isEmpty() ? QStringLiteral(";") : Sep;
    if (chkFrontColor->isChecked())
        S.FrontColor = FrontColorBox->Color();
    if (chkBackColor->isChecked())
        S.BackColor = BackColorBox->Color();
    TfrxReport R;
    BuildCardReport(R, S, DesignObjects());
    const QByteArray Doc = R.SaveToBytes();

    // Every picture is ready before anything is stored.
    const QString Files[] = {LogoFile, FrontFooterFile, BackFooterFile, FrontBackgroundFile, BackBackgroundFile};
    QByteArray Pictures[5];
    QStringList Problems;
    for (int I = 0; I < 5; ++I) {
        QString Error;
        if (!StorePictureBlob(QLatin1String(DesignPictures[I].Column), Files[I], Pictures[I], Error))
            Problems << Error;
    }
    if (!Problems.isEmpty()) {
        ShowError(Msg(9) + u'\n' + Problems.join(u'\n'));
        return false;
    }
    // The row is opened for editing only after the document and all pictures are ready, so a
    // failure up to here leaves it untouched. Width and height are then written together, and only
    // for a side whose stored width is 0.
    dbReports->Edit();
    if (FieldInt(*dbReports, "frpwidth") == 0) {
        dbReports->FieldByName(QStringLiteral("frpwidth"))->SetAsInteger(FrontPanel->width());
        dbReports->FieldByName(QStringLiteral("frpHieght"))->SetAsInteger(FrontPanel->height());
    }
    if (FieldInt(*dbReports, "bpwidth") == 0) {
        dbReports->FieldByName(QStringLiteral("bpwidth"))->SetAsInteger(BackPanel->width());
        dbReports->FieldByName(QStringLiteral("bpHieght"))->SetAsInteger(BackPanel->height());
    }
    TField *Name = dbReports->FieldByName(QStringLiteral("Report_Name"));
    if (Name->IsNull() || Name->AsString().isEmpty())
        Name->SetAsString(DesignTableName + u'_' + QString::number(CurrentRepId()));
    dbReports->FieldByName(QStringLiteral("Report"))->SetAsBytes(Doc);
    // The sum is unsigned and the column signed: 4294967295 is stored as -1, and ReadRowReport
    // casts it back before comparing.
    dbReports->FieldByName(QStringLiteral("Report_CRC"))->SetAsInteger(qint32(Crc32Of(Doc)));
    for (int I = 0; I < 5; ++I) {
        TField *F = dbReports->FieldByName(QLatin1String(DesignPictures[I].Column));
        // No bytes sets the column to NULL, so a picture whose file member is empty when saving is
        // gone from the row.
        if (Pictures[I].isEmpty())
            F->Clear();
        else
            F->SetAsBytes(Pictures[I]);
    }
    dbReports->Post();
    if (!ApplyList(Msg(9) + u'\n'))
        return false;
    Modified = false;
    FShown = true;
    if (ShowDone)
        ShowMsg(Msg(6));
    return true;
}

// ---------------------------------------------------------------- loading

QString TCardDesignForm2::ExtractDesignPicture(const QString &Name)
{
    for (const TDesignPicture &P : DesignPictures) {
        if (Name.compare(QLatin1String(P.Name), Qt::CaseInsensitive) != 0)
            continue;
        TField *F = dbReports->FindField(QLatin1String(P.Column));
        if (!F || F->IsNull() || F->AsBytes().isEmpty())
            return QString();
        // A failure is written to the log and not thrown, so the other objects of the design still
        // load. A short write counts as one, since half a picture would otherwise be shown and
        // saved back.
        try {
            const QString File = NewTempFileName(QStringLiteral(".png"), true);
            QFile Out(File);
            const QByteArray Data = F->AsBytes();
            if (!Out.open(QIODevice::WriteOnly) || Out.write(Data) != Data.size())
                throw std::runtime_error(Out.errorString().toStdString());
            return File;
        } catch (const std::exception &E) {
            AppendLogLine(QStringLiteral("SaveFieldBlobToFile:") + QString::fromUtf8(E.what()));
            return QString();
        }
    }
    return QString();
}

namespace {

// The document of the list's current row; false when there is none.
bool RowDocument(TDataSet &List, QByteArray &Doc)
{
    TField *F = List.FieldByName(QStringLiteral("Report"));
    if (F->IsNull() || F->AsBytes().isEmpty())
        return false;
    Doc = F->AsBytes();
    return true;
}

} // namespace

// Decides whether the stored document may be overwritten. No document: yes. One not shown on the
// panels: the user is asked. One shown, with objects still on the panels: yes. Emptied panels are
// the remaining case.
bool TCardDesignForm2::StoredDesignMayGo()
{
    QByteArray Doc;
    if (!RowDocument(*dbReports, Doc))
        return true;
    const QString Name = dbReports->FieldByName(QStringLiteral("Report_Name"))->AsString();
    if (!FShown)
        return SelectYes(Msg(13).arg(Name), false);
    if (!DesignObjects().isEmpty())
        return true;
    // Emptied on the panels: asked only when the stored design has objects.
    TfrxReport R;
    TCardDesignContent C;
    try {
        R.LoadFromBytes(Doc);
        if (!ReadCardDesign(R, C))
            ReadForeignCardDesign(R, C);
    } catch (const std::exception &) {
        // An unreadable document cannot be shown to be empty, so the user is asked.
        return SelectYes(Msg(14).arg(Name), false);
    }
    return C.Objects.isEmpty() || SelectYes(Msg(14).arg(Name), false);
}

// Puts the objects read from a document onto the panels, in the document's order. FFilling is up
// meanwhile, and Modified is cleared at the end, because the panels now stand for what is stored.
void TCardDesignForm2::ApplyContent(const TCardDesignContent &C)
{
    FFilling = true;
    auto Done = qScopeGuard([this] { FFilling = false; });
    QStringList Unreadable;
    for (TObject_Data D : C.Objects) {
        if (D.KindIs("Logo") || D.KindIs("Footer") || D.KindIs("Background")) {
            // The pictures of these kinds are kept in the design row. A logo is looked up under
            // that fixed name, footers and backgrounds under the name in DataFields, such as
            // Background2.
            const QString Name = D.KindIs("Logo") ? QStringLiteral("Logo") : D.DataFields;
            D.ImageFile = ExtractDesignPicture(Name);
            // The file is kept although no picture shows, since StorePictureBlob compares its
            // bytes with the row and stores them unchanged.
            if (!D.ImageFile.isEmpty() && QImage(D.ImageFile).isNull() && !Unreadable.contains(Name))
                Unreadable << Name;
            AddImagePanel(D);
        } else if (D.KindIs("QRBarcode") || D.KindIs("Barcode") || D.KindIs("image")) {
            AddImagePanel(D);
        } else {
            AddTextObject(D);
        }
    }
    // The colour goes in before the tick, so that SideColorChanged, run by the tick, already finds
    // it. clNone leaves the side as it was.
    auto Paint = [](QCheckBox *Check, TCardColorBox *Box, TColor Color) {
        if (Color == clNone)
            return;
        Box->SetColor(Color);
        Check->setChecked(true);
    };
    Paint(chkFrontColor, FrontColorBox, C.FrontColor);
    Paint(chkBackColor, BackColorBox, C.BackColor);
    Done.dismiss();
    FFilling = false;
    AttachFitting(rbFront->isChecked(), true);
    Modified = false;
    QStringList Notes = C.Warnings;
    for (const QString &N : Unreadable)
        Notes << BiText(QStringLiteral("الصورة %1 غير مقروءة وستبقى كما هى").arg(N),
                        QStringLiteral("The picture %1 cannot be read; it is kept as stored").arg(N));
    if (!Notes.isEmpty())
        ShowMsg(Msg(12) + u'\n' + Notes.join(u'\n'));
}

// Fetches and checks the current row's document. False has one meaning, a row without a document
// when no complaint was wanted; the other failures stop with a message.
bool TCardDesignForm2::ReadRowReport(bool ComplainWhenEmpty, TfrxReport &R)
{
    ClearPictureFiles();
    CheckRight();
    CheckTable();
    if (!dbReports->Active() || dbReports->IsEmpty())
        ShowErrorAbort(Msg(7));
    QByteArray Doc;
    if (!RowDocument(*dbReports, Doc)) {
        if (ComplainWhenEmpty)
            ShowErrorAbort(Msg(7));
        return false;
    }
    // A document that is not what was stored is refused, as printing refuses it.
    TField *Crc = dbReports->FieldByName(QStringLiteral("Report_CRC"));
    // The signed value is cast back before comparing; a NULL sum skips the test.
    if (!Crc->IsNull() && uint32_t(Crc->AsInteger()) != Crc32Of(Doc))
        ShowErrorAbort(Msg(11));
    try {
        R.LoadFromBytes(Doc);
    } catch (const std::exception &E) {
        ShowErrorAbort(Msg(10) + ExceptionText(E));
    }
    return true;
}

// False means either no document or one without master bands; callers that pass true can tell, as
// the first case then stops with a message. The panels are cleared only after reading worked, so a
// failed read leaves the objects on them.
bool TCardDesignForm2::LoadDesign(bool ComplainWhenEmpty)
{
    TfrxReport R;
    if (!ReadRowReport(ComplainWhenEmpty, R))
        return false;
    SizeWorkPanels();
    TCardDesignContent C;
    if (!ReadCardDesign(R, C))
        return false;
    ClearDesigner();
    ApplyContent(C);
    FShown = true;
    return true;
}

bool TCardDesignForm2::LoadForeignDesign(bool ComplainWhenEmpty)
{
    TfrxReport R;
    if (!ReadRowReport(ComplainWhenEmpty, R))
        return false;
    TCardDesignContent C;
    ReadForeignCardDesign(R, C);
    if (R.ReportPages().empty())
        ShowErrorAbort(Msg(10) + BiText(QStringLiteral("لا توجد صفحات"), QStringLiteral("the document has no card page")));
    // The row's sizes come first and the pages' own replace them. Without a back page the back
    // keeps the size from the row or the default.
    SizeWorkPanels();
    FrontPanel->SetSideSize(C.FrontWidth, C.FrontHeight);
    if (C.HasBackPage)
        BackPanel->SetSideSize(C.BackWidth, C.BackHeight);
    LayRulers(true);
    LayRulers(false);
    ClearDesigner();
    ApplyContent(C);
    FShown = true;
    // The row takes the sides the pages gave.
    dbReports->Edit();
    dbReports->FieldByName(QStringLiteral("frpwidth"))->SetAsInteger(FrontPanel->width());
    dbReports->FieldByName(QStringLiteral("frpHieght"))->SetAsInteger(FrontPanel->height());
    dbReports->FieldByName(QStringLiteral("bpwidth"))->SetAsInteger(BackPanel->width());
    dbReports->FieldByName(QStringLiteral("bpHieght"))->SetAsInteger(BackPanel->height());
    dbReports->FieldByName(QStringLiteral("Paper_type"))->SetAsInteger(C.PaperType);
    dbReports->FieldByName(QStringLiteral("Paper_type2"))->SetAsInteger(C.HasBackPage ? C.PaperType2 : 0);
    dbReports->Post();
    ApplyList(QString());
    return true;
}

// ---------------------------------------------------------------- entries

void ShowCardDesignForm2(QWidget *Parent)
{
    if (!CurrentUserInfo.Create_Edit_Report)
        ShowErrorAbort(BiText(QStringLiteral("ليس لديك الصلاحية لتنفيذ هذا الامر"), QStringLiteral("You have no premission to do this task")));
    auto *F = new TCardDesignForm2(Parent ? Parent : QApplication::activeWindow());
    // The window deletes itself when it closes, so F must not be used after exec.
    F->setAttribute(Qt::WA_DeleteOnClose);
    F->exec();
}

void ShowCardDesignForm2ForTable(int TableId, const QString &TableName, QWidget *Parent, double SampleKey)
{
    if (!CurrentUserInfo.Create_Edit_Report)
        ShowErrorAbort(BiText(QStringLiteral("ليس لديك الصلاحية لتنفيذ هذا الامر"), QStringLiteral("You have no premission to do this task")));
    if (TableName.isEmpty())
        return;
    auto *F = new TCardDesignForm2(Parent ? Parent : QApplication::activeWindow());
    F->setAttribute(Qt::WA_DeleteOnClose);
    // The switch and the key go in before OpenDesignList, because it opens the sample record and
    // selects the first design, which loads it at once.
    F->chkAutoEdit->setChecked(true);
    F->SampleKey = SampleKey;
    F->SetTable(TableId, TableName, QString());
    F->OpenDesignList(QString());
    F->exec();
}

void RegisterCardDesignOpeners()
{
    RegisterMenuOpener(QStringLiteral("mCardDesign"), [] { ShowCardDesignForm2(); });
}
