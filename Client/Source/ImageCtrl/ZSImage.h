#pragma once
// The program's picture viewer: one picture fitted to the control or at a
// zoom, drag-scrolled with a key held, a 1:1 magnifier while the left button
// is down, a selection layer on top and a list of picture files to step
// through with the next one loaded in the background.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

class TzsiSelection;
class TzsiSlideShow;

// Coordinates not set yet; a centre of (KUnset, KUnset) means the picture's
// centre.
constexpr int KUnset = -65000;

// Nearest whole number, halves to the even neighbour (the rounding all the
// view's geometry uses).
int RoundEven(double Value);

// Loads a picture file into Bitmap (32 bits). ".jpg", ".jpeg" and ".jpe" must
// hold JPEG data and ".gif" GIF data; other known extensions must hold what
// they name, and an unknown extension is decoded by content. When the file
// cannot be read or decoded Bitmap becomes the 300 x 300 error picture that
// names the file, and the result is false (ErrorText, when given, says why).
bool LoadImageFileToBitmap(const QString &FileName, QImage &Bitmap, QString *ErrorText = nullptr);

class TZSImage : public QWidget {
    Q_OBJECT
public:
    explicit TZSImage(QWidget *Parent = nullptr);
    ~TZSImage() override;

    // The picture becomes a copy of Bitmap, rendered around its centre.
    void SetBitmap(const QImage &Bitmap, bool Repaint);
    void ShowBitmap(const QImage &Bitmap);
    void Rerender();
    void CenterOn(QPoint PicturePoint);
    void RefreshSelection();
    double ViewScale() const;
    // Stretches PictureRect of the picture into ViewRect of the display
    // (both right and bottom exclusive), e.g. after painting on the picture.
    void RedrawPart(const QRect &PictureRect, const QRect &ViewRect);
    // The selection in picture pixels (right and bottom inclusive) and the
    // part of it that lies on the picture, in view pixels.
    bool SelectionToPicture(QRect &PictureRect, QRect &ViewRect) const;
    // Crops the picture to the selection; saves it as BMP when FileName is set.
    void CropToSelection(const QString &FileName);
    void DragScroll(int X, int Y);
    void Magnify(int X, int Y);

    const QImage &Picture() const { return FPicture; }
    QImage &PictureRef() { return FPicture; }
    const QImage &Display() const { return FDisplay; }
    QRect OrigBitmapRect() const { return FOrigRect; }     // right/bottom inclusive
    QRect CanvasBitmapRect() const { return FCanvasRect; } // right/bottom inclusive

    QColor BkgColor() const { return FBkgColor; }
    void SetBkgColor(const QColor &C) { FBkgColor = C; }
    QColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(const QColor &C) { FBorderColor = C; }
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int W) { FBorderWidth = qBound(0, W, 65535); }
    int Margin() const { return FMargin; }
    void SetMargin(int M) { FMargin = qBound(0, M, 65535); }
    double StretchFactor() const { return FStretchFactor; }
    void SetStretchFactor(double F);
    bool MagnifierActivated() const { return FMagnifierActivated; }
    void SetMagnifierActivated(bool On);
    double MagnifierFactor() const { return FMagnifierFactor; }
    void SetMagnifierFactor(double F) { FMagnifierFactor = F; }
    void SetMagnifierCursor(const QCursor &C) { FMagnifierCursor = C; }
    void SetDefaultCursor(const QCursor &C) { FDefaultCursor = C; }
    int KeyToScroll() const { return FKeyToScroll; }
    void SetKeyToScroll(int Key) { FKeyToScroll = Key; }
    // Whether the scroll key is held; the view and its layer keep it.
    bool ScrollKeyDown() const { return FScrollKeyDown; }
    void SetScrollKeyDown(bool Down) { FScrollKeyDown = Down; }
    void SetDragAnchor(QPoint P) { FDragAnchor = P; }

    TzsiSlideShow *SlideShow() const { return FSlideShow; }
    TzsiSelection *Selection() const { return FSelection; }

signals:
    void SelectionMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void SelectionMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void SelectionMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y);
    void SelectionChange(QObject *Sender);
    // The picture changed (a new one, a crop): the navigator rebuilds.
    void PictureChanged();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *E) override;
    void mouseMoveEvent(QMouseEvent *E) override;
    void mouseReleaseEvent(QMouseEvent *E) override;
    void keyPressEvent(QKeyEvent *E) override;
    void keyReleaseEvent(QKeyEvent *E) override;

private:
    void RenderView(QPoint Centre);
    void SetViewCursor(const QCursor &C);
    QPoint OrigCentre() const;

    QImage FPicture;
    QImage FDisplay;
    QImage FMagnified; // painted in place of the display while the magnifier shows
    QRect FOrigRect;
    QRect FCanvasRect;
    QColor FBkgColor{128, 128, 128};
    QColor FBorderColor{0, 0, 0};
    int FBorderWidth = 0;
    int FMargin = 0;
    double FStretchFactor = 0;
    bool FMagnifierActivated = false;
    double FMagnifierFactor = 1.0;
    QCursor FMagnifierCursor{Qt::ArrowCursor};
    QCursor FDefaultCursor{Qt::ArrowCursor};
    int FKeyToScroll = Qt::Key_Space;
    bool FScrollKeyDown = false;
    bool FMagnifying = false;
    QPoint FDragAnchor{KUnset, KUnset};
    QRect FLastMagnifierSource{QPoint(KUnset, KUnset), QPoint(KUnset, KUnset)};
    TzsiSlideShow *FSlideShow;
    TzsiSelection *FSelection;
};
