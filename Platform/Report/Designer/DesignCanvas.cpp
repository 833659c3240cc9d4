/*
 * Shows one report page for editing and turns mouse input into selecting, moving and resizing its
 * objects. Painting and hit testing share one drawing order, so a click finds what is seen on top.
 * Objects are kept in page units, and ToWidget and ToPage convert to and from widget pixels using
 * the zoom and an origin that is frozen during a drag. A press opens a step in the document, moves
 * change the object's bounds directly, and the release closes the step and reports a change if
 * there was one.
 */
#include "Platform/Report/Designer/DesignCanvas.h"

#include "Platform/Report/Report.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {

constexpr double Gap = 16;        // widget pixels around the content
constexpr double HandleSize = 7;  // widget pixels

// Every view of the page in drawing order: objects on the page, then each
// band's objects.
void Views(const TfrxComponent *Parent, std::vector<const TfrxComponent *> &Out)
{
    // A parent goes in before its children, so later entries lie on top. Bands themselves are
    // never added; callers that need them take them from the page's Bands().
    for (const auto &C : Parent->Objects()) {
        if (dynamic_cast<const TfrxBand *>(C.get()))
            continue;
        Out.push_back(C.get());
        Views(C.get(), Out);
    }
    for (const auto &C : Parent->Objects())
        if (dynamic_cast<const TfrxBand *>(C.get()))
            Views(C.get(), Out);
}

} // namespace

QString BandCaption(const TfrxComponent *Band)
{
    static const struct {
        const char *Class, *English, *Arabic;
    } Kinds[] = {{"TfrxReportTitle", "Report title", "عنوان التقرير"},
                 {"TfrxReportSummary", "Report summary", "ملخص التقرير"},
                 {"TfrxPageHeader", "Page header", "رأس الصفحة"},
                 {"TfrxPageFooter", "Page footer", "تذييل الصفحة"},
                 {"TfrxHeader", "Header", "رأس"},
                 {"TfrxFooter", "Footer", "تذييل"},
                 {"TfrxGroupHeader", "Group header", "رأس المجموعة"},
                 {"TfrxGroupFooter", "Group footer", "تذييل المجموعة"},
                 {"TfrxChild", "Child band", "شريط تابع"},
                 {"TfrxMasterData", "Master data", "البيانات الرئيسية"}};
    // The language follows the application's layout direction, and a class not in the table gets
    // the general word for a band.
    const bool Arabic = QApplication::layoutDirection() == Qt::RightToLeft;
    for (const auto &K : Kinds)
        if (Band->ClassName() == QLatin1String(K.Class))
            return Arabic ? QString::fromUtf8(K.Arabic) : QString::fromUtf8(K.English);
    return Arabic ? QStringLiteral("شريط") : QStringLiteral("Band");
}

TfrxDesignCanvas::TfrxDesignCanvas(TfrxDesignDocument &Document, QWidget *Parent) : QWidget(Parent), FDoc(Document)
{
    setObjectName(QStringLiteral("DesignCanvas"));
    // Without tracking, move events come only while a button is held, and the cursor could not
    // change over the handles.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt fills the widget with the Window colour set below, so paintEvent has only the page
    // content to draw.
    setAutoFillBackground(true);
    QPalette Pal = palette();
    Pal.setColor(QPalette::Window, QColor(0xB8, 0xBE, 0xC6));
    setPalette(Pal);
}

void TfrxDesignCanvas::SetPage(TfrxReportPage *Page)
{
    FPage = Page;
    // The old selection belongs to the previous page. It is dropped here without emitting
    // SelectionChanged, unlike in Select.
    FSelected = nullptr;
    // FDrag is -2 when no drag goes on, -1 while an object moves, and 0 to 7 for the handle being
    // pulled.
    FDrag = -2;
    UpdateSize();
    update();
}

void TfrxDesignCanvas::SetZoom(double Zoom)
{
    FZoom = std::clamp(Zoom, 0.25, 8.0);
    UpdateSize();
    update();
}

void TfrxDesignCanvas::Select(TfrxComponent *Object)
{
    // An object of another page counts as no selection, since its rectangle would mean nothing on
    // this one.
    if (Object && TfrxDesignDocument::PageOf(Object) != FPage)
        Object = nullptr;
    // Selecting the same object again emits nothing, so a listener may call Select back without
    // starting a loop.
    if (Object == FSelected)
        return;
    FSelected = Object;
    update();
    emit SelectionChanged(Object);
}

