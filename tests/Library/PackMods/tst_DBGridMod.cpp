// The skinned data grid: language rules of columns and titles, title height
// and merging, widths, cell text fitting, check-box cells, the wheel and
// fitting a column by double-clicking its title border, following the
// record being inserted.
#include "Library/K11/K11_Form_Msg.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Base/Exceptions.h"
#include "Platform/Data/DataSet.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QTest>

namespace {

struct TFixture {
  TDataSet D;
  TDataSource S;
  TsDBGridMod Grid;
  TFixture()
  {
    D.FieldDefs().Add("ID", ftInteger, 0, true);
    D.FieldDefs().Add("Name_e", ftWideString, 30);
    D.FieldDefs().Add("Name_a", ftWideString, 30);
    D.FieldDefs().Add("Active", ftBoolean);
    D.FieldDefs().Add("Notes", ftMemo);
    D.CreateDataSet();
    D.AppendRecord({1, "Sami", QString::fromUtf8("سامي"), true, "x"});
    D.AppendRecord({2, "Basma Abdelrahman Khalil", QString::fromUtf8("بسمة"), false, "y"});
    D.AppendRecord({123456, "Zaid", QString::fromUtf8("زيد"), false, QVariant()});
    D.First();
    S.SetDataSet(&D);
    Grid.resize(500, 200);
    Grid.SetDataSource(&S);
  }
  TacDBColumnmod* Col(const QString& Field, const QString& Caption = QString())
  {
    TacDBColumnmod* C = Grid.Columns().Add();
    C->SetFieldName(Field);
    if (!Caption.isEmpty()) C->Title()->SetCaption(Caption);
    return C;
  }
};

}  // namespace

class TestDBGridMod : public QObject
{
  Q_OBJECT
private slots:
  void cleanup() { QApplication::setLayoutDirection(Qt::LeftToRight); }
  void mergeTitleCells_data();
  void mergeTitleCells();
  void titleHeightFollowsDeepestAssignedCaption();
  void sameCaptionDoesNotRelayout();
  void columnFieldFollowsApplicationLanguage();
  void titleFollowsGridLanguage();
  void widthsAndColumnAccess();
  void cellTextFitting();
  void checkBoxCells();
  void wheelMovesOneRecord();
  void doubleClickBorderFitsColumn();
  void rowColours();
  void cellEventsAndTitleClick();
  void multiSelectBookmarks();
  void followsInsertedRecordAndHiddenFields();
  void freeingTheGridAfterItsFormData();
  void refusedMoveKeepsTheRowInsideTheGrid();
  void leavingCancelsAnUntouchedInsert_data();
  void leavingCancelsAnUntouchedInsert();
  void defaultColumnsFollowTheFields();
  void dateColumnsHoldAWholeDate();
  void ctrlDeleteAsksThenDeletes();
  void escapeCancelsAndTabLeavesOrMoves();
  void refusedCellEditIsToldAndKept();
  void fixedColourFillsTitlesAndIndicator();
  void cutTextEndsInDotsInEitherDirection();
};

void TestDBGridMod::mergeTitleCells_data()
{
  QTest::addColumn<QStringList>("captions");
  QTest::addColumn<int>("levels");
  QTest::addColumn<QStringList>("cells");  // "level:first-last:text[*]", * = reaches the bottom
  QTest::newRow("one level") << QStringList{"A", "B"} << 1 << QStringList{"0:0-0:A*", "0:1-1:B*"};
  QTest::newRow("group of two")
      << QStringList{"Name", "Address|City", "address|Street", "Phone"} << 2
      << QStringList{"0:0-0:Name*", "0:1-2:Address", "0:3-3:Phone*", "1:1-1:City*", "1:2-2:Street*"};
  QTest::newRow("equal but not adjacent")
      << QStringList{"X|a", "Y", "X|b"} << 2 << QStringList{"0:0-0:X", "0:1-1:Y*", "0:2-2:X", "1:0-0:a*", "1:2-2:b*"};
  QTest::newRow("nested levels only merge under the same parent")
      << QStringList{"P|Q|1", "P|Q|2", "R|Q|3"} << 3
      << QStringList{"0:0-1:P", "0:2-2:R", "1:0-1:Q", "1:2-2:Q", "2:0-0:1*", "2:1-1:2*", "2:2-2:3*"};
}

