// Writers and reader of Platform/Imaging: every format read back through our
// own decoder, TIFF tags read back with libtiff.
#include "Platform/Imaging/Bitmap32.h"
#include "Platform/Imaging/BmpWriter.h"
#include "Platform/Imaging/ImagingErrors.h"
#include "Platform/Imaging/PictureCodec.h"
#include "Platform/Imaging/TiffWriter.h"
#include "Platform/Imaging/TestPictures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QBuffer>
#include <QtTest>
#include <tiffio.h>
#include <unistd.h>

using namespace TestPictures;

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so callers that care
// must check for existence themselves.
QByteArray ReadAll(const QString &Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// Threads besides the main one that carry the program's own name: the ones a
// library starts without naming them (Qt names its pool threads).
int UnnamedThreads()
{
    // On Linux a new thread inherits the name of the thread that created it, so one that a library
    // leaves unnamed shows the program's own name here.
    const QByteArray Main = ReadAll(QStringLiteral("/proc/self/comm"));
    int N = 0;
    // The folder has one entry per thread, named by its id. The main thread's id equals the
    // process id, which is how it is left out.
    for (const QString &Tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (Tid.toInt() != getpid() && ReadAll(QStringLiteral("/proc/self/task/%1/comm").arg(Tid)) == Main)
            ++N;
    return N;
}

// Decodes from the bytes alone, so the file name has no influence. A failure is logged with its
// reason and comes back as a null image for the caller to check.
QImage Load(const QString &Path)
{
    QString Why;
    QImage Img = DecodePicture(ReadAll(Path), &Why);
    if (Img.isNull())
        qWarning() << Path << Why;
    return Img;
}

// -1 stands for a tag that was not read. A file that does not open leaves all fields at -1, so the
// comparisons fail instead of matching by accident.
struct TTiffInfo {
    int Compression = -1, Bits = -1, Samples = -1, Photometric = -1, Width = -1, Height = -1;
};

TTiffInfo ReadTiffInfo(const QString &Path)
{
    TTiffInfo I;
    TIFF *T = TIFFOpen(QFile::encodeName(Path).constData(), "r");
    if (!T)
        return I;
    // TIFFGetField is variadic and writes through the pointer in the tag's own width, unseen by
    // the compiler: 16 bits for most tags here, 32 for width and length. Passing the wrong one
    // would corrupt memory or leave half a value.
    uint16_t V = 0;
    uint32_t U = 0;
    if (TIFFGetField(T, TIFFTAG_COMPRESSION, &V)) I.Compression = V;
    // The defaulted form supplies the TIFF standard's value, 1, when a writer left the tag out, as
    // is allowed for black and white files.
    if (TIFFGetFieldDefaulted(T, TIFFTAG_BITSPERSAMPLE, &V)) I.Bits = V;
    if (TIFFGetFieldDefaulted(T, TIFFTAG_SAMPLESPERPIXEL, &V)) I.Samples = V;
    if (TIFFGetField(T, TIFFTAG_PHOTOMETRIC, &V)) I.Photometric = V;
    if (TIFFGetField(T, TIFFTAG_IMAGEWIDTH, &U)) I.Width = int(U);
    if (TIFFGetField(T, TIFFTAG_IMAGELENGTH, &U)) I.Height = int(U);
    TIFFClose(T);
    return I;
}

// The samples as stored, without the premultiplication readers apply to
// unassociated alpha (which rounds away the colour of faint pixels).
QImage ReadTiffRgbaRaw(const QString &Path)
{
    TIFF *T = TIFFOpen(QFile::encodeName(Path).constData(), "r");
    if (!T)
        return QImage();
    uint32_t W = 0, H = 0;
    uint16_t Samples = 0;
    TIFFGetField(T, TIFFTAG_IMAGEWIDTH, &W);
    TIFFGetField(T, TIFFTAG_IMAGELENGTH, &H);
    TIFFGetFieldDefaulted(T, TIFFTAG_SAMPLESPERPIXEL, &Samples);
    QImage Img(int(W), int(H), QImage::Format_ARGB32);
    // Holds one row, in the size libtiff reports for it.
    std::vector<uchar> Line(size_t(TIFFScanlineSize(T)));
    // Rows are read only when there are four samples, because the loop below takes four bytes per
    // pixel. It expects 8-bit samples stored together in the order red, green, blue, alpha.
    for (uint32_t Y = 0; Y < H && Samples == 4; ++Y) {
        // The comma closes the file before the null image is returned.
        if (TIFFReadScanline(T, Line.data(), Y) < 0)
            return TIFFClose(T), QImage();
        for (uint32_t X = 0; X < W; ++X)
            Img.setPixel(int(X), int(Y), qRgba(Line[X * 4], Line[X * 4 + 1], Line[X * 4 + 2], Line[X * 4 + 3]));
    }
    TIFFClose(T);
    return Samples == 4 ? Img : QImage();
}

// These read at any byte offset, aligned or not, and on any byte order. They do not check the
// length: B must reach at least to the end of the value.
quint32 Le32(const QByteArray &B, int At) { return qFromLittleEndian<quint32>(B.constData() + At); }
quint16 Le16(const QByteArray &B, int At) { return qFromLittleEndian<quint16>(B.constData() + At); }

} // namespace

// Saves generated pictures with SavePicture or WriteBmp into a temporary folder and reads them
// back, mostly through Load and DecodePicture. Where the decoder would hide what was stored, the
// file is read directly: TIFF tags and raw samples with libtiff, BMP header fields by offset. The
// tests share just that folder, so a file name used twice is overwritten.
class TestPictureCodec : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    QString Path(const QString &Name) const { return FDir.filePath(Name); }

private slots:
    // QTest runs the private slots in this order and calls a slot ending in _data first, to fill
    // the table for the test of that name.
    void losslessRoundTrip_data();
    void losslessRoundTrip();
    void jpegQualityAndSimilarity();
    void gifPaletteOfAPhoto();
    void gifTransparencyOfTranslucentPixels();
    void tiffCompressionTag_data();
    void tiffCompressionTag();
    void bmpDepths();
    void decodeGoesByContent();
    void pagesOfAFile();
    void undecodableBytes_data();
    void undecodableBytes();
    void refusedRequestsWriteNothing();
    void photosStandAsTheirTagSays_data();
    void photosStandAsTheirTagSays();
    void alphaLostByAFormat_data();
    void alphaLostByAFormat();
};

