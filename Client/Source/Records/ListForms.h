#pragma once
// What the list windows share: a title strip, a toolbar that serves one of
// two grids at a time (the lists on one side, the items of the current list
// on the other), and the small modal pickers over one data set.
#include "Client/Source/Core/FormParts.h"
#include <QDialog>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class TClientDataSet;
class TDataSet;
class TDataSource;
class Tk11BitBtn;
class Tk11Form;
class Tk11Panel;
class TsDBGridMod;

// The title strip across the top of a window.
Tk11Panel *NewTitleStrip(QWidget *Parent, const QString &CaptionA, const QString &CaptionE);
// A bilingual button with a hot key when one is given.
Tk11BitBtn *NewBarButton(QWidget *Parent, const char *Name, const QString &CaptionA, const QString &CaptionE,
                         const QKeySequence &HotKey);
// Sets the form, and the language of its grids, to the application's direction.
void FollowLanguage(QWidget *Form);
// Releases the server's providers of a closing window once the closing is
// over: the call waits in an event loop, where the window's own pending
// deletion (and whatever else is queued) would otherwise run.
void CloseProviders(const QStringList &Names);
// Shows a form as a frameless child of the main window (a window of its own
// when there is none).
void ShowAsChild(QWidget *Form);
// Opens a new window's data (Open returns false when it could not) and only
// then shows it as a child, so nothing can close a window that is still
// opening; nullptr when it did not open.
template <class T, class TOpen>
T *OpenAsChild(T *Form, TOpen Open)
{
    if (!(Form->*Open)()) {
        delete Form;
        return nullptr;
    }
    ShowAsChild(Form);
    return Form;
}

class TMasterDetailForm : public QWidget {
    Q_OBJECT
public:
    TMasterDetailForm(const char *Name, const QString &TitleA, const QString &TitleE);
    ~TMasterDetailForm() override;

    Tk11Form *Fx;
    Tk11Panel *PFFormCap;
    Tk11BitBtn *btnAdd, *btnDelete, *btnSave, *btnCancel, *btnExit;
    TsDBGridMod *GMaster, *GDetail;
    TClientDataSet *dbMaster, *dbDetail;
    TDataSource *dsMaster, *dsDetail;

    // Styles the form and opens the lists; an error is shown as its class and
    // message and the result is false.
    bool OpenForm();
    // The data set the toolbar acts on.
    TClientDataSet *Served() const { return FServed; }
    // Points the toolbar at DataSet, first posting a pending edit of the other.
    void Serve(TClientDataSet *DataSet);

    void btnAddClick();
    void btnDeleteClick();
    void btnSaveClick();
    void btnCancelClick();

protected:
    QString FMasterProvider, FDetailProvider;
    virtual QString MasterSql() const = 0;
    virtual QString DetailSql(int MasterId) const = 0;
    virtual QString MasterKey() const = 0;
    // Deletes the served row (the toolbar's Delete).
    virtual void DeleteServed();
    // Applies the changes of DataSet to its provider; errors are shown.
    bool Apply(TClientDataSet *DataSet);
    void OpenDetail();
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;

private:
    void UpdateButtons();
    TClientDataSet *FServed = nullptr;
};

// The modal picker over one data set: a title, a grid and Ok / Cancel.
class TPickDialog : public QDialog {
    Q_OBJECT
public:
    TPickDialog(const char *Name, const QString &TitleA, const QString &TitleE);
    Tk11Form *Fx;
    Tk11Panel *PFFormCap;
    TsDBGridMod *G;
    Tk11BitBtn *btnOk, *btnCancel;
    TClientDataSet *db;
    TDataSource *ds;
};
