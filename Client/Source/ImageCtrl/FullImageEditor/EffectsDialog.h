#pragma once
// The filter gallery: one of 26 numbered effects with up to three
// parameters, previewed live like the other adjustment dialogs.
#include "Client/Source/ImageCtrl/FullImageEditor/AdjustDialogs.h"

#include <array>

class QListWidget;

class TEffectsCtrlForm : public TPreviewDialog {
    Q_OBJECT
public:
    explicit TEffectsCtrlForm(TTImageEdit_ *Editor);
    // Chooses effect N (1..26; 0 = none) and sets its parameters' ranges and
    // starting values; parameters it does not take are hidden.
    void ChooseEffect(int N);
    int Effect() const;
    // Runs effect N with parameters P on Img (the noise effects draw from a
    // generator seeded with Seed, so a preview and the result agree).
    static void RunEffect(QImage &Img, int N, const std::array<int, 3> &P, unsigned Seed);

    // The noise seed of the current choice (a new one per choice).
    unsigned Seed() const { return Seed_; }

    QListWidget *Effects;
    std::array<TSliderBox *, 3> Params;

protected:
    void showEvent(QShowEvent *E) override;
    std::function<void(QImage &)> Adjustment() const override;

private:
    unsigned Seed_ = 1;
};
