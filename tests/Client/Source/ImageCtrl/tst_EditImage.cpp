// The quick picture editor: the edit history, zoom and tools, cropping and
// painting, and camera mode's folder watching and its safety checks.
#include "Client/Source/ImageCtrl/Edit_Image.h"
#include "Client/Source/ImageCtrl/FormShots.h"
#include "Client/Source/ImageCtrl/MinNavigation.h"
#include "Client/Source/ImageCtrl/ZSImage.h"
#include "Client/Source/ImageCtrl/ZsiSelection.h"
#include "Client/Source/ImageCtrl/ZsiSlideShow.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/ProgramPaths.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// Red climbs by 3 a column and green by 5 a row, so at 60 x 40 (at most 177 and 195) nothing wraps
// and a pixel's colour tells where it came from. Blue stays 40, so the pattern holds no pure red
// and RedPixels starts from 0.
QImage Pattern(int W, int H)
{
    QImage B(W, H, QImage::Format_ARGB32);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            B.setPixel(X, Y, qRgb(X * 3 % 256, Y * 5 % 256, 40));
    return B;
}

// Delivers the event straight to W, which handles it before this returns. P is in W's own
// coordinates. B is the button that caused the event and Held the buttons down at that moment, so
// a drag has NoButton with LeftButton held, and a release has LeftButton with nothing held.
void Mouse(QWidget *W, QEvent::Type T, Qt::MouseButton B, Qt::MouseButtons Held, QPoint P)
{
    QMouseEvent E(T, P, W->mapToGlobal(P), B, Held, {});
    QApplication::sendEvent(W, &E);
}

// A large picture, made row by row (quick), every corner different.
QImage BigPattern(int W, int H)
{
    QImage B(W, H, QImage::Format_RGB32);
    for (int Y = 0; Y < H; ++Y) {
        // In RGB32 a pixel is one 32-bit QRgb, which is what lets a scan line be written as an
        // array.
        auto *Row = reinterpret_cast<QRgb *>(B.scanLine(Y));
        for (int X = 0; X < W; ++X)
            Row[X] = qRgb(X * 255 / W, Y * 255 / H, (X + Y) & 255);
    }
    return B;
}

// The match is exact, alpha included: a blended or nearly red pixel does not count.
int RedPixels(const QImage &B)
{
    int N = 0;
    for (int Y = 0; Y < B.height(); ++Y)
        for (int X = 0; X < B.width(); ++X)
            N += B.pixel(X, Y) == qRgb(255, 0, 0);
    return N;
}

} // namespace

class tst_EditImage : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void historyRotateTwiceBackTwice();
    void turningKeepsTheWindowAlive();
    void zoomBar_data();
    void zoomBar();
    void toolsAndResizeButton();
    void cropAndMagneticPaint();
    void cameraSetupRefused_data();
    void cameraSetupRefused();
    void cameraModeWatchesFolder();
    void showEditImageEditMode();
    void screenshots();

private:
    // Made anew by init() for each test function and data row; replacing the pointer deletes the
    // folder of the test before.
    std::unique_ptr<QTemporaryDir> FHome;
    QString FStart;
};

// The program file name is set before a test makes a form, because TempPath() and the settings
// follow from it. The file it names need not exist.
void tst_EditImage::init()
{
    FHome = std::make_unique<QTemporaryDir>();
    SetProgramFileName(FHome->filePath("halvero"));
    FStart = FHome->filePath("start.png");
    QVERIFY(Pattern(60, 40).save(FStart));
}

