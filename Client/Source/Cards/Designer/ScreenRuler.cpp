/*
 * Draws a pixel or millimetre scale along the edges of a widget and lets its user move, resize and
 * configure it by mouse, keyboard and menu. The setters store a choice, tick the matching menu
 * action and, where the picture depends on it, ask for a repaint. paintEvent then picks the edges,
 * takes marks from the static mark functions and draws ticks and labels. The pixel to millimetre
 * scale is one pair of file-wide numbers shared by all rulers. The menu must exist before a setter
 * is called, because the setters write to its actions.
 */
#include "Client/Source/Cards/Designer/ScreenRuler.h"

#include <algorithm>

#include "Library/K11/K11.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace {

// Both start at 96 / 25.4, about 3.78 pixels per millimetre, and hold that until a screen is read
// or a value is set. One change affects every ruler at its next paint.
double GHorz = 96.0 / 25.4, GVert = 96.0 / 25.4;

// LoadSettings and SaveSettings share these section names, so renaming one loses the values
// already stored under it.
const QString Placement = QStringLiteral("Placement");
const QString Options = QStringLiteral("Options");

// The strip width of the L and T shapes.
constexpr int Strip = 60;

} // namespace

// ---------------------------------------------------------------------------
// TPixelMMConverter

double TPixelMMConverter::PixelsPerMM(int Pixels, double Millimetres, double FallbackDpi)
{
    // 1920 pixels over 508 mm give 1920 / 508, about 3.78.
    if (Pixels > 0 && Millimetres > 0)
        return Pixels / Millimetres;
    return (FallbackDpi > 0 ? FallbackDpi : 96.0) / 25.4;
}

void TPixelMMConverter::ReadScreen(const QScreen *Screen)
{
    // Without a screen the last known scale stays in force.
    if (!Screen)
        return;
    // Widget coordinates are logical pixels: the screen's logical size over
    // its physical size.
    const QSizeF Mm = Screen->physicalSize();
    const QSize Px = Screen->geometry().size();
    SetPixelsPerMM(PixelsPerMM(Px.width(), Mm.width(), Screen->logicalDotsPerInchX()),
                   PixelsPerMM(Px.height(), Mm.height(), Screen->logicalDotsPerInchY()));
}

void TPixelMMConverter::SetPixelsPerMM(double Horizontal, double Vertical)
{
    // The axes are checked separately, so one bad value does not discard the other. Rejecting
    // zero, negatives, NaN and infinity here keeps the divisions in HorzMM and VertMM valid.
    if (Horizontal > 0 && std::isfinite(Horizontal))
        GHorz = Horizontal;
    if (Vertical > 0 && std::isfinite(Vertical))
        GVert = Vertical;
}

double TPixelMMConverter::HorzPixelsPerMM() { return GHorz; }
double TPixelMMConverter::VertPixelsPerMM() { return GVert; }
// Truncation goes towards zero: at 3.78 pixels per millimetre, 10 pixels give 2, and the -1 that
// HorizontalMarks passes for its first column gives 0 rather than -1.
int TPixelMMConverter::HorzMM(int Pixels) { return int(std::trunc(Pixels / GHorz)); }
int TPixelMMConverter::VertMM(int Pixels) { return int(std::trunc(Pixels / GVert)); }

// ---------------------------------------------------------------------------
// TScreenRulerMainForm

