// The values a clerk types into "General Data Entry", through the real
// program against a real halvero-server, in English and in Arabic: long names
// on one line, big numbers of up to 18 digits, fractions in a big-number
// field, a fraction refused by a whole-number field, the digits of an Arabic
// keyboard in number, date and time boxes, and a paste cut at the field's
// size. The boxes, the grid, search and bulk update must keep every digit,
// and the server's rows must hold exactly what was typed.
#include "Client/Source/Core/ClientMainForm.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Records/General_Table_Form.h"
#include "Client/Source/Records/MigrateForm.h"
#include "Client/Source/Records/RecordSearch.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_dbControls.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Data/ClientDataSet.h"
#include "Support/Program/ProgramScript.h"
#include "Support/RawClient.h"
#include "Support/ServerFixture.h"
#include "Support/TypeText.h"
#include "JourneySteps.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTextBlock>
#include <QtTest>

namespace {

// Drives the real client through one long data-entry scenario, then judges what it left behind.
// Journey runs inside the client: it designs the table, types the records of Entries(), edits,
// searches and bulk-updates them, and leaves its findings as Fail and Report lines. The test class
// starts a server, runs that scenario for a Language, and compares the message boxes, the report
// lines and the server's rows with the expected ones. Both sides share Entries() and NameOf(), so
// a change to an entry affects what is typed and what is expected. The steps build on each other's
// data and keep their order.
const QString TableName = QStringLiteral("Ledger");

// Typed and shown texts are kept apart because the boxes may rewrite the input: Arabic digits
// typed as "١٢٥٠٠" are shown as "12500" after the save. ShiftShown is only the beginning of what
// the time box shows.
struct TEntry {
    QString Name, Count, Total, Born, Shift; // as typed
    QString CountShown, TotalShown, BornShown, ShiftShown; // as the boxes show them after the save
};

// What is typed into the name field of the fourth record: pasted, longer
// than the field's 250 characters, with blanks where the cut falls.
QString PastedName() { return QStringLiteral("Bulk") + QString(244, u'x') + QStringLiteral("  tail"); }
// The paste has 254 characters: 4 for "Bulk", 244 x's, two blanks and "tail". A cut at 250 would
// end in the two blanks, and the expected name is without them, so it has 248 characters.
QString KeptName() { return QStringLiteral("Bulk") + QString(244, u'x'); }

// The position of an entry matters. Index 2 also tries a fraction in Count, and index 3 has no
// name here because its name is pasted. The Total of index 3 ends in 6, the digit that is later
// deleted and typed again. The lists of totals and counts in journey() follow the same order.
const QList<TEntry> &Entries()
{
    static const QList<TEntry> E = {
        {QStringLiteral("Abdulrahman Al-Husseini"), QStringLiteral("7"), QStringLiteral("12345678901234567"),
         QStringLiteral("15/03/1990"), QStringLiteral("08:30"), QStringLiteral("7"), QStringLiteral("12345678901234567"),
         QStringLiteral("15/03/1990"), QStringLiteral("08:30")},
        // Typed with an Arabic keyboard's digits.
        {QStringLiteral("عبد الرحمن خالد الحسيني"), QStringLiteral("١٢٥٠٠"), QStringLiteral("١٢٣٤٥"),
         QStringLiteral("٢٥/١٢/١٩٨٥"), QStringLiteral("٠٩:١٥"), QStringLiteral("12500"), QStringLiteral("12345"),
         QStringLiteral("25/12/1985"), QStringLiteral("09:15")},
        {QStringLiteral("Fraction"), QStringLiteral("3"), QStringLiteral("5894.03"), QStringLiteral("01/01/2000"),
         QStringLiteral("23:59"), QStringLiteral("3"), QStringLiteral("5894.03"), QStringLiteral("01/01/2000"),
         QStringLiteral("23:59")},
        {QString(), QStringLiteral("1"), QStringLiteral("1234567890123456"), QStringLiteral("02/02/2002"),
         QStringLiteral("10:00"), QStringLiteral("1"), QStringLiteral("1234567890123456"), QStringLiteral("02/02/2002"),
         QStringLiteral("10:00")},
    };
    return E;
}

// Use this instead of Entries()[I].Name to find a record: the fourth entry's own Name is empty,
// and its stored name is KeptName().
QString NameOf(int I) { return I == 3 ? KeptName() : Entries()[I].Name; }

// The text of a one-line edit fits its room; a name box shows one line, and
// with the caret at the end its last character is in sight.
void CheckBox(QWidget *W, const QString &When)
{
    // A widget that is neither a line edit nor a plain text edit passes without a check.
    if (auto *E = qobject_cast<QLineEdit *>(W)) {
        // The frame is taken off on both sides, and 4 more pixels for the space around the text: a
        // box 120 wide with a frame of 2 leaves 112.
        const int Room = E->width() - 2 * E->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) - 4;
        if (E->fontMetrics().horizontalAdvance(E->text()) > Room)
            TProgramScript::Fail(QStringLiteral("%1: %2 cuts \"%3\"").arg(When, E->objectName(), E->text()));
    } else if (auto *M = qobject_cast<QPlainTextEdit *>(W)) {
        const QTextBlock B = M->document()->firstBlock();
        // Both counts are needed: a line break makes a second block, while a long name that wraps
        // stays one block with several layout lines. A block without a layout fails too, reported
        // as 0 lines.
        if (M->document()->blockCount() != 1 || !B.layout() || B.layout()->lineCount() != 1)
            TProgramScript::Fail(QStringLiteral("%1: %2 wraps \"%3\" over %4 lines")
                                     .arg(When, M->objectName(), M->toPlainText())
                                     .arg(B.layout() ? B.layout()->lineCount() : 0));
        const QRectF Line = M->document()->documentLayout()->blockBoundingRect(B);
        // One pixel of difference is allowed between the line's height and the viewport.
        if (Line.height() > M->viewport()->height() + 1)
            TProgramScript::Fail(QStringLiteral("%1: %2 is taller than its box").arg(When, M->objectName()));
        // textCursor() hands out a copy, so the move takes effect only once the cursor is set
        // back. The caret stays at the end of the text after the check.
        QTextCursor C = M->textCursor();
        C.movePosition(QTextCursor::End);
        M->setTextCursor(C);
        if (!M->viewport()->rect().contains(M->cursorRect()))
            TProgramScript::Fail(QStringLiteral("%1: the end of \"%2\" cannot be brought into sight").arg(When, M->toPlainText()));
    }
}

