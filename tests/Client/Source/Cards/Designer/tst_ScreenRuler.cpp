// The screen ruler: pixels per millimetre from the screen's size with the
// fallback for a screen that reports 0 mm, the marks of both scales in both
// units, painting on the chosen edges only, and the difference between a
// free-standing ruler (loads its placement and options, saves them when its
// window closes, moves) and an embedded one (none of that).
#include "Client/Source/Cards/Designer/ScreenRuler.h"
#include "Library/K11/K11.h"
#include "Platform/Base/ProgramPaths.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QList<int> Values(const QList<TRulerMark> &Marks)
{
    QList<int> V;
    for (const TRulerMark &M : Marks)
        V << M.Value;
    return V;
}

int PosOf(const QList<TRulerMark> &Marks, int Value)
{
    for (const TRulerMark &M : Marks)
        if (M.Value == Value)
            return M.Pos;
    return -1;
}

// Rows (or columns) of the picture that hold a dark pixel.
int DarkPixels(const QImage &I, const QRect &Area)
{
    int N = 0;
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
        for (int X = Area.left(); X <= Area.right(); ++X)
            N += qGray(I.pixel(X, Y)) < 100;
    return N;
}

QByteArray ReadAll(const QString &Name)
{
    QFile F(Name);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

} // namespace

class tst_ScreenRuler : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void pixelsPerMillimetre_data();
    void pixelsPerMillimetre();
    void screenIsRead();
    void horizontalMarks();
    void verticalMarks();
    void paintsTheChosenEdgesOnly();
    void labelAtTheEndIsWhole();
    void freeStandingRulerKeepsItsSettings();
    void emptyTickerKeysGiveTheTopScale();
    void embeddedRulerLeavesTheSettingsAlone();
    void menuOffersTheUnits();

private:
    QTemporaryDir FDir;
};

void tst_ScreenRuler::initTestCase()
{
    QVERIFY(FDir.isValid());
    SetProgramFileName(FDir.filePath(QStringLiteral("halvero")));
}

void tst_ScreenRuler::init()
{
    QFile::remove(IniFileName());
    TPixelMMConverter::SetPixelsPerMM(1920 / 509.0, 1080 / 286.0);
}

void tst_ScreenRuler::pixelsPerMillimetre_data()
{
    QTest::addColumn<int>("Pixels");
    QTest::addColumn<double>("Millimetres");
    QTest::addColumn<double>("Dpi");
    QTest::addColumn<double>("Want");
    QTest::newRow("reported size") << 1920 << 509.0 << 96.0 << 1920 / 509.0;
    QTest::newRow("0 mm: logical DPI") << 1920 << 0.0 << 120.0 << 120 / 25.4;
    QTest::newRow("negative mm") << 1920 << -3.0 << 96.0 << 96 / 25.4;
    QTest::newRow("no DPI either") << 1920 << 0.0 << 0.0 << 96 / 25.4;
    QTest::newRow("0 pixels") << 0 << 509.0 << 72.0 << 72 / 25.4;
}

void tst_ScreenRuler::pixelsPerMillimetre()
{
    QFETCH(int, Pixels);
    QFETCH(double, Millimetres);
    QFETCH(double, Dpi);
    QFETCH(double, Want);
    QCOMPARE(TPixelMMConverter::PixelsPerMM(Pixels, Millimetres, Dpi), Want);
}

void tst_ScreenRuler::screenIsRead()
{
    // 1920 pixels over 509 mm: 3.772 pixels per mm, 99 pixels are 26 mm.
    QVERIFY(qAbs(TPixelMMConverter::HorzPixelsPerMM() - 3.772) < 0.001);
    QCOMPARE(TPixelMMConverter::HorzMM(99), 26);
    QCOMPARE(TPixelMMConverter::VertMM(99), 26);
    // A nonsense value never replaces a usable one.
    TPixelMMConverter::SetPixelsPerMM(0, std::numeric_limits<double>::infinity());
    QVERIFY(qAbs(TPixelMMConverter::HorzPixelsPerMM() - 3.772) < 0.001);
    // Whatever the test screen reports, the ruler ends with a usable scale.
    QScreen *S = QGuiApplication::primaryScreen();
    QVERIFY(S);
    TPixelMMConverter::ReadScreen(S);
    const double Want = TPixelMMConverter::PixelsPerMM(S->geometry().width(), S->physicalSize().width(),
                                                       S->logicalDotsPerInchX());
    QCOMPARE(TPixelMMConverter::HorzPixelsPerMM(), Want);
    QVERIFY(Want > 1 && Want < 20);
}

