/*
 * Shows and edits the properties of one card design, a row of Table_Reports, and has the server
 * store them. The constructor builds the controls, LoadRow fills them from the row when there is
 * one, and ShowSizes writes the four sizes in the unit chosen. Pixels is the one place the sizes
 * are kept: typing goes into it through SizeEdited, and Properties reads it instead of the text
 * boxes. OK runs Properties, which stops on a bad entry, then sends the result in one server call;
 * ShowCardDetails hands the row's Rep_ID back only after that succeeded.
 */
#include "Client/Source/Cards/Designer/CardDetails.h"
#include "Client/Source/Cards/CardDocument.h"

#include "Client/Source/Cards/Designer/CardDialogParts.h"
#include "Client/Source/Core/ClientSettings.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Core/StyleForm.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_BiStrings.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_TextUtils.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/DataFormat.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The fixed card size, in screen pixels, landscape.
constexpr int CardLong = 324, CardShort = 205;

// A side's width and height are neighbours, width first, so I ^ 1 gives the other measure of the
// same side (0 and 1, 2 and 3) and I / 2 gives the side. ShowSizes and the grid placing in the
// constructor depend on this order.
enum { FrontWidth, FrontHeight, BackWidth, BackHeight, SizeCount };

const char *const SizeNames[SizeCount] = {"edtFrontWidth", "edtFrontHeight", "edtBackWidth", "edtBackHeight"};

} // namespace

QString PixelsToShownMM(int Pixels, int Across)
{
    // The millimetres the side prints at: the fixed card (324 x 205 px) is
    // the ID-1 card, 85.6 x 54.0 mm, not its pixels' 85.7 x 54.2.
    return QString::number(CardSidePaperMM(Pixels, Across).width(), 'f', 1);
}
int ShownMMToPixels(int Millimetres) { return int(std::lround(Millimetres * CardPixelsPerMM)); }

struct TCardDetails::TPrivate {
    int TableId = 0;
    QString TableName;
    int RepId = 0;
    // True: the sizes and the duplex mode are shown and the typed sizes count. False: those
    // controls are hidden and Properties takes the fixed card, turned by the orientation chosen.
    bool FreeSize = true;
    // The sizes in pixels. Millimetres are only shown: an edit the user does
    // not touch keeps its pixels exactly, so opening and closing with OK in
    // millimetres never moves a side by a rounding step. -1: not a number.
    int Pixels[SizeCount] = {CardLong, CardShort, CardLong, CardShort};
    // The unit the boxes show and are typed in; Pixels stays in pixels either way.
    bool ShowingMM = false;
    // Raised while ShowSizes writes the boxes, so that SizeEdited does not take a rounded
    // millimetre text back into Pixels.
    bool Filling = false;

    QLineEdit *Name = nullptr;
    QCheckBox *Default = nullptr;
    QRadioButton *FrontLandscape = nullptr, *FrontPortrait = nullptr, *BackLandscape = nullptr, *BackPortrait = nullptr;
    QCheckBox *MM = nullptr;
    QLineEdit *Size[SizeCount] = {};
    QComboBox *Duplex = nullptr;
    QLineEdit *Separator = nullptr;
    QPushButton *Ok = nullptr, *Cancel = nullptr;
    QList<QWidget *> FreeSizeControls;

    // Rewrites the four boxes from Pixels. Needed after LoadRow and after a change of unit, as
    // neither touches the boxes itself.
    void ShowSizes()
    {
        Filling = true;
        // An entry of -1 keeps the text the user typed, so a bad entry is still there to correct
        // after the unit is switched. Otherwise 324 shows as 324 in pixels and as 85.6 in
        // millimetres when the side's other size is 205.
        for (int I = 0; I < SizeCount; ++I)
            Size[I]->setText(Pixels[I] < 0 ? Size[I]->text()
                             : ShowingMM     ? PixelsToShownMM(Pixels[I], Pixels[I ^ 1])
                                             : QString::number(Pixels[I]));
        Filling = false;
    }
    // Runs on every change of a box's text. In pixels 204,6 is read as 204.6 and kept as 205; an
    // emptied box does not convert and becomes -1.
    void SizeEdited(int I)
    {
        if (Filling)
            return;
        // A decimal (85.6 mm) is taken and rounded to whole pixels; Arabic
        // digits and the Arabic decimal separator read as what they are.
        bool Ok = false;
        const double V = DataFormat::NumberSourceText(Size[I]->text()).replace(u',', u'.').toDouble(&Ok);
        Pixels[I] = !Ok || !(V >= 0) ? -1 : int(std::lround(ShowingMM ? V * CardPixelsPerMM : V));
    }
};

