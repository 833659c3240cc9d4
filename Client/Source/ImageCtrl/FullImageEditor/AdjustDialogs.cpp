/*
 * Lets the user tune a picture adjustment while the editor's view follows, and hands back the
 * adjusted picture on OK. A control change goes through ParamsChanged and a timer to StartPreview,
 * which takes a function from the dialog's Adjustment, runs it on a copy of the work picture in a
 * worker thread and posts the result back for the view. SetWork must come first, since without a
 * picture no preview starts. Generation numbers tell a current preview from a superseded one, and
 * a version number tells whether the controls have changed since it was started. On OK, accept
 * uses both to choose between the picture already shown and a fresh computation.
 */
#include "Client/Source/ImageCtrl/FullImageEditor/AdjustDialogs.h"

#include "Client/Source/ImageCtrl/FullImageEditor/ImageEdit.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/RunOffThread.h"
#include "Platform/Imaging/ImageOpsBasic.h"
#include "Platform/Imaging/ImageOpsColor.h"
#include "Platform/Imaging/ImageOpsConvolve.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Enter in the box sets its slider; it must not reach the dialog, where it
// would press OK.
class TNumberBox : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // The base class goes first because it emits returnPressed and then leaves Enter ignored, to
    // be passed on to the parent. Accepting the event afterwards is what stops it here.
    void keyPressEvent(QKeyEvent *E) override {
        QLineEdit::keyPressEvent(E);
        if (E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter)
            E->accept();
    }
};

// The rotate dialog's angle: any text is taken, read as a whole number
// (0 when it is none) and limited to a full turn either way, so 400 means
// 360 rather than losing its last digit. The arrows step within -359..359.
class TAngleBox : public QSpinBox {
public:
    explicit TAngleBox(QWidget *Parent) : QSpinBox(Parent) { setRange(-360, 360); }

protected:
    // Any text counts as acceptable so that it reaches valueFromText, which does the limiting. The
    // stock check would refuse a keystroke that leads out of the range.
    QValidator::State validate(QString &, int &) const override { return QValidator::Acceptable; }
    void fixup(QString &) const override {}
    // Digits of other scripts are turned into 0..9 first, because toLongLong reads only those:
    // "٤٥" becomes "45". Reading 64 bits lets a number too big for int still be limited, so
    // 99999999999 gives 360; text beyond even that fails to parse and gives 0.
    int valueFromText(const QString &Text) const override {
        QString Latin = Text.trimmed();
        for (QChar &C : Latin)
            if (C.isDigit())
                C = QChar(u'0' + C.digitValue());
        bool Ok = false;
        const qlonglong V = Latin.toLongLong(&Ok);
        return Ok ? int(std::clamp<qlonglong>(V, -360, 360)) : 0;
    }
    // Steps stop one degree short of the typed limits: 355 plus a step of 10 gives 359. From a
    // typed 360 only the down arrow is enabled, and one step leads to 359.
    void stepBy(int Steps) override { setValue(std::clamp(value() + Steps, -359, 359)); }
    StepEnabled stepEnabled() const override {
        return StepEnabled((value() > -359 ? StepDownEnabled : StepNone) | (value() < 359 ? StepUpEnabled : StepNone));
    }
};

} // namespace

