/*
 * Checks the message boxes in two ways. Tests that create a TMsgRecorder read back what would have
 * been shown and queue the answers beforehand, so no window opens. The others let the real modal
 * box open: they call WhenBoxShows first, since the call that shows the box blocks until a timer
 * callback has inspected it and pressed a key. The application's layout direction is shared state
 * that selects Arabic or English texts and the order of the buttons.
 */
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/Exceptions.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/DataSource.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QtTest>
#include <functional>
#include <memory>

// A data field stand-in: focuses "its control" when asked.
class TFakeField : public QObject {
    Q_OBJECT
public:
    int Calls = 0;
    // Q_INVOKABLE puts the method in the meta-object, so code holding only a QObject pointer can
    // call it by name; without it Calls would stay 0.
    Q_INVOKABLE void FocusControl() { ++Calls; }
};

class tst_K11FormMsg : public QObject {
    Q_OBJECT

    // Runs Check on the real box once it is up and has become the active
    // window (only then does its focused button hold the keyboard focus),
    // then presses Key on it. A box that never becomes active is checked
    // after a few seconds anyway, so the failure shows instead of a hang.
    static void WhenBoxShows(std::function<void(TK11FormMsg *)> Check, int Key = Qt::Key_Return)
    {
        // The timer has no parent and outlives this function; it deletes itself once a box has
        // been handled.
        auto *Poll = new QTimer;
        // Shared because the callback needs the clock long after this function returns, and a
        // lambda cannot change a plain captured copy.
        auto Waited = std::make_shared<QElapsedTimer>();
        QObject::connect(Poll, &QTimer::timeout, [Poll, Check, Key, Waited] {
            auto *Box = qobject_cast<TK11FormMsg *>(QApplication::activeModalWidget());
            if (!Box)
                return;
            // The clock starts at the first tick that sees a box, not when the timer is armed, so
            // the five seconds cover activation only.
            if (!Waited->isValid())
                Waited->start();
            if (QApplication::activeWindow() != Box && Waited->elapsed() < 5000)
                return;
            // Stopped before Check so that events processed during the checks or the key press
            // cannot run the callback twice. deleteLater is needed because this code runs inside
            // the timer's own signal.
            Poll->stop();
            Poll->deleteLater();
            Check(Box);
            // The key comes last because it closes the box and lets the blocked caller continue. A
            // failing QVERIFY inside Check returns from that lambda only, so the key is still sent
            // and the test does not hang.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : Box, Qt::Key(Key));
        });
        // Ticks need a running event loop, so the first one arrives inside the modal loop of the
        // box that the caller opens next.
        Poll->start(10);
    }

private slots:
    // Also runs before each data row, so an Arabic row cannot leave the next test mirrored.
    void init() { QApplication::setLayoutDirection(Qt::LeftToRight); }

    void titlesAndTexts_data()
    {
        QTest::addColumn<bool>("Arabic");
        QTest::addColumn<QStringList>("Titles");
        QTest::addColumn<QString>("SureText");
        QTest::newRow("English") << false << QStringList{"Information", "Error", "Alert"} << "Delete? Are you sure?";
        // Only the appended question is translated; the caller's "Delete?" stays as it was passed.
        QTest::newRow("Arabic") << true << QStringList{"معلومات", "خطأ", "تنبيه"} << "Delete? هل أنت متأكد؟";
    }
    void titlesAndTexts()
    {
        QFETCH(bool, Arabic);
        QFETCH(QStringList, Titles);
        QFETCH(QString, SureText);
        QApplication::setLayoutDirection(Arabic ? Qt::RightToLeft : Qt::LeftToRight);
        TMsgRecorder Rec;
        // Only questions take answers: Sure gets true and the first SelectYes gets false. If
        // ShowMsg or ShowError took one as well, both checks below would fail.
        Rec.Answers = {true, false};
        ShowMsg(QStringLiteral("m"));
        ShowError(QStringLiteral("e"));
        // The default passed is the opposite of the queued answer, here and in the next line, so
        // the result must come from the queue.
        QVERIFY(Sure(QStringLiteral("Delete?"), false));
        QVERIFY(!SelectYes(QStringLiteral("Plain"), true));
        QVERIFY(SelectYes(QStringLiteral("Plain"), true));  // no answer queued: the default button
        QCOMPARE(Rec.Count(), 5);
        QCOMPARE(Rec.Shown[0].Title, Titles[0]);
        QCOMPARE(Rec.Shown[0].Kind, mkInformation);
        QCOMPARE(Rec.Shown[1].Title, Titles[1]);
        QCOMPARE(Rec.Shown[1].Kind, mkError);
        QCOMPARE(Rec.Shown[2].Title, Titles[2]);
        // Sure adds its own question to the text, while SelectYes shows the text unchanged.
        QCOMPARE(Rec.Shown[2].Text, SureText);
        QCOMPARE(Rec.Shown[3].Text, QStringLiteral("Plain"));
    }

