// Glyph look-up by data action and by name fragments.
#include "Client/Source/Core/ButtonGlyphs.h"
#include "Platform/Base/ProgramPaths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Program files are laid out in a temporary folder, because ButtonGlyphPath() follows the program
// file name. initTestCase fills that folder once and the other tests read from it.
class TestButtonGlyphs : public QObject
{
  Q_OBJECT
private slots:
  void initTestCase();
  // Runs after each test and each data row. The layout direction belongs to the whole application,
  // so a right-to-left row of lookup would otherwise carry over into what runs next.
  void cleanup() { QApplication::setLayoutDirection(Qt::LeftToRight); }
  void table();
  void lookup_data();
  void lookup();
  void missingFolder();

private:
  QTemporaryDir FTmp;
};

void TestButtonGlyphs::initTestCase()
{
  // Has to come before the two uses of ButtonGlyphPath() below, which would otherwise give the
  // folder of the real program.
  SetProgramFileName(FTmp.filePath("halvero"));
  // HV_SOURCE_DIR must name the source root. With a wrong folder the list is empty, nothing is
  // copied, and it is table() that fails, not this step.
  const QDir Src(QString::fromLocal8Bit(qgetenv("HV_SOURCE_DIR")) + "/Client/Resources/Graphics/Buttons");
  QDir().mkpath(ButtonGlyphPath());
  for (const QString& F : Src.entryList(QDir::Files)) QVERIFY(QFile::copy(Src.filePath(F), ButtonGlyphPath() + F));
}

void TestButtonGlyphs::table()
{
  const TarrButtonImgs T = BuildButtonImages();
  QCOMPARE(T.size(), 44);
  QCOMPARE(T.first().Name, QString("btnpay"));
  QCOMPARE(T.last().FileName, ButtonGlyphPath() + "DocList.bmp");
  // Every file the table names is delivered with the program.
  for (const auto& R : T) QVERIFY2(QFile::exists(R.FileName), qPrintable(R.FileName));
}

void TestButtonGlyphs::lookup_data()
{
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("action");
  QTest::addColumn<bool>("useAction");
  QTest::addColumn<bool>("rtl");
  QTest::addColumn<QString>("file");
  QTest::newRow("case-blind row before a later exact one") << "btn_Cancel" << 0 << false << false << "cancel2.bmp";
  QTest::newRow("btnDeleteRow") << "btnDeleteRow" << 0 << false << false << "delete.bmp";
  QTest::newRow("btnDel") << "btnDel" << 0 << false << false << "Delete2.bmp";
  QTest::newRow("btnDeletaAllItems") << "btnDeletaAllItems" << 0 << false << false << "deleteAll.bmp";
  QTest::newRow("btnCloseForm") << "btnCloseForm" << 0 << false << false << "Exit.bmp";
  QTest::newRow("containment") << "btnPrintList" << 0 << false << false << "Print.bmp";
  // Action 8 gives left.bmp when the layout runs left to right and Next.bmp when it runs right to
  // left. The name is ignored in both rows, since useAction is true.
  QTest::newRow("prior left-to-right") << "btnWhatever" << 8 << true << false << "left.bmp";
  QTest::newRow("prior right-to-left") << "btnSave" << 8 << true << true << "Next.bmp";
  QTest::newRow("first right-to-left") << "x" << 7 << true << true << "Last.bmp";
  QTest::newRow("action wins over name") << "btnPrint" << 1 << true << false << "save.bmp";
  // An empty file column means no glyph: FindButtonGlyph must return an empty string, not the bare
  // folder path.
  QTest::newRow("kept pictures") << "BTNC_programmingAcroprint" << 0 << false << false << "";
  QTest::newRow("kept even with action") << "btnDelivery_Receipt" << 6 << true << false << "";
  QTest::newRow("no row, action without file") << "btnZoom" << 4 << true << false << "";
  QTest::newRow("no row, action used at the end") << "btnZoom" << 1 << false << false << "save.bmp";
  QTest::newRow("no row, no action") << "btnZoom" << 0 << false << false << "";
}

void TestButtonGlyphs::lookup()
{
  QFETCH(QString, name);
  QFETCH(int, action);
  QFETCH(bool, useAction);
  QFETCH(bool, rtl);
  QFETCH(QString, file);
  QApplication::setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
  QCOMPARE(FindButtonGlyph(name, action, useAction), file.isEmpty() ? QString() : ButtonGlyphPath() + file);
}

void TestButtonGlyphs::missingFolder()
{
  // A second program folder without any button pictures, so a look-up by name has no file to find.
  QTemporaryDir Other;
  SetProgramFileName(Other.filePath("halvero"));
  QCOMPARE(FindButtonGlyph("btnSave", 0, false), QString());
  // The action's path is returned whether the file exists or not.
  QCOMPARE(FindButtonGlyph("btnSave", 1, true), ButtonGlyphPath() + "save.bmp");
  // With useAction false the action is a last resort and its file must exist. The same arguments
  // give save.bmp in lookup, where the folder is filled.
  QCOMPARE(FindButtonGlyph("btnZoom", 1, false), QString());
  // Back to the filled folder, for whatever test runs after this one.
  SetProgramFileName(FTmp.filePath("halvero"));
}

QTEST_MAIN(TestButtonGlyphs)
#include "tst_ButtonGlyphs.moc"
