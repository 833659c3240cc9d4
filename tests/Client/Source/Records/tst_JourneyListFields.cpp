// List fields of a user's table, through the real program against a real
// halvero-server, in English and in Arabic: the table is picked in "Tables"
// with "Select Table", one List field is given the value list "الدرجات", a
// field is added and the table updated; "General Data Entry" then offers
// each List field the values of its own value list (not a program list of
// the same number), a record is typed with them, saved and shown again, and
// the search and bulk update boxes offer and hold to the same values.
// A second walk changes the types and sizes of fields that hold values: what
// the new type cannot hold is refused with the values named, what it would
// alter is converted only when the user agrees, and the records stay
// saveable.
#include "Client/Source/Core/ClientMainForm.h"
#include "Client/Source/Records/General_Table_Form.h"
#include "Client/Source/Records/MigrateForm.h"
#include "Client/Source/Records/TableDesign.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_dbControls.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/DataPacket.h"
#include "JourneySteps.h"
#include "ModalSteps.h"
#include "Support/Program/ProgramScript.h"
#include "Support/RawClient.h"
#include "Support/ServerFixture.h"
#include "Support/TypeText.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QAbstractItemView>
#include <QToolButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStringListModel>
#include <QTableWidget>
#include <QtTest>

namespace {

const QString TableName = QStringLiteral("Pupils");
const QStringList Grades = {QStringLiteral("ممتاز"), QStringLiteral("جيد جدا"), QStringLiteral("مقبول")};
const QStringList Cities = {QStringLiteral("القاهرة"), QStringLiteral("الإسكندرية")};

// A box's text without the marks that isolate names and values in it.
QString Plain(QString Text)
{
    for (QChar M : {QChar(0x2066), QChar(0x2067), QChar(0x2068), QChar(0x2069)})
        Text.remove(M);
    return Text;
}

QStringList Items(QComboBox *C)
{
    QStringList L;
    for (int I = 0; I < C->count(); ++I)
        L << C->itemText(I);
    return L;
}

QStringList Offered(QLineEdit *E)
{
    auto *M = E->completer() ? qobject_cast<QStringListModel *>(E->completer()->model()) : nullptr;
    return M ? M->stringList() : QStringList();
}

// Whether the list of values of a search or update box is open, and how
// many values it shows.
QString ListShown(QLineEdit *E)
{
    QCompleter *C = E->completer();
    const bool Open = C && C->popup() && C->popup()->isVisible();
    return QStringLiteral("%1 %2").arg(Open).arg(Open ? C->popup()->model()->rowCount() : 0);
}

// Logs in, opens "Tables" and picks Table with "Select Table".
void LogInAndSelectTable(TProgramScript &S, const QString &Table)
{
    S.LogInAdmin();
    S.Do(QStringLiteral("choose Tables"), [&S] { S.Main()->mNewTable->trigger(); });
    S.Then(
        QStringLiteral("Select Table"), [] { return Modal("MigrateDb") != nullptr; },
        [] { ClickWidget(qobject_cast<TMigrateDb *>(Modal("MigrateDb"))->btnSelectTable); });
    PickTable(S, Table);
}

void Journey(TProgramScript &S)
{
    // ---- the table picked in "Tables": Grade gets its list, Note is added
    LogInAndSelectTable(S, TableName);
    S.ThenFinish(
        QStringLiteral("change the table"),
        [] {
            auto *D = qobject_cast<TMigrateDb *>(Modal("MigrateDb"));
            return D && D->Grid->rowCount() > 0;
        },
        [] {
            auto *D = qobject_cast<TMigrateDb *>(Modal("MigrateDb"));
            TProgramScript::Report(QStringLiteral("BUTTONS update=%1 create=%2 archive=%3")
                                       .arg(D->btnUpdate->isEnabled())
                                       .arg(D->btnNewTable->isEnabled())
                                       .arg(D->btnImageArchive->isEnabled()));
            int Grade = -1;
            for (int R = 0; R < D->Grid->rowCount(); ++R)
                if (D->Grid->item(R, 0)->text() == QLatin1String("Grade"))
                    Grade = R;
            if (Grade < 0)
                TProgramScript::Abort(QStringLiteral("no Grade row"));
            auto *List = qobject_cast<QComboBox *>(D->Grid->cellWidget(Grade, 7));
            const int At = List->findText(QStringLiteral("الدرجات"));
            if (At < 0)
                TProgramScript::Abort(QStringLiteral("the list is not offered: ") + Items(List).join(u'|'));
            List->setCurrentIndex(At);
            emit List->activated(At);
            ClickWidget(D->btnAddField);
            QLineEdit *Editor = GridEditor(D->Grid);
            TypeText(Editor, QStringLiteral("Note"));
            QTest::keyClick(Editor, Qt::Key_Return);
            QTest::qWait(50);
            ClickWidget(D->btnUpdate);
        });
    S.Then(
        QStringLiteral("close the designer"), [] { return Modal("MigrateDb") != nullptr; },
        [] { ClickWidget(qobject_cast<TMigrateDb *>(Modal("MigrateDb"))->btnClose); });

    // ---- a record typed with the lists' values
    OpenEntry(S, TableName);
    S.ThenFinish(QStringLiteral("type a record"), [&S] { return EntryForm(S) != nullptr; }, [&S] {
        TGeneralTableForm *F = EntryForm(S);
        ClickWidget(F->btnAdd);
        auto *Grade = Child<QComboBox>(F, QStringLiteral("Grade_FixedList"));
        auto *City = Child<QComboBox>(F, QStringLiteral("City_FixedList"));
        TProgramScript::Report(QStringLiteral("ITEMS Grade ") + Items(Grade).join(u'|'));
        TProgramScript::Report(QStringLiteral("ITEMS City ") + Items(City).join(u'|'));
        TypeInto(Child<QWidget>(F, QStringLiteral("Name_Memo")), QStringLiteral("Laila"));
        for (const auto &[Box, Value] : {std::pair{Grade, Grades[1]}, std::pair{City, Cities[1]}}) {
            TypeInto(Box->isEditable() ? static_cast<QWidget *>(Box->lineEdit()) : Box, Value);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        S.Answers = {};
        ClickWidget(F->btnSave);
        if (F->dbTable->State() != dsBrowse)
            TProgramScript::Fail(QStringLiteral("the record is not saved"));
    });
    S.ThenFinish(QStringLiteral("close the entry window"), [&S] { return EntryForm(S) != nullptr; },
                 [&S] { ClickWidget(EntryForm(S)->btnClose); });
    OpenEntry(S, TableName);
    // Opened again, the window holds no records until a search finds them:
    // here by the city, typed as the list offers it.
    S.ThenFinish(QStringLiteral("found again"), [&S] { return EntryForm(S) != nullptr; }, [&S] {
        TGeneralTableForm *F = EntryForm(S);
        ClickWidget(F->btnSearch);
        ChooseField(F->cbFieldName2, QStringLiteral("City"));
        TProgramScript::Report(QStringLiteral("SEARCH OFFERS ") + Offered(F->xSearchField).join(u'|'));
        // Down opens the whole list before anything is typed.
        F->xSearchField->setFocus();
        QTest::keyClick(F->xSearchField, Qt::Key_Down);
        TProgramScript::Report(QStringLiteral("SEARCH LIST ") + ListShown(F->xSearchField));
        if (F->xSearchField->completer())
            F->xSearchField->completer()->popup()->hide();
        F->cmbOperator->setCurrentIndex(TRecordSearch::Operators().indexOf(QStringLiteral("=")));
        TypeInto(F->xSearchField, Cities[1]);
        S.Answers = {};
        QTest::keyClick(F->xSearchField, Qt::Key_Return);
        S.Settle(100);
        TProgramScript::Report(QStringLiteral("SHOWN %1 ").arg(F->dbTable->RecordCount()) +
                               Child<QComboBox>(F, QStringLiteral("Grade_FixedList"))->currentText() + u'|' +
                               Child<QComboBox>(F, QStringLiteral("City_FixedList"))->currentText());
    });
    // ---- bulk update: a value off the list is refused, one of it taken
    S.ThenFinish(QStringLiteral("bulk update"), [&S] { return EntryForm(S) != nullptr; }, [&S] {
        TGeneralTableForm *F = EntryForm(S);
        ClickWidget(F->btnEdit);
        ClickWidget(F->cbCheckAll);
        ChooseField(F->cbFieldName3, QStringLiteral("Grade"));
        TProgramScript::Report(QStringLiteral("UPDATE OFFERS ") + Offered(F->xEdit).join(u'|'));
        // The box's arrow opens the whole list.
        QToolButton *Arrow = nullptr;
        for (QToolButton *B : F->xEdit->findChildren<QToolButton *>())
            if (B->defaultAction() == F->xEditList && B->isVisible())
                Arrow = B;
        if (!Arrow)
            TProgramScript::Fail(QStringLiteral("the update box shows no arrow"));
        else
            QTest::mouseClick(Arrow, Qt::LeftButton);
        TProgramScript::Report(QStringLiteral("UPDATE LIST ") + ListShown(F->xEdit));
        if (F->xEdit->completer())
            F->xEdit->completer()->popup()->hide();
        TypeInto(F->xEdit, QStringLiteral("ضعيف"));
        S.Answers = {};
        ClickWidget(F->btnUpdate);
        TypeInto(F->xEdit, Grades[2]);
        ClickWidget(F->btnUpdate);
        ClickWidget(F->btn7);
    });
    CloseEntryAndExit(S);
}

// The field row Name of the designer's grid.
int DesignRow(TMigrateDb *D, const QString &Name)
{
    for (int R = 0; R < D->Grid->rowCount(); ++R)
        if (D->Grid->item(R, 0)->text() == Name)
            return R;
    TProgramScript::Abort(QStringLiteral("no row ") + Name);
}

void ChooseType(TMigrateDb *D, const QString &Field, int Code)
{
    auto *Type = Child<QComboBox>(D->Grid, QStringLiteral("cbType%1").arg(DesignRow(D, Field)));
    const int I = Type->findData(Code);
    Type->setCurrentIndex(I);
    emit Type->activated(I);
}

void TypeSize(TMigrateDb *D, const QString &Field, const QString &Size)
{
    const int R = DesignRow(D, Field);
    D->Grid->setCurrentCell(R, 2);
    D->Grid->editItem(D->Grid->item(R, 2));
    QLineEdit *Editor = GridEditor(D->Grid);
    QTest::keyClick(Editor, Qt::Key_A, Qt::ControlModifier);
    TypeText(Editor, Size);
    QTest::keyClick(Editor, Qt::Key_Return);
    QTest::qWait(50);
}

void ChangeTypes(TProgramScript &S)
{
    LogInAndSelectTable(S, QStringLiteral("Payroll"));
    S.ThenFinish(
        QStringLiteral("change the types"),
        [] {
            auto *D = qobject_cast<TMigrateDb *>(Modal("MigrateDb"));
            return D && D->Grid->rowCount() > 0;
        },
        [&S] {
            auto *D = qobject_cast<TMigrateDb *>(Modal("MigrateDb"));
            S.BoxShots = QApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("ar/changeTypes-") : QStringLiteral("en/changeTypes-");
            // 18-digit Big Numbers cannot become Numbers: refused with them named.
            ChooseType(D, QStringLiteral("Serial"), 1);
            S.Answers = {true};
            ClickWidget(D->btnUpdate);
            ChooseType(D, QStringLiteral("Serial"), 11);
            // Letters cannot become numbers: refused, whatever is answered.
            ChooseType(D, QStringLiteral("Code"), 1);
            S.Answers = {true};
            ClickWidget(D->btnUpdate);
            ChooseType(D, QStringLiteral("Code"), 0);
            TypeSize(D, QStringLiteral("Code"), QStringLiteral("20"));
            // Fractions and a long name: kept when the user says No ...
            ChooseType(D, QStringLiteral("Salary"), 1);
            TypeSize(D, QStringLiteral("Name"), QStringLiteral("10"));
            // ... and codes whose text a number does not keep ("007" is 7,
            // "١٢" in Arabic-Indic digits 12).
            ChooseType(D, QStringLiteral("Ref"), 1);
            S.Answers = {false};
            ClickWidget(D->btnUpdate);
            // ... converted when the user says Yes.
            S.Answers = {true};
            ClickWidget(D->btnUpdate);
        });
    S.Then(
        QStringLiteral("close the designer"), [] { return Modal("MigrateDb") != nullptr; },
        [] { ClickWidget(qobject_cast<TMigrateDb *>(Modal("MigrateDb"))->btnClose); });
    OpenEntry(S, QStringLiteral("Payroll"));
    S.ThenFinish(QStringLiteral("change a record"), [&S] { return EntryForm(S) != nullptr; }, [&S] {
        TGeneralTableForm *F = EntryForm(S);
        ClickWidget(F->btnSearch);
        ChooseField(F->cbFieldName2, QStringLiteral("Code"));
        TypeInto(F->xSearchField, QStringLiteral("A1"));
        S.Answers = {};
        QTest::keyClick(F->xSearchField, Qt::Key_Return);
        S.Settle(100);
        TProgramScript::Report(QStringLiteral("SHOWN ") + Child<QLineEdit>(F, QStringLiteral("Salary_text"))->text() + u'|' +
                               Child<QWidget>(F, QStringLiteral("Name_Memo"))->property("plainText").toString());
        TProgramScript::Report(QStringLiteral("WIDE ") + Child<QLineEdit>(F, QStringLiteral("Badge_text"))->text());
        ClickWidget(F->btnEdit);
        TypeInto(Child<QWidget>(F, QStringLiteral("Code_Memo")), QStringLiteral("B2"));
        ClickWidget(F->btnSave);
        TProgramScript::Report(QStringLiteral("STATE %1").arg(F->dbTable->State()));
    });
    CloseEntryAndExit(S);
}

// Gives the field row From of the designer the name To, typed into its cell.
void RenameField(TMigrateDb *D, const QString &From, const QString &To)
{
    const int R = DesignRow(D, From);
    D->Grid->setCurrentCell(R, 0);
    D->Grid->editItem(D->Grid->item(R, 0));
    QLineEdit *Editor = GridEditor(D->Grid);
    QTest::keyClick(Editor, Qt::Key_A, Qt::ControlModifier);
    TypeText(Editor, To);
    QTest::keyClick(Editor, Qt::Key_Return);
    QTest::qWait(50);
}

// Reports the progress bar as each message box shows: "BAR value/maximum".
class TBarAtBoxes : public QObject {
public:
    explicit TBarAtBoxes(QProgressBar *Bar) : FBar(Bar) { qApp->installEventFilter(this); }
    ~TBarAtBoxes() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *O, QEvent *E) override
    {
        if (E->type() == QEvent::Show && qobject_cast<TK11FormMsg *>(O) && FBar)
            TProgramScript::Report(QStringLiteral("BAR %1/%2").arg(FBar->value()).arg(FBar->maximum()));
        return false;
    }

private:
    QPointer<QProgressBar> FBar;
};

// How many values (neither null nor an empty text) each of Columns of Crew
// holds on the server, read over a connection of the script's own:
// "VALUES <Label> <column>=<count> ...", "missing" for a column that is gone.
void ReportValues(const QString &Label, const QStringList &Columns, const QString &Table = QStringLiteral("Crew"))
{
    TRawClient Raw;
    if (!Raw.Connect(quint16(ReadIniValue(QStringLiteral("Connection"), QStringLiteral("TCP")).toInt())) ||
        !Raw.Login(QStringLiteral("admin"), ScriptAdminPassword()))
        TProgramScript::Abort(QStringLiteral("the script cannot reach the server"));
    QStringList Out;
    for (const QString &C : Columns) {
        const QList<QVariantMap> Rows = ServerRows(Raw, QStringLiteral("Select %1 from %2 order by AutoNo").arg(C, Table));
        const int Held = int(std::count_if(Rows.begin(), Rows.end(), [&C](const QVariantMap &R) {
            return !R.value(C).isNull() && !R.value(C).toString().isEmpty();
        }));
        Out << C + u'=' + (Rows.isEmpty() ? QStringLiteral("missing") : QString::number(Held));
    }
    TProgramScript::Report(QStringLiteral("VALUES ") + Label + u' ' + Out.join(u' '));
}

// The steps as a user takes them: the table picked once, a change
// and Update table, then a rename without picking it again and Update
// table; all of it twice. Then a field that holds values deleted: No, then
// Yes.
void KeepValues(TProgramScript &S)
{
    LogInAndSelectTable(S, QStringLiteral("Crew"));
    S.ThenFinish(
        QStringLiteral("change, update, rename, update"),
        [] {
            auto *D = qobject_cast<TMigrateDb *>(Modal("MigrateDb"));
            return D && D->Grid->rowCount() > 0;
        },
        [&S] {
            auto *D = qobject_cast<TMigrateDb *>(Modal("MigrateDb"));
            TBarAtBoxes Bars(D->Bar);
            // Each box is checked for clipping and pictured.
            S.BoxShots = QApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("ar/keepValues-") : QStringLiteral("en/keepValues-");
            S.Answers = {};
            ReportValues(QStringLiteral("start"), {QStringLiteral("EmpCode"), QStringLiteral("hired"), QStringLiteral("note")});
            TypeSize(D, QStringLiteral("note"), QStringLiteral("120"));
            ClickWidget(D->btnUpdate);
            RenameField(D, QStringLiteral("EmpCode"), QStringLiteral("Code2"));
            ClickWidget(D->btnUpdate);
            ReportValues(QStringLiteral("first"), {QStringLiteral("Code2"), QStringLiteral("hired"), QStringLiteral("note")});
            TypeSize(D, QStringLiteral("Code2"), QStringLiteral("25"));
            ClickWidget(D->btnUpdate);
            RenameField(D, QStringLiteral("hired"), QStringLiteral("start_date"));
            ClickWidget(D->btnUpdate);
            ReportValues(QStringLiteral("second"), {QStringLiteral("Code2"), QStringLiteral("start_date"), QStringLiteral("note")});
            D->Grid->setCurrentCell(DesignRow(D, QStringLiteral("note")), 0);
            ClickWidget(D->btnDeleteField);
            S.Answers = {false};
            ClickWidget(D->btnUpdate);
            ReportValues(QStringLiteral("no"), {QStringLiteral("Code2"), QStringLiteral("start_date"), QStringLiteral("note")});
            S.Answers = {true};
            ClickWidget(D->btnUpdate);
            ReportValues(QStringLiteral("yes"), {QStringLiteral("Code2"), QStringLiteral("start_date"), QStringLiteral("note")});
        });
    S.Then(
        QStringLiteral("close the designer"), [] { return Modal("MigrateDb") != nullptr; },
        [] { ClickWidget(qobject_cast<TMigrateDb *>(Modal("MigrateDb"))->btnClose); });
    S.WaitReady();
    S.Do(QStringLiteral("end the program"), [&S] {
        S.Answers = {true};
        S.Main()->mEndProgram->trigger();
    });
    S.ExpectEnd(10000);
}

// The user types over "tcomma" the name of the field beside it, which the
// designer refuses at once; renamed in an order that frees the name first,
// both columns keep their values. A field empty in every record is then
// made to allow no duplicates, and a search that finds every record lists
// them all.
void RenameAndUnique(TProgramScript &S)
{
    LogInAndSelectTable(S, QStringLiteral("Pairs"));
    S.ThenFinish(
        QStringLiteral("rename into a held name, rename in order, note unique"),
        [] {
            auto *D = qobject_cast<TMigrateDb *>(Modal("MigrateDb"));
            return D && D->Grid->rowCount() > 0;
        },
        [&S] {
            auto *D = qobject_cast<TMigrateDb *>(Modal("MigrateDb"));
            S.BoxShots = QApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("ar/renameUnique-") : QStringLiteral("en/renameUnique-");
            S.Answers = {};
            const QStringList Columns = {QStringLiteral("tcomma"), QStringLiteral("tarab"), QStringLiteral("tarab_old"), QStringLiteral("note")};
            ReportValues(QStringLiteral("start"), Columns, QStringLiteral("Pairs"));
            RenameField(D, QStringLiteral("tcomma"), QStringLiteral("TARAB"));
            QStringList Names;
            for (int R = 0; R < D->Grid->rowCount(); ++R)
                if (!TTableDesign::IsSystemName(D->Grid->item(R, 0)->text()))
                    Names << D->Grid->item(R, 0)->text();
            TProgramScript::Report(QStringLiteral("NAMES ") + Names.join(u'|'));
            TProgramScript::Report(QStringLiteral("RENAMES ") + D->Design.RenameList);
            RenameField(D, QStringLiteral("tarab"), QStringLiteral("tarab_old"));
            RenameField(D, QStringLiteral("tcomma"), QStringLiteral("tarab"));
            ClickWidget(D->btnUpdate);
            ReportValues(QStringLiteral("renamed"), Columns, QStringLiteral("Pairs"));
            D->Grid->setFocus();
            D->Grid->setCurrentCell(DesignRow(D, QStringLiteral("note")), 3);
            QTest::keyClick(D->Grid, Qt::Key_Space);
            TProgramScript::Report(QStringLiteral("DUPLICATE %1").arg(D->Design.Fields.at(DesignRow(D, QStringLiteral("note"))).Duplicate));
            ClickWidget(D->btnUpdate);
            ReportValues(QStringLiteral("unique"), Columns, QStringLiteral("Pairs"));
            // tarab (tcomma's values) holds one code twice: refused, named, nothing changed.
            D->Grid->setCurrentCell(DesignRow(D, QStringLiteral("tarab")), 3);
            QTest::keyClick(D->Grid, Qt::Key_Space);
            ClickWidget(D->btnUpdate);
            ReportValues(QStringLiteral("repeated"), Columns, QStringLiteral("Pairs"));
        });
    S.Then(
        QStringLiteral("close the designer"), [] { return Modal("MigrateDb") != nullptr; },
        [] { ClickWidget(qobject_cast<TMigrateDb *>(Modal("MigrateDb"))->btnClose); });
    S.WaitReady();
    OpenEntry(S, QStringLiteral("Pairs"));
    S.ThenFinish(QStringLiteral("search every record"), [&S] { return EntryForm(S) != nullptr; }, [&S] {
        const QStringList Found = SearchFor(S, EntryForm(S), QStringLiteral("FullName"), QStringLiteral("Like"), QStringLiteral("Name"));
        TProgramScript::Report(QStringLiteral("FOUND %1").arg(Found.size()));
    });
    CloseEntryAndExit(S);
}

const QHash<QString, TScenario> Scenarios = {
    {QStringLiteral("listFields"), Journey}, {QStringLiteral("changeTypes"), ChangeTypes}, {QStringLiteral("keepValues"), KeepValues},
    {QStringLiteral("renameAndUnique"), RenameAndUnique}};

QJsonObject Apply(TRawClient &C, const QString &Sql, const QJsonArray &Inserts)
{
    const QString P = QStringLiteral("JourneySetup");
    C.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"), {LetterEnc(P), UrlLetterEnc(Sql), QString()});
    QJsonArray Rows;
    for (const QJsonValue &V : Inserts)
        Rows.append(QJsonObject{{QStringLiteral("op"), QStringLiteral("insert")}, {QStringLiteral("new"), V}});
    return C.Call(QStringLiteral("Provider.ApplyUpdates"), {P, QJsonObject{{QStringLiteral("rows"), Rows}}});
}

struct TNewField {
    const char *Name;
    int Type, Size, List;
};

// Creates Table on the server with Fields, as the designer sends them.
bool CreateTable(TRawClient &C, const QString &Table, const QList<TNewField> &Fields)
{
    TTableDesign D;
    for (const TNewField &N : Fields) {
        TDesignField &F = D.Fields[D.AddRow()];
        F.Name = QLatin1String(N.Name);
        F.DataType = N.Type;
        F.Size = N.Size;
        F.IsList = N.Type == 8;
        F.ListId = N.List;
    }
    D.AddSystemRows();
    const QJsonObject Made = C.Call(QStringLiteral("TMethodAdmin.CreateTableSchema"),
                                    {Table, QJsonObject{{QStringLiteral("base64"), QString::fromLatin1(D.PacketBytes().toBase64())}},
                                     QJsonValue::Null, 0});
    if (Made.value(QLatin1String("result")) != QJsonValue(true))
        qWarning() << Made;
    return Made.value(QLatin1String("result")) == QJsonValue(true);
}

} // namespace