    void silentAbortTextShowsNothing()
    {
        TMsgRecorder Rec;
        QLineEdit Other, Target;
        // The odd capitals matter: together with the next call they show that the abort text is
        // matched regardless of case.
        ShowError(QStringLiteral("oPERATION ABORTED"), &Target);
        ShowError(QStringLiteral("Operation aborted"));
        QCOMPARE(Rec.Count(), 0);
        QVERIFY(!Target.hasFocus());
    }

    void errorAbortStopsTheRoutine()
    {
        TMsgRecorder Rec;
        bool After = false;
        const auto Routine = [&] {
            ShowErrorAbort(QStringLiteral("Bad input"));
            After = true;
        };
        QVERIFY_THROWS_EXCEPTION(EAbort, Routine());
        QVERIFY(!After);
        QCOMPARE(Rec.Count(), 1);  // shown once; the abort itself shows nothing more
        // The second run shows "Bad input" again, which makes two. Passing the caught abort's
        // message to ShowError must add nothing, so the count stays at 2 and not 3.
        try {
            Routine();
        } catch (const EAbort &E) {
            ShowError(E.Message());
        }
        QCOMPARE(Rec.Count(), 2);
    }

    void focusAfter()
    {
        TMsgRecorder Rec;
        QWidget Form;
        auto *Edit = new QLineEdit(&Form);
        auto *Other = new QLineEdit(&Form);
        Form.show();
        // hasFocus is true only in the active window, so the form has to be active before any
        // focus check means something.
        QApplication::setActiveWindow(&Form);
        QVERIFY(QTest::qWaitForWindowActive(&Form));
        // Focus starts on the other edit, so finding it on Edit later proves that the message
        // moved it.
        Other->setFocus();
        ShowMsg(QStringLiteral("x"), Edit);
        QTRY_VERIFY(Edit->hasFocus());
        TFakeField Field;
        ShowError(QStringLiteral("y"), &Field);
        QCOMPARE(Field.Calls, 1);
        QObject Plain;  // nothing to focus: no error
        ShowMsg(QStringLiteral("z"), &Plain);
        QCOMPARE(Rec.Count(), 3);

        // A data field focuses the edit bound to it; a field bound to no
        // control causes no error.
        TClientDataSet Data;
        // Two fields, but only Name gets a link below; Code is the field without a control.
        Data.FieldDefs().Add(QStringLiteral("Name"), ftString, 20);
        Data.FieldDefs().Add(QStringLiteral("Code"), ftString, 20);
        Data.CreateDataSet();
        TDataSource Source;
        Source.SetDataSet(&Data);
        TFieldDataLink Link;
        Link.SetDataSource(&Source);
        Link.SetFieldName(QStringLiteral("Name"));
        // The path under test runs from the field through its data set and data source to this
        // link, whose handler moves the focus.
        Link.OnFocusControl = [&] { Edit->setFocus(); };
        // Edit still has the focus from the first message; without moving it away the next check
        // would pass by itself.
        Other->setFocus();
        QTRY_VERIFY(Other->hasFocus());
        ShowError(QStringLiteral("Name is required"), Data.FieldByName(QStringLiteral("Name")));
        QTRY_VERIFY(Edit->hasFocus());
        ShowMsg(QStringLiteral("w"), Data.FieldByName(QStringLiteral("Code")));
        QCOMPARE(Rec.Count(), 5);
    }

    void realQuestionBox_data()
    {
        QTest::addColumn<bool>("Arabic");
        QTest::addColumn<bool>("DefaultYes");
        QTest::newRow("English, default No") << false << false;
        QTest::newRow("English, default Yes") << false << true;
        QTest::newRow("Arabic, default No") << true << false;
    }
    void realQuestionBox()
    {
        QFETCH(bool, Arabic);
        QFETCH(bool, DefaultYes);
        QApplication::setLayoutDirection(Arabic ? Qt::RightToLeft : Qt::LeftToRight);
        // Proves that the callback ran; its checks would otherwise be skipped unnoticed.
        bool Checked = false;
        WhenBoxShows([&](TK11FormMsg *Box) {
            Checked = true;
            QVERIFY(Box->btnYes->isVisible() && Box->btnNo->isVisible());
            QVERIFY(!Box->btnOk->isVisible() && !Box->btnCancel->isVisible());
            QVERIFY(Box->IcQuestion->isVisible() && !Box->IcError->isVisible());
            if (Arabic) {
                // Right-to-left mirrors the row, so Yes, the first button, stands to the right of
                // No.
                QVERIFY(Box->btnNo->x() < Box->btnYes->x());
                QCOMPARE(Box->btnYes->text(), QStringLiteral("نعم"));
                QCOMPARE(Box->btnNo->text(), QStringLiteral("لا"));
                QVERIFY(Box->Info->font().bold());
                QCOMPARE(Box->windowTitle(), QStringLiteral("تنبيه"));
            } else {
                QVERIFY(Box->btnYes->x() < Box->btnNo->x());
                QCOMPARE(Box->btnYes->text(), QStringLiteral("Yes"));
                QVERIFY(!Box->Info->font().bold());
            }
            // The default button must hold the focus, because the Return key sent afterwards
            // presses it and so decides the answer compared below.
            QCOMPARE(QApplication::focusWidget(), DefaultYes ? Box->btnYes : Box->btnNo);
        });
        const bool Answer = Sure(QStringLiteral("Delete the record?"), DefaultYes);
        QVERIFY(Checked);
        QCOMPARE(Answer, DefaultYes);
    }

