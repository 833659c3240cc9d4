#pragma once
// Checks every library panel must pass alike: its window border, partial
// repainting without FullRepaint, and auto-sizing to a docked control.
#include "Library/K11/K11_Docking.h"
#include "Library/K11/K11_PanelBase.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QtTest>
#include <memory>

namespace PanelChecks {

// Colours of the two outermost pixel rings of a panel.
inline QPair<QRgb, QRgb> Rings(QWidget* Panel)
{
  const QImage img = Panel->grab().toImage();
  return {img.pixel(0, Panel->height() / 2), img.pixel(1, Panel->height() / 2)};
}

// A single border is a line in the text colour, or with three-dimensional
// controls a sunken edge of two pixels; the client area shrinks by as much.
template <class TPanel>
void Border()
{
  QWidget form;
  auto* p = new TPanel(&form);
  p->SetBevelOuter(TPanel::bvNone);
  p->SetColor(Qt::yellow);
  p->setGeometry(0, 0, 100, 40);
  const QRect plain = p->ClientRect();
  QCOMPARE(Rings(p).first, QColor(Qt::yellow).rgb());
  p->SetCtl3D(false);
  p->SetBorderStyle(bsSingle);
  QCOMPARE(Rings(p).first, p->palette().color(QPalette::WindowText).rgb());
  QCOMPARE(Rings(p).second, QColor(Qt::yellow).rgb());
  QCOMPARE(p->ClientRect(), plain.adjusted(1, 1, -1, -1));
  p->SetCtl3D(true);
  QCOMPARE(Rings(p).first, p->palette().color(QPalette::Dark).rgb());
  QCOMPARE(Rings(p).second, p->palette().color(QPalette::Shadow).rgb());
  QCOMPARE(p->ClientRect(), plain.adjusted(2, 2, -2, -2));
  p->SetBorderStyle(bsNone);
  QCOMPARE(p->ClientRect(), plain);
}

// Records the regions a widget is asked to paint.
class TPaintSpy : public QObject
{
public:
  QRegion Painted;
  bool eventFilter(QObject*, QEvent* E) override
  {
    if (E->type() == QEvent::Paint)
      Painted += static_cast<QPaintEvent*>(E)->region();
    return false;
  }
};

// Widening the panel by 20 pixels: which of the old left part (x 5) and the
// old right edge strip get painted again.
inline QPair<bool, bool> RepaintAfterWidening(QWidget* Panel)
{
  TPaintSpy spy;
  QTest::qWait(20);
  Panel->installEventFilter(&spy);
  const int oldWidth = Panel->width();
  Panel->resize(oldWidth + 20, Panel->height());
  QCoreApplication::processEvents();
  Panel->repaint(QRect()); // flush what the resize asked for
  QTest::qWait(20);
  Panel->removeEventFilter(&spy);
  return {spy.Painted.contains(QPoint(5, 5)), spy.Painted.contains(QPoint(oldWidth - 2, 5))};
}

// Widening a shown panel repaints it whole with FullRepaint, only its old
// right edge strip without; NoCaption takes the panel's caption away first.
template <class TPanel>
void PartialRepaint(void (*NoCaption)(TPanel*))
{
  QWidget form;
  form.resize(300, 100);
  auto* p = new TPanel(&form);
  p->setGeometry(0, 0, 100, 40);
  NoCaption(p);
  p->SetBorderWidth(2);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QCOMPARE(RepaintAfterWidening(p), qMakePair(true, true));
  p->SetFullRepaint(false);
  QCOMPARE(RepaintAfterWidening(p), qMakePair(false, true));
}

// A bottom-aligned panel of no height grows upwards to a docked control's
// height; a left-aligned one of no width takes its width; a panel that has
// an extent, or does not auto-size, keeps its size. The control fills the
// client area. A drop docks as the call does; a panel that is no dock site
// refuses it.
template <class TPanel>
void DockingAutoSize()
{
  QWidget form;
  form.resize(300, 200);
  auto* p = new TPanel(&form);
  p->SetAlign(alBottom);
  p->SetAutoSize(true);
  p->SetDockSite(true);
  p->setGeometry(0, 100, 200, 0);
  auto* c = new QWidget(&form);
  c->resize(80, 30);
  QVERIFY(TkManualDock(c, p));
  QCOMPARE(p->geometry(), QRect(0, 70, 200, 30));
  QCOMPARE(c->parentWidget(), p);
  QCOMPARE(c->geometry(), p->ClientRect());
  QVERIFY(!TkManualDock(c, p)); // already docked here

  auto* left = new TPanel(&form);
  left->SetAlign(alLeft);
  left->SetAutoSize(true);
  left->SetDockSite(true);
  left->setGeometry(0, 0, 0, 60);
  auto* d = new QWidget(&form);
  d->resize(50, 20);
  // Dropped as a drag would.
  std::unique_ptr<QMimeData> data(TkDockMimeData(d));
  QDropEvent drop(QPointF(1, 1), Qt::MoveAction, data.get(), Qt::LeftButton, {});
  // Straight to the panel: outside a real drag Qt's dispatch skips drops.
  static_cast<QObject*>(left)->event(&drop);
  QVERIFY(drop.isAccepted());
  QCOMPARE(left->geometry(), QRect(0, 0, 50, 60));
  QCOMPARE(d->parentWidget(), left);

  auto* fixed = new TPanel(&form);
  fixed->SetAlign(alTop);
  fixed->SetDockSite(true);
  fixed->setGeometry(0, 0, 100, 0);
  auto* e = new QWidget(&form);
  e->resize(40, 40);
  QVERIFY(TkManualDock(e, fixed));
  QCOMPARE(fixed->height(), 0); // no auto-size

  auto* closed = new TPanel(&form);
  auto* f = new QWidget(&form);
  QVERIFY(!TkManualDock(f, closed));
  std::unique_ptr<QMimeData> data2(TkDockMimeData(f));
  QDropEvent refused(QPointF(1, 1), Qt::MoveAction, data2.get(), Qt::LeftButton, {});
  refused.setAccepted(false);
  static_cast<QObject*>(closed)->event(&refused);
  QCOMPARE(f->parentWidget(), &form);
}

} // namespace PanelChecks
