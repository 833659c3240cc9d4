/*
 * Holds four editor dialogs: resize, corner skew, selection by numbers and picture facts. Resize
 * and skew take a picture through SetSource and hand back a new one through Result; the selection
 * dialog drives the editor directly, and the properties dialog only displays. In the resize dialog
 * each typed text goes to TResizeValues, which works out the dependent numbers, and ShowValues
 * writes them back to the fields. The skew dialog keeps its corners in picture units, and its
 * canvas converts them to screen positions for painting and dragging.
 */
#include "Client/Source/ImageCtrl/FullImageEditor/GeometryDialogs.h"

#include "Client/Source/ImageCtrl/FullImageEditor/ImageEdit.h"
#include "Library/K11/K11_BiStrings.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/RunOffThread.h"
#include "Platform/Imaging/ImageOpsBasic.h"
#include "Platform/Imaging/Resample.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QTransform>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. NaN, infinity and sizes beyond 1e9
// give 0, because converting a double that does not fit an int is undefined.
int RoundEven(double V) {
    if (!std::isfinite(V) || std::fabs(V) > 1e9)
        return 0;
    return int(std::nearbyint(V)); // default rounding mode: halves to even
}

// Text that is no whole number, or too large for an int, counts as 0. TResizeCtrlForm::accept
// later refuses a size of 0.
int IntOf(const QString &Text) {
    bool Ok = false;
    const int V = Text.trimmed().toInt(&Ok);
    return Ok ? V : 0;
}

} // namespace

// Leaves KeepRatio and Synchron alone, so they go on matching their check boxes when another
// picture is set. A height of 0 gives the ratio 1.0 instead of a division by zero.
void TResizeValues::Reset(int W, int H) {
    SourceWidth = NewWidth = W;
    SourceHeight = NewHeight = H;
    WidthPercent = HeightPercent = 100;
    AspectRatio = H > 0 ? double(W) / H : 1.0;
}

// With a source 800 wide, a new width of 400 gives 400 / 8 = 50 percent, and 333 gives 41.625,
// rounded to 42. The percentages are whole numbers and may therefore only approximate the size.
void TResizeValues::PercentsFromSize() {
    WidthPercent = SourceWidth > 0 ? RoundEven(NewWidth / (SourceWidth / 100.0)) : 0;
    HeightPercent = SourceHeight > 0 ? RoundEven(NewHeight / (SourceHeight / 100.0)) : 0;
}

// A source 800 wide at 33 percent becomes 8 * 33 = 264. Both sides are recomputed, even when only
// one percentage was typed.
void TResizeValues::SizeFromPercents() {
    NewWidth = RoundEven(SourceWidth / 100.0 * WidthPercent);
    NewHeight = RoundEven(SourceHeight / 100.0 * HeightPercent);
}

// For an 800 x 600 source with the ratio kept, typing 400 gives a height of 400 / 1.333 = 300 and
// 50 percent for both sides. Empty text changes nothing, so the last numbers stay in force while
// the user clears the field.
void TResizeValues::WidthTyped(const QString &Text) {
    if (Text.isEmpty())
        return;
    NewWidth = IntOf(Text);
    // The ratio is 0 when the source has no width but some height; the test avoids dividing by it.
    // HeightTyped multiplies instead and needs no such test.
    if (KeepRatio && AspectRatio != 0)
        NewHeight = RoundEven(NewWidth / AspectRatio);
    PercentsFromSize();
}

void TResizeValues::HeightTyped(const QString &Text) {
    if (Text.isEmpty())
        return;
    NewHeight = IntOf(Text);
    if (KeepRatio)
        NewWidth = RoundEven(NewHeight * AspectRatio);
    PercentsFromSize();
}

// Works from the source size and ignores KeepRatio and AspectRatio; Synchron alone decides whether
// the other percentage follows.
void TResizeValues::WidthPercentTyped(const QString &Text) {
    if (Text.isEmpty())
        return;
    WidthPercent = IntOf(Text);
    if (Synchron)
        HeightPercent = WidthPercent;
    SizeFromPercents();
}