class tst_JourneyListFields : public QObject {
    Q_OBJECT
private slots:
    void journey_data();
    void journey();
    void typeChanges_data() { journey_data(); }
    void typeChanges();
    void changesKeepEveryValue_data() { journey_data(); }
    void changesKeepEveryValue();
    void renamesAndUniqueRulesKeepEveryValue_data() { journey_data(); }
    void renamesAndUniqueRulesKeepEveryValue();
};

void tst_JourneyListFields::journey_data() { LanguageRows(); }

void tst_JourneyListFields::journey()
{
    QFETCH(bool, Rtl);
    TJourneyServer J;
    QVERIFY2(J.Start(), qPrintable(J.Server.Error()));
    TRawClient &C = J.Admin;
    // Value list 2 has the number of the program list of religions.
    QCOMPARE(Apply(C, QStringLiteral("Select * from ValueLists where 1=2"),
                   {QJsonObject{{"List_id", 1}, {"List_name", "الدرجات"}}, QJsonObject{{"List_id", 2}, {"List_name", "المدن"}}})
                 .value(QLatin1String("result")),
             QJsonValue(0));
    QJsonArray Values;
    for (int I = 0; I < Grades.size(); ++I)
        Values.append(QJsonObject{{"List_id", 1}, {"Row_ID", I + 1}, {"Row_data", Grades[I]}});
    for (int I = 0; I < Cities.size(); ++I)
        Values.append(QJsonObject{{"List_id", 2}, {"Row_ID", I + 1}, {"Row_data", Cities[I]}});
    QCOMPARE(Apply(C, QStringLiteral("Select * from ValueListsD where 1=2"), Values).value(QLatin1String("result")), QJsonValue(0));
    // Grade is a List field without a list yet; City draws on list 2.
    QVERIFY(CreateTable(C, TableName, {{"Name", 0, 50, 0}, {"Grade", 8, 50, 0}, {"City", 8, 50, 2}}));

    TProgramLauncher L(J.Server);
    L.SetIni(QStringLiteral("Global"), QStringLiteral("GUI"), Rtl ? QStringLiteral("1") : QStringLiteral("0"));
    const TProgramResult R = L.Run(QStringLiteral("listFields"), 300000);
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));

    // Update table stays open after Select Table; Create Table does not.
    QCOMPARE(R.Starting(QStringLiteral("BUTTONS ")), QStringList{QStringLiteral("update=1 create=0 archive=1")});
    // Each List field offers its own value list.
    QCOMPARE(R.Starting(QStringLiteral("ITEMS ")), (QStringList{QStringLiteral("Grade ") + Grades.join(u'|'), QStringLiteral("City ") + Cities.join(u'|')}));
    QVERIFY2(R.Starting(QStringLiteral("SHOWN ")) == QStringList{QStringLiteral("1 ") + Grades[1] + u'|' + Cities[1]}, qPrintable(R.Describe()));
    QCOMPARE(R.Starting(QStringLiteral("SEARCH OFFERS ")), QStringList{Cities.join(u'|')});
    QCOMPARE(R.Starting(QStringLiteral("UPDATE OFFERS ")), QStringList{Grades.join(u'|')});
    QCOMPARE(R.Starting(QStringLiteral("SEARCH LIST ")), QStringList{QStringLiteral("1 %1").arg(Cities.size())});
    QCOMPARE(R.Starting(QStringLiteral("UPDATE LIST ")), QStringList{QStringLiteral("1 %1").arg(Grades.size())});
    const QStringList Boxes = R.Boxes();
    QVERIFY2(Boxes.size() >= 3, qPrintable(Boxes.join(u'\n')));
    QCOMPARE(Boxes.first(), (Rtl ? QStringLiteral("تمت العملية بنجاح") : QStringLiteral("Operation Completed Successfully")) + QStringLiteral(" -> OK"));
    QVERIFY2(Boxes.at(1).contains(QStringLiteral("ضعيف")) && Boxes.at(1).contains(QStringLiteral("Grade")) &&
                 Boxes.at(1).contains(Rtl ? QStringLiteral("ليست من قائمة") : QStringLiteral("is not a value of the list")),
             qPrintable(Boxes.join(u'\n')));

    // The server's row, and the stored field list naming list 1 for Grade.
    const QList<QVariantMap> Rows = ServerRows(C, QStringLiteral("Select * from Pupils"));
    QCOMPARE(Rows.size(), 1);
    QCOMPARE(Rows[0].value(QStringLiteral("Name")).toString(), QStringLiteral("Laila"));
    QCOMPARE(Rows[0].value(QStringLiteral("Grade")).toString(), Grades[2]);
    QCOMPARE(Rows[0].value(QStringLiteral("City")).toString(), Cities[1]);
    QVERIFY(Rows[0].contains(QStringLiteral("Note")));
    const QString Stored = ServerRows(C, QStringLiteral("Select TableSchema from Table_List where Table_Name='Pupils'"))
                               .value(0).value(QStringLiteral("TableSchema")).toString();
    TTableDesign Back;
    Back.LoadPacket(Stored.startsWith(u'<') ? Stored.toUtf8() : QByteArray::fromBase64(Stored.toLatin1()));
    QStringList Lists;
    for (const TDesignField &F : Back.Fields)
        if (F.DataType == 8)
            Lists << F.Name + u'=' + QString::number(F.ListId);
    QCOMPARE(Lists, (QStringList{QStringLiteral("Grade=1"), QStringLiteral("City=2")}));
}

