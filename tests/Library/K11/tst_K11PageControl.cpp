// Page control: hidden tabs and the two index spaces, language of the tab
// texts, removing sheets, page order errors and keyboard paging.
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/Exceptions.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTabBar>
#include <QtTest>

class tst_K11PageControl : public QObject
{
  Q_OBJECT
private slots:
  void hiddenMiddleTab();
  void tabTextsFollowLanguage();
  void removingSheets();
  void pageIndexAndHighlight();
  void changingRefusedAndKeys();
  void editRefusingToLeaveKeepsPage_data();
  void editRefusingToLeaveKeepsPage();
  void tabImages();
  void dockingGivesSheets();
  void undockingFreesSheets();

private:
  static Tk11TabSheet* Sheet(Tk11PageControl* Pc, const QString& Ar, const QString& En)
  {
    auto* s = new Tk11TabSheet;
    s->SetPageControl(Pc);
    s->Set_Caption_a(Ar);
    s->Set_Caption_e(En);
    return s;
  }
};

void tst_K11PageControl::hiddenMiddleTab()
{
  Tk11PageControl pc;
  auto* a = Sheet(&pc, "أ", "A");
  auto* b = Sheet(&pc, "ب", "B");
  auto* c = Sheet(&pc, "ج", "C");
  b->SetTabVisible(false);
  QCOMPARE(pc.TabCount(), 2);
  QCOMPARE(pc.ActivePage(), a);
  pc.SetTabIndex(1);
  QCOMPARE(pc.ActivePage(), c);
  QCOMPARE(c->TabIndex(), 1);
  QCOMPARE(b->TabIndex(), -1);
  pc.SetActivePageIndex(1);  // page order: the middle sheet, with no tab selected
  QCOMPARE(pc.ActivePage(), b);
  QCOMPARE(pc.TabIndex(), -1);
  pc.SetActivePageIndex(3);
  QCOMPARE(pc.ActivePage(), nullptr);
  pc.SetActivePageIndex(-1);
  QCOMPARE(pc.ActivePage(), nullptr);
  Tk11PageControl other;
  auto* foreign = Sheet(&other, "د", "D");
  pc.SetActivePage(a);
  pc.SetActivePage(foreign);  // a sheet of another page control is ignored
  QCOMPARE(pc.ActivePage(), a);
}

void tst_K11PageControl::tabTextsFollowLanguage()
{
  QWidget form;
  form.setLayoutDirection(Qt::LeftToRight);
  auto* pc = new Tk11PageControl(&form);
  Sheet(pc, "عام", "General");
  Sheet(pc, "", "Photos");
  QCOMPARE(pc->TabText(0), QStringLiteral("General"));
  form.setLayoutDirection(Qt::RightToLeft);
  QCOMPARE(pc->TabText(0), QStringLiteral("عام"));
  QCOMPARE(pc->TabText(1), QStringLiteral("Photos"));  // blank Arabic keeps the English text
  form.setLayoutDirection(Qt::LeftToRight);
  QCOMPARE(pc->TabText(0), QStringLiteral("General"));
}

void tst_K11PageControl::removingSheets()
{
  Tk11PageControl pc;
  auto* a = Sheet(&pc, "أ", "A");
  auto* b = Sheet(&pc, "ب", "B");
  pc.SetActivePage(a);
  delete a;
  QCOMPARE(pc.ActivePage(), b);
  QCOMPARE(pc.PageCount(), 1);
  QCOMPARE(pc.TabIndex(), 0);
  delete b;
  QCOMPARE(pc.ActivePage(), nullptr);
  QCOMPARE(pc.TabIndex(), -1);
  QCOMPARE(pc.TabCount(), 0);
}

void tst_K11PageControl::pageIndexAndHighlight()
{
  Tk11PageControl pc;
  auto* a = Sheet(&pc, "أ", "A");
  auto* b = Sheet(&pc, "ب", "B");
  b->SetPageIndex(0);
  QCOMPARE(pc.Pages(0), b);
  QCOMPARE(pc.TabText(0), QStringLiteral("B"));
  QVERIFY_THROWS_EXCEPTION(Exception, a->SetPageIndex(2));
  QCOMPARE(a->PageIndex(), 1);  // stays where it was
  Tk11TabSheet loose;
  QVERIFY_THROWS_EXCEPTION(Exception, loose.SetHighlighted(true));
  a->SetHighlighted(true);
  QVERIFY(a->Highlighted());
  // The highlighted sheet's tab is drawn in the highlight colour, the other not.
  const QColor Hl = pc.palette().color(QPalette::Highlight);
  QCOMPARE(pc.TabBar()->tabTextColor(a->TabIndex()), Hl);
  QVERIFY(pc.TabBar()->tabTextColor(b->TabIndex()) != Hl);
  a->SetHighlighted(false);
  QVERIFY(pc.TabBar()->tabTextColor(a->TabIndex()) != Hl);
}