void TResizeValues::HeightPercentTyped(const QString &Text) {
    if (Text.isEmpty())
        return;
    HeightPercent = IntOf(Text);
    if (Synchron)
        WidthPercent = HeightPercent;
    SizeFromPercents();
}

// The width stays and the height follows, whether or not KeepRatio is set: a width of 800 with
// ratio 2 gives a height of 400. The typed ratio replaces the picture's own for later width and
// height entries until the next Reset. The text is read in the default locale, the one ShowValues
// writes it in.
void TResizeValues::RatioTyped(const QString &Text) {
    bool Ok = false;
    const double R = QLocale().toDouble(Text.trimmed(), &Ok);
    // Written as !(R > 0) so that NaN is refused as well as zero and negative numbers.
    if (!Ok || !(R > 0) || !std::isfinite(R))
        return; // keeps the ratio in force until a usable one is typed
    AspectRatio = R;
    NewHeight = RoundEven(NewWidth / AspectRatio);
    PercentsFromSize();
}

TResizeCtrlForm::TResizeCtrlForm(QWidget *Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("ResizeCtrlForm"));
    setWindowTitle(TTImageEdit_::Tr("تعديل الحجم", "Resize"));
    auto *L = new QVBoxLayout(this);
    auto *F = new QFormLayout;
    L->addLayout(F);
    // Builds a field whose typed text goes to the given TResizeValues method and then refreshes
    // all fields. It listens to textEdited, which setText does not emit; with textChanged, the
    // refresh in ShowValues would call back in here.
    auto Edit = [this](void (TResizeValues::*Typed)(const QString &)) {
        auto *E = new QLineEdit(this);
        connect(E, &QLineEdit::textEdited, this, [this, E, Typed](const QString &T) {
            (V_.*Typed)(T);
            ShowValues(E);
        });
        return E;
    };
    WidthEdit = Edit(&TResizeValues::WidthTyped);
    HeightEdit = Edit(&TResizeValues::HeightTyped);
    RatioCheck = new QCheckBox(TTImageEdit_::Tr("الحفاظ على النسبة", "Maintain aspect ratio of"), this);
    // Set before the connection below, so no signal reaches V_; the box and the default of
    // KeepRatio have to agree on true. Toggling it later recomputes nothing and only affects the
    // next typed value. SynchronCheck works the same way.
    RatioCheck->setChecked(true);
    connect(RatioCheck, &QCheckBox::toggled, this, [this](bool On) { V_.KeepRatio = On; });
    RatioEdit = Edit(&TResizeValues::RatioTyped);
    WPercentEdit = Edit(&TResizeValues::WidthPercentTyped);
    HPercentEdit = Edit(&TResizeValues::HeightPercentTyped);
    SynchronCheck = new QCheckBox(TTImageEdit_::Tr("متساوية", "Synchron"), this);
    SynchronCheck->setChecked(true);
    connect(SynchronCheck, &QCheckBox::toggled, this, [this](bool On) { V_.Synchron = On; });
    TypeCombo = new QComboBox(this);
    // The item index is passed to ResizeBitmap as the filter number, and rfMitchell is used as an
    // index here, so the order of the names must stay in step with those numbers.
    TypeCombo->addItems({QStringLiteral("SplineFilter"), QStringLiteral("BellFilter"), QStringLiteral("TriangleFilter"),
                         QStringLiteral("BoxFilter"), QStringLiteral("HermiteFilter"), QStringLiteral("Lanczos3Filter"),
                         QStringLiteral("MitchellFilter")});
    TypeCombo->setCurrentIndex(rfMitchell);
    F->addRow(TTImageEdit_::Tr("العرض", "Width"), WidthEdit);
    F->addRow(TTImageEdit_::Tr("الارتفاع", "Height"), HeightEdit);
    F->addRow(RatioCheck, RatioEdit);
    F->addRow(TTImageEdit_::Tr("العرض %", "Width %"), WPercentEdit);
    F->addRow(TTImageEdit_::Tr("الارتفاع %", "Height %"), HPercentEdit);
    F->addRow(QString(), SynchronCheck);
    F->addRow(TTImageEdit_::Tr("نوع التعديل", "Resize type"), TypeCombo);
    L->addWidget(NewOkCancelButtons(this));
    ShowProblem = [this](const QString &T) { AskPlatformBox(this, QMessageBox::Warning, windowTitle(), T, QMessageBox::Ok); };
}