// "NOTE <When> <text>" for the cut note shown beside Box, if one shows; a
// note away from its box, or over another control, fails.
void ReportNote(QWidget *Box, const QString &When)
{
    bool Misplaced = false;
    // ShownCutNote also fills Misplaced, which has a meaning only when a note is returned.
    QLabel *Note = ShownCutNote(Box, Misplaced);
    if (!Note)
        return;
    if (Misplaced)
        TProgramScript::Fail(QStringLiteral("the note of %1 is not beside it, or covers another control").arg(Box->objectName()));
    // The test compares the whole list of NOTE lines, so a note that shows at a moment when none
    // is expected makes the run fail.
    TProgramScript::Report(QStringLiteral("NOTE %1 %2").arg(When, Note->text()));
}

// The grid's text of a column in the row showing Name.
QString GridText(TGeneralTableForm *F, const QString &Name, const QString &Column)
{
    // Columns are found by their header text, so the lookup doesn't depend on their order in the
    // grid. The first row with the name wins. A missing column gives "<no row>" just as a missing
    // name does.
    QAbstractItemModel *M = F->dbgrd1->model();
    int NameCol = -1, Col = -1;
    for (int C = 0; C < M->columnCount(); ++C) {
        const QString H = M->headerData(C, Qt::Horizontal).toString();
        if (H == QLatin1String("FullName"))
            NameCol = C;
        if (H == Column)
            Col = C;
    }
    for (int R = 0; R < M->rowCount() && NameCol >= 0 && Col >= 0; ++R)
        if (M->data(M->index(R, NameCol)).toString() == Name)
            return M->data(M->index(R, Col)).toString();
    return QStringLiteral("<no row>");
}

