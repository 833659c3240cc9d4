// A user designs a new table in the real program, in English and in Arabic:
// "Tables" from the main menu, "New(Edit) Table", the table's name and eleven
// field names typed into the grid (one of them with characters a name cannot
// hold, refused as they are typed), Create Table, then the window opened
// again and the table picked. The server's stored field list must then give
// every field a number of its own.
#include "Client/Source/Core/ClientMainForm.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_Keyboard.h"
#include "Library/PackMods/AlphaComponentMineDB.h"
#include "Client/Source/Records/TableDesign.h"
#include "Platform/Data/DataPacket.h"
#include "Support/Program/ProgramScript.h"
#include "Support/RawClient.h"
#include "Support/ServerFixture.h"
#include "Support/TypeText.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace {

struct TNames {
    QString Table;
    QStringList Fields;  // as they end up
    QString BadTyping;   // what is typed for the second field
};

TNames NamesFor(bool Arabic)
{
    if (Arabic)
        return {QStringLiteral("الموظفون"),
                {QStringLiteral("الاسم"), QStringLiteral("الراتب"), QStringLiteral("الميلاد"), QStringLiteral("الهاتف"),
                 QStringLiteral("المدينة"), QStringLiteral("ملاحظات"), QStringLiteral("الدرجة"), QStringLiteral("القسم"),
                 QStringLiteral("الشارة"), QStringLiteral("البريد"), QStringLiteral("الفريق")},
                QStringLiteral("الر#ا تب؟")};
    return {QStringLiteral("Staff"),
            {QStringLiteral("FullName"), QStringLiteral("Salary"), QStringLiteral("Born"), QStringLiteral("Phone"),
             QStringLiteral("City"), QStringLiteral("Notes"), QStringLiteral("Grade"), QStringLiteral("Dept"),
             QStringLiteral("Badge"), QStringLiteral("Email"), QStringLiteral("Team")},
            QStringLiteral("Sal#a ry?")};
}

// The names of the language the program runs in (known once it started).
TNames Names() { return NamesFor(QApplication::layoutDirection() == Qt::RightToLeft); }

QWidget *Modal(const char *Name)
{
    QWidget *W = QApplication::activeModalWidget();
    return W && W->isVisible() && W->objectName() == QLatin1String(Name) ? W : nullptr;
}

template <class T> T *In(const char *Window, const char *Child)
{
    QWidget *W = Modal(Window);
    return W ? W->findChild<T *>(QLatin1String(Child)) : nullptr;
}

void Click(QWidget *W)
{
    if (!W)
        TProgramScript::Abort(QStringLiteral("nothing to click"));
    QTest::mouseClick(W, Qt::LeftButton);
}

void OpenTables(TProgramScript &S)
{
    S.Do(QStringLiteral("choose Tables"), [&S] { S.Main()->findChild<QAction *>(QStringLiteral("mNewTable"))->trigger(); });
}

