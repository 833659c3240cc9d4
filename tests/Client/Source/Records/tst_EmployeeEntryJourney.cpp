// A new employee typed into "Employee Data" in the real program against a
// real halvero-server, in English and in Arabic: a 200-letter Arabic name
// pasted into its 50-letter field and an English name typed past its size
// are cut at once, without a blank at their end, and a note under the box
// says so; a TIFF of three pages picked as the photo gives its first page,
// and a box says so. The server's row holds what the form showed.
#include "Client/Source/Core/ClientMainForm.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Imaging/TestPictures.h"
#include "Support/JourneyServer.h"
#include "Support/Program/ProgramScript.h"
#include "Support/TypeText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

namespace {

// Ten letters and a blank, twenty times: the 50-letter cut falls just after
// a blank.
QString PastedArabic() { return QStringLiteral("عبدالرحمن ").repeated(20); }
QString KeptArabic() { return QStringLiteral("عبدالرحمن ").repeated(5).chopped(1); }
// As long as its 50-letter field allows.
const QString LongNameE = QStringLiteral("Mohammed Abdulrahman Saleh Al-Ahmad Al-Qahtani III");

QWidget *ChildWindow(TProgramScript &S, const QString &Name)
{
    for (QMdiSubWindow *W : S.Main()->MdiArea->subWindowList())
        if (W->widget() && W->widget()->objectName() == Name && W->isVisible())
            return W->widget();
    return nullptr;
}

// "NOTE <When> <Box> <text>" for the cut note shown beside Box; a note away
// from its box, or over another control, fails.
void ReportNote(QWidget *Box, const QString &When)
{
    bool Misplaced = false;
    QLabel *Note = ShownCutNote(Box, Misplaced);
    if (!Note)
        return;
    if (Misplaced)
        TProgramScript::Fail(QStringLiteral("the note of %1 is not beside it, or covers another control").arg(Box->objectName()));
    TProgramScript::Report(QStringLiteral("NOTE %1 %2 %3").arg(When, Box->objectName(), Note->text()));
}

void Paste(QLineEdit *Box, const QString &Text)
{
    ClickWidget(Box);
    QTest::keyClick(Box, Qt::Key_A, Qt::ControlModifier);
    QApplication::clipboard()->setText(Text);
    QTest::keyClick(Box, Qt::Key_V, Qt::ControlModifier);
}

void Journey(TProgramScript &S)
{
    S.LogInAdmin();
    S.Do(QStringLiteral("choose Employee Data"), [&S] { S.Main()->mEmployeeDate1->trigger(); });
    S.Then(
        QStringLiteral("the employee list shows"), [&S] { return ChildWindow(S, QStringLiteral("EmpList")) != nullptr; },
        [&S] { ClickWidget(ChildWindow(S, QStringLiteral("EmpList"))->findChild<QWidget *>(QStringLiteral("btnAdd"))); });
    S.Then(
        QStringLiteral("the new employee shows"), [&S] { return ChildWindow(S, QStringLiteral("EmpForm")) != nullptr; },
        [&S] {
            S.Settle(200);
            QWidget *F = ChildWindow(S, QStringLiteral("EmpForm"));
            auto *NameA = F->findChild<QLineEdit *>(QStringLiteral("xName_a"));
            auto *NameE = F->findChild<QLineEdit *>(QStringLiteral("xName_e"));
            // Pasted twice: the same cut, said each time.
            for (const QString When : {QStringLiteral("pasted"), QStringLiteral("again")}) {
                Paste(NameA, PastedArabic());
                ReportNote(NameA, When);
                TProgramScript::Report(QStringLiteral("SHOWN %1 %2").arg(When, NameA->text()));
            }
            // Typed key by key past its size: the keys beyond are refused.
            TypeInto(NameE, LongNameE + QStringLiteral("XYZ"));
            ReportNote(NameA, QStringLiteral("left"));
            ReportNote(NameE, QStringLiteral("typed"));
            TProgramScript::Report(QStringLiteral("SHOWN typed %1").arg(NameE->text()));
            ClickWidget(F->findChild<QWidget *>(QStringLiteral("btnSave")));
            ReportNote(NameE, QStringLiteral("saved"));
        });
    S.Do(QStringLiteral("press Browse for the photo"),
         [&S] { ClickWidget(ChildWindow(S, QStringLiteral("EmpForm"))->findChild<QWidget *>(QStringLiteral("btnBrowse1"))); });
    S.Then(
        QStringLiteral("the file dialog shows"), [] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()) != nullptr; },
        [] {
            auto *Name = QApplication::activeModalWidget()->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            TypeInto(Name, AppPath() + QStringLiteral("pages.tif"));
            QTest::keyClick(Name, Qt::Key_Return);
        });
    S.Then(
        QStringLiteral("the photo shows"),
        [&S] {
            QWidget *F = ChildWindow(S, QStringLiteral("EmpForm"));
            auto *P = F ? F->findChild<QLabel *>(QStringLiteral("EMp_Image1")) : nullptr;
            return P && !QApplication::activeModalWidget() && !P->pixmap().isNull();
        },
        [&S] {
            const QImage Shown = ChildWindow(S, QStringLiteral("EmpForm"))->findChild<QLabel *>(QStringLiteral("EMp_Image1"))->pixmap().toImage();
            TProgramScript::Report(QStringLiteral("PHOTO ") + Shown.pixelColor(Shown.rect().center()).name());
            ClickWidget(ChildWindow(S, QStringLiteral("EmpForm"))->findChild<QWidget *>(QStringLiteral("btnExit")));
        });
    S.Then(
        QStringLiteral("the employee closes"), [&S] { return ChildWindow(S, QStringLiteral("EmpForm")) == nullptr; },
        [&S] {
            S.Answers = {true};
            S.Main()->mEndProgram->trigger();
        });
    S.ExpectEnd(10000);
}

