#pragma once
// The editor's dialogs that change a picture's size or shape: resize (pixel
// size and percentages kept in step) and skew (four corners dragged to any
// quadrilateral).
#include <QDialog>
#include <QImage>
#include <QPointF>
#include <array>
#include <functional>

class QCheckBox;
class QTimer;
class QComboBox;
class QLineEdit;

// The numbers of the resize dialog and how each typed value moves the others.
// Round is to nearest, halves to even.
struct TResizeValues {
    int SourceWidth = 0, SourceHeight = 0;
    int NewWidth = 0, NewHeight = 0;
    int WidthPercent = 100, HeightPercent = 100;
    double AspectRatio = 1.0;
    bool KeepRatio = true, Synchron = true;

    void Reset(int W, int H);
    void WidthTyped(const QString &Text);
    void HeightTyped(const QString &Text);
    void WidthPercentTyped(const QString &Text);
    void HeightPercentTyped(const QString &Text);
    void RatioTyped(const QString &Text);

private:
    void PercentsFromSize();
    void SizeFromPercents();
};

class TResizeCtrlForm : public QDialog {
    Q_OBJECT
public:
    explicit TResizeCtrlForm(QWidget *Parent);
    void SetSource(const QImage &Source);
    QImage Result() const { return Result_; }
    const TResizeValues &Values() const { return V_; }
    void accept() override;

    QLineEdit *WidthEdit, *HeightEdit, *WPercentEdit, *HPercentEdit, *RatioEdit;
    QCheckBox *RatioCheck, *SynchronCheck;
    QComboBox *TypeCombo;
    std::function<void(const QString &)> ShowProblem;

private:
    void ShowValues(QLineEdit *Typing);
    TResizeValues V_;
    QImage Source_, Result_;
};

// Renders the source through the projective map of its corners to P[0..3]
// (top-left, top-right, bottom-right, bottom-left). The output is the
// bounding box of the quadrilateral; outside the quadrilateral it is
// transparent.
QImage SkewPicture(const QImage &Source, const std::array<QPointF, 4> &P);

class TSkewCtrlForm : public QDialog {
    Q_OBJECT
public:
    explicit TSkewCtrlForm(QWidget *Parent);
    void SetSource(const QImage &Source);
    std::array<QPointF, 4> Corners;
    // Moves corner I (0..3), or all four with I = 4, by D.
    void MoveCorner(int I, QPointF D);
    QImage Result() const { return SkewPicture(Source_, Corners); }
    QImage Source() const { return Source_; }
    QWidget *Canvas() const { return Canvas_; }
    // Where the picture is shown on the canvas: its scale, its top-left and
    // corner I there.
    double CanvasScale() const;
    QPointF CanvasOrigin() const;
    QPointF CornerOnCanvas(int I) const;
    // Where the outline's dash pattern starts.
    double DashOffset() const { return DashOffset_; }

protected:
    void showEvent(QShowEvent *E) override;
    void hideEvent(QHideEvent *E) override;

private:
    QImage Source_;
    QWidget *Canvas_;
    double DashOffset_ = 0;
    QTimer *Crawl_;
};

class TTImageEdit_;
class QSpinBox;
class QLabel;

// Sets the editor's selection by numbers: an up-down step, Enter or OK
// applies (OK does not close it; its frame does).
class TSelectionForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectionForm(TTImageEdit_ *Editor);
    // Starts at the middle half of the picture (quarters rounded halves to
    // even) and selects it.
    void Open();
    void Apply();
    QSpinBox *X, *Y, *W, *H;

protected:
    bool eventFilter(QObject *Watched, QEvent *E) override;

private:
    TTImageEdit_ *Editor_;
    QLabel *Width_, *Height_;
};

// Facts about the picture: file, size, colours in use, memory.
class TPropertiesCtrlForm : public QDialog {
    Q_OBJECT
public:
    explicit TPropertiesCtrlForm(QWidget *Parent);
    void Open(const QString &FileName, const QImage &Picture);
    QLabel *Facts;
    QLabel *Thumbnail;
};
