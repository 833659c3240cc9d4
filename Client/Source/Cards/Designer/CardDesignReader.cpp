/*
 * Turns the pages of a loaded report back into the card designer's object records, side colours
 * and side sizes. ReadCardDesign takes objects only from master data bands, while
 * ReadForeignCardDesign takes every page object and derives the side sizes from the paper. Both
 * pass each view through ViewToObjectData, which starts from defaults and overwrites what the
 * view's class supplies. The first page is the front and later pages are the back. Anything left
 * out or corrected is reported as text in the shared warnings list and does not stop the reading.
 */
#include "Client/Source/Cards/Designer/CardDesignReader.h"

#include "Client/Source/Cards/CardDocument.h"
#include "Platform/Report/BarCode.h"
#include "Platform/Report/QRcode.h"
#include "Platform/Report/Report.h"

#include <QtMath>

namespace {

// Sides larger than this many screen pixels are damage, not a card.
constexpr int MaxSidePixels = 4000;

// W may be null when the caller wants no warnings. A text already in the list is dropped, so ten
// objects of the same unsupported kind give one line.
void Warn(QStringList *W, const QString &Text)
{
    if (W && !W->contains(Text))
        *W << Text;
}

// Maps the engine's docking to the number kept in the object record; a value not listed here
// becomes 0.
uint8_t AlignBack(TfrxAlign A)
{
    switch (A) {
    case baLeft: return 3;
    case baRight: return 4;
    case baBottom: return 2;
    case baClient: return 5;
    default: return 0;
    }
}

void FrameBack(const TfrxView &V, TObject_Data &D)
{
    // A view with none of the four sides drawn has no frame, which the record expresses as style
    // 5; the frame colour then keeps its default.
    if ((V.Frame.Typ & (ftLeft | ftRight | ftTop | ftBottom)) == 0) {
        D.FrameStyle = 5;
        return;
    }
    // The range check comes before the narrowing to uint8_t, so a style outside the known run
    // becomes 0 rather than a wrapped number.
    D.FrameStyle = V.Frame.Style >= fsSolid && V.Frame.Style <= fsDashDotDot ? uint8_t(V.Frame.Style) : 0;
    D.FrameColor = V.Frame.Color;
}

int Whole(double V) { return int(qRound(V)); }

// A rotation the designer can keep: 0..359 degrees.
int Degrees(int Rotation, const QString &What, QStringList *W)
{
    if (Rotation >= 0 && Rotation <= 360)
        return Rotation;
    // The % operator keeps the sign of a negative angle, hence the added 360: -90 gives -90, then
    // 270; 450 gives 90, then 450, then 90.
    const int R = ((Rotation % 360) + 360) % 360;
    Warn(W, QStringLiteral("%1: the rotation %2 is outside 0 to 360 degrees and was read as %3").arg(What).arg(Rotation).arg(R));
    return R;
}

bool Is(const QString &A, const char *B) { return A.compare(QLatin1String(B), Qt::CaseInsensitive) == 0; }

// The kind and the fixed name of a picture view, from what it shows.
void PictureKind(TObject_Data &D)
{
    // Needs DataFields already filled, including the fallback to the picture's description. The
    // match ignores case and outer spaces, and a match is rewritten in its fixed spelling; any
    // other picture keeps its text untouched.
    const QString Desc = D.DataFields.trimmed();
    if (Is(Desc, "logo")) {
        D.Kind = QStringLiteral("Logo");
        D.DataFields = QStringLiteral("logo");
    } else if (Is(Desc, "Footer_Page1") || Is(Desc, "Footer_Page2")) {
        D.Kind = QStringLiteral("Footer");
        D.DataFields = Is(Desc, "Footer_Page1") ? QStringLiteral("Footer_Page1") : QStringLiteral("Footer_Page2");
    } else if (Is(Desc, "Background1") || Is(Desc, "Background2")) {
        D.Kind = QStringLiteral("Background");
        D.IsBackground = true;
        D.DataFields = Is(Desc, "Background1") ? QStringLiteral("Background1") : QStringLiteral("Background2");
    } else {
        D.Kind = QStringLiteral("image");
    }
}

// Reads the views of one container (a band or a page) in document order.
void ReadChildren(const TfrxComponent &Parent, bool Front, TCardDesignContent &C)
{
    for (const auto &Child : Parent.Objects()) {
        TObject_Data D;
        if (ViewToObjectData(*Child, Front, D, &C.Warnings))
            C.Objects << D;
    }
}

// A page without a colour of its own leaves the side's colour as the caller set it.
void PageColor(const TfrxReportPage &P, bool Front, TCardDesignContent &C)
{
    if (P.Color != clNone && P.Color != clDefault)
        (Front ? C.FrontColor : C.BackColor) = P.Color;
}

} // namespace

