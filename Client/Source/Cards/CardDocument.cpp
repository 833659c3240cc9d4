/*
 * Turns a card design, stored as objects measured in screen pixels, into a report document, and
 * corrects the paper size of documents saved earlier. BuildCardReport makes one page per used side
 * and passes each object through AddObject to CardObjectView, which picks the view for its kind.
 * Bands and views keep their pixel sizes; only the paper is in millimetres, always worked out by
 * CardSidePaperMM. FitOldCardPages depends on this, as it compares a page's paper with the pixel
 * size of its band.
 */
#include "Client/Source/Cards/CardDocument.h"

#include "Library/K11/K11_BiStrings.h"
#include "Platform/Report/BarCode.h"
#include "Platform/Report/QRcode.h"
#include "Platform/Report/Report.h"

#include <cmath>

namespace {

// FitOldCardPages also recognises a card's band by this name, so saved documents depend on it.
const QString CardDataSet = QStringLiteral("dbTable");

// Maps the stored number to the report's alignment. Numbers without a case, 0 and 1 among them,
// leave the view at its own bounds.
TfrxAlign FrxAlign(int Align)
{
    switch (Align) {
    case 2: return baBottom;
    case 3: return baLeft;
    case 4: return baRight;
    case 5: return baClient;
    default: return baNone;
    }
}

// Styles up to 4 are cast directly, so they must keep the order of TfrxFrameStyle. 5 means no
// frame, and anything above it becomes a solid one.
void ApplyFrame(TfrxView &V, const TObject_Data &D)
{
    if (D.FrameStyle == 5)
        return;  // no frame, whatever the colour says
    V.Frame.Typ = ftLeft | ftRight | ftTop | ftBottom;
    V.Frame.Style = D.FrameStyle <= 4 ? TfrxFrameStyle(D.FrameStyle) : fsSolid;
    V.Frame.Color = D.FrameColor;
}

void Place(TfrxView &V, const TObject_Data &D)
{
    V.SetBounds(D.Left, D.Top, D.Width, D.Height);
    V.Align = FrxAlign(D.Align);
}

TfrxMasterData *AddCardPage(TfrxReport &R, int Width, int Height, int PaperType, TfrxDuplexMode Duplex, TColor Color,
                            double BandTop)
{
    auto *Page = R.Add<TfrxReportPage>();
    R.CreateUniqueName(Page);
    Page->PaperSize = DMPAPER_USER;
    // The band below keeps Width and Height in pixels; the paper may be slightly smaller than they
    // convert to when the side counts as an ID-1 card.
    const QSizeF Paper = CardSidePaperMM(Width, Height);
    Page->PaperWidth = Paper.width();
    Page->PaperHeight = Paper.height();
    Page->Orientation = PaperType == 1 ? poPortrait : poLandscape;
    Page->LeftMargin = Page->RightMargin = Page->TopMargin = Page->BottomMargin = 0;
    Page->Duplex = Duplex;
    Page->EndlessHeight = Page->EndlessWidth = false;
    Page->Color = Color;
    auto *Band = Page->Add<TfrxMasterData>();
    R.CreateUniqueName(Band);
    Band->DataSetName = CardDataSet;
    Band->SetBounds(0, BandTop, Width, Height);
    return Band;
}

void AddObject(TfrxReport &R, TfrxMasterData &Band, const TObject_Data &D, const QString &Separator, bool Back)
{
    std::unique_ptr<TfrxView> V = CardObjectView(D, Separator, Back);
    // The band takes ownership here; Added only refers to the view for naming it.
    TfrxView *Added = static_cast<TfrxView *>(Band.AddChild(std::move(V)));
    // QR-code and barcode views are left without a name.
    if (!dynamic_cast<TfrxQRcode *>(Added) && !dynamic_cast<TfrxBarCodeView *>(Added))
        R.CreateUniqueName(Added);
}

} // namespace

// Kinds are tested in turn, and whatever is neither a picture, a QR code nor a barcode becomes a
// text. The caller owns the result. Pictures and codes carry their columns in Description, while a
// text is bound through DataField.
std::unique_ptr<TfrxView> CardObjectView(const TObject_Data &D, const QString &Separator, bool Back)
{
    if (D.IsPictureKind()) {
        auto V = std::make_unique<TfrxPictureView>();
        Place(*V, D);
        V->Description = D.DataFields;
        ApplyFrame(*V, D);
        V->Transparent = D.Transparent;
        V->Stretched = D.Stretch;
        V->Center = D.Center;
        V->KeepAspectRatio = D.KeepRatio;
        V->HightQuality = true;
        return V;
    } else if (D.KindIs("QRBarcode")) {
        auto V = std::make_unique<TfrxQRcode>();
        Place(*V, D);
        V->Restrictions = rfDontSize;
        V->Description = D.DataFields;
        V->Hint = Separator;
        V->Text = QStringLiteral("Text");
        return V;
    } else if (D.KindIs("Barcode")) {
        auto V = std::make_unique<TfrxBarCodeView>();
        Place(*V, D);
        V->Restrictions = rfDontSize;
        V->Description = D.DataFields;
        V->Hint = Separator;
        ApplyFrame(*V, D);
        V->DataSetName = CardDataSet;
        // Both sides carry the chosen type and rotation: a back-side barcode
        // prints the same symbology as one on the front.
        V->Rotation = D.Rotation;
        V->BarType = TfrxBarcodeType(CardBarcodeTypeIndex(D.BarcodeType));
        // On the back the text starts as a fixed sample number, on the front as the column names;
        // Description holds the columns on both sides.
        V->Text = Back ? QStringLiteral("12345678") : D.DataFields;
        return V;
    } else {
        auto V = std::make_unique<TfrxMemoView>();
        V->DataSetName = CardDataSet;
        // Columns win over the caption, which is used only when no column is set. "Name|City"
        // binds the text to Name.
        if (!D.DataFields.isEmpty())
            V->DataField = D.DataFields.section(u'|', 0, 0);  // a text shows its first column
        else
            V->Text = D.Caption;
        Place(*V, D);
        ApplyFrame(*V, D);
        V->Font.Name = D.FontName;
        V->Font.Size = D.FontSize;
        // Keeps only the lowest four style bits: a stored 18 becomes 2.
        V->Font.Style = D.FontStyle & 15;
        V->Font.Color = D.FontColor;
        V->Color = D.BackColor;
        V->RTLReading = D.RTLReading;
        V->WordWrap = D.WordWrap;
        V->Wysiwyg = D.Wysiwyg;
        V->Rotation = D.Rotation;
        V->HideZeros = D.HideZero;
        V->AutoWidth = D.AutoWidth;
        V->HAlign = D.Alignment == 1 ? haRight : D.Alignment == 2 ? haCenter : haLeft;
        if (D.StretchText)
            V->StretchMode = smActualHeight;
        return V;
    }
}

