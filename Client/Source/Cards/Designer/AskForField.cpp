/*
 * Runs the modal dialog that adds or edits one object of a card design: text, picture, footer,
 * logo, QR, barcode or background. The constructor copies the caller's record, builds the
 * controls, reads the table's column names and fills the controls from the record. The chosen type
 * then decides which groups are visible. Font, colour and frame choices go to a text sample and a
 * picture preview, and OkClick reads many of them back from those two widgets, so they hold state
 * and are not just display. AddField and EditField hand the record back only when the dialog was
 * accepted.
 */
#include "Client/Source/Cards/Designer/AskForField.h"

#include "Client/Source/Cards/Designer/CardDialogParts.h"
#include "Client/Source/Cards/ImagePanel.h"
#include "Client/Source/Cards/LabelPanel.h"
#include "Client/Source/Core/ClientSettings.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Core/SetupOptions.h"
#include "Client/Source/Core/StyleForm.h"
#include "Client/Source/ImageCtrl/FullImageEditor/ImageEdit.h"
#include "Client/Source/ImageCtrl/ZSImage.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_BiStrings.h"
#include "Library/K11/K11_Colors.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K60/K60_Ctrls.h"
#include "Platform/Data/ClientDataSet.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Frame list entries in list order, as the record's FrameStyle numbers.
constexpr int FrameListStyles[] = {5, 0, 1, 2, 3, 4};
// Docking list entries in list order, as the record's Align numbers.
constexpr int DockListAligns[] = {0, 2, 3, 4, 5};

// Turns a record's number into a list position by searching the matching table. FrameStyle 3 is
// found at index 4 of FrameListStyles, the entry psDashDot. A number the table lacks gives 0, the
// first entry: psClear for frames, None for docking.
int IndexOf(const int *Values, int Count, int Value)
{
    for (int I = 0; I < Count; ++I)
        if (Values[I] == Value)
            return I;
    return 0;
}

// These types keep their frame in the picture preview. Barcodes are among them although their
// picture group is hidden: FrameChanged writes the pen to the preview and OkClick reads it from
// there.
bool IsPictureType(int Type)
{
    return Type == TAskForFieldF::ftImage || Type == TAskForFieldF::ftFooter || Type == TAskForFieldF::ftLogo ||
           Type == TAskForFieldF::ftBarcode;
}

bool IsTextType(int Type) { return Type == TAskForFieldF::ftText || Type == TAskForFieldF::ftTextOnly; }

// The literals are UTF-8, so both go through fromUtf8; otherwise the Arabic letters could be
// decoded byte by byte.
QString Bi(const char *Arabic, const char *English)
{
    return BiText(QString::fromUtf8(Arabic), QString::fromUtf8(English));
}

} // namespace

// Holds the dialog's controls and its working record. The widgets belong to Qt's parent tree, so
// the pointers here own nothing.
struct TAskForFieldF::TPrivate {
    QString TableName;
    bool EditMode = false;
    // The dialog's own copy of the record. EditPicture and OkClick change it while the dialog is
    // open; the caller's record stays as it was until the dialog is accepted.
    TObject_Data Data;
    // Set while code fills the controls. The type, font name, frame and rotation reactions do
    // nothing during that time; the font size, style and alignment reactions do not look at it and
    // still run.
    bool Filling = false;

    QLabel *Title = nullptr;
    QLineEdit *Label = nullptr;
    Tk60Label *LabelCaption = nullptr;
    QComboBox *Type = nullptr;
    QRadioButton *Front = nullptr, *Back = nullptr;
    QGroupBox *ColumnsBox = nullptr;
    QListWidget *Columns = nullptr;
    QGroupBox *BarcodeBox = nullptr;
    QComboBox *Barcode = nullptr;
    QGroupBox *PictureBox = nullptr;
    QPushButton *ImageButton = nullptr;
    TImagePanel *ImagePreview = nullptr;
    QCheckBox *Stretch = nullptr, *Center = nullptr, *KeepRatio = nullptr, *Transparent = nullptr, *AutoSize = nullptr;
    QLabel *BackColorCaption = nullptr;
    TSetupColorBox *BackColor = nullptr;
    QGroupBox *FrameBox = nullptr;
    TSetupColorBox *FrameColor = nullptr;
    QComboBox *FrameList = nullptr;
    QGroupBox *DockBox = nullptr;
    QComboBox *Dock = nullptr;
    QWidget *TextOptions = nullptr;
    QCheckBox *Wysiwyg = nullptr, *WordWrap = nullptr, *RTLReading = nullptr, *StretchText = nullptr,
              *AutoWidth = nullptr, *HideZero = nullptr;
    QGroupBox *RotationBox = nullptr;
    QLineEdit *Rotation = nullptr;
    QWidget *FontTools = nullptr;
    TSetupColorBox *FontColor = nullptr;
    QFontComboBox *FontName = nullptr;
    QSpinBox *FontSize = nullptr;
    QToolButton *Bold = nullptr, *Italic = nullptr, *Underline = nullptr;
    QToolButton *AlignLeft = nullptr, *AlignCenter = nullptr, *AlignRight = nullptr;
    TLabelPanel *Sample = nullptr;
    // The sample's font name as chosen: the font list may show a substitute
    // for a font this workstation lacks, and the name must come back as it was.
    QString SampleFontName = QStringLiteral("Tahoma");
    QPushButton *Ok = nullptr, *Cancel = nullptr;

    // An unselected combo box reports -1, which is read here as the first type.
    int CurrentType() const { return std::max(0, Type->currentIndex()); }
    // Changes the family and, for a Size above 0, the point size; bold, italic and underline stay.
    // Passing 0 keeps the present size, as the font name reaction does.
    void SetSampleFont(const QString &Name, int Size)
    {
        SampleFontName = Name;
        QFont F = Sample->font();
        F.setFamily(Name);
        if (Size > 0)
            F.setPointSize(Size);
        Sample->setFont(F);
    }
};

