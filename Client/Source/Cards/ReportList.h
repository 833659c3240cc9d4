#pragma once
// The list of a table's card designs ("Select Rep"): the designs of the
// table opened from the server, and a small dialog to pick one.
#include <QDialog>

class TClientDataSet;
class TDataSet;
class TsGridTableMod;

// Opens Reports on the table's rows of Table_Reports (provider
// "General_Table_FormRep") unless it is open already; false when the server
// refused (the error was shown).
bool OpenCardDesigns(TClientDataSet &Reports, int TableId);

class TReportListF : public QDialog {
    Q_OBJECT
public:
    TReportListF(TDataSet &Reports, QWidget *Parent = nullptr);
    TsGridTableMod *GValueList;  // the skinned grid's looks
    // Moves the design list to the row chosen in the grid.
    void ApplyChoice();

private:
    TDataSet &FReports;
};

// Shows the design list of Reports (already open); true with Reports on the
// chosen row when closed with Ok or a double click.
bool ShowReportList(TDataSet &Reports, QWidget *Parent = nullptr);