void TestDBGridMod::mergeTitleCells()
{
  QFETCH(QStringList, captions);
  QFETCH(int, levels);
  QFETCH(QStringList, cells);
  int N = 0;
  QStringList Got;
  for (const TsTitleCell& C : MergeTitleCells(captions, QLatin1Char('|'), &N))
    Got << QStringLiteral("%1:%2-%3:%4%5").arg(C.Level).arg(C.First).arg(C.Last).arg(C.Text, C.LastLevel ? "*" : "");
  QCOMPARE(N, levels);
  QCOMPARE(Got, cells);
}

void TestDBGridMod::titleHeightFollowsDeepestAssignedCaption()
{
  TFixture F;
  F.Grid.SetDefaultRowHeight(20);
  F.Col("ID", "Codes|Number");
  F.Col("Name_e", "Person|Name|English");
  QCOMPARE(F.Grid.TitleRowHeight(), 21 * 3 - 1);
  QCOMPARE(F.Grid.horizontalHeader()->height(), 62);
  F.Grid.SetShowTitles(false);
  QCOMPARE(F.Grid.TitleRowHeight(), 20);
  F.Grid.SetShowTitles(true);
  F.D.Close();
  F.Grid.LayoutChanged();
  QCOMPARE(F.Grid.TitleRowHeight(), 20);  // closed data set: one row
  // A default caption (the field's name) never counts, whatever it holds.
  TFixture G;
  G.Grid.SetDefaultRowHeight(20);
  G.D.FieldByName("Name_e")->SetDisplayLabel("A|B|C|D");
  G.Col("Name_e");
  QCOMPARE(G.Grid.TitleRowHeight(), 20);
}

void TestDBGridMod::sameCaptionDoesNotRelayout()
{
  TFixture F;
  TacDBColumnmod* C = F.Col("ID", "Number");
  const int Before = F.Grid.LayoutCount();
  C->Title()->SetCaption("Number");
  QCOMPARE(F.Grid.LayoutCount(), Before);
  C->Title()->SetCaption("No.");
  QCOMPARE(F.Grid.LayoutCount(), Before + 1);
}

void TestDBGridMod::columnFieldFollowsApplicationLanguage()
{
  TFixture F;
  TacDBColumnmod* C = F.Col("ID");
  C->SetFieldName_a("Name_a");  // English program: stored only
  QCOMPARE(C->FieldName(), QString("ID"));
  QCOMPARE(C->FieldName_a(), QString("Name_a"));
  C->SetFieldName_e("Name_e");
  QCOMPARE(C->FieldName(), QString("Name_e"));
  QCOMPARE(F.Grid.model()->index(0, 0).data().toString(), QString("Sami"));

  QApplication::setLayoutDirection(Qt::RightToLeft);
  C->SetFieldName_a("Name_a");
  QCOMPARE(F.Grid.model()->index(0, 0).data().toString(), QString::fromUtf8("سامي"));
  QFont Fa("DejaVu Serif", 15);
  C->SetFont_a(Fa);
  QCOMPARE(C->Font().pointSize(), 15);
  C->SetFont_e(QFont("DejaVu Sans", 7));  // English not in force: stored only
  QCOMPARE(C->Font().pointSize(), 15);
  // A later switch of the grid re-applies nothing.
  F.Grid.setLayoutDirection(Qt::LeftToRight);
  QCOMPARE(C->FieldName(), QString("Name_a"));
  // A name the data set lacks shows nothing, without an error.
  C->SetFieldName_a("NoSuchField");
  QCOMPARE(F.Grid.model()->index(0, 0).data(), QVariant());
  C->SetFieldName_a("");  // a blank name unbinds
  QCOMPARE(C->FieldName(), QString());
}

void TestDBGridMod::titleFollowsGridLanguage()
{
  TFixture F;
  QApplication::setLayoutDirection(Qt::RightToLeft);  // the program's language plays no part
  F.Grid.setLayoutDirection(Qt::LeftToRight);
  TacDBColumnmod* C = F.Col("Name_e");
  QVERIFY(C->Title()->Font_e().bold());
  QVERIFY(!C->Title()->Font_a().bold());
  C->Title()->SetCaption_e("Name");
  C->Title()->SetCaption_a(QString::fromUtf8("الاسم"));
  QCOMPARE(C->Title()->Caption(), QString("Name"));
  F.Grid.setLayoutDirection(Qt::RightToLeft);
  QCOMPARE(C->Title()->Caption(), QString("Name"));  // no switch of its own
  C->Title()->SetCaption_a(QString::fromUtf8("الاسم"));
  QCOMPARE(C->Title()->Caption(), QString::fromUtf8("الاسم"));
  QFont Big("DejaVu Sans", 16);
  C->Title()->SetFont_e(Big);  // grid is right-to-left: stored only
  QVERIFY(C->Title()->Font().pointSize() != 16);
  C->Title()->SetFont_a(Big);
  QCOMPARE(C->Title()->Font().pointSize(), 16);
}

