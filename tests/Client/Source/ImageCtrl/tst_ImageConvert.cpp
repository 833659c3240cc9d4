// ConvertImageFile and the temporary names, in a program folder of our own.
#include "Client/Source/ImageCtrl/ImageConvert.h"
#include "Platform/Base/Exceptions.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Imaging/ImagingErrors.h"
#include "Platform/Imaging/TestPictures.h"

#include <QDir>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestPictures;

namespace {

// A file that cannot be opened reads as empty bytes, the same as an empty file.
QByteArray ReadAll(const QString &Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// A failed QVERIFY marks the test as failed but returns only from this helper; the calling test
// runs on.
void WriteAll(const QString &Path, const QByteArray &Bytes)
{
    QFile F(Path);
    QVERIFY(F.open(QIODevice::WriteOnly));
    F.write(Bytes);
}

// Bare file names without subfolders. A missing Temp folder gives an empty list as well.
QStringList TempFiles() { return QDir(TempPath()).entryList(QDir::Files); }

} // namespace

// The source picture is made once and shared, while Temp is emptied before each test. That lets a
// test state exactly which files a call may leave behind.
class TestImageConvert : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    // The misleading extension makes the conversions prove that the content, not the name, decides
    // how a file is read.
    QString FSource; // a PNG under a ".jpg" name
    QImage FPicture;

private slots:
    void initTestCase();
    void init();
    void guidNames();
    void fileToMemoryStream();
    void convertsToEveryFormat_data();
    void convertsToEveryFormat();
    void createsMissingTempFolder();
    void qualityOnlyForJpegAndTiff();
    void keepsLargePictureSize();
    void badInputLeavesNothing_data();
    void badInputLeavesNothing();
};

void TestImageConvert::initTestCase()
{
    QVERIFY(FDir.isValid());
    SetProgramFileName(FDir.filePath(QStringLiteral("halvero")));
    // Holds only after the program name is set; the other tests rely on Temp lying inside FDir,
    // which is deleted at the end.
    QCOMPARE(TempPath(), FDir.path() + QStringLiteral("/Temp/"));
    // Opaque but for a transparent (black) corner, which GIF, PNG, BMP and
    // TIFF keep and JPEG turns black.
    FPicture = Photo(123, 77).convertToFormat(QImage::Format_ARGB32);
    // The clear corner is 30 x 20, so pixel (5, 5), which the conversion test probes, lies well
    // inside it.
    for (int Y = 0; Y < 20; ++Y)
        for (int X = 0; X < 30; ++X)
            FPicture.setPixel(X, Y, qRgba(0, 0, 0, 0));
    FSource = FDir.filePath(QStringLiteral("photo.jpg"));
    QVERIFY(FPicture.save(FSource, "PNG"));
}

// Runs before each data row too, so what TempFiles() lists comes from the current row alone.
void TestImageConvert::init()
{
    QDir(TempPath()).removeRecursively();
    QDir().mkpath(TempPath());
}

void TestImageConvert::guidNames()
{
    // A GUID has 128 bits, written here as 32 upper-case hex digits without braces or dashes.
    const QRegularExpression Hex(QStringLiteral("^[0-9A-F]{32}$"));
    QString A, B, C;
    GuidTempFileName(QStringLiteral(".jpg"), false, A);
    GuidTempFileName(QStringLiteral(".jpg"), false, B);
    QVERIFY(A != B);
    QVERIFY(A.endsWith(QStringLiteral(".jpg")));
    // With false the name has no folder in front: once the 4 characters of ".jpg" are cut off,
    // nothing but the digits may be left.
    QVERIFY2(Hex.match(A.chopped(4)).hasMatch(), qPrintable(A));
    // An old value must be replaced, not added to.
    C = QStringLiteral("old value");
    GuidTempFileName(QStringLiteral(".GIF"), true, C);
    QVERIFY(C.startsWith(TempPath()));
    QVERIFY(C.endsWith(QStringLiteral(".GIF")));
    // Skips the folder at the front and cuts ".GIF" from the end. The extension keeps the case it
    // was given.
    QVERIFY2(Hex.match(C.mid(TempPath().size()).chopped(4)).hasMatch(), qPrintable(C));
    // The name does not make the folder.
    QDir(TempPath()).removeRecursively();
    GuidTempFileName(QStringLiteral(".x"), true, C);
    QVERIFY(!QDir(TempPath()).exists());
}