TScreenRulerMainForm::TScreenRulerMainForm(QWidget *Parent)
    : QWidget(Parent, Parent ? Qt::Widget : Qt::Window | Qt::FramelessWindowHint), FEmbedded(Parent != nullptr)
{
    setObjectName(QStringLiteral("ScreenRulerMainForm"));
    // Qt fills the background with the palette's Window colour before paintEvent runs, which is
    // why paintEvent draws only the scale.
    setAutoFillBackground(true);
    QPalette Pal = palette();
    Pal.setColor(QPalette::Window, QColor(230, 241, 251));
    Pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(Pal);
    QFont F(QStringLiteral("Tahoma"));
    // Sized in pixels because the label rows in paintEvent are fixed pixel distances from the
    // edges.
    F.setPixelSize(13);
    setFont(F);
    // The smallest window a user can still grab; an embedded ruler takes
    // whatever its panel gives it.
    if (!FEmbedded)
        setMinimumSize(50, 50);
    // Lets a click or Tab give the ruler the keyboard focus that the arrow keys in keyPressEvent
    // need.
    setFocusPolicy(Qt::StrongFocus);
    // The timer belongs to the form and is deleted with it. It stays idle until SetFollowMouse
    // starts it, then fires about 20 times a second.
    FFollowTimer = new QTimer(this);
    FFollowTimer->setInterval(50);
    connect(FFollowTimer, &QTimer::timeout, this, &TScreenRulerMainForm::FollowTick);
    // Must come before SetUnit, SetShape and SetTransparency below, which dereference the actions
    // created here.
    BuildMenu();
    TPixelMMConverter::ReadScreen(screen() ? screen() : QGuiApplication::primaryScreen());
    if (QScreen *S = QGuiApplication::primaryScreen()) {
        auto Reread = [this] { TPixelMMConverter::ReadScreen(screen()); update(); };
        connect(S, &QScreen::physicalSizeChanged, this, Reread);
        connect(S, &QScreen::geometryChanged, this, Reread);
    }
    SetUnit(UnitPixel);
    SetShape(ShapeStandard);
    SetTransparency(30);
    if (!FEmbedded) {
        // The size is set before loading because LoadSettings uses the current geometry as its
        // default: with nothing stored, the ruler opens at 400 by 60.
        resize(400, 60);
        LoadSettings();
    } else {
        ApplyTransparency();
    }
}

TScreenRulerMainForm::~TScreenRulerMainForm() = default;