void BuildCardReport(TfrxReport &R, const TCardSides &S, const QList<TObject_Data> &Objects)
{
    R.Clear();
    R.DataSetNames = {CardDataSet};
    R.Variables.SetValue(QStringLiteral("LogoPath"), QStringLiteral("''"));
    R.Add<TfrxDataPage>();
    // A stored number outside 0 to 3 is no valid mode and prints without duplex.
    const TfrxDuplexMode Duplex = S.DuplexType >= 0 && S.DuplexType <= 3 ? TfrxDuplexMode(S.DuplexType) : dmNone;
    // A coloured back side prints even when nothing lies on it.
    bool HasBack = S.BackColor != clNone;
    // One object on the back is enough to create its page, so the Back pointer is set whenever the
    // loop below meets such an object.
    for (const TObject_Data &D : Objects)
        HasBack = HasBack || D.BackSide;
    TfrxMasterData *Front = AddCardPage(R, S.FrontWidth, S.FrontHeight, S.PaperType, Duplex, S.FrontColor, 10);
    TfrxMasterData *Back =
        HasBack ? AddCardPage(R, S.BackWidth, S.BackHeight, S.PaperType2, Duplex, S.BackColor, 0) : nullptr;
    // Backgrounds go first, so everything else draws over them.
    for (int Pass = 0; Pass < 2; ++Pass)
        for (const TObject_Data &D : Objects) {
            if (D.KindIs("Background") != (Pass == 0))
                continue;
            if (D.BackSide && Back)
                AddObject(R, *Back, D, S.Separator, true);
            else if (!D.BackSide)
                AddObject(R, *Front, D, S.Separator, false);
        }
}

// The ID-1 card comes to 323.53 x 204.02 pixels. A side of 324 x 205 is off by 0.47 and 0.98, both
// under 1, so it gets 85.60 x 53.98 mm. At 325 pixels wide the difference is 1.47, and the size is
// converted plainly. Both directions must match, in either orientation.
QSizeF CardSidePaperMM(double Width, double Height)
{
    const double Long = CardID1LongMM * CardPixelsPerMM, Short = CardID1ShortMM * CardPixelsPerMM;
    auto Near = [](double Px, double Target) { return std::abs(Px - Target) < 1; };
    if (Near(Width, Long) && Near(Height, Short))
        return QSizeF(CardID1LongMM, CardID1ShortMM);
    if (Near(Width, Short) && Near(Height, Long))
        return QSizeF(CardID1ShortMM, CardID1LongMM);
    return QSizeF(Width * CardMMPerPixel, Height * CardMMPerPixel);
}

// Changes only pages whose paper still follows from the band by one of the two known factors; a
// paper size set by hand stays. Running it again changes nothing more.
void FitOldCardPages(TfrxReport &R)
{
    for (TfrxReportPage *Page : R.ReportPages()) {
        if (Page->PaperSize != DMPAPER_USER)
            continue;
        for (TfrxBand *B : Page->Bands()) {
            auto *Band = dynamic_cast<TfrxMasterData *>(B);
            if (!Band || Band->DataSetName != CardDataSet)
                continue;
            // Tests whether the paper is the pixel size times the factor, within 0.01 mm. For a
            // band 324 wide, the older factor expects 92.016 mm and the present one 85.725 mm. An
            // empty band never matches.
            auto Made = [](double MM, double Px, double MMPerPixel) {
                return Px > 0 && std::abs(MM - Px * MMPerPixel) < 0.01;
            };
            const bool Older = Made(Page->PaperWidth, Band->Width, OldCardMMPerPixel) &&
                               Made(Page->PaperHeight, Band->Height, OldCardMMPerPixel);
            const bool Rounded = Made(Page->PaperWidth, Band->Width, CardMMPerPixel) &&
                                 Made(Page->PaperHeight, Band->Height, CardMMPerPixel);
            if (Older || Rounded) {
                const QSizeF Paper = CardSidePaperMM(Band->Width, Band->Height);
                Page->PaperWidth = Paper.width();
                Page->PaperHeight = Paper.height();
            }
            // The first band on the card data set decides for the page; later ones are not looked
            // at.
            break;
        }
    }
}

// BuildCardReport casts the stored position straight to TfrxDuplexMode, so this order must also
// stay that of the enum.
QStringList DuplexModeNames()
{
    return {BiText(QStringLiteral("بدون"), QStringLiteral("None")), BiText(QStringLiteral("رأسى"), QStringLiteral("Vertical")),
            BiText(QStringLiteral("أفقى"), QStringLiteral("Horizontal")),
            BiText(QStringLiteral("وجه واحد"), QStringLiteral("Simplex"))};
}
