// Hot keys of the bilingual buttons, the focus step of the speed button, the
// icon button's groups and the bit button's modal result.
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Form_Msg.h"

#include <QDialog>
#include <QMenu>
#include <QtTest>

// A slot ending in _data fills the table for the slot of the same name, which Qt Test then runs
// once per row. Each test builds its own widgets, so no button state passes from one to the next.
class tst_K11Buttons : public QObject
{
  Q_OBJECT
private slots:
  void hotKeys_data();
  void hotKeys();
  void twoButtonsAndFormKeys();
  void modalResultByHotKey();
  void speedButtonFocusStep();
  void iconButtonGroup();
  void iconButtonMarginAndIcons();
  void iconButtonLayout_data();
  void iconButtonLayout();
  void iconButtonTransparentAndDisabled();
  void iconButtonDoubleClick();
  void bitButtonSwapsGlyphSide();
  void popupInsteadOfClick_data();
  void popupInsteadOfClick();
};

void tst_K11Buttons::hotKeys_data()
{
  QTest::addColumn<QString>("kind");
  QTest::addColumn<bool>("enabled");
  QTest::addColumn<bool>("visible");
  QTest::addColumn<bool>("fires");
  // Three states for each of three kinds give nine rows. A disabled button ignores its hot key,
  // but a hidden one still answers it, so a shortcut can exist without a visible button.
  for (const char* kind : {"BitBtn", "SpeedButton", "IconButton"}) {
    QTest::newRow(QByteArray(kind) + " enabled") << kind << true << true << true;
    QTest::newRow(QByteArray(kind) + " disabled") << kind << false << true << false;
    QTest::newRow(QByteArray(kind) + " hidden") << kind << true << false << true;
  }
}

void tst_K11Buttons::hotKeys()
{
  QFETCH(QString, kind);
  QFETCH(bool, enabled);
  QFETCH(bool, visible);
  QFETCH(bool, fires);
  QWidget form;
  auto* edit = new QLineEdit(&form);
  int clicks = 0;
  // OnClick is declared by each button class separately, so every branch makes its own connection;
  // the shared pointer serves the steps that work on any widget.
  QWidget* button = nullptr;
  if (kind == "BitBtn") {
    auto* b = new Tk11BitBtn(&form);
    b->Set_HotKey(QKeySequence(Qt::Key_F2));
    connect(b, &Tk11BitBtn::OnClick, [&] { ++clicks; });
    button = b;
  } else if (kind == "SpeedButton") {
    auto* b = new Tk11SpeedButton(&form);
    b->Set_HotKey(QKeySequence(Qt::Key_F2));
    connect(b, &Tk11SpeedButton::OnClick, [&] { ++clicks; });
    button = b;
  } else {
    auto* b = new Tk11IconButton(&form);
    b->Set_HotKey(QKeySequence(Qt::Key_F2));
    connect(b, &Tk11IconButton::OnClick, [&] { ++clicks; });
    button = b;
  }
  button->setEnabled(enabled);
  form.show();
  button->setVisible(visible);
  edit->setFocus();
  // The key goes to the edit that has the focus, not to the button, so the click counts only if
  // the button picks up keys meant for other widgets of its form.
  QTest::keyClick(edit, Qt::Key_F2);
  QCOMPARE(clicks, fires ? 1 : 0);
  // The key with another shift state is not the hot key.
  QTest::keyClick(edit, Qt::Key_F2, Qt::ShiftModifier);
  QCOMPARE(clicks, fires ? 1 : 0);
}

// Records keys that reach the form itself.
class TKeyForm : public QWidget
{
public:
  QList<int> Keys;

protected:
  // Does not call the base class, so the key stops here. Only the key code is kept, without its
  // modifiers.
  void keyPressEvent(QKeyEvent* E) override { Keys << E->key(); }
};

