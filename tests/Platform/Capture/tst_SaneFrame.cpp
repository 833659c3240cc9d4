// A frame's bytes as a picture: what a device reports about its rows is not
// trusted to fit the bytes it sent.
#include "Platform/Capture/SaneFrame.h"

#include <QtTest>

class tst_SaneFrame : public QObject {
    Q_OBJECT
private slots:
    void paddedRowsDecode();
    void rowsShorterThanTheirPixelsRefused_data();
    void rowsShorterThanTheirPixelsRefused();
};

namespace {
// The row count is fixed at 2, so callers must supply data for two rows and pass the same count to
// the decoder.
SANE_Parameters Params(SANE_Frame Format, int Depth, int Width, int BytesPerLine)
{
    SANE_Parameters P{};
    P.format = Format;
    P.last_frame = SANE_TRUE;
    P.depth = Depth;
    P.pixels_per_line = Width;
    P.bytes_per_line = BytesPerLine;
    P.lines = 2;
    return P;
}
} // namespace

void tst_SaneFrame::paddedRowsDecode()
{
    // Two RGB pixels per row and two bytes of padding after each row.
    const QByteArray Data("\x10\x20\x30\x40\x50\x60..\x70\x80\x90\xA0\xB0\xC0..", 16);
    // Each row has 2 * 3 = 6 bytes of pixels but is 8 bytes long, so the second row starts at byte
    // 8. Stepping by pixel width would start it at byte 6, on the padding, and pixel (0, 1) would
    // come out wrong.
    QString Error;
    const QImage Img = SaneFrameToImage(Params(SANE_FRAME_RGB, 8, 2, 8), Data, 2, Error);
    QVERIFY2(Error.isEmpty(), qPrintable(Error));
    QCOMPARE(Img.size(), QSize(2, 2));
    QCOMPARE(Img.pixel(1, 0), qRgb(0x40, 0x50, 0x60));
    QCOMPARE(Img.pixel(0, 1), qRgb(0x70, 0x80, 0x90));
}

void tst_SaneFrame::rowsShorterThanTheirPixelsRefused_data()
{
    QTest::addColumn<int>("Format");
    QTest::addColumn<int>("Depth");
    QTest::addColumn<int>("Width");
    QTest::addColumn<int>("BytesPerLine");
    // Each case reports a row one byte too short. Here 4 pixels of 3 bytes need 12; at 16 bits
    // they need 24.
    QTest::newRow("rgb 8") << int(SANE_FRAME_RGB) << 8 << 4 << 11;
    QTest::newRow("rgb 16") << int(SANE_FRAME_RGB) << 16 << 4 << 23;
    QTest::newRow("grey 8") << int(SANE_FRAME_GRAY) << 8 << 4 << 3;
    QTest::newRow("grey 16") << int(SANE_FRAME_GRAY) << 16 << 4 << 7;
    // Nine one-bit pixels need two bytes, as one byte holds only eight.
    QTest::newRow("line art") << int(SANE_FRAME_GRAY) << 1 << 9 << 1;
}

void tst_SaneFrame::rowsShorterThanTheirPixelsRefused()
{
    QFETCH(int, Format);
    QFETCH(int, Depth);
    QFETCH(int, Width);
    QFETCH(int, BytesPerLine);
    // The data is exactly as long as the reported rows, so the total length gives no hint: only
    // comparing the row length with the width finds the mismatch.
    const QByteArray Data(2 * BytesPerLine, '\x55');
    QString Error;
    QVERIFY(SaneFrameToImage(Params(SANE_Frame(Format), Depth, Width, BytesPerLine), Data, 2, Error).isNull());
    QVERIFY(!Error.isEmpty());
}

QTEST_GUILESS_MAIN(tst_SaneFrame)
#include "tst_SaneFrame.moc"
