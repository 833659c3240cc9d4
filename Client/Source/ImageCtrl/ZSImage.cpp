/*
 * Displays one picture, fitted or at a fixed factor, and lets the user scroll, magnify, select and
 * crop it. RenderView draws the visible part into FDisplay, which paintEvent merely copies, and
 * records that part in FOrigRect (picture pixels) and its place on screen in FCanvasRect (view
 * pixels). Scrolling, magnifying and selection all convert between the two systems through these
 * rectangles, so they hold good only after a rendering. A change of picture, factor, centre or
 * size therefore goes through RenderView again.
 */
#include "Client/Source/ImageCtrl/ZSImage.h"

#include "Client/Source/ImageCtrl/ZsiSelection.h"
#include "Client/Source/ImageCtrl/ZsiSlideShow.h"
#include "Platform/Imaging/Bitmap32.h"
#include "Platform/Imaging/PictureCodec.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int RoundEven(double Value)
{
    return int(std::nearbyint(Value)); // the default rounding mode: halves to even
}

namespace {

// The decoder a file's extension asks for; empty: decode by content.
QByteArray FormatOfExtension(const QString &FileName)
{
    const QString Ext = QFileInfo(FileName).suffix().toLower();
    // The names returned are compared with those of DetectPictureFormat, so variants such as jpg
    // and jpe must map to the one spelling.
    if (Ext == "jpg" || Ext == "jpeg" || Ext == "jpe")
        return "jpeg";
    if (Ext == "gif")
        return "gif";
    if (Ext == "png")
        return "png";
    if (Ext == "bmp" || Ext == "dib")
        return "bmp";
    if (Ext == "tif" || Ext == "tiff")
        return "tiff";
    if (Ext == "ico")
        return "ico";
    if (Ext == "webp")
        return "webp";
    return QByteArray();
}

QImage ErrorPicture(const QString &FileName)
{
    QImage B(300, 300, QImage::Format_ARGB32);
    B.fill(Qt::black);
    QPainter P(&B);
    QFont F = QApplication::font();
    F.setBold(true);
    P.setFont(F);
    P.setPen(Qt::red);
    const int W = B.width();
    P.drawText(QRect(QPoint(10, 120), QPoint(W - 10, 150)), Qt::AlignCenter, QStringLiteral("Error cannot open file :"));
    const QRect Band(QPoint(10, 170), QPoint(W - 10, 200));
    P.drawText(Band, Qt::AlignCenter, QFontMetrics(F).elidedText(FileName, Qt::ElideMiddle, Band.width()));
    return B;
}

} // namespace

// Bitmap holds a picture to show even on failure, when it is the error picture. Callers have to go
// by the return value, not by a null test.
bool LoadImageFileToBitmap(const QString &FileName, QImage &Bitmap, QString *ErrorText)
{
    Bitmap = QImage();
    QString Why;
    QFile F(FileName);
    if (!QFileInfo(FileName).isFile() || !F.open(QIODevice::ReadOnly)) {
        Why = QStringLiteral("The file cannot be opened");
    } else {
        const QByteArray Bytes = F.readAll();
        const QByteArray Wanted = FormatOfExtension(FileName);
        const QByteArray Found = DetectPictureFormat(Bytes);
        // A mismatch is refused only when both formats are known. An unknown extension or
        // unrecognised content goes on to the decoder, which then decides.
        if (!Wanted.isEmpty() && !Found.isEmpty() && Wanted != Found)
            Why = QStringLiteral("The file holds a %1 picture, not %2")
                      .arg(QString::fromLatin1(Found).toUpper(), QString::fromLatin1(Wanted).toUpper());
        else
            Bitmap = ToBitmap32(DecodePicture(Bytes, &Why));
    }
    if (!Bitmap.isNull())
        return true;
    Bitmap = ErrorPicture(FileName);
    if (ErrorText)
        *ErrorText = Why;
    return false;
}

TZSImage::TZSImage(QWidget *Parent)
    : QWidget(Parent), FSlideShow(new TzsiSlideShow(this)), FSelection(new TzsiSelection(this))
{
    resize(100, 100);
    // Qt no longer erases the background for this widget, so paintEvent must cover all of it in
    // each of its branches.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
    FSelection->setGeometry(0, 0, width(), height());
}

TZSImage::~TZSImage()
{
    delete FSlideShow; // waits for a preload still running
}

void TZSImage::SetBitmap(const QImage &Bitmap, bool Repaint)
{
    // A null image leaves the present picture in place and sends no PictureChanged.
    if (Bitmap.isNull()) {
        QApplication::beep();
        return;
    }
    FPicture = ToBitmap32(Bitmap);
    // The same source rectangle in the new picture shows other pixels, so Magnify must not take it
    // as already drawn.
    FLastMagnifierSource = QRect(QPoint(KUnset, KUnset), QPoint(KUnset, KUnset));
    RenderView(QPoint(KUnset, KUnset));
    if (Repaint)
        update();
    emit PictureChanged();
}