void tst_K11Buttons::twoButtonsAndFormKeys()
{
  TKeyForm form;
  auto* focus = new Tk11CheckBox(&form);  // ignores F-keys, so they travel to the form
  auto* a = new Tk11BitBtn(&form);
  auto* b = new Tk11SpeedButton(&form);
  auto* off = new Tk11IconButton(&form);
  int ca = 0, cb = 0, coff = 0;
  connect(a, &Tk11BitBtn::OnClick, [&] { ++ca; });
  connect(b, &Tk11SpeedButton::OnClick, [&] { ++cb; });
  connect(off, &Tk11IconButton::OnClick, [&] { ++coff; });
  a->Set_HotKey(QKeySequence(Qt::Key_F3));
  b->Set_HotKey(QKeySequence(Qt::Key_F4));
  off->Set_HotKey(QKeySequence(Qt::Key_F5));
  off->setEnabled(false);
  form.show();
  focus->setFocus();
  QTest::keyClick(focus, Qt::Key_F3);
  QTest::keyClick(focus, Qt::Key_F4);
  QTest::keyClick(focus, Qt::Key_F5);  // disabled: passed on
  QTest::keyClick(focus, Qt::Key_F6);  // nobody's key: reaches the form
  QCOMPARE(ca, 1);
  QCOMPARE(cb, 1);
  QCOMPARE(coff, 0);
  // F3 and F4 are missing because the buttons used them up; a key that is not taken goes on to the
  // form exactly once.
  QCOMPARE(form.Keys, QList<int>({Qt::Key_F5, Qt::Key_F6}));
  // Another form's keys do not reach these buttons.
  QWidget other;
  auto* otherEdit = new QLineEdit(&other);
  other.show();
  otherEdit->setFocus();
  QTest::keyClick(otherEdit, Qt::Key_F3);
  QCOMPARE(ca, 1);
}

void tst_K11Buttons::modalResultByHotKey()
{
  QDialog dlg;
  auto* edit = new QLineEdit(&dlg);
  auto* ok = new Tk11BitBtn(&dlg);
  int clicks = 0;
  connect(ok, &Tk11BitBtn::OnClick, [&] { ++clicks; });
  ok->SetModalResult(mrOk);
  ok->Set_HotKey(QKeySequence(Qt::Key_F10));
  // exec() blocks in its own event loop, so the key press has to be queued beforehand. The hot key
  // is also what closes the dialog: if it failed, exec() would not return.
  QTimer::singleShot(0, &dlg, [&] {
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F10);
  });
  QCOMPARE(dlg.exec(), int(mrOk));
  QCOMPARE(clicks, 0);  // the form's result is set; OnClick does not fire
}

void tst_K11Buttons::speedButtonFocusStep()
{
  QWidget form;
  auto* edit = new Tk11Edit(&form);
  auto* button = new Tk11SpeedButton(&form);
  QStringList order;
  connect(edit, &Tk11Edit::OnExit, [&] { order << "exit"; });
  connect(button, &Tk11SpeedButton::OnClick, [&] { order << "click"; });
  form.show();
  // A widget gets the focus only in the active window, so the focus check below needs this wait.
  QVERIFY(QTest::qWaitForWindowActive(&form));
  edit->setFocus();
  QVERIFY(edit->hasFocus());
  // click() by itself moves no focus in Qt, so the button has to take it from the edit first. The
  // edit's OnExit must come before OnClick, so that a handler finds the edit's exit work done.
  button->click();
  QCOMPARE(order, QStringList({"exit", "click"}));
}

void tst_K11Buttons::iconButtonGroup()
{
  QWidget form;
  auto* a = new Tk11IconButton(&form);
  auto* b = new Tk11IconButton(&form);
  a->SetGroupIndex(1);
  b->SetGroupIndex(1);
  a->click();
  QVERIFY(a->Down());
  b->click();
  QVERIFY(b->Down());
  QVERIFY(!a->Down());
  b->click();  // AllowAllUp off: stays down
  QVERIFY(b->Down());
  // Set on b alone and then read from a. With it on, clicking the button that is down releases it
  // and leaves the group with none down.
  b->SetAllowAllUp(true);
  QVERIFY(a->AllowAllUp());  // the group shares it
  b->click();
  QVERIFY(!b->Down());
  auto* single = new Tk11IconButton(&form);
  single->SetDown(true);  // ungrouped buttons are never down
  QVERIFY(!single->Down());
}