void TestPictureCodec::losslessRoundTrip_data()
{
    QTest::addColumn<int>("Format");
    QTest::addColumn<int>("Quality");
    QTest::addColumn<QImage>("Picture");
    // The odd width matters: 157 * 3 = 471 bytes is no multiple of 4, so BMP rows need padding.
    const QImage Photo = TestPictures::Photo(157, 93);
    const QImage Alpha = PhotoWithAlpha(120, 80);
    const QImage Gray = Photo.convertToFormat(QImage::Format_Grayscale8);
    const QImage Few = FewColours(101, 67, false), FewClear = FewColours(101, 67, true);
    const QImage Mono = Photo.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    // Quality means something else for TIFF, where it picks the compression: 100 falls back to LZW
    // and 6 stores the rows uncompressed. GIF is missing here because its palette cannot hold a
    // photo.
    for (auto [Name, Fmt, Q] : {std::tuple{"PNG", int(pfPng), 100}, std::tuple{"BMP", int(pfBmp), 100},
                                std::tuple{"TIFF LZW", int(pfTiff), 100}, std::tuple{"TIFF none", int(pfTiff), 6}}) {
        QTest::addRow("%s photo", Name) << Fmt << Q << Photo;
        QTest::addRow("%s alpha", Name) << Fmt << Q << Alpha;
        QTest::addRow("%s grey", Name) << Fmt << Q << Gray;
        QTest::addRow("%s mono", Name) << Fmt << Q << Mono;
        QTest::addRow("%s few+clear", Name) << Fmt << Q << FewClear;
    }
    // Edges of rows, strips and bands.
    for (auto [Name, Fmt] : {std::pair{"GIF", int(pfGif)}, std::pair{"PNG", int(pfPng)}, std::pair{"BMP", int(pfBmp)},
                             std::pair{"TIFF", int(pfTiff)}}) {
        // Single pixels, columns and rows catch loops that take a last partial byte, strip or band
        // for granted.
        QTest::addRow("%s 1x1", Name) << Fmt << 100 << FewColours(1, 1, false);
        QTest::addRow("%s 1 column", Name) << Fmt << 100 << FewColours(1, 301, true);
        QTest::addRow("%s 1 row", Name) << Fmt << 100 << FewColours(3001, 1, true);
    }
    // Large enough for many strips, which are compressed in parallel.
    QTest::addRow("TIFF LZW strips") << int(pfTiff) << 2 << TestPictures::Photo(1000, 400);
    QTest::addRow("TIFF LZW strips alpha") << int(pfTiff) << 2 << PhotoWithAlpha(900, 300);
    QTest::addRow("GIF few") << int(pfGif) << 100 << Few;
    // The GIF rows use different qualities on purpose, as the value must not affect the output.
    QTest::addRow("GIF few+clear") << int(pfGif) << 0 << FewClear;
    QTest::addRow("GIF mono") << int(pfGif) << 50 << Mono;
    // One row of 256 grey pixels has at most 256 levels, so it fits a GIF palette without loss.
    QTest::addRow("GIF grey ramp") << int(pfGif) << 100
                                   << QImage(Gray).scaled(256, 1).convertToFormat(QImage::Format_Grayscale8);
    // The fax codes keep a black and white picture exactly.
    for (int Code : {3, 4, 5})
        QTest::addRow("TIFF code %d mono", Code) << int(pfTiff) << Code << Mono;
}

