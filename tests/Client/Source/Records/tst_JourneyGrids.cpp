// The data-entry window's record grid in the real program against a real
// server, in both languages: the skinned grid with its styled titles, laid
// out in the interface's reading order, dates shown whole, widths that stay
// as they were laid out, Ctrl+Del asking before it deletes on the server,
// and the server's values shown whole after the window is opened again.
#include "Client/Source/Core/ClientMainForm.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Records/General_Table_Form.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/DB.h"
#include "Support/FieldList.h"
#include "JourneySteps.h"
#include "Support/Program/ProgramScript.h"
#include "Support/RawClient.h"
#include "Support/ServerFixture.h"
#include "Support/TypeText.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace {


// Drives the data-entry window of a running program through a scripted session and then compares
// what the server has stored with what was typed. The journey slot starts a server, launches the
// program with the "grids" scenario and reads back its result. Journey holds the steps of that
// scenario: make the table, type two people, check the grid, delete one, open the window again,
// then look at two other windows that hold tables. Each step leans on the ones before it, so their
// order matters. Both sides share CrewFields, and the HV_GRID_LANGUAGE variable carries the
// language from the test to People inside the program.
const QString TableName = QStringLiteral("Crew");

// Filled by position in People, so the order of the members matters. Born is both the text typed
// into the date box and the text expected back in the grid cell, so it has to be in the format the
// grid displays.
struct TPerson {
    QString Name, Born, EmpId, Code;
};
// The name typed in the interface's language; dates as the user types them;
// an 18-digit number and the largest whole number a Number field holds.
QList<TPerson> People()
{
    // journey puts the variable into the launched program's environment. Any value other than
    // "ar", and an unset variable as well, gives the English names.
    if (qEnvironmentVariable("HV_GRID_LANGUAGE") == QLatin1String("ar"))
        return {{QStringLiteral("سارة أحمد"), QStringLiteral("18/12/2026"), QStringLiteral("987654321098765432"), QStringLiteral("2147483647")},
                {QStringLiteral("عمر خالد"), QStringLiteral("01/03/1990"), QStringLiteral("123456789012345678"), QStringLiteral("1")}};
    // In 18/12/2026 the 18 cannot be a month, so swapping day and month cannot pass unnoticed. The
    // long numbers lie above 2^53, where a double no longer holds each whole number: near
    // 987654321098765432 doubles are 128 apart, so rounding would change its last digits.
    return {{QStringLiteral("Sara Ahmed"), QStringLiteral("18/12/2026"), QStringLiteral("987654321098765432"), QStringLiteral("2147483647")},
            {QStringLiteral("Omar Khaled"), QStringLiteral("01/03/1990"), QStringLiteral("123456789012345678"), QStringLiteral("1")}};
}

// The fields of the table: enough of them that equal columns would be
// narrower than an 18-digit number; the number and a list in the outer
// column of the entry boxes.
QList<TTestField> CrewFields()
{
    // These names come back as text elsewhere: in the widget names of CheckEntryStart and Journey
    // (EmpID_text, Born_Date), in the column lookups, in the Shown Columns setting and in the
    // server query. Renaming a field here means changing those too.
    return {{QStringLiteral("EmpID"), 11},         {QStringLiteral("FullName"), 0, 100}, {QStringLiteral("Born"), 2},
            {QStringLiteral("Dept"), 8, 50},       {QStringLiteral("Code"), 1},          {QStringLiteral("Photo"), 6, 250, true},
            {QStringLiteral("Phone"), 0, 20},      {QStringLiteral("Email"), 0, 60},     {QStringLiteral("City"), 0, 40}};
}

// Finds a grid column by its field name, so the checks do not depend on where a column stands.
TacDBColumnmod *Column(TsDBGridMod *G, const QString &Field)
{
    for (int I = 0; I < G->Columns().Count(); ++I)
        if (G->Columns()[I]->FieldName().compare(Field, Qt::CaseInsensitive) == 0)
            return G->Columns()[I];
    // Callers use the result without a null check, so they count on Abort ending the run when the
    // column is missing.
    TProgramScript::Abort(QStringLiteral("no grid column ") + Field);
    return nullptr;
}