void tst_K11Buttons::iconButtonMarginAndIcons()
{
  Tk11IconButton b;
  b.SetMargin(3);
  // A value below -1 is ignored and the margin stays 3. -1 itself is valid: the layout table below
  // uses it for a centred or evenly spread content.
  b.SetMargin(-2);
  QCOMPARE(b.Margin(), 3);
  QPixmap pm(16, 16);
  pm.fill(Qt::red);
  b.Set_IconEnabled(QIcon(pm));
  QVERIFY(!b.icon().isNull());
  b.setEnabled(false);
  QVERIFY(b.icon().isNull());  // no disabled icon: none drawn
}

// Where a drawn button shows its red icon, and the columns its dark caption
// ink covers.
struct TIconShot {
  // Bounding box of the red and blue pixels. It starts as a null rectangle, so the first pixel
  // found becomes the whole box.
  QRect Icon;
  // The limits start reversed so that the first dark pixel sets all four. InkRight still at -1
  // means no caption ink was found.
  int InkLeft = INT_MAX, InkRight = -1, InkTop = INT_MAX, InkBottom = -1;
};

static TIconShot ShootIconButton(QWidget* B)
{
  const QImage img = B->grab().toImage();
  TIconShot shot;
  // The outer 3 pixels are skipped so that the dark lines of the frame are not taken for ink.
  for (int y = 3; y < img.height() - 3; ++y)
    for (int x = 3; x < img.width() - 3; ++x) {
      const QColor c = img.pixelColor(x, y);
      // The icon colours must be tested before the darkness: qGray gives 87 for pure red and 39
      // for pure blue, both under 90, so the icon would otherwise count as caption ink.
      if (c == QColor(Qt::red) || c == QColor(Qt::blue)) {
        shot.Icon |= QRect(x, y, 1, 1);
      } else if (qGray(c.rgb()) < 90) {
        shot.InkLeft = qMin(shot.InkLeft, x);
        shot.InkRight = qMax(shot.InkRight, x);
        shot.InkTop = qMin(shot.InkTop, y);
        shot.InkBottom = qMax(shot.InkBottom, y);
      }
    }
  return shot;
}

// A 100 x 40 button draws in (2, 2, 96, 36) inside its frame; the icon is
// 16 pixels. Expected places follow the layout's arithmetic; W and H are the
// caption's measured size, L the caption's expected left edge (-1: no caption).
void tst_K11Buttons::iconButtonLayout_data()
{
  QTest::addColumn<int>("layout");
  QTest::addColumn<int>("margin");
  QTest::addColumn<int>("spacing");
  QTest::addColumn<bool>("caption");
  QTest::addColumn<bool>("rtl");
  QTest::addColumn<bool>("down");
  // Expressions in W (caption width) and H (height): x, y of the icon, left of the caption.
  QTest::addColumn<QString>("expect");
  // Centred in the drawing area: 2 + (96 - 16) / 2 = 42 across and 2 + (36 - 16) / 2 = 12 down.
  // The dash means that there is no caption to check.
  QTest::newRow("centred icon") << int(blGlyphLeft) << -1 << 4 << false << false << false << "42 12 -";
  QTest::newRow("left margin") << int(blGlyphLeft) << 5 << 4 << false << false << false << "7 12 -";
  // Measured from the far edge: 2 + 96 - 5 - 16 = 77. The bottom margin works the same way
  // downwards: 2 + 36 - 5 - 16 = 17.
  QTest::newRow("right margin") << int(blGlyphRight) << 5 << 4 << false << false << false << "77 12 -";
  QTest::newRow("top margin") << int(blGlyphTop) << 5 << 4 << false << false << false << "42 7 -";
  QTest::newRow("bottom margin") << int(blGlyphBottom) << 5 << 4 << false << false << false << "42 17 -";
  // Right to left mirrors the two side layouts, so this row expects the place of "right margin"
  // and the next that of "left margin".
  QTest::newRow("left, right to left") << int(blGlyphLeft) << 5 << 4 << false << true << false << "77 12 -";
  QTest::newRow("right, right to left") << int(blGlyphRight) << 5 << 4 << false << true << false << "7 12 -";
  // A button that is down draws its content one pixel further right and lower: 7, 12 becomes 8,
  // 13.
  QTest::newRow("down shifts") << int(blGlyphLeft) << 5 << 4 << false << false << true << "8 13 -";
  QTest::newRow("centred with caption") << int(blGlyphLeft) << -1 << 4 << true << false << false << "centre";
  QTest::newRow("spread evenly") << int(blGlyphLeft) << -1 << -1 << true << false << false << "spread";
  // The caption starts after margin, icon and spacing: 7 + 16 + 10 = 33. In the next row it ends
  // 10 before the icon at 77, so its left edge is 67 less its width.
  QTest::newRow("spacing after icon") << int(blGlyphLeft) << 5 << 10 << true << false << false << "7 12 33";
  QTest::newRow("caption before right icon") << int(blGlyphRight) << 5 << 10 << true << false << false
                                             << "77 12 67-W";
  QTest::newRow("margin, spread spacing") << int(blGlyphLeft) << 5 << -1 << true << false << false << "margin-spread";
  QTest::newRow("caption above bottom icon") << int(blGlyphBottom) << 3 << 2 << true << false << false << "bottom";
}