void tst_JourneyListFields::typeChanges()
{
    QFETCH(bool, Rtl);
    TJourneyServer J;
    QVERIFY2(J.Start(), qPrintable(J.Server.Error()));
    TRawClient &C = J.Admin;
    // A migrated table: Salary a big number with fractions.
    // Badge, a Number, holds a whole number past its range, as an older
    // server could leave it.
    QVERIFY(CreateTable(C, QStringLiteral("Payroll"),
                        {{"Name", 0, 50, 0}, {"Salary", 11, 250, 0}, {"Code", 0, 20, 0}, {"Serial", 11, 250, 0}, {"Badge", 1, 250, 0}, {"Ref", 0, 20, 0}}));
    QCOMPARE(Apply(C, QStringLiteral("Select * from Payroll where 1=2"),
                   {QJsonObject{{"AutoNo", 1}, {"Name", "Abdelrahman A"}, {"Salary", 5894.03}, {"Code", "A1"}, {"Serial", 987654321098765439LL},
                                {"Badge", 987654321098765439LL}, {"Ref", "007"}},
                    QJsonObject{{"AutoNo", 2}, {"Name", "Omar"}, {"Salary", 12}, {"Code", "x7"}, {"Serial", 5}, {"Badge", 7}, {"Ref", "١٢"}}})
                 .value(QLatin1String("result")),
             QJsonValue(0));

    TProgramLauncher L(J.Server);
    L.SetIni(QStringLiteral("Global"), QStringLiteral("GUI"), Rtl ? QStringLiteral("1") : QStringLiteral("0"));
    const TProgramResult R = L.Run(QStringLiteral("changeTypes"), 300000);
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));
    QStringList Boxes = R.Boxes();
    QVERIFY2(Boxes.size() == 6, qPrintable(Boxes.join(u'\n'))); // the last: leaving the program
    const auto Has = [](const QString &Box, const QStringList &Parts) {
        return std::all_of(Parts.begin(), Parts.end(), [&Box](const QString &P) { return Box.contains(P); });
    };
    // Values past the new type's range are refused with the range and an example.
    QVERIFY2(Has(Plain(Boxes[0]), {Rtl ? QStringLiteral("لم يتم تعديل الجدول Payroll") : QStringLiteral("Table Payroll was not changed"),
                                   Rtl ? QStringLiteral("Serial: قيمة واحدة خارج مدى النوع الجديد (من -2147483648 الى 2147483647)")
                                       : QStringLiteral("Serial: 1 value outside the range of the new type (-2147483648 to 2147483647)"),
                                   QStringLiteral("\"987654321098765439\""), QStringLiteral("-> OK")}),
             qPrintable(Boxes[0]));
    Boxes.removeFirst();
    // The refusal names the table, the field and its values.
    QVERIFY2(Has(Plain(Boxes[0]), {Rtl ? QStringLiteral("لم يتم تعديل الجدول Payroll") : QStringLiteral("Table Payroll was not changed"),
                                   Rtl ? QStringLiteral("Code: قيمتان") : QStringLiteral("Code: 2 values"), QStringLiteral("\"A1\""),
                                   QStringLiteral("\"x7\""), QStringLiteral("-> OK")}),
             qPrintable(Boxes[0]));
    // The question names what would change, asked twice: No, then Yes.
    const QString One = Rtl ? QStringLiteral("قيمة واحدة") : QStringLiteral("1 value");
    for (int I : {1, 2})
        QVERIFY2(Has(Plain(Boxes[I]), {Rtl ? QStringLiteral("يغير قيما مخزنة فى الجدول Payroll") : QStringLiteral("alters values stored in table Payroll"),
                                       QStringLiteral("Salary: ") + One, QStringLiteral("\"5894.03\""), QStringLiteral("Name: ") + One,
                                       Rtl ? QStringLiteral("أطول من 10 أحرف") : QStringLiteral("longer than 10 characters"),
                                       // "١٢" in Arabic-Indic digits is 12, written otherwise.
                                       QStringLiteral("Ref: ") + (Rtl ? QStringLiteral("قيمتان") : QStringLiteral("2 values")) +
                                           (Rtl ? QStringLiteral(" بنص يكتبه النوع الجديد بصورة أخرى، مثل \"007\"")
                                                : QStringLiteral(" the new type writes differently, e.g. \"007\"")),
                                       QStringLiteral("\"Abdelrahman A\""), I == 1 ? QStringLiteral("-> No") : QStringLiteral("-> Yes")}),
                 qPrintable(Boxes[I]));
    QCOMPARE(Boxes[3], (Rtl ? QStringLiteral("تمت العملية بنجاح") : QStringLiteral("Operation Completed Successfully")) + QStringLiteral(" -> OK"));
    // The record shows what it holds and takes a change.
    QCOMPARE(R.Starting(QStringLiteral("SHOWN ")), QStringList{QStringLiteral("5894|Abdelrahma")});
    QCOMPARE(R.Starting(QStringLiteral("STATE ")), QStringList{QStringLiteral("1")});
    // The number past its field's range shows as stored, and its record took the change.
    QCOMPARE(R.Starting(QStringLiteral("WIDE ")), QStringList{QStringLiteral("987654321098765439")});
    const QList<QVariantMap> Rows = ServerRows(C, QStringLiteral("Select AutoNo, Name, Salary, Code, Serial, Badge, Ref from Payroll order by AutoNo"));
    QCOMPARE(Rows.value(0).value(QStringLiteral("Ref")), QVariant(qlonglong(7)));
    QCOMPARE(Rows.value(1).value(QStringLiteral("Ref")), QVariant(qlonglong(12)));
    QCOMPARE(Rows.value(0).value(QStringLiteral("Serial")), QVariant(qlonglong(987654321098765439LL)));
    QCOMPARE(Rows.value(0).value(QStringLiteral("Badge")), QVariant(qlonglong(987654321098765439LL)));
    QCOMPARE(Rows.size(), 2);
    QCOMPARE(Rows[0].value(QStringLiteral("Name")).toString(), QStringLiteral("Abdelrahma"));
    QCOMPARE(Rows[0].value(QStringLiteral("Salary")), QVariant(qlonglong(5894)));
    QCOMPARE(Rows[0].value(QStringLiteral("Code")).toString(), QStringLiteral("B2"));
    QCOMPARE(Rows[1].value(QStringLiteral("Salary")), QVariant(qlonglong(12)));
}