void TestDBGridMod::widthsAndColumnAccess()
{
  TFixture F;
  TacDBColumnmod* C = F.Col("ID");
  C->MinWidth = 20;
  C->SetWidth(5);
  QCOMPARE(C->GetWidth(), 20);
  QCOMPARE(F.Grid.columnWidth(0), 20);
  C->MinWidth = 0;
  C->SetWidth(-1);
  QCOMPARE(C->GetWidth(), 0);
  C->SetVisible(false);
  QCOMPARE(C->GetWidth(), -1);
  QVERIFY(F.Grid.isColumnHidden(0));
  QCOMPARE(F.Grid.GetColumns()->GetColumn(0), C);
  QVERIFY_THROWS_EXCEPTION(Exception, F.Grid.GetColumns()->GetColumn(1));
  QVERIFY_THROWS_EXCEPTION(Exception, F.Grid.GetColumns()->GetColumn(-1));
}

void TestDBGridMod::cellTextFitting()
{
  const QFontMetrics Fm(QFont("DejaVu Sans", 9));
  QCOMPARE(FitCellText("123", true, Fm, 200), QString("123"));
  QCOMPARE(FitCellText("1234567890", true, Fm, 20), QString("##########"));
  QCOMPARE(FitCellText("12345.50", true, Fm, 30).right(3), QString("..."));  // not digits only
  const QString Cut = FitCellText("Basma Abdelrahman Khalil", false, Fm, 60);
  QVERIFY(Cut.endsWith("..."));
  QVERIFY(Fm.horizontalAdvance(Cut) <= 60);
  QCOMPARE(FitCellText("1234567890", false, Fm, 40).right(3), QString("..."));  // text field
}

void TestDBGridMod::checkBoxCells()
{
  TFixture F;
  TacDBColumnmod* Name = F.Col("Name_e");
  Name->SetBoolAsCheckbox(true);  // a text field cannot show a check box
  QVERIFY(!Name->BoolAsCheckbox());
  Name->SetImmediateToggle(true);
  QVERIFY(!Name->ImmediateToggle());
  TacDBColumnmod* Active = F.Col("Active");
  Active->SetBoolAsCheckbox(true);
  QVERIFY(Active->BoolAsCheckbox());
  F.Grid.show();
  QVERIFY(QTest::qWaitForWindowExposed(&F.Grid));
  const QPoint Cell = F.Grid.visualRect(F.Grid.model()->index(0, 1)).center();
  // Browsing, no ImmediateToggle: the first click only puts the record in edit state.
  QTest::mouseClick(F.Grid.viewport(), Qt::LeftButton, {}, Cell);
  QCOMPARE(F.D.State(), dsEdit);
  QCOMPARE(F.D.FieldByName("Active")->AsBoolean(), true);
  QTest::mouseClick(F.Grid.viewport(), Qt::LeftButton, {}, Cell);
  QCOMPARE(F.D.FieldByName("Active")->AsBoolean(), false);
  F.D.Post();
  Active->SetImmediateToggle(true);
  QTest::mouseClick(F.Grid.viewport(), Qt::LeftButton, {}, Cell);
  QCOMPARE(F.D.FieldByName("Active")->AsBoolean(), true);
  F.D.Post();
  F.Grid.SetReadOnly(true);
  QTest::mouseClick(F.Grid.viewport(), Qt::LeftButton, {}, Cell);
  QCOMPARE(F.D.State(), dsBrowse);
  // No in-place editor for check-box and memo cells.
  TacDBColumnmod* Notes = F.Col("Notes");
  QVERIFY(F.Grid.IsMemoColumn(Notes));
  QVERIFY(!(F.Grid.model()->flags(F.Grid.model()->index(0, 1)) & Qt::ItemIsEditable));
  QVERIFY(!(F.Grid.model()->flags(F.Grid.model()->index(0, 2)) & Qt::ItemIsEditable));
  QVERIFY(TsDBGridMod::MemoButtonRect(QRect(0, 0, 22, 18)).isEmpty());  // not 5 px wider than high
  QVERIFY(!TsDBGridMod::MemoButtonRect(QRect(0, 0, 23, 18)).isEmpty());
}