void TScreenRulerMainForm::BuildMenu()
{
    FMenu = new QMenu(this);
    FMenu->setObjectName(QStringLiteral("PopupMenu1"));
    auto Add = [this](QMenu *M, const QString &Text, const char *Name, bool Checkable) {
        QAction *A = M->addAction(Text);
        A->setObjectName(QLatin1String(Name));
        A->setCheckable(Checkable);
        return A;
    };
    // Only the unit entries are offered; the others stay for the
    // free-standing ruler's settings and are kept out of sight.
    FOnTop = Add(FMenu, QStringLiteral("Stay on TOP"), "StayonTOP1", true);
    FSnap = Add(FMenu, QStringLiteral("Screen snap"), "Screensnap1", true);
    QMenu *Shape = FMenu->addMenu(QStringLiteral("Shape"));
    // The list order must match the values ShapeStandard, ShapeL and ShapeT, since the index is
    // passed straight to SetShape.
    FShapeActions << Add(Shape, QStringLiteral("Standard"), "Standard1", true)
                  << Add(Shape, QStringLiteral("L shaped"), "Lshaped1", true)
                  << Add(Shape, QStringLiteral("T shaped"), "Tshaped1", true);
    // The T shape can't be picked from the menu, but SetShape and the stored settings still accept
    // it.
    FShapeActions[2]->setEnabled(false);
    QMenu *UnitMenu = FMenu->addMenu(QStringLiteral("Unit"));
    QMenu *Tickers = FMenu->addMenu(QStringLiteral("Tickers"));
    // In the order of their bits: top, right, bottom, left.
    FTickerActions << Add(Tickers, QStringLiteral("Top"), "Top1", true) << Add(Tickers, QStringLiteral("Right"), "Right1", true)
                   << Add(Tickers, QStringLiteral("Bottom"), "Bottom1", true)
                   << Add(Tickers, QStringLiteral("Left"), "Left1", true);
    QMenu *Transparency = FMenu->addMenu(QStringLiteral("Transparency"));
    for (int P = 0; P <= 60; P += 10) {
        QAction *A = Add(Transparency, QStringLiteral("%1%").arg(P), "Transparency", true);
        // SetTransparency compares this number with the current percentage to decide which entry
        // is ticked. A value between the steps, such as 25, ticks none.
        A->setData(P);
        FTransparencyActions << A;
        connect(A, &QAction::triggered, this, [this, P] {
            SetTransparency(P);
            ApplyTransparency();
        });
    }
    QAction *About = Add(FMenu, QStringLiteral("About"), "About1", false);
    QAction *Exit = Add(FMenu, QStringLiteral("&Exit"), "Exit1", false);
    FPixel = Add(FMenu, QStringLiteral("Pixel"), "Pixel1", true);
    FMillimetre = Add(FMenu, QStringLiteral("Milimeter"), "Milimeter1", true);
    for (QAction *A : {FOnTop, FSnap, Shape->menuAction(), UnitMenu->menuAction(), Tickers->menuAction(),
                       Transparency->menuAction(), About, Exit})
        A->setVisible(false);

    // The handlers listen to triggered, which setChecked does not emit, so the setters can update
    // the check marks without calling themselves again.
    connect(FOnTop, &QAction::triggered, this, [this](bool On) { SetStayOnTop(On); });
    connect(FSnap, &QAction::triggered, this, [this](bool On) { SetScreenSnap(On); });
    for (int I = 0; I < FShapeActions.size(); ++I)
        connect(FShapeActions[I], &QAction::triggered, this, [this, I] { SetShape(I); });
    for (int I = 0; I < FTickerActions.size(); ++I)
        connect(FTickerActions[I], &QAction::triggered, this, [this, I](bool On) {
            // Changes one edge and keeps the others: with top on (1), switching right on gives 1 |
            // 2 = 3, and switching top off then gives 3 & ~1 = 2.
            SetTickers(On ? FTickers | (1 << I) : FTickers & ~(1 << I));
        });
    connect(Exit, &QAction::triggered, this, &QWidget::close);
    // A checkable action flips its own mark when clicked, so picking the current unit again would
    // clear it. SetUnit sets both marks afresh and so keeps one ticked.
    connect(FPixel, &QAction::triggered, this, [this] { SetUnit(UnitPixel); });
    connect(FMillimetre, &QAction::triggered, this, [this] { SetUnit(UnitMillimetre); });
}

void TScreenRulerMainForm::SetUnit(int Unit)
{
    // The value is stored as given. The scales test only for UnitMillimetre, so any other number
    // is drawn in pixels.
    FRulerUnit = Unit;
    FPixel->setChecked(Unit == UnitPixel);
    FMillimetre->setChecked(Unit == UnitMillimetre);
    update();
}

void TScreenRulerMainForm::SetTickers(int Tickers)
{
    // Keeps the four edge bits and drops the rest: 18 becomes 2, the right edge.
    FTickers = Tickers & 15;
    for (int I = 0; I < FTickerActions.size(); ++I)
        FTickerActions[I]->setChecked(FTickers & (1 << I));
    update();
}

void TScreenRulerMainForm::SetShape(int Shape)
{
    // An unknown shape, for instance from the settings, falls back to the standard one.
    FShape = Shape >= ShapeStandard && Shape <= ShapeT ? Shape : ShapeStandard;
    for (int I = 0; I < FShapeActions.size(); ++I)
        FShapeActions[I]->setChecked(I == FShape);
    ApplyShapeRegion();
    update();
}

void TScreenRulerMainForm::SetTransparency(int Percent)
{
    // Only records the choice and ticks the menu. The window changes when ApplyTransparency is
    // called afterwards.
    FTransparency = Percent;
    for (QAction *A : FTransparencyActions)
        A->setChecked(A->data().toInt() == Percent);
}

int TScreenRulerMainForm::Alpha() const
{
    // For 30 percent, 30 * 255 / 100 is 76.5, truncated to 76, which gives 179 and an opacity of
    // about 0.70.
    return FTransparency == 0 ? 255 : 255 - int(std::trunc(FTransparency * 255.0 / 100.0));
}