void tst_ScreenRuler::horizontalMarks()
{
    // Pixels: value v at x = v, from -1 at the first column.
    const QList<TRulerMark> P = TScreenRulerMainForm::HorizontalMarks(120, 0, TScreenRulerMainForm::UnitPixel);
    QCOMPARE(P.size(), 121);
    QCOMPARE(P.first().Value, -1);
    QCOMPARE(PosOf(P, 100), 100);
    // With an offset the scale starts later.
    QCOMPARE(PosOf(TScreenRulerMainForm::HorizontalMarks(120, 57, TScreenRulerMainForm::UnitPixel), 0), 57);

    // Millimetres: one mark per millimetre, at the first column reaching it,
    // no mark for 0 mm.
    const QList<TRulerMark> M = TScreenRulerMainForm::HorizontalMarks(120, 0, TScreenRulerMainForm::UnitMillimetre);
    QList<int> Want;
    for (int V = 1; V <= 31; ++V)
        Want << V;
    QCOMPARE(Values(M), Want);
    QCOMPARE(PosOf(M, 1), 4);   // column 5: 4 pixels are 1.06 mm
    // Column 100 (99 pixels) is the first to show 26 mm; 98 pixels are 25.98.
    QCOMPARE(PosOf(M, 26) + TScreenRulerMainForm::BorderX, 100);
}

void tst_ScreenRuler::verticalMarks()
{
    const QList<TRulerMark> Down = TScreenRulerMainForm::VerticalMarks(80, 0, TScreenRulerMainForm::UnitPixel, false);
    QCOMPARE(Down.first().Value, 1);
    QCOMPARE(Down.last().Value, 80);
    QCOMPARE(Down.last().Pos, 79);
    // The L and T shapes count pixels upward from their bottom strip.
    const QList<TRulerMark> Up = TScreenRulerMainForm::VerticalMarks(80, 57, TScreenRulerMainForm::UnitPixel, true);
    QCOMPARE(Up.size(), 23);
    QCOMPARE(Up.first().Value, 23);
    QCOMPARE(Up.last().Value, 1);
    // Millimetres count from the top in every shape.
    const QList<TRulerMark> M = TScreenRulerMainForm::VerticalMarks(80, 0, TScreenRulerMainForm::UnitMillimetre, true);
    QCOMPARE(M.first().Value, 1);
    QCOMPARE(M.last().Value, 21);
}

void tst_ScreenRuler::paintsTheChosenEdgesOnly()
{
    QWidget Panel;
    Panel.resize(300, 40);
    TScreenRulerMainForm R(&Panel);
    R.setGeometry(0, 0, 300, 40);
    R.SetUnit(TScreenRulerMainForm::UnitMillimetre);
    R.SetTickers(TScreenRulerMainForm::TickBottom);
    QImage I = R.grab().toImage();
    const QString Out = qEnvironmentVariable("HV_TEST_OUTPUT") + QStringLiteral("/cards");
    QDir().mkpath(Out);
    I.save(Out + QStringLiteral("/ScreenRuler-mm-bottom.png"));
    QVERIFY(DarkPixels(I, QRect(0, 25, 300, 15)) > 100);  // ticks and labels near the bottom
    QCOMPARE(DarkPixels(I, QRect(0, 0, 300, 5)), 0);       // nothing along the top
    R.SetTickers(TScreenRulerMainForm::TickTop);
    I = R.grab().toImage();
    QVERIFY(DarkPixels(I, QRect(0, 0, 300, 5)) > 30);
    QCOMPARE(DarkPixels(I, QRect(0, 35, 300, 5)), 0);
    // The L shape draws neither the top nor the right scale.
    R.SetShape(TScreenRulerMainForm::ShapeL);
    R.SetTickers(TScreenRulerMainForm::TickTop | TScreenRulerMainForm::TickRight);
    I = R.grab().toImage();
    QCOMPARE(DarkPixels(I, QRect(0, 0, 300, 40)), 0);
}