void TestDBGridMod::wheelMovesOneRecord()
{
  TFixture F;
  F.Col("Name_e");
  F.Grid.show();
  QVERIFY(QTest::qWaitForWindowExposed(&F.Grid));
  auto Wheel = [&](int Dy) {
    QWheelEvent E(QPointF(10, 10), F.Grid.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, Dy), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(F.Grid.viewport(), &E);
  };
  QCOMPARE(F.D.RecNo(), 1);
  Wheel(-360);  // a big turn is still one record
  QCOMPARE(F.D.RecNo(), 2);
  QCOMPARE(F.Grid.currentIndex().row(), 1);
  Wheel(120);
  QCOMPARE(F.D.RecNo(), 1);
}

void TestDBGridMod::doubleClickBorderFitsColumn()
{
  TFixture F;
  TacDBColumnmod* C = F.Col("Name_e");
  F.Col("ID");
  C->SetWidth(40);
  F.Grid.show();
  QVERIFY(QTest::qWaitForWindowExposed(&F.Grid));
  const int Widest = QFontMetrics(C->Font()).horizontalAdvance("Basma Abdelrahman Khalil");
  QHeaderView* H = F.Grid.horizontalHeader();
  const QPoint Border(H->sectionViewportPosition(0) + H->sectionSize(0) - 1, H->height() / 2);
  QTest::mouseDClick(H->viewport(), Qt::LeftButton, {}, Border);
  QCOMPARE(C->GetWidth(), Widest + 4);
  QCOMPARE(F.Grid.columnWidth(0), Widest + 4);
}

void TestDBGridMod::rowColours()
{
  TFixture F;
  const QColor Base = F.Grid.palette().color(QPalette::Base);
  QCOMPARE(F.Grid.RowBackground(0), Base);
  QCOMPARE(F.Grid.RowBackground(1), Base);
  // A column's own colour fills its cells while rows are not alternated
  // (row 0 is current, so rows 1 and 2 are looked at).
  TacDBColumnmod* Name = F.Col("Name_e");
  Name->SetColor(QColor(0xc0, 0xf0, 0xc0));
  F.Grid.show();
  QVERIFY(QTest::qWaitForWindowExposed(&F.Grid));
  const auto At = [&](const QImage& Shot, int Row) {
    const QRect Cell = F.Grid.visualRect(F.Grid.model()->index(Row, 0));
    return Shot.pixelColor(F.Grid.viewport()->mapTo(&F.Grid, Cell.bottomRight() - QPoint(3, 3)));
  };
  QImage Shot = F.Grid.grab().toImage();
  QCOMPARE(At(Shot, 1), QColor(0xc0, 0xf0, 0xc0));
  QCOMPARE(At(Shot, 2), QColor(0xc0, 0xf0, 0xc0));
  // Alternate row colours win over the column's.
  F.Grid.RowColorEven = QColor(Qt::white);
  F.Grid.RowColorOdd = QColor(0xee, 0xf4, 0xfb);
  QCOMPARE(F.Grid.RowBackground(0), QColor(Qt::white));
  QCOMPARE(F.Grid.RowBackground(1), QColor(0xee, 0xf4, 0xfb));
  Shot = F.Grid.grab().toImage();
  QCOMPARE(At(Shot, 1), QColor(0xee, 0xf4, 0xfb));
  QCOMPARE(At(Shot, 2), QColor(Qt::white));
}

void TestDBGridMod::cellEventsAndTitleClick()
{
  TFixture F;
  F.Col("Name_e", "Name");
  F.Col("ID", "Number");
  QStringList Fields;
  F.Grid.OnGetCellText = [&](TsDBGridMod*, TField* Fd, QString& Text) {
    Fields << (Fd ? Fd->FieldName() : QString());
    if (Text == "Sami") Text = "SAMI";
  };
  int Params = 0;
  F.Grid.OnGetCellParams = [&](TsDBGridMod*, TField*, QFont&, QColor& Bg, TGridDrawState) {
    ++Params;
    Bg = QColor(Qt::yellow);
  };
  TacDBColumnmod* Clicked = nullptr;
  F.Grid.OnTitleClick = [&](TacDBColumnmod* C) { Clicked = C; };
  F.Grid.show();
  QVERIFY(QTest::qWaitForWindowExposed(&F.Grid));
  const QImage Shot = F.Grid.grab().toImage();
  QVERIFY(Fields.contains("Name_e") && Fields.contains("ID"));
  QVERIFY(Params >= 6);  // every data cell asks
  const QRect Cell = F.Grid.visualRect(F.Grid.model()->index(1, 1));
  const QPoint InCell = F.Grid.viewport()->mapTo(&F.Grid, Cell.topLeft() + QPoint(3, 3));
  QCOMPARE(Shot.pixelColor(InCell), QColor(Qt::yellow));
  QHeaderView* H = F.Grid.horizontalHeader();
  QTest::mouseClick(H->viewport(), Qt::LeftButton, {},
                    QPoint(H->sectionViewportPosition(1) + 10, H->height() / 2));
  QCOMPARE(Clicked, F.Grid.Columns().GetColumn(1));
}