// The order matters. The record and EditMode are stored before ReadColumns, because filling the
// column list already ticks the columns of an edited record. The type's groups are shown or hidden
// before adjustSize, so the window fits what is visible.
TAskForFieldF::TAskForFieldF(const QString &TableName, bool EditMode, const TObject_Data &Data, QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::FramelessWindowHint), D(new TPrivate)
{
    D->TableName = TableName;
    D->EditMode = EditMode;
    D->Data = Data;
    setObjectName(QStringLiteral("AskForFieldF"));
    setLayoutDirection(QApplication::layoutDirection());
    BuildControls();
    auto *Fx = new Tk11Form(this);
    Fx->SetOptions(FoAutoCenter);
    Fx->BeforeOpen = [this](QObject *, bool &) { GuardSlot([this] { StyleForm(this, false); }); };

    D->Filling = true;
    if (!D->Data.FontName.isEmpty()) {
        // Selecting the font may land on a substitute, so the edit text is then set to the
        // recorded name. The reactions are muted here, which is why the sample gets its font by a
        // direct call.
        D->FontName->setCurrentFont(QFont(D->Data.FontName));
        D->FontName->setEditText(D->Data.FontName);
        D->SetSampleFont(D->Data.FontName, 0);
    }
    D->FrameList->setCurrentIndex(0);
    D->Front->setChecked(D->Data.FrontSide);
    // Front wins when a record claims both sides. With neither flag set both buttons stay
    // unchecked, and OkClick asks for a choice.
    D->Back->setChecked(D->Data.BackSide && !D->Data.FrontSide);
    D->Barcode->setCurrentIndex(CardBarcodeTypeIndex(D->Data.BarcodeType));
    D->Filling = false;
    ReadColumns();
    if (EditMode) {
        ShowRecord();
    } else {
        // The combo box already stands on its first entry, and selecting the current entry emits
        // no signal. TypeChanged is therefore called explicitly to hide the groups that do not
        // suit text.
        D->Type->setCurrentIndex(ftText);
        // The sample starts bold. Without pressing the button to match, the first click on Italic
        // or Underline would make UpdateSampleStyle take bold from an unpressed button and drop
        // it.
        D->Bold->setChecked(D->Sample->font().bold());
        TypeChanged();
    }
    D->FontSize->setValue(D->Data.FontSize);
    adjustSize();
    Fx->Loaded();
    // The type decides which of the rest matters: the keyboard starts there.
    D->Type->setFocus();
}

// Frees the struct only; the controls are children of the dialog and Qt deletes them with it.
TAskForFieldF::~TAskForFieldF() { delete D; }

// Meaningful as a result only after the dialog was accepted: a refused OK may already have changed
// DataFields, and a chosen picture is stored at once.
const TObject_Data &TAskForFieldF::Data() const { return D->Data; }

// Column names left out of the list unless both display settings in FillColumnList are on. They
// are compared without regard to case.
const QStringList &TAskForFieldF::SystemColumns()
{
    static const QStringList Names = {"AutoNo",   "User_ID",     "Card_Date", "Print_Card_Before_Expire",
                                      "Exp_date", "Print_count", "PImage",    "PImage2"};
    return Names;
}

