#pragma once
// TfrxDesignCanvas: one report page as the designer shows it: the paper, its
// margins, the bands as labelled strips and every object drawn by the same
// code that prints it (memos show their text or their field). A click selects
// the topmost object under the mouse (a band where no object is); dragging
// moves it, dragging one of the selection's eight handles resizes it. A drag
// is one undo step.
#include "Platform/Report/Designer/DesignDocument.h"

#include <QWidget>

class TfrxComponent;
class TfrxReportPage;

// What a band strip on the canvas is captioned with: the band's kind, in the
// interface's language.
QString BandCaption(const TfrxComponent *Band);

class TfrxDesignCanvas : public QWidget {
    Q_OBJECT
public:
    TfrxDesignCanvas(TfrxDesignDocument &Document, QWidget *Parent = nullptr);

    void SetPage(TfrxReportPage *Page);
    TfrxReportPage *Page() const { return FPage; }
    double Zoom() const { return FZoom; }
    void SetZoom(double Zoom);
    TfrxComponent *Selected() const { return FSelected; }
    void Select(TfrxComponent *Object);

    // Widget position of a point of the page (report units) and back.
    QPointF ToWidget(const QPointF &PagePoint) const;
    QPointF ToPage(const QPointF &WidgetPoint) const;
    // The topmost object at a page point; a band when no object is there.
    TfrxComponent *ObjectAtPoint(const QPointF &PagePoint) const;
    // The selection's handles in widget coordinates: 0 top-left, 1 top,
    // 2 top-right, 3 right, 4 bottom-right, 5 bottom, 6 bottom-left, 7 left.
    QRectF HandleRect(int Index) const;

    QSize sizeHint() const override;

signals:
    void SelectionChanged(TfrxComponent *Object);
    // An object moved or changed size (the step is over).
    void Changed();

protected:
    void paintEvent(QPaintEvent *E) override;
    void mousePressEvent(QMouseEvent *E) override;
    void mouseMoveEvent(QMouseEvent *E) override;
    void mouseReleaseEvent(QMouseEvent *E) override;

private:
    QRectF ContentRect() const;  // page units: the paper and whatever reaches past it
    QPointF Origin() const;      // the page point at the content's top-left corner
    void DrawObject(QPainter &P, const TfrxComponent *Object) const;
    void UpdateSize();

    TfrxDesignDocument &FDoc;
    TfrxReportPage *FPage = nullptr;
    TfrxComponent *FSelected = nullptr;
    double FZoom = 1;
    // The drag under way: which handle (-1 moves, -2 none), where it began
    // and the object's bounds then.
    int FDrag = -2;
    QPointF FDragFrom;
    QRectF FDragBounds;
    QPointF FDragOrigin;
};
