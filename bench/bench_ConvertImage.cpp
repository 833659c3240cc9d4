// ConvertImageFile on a 12-megapixel JPEG, to each stored format, side by side
// with ImageMagick's `convert` on the same file and with the same settings.
// Both columns are wall-clock times of the whole job: read, decode, encode,
// write (for `convert` also its process start).
#include "Client/Source/ImageCtrl/ImageConvert.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Imaging/TestPictures.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString GSource; // the 12 MP JPEG
QString GWork;   // folder for convert's output

struct TCase {
    const char *Name;
    int Format;
    int Quality;
    QStringList ConvertArgs; // settings that match ours
    const char *Ext;
};

const TCase GCases[] = {
    {"GIF", pfGif, 100, {}, "gif"},
    {"PNG", pfPng, 100, {}, "png"},
    {"JPEG_q80", pfJpeg, 80, {QStringLiteral("-quality"), QStringLiteral("80")}, "jpg"},
    {"BMP", pfBmp, 100, {}, "bmp"},
    {"TIFF_LZW", pfTiff, 100, {QStringLiteral("-compress"), QStringLiteral("LZW")}, "tif"},
};

void Ours(benchmark::State &State)
{
    const TCase &C = GCases[State.range(0)];
    State.SetLabel(C.Name);
    for (auto _ : State) {
        QString Out;
        ConvertImageFile(GSource, C.Quality, C.Format, Out);
        State.PauseTiming();
        State.counters["MB_out"] = double(QFileInfo(Out).size()) / 1e6;
        QFile::remove(Out);
        State.ResumeTiming();
    }
}

void ImageMagick(benchmark::State &State)
{
    const TCase &C = GCases[State.range(0)];
    State.SetLabel(C.Name);
    const QString Out = GWork + QStringLiteral("/im.") + QLatin1String(C.Ext);
    for (auto _ : State) {
        const int Rc = QProcess::execute(QStringLiteral("convert"), QStringList{GSource} + C.ConvertArgs + QStringList{Out});
        if (Rc != 0) {
            State.SkipWithError("convert failed");
            break;
        }
        State.PauseTiming();
        State.counters["MB_out"] = double(QFileInfo(Out).size()) / 1e6;
        QFile::remove(Out);
        State.ResumeTiming();
    }
}

void Register()
{
    for (int I = 0; I < int(std::size(GCases)); ++I) {
        benchmark::RegisterBenchmark((std::string("Ours/") + GCases[I].Name).c_str(), Ours)
            ->Arg(I)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
        benchmark::RegisterBenchmark((std::string("convert/") + GCases[I].Name).c_str(), ImageMagick)
            ->Arg(I)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(argc, argv);
    QTemporaryDir Dir;
    SetProgramFileName(Dir.filePath(QStringLiteral("halvero"))); // Temp/ inside Dir
    GWork = Dir.path();
    GSource = Dir.filePath(QStringLiteral("photo12mp.jpg"));
    // A 4000 x 3000 photo-like picture (gradients, shapes, sensor-like noise)
    // saved as a quality 90 JPEG.
    if (!TestPictures::Photo(4000, 3000).save(GSource, "JPG", 90)) {
        fprintf(stderr, "cannot write the source JPEG\n");
        return 1;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty()) {
        fprintf(stderr, "ImageMagick's convert is not installed\n");
        return 1;
    }
    fprintf(stderr, "source: %s, %lld bytes\n", qPrintable(GSource), QFileInfo(GSource).size());
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