// Creates the controls and gives them their starting values first, and connects most reactions at
// the end, so that building does not trigger them. The order of entries in the type, frame and
// docking lists is part of the logic, since their indexes are turned into record values.
void TAskForFieldF::BuildControls()
{
    setMinimumWidth(682);
    auto *Outer = new QVBoxLayout(this);
    Outer->setContentsMargins(0, 0, 0, 8);
    D->Title = AddTitleStrip(this, Outer, Bi("بيانات حقل البيانات", "Field Details"));

    // Font tool bar.
    D->FontTools = new QWidget(this);
    D->FontTools->setObjectName(QStringLiteral("FontTools"));
    auto *Tools = new QHBoxLayout(D->FontTools);
    Tools->setContentsMargins(8, 0, 8, 0);
    D->FontColor = new TSetupColorBox(D->FontTools);
    D->FontColor->setObjectName(QStringLiteral("clrFont"));
    D->FontColor->setToolTip(QStringLiteral("Font Color : لون الخط"));
    D->FontColor->SetValue(TColorValue(clNavy));
    D->FontName = new QFontComboBox(D->FontTools);
    D->FontName->setObjectName(QStringLiteral("cmbFontName"));
    D->FontSize = new QSpinBox(D->FontTools);
    D->FontSize->setObjectName(QStringLiteral("edtFontSize"));
    // Whole sizes only: letters cannot be typed, and a size outside the
    // range is brought back into it.
    D->FontSize->setRange(1, 400);
    D->FontSize->setValue(12);
    auto Toggle = [this](const char *Name, const QString &Text) {
        auto *B = new QToolButton(D->FontTools);
        B->setObjectName(QLatin1String(Name));
        B->setText(Text);
        B->setCheckable(true);
        return B;
    };
    D->Bold = Toggle("btnBold", QStringLiteral("Bold"));
    D->Italic = Toggle("btnItalic", QStringLiteral("Italic"));
    D->Underline = Toggle("btnUnderline", QStringLiteral("Underline"));
    D->AlignLeft = Toggle("btnAlignLeft", QStringLiteral("⇤"));
    D->AlignCenter = Toggle("btnAlignCenter", QStringLiteral("↔"));
    D->AlignRight = Toggle("btnAlignRight", QStringLiteral("⇥"));
    D->AlignLeft->setToolTip(Bi("يسار", "Left"));
    D->AlignCenter->setToolTip(Bi("توسيط", "Center"));
    D->AlignRight->setToolTip(Bi("يمين", "Right"));
    for (QWidget *W : {static_cast<QWidget *>(D->FontColor), static_cast<QWidget *>(D->FontName),
                       static_cast<QWidget *>(D->FontSize), static_cast<QWidget *>(D->Bold),
                       static_cast<QWidget *>(D->Italic), static_cast<QWidget *>(D->Underline),
                       static_cast<QWidget *>(D->AlignLeft), static_cast<QWidget *>(D->AlignCenter),
                       static_cast<QWidget *>(D->AlignRight)})
        Tools->addWidget(W);
    Tools->addStretch();
    Outer->addWidget(D->FontTools);

    auto *Body = new QHBoxLayout;
    Body->setContentsMargins(8, 0, 8, 0);
    Outer->addLayout(Body);
    auto *Left = new QGridLayout;
    auto *Right = new QVBoxLayout;
    Body->addLayout(Left, 1);
    Body->addLayout(Right, 2);

    int Row = 0;
    Left->addWidget(new QLabel(Bi("نوع الحقل", "Field type"), this), Row, 0);
    D->Type = new QComboBox(this);
    D->Type->setObjectName(QStringLiteral("cmbType"));
    // The index of an entry is used directly as the ft type number, by CurrentType and by
    // ShowRecord. Entries must stay in the order of those constants; a new type inserted in the
    // middle would shift the meaning of the later ones.
    D->Type->addItems({Bi("نص", "Text"), Bi("نص فقط", "Text Only"), Bi("صورة", "Image"), Bi("التذييل ", "Footer"),
                       Bi("لوجو", "Logo"), Bi("باركود QR", "QR barcode"), Bi("باركود", "Barcode"),
                       Bi("خلفية", "Background")});
    Left->addWidget(D->Type, Row++, 1);
    D->LabelCaption = new Tk60Label(this);
    D->LabelCaption->setObjectName(QStringLiteral("lblFieldLabel"));
    D->LabelCaption->Set_Caption_a(QStringLiteral("عنوان الحقل"));
    D->LabelCaption->Set_Caption_e(QStringLiteral("Field Label"));
    D->LabelCaption->setMinimumSize(D->LabelCaption->BiProps()->CaptionRoom());
    D->Label = new QLineEdit(this);
    D->Label->setObjectName(QStringLiteral("edtLabel"));
    Left->addWidget(D->LabelCaption, Row, 0);
    Left->addWidget(D->Label, Row++, 1);
    auto *Sides = new QHBoxLayout;
    D->Front = new QRadioButton(Bi("وجه امامي", "Front side"), this);
    D->Front->setObjectName(QStringLiteral("rbFront"));
    D->Back = new QRadioButton(Bi("الصفحة الخلفية", "Back side"), this);
    D->Back->setObjectName(QStringLiteral("rbBack"));
    Sides->addWidget(D->Front);
    Sides->addWidget(D->Back);
    Left->addLayout(Sides, Row++, 0, 1, 2);

    D->Sample = new TLabelPanel(this);
    D->Sample->setObjectName(QStringLiteral("Sample"));
    D->Sample->SetCaption(QStringLiteral("AaBbYy  أبجد "));
    D->Sample->SetColor(Qt::white);
    QFont SF(QStringLiteral("Tahoma"));
    SF.setBold(true);
    D->Sample->setFont(SF);
    QPalette SP = D->Sample->palette();
    SP.setColor(QPalette::WindowText, Qt::blue);
    D->Sample->setPalette(SP);
    // The box takes the sample's blue in place of the navy set earlier. Its OnChange is called
    // once near the end and copies the box's colour to the sample, so the two have to agree here.
    D->FontColor->SetValue(TColorValue(TkColorValue(Qt::blue)));
    D->Sample->Set_Rectangle(true);
    D->Sample->Set_RectStyle(Qt::NoPen);
    D->Sample->setMinimumHeight(48);
    // Right is right, as on the card: the sample's alignment is never
    // mirrored by the Arabic window around it.
    D->Sample->setLayoutDirection(Qt::LeftToRight);
    Left->addWidget(D->Sample, Row++, 0, 1, 2);

    D->BackColorCaption = new QLabel(Bi("اللون", "Color"), this);
    D->BackColor = new TSetupColorBox(this);
    D->BackColor->setObjectName(QStringLiteral("clrBack"));
    D->BackColor->SetValue(TColorValue(TkColorValue(Qt::white)));
    D->BackColor->setMinimumWidth(40);
    Left->addWidget(D->BackColorCaption, Row, 0);
    Left->addWidget(D->BackColor, Row++, 1, Qt::AlignLeading);

    D->TextOptions = new QWidget(this);
    D->TextOptions->setObjectName(QStringLiteral("TextOptions"));
    auto *Opt = new QGridLayout(D->TextOptions);
    Opt->setContentsMargins(0, 0, 0, 0);
    auto Box = [this](QWidget *Parent, const char *Name, const QString &Text) {
        auto *C = new QCheckBox(Text, Parent);
        C->setObjectName(QLatin1String(Name));
        return C;
    };
    D->Wysiwyg = Box(D->TextOptions, "chkWysiwyg", Bi("شكل الطباعة", "Wysiwyg"));
    D->WordWrap = Box(D->TextOptions, "chkWordWrap", Bi("التفاف النص", "Word wrap"));
    D->RTLReading = Box(D->TextOptions, "chkRTLReading", Bi("قراءة من اليمين لليسار", "RTLReading"));
    D->StretchText = Box(D->TextOptions, "chkStretchText", Bi("مد النص", "Stretch"));
    D->AutoWidth = Box(D->TextOptions, "chkAutoWidth", Bi("حجم تلقائى", "Auto Width"));
    D->HideZero = Box(D->TextOptions, "chkHideZero", Bi(" اخفاء الصفر", "Hide Zero"));
    int I = 0;
    for (QCheckBox *C : {D->Wysiwyg, D->WordWrap, D->RTLReading, D->StretchText, D->AutoWidth, D->HideZero}) {
        // Fills two columns row by row: RTLReading is number 2 and goes to row 1, column 0, while
        // StretchText is number 3 and goes to row 1, column 1.
        Opt->addWidget(C, I / 2, I % 2);
        ++I;
    }
    Left->addWidget(D->TextOptions, Row++, 0, 1, 2);

    D->RotationBox = new QGroupBox(Bi("زاوية دوران النص", "Rotation"), this);
    D->RotationBox->setObjectName(QStringLiteral("grpRotation"));
    auto *RL = new QHBoxLayout(D->RotationBox);
    D->Rotation = new QLineEdit(QStringLiteral("0"), D->RotationBox);
    D->Rotation->setObjectName(QStringLiteral("edtRotation"));
    RL->addWidget(D->Rotation);
    Left->addWidget(D->RotationBox, Row++, 0, 1, 2);
    // Row now stands at 7, one past the rotation group. Stretching that empty row gathers the
    // spare height at the bottom, so the controls above stay together.
    Left->setRowStretch(Row, 1);

    D->ColumnsBox = new QGroupBox(Bi("اسم حقل البيانات", "Field Name"), this);
    D->ColumnsBox->setObjectName(QStringLiteral("grpColumns"));
    auto *CL = new QVBoxLayout(D->ColumnsBox);
    D->Columns = new QListWidget(D->ColumnsBox);
    D->Columns->setObjectName(QStringLiteral("lstColumns"));
    D->Columns->setMinimumHeight(120);
    CL->addWidget(D->Columns);
    Right->addWidget(D->ColumnsBox, 1);

    D->BarcodeBox = new QGroupBox(Bi("نوع الباركود", "Barcode Type"), this);
    D->BarcodeBox->setObjectName(QStringLiteral("grpBarcode"));
    auto *BL = new QVBoxLayout(D->BarcodeBox);
    D->Barcode = new QComboBox(D->BarcodeBox);
    D->Barcode->setObjectName(QStringLiteral("cmbBarcode"));
    D->Barcode->addItems(CardBarcodeTypeNames());
    BL->addWidget(D->Barcode);
    Right->addWidget(D->BarcodeBox);

    D->PictureBox = new QGroupBox(this);
    D->PictureBox->setObjectName(QStringLiteral("grpPicture"));
    auto *PL = new QGridLayout(D->PictureBox);
    D->ImageButton = new QPushButton(Bi("اضافة - تعديل صورة", "Add - Edit Image"), D->PictureBox);
    D->ImageButton->setObjectName(QStringLiteral("btnImage"));
    D->ImageButton->setToolTip(QStringLiteral("Edit Logo_Pict"));
    D->ImagePreview = new TImagePanel(D->PictureBox);
    D->ImagePreview->setObjectName(QStringLiteral("ImagePreview"));
    D->ImagePreview->setMinimumSize(240, 140);
    D->ImagePreview->Set_Rectangle(true);
    D->ImagePreview->Set_RectStyle(Qt::NoPen);
    D->Stretch = Box(D->PictureBox, "chkStretch", Bi("مد الصورة", "Stretch"));
    D->Center = Box(D->PictureBox, "chkCenter", Bi("توسيط", "Center"));
    D->KeepRatio = Box(D->PictureBox, "chkKeepRatio", Bi("تناسب الصورة مع الحجم", "Keep ratio"));
    D->Transparent = Box(D->PictureBox, "chkTransparent", Bi("شفاف", "Transparent"));
    D->AutoSize = Box(D->PictureBox, "chkAutoSize", Bi("حجم تلقائى", "Auto Size"));
    // These defaults must be set before the loop below, which copies each box's state to the
    // preview before connecting it.
    D->Stretch->setChecked(true);
    D->Center->setChecked(true);
    D->KeepRatio->setChecked(true);
    // The preview shows the picture as it prints with the boxes' settings.
    const std::pair<QCheckBox *, void (TImagePanel::*)(bool)> PictureBoxes[] = {
        {D->Stretch, &TImagePanel::SetStretch},
        {D->Center, &TImagePanel::SetCenter},
        {D->KeepRatio, &TImagePanel::SetKeepRatio},
        {D->Transparent, &TImagePanel::SetTransparent}};
    for (const auto &[Box, Set] : PictureBoxes) {
        (D->ImagePreview->*Set)(Box->isChecked());
        // The member pointer is copied into the lambda, because the loop's own names end with each
        // pass. AutoSize is not in the table: it is stored by OkClick but does not alter the
        // preview.
        connect(Box, &QCheckBox::toggled, D->ImagePreview, [Preview = D->ImagePreview, Set = Set](bool On) { (Preview->*Set)(On); });
    }
    PL->addWidget(D->ImageButton, 0, 0, 1, 2);
    PL->addWidget(D->ImagePreview, 1, 0, 5, 1);
    // The counter is reused: the five boxes take rows 1 to 5 of the second column, beside the
    // preview, which spans the same five rows.
    I = 1;
    for (QCheckBox *C : {D->Stretch, D->Center, D->KeepRatio, D->Transparent, D->AutoSize})
        PL->addWidget(C, I++, 1);
    PL->setColumnStretch(0, 1);
    Right->addWidget(D->PictureBox, 1);

    auto *Bottom = new QHBoxLayout;
    Bottom->setContentsMargins(8, 0, 8, 0);
    D->FrameBox = new QGroupBox(Bi("الحدود", "Borders"), this);
    D->FrameBox->setObjectName(QStringLiteral("grpFrame"));
    auto *FL = new QHBoxLayout(D->FrameBox);
    D->FrameColor = new TSetupColorBox(D->FrameBox);
    D->FrameColor->setObjectName(QStringLiteral("clrFrame"));
    D->FrameColor->setToolTip(QStringLiteral("border Color | لون الحد"));
    D->FrameColor->SetValue(TColorValue(clBlack));
    D->FrameColor->setMinimumWidth(40);
    D->FrameList = new QComboBox(D->FrameBox);
    D->FrameList->setObjectName(QStringLiteral("cmbFrame"));
    // Must stay in step with FrameListStyles: psClear at index 0 stands for 5, psSolid at index 1
    // for 0, and so on.
    D->FrameList->addItems({QStringLiteral("psClear"), QStringLiteral("psSolid"), QStringLiteral("psDash"),
                            QStringLiteral("psDot"), QStringLiteral("psDashDot"), QStringLiteral("psDashDotDot")});
    FL->addWidget(D->FrameColor);
    FL->addWidget(D->FrameList, 1);
    Bottom->addWidget(D->FrameBox);
    D->DockBox = new QGroupBox(Bi("محاذاه", "Align"), this);
    D->DockBox->setObjectName(QStringLiteral("grpAlign"));
    auto *DL = new QHBoxLayout(D->DockBox);
    D->Dock = new QComboBox(D->DockBox);
    D->Dock->setObjectName(QStringLiteral("cmbAlign"));
    // Must stay in step with DockListAligns: Bottom at index 1 stands for 2 and Client at index 4
    // for 5.
    D->Dock->addItems({Bi("بلا تحديد", "None"), Bi("القاع", "Bottom"), Bi("شمال ", "Left"), Bi("يمبن", "Right"),
                       Bi("مل الفراغ", "Client")});
    DL->addWidget(D->Dock);
    Bottom->addWidget(D->DockBox);
    Bottom->addStretch();
    Outer->addLayout(Bottom);

    AddOkCancelRow(this, Outer, D->Ok, D->Cancel);

    // Reactions.
    connect(D->Ok, &QPushButton::clicked, this, Guarded([this](bool) { OkClick(); }));
    connect(D->Type, &QComboBox::currentIndexChanged, this, Guarded([this](int) {
                if (!D->Filling)
                    TypeChanged();
            }));
    // Takes whatever arguments the signal brings, because the same lambda serves the font list,
    // which sends a font, and the barcode list, which sends an index.
    auto FontNameChosen = Guarded([this](auto &&...) {
        if (!D->Filling)
            D->SetSampleFont(D->FontName->currentText(), 0);
    });
    connect(D->FontName, &QFontComboBox::currentFontChanged, this, FontNameChosen);
    // Choosing a barcode type only reapplies the font name, as the font list does.
    connect(D->Barcode, &QComboBox::currentIndexChanged, this, FontNameChosen);
    // Passes on the remembered font name instead of the font list's current one, so changing the
    // size cannot replace a font this workstation lacks by its substitute.
    connect(D->FontSize, &QSpinBox::valueChanged, this, [this](int V) { D->SetSampleFont(D->SampleFontName, V); });
    for (QToolButton *B : {D->Bold, D->Italic, D->Underline})
        connect(B, &QToolButton::toggled, this, [this] { UpdateSampleStyle(); });
    // Pressing one alignment button releases the other two, but a pressed one can also be released
    // by itself, leaving none. Going from Left to Right, releasing Left runs this handler again
    // with On false, and it already finds Right pressed; the outer call then sets the same
    // alignment once more.
    for (QToolButton *B : {D->AlignLeft, D->AlignCenter, D->AlignRight})
        connect(B, &QToolButton::toggled, this, [this, B](bool On) {
            if (On)
                for (QToolButton *O : {D->AlignLeft, D->AlignCenter, D->AlignRight})
                    if (O != B)
                        O->setChecked(false);
            UpdateSampleStyle();
        });
    D->FontColor->OnChange = [this] {
        QPalette P = D->Sample->palette();
        P.setColor(QPalette::WindowText, TkColor(std::uint32_t(D->FontColor->Value())));
        D->Sample->setPalette(P);
        D->Sample->update();
    };
    // Called by hand once so that the sample starts in the box's colour.
    D->FontColor->OnChange();
    // OkClick stores the sample's background, not the box's value, so this reaction is what
    // carries a chosen colour to the record.
    D->BackColor->OnChange = [this] { D->Sample->SetColor(TkColor(std::uint32_t(D->BackColor->Value()))); };
    D->FrameColor->OnChange = [this] { FrameChanged(); };
    connect(D->FrameList, &QComboBox::currentIndexChanged, this, [this](int) { FrameChanged(); });
    // textChanged fires for setText as well as for typing, so code that sets the angle raises
    // Filling around it.
    connect(D->Rotation, &QLineEdit::textChanged, this, Guarded([this](const QString &) { RotationEdited(); }));
    connect(D->ImageButton, &QPushButton::clicked, this, Guarded([this](bool) { EditPicture(); }));
}