void TestPictureCodec::losslessRoundTrip()
{
    QFETCH(int, Format);
    QFETCH(int, Quality);
    QFETCH(QImage, Picture);
    // The row's tag makes the file name unique, so a row cannot read back what another one wrote.
    const QString File = Path(QStringLiteral("rt%1").arg(QTest::currentDataTag()).remove(u' ') + PictureFormatExtension(Format));
    SavePicture(Picture, File, Format, Quality);
    const bool RawTiff = Format == pfTiff && HasTransparency(Picture); // written with 4 samples
    // The usual decoder premultiplies by alpha, which rounds the colour of faint pixels.
    // Transparent TIFFs are therefore compared by their stored samples.
    const QImage Back = RawTiff ? ReadTiffRgbaRaw(File) : Load(File);
    QVERIFY(!Back.isNull());
    QString Where;
    // Where receives the place of the first difference, which makes a failing row easier to trace.
    QVERIFY2(SamePixels(Picture, Back, &Where), qPrintable(Where));
}

void TestPictureCodec::jpegQualityAndSimilarity()
{
    const QImage Photo = TestPictures::Photo(640, 480);
    qint64 Size[3];
    double Quality[3];
    // The levels must rise, since the checks below compare neighbours in this order for both file
    // size and likeness to the original.
    const int Levels[3] = {20, 80, 100};
    for (int I = 0; I < 3; ++I) {
        const QString File = Path(QStringLiteral("q%1.JPG").arg(Levels[I]));
        SavePicture(Photo, File, pfJpeg, Levels[I]);
        Size[I] = QFileInfo(File).size();
        const QImage Back = Load(File);
        QCOMPARE(Back.size(), Photo.size());
        Quality[I] = Psnr(Photo, Back);
    }
    QVERIFY2(Size[0] < Size[1] && Size[1] < Size[2], qPrintable(QStringLiteral("%1 %2 %3").arg(Size[0]).arg(Size[1]).arg(Size[2])));
    QVERIFY2(Quality[1] > 30.0, qPrintable(QString::number(Quality[1])));
    QVERIFY(Quality[0] < Quality[1] && Quality[1] < Quality[2]);

    // A negative quality means the encoder's default, not an error.
    SavePicture(Photo, Path("default.JPG"), pfJpeg, -1);
    SavePicture(Photo, Path("q75.JPG"), pfJpeg, KDefaultJpegQuality);
    // Equal bytes show that -1 leads to exactly the same encoding as the default quality given
    // outright.
    QCOMPARE(ReadAll(Path("default.JPG")), ReadAll(Path("q75.JPG")));
}

