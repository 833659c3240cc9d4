// Picture editor timings on a 4000 x 3000 picture (run offscreen): the time
// from a slider move to the preview shown in the view for contrast,
// brightness and gamma; the longest stall of the interface thread while a
// heavy effect previews and while its OK result is worked out; one repaint of
// the view after a zoom and after a scroll.
#include "Client/Source/ImageCtrl/FullImageEditor/AdjustDialogs.h"
#include "Client/Source/ImageCtrl/FullImageEditor/EffectsDialog.h"
#include "Client/Source/ImageCtrl/FullImageEditor/ImageEdit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Counts the longest gap between ticks of a 1 ms timer: how long the
// interface thread was kept from its events.
struct TStallMeter {
    QTimer Tick;
    QElapsedTimer Clock;
    qint64 Last = 0, Longest = 0;
    TStallMeter() {
        Tick.setInterval(1);
        QObject::connect(&Tick, &QTimer::timeout, [this] {
            const qint64 Now = Clock.elapsed();
            Longest = std::max(Longest, Now - Last);
            Last = Now;
        });
    }
    void Start() {
        Clock.start();
        Last = Longest = 0;
        Tick.start();
    }
    qint64 Stop() {
        Tick.stop();
        return std::max(Longest, Clock.elapsed() - Last);
    }
};

void Report(const char *What, std::vector<double> Ms) {
    std::sort(Ms.begin(), Ms.end());
    std::printf("%-44s median %6.1f ms, worst %6.1f ms (%zu runs)\n", What, Ms[Ms.size() / 2], Ms.back(), Ms.size());
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    QImage Pic(4000, 3000, QImage::Format_ARGB32);
    for (int Y = 0; Y < Pic.height(); ++Y) {
        auto *Row = reinterpret_cast<QRgb *>(Pic.scanLine(Y));
        for (int X = 0; X < Pic.width(); ++X)
            Row[X] = qRgba(X & 255, Y & 255, (X + Y) & 255, 255);
    }
    TTImageEdit_ E;
    E.resize(1024, 768);
    E.SetPicture(Pic);
    E.show();

    TContrastCtrlForm *D = E.ContrastForm();
    QTimer::singleShot(0, [&] {
        QSignalSpy Shown(D, &TPreviewDialog::PreviewShown);
        Shown.wait(10000); // the preview of the opening values
        for (TSliderBox *S : {D->Contrast, D->Brightness, D->Gamma}) {
            std::vector<double> Ms;
            for (int I = 1; I <= 9; ++I) {
                Shown.clear();
                QElapsedTimer T;
                T.start();
                S->setValue(S == D->Gamma ? 100 + I * 10 : I * 7);
                Shown.wait(10000);
                Ms.push_back(T.nsecsElapsed() / 1e6);
            }
            Report(S == D->Contrast     ? "slider move to preview, contrast:"
                   : S == D->Brightness ? "slider move to preview, brightness:"
                                        : "slider move to preview, gamma:",
                   Ms);
        }
        D->reject();
    });
    E.RunCommand(QStringLiteral("CONTRASTBRIGHTNESSGAMMA"));

    // A heavy effect: the preview and the OK result run off the interface
    // thread, so the longest stall stays short.
    TEffectsCtrlForm *G = E.EffectsForm();
    TStallMeter Meter;
    qint64 PreviewMs = 0, PreviewStall = 0, OkMs = 0, OkStall = 0;
    QTimer::singleShot(0, [&] {
        QSignalSpy Shown(G, &TPreviewDialog::PreviewShown);
        Shown.wait(10000);
        Shown.clear();
        QElapsedTimer T;
        T.start();
        Meter.Start();
        G->ChooseEffect(17); // Median
        Shown.wait(60000);
        PreviewStall = Meter.Stop();
        PreviewMs = T.elapsed();
        G->ChooseEffect(24); // Kuwahara, never previewed: OK works it out
        T.restart();
        Meter.Start();
        G->accept();
        OkStall = Meter.Stop();
        OkMs = T.elapsed();
    });
    E.RunCommand(QStringLiteral("EFFECT"));
    std::printf("Median preview: %lld ms, longest interface stall %lld ms\n", PreviewMs, PreviewStall);
    std::printf("Kuwahara on OK: %lld ms, longest interface stall %lld ms\n", OkMs, OkStall);

    auto *Area = qobject_cast<QScrollArea *>(E.View()->parentWidget()->parentWidget());
    QWidget *Port = Area->viewport();
    QPixmap Px(Port->size());
    for (double S : {0.1, 0.25, 1.0, 4.0}) {
        std::vector<double> Zoom, Scroll;
        for (int I = 0; I < 9; ++I) {
            QElapsedTimer T;
            T.start();
            E.SetScale(S);
            Port->render(&Px);
            Zoom.push_back(T.nsecsElapsed() / 1e6);
            T.restart();
            Area->verticalScrollBar()->setValue(Area->verticalScrollBar()->value() + 40);
            Area->horizontalScrollBar()->setValue(Area->horizontalScrollBar()->value() + 40);
            Port->render(&Px);
            Scroll.push_back(T.nsecsElapsed() / 1e6);
            E.SetScale(S == 1.0 ? 0.5 : 1.0); // so the next zoom is a change
        }
        Report(qPrintable(QStringLiteral("zoom to %1% and repaint:").arg(S * 100)), Zoom);
        Report(qPrintable(QStringLiteral("scroll at %1% and repaint:").arg(S * 100)), Scroll);
    }
    return 0;
}