// What the grid shows of each person, by the name column, "name|born".
QStringList GridRows(TsDBGridMod *G)
{
    // The positions are looked up once and then used as model columns for each row. The text comes
    // from the model, so it is the full value even where the cell is too narrow; CheckGrid tests
    // the drawn form separately. A row reads like "Sara Ahmed|18/12/2026".
    const int Name = Column(G, QStringLiteral("FullName"))->Index(), Born = Column(G, QStringLiteral("Born"))->Index();
    QStringList Rows;
    for (int R = 0; R < G->model()->rowCount(); ++R)
        Rows << G->model()->index(R, Name).data().toString() + u'|' + G->model()->index(R, Born).data().toString();
    return Rows;
}

// The grid as the user sees it: the skinned grid, styled, in the reading
// order of the interface, every date and every name whole in its cell.
void CheckGrid(TGeneralTableForm *F, const QString &When)
{
    // A failed cast gives null, and the code below uses G throughout, so this aborts. The later
    // checks call Fail instead, so that one run can report several faults.
    auto *G = qobject_cast<TsDBGridMod *>(F->dbgrd1);
    if (!G || !qobject_cast<TsDBGridMod *>(F->G1))
        TProgramScript::Abort(When + QStringLiteral(": the grids are not skinned grids"));
    const bool Rtl = AppIsRightToLeft();
    if ((G->layoutDirection() == Qt::RightToLeft) != Rtl)
        TProgramScript::Fail(When + QStringLiteral(": the grid reads the other way"));
    // The first column and the row marker lie at the reading start.
    const int FirstX = G->columnViewportPosition(0), SecondX = G->columnViewportPosition(1);
    // The vertical header and the viewport are both children of the grid, so their geometries
    // share one coordinate system and their centres can be compared directly.
    const bool MarkerRight = G->verticalHeader()->geometry().center().x() > G->viewport()->geometry().center().x();
    // Left to right, a first column at 0 and a second at 120 make FirstX > SecondX false, which
    // equals Rtl. Right to left, the first column must have the larger x and the marker must be on
    // the right.
    if ((FirstX > SecondX) != Rtl || MarkerRight != Rtl)
        TProgramScript::Fail(QStringLiteral("%1: first column at %2, second at %3, marker at the %4").arg(When).arg(FirstX).arg(SecondX).arg(MarkerRight ? "right" : "left"));
    for (int I = 0; I < G->Columns().Count(); ++I) {
        TacDBColumnmod *C = G->Columns()[I];
        if (C->Color() != QColor(0xF0, 0xF0, 0xF0) || C->Title()->Color() != QColor(0xF0, 0xF0, 0xF0) ||
            C->Title()->FontColor() != QColor(0, 0, 0xFA))
            TProgramScript::Fail(QStringLiteral("%1: column %2 is not styled").arg(When, C->FieldName()));
    }
    // As the grid draws them: a number that does not fit shows "#" for
    // its digits.
    for (const QString &Field : {QStringLiteral("Born"), QStringLiteral("FullName"), QStringLiteral("EmpID"), QStringLiteral("Code")}) {
        TacDBColumnmod *C = Column(G, Field);
        // A column without a field counts as text, which also avoids reading the type through a
        // null pointer.
        const bool Number = C->Field() && IsNumericType(C->Field()->DataType());
        for (int R = 0; R < G->model()->rowCount(); ++R) {
            const QString Text = G->model()->index(R, C->Index()).data().toString();
            // The fit is tested against 4 pixels less than the column, so a column of 100 pixels
            // offers 96. Any difference between the result and the full text means that the user
            // would not see the whole value.
            const QString Drawn = FitCellText(Text, Number, QFontMetrics(C->Font()), G->columnWidth(C->Index()) - 4);
            if (Drawn != Text)
                TProgramScript::Fail(QStringLiteral("%1: %2 \"%3\" is drawn as \"%4\" in %5 pixels")
                                         .arg(When, Field, Text, Drawn).arg(G->columnWidth(C->Index())));
        }
    }
    for (const QString &Fault : ClipFaults(F))
        TProgramScript::Fail(When + QStringLiteral(": ") + Fault);
}