void TestPictureCodec::gifPaletteOfAPhoto()
{
    const QImage Photo = TestPictures::Photo(700, 500);
    // The photo must have more colours than a palette holds, or the test would pass without any
    // reduction of colours.
    QVERIFY(CountColours(Photo) > 256);
    SavePicture(Photo, Path("photo.GIF"), pfGif, 100);
    const QImage Back = Load(Path("photo.GIF"));
    QCOMPARE(Back.size(), Photo.size());
    QVERIFY(CountColours(Back) <= 256);
    QVERIFY(CountColours(Back) > 64); // the palette is used, not a handful of colours
    const double Db = Psnr(Photo, Back);
    // About what other quantizers reach on this picture with dithering.
    QVERIFY2(Db > 27.0, qPrintable(QString::number(Db)));

    // Quality plays no part in GIF output.
    SavePicture(Photo, Path("photo0.GIF"), pfGif, 0);
    // Byte equality also requires the choice of palette and the dithering to repeat exactly from
    // run to run.
    QCOMPARE(ReadAll(Path("photo0.GIF")), ReadAll(Path("photo.GIF")));
    // The palette is chosen on the calling thread: no idle workers are left
    // to busy-wait while the picture is remapped.
    QCOMPARE(UnnamedThreads(), 0);
}

void TestPictureCodec::gifTransparencyOfTranslucentPixels()
{
    const QImage Src = PhotoWithAlpha(300, 200);
    SavePicture(Src, Path("alpha.GIF"), pfGif, 100);
    // A decoded GIF may be a palette image; converting it gives every pixel its own alpha to read.
    const QImage Back = Load(Path("alpha.GIF")).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(Back.size(), Src.size());
    QVERIFY(CountColours(Back) <= 256);
    for (int Y = 0; Y < Src.height(); ++Y)
        for (int X = 0; X < Src.width(); ++X) {
            // GIF knows just clear and opaque, and the line is drawn at half: alpha 127 becomes 0,
            // alpha 128 becomes 255.
            const bool Clear = qAlpha(Src.pixel(X, Y)) < 128;
            QCOMPARE(qAlpha(Back.pixel(X, Y)), Clear ? 0 : 255);
        }
}

// For TIFF the quality is a compression code from 2 to 6. Other numbers, negative ones included,
// mean LZW. The three fax codes store one bit per pixel, so they also turn the picture black and
// white.
void TestPictureCodec::tiffCompressionTag_data()
{
    QTest::addColumn<int>("Quality");
    QTest::addColumn<int>("Tag");
    QTest::addColumn<int>("Bits");
    QTest::newRow("2 LZW") << 2 << COMPRESSION_LZW << 8;
    QTest::newRow("3 group 3") << 3 << COMPRESSION_CCITTFAX3 << 1;
    QTest::newRow("4 group 4") << 4 << COMPRESSION_CCITTFAX4 << 1;
    QTest::newRow("5 run-length") << 5 << COMPRESSION_CCITTRLE << 1;
    QTest::newRow("6 none") << 6 << COMPRESSION_NONE << 8;
    QTest::newRow("100 -> LZW") << 100 << COMPRESSION_LZW << 8;
    QTest::newRow("1 -> LZW") << 1 << COMPRESSION_LZW << 8;
    QTest::newRow("7 -> LZW") << 7 << COMPRESSION_LZW << 8;
    QTest::newRow("-3 -> LZW") << -3 << COMPRESSION_LZW << 8;
}

