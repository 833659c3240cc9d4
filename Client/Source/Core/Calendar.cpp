/*
 * Lets the user pick a date in the Gregorian or the Hijri calendar. ShowCalendar sets IsHijri and
 * CurrentDate, runs the dialog modally and converts the result back to the calendar asked for.
 * CurrentDate is the central state, an integer date in the calendar that IsHijri names; Year,
 * Month and Day mirror it for the edits, and FillMonth lays out the grid from it. Day clicks, spin
 * buttons, typing and the calendar switch each change CurrentDate and then redraw. Ok reads the
 * edits once more before it closes the dialog.
 */
#include "Client/Source/Core/Calendar.h"
#include "Client/Source/Core/ButtonGlyphs.h"
#include "Client/Source/Core/StyleForm.h"
#include "Library/PackMods/AlphaComponentMineDB.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Colors.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Dates.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_TextUtils.h"

#include <QApplication>
#include <QGroupBox>
#include <QStyle>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QToolButton>

namespace {

// The red frame drawn around the selected day.
class TSelectionBox : public QWidget {
public:
    explicit TSelectionBox(QWidget *Parent) : QWidget(Parent)
    {
        // The frame lies above the day button, so mouse events must pass through it or the
        // selected day could not be clicked.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter P(this);
        P.setPen(QPen(Qt::red, 2));
        P.setBrush(Qt::NoBrush);
        // The inset of one pixel keeps the two-pixel pen inside the widget, where it would
        // otherwise be clipped.
        P.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

} // namespace

// A pair of arrow buttons that reports Clicked(true) for up and Clicked(false) for down.
// Auto-repeat emits again while a button is held, and without a focus policy a click leaves the
// focus in the edit.
TUpDown::TUpDown(QWidget *Parent) : QWidget(Parent)
{
    auto *L = new QVBoxLayout(this);
    L->setContentsMargins(0, 0, 0, 0);
    L->setSpacing(0);
    UpButton = new QToolButton(this);
    UpButton->setArrowType(Qt::UpArrow);
    DownButton = new QToolButton(this);
    DownButton->setArrowType(Qt::DownArrow);
    for (QToolButton *B : {UpButton, DownButton}) {
        B->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        B->setFocusPolicy(Qt::NoFocus);
        B->setAutoRepeat(true);
        L->addWidget(B);
    }
    connect(UpButton, &QToolButton::clicked, this, [this] { emit Clicked(true); });
    connect(DownButton, &QToolButton::clicked, this, [this] { emit Clicked(false); });
}

// Maps Saturday to 1 and Friday to 7. Saturday is 6 in Qt, giving 7 % 7 + 1 = 1; Sunday is 7,
// giving 8 % 7 + 1 = 2; Friday is 5, giving 7. An invalid date has weekday 0 and would give 2, so
// callers test validity first.
int SaturdayWeekday(const QDate &Date)
{
    // Qt counts Monday 1 .. Sunday 7; the calendar's week starts on Saturday.
    return (Date.dayOfWeek() + 1) % 7 + 1;
}

TTFormCalendar::TTFormCalendar(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("TFormCalendar"));
    setWindowFlags(Qt::Tool | Qt::WindowCloseButtonHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setFixedSize(232, 272);
    setAutoFillBackground(true);
    QPalette Pal = palette();
    Pal.setColor(QPalette::Window, TkColor(15465215));
    setPalette(Pal);
    QFont F(QStringLiteral("Tahoma"));
    F.setPixelSize(11);
    setFont(F);
    setWindowTitle(QStringLiteral("Calendar"));

    static const char *const DayNames[7][2] = {
        {"السبت", "Saturday"}, {"الأحد", "Sunday"}, {"الإثنين", "Monday"}, {"الثلاثاء", "Tuesday"},
        {"الأربعاء", "Wednesday"}, {"الخميس", "Thursday"}, {"الجمعة", "Friday"}};
    for (int R = 0; R < 7; ++R) {
        auto *L = new Tk11Label(this);
        L->setObjectName(QStringLiteral("LD%1").arg(R + 1));
        L->setGeometry(4, 5 + 24 * R, 69, 22);
        L->SetAlignment(Qt::AlignRight);
        L->SetTransparent(true);
        L->Set_Caption_a(QString::fromUtf8(DayNames[R][0]));
        L->Set_Caption_e(QString::fromUtf8(DayNames[R][1]));
        LD[R] = L;
    }
    for (int Wk = 1; Wk <= 6; ++Wk)
        for (int D = 1; D <= 7; ++D) {
            auto *B = new QToolButton(this);
            B->setObjectName(QStringLiteral("W%1%2").arg(Wk).arg(D));
            // Weeks run across and weekdays down: week 2, day 3 sits at (100, 52). The 25-pixel
            // buttons stand 24 apart, so neighbours share a border pixel.
            B->setGeometry(76 + 24 * (Wk - 1), 4 + 24 * (D - 1), 25, 25);
            B->setCursor(Qt::PointingHandCursor);
            B->setFocusPolicy(Qt::NoFocus);
            // The filter is there for double clicks, which QToolButton does not report through a
            // signal of its own.
            B->installEventFilter(this);
            connect(B, &QToolButton::clicked, this, Guarded([this, B](bool) { Calendar_Button_Click(B); }));
            W[Wk - 1][D - 1] = B;
        }
    Box = new TSelectionBox(this);
    Box->setObjectName(QStringLiteral("Box"));
    // One pixel larger than a day button on each side, the same offset that MarkSelectedDay uses.
    Box->setGeometry(75, 3, 27, 27);
    Box->raise();

    edtDay = new QLineEdit(this);
    edtDay->setObjectName(QStringLiteral("edtDay"));
    edtDay->setMaxLength(2);
    edtDay->setGeometry(4, 176, 30, 21);
    edtMonth = new QLineEdit(this);
    edtMonth->setObjectName(QStringLiteral("edtMonth"));
    edtMonth->setGeometry(40, 176, 30, 21);
    udMonth = new TUpDown(this);
    udMonth->setObjectName(QStringLiteral("udMonth"));
    udMonth->setGeometry(70, 176, 16, 21);
    edtYear = new QLineEdit(this);
    edtYear->setObjectName(QStringLiteral("edtYear"));
    edtYear->setGeometry(92, 176, 44, 21);
    udYear = new TUpDown(this);
    udYear->setObjectName(QStringLiteral("udYear"));
    udYear->setGeometry(136, 176, 16, 21);
    for (QLineEdit *E : {edtDay, edtMonth, edtYear}) {
        E->setAlignment(Qt::AlignCenter);
        E->installEventFilter(this);
    }
    setTabOrder(edtDay, edtMonth);
    setTabOrder(edtMonth, edtYear);
    connect(udMonth, &TUpDown::Clicked, this, [this](bool Up) { GuardSlot([&] { udMonthClick(Up); }); });
    connect(udYear, &TUpDown::Clicked, this, [this](bool Up) { GuardSlot([&] { udYearChangingEx(Up); }); });

    G = new QGroupBox(QStringLiteral(" Calendar type "), this);
    G->setObjectName(QStringLiteral("G"));
    G->setGeometry(4, 198, 224, 36);
    auto *GL = new QHBoxLayout(G);
    GL->setContentsMargins(8, 0, 8, 0);
    GGregorian = new QRadioButton(QStringLiteral("Gregorian"), G);
    GHijri = new QRadioButton(QStringLiteral("Hijri"), G);
    GL->addWidget(GGregorian);
    GL->addWidget(GHijri);
    // Checked before the signals are connected, so GClick does not run during construction.
    GGregorian->setChecked(true);
    for (QRadioButton *R : {GGregorian, GHijri})
        connect(R, &QRadioButton::toggled, this, [this](bool On) {
            // Both radio buttons report a switch, one going off and one on; reacting to the latter
            // alone runs GClick once.
            if (On)
                GuardSlot([this] { GClick(); });
        });

    ToolBar = new Tk11Panel(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setGeometry(0, 236, 232, 36);
    ToolBar->setFocusPolicy(Qt::StrongFocus);
    btnOk = new Tk11SpeedButton(ToolBar);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(160, 5, 32, 26);
    btnOk->Set_Hint_a(QStringLiteral("[Enter]"));
    btnOk->Set_Hint_e(QStringLiteral("[Enter]"));
    btnOk->Set_HotKey(QKeySequence(Qt::Key_Return));
    btnCancel = new Tk11SpeedButton(ToolBar);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(196, 5, 32, 26);
    btnCancel->Set_Hint_a(QStringLiteral("[Esc]"));
    btnCancel->Set_Hint_e(QStringLiteral("[Esc]"));
    btnCancel->Set_HotKey(QKeySequence(Qt::Key_Escape));
    const QIcon OkIcon(LoadGlyphFile(ButtonGlyphPath() + QStringLiteral("OK4.bmp")));
    const QIcon CancelIcon(LoadGlyphFile(ButtonGlyphPath() + QStringLiteral("cancel.bmp")));
    // A glyph file that cannot be loaded leaves a null icon, and the style's standard one takes
    // its place.
    btnOk->setIcon(OkIcon.isNull() ? style()->standardIcon(QStyle::SP_DialogOkButton) : OkIcon);
    btnCancel->setIcon(CancelIcon.isNull() ? style()->standardIcon(QStyle::SP_DialogCancelButton) : CancelIcon);
    connect(btnOk, &Tk11SpeedButton::OnClick, this, Guarded([this] { Button_Click(btnOk); }));
    connect(btnCancel, &Tk11SpeedButton::OnClick, this, Guarded([this] { Button_Click(btnCancel); }));

    Fx = new Tk11Form(this);
    // ShowCalendar keeps this dialog on the stack, so it must not be freed on closing; no options
    // are set.
    Fx->SetOptions({});
    Fx->Set_Caption_e(QStringLiteral("Calendar"));
    Fx->Set_Caption_a(QStringLiteral(" التقويم"));
    Fx->BeforeOpen = [this](QObject *, bool &) { FxBeforeOpen(); };
    if (AppIsRightToLeft()) {
        G->setTitle(QStringLiteral(" نوع التقويم "));
        GGregorian->setText(QStringLiteral("ميلادي"));
        GHijri->setText(QStringLiteral("هجري"));
    }
    // Mirrors the form for the Arabic interface.
    Fx->Loaded();
    setWindowTitle(AppIsRightToLeft() ? QStringLiteral(" التقويم") : QStringLiteral("Calendar"));
}

// Does the setup that depends on IsHijri and CurrentDate. The caller sets both after construction,
// so the constructor cannot do it.
void TTFormCalendar::FxBeforeOpen()
{
    StyleForm(this, false);
    {
        // Selecting the item changes no calendar here: both follow IsHijri.
        const QSignalBlocker B1(GGregorian), B2(GHijri);
        (IsHijri ? GHijri : GGregorian)->setChecked(true);
    }
    DecodeToEdits();
    ShowDate();
    FillMonth();
}

// Refreshes the Year, Month and Day fields as well as the edits. Later handlers encode new dates
// from these fields, so this must follow any change of CurrentDate made by conversion or stepping.
// Setting the text does not start the typing handlers, which run on key release.
void TTFormCalendar::DecodeToEdits()
{
    DecodeDateInt(CurrentDate, Year, Month, Day);
    edtDay->setText(QString::number(Day));
    edtMonth->setText(QString::number(Month));
    edtYear->setText(QString::number(Year));
}

void TTFormCalendar::ShowDate()
{
    ToolBar->Set_Caption_a(DateIntToStr(CurrentDate));
    ToolBar->Set_Caption_e(DateIntToStr(CurrentDate));
}

// Returns the row, 1 to 7, on which the Hijri month begins. The first of the month is converted to
// Gregorian because QDate computes weekdays from that calendar. CurrentDate must be Hijri here,
// and a failed conversion falls back to row 1.
int TTFormCalendar::HijriFirstWeekday() const
{
    int Y, M, D;
    DecodeDateInt(CurrentDate, Y, M, D);
    const int First = ConvertDateInt(EncodeDateInt(Y, M, 1));
    const QDate G = DateIntToQDate(First);
    return G.isValid() ? SaturdayWeekday(G) : 1;
}

// Fills the six week columns in three runs: blanks before the first day, the days, and blanks to
// the end. With First 3 and 31 days, week 1 holds 1 to 5, week 5 holds 27 to 31 in rows 1 to 5,
// and the rest is blank. Even First 7 with 31 days needs only 37 of the 42 cells.
void TTFormCalendar::FillMonth()
{
    int First, Length;
    if (IsHijri) {
        First = HijriFirstWeekday();
        Length = DaysInMonthOfDateInt(CurrentDate);
    } else {
        int Y, M, D;
        DecodeDateInt(CurrentDate, Y, M, D);
        const QDate G(Y, M, 1);
        First = G.isValid() ? SaturdayWeekday(G) : 1;
        // An invalid month has length 0, which leaves the whole grid blank.
        Length = G.isValid() ? G.daysInMonth() : 0;
    }
    // The empty text matters beyond looks: it matches no day in MarkSelectedDay and counts as 0 in
    // Calendar_Button_Click.
    auto Blank = [](QToolButton *B) {
        B->setEnabled(false);
        B->setAutoRaise(true);
        B->setText(QString());
    };
    int Wk = 1, Wd = 1;
    for (; Wd < First; ++Wd)
        Blank(DayButton(1, Wd));
    for (int N = 1; N <= Length && Wk <= 6; ++N) {
        QToolButton *B = DayButton(Wk, Wd);
        B->setEnabled(true);
        B->setAutoRaise(false);
        B->setText(QString::number(N));
        if (++Wd > 7) {
            Wd = 1;
            ++Wk;
        }
    }
    // Wd continues from where the days stopped and restarts at 1 only for the following weeks, so
    // the last days are not erased.
    for (; Wk <= 6; ++Wk, Wd = 1)
        for (; Wd <= 7; ++Wd)
            Blank(DayButton(Wk, Wd));
    MarkSelectedDay();
}

// Moves the frame to the button whose text equals the current day. If no button carries that
// number, the frame stays where it was.
void TTFormCalendar::MarkSelectedDay()
{
    const QString Wanted = QString::number(DayOfDateInt(CurrentDate));
    for (int Wk = 1; Wk <= 6; ++Wk)
        for (int D = 1; D <= 7; ++D) {
            QToolButton *B = DayButton(Wk, D);
            if (B->text() == Wanted) {
                Box->move(B->x() - 1, B->y() - 1);
                Box->raise();
                return;
            }
        }
}

void TTFormCalendar::GClick()
{
    const bool WantHijri = GHijri->isChecked();
    if (WantHijri == IsHijri)
        return;
    // ConvertDateInt turns the date into the other calendar. It and IsHijri must both have changed
    // before FillMonth, which picks its month rules by IsHijri and reads the date accordingly.
    CurrentDate = ConvertDateInt(CurrentDate);
    DecodeToEdits();
    IsHijri = WantHijri;
    ShowDate();
    FillMonth();
}

void TTFormCalendar::udMonthClick(bool Up)
{
    CurrentDate = IncMonthDateInt(CurrentDate, Up ? 1 : -1);
    ShowDate();
    DecodeToEdits();
    FillMonth();
}

void TTFormCalendar::udYearChangingEx(bool Up)
{
    CurrentDate = IncYearDateInt(CurrentDate, Up ? 1 : -1);
    DecodeToEdits();
    ShowDate();
    FillMonth();
}

void TTFormCalendar::Calendar_Button_Click(QToolButton *Button)
{
    // A blank cell has no text and converts to 0, so it is ignored.
    const int N = Button->text().toInt();
    if (N <= 0)
        return;
    Day = N;
    // The month comes from the stored fields, not the edits, so half-typed text is discarded and
    // overwritten below.
    CurrentDate = EncodeDateInt(Year, Month, Day);
    ShowDate();
    edtDay->setText(QString::number(Day));
    edtMonth->setText(QString::number(Month));
    edtYear->setText(QString::number(Year));
    ToolBar->setFocus();
    FillMonth();
}

// The first click of the pair has already selected the day through Calendar_Button_Click, so only
// the acceptance remains.
void TTFormCalendar::Calendar_Double_Click(QToolButton *Button)
{
    Q_UNUSED(Button);
    Button_Click(btnOk);
}

// Only moves the focus or corrects the text: "31" goes on to the month, "32" or "00" becomes "1",
// and a single digit waits. Day and CurrentDate stay as they are until Ok reads the edit.
void TTFormCalendar::edtDayKeyUp()
{
    const QString T = edtDay->text();
    if (T.length() < 2)
        return;
    const int V = StrToIntOrZero(T);
    if (V >= 32 || V <= 0)
        edtDay->setText(QStringLiteral("1"));
    else
        edtMonth->setFocus();
}

// A single digit from 1 to 9 takes effect at once, so typing "12" shows month 1 and then month 12.
// Two digits out of range restore the stored month: with Month 5, "13" turns back into "5", which
// is then read again below. A valid pair moves on to the year.
void TTFormCalendar::edtMonthKeyUp()
{
    const QString T = edtMonth->text();
    if (T.length() >= 2) {
        const int V = StrToIntOrZero(T);
        if (V > 12 || V <= 0)
            edtMonth->setText(QString::number(Month));
        else
            edtYear->setFocus();
    }
    // An empty edit (the Delete key) leaves the shown month as it is.
    const int V = StrToIntOrZero(edtMonth->text());
    if (V < 1 || V > 12)
        return;
    Month = V;
    CurrentDate = EncodeDateInt(Year, Month, Day);
    FillMonth();
}

void TTFormCalendar::edtYearKeyUp()
{
    const QString T = edtYear->text();
    // A year is taken once it is complete, so the month is never laid out
    // for year 2 or 14 while the user is still typing.
    if (T.length() < 4)
        return;
    const int V = StrToIntOrZero(T);
    // Accepted years are 1334 to 1482 in Hijri and 1911 to 2049 in Gregorian. Anything else puts
    // the stored year back, and the line below reads that text again.
    const bool Bad = IsHijri ? (V > 1482 || V <= 1333) : (V >= 2050 || V <= 1910);
    if (Bad)
        edtYear->setText(QString::number(Year));
    Year = StrToIntOrZero(edtYear->text());
    CurrentDate = EncodeDateInt(Year, Month, Day);
    FillMonth();
}

void TTFormCalendar::Button_Click(QObject *Sender)
{
    if (Sender == btnOk) {
        // Text that is not a whole number, an empty edit included, raises an error message in
        // place of a date.
        auto ToInt = [](const QLineEdit *E) {
            bool Ok = false;
            const int V = E->text().trimmed().toInt(&Ok);
            if (!Ok)
                ShowErrorAbort(QStringLiteral("'%1' is not a valid integer value").arg(E->text()));
            return V;
        };
        // All three edits are read afresh because a typed day, or a year still short of four
        // digits, has not reached CurrentDate.
        Day = ToInt(edtDay);
        Month = ToInt(edtMonth);
        Year = ToInt(edtYear);
        CurrentDate = EncodeDateInt(Year, Month, Day);
        done(QDialog::Accepted);
    } else if (Sender == btnCancel) {
        done(QDialog::Rejected);
    }
}

bool TTFormCalendar::eventFilter(QObject *Watched, QEvent *Event)
{
    if (auto *B = qobject_cast<QToolButton *>(Watched); B && Event->type() == QEvent::MouseButtonDblClick) {
        // A double click on a blank cell is consumed without effect.
        if (B->isEnabled())
            GuardSlot([&] { Calendar_Double_Click(B); });
        return true;
    }
    if (Watched == edtDay || Watched == edtMonth || Watched == edtYear) {
        if (Event->type() == QEvent::KeyPress) {
            // Only digits are typed; Backspace is dropped too, Delete works.
            auto *K = static_cast<QKeyEvent *>(Event);
            // The test is on the characters 0 to 9 themselves, so digits of other scripts are
            // refused as well. Control characters are not printable and pass on to the edit.
            const QString T = K->text();
            if (!T.isEmpty() && T.at(0).isPrint() && !(T.at(0) >= u'0' && T.at(0) <= u'9'))
                return true;
            if (K->key() == Qt::Key_Backspace)
                return true;
        } else if (Event->type() == QEvent::KeyRelease) {
            // The handlers run on release because the edit has taken the key by then and its text
            // is up to date.
            GuardSlot([&] {
                if (Watched == edtDay)
                    edtDayKeyUp();
                else if (Watched == edtMonth)
                    edtMonthKeyUp();
                else
                    edtYearKeyUp();
            });
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// Date is both input and output, with 0 standing for today. On cancel the function returns false
// and Date keeps its value.
bool ShowCalendar(int &Date, bool Hijri)
{
    TTFormCalendar F(QApplication::activeWindow());
    F.IsHijri = Hijri;
    if (Date != 0) {
        F.CurrentDate = Date;
    } else {
        F.CurrentDate = DateToDateInt(QDate::currentDate());
        if (Hijri && !IsHijriDate(F.CurrentDate))
            F.CurrentDate = ConvertDateInt(F.CurrentDate);
    }
    // A stored date of the other calendar is shown in the one asked for, so
    // the grid and the date always belong to the same calendar.
    if (IsHijriDate(F.CurrentDate) != Hijri)
        F.CurrentDate = ConvertDateInt(F.CurrentDate);
    if (F.exec() != QDialog::Accepted)
        return false;
    // The user may have switched calendars in the dialog. A caller asking for Gregorian who gets a
    // Hijri choice receives it converted, and the reverse holds too.
    int Chosen = F.CurrentDate;
    if (Hijri && !IsHijriDate(Chosen))
        Chosen = ConvertDateInt(Chosen);
    else if (!Hijri && IsHijriDate(Chosen))
        Chosen = ConvertDateInt(Chosen);
    Date = Chosen;
    return true;
}