const QHash<QString, TScenario> Scenarios = {
    {QStringLiteral("designTable"),
     [](TProgramScript &S) {
         S.LogInAdmin();
         OpenTables(S);
         S.Then(
             QStringLiteral("New(Edit) Table"), [] { return Modal("MigrateDb") != nullptr; },
             [&S] {
                 const TNames N = Names();
                 S.Settle(100);
                 Click(In<QRadioButton>("MigrateDb", "rbNewTable"));
                 QLineEdit *Name = In<QLineEdit>("MigrateDb", "xTableName");
                 Click(Name);
                 TypeText(Name, N.Table);
             });
         for (int I = 0; I < NamesFor(false).Fields.size(); ++I)
             S.Then(
                 QStringLiteral("add field %1").arg(I + 1), [] { return Modal("MigrateDb") != nullptr; },
                 [&S, I] {
                     const TNames N = Names();
                     const bool Arabic = QApplication::layoutDirection() == Qt::RightToLeft;
                     Click(In<QAbstractButton>("MigrateDb", "btnAddField"));
                     const int Row = In<QTableWidget>("MigrateDb", "Grid")->currentRow();
                     S.Settle(50);
                     auto *Editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
                     if (!Editor || Editor->objectName() != QLatin1String("FieldNameEditor"))
                         TProgramScript::Abort(QStringLiteral("the new row's name is not open for typing"));
                     if (I == 0 && Arabic) {
                         // The keyboard is on English; the user moves to the Arabic layout with Alt.
                         SetActiveKeyboardLayout(K11EnglishKeyboardLayout);
                         QTest::keyClick(Editor, Qt::Key_Alt);
                         TProgramScript::Report(QStringLiteral("LAYOUT ") + ActiveKeyboardLayout());
                     }
                     TypeText(Editor, I == 1 ? N.BadTyping : N.Fields.at(I));
                     if (I == 1)
                         TProgramScript::Report(QStringLiteral("TYPED ") + Editor->text());
                     QTest::keyClick(Editor, Qt::Key_Return);
                     S.Settle(50);
                     if (I == 1) {
                         // Salary is a number: one step down the type list, by keyboard.
                         auto *Type = In<QComboBox>("MigrateDb", qPrintable(QStringLiteral("cbType%1").arg(Row)));
                         Type->setFocus();
                         QTest::keyClick(Type, Qt::Key_Down);
                     }
                 });
         S.Then(
             QStringLiteral("Create Table"), [] { return Modal("MigrateDb") != nullptr; },
             [] { Click(In<QAbstractButton>("MigrateDb", "btnNewTable")); });
         S.Then(
             QStringLiteral("close the designer"), [] { return Modal("MigrateDb") != nullptr; },
             [] { Click(In<QAbstractButton>("MigrateDb", "btnClose")); });
         S.WaitReady();
         OpenTables(S);
         S.Then(
             QStringLiteral("Select Table"), [] { return Modal("MigrateDb") != nullptr; },
             [] { Click(In<QAbstractButton>("MigrateDb", "btnSelectTable")); });
         S.Then(
             QStringLiteral("pick the table"), [] { return Modal("TableSearch") != nullptr; },
             [&S] {
                 const TNames N = Names();
                 S.Settle(100);
                 QLineEdit *Filter = In<QLineEdit>("TableSearch", "txttable");
                 Click(Filter);
                 TypeText(Filter, N.Table);
                 S.Settle(100);
                 Click(In<QAbstractButton>("TableSearch", "btnOk"));
             });
         S.Then(
             QStringLiteral("the table's fields"),
             [] {
                 auto *G = In<QTableWidget>("MigrateDb", "Grid");
                 return G && G->rowCount() > 0;
             },
             [&S] {
                 S.Settle(100);
                 QWidget *W = Modal("MigrateDb");
                 for (const QString &F : WindowFaults(W))
                     TProgramScript::Fail(F);
                 auto *G = W->findChild<QTableWidget *>(QStringLiteral("Grid"));
                 // The user's fields; the system fields show too when the
                 // settings say so, and are only counted.
                 QStringList Shown;
                 int System = 0;
                 for (int R = 0; R < G->rowCount(); ++R) {
                     const QString Name = G->item(R, 0)->text();
                     if (TTableDesign::IsSystemName(Name))
                         ++System;
                     else
                         Shown << Name + u':' + qobject_cast<QComboBox *>(G->cellWidget(R, 1))->currentText();
                 }
                 TProgramScript::Report(QStringLiteral("SHOWN ") + Shown.join(u'|'));
                 TProgramScript::Report(QStringLiteral("SYSTEM %1").arg(System));
                 Click(W->findChild<QAbstractButton *>(QStringLiteral("btnClose")));
             });
         S.WaitReady();
         S.Do(QStringLiteral("click Exit"), [&S] {
             S.Answers.clear();
             QTest::mouseClick(S.Main()->btnExit, Qt::LeftButton);
         });
         S.ExpectEnd();
     }},
};

} // namespace

class tst_TableDesignJourney : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void designsATable_data();
    void designsATable();

