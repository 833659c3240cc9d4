// The calendar dialog: laying out Gregorian and Hijri months, switching the
// calendar, the spins, typed dates, OK/Cancel and the opener, and pictures
// in both languages.
#include "Client/Source/Core/Calendar.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Dates.h"
#include "Library/K11/K11_Form_Msg.h"

#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// The captions of the 42 buttons, week by week, blanks as "".
QStringList Captions(const TTFormCalendar &F)
{
    QStringList L;
    for (int W = 1; W <= 6; ++W)
        for (int D = 1; D <= 7; ++D)
            L << F.DayButton(W, D)->text();
    return L;
}

int EnabledDays(const TTFormCalendar &F)
{
    int N = 0;
    for (int W = 1; W <= 6; ++W)
        for (int D = 1; D <= 7; ++D)
            N += F.DayButton(W, D)->isEnabled() ? 1 : 0;
    return N;
}

// The button the red frame sits around.
QToolButton *Framed(const TTFormCalendar &F)
{
    // The frame starts one pixel above and to the left of the button it marks, so the button is
    // found by position. When no button fits, the result is nullptr.
    for (int W = 1; W <= 6; ++W)
        for (int D = 1; D <= 7; ++D)
            if (F.DayButton(W, D)->pos() == F.Box->pos() + QPoint(1, 1))
                return F.DayButton(W, D);
    return nullptr;
}

// Opens the dialog the way the opener does and leaves it shown.
void Open(TTFormCalendar &F, int Date, bool Hijri)
{
    // Both fields are set before show(), since the tests expect the month to be laid out from them
    // once the window is exposed. Date must be in the calendar that Hijri names, as yyyymmdd.
    F.CurrentDate = Date;
    F.IsHijri = Hijri;
    F.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F));
}

// Types as a user would, one key at a time, so the dialog reacts to each step: for 1333 it sees 1,
// 13, 133 and then 1333.
void TypeInto(QLineEdit *E, const QString &Text)
{
    E->setFocus();
    E->selectAll();
    // Delete and not Backspace, because these edits ignore Backspace, as onlyDigitsAreTyped shows.
    // With the whole text selected one key empties the edit.
    QTest::keyClick(E, Qt::Key_Delete);
    QTest::keyClicks(E, Text);
}

} // namespace

// Each test builds its own dialog; what they share is the temporary folder and the application's
// layout direction. Dates are integers in the form yyyymmdd in both calendars, so 14450620 is day
// 20 of month 6 of 1445, and IsHijri tells which calendar a date is in.
class tst_Calendar : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void gregorianMonths_data();
    void gregorianMonths();
    void switchingToHijri();
    void hijriMonthsHave29Or30Days();
    void monthSpinKeepsTheLastDay();
    void yearSpinAndClick();
    void typedYearLimits_data();
    void typedYearLimits();
    void typedDayAndMonth();
    void onlyDigitsAreTyped();
    void okAndCancel();
    void showCalendarConvertsTheResult();
    void arabicWindowIsMirrored();

private:
    QTemporaryDir FDir;
};

void tst_Calendar::initTestCase()
{
    QVERIFY(FDir.isValid());
    // Files found through the program name now fall in the temporary folder, so the tests neither
    // read nor change those of a real installation.
    SetProgramFileName(FDir.filePath(QStringLiteral("halvero")));
}

// Runs before each test and each data row, so a test that fails while the layout is right to left
// does not affect the next one.
void tst_Calendar::init() { QApplication::setLayoutDirection(Qt::LeftToRight); }

// Indexes count from 0 with Saturday as the first weekday. FramedIndex is FirstButton plus the day
// less one: for 31 March 2024 that is 6 + 31 - 1 = 36, the second button of week 6.
void tst_Calendar::gregorianMonths_data()
{
    QTest::addColumn<int>("Date");
    QTest::addColumn<int>("FirstButton");  // index of the button showing "1"
    QTest::addColumn<int>("Days");
    QTest::addColumn<int>("FramedIndex");
    // June 2024 starts on a Saturday: week 1 is filled from its first button.
    QTest::newRow("starts Saturday") << 20240615 << 0 << 30 << 14;
    // March 2024 starts on a Friday: six blanks, and day 31 needs week 6.
    QTest::newRow("starts Friday, 31 days") << 20240331 << 6 << 31 << 36;
    // February 2024 starts on a Thursday, index 5, so day 29 falls on 5 + 28 = 33.
    QTest::newRow("leap February") << 20240229 << 5 << 29 << 33;
}