// Result_ starts as the source, so Result() gives the unchanged picture when the dialog is
// cancelled.
void TResizeCtrlForm::SetSource(const QImage &Source) {
    Source_ = Source;
    Result_ = Source;
    V_.Reset(Source.width(), Source.height());
    ShowValues(nullptr);
}

// A null Typing refreshes every field. A field that is being typed in but is not empty is
// rewritten too: "12x" in the width field counts as 0 and turns into 0.
void TResizeCtrlForm::ShowValues(QLineEdit *Typing) {
    // The field being typed in keeps its text while it is empty, so a user
    // can clear it and type a new number.
    auto Put = [Typing](QLineEdit *E, const QString &T) {
        if (E != Typing || !E->text().isEmpty())
            E->setText(T);
    };
    Put(WPercentEdit, QString::number(V_.WidthPercent));
    Put(HPercentEdit, QString::number(V_.HeightPercent));
    Put(WidthEdit, QString::number(V_.NewWidth));
    Put(HeightEdit, QString::number(V_.NewHeight));
    Put(RatioEdit, QLocale().toString(V_.AspectRatio, 'g', 15));
}

// The dialog closes only after a successful resize. A size out of bounds or a failed resize
// reports through ShowProblem, if one is set, and leaves the dialog open with Result_ as it was.
void TResizeCtrlForm::accept() {
    if (V_.NewWidth < 1 || V_.NewHeight < 1 || V_.NewWidth > 30000 || V_.NewHeight > 30000) {
        if (ShowProblem)
            ShowProblem(TTImageEdit_::Tr("الحجم يجب ان يكون بين 1 و 30000", "The size must be between 1 and 30000 pixels"));
        return;
    }
    QImage Out;
    bool Done = false;
    // Read here on the GUI thread, because widgets must not be touched from the worker.
    const int Filter = TypeCombo->currentIndex();
    // The lambda writes Out and Done by reference and both are read right after, so this depends
    // on RunOffThread returning only when the work has ended.
    RunOffThread([&] { Done = ResizeBitmap(Source_, Out, V_.NewWidth, V_.NewHeight, Filter); });
    if (!Done) {
        if (ShowProblem)
            ShowProblem(TTImageEdit_::Tr("تعذر تعديل الحجم", "The picture could not be resized"));
        return;
    }
    Result_ = Out;
    QDialog::accept();
}

// ---------------------------------------------------------------------------

QImage SkewPicture(const QImage &Source, const std::array<QPointF, 4> &P) {
    if (Source.isNull())
        return Source;
    // Corner order matters: P[0] to P[3] must go round in the same order as the source corners in
    // From, or the picture comes out mirrored or crossed.
    const QPolygonF Quad({P[0], P[1], P[2], P[3]});
    const QRectF Box = Quad.boundingRect();
    // QRect's second point is inclusive, hence the - 1. A box from -2.5 to 100.2 covers pixels -3
    // to 100, which makes 104 columns.
    const QRect Out = QRect(QPoint(int(std::floor(Box.left())), int(std::floor(Box.top()))),
                            QPoint(int(std::ceil(Box.right())) - 1, int(std::ceil(Box.bottom())) - 1));
    // The product is taken in 64 bits because two large int sides could overflow. An empty or
    // oversized result returns the source unchanged.
    if (Out.width() < 1 || Out.height() < 1 || qint64(Out.width()) * Out.height() > 250'000'000)
        return Source;
    const QPolygonF From(QRectF(0, 0, Source.width(), Source.height()));
    QTransform T;
    // A polygon made from a rectangle has five points, the last repeating the first, while
    // quadToQuad accepts exactly four.
    if (!QTransform::quadToQuad(QPolygonF({From[0], From[1], From[2], From[3]}), Quad, T))
        return Source; // degenerate quadrilateral: the picture stays
    QImage Result(Out.size(), QImage::Format_ARGB32);
    Result.fill(Qt::transparent);
    QPainter Pa(&Result);
    Pa.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The left transform applies first: the source goes to the quadrilateral, which then shifts so
    // that its bounding box starts at 0, 0 of the result. Without the shift, corners pulled to
    // negative positions would be cut off.
    Pa.setTransform(T * QTransform::fromTranslate(-Out.left(), -Out.top()));
    Pa.drawImage(0, 0, Source);
    return Result;
}