void TestPictureCodec::tiffCompressionTag()
{
    QFETCH(int, Quality);
    QFETCH(int, Tag);
    QFETCH(int, Bits);
    const QImage Photo = TestPictures::Photo(333, 222);
    const QString File = Path(QStringLiteral("c%1.TIF").arg(Quality));
    SavePicture(Photo, File, pfTiff, Quality);
    const TTiffInfo I = ReadTiffInfo(File);
    QCOMPARE(I.Compression, Tag);
    QCOMPARE(I.Bits, Bits);
    QCOMPARE(I.Width, 333);
    QCOMPARE(I.Height, 222);
    // Black and white needs one sample. The photo is opaque, so the 8-bit files carry three and no
    // alpha.
    QCOMPARE(I.Samples, Bits == 1 ? 1 : 3);
    const QImage Back = Load(File);
    QCOMPARE(Back.size(), Photo.size());
    if (Bits == 8) {
        QVERIFY(SamePixels(Photo, Back));
    } else {
        // Black and white by luminance: the bright corner white, the red disc dark.
        QCOMPARE(CountColours(Back), 2);
        QCOMPARE(QColor(Back.pixel(330, 220)), QColor(Qt::white));
        // For 333 x 222 this is pixel (89, 88), inside the red disc, whose luminance is low enough
        // to turn black.
        QCOMPARE(QColor(Back.pixel(int(333 * 0.27), int(222 * 0.4))), QColor(Qt::black));
    }
}

void TestPictureCodec::bmpDepths()
{
    // A row takes 33 * 3 = 99 bytes and is padded to 100; at one bit per pixel it takes 5 bytes,
    // padded to 8.
    const QImage Photo = TestPictures::Photo(33, 17); // odd width: rows need padding
    struct {
        TBmpDepth Depth;
        int Bits;
    } Cases[] = {{TBmpDepth::Auto, 24}, {TBmpDepth::Bits24, 24}, {TBmpDepth::Bits32, 32}, {TBmpDepth::Mono, 1}};
    // Auto and Bits24 both write d24.BMP. That works because a file is read and checked before the
    // next case replaces it.
    for (const auto &C : Cases) {
        const QString File = Path(QStringLiteral("d%1.BMP").arg(C.Bits));
        WriteBmp(Photo, File, C.Depth);
        const QByteArray B = ReadAll(File);
        QCOMPARE(B.left(2), QByteArray("BM"));
        // Fixed offsets of the BMP headers: file size at 2, width at 18, height at 22, bits per
        // pixel at 28. A positive height means that the rows are stored from the bottom up.
        QCOMPARE(Le32(B, 2), quint32(B.size()));
        QCOMPARE(Le32(B, 18), 33u);
        QCOMPARE(Le32(B, 22), 17u);
        QCOMPARE(int(Le16(B, 28)), C.Bits);
        const QImage Back = Load(File);
        if (C.Bits == 1)
            QCOMPARE(CountColours(Back), 2);
        else
            QVERIFY(SamePixels(Photo, Back));
    }
    // An opaque palette picture keeps its palette.
    QImage Indexed(29, 11, QImage::Format_Indexed8);
    // The pixels below use entries 0 to 2 alone, so the transparent fourth one must not make the
    // picture count as transparent and push it to 32 bits.
    Indexed.setColorTable({qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(1, 2, 3), qRgba(0, 0, 0, 0)}); // last one unused
    for (int Y = 0; Y < 11; ++Y)
        for (int X = 0; X < 29; ++X)
            Indexed.setPixel(X, Y, uint((X * Y + X) % 3));
    WriteBmp(Indexed, Path("indexed.BMP"));
    QCOMPARE(int(Le16(ReadAll(Path("indexed.BMP")), 28)), 8);
    QVERIFY(SamePixels(Indexed, Load(Path("indexed.BMP"))));
    // Alpha forces 32 bits with an alpha mask, and survives.
    const QImage Alpha = PhotoWithAlpha(31, 9);
    WriteBmp(Alpha, Path("alpha.BMP"));
    const QByteArray B = ReadAll(Path("alpha.BMP"));
    QCOMPARE(int(Le16(B, 28)), 32);
    // The information header follows the 14-byte file header, and its alpha mask lies 52 bytes in.
    // Readers need the mask to take the fourth byte as alpha rather than as filler.
    QCOMPARE(Le32(B, 14 + 52), 0xFF000000u);
    QVERIFY(SamePixels(Alpha, Load(Path("alpha.BMP"))));
}