// A table the window fills itself, styled as the skinned grid, its titles in
// the interface's language and reading order.
void CheckTable(QTableWidget *T)
{
    const QString Name = T->objectName();
    // The cast tests the type alone. The style checks below work through QTableWidget and still
    // run when it fails, so a plain table can report its other faults too.
    if (!qobject_cast<TsGridTableMod *>(T))
        TProgramScript::Fail(Name + QStringLiteral(" is a plain table"));
    QHeaderView *H = T->horizontalHeader();
    // Cells take their background from Base, while the titles are read from the header's own
    // palette as Button and ButtonText. The three colours are the ones CheckGrid asks of each grid
    // column.
    if (T->palette().color(QPalette::Base) != QColor(0xF0, 0xF0, 0xF0) || H->palette().color(QPalette::Button) != QColor(0xF0, 0xF0, 0xF0) ||
        H->palette().color(QPalette::ButtonText) != QColor(0, 0, 0xFA))
        TProgramScript::Fail(QStringLiteral("%1 is not styled as the skinned grid: cells %2, titles %3 in %4")
                                 .arg(Name, T->palette().color(QPalette::Base).name(), H->palette().color(QPalette::Button).name(),
                                      H->palette().color(QPalette::ButtonText).name()));
    if ((T->layoutDirection() == Qt::RightToLeft) != AppIsRightToLeft())
        TProgramScript::Fail(Name + QStringLiteral(" reads the other way"));
    // The first column's title stands for the whole header. One Arabic letter in it is enough to
    // count as Arabic, and an empty title is passed over because it shows no language.
    const QString Title = T->model()->headerData(0, Qt::Horizontal).toString();
    bool Arabic = false;
    for (const QChar C : Title)
        Arabic = Arabic || C.script() == QChar::Script_Arabic;
    if (!Title.isEmpty() && Arabic != AppIsRightToLeft())
        TProgramScript::Fail(QStringLiteral("%1 title \"%2\" is not in the interface's language").arg(Name, Title));
}

// The entry boxes as the window opens: the scroll box at its reading start
// (the right in Arabic), every box there whole in view, and the number box
// showing all its digits.
void CheckEntryStart(TGeneralTableForm *F, const QString &When)
{
    QWidget *View = F->ScrollBox1->viewport();
    const bool Rtl = AppIsRightToLeft();
    QRect Boxes;
    // Unites the rectangles of the visible direct children, leaving out the widgets listed in
    // Nodes. Boxes starts as a null rectangle, which adds nothing to the union.
    for (QWidget *W : F->ScrollArea->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (W->isVisible() && !F->Nodes.contains(W))
            Boxes |= W->geometry();
    // The start of the boxes is in view, at the reading side.
    const QRect InView(F->ScrollArea->mapTo(View, Boxes.topLeft()), Boxes.size());
    // The distance is measured from the reading side. QRect::right() is left + width - 1, hence
    // the extra 1: in a view 600 wide, boxes ending at x 589 give 600 - 1 - 589 = 10.
    const int Start = Rtl ? View->width() - 1 - InView.right() : InView.left();
    // A negative start means the boxes begin outside the view, as when it is scrolled past them. A
    // gap of up to 40 pixels is accepted.
    if (Start < 0 || Start > 40)
        TProgramScript::Fail(QStringLiteral("%1: the entry boxes begin %2 pixels from the reading side of their view (%3 wide)")
                                 .arg(When).arg(Start).arg(View->width()));
    // Each widget's rectangle is moved into the viewport's coordinates, since the widgets may sit
    // at a different depth from the view. The whole rectangle must lie inside, so a box cut by one
    // pixel fails.
    for (const char *Name : {"EmpID_text", "EmpID_lbl", "DeptP_lbl", "Phone_Memo", "Born_Date", "Born_lbl2", "City_Memo", "Photo_Lbl1"}) {
        QWidget *W = Child<QWidget>(F, QLatin1String(Name));
        const QRect R(W->mapTo(View, QPoint(0, 0)), W->size());
        if (!View->rect().contains(R))
            TProgramScript::Fail(QStringLiteral("%1: %2 (%3,%4 %5x%6) is not whole in the view (%7x%8)")
                                     .arg(When, QLatin1String(Name)).arg(R.x()).arg(R.y()).arg(R.width()).arg(R.height())
                                     .arg(View->width()).arg(View->height()));
    }
    auto *Combo = Child<QComboBox>(F, QStringLiteral("Dept_FixedList"));
    const QRect C(Combo->mapTo(View, QPoint(0, 0)), Combo->size());
    if (!View->rect().contains(C))
        TProgramScript::Fail(When + QStringLiteral(": the Dept list box and its arrow are not whole in view"));
    auto *Id = Child<QLineEdit>(F, QStringLiteral("EmpID_text"));
    // The room for text is the width less both frames and 4 pixels more: a box 160 wide with a
    // frame of 2 leaves 160 - 4 - 4 = 152. An empty box needs no width and so says nothing about
    // the digits.
    const int Room = Id->width() - 2 * Id->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) - 4;
    if (Id->fontMetrics().horizontalAdvance(Id->text()) > Room)
        TProgramScript::Fail(QStringLiteral("%1: the ID box shows part of \"%2\"").arg(When, Id->text()));
}