// Gets the table's columns by opening a query whose condition is false for every row: the result
// carries the fields but no data. Without a table name or data module it returns early and leaves
// the column list untouched.
void TAskForFieldF::ReadColumns()
{
    if (D->TableName.isEmpty() || !DM)
        return;
    TClientDataSet Probe;
    OpenProviderDataSet(&Probe, QStringLiteral("Ask_Field"), QStringLiteral("Select * from [%1] where 1=2").arg(D->TableName),
                        QString(), true);
    QStringList Names;
    for (int I = 0; I < Probe.FieldCount(); ++I)
        Names << Probe.Field(I)->FieldName();
    // The names were copied out above, since the fields belong to the open data set. From here on,
    // neither the data set nor the server's provider is needed.
    Probe.Close();
    // Only the column names were wanted; the server keeps nothing for them.
    try {
        // A failure here is ignored on purpose: the names are already at hand, and the dialog can
        // go on without this clean-up.
        MethodAdminClient->CloseProvider(QStringLiteral("Ask_Field"));
    } catch (const std::exception &) {
    }
    FillColumnList(Names);
}

// Rebuilds the list with one checkable entry per column, then ticks the ones an edited record
// names. A recorded name that is not in the list gets no tick, and as OkClick builds DataFields
// from the ticks, it is not carried over.
void TAskForFieldF::FillColumnList(const QStringList &Names)
{
    D->Columns->clear();
    const bool ShowSystem = ClientSetup.ShowallTableField && ClientSetup.ShowAllCardDesignData;
    for (const QString &Name : Names) {
        if (!ShowSystem && SystemColumns().contains(Name, Qt::CaseInsensitive))
            continue;
        auto *Item = new QListWidgetItem(Name, D->Columns);
        Item->setCheckState(Qt::Unchecked);
        // DataFields joins names with "|", so a column called A|B would be read back as two
        // columns, A and B. Such entries stay visible but disabled, with the reason as a tool tip;
        // the ticking below and OkClick both skip them.
        if (Name.contains(u':') || Name.contains(u'|')) {
            Item->setFlags(Item->flags() & ~(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled));
            Item->setToolTip(Bi("لا يمكن استخدام حقل يحتوي اسمه على \":\" أو \"|\" في الكارت",
                                "A column whose name holds \":\" or \"|\" cannot be used on a card"));
        }
    }
    // An edited object ticks the columns it shows.
    if (D->EditMode)
        for (const QString &Name : D->Data.DataFields.split(u'|', Qt::SkipEmptyParts))
            for (int I = 0; I < D->Columns->count(); ++I) {
                QListWidgetItem *Item = D->Columns->item(I);
                if ((Item->flags() & Qt::ItemIsUserCheckable) && Item->text().compare(Name, Qt::CaseInsensitive) == 0)
                    Item->setCheckState(Qt::Checked);
            }
}