void tst_K11Buttons::iconButtonLayout()
{
  QFETCH(int, layout);
  QFETCH(int, margin);
  QFETCH(int, spacing);
  QFETCH(bool, caption);
  QFETCH(bool, rtl);
  QFETCH(bool, down);
  QFETCH(QString, expect);
  QWidget form;
  form.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
  auto* b = new Tk11IconButton(&form);
  b->resize(100, 40);
  QPixmap pm(16, 16);
  pm.fill(Qt::red);
  b->Set_IconEnabled(QIcon(pm));
  b->SetLayout(TButtonLayout(layout));
  b->SetMargin(margin);
  b->SetSpacing(spacing);
  const QString text = QStringLiteral("Ab");
  if (caption) {
    // Both languages get the same text, so the measured width holds in either direction.
    b->Set_Caption_e(text);
    b->Set_Caption_a(text);
  }
  if (down) {
    // The group must be set first, because a button without one refuses to go down.
    b->SetGroupIndex(1);
    b->SetDown(true);
  }
  // Caption widths depend on the fonts of the machine, so they are measured here and the rows that
  // need them name a formula instead of a number.
  const QSize t = QFontMetrics(b->font()).size(Qt::TextShowMnemonic, text);
  const int W = t.width(), H = t.height();
  int x = 0, y = 0, textLeft = -1, textTop = -1;
  if (expect == "centre") {
    // Icon, spacing of 4 and caption are centred as one block, with an odd remainder rounded up.
    // For W = 21, 55 pixels are free, (55 + 1) / 2 = 28, so the icon is at 30 and the caption at
    // 50.
    x = 2 + (96 - 16 - 4 - W + 1) / 2;
    y = 12;
    textLeft = x + 16 + 4;
  } else if (expect == "spread") {
    // Margin and spacing are both -1, so the free width is split into three equal gaps. For W = 20
    // that is 60 / 3 = 20: icon at 22, caption at 58.
    const int m = (96 - 16 - W) / 3;
    x = 2 + m;
    y = 12;
    textLeft = x + 16 + m;
  } else if (expect == "margin-spread") {
    x = 7;
    y = 12;
    // The margin is fixed and the caption is centred in what remains after the icon. For W = 20,
    // 55 / 2 gives 27, so the caption starts at 23 + 27 = 50.
    textLeft = x + 16 + (96 - 5 - 16 - W) / 2;
  } else if (expect == "bottom") {
    x = 42;
    // This gives 19. The caption ends 2 pixels above it, so with H = 15 its top is at 2, the upper
    // edge of the drawing area.
    y = 2 + 36 - 3 - 16;
    textTop = y - 2 - H;
  } else {
    // The three parts are the icon's x, its y and the caption's left edge; a dash leaves textLeft
    // at -1, which turns the caption check off.
    const QStringList parts = expect.split(' ');
    x = parts[0].toInt();
    y = parts[1].toInt();
    if (parts[2] == "67-W")
      textLeft = 67 - W;
    else if (parts[2] != "-")
      textLeft = parts[2].toInt();
  }
  const TIconShot shot = ShootIconButton(b);
  QCOMPARE(shot.Icon, QRect(x, y, 16, 16));
  if (!caption) {
    QCOMPARE(shot.InkRight, -1);
    return;
  }
  // The caption is drawn centred in its own rectangle: its ink lies inside.
  QVERIFY(shot.InkRight >= 0);
  if (textLeft >= 0) {
    // Glyphs seldom fill their measured width, so the ink is checked to lie within the expected
    // rectangle and not to match its edges.
    QVERIFY2(shot.InkLeft >= textLeft && shot.InkRight < textLeft + W,
             qPrintable(QString("ink %1..%2, caption %3..%4").arg(shot.InkLeft).arg(shot.InkRight).arg(textLeft).arg(textLeft + W - 1)));
  }
  if (textTop >= 0) {
    QVERIFY2(shot.InkTop >= textTop && shot.InkBottom < textTop + H,
             qPrintable(QString("ink %1..%2, caption %3..%4").arg(shot.InkTop).arg(shot.InkBottom).arg(textTop).arg(textTop + H - 1)));
  }
}