void TScreenRulerMainForm::ApplyTransparency()
{
    // Only a window of its own can be blended; an embedded ruler stays opaque.
    if (isWindow())
        setWindowOpacity(Alpha() / 255.0);
}

void TScreenRulerMainForm::SetFollowMouse(bool On)
{
    // An embedded ruler is placed by its parent, so the request is turned down and the timer
    // stopped.
    FFollowMouse = On && !FEmbedded;
    if (FFollowMouse)
        FFollowTimer->start();
    else
        FFollowTimer->stop();
}

void TScreenRulerMainForm::SetStayOnTop(bool On)
{
    FStayOnTop = On;
    FOnTop->setChecked(On);
    if (isWindow()) {
        // Changing a window flag hides the window in Qt, so a visible ruler is shown again. One
        // still hidden, as during construction, must not pop up here.
        const bool WasVisible = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, On);
        if (WasVisible)
            show();
    }
}

// Qt leaves snapping to the window manager; the choice is kept for the
// settings only.
void TScreenRulerMainForm::SetScreenSnap(bool On)
{
    FScreenSnap = On;
    FSnap->setChecked(On);
}

void TScreenRulerMainForm::LoadSettings()
{
    if (FEmbedded)
        return;
    // Reads the value as text and falls back to the default when it isn't a whole number: " 42 "
    // gives 42, "abc" gives the default.
    auto Int = [](const QString &Section, const char *Key, int Default) {
        bool Ok = false;
        const int V = ReadIniValue(Section, QLatin1String(Key), Default).toString().trimmed().toInt(&Ok);
        return Ok ? V : Default;
    };
    auto Bool = [](const QString &Section, const char *Key, bool Default) {
        return VarToBool(ReadIniValue(Section, QLatin1String(Key), Default));
    };
    const QRect G = geometry();
    // A stored size below the minimum is raised to it, so the window can still be grabbed.
    setGeometry(Int(Placement, "Left", G.left()), Int(Placement, "Top", G.top()),
                std::max(minimumWidth(), Int(Placement, "Width", G.width())),
                std::max(minimumHeight(), Int(Placement, "Height", G.height())));
    SetStayOnTop(Bool(Options, "OnTop", FOnTop->isChecked()));
    SetScreenSnap(Bool(Options, "Snap", FSnap->isChecked()));
    SetTransparency(Int(Options, "Transparency", FTransparency));
    ApplyTransparency();
    SetUnit(Int(Options, "Unit", FRulerUnit));
    int Bits = 0;
    // The order follows the Tick bits: index 0 sets bit 1 (top), index 3 sets bit 8 (left).
    const char *Keys[] = {"TickerTop", "TickerRight", "TickerBottom", "TickerLeft"};
    for (int I = 0; I < 4; ++I)
        if (Bool(Options, Keys[I], false))
            Bits |= 1 << I;
    // With no edge stored, the top one is used, so a loaded ruler has at least one scale.
    SetTickers(Bits ? Bits : TickTop);
    // Comes after the geometry because the shape's mask is cut from the current width and height.
    SetShape(Int(Options, "Shape", FShape));
}

void TScreenRulerMainForm::SaveSettings()
{
    if (FEmbedded)
        return;
    // Stores the geometry without the window frame, the same rectangle setGeometry takes in
    // LoadSettings.
    const QRect G = geometry();
    WriteIniValue(Placement, QStringLiteral("Top"), G.top());
    WriteIniValue(Placement, QStringLiteral("Left"), G.left());
    WriteIniValue(Placement, QStringLiteral("Width"), G.width());
    WriteIniValue(Placement, QStringLiteral("Height"), G.height());
    WriteIniValue(Options, QStringLiteral("OnTop"), FStayOnTop);
    WriteIniValue(Options, QStringLiteral("Snap"), FScreenSnap);
    WriteIniValue(Options, QStringLiteral("Transparency"), FTransparency);
    WriteIniValue(Options, QStringLiteral("Unit"), FRulerUnit);
    WriteIniValue(Options, QStringLiteral("TickerTop"), bool(FTickers & TickTop));
    WriteIniValue(Options, QStringLiteral("TickerRight"), bool(FTickers & TickRight));
    WriteIniValue(Options, QStringLiteral("TickerBottom"), bool(FTickers & TickBottom));
    WriteIniValue(Options, QStringLiteral("TickerLeft"), bool(FTickers & TickLeft));
    WriteIniValue(Options, QStringLiteral("Shape"), FShape);
}

