// A user's work with a table of their own, through the real program against
// a real halvero-server, in English and in Arabic: the table is designed in
// the "Tables" window (one field of every type), three people are typed into
// "General Data Entry" with a photo each, the window is closed and opened
// again, records are searched by text, number and date with Latin and Arabic
// values, one field is changed in bulk and one record deleted. Every entry
// control must show its stored value whole, and the server's rows and user
// log must hold what was typed.
#include "Client/Source/Core/ClientMainForm.h"
#include "Client/Source/Records/General_Table_Form.h"
#include "Client/Source/Records/MigrateForm.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_dbControls.h"
#include "Library/K60/K60_Ctrls.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Data/ClientDataSet.h"
#include "JourneySteps.h"
#include "Support/Program/ProgramScript.h"
#include "Support/RawClient.h"
#include "Support/ServerFixture.h"
#include "Support/TypeText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTextBlock>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

namespace {


const QString TableName = QStringLiteral("Staff");

// What the user types for each person (the photo's colour tells them apart).
struct TPerson {
    QString Name, Salary, Total, Born, Shift;
    bool Active;
    QString Dept;
};

const QList<TPerson> &People()
{
    static const QList<TPerson> P = {
        {QStringLiteral("Ali Hassan"), QStringLiteral("1500"), QStringLiteral("12345678901"), QStringLiteral("15/03/1990"),
         QStringLiteral("08:30"), true, QStringLiteral("مسلم")},
        {QStringLiteral("سارة أحمد"), QStringLiteral("2500"), QStringLiteral("98765432109"), QStringLiteral("17/12/2026"),
         QStringLiteral("14:05"), false, QStringLiteral("غير مسلم")},
        {QStringLiteral("Omar O'Neil"), QStringLiteral("900"), QStringLiteral("5"), QStringLiteral("01/01/2000"),
         QStringLiteral("23:59"), true, QStringLiteral("مسلم")},
    };
    return P;
}

// The fields the user adds after the template rows, with their type codes.
struct TNewField {
    QString Name;
    int Type;
};
const QList<TNewField> NewFields = {
    {QStringLiteral("FullName"), 0}, {QStringLiteral("Salary"), 1}, {QStringLiteral("Total"), 11},
    {QStringLiteral("Born"), 2},     {QStringLiteral("Shift"), 3},  {QStringLiteral("Active"), 4},
    {QStringLiteral("Photo"), 6},    {QStringLiteral("Dept"), 8},   {QStringLiteral("Serial"), 7},
};

// The width the text of an edit needs against the room it has.
bool Fits(QWidget *W)
{
    const QString T = ShownText(W);
    if (T.isEmpty())
        return true;
    const int Need = W->fontMetrics().horizontalAdvance(T);
    int Room = W->contentsRect().width();
    if (auto *E = qobject_cast<QLineEdit *>(W)) {
        const QMargins M = E->textMargins();
        // The frame and the edit's own side margins (2 px each).
        Room = E->width() - M.left() - M.right() - 2 * E->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) - 4;
        if (E->fontMetrics().height() > E->contentsRect().height())
            return false;
    } else if (auto *M = qobject_cast<QPlainTextEdit *>(W)) {
        Room = M->viewport()->width() - 2 * int(M->document()->documentMargin());
        // The first line must lie inside the box, not above or below it.
        const QRectF Line = M->document()->documentLayout()->blockBoundingRect(M->document()->firstBlock());
        const int Top = int(M->document()->documentMargin());
        if (Top + Line.height() > M->viewport()->height() + 1 || M->verticalScrollBar()->value() != 0)
            return false;
    } else if (auto *L = qobject_cast<QLabel *>(W)) {
        return L->fontMetrics().horizontalAdvance(L->text()) <= L->contentsRect().width() &&
               L->fontMetrics().height() <= L->contentsRect().height();
    }
    return Need <= Room;
}

