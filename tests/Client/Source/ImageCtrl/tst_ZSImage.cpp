// The picture view: fitting and zoom geometry, drag-scrolling, the
// magnifier, the navigator, the selection layer and the slide cache.
#include "Client/Source/ImageCtrl/MinNavigation.h"
#include "Client/Source/ImageCtrl/ZSImage.h"
#include "Client/Source/ImageCtrl/ZsiSelection.h"
#include "Client/Source/ImageCtrl/ZsiSlideShow.h"
#include "Platform/Imaging/TestPictures.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every pixel tells where it came from, so a misplaced copy shows.
QImage Pattern(int W, int H)
{
    QImage B(W, H, QImage::Format_ARGB32);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            B.setPixel(X, Y, qRgb(X % 256, Y % 256, (X / 256) * 16 + Y / 256));
    return B;
}

void Press(QWidget *W, Qt::MouseButton B, QPoint P, Qt::KeyboardModifiers M = {})
{
    QMouseEvent E(QEvent::MouseButtonPress, P, W->mapToGlobal(P), B, B, M);
    QApplication::sendEvent(W, &E);
}
void Move(QWidget *W, Qt::MouseButtons Held, QPoint P)
{
    QMouseEvent E(QEvent::MouseMove, P, W->mapToGlobal(P), Qt::NoButton, Held, {});
    QApplication::sendEvent(W, &E);
}
void Release(QWidget *W, Qt::MouseButton B, QPoint P)
{
    QMouseEvent E(QEvent::MouseButtonRelease, P, W->mapToGlobal(P), B, Qt::NoButton, {});
    QApplication::sendEvent(W, &E);
}

} // namespace

class tst_ZSImage : public QObject {
    Q_OBJECT
private slots:
    void render_data();
    void render();
    void frameAroundSmallPicture();
    void negativeZoomMeansFit();
    void dragScrollStopsAtEdge();
    void magnifierKeepsPixelUnderCursor();
    void navigator();
    void loadRefusesWrongContent();
    void selectionZones();
    void selectionDrawMoveResize();
    void selectionClearing();
    void selectionToPictureAndCrop();
    void slideCacheAroundCurrent();
};

void tst_ZSImage::render_data()
{
    QTest::addColumn<QSize>("Pic");
    QTest::addColumn<QSize>("View");
    QTest::addColumn<int>("Margin");
    QTest::addColumn<double>("Factor");
    QTest::addColumn<QRect>("Orig");
    QTest::addColumn<QRect>("Canvas");
    // A small picture is never enlarged by fitting.
    QTest::newRow("small-fit") << QSize(400, 300) << QSize(600, 500) << 20 << 0.0
                               << QRect(0, 0, 400, 300) << QRect(100, 100, 400, 300);
    // (600 - 40) / 4000 = 0.14: 560 by 420, centred.
    QTest::newRow("large-fit") << QSize(4000, 3000) << QSize(600, 500) << 20 << 0.0
                               << QRect(0, 0, 4000, 3000) << QRect(20, 40, 560, 420);
    // Zoom 2: a 300 by 250 part around the centre fills the control.
    QTest::newRow("zoom-2") << QSize(400, 300) << QSize(600, 500) << 0 << 2.0
                            << QRect(50, 25, 300, 250) << QRect(0, 0, 600, 500);
}

void tst_ZSImage::render()
{
    QFETCH(QSize, Pic);
    QFETCH(QSize, View);
    QFETCH(int, Margin);
    QFETCH(double, Factor);
    QFETCH(QRect, Orig);
    QFETCH(QRect, Canvas);
    TZSImage V;
    V.resize(View);
    V.SetMargin(Margin);
    V.SetStretchFactor(Factor);
    V.SetBitmap(Pattern(Pic.width(), Pic.height()), false);
    QCOMPARE(V.OrigBitmapRect(), Orig);
    QCOMPARE(V.CanvasBitmapRect(), Canvas);
    QCOMPARE(V.Display().size(), View);
    // At 100 % the corner of the shown part lands on the canvas corner.
    if (V.ViewScale() == 1.0)
        QCOMPARE(QColor(V.Display().pixel(Canvas.topLeft())), QColor(V.Picture().pixel(Orig.topLeft())));
    if (Canvas.left() > 0)
        QCOMPARE(QColor(V.Display().pixel(0, 0)), V.BkgColor());
}

