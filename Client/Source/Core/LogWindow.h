#pragma once
// What the user log and the record log share: the log fields of secLog rows,
// and a window base with the date boxes, the list, the title sort, printing
// and closing.
#include <QDialog>
#include <memory>

class TClientDataSet;
class TDataSet;
class TDataSource;
class TfrxDBDataset;
class TfrxReport;
class Tk11BitBtn;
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

class TLogWindow : public QDialog {
    Q_OBJECT
public:
    ~TLogWindow() override;

    int DateFrom = 0, DateTo = 0;
    Tk11Form *Fx = nullptr;
    Tk11Panel *pnlTitle = nullptr, *pnlFilter = nullptr, *pnlButtons = nullptr;
    Tk11Label *lblFrom = nullptr, *lblTo = nullptr;
    Tk11EditButton *edtFrom = nullptr, *edtTo = nullptr;
    Tk11BitBtn *btnSearch = nullptr, *btnClose = nullptr, *btnPrint = nullptr;
    TsDBGridMod *Grid = nullptr;
    TClientDataSet *cdsLog;
    TDataSource *dsLog;
    std::unique_ptr<TfrxReport> frxReport;
    std::unique_ptr<TfrxDBDataset> frxDBDataset1;

    void FromButtonClick();
    void ToButtonClick();
    // "Operation" sorts by its code; a second click on a title reverses.
    void TitleClick(const QString &FieldName);
    void PrintClick();
    void CloseClick();
    // ReportName right to left, "e" in front of it otherwise.
    static QString LogReportFile(const QString &ReportName);

protected:
    // The window with its log data set and report; the report file is
    // LogReportFile(ReportName).
    TLogWindow(QWidget *Owner, const QString &Name, int Width, int Height, const QString &ReportName);

    struct TLogColumn {
        const char *Field, *A, *E;
        int Width;
        bool Visible;
    };
    // Title and filter panels across the window.
    void BuildPanels(const QString &CaptionA, const QString &CaptionE);
    Tk11Label *FilterLabel(const char *Name, int Left, int Top, int Width, const QString &A, const QString &E);
    // A read-only box with a button; its keys come to eventFilter.
    Tk11EditButton *FilterButtonBox(const char *Name, int Left, int Top, int Width);
    // The date boxes pick from the calendar; Backspace empties them.
    void ConnectDateBoxes();
    void BuildGrid(int Top, int Height, std::initializer_list<TLogColumn> Columns);
    Tk11Panel *BuildButtonPanel(int Top);
    Tk11BitBtn *PanelButton(const char *Name, int Left, int Width, const QString &A, const QString &E);
    // Close and Print to their handlers; the form caption; style and direction.
    void Finish(const QString &CaptionA, const QString &CaptionE);
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QString FReportName;
    void PickDate(Tk11EditButton *Box, int &Date);
};
