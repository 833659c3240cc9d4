/*
 * Drives a data-bound grid with synthesized key, mouse, wheel and context-menu events and checks
 * the outcome in the grid's model, in the data set behind it and in lists filled by the handlers
 * under test. Most tests build a Fixture, add columns with a field name per language, and then
 * bind the grid to the fixture's data source. The fixture is declared before the grid, so the grid
 * is destroyed while its source and data sets still exist. Handlers write to locals they capture
 * by reference, and tests clear those lists before the step being checked, because showing,
 * focusing and painting can fire events too. Tests that depend on keyboard focus wait for the
 * window to become active first.
 */
#include "Library/K11/K11.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K60/K60_DBGrid.h"
#include "Platform/Data/Field.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QtTest>

namespace {

// Orders with an Arabic and an English name each, and a lookup of kinds.
struct Fixture
{
    // Declared before ds so that it is destroyed after it: the lookup field in ds holds a pointer
    // to this data set.
    TDataSet kinds;
    TDataSet ds;
    TDataSource src;
    Fixture()
    {
        kinds.FieldDefs().Add("KindId", ftInteger);
        kinds.FieldDefs().Add("KindName", ftWideString, 20);
        kinds.CreateDataSet();
        kinds.AppendRecord({1, "Small"});
        kinds.AppendRecord({2, "Large"});
        ds.AddField("Id", ftInteger);
        ds.AddField("Name_a", ftWideString, 30);
        ds.AddField("Name_e", ftWideString, 30);
        ds.AddField("KindId", ftInteger);
        // The Kind field stores nothing itself. It takes KindId from the current record, finds
        // that KindId in kinds and shows its KindName, so record 1 reads Small and record 2 reads
        // Large. The records appended below therefore carry four values for five fields.
        TField *lk = ds.AddField("Kind", ftWideString, 20, fkLookup);
        lk->SetLookupDataSet(&kinds);
        lk->SetKeyFields("KindId");
        lk->SetLookupKeyFields("KindId");
        lk->SetLookupResultField("KindName");
        ds.CreateDataSet();
        ds.AppendRecord({1, QString::fromUtf8("أحمد"), "Ahmed", 1});
        ds.AppendRecord({2, QString::fromUtf8("سارة"), "Sara", 2});
        // Tests count on starting at record 1, wherever the appends left the cursor.
        ds.First();
        src.SetDataSet(&ds);
    }
};

// Adds a column whose field name and caption are pairs, the _a half for right to left and the _e
// half for left to right. Captions left out are still set, as blank strings. The column belongs to
// the grid's Columns, and callers only borrow the pointer.
Tk60Column *AddColumn(Tk60DBGrid &g, const QString &a, const QString &e, const QString &ta = {},
                      const QString &te = {})
{
    Tk60Column *c = g.Columns()->Add();
    c->BiDiField()->SetFieldName_a(a);
    c->BiDiField()->SetFieldName_e(e);
    c->Title()->SetCaption_a(ta);
    c->Title()->SetCaption_e(te);
    return c;
}

// Drags the title of section From onto section To, as a user does.
void DragTitle(QHeaderView *h, int from, int to)
{
    const int y = h->height() / 2;
    // Five pixels in keeps the press off the border between sections, where a header starts a
    // resize instead of a move.
    const QPoint start(h->sectionViewportPosition(from) + 5, y);
    // QHeaderView takes a neighbour as the drop target only once the pointer is past its middle,
    // so the drag ends three pixels short of the far edge. This suits drags to the right, which
    // are the ones made here.
    const QPoint end(h->sectionViewportPosition(to) + h->sectionSize(to) - 3, y);
    QTest::mousePress(h->viewport(), Qt::LeftButton, {}, start);
    // A first move of ten pixels reaches Qt's default start-drag distance, so the header begins
    // the section move before the pointer travels to its target.
    QTest::mouseMove(h->viewport(), start + QPoint(10, 0));
    QTest::mouseMove(h->viewport(), end);
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, end);
}

} // namespace