void tst_ZSImage::frameAroundSmallPicture()
{
    TZSImage V;
    V.resize(600, 500);
    V.SetMargin(20);
    V.SetBorderWidth(2);
    V.SetBorderColor(Qt::blue);
    V.SetBitmap(Pattern(400, 300), false);
    const QImage &D = V.Display();
    QCOMPARE(QColor(D.pixel(99, 200)), QColor(Qt::blue));
    QCOMPARE(QColor(D.pixel(98, 200)), QColor(Qt::blue));
    QCOMPARE(QColor(D.pixel(97, 200)), V.BkgColor());
    QCOMPARE(QColor(D.pixel(500, 400)), QColor(Qt::blue)); // outside the bottom-right corner
    QCOMPARE(QColor(D.pixel(501, 401)), QColor(Qt::blue));
    QCOMPARE(QColor(D.pixel(502, 402)), V.BkgColor());
}

void tst_ZSImage::negativeZoomMeansFit()
{
    TZSImage V;
    V.SetStretchFactor(2);
    V.SetStretchFactor(-1);
    QCOMPARE(V.StretchFactor(), 0.0);
}

void tst_ZSImage::dragScrollStopsAtEdge()
{
    TZSImage V;
    V.resize(600, 500);
    V.SetStretchFactor(2);
    V.SetBitmap(Pattern(400, 300), false);
    V.SetDragAnchor(QPoint(100, 100));
    V.DragScroll(130, 100); // right by 30: the shown part moves 30 picture pixels left
    QCOMPARE(V.OrigBitmapRect().left(), 20);
    V.DragScroll(200, 100);
    QCOMPARE(V.OrigBitmapRect().left(), 0);
    const QRect AtEdge = V.OrigBitmapRect();
    V.DragScroll(300, 100); // no room left: nothing moves
    QCOMPARE(V.OrigBitmapRect(), AtEdge);
    V.DragScroll(250, 100); // back to the left works again
    QCOMPARE(V.OrigBitmapRect().left(), 50);
}

void tst_ZSImage::magnifierKeepsPixelUnderCursor()
{
    TZSImage V;
    V.resize(600, 500);
    V.SetMargin(20);
    V.SetMagnifierActivated(true);
    V.SetBitmap(Pattern(4000, 3000), false);
    V.show();
    const QImage Fitted = V.grab().toImage();
    const QPoint At(300, 250);
    Press(&V, Qt::LeftButton, At);
    const QImage Shown = V.grab().toImage();
    const double S = V.ViewScale();
    const QPoint Pic(RoundEven((At.x() - 20) / S), RoundEven((At.y() - 40) / S));
    QCOMPARE(QColor(Shown.pixel(At)), QColor(V.Picture().pixel(Pic)));
    // 1:1: the neighbour on screen is the neighbour in the picture.
    QCOMPARE(QColor(Shown.pixel(At + QPoint(7, 3))), QColor(V.Picture().pixel(Pic + QPoint(7, 3))));
    Release(&V, Qt::LeftButton, At);
    QCOMPARE(V.grab().toImage(), Fitted);
}

void tst_ZSImage::navigator()
{
    TZSImage V;
    V.resize(600, 500);
    TMinNavigation N;
    N.SetImage(&V);
    V.SetBitmap(Pattern(4000, 3000), false);
    N.UpdateThumbnail();
    QCOMPARE(N.ThumbRect(), QRect(5, 21, 130, 98)); // 130/4000 scale, centred
    const QRect Whole = V.OrigBitmapRect();
    N.NavigateTo(70, 70); // whole picture in view: nothing happens
    QCOMPARE(V.OrigBitmapRect(), Whole);
    V.SetStretchFactor(1);
    N.NavigateTo(0, 70); // left of the thumbnail counts as its left edge
    QCOMPARE(V.OrigBitmapRect().left(), 0);
    N.NavigateTo(134, 70); // the right edge
    QCOMPARE(V.OrigBitmapRect().right(), 3999);
}

void tst_ZSImage::loadRefusesWrongContent()
{
    QTemporaryDir D;
    const QImage Pic = Pattern(40, 30);
    QVERIFY(Pic.save(D.filePath("photo.png"), "PNG"));
    QVERIFY(QFile::copy(D.filePath("photo.png"), D.filePath("photo.jpg")));
    QVERIFY(QFile::copy(D.filePath("photo.png"), D.filePath("photo.gif")));
    QVERIFY(Pic.save(D.filePath("full.jpg"), "JPEG"));
    QFile Full(D.filePath("full.jpg"));
    QVERIFY(Full.open(QIODevice::ReadOnly));
    QFile Cut(D.filePath("cut.jpg"));
    QVERIFY(Cut.open(QIODevice::WriteOnly));
    Cut.write(Full.read(Full.size() / 3));
    Cut.close();
    // A BMP header claiming 30000 x 30000 x 32 bits (3.6 GB) with no pixels.
    const QByteArray Huge = TestPictures::HugeBmpHeader(30000, 30000);
    QFile H(D.filePath("huge.bmp"));
    QVERIFY(H.open(QIODevice::WriteOnly));
    H.write(Huge);
    H.close();

    QImage B;
    QVERIFY(LoadImageFileToBitmap(D.filePath("photo.png"), B));
    QCOMPARE(B.size(), QSize(40, 30));
    QCOMPARE(QColor(B.pixel(39, 29)), QColor(Pic.pixel(39, 29)));
    for (const char *Bad : {"photo.jpg", "photo.gif", "cut.jpg", "huge.bmp", "missing.png"}) {
        QString Why;
        QVERIFY2(!LoadImageFileToBitmap(D.filePath(Bad), B, &Why), Bad);
        QCOMPARE(B.size(), QSize(300, 300)); // the error picture
        QVERIFY2(!Why.isEmpty(), Bad);
    }
}

