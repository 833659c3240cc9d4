#pragma once
// A sizing frame for a window without a title bar: a border a few pixels
// wide, drawn around the window, from which the user sizes it with the mouse
// as from a window manager's frame (edges and corners, the cursor showing
// which way). The window manager does the sizing where it can; elsewhere the
// frame sizes the window itself.
#include <QObject>
#include <QPoint>
#include <QRect>

class QMouseEvent;
class QWidget;

class TSizingFrame : public QObject {
public:
    // Width: the border's width in pixels. The frame lives as long as Window.
    TSizingFrame(QWidget *Window, int Width);
    int Width() const { return FWidth; }
    // The edges (Qt::Edges) the point of Window lies on; none inside the border.
    Qt::Edges EdgesAt(const QPoint &At) const;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void Hover(const QPoint &At);
    bool Press(QMouseEvent *Event);
    void Drag(const QPoint &Global);
    void Paint();
    QWidget *FWindow;
    int FWidth;
    Qt::Edges FDragging;
    QPoint FStart;
    QRect FStartGeometry;
};