void TZSImage::ShowBitmap(const QImage &Bitmap)
{
    SetBitmap(Bitmap, true);
    RefreshSelection();
}

// The halving matches the one in RenderView, so rendering again around this point does not shift
// the view: left 10 and width 101 give 60, and 60 - 50 is 10 again.
QPoint TZSImage::OrigCentre() const
{
    return QPoint(FOrigRect.left() + FOrigRect.width() / 2, FOrigRect.top() + FOrigRect.height() / 2);
}

void TZSImage::Rerender()
{
    CenterOn(FPicture.isNull() ? QPoint(KUnset, KUnset) : OrigCentre());
}

void TZSImage::CenterOn(QPoint PicturePoint)
{
    RenderView(PicturePoint);
    update();
    RefreshSelection();
}

void TZSImage::RefreshSelection()
{
    if (FSelection->Active())
        FSelection->update();
}

// Measured from the rectangles really drawn, so it also holds in fit mode, where FStretchFactor is
// 0. The longer side is used because rounding to whole pixels distorts its ratio less.
double TZSImage::ViewScale() const
{
    if (FOrigRect.width() <= 0 || FOrigRect.height() <= 0)
        return 1.0;
    if (FOrigRect.width() < FOrigRect.height())
        return double(FCanvasRect.height()) / FOrigRect.height();
    return double(FCanvasRect.width()) / FOrigRect.width();
}

void TZSImage::SetStretchFactor(double F)
{
    if (!(F > 0))
        F = 0; // negative or not a number: fit
    if (F == FStretchFactor)
        return;
    FStretchFactor = F;
    Rerender();
}

void TZSImage::SetMagnifierActivated(bool On)
{
    FMagnifierActivated = On;
    SetViewCursor(On ? FMagnifierCursor : FDefaultCursor);
}

void TZSImage::SetViewCursor(const QCursor &C)
{
    // Bitmap cursors all report the same shape, so two different ones cannot be told apart here
    // and are set each time.
    if (cursor().shape() != C.shape() || C.shape() == Qt::BitmapCursor)
        setCursor(C);
}

// Centre is a picture point; KUnset in a coordinate means the middle of the picture. The visible
// part is worked out first, then its place in the view, then both are drawn and recorded. Without
// a picture or a usable size, the former display and rectangles stay.
void TZSImage::RenderView(QPoint Centre)
{
    const int W = width(), H = height();
    if (FPicture.isNull() || W <= 0 || H <= 0)
        return;
    const int PW = FPicture.width(), PH = FPicture.height();
    FDisplay = QImage(W, H, QImage::Format_ARGB32);
    if (FSelection->size() != size()) // a hidden view gets its resize event only when shown
        FSelection->setGeometry(0, 0, W, H);
    double F = FStretchFactor;
    if (F == 0) {
        // Fit mode takes the tighter side within the margins and does not enlarge. With a margin
        // of 10, a 220 x 220 view and a 400 x 200 picture, F is the smaller of 0.5 and 1, and the
        // canvas becomes 200 x 100 at (10, 60).
        F = std::min(double(W - 2 * FMargin) / PW, double(H - 2 * FMargin) / PH);
        if (F > 1)
            F = 1;
        if (F <= 0) // a control smaller than its margins: fit without them
            F = std::max(std::min(double(W) / PW, double(H) / PH), 1e-6);
    }
    // The view's size in picture pixels: 400 x 300 at factor 2 shows 200 x 150. At least one pixel
    // is kept however large the factor.
    const int VW = std::max(RoundEven(W / F), 1), VH = std::max(RoundEven(H / F), 1);
    const int CX = Centre.x() == KUnset ? PW / 2 : Centre.x();
    const int CY = Centre.y() == KUnset ? PH / 2 : Centre.y();
    int Left = std::max(CX - VW / 2, 0), Right = Left + VW;
    // Past the edge the part is moved back, not cut, so the view stays filled. With a width of
    // 1000, VW = 200 and centre 950, the range 850 to 1050 becomes 800 to 1000. A picture narrower
    // than VW is shown from 0.
    if (Right > PW) {
        Right = PW;
        Left = std::max(PW - VW, 0);
    }
    int Top = std::max(CY - VH / 2, 0), Bottom = Top + VH;
    if (Bottom > PH) {
        Bottom = PH;
        Top = std::max(PH - VH, 0);
    }
    const int OW = RoundEven(F * (Right - Left)), OH = RoundEven(F * (Bottom - Top));
    QPainter P(&FDisplay);
    QRect Canvas;
    bool Frame = false;
    if (OW < W || OH < H) {
        const int L = (W - OW) / 2, T = (H - OH) / 2;
        Canvas = QRect(L, T, OW, OH);
        FDisplay.fill(FBkgColor);
        // The frame lies outside the canvas, so it is drawn only where the margin has room for it.
        Frame = FBorderWidth != 0 && FMargin >= FBorderWidth;
    } else {
        Canvas = QRect(0, 0, W, H);
    }
    P.setRenderHint(QPainter::SmoothPixmapTransform);
    P.drawImage(Canvas, FPicture, QRect(Left, Top, Right - Left, Bottom - Top));
    if (Frame) {
        P.setPen(FBorderColor);
        // Each pass draws one ring further out. The right and bottom adjustments are one less
        // because drawRect reaches one pixel beyond the rectangle's size.
        for (int I = 1; I <= FBorderWidth; ++I)
            P.drawRect(Canvas.adjusted(-I, -I, I - 1, I - 1));
    }
    // Right and Bottom are exclusive, while QRect corners are inclusive, hence the - 1.
    FOrigRect = QRect(QPoint(Left, Top), QPoint(Right - 1, Bottom - 1));
    FCanvasRect = QRect(Canvas.topLeft(), QPoint(Canvas.left() + Canvas.width() - 1, Canvas.top() + Canvas.height() - 1));
}