// Runs after a failed test too, so the right-to-left pass of screenshots() cannot leak into
// another test.
void tst_EditImage::cleanup()
{
    SetProgramFileName(QString());
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// Walks the history in both directions: an edit appends a slide, Back moves the current position
// without dropping slides, and OK hands back the slide that is current.
void tst_EditImage::historyRotateTwiceBackTwice()
{
    TFormEditImage F(false, QString(), QString());
    F.AddAndShow(FStart);
    F.btnRotateRight->click();
    F.btnRotateRight->click();
    const TzsiSlideShow *SS = F.View->SlideShow();
    QCOMPARE(SS->Count(), 3);
    QCOMPARE(SS->Name(0), FStart);
    // Slide 0 is the user's own file; the edits are written as new files in the Temp folder and
    // leave it untouched.
    for (int I : {1, 2}) {
        QVERIFY(SS->Name(I).startsWith(TempPath()));
        QVERIFY(SS->Name(I).endsWith(".bmp"));
        QVERIFY(QFile::exists(SS->Name(I)));
    }
    QCOMPARE(F.View->Picture().size(), QSize(60, 40)); // half a turn
    // After half a turn the top-left pixel is the old bottom-right one, (59, 39). The size alone
    // would not tell a half turn from no turn.
    QCOMPARE(QColor(F.View->Picture().pixel(0, 0)), QColor(Pattern(60, 40).pixel(59, 39)));
    F.btnBack->click();
    QCOMPARE(SS->Current(), 1);
    QCOMPARE(F.View->Picture().size(), QSize(40, 60));
    // A quarter turn clockwise: the bottom-left pixel comes to the top-left.
    QCOMPARE(QColor(F.View->Picture().pixel(0, 0)), QColor(Pattern(60, 40).pixel(0, 39)));
    F.btnBack->click();
    QCOMPARE(SS->Current(), 0);
    // QImage equality takes the pixel format into account, so the file read from disk is brought
    // to ARGB32 first.
    QCOMPARE(F.View->Picture(), QImage(FStart).convertToFormat(QImage::Format_ARGB32));
    F.btnBack->click(); // nothing before the first
    QCOMPARE(SS->Current(), 0);
    F.btnOk->click();
    QCOMPARE(F.result(), int(QDialog::Accepted));
    // The original comes back although two turned slides still follow it: the result is the
    // current slide, not the newest.
    QCOMPARE(F.Result(), FStart);
}

// Turning a large picture runs on a worker: timers and paints go on
// meanwhile, and the turned picture arrives as the new slide.
void tst_EditImage::turningKeepsTheWindowAlive()
{
    const QImage Big = BigPattern(3000, 2000);
    const QString File = FHome->filePath("big.bmp");
    QVERIFY(Big.save(File, "BMP"));
    TFormEditImage F(false, QString(), QString());
    QVERIFY(F.AddAndShow(File));
    int Ticks = 0;
    QTimer Tick;
    // An interval of 0 fires on each pass of the event loop. The test runs no loop of its own
    // between start and stop, so a tick can come only from events handled inside click().
    Tick.setInterval(0);
    connect(&Tick, &QTimer::timeout, this, [&Ticks] { ++Ticks; });
    Tick.start();
    F.btnRotateRight->click();
    Tick.stop();
    QVERIFY(Ticks > 0);
    const TzsiSlideShow *SS = F.View->SlideShow();
    // Checked straight after click(), with no waiting: the click returns once the turned slide is
    // in place, even though events ran meanwhile.
    QCOMPARE(SS->Count(), 2);
    QCOMPARE(SS->Current(), 1);
    const QImage Turned(SS->Name(1));
    QCOMPARE(Turned.size(), QSize(2000, 3000));
    // Clockwise, pixel (x, y) of the result comes from (y, 1999 - x) of the source: (0, 0) from
    // (0, 1999), and (1999, 2999) from (2999, 0).
    QCOMPARE(QColor(Turned.pixel(0, 0)), QColor(Big.pixel(0, 1999)));
    QCOMPARE(QColor(Turned.pixel(1999, 2999)), QColor(Big.pixel(2999, 0)));
    QCOMPARE(F.View->Picture().size(), QSize(2000, 3000));
}

// The bar moves in steps of 25 %: 3 x 25 = 75 and 20 x 25 = 500. Position 0 is a special case,
// with factor 0.0 standing for "fit" and not for a size of nothing.
void tst_EditImage::zoomBar_data()
{
    QTest::addColumn<int>("Position");
    QTest::addColumn<QString>("Label");
    QTest::addColumn<double>("Factor");
    QTest::newRow("3") << 3 << "75%" << 0.75;
    QTest::newRow("20") << 20 << "500%" << 5.0;
    QTest::newRow("0") << 0 << "Fit to view" << 0.0;
}

void tst_EditImage::zoomBar()
{
    QFETCH(int, Position);
    QFETCH(QString, Label);
    QFETCH(double, Factor);
    TFormEditImage F(false, QString(), QString());
    F.AddAndShow(FStart);
    // A slider signals only a real change of value. Moving it elsewhere first (to 5 for the row
    // that tests 0, to 0 for the others) makes sure the next line triggers the update.
    F.TBStretchFactor->setValue(Position == 0 ? 5 : 0);
    F.TBStretchFactor->setValue(Position);
    QCOMPARE(F.LabelStretchFactor->text(), Label);
    QCOMPARE(F.View->StretchFactor(), Factor);
}

// The tool buttons drive two things, the view's magnifier and its selection, and btnResize has to
// follow them: it is enabled with the resizable selection and disabled with the magnifier or the
// magnetic one.
void tst_EditImage::toolsAndResizeButton()
{
    TFormEditImage F(false, QString(), QString());
    F.AddAndShow(FStart);
    F.SelResizeableBtn->click();
    QVERIFY(F.btnResize->isEnabled());
    QVERIFY(F.View->Selection()->Active());
    F.MagnifierBtn->click();
    QVERIFY(!F.btnResize->isEnabled());
    QVERIFY(!F.SelResizeableBtn->isChecked()); // one tool at a time
    QVERIFY(F.View->MagnifierActivated());
    QVERIFY(!F.View->Selection()->Active());
    F.SelMagneticBtn->click();
    QVERIFY(!F.btnResize->isEnabled());
    QVERIFY(!F.View->MagnifierActivated());
    QCOMPARE(F.View->Selection()->Mode(), smMagnetic);
    // A second click on the pressed button releases it, which a strictly exclusive button group
    // would not allow.
    F.SelMagneticBtn->click(); // all tools up
    QVERIFY(!F.View->Selection()->Active());
}

// Takes one picture through a crop and then through painting, checking the view in memory as well
// as the files behind the slides.
void tst_EditImage::cropAndMagneticPaint()
{
    const QString Big = FHome->filePath("big.png");
    QVERIFY(Pattern(400, 300).save(Big));
    TFormEditImage F(false, QString(), QString());
    // The selection works in widget coordinates, so the form needs a real size and a finished
    // layout before CanvasBitmapRect() is of use.
    F.resize(900, 640);
    F.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F));
    F.AddAndShow(Big);
    TzsiSelection *S = F.View->Selection();
    // Crop: a resizable selection over part of the picture.
    F.SelResizeableBtn->click();
    const QRect C = F.View->CanvasBitmapRect();
    S->SetSelRect(C.left(), C.top(), C.left() + 49, C.top() + 29);
    QRect Pic, V;
    // Asked before the click, because the crop clears the selection. The expected size is taken
    // from here and not written as a number, since the zoom decides how many picture pixels lie
    // under the selected area.
    QVERIFY(F.View->SelectionToPicture(Pic, V));
    F.btnResize->click();
    const TzsiSlideShow *SS = F.View->SlideShow();
    QCOMPARE(SS->Count(), 2);
    QCOMPARE(SS->Current(), 1);
    QCOMPARE(QImage(SS->Name(1)).size(), Pic.size());
    QCOMPARE(F.View->Picture().size(), Pic.size());
    QVERIFY(!S->HasSelection());

    // Magnetic: draw a small rectangle, then drag with the left button.
    F.SelMagneticBtn->click();
    // At 100 % one screen pixel is one picture pixel, which makes the number of painted pixels
    // predictable.
    F.TBStretchFactor->setValue(4); // 100 %
    // Read again, as the crop and the new zoom have both changed where the picture lies.
    const QRect Canvas = F.View->CanvasBitmapRect();
    const QPoint A = Canvas.topLeft() + QPoint(5, 5);
    // Press, move by (4, 4) and release mark out the 4 x 4 piece. From the release on the
    // selection follows the mouse, and nothing is painted yet.
    Mouse(S, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, A);
    Mouse(S, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, A + QPoint(4, 4));
    Mouse(S, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, A + QPoint(4, 4));
    QVERIFY(S->IsFollowing());
    QCOMPARE(RedPixels(F.View->Picture()), 0);
    // The moves carry the held left button without a new press. They land at x offsets 10, 16, 22,
    // 28 and 34; steps of 6 are wider than the 4-pixel stamp, so no two stamps overlap.
    for (int I = 0; I < 5; ++I)
        Mouse(S, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, A + QPoint(10 + I * 6, 10));
    // Each stamp covers the 4 x 4 pixels drawn, no more.
    const int Red = RedPixels(F.View->Picture());
    // 5 stamps of 16 pixels give 80. A larger count would mean that the stamp's edge spills over,
    // a smaller one that moves were lost or stamps overlapped.
    QCOMPARE(Red, 5 * 16);
    // The paint reaches a file through the next turn.
    F.btnFlipH->click();
    // A flip moves pixels without changing their number, so the newest slide's file must hold the
    // same 80.
    QCOMPARE(RedPixels(QImage(SS->Name(SS->Count() - 1))), Red);
}

