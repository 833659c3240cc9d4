// ConvertImageFile on a 12-megapixel JPEG, to each stored format, beside
// ImageMagick's `convert` on the same file with the same settings. Both sides
// run as whole processes (ours is bench_ConvertOne), so each figure covers
// start, read, decode, encode and write. Per side: the best wall time of
// three runs, the CPU seconds (user + system) and the peak resident memory of
// that run, as the kernel counted them for the child. Run by hand:
// build/bin/bench_ConvertImage.
#include "BenchProcess.h"
#include "Platform/Imaging/TestPictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

struct TCase {
    const char *Name;
    int Format, Quality;
    QStringList ConvertArgs; // ImageMagick's settings that match ours
    const char *Ext;
};

QString Identify(const QString &File, const char *Format)
{
    QProcess P;
    P.start(QStringLiteral("identify"), {QStringLiteral("-format"), QLatin1String(Format), File});
    P.waitForFinished(60000);
    return QString::fromLocal8Bit(P.readAllStandardOutput()).trimmed();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(argc, argv);
    const QString Ours = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench_ConvertOne"));
    const QString Convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (Convert.isEmpty() || !QFileInfo(Ours).isExecutable()) {
        std::fprintf(stderr, "needs ImageMagick's convert and %s\n", qPrintable(Ours));
        return 1;
    }
    QTemporaryDir Dir;
    // The children's Qt wants a private runtime folder; the temporary one is.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", Dir.path().toLocal8Bit());
    const QString Source = Dir.filePath(QStringLiteral("photo12mp.jpg"));
    // A 4000 x 3000 photo-like picture (gradients, shapes, sensor-like noise)
    // saved as a quality 90 JPEG.
    if (!TestPictures::Photo(4000, 3000).save(Source, "JPG", 90)) {
        std::fprintf(stderr, "cannot write the source JPEG\n");
        return 1;
    }
    std::printf("source: 4000 x 3000 JPEG, %lld bytes\n", QFileInfo(Source).size());
    const QStringList Q80{QStringLiteral("-quality"), QStringLiteral("80")};
    // Like for like: 256 colours with Floyd-Steinberg error diffusion for GIF;
    // JPEG at quality 80 with 4:2:0 chroma subsampling on both sides (convert
    // would otherwise keep the source's sampling); TIFF with LZW.
    const TCase Cases[] = {
        {"GIF", 0, 100, {"-dither", "FloydSteinberg", "-colors", "256"}, "gif"},
        {"PNG", 1, 100, {}, "png"},
        {"JPEG q80 4:2:0", 2, 80, Q80 + QStringList{"-sampling-factor", "4:2:0"}, "jpg"},
        {"BMP", 3, 100, {"-type", "TrueColor"}, "bmp"},
        {"TIFF LZW", 4, 2, {"-compress", "LZW"}, "tif"},
    };
    const QString Log = Dir.filePath(QStringLiteral("stdout.txt"));
    std::printf("%-16s %-8s %9s %9s %9s %9s  %s\n", "format", "side", "wall s", "CPU s", "peak MB", "out MB", "check");
    for (const TCase &C : Cases) {
        for (const bool Mine : {true, false}) {
            TRun Best;
            qint64 Size = 0;
            QString Check;
            for (int I = 0; I < 3; ++I) {
                const QString ImOut = Dir.filePath(QStringLiteral("im.") + QLatin1String(C.Ext));
                const TRun R = Mine ? RunProcess(Ours, {Dir.path(), Source, QString::number(C.Format), QString::number(C.Quality)}, Log)
                                    : RunProcess(Convert, QStringList{Source} + C.ConvertArgs + QStringList{ImOut}, Log);
                if (!R.Ok) {
                    std::fprintf(stderr, "%s failed on %s\n", Mine ? "ours" : "convert", C.Name);
                    return 1;
                }
                const QString Out = Mine ? R.Out : ImOut;
                if (I == 0) {
                    Size = QFileInfo(Out).size();
                    if (C.Format == 2)
                        Check = QStringLiteral("sampling ") + Identify(Out, "%[jpeg:sampling-factor]");
                    else if (C.Format == 0)
                        Check = QStringLiteral("colours ") + Identify(Out, "%k");
                }
                QFile::remove(Out);
                if (I == 0 || R.Wall < Best.Wall)
                    Best = R;
            }
            std::printf("%-16s %-8s %9.3f %9.2f %9.1f %9.2f  %s\n", C.Name, Mine ? "ours" : "convert", Best.Wall, Best.Cpu,
                        Best.PeakMB, double(Size) / 1e6, qPrintable(Check));
        }
    }
    return 0;
}
