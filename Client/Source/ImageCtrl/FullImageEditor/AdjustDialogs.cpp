#include "Client/Source/ImageCtrl/FullImageEditor/AdjustDialogs.h"

#include "Client/Source/ImageCtrl/FullImageEditor/ImageEdit.h"
#include "Platform/Imaging/ImageOpsBasic.h"
#include "Platform/Imaging/ImageOpsColor.h"
#include "Platform/Imaging/ImageOpsConvolve.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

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
    L->addWidget(NewOkCancelButtons(this));
    Debounce_.setSingleShot(true);
    Debounce_.setInterval(KDebounceMs);
    connect(&Debounce_, &QTimer::timeout, this, &TPreviewDialog::StartPreview);
    Pool_.setMaxThreadCount(1);
    ShowProblem = [this](const QString &T) { QMessageBox::warning(this, windowTitle(), T); };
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

void TPreviewDialog::AddRow(const QString &Label, QWidget *W) { Form_->addRow(Label, W); }

void TPreviewDialog::SetRowVisible(QWidget *Field, bool Visible) {
    int Row = -1;
    QFormLayout::ItemRole Role;
    Form_->getWidgetPosition(Field, &Row, &Role);
    if (Row >= 0)
        Form_->setRowVisible(Row, Visible);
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

void TPreviewDialog::showEvent(QShowEvent *E) {
    QDialog::showEvent(E);
    ParamsChanged();
}

void TPreviewDialog::accept() {
    if (!Validate())
        return;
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

// ---------------------------------------------------------------------------

TRotateCtrlForm::TRotateCtrlForm(TTImageEdit_ *Editor)
    : TPreviewDialog(Editor, "RotateCTRLForm", TTImageEdit_::Tr("دوران", "Rotate preview")) {
    Angle = new QSpinBox(this);
    Angle->setRange(-360, 360);
    connect(Angle, &QSpinBox::valueChanged, this, &TPreviewDialog::ParamsChanged);
    AddRow(TTImageEdit_::Tr("الزاوية:", "Angle:"), Angle);
    FlipH = new QCheckBox(TTImageEdit_::Tr("قلب افقى", "Flip Horizontally"), this);
    FlipV = new QCheckBox(TTImageEdit_::Tr("قلب رأسى", "Flip Vertically"), this);
    connect(FlipH, &QCheckBox::toggled, this, &TPreviewDialog::ParamsChanged);
    connect(FlipV, &QCheckBox::toggled, this, &TPreviewDialog::ParamsChanged);
    AddRow(QString(), FlipH);
    AddRow(QString(), FlipV);
}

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
    auto *Rot = new QPushButton(TTImageEdit_::Tr("دوران", "Rotate"), this);
    AddRow(QString(), Rot);
    ShowGrid(TMatrix{});
    connect(Kernels, &QListWidget::currentRowChanged, this, &TConvCtrlForm::ChooseKernel);
    connect(Rot, &QPushButton::clicked, this, &TConvCtrlForm::RotateGrid);
    connect(Grid, &QTableWidget::cellChanged, this, &TPreviewDialog::ParamsChanged);
    connect(Divisor, &QLineEdit::textChanged, this, &TPreviewDialog::ParamsChanged);
}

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

TConvCtrlForm::TMatrix TConvCtrlForm::Rotate45(const TMatrix &M) {
    TMatrix R = M;
    for (int Ring = 0; Ring < 3; ++Ring) {
        const int Lo = Ring, Hi = 6 - Ring, Side = Hi - Lo;
        // The ring's cells clockwise from its top-left corner.
        std::vector<std::pair<int, int>> Cells;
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
            const auto [ToR, ToC] = Cells[(I - Step + N) % N];
            R[ToR][ToC] = M[FromR][FromC];
        }
    }
    return R;
}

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
    const QSignalBlocker Block(Grid);
    for (int R = 0; R < 7; ++R)
        for (int C = 0; C < 7; ++C)
            Grid->setItem(R, C, new QTableWidgetItem(QString::number(M[R][C])));
    ParamsChanged();
}

void TConvCtrlForm::ChooseKernel(int Index) {
    if (Index < 0 || Index >= KConvKernelCount)
        return;
    TMatrix M{};
    for (int K = 0; K < 49; ++K)
        M[K / 7][K % 7] = ConvKernels[Index][K];
    const QSignalBlocker Block(Divisor);
    Divisor->setText(QString::number(ConvKernels[Index][49]));
    ShowGrid(M);
}

void TConvCtrlForm::RotateGrid() {
    TMatrix M{};
    if (ReadGrid(M))
        ShowGrid(Rotate45(M));
}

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
    const int Size = KernelSize(M), First = (7 - Size) / 2;
    TConvKernel K{};
    for (int R = 0; R < Size; ++R)
        for (int C = 0; C < Size; ++C)
            K[R * Size + C] = M[First + R][First + C];
    K[49] = D;
    return [K, Size](QImage &Img) { ConvolveBitmap(Img, K, Size); };
}