private:
    std::unique_ptr<THalveroServerProcess> FServer;
};

void tst_TableDesignJourney::initTestCase()
{
    FServer = std::make_unique<THalveroServerProcess>();
    QVERIFY2(FServer->Started(), qPrintable(FServer->Error()));
}

void tst_TableDesignJourney::designsATable_data()
{
    QTest::addColumn<bool>("Arabic");
    QTest::newRow("English") << false;
    QTest::newRow("Arabic") << true;
}

void tst_TableDesignJourney::designsATable()
{
    QFETCH(bool, Arabic);
    const TNames N = NamesFor(Arabic);
    TProgramLauncher L(*FServer);
    L.SetIni(QStringLiteral("Global"), QStringLiteral("GUI"), Arabic ? QStringLiteral("1") : QStringLiteral("0"));
    const TProgramResult R = L.Run(QStringLiteral("designTable"), 180000);
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));
    // What could not be part of a name never reached it.
    QCOMPARE(R.Starting(QStringLiteral("TYPED ")), QStringList{N.Fields.at(1)});
    if (Arabic)
        QCOMPARE(R.Starting(QStringLiteral("LAYOUT ")), QStringList{K11ArabicKeyboardLayout});
    // (the box shows the message with its blanks made single)
    QCOMPARE(R.Boxes(), QStringList{(Arabic ? QStringLiteral("تمت العملية بنجاح") : QStringLiteral("Operation Completed Successfully")) +
                                    QStringLiteral(" -> OK")});
    // Opened again, the designer shows every field typed, in order, with its type.
    QStringList Expected;
    for (int I = 0; I < N.Fields.size(); ++I)
        Expected << N.Fields.at(I) + u':' +
                        (I == 1 ? (Arabic ? QStringLiteral("رقم") : QStringLiteral("Number"))
                                : (Arabic ? QStringLiteral("نص") : QStringLiteral("Text")));
    QCOMPARE(R.Starting(QStringLiteral("SHOWN ")), QStringList{Expected.join(u'|')});

    // The server's stored field list: the eight system fields and the
    // eleven typed ones, each with a number and a design order of its own.
    TRawClient Raw;
    QVERIFY(Raw.Connect(FServer->TcpPort()));
    QVERIFY(Raw.Login(QStringLiteral("admin"), FServer->AdminPassword()));
    Raw.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
             {LetterEnc(QStringLiteral("J")),
              UrlLetterEnc(QStringLiteral("Select TableSchema from Table_List where Table_Name='%1'").arg(N.Table)), QString()});
    const QJsonObject Reply = Raw.Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("J"), QJsonObject()});
    const QJsonArray Rows = Reply.value(QLatin1String("result")).toObject().value(QLatin1String("rows")).toArray();
    QVERIFY2(Rows.size() == 1, qPrintable(QJsonDocument(Reply).toJson()));
    const QString Stored = Rows.at(0).toArray().at(0).toString();
    // A BLOB column travels as base64, a text one as it is.
    const TDataPacket List =
        ReadXmlDataPacket(Stored.startsWith(u'<') ? Stored.toUtf8() : QByteArray::fromBase64(Stored.toLatin1()));
    const int Id = List.IndexOf(QStringLiteral("Field_id")), Order = List.IndexOf(QStringLiteral("Design_order")),
              Name = List.IndexOf(QStringLiteral("Field_name"));
    QSet<int> Ids, Orders;
    QStringList Names;
    for (const QVariantList &Row : List.Rows) {
        Ids << Row.at(Id).toInt();
        Orders << Row.at(Order).toInt();
        Names << Row.at(Name).toString();
    }
    QCOMPARE(List.Rows.size(), 19);
    QCOMPARE(Ids.size(), 19);
    QCOMPARE(Orders.size(), 19);
    for (const QString &F : N.Fields)
        QVERIFY2(Names.contains(F), qPrintable(F));
}

HV_PROGRAM_TEST_MAIN(tst_TableDesignJourney, Scenarios)
#include "tst_TableDesignJourney.moc"
