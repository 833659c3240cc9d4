#pragma once
// Tool dialogs with live preview. Each holds its work picture (the part the
// editor hands over); moving a slider restarts a short timer, and when it
// fires the adjustment runs on a copy off the interface thread and the result
// comes back to the editor's view. OK computes the final result.
#include <QDialog>
#include <QImage>
#include <QRect>
#include <QThreadPool>
#include <QTimer>
#include <functional>

class QSlider;
class QLabel;
class QFormLayout;
class TTImageEdit_;

class TPreviewDialog : public QDialog {
    Q_OBJECT
public:
    TPreviewDialog(TTImageEdit_ *Editor, const char *Name, const QString &Title);
    ~TPreviewDialog() override;

    // The part to adjust and where it lies in the editor's picture.
    void SetWork(const QImage &Work, const QRect &Dest);
    // The adjusted work picture (valid after OK).
    QImage Result() const { return Result_; }
    // Preview pictures computed so far (for tests: the view got them).
    int PreviewsShown() const { return PreviewsShown_; }
    void accept() override;

    static constexpr int KDebounceMs = 60;

signals:
    void PreviewShown();

protected:
    // The adjustment for the controls' current values, safe to run on
    // another thread (it captures the values, not the controls).
    virtual std::function<void(QImage &)> Adjustment() const = 0;
    QSlider *AddSlider(const QString &Label, int Min, int Max, int Value);
    void ParamsChanged();

private:
    void StartPreview();

    TTImageEdit_ *Editor_;
    QFormLayout *Form_;
    QImage Work_;
    QRect Dest_;
    QImage Result_;
    QTimer Debounce_;
    QThreadPool Pool_;
    int Generation_ = 0;
    int PreviewsShown_ = 0;
};

// Contrast, brightness (both -100..100 %) and gamma (0.10..5.00).
class TContrastCtrlForm : public TPreviewDialog {
    Q_OBJECT
public:
    explicit TContrastCtrlForm(TTImageEdit_ *Editor);
    QSlider *Contrast, *Brightness, *Gamma;

protected:
    std::function<void(QImage &)> Adjustment() const override;
};

// Black and white at a threshold 0..255.
class TBinaryCtrlForm : public TPreviewDialog {
    Q_OBJECT
public:
    explicit TBinaryCtrlForm(TTImageEdit_ *Editor);
    QSlider *Level;

protected:
    std::function<void(QImage &)> Adjustment() const override;
};

// Red, green and blue offsets -255..255.
class TColorAdjCtrlForm : public TPreviewDialog {
    Q_OBJECT
public:
    explicit TColorAdjCtrlForm(TTImageEdit_ *Editor);
    QSlider *Red, *Green, *Blue;

protected:
    std::function<void(QImage &)> Adjustment() const override;
};
