/*
 * Lets a user choose a table and create, edit, preview, copy and delete its card layouts, each
 * kept as a row of Table_Reports. SetTable probes the table's columns and opens the design list;
 * Settings then gathers the controls into one value from which the layout builders make a
 * document. Dataset events drive the rest: a new row gets its numbers, a post or delete is applied
 * to the server, and a scroll reloads the check boxes and pictures. The designer and the preview
 * work on a file in Reports/, so WriteDesignFile copies the row's document there first, and
 * DesignFinalEdits brings the file back into the row when its CRC has changed.
 */
#include "Client/Source/Cards/Card_Design_Form.h"
#include "Client/Source/Cards/CardDocument.h"
#include "Platform/Base/Dialogs/FileDialogs.h"
#include "Platform/Imaging/PictureCodec.h"

#include "Client/Source/Cards/CardPrint.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/FormParts.h"
#include "Client/Source/Core/MainCommands.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/SelectTable.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Core/StyleForm.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_ListFit.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_BiStrings.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Choices.h"
#include "Library/K11/K11_Edits.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Labels.h"
#include "Library/K11/K11_PageControl.h"
#include "Library/K11/K11_TextUtils.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Base/Crc32.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/DataSource.h"
#include "Platform/Data/Field.h"
#include "Platform/Report/Designer/ReportDesigner.h"
#include "Platform/Report/Report.h"
#include "Platform/Report/ReportDBDataset.h"
#include "Platform/Report/ReportPreview.h"

#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QFontMetrics>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Each name stands for a separate query: the design list, the column probe and the preview's
// single record. closeEvent closes all three by name, so a further provider has to be added to its
// list too.
const QString RepProvider = QStringLiteral("Card_Design_FormRep");
const QString ProbeProvider = QStringLiteral("Card_Design_Formdb");
const QString TableProvider = QStringLiteral("Card_Design_FormTable");
// Imported documents larger than this are refused: card layouts and lists
// with a few pictures stay far below it.
constexpr qint64 MaxImport = 32 * 1024 * 1024;

// The Arabic captions are UTF-8 bytes in narrow literals. Reading them as Latin-1 would turn each
// Arabic letter into two wrong characters.
QString U(const char *S) { return QString::fromUtf8(S); }

// A bilingual control of the form: its name and its two captions.
template <class T>
T *Bi(QWidget *Parent, const char *Name, const char *Arabic, const char *English)
{
    // Both captions are set whatever the present language, so T must offer Set_Caption_a and
    // Set_Caption_e. Name may be null, as it is for the labels, and the control then stays without
    // an object name.
    auto *W = new T(Parent);
    if (Name)
        W->setObjectName(QLatin1String(Name));
    W->Set_Caption_a(U(Arabic));
    W->Set_Caption_e(U(English));
    return W;
}

Tk11BitBtn *Button(QWidget *Parent, const char *Name, const char *Arabic, const char *English)
{
    auto *B = Bi<Tk11BitBtn>(Parent, Name, Arabic, English);
    B->setMinimumHeight(28);
    return B;
}

Tk11Label *Label(QWidget *Parent, const char *Arabic, const char *English)
{
    auto *L = Bi<Tk11Label>(Parent, nullptr, Arabic, English);
    // The layout leaves room for the caption of the program's language.
    const QString Shown = QString::fromUtf8(QApplication::layoutDirection() == Qt::RightToLeft ? Arabic : English);
    L->setMinimumWidth(QFontMetrics(L->font()).horizontalAdvance(Shown) + 6);
    return L;
}

Tk11RadioButton *Radio(QWidget *Parent, QButtonGroup *Group, const char *Name, const char *Arabic, const char *English)
{
    auto *R = Bi<Tk11RadioButton>(Parent, Name, Arabic, English);
    Group->addButton(R);
    return R;
}

// The tooltip doubles as data: dbReportAfterScroll and CheckBoxClick read the column name back
// from it. Translating or rewording it would cut the box off from its column.
Tk11CheckBox *Check(QWidget *Parent, const char *Name, const char *Arabic, const char *English, const char *Column)
{
    auto *C = Bi<Tk11CheckBox>(Parent, Name, Arabic, English);
    C->setToolTip(QLatin1String(Column));  // the design row's column the box shows
    C->setFixedHeight(22);
    return C;
}

Tk11Edit *Edit(QWidget *Parent, const char *Name, const QString &Text, int MaxLength = 0)
{
    auto *E = new Tk11Edit(Parent);
    E->setObjectName(QLatin1String(Name));
    E->setText(Text);
    if (MaxLength > 0)
        E->setMaxLength(MaxLength);
    // Short values: the column may give room to the captions beside it, but
    // never so much that the value it starts with is cut.
    E->setMinimumWidth(qMax(60, E->fontMetrics().horizontalAdvance(Text) + 16));
    return E;
}

QListWidget *CheckList(QWidget *Parent, const char *Name)
{
    auto *L = new QListWidget(Parent);
    L->setObjectName(QLatin1String(Name));
    return L;
}

void FillCheckList(QListWidget *L, const QStringList &Items)
{
    L->clear();
    for (const QString &S : Items) {
        // The item joins L in its constructor, so the calls after it raise itemChanged on the side
        // lists. SideListClick ignores those because the item isn't ticked.
        auto *I = new QListWidgetItem(S, L);
        I->setFlags(I->flags() | Qt::ItemIsUserCheckable);
        I->setCheckState(Qt::Unchecked);
    }
}

// The texts come back in list order, not in the order they were ticked, so the QR fields and both
// sides follow the order of the table's columns.
QStringList Ticked(const QListWidget *L)
{
    QStringList Out;
    for (int I = 0; I < L->count(); ++I)
        if (L->item(I)->checkState() == Qt::Checked)
            Out << L->item(I)->text();
    return Out;
}

