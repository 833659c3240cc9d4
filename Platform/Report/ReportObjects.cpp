/*
 * Gives the report's pages, bands and views their behaviour: they form a tree in which a component
 * owns its children, and a factory creates them by class name. VisitProps names an object's
 * properties to a visitor, and the same code serves reading and writing. A view with data then
 * goes through GetData, which fetches its text or picture, CalcSize, which fits the box to that
 * content, and Draw, which paints background, content and frame; sizing before fetching would
 * measure stale content. Two tables are shared by the whole program, the resolved font families
 * and the class factories, each behind its own mutex.
 */
#include "Platform/Report/ReportObjects.h"
#include "Platform/Imaging/PictureCodec.h"

#include "Platform/Report/BarCode.h"
#include "Platform/Report/QRcode.h"
#include "Platform/Report/ReportDesignerFormat.h"
#include "Platform/Report/Report.h"
#include "Platform/Data/DB.h"

#include <QBuffer>
#include <QImageReader>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QPainterPath>
#include <QTextOption>
#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------- helpers

void TfrxFont::VisitProps(TfrxPropVisitor &V, const char *Prefix)
{
    // The joined names live in local arrays because the visitor takes plain char pointers, which
    // must stay valid during the calls. A prefix of "Font" gives "Font.Name", "Font.Size" and so
    // on.
    const QByteArray P(Prefix);
    const QByteArray NName = P + ".Name", NSize = P + ".Size", NColor = P + ".Color", NStyle = P + ".Style",
                     NCharset = P + ".Charset", NHeight = P + ".Height";
    V.Str(NName.constData(), Name, QStringLiteral("Arial"));
    V.Num(NSize.constData(), Size, 10);
    V.Color(NColor.constData(), Color, clBlack);
    V.Set(NStyle.constData(), Style, FontStyleNames(), 0);
    V.Int(NCharset.constData(), Charset, 1);
    if (V.Reading()) {
        // Some writers give the height in pixels (negative) instead of the size.
        // A height beyond a million pixels is damage: as a size it would be
        // one the reader refuses, and the document would not read back.
        int Height = 0;
        V.Int(NHeight.constData(), Height, 0);
        // Height is looked at after Size, so a usable one wins: -13 gives 13 * 72 / 96 = 9.75
        // points. Zero and positive heights leave Size as read.
        if (Height < 0 && Height >= -1000000)
            Size = -Height * 72.0 / 96.0;
    }
}

void TfrxFrame::VisitProps(TfrxPropVisitor &V)
{
    V.Set("Frame.Typ", Typ, FrameLineNames(), 0);
    V.En("Frame.Style", Style, FrameStyleInfo(), fsSolid);
    V.Color("Frame.Color", Color, clBlack);
    V.Num("Frame.Width", Width, 1);
}