// Pieces of the entry area that lie on each other, labels that do not fit,
// and grid titles cut.
void CheckLayout(TGeneralTableForm *F, const QString &When)
{
    QList<QWidget *> Kids;
    for (QWidget *W : F->ScrollArea->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (W->isVisible() && !F->Nodes.contains(W))
            Kids << W;
    for (int I = 0; I < Kids.size(); ++I) {
        if (auto *L = qobject_cast<QLabel *>(Kids[I]); L && !L->text().isEmpty() && !Fits(L))
            TProgramScript::Fail(QStringLiteral("%1: label %2 cuts \"%3\"").arg(When, L->objectName(), L->text()));
        for (int J = I + 1; J < Kids.size(); ++J)
            if (Kids[I]->geometry().intersects(Kids[J]->geometry()))
                TProgramScript::Fail(QStringLiteral("%1: %2 lies on %3").arg(When, Kids[I]->objectName(), Kids[J]->objectName()));
    }
    // The skinned grid draws a title 3 pixels in from each side, at the title's font.
    TacDBGridColumns &Cols = F->dbgrd1->Columns();
    for (int I = 0; I < Cols.Count(); ++I) {
        TacColumnTitleMod *T = Cols[I]->Title();
        if (!Cols[I]->Visible() || T->Caption().isEmpty())
            continue;
        const int Need = QFontMetrics(T->Font()).horizontalAdvance(T->Caption()) + 6;
        if (F->dbgrd1->columnWidth(I) < Need)
            TProgramScript::Fail(QStringLiteral("%1: grid title %2 cut (%3 < %4)").arg(When, T->Caption()).arg(F->dbgrd1->columnWidth(I)).arg(Need));
    }
}

// The controls of the current record, checked against what was typed.
void CheckShown(TGeneralTableForm *F, const TPerson &P, const QString &When, bool Photo = true)
{
    const QList<QPair<QString, QString>> Expect = {
        {QStringLiteral("FullName_Memo"), P.Name}, {QStringLiteral("Salary_text"), P.Salary},
        {QStringLiteral("Total_text"), P.Total},   {QStringLiteral("Born_Date"), P.Born},
        {QStringLiteral("Dept_FixedList"), P.Dept},
    };
    for (const auto &E : Expect) {
        QWidget *W = Child<QWidget>(F, E.first);
        if (ShownText(W) != E.second)
            TProgramScript::Fail(QStringLiteral("%1: %2 shows \"%3\", not \"%4\"").arg(When, E.first, ShownText(W), E.second));
        else if (!Fits(W))
            TProgramScript::Fail(QStringLiteral("%1: %2 cuts \"%3\"").arg(When, E.first, ShownText(W)));
    }
    if (!ShownText(Child<QWidget>(F, QStringLiteral("Shift_Time"))).startsWith(P.Shift))
        TProgramScript::Fail(QStringLiteral("%1: Shift shows \"%2\"").arg(When, ShownText(Child<QWidget>(F, QStringLiteral("Shift_Time")))));
    if (Child<Tk11dbCheckBox>(F, QStringLiteral("Active_check"))->Checked() != P.Active)
        TProgramScript::Fail(When + QStringLiteral(": Active check box"));
    if (Photo && Child<QLabel>(F, QStringLiteral("Photo_pnl"))->pixmap().isNull())
        TProgramScript::Fail(When + QStringLiteral(": no photo shown"));
    const QString Other = Child<QLabel>(F, QStringLiteral("Born_lbl2"))->text();
    if (!QRegularExpression(QStringLiteral("^\\d\\d-\\d\\d-\\d{4}$")).match(Other).hasMatch())
        TProgramScript::Fail(QStringLiteral("%1: other calendar shows \"%2\"").arg(When, Other));
    CheckLayout(F, When);
}

// Search: field, operator, value typed into the search panel; Expect the
// names found.
void Search(TProgramScript &S, const QString &Field, const QString &Op, const QString &Value, const QStringList &Expect)
{
    const QString What = QStringLiteral("search %1 %2 %3").arg(Field, Op, Value);
    S.ThenFinish(What, [&S] { return EntryForm(S) != nullptr; }, [&S, Field, Op, Value, Expect, What] {
        TGeneralTableForm *F = EntryForm(S);
        const QStringList Found = SearchFor(S, F, Field, Op, Value);
        if (F->Pform1->isVisible())
            TProgramScript::Fail(What + QStringLiteral(": Enter did not search"));
        TProgramScript::Report(QStringLiteral("FOUND %1 -> %2 [%3]").arg(What, F->lblRecordCount->text(), Found.join(u'|')));
        if (Found != Expect)
            TProgramScript::Fail(What + QStringLiteral(" found ") + Found.join(u'|'));
        for (int I = 0; I < People().size(); ++I)
            if (!Found.isEmpty() && People()[I].Name == Found.first())
                CheckShown(F, People()[I], What);
    });
}

void Journey(TProgramScript &S)
{
    S.LogInAdmin();
    const QString Pictures = qEnvironmentVariable("HV_JOURNEY_PICTURES");

    // ---- the table, designed from the "Tables" menu entry
    S.Do(QStringLiteral("choose Tables"), [&S] { S.Main()->mNewTable->trigger(); });
    S.ThenFinish(
        QStringLiteral("design the table"), [] { return Modal("MigrateDb") != nullptr; },
        [] {
            auto *D = qobject_cast<TMigrateDb *>(Modal("MigrateDb"));
            ClickWidget(D->rbNewTable);
            TypeInto(D->xTableName, TableName);
            for (const TNewField &N : NewFields) {
                ClickWidget(D->btnAddField);
                const int Row = D->Grid->rowCount() - 1;
                // The name cell is open for typing.
                QLineEdit *Editor = GridEditor(D->Grid);
                QTest::keyClicks(Editor, N.Name);
                QTest::keyClick(Editor, Qt::Key_Return);
                // The view takes the typed name on its next turn.
                QTest::qWait(50);
                auto *Type = Child<QComboBox>(D->Grid, QStringLiteral("cbType%1").arg(Row));
                const int I = Type->findData(N.Type);
                Type->setCurrentIndex(I);
                emit Type->activated(I);
                if (N.Name == QLatin1String("FullName"))
                    D->Grid->item(Row, 6)->setCheckState(Qt::Unchecked); // "Allow Null" unticked
                if (N.Type == 8) {
                    auto *List = qobject_cast<QComboBox *>(D->Grid->cellWidget(Row, 7));
                    List->setCurrentIndex(List->count() - 1);
                    emit List->activated(List->count() - 1);
                }
            }
            QStringList Rows;
            for (const TDesignField &F : D->Design.Fields)
                Rows << QStringLiteral("%1:%2:%3:%4").arg(F.Name).arg(F.DataType).arg(F.FieldId).arg(F.DesignOrder);
            TProgramScript::Report(QStringLiteral("DESIGN ") + Rows.join(u' '));
            ClickWidget(D->btnNewTable);
        });
    S.Then(
        QStringLiteral("close the designer"), [] { return Modal("MigrateDb") != nullptr; },
        [] { ClickWidget(qobject_cast<TMigrateDb *>(Modal("MigrateDb"))->btnClose); });

    // ---- three people typed in, each with a photo
    OpenEntry(S, TableName);
    for (int I = 0; I < People().size(); ++I) {
        const TPerson P = People()[I];
        S.ThenFinish(QStringLiteral("type person %1").arg(I + 1), [&S] { return EntryForm(S) != nullptr; }, [&S, P] {
            TGeneralTableForm *F = EntryForm(S);
            if (F->dbTable->State() != dsBrowse)
                TProgramScript::Fail(QStringLiteral("a record is being typed before Add"));
            ClickWidget(F->btnAdd);
            TypeInto(Child<QWidget>(F, QStringLiteral("FullName_Memo")), P.Name);
            TypeInto(Child<QWidget>(F, QStringLiteral("Salary_text")), P.Salary);
            TypeInto(Child<QWidget>(F, QStringLiteral("Total_text")), P.Total);
            TypeInto(Child<QWidget>(F, QStringLiteral("Born_Date")), P.Born);
            TypeInto(Child<QWidget>(F, QStringLiteral("Shift_Time")), P.Shift);
            auto *Active = Child<Tk11dbCheckBox>(F, QStringLiteral("Active_check"));
            if (Active->Checked() != P.Active)
                ClickWidget(Active);
            auto *Dept = Child<QComboBox>(F, QStringLiteral("Dept_FixedList"));
            // The list's item is typed, as a user picks it by its text.
            TypeInto(Dept->isEditable() ? static_cast<QWidget *>(Dept->lineEdit()) : Dept, P.Dept);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        });
        // Choosing the photo stores it (server calls that run their own
        // loops): the next steps wait until the button's work is done.
        auto Stored = std::make_shared<bool>(false);
        S.Then(QStringLiteral("browse photo %1").arg(I + 1), [&S] { return EntryForm(S) != nullptr; }, [&S, Stored] {
            *Stored = false;
            ClickWidget(Child<QWidget>(EntryForm(S), QStringLiteral("Photo_btn2")));
            *Stored = true;
        });
        S.Then(
            QStringLiteral("choose photo %1").arg(I + 1),
            [] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()) != nullptr; },
            [Pictures, I] {
                auto *D = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                auto *Name = Child<QLineEdit>(D, QStringLiteral("fileNameEdit"));
                TypeInto(Name, Pictures + QStringLiteral("/photo%1.png").arg(I + 1));
                QTest::keyClick(Name, Qt::Key_Return);
            });
        S.ThenFinish(QStringLiteral("save person %1").arg(I + 1), [&S, Stored] { return *Stored && EntryForm(S) != nullptr; }, [&S, P, I] {
            TGeneralTableForm *F = EntryForm(S);
            S.Settle(100);
            CheckShown(F, P, QStringLiteral("typed person %1").arg(I + 1));
        });
    }
    S.ThenFinish(QStringLiteral("move between rows"), [&S] { return EntryForm(S) != nullptr; }, [&S] {
        TGeneralTableForm *F = EntryForm(S);
        for (int I = 0; I < People().size(); ++I) {
            F->dbTable->First();
            F->dbTable->Locate(QStringLiteral("FullName"), People()[I].Name);
            S.Settle(50);
            CheckShown(F, People()[I], QStringLiteral("row %1").arg(I + 1));
        }
    });
    // Searched at once, in the window the people were typed in.
    Search(S, QStringLiteral("FullName"), QStringLiteral("Like"), QStringLiteral("Ali"), {People()[0].Name});
    S.ThenFinish(QStringLiteral("Reset"), [&S] { return EntryForm(S) != nullptr; }, [&S] {
        TGeneralTableForm *F = EntryForm(S);
        ClickWidget(F->btn5);
        if (F->dbTable->RecordCount() != 1 || F->lblRecordCount->text() != QLatin1String("#(1)"))
            TProgramScript::Fail(QStringLiteral("Reset shows ") + F->lblRecordCount->text());
    });
    S.ThenFinish(QStringLiteral("close the entry window"), [&S] { return EntryForm(S) != nullptr; },
                 [&S] { ClickWidget(EntryForm(S)->btnClose); });

    // ---- opened again: what the server holds, found by text, number and date
    OpenEntry(S, TableName);
    Search(S, QStringLiteral("FullName"), QStringLiteral("Like"), QStringLiteral("Ali"), {People()[0].Name});
    Search(S, QStringLiteral("FullName"), QStringLiteral("Like"), QStringLiteral("سارة"), {People()[1].Name});
    Search(S, QStringLiteral("Salary"), QStringLiteral("="), QStringLiteral("900"), {People()[2].Name});
    Search(S, QStringLiteral("Born"), QStringLiteral("="), QStringLiteral("17/12/2026"), {People()[1].Name});
    // Typed with an Arabic keyboard's digits.
    Search(S, QStringLiteral("Born"), QStringLiteral("="), QStringLiteral("١٥/٠٣/١٩٩٠"), {People()[0].Name});
    Search(S, QStringLiteral("Salary"), QStringLiteral(">"), QStringLiteral("٢٠٠٠"), {People()[1].Name});
    Search(S, QStringLiteral("FullName"), QStringLiteral("Like"), QStringLiteral("*"),
           {People()[0].Name, People()[1].Name, People()[2].Name});

    // ---- Salary 3000 for everybody, then the third person deleted
    S.ThenFinish(QStringLiteral("bulk update"), [&S] { return EntryForm(S) != nullptr; }, [&S] {
        TGeneralTableForm *F = EntryForm(S);
        ClickWidget(F->btnEdit);
        ClickWidget(F->cbCheckAll);
        QListWidget *L = F->cbFieldName3;
        QListWidgetItem *Item = L->findItems(QStringLiteral("Salary"), Qt::MatchExactly).value(0);
        L->scrollToItem(Item);
        QTest::mouseClick(L->viewport(), Qt::LeftButton, {}, L->visualItemRect(Item).center());
        TypeInto(F->xEdit, QStringLiteral("3000"));
        S.Answers = {};
        ClickWidget(F->btnUpdate);
        ClickWidget(F->btn7);
    });
    S.ThenFinish(QStringLiteral("delete the third"), [&S] { return EntryForm(S) != nullptr; }, [&S] {
        TGeneralTableForm *F = EntryForm(S);
        F->dbTable->Locate(QStringLiteral("FullName"), People()[2].Name);
        S.Answers = {true};
        ClickWidget(F->btnDelete);
    });
    // ---- what a user gets wrong: each is refused visibly, the rest stays
    S.ThenFinish(QStringLiteral("bad input"), [&S] { return EntryForm(S) != nullptr; }, [&S] {
        TGeneralTableForm *F = EntryForm(S);
        ClickWidget(F->btnAdd);
        QWidget *Salary = Child<QWidget>(F, QStringLiteral("Salary_text"));
        TypeInto(Salary, QStringLiteral("12ab3"));
        if (ShownText(Salary) != QLatin1String("123"))
            TProgramScript::Fail(QStringLiteral("letters in a number box: ") + ShownText(Salary));
        // Saved with the required name empty: refused, the number stays.
        S.Answers = {};
        ClickWidget(F->btnSave);
        if (F->dbTable->State() != dsInsert || ShownText(Salary) != QLatin1String("123"))
            TProgramScript::Fail(QStringLiteral("an empty required field lost the typing"));
        QWidget *Name = Child<QWidget>(F, QStringLiteral("FullName_Memo"));
        TypeInto(Name, QString(300, u'x'));
        if (ShownText(Name).size() != 250)
            TProgramScript::Fail(QStringLiteral("300 characters in a 250-character field: %1 kept").arg(ShownText(Name).size()));
        QWidget *Born = Child<QWidget>(F, QStringLiteral("Born_Date"));
        TypeInto(Born, QStringLiteral("31/02/2026"));
        ClickWidget(F->btnSave);
        if (F->dbTable->State() != dsInsert || ShownText(Born) != QLatin1String("31/02/2026") || ShownText(Name).size() != 250)
            TProgramScript::Fail(QStringLiteral("an impossible date: \"%1\" state %2").arg(ShownText(Born)).arg(F->dbTable->State()));
        TypeInto(Born, QStringLiteral("28/02/2026"));
        TypeInto(Name, QStringLiteral("Zoë 😀 Emoji"));
        ClickWidget(F->btnSave);
        if (F->dbTable->State() != dsBrowse)
            TProgramScript::Fail(QStringLiteral("the mended record is not saved"));
        else
            CheckShown(F, {QStringLiteral("Zoë 😀 Emoji"), QStringLiteral("123"), QString(), QStringLiteral("28/02/2026"), QStringLiteral("00:00"), false, QString()},
                       QStringLiteral("emoji"), false);
    });
    CloseEntryAndExit(S);
}