void TestPictureCodec::pagesOfAFile()
{
    // A TIFF counts its pages and decodes to its first; other files hold one
    // picture, and bytes that are none hold none.
    QVERIFY(TestPictures::WritePagedTiff(Path("three.tif"), {Qt::red, Qt::green, Qt::blue}));
    QVERIFY(TestPictures::WritePagedTiff(Path("one.tif"), {Qt::green}));
    QCOMPARE(PicturePageCount(ReadAll(Path("three.tif"))), 3);
    // Red is the colour of the first page, so later pages are not what gets decoded.
    QCOMPARE(Load(Path("three.tif")).pixelColor(3, 3), QColor(Qt::red));
    QCOMPARE(PicturePageCount(ReadAll(Path("one.tif"))), 1);
    QImage Png(4, 4, QImage::Format_RGB32);
    Png.fill(Qt::blue);
    QVERIFY(Png.save(Path("one.png")));
    QCOMPARE(PicturePageCount(ReadAll(Path("one.png"))), 1);
    QCOMPARE(PicturePageCount(QByteArray("not a picture")), 0);
}

void TestPictureCodec::decodeGoesByContent()
{
    const QImage Photo = TestPictures::Photo(40, 30);
    // Indexed by the format number, so the order has to follow the pf constants, from pfGif at 0
    // to pfTiff at 4.
    const QByteArray Names[] = {"gif", "png", "jpeg", "bmp", "tiff"};
    for (int Fmt : {int(pfGif), int(pfPng), int(pfJpeg), int(pfBmp), int(pfTiff)}) {
        // A misleading name: the content decides.
        const QString File = Path(QStringLiteral("content%1.txt").arg(Fmt));
        SavePicture(Photo, File, Fmt, 90);
        const QByteArray Bytes = ReadAll(File);
        QCOMPARE(DetectPictureFormat(Bytes), Names[Fmt]);
        QCOMPARE(DecodePicture(Bytes).size(), Photo.size());
    }
    // Bytes some cameras append after a JPEG's end do not make it cut off.
    SavePicture(Photo, Path(QStringLiteral("tail.jpg")), pfJpeg, 90);
    // The decoder refuses JPEGs that are cut off, so it must find the real end marker and not
    // expect it in the last bytes.
    QCOMPARE(DecodePicture(ReadAll(Path(QStringLiteral("tail.jpg"))) + QByteArray(64, '\x5a')).size(), Photo.size());
}

