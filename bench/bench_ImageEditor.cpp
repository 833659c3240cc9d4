// Picture editor timings on a 4000 x 3000 picture (run offscreen):
// the time from a slider move to the preview shown in the view (debounce
// included and reported apart), and one repaint of the view at three zooms.
#include "Client/Source/ImageCtrl/FullImageEditor/AdjustDialogs.h"
#include "Client/Source/ImageCtrl/FullImageEditor/ImageEdit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>
#include <cstdio>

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
    E.SetPicture(Pic);
    E.show();
    TContrastCtrlForm *D = E.ContrastForm();
    QTimer::singleShot(0, [&] {
        QSignalSpy Shown(D, &TPreviewDialog::PreviewShown);
        for (int I = 1; I <= 5; ++I) {
            QElapsedTimer T;
            T.start();
            D->Contrast->setValue(I * 10);
            D->Brightness->setValue(I * 5);
            Shown.wait(10000);
            std::printf("slider move to preview: %lld ms (of which %d ms debounce)\n", T.elapsed(),
                        TPreviewDialog::KDebounceMs);
        }
        D->reject();
    });
    E.RunCommand(QStringLiteral("CONTRASTBRIGHTNESSGAMMA"));
    for (double S : {0.1, 0.25, 1.0}) {
        E.SetScale(S);
        QPixmap Px(E.View()->parentWidget()->size());
        QElapsedTimer T;
        T.start();
        const int N = 10;
        for (int I = 0; I < N; ++I)
            E.View()->parentWidget()->render(&Px);
        std::printf("view repaint at %g%%: %.1f ms\n", S * 100, T.elapsed() / double(N));
    }
    return 0;
}
