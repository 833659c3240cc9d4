#pragma once
// The user log: the rows of secLog filtered by user, dates, record and table,
// printed through the report engine and cleared by a user with the right.
// TAskForRangeF asks the range to clear.
#include <QDialog>
#include <memory>

class QLabel;
class TClientDataSet;
class TDataSet;
class TDataSource;
class TfrxDBDataset;
class TfrxReport;
class Tk11BitBtn;
class Tk11Edit;
class Tk11EditButton;
class Tk11Form;
class Tk11Label;
class Tk11Panel;
class TsDBGridMod;

// " Add_edit_group" ... " Print_Report" for a row's codes; empty when neither
// code is known.
QString LogOperationName(int OpSecurity, int OpTable);
// Digits of Value laid into the '#' places of Mask from the right; leading
// places without digits are dropped with the literals before them
// ("####-##-##", "##:##:##:##").
QString FormatDigits(qint64 Value, const QString &Mask);
// The log fields of the user log and the record log (data set closed).
void AddLogFields(TDataSet *DataSet);
// The list's date boxes: "yyyy/mm/dd" right to left, "dd/mm/yyyy" otherwise.
QString LogDateText(int Date);

class TUserLog : public QDialog {
    Q_OBJECT
public:
    TUserLog(QWidget *Owner, int LogUserId);
    ~TUserLog() override;

    int LogUserId;
    int DateFrom = 0, DateTo = 0;
    Tk11Form *Fx;
    Tk11Panel *pnlTitle, *pnlFilter, *pnlButtons;
    Tk11Label *lblFrom, *lblTo, *lblUser, *lblAutoNo, *lblTable;
    Tk11EditButton *edtFrom, *edtTo, *edtUserName, *edtTableName;
    Tk11Edit *edtUserId, *edtAutoNo, *edtTableId;
    Tk11BitBtn *btnSearch, *btnClose, *btnClearLog, *btnPrint;
    TsDBGridMod *Grid;
    TClientDataSet *cdsLog;
    TDataSource *dsLog;
    std::unique_ptr<TfrxReport> frxReport;
    std::unique_ptr<TfrxDBDataset> frxDBDataset1;

    // The condition Search sends after "where" (empty for none); raises for
    // a box that is not a whole number.
    QString SearchCondition() const;
    void Search();
    void FromButtonClick();
    void ToButtonClick();
    void UserButtonClick();
    void TableButtonClick();
    void TitleClick(const QString &FieldName);
    void ClearLogClick();
    void PrintClick();
    void CloseClick();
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
