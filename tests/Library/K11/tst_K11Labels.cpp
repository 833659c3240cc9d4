// Labels and gradient panels: text styles, frames, sizing, accelerators and
// gradient directions, checked on the painted pixels.
#include "Library/K11/K11_Controls.h"

#include "../PanelChecks.h"

#include <QtTest>

namespace {

// Counts pixels of a colour inside a rectangle.
int CountColor(const QImage& Img, const QColor& C, const QRect& R)
{
  int n = 0;
  // QRect's bottom() and right() name the last row and column inside it, so both loops include
  // them: a 120 by 30 image gives y 0 to 29 and x 0 to 119. Only exact matches count, so the
  // blended pixels at smoothed letter edges are left out.
  for (int y = R.top(); y <= R.bottom(); ++y)
    for (int x = R.left(); x <= R.right(); ++x)
      if (Img.pixelColor(x, y) == C)
        ++n;
  return n;
}

}  // namespace

// Every test builds its own controls, so no state passes from one slot to the next. A slot ending
// in _data fills the rows for the slot of the same name, which then runs once per row.
class tst_K11Labels : public QObject
{
  Q_OBJECT
private slots:
  void textStyles_data();
  void textStyles();
  void disabledIgnoresStyle();
  void frameInsetsText();
  void autoSizeKeepsRightEdge();
  void accelerator();
  void ownMouseHandler();
  void mouseEnterAndLeave();
  void gradients_data();
  void gradients();
  void panelRules();
  void panelBorder() { PanelChecks::Border<Tk11Panel>(); }
  // The caption label sits over the client area and repaints itself (and
  // what shows through it), so the partial repaint shows without a caption.
  void panelRepaintsOnlyEdgesWithoutFullRepaint()
  {
    PanelChecks::PartialRepaint<Tk11Panel>([](Tk11Panel* P) { P->SetShowCaption(false); });
  }
  void panelDocking() { PanelChecks::DockingAutoSize<Tk11Panel>(); }
};

void tst_K11Labels::textStyles_data()
{
  // The style travels as an int and is cast back in textStyles(). The two flags say which extra
  // colours the painted label must show: white beside the letters, and the shade colour.
  QTest::addColumn<int>("style");
  QTest::addColumn<bool>("white");
  QTest::addColumn<bool>("shade");
  QTest::newRow("normal") << int(TkNormal) << false << false;
  QTest::newRow("3D") << int(Tk3D) << true << true;
  QTest::newRow("shadow") << int(TkShadow) << false << true;
}

void tst_K11Labels::textStyles()
{
  QFETCH(int, style);
  QFETCH(bool, white);
  QFETCH(bool, shade);
  Tk11Label l;
  l.resize(120, 30);
  // The background and the shade are colours that neither the white edge nor the navy letters use,
  // so each count below can come from one source only. On a white background the white count would
  // be above zero in every row.
  l.SetColor(QColor(200, 200, 0));
  l.Set_TextShade(QColor(255, 0, 255));
  l.Set_TextStyle(TkTextStyle(style));
  // Large bold letters have strokes thick enough to leave fully covered pixels, which the exact
  // colour match in CountColor() needs.
  QFont f(QStringLiteral("DejaVu Sans"), 14, QFont::Bold);
  l.Set_Font_e(f);
  l.Set_Caption_e(QStringLiteral("WMW"));
  const QImage img = l.grab().toImage();
  QCOMPARE(CountColor(img, Qt::white, img.rect()) > 0, white);
  QCOMPARE(CountColor(img, QColor(255, 0, 255), img.rect()) > 0, shade);
  // No text colour was set, so navy is the label's own default. It must show in every style, which
  // proves that the shade and the white edge do not cover the letters.
  QVERIFY(CountColor(img, TkColor(clK11Navy), img.rect()) > 0);
}

void tst_K11Labels::disabledIgnoresStyle()
{
  Tk11Label l;
  l.resize(120, 30);
  l.Set_TextShade(QColor(255, 0, 255));
  l.Set_TextStyle(TkShadow);
  l.Set_Caption_e(QStringLiteral("WMW"));
  l.setEnabled(false);
  const QImage img = l.grab().toImage();
  QCOMPARE(CountColor(img, QColor(255, 0, 255), img.rect()), 0);
  // palette() of a disabled widget answers from its disabled colours, so the expected Dark is read
  // after setEnabled(false), not before.
  QVERIFY(CountColor(img, l.palette().color(QPalette::Dark), img.rect()) > 0);
}