// Puts an edited record into the controls in two stages. Values that would set off the type and
// font name reactions are set with Filling on; then TypeChanged runs once, and the frame, the
// options and the docking follow, because TypeChanged and FrameChanged may overwrite them.
void TAskForFieldF::ShowRecord()
{
    const TObject_Data &R = D->Data;
    D->Filling = true;
    D->FontSize->setValue(R.FontSize);
    D->Label->setText(R.Caption);
    D->Front->setChecked(R.FrontSide);
    D->Back->setChecked(R.BackSide && !R.FrontSide);
    if (R.IsText || R.IsTextOnly) {
        D->BackColor->SetValue(TColorValue(R.BackColor));
        D->FontColor->SetValue(TColorValue(R.FontColor));
        D->FontName->setCurrentFont(QFont(R.FontName));
        D->FontName->setEditText(R.FontName);
        D->SetSampleFont(R.FontName, R.FontSize);
        // FontStyle is a set of bits: 1 bold, 2 italic, 4 underline. A value of 5 presses Bold and
        // Underline.
        D->Bold->setChecked(R.FontStyle & 1);
        D->Italic->setChecked(R.FontStyle & 2);
        D->Underline->setChecked(R.FontStyle & 4);
        // Alignment is numbered 0 left, 1 right, 2 centre, so at most one of the three buttons
        // ends up pressed.
        D->AlignLeft->setChecked(R.Alignment == 0);
        D->AlignRight->setChecked(R.Alignment == 1);
        D->AlignCenter->setChecked(R.Alignment == 2);
    }
    // What the frame colour box shows is what OK stores, for every type.
    D->FrameColor->SetValue(TColorValue(R.FrameColor));
    // The first flag that is set, in this order, decides the type. A record with none of them
    // counts as text.
    int Type = ftText;
    if (R.IsTextOnly) Type = ftTextOnly;
    else if (R.IsImage) Type = ftImage;
    else if (R.IsFooter) Type = ftFooter;
    else if (R.IsLogo) Type = ftLogo;
    else if (R.IsQR) Type = ftQR;
    else if (R.IsBarcode) Type = ftBarcode;
    else if (R.IsBackground) Type = ftBackground;
    D->Type->setCurrentIndex(Type);
    // Only these types carry a picture of their own; an image object takes its picture from a
    // column. If the file cannot be loaded, the preview stays empty and OkClick refuses the record
    // until a picture is chosen.
    if ((Type == ftFooter || Type == ftLogo || Type == ftBackground) && !R.ImageFile.isEmpty()) {
        QImage Picture;
        if (LoadImageFileToBitmap(R.ImageFile, Picture))
            D->ImagePreview->SetPicture(Picture);
    }
    // FrameChanged returns at once while Filling is on, so it has to be off before the frame is
    // shown below.
    D->Filling = false;
    TypeChanged();
    UpdateSampleStyle();
    D->FrameList->setCurrentIndex(IndexOf(FrameListStyles, 6, R.FrameStyle));
    // Needed besides the selection above, which emits no signal when the index stays the same:
    // FrameStyle 5 gives index 0, where the list already stands.
    FrameChanged();
    // The preview stands for the object's own frame from the start, so an
    // object edited without touching its frame keeps it.
    D->ImagePreview->Set_RectStyle(CardFramePen(R.FrameStyle));
    D->ImagePreview->Set_RectColor(TkColor(std::uint32_t(R.FrameColor)));
    D->Stretch->setChecked(R.Stretch);
    D->Center->setChecked(R.Center);
    D->KeepRatio->setChecked(R.KeepRatio);
    D->Transparent->setChecked(R.Transparent);
    D->AutoSize->setChecked(R.AutoSize);
    // Set for every type, because OkClick takes the alignment from the sample. For types other
    // than text the buttons were not set from the record, and UpdateSampleStyle has just applied a
    // default.
    D->Sample->SetAlignment(CardTextAlignment(R.Alignment));
    D->Wysiwyg->setChecked(R.Wysiwyg);
    D->WordWrap->setChecked(R.WordWrap);
    D->RTLReading->setChecked(R.RTLReading);
    D->StretchText->setChecked(R.StretchText);
    D->AutoWidth->setChecked(R.AutoWidth);
    D->HideZero->setChecked(R.HideZero);
    D->Filling = true;
    // An angle outside 0 to 360 is shown as 0: a stored 450 appears as 0, while 90 stays 90.
    D->Rotation->setText(QString::number(R.Rotation >= 0 && R.Rotation <= 360 ? R.Rotation : 0));
    D->Filling = false;
    // Has to come after TypeChanged, which docks a background to Client; the record's own docking
    // must win when editing.
    D->Dock->setCurrentIndex(IndexOf(DockListAligns, 5, R.Align));
    D->Barcode->setCurrentIndex(CardBarcodeTypeIndex(R.BarcodeType));
}

