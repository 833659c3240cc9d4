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
#include <array>
#include <functional>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QSlider;
class QSpinBox;
class QTableWidget;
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

    static constexpr int KDebounceMs = 40;
    // Tells the user why OK was refused; offscreen tests record it.
    std::function<void(const QString &)> ShowProblem;

signals:
    void PreviewShown();

protected:
    // False (after telling the user) when the controls hold no usable values;
    // OK then keeps the dialog open.
    virtual bool Validate() { return true; }
    // Previews the current values at once, so the view shows what OK applies.
    void showEvent(QShowEvent *E) override;
    // The adjustment for the controls' current values, safe to run on
    // another thread (it captures the values, not the controls).
    virtual std::function<void(QImage &)> Adjustment() const = 0;
    void AddRow(const QString &Label, QWidget *W);
    void SetRowVisible(QWidget *Field, bool Visible);
    const QImage &Work() const { return Work_; }
    QSlider *AddSlider(const QString &Label, int Min, int Max, int Value);

public:
    // Restarts the preview timer; every control's change signal ends here.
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

// Rotation by an angle (-360..360, any integer typed is limited to that) and
// flips; the flips stay pressed across angle changes.
class TRotateCtrlForm : public TPreviewDialog {
    Q_OBJECT
public:
    explicit TRotateCtrlForm(TTImageEdit_ *Editor);
    QSpinBox *Angle;
    QCheckBox *FlipH, *FlipV;

protected:
    std::function<void(QImage &)> Adjustment() const override;
};

// A 7 x 7 kernel: chosen from the stored ones or typed, turned by 45 degrees.
class TConvCtrlForm : public TPreviewDialog {
    Q_OBJECT
public:
    using TMatrix = std::array<std::array<int, 7>, 7>; // [row][column]
    explicit TConvCtrlForm(TTImageEdit_ *Editor);

    // 7 when the outer ring holds a weight, else 5 when the next ring does,
    // else 3.
    static int KernelSize(const TMatrix &M);
    // Every value one eighth of its ring further, counter-clockwise.
    static TMatrix Rotate45(const TMatrix &M);
    // The grid read as integers; false when a cell is not one.
    bool ReadGrid(TMatrix &M) const;
    void ShowGrid(const TMatrix &M);
    void ChooseKernel(int Index);
    void RotateGrid();

    QListWidget *Kernels;
    QTableWidget *Grid;
    QLineEdit *Divisor;

protected:
    bool Validate() override;
    std::function<void(QImage &)> Adjustment() const override;
};