void tst_Calendar::gregorianMonths()
{
    QFETCH(int, Date);
    QFETCH(int, FirstButton);
    QFETCH(int, Days);
    QFETCH(int, FramedIndex);
    TTFormCalendar F;
    Open(F, Date, false);
    const QStringList C = Captions(F);
    for (int I = 0; I < 42; ++I) {
        // With FirstButton 6, button 5 gives day 0 and must be blank, button 6 gives 1 and button
        // 36 gives 31. Buttons past the last day are blank too.
        const int Day = I - FirstButton + 1;
        QCOMPARE(C[I], Day >= 1 && Day <= Days ? QString::number(Day) : QString());
        // A blank button must also be disabled, which is what lets EnabledDays count the days of
        // the shown month.
        QCOMPARE(F.W[I / 7][I % 7]->isEnabled(), Day >= 1 && Day <= Days);
    }
    QCOMPARE(Framed(F), F.W[FramedIndex / 7][FramedIndex % 7]);
    QCOMPARE(F.ToolBar->CaptionLabel()->Caption(), DateIntToStr(Date));
    // The edits show no leading zeros: 20240615 % 100 gives 15, and 20240615 / 10000 gives 2024.
    QCOMPARE(F.edtDay->text(), QString::number(Date % 100));
    QCOMPARE(F.edtYear->text(), QString::number(Date / 10000));
}

void tst_Calendar::switchingToHijri()
{
    TTFormCalendar F;
    Open(F, 20240101, false);
    // Checking the radio button is enough to convert the date and lay the month out again; no
    // other call is needed.
    F.GHijri->setChecked(true);
    QVERIFY(F.IsHijri);
    // 1 Jumada II 1445 is 13 December 2023, so 1 January 2024, nineteen days later, is the 20th of
    // that month.
    QCOMPARE(F.CurrentDate, 14450620);
    QCOMPARE(F.edtDay->text(), QStringLiteral("20"));
    QCOMPARE(F.edtMonth->text(), QStringLiteral("6"));
    QCOMPARE(F.edtYear->text(), QStringLiteral("1445"));
    QCOMPARE(Framed(F)->text(), QStringLiteral("20"));
    // 1 Jumada II 1445 is 13 December 2023, a Wednesday (weekday 5).
    QCOMPARE(F.DayButton(1, 5)->text(), QStringLiteral("1"));
    QCOMPARE(F.DayButton(1, 4)->text(), QString());
    QCOMPARE(EnabledDays(F), DaysInMonthOfDateInt(14450620));
    // And back to the same Gregorian day.
    F.GGregorian->setChecked(true);
    // The switch converts the date without losing a day, so going there and back ends where it
    // began.
    QCOMPARE(F.CurrentDate, 20240101);
    QVERIFY(!F.IsHijri);
}

void tst_Calendar::hijriMonthsHave29Or30Days()
{
    TTFormCalendar F;
    Open(F, 14450101, true);
    // Starting from month 1, fourteen rounds run past month 12, so the turn of the Hijri year is
    // covered as well as each month length.
    for (int I = 0; I < 14; ++I) {
        const int Days = EnabledDays(F);
        QVERIFY2(Days == 29 || Days == 30, qPrintable(QString::number(F.CurrentDate)));
        QCOMPARE(Days, DaysInMonthOfDateInt(F.CurrentDate));
        // Day 1 must sit under the weekday that the dialog itself works out for the first of the
        // month.
        QCOMPARE(F.DayButton(1, F.HijriFirstWeekday())->text(), QStringLiteral("1"));
        // Moves on after the checks, so the month reached by the last click is not checked.
        F.udMonth->UpButton->click();
    }
}