// Shows the groups the current type uses and hides the others. Hidden controls keep their values,
// and OkClick still reads many of them.
void TAskForFieldF::TypeChanged()
{
    const int T = D->CurrentType();
    D->Sample->setVisible(T == ftText || T == ftTextOnly);
    D->ColumnsBox->setVisible(T == ftText || T == ftImage || T == ftQR || T == ftBarcode);
    D->Label->setVisible(T == ftText || T == ftTextOnly || T == ftImage);
    // Asks whether the label would be visible once the dialog is. While the constructor runs the
    // dialog is not on screen, so isVisible would be false and the caption would be hidden by
    // mistake.
    D->LabelCaption->setVisible(D->Label->isVisibleTo(this));
    D->PictureBox->setVisible(T == ftImage || T == ftFooter || T == ftLogo || T == ftBackground);
    D->BarcodeBox->setVisible(T == ftBarcode);
    // Choosing Background preselects Client, value 5 at index 4, so that it fills the side; the
    // user can still pick another entry.
    if (T == ftBackground)
        D->Dock->setCurrentIndex(IndexOf(DockListAligns, 5, 5));
    ShowTextTools();
}

void TAskForFieldF::ShowTextTools()
{
    const int T = D->CurrentType();
    D->FrameBox->setVisible(T != ftQR);
    for (QWidget *W : {static_cast<QWidget *>(D->FontTools), static_cast<QWidget *>(D->BackColor),
                       static_cast<QWidget *>(D->BackColorCaption), D->TextOptions})
        W->setVisible(IsTextType(T));
    D->RotationBox->setVisible(IsTextType(T) || T == ftBarcode);
    // Each change of type brings the size back to the record's, which itself changes only in
    // OkClick.
    D->FontSize->setValue(D->Data.FontSize);
}