void tst_K11Labels::frameInsetsText()
{
  Tk11Label l;
  l.resize(100, 21);
  QCOMPARE(l.TextRect(), QRect(0, 0, 100, 21));
  l.Set_Rectangle(true);
  l.Set_RectColor(QColor(255, 0, 0));
  // The frame takes 2 pixels on the left and right and 1 at the top and bottom: 100 - 2 * 2 = 96
  // wide and 21 - 2 * 1 = 19 high.
  QCOMPARE(l.TextRect(), QRect(2, 1, 96, 19));
  const QImage img = l.grab().toImage();
  QCOMPARE(img.pixelColor(0, 10), QColor(255, 0, 0));
  QCOMPARE(img.pixelColor(99, 10), QColor(255, 0, 0));
}

void tst_K11Labels::autoSizeKeepsRightEdge()
{
  QWidget form;
  auto* l = new Tk11Label(&form);
  l->setGeometry(100, 10, 200, 21);
  l->SetAlignment(Qt::AlignRight);
  l->Set_Caption_e(QStringLiteral("A"));
  l->SetAutoSize(true);
  // The right edge starts at 100 + 200 - 1 = 299, as right() is the last column inside. Shrinking
  // a right-aligned label must therefore move its x, while the left-aligned one below keeps x at
  // 100.
  QCOMPARE(l->geometry().right(), 299);
  QVERIFY(l->width() < 50);
  auto* left = new Tk11Label(&form);
  left->setGeometry(100, 40, 200, 21);
  left->Set_Caption_e(QStringLiteral("A"));
  left->SetAutoSize(true);
  QCOMPARE(left->x(), 100);
}

void tst_K11Labels::accelerator()
{
  QWidget form;
  auto* l = new Tk11Label(&form);
  auto* other = new QLineEdit(&form);
  auto* target = new QLineEdit(&form);
  l->Set_Caption_e(QStringLiteral("&Name"));
  l->SetFocusControl(target);
  form.show();
  // Qt fires shortcuts and reports hasFocus() only in the active window, so the keys must wait
  // until the form is active.
  QVERIFY(QTest::qWaitForWindowActive(&form));
  // The focus starts on a third control, so finding it on the target can only be the work of the
  // accelerator.
  other->setFocus();
  QTest::keyClick(other, Qt::Key_N, Qt::AltModifier);
  QVERIFY(target->hasFocus());
  l->SetShowAccelChar(false);  // "&" is a plain character then
  other->setFocus();
  QTest::keyClick(other, Qt::Key_N, Qt::AltModifier);
  QVERIFY(other->hasFocus());
}

// The label tells when the mouse comes over it and when it leaves.
void tst_K11Labels::mouseEnterAndLeave()
{
  Tk11Label l;
  QStringList seen;
  // A wrong Sender is recorded with a question mark, so the one comparison at the end checks the
  // order, the number of calls and the sender together.
  l.OnMouseEnter = [&](QObject* Sender) { seen << (Sender == &l ? "enter" : "enter?"); };
  l.OnMouseLeave = [&](QObject* Sender) { seen << (Sender == &l ? "leave" : "leave?"); };
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QCoreApplication::sendEvent(&l, &enter);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&l, &leave);
  QCOMPARE(seen, QStringList({"enter", "leave"}));
}

void tst_K11Labels::ownMouseHandler()
{
  Tk11Label l;
  l.Set_Movable(true);
  int own = 0;
  // The label is also movable here, and one press must still reach the program's own handler
  // exactly once.
  l.OnMouseDown = [&](QMouseEvent*) { ++own; };
  QTest::mousePress(&l, Qt::LeftButton);
  QCOMPARE(own, 1);
}

