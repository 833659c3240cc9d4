// The render form and the Temp clean-up.
#include "Client/Source/ImageCtrl/Img_Ctrl.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Imaging/ImagingErrors.h"
#include "Platform/Imaging/PictureCodec.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

QByteArray ReadAll(const QString &Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// Zeros stand for a file that is missing, too short or no BMP, and so fail the size checks.
struct TBmpHeader {
    int Width = 0, Height = 0, Bits = 0;
};

// Reads the raw file because a decoded picture no longer tells its stored depth. The file header
// takes 14 bytes; in the info header after it the width is at 18, the height at 22 and the depth
// at 28. The last field ends at byte 30, hence the minimum size.
TBmpHeader ReadBmpHeader(const QString &Path)
{
    const QByteArray B = ReadAll(Path);
    TBmpHeader H;
    if (B.size() < 30 || !B.startsWith("BM"))
        return H;
    H.Width = qFromLittleEndian<qint32>(B.constData() + 18);
    H.Height = qFromLittleEndian<qint32>(B.constData() + 22);
    H.Bits = qFromLittleEndian<quint16>(B.constData() + 28);
    return H;
}

} // namespace

// The two source pictures are made once: one with a sharp colour edge to show stretching, one
// fully clear to show what is drawn beneath it.
class TestImgCtrl : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    QString FPortrait; // 300 x 600: red left half, blue right half
    QString FClear;    // fully transparent PNG

private slots:
    void initTestCase();
    void renderSizeAndDepth_data();
    void renderSizeAndDepth();
    void renderStretchesAndFrames();
    void renderOverwritesAndRefusesBadInput();
    void loadPicture();
    void deleteTempFiles();
};

void TestImgCtrl::initTestCase()
{
    QVERIFY(FDir.isValid());
    // Puts TempPath(), where the form writes its bitmap, inside FDir.
    SetProgramFileName(FDir.filePath(QStringLiteral("halvero")));
    QImage P(300, 600, QImage::Format_RGB32);
    P.fill(Qt::blue);
    for (int Y = 0; Y < 600; ++Y)
        for (int X = 0; X < 150; ++X)
            P.setPixel(X, Y, qRgb(255, 0, 0));
    FPortrait = FDir.filePath(QStringLiteral("portrait.jpg.bmp"));
    QVERIFY(P.save(FPortrait, "BMP"));
    QImage C(50, 50, QImage::Format_ARGB32);
    C.fill(Qt::transparent);
    FClear = FDir.filePath(QStringLiteral("clear.png"));
    QVERIFY(C.save(FClear, "PNG"));
}

// Height comes before Width, as in RenderToBitmap(). A Ppi of 0 means the default of 96.
void TestImgCtrl::renderSizeAndDepth_data()
{
    QTest::addColumn<int>("Height");
    QTest::addColumn<int>("Width");
    QTest::addColumn<int>("Ppi");
    QTest::addColumn<bool>("Mono");
    QTest::addColumn<int>("Bits");
    QTest::newRow("800x600 colour") << 600 << 800 << 0 << false << 32;
    QTest::newRow("800x600 mono") << 600 << 800 << 0 << true << 1;
    // BMP rows are padded to whole 4-byte units: 37 pixels at one bit need 5 bytes and take 8. A
    // width that is no multiple of 8 tests this.
    QTest::newRow("odd 37x13 mono, 120 ppi") << 13 << 37 << 120 << true << 1;
    QTest::newRow("1x1 colour") << 1 << 1 << 0 << false << 32;
}

void TestImgCtrl::renderSizeAndDepth()
{
    QFETCH(int, Height);
    QFETCH(int, Width);
    QFETCH(int, Ppi);
    QFETCH(bool, Mono);
    QFETCH(int, Bits);
    // The caller owns the form that CreateVisible() returns, hence the unique_ptr.
    std::unique_ptr<TImgCtrl> Form(TImgCtrl::CreateVisible(false));
    QVERIFY(!Form->isVisible());
    QString Out;
    Form->RenderToBitmap(FPortrait, Height, Width, Ppi, Mono, Out);
    // The name is fixed, so a render replaces the one before it.
    QCOMPARE(Out, TempPath() + QStringLiteral("Temp.bmp"));
    const TBmpHeader H = ReadBmpHeader(Out);
    QCOMPARE(H.Width, Width);
    QCOMPARE(H.Height, Height);
    QCOMPARE(H.Bits, Bits);
    const QImage Back = DecodePicture(ReadAll(Out));
    QCOMPARE(Back.size(), QSize(Width, Height));
    QCOMPARE(Form->PixelsPerInch(), Ppi > 0 ? Ppi : 96);
}

