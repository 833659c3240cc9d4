// The camera window, fed by a source that draws real, changing frames
// through the same interface a camera uses.
#include "Client/Source/ImageCtrl/FormShots.h"
#include "Client/Source/ImageCtrl/Form_Camera.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Capture/FrameSource.h"

#include <QDir>
#include <QLabel>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {


// Returns bare file names, not paths. QDir name filters ignore case unless QDir::CaseSensitive is
// given, so "*.GIF" would also match a lower-case ending. Callers compare exact counts, so the
// folder has to be empty when a test starts.
QStringList TempFiles(const QString &Filter)
{
    return QDir(TempPath()).entryList({Filter}, QDir::Files);
}

// The test camera the window is using.
TPatternFrameSource *Pattern(const TCamCaptureForm &F)
{
    // The cast is unchecked, so call this only while a pattern source is current. After a switch
    // of camera, call it again rather than keep the old pointer.
    return static_cast<TPatternFrameSource *>(F.Source()->Current());
}

// Two test cameras tried in turn: "Camera A" failing as Failure says, then
// "Camera B", working unless it fails too.
TFrameSourceListFactory TwoCameras(int Failure, const QString &Text, bool SecondFails = false)
{
    // Captures by copy because the factory runs after TwoCameras has returned. Each call builds
    // fresh sources, which then belong to the caller.
    return [=] {
        std::vector<std::unique_ptr<TFrameSource>> L;
        auto A = std::make_unique<TPatternFrameSource>(QSize(320, 240), 50);
        A->SetName(QStringLiteral("Camera A"));
        // The failure travels as an int because the test table stores it that way; here it becomes
        // the enum again.
        A->SetFailure(TPatternFrameSource::TFailure(Failure), Text, 3);
        auto B = std::make_unique<TPatternFrameSource>(QSize(160, 120), 50);
        B->SetName(QStringLiteral("Camera B"));
        // Fails in another way and with another text than Camera A, so a test can tell whose
        // reason is shown.
        if (SecondFails)
            B->SetFailure(TPatternFrameSource::pfErrorAfter, QStringLiteral("Device unplugged"), 2);
        // The order matters: Camera A gets index 0 and Camera B index 1, the index
        // nextCameraWhenOneFails waits for.
        L.push_back(std::move(A));
        L.push_back(std::move(B));
        return L;
    };
}

} // namespace

// Qt Test calls init and cleanup around each test function and each data row, so every run starts
// with its own home folder and the pattern camera installed.
class tst_CameraForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void captureThreeTimesThenOk();
    void okWithoutCaptureTakesOne();
    void cancelStopsTheSource();
    void noCamera();
    void nextCameraWhenOneFails_data();
    void nextCameraWhenOneFails();
    void everyCameraFails();
    void screenshots();

private:
    // Replacing or destroying this deletes the folder it held, with the files in it.
    std::unique_ptr<QTemporaryDir> FHome;
    TFrameSourceFactory FOld;
    TFrameSourceListFactory FOldList;
};

void tst_CameraForm::init()
{
    FHome = std::make_unique<QTemporaryDir>();
    SetProgramFileName(FHome->filePath("halvero"));
    // The setter hands back the previous factory, kept for cleanup and for noCamera.
    FOld = SetFrameSourceFactory([] { return std::make_unique<TPatternFrameSource>(QSize(320, 240), 50); });
    FOldList = SetFrameSourceListFactory(nullptr);
    TCamCaptureForm::FirstFrameMs = 300;
}

