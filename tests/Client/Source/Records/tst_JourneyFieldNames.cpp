// A table whose field names the client must keep whole and whose required
// field the bulk update must respect, through the real program against a
// real halvero-server, in English and in Arabic. The table is made on the
// server with a 36-character Arabic field name (longer than the table
// designer lets a user type); the data-entry window must show that field,
// search on it and list it in its grid, and the card-print list must offer
// it and print its values, and the table designer must hold it whole. A bulk update that empties the required field is
// refused with one message before any record changes; one that other
// records' empty required field refuses ends in one summary that says why.
// Counts and the required-field message read in the interface's language
// and order.
#include "Client/Source/Cards/CardList/Rep_User_Table.h"
#include "Platform/Report/Report.h"
#include "Platform/Report/ReportPreview.h"
#include "JourneySteps.h"
#include "Support/FieldList.h"

#include "Client/Source/Records/TableControls.h"
#include "Library/K11/K11_Choices.h"
#include "Library/PackMods/acDBGridMod.h"

#include <QJsonDocument>
#include <QLabel>
#include <QRegularExpression>

namespace {

const QString TableName = QStringLiteral("Crew");
// 36 characters, as a migration brought it.
const QString LongName = QStringLiteral("القسم_الإداري_التابع_له_الموظف_حاليا");
const QString Admin = QStringLiteral("الإدارة العامة");

QList<TTestField> CrewFields()
{
    TTestField Note{QStringLiteral("note"), 0, 50};
    Note.Required = true;
    return {{QStringLiteral("FullName"), 0, 50}, {LongName, 0, 50}, Note, {QStringLiteral("Dept"), 0, 50}};
}

// Name, long field, note (empty: stored before the field was required).
struct TRow {
    QString Name, Long, Note;
};
const QList<TRow> Rows = {{QStringLiteral("Ali"), Admin, QStringLiteral("a")},
                          {QStringLiteral("Sara"), Admin, QStringLiteral("b")},
                          {QStringLiteral("Omar"), QStringLiteral("المالية"), QString()},
                          {QStringLiteral("Huda"), Admin, QString()}};

TRepUserTable *CardList(TProgramScript &S)
{
    if (QApplication::activeModalWidget())
        return nullptr;
    auto *W = S.Main()->findChild<TRepUserTable *>();
    return W && W->isVisible() ? W : nullptr;
}

void Journey(TProgramScript &S)
{
    S.LogInAdmin();
    // Every box is checked for clipped text, and kept as a picture.
    S.Do(QStringLiteral("picture the boxes"), [&S] {
        S.BoxShots = QApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("ar/fieldnames-") : QStringLiteral("en/fieldnames-");
    });
    OpenEntry(S, TableName);
    S.ThenFinish(QStringLiteral("the long field on the form, searched"), [&S] { return EntryForm(S) != nullptr; }, [&S] {
        TGeneralTableForm *F = EntryForm(S);
        const QString Base = SafeControlName(LongName);
        const QString Label = Child<QLabel>(F, Base + QStringLiteral("_lbl"))->text();
        if (Label != LongName)
            TProgramScript::Fail(QStringLiteral("the long field's label reads ") + Label);
        Child<QWidget>(F, Base + QStringLiteral("_Memo"));
        const QStringList Found = SearchFor(S, F, LongName, QStringLiteral("Like"), Admin);
        TProgramScript::Report(QStringLiteral("COUNT ") + F->lblRecordCount->text());
        if (Found != QStringList{QStringLiteral("Ali"), QStringLiteral("Sara"), QStringLiteral("Huda")})
            TProgramScript::Fail(QStringLiteral("the search on the long field found ") + Found.join(u'|'));
        // The grid has the field's column, under its whole name.
        QStringList Titles;
        for (int C = 0; C < F->dbgrd1->model()->columnCount(); ++C)
            Titles << F->dbgrd1->model()->headerData(C, Qt::Horizontal).toString();
        if (!Titles.contains(LongName))
            TProgramScript::Fail(QStringLiteral("grid titles: ") + Titles.join(u'|'));
        if (ShownText(Child<QWidget>(F, Base + QStringLiteral("_Memo"))) != Admin)
            TProgramScript::Fail(QStringLiteral("the long field's box shows ") + ShownText(Child<QWidget>(F, Base + QStringLiteral("_Memo"))));
        // Everybody.
        SearchFor(S, F, QStringLiteral("FullName"), QStringLiteral("Like"), QStringLiteral("*"));
        TProgramScript::Report(QStringLiteral("COUNT ") + F->lblRecordCount->text());
    });
    // The required field emptied for every record: refused once.
    S.ThenFinish(QStringLiteral("note emptied in bulk"), [&S] { return EntryForm(S) != nullptr; }, [&S] {
        TGeneralTableForm *F = EntryForm(S);
        ClickWidget(F->btnEdit);
        ClickWidget(F->cbCheckAll);
        ChooseField(F->cbFieldName3, QStringLiteral("note"));
        F->xEdit->clear();
        S.Answers = {};
        ClickWidget(F->btnUpdate);
        TProgramScript::Report(QStringLiteral("MARK after the emptying"));
        if (F->dbgrd1->SelectedCount() != Rows.size())
            TProgramScript::Fail(QStringLiteral("the refused update dropped the selection"));
    });
    // Another field for every record: a text longer than the column is
    // refused once; then the two records without a note are refused, said
    // in the one summary.
    S.ThenFinish(QStringLiteral("Dept in bulk"), [&S] { return EntryForm(S) != nullptr; }, [&S] {
        TGeneralTableForm *F = EntryForm(S);
        ChooseField(F->cbFieldName3, QStringLiteral("Dept"));
        F->xEdit->setText(QString(51, u'x'));
        S.Answers = {};
        ClickWidget(F->btnUpdate);
        TProgramScript::Report(QStringLiteral("MARK after the long text"));
        TypeInto(F->xEdit, QStringLiteral("Sales"));
        S.Answers = {};
        ClickWidget(F->btnUpdate);
        TProgramScript::Report(QStringLiteral("MARK after the update"));
        ClickWidget(F->btn7);
        ClickWidget(F->btnClose);
    });

    // ---- the card-print list offers the long field and prints it
    S.Do(QStringLiteral("choose Card Print"), [&S] { S.Main()->mCardPrint->trigger(); });
    S.Then(QStringLiteral("pick the table in the card list"), [&S] { return CardList(S) != nullptr; },
           [&S] { ClickWidget(Child<QWidget>(CardList(S), QStringLiteral("btnTableName"))); });
    PickTable(S, TableName);
    S.Then(
        QStringLiteral("print the long field"), [&S] { return CardList(S) && CardList(S)->cbFieldName2->count() > 0; },
        [&S] {
            TRepUserTable *W = CardList(S);
            QListWidgetItem *Item = W->cbFieldName2->findItems(LongName, Qt::MatchExactly).value(0);
            if (!Item)
                TProgramScript::Abort(QStringLiteral("the card list does not offer the long field"));
            for (const QString &Name : {QStringLiteral("FullName"), LongName})
                W->cbFieldName2->findItems(Name, Qt::MatchExactly).value(0)->setCheckState(Qt::Checked);
            S.Answers = {};
            ClickWidget(W->btnPRint);
        });
    S.Then(
        QStringLiteral("the printed list"),
        [] { return QApplication::activeModalWidget() && QApplication::activeModalWidget()->inherits("TfrxPreviewForm"); },
        [&S] {
            auto *P = qobject_cast<TfrxPreviewForm *>(QApplication::activeModalWidget());
            QStringList Texts;
            for (const auto &Page : S.Main()->findChild<TRepUserTable *>()->Rep->PreparedPages())
                Texts << Page->Texts();
            const QString All = Texts.join(u'|');
            TProgramScript::Report(QStringLiteral("LIST ") + All);
            for (const QString &Want : {LongName, Admin, QStringLiteral("المالية"), QStringLiteral("Omar")})
                if (!All.contains(Want))
                    TProgramScript::Fail(QStringLiteral("the printed list lacks ") + Want);
            P->reject();
        });
    S.ThenFinish(QStringLiteral("close the card list"), [&S] { return CardList(S) != nullptr; },
                 [&S] { ClickWidget(CardList(S)->btnOk); });

    // ---- the table designer holds the name whole, also in its editor
    S.Do(QStringLiteral("choose Tables"), [&S] { S.Main()->mNewTable->trigger(); });
    S.Then(QStringLiteral("Select Table"), [] { return Modal("MigrateDb") != nullptr; },
           [] { ClickWidget(Child<QWidget>(Modal("MigrateDb"), QStringLiteral("btnSelectTable"))); });
    PickTable(S, TableName);
    S.Then(
        QStringLiteral("the designer's rows"),
        [] {
            auto *G = Modal("MigrateDb") ? Modal("MigrateDb")->findChild<QTableWidget *>(QStringLiteral("Grid")) : nullptr;
            return G && G->rowCount() > 0;
        },
        [&S] {
            QWidget *D = Modal("MigrateDb");
            auto *G = Child<QTableWidget>(D, QStringLiteral("Grid"));
            QTableWidgetItem *Item = nullptr;
            QStringList Names;
            for (int R = 0; R < G->rowCount(); ++R) {
                Names << G->item(R, 0)->text();
                if (G->item(R, 0)->text() == LongName)
                    Item = G->item(R, 0);
            }
            if (!Item)
                TProgramScript::Abort(QStringLiteral("the designer lists ") + Names.join(u'|'));
            G->setCurrentItem(Item);
            G->editItem(Item);
            S.Settle(100);
            const QString Typed = GridEditor(G)->text();
            if (Typed != LongName)
                TProgramScript::Fail(QStringLiteral("the name opens for typing as ") + Typed);
            QTest::keyClick(GridEditor(G), Qt::Key_Escape);
            S.Answers = {};
            ClickWidget(Child<QWidget>(D, QStringLiteral("btnClose")));
        });
    S.ThenFinish(QStringLiteral("exit"), [] { return !QApplication::activeModalWidget(); }, [&S] {
        S.Answers = {true};
        S.Main()->mEndProgram->trigger();
    });
    S.ExpectEnd(10000);
}

const QHash<QString, TScenario> Scenarios = {{QStringLiteral("fieldnames"), Journey}};

} // namespace

