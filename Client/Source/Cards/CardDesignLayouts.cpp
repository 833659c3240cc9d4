/*
 * Generates two kinds of card document from one settings record, replacing what the report held.
 * Both builders start with StartDocument, add a page, put bands on it and fill the bands with
 * captions, values and pictures. The vertical one calls BuildSidePage for each side and stacks the
 * ticked entries as rows. The horizontal one turns every entry into a column, ticked or not. Page
 * size and margins must be set before a band is added, because the band's width is read from the
 * page's printable area.
 */
#include "Client/Source/Cards/CardDesignLayouts.h"

#include "Platform/Report/QRcode.h"
#include "Platform/Report/Report.h"

#include <QLocale>
#include <cmath>

namespace {

// Bands, value memos and the report's own data set list must all use this one name, or the columns
// would not be found.
const QString CardDataSet = QStringLiteral("dbTable");

// Rounds as the layouts always have: to the nearest whole unit, halves to even.
int Round(double V) { return int(std::nearbyint(V)); }

// These two entries are no table columns: they print as pictures, even when PictureColumns does
// not list them.
bool IsFooter(const QString &Entry)
{
    return Entry.compare(QLatin1String("Footer_Page1"), Qt::CaseInsensitive) == 0 ||
           Entry.compare(QLatin1String("Footer_Page2"), Qt::CaseInsensitive) == 0;
}

// Ignores case, so a ticked name still matches an entry written in other letter case.
bool Contains(const QStringList &L, const QString &S) { return L.contains(S, Qt::CaseInsensitive); }

// Clear comes first, since it would also drop the data set names, variable and data page set after
// it.
void StartDocument(TfrxReport &R)
{
    R.Clear();
    R.DataSetNames = {CardDataSet};
    R.Variables.SetValue(QStringLiteral("LogoPath"), QStringLiteral("''"));
    R.Add<TfrxDataPage>();
}

// Margins are in millimetres, like the paper size, while the bounds of bands and views are in
// report units.
TfrxReportPage *AddPage(TfrxReport &R, const TParamCardSettings &S, double Margin)
{
    auto *Page = R.Add<TfrxReportPage>();
    R.CreateUniqueName(Page);
    Page->PaperSize = DMPAPER_USER;
    Page->Orientation = S.Portrait ? poPortrait : poLandscape;
    Page->PaperWidth = S.WidthMM;
    Page->PaperHeight = S.HeightMM;
    Page->LeftMargin = Page->RightMargin = Page->TopMargin = Page->BottomMargin = Margin;
    Page->EndlessHeight = Page->EndlessWidth = false;
    Page->Duplex = S.Duplex;
    return Page;
}

template <class T>
T *AddBand(TfrxReport &R, TfrxReportPage &Page, double Top, double Height)
{
    auto *B = Page.Add<T>();
    R.CreateUniqueName(B);
    B->SetBounds(0, Top, Page.PrintableRect().width(), Height);
    return B;
}

TfrxMemoView *AddMemo(TfrxReport &R, TfrxComponent &Parent, double L, double T, double W, double H)
{
    auto *M = Parent.Add<TfrxMemoView>();
    R.CreateUniqueName(M);
    M->SetBounds(L, T, W, H);
    return M;
}

TfrxPictureView *AddPicture(TfrxReport &R, TfrxComponent &Parent, const QString &Description, double L, double T,
                            double W, double H)
{
    auto *P = Parent.Add<TfrxPictureView>();
    R.CreateUniqueName(P);
    P->SetBounds(L, T, W, H);
    P->Description = Description;
    P->Stretched = true;
    P->Center = true;
    return P;
}

void AllLines(TfrxView &V) { V.Frame.Typ = ftLeft | ftRight | ftTop | ftBottom; }

// A column's caption: its name in bold on yellow, framed. A name is no
// expression, whatever brackets it holds.
TfrxMemoView *AddCaption(TfrxReport &R, TfrxComponent &Parent, const QString &Text, double L, double T, double W,
                         double H)
{
    TfrxMemoView *C = AddMemo(R, Parent, L, T, W, H);
    C->Text = Text;
    C->AllowExpressions = false;
    C->Color = clYellow;
    AllLines(*C);
    C->Font.Size = 11;
    C->Font.Style = fsBold;
    return C;
}

void LoadLogo(TfrxPictureView &P, const QString &File)
{
    // The design keeps the program's logo as it was when generated; printing
    // fills the design row's own logo in its place.
    if (!File.isEmpty())
        P.LoadPictureFromFile(File);
}

// One card side of the vertical layout.
void BuildSidePage(TfrxReport &R, TfrxReportPage &Page, const TParamCardSettings &S, const QStringList &Ticked,
                   bool WithQR, bool WithHeader)
{
    auto *Band = AddBand<TfrxMasterData>(R, Page, 0, Page.PrintableRect().height());
    Band->DataSetName = CardDataSet;
    const double Sc = ParamUnitsPerMM;
    const double X = S.WidthMM - 2, Y = S.HeightMM - 2;
    int N = 0;
    // Counts entries that are ticked, not the ticked list itself: a ticked name that is missing
    // from Entries takes no space and prints nothing. The loop below applies the same test, so N
    // is exactly the number of rows drawn.
    for (const QString &E : S.Entries)
        N += Contains(Ticked, E) ? 1 : 0;
    const int Half = Round(X / 2 * Sc);
    // The height is shared among N rows plus two more shares, which also keeps the divisor above
    // zero when nothing is ticked. A card 50 mm high with 4 ticked entries gives 48 / 6 * 3.7794 =
    // 30.2, so 30 units.
    const int Block = Round(Y / (N + 2) * Sc);
    double Top = 0;
    if (WithHeader) {
        TfrxMemoView *M = AddMemo(R, *Band, 1, 1, Half, Block);
        M->Text = S.Header;
        M->Font.Size = 14;
        M->Left = 5;
        TfrxPictureView *P = AddPicture(R, *Band, QStringLiteral("Logo"), M->Width + 1, 1, M->Width, M->Height);
        P->KeepAspectRatio = false;
        LoadLogo(*P, S.LogoFile);
        // Top is where the previous row is taken to start, so the first entry lands one row and a
        // gap below it. With a block of 30 and rows of 27, Top is 20 and the first row starts at
        // 20 + 5 + 27 = 52.
        Top = P->Height - 10;
    }
    // Without any QR column no code is made. When a header is there too, Top gets the same value
    // again, since both are one Block high.
    if (WithQR && !S.QRFields.isEmpty()) {
        auto *Q = Band->Add<TfrxQRcode>();
        Q->SetBounds(Half + 1, 1, Block, Block);
        Q->Restrictions = rfDontSize;
        Q->Description = S.QRFields.join(u'|');
        Q->Hint = S.QRSeparator;
        Q->Text = QStringLiteral("Text");
        Top = Q->Height - 10;
    }
    // The 5-unit gaps are taken off before the height is shared. For 50 mm and 4 entries: (181.4 -
    // 20) / 6 = 26.9, so rows of 27 units.
    const int H = Round((Y * Sc - 5 * N) / (N + 2));
    const int W = Half - 5;
    for (const QString &E : S.Entries) {
        if (!Contains(Ticked, E))
            continue;
        // A Block under 10 units makes Top negative above; the clamp keeps the row from starting
        // over the band's upper edge.
        Top = std::max(0.0, Top + 5 + H);
        if (IsFooter(E)) {
            // A footer has no caption and spans both columns: from 5, a width of 2 * W - 8 ends at
            // 2 * W - 3, the same right edge as the value cells.
            TfrxPictureView *P = AddPicture(R, *Band, E, 5, Top, 2 * W - 8, H);
            AllLines(*P);
            P->KeepAspectRatio = false;
            continue;
        }
        AddCaption(R, *Band, E, 5, Top, W, H)->DataSetName = CardDataSet;
        if (Contains(S.PictureColumns, E)) {
            TfrxPictureView *P = AddPicture(R, *Band, E, W + 5, Top, W - 8, H);
            AllLines(*P);
            P->KeepAspectRatio = false;
        } else {
            TfrxMemoView *Value = AddMemo(R, *Band, W + 5, Top, W - 8, H);
            Value->DataSetName = CardDataSet;
            Value->DataField = E;
            AllLines(*Value);
        }
    }
}

} // namespace