void TestDBGridMod::multiSelectBookmarks()
{
  TFixture F;
  F.Col("Name_e");
  F.Grid.SetMultiSelect(true);
  F.Grid.show();
  QVERIFY(QTest::qWaitForWindowExposed(&F.Grid));
  QCOMPARE(F.Grid.SelectedCount(), 0);
  const auto Cell = [&](int Row) { return F.Grid.visualRect(F.Grid.model()->index(Row, 0)).center(); };
  QTest::mouseClick(F.Grid.viewport(), Qt::LeftButton, {}, Cell(2));
  QTest::mouseClick(F.Grid.viewport(), Qt::LeftButton, Qt::ControlModifier, Cell(0));
  QCOMPARE(F.Grid.SelectedCount(), 2);
  QCOMPARE(F.D.RecNo(), 1);
  const QList<TBookmark> Rows = F.Grid.SelectedRows();
  QCOMPARE(Rows.size(), 2);
  QCOMPARE(F.D.RecNo(), 1);  // the cursor came back
  F.D.GotoBookmark(Rows[1]);
  QCOMPARE(F.D.FieldByName("ID")->AsInteger(), 123456);
  F.D.GotoBookmark(Rows[0]);
  QCOMPARE(F.D.FieldByName("ID")->AsInteger(), 1);
  QCOMPARE(F.Grid.SelectedCount(), 2);  // moving the record kept the selection
}

void TestDBGridMod::followsInsertedRecordAndHiddenFields()
{
  TFixture F;
  F.Col("Name_e");
  // A column names its field whether or not the field is shown by default.
  F.D.FieldByName("ID")->SetVisible(false);
  F.Col("ID");
  QCOMPARE(F.Grid.model()->index(2, 1).data().toString(), QString("123456"));
  F.Grid.show();
  QVERIFY(QTest::qWaitForWindowExposed(&F.Grid));
  F.D.Last();
  QCOMPARE(F.Grid.currentIndex().row(), 2);
  // The record being appended has a row of its own and the grid is on it.
  F.D.Append();
  QCOMPARE(F.Grid.model()->rowCount(), 4);
  QCOMPARE(F.Grid.currentIndex().row(), 3);
  QCOMPARE(F.Grid.IndicatorMark(3), 2);  // the insert mark
  QCOMPARE(F.Grid.IndicatorMark(2), -1);
  F.D.FieldByName("Name_e")->SetAsString("Nour");
  QCOMPARE(F.Grid.model()->index(3, 0).data().toString(), QString("Nour"));
  F.D.Cancel();
  QCOMPARE(F.Grid.model()->rowCount(), 3);
  QCOMPARE(F.Grid.currentIndex().row(), 2);
  // Inserting in front of a record puts the new row there.
  F.D.First();
  F.D.Insert();
  QCOMPARE(F.Grid.model()->rowCount(), 4);
  QCOMPARE(F.Grid.currentIndex().row(), 0);
  QCOMPARE(F.Grid.model()->index(1, 0).data().toString(), QString("Sami"));
  F.D.Cancel();
  QCOMPARE(F.Grid.currentIndex().row(), 0);
  QCOMPARE(F.Grid.model()->index(0, 0).data().toString(), QString("Sami"));
}

void TestDBGridMod::freeingTheGridAfterItsFormData()
{
  // A form frees its children in the order they were made: data sets and
  // their sources before the grid. Freeing the grid must not lay it out
  // again over its own freed members (valgrind shows that read).
  auto* Form = new QWidget;
  auto* D = new TDataSet(Form);
  D->FieldDefs().Add("ID", ftInteger);
  D->CreateDataSet();
  D->AppendRecord({1});
  auto* S = new TDataSource(Form);
  S->SetDataSet(D);
  auto* G = new TsDBGridMod(Form);
  G->SetDataSource(S);
  G->Columns().Add()->SetFieldName("ID");
  G->Columns().Add()->SetFieldName("ID");
  QCOMPARE(G->model()->index(0, 1).data().toString(), QString("1"));
  QPointer<TsDBGridMod> Watch(G);
  delete Form;
  QVERIFY(!Watch);
}