// The boxes are read as they stand, so the form must already be on record I. The grid is searched
// by name and doesn't depend on the current record.
void CheckShown(TGeneralTableForm *F, int I, const QString &When)
{
    const TEntry &E = Entries()[I];
    const QList<QPair<QString, QString>> Expect = {
        {QStringLiteral("FullName_Memo"), NameOf(I)}, {QStringLiteral("Count_text"), E.CountShown},
        {QStringLiteral("Total_text"), E.TotalShown}, {QStringLiteral("Born_Date"), E.BornShown},
    };
    for (const auto &X : Expect) {
        QWidget *W = Child<QWidget>(F, X.first);
        if (ShownText(W) != X.second)
            TProgramScript::Fail(QStringLiteral("%1: %2 shows \"%3\", not \"%4\"").arg(When, X.first, ShownText(W), X.second));
        CheckBox(W, When);
    }
    // Only the start is compared, so a box showing "08:30:00" agrees with "08:30". That is why
    // Shift is not in the list above.
    if (!ShownText(Child<QWidget>(F, QStringLiteral("Shift_Time"))).startsWith(E.ShiftShown))
        TProgramScript::Fail(QStringLiteral("%1: Shift shows \"%2\"").arg(When, ShownText(Child<QWidget>(F, QStringLiteral("Shift_Time")))));
    const QString Other = Child<QLabel>(F, QStringLiteral("Born_lbl2"))->text();
    // Only the shape is checked, not the converted date: two digits, two digits and four digits
    // with dashes. Without the Unicode option \d matches 0 to 9 only, so Arabic digits or an empty
    // label fail here.
    if (!QRegularExpression(QStringLiteral("^\\d\\d-\\d\\d-\\d{4}$")).match(Other).hasMatch())
        TProgramScript::Fail(QStringLiteral("%1: other calendar shows \"%2\"").arg(When, Other));
    // The grid must show the same text as the box, so a big number turned to an exponent or
    // rounded in only one of them is noticed.
    if (GridText(F, NameOf(I), QStringLiteral("Total")) != E.TotalShown)
        TProgramScript::Fail(QStringLiteral("%1: the grid shows Total \"%2\"").arg(When, GridText(F, NameOf(I), QStringLiteral("Total"))));
}

// Adds a step that searches the entry form and compares the names found. The texts are captured as
// copies, so the step doesn't depend on the caller's arguments staying alive.
void Search(TProgramScript &S, const QString &Field, const QString &Op, const QString &Value, const QStringList &Expect)
{
    const QString What = QStringLiteral("search %1 %2 %3").arg(Field, Op, Value);
    S.ThenFinish(What, [&S] { return EntryForm(S) != nullptr; }, [&S, Field, Op, Value, Expect, What] {
        const QStringList Found = SearchFor(S, EntryForm(S), Field, Op, Value);
        // The whole list is compared: a row too many, a row missing or another order fails.
        if (Found != Expect)
            TProgramScript::Fail(What + QStringLiteral(" found ") + Found.join(u'|'));
    });
}