static Qt::PenStyle FramePenStyle(TfrxFrameStyle S)
{
    switch (S) {
    case fsDash: return Qt::DashLine;
    case fsDot: return Qt::DotLine;
    case fsDashDot: return Qt::DashDotLine;
    case fsDashDotDot: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

// Pen for frames, lines and shapes. It has to be visible whatever the properties hold, so no
// colour becomes black and a width of zero or less becomes 1.
static QPen FramePen(const TfrxFrame &F)
{
    QPen Pen(ColorToQColor(F.Color == clNone ? clBlack : F.Color));
    Pen.setWidthF(F.Width > 0 ? F.Width : 1);
    Pen.setStyle(FramePenStyle(F.Style));
    // A square cap runs half the pen width past each end, which closes the corners where
    // separately drawn frame sides meet.
    Pen.setCapStyle(Qt::SquareCap);
    return Pen;
}

// Picks the family to print with: the named one if it is installed, else its twin if that is
// installed, else the name unchanged, leaving the substitution to Qt. Each answer is cached under
// the trimmed lower-case name, so a font installed later is not noticed for a name already
// resolved.
QString ReportFontFamily(const QString &Name)
{
    // Free families made with the same widths as the Windows ones documents
    // name.
    static const QHash<QString, QString> Twins = {
        {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("helvetica"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("arial narrow"), QStringLiteral("Liberation Sans Narrow")},
        {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("times"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("courier"), QStringLiteral("Liberation Mono")}};
    static QMutex Lock;
    static QHash<QString, QString> Resolved;
    const QString Key = Name.trimmed().toLower();
    // The font database needs a running GUI application. Returning before the cache is touched
    // lets the same name be resolved properly once there is one.
    if (!qGuiApp)
        return Name;
    // Held to the end of the function, so that lookup and insert in the shared cache are one step
    // for other threads.
    QMutexLocker Locked(&Lock);
    if (const auto It = Resolved.constFind(Key); It != Resolved.constEnd())
        return It.value();
    const QStringList Installed = QFontDatabase::families();
    QString Family = Name;
    if (!Installed.contains(Name.trimmed(), Qt::CaseInsensitive))
        if (const auto Twin = Twins.constFind(Key); Twin != Twins.constEnd() && Installed.contains(Twin.value(), Qt::CaseInsensitive))
            Family = Twin.value();
    Resolved.insert(Key, Family);
    return Family;
}

// Builds the Qt font for drawing on P, or for a 96 dpi device when P is null or has no device.
// Text measured in CalcSize and drawn in Draw both come through here, which keeps their fonts
// alike.
QFont FrxFontToQFont(const TfrxFont &F, const QPainter *P)
{
    QFont Font(ReportFontFamily(F.Name));
    // Letters the family lacks (Arabic, mostly) come from the program's own
    // family, which has them.
    if (qGuiApp) {
        const QString Own = QGuiApplication::font().family();
        if (!Own.isEmpty() && Own.compare(Font.family(), Qt::CaseInsensitive) != 0)
            Font.setFamilies({Font.family(), Own});
    }
    // Point sizes are turned into report units (1/96 in) whatever the device's
    // resolution: the painter's transform does the rest.
    const double Dpi = (P && P->device()) ? P->device()->logicalDpiY() : 96.0;
    // The factor cancels the device's own resolution. For 10 points at 1200 dpi, 10 * 96 / 1200 =
    // 0.8 points, which is 13.33 device dots, the same number of units that 10 points take at 96
    // dpi. The clamp keeps the size positive, as Qt requires.
    Font.setPointSizeF(std::clamp(F.Size, 1.0, 1000.0) * 96.0 / Dpi);
    Font.setBold(F.Style & fsBold);
    Font.setItalic(F.Style & fsItalic);
    Font.setUnderline(F.Style & fsUnderline);
    Font.setStrikeOut(F.Style & fsStrikeOut);
    return Font;
}

// A 96 dpi device on which text is measured while preparing.
static QPaintDevice *MeasureDevice()
{
    // Static, so the returned pointer outlives the call. One pixel is enough, since nothing is
    // painted on it and just its resolution counts.
    static QImage Dev(1, 1, QImage::Format_RGB32);
    return &Dev;
}

// ---------------------------------------------------------------- component

TfrxComponent::TfrxComponent() = default;
TfrxComponent::~TfrxComponent() = default;

// Copies the plain properties but neither the children nor the parent link. Children are held by
// unique_ptr and belong to O, so whoever wants a copy of a whole tree must copy and add them
// itself.
TfrxComponent::TfrxComponent(const TfrxComponent &O)
    : Name(O.Name), Left(O.Left), Top(O.Top), Width(O.Width), Height(O.Height), Description(O.Description),
      Hint(O.Hint), Visible(O.Visible), Restrictions(O.Restrictions), ExtraAttributes(O.ExtraAttributes)
{
}

void TfrxComponent::VisitProps(TfrxPropVisitor &V)
{
    V.Str("Name", Name);
    V.Num("Left", Left);
    V.Num("Top", Top);
    V.Num("Width", Width);
    V.Num("Height", Height);
    V.Str("Description", Description);
    V.Str("Hint", Hint);
    V.Bool("Visible", Visible, true);
    V.Set("Restrictions", Restrictions, RestrictionNames(), 0);
}

// Takes ownership of Child, which must not be null, and returns a plain pointer to it. That
// pointer stays good while the list grows, because the list moves the owning pointers and not the
// objects.
TfrxComponent *TfrxComponent::AddChild(std::unique_ptr<TfrxComponent> Child)
{
    Child->FParent = this;
    FObjects.push_back(std::move(Child));
    return FObjects.back().get();
}

// Hands a direct child back to the caller with its parent link cleared; deeper descendants are not
// searched, and null means Child was not found. Dropping the result destroys the object and its
// subtree.
std::unique_ptr<TfrxComponent> TfrxComponent::RemoveChild(TfrxComponent *Child)
{
    for (auto It = FObjects.begin(); It != FObjects.end(); ++It) {
        if (It->get() == Child) {
            // Ownership is moved out before the erase, which would otherwise destroy the child.
            // The erase invalidates the iterator, hence the return straight from inside the loop.
            std::unique_ptr<TfrxComponent> Out = std::move(*It);
            FObjects.erase(It);
            Out->FParent = nullptr;
            return Out;
        }
    }
    return nullptr;
}

void TfrxComponent::ClearObjects()
{
    // Destroys the children with their subtrees, so pointers obtained from AddChild, FindObject or
    // AllObjects dangle afterwards.
    FObjects.clear();
}

// Depth-first search below this component, which is not itself tested. Case is ignored, and among
// duplicate names the first in tree order wins: a child comes before its own descendants, and
// those before its next sibling.
TfrxComponent *TfrxComponent::FindObject(const QString &AName) const
{
    for (const auto &C : FObjects) {
        if (C->Name.compare(AName, Qt::CaseInsensitive) == 0)
            return C.get();
        if (TfrxComponent *F = C->FindObject(AName))
            return F;
    }
    return nullptr;
}

// Appends the descendants in the order FindObject searches them, without clearing Out first and
// without adding this component. The pointers remain owned by the tree.
void TfrxComponent::AllObjects(std::vector<TfrxComponent *> &Out) const
{
    for (const auto &C : FObjects) {
        Out.push_back(C.get());
        C->AllObjects(Out);
    }
}

// ---------------------------------------------------------------- pages

void TfrxDataPage::VisitProps(TfrxPropVisitor &V)
{
    TfrxComponent::VisitProps(V);
}

// The base version is deliberately not called, so Left, Top, Width, Height and Restrictions are
// not visited for a page.
void TfrxReportPage::VisitProps(TfrxPropVisitor &V)
{
    // A page's size is its paper; its Width and Height follow the paper (mm).
    V.Str("Name", Name);
    V.Str("Description", Description);
    V.Str("Hint", Hint);
    V.Bool("Visible", Visible, true);
    V.Int("PaperSize", PaperSize, DMPAPER_A4);
    V.Num("PaperWidth", PaperWidth, 210);
    V.Num("PaperHeight", PaperHeight, 297);
    V.En("Orientation", Orientation, OrientationInfo(), poPortrait);
    V.Num("LeftMargin", LeftMargin, 10);
    V.Num("RightMargin", RightMargin, 10);
    V.Num("TopMargin", TopMargin, 10);
    V.Num("BottomMargin", BottomMargin, 10);
    V.En("Duplex", Duplex, DuplexInfo(), dmNone);
    V.Color("Color", Color, clNone);
    V.Bool("EndlessHeight", EndlessHeight);
    V.Bool("EndlessWidth", EndlessWidth);
    // Must come after the paper properties are visited, or the base size would keep the values
    // from before reading.
    Width = PaperWidth;
    Height = PaperHeight;
}

// Takes a paper code and derives the sheet from it. A code that PaperSizeMM does not know is still
// stored, but the dimensions stay as they were.
void TfrxReportPage::SetPaperSize(int APaperSize)
{
    PaperSize = APaperSize;
    double W = 0, H = 0;
    if (PaperSizeMM(APaperSize, W, H)) {
        // The table's sides are exchanged for a landscape page: 210 x 297 becomes 297 x 210.
        // Orientation therefore has to be right before this call, or be changed through
        // SetOrientation afterwards.
        if (Orientation == poLandscape)
            std::swap(W, H);
        PaperWidth = W;
        PaperHeight = H;
        Width = W;
        Height = H;
    }
}

void TfrxReportPage::SetOrientation(TPrinterOrientation AOrientation)
{
    // Sides are swapped just on a real change, since a repeated call would otherwise turn the
    // sheet back. Custom paper keeps the dimensions it was given and changes the flag alone.
    if (AOrientation != Orientation && PaperSize != DMPAPER_USER) {
        std::swap(PaperWidth, PaperHeight);
        Width = PaperWidth;
        Height = PaperHeight;
    }
    Orientation = AOrientation;
}

// The area inside the margins, in report units and measured from the corner of the sheet, so its
// left and top equal the margins. Margins are stored in millimetres, hence the factor on each.
QRectF TfrxReportPage::PrintableRect() const
{
    const double L = LeftMargin * fr1mm, T = TopMargin * fr1mm;
    return QRectF(L, T, PageWidthUnits() - L - RightMargin * fr1mm, PageHeightUnits() - T - BottomMargin * fr1mm);
}

// Direct children that are bands, in list order. Other objects lying on the page are skipped, and
// the pointers stay owned by the page.
std::vector<TfrxBand *> TfrxReportPage::Bands() const
{
    std::vector<TfrxBand *> Out;
    for (const auto &C : Objects())
        if (auto *B = dynamic_cast<TfrxBand *>(C.get()))
            Out.push_back(B);
    return Out;
}

// ---------------------------------------------------------------- bands

void TfrxBand::VisitProps(TfrxPropVisitor &V)
{
    TfrxComponent::VisitProps(V);
    V.Bool("Stretched", Stretched);
    V.Str("Child", ChildName);
}

// A band without a width of its own spans the printable width of its page. That needs a report
// page as direct parent; a detached band, or one inside another object, gets 0.
double TfrxBand::EffectiveWidth() const
{
    if (Width > 0)
        return Width;
    if (auto *Page = dynamic_cast<const TfrxReportPage *>(Parent()))
        return Page->PrintableRect().width();
    return 0;
}

void TfrxHeader::VisitProps(TfrxPropVisitor &V)
{
    TfrxBand::VisitProps(V);
    V.Bool("ReprintOnNewPage", ReprintOnNewPage);
}

void TfrxGroupHeader::VisitProps(TfrxPropVisitor &V)
{
    TfrxBand::VisitProps(V);
    V.Str("Condition", Condition);
}

void TfrxMasterData::VisitProps(TfrxPropVisitor &V)
{
    TfrxBand::VisitProps(V);
    V.Str("DataSetName", DataSetName);
    V.Int("RowCount", RowCount);
}

// ---------------------------------------------------------------- views

void TfrxView::VisitProps(TfrxPropVisitor &V)
{
    TfrxComponent::VisitProps(V);
    V.En("Align", Align, AlignInfo(), baNone);
    Frame.VisitProps(V);
    V.Color("Color", Color, clNone);
    V.Str("DataSetName", DataSetName);
    V.Str("DataField", DataField);
}

// Nothing to fetch for a plain view; those showing data override this.
void TfrxView::GetData(TfrxPrepareContext &Ctx)
{
}

void TfrxView::Draw(QPainter &P) const
{
    DrawBackground(P);
    DrawFrame(P);
}

void TfrxView::DrawBackground(QPainter &P) const
{
    if (Color != clNone)
        P.fillRect(Bounds(), ColorToQColor(Color));
}

void TfrxView::DrawFrame(QPainter &P) const
{
    // Typ is a set of side bits, and with none set there is no frame, whatever width or colour is
    // given.
    if (!Frame.Typ)
        return;
    P.save();
    P.setPen(FramePen(Frame));
    P.setBrush(Qt::NoBrush);
    const QRectF R = Bounds();
    if (Frame.Typ & ftLeft)
        P.drawLine(R.topLeft(), R.bottomLeft());
    if (Frame.Typ & ftRight)
        P.drawLine(R.topRight(), R.bottomRight());
    if (Frame.Typ & ftTop)
        P.drawLine(R.topLeft(), R.topRight());
    if (Frame.Typ & ftBottom)
        P.drawLine(R.bottomLeft(), R.bottomRight());
    P.restore();
}

// ---------------------------------------------------------------- memo

void TfrxMemoView::VisitProps(TfrxPropVisitor &V)
{
    TfrxView::VisitProps(V);
    V.Str("Text", Text);
    if (V.Reading()) {
        // Alternative names for the text, consulted on reading alone, so they are not written out.
        // They count when Text itself came back empty.
        QString Alt;
        V.Str("Memo.UTF8W", Alt);
        V.Str("Memo.Text", Alt);
        if (Text.isEmpty() && !Alt.isEmpty())
            Text = Alt;
    }
    Font.VisitProps(V);
    V.En("HAlign", HAlign, HAlignInfo(), haLeft);
    V.En("VAlign", VAlign, VAlignInfo(), vaTop);
    V.Bool("RTLReading", RTLReading);
    V.Bool("WordWrap", WordWrap, true);
    V.Bool("Wysiwyg", Wysiwyg, true);
    V.Int("Rotation", Rotation);
    V.Bool("HideZeros", HideZeros);
    V.Bool("AutoWidth", AutoWidth);
    V.En("StretchMode", StretchMode, StretchModeInfo(), smDontStretch);
    V.Num("GapX", GapX, 2);
    V.Num("GapY", GapY, 1);
    V.Bool("AllowExpressions", AllowExpressions, true);
    V.Bool("AllowHTMLTags", AllowHTMLTags);
}

// Fills PrintText, which CalcSize, ShrinkToFit and Draw work on; Text stays the untouched
// template. A bound field takes precedence over Text, and if the field cannot be found the memo
// prints empty with ErrorText set.
void TfrxMemoView::GetData(TfrxPrepareContext &Ctx)
{
    if (!DataField.isEmpty()) {
        TfrxDataSet *DS = Ctx.FindDataSet(DataSetName);
        if (!DS || !DS->HasField(DataField)) {
            PrintText.clear();
            ErrorText = QStringLiteral("Field '%1' not found").arg(DataField);
            return;
        }
        const QVariant Value = DS->Value(DataField);
        // The zero test uses the raw value and not the display text, so a zero formatted as "0.00"
        // is hidden too.
        PrintText = (HideZeros && IsNumberVariant(Value) && Value.toDouble() == 0) ? QString() : DS->DisplayText(DataField);
        return;
    }
    PrintText = AllowExpressions ? Ctx.ExpandText(Text, HideZeros) : Text;
}

static QTextOption MemoTextOption(const TfrxMemoView &M)
{
    Qt::Alignment A;
    switch (M.HAlign) {
    // Without AlignAbsolute Qt mirrors left and right in right-to-left text, and a memo set to the
    // left would print on the right.
    case haRight: A = Qt::AlignRight | Qt::AlignAbsolute; break;
    case haCenter: A = Qt::AlignHCenter; break;
    case haBlock: A = Qt::AlignJustify; break;
    default: A = Qt::AlignLeft | Qt::AlignAbsolute; break;
    }
    switch (M.VAlign) {
    case vaBottom: A |= Qt::AlignBottom; break;
    case vaCenter: A |= Qt::AlignVCenter; break;
    default: A |= Qt::AlignTop; break;
    }
    QTextOption O(A);
    // Breaks between words where it can, and inside a word that is wider than the box by itself.
    O.setWrapMode(M.WordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    O.setTextDirection(M.RTLReading ? Qt::RightToLeft : Qt::LeftToRight);
    return O;
}

// Fits the box to PrintText, so GetData must have run. Width is settled before height because the
// height depends on where lines wrap.
void TfrxMemoView::CalcSize()
{
    if (!AutoWidth && StretchMode == smDontStretch)
        return;
    QPainter P(MeasureDevice());
    const QFontMetricsF FM(FrxFontToQFont(Font, &P), MeasureDevice());
    // The double modulo brings negative angles into 0 to 359, so -90 counts as 270. Text turned by
    // a quarter runs along the height, and such a memo keeps its box.
    const bool Sideways = (((Rotation % 360) + 360) % 360 == 90) || (((Rotation % 360) + 360) % 360 == 270);
    if (AutoWidth) {
        double W = 0;
        for (const QString &Line : PrintText.split(QLatin1Char('\n')))
            W = std::max(W, FM.horizontalAdvance(Line));
        // Rounded up so that the widest line still fits after the gaps are taken off again below,
        // and does not wrap.
        if (!Sideways)
            Width = std::ceil(W + 2 * GapX);
    }
    if (StretchMode != smDontStretch && !Sideways) {
        const double TextW = std::max(1.0, Width - 2 * GapX);
        const int Flags = WordWrap ? Qt::TextWordWrap : 0;
        // The rectangle is made a million units tall so that just the width limits the layout and
        // the full text height comes back.
        const QRectF B = FM.boundingRect(QRectF(0, 0, TextW, 1e6), Flags, PrintText);
        const double H = std::ceil(B.height() + 2 * GapY);
        // Actual height may also shrink the box; the other stretch mode can only enlarge it. Text
        // 30.2 high with a GapY of 1 needs 33: a box of 40 becomes 33 in the first case and stays
        // 40 in the second.
        if (StretchMode == smActualHeight)
            Height = H;
        else
            Height = std::max(Height, H);
    }
}

// Reduces Font.Size until the text fits the width, in two passes. The first tries to keep whole
// lines unbroken, but not below OneLineShare of the original size; the second accepts wrapping and
// fits the widest word. With size 12, a share of 0.8 and MinSize 6, the floors are 9.6 and then 6.
// The box itself is not changed.
void TfrxMemoView::ShrinkToFit(double OneLineShare, double MinSize)
{
    const double Room = Width - 2 * GapX;
    if (PrintText.trimmed().isEmpty() || Room <= 0)
        return;
    QPainter P(MeasureDevice());
    // The widest of Pieces at the current font.
    auto Widest = [&](const QStringList &Pieces) {
        // Metrics are rebuilt on each call because Font.Size changes between calls.
        const QFontMetricsF FM(FrxFontToQFont(Font, &P), MeasureDevice());
        double W = 0;
        for (const QString &S : Pieces)
            W = std::max(W, FM.horizontalAdvance(S));
        return W;
    };
    // Shrinks until Pieces fit, not below Floor; false when they do not.
    auto Fit = [&](const QStringList &Pieces, double Floor) {
        for (int Step = 0; Step < 20; ++Step) {
            const double W = Widest(Pieces);
            if (W <= Room)
                return true;
            if (Font.Size <= Floor)
                break;
            // Scales the size by room over width, rounds down to a quarter point and drops at
            // least 0.25, so each step makes progress. At size 10 with 90 units of room and a line
            // of 120, the next size is 7.5.
            Font.Size = std::max(Floor, std::min(Font.Size - 0.25, std::floor(Font.Size * Room / W * 4) / 4));
        }
        return false;
    };
    const double Size = Font.Size;
    if (Fit(PrintText.split(QLatin1Char('\n')), std::max(MinSize, Size * OneLineShare)))
        return;
    // The failed first pass has left a reduced size behind; the words start again from the
    // original, since they may fit at a larger one.
    Font.Size = Size;
    // Taking the smaller of Size and MinSize keeps a font already below the minimum from being
    // enlarged.
    Fit(PrintText.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts), std::min(Size, MinSize));
}

void TfrxMemoView::Draw(QPainter &P) const
{
    DrawBackground(P);
    if (!PrintText.isEmpty()) {
        const QRectF R = Bounds();
        P.save();
        // Intersecting keeps a clip the caller has set, where replacing it would let text out of
        // the caller's area.
        P.setClipRect(R, Qt::IntersectClip);
        P.setFont(FrxFontToQFont(Font, &P));
        P.setPen(ColorToQColor(Font.Color == clNone ? clBlack : Font.Color));
        const int Rot = ((Rotation % 360) + 360) % 360;
        QRectF TextRect;
        if (Rot) {
            // The origin moves to the centre of the box, so the text turns about it and the
            // rectangle below is laid out around zero.
            P.translate(R.center());
            P.rotate(-Rot);  // positive angles turn counter-clockwise
            const bool Sideways = Rot == 90 || Rot == 270;
            const double W = Sideways ? R.height() : R.width();
            const double H = Sideways ? R.width() : R.height();
            // For a quarter turn the sides trade places. A 100 x 20 memo at 90 degrees with gaps 2
            // and 1 gets a rectangle at (-8, -49) of 16 x 98, which lies within the box once
            // turned.
            TextRect = QRectF(-W / 2 + GapX, -H / 2 + GapY, W - 2 * GapX, H - 2 * GapY);
        } else {
            TextRect = R.adjusted(GapX, GapY, -GapX, -GapY);
        }
        P.drawText(TextRect, PrintText, MemoTextOption(*this));
        P.restore();
    }
    // Drawn after the restore, so the frame is neither turned with the text nor cut by its clip.
    DrawFrame(P);
}

// ---------------------------------------------------------------- picture

void TfrxPictureView::VisitProps(TfrxPropVisitor &V)
{
    TfrxView::VisitProps(V);
    V.Bool("Stretched", Stretched, true);
    V.Bool("Center", Center);
    V.Bool("KeepAspectRatio", KeepAspectRatio, true);
    V.Bool("Transparent", Transparent);
    V.Color("TransparentColor", TransparentColor, clNone);
    V.Bool("HightQuality", HightQuality);
    V.Bool("AutoSize", AutoSize);
    V.Str("FileLink", FileLink);
    V.En("StretchMode", StretchMode, StretchModeInfo(), smDontStretch);
    V.Bytes("Picture.PropData", FPictureData);
    if (V.Reading() && !FPictureData.isEmpty() && FPicture.isNull()) {
        // A copy is needed because a failed load goes through ClearPicture, which empties
        // FPictureData. Bytes that do not decode thus survive reading and writing.
        const QByteArray Data = FPictureData;
        if (!LoadPictureFromData(Data))
            ErrorText = QStringLiteral("The picture does not decode");
        FPictureData = Data;  // written back as read
    }
}

// Returns the first candidate that decodes, or a null image if there is none.
static QImage DecodeImage(const QByteArray &Data)
{
    if (Data.isEmpty())
        return QImage();
    // Picture files as they are, or wrapped the way the designer streams them;
    // each through the program's one decoder (size limit, cut-off files).
    for (const QByteArray &Candidate : DesignerPictureCandidates(Data)) {
        const QImage Img = DecodePicture(Candidate);
        if (!Img.isNull())
            return Img;
    }
    return QImage();
}

// Decodes at once and keeps image and bytes together. On failure the previous picture is dropped
// too, so the view does not go on showing an old one.
bool TfrxPictureView::LoadPictureFromData(const QByteArray &Data)
{
    const QImage Img = DecodeImage(Data);
    if (Img.isNull()) {
        ClearPicture();
        return false;
    }
    FPicture = Img;
    FPictureData = Data;
    FDeferred = false;
    return true;
}

// Keeps the encoded bytes and learns just the size, so many prepared pages need not hold decoded
// pixels. True means the header could be read; the pixels are first decoded in Picture.
bool TfrxPictureView::LoadPictureDeferred(const QByteArray &Data)
{
    QBuffer Buf;
    Buf.setData(Data);
    Buf.open(QIODevice::ReadOnly);
    QImageReader Reader(&Buf);
    // Asks the header for the size without decoding the pixels. With a quarter turn, 4000 x 3000
    // is kept as 3000 x 4000, the size the decoded picture will have.
    QSize Size = Reader.size();
    // The decoder reads the picture upright (see DecodePicture): a quarter
    // turn in its orientation tag swaps its sides.
    if (Reader.transformation() & QImageIOHandler::TransformationRotate90)
        Size.transpose();
    // Data whose header tells no size, such as a picture in a designer wrapping Qt does not
    // recognise, is decoded in full instead.
    if (!Reader.canRead() || !Size.isValid() || Size.isEmpty())
        return LoadPictureFromData(Data);
    FPicture = QImage();
    FPictureData = Data;
    FDeferred = true;
    FDeferredSize = Size;
    return true;
}

// A deferred picture is decoded anew on every call and not stored, so callers should keep the
// result while they need it.
QImage TfrxPictureView::Picture() const
{
    return FDeferred ? DecodeImage(FPictureData) : FPicture;
}

bool TfrxPictureView::LoadPictureFromFile(const QString &FileName)
{
    QFile F(FileName);
    if (!F.open(QIODevice::ReadOnly)) {
        ClearPicture();
        return false;
    }
    return LoadPictureFromData(F.readAll());
}

// Replaces picture and bytes together. The image is encoded as PNG, which is lossless, so that
// VisitProps has data to write; a null image leaves the bytes empty.
void TfrxPictureView::SetPicture(const QImage &Image)
{
    FDeferred = false;
    FPicture = Image;
    FPictureData.clear();
    if (!Image.isNull()) {
        QBuffer Buf(&FPictureData);
        Buf.open(QIODevice::WriteOnly);
        Image.save(&Buf, "PNG");
    }
}

void TfrxPictureView::ClearPicture()
{
    FDeferred = false;
    FPicture = QImage();
    FPictureData.clear();
}

// A bound field takes precedence over FileLink, which is then not looked at. An empty blob clears
// the picture, so that the one from the preceding record does not remain.
void TfrxPictureView::GetData(TfrxPrepareContext &Ctx)
{
    if (!DataField.isEmpty()) {
        TfrxDataSet *DS = Ctx.FindDataSet(DataSetName);
        if (DS && DS->HasField(DataField)) {
            const QByteArray Data = DS->BlobData(DataField);
            if (Data.isEmpty())
                ClearPicture();
            else if (!LoadPictureDeferred(Data))
                ErrorText = QStringLiteral("The picture of '%1' does not decode").arg(DataField);
        }
        return;
    }
    if (!FileLink.isEmpty()) {
        // Just a link with a bracket is expanded as an expression. If it expands to nothing, the
        // current picture stays.
        const QString File = FileLink.contains(QLatin1Char('[')) ? Ctx.ExpandText(FileLink) : FileLink;
        if (!File.isEmpty() && !LoadPictureFromFile(File))
            ErrorText = QStringLiteral("The picture '%1' cannot be read").arg(File);
    }
}

// One picture pixel becomes one report unit. The size noted by LoadPictureDeferred spares a decode
// here.
void TfrxPictureView::CalcSize()
{
    if (AutoSize && HasPicture()) {
        const QSize S = FDeferred ? FDeferredSize : FPicture.size();
        Width = S.width();
        Height = S.height();
    }
}

// Makes pixels of the key colour fully transparent. Src must not be null, because its bottom left
// pixel serves as the key when none is given. The match is exact and ignores alpha, so slightly
// different shades stay.
QImage PictureWithTransparency(const QImage &Src, TColor Key)
{
    QImage Img = Src.convertToFormat(QImage::Format_ARGB32);
    const QRgb KeyRgb = Key == clNone ? Img.pixel(0, Img.height() - 1) : ColorToQColor(Key).rgb();
    for (int Y = 0; Y < Img.height(); ++Y) {
        auto *Line = reinterpret_cast<QRgb *>(Img.scanLine(Y));
        for (int X = 0; X < Img.width(); ++X)
            if ((Line[X] & 0xFFFFFF) == (KeyRgb & 0xFFFFFF))
                Line[X] = 0;
    }
    return Img;
}

// Moves Rect onto the page without resizing it. On a page 800 wide, a rectangle 100 wide at 750
// moves to 700. One longer than the page starts at 0 and makes Fits false; a side with infinite
// room is left where it is.
QRectF KeepRectOnPage(const QRectF &Rect, const QSizeF &Page, bool *Fits)
{
    constexpr double Eps = 1e-6;
    QRectF R = Rect;
    bool Whole = true;
    auto Keep = [&](double Start, double Length, double Room) {
        if (!std::isfinite(Room))
            return Start;
        if (Length > Room + Eps) {
            Whole = false;
            return 0.0;
        }
        return std::clamp(Start, 0.0, Room - Length);
    };
    R.moveTo(Keep(Rect.left(), Rect.width(), Page.width()), Keep(Rect.top(), Rect.height(), Page.height()));
    if (Fits)
        *Fits = Whole;
    return R;
}

// Where a picture goes within R. Stretched with KeepRatio, a 200 x 100 picture in a 100 x 100 box
// becomes 100 x 50, and Center puts it 25 down. Unstretched it keeps its natural size and may
// reach beyond R, which is why Draw clips.
QRectF PicturePlacement(const QRectF &R, const QSizeF &Natural, bool Stretched, bool KeepRatio, bool Center)
{
    QSizeF S = Natural;
    if (Stretched) {
        S = R.size();
        if (KeepRatio)
            S = Natural.scaled(R.size(), Qt::KeepAspectRatio);
    }
    QPointF At = R.topLeft();
    if (Center)
        At = QPointF(R.left() + (R.width() - S.width()) / 2, R.top() + (R.height() - S.height()) / 2);
    return QRectF(At, S);
}

void TfrxPictureView::Draw(QPainter &P) const
{
    DrawBackground(P);
    // Fetched once and held, since each call may decode the picture again.
    const QImage Img = Picture();
    if (!Img.isNull()) {
        const QRectF R = Bounds();
        const QRectF Target = PicturePlacement(R, QSizeF(Img.width(), Img.height()), Stretched, KeepAspectRatio, Center);
        P.save();
        P.setClipRect(R, Qt::IntersectClip);
        P.setRenderHint(QPainter::SmoothPixmapTransform, HightQuality || Stretched);
        P.drawImage(Target, Transparent ? PictureWithTransparency(Img, TransparentColor) : Img);
        P.restore();
    }
    DrawFrame(P);
}

// ---------------------------------------------------------------- line, shape

void TfrxLineView::VisitProps(TfrxPropVisitor &V)
{
    TfrxView::VisitProps(V);
    V.Bool("Diagonal", Diagonal);
}

// The frame's pen draws the line, but the choice of frame sides plays no part. A zero width gives
// a vertical line, a zero height a horizontal one, and a box with both runs from top left to
// bottom right.
void TfrxLineView::Draw(QPainter &P) const
{
    P.save();
    P.setPen(FramePen(Frame));
    const QRectF R = Bounds();
    if (Diagonal || (Width != 0 && Height != 0))
        P.drawLine(R.topLeft(), R.bottomRight());
    else if (Width == 0)
        P.drawLine(R.topLeft(), QPointF(R.left(), R.bottom()));
    else
        P.drawLine(R.topLeft(), QPointF(R.right(), R.top()));
    P.restore();
}

void TfrxShapeView::VisitProps(TfrxPropVisitor &V)
{
    TfrxView::VisitProps(V);
    V.En("Shape", Shape, ShapeKindInfo(), skRectangle);
    V.Num("Curve", Curve, 2);
}

void TfrxShapeView::Draw(QPainter &P) const
{
    P.save();
    P.setPen(FramePen(Frame));
    if (Color != clNone)
        P.setBrush(ColorToQColor(Color));
    else
        P.setBrush(Qt::NoBrush);
    const QRectF R = Bounds();
    switch (Shape) {
    case skRoundRectangle: {
        // Curve divides the shorter side, so a larger value means tighter corners: 100 x 40 with
        // Curve 2 gives 40 / 4 = 10. The lower bound of 1 avoids dividing by zero or a negative
        // number.
        const double C = std::min(R.width(), R.height()) / std::max(1.0, Curve * 2);
        P.drawRoundedRect(R, C, C);
        break;
    }
    case skEllipse: P.drawEllipse(R); break;
    case skTriangle: {
        const QPointF Pts[3] = {QPointF(R.center().x(), R.top()), R.bottomRight(), R.bottomLeft()};
        P.drawPolygon(Pts, 3);
        break;
    }
    case skDiamond: {
        const QPointF Pts[4] = {QPointF(R.center().x(), R.top()), QPointF(R.right(), R.center().y()),
                                QPointF(R.center().x(), R.bottom()), QPointF(R.left(), R.center().y())};
        P.drawPolygon(Pts, 4);
        break;
    }
    case skDiagonal1: P.drawLine(R.bottomLeft(), R.topRight()); break;
    case skDiagonal2: P.drawLine(R.topLeft(), R.bottomRight()); break;
    default: P.drawRect(R); break;
    }
    P.restore();
}

// ---------------------------------------------------------------- factory

namespace {

// A table inside a function is built on first use, so classes can be registered even during static
// initialisation. Callers must hold FactoryLock.
QHash<QString, TfrxObjectFactory> &Factories()
{
    static QHash<QString, TfrxObjectFactory> F;
    return F;
}

QMutex &FactoryLock()
{
    static QMutex M;
    return M;
}

template <class T>
void Builtin(const char *Name)
{
    // Keys are upper case, matching the lookup, which makes class names case-insensitive.
    Factories().insert(QString::fromLatin1(Name).toUpper(), [] { return std::make_unique<T>(); });
}

// Fills in the built-in classes on the first create or register call. The plain flag suffices
// because both callers already hold FactoryLock.
void RegisterBuiltins()
{
    static bool Done = false;
    if (Done)
        return;
    Done = true;
    Builtin<TfrxDataPage>("TfrxDataPage");
    Builtin<TfrxReportPage>("TfrxReportPage");
    Builtin<TfrxReportTitle>("TfrxReportTitle");
    Builtin<TfrxReportSummary>("TfrxReportSummary");
    Builtin<TfrxPageHeader>("TfrxPageHeader");
    Builtin<TfrxPageFooter>("TfrxPageFooter");
    Builtin<TfrxHeader>("TfrxHeader");
    Builtin<TfrxFooter>("TfrxFooter");
    Builtin<TfrxMasterData>("TfrxMasterData");
    Builtin<TfrxChild>("TfrxChild");
    Builtin<TfrxGroupHeader>("TfrxGroupHeader");
    Builtin<TfrxGroupFooter>("TfrxGroupFooter");
    Builtin<TfrxMemoView>("TfrxMemoView");
    Builtin<TfrxPictureView>("TfrxPictureView");
    Builtin<TfrxLineView>("TfrxLineView");
    Builtin<TfrxShapeView>("TfrxShapeView");
    Builtin<TfrxBarCodeView>("TfrxBarCodeView");
    Builtin<TfrxQRcode>("TfrxQRcode");
}

}  // namespace

// Creates an object by class name; an unknown name gives null, which the caller must check. The
// factory runs with the lock held, so it must not call this function or RegisterReportClass: the
// mutex is not recursive and would deadlock.
std::unique_ptr<TfrxComponent> CreateReportObject(const QString &ClassName)
{
    QMutexLocker Lock(&FactoryLock());
    RegisterBuiltins();
    const auto It = Factories().constFind(ClassName.toUpper());
    if (It == Factories().constEnd())
        return nullptr;
    return (*It)();
}

void RegisterReportClass(const QString &ClassName, TfrxObjectFactory Factory)
{
    QMutexLocker Lock(&FactoryLock());
    // The built-ins go in first so that a class registered under the same name replaces the
    // built-in one. Filled in later, they would overwrite it.
    RegisterBuiltins();
    Factories().insert(ClassName.toUpper(), std::move(Factory));
}