// A card 380 px wide is about 100 mm: the ruler over it ends just past its
// "100" tick, and the label shows whole there (the same ink as on a longer
// ruler), not cut to "10"; the left ruler's last label likewise.
void tst_ScreenRuler::labelAtTheEndIsWhole()
{
    QWidget Panel;
    Panel.resize(600, 600);
    TScreenRulerMainForm R(&Panel);
    R.SetUnit(TScreenRulerMainForm::UnitMillimetre);
    auto Ink = [&R](int Width, int Height, int Tickers, const QRect &Area) {
        R.setGeometry(0, 0, Width, Height);
        R.SetTickers(Tickers);
        return DarkPixels(R.grab().toImage(), Area);
    };
    // Where the scale puts 100 mm across and 50 mm down on this screen.
    const int Hundred = PosOf(TScreenRulerMainForm::HorizontalMarks(600, 0, TScreenRulerMainForm::UnitMillimetre), 100);
    const int Fifty = PosOf(TScreenRulerMainForm::VerticalMarks(600, 0, TScreenRulerMainForm::UnitMillimetre, false), 50);
    QVERIFY(Hundred > 300 && Fifty > 150);
    // Below the ticks: only the labels' rows, right of the "90" (the
    // longer ruler ends before the next label).
    const int Whole = Ink(Hundred + 20, 40, TScreenRulerMainForm::TickTop, QRect(Hundred - 25, 18, 45, 22));
    QVERIFY(Whole > 20);
    QCOMPARE(Ink(Hundred + 3, 40, TScreenRulerMainForm::TickTop, QRect(Hundred - 25, 18, 28, 22)), Whole);
    // The left ruler of a card 50 mm high: its "50" is whole at the bottom.
    const int Left = Ink(46, Fifty + 20, TScreenRulerMainForm::TickLeft, QRect(13, Fifty - 20, 33, 40));
    QVERIFY(Left > 10);
    QCOMPARE(Ink(46, Fifty + 3, TScreenRulerMainForm::TickLeft, QRect(13, Fifty - 20, 33, 23)), Left);
}

