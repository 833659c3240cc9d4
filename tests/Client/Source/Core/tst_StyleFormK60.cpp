// Form theming of the generation-6 controls: striped grid columns and
// titles, theme colours of the colour button, the check box colour, and
// their replacement by skinned buttons.
#include "Client/Source/Core/StyleForm.h"
#include "Client/Source/Core/ThemeSettings.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_Colors.h"
#include "Library/K60/K60_Ctrls.h"
#include "Library/K60/K60_DBGrid.h"
#include "Library/PackMods/AlphaComponentMineDB.h"
#include "Platform/Base/ProgramPaths.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace K60;

class TestStyleFormK60 : public QObject
{
  Q_OBJECT
private slots:
  void initTestCase() { SetProgramFileName(FTmp.filePath("halvero")); }
  void gridColumnsAreStriped();
  void colourButtonAndCheckBox();
  void colourButtonIsReplaced();
  void userClickButtonKeepsItsHandler_data();
  void userClickButtonKeepsItsHandler();

private:
  QTemporaryDir FTmp;
};

void TestStyleFormK60::gridColumnsAreStriped()
{
  QWidget Form;
  auto* G = new Tk60DBGrid(&Form);
  G->setObjectName("grdK60");
  for (int I = 0; I < 3; ++I) G->Columns()->Add();
  StyleForm(&Form);
  QCOMPARE(G->Color(), TkColor(0xE1EEDD));
  const std::uint32_t Cells[] = {0xE0E8EC, 0xF0F0F0, 0xE0E8EC}, Titles[] = {0xB4DCE6, 0xC8F0FA, 0xB4DCE6};
  for (int I = 0; I < 3; ++I) {
    QCOMPARE(G->Columns()->GetColumn(I)->Color(), TkColor(Cells[I]));
    QCOMPARE(G->Columns()->GetColumn(I)->Title()->Color(), TkColor(Titles[I]));
  }
}

void TestStyleFormK60::colourButtonAndCheckBox()
{
  WriteIniValue("MainTheme", "SetupData.Hovercolor", "255");
  WriteIniValue("MainTheme", "SetupData.buttonColors", "65280");
  QWidget Form;
  auto* B = new Tk60ColorButton(&Form);
  B->setObjectName("btnColour");
  auto* C = new Tk60CheckBox(&Form);
  C->setObjectName("cbOption");
  StyleForm(&Form);
  QCOMPARE(B->HoverColor(), QColor(255, 0, 0));
  QCOMPARE(B->BackColor(), QColor(0, 255, 0));
  QCOMPARE(C->palette().color(QPalette::Window), TkColor(0xE3D6C6));
}

void TestStyleFormK60::colourButtonIsReplaced()
{
  QFile::remove(IniFileName());
  QWidget Form;
  auto* B = new Tk60ColorButton(&Form);
  B->setObjectName("btnApply");
  B->Set_Caption_e("Apply");
  B->setGeometry(5, 6, 70, 24);
  auto* D = new Tk60DBBitBtn(&Form);
  D->setObjectName("btnSave");
  D->Set_DataAction(at_Save);
  StyleForm(&Form, true);
  auto* N = Form.findChild<QAbstractButton*>("btnApply");
  QVERIFY(N && N->inherits("TsSpeedButtonMod"));
  QCOMPARE(N->text(), QString("Apply"));
  QCOMPARE(N->geometry(), QRect(5, 6, 70, 24));
  QVERIFY(B->isHidden());
  QCOMPARE(B->objectName(), QString("btnApply_1"));
  // The generation-6 data button becomes a skinned data-action button.
  auto* S = Form.findChild<TsDBSpeedButtonMod*>("btnSave");
  QVERIFY(S);
  // It carries the same data action under the skinned buttons' names.
  QCOMPARE(S->_DataAction(), atSave);
  QVERIFY(D->isHidden());
  QCOMPARE(D->_DataSource(), nullptr);
}

void TestStyleFormK60::userClickButtonKeepsItsHandler_data()
{
  QTest::addColumn<bool>("glass");
  QTest::newRow("speed button") << false;
  QTest::newRow("push button") << true;
}

// A generation-6 data button whose action is the user's own click runs its
// handler from the skinned button that replaces it, with that button as the
// sender; a data action runs no user handler.
void TestStyleFormK60::userClickButtonKeepsItsHandler()
{
  QFETCH(bool, glass);
  QFile::remove(IniFileName());
  WriteIniValue("MainTheme", "SetupData.UseglassButton", glass ? "True" : "False");
  QWidget Form;
  QList<QObject*> Senders;
  auto* U = new Tk60DBBitBtn(&Form);
  U->setObjectName("btnPrint");
  U->OnUserClick = [&](QObject* Sender) { Senders << Sender; };
  auto* D = new Tk60DBBitBtn(&Form);
  D->setObjectName("btnFirst");
  D->Set_DataAction(at_First);
  D->OnUserClick = [&](QObject* Sender) { Senders << Sender; };
  StyleForm(&Form, true);
  auto* N = Form.findChild<QAbstractButton*>("btnPrint");
  QVERIFY(N && N != U);
  N->setEnabled(true);
  N->click();
  QCOMPARE(Senders, QList<QObject*>{N});
  auto* F = Form.findChild<QAbstractButton*>("btnFirst");
  QVERIFY(F && F != D);
  F->setEnabled(true);
  F->click();
  QCOMPARE(Senders.size(), 1);
}

QTEST_MAIN(TestStyleFormK60)
#include "tst_StyleFormK60.moc"