// The order of the steps is part of the test. The refused fraction needs the saved first record,
// the half-done bulk update needs the row deleted on the server, and the last bulk update works on
// the rows the search before it left in the form.
void Journey(TProgramScript &S)
{
    S.LogInAdmin();
    S.Do(QStringLiteral("choose Tables"), [&S] { S.Main()->mNewTable->trigger(); });
    S.ThenFinish(
        QStringLiteral("design the table"), [] { return Modal("MigrateDb") != nullptr; },
        [] {
            auto *D = qobject_cast<TMigrateDb *>(Modal("MigrateDb"));
            ClickWidget(D->rbNewTable);
            TypeInto(D->xTableName, TableName);
            // The date in the middle column, its other-calendar date before
            // the third column's title.
            const QList<QPair<QString, int>> Fields = {{QStringLiteral("FullName"), 0}, {QStringLiteral("Born"), 2},
                                                       {QStringLiteral("Total"), 11},   {QStringLiteral("Count"), 1},
                                                       {QStringLiteral("Shift"), 3},    {QStringLiteral("Note"), 0}};
            // The number beside each name is the code of its type: 0 Text, 1 Number, 2 Date, 3
            // Time, 11 Big Number. It is looked up in the combo box's data, so the order of the
            // list there doesn't matter.
            for (const auto &N : Fields) {
                ClickWidget(D->btnAddField);
                // A new field is added at the end, so its row is the last one. The same number
                // makes up the name of its type box, such as cbType0 for the first field.
                const int Row = D->Grid->rowCount() - 1;
                QLineEdit *Editor = nullptr;
                // Adding a field opens its name cell for typing. The editor is a child of the
                // grid's viewport, and hidden line edits there are passed over.
                for (QLineEdit *E : D->Grid->viewport()->findChildren<QLineEdit *>())
                    if (E->isVisible())
                        Editor = E;
                if (!Editor)
                    TProgramScript::Abort(QStringLiteral("the name cell does not open"));
                QTest::keyClicks(Editor, N.first);
                QTest::keyClick(Editor, Qt::Key_Return);
                // Gives the grid time to take the name and close the editor before the type is
                // chosen.
                QTest::qWait(50);
                auto *Type = Child<QComboBox>(D->Grid, QStringLiteral("cbType%1").arg(Row));
                const int I = Type->findData(N.second);
                Type->setCurrentIndex(I);
                // Qt emits activated only when a user picks an item, not on setCurrentIndex, so
                // the signal is sent by hand for the designer to take the type.
                emit Type->activated(I);
            }
            ClickWidget(D->btnNewTable);
        });
    S.Then(
        QStringLiteral("close the designer"), [] { return Modal("MigrateDb") != nullptr; },
        [] { ClickWidget(qobject_cast<TMigrateDb *>(Modal("MigrateDb"))->btnClose); });

    OpenEntry(S, TableName);
    for (int I = 0; I < Entries().size(); ++I) {
        // Copied for the step's lambda, which must not refer to the loop's own variables.
        const TEntry E = Entries()[I];
        S.ThenFinish(QStringLiteral("type record %1").arg(I + 1), [&S] { return EntryForm(S) != nullptr; }, [&S, E, I] {
            TGeneralTableForm *F = EntryForm(S);
            ClickWidget(F->btnAdd);
            QWidget *Name = Child<QWidget>(F, QStringLiteral("FullName_Memo"));
            if (I == 3) {
                // Pasted: the box shows at once what the field keeps.
                ClickWidget(Name);
                // The clipboard must hold the text before Ctrl+V. The key goes to the box itself,
                // so the field's own handling of a paste is what gets tested.
                QApplication::clipboard()->setText(PastedName());
                QTest::keyClick(Name, Qt::Key_V, Qt::ControlModifier);
                if (ShownText(Name) != KeptName())
                    TProgramScript::Fail(QStringLiteral("the pasted name shows %1 characters: \"%2\"")
                                             .arg(ShownText(Name).size()).arg(ShownText(Name).right(8)));
                // And says so under the box, where the user is looking.
                ReportNote(Name, QStringLiteral("pasted"));
            } else {
                TypeInto(Name, E.Name);
                // A typed name fits the field, so no note is expected here.
                ReportNote(Name, QStringLiteral("typed"));
            }
            QWidget *Count = Child<QWidget>(F, QStringLiteral("Count_text"));
            if (I == 2) {
                // A fraction in a whole-number box: refused, and told why.
                S.Answers = {};
                TypeInto(Count, QStringLiteral("12.5"));
                // Typing drops only the point and keeps the digits, so "12.5" leaves "125". The
                // record's own Count is typed right after this and must replace it.
                if (ShownText(Count) != QLatin1String("125"))
                    TProgramScript::Fail(QStringLiteral("a whole-number box took \"%1\"").arg(ShownText(Count)));
            }
            TypeInto(Count, E.Count);
            // Typing in Count has moved the focus away from the name, so the note of the pasted
            // record must be gone by now.
            ReportNote(Name, QStringLiteral("left"));
            TypeInto(Child<QWidget>(F, QStringLiteral("Total_text")), E.Total);
            TypeInto(Child<QWidget>(F, QStringLiteral("Born_Date")), E.Born);
            TypeInto(Child<QWidget>(F, QStringLiteral("Shift_Time")), E.Shift);
            // Before the save the box may show either the digits as typed or their converted form:
            // "١٢٣٤٥" and "12345" are both accepted. After the save CheckShown takes only the
            // second.
            if (ShownText(Child<QWidget>(F, QStringLiteral("Total_text"))) != E.Total &&
                ShownText(Child<QWidget>(F, QStringLiteral("Total_text"))) != E.TotalShown)
                TProgramScript::Fail(QStringLiteral("Total took \"%1\" of \"%2\"").arg(ShownText(Child<QWidget>(F, QStringLiteral("Total_text"))), E.Total));
            S.Answers = {};
            ClickWidget(F->btnSave);
            // A refused save would leave the dataset in its insert or edit state.
            if (F->dbTable->State() != dsBrowse)
                TProgramScript::Fail(QStringLiteral("record %1 is not saved").arg(I + 1));
            // Lets the form and the grid catch up with the saved record before they are read.
            S.Settle(100);
            CheckShown(F, I, QStringLiteral("typed record %1").arg(I + 1));
        });
    }
    // One digit taken back and typed again: the number stays exact.
    S.ThenFinish(QStringLiteral("retype a digit"), [&S] { return EntryForm(S) != nullptr; }, [&S] {
        TGeneralTableForm *F = EntryForm(S);
        F->dbTable->Locate(QStringLiteral("FullName"), NameOf(3));
        S.Settle(50);
        QWidget *Total = Child<QWidget>(F, QStringLiteral("Total_text"));
        ClickWidget(Total);
        // "1234567890123456" loses its 6 and gets it back, so the expected Total is unchanged, but
        // the field has been edited and saved again.
        QTest::keyClick(Total, Qt::Key_End);
        QTest::keyClick(Total, Qt::Key_Backspace);
        QTest::keyClick(Total, Qt::Key_6);
        ClickWidget(F->btnSave);
        CheckShown(F, 3, QStringLiteral("a digit retyped"));
    });
    // A fraction pasted into the whole-number box of a record being edited,
    // then Save (twice): refused once each time, the pasted text kept in the
    // box for correcting, the server's value untouched; corrected, it saves.
    for (int Try = 1; Try <= 2; ++Try) {
        S.ThenFinish(QStringLiteral("paste a fraction and save, try %1").arg(Try), [&S] { return EntryForm(S) != nullptr; }, [&S] {
            TGeneralTableForm *F = EntryForm(S);
            // On the first try the form is browsing and is moved to the first entry. On the second
            // it is still editing with the refused text in the box, and must stay there for the
            // second Save to be tested on it.
            if (F->dbTable->State() == dsBrowse) {
                F->dbTable->First();
                F->dbTable->Locate(QStringLiteral("FullName"), NameOf(0));
            }
            QWidget *Count = Child<QWidget>(F, QStringLiteral("Count_text"));
            ClickWidget(Count);
            // Selects the old value so that the paste replaces it. Unlike typing, the paste keeps
            // the point, so the box holds "12.5" until Save refuses it.
            QTest::keyClick(Count, Qt::Key_A, Qt::ControlModifier);
            QApplication::clipboard()->setText(QStringLiteral("12.5"));
            QTest::keyClick(Count, Qt::Key_V, Qt::ControlModifier);
            S.Answers = {};
            ClickWidget(F->btnSave);
        });
        // What the refusal leaves behind is read in a step of its own, after the Save step has
        // finished.
        S.ThenFinish(QStringLiteral("the fraction is kept, try %1").arg(Try), [&S] { return EntryForm(S) != nullptr; }, [&S] {
            TGeneralTableForm *F = EntryForm(S);
            QWidget *Count = Child<QWidget>(F, QStringLiteral("Count_text"));
            const QString No = F->dbTable->FieldByName(QStringLiteral("AutoNo"))->AsString();
            // The line holds the box's text, the dataset's state, the focus and the Count the
            // server has for this AutoNo. The expected line is "12.5", the number of dsEdit,
            // "focused" and 7, the value saved before.
            TProgramScript::Report(QStringLiteral("REFUSED %1 %2 %3 %4")
                                       .arg(ShownText(Count), QString::number(int(F->dbTable->State())),
                                            Count->window()->focusWidget() == Count ? QStringLiteral("focused") : QStringLiteral("unfocused"),
                                            MethodAdminClient->DLookup(TableName, QStringLiteral("Count"), QStringLiteral("AutoNo=") + No)));
        });
    }
    S.ThenFinish(QStringLiteral("correct the fraction"), [&S] { return EntryForm(S) != nullptr; }, [&S] {
        TGeneralTableForm *F = EntryForm(S);
        QWidget *Count = Child<QWidget>(F, QStringLiteral("Count_text"));
        const QString No = F->dbTable->FieldByName(QStringLiteral("AutoNo"))->AsString();
        S.Answers = {};
        TypeInto(Count, QStringLiteral("12"));
        ClickWidget(F->btnSave);
        TProgramScript::Report(QStringLiteral("CORRECTED %1 %2").arg(QString::number(int(F->dbTable->State())),
                                                                   MethodAdminClient->DLookup(TableName, QStringLiteral("Count"), QStringLiteral("AutoNo=") + No)));
        // Back as it was, for the checks that follow.
        TypeInto(Count, Entries()[0].Count);
        ClickWidget(F->btnSave);
    });
    // Another desk deletes a record this window still shows: its change is
    // refused, in the interface's language.
    S.ThenFinish(QStringLiteral("a record gone from the server"), [&S] { return EntryForm(S) != nullptr; }, [&S] {
        TGeneralTableForm *F = EntryForm(S);
        ClickWidget(F->btnAdd);
        TypeInto(Child<QWidget>(F, QStringLiteral("FullName_Memo")), QStringLiteral("Gone"));
        S.Answers = {};
        ClickWidget(F->btnSave);
        // Read after the save, when the record exists on the server under this number.
        const QString No = F->dbTable->FieldByName(QStringLiteral("AutoNo"))->AsString();
        // Deletes directly through the server's method and not through the form, so the form's
        // dataset still holds the row and doesn't know it is gone.
        if (!MethodAdminClient->DeleteRecord(TableName, QStringLiteral("AutoNo=") + No))
            TProgramScript::Abort(QStringLiteral("the other desk could not delete: ") + MethodAdminClient->ErrorMessage());
        TypeInto(Child<QWidget>(F, QStringLiteral("FullName_Memo")), QStringLiteral("Gone again"));
        ClickWidget(F->btnSave);
        // Drops the refused change but not the row. The row stays in the window and is the one the
        // next bulk update can't reach.
        ClickWidget(F->btnCancel);
        // The test reads this number back to build the exact text of the bulk update's report.
        TProgramScript::Report(QStringLiteral("GONE ") + No);
    });
    // The bulk update that reaches all but that record: counted, the reason
    // said once, the record listed, in a box that fits the screen; the
    // "select all" boxes follow the cleared selection.
    S.ThenFinish(QStringLiteral("half-done bulk update"), [&S] { return EntryForm(S) != nullptr; }, [&S] {
        TGeneralTableForm *F = EntryForm(S);
        ClickWidget(F->btnEdit);
        ClickWidget(F->cbCheckAll);
        // Ticking one "select all" box must tick the other and select each row of the dataset, the
        // deleted one included.
        if (!F->cbCheckAll2->Checked() || F->dbgrd1->SelectedCount() != F->dbTable->RecordCount())
            TProgramScript::Fail(QStringLiteral("select all: %1 of %2 rows").arg(F->dbgrd1->SelectedCount()).arg(F->dbTable->RecordCount()));
        ChooseField(F->cbFieldName3, QStringLiteral("Note"));
        TypeInto(F->xEdit, QStringLiteral("checked"));
        S.Answers = {};
        // Set only around this update, so that the pictures are taken of its boxes and not of
        // later ones.
        S.BoxShots = QStringLiteral("values-bulk-");
        ClickWidget(F->btnUpdate);
        S.BoxShots.clear();
        if (F->cbCheckAll->Checked() || F->cbCheckAll2->Checked() || F->dbgrd1->SelectedCount() != 0)
            TProgramScript::Fail(QStringLiteral("after the update \"select all\" stays ticked"));
        ClickWidget(F->btn7);
    });
    // Closing and opening again makes the form start anew, so the checks that follow read the
    // values from the server and not those left in the old window.
    S.ThenFinish(QStringLiteral("close the entry window"), [&S] { return EntryForm(S) != nullptr; },
                 [&S] { ClickWidget(EntryForm(S)->btnClose); });

    OpenEntry(S, TableName);
    // "*" finds all the records. The one deleted on the server must not be among them, though the
    // old window still showed it.
    Search(S, QStringLiteral("FullName"), QStringLiteral("Like"), QStringLiteral("*"), {NameOf(0), NameOf(1), NameOf(2), NameOf(3)});
    S.ThenFinish(QStringLiteral("reopened"), [&S] { return EntryForm(S) != nullptr; }, [&S] {
        TGeneralTableForm *F = EntryForm(S);
        for (int I = 0; I < Entries().size(); ++I) {
            // Each round starts from the first record and then goes to the entry by name, so
            // CheckShown finds the boxes on the right record.
            F->dbTable->First();
            F->dbTable->Locate(QStringLiteral("FullName"), NameOf(I));
            S.Settle(50);
            CheckShown(F, I, QStringLiteral("reopened record %1").arg(I + 1));
        }
        SaveShot(F, QStringLiteral("values-entry"));
        // The other-calendar dates and the next column's titles read apart.
        for (const QString &X : ClipFaults(F))
            TProgramScript::Fail(X);
    });
    // All 17 digits have to reach the server: with a rounded value this search would not find the
    // record.
    Search(S, QStringLiteral("Total"), QStringLiteral("="), QStringLiteral("12345678901234567"), {NameOf(0)});
    Search(S, QStringLiteral("Total"), QStringLiteral("="), QStringLiteral("5894.03"), {NameOf(2)});
    // Searched with Arabic digits, while the value is stored as the number 12500.
    Search(S, QStringLiteral("Count"), QStringLiteral("="), QStringLiteral("١٢٥٠٠"), {NameOf(1)});
    // Finds the pasted record by a part of its name. It also leaves this record alone in the form
    // for the bulk update below.
    Search(S, QStringLiteral("FullName"), QStringLiteral("Like"), QStringLiteral("Bulk"), {NameOf(3)});
    S.ThenFinish(QStringLiteral("bulk update"), [&S] { return EntryForm(S) != nullptr; }, [&S] {
        TGeneralTableForm *F = EntryForm(S);
        ClickWidget(F->btnEdit);
        // Selects what the last search found, which is the fourth entry only. The first three
        // totals stay as typed, and the test checks that on the server.
        ClickWidget(F->cbCheckAll);
        QListWidget *L = F->cbFieldName3;
        QListWidgetItem *Item = L->findItems(QStringLiteral("Total"), Qt::MatchExactly).value(0);
        // The item must be scrolled into view first: the rectangle of an item out of sight lies
        // outside the viewport, and the click would miss it.
        L->scrollToItem(Item);
        QTest::mouseClick(L->viewport(), Qt::LeftButton, {}, L->visualItemRect(Item).center());
        TypeInto(F->xEdit, QStringLiteral("123456789012345678"));
        S.Answers = {};
        ClickWidget(F->btnUpdate);
        ClickWidget(F->btn7);
        if (ShownText(Child<QWidget>(F, QStringLiteral("Total_text"))) != QLatin1String("123456789012345678"))
            TProgramScript::Fail(QStringLiteral("after the bulk update Total shows ") + ShownText(Child<QWidget>(F, QStringLiteral("Total_text"))));
    });
    CloseEntryAndExit(S);
}

