// Keyboard layouts on a private virtual X display that carries an English and
// an Arabic layout: read, switched, seen again after a change made from
// outside the program, and the amount edit that takes English figures in the
// Arabic interface and gives the Arabic layout back on leaving.
#include "Library/K11/K11.h"
#include "Library/K11/K11_Keyboard.h"
#include "Library/K11/K11_dbControls.h"
#include "Platform/Data/ClientDataSet.h"
#include "Support/VirtualDisplay.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTest>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
// Xlib names X events as macros that hide Qt's.
#undef FocusIn
#undef FocusOut

namespace {

TVirtualDisplay* GDisplay = nullptr;

// The active group as the X server sees it, through a connection of our own.
int ServerGroup()
{
  Display* D = XOpenDisplay(GDisplay->Name().toLatin1().constData());
  if (!D) return -1;
  XkbStateRec S;
  const int G = XkbGetState(D, XkbUseCoreKbd, &S) == Success ? S.group : -1;
  XCloseDisplay(D);
  return G;
}

void LockFromOutside(int Group)
{
  Display* D = XOpenDisplay(GDisplay->Name().toLatin1().constData());
  QVERIFY(D);
  XkbLockGroup(D, XkbUseCoreKbd, unsigned(Group));
  XSync(D, False);
  XCloseDisplay(D);
}

}  // namespace

class tst_K11Keyboard : public QObject
{
  Q_OBJECT
private slots:
  void init()
  {
    if (!GDisplay->Missing().isEmpty()) QSKIP(qPrintable(GDisplay->Missing()));
    QVERIFY2(GDisplay->Error().isEmpty(), qPrintable(GDisplay->Error()));
    QVERIFY2(GDisplay->SetLayouts("us,ara"), qPrintable(GDisplay->Error()));
    LockFromOutside(0);
  }
  void readsAndSwitchesTheServersLayouts();
  void followsChangesMadeOutside();
  void amountEditTypesEnglishFigures();
};

void tst_K11Keyboard::readsAndSwitchesTheServersLayouts()
{
  QCOMPARE(KeyboardService(), TKeyboardService::X11);
  QCOMPARE(InstalledKeyboardLayouts(), QStringList({"00000409", "00000401"}));
  QCOMPARE(ActiveKeyboardLayout(), QString("00000409"));
  QVERIFY(SetActiveKeyboardLayout("00000401"));
  QCOMPARE(ServerGroup(), 1);
  QCOMPARE(ActiveKeyboardLayout(), QString("00000401"));
  ActivateNextKeyboardLayout();  // wraps round to the first
  QCOMPARE(ServerGroup(), 0);
  // A layout the keyboard does not carry changes nothing.
  QVERIFY(!SetActiveKeyboardLayout("00000809"));
  QCOMPARE(ServerGroup(), 0);
}

void tst_K11Keyboard::followsChangesMadeOutside()
{
  QCOMPARE(ActiveKeyboardLayout(), QString("00000409"));
  LockFromOutside(1);
  QCOMPARE(ActiveKeyboardLayout(), QString("00000401"));
  // The desktop reconfigures the keyboard: a third layout, other order.
  QVERIFY2(GDisplay->SetLayouts("ara,gb,fr"), qPrintable(GDisplay->Error()));
  QCOMPARE(InstalledKeyboardLayouts(), QStringList({"00000401", "00000809", "xkb:fr"}));
  QVERIFY(SetActiveKeyboardLayout("xkb:fr"));
  QCOMPARE(ServerGroup(), 2);
}

void tst_K11Keyboard::amountEditTypesEnglishFigures()
{
  TClientDataSet Cds;
  Cds.AddField("Amount", ftCurrency);
  Cds.AddField("Name", ftWideString, 30);
  Cds.CreateDataSet();
  Cds.Append();
  TDataSource Src;
  Src.SetDataSet(&Cds);
  QWidget Form;
  auto* Amount = new Tk11dbEdit(&Form);
  Amount->SetDataSource(&Src);
  Amount->SetDataField("Amount");
  auto* Name = new Tk11dbEdit(&Form);
  Name->SetDataSource(&Src);
  Name->SetDataField("Name");
  const auto Focus = [](QWidget* W, QEvent::Type T) {
    QFocusEvent E(T, Qt::TabFocusReason);
    QApplication::sendEvent(W, &E);
  };
  struct TCase {
    Qt::LayoutDirection Direction;
    int After;  // group once the amount is left
  };
  for (const TCase C : {TCase{Qt::RightToLeft, 1}, TCase{Qt::LeftToRight, 0}}) {
    QApplication::setLayoutDirection(C.Direction);
    LockFromOutside(1);
    Focus(Amount, QEvent::FocusIn);
    QCOMPARE(ServerGroup(), 0);
    Focus(Amount, QEvent::FocusOut);
    QCOMPARE(ServerGroup(), C.After);
  }
  // A text field leaves the layout to the user.
  LockFromOutside(1);
  Focus(Name, QEvent::FocusIn);
  Focus(Name, QEvent::FocusOut);
  QCOMPARE(ServerGroup(), 1);
  QApplication::setLayoutDirection(Qt::LeftToRight);
}

int main(int argc, char** argv)
{
  TVirtualDisplay X;
  GDisplay = &X;
  X.UseForQt();
  // GNOME's setting must not take over from the X server here.
  qunsetenv("XDG_CURRENT_DESKTOP");
  QApplication App(argc, argv);
  tst_K11Keyboard T;
  return QTest::qExec(&T, argc, argv);
}

#include "tst_K11Keyboard.moc"
