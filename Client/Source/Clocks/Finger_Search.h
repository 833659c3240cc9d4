#pragma once
// The attendance search window: while switched on it polls every clock,
// matches each transaction's badge to an employee of a table the user
// chooses and lists the check-ins and check-outs with the employee's
// picture; the list can be filtered and the employee table searched.
// Nothing is written back to the server.
#include "Client/Source/Clocks/Attendance.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;
class Tk60Label;
class Tk60Panel;

class TFullAutoPullForm : public QWidget {
    Q_OBJECT
public:
    explicit TFullAutoPullForm(QWidget *Owner = nullptr);
    ~TFullAutoPullForm() override;

    QLineEdit *edtTableId, *edtTableName, *edtFilterId, *edtFilterName;
    QPushButton *xbtntable, *btnOn, *btn_Cancel, *btnFilter, *btnSearchTable;
    QComboBox *cmbIdField, *cmbNameField, *cmbPhotoField, *cmbBadgeField;
    QTabWidget *Pages;
    QFrame *pnlSearch;
    QTableWidget *grdTrans, *grdResult;
    QLabel *imgEmployee, *imgClockPhoto, *lblDays, *lblProcessed, *lblErrors, *lblStatus;
    QLabel *lblRejects; // names the file keeping lines a conversion could not read
    QLabel *lblClockErrors; // the clocks the last pass could not read, and why
    QLabel *lblReading;     // the clock being read now, and for how long
    // While a clock's transactions are processed: the "Connecting Clock"
    // panel shows, the "Processing transactions" label is enabled and the bar
    // steps through the file's lines; the done mark shows when it ends.
    Tk60Panel *pnlConnecting;
    Tk60Label *lblProcessing;
    QLabel *imgDone;
    QProgressBar *pbProgress;
    TClockPoller *Poller;
    TAttendanceList List;

    // Takes Table as the employee table when the server's catalogue has it,
    // and lists its columns in the four column lists; TableId shows in the
    // picker's edit.
    bool ChooseTable(const QString &Table, int TableId = 0);
    // Backspace in the table name: no table (id "0", no name).
    void ClearTable();
    void FillFieldNames();
    // The chosen columns, each one the table really has; empty when not.
    QString Column(QComboBox *Box) const;
    TEmployeeMatch FindEmployee(const QByteArray &Badge);
    void SetPolling(bool On);
    void FilterClick();
    void SearchTableClick();
    void ShowRowPhotos(int Row);
    void ShowResultPhoto(int Row);
    void RefreshGrid();
    void ShowClockFailures();
    // The clock's photo of a transaction, only from the Photo folder beside
    // the program.
    static QString ClockPhotoPath(const QString &Name);

protected:
    bool eventFilter(QObject *Watched, QEvent *E) override;
    void closeEvent(QCloseEvent *E) override;
    void keyPressEvent(QKeyEvent *E) override;

private:
    void ClockDone(const TClockOutcome &O);
    void ShowReading(const TPollClock &C);
    void UpdateReading();
    QTimer FReadingTimer;
    QElapsedTimer FReadingSince;
    QString FReadingClock;
    QList<TPollClock> LoadClocks();
    bool ShowPicture(const QByteArray &Data);
    // Fits the employee's picture into its box, keeping its shape.
    void FitPhoto();
    QPixmap FPhoto;
    bool ShowArchived(const QVariant &EmpId, const QString &Ref);
    QString FTable;
    QStringList FColumns, FColumnTypesBlob;
    struct TCached {
        QVariant Id;
        QString Ref, File;
    };
    QList<TCached> FPhotoCache;
    QList<QList<QVariant>> FResult; // id, badge, name, photo (bytes or reference), photo is blob
    TProcessCounters FCounters;
    bool FCloseWanted = false;
};

// The columns of Table through the provider "FillFieldsNames"; BlobColumns
// gets those holding BLOB data. Empty when the table cannot be read.
QStringList TableColumnNames(const QString &Table, QStringList *BlobColumns = nullptr);

// Opens a new attendance search window.
void ShowFingerSearch();
void RegisterFingerSearchOpener();