class tst_JourneyFieldNames : public QObject {
    Q_OBJECT
private slots:
    void journey_data();
    void journey();
};

void tst_JourneyFieldNames::journey_data()
{ JourneyLanguages(); }

void tst_JourneyFieldNames::journey()
{
    QFETCH(QString, Language);
    const bool Ar = Language == QLatin1String("ar");
    QCOMPARE(LongName.size(), 36);
    TJourneyServer J;
    QVERIFY2(J.Start(), qPrintable(J.Server.Error()));
    const QJsonObject Made = J.Admin.Call(QStringLiteral("TMethodAdmin.CreateTableSchema"),
                                          {TableName, QJsonObject{{QStringLiteral("base64"), QString::fromLatin1(FieldListPacket(CrewFields()).toBase64())}},
                                           QJsonValue::Null, 0});
    QVERIFY2(Made.value(QLatin1String("result")).toBool(), qPrintable(QJsonDocument(Made).toJson()));
    // The cards are the administrator's: "Card Print" lists one's own.
    const int AdminId = ServerRows(J.Admin, QStringLiteral("Select User_ID from secUsers where User_name='admin'")).value(0).value(QStringLiteral("User_ID")).toInt();
    QVERIFY(AdminId > 0);
    int No = 0;
    for (const TRow &R : Rows) {
        const QString Error = InsertRow(J.Admin, TableName,
                                        QJsonObject{{QStringLiteral("AutoNo"), ++No}, {QStringLiteral("User_ID"), AdminId},
                                                    {QStringLiteral("Card_Date"), QDate::currentDate().toString(Qt::ISODate)},
                                                    {QStringLiteral("FullName"), R.Name}, {LongName, R.Long},
                                                    {QStringLiteral("note"), R.Note}, {QStringLiteral("Dept"), QStringLiteral("x")}});
        QVERIFY2(Error.isEmpty(), qPrintable(Error));
    }
    const QString Select = QStringLiteral("Select FullName, [%1] as L, note, Dept from Crew order by AutoNo").arg(LongName);
    const QList<QVariantMap> Before = ServerRows(J.Admin, Select);
    QCOMPARE(Before.size(), Rows.size());

    const TProgramResult R = J.Run(QStringLiteral("fieldnames"), Language, 180000);
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));

    // Counts in the interface's words: Latin letters only in English.
    const QStringList Counts = R.Starting(QStringLiteral("COUNT "));
    const QStringList WantCounts = Ar ? QStringList{QStringLiteral("تم العثور على 3 سجلات"), QStringLiteral("تم العثور على 4 سجلات")}
                                      : QStringList{QStringLiteral("Found(3)"), QStringLiteral("Found(4)")};
    QCOMPARE(Counts, WantCounts);

    // Every box, in order: the emptying refused once, the long text refused
    // once, the update's one summary, the end question. Nothing about
    // missing fields.
    const QStringList Boxes = R.Boxes();
    QVERIFY2(Boxes.size() == 4, qPrintable(Boxes.join(u'\n')));
    // (Box lines come with their blanks run together.)
    const QString Required = Ar ? QStringLiteral("يجب ادخال قيمة الحقل: \u2068note\u2069") : QStringLiteral("Field must have value :note");
    QCOMPARE(Boxes[0], Required + QStringLiteral(" -> OK"));
    QCOMPARE(Boxes[1], (Ar ? QStringLiteral("الحقل \u2068Dept\u2069 يقبل 50 حرفا على الأكثر") : QStringLiteral("The field Dept holds 50 characters at most")) +
                           QStringLiteral(" -> OK"));
    QVERIFY2(Boxes[2].contains(Ar ? QStringLiteral("تم تحديث سجلين") : QStringLiteral("2 records updated")), qPrintable(Boxes[2]));
    QVERIFY2(Boxes[2].contains((Ar ? QStringLiteral("لم يتم تحديث سجلين: ") : QStringLiteral("2 records not updated: ")) + Required),
             qPrintable(Boxes[2]));
    QVERIFY2(!Boxes[2].contains(Ar ? QStringLiteral("مرفوض") : QStringLiteral("refused")), qPrintable(Boxes[2]));
    // The boxes came where the steps expect them.
    const QStringList Lines = R.Lines;
    const auto BoxAt = [&Lines](int N) {
        qsizetype At = -1;
        for (int I = 0; I <= N; ++I)
            At = Lines.indexOf(QRegularExpression(QStringLiteral("^BOX .*")), At + 1);
        return At;
    };
    QVERIFY(BoxAt(0) < Lines.indexOf(QStringLiteral("MARK after the emptying")));
    QVERIFY(BoxAt(1) < Lines.indexOf(QStringLiteral("MARK after the long text")));

    // The server: no note emptied; Dept changed only where a note is.
    const QList<QVariantMap> After = ServerRows(J.Admin, Select);
    QCOMPARE(After.size(), Before.size());
    for (int I = 0; I < After.size(); ++I) {
        QCOMPARE(After[I].value(QStringLiteral("note")), Before[I].value(QStringLiteral("note")));
        QCOMPARE(After[I].value(QStringLiteral("L")), Before[I].value(QStringLiteral("L")));
        QCOMPARE(After[I].value(QStringLiteral("Dept")).toString(), Rows[I].Note.isEmpty() ? QStringLiteral("x") : QStringLiteral("Sales"));
    }
}

HV_PROGRAM_TEST_MAIN(tst_JourneyFieldNames, Scenarios)
#include "tst_JourneyFieldNames.moc"