// CAM, HOME and HOMEDIR are placeholders that the test expands to the camera folder, the program
// folder and the user's home. Each row has one thing wrong: the first two pair a bad program with
// a good folder, the rest a program that runs with a bad folder. An empty Kept means there is no
// file to look for.
void tst_EditImage::cameraSetupRefused_data()
{
    QTest::addColumn<QString>("Program");
    QTest::addColumn<QString>("Folder");
    QTest::addColumn<QString>("Kept"); // a file that must survive
    QTest::newRow("no-program") << "/nonexistent/camera" << "CAM" << "CAM/old.jpg";
    // The picture exists but has no execute permission, so being there is not enough for a
    // program.
    QTest::newRow("not-executable") << "HOME/start.png" << "CAM" << "CAM/old.jpg";
    QTest::newRow("empty-folder") << "/bin/true" << "" << "";
    // Lower case on purpose: the expansion is case-sensitive, so "cam" stays a relative path.
    QTest::newRow("relative") << "/bin/true" << "cam" << "";
    QTest::newRow("missing") << "/bin/true" << "HOME/nowhere" << "";
    QTest::newRow("home") << "/bin/true" << "HOMEDIR" << "HOMEDIR/keep.txt";
    QTest::newRow("root") << "/bin/true" << "/" << "";
    QTest::newRow("above-home") << "/bin/true" << "HOMEDIR/.." << "";
    QTest::newRow("program-data") << "/bin/true" << "HOME" << "HOME/start.png";
    QTest::newRow("temp") << "/bin/true" << "HOME/Temp" << "HOME/Temp/keep.bmp";
    // The link leads to the very folder that cameraModeWatchesFolder() accepts under its real
    // name. In the next row the link is a parent, so the last part of the path is an ordinary
    // folder.
    QTest::newRow("link") << "/bin/true" << "HOME/camlink" << "CAM/old.jpg";
    QTest::newRow("through-link") << "/bin/true" << "HOME/camlink/inner" << "CAM/inner/old.jpg";
}