// The header and logo go on the front only. The QR code goes on one side: with QRFront off and no
// back side, the document has none. A back page is made whenever BackSide is set, even if no entry
// is ticked for it.
void BuildVerticalCardReport(TfrxReport &R, const TParamCardSettings &S)
{
    StartDocument(R);
    constexpr double Margin = 2;
    TfrxReportPage *Front = AddPage(R, S, Margin);
    BuildSidePage(R, *Front, S, S.Front, S.QRFront, S.PrintLogo);
    if (S.BackSide) {
        TfrxReportPage *Back = AddPage(R, S, Margin);
        BuildSidePage(R, *Back, S, S.Back, !S.QRFront, false);
    }
}

// Uses Entries as a whole and ignores the ticks, the back side and the QR settings.
void BuildHorizontalCardReport(TfrxReport &R, const TParamCardSettings &S, const QDateTime &Generated)
{
    StartDocument(R);
    constexpr double Margin = 10;
    TfrxReportPage *Page = AddPage(R, S, Margin);
    auto *Title = AddBand<TfrxReportTitle>(R, *Page, 0, 40);
    TfrxMemoView *Head = AddMemo(R, *Title, 300, 0, 500, 40);
    Head->Text = S.Header;
    Head->HAlign = haRight;
    Head->Font.Size = 14;
    if (S.PrintLogo) {
        TfrxPictureView *Logo = AddPicture(R, *Title, QStringLiteral("Logo"), 0, 0, 100, Title->Height);
        Logo->Align = baLeft;
        LoadLogo(*Logo, S.LogoFile);
    }
    auto *Header = AddBand<TfrxHeader>(R, *Page, 60, 20);
    auto *Data = AddBand<TfrxMasterData>(R, *Page, 100, 20);
    Data->DataSetName = CardDataSet;
    auto *Footer = AddBand<TfrxPageFooter>(R, *Page, 140, 20);
    const int N = int(S.Entries.size());
    // Columns share 700 units in whole numbers, so the sum can differ a little: 3 columns get 233
    // each and end at 699, 8 columns get 87.5 rounded to 88 and end at 704. With no entries the
    // width is 0, which avoids a division by zero.
    const int W = N > 0 ? Round(700.0 / N) : 0;
    for (int I = 0; I < N; ++I) {
        const QString &E = S.Entries[I];
        const double Left = double(I) * W;
        AddCaption(R, *Header, E, Left, 0, W, 20)->HAlign = haRight;
        if (IsFooter(E) || Contains(S.PictureColumns, E)) {
            // The picture keeps its column: docked to the band's right edge
            // every picture would pile up there.
            TfrxPictureView *P = AddPicture(R, *Data, E, Left, 0, W, 20);
            AllLines(*P);
        } else {
            TfrxMemoView *Value = AddMemo(R, *Data, Left, 0, W, 20);
            Value->DataSetName = CardDataSet;
            Value->DataField = E;
            Value->HAlign = haRight;
            AllLines(*Value);
        }
    }
    TfrxMemoView *Stamp = AddMemo(R, *Footer, 0, 0, 400, 20);
    // The C locale keeps digits and separators the same whatever language the user's system has.
    const QLocale C = QLocale::c();
    Stamp->Text = C.toString(Generated.date(), QStringLiteral("dd/MM/yyyy")) + QStringLiteral("  ") +
                  C.toString(Generated.time(), QStringLiteral("hh:mm:ss"));
    Stamp->HAlign = haLeft;
    Stamp->Font.Size = 8;
    // The stamp is a fixed text: brackets in a date format must not expand.
    Stamp->AllowExpressions = false;
}
