/*
 * Keeps a numbered table of picture effects and turns the chosen one into a function that changes
 * a QImage. The number ties the parts together: list row N, table entry N - 1 and case N of the
 * switch stand for the same effect, and row 0 for none. Choosing a row gives the sliders their
 * ranges and starting values, takes a new seed and calls ParamsChanged. Adjustment packs number,
 * slider values and seed into a closure around RunEffect.
 */
#include "Client/Source/ImageCtrl/FullImageEditor/EffectsDialog.h"

#include "Client/Source/ImageCtrl/FullImageEditor/ImageEdit.h"
#include "Platform/Imaging/ImageEffects.h"
#include "Platform/Imaging/ImageOpsBasic.h"
#include "Platform/Imaging/ImageOpsConvolve.h"
#include "Platform/Imaging/ImageWarps.h"

#include <QFormLayout>
#include <QListWidget>
#include <random>

namespace {

struct TParamRange {
    int Min, Max, Start;
};
struct TEffectDef {
    const char *Name;
    std::array<TParamRange, 3> P; // {0, 0, 0} = not used
};

constexpr TParamRange KNone{0, 0, 0};
// Ranges of effect 14 (Scroll) depend on the picture and are set on choosing.
const TEffectDef KEffects[26] = {
    {"Add Mono Noise", {{{0, 1000, 128}, KNone, KNone}}},
    {"Add Color Noise", {{{0, 1000, 128}, KNone, KNone}}},
    {"Gaussian Blur", {{{0, 20, 0}, KNone, KNone}}},
    {"SplitBlur", {{{0, 30, 0}, KNone, KNone}}},
    {"Posterize", {{{1, 255, 128}, KNone, KNone}}},
    {"Solarize", {{{0, 255, 128}, KNone, KNone}}},
    {"Mosaic", {{{0, 255, 10}, KNone, KNone}}},
    {"Twist", {{{1, 255, 50}, KNone, KNone}}},
    {"FishEye", {{{1, 50, 10}, KNone, KNone}}},
    {"WaveH", {{{1, 50, 25}, {1, 50, 1}, {0, 2, 0}}}},
    {"Add Border", {{{0, 4096, 512}, {0, 4096, 512}, KNone}}},
    {"Emboss", {{KNone, KNone, KNone}}},
    {"Dither BW", {{KNone, KNone, KNone}}},
    {"Scroll", {{{0, 0, 0}, {0, 0, 0}, KNone}}},
    {"Gradient", {{{0, 255, 0}, {0, 255, 255}, {0, 3, 0}}}},
    {"Average", {{KNone, KNone, KNone}}},
    {"Median", {{KNone, KNone, KNone}}},
    {"Wave2", {{{1, 50, 25}, {1, 50, 1}, {0, 2, 0}}}},
    {"GreyScaleErosion", {{KNone, KNone, KNone}}},
    {"GreyScaleDilation", {{KNone, KNone, KNone}}},
    {"GreyScaleOpening", {{KNone, KNone, KNone}}},
    {"GreyScaleClosing", {{KNone, KNone, KNone}}},
    {"ItAndMiss", {{KNone, KNone, KNone}}},
    {"Kuwahara", {{KNone, KNone, KNone}}},
    {"Outline", {{KNone, KNone, KNone}}},
    {"Tile", {{{1, 16, 2}, KNone, KNone}}},
};

} // namespace

TEffectsCtrlForm::TEffectsCtrlForm(TTImageEdit_ *Editor)
    : TPreviewDialog(Editor, "EffectsCTRLForm", TTImageEdit_::Tr("مكتبة الفلاتر", "Effects")) {
    Effects = new QListWidget(this);
    Effects->addItem(TTImageEdit_::Tr("بدون", "Filter"));
    for (const TEffectDef &D : KEffects)
        Effects->addItem(QString::fromLatin1(D.Name));
    Effects->setMinimumHeight(200);
    AddRow(QString(), Effects);
    for (int I = 0; I < 3; ++I)
        Params[I] = AddSlider(TTImageEdit_::Tr("قيمة %1", "Value %1").arg(I + 1), 0, 0, 0, TSliderBox::apOnEnter);
    // Connected only once the three sliders exist, because ChooseEffect writes to all of them.
    connect(Effects, &QListWidget::currentRowChanged, this, &TEffectsCtrlForm::ChooseEffect);
    ChooseEffect(0);
}

