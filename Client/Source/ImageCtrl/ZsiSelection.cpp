/*
 * Turns mouse input on a child widget of the picture view into a selection rectangle and paints it
 * over a copy of the view's display image. A press picks a zone number, each move passes the
 * distance from the last point to DragTo, and the release puts the corners back in order. Zone 0
 * draws a new rectangle, 1 to 9 resize or move it, 10 keeps it centred on the mouse and -1 means
 * none. The scroll key state lives in the view, and signals are emitted through the view as well.
 */
#include "Client/Source/ImageCtrl/ZsiSelection.h"

#include "Client/Source/ImageCtrl/ZSImage.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

TzsiSelection::TzsiSelection(TZSImage *View)
    : QWidget(View), FView(View), FX1(KUnset), FY1(KUnset), FX2(KUnset), FY2(KUnset)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Moves must arrive with no button down, both for the cursor over a handle and for a rectangle
    // that follows the mouse.
    setMouseTracking(true);
    setCursor(FDefaultCursor);
    hide();
}

void TzsiSelection::SetActive(bool Active)
{
    if (Active == FActive)
        return;
    FActive = Active;
    if (!Active) {
        hide();
        return;
    }
    setCursor(FDefaultCursor);
    show();
    raise();
}

// Goes through UpdateCursor so that a handle's or a hidden cursor is not replaced while its zone
// is current.
void TzsiSelection::SetSelCursor(const QCursor &Cursor)
{
    FDefaultCursor = Cursor;
    UpdateCursor();
}

bool TzsiSelection::HasSelection() const
{
    return FX1 > KUnset && FY1 > KUnset && FX2 > KUnset && FY2 > KUnset;
}

QRect TzsiSelection::GetSelRect() const
{
    return QRect(QPoint(std::min(FX1, FX2), std::min(FY1, FY2)), QPoint(std::max(FX1, FX2), std::max(FY1, FY2)));
}

// Corners are stored as given, even reversed; GetSelRect orders them for readers, while HitTest
// uses the raw values.
void TzsiSelection::SetSelRect(int X1, int Y1, int X2, int Y2)
{
    FX1 = X1;
    FY1 = Y1;
    FX2 = X2;
    FY2 = Y2;
    update();
    emit FView->SelectionChange(this);
}

void TzsiSelection::ClearSelection()
{
    FX1 = FY1 = FX2 = FY2 = KUnset;
    if (FActive)
        update();
    // Reset before the signal, so a receiver finds neither a selection nor a following state.
    FZone = -1;
    UpdateCursor();
    emit FView->SelectionChange(this);
}

int TzsiSelection::HitTest(int X, int Y) const
{
    // Each zone includes its left and top and excludes its right and bottom.
    const auto In = [X, Y](int L, int T, int R, int B) { return X >= L && X < R && Y >= T && Y < B; };
    // The bands are five pixels wide and the first match wins. With FX1 = 10 and FX2 = 110 the
    // left handles cover x 8 to 12, the edge between 13 to 107 and the right handles 108 to 112.
    // On a tiny rectangle the handles overlap and the top-left corner is preferred.
    if (In(FX1 - 2, FY1 - 2, FX1 + 3, FY1 + 3)) return 1;
    if (In(FX1 + 3, FY1 - 2, FX2 - 2, FY1 + 3)) return 2;
    if (In(FX2 - 2, FY1 - 2, FX2 + 3, FY1 + 3)) return 3;
    if (In(FX2 - 2, FY1 + 3, FX2 + 3, FY2 - 2)) return 4;
    if (In(FX2 - 2, FY2 - 2, FX2 + 3, FY2 + 3)) return 5;
    if (In(FX1 + 3, FY2 - 2, FX2 - 2, FY2 + 3)) return 6;
    if (In(FX1 - 2, FY2 - 2, FX1 + 3, FY2 + 3)) return 7;
    if (In(FX1 - 2, FY1 + 3, FX1 + 3, FY2 - 2)) return 8;
    if (In(FX1 + 3, FY1 + 3, FX2 - 2, FY2 - 2)) return 9;
    return -1;
}