// Returns false when the view is not a card object or has no size. D may be partly filled by then,
// so callers must use it only on true.
bool ViewToObjectData(const TfrxComponent &View, bool Front, TObject_Data &D, QStringList *W)
{
    SetObjectDefaults(D, false);
    D.FrontSide = Front;
    D.BackSide = !Front;
    const QString Cls = View.ClassName();
    const auto *V = dynamic_cast<const TfrxView *>(&View);
    // Tested by type before any field is read, because the branches below have no fallback for
    // another kind of view.
    const bool Known = V && (dynamic_cast<const TfrxPictureView *>(V) || dynamic_cast<const TfrxQRcode *>(V) ||
                             dynamic_cast<const TfrxBarCodeView *>(V) || dynamic_cast<const TfrxMemoView *>(V));
    if (!Known) {
        Warn(W, QStringLiteral("An object of the kind %1 is not a card object and was left out").arg(Cls));
        return false;
    }
    D.Left = Whole(V->Left);
    D.Top = Whole(V->Top);
    D.Width = Whole(V->Width);
    D.Height = Whole(V->Height);
    D.Caption.clear();
    D.DataFields = V->DataField;
    D.Description = V->Description;
    D.Separator = V->Hint;
    D.Align = AlignBack(V->Align);
    // Warnings name the object, or its class if it has no name.
    const QString What = V->Name.isEmpty() ? Cls : V->Name;
    if (const auto *P = dynamic_cast<const TfrxPictureView *>(V)) {
        // Must run before PictureKind, which decides the kind from DataFields.
        if (D.DataFields.isEmpty())
            D.DataFields = P->Description;
        D.Center = P->Center;
        D.Stretch = P->Stretched;
        D.KeepRatio = P->KeepAspectRatio;
        D.AutoSize = P->AutoSize;
        D.Transparent = P->Transparent;
        FrameBack(*V, D);
        PictureKind(D);
    } else if (dynamic_cast<const TfrxQRcode *>(V)) {
        D.Kind = QStringLiteral("QRBarcode");
        // For QR codes and barcodes the description replaces the DataField value copied above.
        D.DataFields = V->Description;
    } else if (const auto *B = dynamic_cast<const TfrxBarCodeView *>(V)) {
        D.Kind = QStringLiteral("Barcode");
        D.DataFields = V->Description;
        D.Rotation = Degrees(B->Rotation, What, W);
        // The engine's own Code 128 and EAN-128 without a subset are not
        // offered; such a barcode keeps the first type.
        D.BarcodeType = int(B->BarType) < CardBarcodeTypeNames().size() ? CardBarcodeTypeNames().at(int(B->BarType))
                                                                         : QString();
        FrameBack(*V, D);
    } else if (const auto *M = dynamic_cast<const TfrxMemoView *>(V)) {
        D.Kind = QStringLiteral("Text");
        D.Caption = M->Text;
        if (!D.DataFields.isEmpty())
            D.Caption.clear();  // a data-bound memo's text is not a label
        D.FontName = M->Font.Name;
        D.FontSize = Whole(M->Font.Size);
        // Checked after rounding, so a size of 0.4 becomes 0 and is read as 11, while 0.5 becomes
        // 1 and is kept.
        if (D.FontSize < 1 || D.FontSize > 400) {
            Warn(W, QStringLiteral("%1: the font size %2 cannot be used and was read as 11").arg(What).arg(M->Font.Size));
            D.FontSize = 11;
        }
        D.FontColor = M->Font.Color;
        // Keeps the four lowest style bits and drops the rest.
        D.FontStyle = uint8_t(M->Font.Style & 15);
        if (M->Color != clNone)
            D.BackColor = M->Color;
        D.RTLReading = M->RTLReading;
        D.WordWrap = M->WordWrap;
        D.Wysiwyg = M->Wysiwyg;
        D.Rotation = Degrees(M->Rotation, What, W);
        D.AutoWidth = M->AutoWidth;
        D.HideZero = M->HideZeros;
        D.StretchText = M->StretchMode == smActualHeight;
        if (M->HAlign == haCenter)
            D.Alignment = 2;
        else if (M->HAlign == haLeft)
            D.Alignment = 0;
        else if (M->HAlign == haRight)
            D.Alignment = 1;
        FrameBack(*V, D);
    }
    if (D.Width <= 0 || D.Height <= 0) {
        Warn(W, QStringLiteral("%1 has no size and was left out").arg(What));
        return false;
    }
    return true;
}