namespace {

// Draws the skewed picture with its outline and corner handles, and turns mouse drags into
// MoveCorner calls. The corners themselves belong to the form; the canvas keeps only the drag
// state and a reduced copy of the picture. Its minimum size also matters to CanvasScale, which
// subtracts 40 from each side and must stay above zero.
class TSkewCanvas : public QWidget {
public:
    explicit TSkewCanvas(TSkewCtrlForm *Form) : QWidget(Form), Form_(Form) { setMinimumSize(440, 380); }

protected:
    double Scale() const { return Form_->CanvasScale(); }
    QPointF Origin() const { return Form_->CanvasOrigin(); }
    void paintEvent(QPaintEvent *) override {
        QPainter P(this);
        for (int Y = 0; Y < height(); Y += 16)
            for (int X = 0; X < width(); X += 16)
                P.fillRect(X, Y, 16, 16, ((X ^ Y) & 16) ? Qt::white : QColor(0x7F, 0x7F, 0x7F));
        const std::array<QPointF, 4> &C = Form_->Corners;
        const double S = Scale();
        // The preview works on a copy at the shown size, so a drag on a big
        // picture stays quick; OK renders the picture itself.
        if (Small_.isNull() || SmallScale_ != S || SmallOf_.cacheKey() != Form_->Source().cacheKey()) {
            // The cache key changes with the picture's content, so the copy is rebuilt only for
            // another picture or another scale, not on each tick of the outline timer.
            SmallOf_ = Form_->Source();
            SmallScale_ = S;
            Small_ = S == 1.0 || SmallOf_.isNull()
                         ? SmallOf_
                         : SmallOf_.scaled(std::max(1, int(std::lround(SmallOf_.width() * S))),
                                           std::max(1, int(std::lround(SmallOf_.height() * S))),
                                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        std::array<QPointF, 4> Shown;
        double MinX = C[0].x() * S, MinY = C[0].y() * S;
        for (int I = 0; I < 4; ++I) {
            Shown[I] = C[I] * S;
            MinX = std::min(MinX, Shown[I].x());
            MinY = std::min(MinY, Shown[I].y());
        }
        // SkewPicture returns just the bounding box, starting at the floor of the smallest corner
        // coordinates. The same floor is added here, so the image lines up with the outline.
        P.drawImage(Origin() + QPointF(std::floor(MinX), std::floor(MinY)), SkewPicture(Small_, Shown));
        // The outline P3, P0, P1, P2 in dashes of four black and four white
        // pixels that start at the moving offset, so they crawl.
        QPolygonF Poly;
        for (const QPointF &Q : C)
            Poly << Origin() + Q * S;
        const QPolygonF Outline({Poly[3], Poly[0], Poly[1], Poly[2]});
        P.setPen(QPen(Qt::white, 1));
        P.drawPolygon(Outline);
        QPen Dashes(Qt::black, 1, Qt::CustomDashLine, Qt::FlatCap);
        Dashes.setDashPattern({4, 4});
        // Dash lengths count in pen widths, which are pixels at width 1. Each timer tick lowers
        // DashOffset by 0.05 and so moves the dashes by 0.1 pixel; the pattern repeats after 8.
        Dashes.setDashOffset(-2 * Form_->DashOffset());
        P.setPen(Dashes);
        P.drawPolygon(Outline);
        P.setPen(QPen(Qt::black, 1));
        for (const QPointF &Q : Poly) {
            P.fillRect(QRectF(Q - QPointF(2, 2), QSizeF(5, 5)), Qt::white);
            P.drawRect(QRectF(Q - QPointF(3, 3), QSizeF(6, 6)));
        }
    }
    void mousePressEvent(QMouseEvent *E) override {
        Last_ = E->position();
        // 4 stands for all corners: a press that hits no handle drags the whole shape, wherever on
        // the canvas it lands.
        Drag_ = 4;
        for (int I = 0; I < 4; ++I) {
            const QPointF Q = Form_->CornerOnCanvas(I);
            // Less than 4 pixels either way matches the drawn handle, which reaches 3 pixels from
            // its centre. Where handles overlap, the lowest index wins.
            if (std::fabs(Q.x() - Last_.x()) < 4 && std::fabs(Q.y() - Last_.y()) < 4) {
                Drag_ = I;
                break;
            }
        }
    }
    void mouseMoveEvent(QMouseEvent *E) override {
        if (Drag_ < 0)
            return;
        // Mouse distance is in canvas pixels and corners are in picture units: at scale 0.25 a
        // move of 10 pixels shifts the corner by 40. Last_ then advances, so each event adds only
        // its own step.
        Form_->MoveCorner(Drag_, (E->position() - Last_) / Scale());
        Last_ = E->position();
    }
    void mouseReleaseEvent(QMouseEvent *) override { Drag_ = -1; }

private:
    TSkewCtrlForm *Form_;
    QPointF Last_;
    int Drag_ = -1;
    QImage SmallOf_, Small_;
    double SmallScale_ = 0;
};

} // namespace

TSkewCtrlForm::TSkewCtrlForm(QWidget *Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("SkewCTRLForm"));
    setWindowTitle(TTImageEdit_::Tr("انحراف", "Image Skew"));
    auto *L = new QVBoxLayout(this);
    Canvas_ = new TSkewCanvas(this);
    L->addWidget(Canvas_, 1);
    L->addWidget(NewOkCancelButtons(this));
    // While the dialog is up the offset keeps moving back and the outline is
    // drawn again.
    Crawl_ = new QTimer(this);
    Crawl_->setInterval(10);
    connect(Crawl_, &QTimer::timeout, this, [this] {
        DashOffset_ -= 0.05;
        // Keeps the offset bounded however long the dialog stays open.
        if (DashOffset_ < -1e6)
            DashOffset_ = 0;
        Canvas_->update();
    });
}

void TSkewCtrlForm::showEvent(QShowEvent *E) {
    QDialog::showEvent(E);
    Crawl_->start();
}

// Stops the timer so that a hidden dialog does not go on asking for repaints.
void TSkewCtrlForm::hideEvent(QHideEvent *E) {
    Crawl_->stop();
    QDialog::hideEvent(E);
}

void TSkewCtrlForm::SetSource(const QImage &Source) {
    Source_ = Source;
    const double W = Source.width(), H = Source.height();
    // Clockwise from the top left, the order SkewPicture expects. Corners lie on the outer edges,
    // at W rather than W - 1, so an untouched shape yields a result of the source's size.
    Corners = {QPointF(0, 0), QPointF(W, 0), QPointF(W, H), QPointF(0, H)};
    Canvas_->update();
}

double TSkewCtrlForm::CanvasScale() const {
    // The picture is shown scaled to fit half the area, so its corners can
    // be pulled outwards; corners are in picture units.
    if (Source_.isNull())
        return 1;
    // On a 440 x 380 canvas a 1000 x 500 picture gets min(400 / 2000, 340 / 1000) = 0.2 and shows
    // 200 pixels wide. Small pictures are not enlarged beyond 1.
    return std::min(1.0, std::min((Canvas_->width() - 40.0) / (Source_.width() * 2),
                                  (Canvas_->height() - 40.0) / (Source_.height() * 2)));
}

QPointF TSkewCtrlForm::CanvasOrigin() const { return QPointF(Canvas_->width() / 4.0, Canvas_->height() / 4.0); }

QPointF TSkewCtrlForm::CornerOnCanvas(int I) const { return CanvasOrigin() + Corners[size_t(I)] * CanvasScale(); }

// Any index outside 0 to 4 moves nothing. Corners may go past the picture's edges, since no limit
// is applied to D.
void TSkewCtrlForm::MoveCorner(int I, QPointF D) {
    if (I == 4)
        for (QPointF &C : Corners)
            C += D;
    else if (I >= 0 && I < 4)
        Corners[I] += D;
    Canvas_->update();
}

// ---------------------------------------------------------------------------

TSelectionForm::TSelectionForm(TTImageEdit_ *Editor) : QDialog(Editor), Editor_(Editor) {
    setObjectName(QStringLiteral("SelectionForm"));
    setWindowTitle(TTImageEdit_::Tr("تعريف الاختيار", "Selection"));
    resize(220, 324);
    setAutoFillBackground(true);
    QPalette Pal = palette();
    Pal.setColor(QPalette::Window, QColor(0xE6, 0xF1, 0xFB)); // 16511206
    setPalette(Pal);
    auto *L = new QVBoxLayout(this);
    auto Group = [this, L](const QString &Title) {
        auto *G = new QGroupBox(Title, this);
        auto *F = new QFormLayout(G);
        L->addWidget(G);
        return F;
    };
    QFormLayout *Dims = Group(TTImageEdit_::Tr("أبعاد الصورة", "Image Dimensions"));
    Width_ = new QLabel(this);
    Height_ = new QLabel(this);
    Dims->addRow(TTImageEdit_::Tr("العرض:", "Width:"), Width_);
    Dims->addRow(TTImageEdit_::Tr("الارتفاع:", "Height:"), Height_);
    auto Box = [this](QFormLayout *F, const QString &Label) {
        auto *S = new QSpinBox(this);
        S->setSingleStep(5);
        // Typed digits apply on Enter; the up-down arrows apply at once.
        S->setKeyboardTracking(false);
        connect(S, &QSpinBox::valueChanged, this, &TSelectionForm::Apply);
        S->installEventFilter(this);
        F->addRow(Label, S);
        return S;
    };
    QFormLayout *Origin = Group(TTImageEdit_::Tr("إحداثيات البداية", "Origin Coordinates"));
    X = Box(Origin, TTImageEdit_::Tr("أفقي:", "Horizontal:"));
    Y = Box(Origin, TTImageEdit_::Tr("رأسي:", "Vertical:"));
    QFormLayout *Size = Group(TTImageEdit_::Tr("حجم الاختيار", "Selection Size"));
    W = Box(Size, TTImageEdit_::Tr("أفقي:", "Horizontal:"));
    H = Box(Size, TTImageEdit_::Tr("رأسي:", "Vertical:"));
    // OK applies and leaves the dialog open: it is closed by its frame.
    auto *B = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton *Ok = B->button(QDialogButtonBox::Ok);
    Ok->setText(TTImageEdit_::Tr("موافق", "OK"));
    // Keeps Enter from pressing the button; eventFilter handles that key for the four boxes.
    Ok->setAutoDefault(false);
    Ok->setDefault(false);
    connect(B, &QDialogButtonBox::accepted, this, &TSelectionForm::Apply);
    L->addWidget(B);
}

// Enter is consumed in both cases, so neither the spin box nor the dialog's own key handling sees
// it.
bool TSelectionForm::eventFilter(QObject *Watched, QEvent *E) {
    if (E->type() == QEvent::KeyPress) {
        const int K = static_cast<QKeyEvent *>(E)->key();
        if (K == Qt::Key_Return || K == Qt::Key_Enter) {
            // Enter applies only when none of the four boxes is empty.
            for (QSpinBox *S : {X, Y, W, H})
                if (S->cleanText().trimmed().isEmpty())
                    return true;
            if (auto *S = qobject_cast<QSpinBox *>(Watched))
                S->interpretText();
            Apply();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, E);
}

// Signals stay blocked while the boxes are filled, or each change would select a half-updated
// rectangle; one Apply at the end does it. Ranges come before values because setValue clamps to
// the range in force.
void TSelectionForm::Open() {
    const QImage P = Editor_->Picture();
    const int PW = P.width(), PH = P.height();
    Width_->setText(QString::number(PW));
    Height_->setText(QString::number(PH));
    for (QSpinBox *S : {X, Y, W, H})
        S->blockSignals(true);
    X->setRange(0, PW);
    W->setRange(0, PW);
    Y->setRange(0, PH);
    H->setRange(0, PH);
    // A picture 10 wide starts at 10 / 4 = 2.5, rounded to 2, with a width of 5.
    X->setValue(RoundEven(PW / 4.0));
    Y->setValue(RoundEven(PH / 4.0));
    W->setValue(RoundEven(PW / 2.0));
    H->setValue(RoundEven(PH / 2.0));
    for (QSpinBox *S : {X, Y, W, H})
        S->blockSignals(false);
    Apply();
}

void TSelectionForm::Apply() {
    // As the boxes read, in the digits they show (Arabic-Indic on an Arabic
    // desktop): a box that holds no number counts 0. With the editor's
    // select mode off this selects nothing, as Select does.
    const auto Read = [](QSpinBox *S) { return S->locale().toInt(S->cleanText().trimmed()); };
    const int L = Read(X), T = Read(Y);
    Editor_->Select(QRect(L, T, Read(W), Read(H)));
}

TPropertiesCtrlForm::TPropertiesCtrlForm(QWidget *Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("PropertiesCTRLForm"));
    setWindowTitle(TTImageEdit_::Tr("خصائص الصورة", "Properties"));
    auto *L = new QVBoxLayout(this);
    auto *Row = new QHBoxLayout;
    Thumbnail = new QLabel(this);
    Thumbnail->setFixedSize(73, 65);
    Thumbnail->setAlignment(Qt::AlignCenter);
    Row->addWidget(Thumbnail);
    Facts = new QLabel(this);
    Facts->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Row->addWidget(Facts, 1);
    L->addLayout(Row);
    auto *B = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    B->button(QDialogButtonBox::Ok)->setText(TTImageEdit_::Tr("موافق", "Ok"));
    connect(B, &QDialogButtonBox::accepted, this, &QDialog::accept);
    L->addWidget(B);
}

// Fills the dialog for one picture; the facts are a snapshot, so it has to be called again after
// the picture changes.
void TPropertiesCtrlForm::Open(const QString &FileName, const QImage &Picture) {
    Thumbnail->setPixmap(Picture.isNull() ? QPixmap()
                                          : QPixmap::fromImage(Picture.scaled(Thumbnail->size(), Qt::KeepAspectRatio,
                                                                              Qt::SmoothTransformation)));
    // Counts four bytes per pixel whatever the image's real format, widened first so the product
    // cannot overflow an int. A 1024 x 768 picture gives 3145728 bytes, shown as 3072kb.
    const qint64 Bytes = qint64(Picture.width()) * Picture.height() * 4;
    Facts->setText(TTImageEdit_::Tr("الملف : ", "Filename : ") + LtrIsolate(FileName) + QLatin1Char('\n') +
                   TTImageEdit_::Tr("الحجم : ", "Size : ") +
                   // Width first in either language: the numbers keep their order.
                   TTImageEdit_::Tr("\u2066%1 x %2\u2069\n", "%1 x %2\n").arg(Picture.width()).arg(Picture.height()) +
                   TTImageEdit_::Tr("الالوان : ", "Colors : ") + QString::number(CountUniqueColors(Picture)) +
                   QLatin1Char('\n') + TTImageEdit_::Tr("الذاكرة : ", "Memory : ") +
                   QString::number(RoundEven(Bytes / 1024.0)) + QStringLiteral("kb"));
}
