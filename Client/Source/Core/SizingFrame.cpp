/*
 * Watches one window's events through an event filter and turns its outer border into a sizing
 * frame. Mouse moves without a drag set the cursor, and a left press on the border starts a
 * resize. That resize goes to the window system first; if it declines, the press position and
 * geometry are kept and later moves are applied to them until the left button is released. Paint
 * events draw the border.
 */
#include "Client/Source/Core/SizingFrame.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <QWindow>
#include <algorithm>

TSizingFrame::TSizingFrame(QWidget *Window, int Width) : QObject(Window), FWindow(Window), FWidth(Width)
{
    // The cursor follows the mouse over the border without a button held.
    Window->setMouseTracking(true);
    Window->installEventFilter(this);
}

Qt::Edges TSizingFrame::EdgesAt(const QPoint &At) const
{
    // Corners take a little more than the border, as a frame's do.
    const int Corner = FWidth * 3;
    const QRect R = FWindow->rect();
    if (!R.contains(At))
        return {};
    // The first test uses the border width alone, so a point inside the border is never an edge.
    // The longer corner reach then only adds a second edge to a border point. With a width of 4
    // the reach is 12: in a 300 by 200 window (8, 2) gives top and left, (20, 2) gives top, (8, 8)
    // gives none.
    Qt::Edges E;
    const bool NearLeft = At.x() < FWidth, NearRight = At.x() >= R.width() - FWidth;
    const bool NearTop = At.y() < FWidth, NearBottom = At.y() >= R.height() - FWidth;
    if (!NearLeft && !NearRight && !NearTop && !NearBottom)
        return {};
    if (NearLeft || ((NearTop || NearBottom) && At.x() < Corner))
        E |= Qt::LeftEdge;
    if (NearRight || ((NearTop || NearBottom) && At.x() >= R.width() - Corner))
        E |= Qt::RightEdge;
    if (NearTop || ((NearLeft || NearRight) && At.y() < Corner))
        E |= Qt::TopEdge;
    if (NearBottom || ((NearLeft || NearRight) && At.y() >= R.height() - Corner))
        E |= Qt::BottomEdge;
    return E;
}

static Qt::CursorShape CursorFor(Qt::Edges E)
{
    if (E == (Qt::LeftEdge | Qt::TopEdge) || E == (Qt::RightEdge | Qt::BottomEdge))
        return Qt::SizeFDiagCursor;
    if (E == (Qt::RightEdge | Qt::TopEdge) || E == (Qt::LeftEdge | Qt::BottomEdge))
        return Qt::SizeBDiagCursor;
    if (E & (Qt::LeftEdge | Qt::RightEdge))
        return Qt::SizeHorCursor;
    return Qt::SizeVerCursor;
}

void TSizingFrame::Hover(const QPoint &At)
{
    const Qt::Edges E = EdgesAt(At);
    if (E)
        FWindow->setCursor(CursorFor(E));
    else
        FWindow->unsetCursor();
}

bool TSizingFrame::Press(QMouseEvent *Event)
{
    const Qt::Edges E = Event->button() == Qt::LeftButton ? EdgesAt(Event->position().toPoint()) : Qt::Edges();
    if (!E)
        return false;
    // The window manager sizes it where it can, with its own feedback.
    if (QWindow *W = FWindow->windowHandle(); W && W->startSystemResize(E))
        return true;
    // Reached only when the system did not take over the resize, so a set FDragging means that
    // this class does the sizing and must consume the moves.
    FDragging = E;
    FStart = Event->globalPosition().toPoint();
    FStartGeometry = FWindow->geometry();
    return true;
}

void TSizingFrame::Drag(const QPoint &Global)
{
    const QPoint D = Global - FStart;
    const QSize Min = FWindow->minimumSize(), Max = FWindow->maximumSize();
    // Each move starts again from the geometry at the press, so limits and steps do not add up
    // over a drag. The left and top edges move while the opposite edge stays. QRect's right() is
    // left + width - 1, hence the + 1: left 100 and width 300 give right 399, and with a minimum
    // width of 200 left stops at 400 - 200 = 200.
    QRect G = FStartGeometry;
    if (FDragging & Qt::LeftEdge)
        G.setLeft(std::clamp(G.left() + D.x(), G.right() + 1 - Max.width(), G.right() + 1 - Min.width()));
    if (FDragging & Qt::RightEdge)
        G.setWidth(std::clamp(G.width() + D.x(), Min.width(), Max.width()));
    if (FDragging & Qt::TopEdge)
        G.setTop(std::clamp(G.top() + D.y(), G.bottom() + 1 - Max.height(), G.bottom() + 1 - Min.height()));
    if (FDragging & Qt::BottomEdge)
        G.setHeight(std::clamp(G.height() + D.y(), Min.height(), Max.height()));
    FWindow->setGeometry(G);
}

void TSizingFrame::Paint()
{
    QPainter P(FWindow);
    const QRect R = FWindow->rect();
    const QColor Dark = FWindow->palette().color(QPalette::Dark);
    // Only the border: the window's own background stays inside it.
    QPainterPath Ring;
    // The inner rectangle lies within the outer one, so odd-even filling counts it twice and
    // leaves it out.
    Ring.setFillRule(Qt::OddEvenFill);
    Ring.addRect(R);
    Ring.addRect(R.adjusted(FWidth, FWidth, -FWidth, -FWidth));
    P.fillPath(Ring, FWindow->palette().color(QPalette::Button));
    P.setPen(Dark);
    P.drawRect(R.adjusted(0, 0, -1, -1));
    P.drawRect(R.adjusted(FWidth - 1, FWidth - 1, -FWidth, -FWidth));
}

bool TSizingFrame::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched != FWindow)
        return false;
    switch (Event->type()) {
    case QEvent::MouseMove: {
        auto *M = static_cast<QMouseEvent *>(Event);
        if (FDragging) {
            Drag(M->globalPosition().toPoint());
            return true;
        }
        Hover(M->position().toPoint());
        break;
    }
    case QEvent::MouseButtonPress:
        if (Press(static_cast<QMouseEvent *>(Event)))
            return true;
        break;
    case QEvent::MouseButtonRelease:
        if (FDragging && static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton) {
            FDragging = {};
            return true;
        }
        break;
    case QEvent::Leave:
        if (!FDragging)
            FWindow->unsetCursor();
        break;
    case QEvent::Paint:
        // The filter runs before the window's own paint handler, and the false returned below lets
        // that handler run afterwards.
        Paint();
        break;
    default:
        break;
    }
    return false;
}