    void realBoxSizesToText()
    {
        int ShortHeight = 0, LongWidth = 0, LongHeight = 0;
        WhenBoxShows([&](TK11FormMsg *Box) {
            ShortHeight = Box->height();
            QCOMPARE(Box->windowTitle(), QStringLiteral("Information"));
            QVERIFY(Box->btnOk->isVisible() && !Box->btnYes->isVisible());
            // Halves of odd widths round down, hence the tolerance of one pixel.
            const int Centre = Box->btnOk->x() + Box->btnOk->width() / 2;
            QVERIFY(qAbs(Centre - Box->Toolbar->width() / 2) <= 1);
        });
        ShowMsg(QStringLiteral("Saved."));
        QString Long;
        // Gives 550 characters without a line break (10 words of 6 and 70 of 7, blanks included),
        // so the box has to wrap the text itself.
        for (int I = 0; I < 80; ++I)
            Long += QStringLiteral("word%1 ").arg(I);
        WhenBoxShows([&](TK11FormMsg *Box) {
            LongWidth = Box->width();
            LongHeight = Box->height();
        });
        ShowError(Long);
        const int Screen = QGuiApplication::primaryScreen()->geometry().width();
        QCOMPARE(ShortHeight, 106);
        // The division comes first and drops the remainder: a screen 1366 wide gives 455 * 2 + 96
        // = 1006 as the widest box allowed.
        QVERIFY2(LongWidth <= Screen / 3 * 2 + 348 - 252, qPrintable(QString::number(LongWidth)));
        QVERIFY(LongWidth > 348);
        QVERIFY(LongHeight > 106);
    }

    // However long, a box fits the screen: a list of details scrolls in its
    // own box below the text (a warning says what a task missed), and a text
    // taller than the screen scrolls in its room.
    void longBoxesFitTheScreen()
    {
        const QRect Screen = QGuiApplication::primaryScreen()->availableGeometry();
        QStringList Records;
        // Yields 1001 to 1130, one per line, enough to overflow the details box.
        for (int I = 1; I <= 130; ++I)
            Records << QString::number(1000 + I);
        bool Warned = false, Long = false;
        WhenBoxShows([&](TK11FormMsg *Box) {
            Warned = true;
            QCOMPARE(Box->windowTitle(), QStringLiteral("Warning"));
            QVERIFY(Box->IcWarning->isVisible() && !Box->IcInfo->isVisible() && !Box->IcError->isVisible());
            QVERIFY(Box->Details->isVisible());
            QCOMPARE(Box->Details->toPlainText(), Records.join(u'\n'));
            // A scroll bar maximum above 0 means that the content is taller than the visible part.
            QVERIFY(Box->Details->verticalScrollBar()->maximum() > 0);
            QVERIFY2(Screen.contains(Box->geometry()), qPrintable(QStringLiteral("%1 x %2").arg(Box->width()).arg(Box->height())));
            // The button's own position is relative to its parent, so it is mapped into the box's
            // coordinates before the comparison.
            QVERIFY(Box->rect().contains(QRect(Box->btnOk->mapTo(Box, QPoint(0, 0)), Box->btnOk->size())));
            QVERIFY(Box->P1->rect().contains(Box->Details->geometry()));
        });
        ShowWarning(QStringLiteral("76 record(s) updated\n53 record(s) not updated: Record not found"), Records.join(u'\n'));
        QString Text;
        for (int I = 0; I < 120; ++I)
            Text += QStringLiteral("Line %1 of a long report\n").arg(I);
        WhenBoxShows([&](TK11FormMsg *Box) {
            Long = true;
            // No details were passed, so their box stays hidden and the text itself has to scroll.
            QVERIFY(!Box->Details->isVisible());
            QVERIFY2(Screen.contains(Box->geometry()), qPrintable(QStringLiteral("%1 x %2").arg(Box->width()).arg(Box->height())));
            QVERIFY(Box->findChild<QScrollArea *>(QStringLiteral("InfoScroll")));
            QVERIFY(Box->IcError->isVisible());
        });
        ShowError(Text);
        QVERIFY(Warned && Long);
    }