QRectF TfrxDesignCanvas::ContentRect() const
{
    if (!FPage)
        return {};
    // Takes in the paper, the bands and all objects, so that things lying past the paper's edge
    // still get room and can be reached.
    QRectF R = TfrxDesignDocument::PageRect(FPage);
    for (const TfrxBand *B : FPage->Bands())
        R = R.united(TfrxDesignDocument::PageRect(B));
    std::vector<const TfrxComponent *> All;
    Views(FPage, All);
    for (const TfrxComponent *V : All)
        R = R.united(TfrxDesignDocument::PageRect(V));
    return R;
}

QPointF TfrxDesignCanvas::Origin() const
{
    // While a drag goes on the view stays put, even when the object reaches
    // past the paper.
    return FDrag != -2 ? FDragOrigin : ContentRect().topLeft();
}

// At zoom 2 with the origin at (-10, 0), the page point (40, 30) lands at (50 * 2 + 16, 30 * 2 +
// 16) = (116, 76). ToPage undoes this, and paintEvent sets up the same mapping, so the three must
// change together.
QPointF TfrxDesignCanvas::ToWidget(const QPointF &P) const { return (P - Origin()) * FZoom + QPointF(Gap, Gap); }

QPointF TfrxDesignCanvas::ToPage(const QPointF &W) const { return (W - QPointF(Gap, Gap)) / FZoom + Origin(); }

QSize TfrxDesignCanvas::sizeHint() const
{
    const QRectF R = ContentRect();
    // Rounded up so that the last partial pixel is not cut off.
    return QSize(int(std::ceil(R.width() * FZoom + 2 * Gap)), int(std::ceil(R.height() * FZoom + 2 * Gap)));
}

void TfrxDesignCanvas::UpdateSize() { resize(sizeHint()); }

TfrxComponent *TfrxDesignCanvas::ObjectAtPoint(const QPointF &P) const
{
    if (!FPage)
        return nullptr;
    std::vector<const TfrxComponent *> All;
    Views(FPage, All);
    // Searched from the end, so the topmost object wins and a child is found before its parent.
    for (auto It = All.rbegin(); It != All.rend(); ++It)
        if (TfrxDesignDocument::PageRect(*It).contains(P))
            return const_cast<TfrxComponent *>(*It);
    // Bands come last, as objects are painted over them: a band is hit only where no object lies.
    const std::vector<TfrxBand *> Bands = FPage->Bands();
    for (auto It = Bands.rbegin(); It != Bands.rend(); ++It)
        if (TfrxDesignDocument::PageRect(*It).contains(P))
            return *It;
    return nullptr;
}

QRectF TfrxDesignCanvas::HandleRect(int I) const
{
    if (!FSelected)
        return {};
    const QRectF R(ToWidget(TfrxDesignDocument::PageRect(FSelected).topLeft()),
                   ToWidget(TfrxDesignDocument::PageRect(FSelected).bottomRight()));
    // Handles run clockwise from the top left: 0 top left, 1 top, 2 top right, 3 right, 4 bottom
    // right, 5 bottom, 6 bottom left, 7 left. The mouse handlers and the cursor table depend on
    // this numbering.
    const double Xs[] = {R.left(), R.center().x(), R.right(), R.right(), R.right(), R.center().x(), R.left(), R.left()};
    const double Ys[] = {R.top(), R.top(), R.top(), R.center().y(), R.bottom(), R.bottom(), R.bottom(), R.center().y()};
    // The size is in widget pixels, so handles stay equally easy to grab at any zoom.
    return QRectF(Xs[I] - HandleSize / 2, Ys[I] - HandleSize / 2, HandleSize, HandleSize);
}

