#pragma once
// The screen ruler: a small frameless window drawing a scale in screen pixels
// or millimetres along up to four of its edges. On its own it is a movable
// window that remembers where it was; the card designer embeds four of them
// (a parent given at creation) and those never load or save the placement.
#include <QWidget>

class QScreen;

// Pixels per millimetre of the screen, shared by every ruler. Read from the
// screen's reported physical size; a screen that reports no size (0 mm, as
// virtual and some projector screens do) is taken at its logical DPI.
class TPixelMMConverter {
public:
    // Pixels per millimetre for Pixels spread over Millimetres; the DPI
    // fallback when Millimetres is not above 0.
    static double PixelsPerMM(int Pixels, double Millimetres, double FallbackDpi);
    static void ReadScreen(const QScreen *Screen);
    static void SetPixelsPerMM(double Horizontal, double Vertical);
    static double HorzPixelsPerMM();
    static double VertPixelsPerMM();
    // Whole millimetres (truncated) of a pixel count.
    static int HorzMM(int Pixels);
    static int VertMM(int Pixels);
};

class TScreenRulerMainForm : public QWidget {
    Q_OBJECT
public:
    enum { TickTop = 1, TickRight = 2, TickBottom = 4, TickLeft = 8 };
    enum { UnitPixel = 1, UnitMillimetre = 2 };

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
    // 255 for an opaque window, else the alpha the transparency gives.
    int Alpha() const;
    void SetFollowMouse(bool On);
    bool FollowMouse() const { return FFollowMouse; }
    bool StayOnTop() const { return FStayOnTop; }
    void SetStayOnTop(bool On);
    bool ScreenSnap() const { return FScreenSnap; }
    void SetScreenSnap(bool On) { FScreenSnap = On; }

    // Only a free-standing ruler has settings; an embedded one ignores both.
    void LoadSettings();
    void SaveSettings();
    bool IsEmbedded() const { return FEmbedded; }
    // The program INI file the free-standing ruler keeps its settings in.
    static QString SettingsFile();

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void contextMenuEvent(QContextMenuEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;

private:
    void ApplyShapeRegion();
    void FollowTick();

    int FTickers = TickTop;
    int FRulerUnit = UnitPixel;
    int FShape = 0;
    int FTransparency = 30;
    bool FFollowMouse = false;
    bool FStayOnTop = false;
    bool FScreenSnap = false;
    bool FEmbedded = false;
    QPoint FDragOffset;
    class QTimer *FFollowTimer = nullptr;
};