    // Pictures of the boxes in both languages for a person to look at.
    void screenshots()
    {
        const QString Out = qEnvironmentVariable("HV_TEST_OUTPUT", QDir::tempPath());
        QDir().mkpath(Out);
        for (bool Arabic : {false, true}) {
            QApplication::setLayoutDirection(Arabic ? Qt::RightToLeft : Qt::LeftToRight);
            QString Saved;
            WhenBoxShows([&](TK11FormMsg *Box) {
                Saved = QStringLiteral("%1/K11FormMsg-%2.png").arg(Out, Arabic ? QStringLiteral("ar") : QStringLiteral("en"));
                QVERIFY(Box->grab().save(Saved));
            }, Qt::Key_Escape);
            // The answer is ignored; Esc closes the box after the picture is taken.
            Sure(Arabic ? QStringLiteral("سيتم حذف السجل الحالي نهائيا.") : QStringLiteral("The current record will be deleted."));
            // A missing file has size 0, so this also fails when the callback never ran.
            QVERIFY(QFileInfo(Saved).size() > 0);
        }
    }

    void escapeAnswersNo()
    {
        WhenBoxShows([](TK11FormMsg *) {}, Qt::Key_Escape);
        // The default is Yes, so a false result can only come from Esc.
        QVERIFY(!SelectYes(QStringLiteral("Go?"), true));
    }

    // The three-way question: Yes, No and Cancel side by side in the
    // interface's direction, all inside the box; the button pressed comes
    // back, and Esc backs out as Cancel.
    void realQuestionWithCancel_data()
    {
        QTest::addColumn<bool>("Arabic");
        QTest::addColumn<QString>("Press");  // a button's name, or "esc"
        QTest::addColumn<int>("Expected");
        QTest::newRow("English, Yes") << false << "btnYes" << int(mbYes);
        QTest::newRow("English, No") << false << "btnNo" << int(mbNo);
        QTest::newRow("English, Cancel") << false << "btnCancel" << int(mbCancel);
        QTest::newRow("English, Esc") << false << "esc" << int(mbCancel);
        QTest::newRow("Arabic, Cancel") << true << "btnCancel" << int(mbCancel);
        QTest::newRow("Arabic, No") << true << "btnNo" << int(mbNo);
    }
    void realQuestionWithCancel()
    {
        QFETCH(bool, Arabic);
        QFETCH(QString, Press);
        QFETCH(int, Expected);
        QApplication::setLayoutDirection(Arabic ? Qt::RightToLeft : Qt::LeftToRight);
        bool Checked = false;
        WhenBoxShows([&](TK11FormMsg *Box) {
            Checked = true;
            QVERIFY(Box->btnYes->isVisible() && Box->btnNo->isVisible() && Box->btnCancel->isVisible());
            QVERIFY(!Box->btnOk->isVisible());
            QCOMPARE(QApplication::focusWidget(), Box->btnYes);
            for (QPushButton *B : {Box->btnYes, Box->btnNo, Box->btnCancel})
                QVERIFY2(Box->Toolbar->rect().contains(B->geometry()), qPrintable(B->objectName()));
            if (Arabic) {
                QVERIFY(Box->btnCancel->x() < Box->btnNo->x() && Box->btnNo->x() < Box->btnYes->x());
                QCOMPARE(Box->btnCancel->text(), QStringLiteral("إهمال"));
            } else {
                QVERIFY(Box->btnYes->x() < Box->btnNo->x() && Box->btnNo->x() < Box->btnCancel->x());
                QCOMPARE(Box->btnCancel->text(), QStringLiteral("Cancel"));
            }
            // One English and one Arabic row press Cancel, which gives one picture per language.
            if (Press == QLatin1String("btnCancel")) {
                const QString Out = qEnvironmentVariable("HV_TEST_OUTPUT", QDir::tempPath());
                QDir().mkpath(Out);
                QVERIFY(Box->grab().save(QStringLiteral("%1/K11FormMsg-cancel-%2.png").arg(Out, Arabic ? "ar" : "en")));
            }
            // WhenBoxShows still sends Esc after this click. The rows expecting Yes or No
            // therefore also show that the later key does not replace the button's answer.
            if (Press != QLatin1String("esc"))
                Box->findChild<QPushButton *>(Press)->click();
        }, Qt::Key_Escape);
        const TkMsgButton Answer = SelectYesNoCancel(QStringLiteral("Save the changes first?"), true);
        QVERIFY(Checked);
        QCOMPARE(int(Answer), Expected);
    }
};

// The test classes are declared in this source file, so the moc output is included after them;
// without it their meta-object code would be missing at link time.
QTEST_MAIN(tst_K11FormMsg)
#include "tst_K11FormMsg.moc"