// Camera mode deletes what it finds in its folder, so a refusal must come before anything is
// removed. Both ways in are tried: ShowEditImage(), which takes its setup from the settings, and
// CheckCameraSetup() directly.
void tst_EditImage::cameraSetupRefused()
{
    QFETCH(QString, Program);
    QFETCH(QString, Folder);
    QFETCH(QString, Kept);
    QTemporaryDir HomeDir;
    const QByteArray OldHome = qgetenv("HOME");
    // Points the home folder at a throwaway one, so the rows about the home never touch that of
    // whoever runs the tests.
    qputenv("HOME", HomeDir.path().toLocal8Bit());
    const QString Cam = FHome->filePath("cam");
    QVERIFY(QDir().mkpath(Cam + "/inner"));
    QVERIFY(QDir().mkpath(TempPath()));
    QVERIFY(QFile::link(Cam, FHome->filePath("camlink")));
    for (const QString &F : {Cam + "/old.jpg", Cam + "/inner/old.jpg", HomeDir.filePath("keep.txt"),
                             TempPath() + "keep.bmp"}) {
        QFile W(F);
        QVERIFY(W.open(QIODevice::WriteOnly));
        W.write("x");
    }
    const auto Expand = [&](QString S) {
        // HOMEDIR has to go first: replacing HOME first would turn "HOMEDIR/keep.txt" into the
        // program folder's path followed by "DIR/keep.txt".
        return S.replace("HOMEDIR", HomeDir.path()).replace("HOME", FHome->path()).replace("CAM", Cam);
    };
    WriteIniValue("GenSetting", "CameraFileExe", Expand(Program));
    WriteIniValue("GenSetting", "CameraImageFolder", Expand(Folder));
    // Listens during both calls, yet one message is expected: CheckCameraSetup() hands its reason
    // back in Why.
    TMsgRecorder Msgs;
    QString Name = "unchanged";
    const bool Ok = ShowEditImage(Name, true);
    QString Why;
    const bool Accepted = CheckCameraSetup(Expand(Program), Expand(Folder), Why);
    // Put back before the results are checked, since a failing QVERIFY leaves the function at
    // once.
    qputenv("HOME", OldHome);
    QVERIFY(!Ok);
    QVERIFY(!Accepted);
    // A refused setup leaves the caller's name as it was, whereas Cancel in the open form empties
    // it (see showEditImageEditMode).
    QCOMPARE(Name, QString("unchanged"));
    QCOMPARE(Msgs.Count(), 1);
    QVERIFY(!Msgs.LastText().isEmpty());
    if (!Kept.isEmpty())
        QVERIFY2(QFile::exists(Expand(Kept)), qPrintable(Expand(Kept)));
}