TCardDetails::TCardDetails(int TableId, const QString &TableName, int RepId, QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::FramelessWindowHint), D(new TPrivate)
{
    D->TableId = TableId;
    D->TableName = TableName;
    D->RepId = RepId;
    D->FreeSize = ClientSetup.ShowAllCardDesignData;
    setObjectName(QStringLiteral("CardDetails"));
    setLayoutDirection(QApplication::layoutDirection());

    auto *Outer = new QVBoxLayout(this);
    Outer->setContentsMargins(0, 0, 0, 8);
    AddTitleStrip(this, Outer, BiText(QStringLiteral("بيانات الكارت "), QStringLiteral("Card  Details")));

    auto *Grid = new QGridLayout;
    Grid->setContentsMargins(12, 6, 12, 6);
    Outer->addLayout(Grid);
    int Row = 0;
    Grid->addWidget(new QLabel(BiText(QStringLiteral("اسم التصميم"), QStringLiteral("Design name")), this), Row, 0);
    D->Name = new QLineEdit(this);
    D->Name->setObjectName(QStringLiteral("edtName"));
    D->Name->setMaxLength(300);
    Grid->addWidget(D->Name, Row++, 1, 1, 3);
    D->Default = new QCheckBox(BiText(QStringLiteral("االتصميم الإفتراضي"), QStringLiteral("Default design")), this);
    D->Default->setObjectName(QStringLiteral("chkDefault"));
    Grid->addWidget(D->Default, Row++, 1, 1, 3);

    // Builds one side's pair of buttons and hands them back through the reference parameters.
    // Radio buttons exclude each other within one parent, so the group box is what keeps the
    // front's choice apart from the back's. Landscape stays checked for a new design.
    auto Orientation = [this](const char *Name, QRadioButton *&Landscape, const QString &LText, QRadioButton *&Portrait,
                              const QString &PText) {
        auto *Box = new QGroupBox(this);
        Box->setObjectName(QLatin1String(Name));
        auto *L = new QVBoxLayout(Box);
        Landscape = new QRadioButton(LText, Box);
        Portrait = new QRadioButton(PText, Box);
        Landscape->setObjectName(QLatin1String(Name) + QStringLiteral("Landscape"));
        Portrait->setObjectName(QLatin1String(Name) + QStringLiteral("Portrait"));
        Landscape->setChecked(true);
        L->addWidget(Landscape);
        L->addWidget(Portrait);
        return Box;
    };
    Grid->addWidget(Orientation("rbFront", D->FrontLandscape,
                                BiText(QStringLiteral(" الوجه الامامى عرضى"), QStringLiteral("Front side Landscape")),
                                D->FrontPortrait,
                                BiText(QStringLiteral("الوجه الامامى طولي"), QStringLiteral("Front side  Portrait"))),
                    Row, 0, 1, 2);
    Grid->addWidget(Orientation("rbBack", D->BackLandscape,
                                BiText(QStringLiteral("الوجه الخلفى عرضى"), QStringLiteral("Back  side Landscape")),
                                D->BackPortrait,
                                BiText(QStringLiteral("الوجه الخلفى طولي"), QStringLiteral("Back  side Portrait"))),
                    Row++, 2, 1, 2);

    D->MM = new QCheckBox(QStringLiteral("mm"), this);
    D->MM->setObjectName(QStringLiteral("chkMM"));
    Grid->addWidget(D->MM, Row++, 0);
    D->FreeSizeControls << D->MM;
    const QString SizeTexts[SizeCount][2] = {
        {QStringLiteral("عرض الوجه  الامامى"), QStringLiteral("Front side Width ")},
        {QStringLiteral("ارتفاع الوجه الامامى"), QStringLiteral("Front side height")},
        {QStringLiteral(" عرض  الوحه الخلفى"), QStringLiteral("Back side  Width ")},
        {QStringLiteral("ارتفاع  الوجه الخلفى"), QStringLiteral("Back  side Height")}};
    // Up to four whole digits and two decimals; the decimal point is never
    // dropped, so 85.6 cannot become 856.
    const auto *Digits = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9\\x{0660}-\\x{0669}\\x{06F0}-\\x{06F9}]{0,4}"
                                          "([.,\\x{066B}][0-9\\x{0660}-\\x{0669}\\x{06F0}-\\x{06F9}]{0,2})?")),
        this);
    // Two captions and boxes to a grid row, front above back: I = 3, the back height, lands on Row
    // + 1 in columns 2 and 3. Row itself moves on after the loop.
    for (int I = 0; I < SizeCount; ++I) {
        auto *Caption = new QLabel(BiText(SizeTexts[I][0], SizeTexts[I][1]), this);
        D->Size[I] = new QLineEdit(this);
        D->Size[I]->setObjectName(QLatin1String(SizeNames[I]));
        D->Size[I]->setMaxLength(7);
        D->Size[I]->setValidator(Digits);
        Caption->setBuddy(D->Size[I]);
        Grid->addWidget(Caption, Row + I / 2, (I % 2) * 2);
        Grid->addWidget(D->Size[I], Row + I / 2, (I % 2) * 2 + 1);
        D->FreeSizeControls << Caption << D->Size[I];
        connect(D->Size[I], &QLineEdit::textChanged, this, [this, I] { D->SizeEdited(I); });
    }
    Row += 2;
    auto *DuplexCaption = new QLabel(BiText(QStringLiteral("مزدوج"), QStringLiteral("Duplex")), this);
    D->Duplex = new QComboBox(this);
    D->Duplex->setObjectName(QStringLiteral("cmbDuplex"));
    // The index in this list is the Duplex_type stored, so the order of the names matters.
    D->Duplex->addItems(DuplexModeNames());
    Grid->addWidget(DuplexCaption, Row, 0);
    Grid->addWidget(D->Duplex, Row++, 1);
    D->FreeSizeControls << DuplexCaption << D->Duplex;

    // The separator is kept with the design but not offered for editing.
    D->Separator = new QLineEdit(QStringLiteral(";"), this);
    D->Separator->setObjectName(QStringLiteral("edtQRSeparator"));
    D->Separator->setMaxLength(5);
    D->Separator->setAccessibleName(BiText(QStringLiteral("Qr فاصل"), QStringLiteral("QR Separator")));
    D->Separator->hide();

    AddOkCancelRow(this, Outer, D->Ok, D->Cancel);
    connect(D->Ok, &QPushButton::clicked, this, Guarded([this](bool) { OkClick(); }));
    // Switching the unit converts no text: the boxes are written again from Pixels, so switching
    // back and forth loses nothing.
    connect(D->MM, &QCheckBox::toggled, this, [this](bool On) {
        D->ShowingMM = On;
        D->ShowSizes();
    });

    for (QWidget *W : D->FreeSizeControls)
        W->setVisible(D->FreeSize);
    auto *Fx = new Tk11Form(this);
    Fx->SetOptions(FoAutoCenter);
    Fx->BeforeOpen = [this](QObject *, bool &) { GuardSlot([this] { StyleForm(this, false); }); };
    // LoadRow may return without filling anything, for a new design for instance; ShowSizes then
    // shows the default 324 x 205. Both come after the controls exist, and adjustSize after some
    // were hidden.
    LoadRow();
    D->ShowSizes();
    setMinimumWidth(520);
    adjustSize();
    Fx->Loaded();
}

