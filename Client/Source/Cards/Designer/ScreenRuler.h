#pragma once
// The screen ruler: a small frameless window drawing a scale in screen pixels
// or millimetres along up to four of its edges. On its own it is a movable
// window that remembers where it was; the card designer embeds four of them
// (created with their parent panel) and those never move themselves, nor load
// or save the free-standing ruler's settings.
#include <QList>
#include <QWidget>

class QScreen;
class QTimer;
class QMenu;
class QAction;

// Pixels per millimetre of the screen, shared by every ruler. Read from the
// screen's reported physical size; a screen that reports no size (0 mm, as
// virtual screens and some projectors do) is taken at its logical DPI.
class TPixelMMConverter {
public:
    // Pixels per millimetre for Pixels spread over Millimetres; the DPI
    // fallback (96 when that is not above 0 either) when Millimetres or
    // Pixels is not above 0.
    static double PixelsPerMM(int Pixels, double Millimetres, double FallbackDpi);
    static void ReadScreen(const QScreen *Screen);
    static void SetPixelsPerMM(double Horizontal, double Vertical);
    static double HorzPixelsPerMM();
    static double VertPixelsPerMM();
    // Whole millimetres (truncated) of a pixel count.
    static int HorzMM(int Pixels);
    static int VertMM(int Pixels);
};

// One position of a scale that carries a value: the x (or y) where it is
// drawn and the value in the ruler's unit.
struct TRulerMark {
    int Pos = 0;
    int Value = 0;
};

class TScreenRulerMainForm : public QWidget {
    Q_OBJECT
public:
    enum { TickTop = 1, TickRight = 2, TickBottom = 4, TickLeft = 8 };
    enum { UnitPixel = 1, UnitMillimetre = 2 };
    enum { ShapeStandard = 0, ShapeL = 1, ShapeT = 2 };
    // The system border widths the scales are shifted by.
    static constexpr int BorderX = 1, BorderY = 1;

    // Without a parent: the free-standing ruler, which loads its settings
    // now and saves them when its window closes. With a parent: embedded.
    explicit TScreenRulerMainForm(QWidget *Parent = nullptr);
    ~TScreenRulerMainForm() override;

    void SetUnit(int Unit /*1 pixel, 2 millimetre*/);
    int Unit() const { return FRulerUnit; }
    void SetTickers(int Tickers /*bits 1 top, 2 right, 4 bottom, 8 left*/);
    int Tickers() const { return FTickers; }
    void SetShape(int Shape /*0 standard, 1 L, 2 T*/);
    int Shape() const { return FShape; }
    void SetTransparency(int Percent);
    int Transparency() const { return FTransparency; }
    void ApplyTransparency();
    // 255 for an opaque window, else 255 - Trunc(Transparency * 255 / 100).
    int Alpha() const;
    void SetFollowMouse(bool On);
    bool FollowMouse() const { return FFollowMouse; }
    bool StayOnTop() const { return FStayOnTop; }
    void SetStayOnTop(bool On);
    bool ScreenSnap() const { return FScreenSnap; }
    void SetScreenSnap(bool On);

    // Only a free-standing ruler has settings; an embedded one ignores both.
    void LoadSettings();
    void SaveSettings();
    bool IsEmbedded() const { return FEmbedded; }
    QMenu *PopupMenu() const { return FMenu; }

    // The marks of a horizontal scale over a client width (Offset: the
    // first column, Unit: pixels or millimetres), and of a vertical scale
    // over a client height (CountUp: pixel values counted from the bottom).
    // Millimetre marks are the first column reaching each new whole
    // millimetre; 0 mm has none.
    static QList<TRulerMark> HorizontalMarks(int ClientWidth, int Offset, int Unit);
    static QList<TRulerMark> VerticalMarks(int ClientHeight, int Offset, int Unit, bool CountUp);

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void contextMenuEvent(QContextMenuEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    void BuildMenu();
    void ApplyShapeRegion();
    void FollowTick();
    void PaintHorizontal(class QPainter &P, int Y0, int Dir, int Y100, int Y50, int Offset);
    void PaintVertical(class QPainter &P, int X0, int Dir, int X100, int X50, int Offset);

    int FTickers = TickTop;
    int FRulerUnit = UnitPixel;
    int FShape = ShapeStandard;
    int FTransparency = 30;
    bool FFollowMouse = false;
    bool FStayOnTop = false;
    bool FScreenSnap = false;
    bool FEmbedded = false;
    QPoint FDragOffset;
    QTimer *FFollowTimer = nullptr;
    QMenu *FMenu = nullptr;
    QAction *FPixel = nullptr, *FMillimetre = nullptr, *FOnTop = nullptr, *FSnap = nullptr;
    QList<QAction *> FShapeActions, FTickerActions, FTransparencyActions;
};
