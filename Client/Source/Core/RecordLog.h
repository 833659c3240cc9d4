#pragma once
// The record log: the log rows of one record of one user table, read through
// the connection's "User_log" provider, printed through the report engine.
#include <QDialog>
#include <memory>

class TClientDataSet;
class TDataSource;
class TfrxDBDataset;
class TfrxReport;
class Tk11BitBtn;
class Tk11EditButton;
class Tk11Form;
class Tk11Label;
class Tk11Panel;
class TsDBGridMod;

class TUserLogHistory : public QDialog {
    Q_OBJECT
public:
    TUserLogHistory(QWidget *Owner, int AutoNo, int TableId, const QString &TableName);
    ~TUserLogHistory() override;

    int AutoNo, TableId;
    QString TableName;
    int DateFrom = 0, DateTo = 0;
    Tk11Form *Fx;
    Tk11Panel *pnlTitle, *pnlFilter, *pnlButtons;
    Tk11Label *lblTable, *lblAutoNo, *lblFrom, *lblTo;
    Tk11EditButton *edtFrom, *edtTo;
    Tk11BitBtn *btnSearch, *btnClose, *btnPrint;
    TsDBGridMod *Grid;
    TClientDataSet *cdsLog;
    TDataSource *dsLog;
    std::unique_ptr<TfrxReport> frxReport;
    std::unique_ptr<TfrxDBDataset> frxDBDataset1;

    // The provider's condition for the current boxes.
    QString SearchCondition() const;
    void Search();
    void FromButtonClick();
    void ToButtonClick();
    void TitleClick(const QString &FieldName);
    void PrintClick();
    void CloseClick();
    static QString ReportFileName();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
};

void ShowRecordLog(int AutoNo, int TableId, const QString &TableName);
