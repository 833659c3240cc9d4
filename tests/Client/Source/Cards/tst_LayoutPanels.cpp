// The card layout panels: arranged by the movable-controls base form as the
// card designer uses it (moving only, kept inside its work panel), and the
// drawing the designer relies on (frame, shadow colour, fitting the text).
#include "Client/Source/Cards/ImagePanel.h"
#include "Client/Source/Cards/LabelPanel.h"
#include "CardTestSupport.h"
#include "Client/Source/Core/FormComponent_Fitting.h"
#include "Library/K11/K11.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Paints the two card panels off screen or drags them on a real form, then checks positions, sizes
// and pixels. The drawing tests grab a panel into an image and read single pixels or count a
// colour; the dragging test sends mouse moves through a fitting form and reads back where the
// panels land. Each test builds its own widgets, so the tests share only the temporary program
// folder.
int CountColour(const QImage &I, QColor C)
{
    int N = 0;
    // Only exact matches count: edge pixels that antialiasing blends with the background are left
    // out, so a count is lower than the area the eye sees.
    for (int Y = 0; Y < I.height(); ++Y)
        for (int X = 0; X < I.width(); ++X)
            N += I.pixelColor(X, Y) == C;
    return N;
}

} // namespace

class tst_LayoutPanels : public QObject {
    Q_OBJECT
private slots:
    // Runs before the tests, so that paths taken from the program's name lead into the temporary
    // folder.
    void initTestCase() { SetProgramFileName(FTmp.filePath("halvero")); }
    void panelsAreArrangedOnTheWorkPanel();
    void pictureFrameWithoutCaptionFramesAll();
    void shadowTakesItsOwnColour();
    void textPanelFitsItsText();

private:
    QTemporaryDir FTmp;
};

void tst_LayoutPanels::panelsAreArrangedOnTheWorkPanel()
{
    TFormComponent_Fitting Form;
    Form.resize(500, 400);
    auto *Work = new QWidget(&Form);
    Work->setObjectName("FrontPanel");
    Work->setGeometry(10, 10, 400, 250);
    auto *Photo = new TImagePanel(Work);
    Photo->setObjectName("Photo");
    Photo->setGeometry(20, 20, 80, 100);
    auto *Name = new TLabelPanel(Work);
    Name->setObjectName("Name");
    Name->setGeometry(150, 20, 120, 20);
    // The form must be shown: isVisible() is false for any child of a hidden form, so the node
    // check below would otherwise prove nothing.
    Form.show();
    Form.InitFitting("msh", Work, false);
    Form.FitEnabled = true;
    Form.KeepInside = true;
    Form.SetNodesVisible(false);

    Drag(Photo, QPoint(10, 10), QPoint(40, 30));
    // The panel moves by the drag's difference: (20, 20) plus (30, 20).
    QCOMPARE(Photo->pos(), QPoint(50, 40));
    QCOMPARE(Form.SelectedControl.data(), Photo);
    Drag(Name, QPoint(5, 5), QPoint(5, 45));
    QCOMPARE(Name->pos(), QPoint(150, 60));
    QCOMPARE(Form.SelectedControl.data(), Name);
    // Dropped below the work panel: put back 30 pixels above its bottom.
    Drag(Name, QPoint(5, 5), QPoint(5, 400));
    // Unrestrained, y would be 60 + 395 = 455; the work panel is 250 high, so 250 - 30 = 220.
    QCOMPARE(Name->pos(), QPoint(150, 220));
    QVERIFY(!Form.Nodes[0]->isVisible());
    // The designer keeps no layout file.
    QVERIFY(!QFile::exists(Form.LayoutFileName()));
}

void tst_LayoutPanels::pictureFrameWithoutCaptionFramesAll()
{
    TImagePanel P;
    P.resize(40, 30);
    QPalette Pal = P.palette();
    Pal.setColor(QPalette::Window, Qt::white);
    P.setPalette(Pal);
    P.Set_Rectangle(true);
    P.Set_RectColor(Qt::red);
    const QImage I = P.grab().toImage();
    QCOMPARE(I.pixelColor(0, 0), QColor(Qt::red));
    // The last pixel of a 40 by 30 panel, so the frame reaches the far corner too.
    QCOMPARE(I.pixelColor(39, 29), QColor(Qt::red));
    QCOMPARE(I.pixelColor(20, 15), QColor(Qt::white));
    // A picture fills the panel whatever Stretch and Center say.
    QImage Pic(4, 4, QImage::Format_RGB32);
    Pic.fill(Qt::blue);
    P.SetPicture(Pic);
    P.SetStretch(false);
    P.SetCenter(true);
    QCOMPARE(P.grab().toImage().pixelColor(20, 15), QColor(Qt::blue));
    P.SetAutoSize(true);
    // The size is read after a repaint, so the test does not require the setter itself to resize.
    P.grab();
    QCOMPARE(P.size(), QSize(4, 4));
}

void tst_LayoutPanels::shadowTakesItsOwnColour()
{
    TLabelPanel P;
    P.resize(120, 40);
    P.setFont(QFont("DejaVu Sans", 16, QFont::Bold));
    P.SetColor(Qt::white);
    P.SetCaption("A&B");
    P.Set_TextStyle(TkShadow);
    P.Set_TextShadowPos(3);
    P.Set_TextShade(Qt::red);
    QImage I = P.grab().toImage();
    QVERIFY(CountColour(I, Qt::red) > 10);
    // Taken as the baseline: changing the shade must leave exactly as many text pixels.
    const int Text = CountColour(I, P.palette().color(QPalette::WindowText));
    P.Set_TextShade(Qt::green);
    I = P.grab().toImage();
    QCOMPARE(CountColour(I, Qt::red), 0);
    QVERIFY(CountColour(I, Qt::green) > 10);
    QCOMPARE(CountColour(I, P.palette().color(QPalette::WindowText)), Text);
}

void tst_LayoutPanels::textPanelFitsItsText()
{
    TLabelPanel P;
    P.setGeometry(100, 10, 10, 10);
    P.SetCaption("Employee name");
    QCOMPARE(P.size(), QSize(10, 10));  // no auto size: nothing changes
    P.SetAutoSize(true);
    const QSize Fitted = P.size();
    QVERIFY(Fitted.width() > 40);
    P.SetCaption("Employee name, long");
    QVERIFY(P.width() > Fitted.width());
    // Growing leaves the left edge in place.
    QCOMPARE(P.x(), 100);
}

QTEST_MAIN(tst_LayoutPanels)
#include "tst_LayoutPanels.moc"
