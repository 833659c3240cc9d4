#pragma once
// The calendar dialog behind every date button: one month as a grid of day
// buttons (weeks are columns, Saturday to Friday are rows), Gregorian or
// Hijri, month and year spins and typed day, month and year. It works on one
// DateInt.
#include <QDialog>

class QGroupBox;
class QLineEdit;
class QRadioButton;
class QToolButton;
class Tk11Form;
class Tk11Label;
class Tk11Panel;
class Tk11SpeedButton;

// Two arrow buttons; Clicked(true) for up, Clicked(false) for down.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget *Parent = nullptr);
    QToolButton *UpButton;
    QToolButton *DownButton;
signals:
    void Clicked(bool Up);
};

class TTFormCalendar : public QDialog {
    Q_OBJECT
public:
    explicit TTFormCalendar(QWidget *Owner = nullptr);

    int CurrentDate = 0;
    bool IsHijri = false;
    int Year = 0, Month = 0, Day = 0;

    Tk11Form *Fx;
    Tk11Label *LD[7];
    QToolButton *W[6][7];  // [week - 1][weekday - 1]
    QWidget *Box;
    QGroupBox *G;
    QRadioButton *GGregorian, *GHijri;
    Tk11Panel *ToolBar;
    Tk11SpeedButton *btnOk, *btnCancel;
    QLineEdit *edtDay, *edtMonth, *edtYear;
    TUpDown *udMonth, *udYear;

    // The button of week w (1-6) and weekday d (1 = Saturday .. 7).
    QToolButton *DayButton(int Week, int Weekday) const { return W[Week - 1][Weekday - 1]; }

    void FillMonth();
    void MarkSelectedDay();
    int HijriFirstWeekday() const;

    void GClick();
    void udMonthClick(bool Up);
    void udYearChangingEx(bool Up);
    void Calendar_Button_Click(QToolButton *Button);
    void Calendar_Double_Click(QToolButton *Button);
    void edtDayKeyUp();
    void edtMonthKeyUp();
    void edtYearKeyUp();
    void Button_Click(QObject *Sender);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void FxBeforeOpen();
    void ShowDate();
    void DecodeToEdits();
};

// Weekday of a Gregorian date numbered from Saturday (1) to Friday (7).
int SaturdayWeekday(const QDate &Date);

// Shows the calendar at Date (today when 0) and, on OK, stores the chosen
// date in the calendar Hijri asks for. True when the user confirmed a date.
bool ShowCalendar(int &Date, bool Hijri);