void tst_Calendar::monthSpinKeepsTheLastDay()
{
    TTFormCalendar F;
    Open(F, 20240131, false);
    // February has no day 31, so the day is cut to the last one, 29 in the leap year 2024.
    F.udMonth->UpButton->click();
    QCOMPARE(F.CurrentDate, 20240229);
    QCOMPARE(Framed(F)->text(), QStringLiteral("29"));
    QCOMPARE(EnabledDays(F), 29);
    QCOMPARE(F.ToolBar->CaptionLabel()->Caption(), QStringLiteral("29-02-2024"));
    // The day cut to 29 stays 29 and does not go back to 31: two steps down give 29 January 2024
    // and then 29 December 2023. The second step also takes the year back.
    F.udMonth->DownButton->click();
    F.udMonth->DownButton->click();
    QCOMPARE(F.CurrentDate, 20231229);
    QCOMPARE(F.edtMonth->text(), QStringLiteral("12"));
}

void tst_Calendar::yearSpinAndClick()
{
    TTFormCalendar F;
    Open(F, 20240229, false);
    // 29 February does not exist in 2025, so the year spin cuts the day to 28 just as the month
    // spin does.
    F.udYear->UpButton->click();
    QCOMPARE(F.CurrentDate, 20250228);
    QCOMPARE(F.edtYear->text(), QStringLiteral("2025"));
    // Clicking a day selects it in the shown month.
    QToolButton *Ten = nullptr;
    // The button is looked up by caption, since its place depends on the month. Blank buttons have
    // no text, so a number matches at most one button.
    for (int W = 1; W <= 6; ++W)
        for (int D = 1; D <= 7; ++D)
            if (F.DayButton(W, D)->text() == QLatin1String("10"))
                Ten = F.DayButton(W, D);
    QVERIFY(Ten);
    Ten->click();
    QCOMPARE(F.CurrentDate, 20250210);
    QCOMPARE(Framed(F), Ten);
    QCOMPARE(F.edtDay->text(), QStringLiteral("10"));
    QCOMPARE(F.ToolBar->CaptionLabel()->Caption(), QStringLiteral("10-02-2025"));
    // A double click selects and closes with OK.
    QToolButton *Three = nullptr;
    for (int W = 1; W <= 6; ++W)
        for (int D = 1; D <= 7; ++D)
            if (F.DayButton(W, D)->text() == QLatin1String("3"))
                Three = F.DayButton(W, D);
    // A real double click delivers a single click first, so both are sent: the first selects day 3
    // and the second closes the dialog.
    QTest::mouseClick(Three, Qt::LeftButton);
    QTest::mouseDClick(Three, Qt::LeftButton);
    QCOMPARE(F.result(), int(QDialog::Accepted));
    QVERIFY(!F.isVisible());
    QCOMPARE(F.CurrentDate, 20250203);
}

void tst_Calendar::typedYearLimits_data()
{
    QTest::addColumn<bool>("Hijri");
    QTest::addColumn<QString>("Typed");
    QTest::addColumn<int>("Year");
    // The rows stand on both sides of each limit. Hijri years 1334 to 1482 and Gregorian years
    // 1911 to 2049 are taken; one year outside, the year shown before the typing comes back.
    QTest::newRow("hijri 1333 restored") << true << "1333" << 1445;
    QTest::newRow("hijri 1334 taken") << true << "1334" << 1334;
    QTest::newRow("hijri 1482 taken") << true << "1482" << 1482;
    QTest::newRow("hijri 1483 restored") << true << "1483" << 1445;
    QTest::newRow("gregorian 1910 restored") << false << "1910" << 2024;
    QTest::newRow("gregorian 1911 taken") << false << "1911" << 1911;
    QTest::newRow("gregorian 2049 taken") << false << "2049" << 2049;
    QTest::newRow("gregorian 2050 restored") << false << "2050" << 2024;
}

void tst_Calendar::typedYearLimits()
{
    QFETCH(bool, Hijri);
    QFETCH(QString, Typed);
    QFETCH(int, Year);
    TTFormCalendar F;
    // The starting years, 1445 and 2024, are the ones the "restored" rows expect to find again.
    Open(F, Hijri ? 14450620 : 20240101, Hijri);
    TypeInto(F.edtYear, Typed);
    QCOMPARE(F.edtYear->text(), QString::number(Year));
    // The edit and the dialog's date must agree, whether the year was taken or put back.
    QCOMPARE(YearOfDateInt(F.CurrentDate), Year);
    QCOMPARE(EnabledDays(F), DaysInMonthOfDateInt(F.CurrentDate));
}