// A list without a current row reports -1, which counts here as 0, no effect.
int TEffectsCtrlForm::Effect() const { return std::max(0, Effects->currentRow()); }

void TEffectsCtrlForm::ChooseEffect(int N) {
    // The nested call does the whole setup first, then this one does it again, so Seed_ moves on
    // twice. Callers can rely on the seed changing, not on its step.
    if (Effects->currentRow() != N)
        Effects->setCurrentRow(N); // comes back here through the signal
    ++Seed_;
    for (int I = 0; I < 3; ++I) {
        TParamRange R = N >= 1 && N <= 26 ? KEffects[N - 1].P[I] : KNone;
        if (N == 14 && I < 2) // Scroll: any offset within the picture
            R = {0, std::max(0, (I == 0 ? Work().width() : Work().height()) - 1), 0};
        // A picture one pixel wide gives Scroll the range 0..0, the same as an unused parameter;
        // the test for 14 keeps its row visible.
        const bool Used = R.Min != 0 || R.Max != 0 || R.Start != 0 || (N == 14 && I < 2);
        // Holds back the slider's signals while range and value change, so the half-set parameters
        // are not announced; ParamsChanged follows once after the loop.
        const QSignalBlocker Block(Params[I]);
        Params[I]->setRange(R.Min, R.Max);
        Params[I]->setValue(R.Start);
        SetRowVisible(Params[I], Used);
    }
    ParamsChanged();
}

// Re-choosing Scroll puts both offsets back to 0 and takes a new seed. Other effects keep their
// values from one showing to the next.
void TEffectsCtrlForm::showEvent(QShowEvent *E) {
    if (Effect() == 14)
        ChooseEffect(14); // the offsets' ranges follow the picture handed over now
    TPreviewDialog::showEvent(E);
}

void TEffectsCtrlForm::RunEffect(QImage &Img, int N, const std::array<int, 3> &P, unsigned Seed) {
    std::mt19937 Gen(Seed);
    // Draws from 0 to Range - 1, so a Range of 10 gives 0..9. A Range of 0 or less gives 0, since
    // the distribution must not get an upper bound below its lower one.
    const TRandomInt Random = [&Gen](int Range) {
        return Range <= 0 ? 0 : int(std::uniform_int_distribution<int>(0, Range - 1)(Gen));
    };
    switch (N) {
    case 1: AddMonoNoise(Img, P[0], Random); break;
    case 2: AddColorNoise(Img, P[0], Random); break;
    case 3: GaussianBlur(Img, P[0]); break;
    case 4: SplitBlur(Img, P[0]); break;
    case 5: Posterize(Img, P[0]); break;
    case 6: Solarize(Img, P[0]); break;
    case 7: Mosaic(Img, P[0]); break;
    case 8: Twist(Img, P[0]); break;
    case 9: FishEye(Img, P[0]); break;
    case 10: WaveH(Img, P[0], P[1], P[2]); break;
    case 11: AddBorder(Img, P[0], P[1]); break;
    case 12: Emboss(Img); break;
    case 13: DitherBlackWhite(Img); break;
    case 14: ScrollImage(Img, P[0], P[1]); break;
    case 15: GradientFill(Img, P[0], P[1], P[2]); break;
    case 16: AverageBlur(Img); break;
    case 17: MedianFilter(Img); break;
    case 18: Wave2(Img, P[0], P[1], P[2]); break;
    case 19: GreyScaleErosion(Img); break;
    case 20: GreyScaleDilation(Img); break;
    case 21: GreyScaleOpening(Img); break;
    case 22: GreyScaleClosing(Img); break;
    case 23: ItAndMiss(Img); break;
    case 24: KuwaharaFilter(Img); break;
    case 25: OutlineEffect(Img); break;
    case 26: TileEffect(Img, P[0]); break;
    default: break;
    }
}

// Everything is captured by value and RunEffect is static, so the returned function reads no
// widget and keeps its settings when the sliders move later.
std::function<void(QImage &)> TEffectsCtrlForm::Adjustment() const {
    const int N = Effect();
    const std::array<int, 3> P{Params[0]->value(), Params[1]->value(), Params[2]->value()};
    const unsigned Seed = Seed_;
    return [N, P, Seed](QImage &Img) { RunEffect(Img, N, P, Seed); };
}
