#pragma once
// The column chooser: per table and per workstation, which fields the
// data-entry form shows. The choice lives in the program INI file, section
// "Shown Columns", key "CustomColumns" + the table id: the chosen names
// joined by "|", or "-1" when the user confirmed with none chosen.
#include <QDialog>
#include <QList>

class QScrollArea;
class TClientDataSet;
class Tk11BitBtn;
class Tk11CheckBox;
class Tk11Form;

class TCustomizeColumns : public QDialog {
    Q_OBJECT
public:
    TCustomizeColumns(int TableId, const QString &TableName, QWidget *Owner = nullptr);
    ~TCustomizeColumns() override;

    int TableId;
    QString TableName;
    Tk11Form *Fx;
    Tk11BitBtn *btnOk, *btnCancel;
    QScrollArea *scrCustomColumn;
    QWidget *Boxes;
    QList<Tk11CheckBox *> Checks;

    static QString IniKey(int TableId) { return QStringLiteral("CustomColumns") + QString::number(TableId); }
    void BuildFieldChecks();
    void LoadShownColumns();
    void btnOkClick();

protected:
    void keyPressEvent(QKeyEvent *Event) override;
};

// True when the user confirmed a choice.
bool ShowCustomizeColumns(int TableId, const QString &TableName);