// Qt Test runs the private slots in the order they are declared. Each test builds its own data and
// grid, so one can be changed or run alone without affecting the others.
class tst_K60DBGrid : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot by name once, before the first test, so the library is initialized
    // before any grid is created.
    void initTestCase() { K11Initialize(); }

    void constructionDefaults()
    {
        Tk60DBGrid g;
        QCOMPARE(g.About(), QString("v7.XE.2013-10-21"));
        QCOMPARE(g.Color(), QColor(0xEC, 0xE8, 0xE0));
        QCOMPARE(g.font().family(), QString("Tahoma"));
        QCOMPARE(g.TitleFont().family(), QString("MS Sans Serif"));
        QCOMPARE(g.TitleFontColor, QColor(0x80, 0, 0x80));
        // Compared as one raw mask, so a change to any single default option fails here.
        QCOMPARE(int(g.Options().toInt()), 0xCFD);
        Tk60Column *c = g.Columns()->Add();
        // A new column starts with the grid's title font in force, while the per-language fonts
        // already differ: bold for _e, not for _a.
        QCOMPARE(c->Title()->Font(), g.TitleFont());
        QVERIFY(c->Title()->Font_e().bold());
        QVERIFY(!c->Title()->Font_a().bold());
        QCOMPARE(c->BiDiField()->Align_a(), taRightJustify);
        QCOMPARE(c->BiDiField()->Align_e(), taLeftJustify);
        QCOMPARE(c->DropDownRows(), 7u);
        // With one column the only valid index is 0, so 1 and -1 test both sides of the range.
        // Both must throw rather than return null.
        QVERIFY_THROWS_EXCEPTION(Exception, g.Columns()->GetColumn(1));
        QVERIFY_THROWS_EXCEPTION(Exception, g.Columns()->GetColumn(-1));
    }

    void languageReappliesFieldsAndTitles()
    {
        Fixture f;
        Tk60DBGrid g;
        Tk60Column *name = AddColumn(g, "Name_a", "Name_e", QString::fromUtf8("الاسم"), "Name");
        Tk60Column *id = AddColumn(g, "Id", "", QString(), "No.");
        g.SetDataSource(&f.src);
        // No mode has been set yet, so binding the source applies the _e half of each pair.
        QCOMPARE(name->Field()->FieldName(), QString("Name_e"));
        QCOMPARE(name->Title()->Caption(), QString("Name"));
        QCOMPARE(g.model()->index(0, 0).data().toString(), QString("Ahmed"));
        QVERIFY(id->Field() == nullptr); // no English field: unbound

        // Switching to right to left applies the _a half: field, alignment, font and caption. The
        // first column goes from Name_e to Name_a, and the second, unbound until now, gains the Id
        // field because its _a name is filled in.
        g.SetBiDiMode(bdRightToLeft);
        QCOMPARE(g.layoutDirection(), Qt::RightToLeft);
        QCOMPARE(name->Field()->FieldName(), QString("Name_a"));
        QCOMPARE(name->Alignment(), taRightJustify);
        QCOMPARE(name->Font(), name->BiDiField()->Font_a());
        QCOMPARE(name->Title()->Caption(), QString::fromUtf8("الاسم"));
        QCOMPARE(g.model()->index(1, 0).data().toString(), QString::fromUtf8("سارة"));
        QCOMPARE(id->Field()->FieldName(), QString("Id"));
        QCOMPARE(id->Title()->Caption(), QString("No.")); // blank Arabic caption keeps what is shown

        // The reading-only mode applies English fields and leaves titles.
        g.SetBiDiMode(bdRightToLeftNoAlign);
        QCOMPARE(name->Field()->FieldName(), QString("Name_e"));
        QCOMPARE(name->Title()->Caption(), QString::fromUtf8("الاسم"));

        g.SetBiDiMode(bdLeftToRight);
        QCOMPARE(name->Alignment(), taLeftJustify);
        QCOMPARE(name->Font(), name->BiDiField()->Font_e());

        // An empty Arabic caption set while right to left empties the title.
        g.SetBiDiMode(bdRightToLeft);
        // Setting the caption of the language in force changes the title at once, even to nothing.
        // This differs from a mode switch, where a blank caption leaves the shown text alone.
        name->Title()->SetCaption_a("");
        QCOMPARE(name->Title()->Caption(), QString());
        name->Title()->SetCaption_e("Name again"); // not in force
        QCOMPARE(name->Title()->Caption(), QString());

        // Assigning a column copies no language pairs.
        Tk60Column *copy = AddColumn(g, "Id", "Id", "a", "e");
        // Only the values in force are copied. The copy now has the field name Name_a, as name
        // does, but its own pair still says Id and its _e caption is still e.
        copy->Assign(*name);
        QCOMPARE(copy->BiDiField()->FieldName_a(), QString("Id"));
        QCOMPARE(copy->Title()->Caption_e(), QString("e"));
        QCOMPARE(copy->FieldName(), name->FieldName());
    }

    void openingBindsFieldsOfTheModeInForce()
    {
        Fixture f;
        // The mode is set while the data set is closed, so there are no live fields to bind at
        // that moment. The column has to pick up the _a field when the data set opens later.
        f.ds.Close();
        Tk60DBGrid g;
        Tk60Column *name = AddColumn(g, "Name_a", "Name_e");
        g.SetDataSource(&f.src);
        g.SetBiDiMode(bdRightToLeft);
        // Creating the data set again starts it empty, which is why the record appended next is
        // found in row 0.
        f.ds.CreateDataSet();
        f.ds.AppendRecord({5, QString::fromUtf8("علي"), "Ali", 1});
        QCOMPARE(name->Field()->FieldName(), QString("Name_a"));
        QCOMPARE(g.model()->index(0, 0).data().toString(), QString::fromUtf8("علي"));
        // Same mode again still re-applies.
        name->SetFieldName("Id");
        g.SetBiDiMode(bdRightToLeft);
        QCOMPARE(name->FieldName(), QString("Name_a"));
    }

    void defaultColumnsShowData()
    {
        Fixture f;
        Tk60DBGrid g;
        g.SetDataSource(&f.src);
        // No columns were added, so the grid makes them from the fields of the data set, in field
        // order: Id is 0, Name_a is 1 and Name_e is 2.
        QCOMPARE(g.Columns()->State(), Tk60DBGridColumns::csDefault);
        QVERIFY(g.Columns()->Count() >= 4);
        // Default columns have no language pairs to apply, so column 2 still shows Name_e after
        // the switch.
        g.SetBiDiMode(bdRightToLeft);
        QCOMPARE(g.model()->index(0, 2).data().toString(), QString("Ahmed"));
        QCOMPARE(g.model()->headerData(2, Qt::Horizontal).toString(), QString("Name_e"));
    }

    void enterMovesAlongAndAppends()
    {
        Fixture f;
        Tk60DBGrid g;
        AddColumn(g, "Id", "Id");
        AddColumn(g, "Name_a", "Name_e");
        g.SetDataSource(&f.src);
        QList<std::pair<int, Qt::KeyboardModifiers>> seen;
        // The key arrives by reference, so the handler sees whatever value the grid's own handling
        // left in it: 0 when consumed, the original code when passed on.
        g.OnKeyDown = [&](QObject *, int &key, Qt::KeyboardModifiers m) {
            if (key != Qt::Key_Shift) // the test's own press of the modifier
                seen.append({key, m});
        };
        // Comes after the handler is assigned, and the key tests below keep that order too. The
        // handler then runs behind the grid's own key handling, as the zeros it records show.
        g.Loaded();
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        g.setFocus();
        g.setCurrentIndex(g.model()->index(0, 0));
        QCOMPARE(g.SelectedIndex(), 0);

        QTest::keyClick(&g, Qt::Key_Return);
        QCOMPARE(g.SelectedIndex(), 1);
        QCOMPARE(f.ds.RecNo(), 1);
        QCOMPARE(seen.first().first, 0); // the saved handler sees the consumed key as 0

        seen.clear();
        // The Tab is handled inside the handling of Return, so it is logged first and the consumed
        // Return second, giving Tab, 0. The move goes from column 1 of record 1 to column 0 of
        // record 2.
        QTest::keyClick(&g, Qt::Key_Return); // last column: Tab to the next record
        QCOMPARE(f.ds.RecNo(), 2);
        QCOMPARE(g.SelectedIndex(), 0);
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(0).first, int(Qt::Key_Tab));
        QCOMPARE(seen.at(1).first, 0);

        g.setCurrentIndex(g.model()->index(1, 1));
        QTest::keyClick(&g, Qt::Key_Return); // last column of the last record: append
        QCOMPARE(f.ds.State(), dsInsert);
        QCOMPARE(g.SelectedIndex(), 0);
        QCOMPARE(g.model()->rowCount(), 3); // the new record has a row of its own
        QCOMPARE(g.currentIndex().row(), 2);
        // The header of the row being inserted carries an indicator icon.
        QVERIFY(!g.model()->headerData(2, Qt::Vertical, Qt::DecorationRole).isNull());
        // Cancelling removes the extra row again, from 3 back to 2, so the steps below start from
        // the two original records.
        f.ds.Cancel();
        QCOMPARE(g.model()->rowCount(), 2);

        // Enter with a modifier is not the grid's.
        seen.clear();
        // Column 0 is used because a plain Enter would move from here to column 1. Staying on 0
        // shows that Shift+Enter skipped the rule.
        g.setCurrentIndex(g.model()->index(0, 0));
        QTest::keyClick(&g, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().first, int(Qt::Key_Return));
        QCOMPARE(g.SelectedIndex(), 0);

        // Row selection leaves Enter alone too.
        g.SetOptions(g.Options() | dgRowSelect);
        seen.clear();
        QTest::keyClick(&g, Qt::Key_Return);
        QCOMPARE(seen.first().first, int(Qt::Key_Return));
    }

    void typingEditsTheField()
    {
        Fixture f;
        Tk60DBGrid g;
        AddColumn(g, "Name_a", "Name_e");
        AddColumn(g, "Id", "Id");
        g.SetDataSource(&f.src);
        g.Loaded();
        g.show();
        // The editor is found through the application's focus widget, which is set only while the
        // window is active. Being exposed would not be enough.
        QVERIFY(QTest::qWaitForWindowActive(&g));
        g.setFocus();
        g.setCurrentIndex(g.model()->index(1, 0));
        QTest::keyClick(&g, Qt::Key_F2);
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(editor && editor != &g);
        auto *le = qobject_cast<QLineEdit *>(editor);
        QVERIFY(le);
        le->selectAll();
        QTest::keyClicks(le, "Sally");
        // Return in the editor both commits the text and moves on to column 1. The value is then
        // in the field, but the record is still in dsEdit and not yet posted.
        QTest::keyClick(le, Qt::Key_Return);
        QCOMPARE(f.ds.State(), dsEdit);
        QCOMPARE(f.ds.FieldByName("Name_e")->AsString(), QString("Sally"));
        QCOMPARE(g.SelectedIndex(), 1);
        g.setCurrentIndex(g.model()->index(0, 0)); // leaving the row posts
        QCOMPARE(f.ds.State(), dsBrowse);
        // Leaving the row moved the data set to record 1, so go back to the edited one to read
        // what was posted.
        QVERIFY(f.ds.Locate("Id", 2));
        QCOMPARE(f.ds.FieldByName("Name_e")->AsString(), QString("Sally"));
    }

    void spaceOpensLookupList()
    {
        Fixture f;
        Tk60DBGrid g;
        AddColumn(g, "Id", "Id");
        Tk60Column *kind = AddColumn(g, "Kind", "Kind");
        g.SetDataSource(&f.src);
        QList<int> seen;
        // Records every key, so a Space taken by the grid appears as 0 and one left alone as
        // Key_Space.
        g.OnKeyDown = [&](QObject *, int &key, Qt::KeyboardModifiers) { seen.append(key); };
        g.Loaded();
        g.show();
        QVERIFY(QTest::qWaitForWindowActive(&g));
        g.setFocus();
        g.setCurrentIndex(g.model()->index(0, 1));
        QCOMPARE(g.model()->index(0, 1).data().toString(), QString("Small"));
        QTest::keyClick(&g, Qt::Key_Space);
        QCOMPARE(seen, QList<int>{0});
        auto *cb = g.findChild<QComboBox *>();
        QVERIFY(cb);
        // The list may open only after events are processed, so poll instead of checking once.
        QTRY_VERIFY(cb->view()->isVisible());
        cb->hidePopup();
        // Entry 1 is Large, the second record of kinds. Committing it must write that record's
        // key, 2, into KindId, not the text into Kind.
        cb->setCurrentIndex(1);
        g.SendKey(Qt::Key_Return); // commit through the grid's handling
        QCOMPARE(f.ds.FieldByName("KindId")->AsInteger(), 2);
        // Posts the change so that the read-only case starts from a browsed record.
        f.ds.Post();

        // Read-only lookup column and other fields pass Space on.
        kind->SetReadOnly(true);
        seen.clear();
        g.setCurrentIndex(g.model()->index(0, 1));
        QTest::keyClick(&g, Qt::Key_Space);
        QCOMPARE(seen, QList<int>{int(Qt::Key_Space)});
        seen.clear();
        g.setCurrentIndex(g.model()->index(0, 0));
        QTest::keyClick(&g, Qt::Key_Space);
        QCOMPARE(seen, QList<int>{int(Qt::Key_Space)});
    }

    // A column with no data source has no field to look up, so Space must reach the handler
    // unchanged.
    void keysWithoutDataSetPassOn()
    {
        Tk60DBGrid g;
        g.Columns()->Add();
        QList<int> seen;
        g.OnKeyDown = [&](QObject *, int &key, Qt::KeyboardModifiers) { seen.append(key); };
        g.Loaded();
        QTest::keyClick(&g, Qt::Key_Space);
        QCOMPARE(seen, QList<int>{int(Qt::Key_Space)});
    }

    void cellColourEvent()
    {
        Fixture f;
        Tk60DBGrid g;
        AddColumn(g, "Id", "Id");
        AddColumn(g, "Name_a", "Name_e");
        g.SetDataSource(&f.src);
        g.resize(300, 150);
        QList<QPair<int, QString>> calls;
        g._OnCellColor = [&](QObject *sender, int column, QColor &font, QColor &cell) {
            // A failed QCOMPARE in a handler marks the test as failed but returns only from the
            // lambda, so the test body carries on.
            QCOMPARE(sender, &g);
            // Reading another field through the data set works because the grid puts the data set
            // on the record being painted. Logging the name proves it: column 0 on row 1 must log
            // Sara.
            calls.append({column, f.ds.FieldByName("Name_e")->AsString()});
            if (f.ds.FieldByName("Id")->AsInteger() == 2)
                cell = QColor(Qt::yellow);
            Q_UNUSED(font);
        };
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        g.setCurrentIndex(g.model()->index(0, 0));
        // Drops the calls made by the first paint, so that only those from the grab below count.
        calls.clear();
        QImage img = g.grab().toImage();
        // Every data cell but the current one, with the data set on its row.
        QVERIFY(calls.contains({1, "Sara"}));
        QVERIFY(calls.contains({0, "Sara"}));
        QVERIFY(calls.contains({1, "Ahmed"}));
        const QRect r = g.visualRect(g.model()->index(1, 1));
        // Picks a pixel near the cell's corner, away from the text. The grab covers the whole grid
        // with its headers, while visualRect is relative to the viewport, so the viewport's offset
        // is added.
        const QPoint p = r.bottomRight() - QPoint(2, 2) + QPoint(g.viewport()->x(), g.viewport()->y());
        QCOMPARE(QColor(img.pixel(p)), QColor(Qt::yellow));

        // A disabled grid must paint without asking for colours at all.
        g.setEnabled(false);
        calls.clear();
        g.grab();
        QVERIFY(calls.isEmpty());
    }

    // The Enter rule's column move, Tab and the mouse fire exit then enter,
    // with the typed value already in its field; a row move fires neither.
    void columnExitAndEnter()
    {
        Fixture f;
        Tk60DBGrid g;
        AddColumn(g, "Name_a", "Name_e");
        AddColumn(g, "Id", "Id");
        g.SetDataSource(&f.src);
        QStringList log;
        // On exit SelectedIndex still gives the column being left, and on enter it already gives
        // the new one, so the log shows both order and timing.
        g.OnColExit = [&](QObject *sender) {
            QCOMPARE(sender, &g);
            log << QString("exit %1 %2").arg(g.SelectedIndex()).arg(f.ds.FieldByName("Name_e")->AsString());
        };
        g.OnColEnter = [&](QObject *) { log << QString("enter %1").arg(g.SelectedIndex()); };
        g.Loaded();
        g.show();
        QVERIFY(QTest::qWaitForWindowActive(&g));
        g.setFocus();
        g.setCurrentIndex(g.model()->index(0, 0));
        // Both positions are in column 0, so only the row changes.
        g.setCurrentIndex(g.model()->index(1, 0));
        QVERIFY(log.isEmpty());
        QTest::keyClick(&g, Qt::Key_F2);
        auto *le = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(le);
        le->selectAll();
        QTest::keyClicks(le, "Sally");
        // The text is typed into record 2. The exit entry already reads Sally, so the editor's
        // value is committed before the exit event fires.
        QTest::keyClick(le, Qt::Key_Return);
        QCOMPARE(log, QStringList({"exit 0 Sally", "enter 1"}));
        log.clear();
        QTest::keyClick(&g, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(log, QStringList({"exit 1 Sally", "enter 0"}));
        log.clear();
        // This click changes row and column together. The exit entry still reads Sally, so the
        // event fires while the data set is on record 2, before it moves to record 1.
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.model()->index(0, 1)).center());
        QCOMPARE(log, QStringList({"exit 0 Sally", "enter 1"}));
    }

    // Characters pass OnKeyPress once each, from the grid and from its editor;
    // a changed character is typed changed, a swallowed one not at all.
    // Releases reach OnKeyUp.
    void keyPressAndKeyUp()
    {
        Fixture f;
        Tk60DBGrid g;
        AddColumn(g, "Name_a", "Name_e");
        g.SetDataSource(&f.src);
        QString pressed;
        QList<int> released;
        g.OnKeyPress = [&](QObject *sender, QChar &ch) {
            QCOMPARE(sender, &g);
            // Logged before it is altered, so pressed holds what was typed and the editor holds
            // what was let through.
            pressed += ch;
            if (ch == QLatin1Char('x'))
                ch = QChar();
            else if (ch == QLatin1Char('c'))
                ch = QLatin1Char('C');
        };
        g.OnKeyUp = [&](QObject *, int &key, Qt::KeyboardModifiers) { released << key; };
        g.Loaded();
        g.show();
        QVERIFY(QTest::qWaitForWindowActive(&g));
        g.setFocus();
        g.setCurrentIndex(g.model()->index(0, 0));
        QTest::keyClick(&g, Qt::Key_X, {}); // swallowed: no editor opens
        QCOMPARE(QApplication::focusWidget(), &g);
        QTest::keyClicks(&g, "a");          // opens the editor with "a"
        auto *le = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(le);
        // b goes in as it is, x becomes a null character and is dropped, and c becomes C, so a
        // followed by b, x, c gives abC.
        QTest::keyClicks(le, "bxc");
        QCOMPARE(le->text(), QString("abC"));
        QCOMPARE(pressed, QString("xabxc"));
        // Swallowing a character stops only the typing. The release of X is still reported, both
        // from the grid and from the editor.
        QCOMPARE(released, (QList<int>{Qt::Key_X, Qt::Key_A, Qt::Key_B, Qt::Key_X, Qt::Key_C}));
        QTest::keyClick(le, Qt::Key_Return);
        // The only column is also the last one, so Return can carry the grid on to the next
        // record. Go back to record 1 to read the edit.
        QVERIFY(f.ds.Locate("Id", 1));
        QCOMPARE(f.ds.FieldByName("Name_e")->AsString(), QString("abC"));
    }

    void doubleClick()
    {
        Fixture f;
        Tk60DBGrid g;
        g.SetDataSource(&f.src);
        int clicks = 0;
        g.OnDblClick = [&](QObject *sender) {
            QCOMPARE(sender, &g);
            ++clicks;
        };
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        const QPoint at = g.visualRect(g.model()->index(1, 1)).center();
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, at);
        // A single click must not count as a double click.
        QCOMPARE(clicks, 0);
        QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(clicks, 1);
    }

    // A right click on a column, on its cells or its title, shows that
    // column's pop-up menu; a column without one shows none.
    void columnPopupMenuOnRightClick()
    {
        Fixture f;
        Tk60DBGrid g;
        g.resize(400, 150);
        AddColumn(g, "Name_a", "Name_e", "", "Name");
        AddColumn(g, "Id", "Id", "", "Id");
        QMenu menu;
        menu.addAction("Sort");
        g.Columns()->GetColumn(0)->SetPopupMenu(&menu);
        g.SetDataSource(&f.src);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        // Sends the context-menu event straight to the given widget, so cells and titles can share
        // it. The point is in that widget's own coordinates.
        const auto rightClick = [](QWidget *w, QPoint at) {
            QContextMenuEvent e(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
            QCoreApplication::sendEvent(w, &e);
        };
        // The column without a menu goes first, so a menu shown for the wrong column cannot be
        // hidden by an earlier one.
        rightClick(g.viewport(), g.visualRect(g.model()->index(1, 1)).center());
        QVERIFY(!menu.isVisible());
        rightClick(g.viewport(), g.visualRect(g.model()->index(1, 0)).center());
        QTRY_VERIFY(menu.isVisible());
        // Hidden after each check, so the next visibility test speaks only for the next click.
        menu.hide();
        QHeaderView *h = g.horizontalHeader();
        rightClick(h->viewport(), QPoint(h->sectionViewportPosition(0) + 5, h->height() / 2));
        QTRY_VERIFY(menu.isVisible());
        menu.hide();
        rightClick(h->viewport(), QPoint(h->sectionViewportPosition(1) + 5, h->height() / 2));
        QVERIFY(!menu.isVisible());
    }

    // Both drawing events run after the cell is drawn, on the painted
    // record, and what they draw shows; OnDrawDataCell only for default columns.
    void drawCellEvents()
    {
        Fixture f;
        Tk60DBGrid g;
        g.resize(400, 150);
        g.SetDataSource(&f.src);
        QStringList dataCells, columnCells;
        g.OnDrawDataCell = [&](QObject *sender, QPainter *, const QRect &, TField *field, TGridDrawState) {
            QCOMPARE(sender, &g);
            dataCells << QString("%1 %2").arg(field->FieldName(), f.ds.FieldByName("Name_e")->AsString());
        };
        g.OnDrawColumnCell = [&](QObject *, QPainter *p, const QRect &r, int column, Tk60Column *col,
                                 TGridDrawState state) {
            QCOMPARE(col, g.Columns()->GetColumn(column));
            columnCells << QString("%1 %2 %3").arg(column).arg(f.ds.FieldByName("Name_e")->AsString()).arg(state);
            // Paints one cell only, Name_e of record 2, inset by a pixel. The red survives only if
            // the grid does not draw over it afterwards.
            if (column == 2 && f.ds.FieldByName("Id")->AsInteger() == 2)
                p->fillRect(r.adjusted(1, 1, -1, -1), Qt::red);
        };
        g.show();
        QVERIFY(QTest::qWaitForWindowActive(&g));
        g.setFocus();
        g.setCurrentIndex(g.model()->index(0, 0));
        dataCells.clear();
        columnCells.clear();
        // Grabs the viewport rather than the grid, so visualRect positions can be used on the
        // image without an offset.
        const QImage img = g.viewport()->grab().toImage();
        QVERIFY(dataCells.contains("Name_e Sara"));
        QVERIFY(dataCells.contains("Id Ahmed"));
        // The current cell reports selected and focused together. Focused needs an active window,
        // hence the wait above.
        QVERIFY(columnCells.contains(QString("0 Ahmed %1").arg(gdSelected | gdFocused)));
        QVERIFY(columnCells.contains("2 Sara 0"));
        // Painting moves the data set from row to row to serve the handlers, and it must end on
        // the record it started from.
        QCOMPARE(f.ds.RecNo(), 1); // its own record again
        QCOMPARE(img.pixelColor(g.visualRect(g.model()->index(1, 2)).topLeft() + QPoint(4, 4)), QColor(Qt::red));
        QVERIFY(img.pixelColor(g.visualRect(g.model()->index(0, 2)).topLeft() + QPoint(4, 4)) != QColor(Qt::red));

        // Own columns: only the column event.
        AddColumn(g, "Name_a", "Name_e");
        dataCells.clear();
        columnCells.clear();
        g.viewport()->grab();
        QVERIFY(dataCells.isEmpty());
        QVERIFY(columnCells.contains("0 Sara 0"));
    }

    // Dragging a title moves its column in Columns (default and own columns
    // alike) and fires OnColumnMoved with the indices before and after.
    void draggingATitleMovesTheColumn()
    {
        Fixture f;
        Tk60DBGrid g;
        g.resize(500, 150);
        AddColumn(g, "Id", "Id", "", "No.");
        AddColumn(g, "Name_a", "Name_e", "", "Name");
        AddColumn(g, "Kind", "Kind", "", "Kind");
        g.SetDataSource(&f.src);
        QList<QPair<int, int>> moved;
        g.OnColumnMoved = [&](QObject *sender, int from, int to) {
            QCOMPARE(sender, &g);
            moved.append({from, to});
        };
        g.show();
        QVERIFY(QTest::qWaitForWindowActive(&g));
        g.setCurrentIndex(g.model()->index(1, 0));
        QHeaderView *h = g.horizontalHeader();
        // Reads titles in the order they appear on screen, mapping visual to logical positions, so
        // a move shows however the header carries it out.
        auto titles = [&] {
            QStringList out;
            for (int v = 0; v < h->count(); ++v)
                out << g.model()->headerData(h->logicalIndex(v), Qt::Horizontal).toString();
            return out;
        };
        // Dragging column 0 onto column 2 shifts the other two left: No., Name, Kind becomes Name,
        // Kind, No.
        DragTitle(h, 0, 2);
        QCOMPARE(moved, (QList<QPair<int, int>>{{0, 2}}));
        QCOMPARE(titles(), QStringList({"Name", "Kind", "No."}));
        // The collection itself is reordered, not just the header's display. As the screen order
        // agrees with it, the header must not keep a reordering of its own on top.
        QCOMPARE(g.Columns()->GetColumn(2)->Title()->Caption(), QString("No."));
        QCOMPARE(g.model()->index(1, 2).data().toString(), QString("2"));
        QCOMPARE(g.SelectedIndex(), 2); // the selection went with its column

        // Without column sizing, titles stay put.
        g.SetOptions(g.Options() & ~Tk60DBGridOptions(dgColumnResize));
        moved.clear();
        DragTitle(h, 0, 2);
        QVERIFY(moved.isEmpty());
        QCOMPARE(titles(), QStringList({"Name", "Kind", "No."}));

        // Default columns keep the order the user gave them.
        Tk60DBGrid d;
        d.resize(500, 150);
        d.SetDataSource(&f.src);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.OnColumnMoved = [&](QObject *, int from, int to) { moved.append({from, to}); };
        moved.clear();
        const QString first = d.model()->headerData(0, Qt::Horizontal).toString();
        DragTitle(d.horizontalHeader(), 0, 1);
        QCOMPARE(moved, (QList<QPair<int, int>>{{0, 1}}));
        QCOMPARE(d.Columns()->State(), Tk60DBGridColumns::csDefault);
        // A new layout must not put the default columns back in field order: the title that was
        // first has to stay at index 1.
        d.LayoutChanged();
        QCOMPARE(d.model()->headerData(1, Qt::Horizontal).toString(), first);
    }

    // A column with an ellipsis button shows it at the editor's trailing
    // edge; clicking it, or Ctrl+Enter, fires OnEditButtonClick.
    void ellipsisButton()
    {
        Fixture f;
        Tk60DBGrid g;
        g.resize(400, 150);
        AddColumn(g, "Id", "Id");
        Tk60Column *name = AddColumn(g, "Name_a", "Name_e");
        name->SetWidth(150);
        name->SetButtonStyle(cbsEllipsis);
        g.SetDataSource(&f.src);
        int clicks = 0;
        g.OnEditButtonClick = [&](QObject *sender) {
            QCOMPARE(sender, &g);
            ++clicks;
        };
        g.show();
        QVERIFY(QTest::qWaitForWindowActive(&g));
        g.setFocus();
        g.setCurrentIndex(g.model()->index(0, 0));
        QTest::keyClick(&g, Qt::Key_F2);
        QVERIFY(!g.InplaceEditor()->findChild<QToolButton *>()); // a plain column: no button
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // The trailing edge is the right one for left to right and the left one for right to left,
        // so the same checks run in both directions.
        for (Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
            g.SetBiDiMode(dir == Qt::LeftToRight ? bdLeftToRight : bdRightToLeft);
            g.setFocus();
            g.setCurrentIndex(g.model()->index(0, 1));
            QTest::keyClick(&g, Qt::Key_F2);
            QWidget *ed = g.InplaceEditor();
            QVERIFY(ed && ed->isVisible());
            auto *btn = ed->findChild<QToolButton *>();
            QVERIFY(btn && btn->isVisible());
            // At the trailing edge, full height, and drawn: its face differs
            // from the edit's background and shows the dots.
            QCOMPARE(btn->geometry().top(), 0);
            QCOMPARE(btn->height(), ed->height());
            if (dir == Qt::LeftToRight)
                QCOMPARE(btn->geometry().right(), ed->width() - 1);
            else
                QCOMPARE(btn->geometry().left(), 0);
            const QImage shot = ed->grab().toImage();
            QSet<QRgb> colours;
            // Samples the button's inside, three pixels in from its edges, so that its border
            // cannot supply the second colour. A blank face gives one colour, and a face with dots
            // at least two.
            for (int y = 3; y < btn->height() - 3; ++y)
                for (int x = btn->geometry().left() + 3; x < btn->geometry().right() - 2; ++x)
                    colours.insert(shot.pixel(x, y));
            QVERIFY2(colours.size() >= 2, "the button shows no dots");
            // The counter runs on through both directions, so each pass compares with its own
            // starting value.
            const int before = clicks;
            QTest::mouseClick(btn, Qt::LeftButton);
            QCOMPARE(clicks, before + 1);
            QTest::keyClick(ed, Qt::Key_Return, Qt::ControlModifier);
            QCOMPARE(clicks, before + 2);
            QTest::keyClick(ed, Qt::Key_Escape);
        }
    }

    void multiSelectAndDelete()
    {
        Fixture f;
        // Rows 0 and 2 of three will be selected, leaving a gap, so the deletion must follow the
        // selection and not a continuous range.
        f.ds.AppendRecord({3, "c", "Carl", 1});
        Tk60DBGrid g;
        AddColumn(g, "Id", "Id");
        g.SetOptions(g.Options() | dgMultiSelect);
        g.SetDataSource(&f.src);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        g.selectionModel()->select(g.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        g.selectionModel()->select(g.model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(g.SelectedRows().size(), 2);
        const Tk60BookmarkList marks = g.SelectedBookmarks();
        QCOMPARE(marks.Count(), 2);
        // CurrentRowSelected asks about the record the data set is on: record 1 is marked, record
        // 2 is not. The last record is the second mark, so Find gives 1.
        f.ds.First();
        QVERIFY(marks.CurrentRowSelected());
        f.ds.Next();
        QVERIFY(!marks.CurrentRowSelected());
        f.ds.Last();
        QCOMPARE(marks.Find(f.ds.GetBookmark()), 1);
        TMsgRecorder rec;
        // The recorder supplies the reply to the question and keeps its text. The first answer is
        // no, and all three records must remain.
        rec.Answers = {false};
        QTest::keyClick(&g, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(rec.LastText(), QString("Delete all selected records?"));
        QCOMPARE(f.ds.RecordCount(), 3);
        rec.Answers = {true};
        QTest::keyClick(&g, Qt::Key_Delete, Qt::ControlModifier);
        // Records 1 and 3 go and the one between them, Id 2, stays.
        QCOMPARE(f.ds.RecordCount(), 1);
        QCOMPARE(f.ds.FieldByName("Id")->AsInteger(), 2);
        // The marked rows are gone, so the same key now offers to delete just the current record,
        // with a different question.
        rec.Answers = {true};
        QTest::keyClick(&g, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(rec.LastText(), QString("Delete record?"));
        QCOMPARE(f.ds.RecordCount(), 0);
    }

    void missingFieldShowsNothing()
    {
        Fixture f;
        Tk60DBGrid g;
        Tk60Column *c = g.Columns()->Add();
        c->BiDiField()->SetFieldName_a("NoSuchField");
        c->BiDiField()->SetFieldName_e("NoSuchField");
        AddColumn(g, "Id", "Id");
        g.SetDataSource(&f.src);
        // An unknown field name is tolerated: the column stays, unbound, and shows the name as its
        // title so the mistake can be seen.
        QVERIFY(c->Field() == nullptr);
        QCOMPARE(g.model()->headerData(0, Qt::Horizontal).toString(), QString("NoSuchField"));
        QCOMPARE(g.model()->index(0, 0).data().toString(), QString());
        QVERIFY(!(g.model()->flags(g.model()->index(0, 0)) & Qt::ItemIsEditable));
        // The write is refused before the data set is touched, so it stays in dsBrowse and is not
        // left in an edit with nothing to change.
        QVERIFY(!g.model()->setData(g.model()->index(0, 0), "x"));
        QCOMPARE(f.ds.State(), dsBrowse);
        QCOMPARE(g.model()->index(1, 1).data().toString(), QString("2"));
    }

    void leavingDropsAnUntouchedNewRecord()
    {
        Fixture f;
        QWidget form;
        // The form owns both children and is declared after the fixture, so it deletes the grid
        // before the data goes.
        auto *g = new Tk60DBGrid(&form);
        auto *other = new QLineEdit(&form);
        AddColumn(*g, "Id", "Id");
        g->SetDataSource(&f.src);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        g->setFocus();
        f.ds.Append();
        other->setFocus();
        // Polled because the grid may act on the loss of focus only after events are processed.
        // The record count returns to 2, so nothing was posted.
        QTRY_COMPARE(f.ds.State(), dsBrowse);
        QCOMPARE(f.ds.RecordCount(), 2);
        g->setFocus();
        f.ds.Append();
        f.ds.FieldByName("Id")->SetAsInteger(9);
        other->setFocus();
        // Gives any delayed handling time to run first. Otherwise the check could pass simply
        // because nothing had happened yet.
        QTest::qWait(10);
        QCOMPARE(f.ds.State(), dsInsert); // typed into: kept
    }

    void wheelMovesOneRecordAndReportsAFailedPost()
    {
        Fixture f;
        Tk60DBGrid g;
        AddColumn(g, "Name_a", "Name_e");
        g.SetDataSource(&f.src);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        // Takes the turn in Qt's angle units, 120 to a notch. A negative value moves to the next
        // record and a positive one to the previous.
        auto wheel = [&](int dy) {
            QWheelEvent e(QPointF(10, 10), g.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, dy), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(g.viewport(), &e);
        };
        wheel(-360); // a big turn is still one record
        QCOMPARE(f.ds.RecNo(), 2);
        QCOMPARE(g.currentIndex().row(), 1);
        wheel(120);
        QCOMPARE(f.ds.RecNo(), 1);
        QCOMPARE(g.currentIndex().row(), 0);

        // A record that cannot be posted stays, and the user is told.
        TMsgRecorder rec;
        // Makes every post fail. The edit below changes a field, so the wheel has to post before
        // it can move, and the move is then refused with a single message.
        f.ds.BeforePost = [](TDataSet *) { throw Exception("Name is required"); };
        f.ds.Edit();
        f.ds.FieldByName("Name_e")->SetAsString("Ahmad");
        wheel(-120);
        QCOMPARE(f.ds.State(), dsEdit);
        QCOMPARE(f.ds.RecNo(), 1);
        QCOMPARE(g.currentIndex().row(), 0);
        QCOMPARE(rec.Count(), 1);
        QVERIFY(rec.LastText().contains("Name is required"));
        // Drops the edit that cannot be posted, so nothing tries to post it while the test's
        // objects are destroyed.
        f.ds.Cancel();
    }

    void rowHeightsFollowFonts()
    {
        // The same measure the expected heights are built on: a capital and a letter with a
        // descender, so both extremes of the font count.
        const auto wg = [](const QFont &f) { return QFontMetrics(f).boundingRect("Wg").height(); };
        Tk60DBGrid g;
        g.SetDefaultRowHeight(24);
        g.LayoutChanged();
        // The height of 24 set above is replaced at layout by one taken from the font: text plus
        // 3, plus 1 for the row line. If Wg measures 12, the row is 16.
        QCOMPARE(g.DefaultRowHeight(), wg(g.font()) + 3 + 1);
        QCOMPARE(g.verticalHeader()->defaultSectionSize(), g.DefaultRowHeight());

        // A font set later is measured at the next layout; no row lines, no extra pixel.
        QFont big = g.font();
        big.setPointSize(big.pointSize() * 3);
        g.setFont(big);
        g.SetOptions(g.Options() & ~Tk60DBGridOptions(dgRowLines));
        g.LayoutChanged();
        // Guards the checks that follow: if the larger font measured no taller, they could pass
        // without the new font being used.
        QVERIFY(wg(big) > wg(QFont()));
        QCOMPARE(g.DefaultRowHeight(), wg(big) + 3);
        QCOMPARE(g.verticalHeader()->defaultSectionSize(), wg(big) + 3);

        // The title row takes the highest title font among the columns
        // (plus the header's two-pixel frame).
        AddColumn(g, "Id", "Id", "a", "e");
        Tk60Column *tall = AddColumn(g, "Name_a", "Name_e", "b", "f");
        QFont titleFont = QFont();
        titleFont.setPointSize(titleFont.pointSize() * 4);
        // Only the second column gets the large font, so the header height must come from the
        // tallest title and not from the first. If Wg measures 40, the header is 46.
        tall->Title()->SetFont(titleFont);
        g.LayoutChanged();
        QCOMPARE(g.horizontalHeader()->height(), wg(titleFont) + 4 + 2);
    }
};

// Creates the application object and runs the tests. The moc output is included after it because a
// class with Q_OBJECT defined in a source file has its generated code compiled there too.
QTEST_MAIN(tst_K60DBGrid)
#include "tst_K60DBGrid.moc"