// A flat transparent button shows its parent; opaque, its own colour. A
// disabled one draws its disabled icon.
void tst_K11Buttons::iconButtonTransparentAndDisabled()
{
  QWidget form;
  form.setAutoFillBackground(true);
  QPalette pal = form.palette();
  pal.setColor(QPalette::Window, Qt::green);
  form.setPalette(pal);
  auto* b = new Tk11IconButton(&form);
  b->setGeometry(10, 10, 60, 30);
  b->SetFlat(true);
  form.resize(100, 60);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  // The button starts at (10, 10), so this point of the form is (5, 5) inside it, clear of its
  // edges, and no icon or caption is set yet.
  QCOMPARE(form.grab().toImage().pixelColor(15, 15), QColor(Qt::green));
  b->SetTransparent(false);
  b->SetColor(Qt::yellow);
  QCOMPARE(form.grab().toImage().pixelColor(15, 15), QColor(Qt::yellow));
  QPixmap red(16, 16), blue(16, 16);
  red.fill(Qt::red);
  blue.fill(Qt::blue);
  b->Set_IconEnabled(QIcon(red));
  b->Set_IconDisabled(QIcon(blue));
  b->SetMargin(2);
  // The same pixel is read before and after disabling; with the small margin it falls inside the
  // icon, so its colour tells which of the two is drawn.
  QCOMPARE(b->grab().toImage().pixelColor(10, 10), QColor(Qt::red));
  b->setEnabled(false);
  QCOMPARE(b->grab().toImage().pixelColor(10, 10), QColor(Qt::blue));
}

void tst_K11Buttons::iconButtonDoubleClick()
{
  QWidget form;
  auto* grouped = new Tk11IconButton(&form);
  auto* single = new Tk11IconButton(&form);
  grouped->SetGroupIndex(1);
  int groupedDbl = 0, singleDbl = 0;
  connect(grouped, &Tk11IconButton::OnDblClick, [&] { ++groupedDbl; });
  connect(single, &Tk11IconButton::OnDblClick, [&] { ++singleDbl; });
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QTest::mouseDClick(single, Qt::LeftButton);
  QCOMPARE(singleDbl, 0);  // never down
  // OnDblClick needs a button that is already down, so this click puts it down first. With
  // AllowAllUp off, the presses of the double click leave it down.
  QTest::mouseClick(grouped, Qt::LeftButton);
  QVERIFY(grouped->Down());
  QTest::mouseDClick(grouped, Qt::LeftButton);
  QCOMPARE(groupedDbl, 1);
}