void TestDBGridMod::refusedMoveKeepsTheRowInsideTheGrid()
{
  TFixture F;
  F.Col("Name_e");
  F.Grid.show();
  QVERIFY(QTest::qWaitForWindowExposed(&F.Grid));
  int Refused = 0;
  F.D.BeforePost = [&](TDataSet*) {
    ++Refused;
    throw EAbort();
  };
  F.D.Edit();
  F.D.FieldByName("Name_e")->SetAsString("Samia");
  // The refusal ends inside the grid's own click: the grid stays on the
  // record being edited and nothing reaches the event loop.
  QTest::mouseClick(F.Grid.viewport(), Qt::LeftButton, {}, F.Grid.visualRect(F.Grid.model()->index(2, 0)).center());
  QCOMPARE(Refused, 1);
  QCOMPARE(F.D.State(), dsEdit);
  QCOMPARE(F.D.RecNo(), 1);
  QCOMPARE(F.Grid.currentIndex().row(), 0);
  F.D.BeforePost = nullptr;
  F.D.Cancel();
}

void TestDBGridMod::leavingCancelsAnUntouchedInsert_data()
{
  QTest::addColumn<bool>("CancelOnExit");
  QTest::addColumn<bool>("Typed");
  QTest::addColumn<bool>("Kept");
  QTest::newRow("untouched") << true << false << false;
  QTest::newRow("typed into") << true << true << true;
  QTest::newRow("rule off") << false << false << true;
}

void TestDBGridMod::leavingCancelsAnUntouchedInsert()
{
  QFETCH(bool, CancelOnExit);
  QFETCH(bool, Typed);
  QFETCH(bool, Kept);
  TFixture F;
  F.Col("Name_e");
  QWidget Form;
  auto* L = new QVBoxLayout(&Form);
  F.Grid.setParent(&Form);
  L->addWidget(&F.Grid);
  auto* Other = new QLineEdit(&Form);
  L->addWidget(Other);
  F.Grid.CancelOnExit = CancelOnExit;
  Form.show();
  QApplication::setActiveWindow(&Form);
  QVERIFY(QTest::qWaitForWindowActive(&Form));
  F.Grid.setFocus(Qt::OtherFocusReason);
  QTRY_VERIFY(F.Grid.hasFocus());
  F.D.Append();
  if (Typed) F.D.FieldByName("Name_e")->SetAsString("Nour");
  // The grid's own editor taking the focus is not leaving.
  QTest::keyClick(&F.Grid, Qt::Key_F2);
  QTRY_VERIFY(F.Grid.viewport()->findChild<QLineEdit*>());
  QTRY_VERIFY(!F.Grid.hasFocus());
  QCOMPARE(F.D.State(), dsInsert);
  QTest::keyClick(F.Grid.viewport()->findChild<QLineEdit*>(), Qt::Key_Escape);
  QTRY_VERIFY(F.Grid.hasFocus());
  Other->setFocus(Qt::TabFocusReason);
  QTRY_VERIFY(Other->hasFocus());
  QCOMPARE(F.D.State() == dsInsert, Kept);
  QCOMPARE(F.Grid.model()->rowCount(), Kept ? 4 : 3);
  F.Grid.setParent(nullptr);
}

QTEST_MAIN(TestDBGridMod)
#include "tst_DBGridMod.moc"

void TestDBGridMod::defaultColumnsFollowTheFields()
{
  TFixture F;
  auto Fields = [&F] {
    QStringList L;
    for (int I = 0; I < F.Grid.Columns().Count(); ++I) L << F.Grid.Columns()[I]->FieldName();
    return L;
  };
  QVERIFY(F.Grid.DefaultColumns());
  QCOMPARE(Fields(), (QStringList{"ID", "Name_e", "Name_a", "Active", "Notes"}));
  QCOMPARE(F.Grid.model()->columnCount(), 5);
  // A hidden field drops its column; the others keep the width they were given.
  F.Grid.Columns()[1]->SetWidth(150);
  F.D.FieldByName("Notes")->SetVisible(false);
  QCOMPARE(Fields(), (QStringList{"ID", "Name_e", "Name_a", "Active"}));
  QCOMPARE(F.Grid.Columns()[1]->GetWidth(), 150);
  QCOMPARE(F.Grid.columnWidth(1), 150);
  QCOMPARE(F.Grid.model()->index(0, 1).data().toString(), QStringLiteral("Sami"));
  // A column of the grid's own replaces the default ones for good.
  F.Col("Name_a");
  QVERIFY(!F.Grid.DefaultColumns());
  F.D.FieldByName("Notes")->SetVisible(true);
  QCOMPARE(Fields(), QStringList{"Name_a"});
  // A closed data set has no default columns.
  TFixture G;
  G.D.Close();
  QCOMPARE(G.Grid.Columns().Count(), 0);
}