void tst_ZSImage::selectionZones()
{
    TZSImage V;
    V.resize(600, 500);
    TzsiSelection *S = V.Selection();
    S->SetSelRect(100, 100, 200, 180);
    const QList<std::pair<QPoint, int>> Cases = {
        {{101, 101}, 1}, {{98, 98}, 1},   {{97, 98}, -1}, {{103, 103}, 9}, {{150, 99}, 2},
        {{200, 100}, 3}, {{199, 150}, 4}, {{201, 181}, 5}, {{150, 182}, 6}, {{99, 180}, 7},
        {{100, 150}, 8}, {{203, 180}, -1}, {{197, 177}, 9}, {{198, 178}, 5}};
    for (const auto &[P, Zone] : Cases)
        QVERIFY2(S->HitTest(P.x(), P.y()) == Zone,
                 qPrintable(QString("(%1,%2) zone %3").arg(P.x()).arg(P.y()).arg(S->HitTest(P.x(), P.y()))));
    // Small rectangles are outlined solid, larger ones dotted.
    S->SetSelRect(0, 0, 10, 5);
    QVERIFY(!S->OutlineDotted());
    S->SetSelRect(0, 0, 12, 12);
    QVERIFY(S->OutlineDotted());
}

void tst_ZSImage::selectionDrawMoveResize()
{
    TZSImage V;
    V.resize(600, 500);
    V.SetBitmap(Pattern(600, 500), false);
    TzsiSelection *S = V.Selection();
    S->SetActive(true);
    QSignalSpy Changes(&V, &TZSImage::SelectionChange);
    // Drawn backwards, ordered on release.
    Press(S, Qt::LeftButton, {50, 40});
    Move(S, Qt::LeftButton, {30, 20});
    Move(S, Qt::LeftButton, {10, 10});
    Release(S, Qt::LeftButton, {10, 10});
    QCOMPARE(S->GetSelRect(), QRect(QPoint(10, 10), QPoint(50, 40)));
    QVERIFY(Changes.count() >= 2);

    // Moved against the right edge it keeps its size.
    S->SetSelRect(300, 100, 400, 180);
    Move(S, Qt::NoButton, {350, 150}); // hover inside: zone 9
    QCOMPARE(S->Zone(), 9);
    Press(S, Qt::LeftButton, {350, 150});
    Move(S, Qt::LeftButton, {500, 150});
    Move(S, Qt::LeftButton, {590, 150});
    Release(S, Qt::LeftButton, {590, 150});
    QCOMPARE(S->GetSelRect(), QRect(QPoint(499, 100), QPoint(599, 180)));

    // Resized by the right edge past the layer: stops at 599, the left stays.
    S->SetSelRect(300, 100, 400, 180);
    Move(S, Qt::NoButton, {400, 150});
    QCOMPARE(S->Zone(), 4);
    Press(S, Qt::LeftButton, {400, 150});
    Move(S, Qt::LeftButton, {700, 150});
    Release(S, Qt::LeftButton, {700, 150});
    QCOMPARE(S->GetSelRect(), QRect(QPoint(300, 100), QPoint(599, 180)));

    // Magnetic: after drawing, the rectangle follows the mouse, size kept.
    S->ClearSelection();
    S->SetMode(smMagnetic);
    Press(S, Qt::LeftButton, {100, 100});
    Move(S, Qt::LeftButton, {120, 120});
    Release(S, Qt::LeftButton, {120, 120});
    QVERIFY(S->IsFollowing());
    Move(S, Qt::NoButton, {300, 200});
    QCOMPARE(S->GetSelRect(), QRect(QPoint(290, 190), QPoint(310, 210)));
}

void tst_ZSImage::selectionClearing()
{
    TZSImage V;
    V.resize(600, 500);
    V.SetBitmap(Pattern(600, 500), false);
    TzsiSelection *S = V.Selection();
    S->SetActive(true);
    S->SetSelRect(100, 100, 200, 200);
    // A press outside clears it and starts a new one there.
    Press(S, Qt::LeftButton, {400, 300});
    QCOMPARE(S->Zone(), 0);
    Move(S, Qt::LeftButton, {450, 330});
    Release(S, Qt::LeftButton, {450, 330});
    QCOMPARE(S->GetSelRect(), QRect(QPoint(400, 300), QPoint(450, 330)));
    // Alt with the right button clears when there is no menu.
    Press(S, Qt::RightButton, {10, 10});
    QVERIFY(S->HasSelection());
    Press(S, Qt::RightButton, {10, 10}, Qt::AltModifier);
    QVERIFY(!S->HasSelection());
}