// The key must be the same as the name given to J.Run in the test.
const QHash<QString, TScenario> Scenarios = {{QStringLiteral("values"), Journey}};

} // namespace

// Runs the whole scenario once for each language row, with a server started anew each time.
class tst_JourneyValues : public QObject {
    Q_OBJECT
private slots:
    void journey_data();
    void journey();
};

void tst_JourneyValues::journey_data()
{ JourneyLanguages(); }

// Judges a finished run from outside the program: first that it ended properly, then its boxes and
// reports, then the rows on the server, and last the failures the steps noted themselves.
void tst_JourneyValues::journey()
{
    QFETCH(QString, Language);
    TJourneyServer J;
    QVERIFY2(J.Start(), qPrintable(J.Server.Error()));
    TRawClient &C = J.Admin;

    const TProgramResult R = J.Run(QStringLiteral("values"), Language, 300000);
    // Checked before anything else, because a run that stopped halfway would make the later
    // comparisons fail for misleading reasons.
    QVERIFY2(R.Finished && R.ExitCode == 0, qPrintable(R.Describe()));
    const QStringList Boxes = R.Boxes();
    const bool Arabic = Language == QLatin1String("ar");
    // Counts the boxes that contain the text, not how often it occurs, so a result of 1 means that
    // a single box said it.
    const auto Shown = [&Boxes](const QString &Text) {
        return std::count_if(Boxes.begin(), Boxes.end(), [&](const QString &B) { return B.contains(Text); });
    };
    // A fraction typed into a whole-number field is refused, saying why.
    QVERIFY2(Shown(Arabic ? QStringLiteral("الأرقام الصحيحة") : QStringLiteral("whole numbers")) >= 1, qPrintable(Boxes.join(u'\n')));
    // The pasted fraction: refused once for each Save, in the interface's
    // language, the text kept in the box and the server's value untouched;
    // corrected, it is saved.
    QCOMPARE(Shown(Arabic ? QStringLiteral("الحقل Count يقبل الأرقام الصحيحة فقط، بدون كسور: '12.5' -> OK")
                          : QStringLiteral("The field Count takes whole numbers only, without fractions: '12.5' -> OK")),
             2);
    // Two equal lines, one for each try: the second Save must leave things exactly as the first
    // did.
    QCOMPARE(R.Starting(QStringLiteral("REFUSED ")), QStringList(2, QStringLiteral("12.5 %1 focused 7").arg(int(dsEdit))));
    QCOMPARE(R.Starting(QStringLiteral("CORRECTED ")), QStringList{QStringLiteral("%1 12").arg(int(dsBrowse))});
    // The change to the deleted record, refused once; the bulk update that
    // missed it, with its counts, its reason once and the record listed.
    const QString Gone = R.Starting(QStringLiteral("GONE ")).value(0);
    // Without the number, the report below would be looked for with empty brackets and fail
    // without showing why.
    QVERIFY(!Gone.isEmpty());
    QVERIFY2(Shown(Arabic ? QStringLiteral("تعذر حفظ السجل: السجل غير موجود أو عدله مستخدم آخر ->")
                          : QStringLiteral("GeneralTableForm: Record not found or changed by another user. ->")) == 1,
             qPrintable(Boxes.join(u'\n')));
    // Five rows were selected: the four entries are updated and the deleted record is not. Only
    // its number is filled in; the counts are part of the text.
    const QString Report = Arabic ? QStringLiteral("تم تحديث 4 سجلات لم يتم تحديث سجل واحد: السجل غير موجود أو عدله مستخدم آخر "
                                                   "أرقام السجلات التي لم يتم تحديثها: [%1] -> OK")
                                  : QStringLiteral("4 records updated 1 record not updated: Record not found or changed by "
                                                   "another user. The records not updated: [%1] -> OK");
    QVERIFY2(Shown(Report.arg(Gone)) == 1, qPrintable(Boxes.join(u'\n')));
    // No box of the Arabic interface opens with a Latin word.
    if (Arabic)
        for (const QString &B : Boxes) {
            // Digits, blanks and signs before the first letter are passed over, and a box without
            // letters passes.
            const auto First = std::find_if(B.begin(), B.end(), [](QChar C) { return C.isLetter(); });
            QVERIFY2(First == B.end() || First->script() != QChar::Script_Latin, qPrintable(B));
        }

    // The paste is said to be cut, once, and the note goes when the clerk
    // moves on; typing that fits says nothing.
    QCOMPARE(R.Starting(QStringLiteral("NOTE ")),
             QStringList{Language == QLatin1String("ar") ? QStringLiteral("pasted أقصى عدد للأحرف في هذا الحقل 250، وحُذف ما زاد عليه.")
                                                         : QStringLiteral("pasted This field holds 250 characters at most; the rest was cut.")});
    const QList<QVariantMap> Rows = ServerRows(C, QStringLiteral("Select * from Ledger order by AutoNo"));
    // The deleted record must not have come back through the refused save or the bulk update.
    QCOMPARE(Rows.size(), 4);
    // The half-done update must still have reached all the records that exist.
    for (const QVariantMap &Row : Rows)
        QCOMPARE(Row.value(QStringLiteral("Note")).toString(), QStringLiteral("checked"));
    for (const QVariantMap &Row : Rows)
        qInfo().noquote() << "ROW" << Row.value(QStringLiteral("FullName")).toString().left(30) << Row.value(QStringLiteral("Count")).toString()
                          << Row.value(QStringLiteral("Total")).toString();
    // The whole numbers are expected as 64-bit integers and only 5894.03 as a double. A double
    // can't hold 12345678901234567 and would give 12345678901234568. The last value comes from the
    // final bulk update, not from the entry.
    const QList<QVariant> Totals = {QVariant(12345678901234567LL), QVariant(12345LL), QVariant(5894.03),
                                    QVariant(123456789012345678LL)};
    const QList<int> Counts = {7, 12500, 3, 1};
    for (int I = 0; I < 4; ++I) {
        QCOMPARE(Rows[I].value(QStringLiteral("FullName")).toString(), NameOf(I));
        QCOMPARE(Rows[I].value(QStringLiteral("Count")).toInt(), Counts[I]);
        const QVariant T = Rows[I].value(QStringLiteral("Total"));
        // The type is compared on its own because QVariant treats an integer and a double of the
        // same value as equal, which would hide a total stored in the wrong kind.
        QCOMPARE(T.typeId(), Totals[I].typeId());
        QCOMPARE(T, Totals[I]);
        // Only the date part is compared, in ISO order: "15/03/1990" must be stored as
        // "1990-03-15".
        QCOMPARE(Rows[I].value(QStringLiteral("Born")).toString().left(10),
                 QDate::fromString(Entries()[I].BornShown, QStringLiteral("dd/MM/yyyy")).toString(Qt::ISODate));
        // The stored time may carry more than hours and minutes, so it only has to contain "08:30"
        // and the like.
        QVERIFY2(Rows[I].value(QStringLiteral("Shift")).toString().contains(Entries()[I].ShiftShown),
                 qPrintable(Rows[I].value(QStringLiteral("Shift")).toString()));
    }
    // A fault noted inside the program, such as a cut text or a wrong grid value, fails the test
    // here even when the server's rows are right.
    QVERIFY2(R.Fails().isEmpty(), qPrintable(R.Describe()));
}

HV_PROGRAM_TEST_MAIN(tst_JourneyValues, Scenarios)
#include "tst_JourneyValues.moc"