// Lists the widths in column order, so that two snapshots can be compared as a whole and printed
// side by side when they differ.
QList<int> Widths(TsDBGridMod *G)
{
    QList<int> W;
    for (int I = 0; I < G->Columns().Count(); ++I)
        W << G->columnWidth(I);
    return W;
}


// The actions fetch the form afresh through EntryForm instead of keeping a pointer, because the
// entry window is closed and opened again halfway through.
void Journey(TProgramScript &S)
{
    S.LogInAdmin();
    S.ThenFinish(QStringLiteral("make the table"), [] { return true; }, [] {
        // The buffer gets its data before it is opened, because QBuffer refuses setData while it
        // is open. Reading then starts at the first byte.
        auto *Schema = new QBuffer;
        Schema->setData(FieldListPacket(CrewFields()));
        Schema->open(QIODevice::ReadOnly);
        // The steps that follow open and fill this table, so a failure here aborts the run.
        if (!MethodAdminClient->CreateTableSchema(TableName, Schema, nullptr, 0))
            TProgramScript::Abort(QStringLiteral("no table: ") + MethodAdminClient->ErrorMessage());
    });
    OpenEntry(S, TableName);
    S.ThenFinish(QStringLiteral("the entry boxes as the window opens"), [&S] { return EntryForm(S) != nullptr; }, [&S] {
        // Lets the window settle before its geometry is measured; the same pause comes before the
        // other layout checks that follow a change.
        S.Settle(100);
        CheckEntryStart(EntryForm(S), QStringLiteral("opened"));
        SaveShot(EntryForm(S), QStringLiteral("grids-entry-opened"));
    });
    // One step for each person, in the order of People. P is captured by value, so the action does
    // not depend on the loop variable still being there.
    for (const TPerson &P : People())
        S.ThenFinish(QStringLiteral("type and save ") + P.Name, [&S] { return EntryForm(S) != nullptr; }, [&S, P] {
            TGeneralTableForm *F = EntryForm(S);
            ClickWidget(F->btnAdd);
            TypeInto(Child<QWidget>(F, QStringLiteral("FullName_Memo")), P.Name);
            TypeInto(Child<QWidget>(F, QStringLiteral("Born_Date")), P.Born);
            TypeInto(Child<QWidget>(F, QStringLiteral("EmpID_text")), P.EmpId);
            TypeInto(Child<QWidget>(F, QStringLiteral("Code_text")), P.Code);
            // No answer is lined up for the save, in contrast to the Ctrl+Del steps.
            S.Answers = {};
            ClickWidget(F->btnSave);
            // The dataset has to be back in browse state after the save; if it is still inserting
            // or editing, the record was not posted.
            if (F->dbTable->State() != dsBrowse)
                TProgramScript::Fail(QStringLiteral("not saved: ") + P.Name);
        });
    S.ThenFinish(QStringLiteral("the grid after saving"), [&S] { return EntryForm(S) != nullptr; }, [&S] {
        TGeneralTableForm *F = EntryForm(S);
        S.Settle(100);
        CheckGrid(F, QStringLiteral("saved"));
        const QStringList Rows = GridRows(F->dbgrd1);
        // The lists are compared with their order, so the grid must show the people in the order
        // in which they were saved, with no further row.
        QStringList Want;
        for (const TPerson &P : People())
            Want << P.Name + u'|' + P.Born;
        if (Rows != Want)
            TProgramScript::Fail(QStringLiteral("the grid shows ") + Rows.join(u','));
        // Clicks in the search panel's field list and in the entry boxes
        // leave the columns as they were laid out.
        const QList<int> Before = Widths(F->dbgrd1);
        // Taken before the clicks, like the widths, so that both can be compared with their state
        // afterwards.
        const bool Bar = F->dbgrd1->horizontalScrollBar()->isVisible();
        ClickWidget(F->btnSearch);
        // visualItemRect answers in viewport coordinates, so each click is sent to the viewport
        // and not to the list itself.
        QListWidget *L = F->cbFieldName2;
        for (int I = 0; I < L->count(); ++I)
            QTest::mouseClick(L->viewport(), Qt::LeftButton, {}, L->visualItemRect(L->item(I)).center());
        ClickWidget(Child<QWidget>(F, QStringLiteral("btn2")));  // the panel's Close
        ClickWidget(Child<QWidget>(F, QStringLiteral("FullName_Memo")));
        ClickWidget(Child<QWidget>(F, QStringLiteral("Born_Date")));
        S.Settle(100);
        if (Widths(F->dbgrd1) != Before)
            TProgramScript::Fail(QStringLiteral("column widths moved from %1 to %2")
                                     .arg(QVariant::fromValue(Before).toStringList().join(u','),
                                          QVariant::fromValue(Widths(F->dbgrd1)).toStringList().join(u',')));
        if (F->dbgrd1->horizontalScrollBar()->isVisible() != Bar)
            TProgramScript::Fail(QStringLiteral("the clicks changed the grid's horizontal scroll bar"));
        // Repeats the full check, since unchanged widths alone would not show a change in colours,
        // reading order or cell text.
        CheckGrid(F, QStringLiteral("after the clicks"));
    });
    // Ctrl+Del on the second person's row: asked, No keeps it, Yes deletes it.
    for (const bool Yes : {false, true})
        S.ThenFinish(QStringLiteral("Ctrl+Del answered %1").arg(Yes ? "Yes" : "No"), [&S] { return EntryForm(S) != nullptr; }, [&S, Yes] {
            TGeneralTableForm *F = EntryForm(S);
            TsDBGridMod *G = F->dbgrd1;
            // The row is found by its text, not by a fixed number. The No pass comes first and
            // must leave the row in place, or the Yes pass would abort here.
            const int Row = GridRows(G).indexOf(People()[1].Name + u'|' + People()[1].Born);
            if (Row < 0)
                TProgramScript::Abort(QStringLiteral("the second person is not in the grid"));
            const int Col = Column(G, QStringLiteral("FullName"))->Index();
            // The click makes this the current row, the one Ctrl+Del is meant to act on.
            QTest::mouseClick(G->viewport(), Qt::LeftButton, {}, G->visualRect(G->model()->index(Row, Col)).center());
            // The answer has to be set before the key press, because keyClick delivers the key at
            // once and the question comes up while it is being handled.
            S.Answers = {Yes};
            QTest::keyClick(G, Qt::Key_Delete, Qt::ControlModifier);
            // Two people were saved, so No must leave 2 rows and Yes 1.
            if (G->model()->rowCount() != (Yes ? 1 : 2))
                TProgramScript::Fail(QStringLiteral("after Ctrl+Del the grid has %1 rows").arg(G->model()->rowCount()));
        });
    S.ThenFinish(QStringLiteral("close the entry window"), [&S] { return EntryForm(S) != nullptr; },
                 [&S] { ClickWidget(EntryForm(S)->btnClose); });
    OpenEntry(S, TableName);
    S.ThenFinish(QStringLiteral("the grid opened again"), [&S] { return EntryForm(S) != nullptr; }, [&S] {
        TGeneralTableForm *F = EntryForm(S);
        // Everybody, searched as a user does.
        ClickWidget(F->btnSearch);
        // value(0) gives null when nothing matches, so a missing search field is reported before
        // its rectangle is asked for.
        QListWidgetItem *Name = F->cbFieldName2->findItems(QStringLiteral("FullName"), Qt::MatchExactly).value(0);
        if (!Name)
            TProgramScript::Abort(QStringLiteral("no search field FullName"));
        // The field is chosen first, then the pattern is typed, and Return starts the search.
        QTest::mouseClick(F->cbFieldName2->viewport(), Qt::LeftButton, {}, F->cbFieldName2->visualItemRect(Name).center());
        TypeInto(F->xSearchField, QStringLiteral("*"));
        QTest::keyClick(F->xSearchField, Qt::Key_Return);
        S.Settle(100);
        const QStringList Rows = GridRows(F->dbgrd1);
        // Written before the comparisons, so the rows are in the program's output even when a
        // check below fails.
        TProgramScript::Report(QStringLiteral("GRID ") + Rows.join(u','));
        CheckEntryStart(F, QStringLiteral("opened again"));
        // Just the first person may be left. This shows that the deletion outlasted the window and
        // did not merely remove a row from the old grid.
        if (Rows != QStringList{People()[0].Name + u'|' + People()[0].Born})
            TProgramScript::Fail(QStringLiteral("opened again the grid shows ") + Rows.join(u','));
        CheckGrid(F, QStringLiteral("opened again"));
    });
    S.ThenFinish(QStringLiteral("close the entry window again"), [&S] { return EntryForm(S) != nullptr; },
                 [&S] { ClickWidget(EntryForm(S)->btnClose); });

    // ---- the migration window's and the attendance search's tables look
    // like the skinned grid
    S.Do(QStringLiteral("choose Tables"), [&S] { S.Main()->mNewTable->trigger(); });
    S.Then(
        QStringLiteral("the migration tables"), [] { return Modal("MigrateDb") != nullptr; },
        [] {
            QWidget *D = Modal("MigrateDb");
            for (const QString &Name : {QStringLiteral("DBGrid1"), QStringLiteral("DBAuto"), QStringLiteral("Grid")})
                CheckTable(Child<QTableWidget>(D, Name));
            // The window is modal, so it must be closed before the main window can be used for the
            // next menu choice.
            ClickWidget(Child<QWidget>(D, QStringLiteral("btnClose")));
        });
    // The action is looked up by its object name, so the spelling here has to match the program's
    // exactly.
    S.Do(QStringLiteral("choose Fingure Search"), [&S] { S.Main()->findChild<QAction *>(QStringLiteral("mniFingureSearch1"))->trigger(); });
    // This window is looked for among the main window's children, not as a modal window like the
    // one before.
    S.Then(
        QStringLiteral("the attendance tables"), [&S] { return S.Main()->findChild<QWidget *>(QStringLiteral("FullAutoPullForm")) != nullptr; },
        [&S] {
            auto *W = S.Main()->findChild<QWidget *>(QStringLiteral("FullAutoPullForm"));
            S.Settle(100);
            for (const QString &Name : {QStringLiteral("grdTrans"), QStringLiteral("grdResult")})
                CheckTable(Child<QTableWidget>(W, Name));
            for (const QString &Fault : ClipFaults(W))
                TProgramScript::Fail(QStringLiteral("attendance search: ") + Fault);
            ClickWidget(Child<QWidget>(W, QStringLiteral("btn_Cancel")));
        });
    // Waits until no modal window is open, so that the exit is not held up by one. The answer is
    // set first, for the question asked on leaving.
    S.ThenFinish(QStringLiteral("exit"), [] { return !QApplication::activeModalWidget(); }, [&S] {
        S.Answers = {true};
        S.Main()->mEndProgram->trigger();
    });
    S.ExpectEnd(10000);
}