// Undoes the global settings here rather than at the end of each test, because a failing QVERIFY
// returns from the test at once.
void tst_CameraForm::cleanup()
{
    SetFrameSourceListFactory(FOldList);
    SetFrameSourceFactory(FOld);
    SetProgramFileName(QString());
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

void tst_CameraForm::captureThreeTimesThenOk()
{
    TCamCaptureForm F;
    QVERIFY(F.HasCamera());
    auto *Src = Pattern(F);
    QList<QImage> Shots;
    for (int I = 0; I < 3; ++I) {
        const int Before = Src->FrameNumber();
        // Runs the event loop while it waits, so frames can arrive: with Before at 7 it goes on
        // once the count reaches 9.
        QTRY_VERIFY(Src->FrameNumber() >= Before + 2); // a new frame each time
        F.btnCapture->click();
        QVERIFY(F.Result().endsWith(".bmp"));
        Shots << QImage(F.Result());
        QCOMPARE(Shots.last().size(), QSize(320, 240));
    }
    QVERIFY(Shots[0] != Shots[2]);
    QCOMPARE(TempFiles("*.bmp").size(), 3);
    F.btnOk->click();
    // Two different calls: result() is QDialog's code, Result() is the path of the picture file.
    QCOMPARE(F.result(), int(QDialog::Accepted));
    QVERIFY(F.Result().startsWith(TempPath()));
    QVERIFY(F.Result().endsWith(".GIF"));
    // GIF holds at most 256 colours per image, so an exact comparison with the bitmap could fail;
    // the mean difference is compared instead.
    const QImage Gif(F.Result());
    QCOMPARE(Gif.size(), QSize(320, 240));
    // The third frame was converted, not the first.
    QVERIFY(MeanDifference(Gif, Shots[2]) < MeanDifference(Gif, Shots[0]));
    QCOMPARE(TempFiles("*.bmp").size(), 3); // earlier frames stay
}

void tst_CameraForm::okWithoutCaptureTakesOne()
{
    TCamCaptureForm F;
    auto *Src = Pattern(F);
    TMsgRecorder Msgs;
    // Nothing has run the event loop since the window was built, so the frame count is still zero.
    F.btnOk->click(); // no frame has arrived yet: refused, the window stays
    QCOMPARE(F.result(), 0);
    QCOMPARE(Msgs.Count(), 1);
    QTRY_VERIFY(Src->FrameNumber() > 0);
    F.btnOk->click();
    QCOMPARE(F.result(), int(QDialog::Accepted));
    QVERIFY(F.Result().endsWith(".GIF"));
    QCOMPARE(TempFiles("*.bmp").size(), 1);
    QCOMPARE(TempFiles("*.GIF").size(), 1);
}

void tst_CameraForm::cancelStopsTheSource()
{
    // Must be set before CaptureCameraImage, which blocks in its modal loop; the timer fires
    // inside that loop and closes the window.
    QTimer::singleShot(100, [] {
        auto *F = qobject_cast<TCamCaptureForm *>(QApplication::activeModalWidget());
        QVERIFY(F);
        QVERIFY(Pattern(*F)->FrameNumber() > 0);
        QTest::keyClick(F, Qt::Key_Escape);
    });
    // Starts non-empty so that the check below proves a cancelled capture clears the name.
    QString Name = "x";
    QVERIFY(!CaptureCameraImage(Name));
    QVERIFY(Name.isEmpty());

    TCamCaptureForm F;
    auto *Src = Pattern(F);
    QTRY_VERIFY(Src->FrameNumber() > 0);
    F.btnCancel->click();
    const int N = Src->FrameNumber();
    // Keeps the event loop running, so a source that was still active would raise the count above
    // N.
    QTest::qWait(100);
    QCOMPARE(Src->FrameNumber(), N);
}

void tst_CameraForm::noCamera()
{
    SetFrameSourceFactory(FOld); // the real camera source
    if (!QMediaDevices::videoInputs().isEmpty())
        QSKIP("this computer has a camera");
    TMsgRecorder Msgs;
    TCamCaptureForm F;
    QVERIFY(!F.HasCamera());
    QCOMPARE(F.MyLabel->text(), QString("No camera"));
    QVERIFY(!F.btnCapture->isEnabled());
    F.btnOk->click();
    QCOMPARE(F.result(), 0);
    QCOMPARE(Msgs.LastText(), QString("No camera"));
    F.btnCancel->click();
    QCOMPARE(F.result(), int(QDialog::Rejected));
}

void tst_CameraForm::nextCameraWhenOneFails_data()
{
    QTest::addColumn<int>("Failure");
    QTest::newRow("refuses to start") << int(TPatternFrameSource::pfRefuseStart);
    QTest::newRow("error after some frames") << int(TPatternFrameSource::pfErrorAfter);
    // No error announces this case, so the window has to give up on the camera by itself.
    QTest::newRow("never delivers a frame") << int(TPatternFrameSource::pfSilent);
}

// The default camera fails: the next one takes over, its name shows and
// its frame is what OK hands back.
void tst_CameraForm::nextCameraWhenOneFails()
{
    QFETCH(int, Failure);
    SetFrameSourceListFactory(TwoCameras(Failure, QStringLiteral("Device busy")));
    TMsgRecorder Msgs;
    TCamCaptureForm F;
    // The switch may come only after the event loop has run, hence the wait.
    QTRY_COMPARE(F.Source()->CurrentIndex(), 1);
    QCOMPARE(F.MyLabel->text(), QString("Camera B"));
    QTRY_VERIFY(Pattern(F)->FrameNumber() > 0);
    QVERIFY(F.HasCamera());
    QVERIFY(F.btnCapture->isEnabled());
    F.btnOk->click();
    QCOMPARE(F.result(), int(QDialog::Accepted));
    // Camera A draws 320x240, so this size proves the picture came from Camera B.
    QCOMPARE(QImage(F.Result()).size(), QSize(160, 120));
    QCOMPARE(Msgs.Count(), 0);
    QVERIFY(F.CameraError().isEmpty());
}

// No camera works: the user reads why, in the preview and when pressing OK,
// instead of a black picture; Cancel still closes.
void tst_CameraForm::everyCameraFails()
{
    SetFrameSourceListFactory(TwoCameras(TPatternFrameSource::pfRefuseStart, QStringLiteral("Device busy"), true));
    TMsgRecorder Msgs;
    TCamCaptureForm F;
    // Camera B can start before it fails, so the window may have a camera for a while.
    QTRY_VERIFY(!F.HasCamera());
    QCOMPARE(F.MyLabel->text(), QString("The camera does not work"));
    QVERIFY(!F.btnCapture->isEnabled());
    for (const char *Why : {"Camera A: Device busy", "Camera B: Device unplugged"})
        QVERIFY2(F.PreviewMessage().contains(QLatin1String(Why)), qPrintable(F.PreviewMessage()));
    F.btnOk->click();
    QCOMPARE(F.result(), 0);
    QCOMPARE(Msgs.LastText(), F.CameraError());
    QVERIFY(Msgs.LastText().contains("Device unplugged"));
    F.btnCancel->click();
    QCOMPARE(F.result(), int(QDialog::Rejected));
}

void tst_CameraForm::screenshots()
{
    for (const auto Dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        // Set before the window is built, since the caption checked below depends on the
        // direction.
        QApplication::setLayoutDirection(Dir);
        TCamCaptureForm F;
        F.show();
        QVERIFY(QTest::qWaitForWindowExposed(&F));
        QTRY_VERIFY(Pattern(F)->FrameNumber() > 2);
        QVERIFY(LiesInside(&F, {F.btnOk, F.btnCapture, F.btnCancel}));
        QCOMPARE(F.btnCapture->text(), Dir == Qt::RightToLeft ? QString("التقاط") : QString("Capture"));
        SaveScreenshot(&F, "CameraForm");
    }
}

// Creates the QApplication the widgets need. The moc file is included below because the Q_OBJECT
// class lives in this .cpp.
QTEST_MAIN(tst_CameraForm)
#include "tst_CameraForm.moc"