// The slider holds the value and the box only mirrors it. Range and value are set before the
// signals are connected, so building the widget emits no valueChanged.
TSliderBox::TSliderBox(QWidget *Parent, int Min, int Max, int Value, TApply Apply, int Scale)
    : QWidget(Parent), Scale_(Scale) {
    auto *L = new QHBoxLayout(this);
    L->setContentsMargins(0, 0, 0, 0);
    Slider = new QSlider(Qt::Horizontal, this);
    Slider->setRange(Min, Max);
    Slider->setValue(Value);
    Slider->setMinimumWidth(200);
    Box = new TNumberBox(this);
    Box->setFixedWidth(56);
    L->addWidget(Slider, 1);
    L->addWidget(Box);
    ShowValue(Value);
    // Dragging, typed text and setValue all end in this one signal, so the box and the listeners
    // hear of each move once, and of nothing when the slider stays where it is.
    connect(Slider, &QSlider::valueChanged, this, [this](int V) {
        ShowValue(V);
        emit valueChanged(V);
    });
    // textEdited comes from the user's typing and not from setText, so writing the box back cannot
    // loop.
    if (Apply == apOnEveryChange)
        connect(Box, &QLineEdit::textEdited, this, [this] {
            // The text being typed stays as it is; only the slider follows.
            const QSignalBlocker Keep(Box);
            // ApplyText rewrites the box with the number it understood, so the typed text is saved
            // and put back. Otherwise a lone "-" would turn into "0" at once and "-5" could not be
            // typed.
            const QString Typed = Box->text();
            ApplyText();
            Box->setText(Typed);
        });
    else {
        // Enter also emits editingFinished after this signal. ApplyText has by then rewritten the
        // box, which clears its modified flag, so ApplyTyped finds nothing left to do.
        connect(Box, &QLineEdit::returnPressed, this, [this] {
            ApplyText();
            emit returnPressed();
        });
        // A value left by Tab or by a click elsewhere counts as well.
        connect(Box, &QLineEdit::editingFinished, this, [this] { ApplyTyped(); });
    }
}

void TSliderBox::ApplyTyped() {
    // The modified flag is set by the user's typing and cleared by setText, so a box that merely
    // shows the slider's value is not read back.
    if (Box->isModified())
        ApplyText();
}

int TSliderBox::value() const { return Slider->value(); }
int TSliderBox::minimum() const { return Slider->minimum(); }
int TSliderBox::maximum() const { return Slider->maximum(); }
void TSliderBox::setValue(int V) {
    Slider->setValue(V);
    // The box shows the slider's value even when the slider did not move
    // (a value typed and never applied).
    ShowValue(Slider->value());
}

// Narrowing the range can move the slider to the new limit, and that emits valueChanged like any
// other move.
void TSliderBox::setRange(int Min, int Max) {
    Slider->setRange(Min, Max);
    ShowValue(Slider->value());
}

void TSliderBox::ShowValue(int V) {
    // The 'g' format drops trailing zeros: with a scale of 100, 150 shows as "1.5" and 100 as "1".
    Box->setText(Scale_ == 1 ? QString::number(V) : QString::number(double(V) / Scale_, 'g', 6));
}

// With a scale of 1 only whole numbers count, so "12.5" gives 0. With a scale of 100, "1.256"
// becomes 125.6 and rounds to 126.
void TSliderBox::ApplyText() {
    const QString T = Box->text().trimmed();
    bool Ok = false;
    double V = Scale_ == 1 ? double(T.toInt(&Ok)) : T.toDouble(&Ok) * Scale_;
    if (!Ok || !std::isfinite(V))
        V = 0;
    // Limiting happens while the value is still a double, since converting one outside int's range
    // is undefined. In the gamma box "9" becomes 900 and then 500.
    const int N = int(std::clamp(std::nearbyint(V), double(minimum()), double(maximum())));
    Slider->setValue(N);
    // Needed when the slider is already at N: setValue then emits nothing and the box would keep
    // the typed text, such as "9" beside a slider at its 5.00 end.
    ShowValue(N);
}

// ---------------------------------------------------------------------------

TPreviewDialog::TPreviewDialog(TTImageEdit_ *Editor, const char *Name, const QString &Title)
    : QDialog(Editor), Editor_(Editor) {
    setObjectName(QString::fromLatin1(Name));
    setWindowTitle(Title);
    auto *L = new QVBoxLayout(this);
    Form_ = new QFormLayout;
    L->addLayout(Form_);
    L->addWidget(NewOkCancelButtons(this));
    // A single shot of 0 ms fires on the next pass of the event loop, so several changes made by
    // one action start one preview.
    Debounce_.setSingleShot(true);
    Debounce_.setInterval(KDebounceMs);
    connect(&Debounce_, &QTimer::timeout, this, &TPreviewDialog::StartPreview);
    // One worker thread is enough, as StartPreview never has two previews running.
    Pool_.setMaxThreadCount(1);
    ShowProblem = [this](const QString &T) { AskPlatformBox(this, QMessageBox::Warning, windowTitle(), T, QMessageBox::Ok); };
}