// Scales the picture to fit inside Box without distorting it: 1000 by 500 pixels in a box of 126
// by 86 become 126 by 63. Data that can't be decoded gives an empty pixmap, which leaves the box
// blank.
QPixmap PictureOf(const QByteArray &Data, const QSize &Box)
{
    const QImage Img = DecodePicture(Data);
    if (Img.isNull())
        return {};
    return QPixmap::fromImage(Img.scaled(Box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// A whole number of millimetres a card side may have.
bool SizeValue(const Tk11Edit *E, int &Value)
{
    // Spaces around the number are accepted, but empty text and "50.5" fail in toInt and "9" fails
    // the range. Value is written even when the result is false, so callers must test the result
    // first.
    bool Ok = false;
    Value = E->text().trimmed().toInt(&Ok);
    return Ok && Value >= 10 && Value <= 2000;
}

} // namespace

// BiText picks the language on each call. Message 7 has two places to fill, the file name and the
// reason, and message 8 has one, so their callers must add arg(). An unknown number gives an empty
// text.
QString TCardDesignForm::Msg(int Id) const
{
    switch (Id) {
    case 1: return BiText(U("اسم الجدول فارغ"), QStringLiteral("Table name is Empty"));
    case 2: return BiText(U("ليس لديك الصلاحية لعمل هذه الوظيفة"), QStringLiteral("You don't have permission to act this task."));
    case 3: return BiText(U("سيتم حذف التقرير"), QStringLiteral("Report will be deleted "));
    case 4: return BiText(U("التقرير موجود وسيتم استبداله"), QStringLiteral("Report exists and will replace old one."));
    case 5: return BiText(U("الارتفاع والعرض بالملليمتر أرقام صحيحة من 10 إلى 2000"),
                          QStringLiteral("Height and width are whole millimetres from 10 to 2000."));
    case 6: return BiText(U("لا يوجد تصميم لهذا التقرير بعد: اضغط انشاء اولا"),
                          QStringLiteral("This report has no design yet: press Create first."));
    case 7: return BiText(U("الملف %1 ليس ملف تقرير: %2"), QStringLiteral("The file %1 is not a report document: %2"));
    case 8: return BiText(U("الملف %1 ليس صورة"), QStringLiteral("The file %1 is not a picture."));
    case 9: return BiText(U("احفظ التصميم اولا"), QStringLiteral("Create the design first."));
    case 10: return BiText(U("حفظ التغييرات على التقرير؟"), QStringLiteral("Save the changes to the report?"));
    default: return QString();
    }
}

// The controls get their starting states before the check boxes, side buttons and lists are
// connected, so setting those states runs no handler. The dataset events come later still, because
// they touch the boxes, pictures and preview made here.
TCardDesignForm::TCardDesignForm() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("CardDesignForm"));
    // Qt deletes the form after it closes, which is why ShowCardDesignForm can create it with new
    // and leave it without an owner.
    setAttribute(Qt::WA_DeleteOnClose);
    // Its controls are placed for this size: smaller, they would lie on each
    // other. As a child window the form manager opens it at its minimum
    // until the user has left it at a size of their own.
    resize(747, 513);
    setMinimumSize(747, 513);
    dbReport = new TClientDataSet(this);
    dbReport->setObjectName(QStringLiteral("dbReport"));
    dbTable = new TClientDataSet(this);
    dbTable->setObjectName(QStringLiteral("dbTable"));
    dsReport = new TDataSource(this);
    dsReport->SetDataSet(dbReport);

    auto *Main = new QVBoxLayout(this);
    Main->setContentsMargins(2, 2, 2, 2);
    Main->setSpacing(3);
    PFFormCap = new Tk11Panel(this);
    PFFormCap->setObjectName(QStringLiteral("PFFormCap"));
    PFFormCap->Set_Caption_a(U("تصميم تقرير"));
    PFFormCap->Set_Caption_e(QStringLiteral("Card Design Report"));
    PFFormCap->setFixedHeight(28);
    Main->addWidget(PFFormCap);

    auto *Bar = new QHBoxLayout;
    btnDeleteReport = Button(this, "btnDeleteReport", "حذف التقرير", "Delete Report");
    btnCopyReport = Button(this, "btnCopyReport", "نسخ تقرير", "Copy Report");
    CopyMenu = new QMenu(btnCopyReport);
    CopyMenu->setObjectName(QStringLiteral("CopyMenu"));
    // The menu texts are fixed in the language in force at this moment, unlike the bilingual
    // controls, which hold both captions.
    actCopyCurrent = CopyMenu->addAction(BiText(U("نسخ الحالى الى تقرير جديد"), QStringLiteral("Copy current to new report")));
    actCopyCurrent->setObjectName(QStringLiteral("actCopyCurrent"));
    actCopyFromFile = CopyMenu->addAction(BiText(U("نسخ  من ملف الى تقرير جديد"), QStringLiteral("Copy report from file  to new ")));
    actCopyFromFile->setObjectName(QStringLiteral("actCopyFromFile"));
    btnPreview = Button(this, "btnPreview", "معاينة", "Preview");
    btnEdit = Button(this, "btnEdit", "عرض", "Edit");
    btnCreate = Button(this, "btnCreate", "انشاء", "Create");
    btnClose = Button(this, "btnClose", "إغلاق", "Close");
    for (Tk11BitBtn *B : {btnDeleteReport, btnCopyReport, btnPreview, btnEdit, btnCreate})
        Bar->addWidget(B);
    Bar->addStretch(1);
    Bar->addWidget(btnClose);
    Main->addLayout(Bar);

    auto *Body = new QGridLayout;
    Body->setSpacing(4);
    Main->addLayout(Body, 1);

    // Left: the table and its designs.
    auto *Left = new QVBoxLayout;
    auto *TableRow = new QHBoxLayout;
    Tk11Label *TableLabel = Label(this, "جدول", "Table");
    TableLabel->setFixedWidth(50);
    TableRow->addWidget(TableLabel);
    xTableName = new Tk11EditButton(this);
    xTableName->setObjectName(QStringLiteral("xTableName"));
    xTableName->setReadOnly(true);
    xTableName->Set_FixedSize(0);  // the edit takes the row's width
    xTableName->Button()->setObjectName(QStringLiteral("xTableNameBtn"));
    TableRow->addWidget(xTableName, 1);
    // A hidden text copy of FTableId. The queries and file names here are built from FTableId
    // itself.
    lblTableId = new QLabel(QStringLiteral("0"), this);
    lblTableId->setObjectName(QStringLiteral("lblTableId"));
    lblTableId->hide();
    Left->addLayout(TableRow);
    GReports = new TsDBGridMod(this);
    GReports->setObjectName(QStringLiteral("GReports"));
    // The designs are named by the dialogs, never typed over in the list.
    GReports->SetReadOnly(true);
    GReports->CancelOnExit = true;
    GReports->SetDataSource(dsReport);
    AddGridColumn(GReports, QStringLiteral("Rep_ID"), QStringLiteral("#"), QStringLiteral("#"), true, 36);
    AddGridColumn(GReports, QStringLiteral("Report_Name"), U("اسم التقرير"), QStringLiteral("Report_Name"), false, 170);
    Left->addWidget(GReports, 1);
    btnAddReport = Button(this, "btnAddReport", "اضافة", "Add");
    Left->addWidget(btnAddReport);
    Body->addLayout(Left, 0, 0);

    // Right: the settings.
    PageControl1 = new Tk11PageControl(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto Page = [&](const char *Name, const char *A, const char *E) {
        auto *P = Bi<Tk11TabSheet>(PageControl1, Name, A, E);
        P->SetPageControl(PageControl1);
        return P;
    };
    tsReport = Page("tsReport", "التقرير", "Report");
    tsPhotos = Page("tsPhotos", "الصور", "Photos");
    {
        auto *G = new QGridLayout(tsReport);
        G->setContentsMargins(4, 4, 4, 4);
        G->setVerticalSpacing(3);
        // Four characters are enough for the largest side that SizeValue accepts, 2000.
        XLabelHeight = Edit(tsReport, "XLabelHeight", QStringLiteral("50"), 4);
        XLabelWidth = Edit(tsReport, "XLabelWidth", QStringLiteral("100"), 4);
        G->addWidget(Label(tsReport, "الارتفاع (mm)", "Height(mm)"), 0, 0);
        G->addWidget(XLabelHeight, 0, 1);
        G->addWidget(Label(tsReport, "العرض (mm)", "Width (mm)"), 1, 0);
        G->addWidget(XLabelWidth, 1, 1);
        // Orientation, sequence and QR side each need a group of their own. Their six buttons
        // share the parent tsReport, and without groups Qt would let just one of the six be
        // checked.
        auto *Orient = new QButtonGroup(this);
        rbLandscape = Radio(tsReport, Orient, "rbLandscape", "عرضى", "Landscape");
        rbPortrait = Radio(tsReport, Orient, "rbPortrait", "أفقى", "Portrait");
        rbPortrait->SetChecked(true);
        G->addWidget(rbLandscape, 2, 0);
        G->addWidget(rbPortrait, 2, 1);
        XHeaderString = Edit(tsReport, "XHeaderString", QStringLiteral("Design Header"));
        G->addWidget(Label(tsReport, "العنوان الاساسى", "Header"), 3, 0);
        G->addWidget(XHeaderString, 3, 1);
        auto *Seq = new QButtonGroup(this);
        rbVertical = Radio(tsReport, Seq, "rbVertical", " رأسى", "Vertical sequential");
        rbHorizontal = Radio(tsReport, Seq, "rbHorizontal", "أفقى", "Horizontal sequential");
        rbVertical->SetChecked(true);
        G->addWidget(rbVertical, 4, 0, 1, 2);
        G->addWidget(rbHorizontal, 5, 0, 1, 2);
        cb1 = new QComboBox(tsReport);
        cb1->setObjectName(QStringLiteral("cb1"));
        // Settings casts the chosen index to TfrxDuplexMode, so the names must come in the order
        // of that enum's values.
        cb1->addItems(DuplexModeNames());
        G->addWidget(Label(tsReport, "مزدوج", "Duplex"), 6, 0);
        G->addWidget(cb1, 6, 1);
        cbQrFields = CheckList(tsReport, "cbQrFields");
        G->addWidget(Label(tsReport, "حقول QR", "QR fields"), 0, 2, 1, 2);
        G->addWidget(cbQrFields, 1, 2, 3, 2);
        auto *QrSide = new QButtonGroup(this);
        rbQRFront = Radio(tsReport, QrSide, "rbQRFront", "Qr فى الامام", "QR in  Front");
        rbQRBack = Radio(tsReport, QrSide, "rbQRBack", "Qr فى الخلف", "Qr in back");
        rbQRFront->SetChecked(true);
        G->addWidget(rbQRFront, 4, 2);
        G->addWidget(rbQRBack, 4, 3);
        XQRseparator = Edit(tsReport, "XQRseparator", QStringLiteral(";"), 5);
        G->addWidget(Label(tsReport, "Qr فاصل", "QR Separator"), 5, 2);
        G->addWidget(XQRseparator, 5, 3);
        ckbDefault = Check(tsReport, "ckbDefault", "التقرير الافتراضى", "Default Report", "ISDefualtRep");
        G->addWidget(ckbDefault, 6, 2, 1, 2);
        G->setRowStretch(7, 1);
        G->setColumnStretch(1, 1);
        G->setColumnStretch(3, 1);
    }
    {
        auto *G = new QGridLayout(tsPhotos);
        G->setContentsMargins(4, 4, 4, 4);
        // The order of these rows is fixed by Button_Img_Click, which gets the row's index and
        // looks the column up in an array of its own. Change both together.
        const struct {
            const char *Img, *Btn, *A, *E, *Column;
        } Pics[] = {{"imgLogo", "btnLogo", "تغيير الشعار", "Logo change", "Logo_Pict"},
                    {"imgFrontFooter", "btnFrontFooter", "تذييل الامامى", "Front Footer", "Footer_Page1"},
                    {"imgBackFooter", "btnBackFooter", "التذييل الخلفى", "Back Footer", "Footer_Page2"}};
        // These are the addresses of the member pointers, so that the loop can store each widget
        // it makes in the member it belongs to.
        QLabel **Imgs[] = {&imgLogo, &imgFrontFooter, &imgBackFooter};
        Tk11BitBtn **Btns[] = {&btnLogo, &btnFrontFooter, &btnBackFooter};
        for (int I = 0; I < 3; ++I) {
            auto *L = new QLabel(tsPhotos);
            L->setObjectName(QLatin1String(Pics[I].Img));
            L->setFrameShape(QFrame::Box);
            L->setAlignment(Qt::AlignCenter);
            L->setMinimumSize(130, 90);
            L->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            *Imgs[I] = L;
            *Btns[I] = Button(tsPhotos, Pics[I].Btn, Pics[I].A, Pics[I].E);
            (*Btns[I])->setToolTip(QLatin1String(Pics[I].Column));
            G->addWidget(L, 0, I);
            G->addWidget(*Btns[I], 1, I);
            connect(*Btns[I], &Tk11BitBtn::OnClick, this, Guarded([this, I] { Button_Img_Click(I); }));
        }
        ckPrintLogo = Check(tsPhotos, "ckPrintLogo", "طباعة الشعار", "Print Logo", "PrintLogo");
        ckPrintFrontFooter = Check(tsPhotos, "ckPrintFrontFooter", "طباعة تذييل الامامى", "Print Front Footer", "PrintFrontFooter");
        ckPrintBackFooter = Check(tsPhotos, "ckPrintBackFooter", "طباعة التذييل الخلفى", "Print Back Footer", "PrintBackFooter");
        // The two footer boxes are hidden but still bound: dbReportAfterScroll goes on setting
        // them from their columns. A footer gets into a new layout through the Footer_Page1 and
        // Footer_Page2 entries of the side lists.
        ckPrintFrontFooter->hide();
        ckPrintBackFooter->hide();
        G->addWidget(ckPrintLogo, 2, 0, 1, 3);
        G->addWidget(ckPrintFrontFooter, 3, 0, 1, 3);
        G->addWidget(ckPrintBackFooter, 4, 0, 1, 3);
    }
    PageControl1->SetActivePageIndex(0);
    Body->addWidget(PageControl1, 0, 1);

    // Lower left: the columns of each side; lower right: the preview.
    auto *Sides = new QVBoxLayout;
    auto *SideRow = new QHBoxLayout;
    auto *SideGroup = new QButtonGroup(this);
    rbOnePage = Radio(this, SideGroup, "rbOnePage", "وجه امامى", "Front side");
    rbTwoPages = Radio(this, SideGroup, "rbTwoPages", "الصفحة الخلفية", "Back side");
    rbOnePage->SetChecked(true);
    SideRow->addWidget(rbOnePage);
    SideRow->addWidget(rbTwoPages);
    Sides->addLayout(SideRow);
    // One above the other: side by side the column is too narrow for a
    // field name with its check box.
    auto *Lists = new QVBoxLayout;
    cbOnePage = CheckList(this, "cbOnePage");
    cbTwoPage = CheckList(this, "cbTwoPage");
    cbTwoPage->setEnabled(false);
    Lists->addWidget(cbOnePage);
    Lists->addWidget(cbTwoPage);
    Sides->addLayout(Lists, 1);
    Body->addLayout(Sides, 1, 0);
    frxPreview1 = new TfrxPreview(this);
    frxPreview1->setObjectName(QStringLiteral("frxPreview1"));
    frxPreview1->setMinimumHeight(150);
    Body->addWidget(frxPreview1, 1, 1);
    Body->setColumnStretch(0, 2);
    Body->setColumnStretch(1, 3);
    Body->setRowStretch(0, 3);
    Body->setRowStretch(1, 2);

    // Handlers connected here that can end in ShowErrorAbort are entered through Guarded or
    // GuardSlot. The handlers for the side choice and the side lists neither abort nor call the
    // server, so they are connected directly.
    connect(btnDeleteReport, &Tk11BitBtn::OnClick, this, Guarded([this] { btnDeleteClick(); }));
    connect(btnCopyReport, &Tk11BitBtn::OnClick, this, Guarded([this] {
                CopyMenu->popup(btnCopyReport->mapToGlobal(QPoint(0, btnCopyReport->height())));
            }));
    connect(actCopyCurrent, &QAction::triggered, this, [this] { GuardSlot([this] { CopyCurrentClick(); }); });
    connect(actCopyFromFile, &QAction::triggered, this, [this] { GuardSlot([this] { CopyFromFileClick(); }); });
    connect(btnPreview, &Tk11BitBtn::OnClick, this, Guarded([this] { btnPreviewClick(); }));
    connect(btnEdit, &Tk11BitBtn::OnClick, this, Guarded([this] { btnEditClick(); }));
    connect(btnCreate, &Tk11BitBtn::OnClick, this, Guarded([this] { btnCreateClick(); }));
    connect(btnClose, &Tk11BitBtn::OnClick, this, Guarded([this] { btnCloseClick(); }));
    // The right is checked before Append, because Append already asks the server for a design
    // number. The row it leaves is unposted and has no document until Create fills it.
    connect(btnAddReport, &Tk11BitBtn::OnClick, this, Guarded([this] {
                if (dbReport->Active()) {
                    NeedRight();
                    dbReport->Append();
                }
            }));
    xTableName->_OnButtonClick = [this](QObject *) { GuardSlot([this] { xTableName_OnButtonClick(); }); };
    for (Tk11CheckBox *C : {ckbDefault, ckPrintLogo, ckPrintFrontFooter, ckPrintBackFooter})
        connect(C, &Tk11CheckBox::OnClick, this, Guarded([this, C] { CheckBoxClick(C); }));
    // toggled fires both when rbOnePage is checked and when it loses the check to rbTwoPages, so
    // one connection serves the pair.
    connect(rbOnePage, &QRadioButton::toggled, this, [this] { rbSideClick(); });
    for (QListWidget *L : {cbOnePage, cbTwoPage})
        connect(L, &QListWidget::itemChanged, this, [this, L](QListWidgetItem *I) { SideListClick(L, L->row(I)); });

    dbReport->OnNewRecord = [this](TDataSet *) { NewDesignRow(); };
    // A row without a document is posted to the dataset but not sent to the server. It stays a
    // pending change until a later post of a row with a document, a delete or btnCloseClick
    // applies the updates.
    dbReport->AfterPost = [this](TDataSet *) {
        if (!dbReport->FieldByName(QStringLiteral("Report"))->IsNull())
            ApplyDesigns();
    };
    dbReport->AfterDelete = [this](TDataSet *) { ApplyDesigns(); };
    dbReport->AfterScroll = [this](TDataSet *) { dbReportAfterScroll(); };

    Fx = new Tk11Form(this);
    Fx->Set_Caption_a(U("تصميم تقرير"));
    Fx->Set_Caption_e(QStringLiteral("Card Design Report"));
    setLayoutDirection(QApplication::layoutDirection());
    StyleForm(this, false);
}

TCardDesignForm::~TCardDesignForm()
{
    // The preview control must let go of the report before the report is destroyed, or it would
    // keep a dangling pointer.
    frxPreview1->SetReport(nullptr);
    FPreviewRep.reset();
    // The events are cleared before Close, so that closing the dataset can't run a handler such as
    // dbReportAfterScroll on a form that is being destroyed.
    dbReport->OnNewRecord = dbReport->AfterPost = dbReport->AfterDelete = dbReport->AfterScroll = nullptr;
    dbReport->Close();
    dbTable->Close();
}

void TCardDesignForm::closeEvent(QCloseEvent *Event)
{
    // The providers are closed later, from the event loop. The context is qApp and the lambda
    // captures nothing, since the form is deleted on close and may be gone when the timer fires.
    QTimer::singleShot(0, qApp, [] {
        try {
            if (MethodAdminClient)
                for (const QString &N : {RepProvider, ProbeProvider, TableProvider})
                    MethodAdminClient->CloseProvider(N);
        } catch (...) {
            // The server drops the providers with the session.
        }
    });
    QWidget::closeEvent(Event);
}

// The callers test no result: they count on ShowErrorAbort leaving the handler, so nothing after
// this call runs without the right. NeedTable works the same way.
void TCardDesignForm::NeedRight()
{
    if (!CurrentUserInfo.Create_Edit_Report)
        ShowErrorAbort(Msg(2));
}

void TCardDesignForm::NeedTable()
{
    if (FTableName.trimmed().isEmpty())
        ShowErrorAbort(Msg(1));
}

// Gives the path whether or not the file exists, and creates the folder on the way. Table 12 with
// design 3 gives Reports/Card_12_3.fr3 under the program's folder. The result is empty when there
// is no row to name it by.
QString TCardDesignForm::DesignFile() const
{
    // A row being inserted counts even where the dataset still reports itself empty, because
    // btnCreateClick needs the file name of a table's first design before that design is posted.
    if (!dbReport->Active() || (dbReport->IsEmpty() && dbReport->State() != dsInsert))
        return QString();
    const QString Folder = AppPath() + QStringLiteral("Reports/");
    QDir().mkpath(Folder);
    return Folder + CardReportFileName(FTableId, dbReport->FieldByName(QStringLiteral("Rep_ID"))->AsInteger());
}

// ---------------------------------------------------------------- the table

void TCardDesignForm::xTableName_OnButtonClick()
{
    int Id = 0;
    QString Name, Custom, Schema, Lists, Parent;
    if (!SelectTable(Id, Name, Custom, Schema, Lists, Parent, false))
        return;
    SetTable(Id, Name, Custom);
}

void TCardDesignForm::SetTable(int TableId, const QString &TableName, const QString &CustomSQL)
{
    FTableId = TableId;
    FTableName = TableName;
    FCustomSQL = CustomSQL;
    lblTableId->setText(QString::number(TableId));
    xTableName->setText(TableName);
    FColumns.clear();
    FPictureColumns.clear();
    if (TableName.trimmed().isEmpty())
        return;
    // The probe is opened for its fields alone. The condition 1=2 is never true, so the plain
    // select brings back no rows; a custom query is run as it stands and decides which columns the
    // lists offer.
    TClientDataSet Probe;
    OpenProviderDataSet(&Probe, ProbeProvider,
                        CustomSQL.trimmed().isEmpty() ? QStringLiteral("Select * from [%1] where 1=2").arg(TableName)
                                                      : CustomSQL,
                        QString(), true);
    if (!Probe.Active())
        return;
    for (TField *F : Probe.Fields()) {
        FColumns << F->FieldName();
        const bool Text = F->DataType() == ftString || F->DataType() == ftWideString;
        const bool Memo = F->DataType() == ftMemo || F->DataType() == ftWideMemo;
        // A picture column is a blob that isn't a memo, or a text column declared with a size of
        // exactly 2048 or 254. A text column of 255 is therefore ordinary text.
        if ((F->IsBlob() && !Memo) || (Text && (F->Size() == 2048 || F->Size() == 254)))
            FPictureColumns << F->FieldName();
    }
    Probe.Close();
    // Ends the probe's provider as soon as the columns are known, instead of leaving it open until
    // the form closes.
    MethodAdminClient->CloseProvider(ProbeProvider);
    // The footers are pictures of the design and not columns of the table, so they are added by
    // hand, each to the list of its own side. FColumns stays free of them, which keeps them out of
    // the QR fields.
    FillCheckList(cbOnePage, FColumns + QStringList{QStringLiteral("Footer_Page1")});
    FillCheckList(cbTwoPage, FColumns + QStringList{QStringLiteral("Footer_Page2")});
    // The side lists widen (the layout gives them room) to show each name whole.
    TkFitListWidth(cbOnePage);
    TkFitListWidth(cbTwoPage);
    FillCheckList(cbQrFields, FColumns);
    OpenDesignList();
}

// Reopening loses the current row, so a caller that wants to stay on a design passes its Rep_ID.
// With 0 or less the dataset stays on the row it opens on.
void TCardDesignForm::OpenDesignList(int KeepRepId)
{
    dbReport->Close();
    OpenProviderDataSet(dbReport, RepProvider,
                        QStringLiteral("Select * from [Table_Reports] where [Table_Reports].[Table_id]=%1").arg(FTableId),
                        QString(), true);
    if (dbReport->Active() && KeepRepId > 0)
        dbReport->Locate(QStringLiteral("Rep_ID"), KeepRepId);
    // Called outright so that the boxes, pictures and preview are reset even where opening the
    // list raised no scroll event, as may happen when the table has no designs.
    dbReportAfterScroll();
}

// This only enables or disables the list. Ticks made for the back remain when the front is chosen
// again, and Settings passes them on together with BackSide.
void TCardDesignForm::rbSideClick() { cbTwoPage->setEnabled(rbTwoPages->isChecked()); }

void TCardDesignForm::SideListClick(QListWidget *List, int Row)
{
    // A column goes on one side only: ticking it where the other side has it
    // takes the tick back.
    QListWidgetItem *I = List->item(Row);
    if (!I || I->checkState() != Qt::Checked)
        return;
    const QListWidget *Other = List == cbOnePage ? cbTwoPage : cbOnePage;
    for (int J = 0; J < Other->count(); ++J)
        if (Other->item(J)->text() == I->text() && Other->item(J)->checkState() == Qt::Checked) {
            // Taking the tick back would raise itemChanged for the same row again, and the blocker
            // stops that. The tick on the other side stays, so the side that was ticked first
            // keeps the column.
            const QSignalBlocker Block(List);
            I->setCheckState(Qt::Unchecked);
            return;
        }
}

// Takes a snapshot of the controls for the layout builders and checks nothing: unreadable size
// text simply becomes 0. btnCreateClick therefore tests both sizes with SizeValue first.
TParamCardSettings TCardDesignForm::Settings() const
{
    TParamCardSettings S;
    S.WidthMM = XLabelWidth->text().trimmed().toInt();
    S.HeightMM = XLabelHeight->text().trimmed().toInt();
    S.Portrait = rbPortrait->isChecked();
    const int D = cb1->currentIndex();
    // Index 0, and the -1 a combo box gives when nothing is chosen, both mean no duplex. Indexes 1
    // to 3 are cast directly, so index 2 becomes TfrxDuplexMode(2).
    S.Duplex = D >= 1 && D <= 3 ? TfrxDuplexMode(D) : dmNone;
    S.BackSide = rbTwoPages->isChecked();
    S.Header = XHeaderString->text();
    S.PrintLogo = ckPrintLogo->Checked();
    // The logo file comes from the program's settings, not from the Logo_Pict column of the design
    // row.
    S.LogoFile = ReadIniValue(QStringLiteral("RepLogo"), QStringLiteral("Picture"), QString()).toString().trimmed();
    S.QRFront = rbQRFront->isChecked();
    S.QRFields = Ticked(cbQrFields);
    S.QRSeparator = XQRseparator->text();
    // Entries holds all that may be placed on either side: the table's columns in order, then both
    // footers. Front and Back are the ticked choices out of it.
    S.Entries = FColumns + QStringList{QStringLiteral("Footer_Page1"), QStringLiteral("Footer_Page2")};
    S.Front = Ticked(cbOnePage);
    S.Back = Ticked(cbTwoPage);
    S.PictureColumns = FPictureColumns;
    return S;
}

// ---------------------------------------------------------------- design rows

void TCardDesignForm::NewDesignRow()
{
    // Runs inside each Append. The next number is asked for among the rows of this table alone, so
    // every table counts its own designs. Both values must be set here, because DesignFile builds
    // the file name from them before the row is posted.
    dbReport->FieldByName(QStringLiteral("Table_id"))->SetAsInteger(FTableId);
    dbReport->FieldByName(QStringLiteral("Rep_ID"))
        ->SetAsInteger(MethodAdminClient->Get_Next_ID(QStringLiteral("Table_Reports"), QStringLiteral("Rep_ID"),
                                                      QStringLiteral("Table_id=%1").arg(FTableId)));
}

// Reached from the AfterPost and AfterDelete events, which drop the result. Code that posts or
// deletes therefore has to find out from the dataset itself whether the server took the change.
bool TCardDesignForm::ApplyDesigns()
{
    if (ApplyProviderUpdates(dbReport, RepProvider, false)) {
        // Windows that show the table's cards read its designs again.
        NoteCardDesignsChanged();
        return true;
    }
    const QString Error = MethodAdminClient ? MethodAdminClient->ErrorMessage() : QString();
    // The refused changes are dropped, so the grid doesn't go on showing a design the server
    // doesn't have. A new row that was refused disappears here, which is how btnCreateClick
    // notices it.
    dbReport->CancelUpdates();
    ShowError(objectName() + QStringLiteral(": ") + Error);
    return false;
}

// Refreshes the design's file from the current row, so that the designer and the preview start
// from what is stored and not from an older file. Nothing is written while a row is being edited
// or inserted, or when it has no document. Failures stay silent.
void TCardDesignForm::WriteDesignFile()
{
    try {
        if (!dbReport->Active() || dbReport->IsEmpty() || dbReport->State() != dsBrowse)
            return;
        TField *R = dbReport->FieldByName(QStringLiteral("Report"));
        if (R->IsNull())
            return;
        QFile F(DesignFile());
        if (F.open(QIODevice::WriteOnly | QIODevice::Truncate))
            F.write(R->AsBytes());
    } catch (...) {
        // The file is written again before the next use.
    }
}

// Takes the preview apart in the reverse order of its use. The report points to the filler and the
// data wrapper, and both of those refer to dbTable, so the control lets go of the report first and
// dbTable is closed last.
void TCardDesignForm::ClearPreview()
{
    frxPreview1->SetReport(nullptr);
    frxPreview1->Clear();
    FPreviewRep.reset();
    FFiller.reset();
    FPreviewDS.reset();
    dbTable->Close();
}

void TCardDesignForm::ShowPictures()
{
    const struct {
        QLabel *Box;
        const char *Column;
    } Pics[] = {{imgLogo, "Logo_Pict"}, {imgFrontFooter, "Footer_Page1"}, {imgBackFooter, "Footer_Page2"}};
    // A row being inserted has no pictures to show yet, so it is treated like an empty list: the
    // boxes are cleared and no field is read.
    const bool Row = dbReport->Active() && !dbReport->IsEmpty() && dbReport->State() != dsInsert;
    for (const auto &P : Pics) {
        P.Box->clear();
        if (!Row)
            continue;
        // Each picture has its own try, so a column that can't be read is logged and the remaining
        // boxes are still filled. The 4 pixels taken off leave room for the frame: a box of 130 by
        // 90 gives 126 by 86.
        try {
            P.Box->setPixmap(PictureOf(dbReport->FieldByName(QLatin1String(P.Column))->AsBytes(), P.Box->size() - QSize(4, 4)));
        } catch (const std::exception &E) {
            AppendLogLine(QStringLiteral("LoadImages:") + QString::fromUtf8(E.what()));
        }
    }
}

void TCardDesignForm::dbReportAfterScroll()
{
    // The flag turns away nested calls, should anything done below raise another scroll while the
    // boxes and the preview are being reset.
    if (FScrolling)
        return;
    FScrolling = true;
    ckPrintLogo->SetChecked(false);
    ClearPreview();
    const bool Row = dbReport->Active() && !dbReport->IsEmpty() && dbReport->State() != dsInsert;
    // Row is tested first, so no field is read without a row and the boxes just go blank. Only the
    // value 1 ticks a box.
    for (Tk11CheckBox *C : {ckPrintLogo, ckPrintFrontFooter, ckPrintBackFooter, ckbDefault})
        C->SetChecked(Row && dbReport->FieldByName(C->toolTip())->AsInteger() == 1);
    ShowPictures();
    FScrolling = false;
}

// Two paths: the default box goes through a server call, because it affects the table's other
// designs too, while the remaining boxes write 1 or 0 to the column named in their tooltip.
// Without a row the tick is taken back.
void TCardDesignForm::CheckBoxClick(Tk11CheckBox *Box)
{
    if (!dbReport->Active() || dbReport->IsEmpty()) {
        Box->SetChecked(false);
        return;
    }
    // The box has already changed when this runs, so Ticked is the state the user wants. Each
    // refusal in the default branch must set the box back to !Ticked, and does so before
    // ShowErrorAbort leaves the handler.
    const bool Ticked = Box->Checked();
    if (Box == ckbDefault) {
        // The server makes the design the table's only default in one step.
        if (!CurrentUserInfo.Create_Edit_Report) {
            Box->SetChecked(!Ticked);
            ShowErrorAbort(Msg(2));
        }
        // A design without a document hasn't been sent to the server by AfterPost, so there may be
        // no row there to make the default.
        if (dbReport->State() == dsInsert || dbReport->FieldByName(QStringLiteral("Report"))->IsNull()) {
            Box->SetChecked(!Ticked);
            ShowErrorAbort(Msg(9));
        }
        // An edit still open is posted, and so applied, before the list is reopened; reopening
        // would otherwise lose it.
        if (dbReport->State() != dsBrowse)
            dbReport->Post();
        const int RepId = dbReport->FieldByName(QStringLiteral("Rep_ID"))->AsInteger();
        // Both numbers are passed as 16-bit values, so table ids and design numbers have to stay
        // within 32767.
        if (!MethodAdminClient->SetDefaultCardDesign(qint16(FTableId), qint16(RepId), Ticked)) {
            Box->SetChecked(!Ticked);
            ShowError(objectName() + QStringLiteral(": ") + MethodAdminClient->ErrorMessage());
            return;
        }
        NoteCardDesignsChanged();
        // The server may have cleared the default mark on another row, so the whole list is read
        // again and then placed back on this design.
        OpenDesignList(RepId);
        return;
    }
    // A row that is already being inserted or edited is left in that state, and the tick is posted
    // along with its other values.
    if (dbReport->State() == dsBrowse)
        dbReport->Edit();
    dbReport->FieldByName(Box->toolTip())->SetAsInteger(Ticked ? 1 : 0);
    dbReport->Post();
}

void TCardDesignForm::Button_Img_Click(int Which)
{
    if (!dbReport->Active() || (dbReport->IsEmpty() && dbReport->State() != dsInsert))
        return;
    // ChoosePictureFile, when set, supplies the file name in place of the dialog. An empty name
    // means nothing was chosen and leaves the row alone.
    const QString File = ChoosePictureFile
                             ? ChoosePictureFile()
                             : AskFileName(this, TFileAsk(fkPicture, BiText(U("الصور"), QStringLiteral("Pictures")) +
                                                                         QStringLiteral(" (*.gif *.png *.jpg *.jpeg *.bmp *.tif *.tiff)")));
    if (File.isEmpty())
        return;
    QImage Img(File);
    if (Img.isNull()) {
        AppendLogLine(QStringLiteral("Button_Img_Click:") + File);
        ShowErrorAbort(Msg(8).arg(QFileInfo(File).fileName()));
    }
    // The picture takes the card's width: ten pixels a millimetre across,
    // a quarter of that down.
    const int W = XLabelWidth->text().trimmed().toInt() * 10;
    const int H = int(std::nearbyint(XLabelHeight->text().trimmed().toInt() * 10 / 4.0));
    // Empty or unreadable size text gives 0, and the picture is then stored at its own size
    // instead of being scaled to nothing.
    if (W > 0 && H > 0)
        Img = Img.scaled(W, H, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Whatever format the file had, the column receives PNG, so a picture added here is always
    // stored in one format.
    QByteArray Png;
    QBuffer Buf(&Png);
    Buf.open(QIODevice::WriteOnly);
    Img.save(&Buf, "PNG", 100);
    static const char *Columns[] = {"Logo_Pict", "Footer_Page1", "Footer_Page2"};
    if (dbReport->State() == dsBrowse)
        dbReport->Edit();
    dbReport->FieldByName(QLatin1String(Columns[Which]))->SetAsBytes(Png);
    dbReport->Post();
    ShowPictures();
}

// ---------------------------------------------------------------- toolbar

void TCardDesignForm::btnCloseClick()
{
    // Sends what is still pending, such as a design begun with Add that never got a document.
    // Errors are swallowed so that a failing server can't keep the form from closing.
    try {
        if (dbReport->Active() && dbReport->ChangeCount() > 0)
            ApplyProviderUpdates(dbReport, RepProvider, false);
    } catch (...) {
    }
    CloseChildWindow(this);
}

void TCardDesignForm::btnCreateClick()
{
    WriteDesignFile();
    NeedTable();
    NeedRight();
    if (!dbReport->Active())
        return;
    int Width = 0, Height = 0;
    if (!SizeValue(XLabelWidth, Width) || !SizeValue(XLabelHeight, Height))
        ShowErrorAbort(Msg(5));
    // The layout is complete before the dataset is touched, so a failure while building it leaves
    // no half-made row behind.
    const TParamCardSettings S = Settings();
    TfrxReport R;
    const bool Vertical = rbVertical->isChecked();
    if (Vertical)
        BuildVerticalCardReport(R, S);
    else
        BuildHorizontalCardReport(R, S);
    // Posts the row that Add began. Its Report is still null, so AfterPost keeps it local, and
    // with the vertical layout the Edit below then fills this same row instead of adding a second
    // one.
    if (dbReport->State() != dsBrowse)
        dbReport->Post();
    // The field follows the dataset's current row: the null test below looks at the selected
    // design, while SetAsBytes further down writes to the appended one.
    TField *Doc = dbReport->FieldByName(QStringLiteral("Report"));
    // The vertical layout fills a design that has no document yet; anything
    // else becomes a design of its own.
    if (!Vertical || dbReport->IsEmpty() || !Doc->IsNull())
        dbReport->Append();
    else
        dbReport->Edit();
    TField *Name = dbReport->FieldByName(QStringLiteral("Report_Name"));
    // Table Staff with design 3 gives the name Staff_3.fr3. It is used for a new or nameless row
    // only, so a name that an existing design already has is kept.
    const QString Generated =
        QStringLiteral("%1_%2.fr3").arg(FTableName).arg(dbReport->FieldByName(QStringLiteral("Rep_ID"))->AsInteger());
    if (dbReport->State() == dsInsert || Name->AsString().trimmed().isEmpty())
        Name->SetAsString(Generated);
    const QString File = DesignFile();
    // Only the horizontal layout asks before it replaces a file. Declining cancels the appended
    // row, so neither the file nor the dataset has changed.
    if (!Vertical && QFileInfo::exists(File) && !Sure(Msg(4))) {
        dbReport->Cancel();
        return;
    }
    if (!R.SaveToFile(File)) {
        dbReport->Cancel();
        return;
    }
    // The row stores these bytes while the CRC is taken from the file, so SaveToBytes and
    // SaveToFile must produce the same document. GetReportFile refuses a row whose document
    // doesn't match its Report_CRC.
    Doc->SetAsBytes(R.SaveToBytes());
    // The CRC is unsigned but the column is signed, so the bits are reinterpreted: 0xFFFFFFFF is
    // stored as -1. Comparisons must cast the same way, as DesignFinalEdits does.
    dbReport->FieldByName(QStringLiteral("Report_CRC"))->SetAsInteger(qint32(FileCrc32(File)));
    // Read before Post, because a refused row is cancelled during Post and the dataset then stands
    // on another design or on none.
    const int RepId = dbReport->FieldByName(QStringLiteral("Rep_ID"))->AsInteger();
    dbReport->Post();
    if (dbReport->ChangeCount() > 0 || !dbReport->Locate(QStringLiteral("Rep_ID"), RepId))
        return;  // the server refused it (already shown)
    try {
        MethodAdminClient->UpdateLogUser(CurrentUserInfo.UserId, 0, 4, QStringLiteral("Create Report Name : ") + FTableName,
                                         qint16(FTableId), 0);
    } catch (...) {
    }
    // The empty remark keeps the designer session from being logged as an edit, since the creation
    // has just been logged.
    DesignFinalEdits(QString());
}

void TCardDesignForm::btnEditClick()
{
    WriteDesignFile();
    NeedRight();
    NeedTable();
    // These are the conditions under which WriteDesignFile leaves the file alone. Stopping here
    // keeps the designer from opening an old or absent file for a row without a document.
    if (!dbReport->Active() || dbReport->IsEmpty() || dbReport->State() != dsBrowse ||
        dbReport->FieldByName(QStringLiteral("Report"))->IsNull())
        ShowErrorAbort(Msg(6));
    DesignFinalEdits(QStringLiteral("Edit Report Name : ") + FTableName);
}

void TCardDesignForm::DesignFinalEdits(const QString &Remark)
{
    ClearPreview();
    const QString File = DesignFile();
    TfrxReport R;
    QString Error;
    if (!R.LoadFromFile(File, &Error)) {
        ShowError(Error);
        return;
    }
    {
        // The designer works on R by reference, and the braces end its life before the file is
        // compared with the row.
        TfrxReportDesigner D(R, this);
        D.AskSaveChanges = [this] { return Sure(Msg(10), true) ? 1 : 0; };
        // OnDesigner, when set, drives the shown designer in place of the modal loop. Either
        // branch must return only after the editing is over, because the file's CRC is taken right
        // afterwards.
        if (OnDesigner) {
            D.show();
            OnDesigner(D);
            D.close();
        } else {
            D.exec();
        }
    }
    // What the designer saved goes to the design row; an untouched file
    // leaves the row as it is.
    if (dbReport->Active() && !dbReport->IsEmpty() &&
        qint32(FileCrc32(File)) != dbReport->FieldByName(QStringLiteral("Report_CRC"))->AsInteger())
        StoreFile(File);
    if (!Remark.isEmpty()) {
        try {
            MethodAdminClient->UpdateLogUser(CurrentUserInfo.UserId, 0, 4, Remark, qint16(FTableId), 0);
        } catch (...) {
        }
    }
}

// Document and CRC come from the same bytes, so they can't disagree even if the file changes
// meanwhile. Post triggers AfterPost, which sends the row to the server. A file that can't be
// opened leaves the row as it was.
void TCardDesignForm::StoreFile(const QString &File)
{
    QFile F(File);
    if (!F.open(QIODevice::ReadOnly))
        return;
    const QByteArray Bytes = F.readAll();
    if (dbReport->State() == dsBrowse)
        dbReport->Edit();
    dbReport->FieldByName(QStringLiteral("Report"))->SetAsBytes(Bytes);
    dbReport->FieldByName(QStringLiteral("Report_CRC"))->SetAsInteger(qint32(Crc32Of(Bytes)));
    dbReport->Post();
}

void TCardDesignForm::btnPreviewClick()
{
    WriteDesignFile();
    if (!dbReport->Active() || dbReport->IsEmpty() || dbReport->FieldByName(QStringLiteral("Report"))->IsNull())
        return;
    NeedRight();
    NeedTable();
    ClearPreview();
    // One record is enough to show how the card looks; which one comes back is left to the server,
    // since the query gives no order.
    OpenProviderDataSet(dbTable, TableProvider, QStringLiteral("select top 1 * From [%1]").arg(FTableName), QString(), true);
    // The report stays local until it has loaded and is connected, so a document that fails to
    // load leaves the preview empty and the members unset.
    auto Rep = std::make_unique<TfrxReport>();
    QString Error;
    if (!Rep->LoadFromFile(DesignFile(), &Error)) {
        AppendLogLine(QStringLiteral("Card design preview: ") + Error);
        return;
    }
    // When the table can't be opened the layout is still shown, only without a record's values.
    if (dbTable->Active()) {
        FPreviewDS = std::make_unique<TfrxDBDataset>(QStringLiteral("dbTable"), dbTable);
        // Begin and end are both the current record, so the report makes a single pass instead of
        // walking through the dataset.
        FPreviewDS->RangeBegin = TfrxDataSet::rbCurrent;
        FPreviewDS->RangeEnd = TfrxDataSet::reCurrent;
        Rep->AddDataSet(FPreviewDS.get());
        // The filler keeps a reference to dbTable, and the report calls it while it prepares. It
        // therefore has to live as long as FPreviewRep, which is why it is a member and not a
        // local.
        FFiller = std::make_unique<TCardFiller>(*dbReport, *dbTable, FTableName);
        FFiller->Attach(*Rep);
    }
    FPreviewRep = std::move(Rep);
    FPreviewRep->SetPreview(frxPreview1);
    if (FPreviewRep->PrepareReport())
        FPreviewRep->ShowPreparedReport();
}

void TCardDesignForm::btnDeleteClick()
{
    ClearPreview();
    NeedRight();
    if (!dbReport->Active() || dbReport->IsEmpty())
        return;
    if (!Sure(Msg(3)))
        return;
    // The path is taken before the deletion, because afterwards the current row, from which the
    // name is built, is a different design or none.
    const QString File = DesignFile();
    if (dbReport->State() != dsBrowse)
        dbReport->Cancel();
    dbReport->Delete();
    if (dbReport->ChangeCount() == 0)
        QFile::remove(File);
}

void TCardDesignForm::CopyCurrentClick()
{
    WriteDesignFile();
    ClearPreview();
    NeedRight();
    if (!dbReport->Active() || dbReport->IsEmpty() || dbReport->State() != dsBrowse)
        return;
    TField *Doc = dbReport->FieldByName(QStringLiteral("Report"));
    if (Doc->IsNull())
        ShowErrorAbort(Msg(6));
    // Everything to be copied is read before Append, since the fields, Doc included, refer to the
    // new empty row after it.
    const QString OldName = dbReport->FieldByName(QStringLiteral("Report_Name"))->AsString();
    const QByteArray Bytes = Doc->AsBytes();
    const int Crc = dbReport->FieldByName(QStringLiteral("Report_CRC"))->AsInteger();
    // Columns that are null are left out, so they stay null in the copy instead of becoming empty
    // pictures.
    QHash<QString, QByteArray> Pictures;
    for (const char *C : {"Logo_Pict", "Footer_Page1", "Footer_Page2"})
        if (!dbReport->FieldByName(QLatin1String(C))->IsNull())
            Pictures.insert(QLatin1String(C), dbReport->FieldByName(QLatin1String(C))->AsBytes());
    dbReport->Append();
    // The name is cut to 300 characters. The prefix takes 7 of them, so an old name of 300 loses
    // its last 7.
    dbReport->FieldByName(QStringLiteral("Report_Name"))->SetAsString((QStringLiteral("CopyOf ") + OldName).left(300));
    for (auto It = Pictures.begin(); It != Pictures.end(); ++It)
        dbReport->FieldByName(It.key())->SetAsBytes(It.value());
    // A copy that has a logo gets the mark for printing it, whatever the mark was on the original
    // row.
    if (Pictures.contains(QStringLiteral("Logo_Pict")))
        dbReport->FieldByName(QStringLiteral("PrintLogo"))->SetAsInteger(1);
    // The document is copied byte for byte, so the old CRC still matches it and needn't be worked
    // out again.
    dbReport->FieldByName(QStringLiteral("Report_CRC"))->SetAsInteger(Crc);
    Doc->SetAsBytes(Bytes);
    dbReport->Post();
}

void TCardDesignForm::CopyFromFileClick()
{
    WriteDesignFile();
    ClearPreview();
    NeedRight();
    NeedTable();
    if (!dbReport->Active())
        return;
    const QString File = ChooseReportFile
                             ? ChooseReportFile()
                             : AskFileName(this, TFileAsk(fkReport, BiText(U("ملفات التقارير"), QStringLiteral("Report files")) +
                                                                        QStringLiteral(" (*.Fr3 *.fr3)")));
    if (File.isEmpty())
        return;
    const QString Shown = QFileInfo(File).fileName();
    // The file comes from outside: it is read by the tolerant reader, its
    // scripts are left out, and only a document the engine can show is
    // stored, as the engine writes it.
    QByteArray Bytes;
    {
        QFile F(File);
        if (!F.open(QIODevice::ReadOnly))
            ShowErrorAbort(Msg(7).arg(Shown, F.errorString()));
        // The size is tested before the file is read, so an oversized one never gets into memory.
        // Exactly 33554432 bytes are still accepted.
        if (F.size() > MaxImport)
            ShowErrorAbort(Msg(7).arg(Shown, BiText(U("الملف كبير جدا"), QStringLiteral("the file is too large"))));
        Bytes = F.readAll();
    }
    TfrxReport Probe;
    try {
        // This form of loading reports failure by an exception, whose text becomes the reason in
        // message 7.
        Probe.LoadFromBytes(Bytes);
    } catch (const std::exception &E) {
        ShowErrorAbort(Msg(7).arg(Shown, QString::fromUtf8(E.what())));
    }
    if (Probe.ReportPages().empty())
        ShowErrorAbort(Msg(7).arg(Shown, BiText(U("لا يحتوي على صفحة تقرير"), QStringLiteral("it holds no report page"))));
    Probe.ScriptText.clear();
    // From here on only the rewritten document counts: the name comes from the file, but the CRC
    // and the Report column are both taken from Doc. Using Bytes for either would bring the
    // scripts back or break the match.
    const QByteArray Doc = Probe.SaveToBytes();
    // The row is appended only after every check has passed, so a refused file leaves the dataset
    // untouched and uses up no design number.
    dbReport->Append();
    dbReport->FieldByName(QStringLiteral("Report_Name"))->SetAsString(Shown.left(300));
    dbReport->FieldByName(QStringLiteral("Report_CRC"))->SetAsInteger(qint32(Crc32Of(Doc)));
    dbReport->FieldByName(QStringLiteral("Report"))->SetAsBytes(Doc);
    dbReport->Post();
}

// ---------------------------------------------------------------- entry

TCardDesignForm *ShowCardDesignForm()
{
    // The right is tested before the form exists, so a refusal leaves no window to clean up. The
    // commands that need it test it again through NeedRight.
    if (!CurrentUserInfo.Create_Edit_Report)
        ShowErrorAbort(BiText(U("ليس لديك الصلاحية لتنفيذ هذا الامر"), QStringLiteral("You have no premission to do this task")));
    auto *F = new TCardDesignForm();
    // Without an MDI area the form opens as a window of its own. Inside one, the size is compared
    // after showing, when the child has its real size, and a single side too large is enough to
    // maximize it.
    if (QMdiArea *Area = MainMdiArea()) {
        QMdiSubWindow *Sub = ShowMdiChild(Area, F, Qt::SubWindow | Qt::FramelessWindowHint);
        // A child area smaller than the form gets the form filling it.
        const QSize Room = Area->viewport()->size();
        if (Sub->width() > Room.width() || Sub->height() > Room.height())
            Sub->showMaximized();
    } else {
        F->show();
    }
    // The pointer is good only while the form is open, since closing deletes the form.
    return F;
}

void RegisterParamCardDesignOpener()
{
    // Ties the menu name mCardDesign2 to the form. The pointer that ShowCardDesignForm returns is
    // dropped, because the form looks after its own life.
    RegisterMenuOpener(QStringLiteral("mCardDesign2"), [] { ShowCardDesignForm(); });
}