QList<TRulerMark> TScreenRulerMainForm::HorizontalMarks(int ClientWidth, int Offset, int Unit)
{
    QList<TRulerMark> Marks;
    int Previous = 0;
    for (int C = Offset; C <= ClientWidth; ++C) {
        // Pixel value V lands at position Offset + V. The first column yields -1, which is odd and
        // gets no tick; the next yields 0.
        int V = C - Offset - 1;
        if (Unit == UnitMillimetre) {
            V = TPixelMMConverter::HorzMM(V);
            // Keeps only the first column of each millimetre. At 3.78 pixels per millimetre and
            // offset 0, columns 0 to 3 give 0 and are skipped, and column 4 gives 1 and is kept.
            if (V == Previous)
                continue;
            Previous = V;
        }
        Marks.append({C - BorderX, V});
    }
    return Marks;
}

QList<TRulerMark> TScreenRulerMainForm::VerticalMarks(int ClientHeight, int Offset, int Unit, bool CountUp)
{
    QList<TRulerMark> Marks;
    int Previous = 0;
    for (int C = 1; C <= ClientHeight - Offset; ++C) {
        // With a height of 300 and an offset of 57, counting up gives 243 at position 0 and 1 at
        // position 242.
        int V = CountUp ? ClientHeight - Offset - C + 1 : C;
        if (Unit == UnitMillimetre) {
            V = TPixelMMConverter::VertMM(C);
            if (V == Previous)
                continue;
            Previous = V;
        }
        Marks.append({C - BorderY, V});
    }
    return Marks;
}

namespace {

// The long tick of a value and its label: every 100 a 15-pixel tick and a
// bold label on the far row, every 50 a 12-pixel tick and a plain label,
// every 10 an 8-pixel tick and, in millimetres only, an italic label.
struct TTick {
    int Length = 0;
    bool Label = false, Bold = false, Italic = false, FarRow = false;
};

bool LongTick(int V, bool MM, TTick &T)
{
    // Zero divides by 100 too and would otherwise get the longest tick and a bold label.
    if (V == 0)
        return false;
    // The largest step is tested first, since a multiple of 100 is also one of 50 and 10.
    if (V % 100 == 0)
        T = {15, true, true, false, true};
    else if (V % 50 == 0)
        T = {12, true, false, false, false};
    else if (V % 10 == 0)
        T = {8, MM, false, true, false};
    else
        return false;
    return true;
}

QFont TickFont(const QFont &Base, const TTick &T)
{
    // Starts from the widget's font each time, so bold or italic does not carry over from the
    // label before.
    QFont F = Base;
    F.setBold(T.Bold);
    F.setItalic(T.Italic);
    return F;
}

} // namespace