void TestPictureCodec::undecodableBytes_data()
{
    QTest::addColumn<QByteArray>("Bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("This is a letter, not a picture.\n");
    QTest::newRow("zeros") << QByteArray(4096, '\0');
    QTest::newRow("png signature only") << QByteArray("\x89PNG\r\n\x1a\n", 8);
    QTest::newRow("gif header only") << QByteArray("GIF89a\x10\x00");
    QTest::newRow("bmp header garbage") << (QByteArray("BM") + QByteArray(60, '\x7f'));
    // The length is given because the bytes contain zeros, at which a plain string would end. The
    // header points to a directory at offset 8, just past the end.
    QTest::newRow("tiff header only") << QByteArray("II*\0\x08\0\0\0", 8);
    // Cut inside its scan: Qt alone would decode it, grey below the cut.
    QByteArray Jpeg;
    QBuffer B(&Jpeg);
    B.open(QIODevice::WriteOnly);
    TestPictures::Photo(160, 120).save(&B, "JPEG", 90);
    // Two thirds keep the headers whole and end within the compressed data, so the size is known
    // but the picture is incomplete.
    QTest::newRow("jpeg cut in its scan") << Jpeg.left(Jpeg.size() * 2 / 3);
    // Cut in its pixel rows: Qt alone would decode it, the missing rows blank.
    QByteArray Bmp;
    QBuffer BB(&Bmp);
    BB.open(QIODevice::WriteOnly);
    TestPictures::Photo(160, 120).save(&BB, "BMP");
    // The header still announces all 120 rows while the last ones are gone.
    QTest::newRow("bmp cut in its pixels") << Bmp.left(Bmp.size() * 2 / 3);
}

void TestPictureCodec::undecodableBytes()
{
    QFETCH(QByteArray, Bytes);
    QString Why;
    QVERIFY(DecodePicture(Bytes, &Why).isNull());
    // A refusal has to come with a reason, as callers show or log that text.
    QVERIFY(!Why.isEmpty());
}

void TestPictureCodec::refusedRequestsWriteNothing()
{
    const QImage Photo = TestPictures::Photo(20, 20);
    // Format numbers run from 0 to 4, so 5 and -1 lie just outside. Quality 101 is one too high,
    // whereas -1 would be accepted as the default.
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphicOperation, SavePicture(Photo, Path("f5.X"), 5, 100));
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphicOperation, SavePicture(Photo, Path("fm1.X"), -1, 100));
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphicOperation, SavePicture(Photo, Path("q101.JPG"), pfJpeg, 101));
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphicOperation, SavePicture(QImage(), Path("null.PNG"), pfPng, 100));
    // Throwing is not enough: a refused request must not leave an empty or partial file behind
    // either.
    QVERIFY(!QFile::exists(Path("f5.X")));
    QVERIFY(!QFile::exists(Path("fm1.X")));
    QVERIFY(!QFile::exists(Path("q101.JPG")));
    QVERIFY(!QFile::exists(Path("null.PNG")));
    // A folder that is not there: each writer fails cleanly.
    for (int Fmt : {int(pfGif), int(pfPng), int(pfJpeg), int(pfBmp), int(pfTiff)}) {
        const QString File = Path(QStringLiteral("missing/x%1").arg(Fmt));
        // The request itself is valid here, so the error is the one for writing, which callers can
        // tell from a refused request.
        QVERIFY_THROWS_EXCEPTION(EImageWriteError, SavePicture(Photo, File, Fmt, 80));
        QVERIFY(!QFile::exists(File));
    }
}

// A phone's photo is read upright as its orientation tag says: the corners
// of the stored 64 x 48 quadrants land where the turned picture has them.
void TestPictureCodec::photosStandAsTheirTagSays_data()
{
    // The stored picture has red and green on top, blue and white below. Orientation 6 turns it
    // clockwise: the left column, blue under red, becomes the top row as blue, red, and width and
    // height change places.
    QTest::addColumn<int>("Orientation");
    QTest::addColumn<QSize>("Size");
    QTest::addColumn<QStringList>("Corners"); // top-left, top-right, bottom-left, bottom-right
    const QString R = QStringLiteral("red"), G = QStringLiteral("green"), B = QStringLiteral("blue"), W = QStringLiteral("white");
    QTest::newRow("1 as stored") << 1 << QSize(64, 48) << QStringList{R, G, B, W};
    QTest::newRow("3 half a turn") << 3 << QSize(64, 48) << QStringList{W, B, G, R};
    QTest::newRow("6 portrait, turned clockwise") << 6 << QSize(48, 64) << QStringList{B, R, W, G};
    QTest::newRow("8 portrait, turned anticlockwise") << 8 << QSize(48, 64) << QStringList{G, W, R, B};
}

