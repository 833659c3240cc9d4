#pragma once
// What the group editor and the user editor share: one secUsers row read and
// saved through a provider, a title panel, the permission boxes, OK and Cancel.
#include <QDialog>
#include <initializer_list>

class TClientDataSet;
class TDataSource;
class TPermissionBoxes;
class Tk11BitBtn;
class Tk11Form;
class Tk11Panel;

class TSecDetails : public QDialog {
    Q_OBJECT
public:
    Tk11Form *Fx = nullptr;
    Tk11Panel *pnlTitle, *pnlButtons = nullptr;
    TPermissionBoxes *Perm = nullptr;
    Tk11BitBtn *btnOk = nullptr, *btnCancel = nullptr;

    void CancelClick();
    // OK is open while the row or the permission boxes hold a change.
    void UpdateButtons();

protected:
    // The row's data set is named DataSetName; Provider reads and saves it.
    TSecDetails(QWidget *Owner, const QString &Name, int Height, const QString &DataSetName, const QString &Provider,
                const QString &CaptionA, const QString &CaptionE);

    struct TBiText {
        int Id;
        const char *A, *E;
    };
    // The permission boxes at PermTop, OK and Cancel in a panel at the foot.
    void BuildFoot(int PermTop, bool WithClearLog);
    // The form caption and its messages; styled when it opens.
    void BuildForm(std::initializer_list<TBiText> Texts);
    // Reads the row of Id; false when the provider gave nothing.
    bool OpenRow(int Id);
    // A new row under ParentId with Features and the table boxes clear.
    void InsertRow(int ParentId, int Features);

    TClientDataSet *FRow;
    TDataSource *FSource;

private:
    QString FProvider, FCaptionA, FCaptionE;
};