void tst_JourneyListFields::changesKeepEveryValue()
{
    QFETCH(bool, Rtl);
    TJourneyServer J;
    QVERIFY2(J.Start(), qPrintable(J.Server.Error()));
    TRawClient &C = J.Admin;
    QVERIFY(CreateTable(C, QStringLiteral("Crew"), {{"EmpCode", 0, 20, 0}, {"hired", 2, 250, 0}, {"note", 0, 100, 0}}));
    QJsonArray Rows;
    QStringList Codes, Dates;
    for (int I = 1; I <= 12; ++I) {
        Codes << QStringLiteral("E%1").arg(I, 2, 10, QLatin1Char('0'));
        Dates << QStringLiteral("2020-03-%1").arg(I, 2, 10, QLatin1Char('0'));
        QJsonObject R{{"AutoNo", I}, {"EmpCode", Codes.last()}, {"hired", Dates.last()}};
        if (I % 2 == 1 || I == 12) // seven notes
            R.insert(QStringLiteral("note"), QStringLiteral("ملاحظة %1").arg(I));
        Rows.append(R);
    }
    QCOMPARE(Apply(C, QStringLiteral("Select * from Crew where 1=2"), Rows).value(QLatin1String("result")), QJsonValue(0));

    TProgramLauncher L(J.Server);
    L.SetIni(QStringLiteral("Global"), QStringLiteral("GUI"), Rtl ? QStringLiteral("1") : QStringLiteral("0"));
    const TProgramResult R = L.Run(QStringLiteral("keepValues"), 300000);
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));

    // Every value stays through both rounds of change and rename; the
    // deleted field keeps its values on No and goes on Yes.
    QCOMPARE(R.Starting(QStringLiteral("VALUES ")),
             (QStringList{QStringLiteral("start EmpCode=12 hired=12 note=7"), QStringLiteral("first Code2=12 hired=12 note=7"),
                          QStringLiteral("second Code2=12 start_date=12 note=7"), QStringLiteral("no Code2=12 start_date=12 note=7"),
                          QStringLiteral("yes Code2=12 start_date=12 note=missing")}));
    const QString Done = (Rtl ? QStringLiteral("تمت العملية بنجاح") : QStringLiteral("Operation Completed Successfully")) + QStringLiteral(" -> OK");
    const QStringList Boxes = R.Boxes();
    QVERIFY2(Boxes.size() == 8, qPrintable(Boxes.join(u'\n'))); // the last: leaving the program
    for (int I : {0, 1, 2, 3, 6})
        QCOMPARE(Boxes[I], Done);
    // The question names the table, the field and the values it holds.
    for (int I : {4, 5}) {
        const QString Box = Plain(Boxes[I]);
        for (const QString &Part : {Rtl ? QStringLiteral("تحديث الجدول Crew يحذف هذه الحقول وما فيها من قيم:")
                                        : QStringLiteral("Updating table Crew deletes these fields and the values they hold:"),
                                    Rtl ? QStringLiteral("note: 7 قيم") : QStringLiteral("note: 7 values"),
                                    I == 4 ? QStringLiteral("-> No") : QStringLiteral("-> Yes")})
            QVERIFY2(Box.contains(Part), qPrintable(Box));
    }
    // While it asks, the bar does not stand full from the update before.
    const QStringList Bars = R.Starting(QStringLiteral("BAR "));
    QCOMPARE(Bars.size(), 7);
    for (int I : {4, 5})
        QVERIFY2(Bars[I].startsWith(QLatin1String("0/")), qPrintable(Bars.join(u' ')));

    // The server holds every code and date under the new names, and its
    // stored field list knows them.
    const QList<QVariantMap> After = ServerRows(C, QStringLiteral("Select * from Crew order by AutoNo"));
    QCOMPARE(After.size(), 12);
    QStringList GotCodes, GotDates;
    for (const QVariantMap &M : After) {
        GotCodes << M.value(QStringLiteral("Code2")).toString();
        GotDates << M.value(QStringLiteral("start_date")).toString().left(10);
        QVERIFY(!M.contains(QStringLiteral("note")) && !M.contains(QStringLiteral("EmpCode")) && !M.contains(QStringLiteral("hired")));
    }
    QCOMPARE(GotCodes, Codes);
    QCOMPARE(GotDates, Dates);
    const QString Stored = ServerRows(C, QStringLiteral("Select TableSchema from Table_List where Table_Name='Crew'"))
                               .value(0).value(QStringLiteral("TableSchema")).toString();
    TTableDesign Back;
    Back.LoadPacket(Stored.startsWith(u'<') ? Stored.toUtf8() : QByteArray::fromBase64(Stored.toLatin1()));
    QStringList Names;
    for (const TDesignField &F : Back.Fields)
        if (!TTableDesign::IsSystemName(F.Name))
            Names << F.Name + u'/' + QString::number(F.Size);
    QCOMPARE(Names, (QStringList{QStringLiteral("Code2/25"), QStringLiteral("start_date/250")}));
}

