// The picture view on 12-megapixel JPEGs: showing one fitted (decode plus
// scale) beside ImageMagick's `convert -resize` to the same size, and
// stepping through 20 such slides with the next one preloaded, while a 5 ms
// timer on the interface thread measures the longest time it was kept
// waiting. Run by hand: build/bin/bench_SlideView.
#include "Client/Source/ImageCtrl/ZSImage.h"
#include "Client/Source/ImageCtrl/ZsiSlideShow.h"
#include "Platform/Imaging/TestPictures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication App(argc, argv);
    QTemporaryDir Dir;
    const int Slides = 20;
    QStringList Files;
    for (int I = 0; I < Slides; ++I) {
        Files << Dir.filePath(QString("slide%1.jpg").arg(I));
        if (!TestPictures::Photo(4000, 3000, 11 + I).save(Files.last(), "JPG", 90))
            return 1;
    }
    TZSImage View;
    View.resize(1000, 750);
    View.SetMargin(20);
    View.show();

    // One picture shown fitted: decode plus scale, best of three.
    double Ours = 1e9;
    for (int R = 0; R < 3; ++R) {
        QElapsedTimer T;
        T.start();
        QImage B;
        LoadImageFileToBitmap(Files[0], B);
        View.SetBitmap(B, false);
        Ours = std::min(Ours, T.nsecsElapsed() / 1e6);
    }
    const QSize Fitted = View.CanvasBitmapRect().size();
    std::printf("fitted size %dx%d\n", Fitted.width(), Fitted.height());
    std::printf("show one 12 MP JPEG fitted (ours, in process)  %8.1f ms\n", Ours);
    const QString Convert = QStandardPaths::findExecutable("convert");
    if (!Convert.isEmpty()) {
        double Theirs = 1e9;
        for (int R = 0; R < 3; ++R) {
            QElapsedTimer T;
            T.start();
            QProcess::execute(Convert, {Files[0], "-resize", QString("%1x%2!").arg(Fitted.width()).arg(Fitted.height()),
                                        Dir.filePath("out.bmp")});
            Theirs = std::min(Theirs, T.nsecsElapsed() / 1e6);
        }
        std::printf("convert -resize to the same size (a process)   %8.1f ms\n", Theirs);
    }

    // Stepping through the slides, half a second on each, as a viewer would.
    TzsiSlideShow *SS = View.SlideShow();
    for (const QString &F : Files)
        SS->Add(F);
    QElapsedTimer Gap;
    qint64 Worst = 0;
    QTimer Tick;
    Tick.setInterval(5);
    QObject::connect(&Tick, &QTimer::timeout, [&] {
        Worst = std::max(Worst, Gap.restart());
    });
    double ShowWorst = 0, ShowTotal = 0;
    QElapsedTimer All;
    All.start();
    Gap.start();
    Tick.start();
    for (int I = 0; I < Slides; ++I) {
        QElapsedTimer T;
        T.start();
        SS->ShowSlide(I, 1, 1);
        const double Ms = T.nsecsElapsed() / 1e6;
        if (I == 0) {
            // Nothing before it could preload the first slide.
            std::printf("first slide (decoded on the spot) %.1f ms\n", Ms);
        } else {
            ShowWorst = std::max(ShowWorst, Ms);
            ShowTotal += Ms;
        }
        if (I == 0)
            Worst = 0, Gap.restart();
        QElapsedTimer Look;
        Look.start();
        while (Look.elapsed() < 500)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    Tick.stop();
    std::printf("slides 2-20 (preloaded): ShowSlide average %.1f ms, longest %.1f ms\n", ShowTotal / (Slides - 1),
                ShowWorst);
    std::printf("after the first: longest wait of the interface thread's 5 ms timer %lld ms (whole run %.1f s)\n",
                static_cast<long long>(Worst), All.elapsed() / 1000.0);
    return 0;
}
