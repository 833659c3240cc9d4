#pragma once
// The employees with the names of their coded items: filtered (the filter
// values travel as bound parameters), printed as a list in either
// direction, and opened one by one in the employee form.
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class TClientDataSet;
class TDataSource;
class TfrxDBDataset;
class TfrxReport;
class Tk11BitBtn;
class Tk11Form;
class Tk11Panel;
class TsDBGridMod;

class TEmpList : public QWidget {
    Q_OBJECT
public:
    TEmpList();
    ~TEmpList() override;

    struct TFilter {
        QString Name;      // control name: xReligionID, xJobId ...
        QString Column;    // Employees column compared for equality
        int List;          // program list (0: a date)
        QLineEdit *Value;  // item id or yyyymmdd as text, "0" for none
        QLabel *Shown;     // the item's name or the date
    };

    Tk11Form *Fx;
    Tk11Panel *PFFormCap;
    Tk11BitBtn *btnAdd, *btnDelete, *btnExit, *btnPrint, *btnSearch, *btnClear;
    QLineEdit *xEMpName;
    TsDBGridMod *G;
    TClientDataSet *db;
    TDataSource *ds;
    QList<TFilter> Filters;
    std::unique_ptr<TfrxReport> frxReport;
    std::unique_ptr<TfrxDBDataset> frxDBDataset1;

    bool OpenList();
    TFilter *Filter(const QString &Name);
    // Sets a filter as a picker would.
    void SetFilter(const QString &Name, int Value, const QString &Shown);
    void button_Click(); // Search
    void ClearFilters();
    void DeleteClick();
    void GDblClick();
    // The report file of the interface language.
    static QString ReportFileName();
    bool PrintClick();

protected:
    void closeEvent(QCloseEvent *Event) override;

private:
    void PickFilter(TFilter &F);
};

TEmpList *ShowEmpList();
