#include "Client/Source/ImageCtrl/FullImageEditor/AdjustDialogs.h"

#include "Client/Source/ImageCtrl/FullImageEditor/ImageEdit.h"
#include "Platform/Imaging/ImageOpsBasic.h"
#include "Platform/Imaging/ImageOpsColor.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

TPreviewDialog::TPreviewDialog(TTImageEdit_ *Editor, const char *Name, const QString &Title)
    : QDialog(Editor), Editor_(Editor) {
    setObjectName(QString::fromLatin1(Name));
    setWindowTitle(Title);
    auto *L = new QVBoxLayout(this);
    Form_ = new QFormLayout;
    L->addLayout(Form_);
    auto *Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->button(QDialogButtonBox::Ok)->setText(TTImageEdit_::Tr("موافق", "Ok"));
    Buttons->button(QDialogButtonBox::Cancel)->setText(TTImageEdit_::Tr("الغاء", "Cancel"));
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    L->addWidget(Buttons);
    Debounce_.setSingleShot(true);
    Debounce_.setInterval(KDebounceMs);
    connect(&Debounce_, &QTimer::timeout, this, &TPreviewDialog::StartPreview);
    Pool_.setMaxThreadCount(1);
}

TPreviewDialog::~TPreviewDialog() {
    // A preview still running refers to this dialog's queue; let it finish.
    ++Generation_;
    Pool_.waitForDone();
}

void TPreviewDialog::SetWork(const QImage &Work, const QRect &Dest) {
    Work_ = Work;
    Dest_ = Dest;
    Result_ = QImage();
    ++Generation_;
}

QSlider *TPreviewDialog::AddSlider(const QString &Label, int Min, int Max, int Value) {
    auto *S = new QSlider(Qt::Horizontal, this);
    S->setRange(Min, Max);
    S->setValue(Value);
    S->setMinimumWidth(220);
    connect(S, &QSlider::valueChanged, this, &TPreviewDialog::ParamsChanged);
    Form_->addRow(Label, S);
    return S;
}

void TPreviewDialog::ParamsChanged() { Debounce_.start(); }

void TPreviewDialog::StartPreview() {
    if (Work_.isNull())
        return;
    const int Gen = ++Generation_;
    const QImage Source = Work_; // shared, copied on write by the worker
    auto Adjust = Adjustment();
    Pool_.start([Gen, Source, Adjust, this] {
        QImage Out = Source.copy();
        Adjust(Out);
        // Queued to this dialog: dropped when it is gone (the destructor
        // waits for this task, so the object is alive while we post).
        QMetaObject::invokeMethod(
            this,
            [this, Gen, Out] {
                if (Gen != Generation_ || !isVisible())
                    return; // superseded by a newer move, or closed
                Editor_->ShowPreview(Out, Dest_);
                ++PreviewsShown_;
                emit PreviewShown();
            },
            Qt::QueuedConnection);
    });
}

void TPreviewDialog::accept() {
    Debounce_.stop();
    ++Generation_;
    Result_ = Work_.copy();
    Adjustment()(Result_);
    QDialog::accept();
}

// ---------------------------------------------------------------------------

TContrastCtrlForm::TContrastCtrlForm(TTImageEdit_ *Editor)
    : TPreviewDialog(Editor, "ContrastCTRLForm", TTImageEdit_::Tr("التباين والوضوح", "Contrast")) {
    Contrast = AddSlider(TTImageEdit_::Tr("التباين", "Contrast"), -100, 100, 0);
    Brightness = AddSlider(TTImageEdit_::Tr("الوضوح", "Brightness"), -100, 100, 0);
    Gamma = AddSlider(TTImageEdit_::Tr("جاما", "Gamma"), 10, 500, 100);
}

std::function<void(QImage &)> TContrastCtrlForm::Adjustment() const {
    const double C = Contrast->value() / 100.0, B = Brightness->value() / 100.0, G = Gamma->value() / 100.0;
    return [C, B, G](QImage &Img) {
        if (C != 0)
            ApplyContrast(Img, C);
        if (B != 0)
            ApplyBrightness(Img, B);
        if (G != 1.0)
            ApplyGamma(Img, G);
    };
}

TBinaryCtrlForm::TBinaryCtrlForm(TTImageEdit_ *Editor)
    : TPreviewDialog(Editor, "BinaryCTRLForm", TTImageEdit_::Tr("ابيض واسود", "Binary")) {
    Level = AddSlider(TTImageEdit_::Tr("الحد", "Threshold"), 0, 255, 128);
}

std::function<void(QImage &)> TBinaryCtrlForm::Adjustment() const {
    const int L = Level->value();
    return [L](QImage &Img) { Threshold(Img, L); };
}

TColorAdjCtrlForm::TColorAdjCtrlForm(TTImageEdit_ *Editor)
    : TPreviewDialog(Editor, "coloradjCTRLForm", TTImageEdit_::Tr("تعديل الالوان", "Adjust Color")) {
    Red = AddSlider(TTImageEdit_::Tr("احمر", "Red"), -255, 255, 0);
    Green = AddSlider(TTImageEdit_::Tr("اخضر", "Green"), -255, 255, 0);
    Blue = AddSlider(TTImageEdit_::Tr("ازرق", "Blue"), -255, 255, 0);
}

std::function<void(QImage &)> TColorAdjCtrlForm::Adjustment() const {
    const int R = Red->value(), G = Green->value(), B = Blue->value();
    return [R, G, B](QImage &Img) { AdjustRGB(Img, R, G, B); };
}