void TestPictureCodec::photosStandAsTheirTagSays()
{
    QFETCH(int, Orientation);
    QFETCH(QSize, Size);
    QFETCH(QStringList, Corners);
    const QImage Img = DecodePicture(JpegWithOrientation(Quadrants(64, 48), quint16(Orientation)));
    QCOMPARE(Img.size(), Size);
    // JPEG shifts colours a little, so corners are named by ranges. White is tested first because
    // it would pass the test for red too. A colour that fits no range gives its hex code, which
    // then appears in the failure message.
    const auto Name = [](QColor C) {
        return C.red() > 200 && C.green() > 200 ? QStringLiteral("white")
               : C.red() > 150                  ? QStringLiteral("red")
               : C.green() > 150                ? QStringLiteral("green")
               : C.blue() > 150                 ? QStringLiteral("blue")
                                                : C.name();
    };
    // Width - 4 is as far from the right edge as 3 is from the left, so the four samples lie
    // symmetrically in their quadrants.
    const int X1 = Img.width() - 4, Y1 = Img.height() - 4;
    QCOMPARE((QStringList{Name(Img.pixelColor(3, 3)), Name(Img.pixelColor(X1, 3)), Name(Img.pixelColor(3, Y1)),
                          Name(Img.pixelColor(X1, Y1))}),
             Corners);
}

void TestPictureCodec::alphaLostByAFormat_data()
{
    QTest::addColumn<int>("Alpha"); // of one pixel, the rest opaque
    QTest::addColumn<int>("Format");
    QTest::addColumn<int>("Quality");
    QTest::addColumn<int>("Loss");
    // Alpha 128 is drawn opaque in a GIF, so the pixel stays but its translucency goes: a partial
    // loss. Alpha 0 and 255 are the two values that GIF can hold, and both count as kept.
    QTest::newRow("GIF half-transparent") << 128 << int(pfGif) << -1 << int(alphaPartlyLost);
    QTest::newRow("GIF fully transparent") << 0 << int(pfGif) << -1 << int(alphaKept);
    QTest::newRow("GIF opaque") << 255 << int(pfGif) << -1 << int(alphaKept);
    QTest::newRow("JPEG transparent") << 0 << int(pfJpeg) << 100 << int(alphaLost);
    QTest::newRow("JPEG half") << 200 << int(pfJpeg) << 100 << int(alphaLost);
    QTest::newRow("PNG") << 128 << int(pfPng) << -1 << int(alphaKept);
    QTest::newRow("BMP") << 128 << int(pfBmp) << -1 << int(alphaKept);
    QTest::newRow("TIFF LZW") << 128 << int(pfTiff) << 2 << int(alphaKept);
    // The same format gives a different answer by quality: the fax codes have one bit per pixel
    // and no room for alpha, while LZW above keeps it.
    QTest::newRow("TIFF fax") << 128 << int(pfTiff) << 4 << int(alphaLost);
}

// What the format's writer really keeps agrees with what the check says.
void TestPictureCodec::alphaLostByAFormat()
{
    QFETCH(int, Alpha);
    QFETCH(int, Format);
    QFETCH(int, Quality);
    QFETCH(int, Loss);
    QImage Img(16, 16, QImage::Format_ARGB32);
    Img.fill(qRgba(200, 30, 30, 255));
    // A single pixel differs from the opaque rest, so the check has to look at all pixels. With
    // alpha 255 the format still has an alpha channel, yet nothing can be lost.
    Img.setPixel(5, 5, qRgba(200, 30, 30, Alpha));
    QCOMPARE(int(AlphaLostBy(Img, Format, Quality)), Loss);
    const QString File = Path(QString::fromLatin1(QTest::currentDataTag()).remove(u' ') + PictureFormatExtension(Format));
    SavePicture(Img, File, Format, Quality);
    // The usual decoder will do here even for TIFF, since premultiplication rounds the colour and
    // leaves alpha as it is.
    const int Back = qAlpha(Load(File).convertToFormat(QImage::Format_ARGB32).pixel(5, 5));
    // Partial and full loss both count as changed. For JPEG, alpha 200 comes back as 255, which
    // matches alphaLost.
    QCOMPARE(Back == Alpha, Loss == alphaKept);
}

// Needs no window system, as the pictures are plain QImage objects.
QTEST_GUILESS_MAIN(TestPictureCodec)
#include "tst_PictureCodec.moc"