void tst_Calendar::typedDayAndMonth()
{
    TTFormCalendar F;
    Open(F, 20240115, false);
    // A day out of range becomes 1; the typed day waits for OK.
    TypeInto(F.edtDay, QStringLiteral("45"));
    QCOMPARE(F.edtDay->text(), QStringLiteral("1"));
    QCOMPARE(F.CurrentDate, 20240115);
    // The second digit completes the edit and moves the focus to the month. The month edit passes
    // the focus to the year in the same way.
    TypeInto(F.edtDay, QStringLiteral("07"));
    QVERIFY(F.edtMonth->hasFocus());
    // A month out of range is put back; a good one lays out that month.
    TypeInto(F.edtMonth, QStringLiteral("13"));
    // The first key, 1, is a good month by itself. The second makes 13, which is refused, and the
    // edit falls back to 1.
    QCOMPARE(F.edtMonth->text(), QStringLiteral("1"));
    TypeInto(F.edtMonth, QStringLiteral("03"));
    // The day is still 15 although the day edit was given 07: a typed month is taken at once, a
    // typed day not before OK.
    QCOMPARE(F.CurrentDate, 20240315);
    QCOMPARE(F.DayButton(1, 7)->text(), QStringLiteral("1"));
    QVERIFY(F.edtYear->hasFocus());
    // Emptying the month leaves the shown month alone.
    F.edtMonth->setFocus();
    F.edtMonth->selectAll();
    QTest::keyClick(F.edtMonth, Qt::Key_Delete);
    QCOMPARE(F.CurrentDate, 20240315);
    // OK takes all three edits, even a day the month does not have.
    F.edtMonth->setText(QStringLiteral("2"));
    F.edtDay->setText(QStringLiteral("31"));
    // OK puts the date together from the three edits: 2024 * 10000 + 2 * 100 + 31 = 20240231. The
    // day is not cut to the month here, unlike with the spins, so a caller can receive a day that
    // the month does not have.
    F.Button_Click(F.btnOk);
    QCOMPARE(F.result(), int(QDialog::Accepted));
    QCOMPARE(F.CurrentDate, 20240231);
}

void tst_Calendar::onlyDigitsAreTyped()
{
    TTFormCalendar F;
    Open(F, 20240115, false);
    F.edtYear->setFocus();
    // The cursor is at the end, where a letter would be added and Backspace would take away the 4.
    // The unchanged text shows that both are ignored.
    F.edtYear->setCursorPosition(4);
    QTest::keyClicks(F.edtYear, QStringLiteral("a-"));
    QTest::keyClick(F.edtYear, Qt::Key_Backspace);
    QCOMPARE(F.edtYear->text(), QStringLiteral("2024"));
    QCOMPARE(F.edtDay->maxLength(), 2);
}

void tst_Calendar::okAndCancel()
{
    // Lives through both blocks below, so the message raised by the empty day can be counted and
    // its kind checked.
    TMsgRecorder Msgs;
    {
        // An empty edit: the conversion error, and the dialog stays.
        TTFormCalendar F;
        Open(F, 20240115, false);
        F.edtDay->clear();
        // An empty day has no number to convert. OK then reports one error and does not close the
        // dialog, so the user can correct the edit.
        F.btnOk->Click();
        QCOMPARE(Msgs.Count(), 1);
        QCOMPARE(Msgs.Shown[0].Kind, mkError);
        QVERIFY(F.isVisible());
        // Esc cancels and keeps the date.
        QTest::keyClick(&F, Qt::Key_Escape);
        QCOMPARE(F.result(), int(QDialog::Rejected));
        QCOMPARE(F.CurrentDate, 20240115);
    }
    {
        // Enter is OK.
        TTFormCalendar F;
        Open(F, 20240115, false);
        // Moves the date first, so that Enter is shown to keep a changed date: 15 January becomes
        // 15 February.
        F.udMonth->UpButton->click();
        QTest::keyClick(&F, Qt::Key_Return);
        QCOMPARE(F.result(), int(QDialog::Accepted));
        QCOMPARE(F.CurrentDate, 20240215);
    }
}

