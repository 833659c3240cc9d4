#pragma once
// Tool dialogs with live preview. Each holds its work picture (the part the
// editor hands over); moving a slider runs the adjustment on a copy off the
// interface thread and the result comes back to the editor's view. OK takes the shown preview when it is
// current, else computes the result off the interface thread.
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
class QTabWidget;
class QTableWidget;
class QLabel;
class QFormLayout;
class TTImageEdit_;

// A slider with a number box beside it. The box shows the slider's position
// (divided by Scale, so gamma 125 reads 1.25). Typed text moves the slider,
// read as a number (0 when it is not one) and limited to the range: at once,
// or only on Enter.
class TSliderBox : public QWidget {
    Q_OBJECT
public:
    enum TApply { apOnEnter, apOnEveryChange };
    TSliderBox(QWidget *Parent, int Min, int Max, int Value, TApply Apply, int Scale = 1);
    int value() const;
    int minimum() const;
    int maximum() const;
    void setValue(int V);
    void setRange(int Min, int Max);
    // Sets the slider from the box's text (what Enter does).
    void ApplyText();
    // ApplyText when the box holds a typed value not yet applied.
    void ApplyTyped();
    QSlider *Slider;
    QLineEdit *Box;

signals:
    void valueChanged(int V);
    void returnPressed();

private:
    void ShowValue(int V);
    int Scale_;
};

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

    // Control changes made in one pass of the event loop are taken
    // together; while a preview is being worked out, newer values wait and
    // only the newest runs next, so a drag never piles up work.
    static constexpr int KDebounceMs = 0;
    // Tells the user why OK was refused; offscreen tests record it.
    std::function<void(const QString &)> ShowProblem;

signals:
    void PreviewShown();

protected:
    // False (after telling the user) when the controls hold no usable values;
    // OK then keeps the dialog open.
    virtual bool Validate() { return true; }
    // Resets the controls to their starting values when the dialog opens.
    virtual void Opening() {}
    // False when changes wait for an explicit preview; OK then applies what
    // the view shows (the last preview).
    virtual bool LivePreview() const { return true; }
    // Previews the current values at once, so the view shows what OK applies.
    void showEvent(QShowEvent *E) override;
    // The adjustment for the controls' current values, safe to run on
    // another thread (it captures the values, not the controls).
    virtual std::function<void(QImage &)> Adjustment() const = 0;
    void AddRow(const QString &Label, QWidget *W);
    void SetRowVisible(QWidget *Field, bool Visible);
    const QImage &Work() const { return Work_; }
    TSliderBox *AddSlider(const QString &Label, int Min, int Max, int Value,
                          TSliderBox::TApply Apply = TSliderBox::apOnEveryChange, int Scale = 1);
    QFormLayout *Form() const { return Form_; }
    // Starts a preview of the current values now.
    void PreviewNow();

public:
    // Restarts the preview timer; every control's change signal ends here.
    void ParamsChanged();

private:
    void StartPreview();

    QList<TSliderBox *> Sliders_;
    TTImageEdit_ *Editor_;
    QFormLayout *Form_;
    QImage Work_;
    QRect Dest_;
    QImage Result_;
    QTimer Debounce_;
    QThreadPool Pool_;
    int Generation_ = 0;
    int PreviewsShown_ = 0;
    // Every control change counts up ParamsVersion_. The newest preview
    // started (its generation, the version it was made for, its adjustment)
    // and the newest one shown tell OK whether the view is the result.
    int ParamsVersion_ = 0;
    int StartedGeneration_ = -1, StartedVersion_ = -1, ShownGeneration_ = -2;
    bool Running_ = false, Pending_ = false;
    std::function<void(QImage &)> StartedAdjustment_;
    QImage Shown_;
};

// Contrast, brightness (both -100..100 %) and gamma (0.00..5.00). Opens at
// 0, 0 and 1.00.
class TContrastCtrlForm : public TPreviewDialog {
    Q_OBJECT
public:
    explicit TContrastCtrlForm(TTImageEdit_ *Editor);
    TSliderBox *Contrast, *Brightness, *Gamma;

protected:
    void Opening() override;
    std::function<void(QImage &)> Adjustment() const override;
};

// Black and white at a threshold 0..255; opens at 128.
class TBinaryCtrlForm : public TPreviewDialog {
    Q_OBJECT
public:
    explicit TBinaryCtrlForm(TTImageEdit_ *Editor);
    TSliderBox *Level;

protected:
    void Opening() override;
    std::function<void(QImage &)> Adjustment() const override;
};

// Offsets -255..255 on three tabs: red, green, blue; hue, saturation,
// lightness; cyan, magenta, yellow, black. Only the tab whose slider moved
// last applies.
class TColorAdjCtrlForm : public TPreviewDialog {
    Q_OBJECT
public:
    enum TTab { tbRGB, tbHSL, tbCMYK };
    explicit TColorAdjCtrlForm(TTImageEdit_ *Editor);
    TTab AppliedTab() const { return Applied_; }
    void Reset();
    QTabWidget *Tabs;
    TSliderBox *Red, *Green, *Blue, *Hue, *Saturation, *Lightness, *Cyan, *Magenta, *Yellow, *Black;

protected:
    void Opening() override;
    std::function<void(QImage &)> Adjustment() const override;

private:
    std::array<TSliderBox *, 10> All() const;
    TTab Applied_ = tbRGB;
};

// Rotation by an angle (-360..360) and flips; the flips stay pressed across
// angle changes and apply after the rotation. "Antialiasing" is unchecked at
// every opening; a click on it previews again, and the turn is the same
// either way.
class TRotateCtrlForm : public TPreviewDialog {
    Q_OBJECT
public:
    explicit TRotateCtrlForm(TTImageEdit_ *Editor);
    QSpinBox *Angle;
    QCheckBox *FlipH, *FlipV, *Antialiasing;
    // Fixed values 0, 90, 180 and 270 degrees.
    void ChooseFixed(int Index);

protected:
    void Opening() override;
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
    // The "Preview" button: refuses what Validate refuses, else previews.
    void PreviewClicked();

    QListWidget *Kernels;
    QTableWidget *Grid;
    QLineEdit *Divisor;
    QCheckBox *PreviewCheck;

protected:
    bool Validate() override;
    bool LivePreview() const override;
    std::function<void(QImage &)> Adjustment() const override;
};