TPreviewDialog::~TPreviewDialog() {
    // A preview still running refers to this dialog's queue; let it finish.
    ++Generation_;
    Pool_.waitForDone();
}

// Forgets all that belonged to the previous picture. The new generation makes a preview still
// running for it go unshown, the empty Shown_ keeps accept from reusing an old result, and the
// cleared adjustment means nothing has been previewed yet. No preview starts here; showEvent does
// that.
void TPreviewDialog::SetWork(const QImage &Work, const QRect &Dest) {
    Work_ = Work;
    Dest_ = Dest;
    Result_ = QImage();
    Shown_ = QImage();
    StartedAdjustment_ = nullptr;
    ++Generation_;
}

void TPreviewDialog::AddRow(const QString &Label, QWidget *W) { Form_->addRow(Label, W); }

void TPreviewDialog::SetRowVisible(QWidget *Field, bool Visible) {
    int Row = -1;
    QFormLayout::ItemRole Role;
    // Row stays -1 when the widget is not in the form, and the call then changes nothing.
    Form_->getWidgetPosition(Field, &Row, &Role);
    if (Row >= 0)
        Form_->setRowVisible(Row, Visible);
}

TSliderBox *TPreviewDialog::AddSlider(const QString &Label, int Min, int Max, int Value, TSliderBox::TApply Apply,
                                      int Scale) {
    auto *S = new TSliderBox(this, Min, Max, Value, Apply, Scale);
    // Kept in the list so that accept can take in a number typed into the box but not yet applied.
    Sliders_ << S;
    connect(S, &TSliderBox::valueChanged, this, &TPreviewDialog::ParamsChanged);
    Form_->addRow(Label, S);
    return S;
}

void TPreviewDialog::ParamsChanged() {
    // Counted even when no preview follows, so that accept can see that the controls have moved on
    // since the last one started.
    ++ParamsVersion_;
    if (LivePreview())
        Debounce_.start();
}

void TPreviewDialog::PreviewNow() {
    // A waiting timer would only start a second preview of the same values.
    Debounce_.stop();
    StartPreview();
}

// Runs on the interface thread, as does the queued part below, so the flags and counters need no
// lock. A request that finds a preview running returns before a new generation is taken; the
// running one is therefore still shown, and the next starts after it with the values of that
// moment.
void TPreviewDialog::StartPreview() {
    if (Work_.isNull())
        return;
    if (Running_) {
        Pending_ = true; // runs when the one being worked out is back
        return;
    }
    Running_ = true;
    const int Gen = ++Generation_;
    StartedGeneration_ = Gen;
    // A control moved while the worker is busy makes ParamsVersion_ differ from this, which tells
    // accept that the preview is out of date.
    StartedVersion_ = ParamsVersion_;
    const QImage Source = Work_; // shared, copied on write by the worker
    // Called here and not in the worker, because it reads the controls, which belong to the
    // interface thread.
    auto Adjust = Adjustment();
    StartedAdjustment_ = Adjust;
    Pool_.start([Gen, Source, Adjust, this] {
        // The deep copy is made in the worker, so a large picture does not hold up the window, and
        // Adjust never writes to the pixels shared with Work_.
        QImage Out = Source.copy();
        Adjust(Out);
        // Queued to this dialog: dropped when it is gone (the destructor
        // waits for this task, so the object is alive while we post).
        QMetaObject::invokeMethod(
            this,
            [this, Gen, Out] {
                // Cleared before anything else, or the StartPreview at the end would only mark
                // itself as pending again.
                Running_ = false;
                // The waiting request is cleared even when the dialog has been closed, so it
                // cannot start a preview at the next opening.
                const bool Next = std::exchange(Pending_, false) && isVisible();
                if (Gen == Generation_ && isVisible()) { // else superseded, or closed
                    Editor_->ShowPreview(Out, Dest_);
                    Shown_ = Out;
                    ShownGeneration_ = Gen;
                    ++PreviewsShown_;
                    emit PreviewShown();
                }
                if (Next)
                    StartPreview();
            },
            Qt::QueuedConnection);
    });
}

// Opening comes first so that the preview uses the starting values. ParamsChanged is then called
// outright, because controls already at those values emit no signal.
void TPreviewDialog::showEvent(QShowEvent *E) {
    QDialog::showEvent(E);
    Opening();
    if (LivePreview())
        ParamsChanged();
}

