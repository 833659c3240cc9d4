#pragma once
// The modal user picker: the tree of groups and users; OK or a double click
// picks the current row.
#include <QDialog>

class TClientDataSet;
class TDataSource;
class Tk11BitBtn;
class Tk11Form;
class Tk11Panel;
class Tk11dbTreeView;

class TSelectUser : public QDialog {
    Q_OBJECT
public:
    explicit TSelectUser(QWidget *Owner = nullptr);

    Tk11Form *Fx;
    Tk11Panel *pnlTitle, *pnlButtons;
    Tk11dbTreeView *Tree;
    Tk11BitBtn *btnOk, *btnCancel;
    TClientDataSet *cdsUsers;
    TDataSource *dsUsers;

    bool OpenUsers();
    // The current row; false when there is none.
    bool CurrentUser(int &UserId, QString &UserName) const;
};

bool SelectUser(int &UserId, QString &UserName);
