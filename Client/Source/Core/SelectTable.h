#pragma once
// The table picker: every feature that works on one user-defined table
// starts here. It lists Table_List (only tables the server has, unless
// AllowMissing) and hands back the chosen table's identity, custom SQL,
// lists, parent field and stored field list.
#include <QDialog>

class TClientDataSet;
class TDataSource;
class Tk11BitBtn;
class Tk11Edit;
class Tk11Form;
class Tk11Panel;
class TsDBGridMod;

class TTableSearch : public QDialog {
    Q_OBJECT
public:
    explicit TTableSearch(bool AllowMissing, QWidget *Owner = nullptr);
    ~TTableSearch() override;

    bool AllowMissing;
    int Table_id = 0;
    QString Table_Name;

    Tk11Form *Fx;
    Tk11Panel *pnlCaption;
    Tk11Edit *txttable;
    TsDBGridMod *GValueList;
    Tk11BitBtn *btnOk, *btnCancel;
    TClientDataSet *db;
    TDataSource *dsdb;

    void RefreshTableList();
    void OkClick();
    void CancelClick();
    void GValueListTitleClick(const QString &FieldName);

private:
    void FxBeforeOpen();
    // The name column takes the width the number leaves, so the titles and
    // the names show whole at any size of the picker.
    void FitColumns();
};

bool SelectTable(int &TableId, QString &TableName, QString &CustomSQL, QString &SchemaFile, QString &Lists,
                 QString &ParentField, bool AllowMissing);
