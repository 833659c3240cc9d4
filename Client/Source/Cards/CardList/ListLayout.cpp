#include "Client/Source/Cards/CardList/ListLayout.h"
#include "Platform/Report/Report.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <algorithm>
#include <cmath>

const QString ListDataSetName = QStringLiteral("frxDBDataset1");
const QString ListHeaderTag = QStringLiteral("ListHeader");

int ListColumnWidth(int N) { return N > 0 ? int(std::lround(700.0 / N)) : 0; }

namespace {

template <class T> T *AddView(TfrxReport &R, TfrxBand &Band, double Left, double Top, double Width, double Height)
{
    auto *V = Band.Add<T>();
    R.CreateUniqueName(V);
    V->SetBounds(Left, Top, Width, Height);
    return V;
}

// Texts of the layout are literal: a name is never read as an expression.
TfrxMemoView *AddText(TfrxReport &R, TfrxBand &Band, const QString &Text, double Left, double Top, double Width,
                      double Height, double FontSize, TfrxHAlign Align)
{
    auto *M = AddView<TfrxMemoView>(R, Band, Left, Top, Width, Height);
    M->Text = Text;
    M->AllowExpressions = false;
    M->Font.Size = FontSize;
    M->HAlign = Align;
    return M;
}

template <class T> T *AddBand(TfrxReport &R, TfrxReportPage &Page, double Top, double Height)
{
    auto *B = Page.Add<T>();
    R.CreateUniqueName(B);
    B->SetBounds(0, Top, Page.PrintableRect().width(), Height);
    return B;
}

} // namespace

void BuildListLayout(TfrxReport &R, const QString &TableName, const QList<TListColumn> &Columns,
                     const QString &LogoFile, const QDateTime &Generated)
{
    R.Clear();
    R.DataSetNames = {ListDataSetName};
    R.Add<TfrxDataPage>();
    auto *Page = R.Add<TfrxReportPage>();
    R.CreateUniqueName(Page);
    Page->SetOrientation(poPortrait);
    Page->SetPaperSize(DMPAPER_A4);
    Page->LeftMargin = Page->RightMargin = Page->TopMargin = Page->BottomMargin = 5;
    Page->EndlessHeight = Page->EndlessWidth = false;

    auto *Title = AddBand<TfrxReportTitle>(R, *Page, 0, 80);
    auto *Logo = AddView<TfrxPictureView>(R, *Title, 0, 0, 100, 80);
    Logo->Align = baLeft;
    Logo->Stretched = true;
    Logo->Center = true;
    if (!LogoFile.isEmpty() && QFileInfo(LogoFile).isFile())
        Logo->LoadPictureFromFile(LogoFile);
    AddText(R, *Title, TableName, 300, 0, 300, 40, 14, haCenter);
    auto *Count = AddView<TfrxMemoView>(R, *Title, 300, 40, 300, 40);
    Count->Text = QStringLiteral("[RecordCount]");
    Count->Font.Size = 10;
    Count->HAlign = haLeft;

    // Rows grow for a value that wraps; every cell of a row takes its height.
    auto *Header = AddBand<TfrxHeader>(R, *Page, 80, 20);
    Header->Stretched = true;
    // A row with a photo is tall enough to make out the face.
    const bool Photos = std::any_of(Columns.begin(), Columns.end(), [](const TListColumn &C) { return C.IsBlob; });
    const double RowHeight = Photos ? ListPhotoRowHeight : 20;
    auto *Data = AddBand<TfrxMasterData>(R, *Page, 100, RowHeight);
    Data->Stretched = true;
    Data->DataSetName = ListDataSetName;
    const int W = ListColumnWidth(int(Columns.size()));
    const int AllLines = ftLeft | ftRight | ftTop | ftBottom;
    int Left = 0;
    for (const TListColumn &C : Columns) {
        auto *H = AddText(R, *Header, C.Name, Left, 0, W, 20, 11, haRight);
        H->Description = ListHeaderTag;
        H->DataSetName = ListDataSetName;
        H->Color = clYellow;
        H->Frame.Typ = AllLines;
        H->Font.Style = fsBold;
        H->StretchMode = smMaxHeight;
        if (C.IsBlob) {
            auto *P = AddView<TfrxPictureView>(R, *Data, Left, 0, W, RowHeight);
            P->DataSetName = ListDataSetName;
            P->DataField = C.Name;
            P->Frame.Typ = AllLines;
            P->Stretched = true;
            P->Center = true;
            P->StretchMode = smMaxHeight;
        } else {
            auto *M = AddView<TfrxMemoView>(R, *Data, Left, 0, W, RowHeight);
            M->DataSetName = ListDataSetName;
            M->DataField = C.Name;
            M->HAlign = haRight;
            M->Frame.Typ = AllLines;
            M->StretchMode = smMaxHeight;
        }
        Left += W;
    }

    auto *Footer = AddBand<TfrxPageFooter>(R, *Page, 0, 20);
    AddText(R, *Footer, Generated.toString(QStringLiteral("yyyy-MM-dd  HH:mm:ss")), 0, 0, 400, 20, 8, haLeft);
}