// Plays the camera by saving files into the folder, and calls WatchCameraFolder() by hand for most
// passes so that the slide count after a given pass is known.
void tst_EditImage::cameraModeWatchesFolder()
{
    const QString Cam = FHome->filePath("cam");
    QVERIFY(QDir().mkpath(Cam));
    const QString Outside = FHome->filePath("outside.txt");
    QFile O(Outside);
    QVERIFY(O.open(QIODevice::WriteOnly));
    O.close();
    QVERIFY(QFile::link(Outside, Cam + "/link.txt"));
    QVERIFY(Pattern(10, 10).save(Cam + "/old.png"));
    QString Why;
    QVERIFY2(CheckCameraSetup("/bin/true", Cam + "/", Why), qPrintable(Why));

    TFormEditImage F(true, "/bin/true", Cam + "/");
    F.AddAndShow(QString());
    // Clears the old pictures and starts the timer. Shots must be saved after this call or they
    // would be deleted as old.
    F.BeforeOpen();
    QVERIFY(!QFile::exists(Cam + "/old.png"));            // old pictures go
    // QFile::exists() follows links, so the link itself is tested with isSymLink() and its target
    // separately.
    QVERIFY(QFileInfo(Cam + "/link.txt").isSymLink());    // a link is left alone
    QVERIFY(QFile::exists(Outside));                      // and so is its target
    QVERIFY(F.Timer1->isActive());
    QFile::remove(Cam + "/link.txt");
    QCOMPARE(F.View->SlideShow()->Count(), 0);

    QVERIFY(Pattern(30, 20).save(Cam + "/shot1.png"));
    F.WatchCameraFolder(); // just written: waits for its size to hold
    // The first pass notes the new file and its size, the second finds the size unchanged and adds
    // the slide.
    F.WatchCameraFolder();
    const TzsiSlideShow *SS = F.View->SlideShow();
    QCOMPARE(SS->Count(), 1);
    // The slide points at the camera's file itself; no copy is made in Temp.
    QCOMPARE(SS->Name(0), Cam + "/shot1.png");
    QCOMPARE(F.View->Picture().size(), QSize(30, 20));
    QVERIFY(Pattern(30, 20).save(Cam + "/shot1.png")); // same name again
    F.WatchCameraFolder();
    F.WatchCameraFolder();
    // Two passes would be enough for a new file, so the unchanged count shows that a name already
    // taken in is not added again.
    QCOMPARE(SS->Count(), 1);
    QVERIFY(QDir().mkdir(Cam + "/sub")); // listed, shown as the error picture
    F.WatchCameraFolder();
    QCOMPARE(SS->Count(), 2);
    // 300 x 300 is the size of the error picture.
    QCOMPARE(F.View->Picture().size(), QSize(300, 300));
    QVERIFY(F.Timer1->isActive());
    // The timer does the same on its own.
    QVERIFY(Pattern(12, 12).save(Cam + "/shot2.png"));
    // The macro runs the event loop while it waits, which lets Timer1 fire. The file needs two
    // passes here as well, hence the generous limit.
    QTRY_COMPARE_WITH_TIMEOUT(SS->Count(), 3, 4000);
    // A slide that is no picture is never handed back.
    F.StepBack();
    TMsgRecorder Msgs;
    F.btnOk->click();
    // 0 shows that the dialog was not accepted; the form stays usable, and stepping on to a good
    // slide lets the same button succeed.
    QCOMPARE(F.result(), 0);
    QCOMPARE(Msgs.Count(), 1);
    QVERIFY(Msgs.LastText().endsWith(Cam + "/sub"));
    F.StepForward();
    F.btnOk->click();
    QCOMPARE(F.result(), int(QDialog::Accepted));
    QCOMPARE(F.Result(), Cam + "/shot2.png");
    // The folder removed: watching stops quietly.
    QVERIFY(QDir(Cam).removeRecursively());
    F.WatchCameraFolder();
    QVERIFY(!F.Timer1->isActive());
}