void TfrxDesignCanvas::DrawObject(QPainter &P, const TfrxComponent *Object) const
{
    auto *View = dynamic_cast<const TfrxView *>(Object);
    const QRectF R = TfrxDesignDocument::PageRect(Object);
    if (!View) {
        // Objects of classes the engine does not know: kept, never printed.
        P.setPen(QPen(Qt::darkGray, 0, Qt::DashLine));
        P.setBrush(Qt::NoBrush);
        P.drawRect(R);
        return;
    }
    // A copy is drawn because its bounds are changed to page coordinates and a memo's print text
    // is filled in; the document's own object stays untouched.
    std::unique_ptr<TfrxView> Copy(static_cast<TfrxView *>(View->Clone().release()));
    Copy->SetBounds(R.left(), R.top(), R.width(), R.height());
    if (auto *M = dynamic_cast<TfrxMemoView *>(Copy.get())) {
        M->PrintText = M->Text;
        // A memo without text shows its field instead, in the form [Set."Field"].
        if (M->PrintText.isEmpty() && !M->DataField.isEmpty())
            M->PrintText = QStringLiteral("[%1.\"%2\"]").arg(M->DataSetName, M->DataField);
    }
    P.save();
    Copy->Draw(P);
    P.restore();
    // What has no frame of its own shows its outline, dotted, and an empty
    // picture (filled while printing) names what fills it.
    auto *Pic = dynamic_cast<const TfrxPictureView *>(View);
    if (!View->Frame.Typ || (Pic && !Pic->HasPicture())) {
        P.save();
        // A pen of width 0 stays one pixel wide whatever the zoom.
        P.setPen(QPen(QColor(0x80, 0x80, 0x80), 0, Qt::DotLine));
        P.setBrush(Qt::NoBrush);
        P.drawRect(R);
        if (Pic && !Pic->HasPicture()) {
            QFont F = P.font();
            F.setPixelSize(9);
            P.setFont(F);
            P.drawText(R.adjusted(2, 1, -2, -1), Qt::AlignCenter | Qt::TextWordWrap,
                       View->Description.isEmpty() ? View->DataField : View->Description);
        }
        P.restore();
    }
}

void TfrxDesignCanvas::paintEvent(QPaintEvent *)
{
    if (!FPage)
        return;
    QPainter P(this);
    // Report pages are laid out left to right in either language; memos
    // that read right to left say so themselves.
    P.setLayoutDirection(Qt::LeftToRight);
    P.setRenderHint(QPainter::Antialiasing, false);
    P.translate(Gap, Gap);
    P.scale(FZoom, FZoom);
    // Qt applies the last transform to a point first, so the origin is subtracted, then the zoom
    // applied, then the gap added, as in ToWidget.
    P.translate(-Origin());
    // The paper and its printable area.
    const QRectF Paper = TfrxDesignDocument::PageRect(FPage);
    P.fillRect(Paper, FPage->Color == clNone ? QColor(Qt::white) : ColorToQColor(FPage->Color));
    P.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 0, Qt::DotLine));
    P.drawRect(FPage->PrintableRect());
    // Bands as strips with their names.
    QFont Small = font();
    Small.setPixelSize(9);
    for (const TfrxBand *B : FPage->Bands()) {
        const QRectF R = TfrxDesignDocument::PageRect(B);
        P.fillRect(R, QColor(0xF3, 0xF5, 0xF8));
        P.setPen(QPen(QColor(0x9A, 0xA8, 0xB8), 0));
        P.drawRect(R);
        P.setFont(Small);
        P.setPen(QColor(0x60, 0x70, 0x80));
        P.drawText(R.adjusted(2, 1, -2, 0), Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop, BandCaption(B));
    }
    // Objects are drawn after all the bands, so that no band's fill covers them.
    std::vector<const TfrxComponent *> All;
    Views(FPage, All);
    for (const TfrxComponent *V : All)
        DrawObject(P, V);
    // The selection marks are in widget pixels, so they are drawn without the page transform and
    // lie on top of everything.
    P.resetTransform();
    if (FSelected) {
        const QRectF R(ToWidget(TfrxDesignDocument::PageRect(FSelected).topLeft()),
                       ToWidget(TfrxDesignDocument::PageRect(FSelected).bottomRight()));
        P.setPen(QPen(QColor(0x1E, 0x64, 0xC8), 1, Qt::DashLine));
        P.setBrush(Qt::NoBrush);
        P.drawRect(R);
        P.setPen(QColor(0x1E, 0x64, 0xC8));
        // Filled handles mean the object can be resized, white ones that it cannot.
        P.setBrush(TfrxDesignDocument::CanSize(FSelected) ? QColor(0x1E, 0x64, 0xC8) : QColor(Qt::white));
        for (int I = 0; I < 8; ++I)
            P.drawRect(HandleRect(I));
    }
}