// With live preview on, the result always matches the controls. With it off, the result is the
// last preview asked for, whatever has been changed since, or the untouched work picture when
// there was none. The typed values must go in first, as they can move a slider and so make the
// shown preview stale.
void TPreviewDialog::accept() {
    // A value still being typed when OK is pressed counts.
    for (TSliderBox *S : Sliders_)
        S->ApplyTyped();
    const bool Live = LivePreview();
    if (Live && !Validate())
        return;
    // Must be read before stop(), which clears it. An active timer means a change that no preview
    // has picked up yet.
    const bool Pending = Debounce_.isActive();
    Debounce_.stop();
    // The picture the view shows is the result when it is still what the
    // controls say; otherwise it is worked out without freezing the window.
    std::function<void(QImage &)> Adjust;
    if (Live) {
        // Example: generation 5 was started at version 8. If it has been shown and the version is
        // still 8, the picture is reused; one more change makes the version 9 and the result is
        // computed anew.
        if (!Pending && StartedVersion_ == ParamsVersion_ && ShownGeneration_ == StartedGeneration_ &&
            !Shown_.isNull())
            Result_ = Shown_;
        else
            Adjust = Adjustment();
    } else if (!StartedAdjustment_) {
        Result_ = Work_;
    } else if (ShownGeneration_ == StartedGeneration_ && !Shown_.isNull()) {
        Result_ = Shown_;
    } else {
        // The last requested preview has not come back yet, so its adjustment is run again here.
        Adjust = StartedAdjustment_;
    }
    // A preview still on its way is now superseded and will not be put in the view.
    ++Generation_;
    if (Adjust) {
        QImage Out;
        // Out and Adjust are locals captured by reference, so this call must not return before the
        // task has ended.
        RunOffThread([this, &Out, &Adjust] {
            Out = Work_.copy();
            Adjust(Out);
        });
        Result_ = Out;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------

TContrastCtrlForm::TContrastCtrlForm(TTImageEdit_ *Editor)
    : TPreviewDialog(Editor, "ContrastCTRLForm", TTImageEdit_::Tr("التباين والوضوح", "Contrast")) {
    Contrast = AddSlider(TTImageEdit_::Tr("التباين:", "&Contrast:"), -100, 100, 0, TSliderBox::apOnEnter);
    Brightness = AddSlider(TTImageEdit_::Tr("الوضوح:", "&Brightness:"), -100, 100, 0, TSliderBox::apOnEnter);
    // The slider runs in hundredths: 0..500 stands for 0.00..5.00, and 100 is a gamma of 1.
    Gamma = AddSlider(TTImageEdit_::Tr("جاما:", "&Gamma:"), 0, 500, 100, TSliderBox::apOnEnter, 100);
    // Enter in any box takes all three.
    for (TSliderBox *S : {Contrast, Brightness, Gamma})
        connect(S, &TSliderBox::returnPressed, this, [this] {
            // The box where Enter was pressed has already been applied; reading it again gives the
            // same number and changes nothing.
            for (TSliderBox *B : {Contrast, Brightness, Gamma})
                B->ApplyText();
        });
}

void TContrastCtrlForm::Opening() {
    Contrast->setValue(0);
    Brightness->setValue(0);
    Gamma->setValue(100);
}

// Percentages become fractions, so 25 gives 0.25, and a gamma position of 125 gives 1.25. The
// lambda holds plain numbers and can therefore run in the worker.
std::function<void(QImage &)> TContrastCtrlForm::Adjustment() const {
    const double C = Contrast->value() / 100.0, B = Brightness->value() / 100.0, G = Gamma->value() / 100.0;
    return [C, B, G](QImage &Img) { ApplyContrastBrightnessGamma(Img, C, B, G); };
}

TBinaryCtrlForm::TBinaryCtrlForm(TTImageEdit_ *Editor)
    : TPreviewDialog(Editor, "BinaryCTRLForm", TTImageEdit_::Tr("ابيض واسود", "Binary")) {
    Level = AddSlider(TTImageEdit_::Tr("الحد", "Threshold"), 0, 255, 128);
}

void TBinaryCtrlForm::Opening() { Level->setValue(128); }

std::function<void(QImage &)> TBinaryCtrlForm::Adjustment() const {
    const int L = Level->value();
    return [L](QImage &Img) { Threshold(Img, L); };
}

TColorAdjCtrlForm::TColorAdjCtrlForm(TTImageEdit_ *Editor)
    : TPreviewDialog(Editor, "coloradjCTRLForm", TTImageEdit_::Tr("تعديل الالوان", "Adjust Color")) {
    Tabs = new QTabWidget(this);
    // Builds one tab and stores each new slider in the member its row points to. These sliders do
    // not go through AddSlider, so accept does not visit them; they follow every keystroke and
    // have no typed value left to apply.
    auto Tab = [this](const char *Title, TTab Which,
                      std::initializer_list<std::pair<std::pair<const char *, const char *>, TSliderBox **>> Rows) {
        auto *Page = new QWidget(Tabs);
        auto *F = new QFormLayout(Page);
        for (const auto &[Label, Slot] : Rows) {
            auto *S = new TSliderBox(Page, -255, 255, 0, TSliderBox::apOnEveryChange);
            connect(S, &TSliderBox::valueChanged, this, [this, Which] {
                Applied_ = Which; // the tab moved last is the one applied
                ParamsChanged();
            });
            F->addRow(TTImageEdit_::Tr(Label.first, Label.second), S);
            *Slot = S;
        }
        Tabs->addTab(Page, QString::fromLatin1(Title));
    };
    Tab("RGB", tbRGB, {{{"احمر", "Red"}, &Red}, {{"اخضر", "Green"}, &Green}, {{"ازرق", "Blue"}, &Blue}});
    Tab("HSL", tbHSL,
        {{{"تدرج اللون", "Hue"}, &Hue}, {{"التشبع", "Saturation"}, &Saturation}, {{"الاضاءة", "Lightness"}, &Lightness}});
    Tab("CMYK", tbCMYK,
        {{{"سماوى", "Cyan"}, &Cyan}, {{"ارجوانى", "Magenta"}, &Magenta}, {{"اصفر", "Yellow"}, &Yellow},
         {{"اسود", "Black"}, &Black}});
    AddRow(QString(), Tabs);
    auto *ResetBtn = new QPushButton(TTImageEdit_::Tr("اعادة", "Reset"), this);
    ResetBtn->setObjectName(QStringLiteral("btnReset"));
    connect(ResetBtn, &QPushButton::clicked, this, &TColorAdjCtrlForm::Reset);
    AddRow(QString(), ResetBtn);
}

std::array<TSliderBox *, 10> TColorAdjCtrlForm::All() const {
    return {Red, Green, Blue, Hue, Saturation, Lightness, Cyan, Magenta, Yellow, Black};
}

// Sliders already at 0 emit nothing. The last one that moves decides the applied tab: with Red and
// Cyan both set, Reset ends on CMYK with all values 0.
void TColorAdjCtrlForm::Reset() {
    for (TSliderBox *S : All())
        S->setValue(0); // each one that moves previews its tab
}

void TColorAdjCtrlForm::Opening() {
    for (TSliderBox *S : All()) {
        // Blocks only the signal of the slider box itself. Its inner slider still updates the
        // number shown, but Applied_ is not touched, so it is set by hand below.
        const QSignalBlocker Quiet(S);
        S->setValue(0);
    }
    Applied_ = tbRGB;
    Tabs->setCurrentIndex(0);
}

// Opening another tab changes nothing by itself. With Red at 40 and Hue then moved to 10, only the
// HSL change is applied; moving Red again brings back RGB alone. The fourth value is used by CMYK
// only.
std::function<void(QImage &)> TColorAdjCtrlForm::Adjustment() const {
    const TTab T = Applied_;
    const std::array<int, 4> V = T == tbRGB   ? std::array<int, 4>{Red->value(), Green->value(), Blue->value(), 0}
                                 : T == tbHSL ? std::array<int, 4>{Hue->value(), Saturation->value(), Lightness->value(), 0}
                                              : std::array<int, 4>{Cyan->value(), Magenta->value(), Yellow->value(),
                                                                   Black->value()};
    return [T, V](QImage &Img) {
        if (T == tbRGB)
            AdjustRGB(Img, V[0], V[1], V[2]);
        else if (T == tbHSL)
            AdjustHSL(Img, V[0], V[1], V[2]);
        else
            AdjustCMYK(Img, V[0], V[1], V[2], V[3]);
    };
}

// ---------------------------------------------------------------------------

TRotateCtrlForm::TRotateCtrlForm(TTImageEdit_ *Editor)
    : TPreviewDialog(Editor, "RotateCTRLForm", TTImageEdit_::Tr("دوران", "Rotate preview")) {
    Angle = new TAngleBox(this);
    connect(Angle, &QSpinBox::valueChanged, this, &TPreviewDialog::ParamsChanged);
    AddRow(TTImageEdit_::Tr("الزاوية:", "Angle:"), Angle);
    FlipH = new QCheckBox(TTImageEdit_::Tr("قلب افقى", "Flip Horizontally"), this);
    FlipV = new QCheckBox(TTImageEdit_::Tr("قلب رأسى", "Flip Vertically"), this);
    connect(FlipH, &QCheckBox::toggled, this, &TPreviewDialog::ParamsChanged);
    connect(FlipV, &QCheckBox::toggled, this, &TPreviewDialog::ParamsChanged);
    AddRow(QString(), FlipH);
    AddRow(QString(), FlipV);
    auto *Fixed = new QWidget(this);
    Fixed->setObjectName(QStringLiteral("FixedValues"));
    auto *FL = new QHBoxLayout(Fixed);
    FL->setContentsMargins(0, 0, 0, 0);
    auto *Group = new QButtonGroup(Fixed);
    for (int I = 0; I < 4; ++I) {
        // No space: the sign joins the number, so it follows it in Arabic too.
        auto *R = new QRadioButton(QStringLiteral("%1°").arg(I * 90), Fixed);
        // The button's id is its index, which ChooseFixed multiplies by 90.
        Group->addButton(R, I);
        FL->addWidget(R);
    }
    connect(Group, &QButtonGroup::idClicked, this, &TRotateCtrlForm::ChooseFixed);
    AddRow(TTImageEdit_::Tr("قيم ثابتة", "Fixed values"), Fixed);
    Antialiasing = new QCheckBox(TTImageEdit_::Tr("تنعيم الحواف", "Antialiasing"), this);
    Antialiasing->setObjectName(QStringLiteral("AntialiasingCheck"));
    connect(Antialiasing, &QCheckBox::clicked, this, &TPreviewDialog::ParamsChanged);
    AddRow(QString(), Antialiasing);
}

// Only this box is reset; the angle and the flips keep what they had when the same dialog is shown
// again.
void TRotateCtrlForm::Opening() {
    const QSignalBlocker Quiet(Antialiasing);
    Antialiasing->setChecked(false);
}

// Index 3 gives 270. The preview follows from the angle's own signal, so choosing the angle
// already set starts none.
void TRotateCtrlForm::ChooseFixed(int Index) {
    if (Index >= 0 && Index < 4)
        Angle->setValue(Index * 90);
}

// The order matters: a quarter turn followed by a flip is not the same picture as the flip
// followed by that turn.
std::function<void(QImage &)> TRotateCtrlForm::Adjustment() const {
    const int A = Angle->value();
    const bool H = FlipH->isChecked(), V = FlipV->isChecked();
    return [A, H, V](QImage &Img) {
        if (A != 0)
            RotateBitmap(Img, A);
        if (H)
            FlipHorizontal(Img);
        if (V)
            FlipVertical(Img);
    };
}

TConvCtrlForm::TConvCtrlForm(TTImageEdit_ *Editor)
    : TPreviewDialog(Editor, "convctrlform", TTImageEdit_::Tr("التفاف", "Convolution")) {
    Kernels = new QListWidget(this);
    Kernels->addItems(ConvKernelNames());
    Kernels->setMaximumHeight(120);
    AddRow(TTImageEdit_::Tr("المرشح", "Kernel"), Kernels);
    Grid = new QTableWidget(7, 7, this);
    Grid->horizontalHeader()->hide();
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setDefaultSectionSize(32);
    Grid->verticalHeader()->setDefaultSectionSize(22);
    Grid->setFixedSize(7 * 32 + 4, 7 * 22 + 4);
    AddRow(QString(), Grid);
    Divisor = new QLineEdit(QStringLiteral("1"), this);
    AddRow(TTImageEdit_::Tr("القاسم", "Divisor"), Divisor);
    auto *Buttons = new QWidget(this);
    auto *BL = new QHBoxLayout(Buttons);
    BL->setContentsMargins(0, 0, 0, 0);
    auto *Rot = new QPushButton(TTImageEdit_::Tr("دوران", "Rotate"), Buttons);
    auto *Show = new QPushButton(TTImageEdit_::Tr("معاينة", "Preview"), Buttons);
    Show->setObjectName(QStringLiteral("btnPreview"));
    PreviewCheck = new QCheckBox(TTImageEdit_::Tr("معاينة مباشرة", "Preview"), Buttons);
    PreviewCheck->setChecked(true);
    BL->addWidget(Rot);
    BL->addWidget(Show);
    BL->addWidget(PreviewCheck);
    AddRow(QString(), Buttons);
    connect(Show, &QPushButton::clicked, this, &TConvCtrlForm::PreviewClicked);
    connect(PreviewCheck, &QCheckBox::toggled, this, [this](bool On) {
        if (On)
            ParamsChanged();
    });
    // Starts as "No filtering", so OK at once leaves the picture as it is.
    Kernels->setCurrentRow(0);
    // Called directly because the list's signal is not connected yet. PreviewCheck has to exist by
    // now, since ShowGrid ends in ParamsChanged, which asks LivePreview.
    ChooseKernel(0);
    connect(Kernels, &QListWidget::currentRowChanged, this, &TConvCtrlForm::ChooseKernel);
    connect(Rot, &QPushButton::clicked, this, &TConvCtrlForm::RotateGrid);
    connect(Grid, &QTableWidget::cellChanged, this, &TPreviewDialog::ParamsChanged);
    connect(Divisor, &QLineEdit::textChanged, this, &TPreviewDialog::ParamsChanged);
}

// Ring 0 is the outer edge and ring 1 the square from 1 to 5. A single weight at [1][3] therefore
// gives 5, and a grid of zeros gives 3.
int TConvCtrlForm::KernelSize(const TMatrix &M) {
    auto RingHolds = [&M](int Ring) {
        const int Lo = Ring, Hi = 6 - Ring;
        for (int I = Lo; I <= Hi; ++I)
            if (M[Lo][I] || M[Hi][I] || M[I][Lo] || M[I][Hi])
                return true;
        return false;
    };
    return RingHolds(0) ? 7 : RingHolds(1) ? 5 : 3;
}

// The rings have 24, 16 and 8 cells and move by 3, 2 and 1 places, so eight turns restore the
// grid. The centre is in no ring and keeps its value from the copy. In the inner ring the corner
// [2][2], position 0, moves to position 7, which is [3][2].
TConvCtrlForm::TMatrix TConvCtrlForm::Rotate45(const TMatrix &M) {
    TMatrix R = M;
    for (int Ring = 0; Ring < 3; ++Ring) {
        const int Lo = Ring, Hi = 6 - Ring, Side = Hi - Lo;
        // The ring's cells clockwise from its top-left corner.
        std::vector<std::pair<int, int>> Cells;
        // Each of the four loops stops before the corner that begins the next side, so every
        // corner is listed once.
        for (int C = Lo; C < Hi; ++C)
            Cells.emplace_back(Lo, C);
        for (int Row = Lo; Row < Hi; ++Row)
            Cells.emplace_back(Row, Hi);
        for (int C = Hi; C > Lo; --C)
            Cells.emplace_back(Hi, C);
        for (int Row = Hi; Row > Lo; --Row)
            Cells.emplace_back(Row, Lo);
        const int N = int(Cells.size()), Step = Side / 2; // one eighth of 4 * Side
        for (int I = 0; I < N; ++I) {
            // Counter-clockwise: the value at clockwise position I moves to I - Step.
            const auto [FromR, FromC] = Cells[I];
            // Adding N keeps the index from going negative, as % keeps the sign in C++.
            const auto [ToR, ToC] = Cells[(I - Step + N) % N];
            // Reads from M and writes to R, so no value is overwritten before it has been moved.
            R[ToR][ToC] = M[FromR][FromC];
        }
    }
    return R;
}

// An empty or missing cell counts as not a number. On false, M is filled only up to the bad cell,
// so callers must not use it.
bool TConvCtrlForm::ReadGrid(TMatrix &M) const {
    for (int R = 0; R < 7; ++R)
        for (int C = 0; C < 7; ++C) {
            const QTableWidgetItem *It = Grid->item(R, C);
            bool Ok = false;
            M[R][C] = It ? It->text().trimmed().toInt(&Ok) : 0;
            if (!Ok)
                return false;
        }
    return true;
}

void TConvCtrlForm::ShowGrid(const TMatrix &M) {
    // Without this, each of the 49 new cells would report a change; the single ParamsChanged below
    // stands for them all. The table owns the items and deletes those they replace.
    const QSignalBlocker Block(Grid);
    for (int R = 0; R < 7; ++R)
        for (int C = 0; C < 7; ++C)
            Grid->setItem(R, C, new QTableWidgetItem(QString::number(M[R][C])));
    ParamsChanged();
}

void TConvCtrlForm::ChooseKernel(int Index) {
    // The list reports row -1 when no row is current.
    if (Index < 0 || Index >= KConvKernelCount)
        return;
    TMatrix M{};
    // Weights are stored row by row, so K = 10 lands in row 1, column 3. Entry 49, after the
    // weights, is the divisor.
    for (int K = 0; K < 49; ++K)
        M[K / 7][K % 7] = ConvKernels[Index][K];
    // Blocked because ShowGrid reports the whole change once, after both the divisor and the grid
    // are in place.
    const QSignalBlocker Block(Divisor);
    Divisor->setText(QString::number(ConvKernels[Index][49]));
    ShowGrid(M);
}

void TConvCtrlForm::RotateGrid() {
    TMatrix M{};
    if (ReadGrid(M))
        ShowGrid(Rotate45(M));
}

bool TConvCtrlForm::LivePreview() const { return PreviewCheck && PreviewCheck->isChecked(); }

// Checked here because, with live preview off, accept applies the last preview without calling
// Validate.
void TConvCtrlForm::PreviewClicked() {
    if (Validate())
        PreviewNow();
}

// A bad cell is reported before a bad divisor, so the user sees one message at a time. "1.5" and
// empty text fail in either place.
bool TConvCtrlForm::Validate() {
    TMatrix M{};
    bool Ok = false;
    const int D = Divisor->text().trimmed().toInt(&Ok);
    QString Problem;
    if (!ReadGrid(M))
        Problem = TTImageEdit_::Tr("كل خانة يجب ان تكون عددا صحيحا", "Every cell must be a whole number");
    else if (!Ok || D == 0)
        Problem = TTImageEdit_::Tr("القاسم يجب ان يكون عددا صحيحا غير الصفر", "The divisor must be a whole number other than 0");
    if (Problem.isEmpty())
        return true;
    if (ShowProblem)
        ShowProblem(Problem);
    return false;
}

std::function<void(QImage &)> TConvCtrlForm::Adjustment() const {
    TMatrix M{};
    bool Ok = false;
    const int D = Divisor->text().trimmed().toInt(&Ok);
    if (!ReadGrid(M) || !Ok || D == 0)
        return [](QImage &) {}; // nothing usable yet: the preview shows the picture as it is
    // First is the offset of the used square inside the grid: 0 for size 7, 1 for 5 and 2 for 3.
    const int Size = KernelSize(M), First = (7 - Size) / 2;
    TConvKernel K{};
    // The used square is packed without gaps. At size 3, [2][2] goes to K[0], the centre [3][3] to
    // K[4] and [4][4] to K[8]; the other weights stay 0.
    for (int R = 0; R < Size; ++R)
        for (int C = 0; C < Size; ++C)
            K[R * Size + C] = M[First + R][First + C];
    // The divisor has a fixed place whatever the size; even a 7 x 7 kernel fills only 0..48.
    K[49] = D;
    return [K, Size](QImage &Img) { ConvolveBitmap(Img, K, Size); };
}