// Covers what ShowEditImage() does to its name argument: on OK it becomes the result, on Cancel it
// is emptied.
void tst_EditImage::showEditImageEditMode()
{
    QString Missing = FHome->filePath("none.png");
    QVERIFY(!ShowEditImage(Missing, false));
    // A "GIF" that holds PNG data is refused with a message; nothing opens.
    QString Fake = FHome->filePath("fake.gif");
    QVERIFY(QFile::copy(FStart, Fake));
    {
        TMsgRecorder Msgs;
        QVERIFY(!ShowEditImage(Fake, false));
        QCOMPARE(Msgs.Count(), 1);
        QVERIFY(Msgs.LastText().startsWith("The picture cannot be read"));
    }
    WriteIniValue("GenSetting", "CameraFileExe", "");
    QString Cam;
    QVERIFY(!ShowEditImage(Cam, true)); // no camera program: nothing opens
    QString Name = FStart;
    // ShowEditImage() blocks in a modal dialog, so the clicks are queued beforehand and run once
    // the dialog's own event loop turns. Without them the call would wait for a user.
    QTimer::singleShot(0, [] {
        auto *F = qobject_cast<TFormEditImage *>(QApplication::activeModalWidget());
        QVERIFY(F);
        F->btnRotateLeft->click();
        F->btnOk->click();
    });
    QVERIFY(ShowEditImage(Name, false));
    QVERIFY(Name.startsWith(TempPath()));
    // A quarter turn swaps 60 x 40 into 40 x 60, so the name leads to the edited picture and not
    // to the original.
    QCOMPARE(QImage(Name).size(), QSize(40, 60));
    Name = FStart;
    QTimer::singleShot(0, [] { qobject_cast<TFormEditImage *>(QApplication::activeModalWidget())->btnCancel->click(); });
    QVERIFY(!ShowEditImage(Name, false));
    QVERIFY(Name.isEmpty());
}

void tst_EditImage::screenshots()
{
    for (const auto Dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        QApplication::setLayoutDirection(Dir);
        // A new form for each direction, made after the direction is set, so its layout and
        // captions are built for it.
        TFormEditImage F(false, QString(), QString());
        F.show();
        QVERIFY(QTest::qWaitForWindowExposed(&F));
        F.AddAndShow(FStart);
        F.TBStretchFactor->setValue(12);
        // Nothing of the tool column may be cut off.
        QVERIFY(LiesInside(&F, {F.btnOk, F.btnCancel, F.btnResize, F.Navigator}));
        QCOMPARE(F.btnOk->text(), Dir == Qt::RightToLeft ? QString("موافق") : QString("Ok"));
        SaveScreenshot(&F, "EditImage");
    }
}

// Widgets need a full QApplication, which this macro creates. The .moc include below is required
// because a Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_EditImage)
#include "tst_EditImage.moc"