void tst_ZSImage::selectionToPictureAndCrop()
{
    QTemporaryDir D;
    TZSImage V;
    V.resize(540, 440);
    V.SetMargin(20);
    V.SetBitmap(Pattern(1000, 800), false); // fits at 0.5, canvas at (20, 20)
    QCOMPARE(V.ViewScale(), 0.5);
    QCOMPARE(V.CanvasBitmapRect().topLeft(), QPoint(20, 20));
    TzsiSelection *S = V.Selection();
    QRect Pic, View;
    QVERIFY(!V.SelectionToPicture(Pic, View));
    // From view (20, 20) up to (70, 40): 50 x 20 view pixels, 100 x 40
    // picture pixels at 0.5, not one more row and column.
    S->SetSelRect(20, 20, 70, 40);
    QVERIFY(V.SelectionToPicture(Pic, View));
    QCOMPARE(Pic, QRect(0, 0, 100, 40));
    QCOMPARE(View, QRect(QPoint(20, 20), QPoint(69, 39)));
    const QString File = D.filePath("crop.bmp");
    V.CropToSelection(File);
    QCOMPARE(V.Picture().size(), QSize(100, 40));
    QImage Saved(File);
    QCOMPARE(Saved.size(), QSize(100, 40));
    QCOMPARE(QColor(Saved.pixel(99, 39)), QColor(qRgb(99, 39, 0)));

    // A drag of 200 x 120 with the mouse at 100 % crops 200 x 120.
    V.SetBitmap(Pattern(400, 300), false);
    QCOMPARE(V.ViewScale(), 1.0);
    const QPoint From = V.CanvasBitmapRect().topLeft() + QPoint(30, 40);
    S->SetActive(true);
    S->ClearSelection();
    Press(S, Qt::LeftButton, From);
    Move(S, Qt::LeftButton, From + QPoint(100, 60));
    Move(S, Qt::LeftButton, From + QPoint(200, 120));
    Release(S, Qt::LeftButton, From + QPoint(200, 120));
    V.CropToSelection(QString());
    QCOMPARE(V.Picture().size(), QSize(200, 120));
    QCOMPARE(QColor(V.Picture().pixel(0, 0)), QColor(qRgb(30, 40, 0)));

    // Entirely in the background beside a small picture: nothing.
    V.SetBitmap(Pattern(100, 100), false);
    S->SetSelRect(5, 5, 60, 60);
    QVERIFY(!V.SelectionToPicture(Pic, View));
    V.CropToSelection(D.filePath("none.bmp"));
    QCOMPARE(V.Picture().size(), QSize(100, 100));
    QVERIFY(!QFile::exists(D.filePath("none.bmp")));
}

void tst_ZSImage::slideCacheAroundCurrent()
{
    QTemporaryDir D;
    TZSImage V;
    V.resize(200, 200);
    TzsiSlideShow *SS = V.SlideShow();
    for (int I = 0; I < 10; ++I) {
        const QString F = D.filePath(QString("s%1.png").arg(I));
        QVERIFY(Pattern(30 + I, 20).save(F));
        SS->Add(F);
    }
    const auto Loaded = [SS] {
        QList<int> L;
        for (int I = 0; I < SS->Count(); ++I)
            if (SS->IsLoaded(I))
                L << I;
        return L;
    };
    SS->ShowSlide(4, 1, 1);
    QCOMPARE(V.Picture().width(), 34);
    SS->ShowSlide(5, 1, 1);
    QCOMPARE(V.Picture().width(), 35);
    // The next slide arrives from the worker through the event loop.
    QTRY_VERIFY_WITH_TIMEOUT(SS->IsLoaded(6), 5000);
    QCOMPARE(Loaded(), (QList<int>{4, 5, 6}));
    SS->ShowSlide(6, 1, 1); // taken from the cache
    QCOMPARE(V.Picture().width(), 36);
    SS->WaitPreload();
    SS->ShowSlide(0, 1, 0);
    SS->WaitPreload();
    QVERIFY(Loaded() == QList<int>{1} || Loaded().isEmpty());
    // A list cleared while a preload runs never receives the old picture.
    SS->ShowSlide(2, 1, 1);
    SS->Clear();
    SS->Add(D.filePath("s9.png"));
    SS->WaitPreload();
    QVERIFY(!SS->IsLoaded(0));
}

QTEST_MAIN(tst_ZSImage)
#include "tst_ZSImage.moc"