// Copies one changed area of FPicture into the display without rendering everything. Both
// rectangles must describe the same area, as the pair from SelectionToPicture does, or the piece
// appears displaced or stretched.
void TZSImage::RedrawPart(const QRect &PictureRect, const QRect &ViewRect)
{
    if (FPicture.isNull() || FDisplay.isNull())
        return;
    QPainter P(&FDisplay);
    P.setRenderHint(QPainter::SmoothPixmapTransform);
    P.drawImage(ViewRect, FPicture, PictureRect);
    P.end();
    update();
    RefreshSelection();
}

bool TZSImage::SelectionToPicture(QRect &PictureRect, QRect &ViewRect) const
{
    if (!FSelection->HasSelection() || FPicture.isNull())
        return false;
    // The selection takes the pixels from its first corner up to, not
    // including, its second: a drag of 200 x 120 view pixels takes what lies
    // under those 200 x 120 pixels, not one more row and column (nor two,
    // by adding one again when cropping).
    const QRect Sel = FSelection->GetSelRect();
    ViewRect = QRect(Sel.topLeft(), QSize(Sel.width() - 1, Sel.height() - 1)).intersected(FCanvasRect);
    if (ViewRect.isEmpty())
        return false;
    // With scale 0.5, the canvas at 10 and the picture shown from 0, view columns 60 to 159 give L
    // = 50 / 0.5 = 100 and R = 150 / 0.5 = 300, a width of 200.
    const double S = ViewScale();
    const int L = RoundEven((ViewRect.left() - FCanvasRect.left()) / S) + FOrigRect.left();
    const int T = RoundEven((ViewRect.top() - FCanvasRect.top()) / S) + FOrigRect.top();
    // Right and bottom exclusive, within the picture.
    const int R = std::min(RoundEven((ViewRect.right() - FCanvasRect.left() + 1) / S) + FOrigRect.left(), FPicture.width());
    const int B = std::min(RoundEven((ViewRect.bottom() - FCanvasRect.top() + 1) / S) + FOrigRect.top(), FPicture.height());
    if (R <= L || B <= T)
        return false;
    PictureRect = QRect(L, T, R - L, B - T);
    return true;
}

void TZSImage::CropToSelection(const QString &FileName)
{
    QRect Pic, View;
    if (FPicture.isNull() || !SelectionToPicture(Pic, View))
        return;
    // The part is copied before ShowBitmap replaces FPicture. The view already shows the crop when
    // the file is written, so a failed write does not bring the old picture back.
    const QImage Part = FPicture.copy(Pic);
    ShowBitmap(Part);
    if (!FileName.isEmpty())
        SavePicture(Part, FileName, pfBmp, -1);
}

void TZSImage::DragScroll(int X, int Y)
{
    if (!rect().contains(X, Y) || FPicture.isNull())
        return;
    const int DX = X - FDragAnchor.x(), DY = Y - FDragAnchor.y();
    // Dragging right or down uncovers what lies to the left or above, so each direction scrolls
    // only while something is still hidden on that side.
    if ((DX > 0 && FOrigRect.left() > 0) || (DX < 0 && FOrigRect.right() < FPicture.width() - 1) ||
        (DY > 0 && FOrigRect.top() > 0) || (DY < 0 && FOrigRect.bottom() < FPicture.height() - 1))
        CenterOn(OrigCentre() - QPoint(DX, DY));
    // The anchor follows the mouse even when nothing scrolled, so a drag that turns round at an
    // edge takes effect at once.
    FDragAnchor = QPoint(X, Y);
}