void TzsiSelection::DragTo(int X, int Y, int LastX, int LastY)
{
    const int DX = X - LastX, DY = Y - LastY;
    const int W = FX2 - FX1, H = FY2 - FY1;
    switch (FZone) {
    case 0: FX2 = X; FY2 = Y; break;
    case 1: FX1 += DX; FY1 += DY; break;
    case 2: FY1 += DY; break;
    case 3: FX2 += DX; FY1 += DY; break;
    case 4: FX2 += DX; break;
    case 5: FX2 += DX; FY2 += DY; break;
    case 6: FY2 += DY; break;
    case 7: FX1 += DX; FY2 += DY; break;
    case 8: FX1 += DX; break;
    // FY1 has already moved here, so adding the old height moves the bottom by DY too.
    case 9: FX1 += DX; FY1 += DY; FX2 += DX; FY2 = FY1 + H; break;
    case 10:
        FX1 = X - W / 2;
        FX2 = FX1 + W;
        FY1 = Y - H / 2;
        FY2 = FY1 + H;
        break;
    default: break;
    }
    // Keep the rectangle on the layer; a moved or following one keeps its size.
    const bool Keep = FZone == 9 || FZone == 10;
    const int LW = FView->width(), LH = FView->height(); // the layer covers the view
    // A 400 pixel wide layer and W = 100: a move to 350..450 becomes 299..399, and one to -5..95
    // becomes 0..100. When resizing, only the side that left the layer is pulled back.
    if (FX1 < 0) { FX1 = 0; if (Keep) FX2 = W; }
    if (FX1 >= LW) FX1 = LW - 1;
    if (FY1 < 0) { FY1 = 0; if (Keep) FY2 = H; }
    if (FY1 >= LH) FY1 = LH - 1;
    if (FX2 >= LW) { FX2 = LW - 1; if (Keep) FX1 = LW - W - 1; }
    if (FX2 < 0) FX2 = 0;
    if (FY2 >= LH) { FY2 = LH - 1; if (Keep) FY1 = LH - H - 1; }
    if (FY2 < 0) FY2 = 0;
    emit FView->SelectionChange(this);
}

void TzsiSelection::UpdateCursor()
{
    QCursor C;
    switch (FZone) {
    case 1: case 5: C = QCursor(Qt::SizeFDiagCursor); break;
    case 2: case 6: C = QCursor(Qt::SizeVerCursor); break;
    case 3: case 7: C = QCursor(Qt::SizeBDiagCursor); break;
    case 4: case 8: C = QCursor(Qt::SizeHorCursor); break;
    case 9: C = FMoveCursor; break;
    case 10: C = QCursor(Qt::BlankCursor); break;
    default: C = FDefaultCursor; break;
    }
    // All bitmap cursors report the same shape, so equal shapes do not prove equal cursors and
    // those are set every time.
    if (cursor().shape() != C.shape() || C.shape() == Qt::BitmapCursor)
        setCursor(C);
}

void TzsiSelection::OrderCorners()
{
    if (FX1 > FX2)
        std::swap(FX1, FX2);
    if (FY1 > FY2)
        std::swap(FY1, FY2);
}

bool TzsiSelection::OutlineDotted() const
{
    const QRect R = GetSelRect();
    return R.top() != R.bottom() && R.left() != R.right() && R.right() - R.left() >= 12 && R.bottom() - R.top() >= 12;
}

void TzsiSelection::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    if (FView->Display().isNull())
        P.fillRect(rect(), FView->BkgColor());
    else
        P.drawImage(0, 0, FView->Display());
    if (!HasSelection())
        return;
    // Grey in XOR mode stays visible on light and dark pictures alike.
    P.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPen Pen(QColor(128, 128, 128), 0, OutlineDotted() ? Qt::DotLine : Qt::SolidLine);
    P.setPen(Pen);
    const QRect R = GetSelRect();
    // drawRect's outline reaches one pixel beyond the given width, hence the minus one: 10..20 has
    // width 11, is passed as 10 and ends on pixel 20.
    if (R.top() == R.bottom() || R.left() == R.right())
        P.drawLine(R.topLeft(), R.bottomRight());
    else
        P.drawRect(QRect(R.left(), R.top(), R.width() - 1, R.height() - 1));
}