const QHash<QString, TScenario> Scenarios = {{QStringLiteral("employee"), Journey}};

} // namespace

class tst_EmployeeEntryJourney : public QObject {
    Q_OBJECT
private slots:
    void journey_data() { JourneyLanguages(); }
    void journey();
};

void tst_EmployeeEntryJourney::journey()
{
    QFETCH(QString, Language);
    const bool Arabic = Language == QLatin1String("ar");
    TJourneyServer J;
    QVERIFY2(J.Start(), qPrintable(J.Server.Error()));
    const QString Rows = QStringLiteral("Select Emp_id, Name_a, Name_e, EMp_Image1 from Employees");
    QCOMPARE(ServerRows(J.Admin, Rows).size(), 0);
    const TProgramResult R = J.Run(QStringLiteral("employee"), Language, 180000, [](TProgramLauncher &L) {
        QVERIFY(TestPictures::WritePagedTiff(L.Home() + QStringLiteral("/pages.tif"),
                                             {QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200)}));
    });
    QVERIFY2(R.Finished && R.ExitCode == 0, qPrintable(R.Describe()));
    QVERIFY2(R.Fails().isEmpty(), qPrintable(R.Describe()));

    // Each cut is said under its box, in the interface's language, and the
    // note goes when the user moves on.
    const QString Note = Arabic ? QStringLiteral("أقصى عدد للأحرف في هذا الحقل 50، وحُذف ما زاد عليه.")
                                : QStringLiteral("This field holds 50 characters at most; the rest was cut.");
    QCOMPARE(R.Starting(QStringLiteral("NOTE ")),
             (QStringList{QStringLiteral("pasted xName_a ") + Note, QStringLiteral("again xName_a ") + Note,
                          QStringLiteral("typed xName_e ") + Note}));
    QCOMPARE(R.Starting(QStringLiteral("SHOWN ")),
             (QStringList{QStringLiteral("pasted ") + KeptArabic(), QStringLiteral("again ") + KeptArabic(),
                          QStringLiteral("typed ") + LongNameE}));
    const QString Pages = Arabic ? QStringLiteral("عدد صفحات الملف 3، وحُفظت صفحته الأولى فقط في الصورة.")
                                 : QStringLiteral("The file holds 3 pages; only its first page was stored as the picture.");
    // Said once, then only the question that ends the program.
    QCOMPARE(R.Boxes().size(), 2);
    QCOMPARE(R.Boxes().value(0), Pages + QStringLiteral(" -> OK"));
    QCOMPARE(R.Starting(QStringLiteral("PHOTO ")), QStringList{QStringLiteral("#c80000")});

    // The server holds one employee with the names as shown and the first
    // page as the photo.
    const QList<QVariantMap> Stored = ServerRows(J.Admin, Rows);
    QCOMPARE(Stored.size(), 1);
    QCOMPARE(Stored[0].value(QStringLiteral("Name_a")).toString(), KeptArabic());
    QCOMPARE(Stored[0].value(QStringLiteral("Name_e")).toString(), LongNameE);
    const QVariant Blob = Stored[0].value(QStringLiteral("EMp_Image1"));
    const QString Base64 = Blob.typeId() == QMetaType::QVariantMap ? Blob.toMap().value(QStringLiteral("base64")).toString() : Blob.toString();
    const QImage Photo = QImage::fromData(QByteArray::fromBase64(Base64.toLatin1()));
    QCOMPARE(Photo.size(), QSize(48, 36));
    QCOMPARE(Photo.pixelColor(24, 18).name(), QStringLiteral("#c80000"));
}

HV_PROGRAM_TEST_MAIN(tst_EmployeeEntryJourney, Scenarios)
#include "tst_EmployeeEntryJourney.moc"
