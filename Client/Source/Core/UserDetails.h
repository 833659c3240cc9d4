#pragma once
// The modal user editor: name, password (never shown; a new one is sent only
// when typed), contact data, account expiry, group and permission boxes.
#include "Client/Source/Core/SecDetails.h"

class Tk11CheckBox;
class Tk11Edit;
class Tk11EditButton;
class Tk11dbEdit;
class Tk11Label;
class Tk11Panel;

class TUserDetails : public TSecDetails {
    Q_OBJECT
public:
    // UserId 0 prepares a new user of GroupId with the group's Features.
    TUserDetails(QWidget *Owner, int UserId, int GroupId, int GroupFeatures);

    int UserId, GroupId, GroupFeatures;
    Tk11Panel *pnlUser;
    Tk11Label *lblName, *lblGroup, *lblPhone, *lblPassword, *lblConfirm, *lblEmail, *lblExpireDate;
    Tk11dbEdit *edtName, *edtPhone, *edtEmail;
    Tk11Edit *edtPassword, *edtConfirm, *edtGroup;
    Tk11CheckBox *cbExpires;
    Tk11EditButton *edtExpireDate;
    TClientDataSet *const cdsUser;
    TDataSource *const dsUser;

    bool OpenUser();
    void OkClick();
    void ExpiresClick();
    void ExpireDateButtonClick();

private:
    void UserBeforePost();
    void ShowRow();
    void EnsureEditing();
};

bool ShowUserDetails(int UserId, int GroupId, int GroupFeatures);