void tst_Calendar::showCalendarConvertsTheResult()
{
    // ShowCalendar does not return until its dialog closes, so the action is queued before the
    // call and runs from the timer inside the dialog's own event loop. Each ShowCalendar needs its
    // own ActOnDialog before it, and Act must close the dialog or the call never returns.
    auto ActOnDialog = [](std::function<void(TTFormCalendar *)> Act) {
        QTimer::singleShot(50, [Act] {
            auto *F = qobject_cast<TTFormCalendar *>(QApplication::activeModalWidget());
            QVERIFY(F);
            Act(F);
        });
    };
    // 0 and Gregorian: today.
    int Date = 0;
    // -1 is no date, so the comparison below fails if the queued action did not run.
    int Shown = -1;
    ActOnDialog([&](TTFormCalendar *F) {
        Shown = F->CurrentDate;
        F->Button_Click(F->btnOk);
    });
    QVERIFY(ShowCalendar(Date, false));
    QCOMPARE(Shown, DateToDateInt(QDate::currentDate()));
    QCOMPARE(Date, Shown);
    // A stored Gregorian date with Hijri asked comes back Hijri.
    Date = 20240101;
    // Starts as false, so it turns true only if the dialog really opened with Hijri chosen.
    bool ShownHijri = false;
    ActOnDialog([&](TTFormCalendar *F) {
        ShownHijri = F->GHijri->isChecked();
        F->Button_Click(F->btnOk);
    });
    QVERIFY(ShowCalendar(Date, true));
    QVERIFY(ShownHijri);
    QCOMPARE(Date, 14450620);
    // A Hijri choice for a Gregorian caller comes back Gregorian.
    Date = 20240101;
    ActOnDialog([](TTFormCalendar *F) {
        F->GHijri->setChecked(true);
        F->udMonth->UpButton->click();
        F->Button_Click(F->btnOk);
    });
    QVERIFY(ShowCalendar(Date, false));
    QVERIFY(!IsHijriDate(Date));
    // The spin went one Hijri month on from 14450620, to 20 of month 7, and that date is then
    // converted. Adding a month to the Gregorian date instead could give another day, because the
    // month lengths differ.
    QCOMPARE(Date, ConvertDateInt(IncMonthDateInt(14450620, 1)));
    // Cancel leaves the date.
    Date = 20240101;
    ActOnDialog([](TTFormCalendar *F) { F->Button_Click(F->btnCancel); });
    QVERIFY(!ShowCalendar(Date, false));
    QCOMPARE(Date, 20240101);
}

void tst_Calendar::arabicWindowIsMirrored()
{
    // The pictures go to the folder named by HV_TEST_OUTPUT, one per language, and are there to be
    // looked at: the test checks that they are saved, not what they show.
    const QString Out = qEnvironmentVariable("HV_TEST_OUTPUT");
    QDir().mkpath(Out);
    for (const bool Arabic : {false, true}) {
        // Set before the dialog is built, since the direction alone decides here both the language
        // of the captions and the mirrored layout.
        QApplication::setLayoutDirection(Arabic ? Qt::RightToLeft : Qt::LeftToRight);
        TTFormCalendar F;
        Open(F, 20240115, false);
        QCOMPARE(F.LD[0]->Caption(), Arabic ? QStringLiteral("السبت") : QStringLiteral("Saturday"));
        QCOMPARE(F.GGregorian->text(), Arabic ? QStringLiteral("ميلادي") : QStringLiteral("Gregorian"));
        QCOMPARE(F.GHijri->text(), Arabic ? QStringLiteral("هجري") : QStringLiteral("Hijri"));
        QCOMPARE(F.windowTitle(), Arabic ? QStringLiteral(" التقويم") : QStringLiteral("Calendar"));
        // Day names sit on the left in English and on the right in Arabic.
        QVERIFY(Arabic ? F.LD[0]->x() > F.W[0][0]->x() : F.LD[0]->x() < F.W[0][0]->x());
        QCOMPARE(F.layoutDirection(), Arabic ? Qt::RightToLeft : Qt::LeftToRight);
        QVERIFY(F.grab().save(Out + (Arabic ? QStringLiteral("/Calendar_ar.png") : QStringLiteral("/Calendar_en.png"))));
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

QTEST_MAIN(tst_Calendar)
#include "tst_Calendar.moc"
