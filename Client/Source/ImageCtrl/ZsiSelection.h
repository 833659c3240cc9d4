#pragma once
// The rubber-band layer over the picture view: the user draws a rectangle,
// resizes it by its corners and edges, moves it, or (magnetic mode) lets it
// follow the mouse as a brush. Coordinates are the view's.
#include <QCursor>
#include <QPointer>
#include <QWidget>

#include <QMenu>
class TZSImage;

enum TzsiSelectionMode { smResizable, smMagnetic };

class TzsiSelection : public QWidget {
    Q_OBJECT
public:
    explicit TzsiSelection(TZSImage *View);

    bool Active() const { return FActive; }
    void SetActive(bool Active);
    void SetSelCursor(const QCursor &Cursor);
    TzsiSelectionMode Mode() const { return FMode; }
    void SetMode(TzsiSelectionMode Mode) { FMode = Mode; }
    void SetPopupMenu(QMenu *Menu) { FPopup = Menu; }

    bool HasSelection() const;
    // A selection exists and it follows the mouse.
    bool IsFollowing() const { return HasSelection() && FZone > 8; }
    QRect GetSelRect() const; // ordered, right and bottom inclusive
    void SetSelRect(int X1, int Y1, int X2, int Y2); // as the user left it
    void ClearSelection();
    // The zone of a point: 1..8 corners and edges clockwise from the top-left
    // corner, 9 inside, -1 outside.
    int HitTest(int X, int Y) const;
    void DragTo(int X, int Y, int LastX, int LastY);
    int Zone() const { return FZone; }
    // True when the outline is drawn dotted (large rectangles).
    bool OutlineDotted() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *E) override;
    void mouseMoveEvent(QMouseEvent *E) override;
    void mouseReleaseEvent(QMouseEvent *E) override;
    void keyPressEvent(QKeyEvent *E) override;
    void keyReleaseEvent(QKeyEvent *E) override;

private:
    void UpdateCursor();
    void OrderCorners();

    TZSImage *FView;
    bool FActive = false;
    int FX1, FY1, FX2, FY2;
    TzsiSelectionMode FMode = smResizable;
    QCursor FDefaultCursor{Qt::CrossCursor};
    QCursor FMoveCursor{Qt::PointingHandCursor};
    int FZone = -1;
    QPoint FLast;
    bool FScrolling = false; // a drag with the scroll key held
    QPointer<QMenu> FPopup;
};