namespace {

// A column name's pieces, each ending where a line may end: after a "_" or
// a blank. It is never broken inside a piece.
QStringList NamePieces(const QString &Name)
{
    QStringList Pieces;
    QString Piece;
    for (const QChar C : Name) {
        Piece += C;
        if (C == u'_' || C.isSpace()) {
            Pieces << Piece;
            Piece.clear();
        }
    }
    if (!Piece.isEmpty())
        Pieces << Piece;
    return Pieces;
}

// Puts Pieces on lines no wider than Room at Font, greedily.
QStringList PackLines(const QStringList &Pieces, const QFont &Font, double Room, bool &Fits)
{
    static QImage Device(1, 1, QImage::Format_RGB32);
    const QFontMetricsF FM(Font, &Device);
    QStringList Lines;
    Fits = true;
    for (const QString &P : Pieces) {
        if (!Lines.isEmpty() && FM.horizontalAdvance(Lines.last() + P) <= Room)
            Lines.last() += P;
        else
            Lines << P;
        Fits = Fits && FM.horizontalAdvance(Lines.last()) <= Room;
    }
    for (QString &L : Lines)
        L = L.trimmed();
    return Lines;
}

// A header shows the whole column name: on one line when it fits at a
// readable size, else broken after its "_" or blanks on two or three lines,
// smaller as it must; never inside a word. The lines are fixed here, so the
// row's height is measured for exactly the lines that print.
void FitHeader(TfrxMemoView &M)
{
    const QString Name = M.PrintText.trimmed();
    // Text is measured at 96 dpi and drawn at the printer's: a little room
    // is kept for the difference.
    const double Room = (M.Width - 2 * M.GapX) * 0.94 - 1;
    if (Name.isEmpty() || Room <= 0)
        return;
    const QStringList Pieces = NamePieces(Name);
    const double Size = M.Font.Size;
    struct TTry {
        int Lines;
        double Floor;
    };
    const TTry Tries[] = {{1, std::min(Size, 8.0)}, {2, std::min(Size, 6.5)}, {3, std::min(Size, 5.0)}};
    QStringList Best;
    double BestSize = 0;
    for (const TTry &T : Tries) {
        for (double S = Size; S >= T.Floor - 1e-9; S -= 0.25) {
            TfrxFont F = M.Font;
            F.Size = S;
            bool Fits = false;
            const QStringList Lines = PackLines(Pieces, FrxFontToQFont(F), Room, Fits);
            if (Fits && Lines.size() <= T.Lines) {
                Best = Lines;
                BestSize = S;
                break;
            }
        }
        if (!Best.isEmpty())
            break;
    }
    if (Best.isEmpty()) {
        // Not even its longest piece fits at the smallest size: as small as
        // that, one piece a line.
        TfrxFont F = M.Font;
        F.Size = BestSize = std::min(Size, 5.0);
        bool Fits = false;
        Best = PackLines(Pieces, FrxFontToQFont(F), Room, Fits);
    }
    M.Font.Size = BestSize;
    M.PrintText = Best.join(u'\n');
    M.WordWrap = false;
}

} // namespace

void FitListText(TfrxView *View)
{
    auto *M = dynamic_cast<TfrxMemoView *>(View);
    if (!M)
        return;
    if (M->Description == ListHeaderTag)
        FitHeader(*M);
    else
        M->ShrinkToFit();
}
