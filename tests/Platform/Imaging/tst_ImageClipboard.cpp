// The clipboard with alpha, on the program's own clipboard: alpha survives a
// copy and paste, pictures of others paste with their own alpha, and whatever
// does not fit is refused before the picture changes.
#include "Platform/Imaging/ImageClipboard.h"
#include "Platform/Imaging/ImagingErrors.h"
#include "PixelFixtures.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtEndian>
#include <QtTest>

using namespace PixelFixtures;

namespace {

// Tests copying to, and pasting from, the application's clipboard, where alpha travels in a block
// of its own beside the picture. Block builds such data: a 32-bit little-endian pixel count, then
// one alpha byte per pixel. Count and bytes are passed separately so that the refusal tests can
// make them disagree. Those tests put picture and block on the clipboard by hand, then try the
// same block directly on a bitmap.
QByteArray Block(qint32 Count, const QByteArray &Alphas)
{
    QByteArray B(4, '\0');
    qToLittleEndian(Count, B.data());
    return B + Alphas;
}

} // namespace

class TImageClipboardTest : public QObject
{
    Q_OBJECT
private slots:
    void CopyAndPasteKeepAlpha()
    {
        // Alpha 0 included, with colours under it.
        const QImage Start = Bitmap(3, 2, {Color32(1, 2, 3, 0), Color32(4, 5, 6, 1), Color32(7, 8, 9, 128),
                                           Color32(10, 11, 12, 254), Color32(13, 14, 15, 255), Color32(16, 17, 18, 0)});
        CopyBitmap32ToClipboard(Start);
        // The six bytes are the alphas row by row: 0, 1, 128, 254, 255, 0.
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(GetAlphaClipboardFormat()),
                 Block(6, QByteArray::fromHex("000180feff00")));
        // The target starts at another size, so the paste must replace the bitmap and not just its
        // pixels.
        QImage B = Flat(1, 1, Grey(9));
        QVERIFY(PasteBitmap32FromClipboard(B));
        QCOMPARE(B.size(), QSize(3, 2));
        QCOMPARE(B.format(), QImage::Format_ARGB32);
        QCOMPARE(Pixels(B), Pixels(Start));
    }

    void EmptyBitmapBlock()
    {
        QCOMPARE(AlphaBlockOf(QImage()), Block(0, {}));
    }

    void ForeignPictureKeepsItsOwnAlpha()
    {
        // The clipboard takes ownership of the mime data, so the test must not delete it.
        auto *D = new QMimeData;
        // No alpha block is set, so the 200 can come only from the picture.
        D->setImageData(Flat(2, 2, Color32(50, 60, 70, 200)));
        QGuiApplication::clipboard()->setMimeData(D);
        QImage B;
        QVERIFY(PasteBitmap32FromClipboard(B));
        QCOMPARE(Pixels(B), QList<TColor32>(4, Color32(50, 60, 70, 200)));
    }

    void TextIsNotPasted()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("not a picture"));
        QImage B = Flat(2, 1, Grey(9, 9));
        // No picture on the clipboard is an ordinary false; an exception is kept for damaged
        // blocks.
        QVERIFY(!PasteBitmap32FromClipboard(B));
        QCOMPARE(Pixels(B), QList<TColor32>(2, Grey(9, 9)));
    }

    void MismatchedBlockRefused_data()
    {
        QTest::addColumn<QByteArray>("AlphaBlock");
        QTest::newRow("count too small") << Block(3, "abc");
        // Count and bytes agree with each other, but the picture has 4 pixels.
        QTest::newRow("count too large") << Block(5, "abcde");
        QTest::newRow("bytes missing") << Block(4, "abc");
        QTest::newRow("bytes beyond") << Block(4, "abcde");
        QTest::newRow("negative count") << Block(-4, "abcd");
        // The length is given because the data holds a zero byte. Two bytes cannot hold the
        // four-byte count.
        QTest::newRow("shorter than the count") << QByteArray("\x04\0", 2);
        // An empty block present under the format is refused, not treated as a picture without
        // one.
        QTest::newRow("nothing") << QByteArray();
    }
    void MismatchedBlockRefused()
    {
        QFETCH(QByteArray, AlphaBlock);
        auto *D = new QMimeData;
        D->setImageData(Flat(2, 2, Grey(50)));
        D->setData(GetAlphaClipboardFormat(), AlphaBlock);
        QGuiApplication::clipboard()->setMimeData(D);
        QImage B = Flat(1, 3, Grey(9, 9));
        QVERIFY_THROWS_EXCEPTION(EInvalidGraphic, PasteBitmap32FromClipboard(B));
        // Size and pixels are checked because a failed paste must not leave the new picture half
        // applied.
        QCOMPARE(B.size(), QSize(1, 3));
        QCOMPARE(Pixels(B), QList<TColor32>(3, Grey(9, 9)));
        // The same block straight onto a bitmap.
        QImage C = Flat(2, 2, Grey(50));
        QVERIFY_THROWS_EXCEPTION(EInvalidGraphic, RestoreAlphaFromBlock(C, AlphaBlock));
        QCOMPARE(Pixels(C), QList<TColor32>(4, Grey(50)));
    }
};

// The clipboard needs a GUI application object, which this macro creates.
QTEST_MAIN(TImageClipboardTest)
#include "tst_ImageClipboard.moc"
