#pragma once
// The groups-and-users window: the tree of groups and their users, with the
// task menu that adds, deletes and edits them and opens a user's log.
#include <QWidget>
#include <functional>

class QAction;
class QMenu;
class TClientDataSet;
class TDataSource;
class Tk11BitBtn;
class Tk11Form;
class Tk11Panel;
class Tk11dbTreeView;

class TGroupsUsersSec : public QWidget {
    Q_OBJECT
public:
    explicit TGroupsUsersSec(QWidget *Parent = nullptr);

    Tk11Form *Fx;
    Tk11Panel *pnlTitle, *pnlButtons;
    Tk11dbTreeView *Tree;
    Tk11BitBtn *btnTask, *btnOptions, *btnClose;
    QMenu *mnuTask;
    QAction *actAddGroup, *actAddUser, *actDelete, *actModify, *actLog;
    TClientDataSet *cdsTree;
    TDataSource *dsTree;

    bool OpenTree();
    void ReloadTree();
    // The task menu's preparation: aborts with message 5 when nothing is
    // selected, else shows the entries that fit a group or a user.
    void TaskMenuPopup();
    void AddGroupClick();
    void AddUserClick();
    void DeleteClick();
    void ModifyClick();
    void LogClick();
    void OptionsClick();
    void CloseClick();

    // The row of the selected node, or false when none is selected.
    bool SelectedRow(int &UserId, int &ParentId) const;

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QPoint FDragOffset;
};

// Opens the window when the logged-in user may add users or groups, edit
// permissions or view the log; otherwise the no-right message, aborted.
void ShowGroupsUsers();

// The program options dialog, set by its unit; the "Options" button stays
// disabled while none is set.
extern std::function<void()> ShowProgramOptionsHook;

// Hands the security openers to the main menu: "mSecurity" opens this window,
// "mUserReport" the logged-in user's log.
void RegisterSecurityOpeners();
