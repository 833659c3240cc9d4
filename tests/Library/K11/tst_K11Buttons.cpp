// Hot keys of the bilingual buttons, the focus step of the speed button, the
// icon button's groups and the bit button's modal result.
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Form_Msg.h"

#include <QDialog>
#include <QMenu>
#include <QtTest>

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
  void popupInsteadOfClick_data();
  void popupInsteadOfClick();
};

void tst_K11Buttons::hotKeys_data()
{
  QTest::addColumn<QString>("kind");
  QTest::addColumn<bool>("enabled");
  QTest::addColumn<bool>("visible");
  QTest::addColumn<bool>("fires");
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
  QVERIFY(QTest::qWaitForWindowActive(&form));
  edit->setFocus();
  QVERIFY(edit->hasFocus());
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
  b.SetMargin(-2);
  QCOMPARE(b.Margin(), 3);
  QPixmap pm(16, 16);
  pm.fill(Qt::red);
  b.Set_IconEnabled(QIcon(pm));
  QVERIFY(!b.icon().isNull());
  b.setEnabled(false);
  QVERIFY(b.icon().isNull());  // no disabled icon: none drawn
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
  QTRY_VERIFY(menu.isVisible());
  QCOMPARE(clicks, 0);
  QCOMPARE(menu.layoutDirection(), form.layoutDirection());
  const QRect button(b->mapToGlobal(QPoint(0, 0)), b->size());
  QCOMPARE(menu.geometry().top(), button.bottom());
  if (rtl)
    QCOMPARE(menu.geometry().right(), button.right());
  else
    QCOMPARE(menu.geometry().left(), button.left());
  menu.hide();
}

QTEST_MAIN(tst_K11Buttons)
#include "tst_K11Buttons.moc"
