#pragma once
// The modal group editor: the group's name and its permission boxes.
#include "Client/Source/Core/SecDetails.h"

class Tk11dbEdit;
class Tk11Label;

class TGroupDetails : public TSecDetails {
    Q_OBJECT
public:
    // GroupId 0 prepares a new group.
    TGroupDetails(QWidget *Owner, int GroupId);

    int GroupId;
    Tk11Panel *pnlName;
    Tk11Label *lblName;
    Tk11dbEdit *edtName;
    TClientDataSet *const cdsGroup;
    TDataSource *const dsGroup;

    // Opens the row (a new one for GroupId 0); false when it could not be read.
    bool OpenGroup();
    void OkClick();

private:
    void GroupBeforePost();
};

// True when the editor closed with OK; GroupId 0 adds a group.
bool ShowGroupDetails(int GroupId);