// The bit button's glyph changes sides on every setting of its direction,
// also to the direction it has, and when the program's direction changes
// under a button on screen; not while its form is being built.
void tst_K11Buttons::bitButtonSwapsGlyphSide()
{
  QWidget form;
  form.resize(300, 100);
  auto* b = new Tk11BitBtn(&form);
  b->setGeometry(10, 10, 120, 30);
  b->Set_Caption_e("Camera");
  b->Set_Caption_a("Camera");
  QPixmap pm(16, 16);
  pm.fill(Qt::red);
  b->setIcon(QIcon(pm));
  // "left" or "right": where the glyph is drawn.
  auto side = [&] {
    // Scans the row at half the button's height from the left and judges by the first red pixel:
    // below x = 60 of the 120 is "left". A missing glyph gives "none", which matches no expected
    // value.
    const QImage img = b->grab().toImage();
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, 15) == QColor(Qt::red))
        return QString(x < img.width() / 2 ? "left" : "right");
    return QString("none");
  };
  // Built on a right-to-left form: the reading side, no swap.
  form.setLayoutDirection(Qt::RightToLeft);
  // The layout value is relative to the reading direction: blGlyphLeft is unchanged, yet in
  // right-to-left the glyph is drawn on the right.
  QCOMPARE(b->Layout(), blGlyphLeft);
  QCOMPARE(side(), QString("right"));
  form.setLayoutDirection(Qt::LeftToRight);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QCOMPARE(side(), QString("left"));
  // With own true the direction is set on the button itself; with false it is taken from the form.
  // The expected side is what is seen on screen, which is the layout mirrored when right to left.
  struct Step { const char* what; Qt::LayoutDirection dir; bool own; TButtonLayout layout; const char* expect; };
  // The rows build on each other, so their order matters. Each of the first four flips the layout.
  // The fifth finds the button already right to left and changes nothing. In the last two the
  // layout flips and the drawing is mirrored as well, which cancel out, so the glyph stays on the
  // right.
  const Step steps[] = {
    {"set left-to-right", Qt::LeftToRight, true, blGlyphRight, "right"},
    {"set left-to-right again", Qt::LeftToRight, true, blGlyphLeft, "left"},
    {"set right-to-left", Qt::RightToLeft, true, blGlyphRight, "left"},
    {"set right-to-left again", Qt::RightToLeft, true, blGlyphLeft, "right"},
    // Following its form again: only a real change swaps.
    {"the form turns right-to-left", Qt::RightToLeft, false, blGlyphLeft, "right"},
    {"the form turns left-to-right", Qt::LeftToRight, false, blGlyphRight, "right"},
    {"the form turns right-to-left again", Qt::RightToLeft, false, blGlyphLeft, "right"},
  };
  for (const Step& s : steps) {
    if (s.own) {
      b->SetBiDiMode(s.dir);
    } else {
      // A widget with a direction of its own ignores its parent's. Clearing the attribute lets the
      // form's change reach the button.
      b->setAttribute(Qt::WA_SetLayoutDirection, false);
      form.setLayoutDirection(s.dir);
    }
    QCOMPARE(b->layoutDirection(), s.dir);
    QCOMPARE(b->Layout(), s.layout);
    QVERIFY2(side() == QLatin1String(s.expect), qPrintable(QString("%1: %2").arg(s.what, side())));
  }
}

void tst_K11Buttons::popupInsteadOfClick_data()
{
  QTest::addColumn<bool>("rtl");
  QTest::newRow("left-to-right") << false;
  QTest::newRow("right-to-left") << true;
}

void tst_K11Buttons::popupInsteadOfClick()
{
  QFETCH(bool, rtl);
  QWidget form;
  form.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
  form.resize(400, 200);
  auto* b = new Tk11BitBtn(&form);
  b->setGeometry(150, 20, 100, 30);
  QMenu menu;
  menu.addAction(QStringLiteral("A rather long first entry"));
  b->SetPopupMenu(&menu);
  int clicks = 0;
  connect(b, &Tk11BitBtn::OnClick, [&] { ++clicks; });
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QTest::mouseClick(b, Qt::LeftButton);
  // The menu may open only after further events, so this waits for it. By then the click has been
  // handled, and the count of 0 shows that the menu took its place.
  QTRY_VERIFY(menu.isVisible());
  QCOMPARE(clicks, 0);
  // The menu has no parent to inherit a direction from, so the button has to give it the form's.
  QCOMPARE(menu.layoutDirection(), form.layoutDirection());
  const QRect button(b->mapToGlobal(QPoint(0, 0)), b->size());
  // QRect::bottom() is the last row inside the button: at y 20 and height 30 it is 49, not 50, so
  // the menu overlaps the button by one pixel row. Sideways it lines up with the edge where
  // reading starts.
  QCOMPARE(menu.geometry().top(), button.bottom());
  if (rtl)
    QCOMPARE(menu.geometry().right(), button.right());
  else
    QCOMPARE(menu.geometry().left(), button.left());
  // An open popup holds the mouse and keyboard, so it is closed before the next row runs.
  menu.hide();
}

QTEST_MAIN(tst_K11Buttons)
#include "tst_K11Buttons.moc"
