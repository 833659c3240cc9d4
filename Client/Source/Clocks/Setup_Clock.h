#pragma once
// The clock setup window: the Clocks rows with their kind, connection and
// connection settings. Opened modally from the main menu by users who may
// create and edit tables; the server holds every change to the same right.
#include <QDialog>
#include <QStyledItemDelegate>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TClientDataSet;
class TDataSource;
class Tk11BitBtn;
class Tk11Form;
class Tk11Label;
class Tk11Panel;
class Tk11dbBitBtn;
class Tk11dbEdit;
class TsDBGridMod;

// The settings editor shows a device password as dots and takes it in a
// password box.
class TSecretDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem *Option, const QModelIndex &Index) const override;
    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;

private:
    static bool Secret(const QModelIndex &Index);
};

class TSetupClock : public QDialog {
    Q_OBJECT
public:
    explicit TSetupClock(QWidget *Owner = nullptr);
    ~TSetupClock() override;

    TClientDataSet *db, *dbConfig;
    TDataSource *ds;
    Tk11Form *Fx;
    Tk11Panel *pnlTitle;
    Tk11dbBitBtn *btn_Add, *btn_Save, *btn_Cancel, *btn_Del;
    Tk11BitBtn *btn_Close;
    Tk11Label *lblId, *lblTerminal, *lblName, *lblType, *lblConn, *lblConfig;
    Tk11dbEdit *edtClockId, *edtTerminal, *edtName;
    QComboBox *cmbType, *cmbConnType, *cmbConfig;
    QTableWidget *SettingsVal;
    TsDBGridMod *grdClocks;
    // The Amano panel: employees and fingerprints exchanged with the current
    // Amano clock.
    // The employee table comes from the table picker (its id in the picker
    // edit, its name beside it); its badge and name columns from lists of
    // the table's columns.
    Tk11Panel *pnlAmano;
    Tk11Label *lblAmanoTable, *lblAmanoBadge, *lblAmanoName;
    QLineEdit *edtAmanoTableId, *edtAmanoTable;
    QPushButton *xbtntable;
    QComboBox *cmbAmanoBadge, *cmbAmanoName;
    Tk11BitBtn *btnToAmano, *btnFingersFromAmano, *btnFingersToAmano;

    // The rows of the chosen connection type with the values stored in Settings.
    void cmbConnTypeChange();
    void cmbTypeChange();
    void btn_DelClick();
    enum TAmanoExchange { aeEmployeesTo, aeFingersFrom, aeFingersTo };
    // Runs one exchange with the current clock, when it is an Amano clock
    // shown (not edited); the buttons stay disabled while it runs.
    void AmanoClick(TAmanoExchange Which);
    // The table picker's button: a table chosen there (OK) becomes the
    // employee table; the column lists are filled in any case.
    void xbtntableClick();
    void ChooseAmanoTable(int TableId, const QString &Table);
    // Adds the chosen table's columns to both column lists (names of earlier
    // tables stay).
    void FillFieldNames();

private:
    void FxBeforeOpen();
    void dbNewRecord();
    void CheckNumberBoxes(int Type);
    void dbBeforePost();
    void dbAfterApply();
    void dbAfterScroll();
    void SettingsValChanged();
    void ConfigChosen();
    void PutIntoEdit();
    void ShowAmanoPanel();
    void SetAmanoBusy(bool Busy);
    bool FRebuilding = false;
    bool FAmanoBusy = false;
};

// Opens the window modally; users without the right get a message instead.
void ShowSetupClock();
// Hands the opener to the main menu.
void RegisterClockOpeners();