void TfrxDesignCanvas::mousePressEvent(QMouseEvent *E)
{
    setFocus(Qt::MouseFocusReason);
    if (E->button() != Qt::LeftButton || !FPage)
        return;
    FDrag = -2;
    int Drag = -2;
    // Handles are tried before objects, so a handle can be grabbed even where another object lies
    // under it. Two extra pixels on each side widen the target from 7 to 11.
    if (FSelected && TfrxDesignDocument::CanSize(FSelected))
        for (int I = 0; I < 8; ++I)
            if (HandleRect(I).adjusted(-2, -2, 2, 2).contains(E->position()))
                Drag = I;
    if (Drag == -2) {
        // A press away from the handles selects what is under it, or clears the selection on empty
        // ground, and can start a move at once.
        Select(ObjectAtPoint(ToPage(E->position())));
        if (FSelected && TfrxDesignDocument::CanMove(FSelected))
            Drag = -1;
    }
    if (Drag == -2)
        return;
    FDragFrom = E->position();
    FDragBounds = FSelected->Bounds();
    // Keeps the origin of this moment for the whole drag; otherwise pulling an object past the
    // paper would shift the page under the pointer.
    FDragOrigin = ContentRect().topLeft();
    FDrag = Drag;
    // Each step opened here is closed by EndStep on release.
    FDoc.BeginStep();
}

void TfrxDesignCanvas::mouseMoveEvent(QMouseEvent *E)
{
    // With no drag going on, the move only sets the cursor, and Over stays -1 away from the
    // handles.
    if (FDrag == -2 || !FSelected) {
        int Over = -1;
        if (FSelected && TfrxDesignDocument::CanSize(FSelected))
            for (int I = 0; I < 8; ++I)
                if (HandleRect(I).adjusted(-2, -2, 2, 2).contains(E->position()))
                    Over = I;
        static const Qt::CursorShape Shapes[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                                 Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                                 Qt::SizeBDiagCursor, Qt::SizeHorCursor};
        setCursor(Over >= 0 ? Shapes[Over] : Qt::ArrowCursor);
        return;
    }
    // The distance is measured from the press and applied to the bounds of that moment, so
    // rounding to whole units does not add up over many moves. At zoom 2, 15 pixels are 7.5 units
    // and round to 8.
    const QPointF D = (E->position() - FDragFrom) / FZoom;
    const double Dx = std::round(D.x()), Dy = std::round(D.y());
    const bool Band = dynamic_cast<TfrxBand *>(FSelected) != nullptr;
    QRectF B = FDragBounds;
    if (FDrag == -1) {
        // Bands keep their place across the page; they move down and up.
        B.translate(Band ? 0 : Dx, Dy);
    } else {
        const int H = FDrag;
        // The pulled edge stops one unit short of the opposite one, so the size cannot reach zero
        // or flip. With left 10, right 30 and Dx 25, the left edge becomes min(35, 29) = 29.
        if (!Band && (H == 0 || H == 6 || H == 7))
            B.setLeft(std::min(B.left() + Dx, B.right() - 1));
        if (!Band && (H == 2 || H == 3 || H == 4))
            B.setRight(std::max(B.right() + Dx, B.left() + 1));
        // Vertical edges apply to bands too, so a band changes only in height, even from a corner
        // handle.
        if (H == 0 || H == 1 || H == 2)
            B.setTop(std::min(B.top() + Dy, B.bottom() - 1));
        if (H == 4 || H == 5 || H == 6)
            B.setBottom(std::max(B.bottom() + Dy, B.top() + 1));
    }
    FSelected->SetBounds(B.left(), B.top(), B.width(), B.height());
    UpdateSize();
    update();
}

void TfrxDesignCanvas::mouseReleaseEvent(QMouseEvent *E)
{
    if (E->button() != Qt::LeftButton || FDrag == -2)
        return;
    // Ending the drag releases the frozen origin, and the next paint follows the content again.
    FDrag = -2;
    UpdateSize();
    update();
    // EndStep decides whether there was a change, so a click that merely selects need not emit
    // Changed.
    if (FDoc.EndStep())
        emit Changed();
}
