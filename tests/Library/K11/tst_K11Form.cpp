// The per-form manager: creation rules, saved bounds in the INI file,
// BeforeOpen and the first activation, the language switch with mirroring,
// the unsaved-data guard and freeing on close.
#include "Library/K11/K11.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/DataSource.h"
#include "Platform/Data/LocalProvider.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScrollArea>
#include <QScreen>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A form as the program builds them: controls placed by position, a
// manager named Fx, Loaded() at the end of the constructor.
class TSampleForm : public QWidget
{
public:
  // Does not call Loaded(): each test does so after setting handlers, minimum width or data sets,
  // or leaves it to the first show.
  explicit TSampleForm(TkFormOptions Options, const QString& Name = QStringLiteral("SampleForm"))
  {
    // The object name is the first part of the INI section, as in "SampleForm.Fx", so forms with
    // the same name share saved bounds.
    setObjectName(Name);
    resize(400, 300);
    Fx = new Tk11Form(this);
    Fx->SetOptions(Options);
    Fx->Set_Caption_a(QStringLiteral("نموذج"));
    Fx->Set_Caption_e(QStringLiteral("Sample"));
    Label = new Tk11Label(this);
    Label->setGeometry(10, 20, 100, 21);
    Label->Set_Caption_a(QStringLiteral("الاسم"));
    Label->Set_Caption_e(QStringLiteral("Name"));
    Panel = new Tk11Panel(this);
    Panel->setGeometry(200, 60, 150, 100);
    Inner = new Tk11Edit(Panel);
    Inner->move(5, 10);
    auto* bar = new QMenuBar(this);
    auto* file = bar->addMenu(QStringLiteral("File"));
    Exit = file->addAction(QStringLiteral("Exit"));
    Exit->setObjectName(QStringLiteral("mnuExit"));
    // The manager finds the action by its object name, so this name must equal the one set on Exit
    // above.
    Fx->BiMenuItems().Add(QStringLiteral("mnuExit"), QStringLiteral("خروج"), QStringLiteral("Exit"));
    auto* scroll = new QScrollArea(this);
    scroll->setGeometry(10, 200, 150, 80);
    Scrolled = new QWidget;
    Scrolled->resize(500, 200);
    InScroll = new Tk11Edit(Scrolled);
    InScroll->move(5, 5);
    // setWidget() makes the scroll area the owner of Scrolled, which was created without a parent.
    scroll->setWidget(Scrolled);
  }
  // These pointers only give the tests access; the Qt parent tree under the form owns the objects
  // and deletes them.
  QWidget* Scrolled;
  Tk11Edit* InScroll;
  Tk11Form* Fx;
  Tk11Label* Label;
  Tk11Panel* Panel;
  Tk11Edit* Inner;
  QAction* Exit;
};

// The full screen rectangle, task bars included, because the centring is calculated from it.
QSize ScreenSize()
{
  return QGuiApplication::primaryScreen()->geometry().size();
}

// Another window takes the activation, then the form is shown and activated
// again. False when a window did not become active.
bool SwitchAwayAndBack(QWidget& Form)
{
  // A local window, so it is gone again when the function returns and cannot take the activation
  // later.
  QWidget other;
  other.show();
  if (!QTest::qWaitForWindowActive(&other))
    return false;
  Form.hide();
  Form.show();
  Form.activateWindow();
  return QTest::qWaitForWindowActive(&Form);
}

}  // namespace

// Most tests build a TSampleForm, prepare its manager, call Loaded() and then look at the form or
// the INI file. Bounds are written when a form is destroyed, which is why several tests put a form
// in its own block and read the file after it.
class tst_K11Form : public QObject
{
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  void creationRules();
  void centredWithoutSavedBounds();
  void boundsRoundTrip();
  void closedAtOriginOpensCentred();
  void minimumWidthDefault_data();
  void minimumWidthDefault();
  void layoutMinimumIsNoConstraint();
  void maximizedAndBadValues();
  void secondInstanceOwnSection();
  void mdiChildClosedThroughItsSubWindow();
  void boundsOffEveryScreen_data();
  void boundsOffEveryScreen();
  void beforeOpenOnce();
  void beforeOpenWithoutAutoCenter();
  void beforeOpenCancel();
  void languageSwitch();
  void languageLockedAndSame();
  void openedInArabicApplication();
  void unsavedDataGuard();
  void refreshOnFirstActivation();
  void autoFree();
  void texture();
  void biText();

private:
  QTemporaryDir FDir;
};

