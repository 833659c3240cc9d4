#pragma once
// One employee of the built-in Employees table: names, coded columns picked
// from the program lists, contract and card dates, two photos, and the
// printed employee card. Several may be open at once, each with its own
// providers on the server.
#include <QHash>
#include <QPair>
#include <QStringList>
#include <QWidget>
#include <memory>

class QLabel;
class TClientDataSet;
class TDataSource;
class TfrxDBDataset;
class TfrxReport;
class TfrxView;
class Tk11BitBtn;
class Tk11Form;
class Tk11Panel;

// Every Employees column and the two names of its six coded items
// (ReligionA/E, NationalityA/E, IdCardtypesA/E, JobsA/E, FirmsA/E,
// ContracttypeA/E).
QString EmployeeJoinSql();

class TEmpForm : public QWidget {
    Q_OBJECT
public:
    // Names: religion, id type, nationality, contract type, firm, job.
    TEmpForm(const QStringList &Names, qint64 EmpId);
    ~TEmpForm() override;

    Tk11Form *Fx;
    Tk11Panel *PFFormCap;
    Tk11BitBtn *btnSave, *btnCancel, *btnPrint, *btnExit;
    QLabel *Image1, *Image2;
    QLabel *xReligionName, *xIdTypeName, *xNationalName, *xcontractName, *xFirmName, *xJobIDName, *xCardTypeName;
    TClientDataSet *db, *db1;
    TDataSource *ds;
    std::unique_ptr<TfrxReport> frxReport;
    std::unique_ptr<TfrxDBDataset> frxDBDataset1;

    bool OpenEmployee();
    qint64 EmpId() const { return FEmpId; }
    QString Msg(int Id) const;
    // Puts a picture file into EMp_Image1 (Which 1) or EMp_Image2 and stores it.
    void LoadPhoto(int Which, const QString &FileName);
    void ShowPhoto(int Which);
    // Sets a coded column from a picked item (edit state as needed); its
    // label follows.
    void SetItem(const QString &Column, int ItemId, const QString &Name);
    // The labels beside the coded columns show the names of the items the
    // row holds, in the interface language.
    void ShowItemNames();
    // Prepares the card and shows it in the preview; each print and PDF made
    // from there is passed and counted by the server before it is written
    // (a refusal is said then). False when nothing was shown (no report).
    bool b_Click();
    void FillReportPicture(TfrxView *View);

protected:
    void closeEvent(QCloseEvent *Event) override;

private:
    void BuildForm();
    void UpdateButtons();
    // The count the server stored for employee Id, shown in the row.
    void ShowCount(qint64 Id, int Count);
    void LoadItemNames();
    qint64 FEmpId;
    QString FProvider, FRepProvider, FListProvider;
    QHash<QPair<int, int>, QString> FItemNames; // (list, item) -> name
};

TEmpForm *ShowEmpForm(const QString &Religion, const QString &IdType, const QString &Nationality,
                      const QString &Contract, const QString &Firm, const QString &Job, qint64 EmpId);