void tst_ScreenRuler::freeStandingRulerKeepsItsSettings()
{
    WriteIniValue(QStringLiteral("Placement"), QStringLiteral("Left"), 123);
    WriteIniValue(QStringLiteral("Placement"), QStringLiteral("Top"), 77);
    WriteIniValue(QStringLiteral("Placement"), QStringLiteral("Width"), 310);
    WriteIniValue(QStringLiteral("Placement"), QStringLiteral("Height"), 70);
    WriteIniValue(QStringLiteral("Options"), QStringLiteral("Unit"), 2);
    WriteIniValue(QStringLiteral("Options"), QStringLiteral("TickerLeft"), true);
    WriteIniValue(QStringLiteral("Options"), QStringLiteral("TickerBottom"), true);
    WriteIniValue(QStringLiteral("Options"), QStringLiteral("Transparency"), 35);
    {
        TScreenRulerMainForm R;
        QVERIFY(!R.IsEmbedded());
        QCOMPARE(R.geometry(), QRect(123, 77, 310, 70));
        QCOMPARE(R.Unit(), 2);
        QCOMPARE(R.Tickers(), TScreenRulerMainForm::TickLeft | TScreenRulerMainForm::TickBottom);
        QCOMPARE(R.Transparency(), 35);
        QCOMPARE(R.Alpha(), 166); // 255 - 89; no menu entry is 35 %
        R.show();
        QVERIFY(QTest::qWaitForWindowExposed(&R));
        // Arrow keys move it; Shift+Left widens it to the left.
        QTest::keyClick(&R, Qt::Key_Right);
        QTest::keyClick(&R, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(R.geometry(), QRect(124, 82, 310, 70));
        QTest::keyClick(&R, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(R.geometry(), QRect(123, 82, 311, 70));
        R.SetUnit(TScreenRulerMainForm::UnitPixel);
        R.SetTickers(TScreenRulerMainForm::TickRight);
        R.close();
    }
    QCOMPARE(ReadIniValue(QStringLiteral("Placement"), QStringLiteral("Left")).toInt(), 123);
    QCOMPARE(ReadIniValue(QStringLiteral("Placement"), QStringLiteral("Top")).toInt(), 82);
    QCOMPARE(ReadIniValue(QStringLiteral("Placement"), QStringLiteral("Width")).toInt(), 311);
    QCOMPARE(ReadIniValue(QStringLiteral("Options"), QStringLiteral("Unit")).toInt(), 1);
    QCOMPARE(ReadIniValue(QStringLiteral("Options"), QStringLiteral("TickerRight")).toString(), QStringLiteral("True"));
    QCOMPARE(ReadIniValue(QStringLiteral("Options"), QStringLiteral("TickerLeft")).toString(), QStringLiteral("False"));
    QCOMPARE(ReadIniValue(QStringLiteral("Options"), QStringLiteral("Transparency")).toInt(), 35);
}

void tst_ScreenRuler::emptyTickerKeysGiveTheTopScale()
{
    for (const char *K : {"TickerTop", "TickerRight", "TickerBottom", "TickerLeft"})
        WriteIniValue(QStringLiteral("Options"), QLatin1String(K), false);
    TScreenRulerMainForm R;
    QCOMPARE(R.Tickers(), int(TScreenRulerMainForm::TickTop));
    QCOMPARE(R.Alpha(), 179); // the starting 30 %
}

void tst_ScreenRuler::embeddedRulerLeavesTheSettingsAlone()
{
    WriteIniValue(QStringLiteral("Placement"), QStringLiteral("Left"), 500);
    WriteIniValue(QStringLiteral("Placement"), QStringLiteral("Top"), 400);
    WriteIniValue(QStringLiteral("Options"), QStringLiteral("Unit"), 2);
    WriteIniValue(QStringLiteral("Options"), QStringLiteral("TickerLeft"), true);
    const QByteArray Before = ReadAll(IniFileName());
    {
        QWidget Designer;
        Designer.resize(400, 300);
        auto *Panel = new QWidget(&Designer);
        Panel->setGeometry(20, 10, 340, 25);
        auto *R = new TScreenRulerMainForm(Panel);
        QVERIFY(R->IsEmbedded());
        // As the designer sets it up: ticks along the bottom, millimetres.
        R->SetTickers(TScreenRulerMainForm::TickBottom);
        R->SetUnit(TScreenRulerMainForm::UnitMillimetre);
        R->setGeometry(Panel->rect());
        Designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Designer));
        QCOMPARE(R->geometry(), QRect(0, 0, 340, 25));
        // Neither a drag nor the arrow keys move it inside its panel.
        QTest::mousePress(R, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(R, QPoint(60, 20));
        QTest::mouseRelease(R, Qt::LeftButton, {}, QPoint(60, 20));
        QTest::keyClick(R, Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(R->geometry(), QRect(0, 0, 340, 25));
        R->SetFollowMouse(true);
        QVERIFY(!R->FollowMouse());
        R->close();
    }
    QCOMPARE(ReadAll(IniFileName()), Before);

    // A ruler parented after its creation counts as embedded from then on.
    QWidget Panel;
    TScreenRulerMainForm Late;
    Late.setParent(&Panel);
    QVERIFY(Late.IsEmbedded());
    Late.SetUnit(TScreenRulerMainForm::UnitPixel);
    Late.close();
    QCOMPARE(ReadAll(IniFileName()), Before);
}

void tst_ScreenRuler::menuOffersTheUnits()
{
    QWidget Panel;
    TScreenRulerMainForm R(&Panel);
    QStringList Visible;
    for (QAction *A : R.PopupMenu()->actions())
        if (A->isVisible())
            Visible << A->text();
    QCOMPARE(Visible, (QStringList{"Pixel", "Milimeter"}));
    QAction *Mm = R.PopupMenu()->findChild<QAction *>(QStringLiteral("Milimeter1"));
    QVERIFY(Mm);
    Mm->trigger();
    QCOMPARE(R.Unit(), 2);
    QVERIFY(Mm->isChecked());
    QVERIFY(!R.PopupMenu()->findChild<QAction *>(QStringLiteral("Pixel1"))->isChecked());
}

QTEST_MAIN(tst_ScreenRuler)
#include "tst_ScreenRuler.moc"
