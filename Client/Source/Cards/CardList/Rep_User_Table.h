#pragma once
// The card-print list: the cards (records) of one user table that one user
// entered, between two card dates and narrowed by column values, printed as
// a list whose layout is generated from the chosen columns. "Card report"
// lists any user's cards (with the right to view the user log); "Card
// Print" only the logged-in user's, and the server holds it to that.
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QWidget>

class QListWidget;
class QProgressBar;
class QScrollArea;
class Tk11BitBtn;
class Tk11EditButton;
class Tk11Form;
class Tk11Label;
class TClientDataSet;
class TfrxDBDataset;
class TfrxReport;

// What the list asks the server for (TMethodAdmin.SetProviderCardList).
struct TCardListRequest {
    QString Table;
    QStringList Columns;
    QJsonObject Filter;   // column = value: numbers, texts, true for a ticked box
    QString DateFrom, DateTo;  // yyyy-mm-dd, or empty
    int UserId = 0;       // 0: the session's user
};

class TRepUserTable : public QWidget {
    Q_OBJECT
public:
    // OwnCardsOnly: the "Card Print" window, fixed to the logged-in user.
    explicit TRepUserTable(bool OwnCardsOnly, QWidget *Owner = nullptr);
    bool OwnCardsOnly() const { return FOwnCardsOnly; }
    ~TRepUserTable() override;

    Tk11Form *Fx;
    Tk11EditButton *xUserName, *xTableName, *xDateFrom, *xDateTo;
    Tk11Label *xUser_ID, *xTableId;
    QScrollArea *ScrollBox1;
    QWidget *ScrollArea;      // the scroll box's content: one filter control per column
    QListWidget *cbFieldName2;
    QProgressBar *pb1;
    Tk11BitBtn *btnPRint, *btnOk;
    TfrxReport *Rep;
    TfrxDBDataset *DSRep;
    TClientDataSet *dbTable;

    int DateFrom = 0, DateTo = 0;  // yyyymmdd, 0 when not set
    // The statement the layout file was last generated from in this window.
    QString LastStatement;
    // What the server built for the last print.
    QString Statement;
    QJsonArray Params;

    // The table choice: the filter controls of TableName's field list
    // (SchemaFile: the stored list the picker wrote, else the server's).
    void PickTable();
    void BuildFilterControls(int TableId, const QString &TableName, const QString &SchemaFile);
    void PickUser();
    void PickDate(bool From);
    // The request the filled controls make; raises (with a message) for
    // input that cannot be listed.
    TCardListRequest BuildRequest() const;
    void PrintClick();
    // The layout file of the chosen table: named by its id, never by text.
    QString LayoutFile() const;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void changeEvent(QEvent *E) override;

private:
    void BuildForm();
    void ShowHeaderDate(bool From);
    void DateButtonClick(QWidget *Edit, const QString &FieldName);
    void DateChanged(QWidget *Edit);
    void AddFilterConditions(TCardListRequest &R) const;
    void GenerateListLayout(const QString &Sql);
    bool FOwnCardsOnly;
    int FTableId = 0;
    QString FTableName;
    QStringList FColumns;  // the table's columns in the list's order
};

// The menu's openers: "Card report" (any user's cards, with the right to
// view the user log) and "Card Print" (the logged-in user's).
void ShowCardReport();
void ShowCardPrint();
void RegisterCardListOpeners();