// Runs once before the tests and points the program file name into the temporary directory, so
// this must come before a form reads or writes settings.
void tst_K11Form::initTestCase()
{
  QVERIFY(FDir.isValid());
  SetProgramFileName(FDir.filePath(QStringLiteral("halvero")));
}

void tst_K11Form::init()
{
  // The tests share the section "SampleForm.Fx"; bounds left by one test would otherwise place the
  // form of the next.
  QFile::remove(IniFileName());
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

void tst_K11Form::creationRules()
{
  TMsgRecorder rec;
  // A plain QObject has no window to manage, so the constructor shows a message and throws EAbort.
  QObject notAForm;
  QVERIFY_THROWS_EXCEPTION(EAbort, new Tk11Form(&notAForm));
  QCOMPARE(rec.LastText(), QStringLiteral("Fx.Create: Only Allowed for TForm classes."));
  QWidget form;
  new Tk11Form(&form);
  // A different name does not help: the second manager on the same form is refused, and the
  // message begins with the name it was given.
  QVERIFY_THROWS_EXCEPTION(EAbort, new Tk11Form(&form, QStringLiteral("Fx2")));
  QCOMPARE(rec.LastText(), QStringLiteral("Fx2.Create: Only one TkForm class is allowed for each form."));
  QCOMPARE(rec.Count(), 2);
}

void tst_K11Form::centredWithoutSavedBounds()
{
  TSampleForm form(FoSavePosition | FoSaveSize);
  form.Fx->Loaded();
  const QSize s = ScreenSize();
  // Half of the free width lies to the left but only a third of the free height above: on a screen
  // 900 high, (900 - 300) / 3 = 200.
  QCOMPARE(form.pos(), QPoint((s.width() - 400) / 2, (s.height() - 300) / 3));
  QCOMPARE(form.size(), QSize(400, 300));
}

void tst_K11Form::boundsRoundTrip()
{
  {
    TSampleForm form(FoSavePosition | FoSaveSize);
    form.Fx->Loaded();
    // Moved after Loaded(), since Loaded() itself positions the form.
    form.move(100, 120);
    form.resize(350, 250);
  }  // destroyed: bounds saved
  QCOMPARE(ReadIniValue("SampleForm.Fx", "Left").toString(), QStringLiteral("100"));
  QCOMPARE(ReadIniValue("SampleForm.Fx", "Width").toString(), QStringLiteral("350"));
  QCOMPARE(ReadIniValue("SampleForm.Fx", "Maximized").toString(), QStringLiteral("False"));
  {
    TSampleForm again(FoSavePosition | FoSaveSize);
    again.Fx->Loaded();
    QCOMPARE(again.geometry(), QRect(100, 120, 350, 250));
  }
  // Auto-centre wins over a saved position.
  TSampleForm centred(FoAutoCenter | FoSaveSize, QStringLiteral("SampleForm"));
  centred.Fx->Loaded();
  QCOMPARE(centred.size(), QSize(350, 250));
  // The centre is worked out from the restored width of 350, not the designed 400, so the size has
  // to be applied before the position.
  QCOMPARE(centred.x(), (ScreenSize().width() - 350) / 2);
}

// A saved position of 0, 0 counts as no position, so the form is centred as if the file had no
// entry.
void tst_K11Form::closedAtOriginOpensCentred()
{
  WriteIniValue("SampleForm.Fx", "Left", 0);
  WriteIniValue("SampleForm.Fx", "Top", 0);
  TSampleForm form(FoSavePosition);
  form.Fx->Loaded();
  QCOMPARE(form.pos(), QPoint((ScreenSize().width() - 400) / 2, (ScreenSize().height() - 300) / 3));
}

void tst_K11Form::minimumWidthDefault_data()
{
  QTest::addColumn<int>("minWidth");
  QTest::addColumn<int>("width");
  QTest::newRow("minimum 400") << 400 << 400;
  // With no saved width, a minimum set on the form becomes the width, and 0 means that none is
  // set.
  QTest::newRow("minimum 0 keeps designed") << 0 << 400;
  QTest::newRow("minimum 250") << 250 << 250;
}

void tst_K11Form::minimumWidthDefault()
{
  QFETCH(int, minWidth);
  QFETCH(int, width);
  TSampleForm form(FoSaveSize);
  // Set before Loaded(), which picks the default width. setMinimumWidth(250) alone would not
  // shrink a form of 400, so a result of 250 must come from the manager.
  form.setMinimumWidth(minWidth);
  form.Fx->Loaded();
  QCOMPARE(form.width(), width);
}

// A laid-out window's minimum comes from its children, not from the form: with
// no saved size the form keeps its designed size when it is shown.
void tst_K11Form::layoutMinimumIsNoConstraint()
{
  QWidget form;
  form.setObjectName(QStringLiteral("LaidOutForm"));
  auto* lay = new QVBoxLayout(&form);
  auto* wide = new QWidget(&form);
  wide->setMinimumSize(300, 120);
  lay->addWidget(wide);
  form.resize(700, 500);
  auto* fx = new Tk11Form(&form);
  fx->SetOptions(FoSaveSize);
  // Loaded() was not called, so it runs in this first show and meets the minimum of 300 by 120
  // that comes from the layout.
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QCOMPARE(form.size(), QSize(700, 500));
}

void tst_K11Form::maximizedAndBadValues()
{
  WriteIniValue("SampleForm.Fx", "Maximized", "True");
  WriteIniValue("SampleForm.Fx", "Width", "wide");  // not a number: the default holds
  WriteIniValue("SampleForm.Fx", "Left", "12x");
  {
    TSampleForm form(FoSavePosition | FoSaveSize);
    form.Fx->Loaded();
    QVERIFY(form.windowState() & Qt::WindowMaximized);
    QCOMPARE(form.width(), 400);
  }
  // The form was still maximized when it was destroyed, so saving must leave the value at "True".
  QCOMPARE(ReadIniValue("SampleForm.Fx", "Maximized").toString(), QStringLiteral("True"));
}

void tst_K11Form::secondInstanceOwnSection()
{
  TSampleForm first(FoSavePosition | FoSaveSize);
  first.Fx->Loaded();
  TSampleForm second(FoSavePosition | FoSaveSize);
  second.Fx->Loaded();
  QCOMPARE(first.Fx->IniSection(), QStringLiteral("SampleForm.Fx"));
  // While the first form lives, the second gets a number after the form name, so the two do not
  // overwrite each other's bounds. Once the earlier form is gone, the plain name is used again, as
  // boundsRoundTrip() relies on.
  QCOMPARE(second.Fx->IniSection(), QStringLiteral("SampleForm_1.Fx"));
}

// Closing the sub-window destroys the form inside it; the position saved is
// the sub-window's in the MDI area, not the form's offset in its frame.
void tst_K11Form::mdiChildClosedThroughItsSubWindow()
{
  QMdiArea area;
  area.resize(700, 500);
  // QPointer turns null when the form is destroyed, which lets the test see a deletion made by the
  // sub-window.
  QPointer<TSampleForm> form = new TSampleForm(FoSavePosition | FoSaveSize);
  QMdiSubWindow* sub = area.addSubWindow(form);
  // Called after addSubWindow(), so the manager already finds the form inside its frame and can
  // place the frame.
  form->Fx->Loaded();
  area.show();
  QVERIFY(QTest::qWaitForWindowExposed(&area));
  sub->move(150, 90);
  QVERIFY(sub->testAttribute(Qt::WA_DeleteOnClose));
  sub->close();
  // Qt deletes a closed sub-window through the event loop, so the test has to wait for it.
  QTRY_VERIFY(form.isNull());
  QCOMPARE(ReadIniValue("SampleForm.Fx", "Left").toString(), QStringLiteral("150"));
  QCOMPARE(ReadIniValue("SampleForm.Fx", "Top").toString(), QStringLiteral("90"));
  // Opened again, the sub-window comes back there.
  auto* again = new TSampleForm(FoSavePosition | FoSaveSize);
  QMdiSubWindow* sub2 = area.addSubWindow(again);
  again->Fx->Loaded();
  // The saved position is applied to the frame in the MDI area, not to the form within it.
  QCOMPARE(sub2->pos(), QPoint(150, 90));
}

void tst_K11Form::boundsOffEveryScreen_data()
{
  QTest::addColumn<int>("left");
  QTest::addColumn<int>("top");
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("height");
  QTest::newRow("far right and below") << 5000 << 4000 << 400 << 300;
  QTest::newRow("far left") << -3000 << 100 << 400 << 300;
  QTest::newRow("title above the screen") << 100 << -200 << 400 << 300;
  QTest::newRow("larger than the screen") << 10 << 10 << 9000 << 7000;
}

// Bounds saved on a screen that is not there any more bring the window back
// onto a screen, whole, where it can be reached.
void tst_K11Form::boundsOffEveryScreen()
{
  QFETCH(int, left);
  QFETCH(int, top);
  QFETCH(int, width);
  QFETCH(int, height);
  WriteIniValue("SampleForm.Fx", "Left", left);
  WriteIniValue("SampleForm.Fx", "Top", top);
  WriteIniValue("SampleForm.Fx", "Width", width);
  WriteIniValue("SampleForm.Fx", "Height", height);
  for (const TkFormOptions options : {TkFormOptions(FoSavePosition | FoSaveSize), TkFormOptions(FoAutoCenter | FoSaveSize)}) {
    TSampleForm form(options);
    form.Fx->Loaded();
    // The available area leaves out task bars and the like, a stricter demand than the full screen
    // rectangle.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(screen.contains(form.geometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(form.x()).arg(form.y()).arg(form.width()).arg(form.height())));
  }
}

// With FoAutoCenter both BeforeOpen and OnFormActivate belong to the first activation only; hiding
// and showing the form again must not repeat them.
void tst_K11Form::beforeOpenOnce()
{
  TSampleForm form(FoAutoCenter);
  int opens = 0, activations = 0;
  // The sender is the form here, whereas OnLangChange passes the manager.
  form.Fx->BeforeOpen = [&](QObject* Sender, bool&) {
    QCOMPARE(Sender, &form);
    ++opens;
  };
  form.Fx->OnFormActivate = [&] { ++activations; };
  form.Fx->Loaded();
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  QCOMPARE(opens, 1);
  QCOMPARE(activations, 1);
  QVERIFY(!form.Fx->FirstActivationPending());
  QVERIFY(SwitchAwayAndBack(form));
  QCOMPARE(opens, 1);
  QCOMPARE(activations, 1);
}

// Without FoAutoCenter both handlers run at every activation, so the return from the other window
// raises each count to 2.
void tst_K11Form::beforeOpenWithoutAutoCenter()
{
  TSampleForm form(FoSavePosition);
  int opens = 0, activations = 0;
  form.Fx->BeforeOpen = [&](QObject*, bool&) { ++opens; };
  form.Fx->OnFormActivate = [&] { ++activations; };
  form.show();  // Loaded runs at the first show when the form did not call it
  QVERIFY(QTest::qWaitForWindowActive(&form));
  QVERIFY(SwitchAwayAndBack(form));
  QCOMPARE(opens, 2);
  QCOMPARE(activations, 2);
}

void tst_K11Form::beforeOpenCancel()
{
  TSampleForm form(FoAutoCenter);
  form.Fx->BeforeOpen = [&](QObject*, bool& Cancel) {
    // Stands for a handler that sets a wait cursor and then cancels; the manager has to take the
    // cursor away again.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Cancel = true;
  };
  form.Fx->Loaded();
  form.show();
  // overrideCursor() is null only when no override cursor is left, and this must hold as soon as
  // show() returns.
  QVERIFY(QApplication::overrideCursor() == nullptr);
  // Hiding the cancelled form may need a turn of the event loop, hence the wait.
  QTRY_VERIFY(!form.isVisible());
}

void tst_K11Form::languageSwitch()
{
  TSampleForm form(FoAutoCenter);
  form.Fx->Loaded();
  QCOMPARE(form.windowTitle(), QStringLiteral("Sample"));
  int changes = 0;
  form.Fx->OnLangChange = [&](QObject* Sender) {
    QCOMPARE(Sender, form.Fx);
    ++changes;
  };
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  form.Fx->SetLanguage(Qt::RightToLeft);
  QVERIFY(form.isVisible());
  QCOMPARE(form.windowTitle(), QStringLiteral("نموذج"));
  QCOMPARE(form.Exit->text(), QStringLiteral("خروج"));
  QCOMPARE(form.Label->GetLabelText(), QStringLiteral("الاسم"));
  // Absolutely placed children change sides at every level.
  QCOMPARE(form.Label->geometry(), QRect(400 - 10 - 100, 20, 100, 21));
  // The mirrored x is parent width - x - own width: 400 - 200 - 150 = 50.
  QCOMPARE(form.Panel->x(), 400 - 200 - 150);
  // The same rule inside the panel, whose width is 150; the position is relative to the panel, so
  // moving the panel does not count here.
  QCOMPARE(form.Inner->x(), 150 - 5 - form.Inner->width());
  QCOMPARE(changes, 1);
  QCOMPARE(form.Scrolled->x(), 0);            // a scroll area keeps its content where it is
  QCOMPARE(form.InScroll->x(), 500 - 5 - form.InScroll->width());  // whose own children change sides
  // Mirroring twice must give the designed positions back: 400 - 290 - 100 = 10 for the label.
  form.Fx->SetLanguage(Qt::LeftToRight);
  QCOMPARE(form.Label->geometry(), QRect(10, 20, 100, 21));
  QCOMPARE(form.Inner->x(), 5);
  QCOMPARE(form.Exit->text(), QStringLiteral("Exit"));
  QCOMPARE(changes, 2);
}

void tst_K11Form::languageLockedAndSame()
{
  TSampleForm form(FoAutoCenter);
  form.Fx->Loaded();
  form.show();
  form.Fx->SetLanguage(Qt::LeftToRight);  // the value it has: stays visible, unchanged
  QVERIFY(form.isVisible());
  // Setting the language it already has must not mirror the children, or the label would stand at
  // 290.
  QCOMPARE(form.Label->x(), 10);
  form.Fx->SetLangLocked(true);
  // The lock blocks the whole switch: direction, language value and caption stay as they were.
  form.Fx->SetLanguage(Qt::RightToLeft);
  QCOMPARE(form.layoutDirection(), Qt::LeftToRight);
  QCOMPARE(form.Fx->Language(), Qt::LeftToRight);
  QCOMPARE(form.windowTitle(), QStringLiteral("Sample"));
}

void tst_K11Form::openedInArabicApplication()
{
  // Built for left-to-right, opened while the application is Arabic.
  QGuiApplication::setLayoutDirection(Qt::RightToLeft);
  TSampleForm form(FoAutoCenter);
  form.Fx->Loaded();
  QCOMPARE(form.layoutDirection(), Qt::RightToLeft);
  QCOMPARE(form.windowTitle(), QStringLiteral("نموذج"));
  QCOMPARE(form.Label->GetLabelText(), QStringLiteral("الاسم"));
  // The children are mirrored once while the form loads: 400 - 10 - 100 = 290.
  QCOMPARE(form.Label->x(), 290);
  QCOMPARE(form.Exit->text(), QStringLiteral("خروج"));
}

void tst_K11Form::unsavedDataGuard()
{
  TMsgRecorder rec;
  TSampleForm form(FoAutoCenter | FoCheckModified);
  // The data set and the data source are children of the form and have names, because the message
  // begins with the name of one of them.
  auto* cds = new TClientDataSet(&form);
  cds->setObjectName(QStringLiteral("cdsData"));
  cds->AddField(QStringLiteral("Name"), ftWideString, 20);
  cds->CreateDataSet();
  auto* src = new TDataSource(&form);
  src->setObjectName(QStringLiteral("dsData"));
  src->SetDataSet(cds);
  form.Fx->Loaded();
  form.show();
  int ownQuery = 0;
  form.Fx->OnFormCloseQuery = [&](bool&) { ++ownQuery; };
  // Append() puts the data set into insert state, which counts as unsaved even though no field is
  // filled.
  cds->Append();
  QVERIFY(!form.close());
  QVERIFY(form.isVisible());
  QCOMPARE(rec.Count(), 1);
  QVERIFY(rec.LastText().endsWith(QStringLiteral("\r\nPlease save or cancel changes first.")));
  // The guard may come upon the data set or its source first, so either name is accepted.
  QVERIFY(rec.LastText().startsWith(QStringLiteral("cdsData")) || rec.LastText().startsWith(QStringLiteral("dsData")));
  // The form's own query runs only after the guard has let the close through: not at all here,
  // once after Cancel().
  QCOMPARE(ownQuery, 0);
  QCOMPARE(cds->State(), dsInsert);  // data untouched
  cds->Cancel();
  QVERIFY(form.close());
  QCOMPARE(ownQuery, 1);
}

void tst_K11Form::refreshOnFirstActivation()
{
  TSampleForm form(FoAutoCenter | FoRefreshData);
  TLocalProvider provider;
  TClientDataSet seed;
  seed.AddField(QStringLiteral("Name"), ftWideString, 20);
  seed.CreateDataSet();
  seed.AppendRecord({QStringLiteral("Ali")});
  // Merging the change log makes the row original data; otherwise the packet would carry it as a
  // pending insert.
  seed.MergeChangeLog();
  provider.SetTable(QStringLiteral("People"), seed.GetPacket());
  auto open = [&](const QString& Name) {
    auto* cds = new TClientDataSet(&form);
    cds->setObjectName(Name);
    cds->SetRemoteServer(&provider);
    cds->SetProviderName(QStringLiteral("People"));
    cds->Open();
    return cds;
  };
  auto* clean = open(QStringLiteral("cdsClean"));
  auto* changed = open(QStringLiteral("cdsChanged"));
  changed->Edit();
  changed->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Omar"));
  // Post() ends the editing but keeps the change in the log, and a refresh would lose it.
  changed->Post();
  // Taken after both data sets were opened, so only calls made by the form's activation are
  // counted below.
  const int calls = provider.GetRecordsCalls;
  // The source row changes; only the data set without changes fetches it.
  TClientDataSet renamed;
  renamed.AddField(QStringLiteral("Name"), ftWideString, 20);
  renamed.CreateDataSet();
  renamed.AppendRecord({QStringLiteral("Alia")});
  renamed.MergeChangeLog();
  provider.SetTable(QStringLiteral("People"), renamed.GetPacket());
  form.Fx->Loaded();
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  // Exactly one more call: the clean data set fetched again, while the changed one was passed over
  // and keeps "Omar".
  QCOMPARE(provider.GetRecordsCalls, calls + 1);
  QCOMPARE(clean->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Alia"));
  QCOMPARE(changed->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Omar"));
}

void tst_K11Form::autoFree()
{
  QPointer<TSampleForm> form = new TSampleForm(FoAutoCenter | FoAutoFree);
  form->Fx->Loaded();
  form->show();
  form->close();
  // The deletion comes after close() has returned, through the event loop.
  QTRY_VERIFY(form.isNull());
  QPointer<TSampleForm> kept = new TSampleForm(FoAutoCenter);
  kept->Fx->Loaded();
  kept->show();
  kept->close();
  // Gives a deferred deletion the chance to happen, so that the check below means something.
  QTest::qWait(20);
  QVERIFY(!kept.isNull());
  // Without FoAutoFree closing only hides the form, and having no parent it must be deleted here.
  delete kept;
}

void tst_K11Form::texture()
{
  TSampleForm form(FoAutoCenter);
  QPixmap tex(8, 8);
  tex.fill(QColor(10, 200, 30));
  form.Fx->SetTexture(tex);
  form.Fx->SetTile(true);
  form.Fx->Loaded();
  const QImage img = form.grab().toImage();
  // This pixel lies far outside the first 8 by 8 tile and beside all children (the scroll area
  // ends at y = 280), so only a repeated texture can colour it.
  QCOMPARE(img.pixelColor(390, 290), QColor(10, 200, 30));
}

void tst_K11Form::biText()
{
  TSampleForm form(FoAutoCenter);
  form.Fx->BiStrings().Add(5, QStringLiteral("مرحبا"), QStringLiteral("Hello"));
  QCOMPARE(form.Fx->GetBiText(5), QStringLiteral("Hello"));
  // The form itself is not switched; GetBiText() looks at the application's direction at each
  // call, so the same number now gives the Arabic text.
  QGuiApplication::setLayoutDirection(Qt::RightToLeft);
  QCOMPARE(form.Fx->GetBiText(5), QStringLiteral("مرحبا"));
}

QTEST_MAIN(tst_K11Form)
#include "tst_K11Form.moc"