// Y0 is the base line and Dir the way the ticks grow, 1 down and -1 up. Y100 and Y50 are the tops
// of the two label rows.
void TScreenRulerMainForm::PaintHorizontal(QPainter &P, int Y0, int Dir, int Y100, int Y50, int Offset)
{
    for (const TRulerMark &K : HorizontalMarks(width(), Offset, FRulerUnit)) {
        const int X = K.Pos, V = K.Value;
        // Even values get a short tick; where LongTick applies, a longer line is drawn over it
        // from the same base.
        if (V % 2 == 0)
            P.drawLine(X, Y0, X, Y0 + Dir * 5);
        TTick T;
        if (!LongTick(V, FRulerUnit == UnitMillimetre, T))
            continue;
        P.drawLine(X, Y0, X, Y0 + Dir * T.Length);
        if (T.Label) {
            P.setFont(TickFont(font(), T));
            const QString Text = QString::number(V);
            // Centred on its tick, but kept whole where the tick is near an
            // end of the ruler (the "100" of a card 100 mm wide).
            const int W = P.fontMetrics().horizontalAdvance(Text);
            // With a width of 380, a 24-pixel label at column 378 would start at 366 and is moved
            // back to 356. The inner max keeps the upper bound from falling below 0 when the label
            // is wider than the ruler, as std::clamp requires.
            const int Left = std::clamp(X - W / 2, 0, std::max(0, width() - W));
            P.drawText(Left, (T.FarRow ? Y100 : Y50) + P.fontMetrics().ascent(), Text);
        }
    }
}

void TScreenRulerMainForm::PaintVertical(QPainter &P, int X0, int Dir, int X100, int X50, int Offset)
{
    // Only the L and T shapes count pixels from the bottom, where their two scales meet.
    for (const TRulerMark &K : VerticalMarks(height(), Offset, FRulerUnit, FShape != ShapeStandard)) {
        const int Y = K.Pos, V = K.Value;
        if (V % 2 == 0)
            P.drawLine(X0, Y, X0 + Dir * 5, Y);
        TTick T;
        if (!LongTick(V, FRulerUnit == UnitMillimetre, T))
            continue;
        P.drawLine(X0, Y, X0 + Dir * T.Length, Y);
        if (T.Label) {
            P.setFont(TickFont(font(), T));
            const QFontMetrics M = P.fontMetrics();
            const int Top = std::clamp(Y - M.height() / 2, 0, std::max(0, height() - M.height()));
            P.drawText(T.FarRow ? X100 : X50, Top + M.ascent(), QString::number(V));
        }
    }
}

void TScreenRulerMainForm::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    P.setPen(QPen(Qt::black, 1));
    const int W = width(), H = height();
    const bool Standard = FShape == ShapeStandard;
    // The top and right scales belong to the standard shape only; the L and T shapes draw just
    // bottom and left.
    if ((FTickers & TickTop) && Standard)
        PaintHorizontal(P, 0, 1, 20, 17, 0);
    if (FTickers & TickBottom) {
        if (Standard) {
            PaintHorizontal(P, H, -1, H - 30, H - 32, 0);
        } else {
            // The base line sits 57 pixels above the bottom, 3 inside the 60-pixel strip, with
            // ticks growing down into it. The same 57 as offset starts the scale at the corner,
            // beside the upright strip.
            const int Y0 = H - (Strip - 3 * BorderY);
            PaintHorizontal(P, Y0, 1, Y0 + 15, Y0 + 12, Strip - 3 * BorderY);
        }
    }
    if (FTickers & TickLeft) {
        if (Standard) {
            PaintVertical(P, 0, 1, 15, 12, 0);
        } else {
            // Mirrors the bottom scale: ticks grow left from column 57, and the offset ends the
            // scale just above the bottom scale's base line.
            const int X0 = Strip - 3 * BorderX;
            PaintVertical(P, X0, -1, X0 - 50, X0 - 37, X0);
        }
    }
    if ((FTickers & TickRight) && Standard)
        PaintVertical(P, W, -1, W - 42, W - 34, 0);
}

void TScreenRulerMainForm::ApplyShapeRegion()
{
    // The mask is made of fixed rectangles, so it must be rebuilt whenever the size or shape
    // changes. It limits both what is shown and where the mouse is felt.
    const int W = width(), H = height();
    if (FShape == ShapeL)
        setMask(QRegion(0, 0, Strip, H) + QRegion(0, H - Strip, W, Strip));
    else if (FShape == ShapeT)
        setMask(QRegion(W / 2 - Strip / 2, 0, Strip, H) + QRegion(0, H - Strip, W, Strip));
    else
        clearMask();
}