void TestImageConvert::fileToMemoryStream()
{
    auto Stream = FileToMemoryStream(FSource);
    // The stream is handed over at its start, so a caller can read without seeking first.
    QCOMPARE(Stream->pos(), 0);
    QCOMPARE(Stream->readAll(), ReadAll(FSource));
    QVERIFY_THROWS_EXCEPTION(EFOpenError, FileToMemoryStream(FDir.filePath(QStringLiteral("none.png"))));
}

// The format numbers run from 0 to 4 in the order of the rows. Magic is how a file of that format
// begins, which shows that the content was converted and not merely renamed; "GIF8" fits both GIF
// versions.
void TestImageConvert::convertsToEveryFormat_data()
{
    QTest::addColumn<int>("Format");
    QTest::addColumn<int>("Quality");
    QTest::addColumn<QString>("Ext");
    QTest::addColumn<QByteArray>("Magic");
    QTest::newRow("GIF") << 0 << 80 << ".GIF" << QByteArray("GIF8");
    QTest::newRow("PNG") << 1 << 100 << ".PNG" << QByteArray("\x89PNG");
    QTest::newRow("JPEG") << 2 << 80 << ".JPG" << QByteArray("\xFF\xD8\xFF");
    QTest::newRow("BMP") << 3 << 100 << ".BMP" << QByteArray("BM");
    QTest::newRow("TIFF") << 4 << 100 << ".TIF" << QByteArray("II*");
}

void TestImageConvert::convertsToEveryFormat()
{
    QFETCH(int, Format);
    QFETCH(int, Quality);
    QFETCH(QString, Ext);
    QFETCH(QByteArray, Magic);
    const QByteArray Before = ReadAll(FSource);
    QString NewName = QStringLiteral("stale");
    ConvertImageFile(FSource, Quality, Format, NewName);
    QVERIFY(NewName.startsWith(TempPath()));
    QVERIFY(NewName.endsWith(Ext));
    // One file and no more: nothing used along the way is left in Temp.
    QCOMPARE(TempFiles(), QStringList{QFileInfo(NewName).fileName()});
    const QByteArray Out = ReadAll(NewName);
    QVERIFY(Out.startsWith(Magic));
    const QImage Back = DecodePicture(Out);
    QCOMPARE(Back.size(), FPicture.size());
    // PNG, BMP and TIFF must return the same pixels, transparency included. GIF has a limited
    // palette and JPEG is lossy, so for these a signal-to-noise ratio above 27 dB is enough.
    if (Format == pfPng || Format == pfBmp || Format == pfTiff) {
        QVERIFY(SamePixels(FPicture, Back));
    } else {
        const double Db = Psnr(FPicture, Back);
        QVERIFY2(Db > 27, qPrintable(QString::number(Db)));
        // JPEG has no alpha channel, so the clear corner comes back opaque (255), while GIF keeps
        // it clear (0).
        QCOMPARE(qAlpha(Back.pixel(5, 5)), Format == pfGif ? 0 : 255);
    }
    QCOMPARE(ReadAll(FSource), Before); // the source stays as it was
}

// GuidTempFileName() leaves a missing folder missing, so the conversion has to create it before
// writing.
void TestImageConvert::createsMissingTempFolder()
{
    QDir(TempPath()).removeRecursively();
    QString NewName;
    ConvertImageFile(FSource, 100, pfBmp, NewName);
    QVERIFY(QFile::exists(NewName));
}