void tst_JourneyListFields::renamesAndUniqueRulesKeepEveryValue()
{
    QFETCH(bool, Rtl);
    TJourneyServer J;
    QVERIFY2(J.Start(), qPrintable(J.Server.Error()));
    TRawClient &C = J.Admin;
    QVERIFY(CreateTable(C, QStringLiteral("Pairs"), {{"FullName", 0, 40, 0}, {"tcomma", 0, 20, 0}, {"tarab", 0, 20, 0}, {"note", 0, 50, 0}}));
    QJsonArray Rows;
    QStringList Commas, Tarabs;
    for (int I = 1; I <= 12; ++I) {
        Commas << QStringLiteral("c%1").arg(I == 12 ? 1 : I, 2, 10, QLatin1Char('0')); // the last repeats the first
        Tarabs << QStringLiteral("ت%1").arg(I, 2, 10, QLatin1Char('0'));
        QJsonObject R{{"AutoNo", I}, {"FullName", QStringLiteral("Name%1").arg(I)}, {"tcomma", Commas.last()}, {"tarab", Tarabs.last()}};
        if (I % 2 == 0)
            R.insert(QStringLiteral("note"), QString()); // empty texts and nulls alike
        Rows.append(R);
    }
    QCOMPARE(Apply(C, QStringLiteral("Select * from Pairs where 1=2"), Rows).value(QLatin1String("result")), QJsonValue(0));

    TProgramLauncher L(J.Server);
    L.SetIni(QStringLiteral("Global"), QStringLiteral("GUI"), Rtl ? QStringLiteral("1") : QStringLiteral("0"));
    const TProgramResult R = L.Run(QStringLiteral("renameAndUnique"), 300000);
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));
    // The name another field holds was refused as it was typed, and nothing recorded.
    QCOMPARE(R.Starting(QStringLiteral("NAMES ")), QStringList{QStringLiteral("FullName|tcomma|tarab|note")});
    QCOMPARE(R.Starting(QStringLiteral("RENAMES ")), QStringList{QString()});
    QCOMPARE(R.Starting(QStringLiteral("DUPLICATE ")), QStringList{QStringLiteral("0")});
    QCOMPARE(R.Starting(QStringLiteral("VALUES ")),
             (QStringList{QStringLiteral("start tcomma=12 tarab=12 tarab_old=missing note=0"),
                          QStringLiteral("renamed tcomma=missing tarab=12 tarab_old=12 note=0"),
                          QStringLiteral("unique tcomma=missing tarab=12 tarab_old=12 note=0"),
                          QStringLiteral("repeated tcomma=missing tarab=12 tarab_old=12 note=0")}));
    const QString Done = (Rtl ? QStringLiteral("تمت العملية بنجاح") : QStringLiteral("Operation Completed Successfully")) + QStringLiteral(" -> OK");
    const QStringList Boxes = R.Boxes();
    QVERIFY2(Boxes.size() == 5, qPrintable(Boxes.join(u'\n'))); // the last: leaving the program
    QCOMPARE(Plain(Boxes[0]), Rtl ? QStringLiteral("اسم الحقل TARAB مستخدم لحقل آخر فى الجدول، اختر اسما آخر -> OK")
                                  : QStringLiteral("The field name TARAB is already used by another field of the table; choose another name -> OK"));
    QCOMPARE(Boxes[1], Done);
    QCOMPARE(Boxes[2], Done);
    // Repeated values are named with their count; empty ones are no repeats.
    for (const QString &Part : {Rtl ? QStringLiteral("لم يتم تعديل الجدول Pairs") : QStringLiteral("Table Pairs was not changed"),
                                Rtl ? QStringLiteral("tarab: لا يقبل التكرار، والمكرر فيه قيمة واحدة، مثل \"c01\"")
                                    : QStringLiteral("tarab: allows no duplicates, but holds 1 value more than once, e.g. \"c01\""),
                                QStringLiteral("-> OK")})
        QVERIFY2(Plain(Boxes[3]).contains(Part), qPrintable(Boxes[3]));
    // Every record is found and listed with the empty notes.
    QCOMPARE(R.Starting(QStringLiteral("FOUND ")), QStringList{QStringLiteral("12")});
    // The server holds each column's own values under its new name.
    const QList<QVariantMap> After = ServerRows(C, QStringLiteral("Select * from Pairs order by AutoNo"));
    QCOMPARE(After.size(), 12);
    QStringList GotTarab, GotOld;
    for (const QVariantMap &M : After) {
        GotTarab << M.value(QStringLiteral("tarab")).toString();
        GotOld << M.value(QStringLiteral("tarab_old")).toString();
    }
    QCOMPARE(GotTarab, Commas);
    QCOMPARE(GotOld, Tarabs);
}

HV_PROGRAM_TEST_MAIN(tst_JourneyListFields, Scenarios)
#include "tst_JourneyListFields.moc"