void tst_K11PageControl::changingRefusedAndKeys()
{
  Tk11PageControl pc;
  auto* a = Sheet(&pc, "أ", "A");
  auto* b = Sheet(&pc, "ب", "B");
  auto* c = Sheet(&pc, "ج", "C");
  c->SetTabVisible(false);
  int changes = 0;
  connect(&pc, &Tk11PageControl::OnChange, [&] { ++changes; });
  pc.SelectNextPage(true);
  QCOMPARE(pc.ActivePage(), b);
  pc.SelectNextPage(true);  // the hidden-tab sheet is skipped, wrapping round
  QCOMPARE(pc.ActivePage(), a);
  QCOMPARE(changes, 2);
  bool allow = false;
  pc.OnChanging = [&](QObject*, bool& Allow) { Allow = allow; };
  pc.SelectNextPage(true);
  QCOMPARE(pc.ActivePage(), a);
  allow = true;
  QTest::keyClick(&pc, Qt::Key_Tab, Qt::ControlModifier);
  QCOMPARE(pc.ActivePage(), b);
  QTest::keyClick(&pc, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(pc.ActivePage(), a);
  QVERIFY(a->isVisibleTo(&pc));
  QVERIFY(!b->isVisibleTo(&pc));
}

void tst_K11PageControl::editRefusingToLeaveKeepsPage_data()
{
  QTest::addColumn<bool>("byTab");
  QTest::newRow("tab clicked") << true;
  QTest::newRow("page set") << false;
}

// An edit holding a bad number refuses to lose the focus: the page, its tab
// and the focus stay where they were, and the page control reports no change.
void tst_K11PageControl::editRefusingToLeaveKeepsPage()
{
  QFETCH(bool, byTab);
  TMsgRecorder rec;
  QWidget form;
  auto* pc = new Tk11PageControl(&form);
  pc->setGeometry(0, 0, 300, 200);
  auto* a = Sheet(pc, "أ", "A");
  auto* b = Sheet(pc, "ب", "B");
  auto* number = new Tk11Edit(a);
  number->Set_DataEntry(DeInteger);
  new Tk11Edit(b);
  int changes = 0;
  connect(pc, &Tk11PageControl::OnChange, [&] { ++changes; });
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  number->setFocus();
  QTRY_VERIFY(number->hasFocus());
  number->setText(QStringLiteral("12x"));
  if (byTab)
    pc->TabBar()->setCurrentIndex(b->TabIndex());
  else
    pc->SetActivePage(b);
  QTRY_COMPARE(rec.Count(), 1);
  QCOMPARE(rec.LastText(), QStringLiteral("Incorrect number."));
  QCOMPARE(pc->ActivePage(), a);
  QCOMPARE(pc->TabBar()->currentIndex(), a->TabIndex());
  QVERIFY(a->isVisible());
  QVERIFY(!b->isVisible());
  QVERIFY(number->hasFocus());
  QCOMPARE(changes, 0);
  // Once the number is right the page changes.
  number->setText(QStringLiteral("12"));
  pc->SetActivePage(b);
  QCOMPARE(pc->ActivePage(), b);
  QVERIFY(!a->isVisible());
  QVERIFY(!number->hasFocus());
}

// The picture colours (red, green, blue) drawn inside tab Tab.
static QList<QColor> TabColours(Tk11PageControl* Pc, int Tab)
{
  const QImage shot = Pc->TabBar()->grab().toImage();
  const QRect r = Pc->TabBar()->tabRect(Tab);
  QList<QColor> found;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      if ((c == Qt::red || c == Qt::green || c == Qt::blue) && !found.contains(c))
        found.append(c);
    }
  return found;
}

void tst_K11PageControl::tabImages()
{
  QWidget form;
  form.resize(400, 200);
  auto* pc = new Tk11PageControl(&form);
  pc->resize(400, 200);
  auto* a = Sheet(pc, "أ", "Alpha");
  auto* b = Sheet(pc, "ب", "Beta");
  auto* c = Sheet(pc, "ج", "Gamma");
  a->SetImageIndex(2);
  b->SetImageIndex(0);
  c->SetImageIndex(1);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QVERIFY(TabColours(pc, 0).isEmpty());  // no list: no pictures
  TkImageList images;
  for (Qt::GlobalColor colour : {Qt::red, Qt::green, Qt::blue}) {
    QPixmap p(16, 16);
    p.fill(colour);
    images.Add(p);
  }
  pc->SetImages(&images);
  using L = QList<QColor>;
  QCOMPARE(TabColours(pc, 0), L{QColor(Qt::blue)});
  QCOMPARE(TabColours(pc, 1), L{QColor(Qt::red)});
  QCOMPARE(TabColours(pc, 2), L{QColor(Qt::green)});
  // A hidden tab's sheet is skipped; changing a sheet's index redraws its tab.
  b->SetTabVisible(false);
  c->SetImageIndex(0);
  QCOMPARE(TabColours(pc, 1), L{QColor(Qt::red)});
  // The event decides alone, starting from the tab index.
  QList<int> asked;
  pc->OnGetImageIndex = [&](QObject* Sender, int TabIndex, int& ImageIndex) {
    QCOMPARE(Sender, pc);
    QCOMPARE(ImageIndex, TabIndex);
    asked.append(TabIndex);
    ImageIndex = TabIndex == 0 ? 1 : -1;
  };
  pc->SetImages(&images);
  QCOMPARE(asked, (QList<int>{0, 1}));
  QCOMPARE(TabColours(pc, 0), L{QColor(Qt::green)});
  QVERIFY(TabColours(pc, 1).isEmpty());
}