TCardDetails::~TCardDetails() { delete D; }

int TCardDetails::RepId() const { return D->RepId; }

// Fills the controls from the stored row. With no Rep_ID, no data module or no such row it returns
// quietly and the defaults set in the constructor stand.
void TCardDetails::LoadRow()
{
    if (D->RepId <= 0 || !DM)
        return;
    TClientDataSet Row;
    OpenProviderDataSet(&Row, QStringLiteral("GeneralTableRep"),
                        QStringLiteral("Select * from [Table_Reports] where [Table_Reports].[Table_id]=%1 and Rep_ID=%2")
                            .arg(D->TableId)
                            .arg(D->RepId),
                        QString(), true);
    if (!Row.Active() || Row.IsEmpty())
        return;
    auto Int = [&Row](const char *Name) { return Row.FieldByName(QLatin1String(Name))->AsInteger(); };
    D->Name->setText(Row.FieldByName(QStringLiteral("Report_Name"))->AsString());
    D->Default->setChecked(Int("ISDefualtRep") == 1);
    (Int("Paper_type") != 0 ? D->FrontPortrait : D->FrontLandscape)->setChecked(true);
    (Int("Paper_type2") != 0 ? D->BackPortrait : D->BackLandscape)->setChecked(true);
    // The sizes go straight into Pixels and the constructor shows them afterwards. A column that
    // reads as 0 is shown as 0, and in free size Properties refuses it until a size is typed.
    D->Pixels[FrontWidth] = Int("frpwidth");
    D->Pixels[FrontHeight] = Int("frpHieght");
    D->Pixels[BackWidth] = Int("bpwidth");
    D->Pixels[BackHeight] = Int("bpHieght");
    const int Duplex = Int("Duplex_type");
    if (Duplex >= 0 && Duplex <= 3)
        D->Duplex->setCurrentIndex(Duplex);
    D->Separator->setText(Row.FieldByName(QStringLiteral("QR_Separator"))->AsString());
}