// Rewrites all three style flags and the alignment from the buttons, keeping the sample's family
// and size. With no alignment button pressed, the text follows the application's direction: right
// in Arabic, left in English.
void TAskForFieldF::UpdateSampleStyle()
{
    QFont F = D->Sample->font();
    F.setBold(D->Bold->isChecked());
    F.setItalic(D->Italic->isChecked());
    F.setUnderline(D->Underline->isChecked());
    D->Sample->setFont(F);
    Qt::Alignment A = QApplication::layoutDirection() == Qt::LeftToRight ? Qt::AlignLeft : Qt::AlignRight;
    if (D->AlignLeft->isChecked())
        A = Qt::AlignLeft;
    else if (D->AlignRight->isChecked())
        A = Qt::AlignRight;
    else if (D->AlignCenter->isChecked())
        A = Qt::AlignHCenter;
    D->Sample->SetAlignment(A);
}

// Applies the chosen pen and colour to the widget that stands for the current type, from which
// OkClick later reads them. Entry 2, psDash, is first turned into FrameStyle 1 and then into a
// pen.
void TAskForFieldF::FrameChanged()
{
    if (D->Filling)
        return;
    const int T = D->CurrentType();
    const Qt::PenStyle Pen = CardFramePen(FrameListStyles[std::max(0, D->FrameList->currentIndex())]);
    const QColor Color = TkColor(std::uint32_t(D->FrameColor->Value()));
    if (IsPictureType(T)) {
        D->ImagePreview->Set_RectStyle(Pen);
        D->ImagePreview->Set_RectColor(Color);
    } else if (IsTextType(T)) {
        D->Sample->Set_RectStyle(Pen);
        D->Sample->Set_RectColor(Color);
    }
}

// Checks the angle at every keystroke, so a wrong value is caught before OK. "12a" gives the
// number message and "400" the range message, and in both cases the edit goes back to 0.
void TAskForFieldF::RotationEdited()
{
    if (D->Filling)
        return;
    const QString Text = D->Rotation->text().trimmed();
    if (Text.isEmpty())
        return; // being retyped; OK reads an empty edit as 0
    bool IsNumber = false;
    const int V = Text.toInt(&IsNumber);
    if (IsNumber && V >= 0 && V <= 360)
        return;
    // The edit is reset before the message because ShowErrorAbort is expected not to return.
    // Filling keeps this setText from running the check again.
    D->Filling = true;
    D->Rotation->setText(QStringLiteral("0"));
    D->Filling = false;
    if (!IsNumber)
        ShowErrorAbort(Bi("الرقم المدخل غير صحيح ", "Invalid number"), D->Rotation);
    ShowErrorAbort(Bi("زاوية الدوران بين 0 و 360 درجه", "Angle of rotation between 0 and 360"), D->Rotation);
}

// Opens the picture editor, starting from the record's file for the types that own one and from an
// empty name otherwise. Cancelling changes nothing.
void TAskForFieldF::EditPicture()
{
    const int T = D->CurrentType();
    QString File = (T == ftFooter || T == ftLogo || T == ftBackground) ? D->Data.ImageFile : QString();
    try {
        if (!ShowImageEditor(File, false))
            return;
        QImage Picture;
        QString Why;
        if (!LoadImageFileToBitmap(File, Picture, &Why))
            throw std::runtime_error(Why.toStdString());
        // Reached only when the file could be loaded, so preview and file name change together;
        // after a failure both keep the earlier picture and the reason goes to the log.
        D->ImagePreview->SetPicture(Picture);
        D->Data.ImageFile = File;
    } catch (const std::exception &E) {
        AppendLogLine(QStringLiteral("Button_Img_Click:") + QString::fromUtf8(E.what()));
    }
}