void TScreenRulerMainForm::mousePressEvent(QMouseEvent *Event)
{
    // The body of a free-standing ruler is its caption: a press starts a move.
    if (Event->button() == Qt::LeftButton && !FEmbedded && !FFollowMouse)
        FDragOffset = Event->globalPosition().toPoint() - frameGeometry().topLeft();
    else
        FDragOffset = QPoint();
    QWidget::mousePressEvent(Event);
}

void TScreenRulerMainForm::mouseMoveEvent(QMouseEvent *Event)
{
    // A null offset means no drag is under way. Subtracting the offset keeps the grabbed point
    // under the cursor.
    if ((Event->buttons() & Qt::LeftButton) && !FDragOffset.isNull() && !FEmbedded)
        move(Event->globalPosition().toPoint() - FDragOffset);
    QWidget::mouseMoveEvent(Event);
}

void TScreenRulerMainForm::contextMenuEvent(QContextMenuEvent *Event)
{
    FMenu->popup(Event->globalPos());
}

void TScreenRulerMainForm::keyPressEvent(QKeyEvent *Event)
{
    const int Key = Event->key();
    // Keys not handled here go to the base class, which lets them travel on to the parent.
    if (FEmbedded || (Key != Qt::Key_Left && Key != Qt::Key_Right && Key != Qt::Key_Up && Key != Qt::Key_Down)) {
        QWidget::keyPressEvent(Event);
        return;
    }
    const int Step = (Event->modifiers() & Qt::ControlModifier) ? 5 : 1;
    QRect G = geometry();
    if (Event->modifiers() & Qt::ShiftModifier) {
        // Shift moves the left or top edge, the other edge staying.
        switch (Key) {
        case Qt::Key_Left: G.setLeft(G.left() - Step); break;
        // Stops at the minimum width so the right edge stays put: with left 100, right 151 and a
        // step of 5, left becomes min(105, 102) = 102 and the width 50.
        case Qt::Key_Right: G.setLeft(std::min(G.left() + Step, G.right() - minimumWidth() + 1)); break;
        case Qt::Key_Up: G.setTop(G.top() - Step); break;
        case Qt::Key_Down: G.setTop(std::min(G.top() + Step, G.bottom() - minimumHeight() + 1)); break;
        }
    } else {
        const int Dx = Key == Qt::Key_Left ? -Step : Key == Qt::Key_Right ? Step : 0;
        const int Dy = Key == Qt::Key_Up ? -Step : Key == Qt::Key_Down ? Step : 0;
        G.translate(Dx, Dy);
    }
    setGeometry(G);
    ApplyShapeRegion();
}

void TScreenRulerMainForm::resizeEvent(QResizeEvent *Event)
{
    ApplyShapeRegion();
    QWidget::resizeEvent(Event);
}

void TScreenRulerMainForm::closeEvent(QCloseEvent *Event)
{
    // Closing only hides the form by default, so the timer would otherwise go on moving it.
    SetFollowMouse(false);
    if (isWindow() && !FEmbedded)
        SaveSettings();
    QWidget::closeEvent(Event);
}

void TScreenRulerMainForm::changeEvent(QEvent *Event)
{
    // A ruler given a parent after its creation is embedded from then on.
    if (Event->type() == QEvent::ParentChange && !isWindow()) {
        // FEmbedded is never cleared again, so a ruler later detached still neither loads nor
        // saves settings. The minimum size is dropped so the new parent can make it as thin as it
        // likes.
        FEmbedded = true;
        setMinimumSize(0, 0);
        SetFollowMouse(false);
    }
    QWidget::changeEvent(Event);
}

void TScreenRulerMainForm::FollowTick()
{
    // Centres the ruler on the cursor: at (500, 300) a 400 by 60 ruler moves to (300, 270).
    const QPoint C = QCursor::pos();
    move(C.x() - width() / 2, C.y() - height() / 2);
}
