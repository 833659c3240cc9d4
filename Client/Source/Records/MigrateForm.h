#pragma once
// The "Tables" window: designs a user table's field list and sends it to the
// server (create, update, pictures to the archive, design order, record
// numbers), and migrates a table with its rows from another database or an
// Excel workbook.
#include "Client/Source/Records/MigrationSource.h"
#include "Client/Source/Records/TableDesign.h"

#include <QDialog>

class QCheckBox;
class QJsonArray;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QTimer;

class TMigrateDb : public QDialog {
    Q_OBJECT
public:
    explicit TMigrateDb(QWidget *Owner = nullptr);
    ~TMigrateDb() override;

    QRadioButton *rbMigrateData, *rbNewTable;
    QLineEdit *xTableName;
    QPushButton *btnSelectTable;
    QStackedWidget *Pages;
    // Designer page
    QTableWidget *Grid;
    QPushButton *btnAddField, *btnDeleteField, *btnMoveUp, *btnMoveDown;
    QPushButton *btnNewTable, *btnUpdate, *btnImageArchive, *btnResetOrder, *btnFixAuto;
    // Migration page
    QPushButton *btnOpenDB, *btnExcel, *btnServerDB, *btnClearSelec, *btnGenSelectedField;
    QListWidget *cbTabName2, *cbFieldName2;
    QCheckBox *cbCheckAll, *chCopyData;
    QTableWidget *DBAuto; // original and converted column names (workbooks)
    QTableWidget *DBGrid1; // the first rows of the chosen sheet (workbooks)
    QProgressBar *Bar;
    QPushButton *btnClose;

    TTableDesign Design;
    QString TableName;

    // The commands, callable as the buttons call them.
    void NewTableClick();
    void MigrateDataClick();
    void SelectTableClick();
    void CreateTableClick();
    void UpdateTableClick();
    void ImageArchiveClick();
    void ResetOrderClick();
    void FixAutoClick();
    void AddFieldClick();
    void DeleteFieldClick();
    void MoveField(int Delta);
    // Opens a source file (a database file or a workbook) off the interface
    // thread and lists its tables.
    bool OpenSource(const QString &File);
    void SourceTableClicked();
    void GenSelectedFieldClick();
    void ClearSelection();
    // Shows the first rows of the chosen sheet's ticked columns (all of them
    // while none is ticked), read off the interface thread.
    void RefreshSourcePreview();
    static constexpr int PreviewRows = 100;
    QString SourceFile() const { return FSourceFile; }
    const QList<TSourceTable> &SourceTables() const { return FTables; }

    // Loads a table's field list: the stored one when SchemaFile names it,
    // else the server's column list; edit mode goes on.
    void LoadTable(const QString &Name, const QString &SchemaFile);
    // Shows Design in the grid.
    void RefreshGrid();

private:
    void GridItemChanged(int Row, int Column);
    bool SendFieldList(bool Create);
    // After a creation or an update: the table's field list read again.
    void ReloadTable();
    void SetEditMode(bool On);
    void TakeTableName();
    void RequireRight();
    QList<TSourceColumn> ChosenColumns() const;
    // Reads Columns of Table off the interface thread and sends the rows to
    // the server's import, block by block.
    void SendSourceRows(const QString &Import, const TSourceTable &Table, const QList<TSourceColumn> &Columns);
    void LoadValueLists();
    // Asks the server which stored values the field list Packet would alter.
    // A value the new type cannot hold is refused with the fields named; a
    // deleted field that holds values goes only when the user agrees, and
    // values that can be converted (texts cut, numbers rounded or rewritten)
    // are converted only when the user agrees: true then, false when nothing
    // is altered. A No throws EAbort. Altered is what the question counted.
    bool ConfirmAlteredValues(const QByteArray &Packet, QJsonArray &Altered);
    // Saves the empty field list and the type list as this window's work
    // files in the program folder and takes both back from them.
    void PrepareWorkFiles();

    QString FSourceFile;
    bool FWorkbook = false;
    QList<TSourceTable> FTables;
    QList<QPair<int, QString>> FValueLists;
    QList<TDesignType> FTypes;
    bool FFilling = false;
    QTimer *FPreviewTimer = nullptr; // one preview for a burst of ticks
};

// Shows the table designer modally; true when it was closed with OK.
bool ShowMigrateDb();
// Hands the "Tables" menu entry its opener.
void RegisterTableDesignerOpener();