void TestImageConvert::qualityOnlyForJpegAndTiff()
{
    // GIF, PNG and BMP output does not depend on the quality.
    for (int Fmt : {int(pfGif), int(pfPng), int(pfBmp)}) {
        QString A, B;
        ConvertImageFile(FSource, 0, Fmt, A);
        ConvertImageFile(FSource, 100, Fmt, B);
        // Different names show that the second call wrote a file of its own, so equal bytes are
        // not one file compared with itself.
        QVERIFY(A != B);
        QCOMPARE(ReadAll(A), ReadAll(B));
    }
    QString Low, High;
    ConvertImageFile(FSource, 10, pfJpeg, Low);
    ConvertImageFile(FSource, 95, pfJpeg, High);
    QVERIFY(QFileInfo(Low).size() < QFileInfo(High).size());
    QString Lzw, Raw;
    // TIFF output does depend on the quality, so 100 and 6 must give different bytes.
    ConvertImageFile(FSource, 100, pfTiff, Lzw);
    ConvertImageFile(FSource, 6, pfTiff, Raw);
    QVERIFY(ReadAll(Lzw) != ReadAll(Raw));
}

void TestImageConvert::keepsLargePictureSize()
{
    const QString Big = FDir.filePath(QStringLiteral("big.bmp"));
    QImage Img(4000, 3000, QImage::Format_RGB32);
    Img.fill(QColor(10, 120, 200));
    QVERIFY(Img.save(Big, "BMP"));
    QString NewName;
    ConvertImageFile(Big, 100, pfPng, NewName);
    // The reader takes the size from the file's header, which spares decoding 12 million pixels.
    QImageReader R(NewName);
    QCOMPARE(R.size(), QSize(4000, 3000));
}

// "picture" is a marker for the good source file, used where the format or quality is at fault.
// QByteArray() is null and means no file, while QByteArray("") is empty but not null and gives a
// file of 0 bytes.
void TestImageConvert::badInputLeavesNothing_data()
{
    QTest::addColumn<QByteArray>("Content"); // null: no file at all
    QTest::addColumn<int>("Format");
    QTest::addColumn<int>("Quality");
    QTest::addColumn<QString>("Error");
    QTest::newRow("missing file") << QByteArray() << 0 << 100 << "EFOpenError";
    QTest::newRow("text file") << QByteArray("not a picture\r\n") << 1 << 100 << "EInvalidGraphic";
    QTest::newRow("empty file") << QByteArray("") << 3 << 100 << "EInvalidGraphic";
    // The length is given because the bytes contain zeros, at which a plain string would end. 8
    // bytes of signature, 4 of length and 4 of chunk type make 16, so the file stops before the
    // header's data.
    QTest::newRow("truncated png") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << 0 << 100 << "EInvalidGraphic";
    QTest::newRow("format 5") << QByteArray("picture") << 5 << 100 << "EInvalidGraphicOperation";
    QTest::newRow("format -1") << QByteArray("picture") << -1 << 100 << "EInvalidGraphicOperation";
    QTest::newRow("jpeg quality 101") << QByteArray("picture") << 2 << 101 << "EInvalidGraphicOperation";
}

void TestImageConvert::badInputLeavesNothing()
{
    QFETCH(QByteArray, Content);
    QFETCH(int, Format);
    QFETCH(int, Quality);
    QFETCH(QString, Error);
    QString File = FDir.filePath(QStringLiteral("bad.png"));
    // The rows share this path, so a file from an earlier row would spoil the "missing file" case.
    QFile::remove(File);
    if (Content == "picture")
        File = FSource; // a good picture: the request itself is refused
    else if (!Content.isNull())
        WriteAll(File, Content);
    QString NewName = QStringLiteral("stale");
    QString Caught;
    try {
        ConvertImageFile(File, Quality, Format, NewName);
    } catch (const Exception &E) {
        // Comparing class names lets one handler serve the three expected errors. If nothing is
        // thrown, Caught stays empty and the comparison fails.
        Caught = E.ClassName();
        QVERIFY(!E.Message().isEmpty());
    }
    QCOMPARE(Caught, Error);
    // On failure the old name must be wiped as well, so a caller cannot mistake it for a result.
    QVERIFY(NewName.isEmpty());
    QCOMPARE(TempFiles(), QStringList());
}

// QImage works without a window system, so a plain core application will do.
QTEST_GUILESS_MAIN(TestImageConvert)
#include "tst_ImageConvert.moc"