void TzsiSelection::mousePressEvent(QMouseEvent *E)
{
    if (FView->Display().isNull())
        return;
    const QPoint P = E->position().toPoint();
    if (E->button() == Qt::RightButton) {
        const bool Alt = E->modifiers() & Qt::AltModifier;
        if (FPopup && !Alt)
            FPopup->popup(E->globalPosition().toPoint());
        else if (Alt)
            ClearSelection();
        return;
    }
    if (E->button() != Qt::LeftButton)
        return;
    if (FView->ScrollKeyDown()) {
        FView->SetDragAnchor(P);
        FScrolling = true;
        return;
    }
    // A following rectangle keeps zone 10 through the click; otherwise the press decides what the
    // drag will change.
    if (HasSelection() && FZone != 10)
        FZone = HitTest(P.x(), P.y());
    if (FMode == smResizable && FZone == -1 && HasSelection())
        ClearSelection();
    // Only the anchor is noted here. The corners stay unset until the first move, so a plain click
    // creates no selection.
    if (!HasSelection()) {
        FLast = P;
        FZone = 0;
    }
    UpdateCursor();
    emit FView->SelectionMouseDown(E->button(), E->modifiers(), P.x(), P.y());
}

void TzsiSelection::mouseMoveEvent(QMouseEvent *E)
{
    if (FView->Display().isNull())
        return;
    const QPoint P = E->position().toPoint();
    // FScrolling keeps the drag scrolling after the key is let go, until the mouse button is
    // released.
    if (E->buttons() & Qt::LeftButton && (FScrolling || FView->ScrollKeyDown())) {
        FView->DragScroll(P.x(), P.y());
        return;
    }
    if ((E->buttons() == Qt::LeftButton && FZone >= 0) || (FMode == smMagnetic && HasSelection())) {
        // Zone 0 is exempt so the first rectangle can be drawn to size before it starts to follow.
        if (FMode == smMagnetic && FZone != 0)
            FZone = 10;
        UpdateCursor();
        if (FX1 <= KUnset)
            FX1 = FLast.x();
        if (FY1 <= KUnset)
            FY1 = FLast.y();
        DragTo(P.x(), P.y(), FLast.x(), FLast.y());
        update();
    } else if (HasSelection()) {
        FZone = HitTest(P.x(), P.y());
        UpdateCursor();
    }
    // Also updated while hovering, because a press on an existing rectangle does not set it and
    // the first drag step measures from here.
    FLast = P;
    emit FView->SelectionMouseMove(E->buttons(), E->modifiers(), P.x(), P.y());
}

void TzsiSelection::mouseReleaseEvent(QMouseEvent *E)
{
    FScrolling = false;
    if (HasSelection()) {
        // A side dragged past its opposite leaves the corners reversed, and HitTest would then
        // miss the edges and the inside.
        OrderCorners();
        if (FMode == smMagnetic && FZone == 0) {
            // Zone 10 centres the rectangle on the mouse, so the pointer goes to the centre first
            // to keep the new rectangle from jumping.
            QCursor::setPos(mapToGlobal(GetSelRect().center()));
            FZone = 10;
            UpdateCursor();
        }
        update();
    }
    const QPoint P = E->position().toPoint();
    emit FView->SelectionMouseUp(E->button(), E->modifiers(), P.x(), P.y());
}

void TzsiSelection::keyPressEvent(QKeyEvent *E)
{
    if (E->key() == FView->KeyToScroll()) {
        FView->SetScrollKeyDown(true);
        return;
    }
    QWidget::keyPressEvent(E);
}

void TzsiSelection::keyReleaseEvent(QKeyEvent *E)
{
    // A held key can send repeated releases; only the real one ends scrolling.
    if (E->key() == FView->KeyToScroll() && !E->isAutoRepeat()) {
        FView->SetScrollKeyDown(false);
        return;
    }
    QWidget::keyReleaseEvent(E);
}