const QHash<QString, TScenario> Scenarios = {{QStringLiteral("records"), Journey}};

} // namespace

class tst_JourneyRecords : public QObject {
    Q_OBJECT
private slots:
    void journey_data();
    void journey();
};

void tst_JourneyRecords::journey_data()
{ JourneyLanguages(); }

void tst_JourneyRecords::journey()
{
    QFETCH(QString, Language);
    TJourneyServer J;
    QVERIFY2(J.Start(), qPrintable(J.Server.Error()));
    TRawClient &C = J.Admin;
    // A value list the designer offers for the list field.
    const QString P = QStringLiteral("JourneyLists");
    C.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
           {LetterEnc(P), UrlLetterEnc(QStringLiteral("Select * from ValueLists where 1=2")), QString()});
    const QJsonObject Added = C.Call(
        QStringLiteral("Provider.ApplyUpdates"),
        {P, QJsonObject{{QStringLiteral("rows"),
                         QJsonArray{QJsonObject{{QStringLiteral("op"), QStringLiteral("insert")},
                                                {QStringLiteral("new"), QJsonObject{{QStringLiteral("List_id"), 2},
                                                                                    {QStringLiteral("List_name"), QStringLiteral("Religion")}}}}}}}});
    QVERIFY2(!Added.contains(QLatin1String("error")), qPrintable(Added.value(QLatin1String("error")).toString()));
    // Its values, which the Dept field offers.
    C.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
           {LetterEnc(P), UrlLetterEnc(QStringLiteral("Select * from ValueListsD where 1=2")), QString()});
    QJsonArray Values;
    for (const QString &V : {QStringLiteral("مسلم"), QStringLiteral("غير مسلم")})
        Values.append(QJsonObject{{QStringLiteral("op"), QStringLiteral("insert")},
                                  {QStringLiteral("new"), QJsonObject{{QStringLiteral("List_id"), 2}, {QStringLiteral("Row_ID"), Values.size() + 1},
                                                                      {QStringLiteral("Row_data"), V}}}});
    const QJsonObject Filled = C.Call(QStringLiteral("Provider.ApplyUpdates"), {P, QJsonObject{{QStringLiteral("rows"), Values}}});
    QVERIFY2(!Filled.contains(QLatin1String("error")), qPrintable(Filled.value(QLatin1String("error")).toString()));

    QTemporaryDir Pictures;
    const QList<QColor> Colours = {Qt::red, Qt::darkGreen, Qt::blue};
    for (int I = 0; I < Colours.size(); ++I) {
        QImage Img(80, 60, QImage::Format_RGB32);
        Img.fill(Colours[I]);
        QVERIFY(Img.save(Pictures.filePath(QStringLiteral("photo%1.png").arg(I + 1)), "PNG"));
    }

    const TProgramResult R = J.Run(QStringLiteral("records"), Language, 300000, [&Pictures](TProgramLauncher &L) {
        L.Environment.insert(QStringLiteral("HV_JOURNEY_PICTURES"), Pictures.path());
    });
    QVERIFY2(R.Finished && R.ExitCode == 0, qPrintable(R.Describe()));
    const QList<QVariantMap> Rows = ServerRows(C, QStringLiteral("Select * from Staff order by AutoNo"));
    QVERIFY2(R.Fails().isEmpty(), qPrintable(R.Describe()));

    // The bad input was answered with clear messages.
    const QStringList Boxes = R.Boxes();
    const auto Shown = [&Boxes](const QString &Part) {
        return std::any_of(Boxes.begin(), Boxes.end(), [&](const QString &B) { return B.contains(Part); });
    };
    // The field's name after the colon, in the reading order of the language.
    QVERIFY2(Shown(Language == QLatin1String("ar") ? QStringLiteral("يجب ادخال قيمة الحقل: \u2068FullName\u2069") : QStringLiteral(":FullName")),
             qPrintable(Boxes.join(u'\n')));
    QVERIFY2(Shown(QStringLiteral("31/02/2026")), qPrintable(Boxes.join(u'\n')));
    // In Arabic the impossible date is told in Arabic.
    if (Language == QLatin1String("ar"))
        QVERIFY2(Shown(QStringLiteral("ليس تاريخا صحيحا")), qPrintable(Boxes.join(u'\n')));
    // What the server holds: the two people left after the delete, Salary
    // 3000 each with their photos, and the one typed with an emoji.
    QCOMPARE(Rows.size(), 3);
    QCOMPARE(Rows[2].value(QStringLiteral("FullName")).toString(), QStringLiteral("Zoë 😀 Emoji"));
    QCOMPARE(Rows[2].value(QStringLiteral("Salary")).toInt(), 123);
    for (int I = 0; I < 2; ++I) {
        const TPerson &Pp = People()[I];
        QCOMPARE(Rows[I].value(QStringLiteral("FullName")).toString(), Pp.Name);
        QCOMPARE(Rows[I].value(QStringLiteral("Salary")).toInt(), 3000);
        QCOMPARE(Rows[I].value(QStringLiteral("Total")).toString(), Pp.Total);
        QCOMPARE(Rows[I].value(QStringLiteral("Born")).toString().left(10),
                 QDate::fromString(Pp.Born, QStringLiteral("dd/MM/yyyy")).toString(Qt::ISODate));
        QVERIFY(Rows[I].value(QStringLiteral("Shift")).toString().contains(Pp.Shift));
        QCOMPARE(Rows[I].value(QStringLiteral("Active")).toBool(), Pp.Active);
        QCOMPARE(Rows[I].value(QStringLiteral("Dept")).toString(), Pp.Dept);
        QVERIFY(!Rows[I].value(QStringLiteral("Photo")).toString().isEmpty());
    }
    // The deletion is in the user log, once.
    const QList<QVariantMap> Log = ServerRows(C, QStringLiteral("Select * from secLog where Op_Table=16"));
    QCOMPARE(Log.size(), 1);
    // Omar was the third record typed.
    QCOMPARE(Log[0].value(QStringLiteral("Auto_No")).toInt(), 3);
    QCOMPARE(Log[0].value(QStringLiteral("Table_ID")).toInt(), ServerRows(C, QStringLiteral("Select Table_id from Table_List where Table_Name='Staff'"))
                                                                    .value(0).value(QStringLiteral("Table_id")).toInt());
}

HV_PROGRAM_TEST_MAIN(tst_JourneyRecords, Scenarios)
#include "tst_JourneyRecords.moc"
