#pragma once
// The modal group editor: the group's name and its permission boxes.
#include <QDialog>

class TClientDataSet;
class TDataSource;
class TPermissionBoxes;
class Tk11BitBtn;
class Tk11dbEdit;
class Tk11Form;
class Tk11Label;
class Tk11Panel;

class TGroupDetails : public QDialog {
    Q_OBJECT
public:
    // GroupId 0 prepares a new group.
    TGroupDetails(QWidget *Owner, int GroupId);

    int GroupId;
    Tk11Form *Fx;
    Tk11Panel *pnlTitle, *pnlName, *pnlButtons;
    Tk11Label *lblName;
    Tk11dbEdit *edtName;
    TPermissionBoxes *Perm;
    Tk11BitBtn *btnOk, *btnCancel;
    TClientDataSet *cdsGroup;
    TDataSource *dsGroup;

    // Opens the row (a new one for GroupId 0); false when it could not be read.
    bool OpenGroup();
    void OkClick();
    void CancelClick();
    void UpdateButtons();

private:
    void GroupBeforePost();
};

// True when the editor closed with OK; GroupId 0 adds a group.
bool ShowGroupDetails(int GroupId);
