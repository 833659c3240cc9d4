#pragma once
// The user log: the rows of secLog filtered by user, dates, record and table,
// printed through the report engine and cleared by a user with the right.
// TAskForRangeF asks the range to clear.
#include "Client/Source/Core/LogWindow.h"

class Tk11Edit;

class TUserLog : public TLogWindow {
    Q_OBJECT
public:
    TUserLog(QWidget *Owner, int LogUserId);

    int LogUserId;
    Tk11Label *lblUser, *lblAutoNo, *lblTable;
    Tk11EditButton *edtUserName, *edtTableName;
    Tk11Edit *edtUserId, *edtAutoNo, *edtTableId;
    Tk11BitBtn *btnClearLog;

    // The condition Search sends after "where" (empty for none); raises for
    // a box that is not a whole number.
    QString SearchCondition() const;
    void Search();
    void UserButtonClick();
    void TableButtonClick();
    void ClearLogClick();
    // The file Print loads: "UserLog.fr3", "e" in front in English.
    static QString ReportFileName();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
};

// Opens the log of UserId modally. Another user's log needs "View user log".
void ShowUserLog(int UserId);

class TAskForRangeF : public QDialog {
    Q_OBJECT
public:
    explicit TAskForRangeF(QWidget *Owner = nullptr);
    int DateFrom, DateTo;
    Tk11Form *Fx;
    Tk11Label *lblFrom, *lblTo;
    Tk11EditButton *edtFrom, *edtTo;
    Tk11BitBtn *btnOk, *btnCancel;
};

bool AskForRange(int &DateFrom, int &DateTo);