// The key must equal the scenario name that journey passes to J.Run.
const QHash<QString, TScenario> Scenarios = {{QStringLiteral("grids"), Journey}};

} // namespace

// Qt Test calls journey_data first and then runs journey once for each row it supplied.
class tst_JourneyGrids : public QObject {
    Q_OBJECT
private slots:
    void journey_data();
    void journey();
};

// The rows must have a column called Language, since journey fetches it by that name.
void tst_JourneyGrids::journey_data()
{ JourneyLanguages(); }

void tst_JourneyGrids::journey()
{
    QFETCH(QString, Language);
    TJourneyServer J;
    // QVERIFY2 leaves the function on failure, so the program is not launched without a server.
    QVERIFY2(J.Start(), qPrintable(J.Server.Error()));
    const TProgramResult R = J.Run(QStringLiteral("grids"), Language, 180000, [&Language](TProgramLauncher &L) {
        L.Environment.insert(QStringLiteral("HV_GRID_LANGUAGE"), Language);
        // The grid shows the table's own fields, the system ones left out.
        QStringList Shown;
        // Joins the field names with "|", giving "EmpID|FullName|Born|..." in the order of
        // CrewFields. A field added there is shown in the grid without a change here.
        for (const TTestField &F : CrewFields())
            Shown << F.Name;
        L.SetIni(QStringLiteral("Shown Columns"), QStringLiteral("CustomColumns1"), Shown.join(u'|'));
    });
    // All three are needed: the program ended, it ended with code 0, and no step reported a fault.
    // A program can exit normally and still have failed checks.
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));
    // Ctrl+Del asked twice, in the program's words.
    QCOMPARE(R.Boxes().filter(Language == QLatin1String("ar") ? QStringLiteral("حذف السجل؟")
                                                              : QStringLiteral("Delete record?")).size(), 2);

    // The server holds the first person only, with the date as typed; the
    // delete is in the user log once.
    const QList<QVariantMap> Rows = ServerRows(J.Admin, QStringLiteral("Select FullName, Born, EmpID, Code from Crew"));
    // Checked before Rows[0] is read, because QCOMPARE returns on a mismatch and so an empty
    // result is never indexed.
    QCOMPARE(Rows.size(), 1);
    // Written out here instead of taken from People, because HV_GRID_LANGUAGE is set for the
    // launched program and not for this process.
    const QString First = Language == QLatin1String("ar") ? QStringLiteral("سارة أحمد") : QStringLiteral("Sara Ahmed");
    QCOMPARE(Rows[0].value(QStringLiteral("FullName")).toString(), First);
    // Typed as 18/12/2026, the date comes back year first. The first ten characters drop any time
    // of day behind it.
    QCOMPARE(Rows[0].value(QStringLiteral("Born")).toString().left(10), QStringLiteral("2026-12-18"));
    QCOMPARE(Rows[0].value(QStringLiteral("EmpID")), QVariant(987654321098765432LL));
    // 2147483647 is 2^31 - 1, the top of a signed 32-bit integer. It is read as a 64-bit value, so
    // the comparison itself cannot overflow.
    QCOMPARE(Rows[0].value(QStringLiteral("Code")).toLongLong(), 2147483647LL);
    const QList<QVariantMap> Log = ServerRows(J.Admin, QStringLiteral("Select Auto_No from secLog where Op_Table=16"));
    QCOMPARE(Log.size(), 1);
    // The log entry must carry 2, matching the person saved second, whose row was deleted. The
    // attempt answered No must leave no entry, hence the single row above.
    QCOMPARE(Log[0].value(QStringLiteral("Auto_No")).toInt(), 2);
}

// The moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file and
// not in a header.
HV_PROGRAM_TEST_MAIN(tst_JourneyGrids, Scenarios)
#include "tst_JourneyGrids.moc"
