#pragma once
// Pictures and comparisons shared by the imaging tests.
#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRandomGenerator>
#include <QSet>
#include <QtEndian>
#include <cmath>
#include <tiffio.h>

namespace TestPictures {

// A TIFF of one page per colour, 48 x 36 pixels each, written by libtiff.
inline bool WritePagedTiff(const QString &Path, const QList<QColor> &Pages)
{
    TIFF *T = TIFFOpen(QFile::encodeName(Path).constData(), "w");
    if (!T)
        return false;
    const int W = 48, H = 36;
    for (int P = 0; P < Pages.size(); ++P) {
        TIFFSetField(T, TIFFTAG_IMAGEWIDTH, W);
        TIFFSetField(T, TIFFTAG_IMAGELENGTH, H);
        TIFFSetField(T, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(T, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(T, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(T, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(T, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(T, TIFFTAG_ROWSPERSTRIP, H);
        TIFFSetField(T, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(T, TIFFTAG_PAGENUMBER, P, int(Pages.size()));
        QByteArray Row;
        for (int X = 0; X < W; ++X)
            Row.append(char(Pages[P].red())).append(char(Pages[P].green())).append(char(Pages[P].blue()));
        for (int Y = 0; Y < H; ++Y)
            if (TIFFWriteScanline(T, Row.data(), Y, 0) < 0) {
                TIFFClose(T);
                return false;
            }
        if (!TIFFWriteDirectory(T)) {
            TIFFClose(T);
            return false;
        }
    }
    TIFFClose(T);
    return true;
}

// A photo-like picture: smooth gradients, shapes and fine noise, so it has
// tens of thousands of colours.
inline QImage Photo(int W, int H, quint32 Seed = 7)
{
    QImage Img(W, H, QImage::Format_RGB32);
    QRandomGenerator Rng(Seed);
    for (int Y = 0; Y < H; ++Y) {
        QRgb *Line = reinterpret_cast<QRgb *>(Img.scanLine(Y));
        for (int X = 0; X < W; ++X) {
            const int N = int(Rng.bounded(9)) - 4;
            Line[X] = qRgb(std::clamp(X * 255 / std::max(1, W - 1) + N, 0, 255),
                           std::clamp(Y * 255 / std::max(1, H - 1) + N, 0, 255),
                           std::clamp(128 + int(60 * std::sin((X + Y) / 23.0)) + N, 0, 255));
        }
    }
    QPainter P(&Img);
    P.setRenderHint(QPainter::Antialiasing);
    P.setBrush(QColor(200, 40, 60));
    P.drawEllipse(QRectF(W * 0.1, H * 0.2, W * 0.35, H * 0.4));
    P.setBrush(QColor(30, 160, 90, 160));
    P.drawRect(QRectF(W * 0.5, H * 0.5, W * 0.4, H * 0.3));
    return Img;
}

// Few colours (at most 64 plus transparency) with fully transparent and
// fully opaque pixels only: exact in every lossless format, GIF included.
inline QImage FewColours(int W, int H, bool WithTransparency)
{
    QImage Img(W, H, QImage::Format_ARGB32);
    for (int Y = 0; Y < H; ++Y) {
        QRgb *Line = reinterpret_cast<QRgb *>(Img.scanLine(Y));
        for (int X = 0; X < W; ++X) {
            const int C = (X / 5 + Y / 3) % 64;
            Line[X] = qRgb((C & 3) * 85, ((C >> 2) & 3) * 85, ((C >> 4) & 3) * 85);
            if (WithTransparency && (X + Y) % 7 == 0)
                Line[X] = qRgba(0, 0, 0, 0);
        }
    }
    return Img;
}

// A photo with an alpha channel of every level.
inline QImage PhotoWithAlpha(int W, int H)
{
    QImage Img = Photo(W, H).convertToFormat(QImage::Format_ARGB32);
    for (int Y = 0; Y < H; ++Y) {
        QRgb *Line = reinterpret_cast<QRgb *>(Img.scanLine(Y));
        for (int X = 0; X < W; ++X)
            Line[X] = (Line[X] & 0x00FFFFFF) | (uint((X * 7 + Y * 3) & 255) << 24);
    }
    return Img;
}

// Four quadrants: red top-left, green top-right, blue bottom-left, white
// bottom-right.
inline QImage Quadrants(int W, int H)
{
    QImage Img(W, H, QImage::Format_RGB32);
    QPainter P(&Img);
    P.fillRect(0, 0, W / 2, H / 2, QColor(220, 0, 0));
    P.fillRect(W / 2, 0, W - W / 2, H / 2, QColor(0, 220, 0));
    P.fillRect(0, H / 2, W / 2, H - H / 2, QColor(0, 0, 220));
    P.fillRect(W / 2, H / 2, W - W / 2, H - H / 2, QColor(255, 255, 255));
    return Img;
}

// A JPEG as a phone or camera writes it: the sensor's pixels as they lie,
// and an EXIF block (big-endian, as most cameras write it) whose orientation
// tag says how to turn them for showing (6: a quarter clockwise, a portrait
// photo taken with the phone upright).
inline QByteArray JpegWithOrientation(const QImage &Stored, quint16 Orientation)
{
    QByteArray Jpeg;
    {
        QBuffer B(&Jpeg);
        B.open(QIODevice::WriteOnly);
        Stored.save(&B, "JPEG", 95);
    }
    const auto Be16 = [](QByteArray &To, quint16 V) { To.append(char(V >> 8)).append(char(V & 0xFF)); };
    QByteArray Exif("Exif\0\0MM\0*\0\0\0\x08", 14); // TIFF header, IFD0 at offset 8
    Be16(Exif, 1);                                     // one entry
    Be16(Exif, 0x0112);                                // Orientation
    Be16(Exif, 3);                                     // SHORT
    Exif.append(QByteArray("\0\0\0\x01", 4));          // count 1
    Be16(Exif, Orientation);
    Be16(Exif, 0);
    Exif.append(QByteArray(4, '\0')); // no next IFD
    QByteArray App1("\xFF\xE1", 2);
    Be16(App1, quint16(Exif.size() + 2));
    return Jpeg.left(2) + App1 + Exif + Jpeg.mid(2); // right after the start marker
}

// Pixel-for-pixel equality as 32-bit colours; fully transparent pixels are
// equal whatever colour they carry.
inline bool SamePixels(const QImage &A, const QImage &B, QString *Where = nullptr)
{
    if (A.size() != B.size()) {
        if (Where)
            *Where = QStringLiteral("size %1x%2 vs %3x%4").arg(A.width()).arg(A.height()).arg(B.width()).arg(B.height());
        return false;
    }
    const QImage X = A.convertToFormat(QImage::Format_ARGB32), Y = B.convertToFormat(QImage::Format_ARGB32);
    for (int R = 0; R < X.height(); ++R)
        for (int C = 0; C < X.width(); ++C) {
            const QRgb P = X.pixel(C, R), Q = Y.pixel(C, R);
            if (P != Q && !(qAlpha(P) == 0 && qAlpha(Q) == 0)) {
                if (Where)
                    *Where = QStringLiteral("pixel (%1,%2) %3 vs %4")
                                 .arg(C).arg(R).arg(P, 8, 16, QLatin1Char('0')).arg(Q, 8, 16, QLatin1Char('0'));
                return false;
            }
        }
    return true;
}

// Peak signal-to-noise ratio of the colour channels, in dB.
inline double Psnr(const QImage &A, const QImage &B)
{
    const QImage X = A.convertToFormat(QImage::Format_RGB32), Y = B.convertToFormat(QImage::Format_RGB32);
    double Sum = 0;
    for (int R = 0; R < X.height(); ++R) {
        const QRgb *P = reinterpret_cast<const QRgb *>(X.constScanLine(R));
        const QRgb *Q = reinterpret_cast<const QRgb *>(Y.constScanLine(R));
        for (int C = 0; C < X.width(); ++C) {
            const int DR = qRed(P[C]) - qRed(Q[C]), DG = qGreen(P[C]) - qGreen(Q[C]), DB = qBlue(P[C]) - qBlue(Q[C]);
            Sum += DR * DR + DG * DG + DB * DB;
        }
    }
    const double Mse = Sum / (3.0 * X.width() * X.height());
    return Mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / Mse);
}

inline int CountColours(const QImage &Img)
{
    const QImage X = Img.convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> Seen;
    for (int R = 0; R < X.height(); ++R)
        for (int C = 0; C < X.width(); ++C)
            Seen.insert(X.pixel(C, R));
    return int(Seen.size());
}

// A BMP file header claiming Width x Height pixels of 32 bits, with no
// pixels after it: a few bytes that ask a decoder for gigabytes.
inline QByteArray HugeBmpHeader(qint32 Width, qint32 Height)
{
    QByteArray B(54, '\0');
    B[0] = 'B';
    B[1] = 'M';
    qToLittleEndian<quint32>(54, B.data() + 10);
    qToLittleEndian<quint32>(40, B.data() + 14);
    qToLittleEndian<qint32>(Width, B.data() + 18);
    qToLittleEndian<qint32>(Height, B.data() + 22);
    qToLittleEndian<quint16>(1, B.data() + 26);
    qToLittleEndian<quint16>(32, B.data() + 28);
    return B;
}

} // namespace TestPictures