// Gathers what is sent to the server and checks it on the way; ShowErrorAbort does not return, so
// no incomplete object comes out.
QJsonObject TCardDetails::Properties() const
{
    if (IsBlank(D->Name->text()))
        ShowErrorAbort(BiText(QStringLiteral("يجب ادخال اسم التصميم"), QStringLiteral("Invalid card design name")),
                       D->Name);
    const bool FrontPortrait = D->FrontPortrait->isChecked(), BackPortrait = D->BackPortrait->isChecked();
    int Sizes[SizeCount];
    if (D->FreeSize) {
        for (int I = 0; I < SizeCount; ++I) {
            Sizes[I] = D->Pixels[I];
            // Checked in pixels whatever unit is shown, so 9999 typed as millimetres is refused.
            // The -1 of an unreadable entry and a 0 fail the same test.
            if (Sizes[I] < 1 || Sizes[I] > 9999)
                ShowErrorAbort(BiText(QStringLiteral("مقاس الوجه يجب أن يكون رقما صحيحا من 1 إلى 9999 بكسل"),
                                      QStringLiteral("A side's size must be a whole number of 1 to 9999 pixels")),
                               D->Size[I]);
        }
    } else {
        // The fixed card ignores Pixels: landscape gives 324 x 205, portrait 205 x 324, each side
        // by its own choice.
        Sizes[FrontWidth] = FrontPortrait ? CardShort : CardLong;
        Sizes[FrontHeight] = FrontPortrait ? CardLong : CardShort;
        Sizes[BackWidth] = BackPortrait ? CardShort : CardLong;
        Sizes[BackHeight] = BackPortrait ? CardLong : CardShort;
    }
    // The keys are the column names, spelled as LoadRow reads them (ISDefualtRep, frpHieght).
    // currentIndex is -1 in an empty list, hence the max with 0.
    return QJsonObject{{QStringLiteral("Report_Name"), D->Name->text()},
                       {QStringLiteral("ISDefualtRep"), D->Default->isChecked()},
                       {QStringLiteral("Paper_type"), FrontPortrait ? 1 : 0},
                       {QStringLiteral("frpwidth"), Sizes[FrontWidth]},
                       {QStringLiteral("frpHieght"), Sizes[FrontHeight]},
                       {QStringLiteral("Paper_type2"), BackPortrait ? 1 : 0},
                       {QStringLiteral("bpwidth"), Sizes[BackWidth]},
                       {QStringLiteral("bpHieght"), Sizes[BackHeight]},
                       {QStringLiteral("Duplex_type"), std::max(0, D->Duplex->currentIndex())},
                       {QStringLiteral("QR_Separator"), D->Separator->text()}};
}

void TCardDetails::OkClick()
{
    const QJsonObject Props = Properties();
    // The row and the other designs' default flags change together on the
    // server, or not at all; a refusal keeps the dialog open.
    const int Stored = MethodAdminClient->SaveCardDetails(qint16(D->TableId), qint16(D->RepId), Props);
    // Zero or less means the server refused; the abort leaves RepId as it was and skips accept.
    if (Stored <= 0)
        ShowErrorAbort(QStringLiteral("Error: ") + MethodAdminClient->ErrorMessage());
    // For a new design this is the number the server gave, and ShowCardDetails reads it after exec
    // returns.
    D->RepId = Stored;
    accept();
}

void TCardDetails::keyPressEvent(QKeyEvent *E)
{
    if (HandleDialogEscape(this, E))
        return;
    QDialog::keyPressEvent(E);
}

bool ShowCardDetails(int TableId, const QString &TableName, int &RepId, QWidget *Parent)
{
    TCardDetails F(TableId, TableName, RepId, Parent ? Parent : QApplication::activeWindow());
    if (F.exec() != QDialog::Accepted)
        return false;
    RepId = F.RepId();
    return true;
}
