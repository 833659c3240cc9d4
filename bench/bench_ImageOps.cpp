// The editor's heavier picture operations on a 12-megapixel picture beside
// GraphicsMagick's nearest equivalents, whole process against whole process
// (ours is bench_ImageOpOne), both with the same number of threads
// (OMP_NUM_THREADS and -limit threads for gm). Both read and write binary
// PPM, so the codec costs little and alike on both sides. Per side: the best
// wall time of three runs, the CPU seconds and the peak resident memory of
// that run. Run by hand: build/bin/bench_ImageOps [THREADS] (default 16).
#include "BenchProcess.h"
#include "Platform/Imaging/TestPictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

struct TCase {
    const char *Name;
    const char *Op; // bench_ImageOpOne's operation
    QStringList GmArgs;
};

QString GaussianKernelText()
{
    // The stored 7 x 7 "Blur Gaussian" weights, as gm's -convolve takes them.
    return QStringLiteral("1,4,8,10,8,4,1,4,12,25,29,25,12,4,8,25,49,58,49,25,8,10,29,58,67,58,29,10,"
                          "8,25,49,58,49,25,8,4,12,25,29,25,12,4,1,4,8,10,8,4,1");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(argc, argv);
    const int Threads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 16;
    const QString Ours = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench_ImageOpOne"));
    const QString Gm = QStandardPaths::findExecutable(QStringLiteral("gm"));
    if (Gm.isEmpty() || !QFileInfo(Ours).isExecutable()) {
        std::fprintf(stderr, "needs GraphicsMagick's gm and %s\n", qPrintable(Ours));
        return 1;
    }
    qputenv("OMP_NUM_THREADS", QByteArray::number(Threads));
    QTemporaryDir Dir;
    const QString Source = Dir.filePath(QStringLiteral("photo12mp.ppm"));
    if (!TestPictures::Photo(4000, 3000).convertToFormat(QImage::Format_RGB888).save(Source, "PPM")) {
        std::fprintf(stderr, "cannot write the source picture\n");
        return 1;
    }
    std::printf("source: 4000 x 3000 PPM; %d threads on both sides\n", Threads);
    const TCase Cases[] = {
        {"Gaussian blur", "blur", {"-blur", "0x1"}},
        {"median 5x5", "median", {"-median", "2"}},
        {"convolution 7x7", "convolve7", {"-convolve", GaussianKernelText()}},
        {"rotate 30", "rotate30", {"-rotate", "30"}},
        {"Lanczos3 to 25 %", "lanczos25", {"-filter", "Lanczos", "-resize", "25%"}},
        {"HSL adjustment", "hsl", {"-modulate", "110,120,105"}},
        {"dither BW", "dither", {"-monochrome"}},
    };
    const QString Log = Dir.filePath(QStringLiteral("stdout.txt"));
    const QString Out = Dir.filePath(QStringLiteral("out.ppm"));
    std::printf("%-18s %-5s %9s %9s %9s\n", "operation", "side", "wall s", "CPU s", "peak MB");
    for (const TCase &C : Cases) {
        for (const bool Mine : {true, false}) {
            TRun Best;
            bool Ok = true;
            for (int I = 0; I < 3 && Ok; ++I) {
                const TRun R = Mine ? RunProcess(Ours, {QLatin1String(C.Op), QString::number(Threads), Source, Out}, Log)
                                    : RunProcess(Gm, QStringList{QStringLiteral("convert"), QStringLiteral("-limit"),
                                                                 QStringLiteral("threads"), QString::number(Threads), Source}
                                                         + C.GmArgs + QStringList{Out},
                                                 Log);
                Ok = R.Ok;
                QFile::remove(Out);
                if (I == 0 || R.Wall < Best.Wall)
                    Best = R;
            }
            if (!Ok) {
                std::printf("%-18s %-5s %9s\n", C.Name, Mine ? "ours" : "gm", "not built");
                continue;
            }
            std::printf("%-18s %-5s %9.3f %9.2f %9.1f\n", C.Name, Mine ? "ours" : "gm", Best.Wall, Best.Cpu, Best.PeakMB);
            std::fflush(stdout);
        }
    }
    return 0;
}