void tst_K11Labels::gradients_data()
{
  QTest::addColumn<int>("direction");
  // fromAt is where the start colour must lie and toAt where the end colour must. The points
  // belong to the 100 by 100 panel of gradients(), whose last row and column are 99, so a change
  // of size there needs new points here.
  QTest::addColumn<QPoint>("fromAt");
  QTest::addColumn<QPoint>("toAt");
  QTest::newRow("top to bottom") << int(TkTopToBottom) << QPoint(50, 0) << QPoint(50, 99);
  QTest::newRow("bottom to top") << int(TkBottomToTop) << QPoint(50, 99) << QPoint(50, 0);
  QTest::newRow("left to right") << int(TkLeftToRight) << QPoint(0, 50) << QPoint(99, 50);
  QTest::newRow("right to left") << int(TkRightToLeft) << QPoint(99, 50) << QPoint(0, 50);
  QTest::newRow("edges to centre") << int(TkEdgesToCenter) << QPoint(0, 0) << QPoint(50, 50);
  QTest::newRow("centre to edges") << int(TkCenterToEdges) << QPoint(50, 50) << QPoint(0, 0);
  QTest::newRow("top left") << int(TkTopLeft) << QPoint(0, 0) << QPoint(99, 99);
  QTest::newRow("bottom right") << int(TkBottomRight) << QPoint(99, 99) << QPoint(0, 0);
}

void tst_K11Labels::gradients()
{
  QFETCH(int, direction);
  QFETCH(QPoint, fromAt);
  QFETCH(QPoint, toAt);
  Tk11Panel p;
  p.resize(100, 100);
  // Without a bevel and a caption the gradient reaches the outermost pixels, which most rows
  // sample.
  p.SetBevelOuter(Tk11CustomPanel::bvNone);
  p.SetShowCaption(false);
  p.Set_GradFill(true);
  p.Set_ColorFrom(QColor(0, 0, 0));
  p.Set_ColorTo(QColor(255, 255, 255));
  p.Set_Direction(TkGradDir(direction));
  const QImage img = p.grab().toImage();
  // Lightness runs from 0 to 255. The limits of 40 and 200 tell the dark end from the light one
  // without asking for the exact end colours at the sampled points.
  QVERIFY2(img.pixelColor(fromAt).lightness() < 40, qPrintable(img.pixelColor(fromAt).name()));
  QVERIFY2(img.pixelColor(toAt).lightness() > 200, qPrintable(img.pixelColor(toAt).name()));
}

void tst_K11Labels::panelRules()
{
  QWidget form;
  form.setLayoutDirection(Qt::RightToLeft);
  auto* p = new Tk11Panel(&form);
  p->resize(100, 40);
  p->SetBevelOuter(Tk11CustomPanel::bvNone);
  p->SetParentBackground(false);
  p->Set_GradFill(true);
  // Equal end colours make the gradient flat, so all 4000 pixels must match and a gap in the
  // painting would show in the count.
  p->Set_ColorFrom(QColor(10, 120, 30));
  p->Set_ColorTo(QColor(10, 120, 30));
  p->SetShowCaption(false);
  const QImage solid = p->grab().toImage();
  QCOMPARE(CountColor(solid, QColor(10, 120, 30), solid.rect()), 100 * 40);  // one solid colour
  p->SetParentBackground(true);  // ignored while the gradient is on
  QVERIFY(!p->ParentBackground());
  // Hiding the caption keeps its texts.
  p->Set_Caption_a(QStringLiteral("عنوان"));
  QVERIFY(!p->CaptionLabel()->isVisible());
  QCOMPARE(p->_Caption_a(), QStringLiteral("عنوان"));
  p->SetShowCaption(true);
  // A new Arabic font shows at the next repaint.
  QFont big(QStringLiteral("DejaVu Serif"), 20);
  p->Set_Font_a(big);
  // The grabbed picture is thrown away; the call is there for the repaint, at which the caption
  // label takes up the new font.
  p->grab();
  QCOMPARE(p->CaptionLabel()->font().family(), big.family());
  QCOMPARE(p->CaptionLabel()->geometry(), p->ClientRect());
  QCOMPARE(p->CaptionLabel()->GetLabelText(), QStringLiteral("عنوان"));
}

QTEST_MAIN(tst_K11Labels)
#include "tst_K11Labels.moc"