// Returns false if no page holds a master data band directly; the object list is then emptied,
// including anything the caller had in it, but warnings stay.
bool ReadCardDesign(const TfrxReport &R, TCardDesignContent &C)
{
    bool Found = false;
    bool Front = true;
    for (TfrxReportPage *P : R.ReportPages()) {
        for (const auto &Child : P->Objects()) {
            if (!Is(Child->ClassName(), "TfrxMasterData"))
                continue;
            PageColor(*P, Front, C);
            ReadChildren(*Child, Front, C);
            Found = true;
        }
        // Any page after the first marks a back side, even one without a master data band.
        if (!Front)
            C.HasBackPage = true;
        // The side follows the page's position, not its content: if the first page has no band,
        // the second page's objects still belong to the back.
        Front = false;
    }
    if (!Found)
        C.Objects.clear();
    return Found;
}

// Unlike ReadCardDesign it requires no master data band, so it has no result to report.
void ReadForeignCardDesign(const TfrxReport &R, TCardDesignContent &C)
{
    bool Front = true;
    for (TfrxReportPage *P : R.ReportPages()) {
        // The page's paper in millimetres back to the side's screen pixels.
        auto Pixels = [&](double MM, const char *Which) {
            // The result is 0 for a missing, negative or oversized measure, 0 meaning that the
            // side keeps its size. The limit applies to pixels after the conversion, not to
            // millimetres.
            const int Px = qRound(MM / OldCardMMPerPixel);
            if (MM > 0 && Px > 0 && Px <= MaxSidePixels)
                return Px;
            Warn(&C.Warnings, QStringLiteral("The %1 page is %2 mm %3: the side keeps its size")
                                  .arg(Front ? QStringLiteral("front") : QStringLiteral("back"))
                                  .arg(MM)
                                  .arg(QLatin1String(Which)));
            return 0;
        };
        // The paper sizes are stored as laid out; the side is as wide as its page.
        const int W = Pixels(P->PaperWidth, "wide"), H = Pixels(P->PaperHeight, "high");
        const int Portrait = P->Orientation == poPortrait ? 1 : 0;
        if (Front) {
            C.FrontWidth = W;
            C.FrontHeight = H;
            // The paper type is 1 for portrait and 0 for any other orientation.
            C.PaperType = Portrait;
        } else if (!C.HasBackPage) {
            // Only the first page after the front sets the back's size, since HasBackPage blocks
            // later ones; their colour and objects are still added to the back. C must therefore
            // arrive with HasBackPage false.
            C.BackWidth = W;
            C.BackHeight = H;
            C.PaperType2 = Portrait;
            C.HasBackPage = true;
        }
        PageColor(*P, Front, C);
        for (const auto &Child : P->Objects()) {
            // A band is only a container here, so it is opened one level deep; passed to
            // ViewToObjectData itself, it would be rejected and its objects lost.
            if (dynamic_cast<const TfrxBand *>(Child.get())) {
                // Objects in bands of a foreign page are still the card's.
                ReadChildren(*Child, Front, C);
                continue;
            }
            TObject_Data D;
            if (ViewToObjectData(*Child, Front, D, &C.Warnings))
                C.Objects << D;
        }
        Front = false;
    }
}