void TestDBGridMod::dateColumnsHoldAWholeDate()
{
  TDataSet D;
  D.FieldDefs().Add("Born", ftDate);
  D.FieldDefs().Add("Seen", ftDateTime);
  D.CreateDataSet();
  D.AppendRecord({QDate(2026, 12, 18), QDateTime(QDate(2020, 8, 28), QTime(0, 0))});
  TDataSource S;
  S.SetDataSet(&D);
  TsDBGridMod Grid;
  QFont Wide = Grid.font();
  Wide.setPointSize(12);
  Grid.setFont(Wide);
  Grid.SetDataSource(&S);
  for (int I = 0; I < 2; ++I) {
    TacDBColumnmod* C = Grid.Columns()[I];
    C->SetWidth(20);  // as an equal share of a narrow grid would
    const QString Text = Grid.model()->index(0, I).data().toString();
    // The cell draws its text 2 pixels in from each side.
    QCOMPARE(FitCellText(Text, false, QFontMetrics(C->Font()), Grid.columnWidth(I) - 4), Text);
  }
}

void TestDBGridMod::ctrlDeleteAsksThenDeletes()
{
  TFixture F;
  F.Grid.SetRowSelect(true);
  F.Grid.SetMultiSelect(true);
  F.Grid.show();
  QVERIFY(QTest::qWaitForWindowExposed(&F.Grid));
  TMsgRecorder Rec;
  // No: nothing goes.
  Rec.Answers = {false};
  QTest::keyClick(&F.Grid, Qt::Key_Delete, Qt::ControlModifier);
  QCOMPARE(Rec.Count(), 1);
  QCOMPARE(Rec.LastText(), QStringLiteral("Delete record?"));
  QCOMPARE(F.D.RecordCount(), 3);
  // Two selected rows, Yes: both go, the third stays.
  F.Grid.selectionModel()->select(F.Grid.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  F.Grid.selectionModel()->select(F.Grid.model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  Rec.Answers = {true};
  QTest::keyClick(&F.Grid, Qt::Key_Delete, Qt::ControlModifier);
  QCOMPARE(Rec.LastText(), QStringLiteral("Delete all selected records?"));
  QCOMPARE(F.D.RecordCount(), 1);
  QCOMPARE(F.D.FieldByName("ID")->AsInteger(), 2);
  // A read-only grid deletes nothing and asks nothing.
  F.Grid.SetReadOnly(true);
  QTest::keyClick(&F.Grid, Qt::Key_Delete, Qt::ControlModifier);
  QCOMPARE(Rec.Count(), 2);
  QCOMPARE(F.D.RecordCount(), 1);
}

void TestDBGridMod::escapeCancelsAndTabLeavesOrMoves()
{
  QWidget W;
  auto* L = new QVBoxLayout(&W);
  TFixture F;
  L->addWidget(&F.Grid);
  auto* After = new QLineEdit(&W);
  L->addWidget(After);
  W.show();
  QVERIFY(QTest::qWaitForWindowExposed(&W));
  F.Grid.setFocus();
  F.D.Edit();
  F.D.FieldByName("Name_e")->SetAsString("Changed");
  QTest::keyClick(&F.Grid, Qt::Key_Escape);
  QCOMPARE(F.D.State(), dsBrowse);
  QCOMPARE(F.D.FieldByName("Name_e")->AsString(), QStringLiteral("Sami"));
  // With Tabs, Tab goes to the next cell; without, it leaves the grid.
  F.Grid.setCurrentIndex(F.Grid.model()->index(0, 0));
  QTest::keyClick(&F.Grid, Qt::Key_Tab);
  QCOMPARE(F.Grid.currentIndex().column(), 1);
  QVERIFY(F.Grid.hasFocus());
  F.Grid.SetTabs(false);
  QTest::keyClick(&F.Grid, Qt::Key_Tab);
  QTRY_VERIFY(After->hasFocus());
  L->removeWidget(&F.Grid);
  F.Grid.setParent(nullptr);
}

void TestDBGridMod::refusedCellEditIsToldAndKept()
{
  TFixture F;
  F.Col("Name_e");
  F.Grid.show();
  QVERIFY(QTest::qWaitForWindowExposed(&F.Grid));
  TMsgRecorder Rec;
  bool Locked = true;
  F.D.BeforeEdit = [&Locked](TDataSet*) {
    if (Locked) throw Exception("The record is locked by another user");
  };
  const QModelIndex Cell = F.Grid.model()->index(0, 0);
  F.Grid.setCurrentIndex(Cell);
  static_cast<QAbstractItemView&>(F.Grid).edit(Cell);
  auto* Ed = F.Grid.findChild<QLineEdit*>();
  QVERIFY(Ed);
  Ed->selectAll();
  QTest::keyClicks(Ed, "Samira");
  QTest::keyClick(Ed, Qt::Key_Return);
  // Told once, why; the editor is still there with what was typed.
  QTRY_COMPARE(Rec.Count(), 1);
  QTest::qWait(20);
  QCOMPARE(Rec.Count(), 1);
  QCOMPARE(Rec.LastText(), QStringLiteral("The record is locked by another user"));
  QPointer<QLineEdit> Still = F.Grid.findChild<QLineEdit*>();
  QVERIFY(Still && Still->isVisible());
  QCOMPARE(Still->text(), QStringLiteral("Samira"));
  QCOMPARE(F.D.FieldByName("Name_e")->AsString(), QStringLiteral("Sami"));
  // Once the data layer lets it, Enter puts it in.
  Locked = false;
  QTest::keyClick(Still, Qt::Key_Return);
  QTRY_COMPARE(F.D.FieldByName("Name_e")->AsString(), QStringLiteral("Samira"));
  QCOMPARE(Rec.Count(), 1);
  QTRY_VERIFY(!Still);
}

void TestDBGridMod::fixedColourFillsTitlesAndIndicator()
{
  TFixture F;
  F.Grid.FixedColor = QColor(0x12, 0x80, 0x34);
  F.Grid.show();
  QVERIFY(QTest::qWaitForWindowExposed(&F.Grid));
  const QImage Shot = F.Grid.grab().toImage();
  // Row 3 is not current: its indicator cell shows no mark, only its fill.
  QHeaderView* V = F.Grid.verticalHeader();
  const QPoint InIndicator = V->mapTo(&F.Grid, QPoint(V->width() / 2, V->sectionViewportPosition(2) + V->sectionSize(2) / 2));
  QCOMPARE(Shot.pixelColor(InIndicator), F.Grid.FixedColor);
  // Past the last title the title row shows the fixed colour too.
  QHeaderView* H = F.Grid.horizontalHeader();
  const QPoint PastTitles = H->mapTo(&F.Grid, QPoint(H->width() - 2, H->height() / 2));
  QCOMPARE(Shot.pixelColor(PastTitles), F.Grid.FixedColor);
}

void TestDBGridMod::cutTextEndsInDotsInEitherDirection()
{
  // A cut English name shows its start and ends in "..." also in the
  // right-to-left interface: the first ink of the cell (from the left) is the
  // tall "B", not the dots on the base line.
  for (const Qt::LayoutDirection Dir : {Qt::LeftToRight, Qt::RightToLeft}) {
    QApplication::setLayoutDirection(Dir);
    TFixture F;
    TacDBColumnmod* C = F.Col("Name_e");
    C->SetWidth(70);
    F.Grid.setCurrentIndex(F.Grid.model()->index(0, 0));
    F.Grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F.Grid));
    const QRect Cell = F.Grid.visualRect(F.Grid.model()->index(1, 0)).adjusted(2, 1, -2, -2);
    const QImage Shot = F.Grid.viewport()->grab(Cell).toImage();
    const QColor Bg = Shot.pixelColor(Shot.width() / 2, 0);
    int FirstInk = -1, InkTop = Shot.height();
    for (int X = 0; X < Shot.width() && FirstInk < 0; ++X)
      for (int Y = 0; Y < Shot.height(); ++Y)
        if (qGray(Shot.pixel(X, Y)) < qGray(Bg.rgb()) - 80) {
          FirstInk = X;
          break;
        }
    QVERIFY(FirstInk >= 0);
    for (int X = FirstInk; X < FirstInk + 2; ++X)
      for (int Y = 0; Y < Shot.height(); ++Y)
        if (qGray(Shot.pixel(X, Y)) < qGray(Bg.rgb()) - 80) InkTop = qMin(InkTop, Y);
    const int Baseline = (Shot.height() + QFontMetrics(C->Font()).ascent() - QFontMetrics(C->Font()).descent()) / 2;
    QVERIFY2(InkTop < Baseline - 4, qPrintable(QStringLiteral("direction %1: ink starts at height %2, base line %3")
                                                    .arg(int(Dir)).arg(InkTop).arg(Baseline)));
  }
}