// A dropped window gets a sheet of its own titled after it, becomes the
// active page and fills it; the tab follows its title and visibility.
void tst_K11PageControl::dockingGivesSheets()
{
  QWidget form;
  form.resize(400, 300);
  auto* pc = new Tk11PageControl(&form);
  pc->resize(400, 300);
  Sheet(pc, "رئيسية", "Main");
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  auto* report = new QWidget;
  report->setWindowTitle("Report\nsecond line");
  report->show();
  QVERIFY(!TkManualDock(report, pc));  // not a dock site yet
  pc->SetDockSite(true);
  QVERIFY(TkManualDock(report, pc));
  QCOMPARE(pc->PageCount(), 2);
  Tk11TabSheet* sheet = pc->Pages(1);
  QCOMPARE(pc->ActivePage(), sheet);
  QCOMPARE(sheet->DockedControl(), report);
  QCOMPARE(report->parentWidget(), sheet);
  QCOMPARE(report->geometry(), sheet->rect());
  QVERIFY(report->isVisible());
  // The docked control goes on filling its sheet as the page control grows.
  const QSize before = sheet->size();
  form.resize(600, 500);
  pc->resize(600, 500);
  QCOMPARE(sheet->size(), before + QSize(200, 200));
  QCOMPARE(report->geometry(), sheet->rect());
  QCOMPARE(pc->TabText(1), QString("Report"));
  report->setWindowTitle("Totals\rmore");
  QCOMPARE(pc->TabText(1), QString("Totals"));
  report->hide();
  QCOMPARE(pc->TabCount(), 1);
  report->show();
  QCOMPARE(pc->TabCount(), 2);
  QVERIFY(!TkManualDock(report, pc));  // already on a sheet

  // A hidden control docks with a hidden tab and does not become active; a
  // drop does what the call does.
  auto* hidden = new QWidget;
  hidden->setWindowTitle("Hidden");
  std::unique_ptr<QMimeData> data(TkDockMimeData(hidden));
  QDropEvent drop(QPointF(5, 5), Qt::MoveAction, data.get(), Qt::LeftButton, {});
  static_cast<QObject*>(pc)->event(&drop);
  QVERIFY(drop.isAccepted());
  QCOMPARE(pc->PageCount(), 3);
  QCOMPARE(pc->TabCount(), 2);
  QCOMPARE(pc->ActivePage(), sheet);
  QCOMPARE(hidden->parentWidget(), pc->Pages(2));

  // Docking a control of a sheet again moves that sheet to the end.
  pc->DockDrop(report, QRect());
  QCOMPARE(pc->Pages(2), sheet);
  QCOMPARE(pc->TabText(1), QString("Totals"));
}

// A control that leaves (floated by a double click on its tab, docked
// elsewhere, or destroyed) takes its sheet along; the next page shows.
void tst_K11PageControl::undockingFreesSheets()
{
  QWidget form;
  form.resize(400, 300);
  auto* pc = new Tk11PageControl(&form);
  pc->resize(400, 300);
  pc->SetDockSite(true);
  auto* other = new Tk11PageControl(&form);
  other->SetDockSite(true);
  Sheet(pc, "رئيسية", "Main");
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  auto* a = new QWidget;
  a->setWindowTitle("A");
  auto* b = new QWidget;
  b->setWindowTitle("B");
  auto* c = new QWidget;
  c->setWindowTitle("C");
  for (QWidget* w : {a, b, c}) {
    w->show();
    QVERIFY(TkManualDock(w, pc));
  }
  QCOMPARE(pc->PageCount(), 4);
  pc->SetActivePage(pc->Pages(1));
  QPointer<Tk11TabSheet> sheetA = pc->Pages(1);
  QTest::mouseDClick(pc->TabBar(), Qt::LeftButton, {}, pc->TabBar()->tabRect(1).center());
  QTRY_VERIFY(!sheetA);
  QVERIFY(a->isWindow());
  QVERIFY(a->isVisible());
  QCOMPARE(pc->PageCount(), 3);
  QCOMPARE(pc->ActivePage()->DockedControl(), b);  // the next page

  QPointer<Tk11TabSheet> sheetB = pc->ActivePage();
  QVERIFY(TkManualDock(b, other));
  QTRY_VERIFY(!sheetB);
  QCOMPARE(other->ActivePage()->DockedControl(), b);
  QCOMPARE(pc->ActivePage()->DockedControl(), c);

  QPointer<Tk11TabSheet> sheetC = pc->ActivePage();
  delete c;
  QTRY_VERIFY(!sheetC);
  QCOMPARE(pc->PageCount(), 1);
  QCOMPARE(pc->ActivePage(), pc->Pages(0));
  delete a;
}

QTEST_MAIN(tst_K11PageControl)
#include "tst_K11PageControl.moc"