void TZSImage::Magnify(int X, int Y)
{
    const int W = width(), H = height();
    if (FPicture.isNull() || X < 0 || X > W || Y < 0 || Y > H || FMagnifierFactor == 0)
        return;
    X = std::clamp(X, FCanvasRect.left(), FCanvasRect.right());
    Y = std::clamp(Y, FCanvasRect.top(), FCanvasRect.bottom());
    const double S = ViewScale(), M = FMagnifierFactor;
    const int PX = RoundEven((X - FCanvasRect.left()) / S) + FOrigRect.left();
    const int PY = RoundEven((Y - FCanvasRect.top()) / S) + FOrigRect.top();
    // The source is chosen so that the point under the mouse stays there. With X = 100, scale 0.5,
    // M = 2 and both left edges 0, PX is 200 and SL is 150; column 200 is then drawn at (200 -
    // 150) * 2 = 100.
    int SL = PX - RoundEven(X / M), ST = PY - RoundEven(Y / M);
    const int SR = std::min(RoundEven((W - X) / M) + PX, FPicture.width());
    const int SB = std::min(RoundEven((H - Y) / M) + PY, FPicture.height());
    int DL = 0, DT = 0;
    // A source starting before the picture is cut to 0 and the drawing moved right by the same
    // amount: SL = -30 at M = 2 gives DL = 60, and the gap keeps the background colour.
    if (SL < 0) {
        DL = RoundEven(-SL * M);
        SL = 0;
    }
    if (ST < 0) {
        DT = RoundEven(-ST * M);
        ST = 0;
    }
    const QRect Source(QPoint(SL, ST), QPoint(SR, SB));
    // Small mouse moves often round to the same source, and the image already drawn then serves
    // again.
    if (Source == FLastMagnifierSource)
        return;
    const int DR = RoundEven((SR - SL) * M) + DL, DB = RoundEven((SB - ST) * M) + DT;
    FMagnified = QImage(W, H, QImage::Format_ARGB32);
    FMagnified.fill(FBkgColor);
    QPainter P(&FMagnified);
    P.setRenderHint(QPainter::SmoothPixmapTransform);
    P.drawImage(QRect(DL, DT, DR - DL, DB - DT), FPicture, QRect(SL, ST, SR - SL, SB - ST));
    FLastMagnifierSource = Source;
    update();
}

void TZSImage::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    if (FMagnifying && !FMagnified.isNull())
        P.drawImage(0, 0, FMagnified);
    else if (FDisplay.isNull())
        P.fillRect(rect(), FBkgColor);
    else
        P.drawImage(0, 0, FDisplay);
}

void TZSImage::resizeEvent(QResizeEvent *)
{
    // The part shown keeps its centre through a resize.
    if (!FPicture.isNull())
        Rerender();
    FSelection->setGeometry(0, 0, width(), height());
}

void TZSImage::mousePressEvent(QMouseEvent *E)
{
    if (E->button() != Qt::LeftButton)
        return;
    const QPoint P = E->position().toPoint();
    // Set on each left press, since DragScroll measures the first move from here.
    FDragAnchor = P;
    // The scroll key takes precedence over the magnifier, so the two do not start together.
    if (FMagnifierActivated && !FScrollKeyDown) {
        FMagnifying = true;
        setCursor(Qt::BlankCursor);
        Magnify(P.x(), P.y());
    }
}

void TZSImage::mouseMoveEvent(QMouseEvent *E)
{
    const QPoint P = E->position().toPoint();
    if (E->buttons() == Qt::LeftButton && FScrollKeyDown)
        DragScroll(P.x(), P.y());
    else if (FMagnifying && E->buttons() == Qt::LeftButton)
        Magnify(P.x(), P.y());
}

void TZSImage::mouseReleaseEvent(QMouseEvent *E)
{
    if (!FMagnifying)
        return;
    FMagnifying = false;
    FMagnified = QImage();
    // FMagnified has just been dropped; without this reset, a new press on the same spot would
    // count as already drawn and show no magnified image.
    FLastMagnifierSource = QRect(QPoint(KUnset, KUnset), QPoint(KUnset, KUnset));
    setCursor(FMagnifierCursor);
    update();
}

void TZSImage::keyPressEvent(QKeyEvent *E)
{
    if (E->key() == FKeyToScroll) {
        FScrollKeyDown = true;
        return;
    }
    QWidget::keyPressEvent(E);
}

void TZSImage::keyReleaseEvent(QKeyEvent *E)
{
    // A held key can send repeated release events; ignoring them keeps scrolling on until the key
    // is really let go.
    if (E->key() == FKeyToScroll && !E->isAutoRepeat()) {
        FScrollKeyDown = false;
        return;
    }
    QWidget::keyReleaseEvent(E);
}
