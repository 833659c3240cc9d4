#pragma once
// Helpers for the report tests: external checkers (poppler, zbar) and the
// folder where pictures a person may want to look at are kept.
#include <cmath>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

namespace ReportTest {

// A W x H picture of one colour, as PNG file bytes.
inline QByteArray PngOf(const QColor &C, int W, int H)
{
    QImage Img(W, H, QImage::Format_RGB32);
    Img.fill(C);
    QByteArray Data;
    QBuffer B(&Data);
    B.open(QIODevice::WriteOnly);
    Img.save(&B, "PNG");
    return Data;
}

inline QString OutputDir()
{
    QString D = qEnvironmentVariable("HV_TEST_OUTPUT");
    if (D.isEmpty())
        D = QDir::tempPath() + QStringLiteral("/hv-test-output");
    D += QStringLiteral("/Report");
    QDir().mkpath(D);
    return D;
}

// Runs a program with arguments (no shell); returns its standard output.
inline QString Run(const QString &Program, const QStringList &Args, int *ExitCode = nullptr)
{
    QProcess P;
    P.start(Program, Args);
    if (!P.waitForFinished(60000)) {
        P.kill();
        P.waitForFinished();
    }
    if (ExitCode)
        *ExitCode = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
    return QString::fromUtf8(P.readAllStandardOutput());
}

inline QString PdfText(const QString &Pdf, int Page = 0)
{
    QStringList Args{QStringLiteral("-layout")};
    if (Page > 0)
        Args << QStringLiteral("-f") << QString::number(Page) << QStringLiteral("-l") << QString::number(Page);
    Args << Pdf << QStringLiteral("-");
    // Ligatures ("ff") come out as one character; compatibility normalisation
    // splits them again.
    return Run(QStringLiteral("pdftotext"), Args).normalized(QString::NormalizationForm_KC);
}

inline QString PdfInfo(const QString &Pdf)
{
    return Run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                           QStringLiteral("1000"), Pdf});
}

inline int PdfPageCount(const QString &Pdf)
{
    const auto M = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(PdfInfo(Pdf));
    return M.hasMatch() ? M.captured(1).toInt() : -1;
}

// Size of one page in points ("Page    1 size: 321.84 x 201.26 pts").
inline QSizeF PdfPageSize(const QString &Pdf, int Page)
{
    const QRegularExpression Re(QStringLiteral("Page\\s+%1 size:\\s+([\\d.]+) x ([\\d.]+) pts").arg(Page));
    const auto M = Re.match(PdfInfo(Pdf));
    return M.hasMatch() ? QSizeF(M.captured(1).toDouble(), M.captured(2).toDouble()) : QSizeF();
}

// Empty when page Page of Pdf is the ID-1 card, 85.60 x 53.98 mm to a tenth
// of a millimetre; else what it measures.
inline QString Id1PageFault(const QString &Pdf, int Page)
{
    const QSizeF Pts = PdfPageSize(Pdf, Page);
    const double W = Pts.width() * 25.4 / 72, H = Pts.height() * 25.4 / 72;
    if (std::abs(W - 85.60) < 0.1 && std::abs(H - 53.98) < 0.1)
        return QString();
    return QStringLiteral("page %1: %2 x %3 mm").arg(Page).arg(W, 0, 'f', 2).arg(H, 0, 'f', 2);
}

// Renders one PDF page to an image at Dpi with pdftoppm.
inline QImage PdfPageImage(const QString &Pdf, int Page, int Dpi, const QString &Dir)
{
    const QString Base = Dir + QStringLiteral("/page");
    Run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(Dpi), QStringLiteral("-f"),
                                     QString::number(Page), QStringLiteral("-l"), QString::number(Page),
                                     QStringLiteral("-png"), QStringLiteral("-singlefile"), Pdf, Base});
    return QImage(Base + QStringLiteral(".png"));
}

// Decodes every symbol zbar finds in the image; "TYPE:data" lines.
inline QStringList ZbarDecode(const QImage &Img, const QString &Dir)
{
    const QString File = Dir + QStringLiteral("/zbar-input.png");
    Img.save(File);
    const QString Out = Run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), File});
    QStringList Lines = Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return Lines;
}

// Share of pixels in the rectangle whose colour is within Tol of C.
inline double ColorShare(const QImage &Img, const QRect &R, const QColor &C, int Tol = 40)
{
    int Hit = 0, All = 0;
    const QRect Clip = R.intersected(Img.rect());
    for (int Y = Clip.top(); Y <= Clip.bottom(); ++Y)
        for (int X = Clip.left(); X <= Clip.right(); ++X) {
            const QColor P = Img.pixelColor(X, Y);
            ++All;
            if (std::abs(P.red() - C.red()) <= Tol && std::abs(P.green() - C.green()) <= Tol &&
                std::abs(P.blue() - C.blue()) <= Tol)
                ++Hit;
        }
    return All ? double(Hit) / All : 0;
}

// Share of pixels that are not (nearly) white.
inline double InkShare(const QImage &Img, const QRect &R)
{
    return 1.0 - ColorShare(Img, R, Qt::white, 30);
}

}  // namespace ReportTest
