// Data-action skinned buttons: enabling rules, actions, the hot key, and a
// refused action shown once.
#include "Library/K11/K11_Form_Msg.h"
#include "Library/PackMods/AlphaComponentMineDB.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Data/DataSet.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestDBButtonsMod : public QObject
{
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  // Frees the data set while FS still exists; the old source stays until the next init replaces
  // it.
  void cleanup() { FD.reset(); }
  void enablingFollowsTheDataSet();
  void actionSetsEnablingRule();
  void actionsRunOnTheDataSet();
  void refusedSaveIsShownOnceAndKeepsTheEdit();
  void userClickRunsOnClickOnly();
  void hotKeyRunsTheDataAction();

private:
  QTemporaryDir FTmp;
  std::unique_ptr<TDataSet> FD;
  std::unique_ptr<TDataSource> FS;
};

void TestDBButtonsMod::initTestCase() { SetProgramFileName(FTmp.filePath("halvero")); }

// Every test starts from two fresh records, with the cursor on the first and the data set
// browsing, so one step forward or a jump to the end both give RecNo 2.
void TestDBButtonsMod::init()
{
  FD = std::make_unique<TDataSet>();
  // The last argument makes ID required, which is what lets the refused-save test fail its post.
  FD->FieldDefs().Add("ID", ftInteger, 0, true);
  FD->FieldDefs().Add("Name", ftWideString, 20);
  FD->CreateDataSet();
  FD->AppendRecord({1, "Sami"});
  FD->AppendRecord({2, "Basma"});
  FD->First();
  FS = std::make_unique<TDataSource>();
  FS->SetDataSet(FD.get());
}

void TestDBButtonsMod::enablingFollowsTheDataSet()
{
  QWidget Form;
  auto* Save = new TsDBSpeedButtonMod(&Form);
  auto* Add = new TsDBButtonMod(&Form);
  auto* Del = new TsDBSpeedButtonMod(&Form);
  Save->Set_DataAction(atSave);
  Add->Set_DataAction(atAdd);
  Del->Set_DataAction(atDelete);
  QVERIFY(!Save->isEnabled());  // no data source yet
  // The buttons are of two classes, so the list has to name their common base type; it could not
  // be deduced.
  for (TkDataActionButton* B : std::initializer_list<TkDataActionButton*>{Save, Add, Del}) B->Set_DataSource(FS.get());
  QVERIFY(!Save->isEnabled());
  QVERIFY(Add->isEnabled());
  QVERIFY(Del->isEnabled());
  FD->Edit();
  QVERIFY(Save->isEnabled());
  QVERIFY(!Add->isEnabled());
  QVERIFY(!Del->isEnabled());
  FD->Cancel();
  FD->EmptyDataSet();
  QVERIFY(!Del->isEnabled());  // browsing but empty
  FD->Close();
  QVERIFY(!Add->isEnabled());  // a closed data set disables them all
}

void TestDBButtonsMod::actionSetsEnablingRule()
{
  TsDBSpeedButtonMod B;
  B.Set_DataAction(atSave);
  QCOMPARE(B._EnabledWhen(), tkEditing);
  B.Set_EnabledWhen(tkAllways);
  QCOMPARE(B._EnabledWhen(), tkAllways);
  // The same action again still resets the rule from tkAllways to tkEditing, so setting an
  // unchanged action must not be skipped as a no-op.
  B.Set_DataAction(atSave);
  QCOMPARE(B._EnabledWhen(), tkEditing);
  B.Set_DataAction(atUserOnClick);
  QCOMPARE(B._EnabledWhen(), tkEditing);  // unchanged
  B.Set_DataAction(atDelete);
  QCOMPARE(B._EnabledWhen(), tkBrowsingNotEmpty);
}

void TestDBButtonsMod::actionsRunOnTheDataSet()
{
  QWidget Form;
  auto* Next = new TsDBSpeedButtonMod(&Form);
  Next->Set_DataSource(FS.get());
  Next->Set_DataAction(atNext);
  auto* Add = new TsDBButtonMod(&Form);
  Add->Set_DataSource(FS.get());
  Add->Set_DataAction(atAdd);
  Next->Click();
  QCOMPARE(FD->RecNo(), 2);
  Add->Click();
  QCOMPARE(FD->State(), dsInsert);
}

void TestDBButtonsMod::refusedSaveIsShownOnceAndKeepsTheEdit()
{
  // Has to exist before the click in order to count the message.
  TMsgRecorder Rec;
  QWidget Form;
  auto* Save = new TsDBSpeedButtonMod(&Form);
  Save->Set_DataSource(FS.get());
  Save->Set_DataAction(atSave);
  FD->Append();  // the required ID is missing
  // Click must return normally: the refusal ends inside the button as one message, and the new
  // record stays open for correction.
  Save->Click();
  QCOMPARE(FD->State(), dsInsert);
  QCOMPARE(Rec.Count(), 1);
}

void TestDBButtonsMod::userClickRunsOnClickOnly()
{
  QWidget Form;
  auto* B = new TsDBSpeedButtonMod(&Form);
  B->Set_DataSource(FS.get());
  QSignalSpy Spy(B, &TsSpeedButtonMod::OnClick);
  // No action has been set yet, so the click goes to OnClick.
  B->Click();
  QCOMPARE(Spy.count(), 1);
  B->Set_DataAction(atDelete);
  // Deletes the current record, taking the count from 2 to 1, while the spy stays at 1.
  B->Click();
  QCOMPARE(Spy.count(), 1);  // other actions never call OnClick
  QCOMPARE(FD->RecordCount(), 1);
}

void TestDBButtonsMod::hotKeyRunsTheDataAction()
{
  QWidget Form;
  auto* Edit = new QLineEdit(&Form);
  auto* Last = new TsDBSpeedButtonMod(&Form);
  Last->Set_DataSource(FS.get());
  Last->Set_DataAction(atLast);
  Last->Set_HotKey(QKeySequence("Ctrl+End"));
  // Called after the action and the hot key are set, and before the form is shown.
  Last->Loaded();
  Form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&Form));
  // The key is sent to the line edit, not to the button, so the hot key has to work while another
  // control receives the typing. From record 1 the jump ends on record 2.
  QTest::keyClick(Edit, Qt::Key_End, Qt::ControlModifier);
  QCOMPARE(FD->RecNo(), 2);
}

QTEST_MAIN(TestDBButtonsMod)
#include "tst_DBButtonsMod.moc"