// Checks the input, then writes the controls into the working record and accepts. The checks have
// no return of their own: they count on ShowErrorAbort leaving the method, so that accept is not
// reached with incomplete input.
void TAskForFieldF::OkClick()
{
    TObject_Data &R = D->Data;
    const int T = D->CurrentType();
    QStringList Ticked;
    for (int I = 0; I < D->Columns->count(); ++I) {
        const QListWidgetItem *Item = D->Columns->item(I);
        if (Item->checkState() == Qt::Checked && (Item->flags() & Qt::ItemIsUserCheckable))
            Ticked << Item->text();
    }
    // A barcode shows one column, so only the first ticked one counts; value(0) gives an empty
    // string when none is ticked, which the check below catches. Other types join the names in
    // list order: ticking Name and City gives Name|City if Name is listed first.
    R.DataFields = T == ftBarcode ? Ticked.value(0) : Ticked.join(u'|');
    if ((T == ftLogo || T == ftFooter || T == ftBackground) && D->ImagePreview->Picture().isNull())
        ShowErrorAbort(Bi("يجب اختيار الصورة اولا", "You must Select Iamge File"), D->ImageButton);
    if ((T == ftImage || T == ftText || T == ftBarcode || T == ftQR) && R.DataFields.isEmpty())
        ShowErrorAbort(Bi("يجب اختيار اسم حقل البيانات", "You must Select Field Name"), D->Columns);
    if (T == ftTextOnly && D->Label->text().isEmpty())
        ShowErrorAbort(Bi("يجب كتابة النص المطلوب", "You must enter Field Label "), D->Label);
    if (!D->Front->isChecked() && !D->Back->isChecked())
        ShowErrorAbort(Bi("اختر الحقل فى الوجه الامامى ام الخلفى ", "Select Field in front or back side"), D->Front);

    R.FrontSide = D->Front->isChecked();
    // The sides exclude each other in the stored record, even if the record came with both flags
    // set.
    R.BackSide = !R.FrontSide;
    // T has a single value, so exactly one of these eight flags ends up true, whatever the type
    // was before.
    R.IsText = T == ftText;
    R.IsTextOnly = T == ftTextOnly;
    R.IsImage = T == ftImage;
    R.IsFooter = T == ftFooter;
    R.IsLogo = T == ftLogo;
    R.IsQR = T == ftQR;
    R.IsBarcode = T == ftBarcode;
    R.IsBackground = T == ftBackground;

    const QFont F = D->Sample->font();
    // The remembered name is stored, not the one the font list shows, so a font missing on this
    // workstation survives editing.
    R.FontName = D->SampleFontName;
    // Qt reports -1 as the point size of a font sized in pixels; the size box then supplies the
    // number.
    R.FontSize = F.pointSize() > 0 ? F.pointSize() : D->FontSize->value();
    R.FontColor = TColor(D->FontColor->Value());
    R.FontStyle = CardFontStyleOf(F);
    R.BackColor = TColor(TkColorValue(D->Sample->Color()));
    R.BarcodeType = D->Barcode->currentText();

    // The frame comes from the widget FrameChanged painted, not from the list. A QR object, whose
    // frame group is hidden, keeps the values its record came with.
    if (IsPictureType(T)) {
        R.FrameStyle = CardFrameStyle(true, D->ImagePreview->_RectStyle());
        R.FrameColor = TColor(TkColorValue(D->ImagePreview->_RectColor()));
    } else if (IsTextType(T)) {
        R.FrameStyle = CardFrameStyle(true, D->Sample->_RectStyle());
        R.FrameColor = TColor(TkColorValue(D->Sample->_RectColor()));
    }
    // Logo and background use fixed names in place of columns. This must follow the assignment
    // from the ticks above, since ticks made under another type remain in the hidden list.
    if (T == ftLogo) {
        R.Kind = QStringLiteral("Logo");
        R.DataFields = QStringLiteral("logo");
    } else if (T == ftBackground) {
        R.Kind = QStringLiteral("Background");
        R.DataFields = QStringLiteral("Background");
    }
    R.Stretch = D->Stretch->isChecked();
    R.Center = D->Center->isChecked();
    R.KeepRatio = D->KeepRatio->isChecked();
    R.AutoSize = D->AutoSize->isChecked();
    R.Transparent = D->Transparent->isChecked();
    R.Alignment = CardAlignmentOf(D->Sample->Alignment());
    R.WordWrap = D->WordWrap->isChecked();
    R.Wysiwyg = D->Wysiwyg->isChecked();
    R.RTLReading = D->RTLReading->isChecked();
    // An empty edit converts to 0; other wrong entries were already reset by RotationEdited.
    R.Rotation = D->Rotation->text().trimmed().toInt();
    // Converts the list position back to the record's number: Right at index 3 is stored as 4.
    R.Align = uint8_t(DockListAligns[std::max(0, D->Dock->currentIndex())]);
    R.HideZero = D->HideZero->isChecked();
    R.AutoWidth = D->AutoWidth->isChecked();
    R.StretchText = D->StretchText->isChecked();
    R.Caption = D->Label->text();
    accept();
}

// Escape handling gets the key first; what it does not take goes on to QDialog, which handles
// Enter for the default button.
void TAskForFieldF::keyPressEvent(QKeyEvent *E)
{
    if (HandleDialogEscape(this, E))
        return;
    QDialog::keyPressEvent(E);
}

namespace {

// Shows the dialog modally on a copy of Data. Data is overwritten only after acceptance, so
// cancelling leaves the caller's record unchanged. Without a Parent the active window is used.
bool RunFieldDialog(const QString &TableName, TObject_Data &Data, bool EditMode, QWidget *Parent)
{
    TAskForFieldF F(TableName, EditMode, Data, Parent ? Parent : QApplication::activeWindow());
    if (F.exec() != QDialog::Accepted)
        return false;
    Data = F.Data();
    return true;
}

} // namespace

// Starts as a text object, but Data still matters on input: its side, font name, font size and
// barcode type become the starting values. Returns false if the user cancels.
bool AddField(const QString &TableName, TObject_Data &Data, QWidget *Parent)
{
    return RunFieldDialog(TableName, Data, false, Parent);
}

// Shows all of the record's settings for changing. Returns true when Data was replaced by the
// edited record.
bool EditField(const QString &TableName, TObject_Data &Data, QWidget *Parent)
{
    return RunFieldDialog(TableName, Data, true, Parent);
}
