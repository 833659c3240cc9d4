// One conversion as a whole process, so it can be set beside ImageMagick's
// `convert` process for process: bench_ConvertOne WORKDIR SOURCE FORMAT QUALITY.
// The new file lands in WORKDIR/Temp/; its name goes to standard output.
#include "Client/Source/ImageCtrl/ImageConvert.h"
#include "Platform/Base/ProgramPaths.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s WORKDIR SOURCE FORMAT QUALITY\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(argc, argv);
    const QString Work = QString::fromLocal8Bit(argv[1]);
    SetProgramFileName(QDir(Work).filePath(QStringLiteral("halvero")));
    QDir().mkpath(QDir(Work).filePath(QStringLiteral("Temp")));
    try {
        QString Out;
        ConvertImageFile(QString::fromLocal8Bit(argv[2]), QByteArray(argv[4]).toInt(), QByteArray(argv[3]).toInt(), Out);
        std::printf("%s\n", qPrintable(Out));
    } catch (const std::exception &E) {
        std::fprintf(stderr, "%s\n", E.what());
        return 1;
    }
    return 0;
}