// The drawing order shows in the pixels: white ground and black frame lie below, and the picture
// covers both wherever it is opaque.
void TestImgCtrl::renderStretchesAndFrames()
{
    TImgCtrl Form;
    QString Out;
    // A portrait picture fills the landscape bitmap: stretched, not letter-boxed.
    Form.RenderToBitmap(FPortrait, 600, 800, 0, false, Out);
    QImage Back = DecodePicture(ReadAll(Out));
    // Stretching 300 columns to 800 moves the colour edge from 150 to 400. The probes at 390 and
    // 410 keep 10 pixels away, clear of any blending there, and columns 0 and 799 show that an
    // opaque picture hides the frame.
    for (int Y : {0, 300, 599}) {
        QCOMPARE(QColor(Back.pixel(0, Y)), QColor(Qt::red));
        QCOMPARE(QColor(Back.pixel(390, Y)), QColor(Qt::red));
        QCOMPARE(QColor(Back.pixel(410, Y)), QColor(Qt::blue));
        QCOMPARE(QColor(Back.pixel(799, Y)), QColor(Qt::blue));
    }
    // Where the picture is transparent the frame and the white ground show.
    Form.RenderToBitmap(FClear, 60, 80, 0, false, Out);
    Back = DecodePicture(ReadAll(Out));
    for (QPoint P : {QPoint(0, 0), QPoint(79, 0), QPoint(0, 59), QPoint(79, 59), QPoint(40, 0), QPoint(0, 30)})
        QCOMPARE(QColor(Back.pixel(P)), QColor(Qt::black));
    // Black at (0, 0) and white at (1, 1) make the frame exactly one pixel wide.
    QCOMPARE(QColor(Back.pixel(1, 1)), QColor(Qt::white));
    QCOMPARE(QColor(Back.pixel(40, 30)), QColor(Qt::white));
    // The same in one bit per pixel.
    Form.RenderToBitmap(FClear, 60, 80, 0, true, Out);
    Back = DecodePicture(ReadAll(Out));
    QCOMPARE(QColor(Back.pixel(0, 0)), QColor(Qt::black));
    QCOMPARE(QColor(Back.pixel(40, 30)), QColor(Qt::white));
}

void TestImgCtrl::renderOverwritesAndRefusesBadInput()
{
    TImgCtrl Form;
    QString Out;
    Form.RenderToBitmap(FPortrait, 10, 20, 0, false, Out);
    Form.RenderToBitmap(FPortrait, 30, 40, 0, false, Out);
    QCOMPARE(ReadBmpHeader(Out).Width, 40);
    QCOMPARE(QDir(TempPath()).entryList(QDir::Files), QStringList{QStringLiteral("Temp.bmp")});

    const QString Text = FDir.filePath(QStringLiteral("note.bmp"));
    QFile F(Text);
    QVERIFY(F.open(QIODevice::WriteOnly));
    F.write("just words");
    F.close();
    // Removed so that the last check proves the refused calls wrote nothing.
    QFile::remove(Out);
    Out = QStringLiteral("stale");
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphic, Form.RenderToBitmap(Text, 30, 40, 0, false, Out));
    QVERIFY(Out.isEmpty());
    // A missing picture raises the same error as an unreadable one. A width or height below 1 is
    // refused as an invalid operation, even with a good picture.
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphic,
                             Form.RenderToBitmap(FDir.filePath(QStringLiteral("gone.png")), 30, 40, 0, false, Out));
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphicOperation, Form.RenderToBitmap(FPortrait, 0, 40, 0, false, Out));
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphicOperation, Form.RenderToBitmap(FPortrait, 30, -1, 0, true, Out));
    QVERIFY(!QFile::exists(TempPath() + QStringLiteral("Temp.bmp")));
}

void TestImgCtrl::loadPicture()
{
    TImgCtrl Form;
    QCOMPARE(Form.LoadPicture(FPortrait).size(), QSize(300, 600));
    // LoadPicture() answers a missing file or a folder with a null image, where RenderToBitmap()
    // throws.
    QVERIFY(Form.LoadPicture(FDir.filePath(QStringLiteral("gone.png"))).isNull());
    QVERIFY(Form.LoadPicture(FDir.path()).isNull()); // a folder
    QCOMPARE(Form.FileToStream(FClear)->size(), QFileInfo(FClear).size());
}

void TestImgCtrl::deleteTempFiles()
{
    const QString Temp = TempPath();
    QDir().mkpath(Temp + QStringLiteral("Sub"));
    // Covers plain, upper-case and hidden names, plus a file one level down that has to survive.
    for (const char *Name : {"a.bmp", "B.GIF", ".hidden", "Sub/keep.txt"}) {
        QFile F(Temp + QString::fromLatin1(Name));
        QVERIFY(F.open(QIODevice::WriteOnly));
    }
    const QString Outside = FDir.filePath(QStringLiteral("outside"));
    QDir().mkpath(Outside);
    // The temporary QFile closes at the end of the statement and leaves an empty file behind.
    QFile(Outside + QStringLiteral("/precious.txt")).open(QIODevice::WriteOnly);
    QVERIFY(QFile::link(Outside, Temp + QStringLiteral("Link")));

    DeleteTempFiles();
    // The filter includes hidden and system entries, so a leftover dot file or dangling link would
    // show up here. The clean-up removes files and links and leaves subfolders with their content.
    QCOMPARE(QDir(Temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("Sub")});
    QVERIFY(QFile::exists(Temp + QStringLiteral("Sub/keep.txt")));
    QVERIFY(QFile::exists(Outside + QStringLiteral("/precious.txt"))); // the link went, not its target

    QDir(Temp).removeRecursively();
    DeleteTempFiles(); // no folder: nothing to do, nothing reported
}

// TImgCtrl is a form, so the tests need the full QApplication that this macro sets up.
QTEST_MAIN(TestImgCtrl)
#include "tst_ImgCtrl.moc"
