/*
 * Shows groups and users as a tree over cdsTree and runs the tasks chosen for the selected node.
 * Almost every task starts with SelectedRow, which turns the node into a dataset row and leaves
 * the cursor there for the handler to read. The editors report whether something was saved, and
 * ReloadTree then fetches the rows again; a deletion is pending in cdsTree until ReloadTree sends
 * it. ShowGroupsUsers keeps a single window, bringing an open one forward instead of building
 * another.
 */
#include "Client/Source/Core/GroupsUsersSec.h"
#include "Client/Source/Core/FormParts.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/GroupDetails.h"
#include "Client/Source/Core/MainCommands.h"
#include "Client/Source/Core/PermissionBoxes.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/StyleForm.h"
#include "Client/Source/Core/UserDetails.h"
#include "Client/Source/Core/UserLog.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_Labels.h"
#include "Library/K11/K11_dbControls.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/DataSource.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

std::function<void()> ShowProgramOptionsHook;

TGroupsUsersSec::TGroupsUsersSec(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("GroupsUsersSec"));
    // Closing destroys the window, and the QPointer that ShowGroupsUsers tests becomes null by
    // itself.
    setAttribute(Qt::WA_DeleteOnClose);
    // Wide enough for a user under a group with a name as long as its column
    // allows; a smaller size saved by an earlier version would cut the names.
    resize(440, 460);
    setMinimumSize(440, 460);
    cdsTree = new TClientDataSet(this);
    cdsTree->setObjectName(QStringLiteral("cdsTree"));
    AddSecUserFields(cdsTree);
    dsTree = new TDataSource(this);
    dsTree->SetDataSet(cdsTree);

    // Moved by its own handler: the window may live inside the main window.
    pnlTitle = NewTitlePanel(this, "pnlTitle", 440, 32, QStringLiteral("المجموعات والمستخدمين"),
                             QStringLiteral("Groups && Users"), false);
    // The panel's mouse events now pass through eventFilter first, which does the dragging.
    pnlTitle->installEventFilter(this);
    Tree = NewUserTree(this, QRect(4, 36, 432, 370), dsTree);
    Tree->setContextMenuPolicy(Qt::CustomContextMenu);

    mnuTask = new QMenu(this);
    mnuTask->setObjectName(QStringLiteral("mnuTask"));
    // Creates a menu entry without a caption and ties it to a member function; the captions are
    // filled in at the end of the constructor, by layout direction.
    auto Act = [this](const char *Name, void (TGroupsUsersSec::*Fn)()) {
        QAction *A = mnuTask->addAction(QString());
        A->setObjectName(QLatin1String(Name));
        connect(A, &QAction::triggered, this, [this, Fn] { GuardSlot([this, Fn] { (this->*Fn)(); }); });
        return A;
    };
    actAddGroup = Act("actAddGroup", &TGroupsUsersSec::AddGroupClick);
    actAddUser = Act("actAddUser", &TGroupsUsersSec::AddUserClick);
    actDelete = Act("actDelete", &TGroupsUsersSec::DeleteClick);
    actModify = Act("actModify", &TGroupsUsersSec::ModifyClick);
    actLog = Act("actLog", &TGroupsUsersSec::LogClick);

    pnlButtons = new Tk11Panel(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->SetShowCaption(false);
    pnlButtons->setGeometry(0, 410, 440, 50);
    auto Button = [this](const char *Name, int Left, const QString &A, const QString &E) {
        auto *B = new Tk11BitBtn(pnlButtons);
        B->setObjectName(QLatin1String(Name));
        B->setGeometry(Left, 10, 100, 30);
        B->Set_Caption_a(A);
        B->Set_Caption_e(E);
        return B;
    };
    btnTask = Button("btnTask", 10, QStringLiteral("مهام"), QStringLiteral("Task"));
    btnOptions = Button("btnOptions", 130, QStringLiteral("اعدادات"), QStringLiteral("Options"));
    btnClose = Button("btnClose", 250, QStringLiteral("إغلاق"), QStringLiteral("Close"));
    // Read once while the window is built, so a hook set later enables the button only in the next
    // window.
    btnOptions->setEnabled(bool(ShowProgramOptionsHook));
    // TaskMenuPopup aborts when nothing is selected, so the menu is not opened in that case. The
    // context menu below depends on the same order.
    connect(btnTask, &Tk11BitBtn::OnClick, this, Guarded([this] {
                TaskMenuPopup();
                // Under the button, at its right edge in right-to-left.
                PopupBelow(btnTask, mnuTask);
            }));
    connect(Tree, &QWidget::customContextMenuRequested, this, Guarded([this](const QPoint &P) {
                TaskMenuPopup();
                mnuTask->popup(Tree->viewport()->mapToGlobal(P));
            }));
    connect(btnOptions, &Tk11BitBtn::OnClick, this, Guarded([this] { OptionsClick(); }));
    connect(btnClose, &Tk11BitBtn::OnClick, this, Guarded([this] { CloseClick(); }));

    Fx = new Tk11Form(this);
    // Where and as large as the user left it (centred the first time).
    Fx->SetOptions(FoSavePosition | FoSaveSize);
    Fx->Set_Caption_a(QStringLiteral("المجموعات والمستخدمين"));
    Fx->Set_Caption_e(QStringLiteral("Groups && Users"));
    Fx->BiStrings().Add(1, QStringLiteral("هذه المجموعة تحتوى على مجموعات أو مستخدمين"),
                        QStringLiteral("This Group contain groups or users"));
    Fx->BiStrings().Add(2, QStringLiteral("هذا السجل سيتم حذفه "), QStringLiteral("This record will be deleted : "));
    Fx->BiStrings().Add(3, QStringLiteral("ليس لديك الصلاحيات لاداء هذه الوظيفة"),
                        QStringLiteral("You don't have permission to do this task"));
    Fx->BiStrings().Add(4, QStringLiteral("لا يمكن حذف هذا السجل لوجود بيانات مرتبطة به"),
                        QStringLiteral("You can't delete this record it has related data"));
    Fx->BiStrings().Add(5, QStringLiteral("من فضلك اختر مجموعة او مستخدم أولا."),
                        QStringLiteral("Please select user or group first."));
    Fx->BeforeOpen = [this](QObject *, bool &) { StyleForm(this); };
    Fx->Loaded();
    // The menu's captions in the window's language.
    const bool Ar = QApplication::layoutDirection() == Qt::RightToLeft;
    actAddGroup->setText(Ar ? QStringLiteral("اضافة مجموعة") : QStringLiteral("Add group"));
    actAddUser->setText(Ar ? QStringLiteral("اضافة مستخدم") : QStringLiteral("Add user"));
    actDelete->setText(Ar ? QStringLiteral("حذف") : QStringLiteral("Delete"));
    actModify->setText(Ar ? QStringLiteral("تعديل") : QStringLiteral("Modify"));
    actLog->setText(Ar ? QStringLiteral("سجل") : QStringLiteral("Log"));
}

bool TGroupsUsersSec::OpenTree()
{
    try {
        setLayoutDirection(QApplication::layoutDirection());
        // ReloadTree sends its changes under the same provider name, SecUser2, so the two must
        // stay alike.
        OpenProviderDataSet(cdsTree, QStringLiteral("SecUser2"), QStringLiteral("Select * From secUsers Where User_ID>0"),
                            QString(), true);
        Tree->expandAll();
        Tree->setFocus();
        return cdsTree->Active();
    } catch (...) {
        ShowOpenError();
        return false;
    }
}

// Sends what is pending, reads the rows afresh and puts the selection back. The editors save
// through datasets of their own, so the pending change here is the row DeleteClick removed.
void TGroupsUsersSec::ReloadTree()
{
    int Keep = 0, Parent = 0;
    // Keep stays 0 when no row is selected. The query admits only ids above 0, so 0 can stand for
    // none; an id just deleted is not found either and is not kept.
    SelectedRow(Keep, Parent);
    if (cdsTree->Active() && cdsTree->ChangeCount() > 0 &&
        !ApplyProviderUpdates(cdsTree, QStringLiteral("SecUser2"), true))
        cdsTree->CancelUpdates(); // the tree shows what the server holds
    cdsTree->Close();
    // The source is detached and attached again while the dataset is closed, so the tree is bound
    // anew before Open delivers the rows.
    Tree->Set_DataSource(nullptr);
    Tree->Set_DataSource(dsTree);
    cdsTree->Open();
    Tree->expandAll();
    if (Keep)
        Tree->SelectNodeById(Keep);
    Tree->viewport()->update();
}

// Finds the row by the node's key and moves the cursor of cdsTree to it. Callers depend on that
// move: AddUserClick reads Features from the current row, and DeleteClick reads the name and
// deletes there. When the result is false, both output arguments keep the values they had.
bool TGroupsUsersSec::SelectedRow(int &UserId, int &ParentId) const
{
    QTreeWidgetItem *Node = Tree->currentItem();
    if (!Node || !cdsTree->Active() || cdsTree->IsEmpty())
        return false;
    if (!cdsTree->Locate(QStringLiteral("User_ID"), Tk11dbTreeView::NodeKey(Node)))
        return false;
    UserId = cdsTree->FieldByName(QStringLiteral("User_ID"))->AsInteger();
    ParentId = cdsTree->FieldByName(QStringLiteral("Parent_id"))->AsInteger();
    return true;
}

void TGroupsUsersSec::TaskMenuPopup()
{
    int Id = 0, Parent = 0;
    if (!SelectedRow(Id, Parent))
        ShowErrorAbort(Fx->GetBiText(5));
    // Parent_id tells the two kinds of row apart. A row with User_ID 7 and Parent_id 3 is a user
    // in group 3 and gets Delete and Modify, plus Log when the right is there; a row with
    // Parent_id 0 is a group and gets the two Add entries instead of Log.
    const bool IsUser = Parent > 0;
    actAddGroup->setVisible(!IsUser);
    actAddUser->setVisible(!IsUser);
    actDelete->setVisible(true);
    actModify->setVisible(true);
    actLog->setVisible(IsUser && CurrentUserInfo.GViewUserLog);
}

// Unlike the other entries of the menu this one ignores the selection, since a group is not placed
// under another row.
void TGroupsUsersSec::AddGroupClick()
{
    if (!CurrentUserInfo.GGAdd)
        ShowErrorAbort(Fx->GetBiText(3));
    if (ShowGroupDetails(0))
        ReloadTree();
}

void TGroupsUsersSec::AddUserClick()
{
    int Id = 0, Parent = 0;
    if (!SelectedRow(Id, Parent))
        ShowErrorAbort(Fx->GetBiText(5));
    if (!CurrentUserInfo.GAddUser)
        ShowErrorAbort(Fx->GetBiText(3));
    if (Parent != 0)
        return; // users are added to a group
    // Id is the selected group here and becomes the parent of the new user. With group 3 selected
    // the call is ShowUserDetails(0, 3, Features of group 3), where 0 asks for a new user.
    if (ShowUserDetails(0, Id, cdsTree->FieldByName(QStringLiteral("Features"))->AsInteger()))
        ReloadTree();
}

// The checks run from the cheapest to the most final: selection, right, children in the tree, the
// server's own check, and the user's confirmation. Nothing is changed until all of them have
// passed.
void TGroupsUsersSec::DeleteClick()
{
    int Id = 0, Parent = 0;
    if (!SelectedRow(Id, Parent))
        ShowErrorAbort(Fx->GetBiText(5));
    const bool IsGroup = Parent == 0;
    // Groups and users have separate delete rights, so the kind of row decides which one is
    // tested.
    if (IsGroup ? !CurrentUserInfo.GGDelete : !CurrentUserInfo.GDeleteUser)
        ShowErrorAbort(Fx->GetBiText(3));
    // Counts the nodes in the tree, so a group that visibly has members is turned down without
    // asking the server.
    if (Tree->currentItem()->childCount() > 0)
        ShowErrorAbort(Fx->GetBiText(1));
    if (!UserSecurityClient->CanDeleteUser(Id, IsGroup)) {
        ShowError(Fx->GetBiText(4));
        return;
    }
    const QString Name = cdsTree->FieldByName(QStringLiteral("User_name"))->AsString();
    if (!Sure(Fx->GetBiText(2) + u'\n' + Name + u'\n'))
        return;
    // This removes the row only in the client dataset. ReloadTree sends the change, and if the
    // server refuses it, cancels it and the row shows again.
    cdsTree->Delete();
    ReloadTree();
}

void TGroupsUsersSec::ModifyClick()
{
    int Id = 0, Parent = 0;
    if (!SelectedRow(Id, Parent))
        ShowErrorAbort(Fx->GetBiText(5));
    if (!CurrentUserInfo.GEditPerm)
        ShowErrorAbort(NoRightText());
    // A user is opened with its group as the second argument, a group with its own id alone. Both
    // editors return true only after a save, so a cancelled dialog costs no reload.
    const bool Saved = Parent > 0 ? ShowUserDetails(Id, Parent, 0) : ShowGroupDetails(Id);
    if (Saved)
        ReloadTree();
}

void TGroupsUsersSec::LogClick()
{
    int Id = 0, Parent = 0;
    if (!SelectedRow(Id, Parent))
        ShowErrorAbort(Fx->GetBiText(5));
    // Hiding the menu entry is only for display; the right is tested again when the handler runs.
    if (!CurrentUserInfo.GViewUserLog)
        ShowErrorAbort(NoRightText());
    ShowUserLog(Id);
}

void TGroupsUsersSec::OptionsClick()
{
    if (!CurrentUserInfo.GEditPerm)
        ShowErrorAbort(NoRightText());
    // Calling an empty std::function throws, so the hook is tested here as well as for the
    // button's state.
    if (ShowProgramOptionsHook)
        ShowProgramOptionsHook();
}

void TGroupsUsersSec::CloseClick()
{
    cdsTree->Close();
    CloseChildWindow(this);
}

// Without a title bar the title panel moves the window: the child window
// inside the main window's area, or the window itself.
bool TGroupsUsersSec::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == pnlTitle && (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseMove)) {
        auto *M = static_cast<QMouseEvent *>(Event);
        // Inside the main window the frame to move is the MDI child around this widget; otherwise
        // it is the top-level window.
        QWidget *Frame = qobject_cast<QMdiSubWindow *>(parentWidget()) ? parentWidget() : window();
        if (Event->type() == QEvent::MouseButtonPress && M->button() == Qt::LeftButton) {
            // Keeps the distance from the frame's corner to the mouse. With the frame at (100, 50)
            // and a press at (130, 60) the offset is (30, 10), and dragging to (150, 80) moves the
            // frame to (120, 70). An MDI child's position is relative to its area while the mouse
            // is global, but the same difference is subtracted later, so this cancels out.
            FDragOffset = M->globalPosition().toPoint() - Frame->pos();
            return true;
        }
        // Returning true ends the event here, so the panel does not handle the drag as well. Moves
        // without the left button go on as usual.
        if (Event->type() == QEvent::MouseMove && (M->buttons() & Qt::LeftButton)) {
            Frame->move(M->globalPosition().toPoint() - FDragOffset);
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

// The constructor calls resize before the panels exist. That works because Qt holds back the
// resize event of a hidden widget until it is shown.
void TGroupsUsersSec::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    // The title and the buttons span the window and the tree fills what lies
    // between, at whatever size the window was left; the buttons keep their
    // place at the reading side.
    const int W = width(), H = height();
    // Must be taken before the panel gets its new width, or it would be 0. Going from 440 to 500
    // gives 60, and in right-to-left a button at 250 moves to 310; shrinking gives a negative
    // value and moves it back.
    const int Grown = W - pnlButtons->width();
    pnlTitle->setGeometry(0, 0, W, pnlTitle->height());
    pnlButtons->setGeometry(0, H - pnlButtons->height(), W, pnlButtons->height());
    if (isRightToLeft())
        for (QWidget *B : {static_cast<QWidget *>(btnTask), static_cast<QWidget *>(btnOptions), static_cast<QWidget *>(btnClose)})
            B->move(B->x() + Grown, B->y());
    // Leaves 4 pixels on each side. At the initial height of 460 the buttons start at 410 and the
    // tree gets 410 - 32 - 8 = 370, the height it was created with.
    Tree->setGeometry(4, pnlTitle->height() + 4, W - 8, pnlButtons->y() - pnlTitle->height() - 8);
}

void TGroupsUsersSec::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Escape) {
        // Escape closes the same way as the Close button, so the dataset is closed too.
        GuardSlot([this] { CloseClick(); });
        return;
    }
    QWidget::keyPressEvent(Event);
}

namespace {
// The one security window while it is open.
QPointer<TGroupsUsersSec> OpenGroupsUsersSec;
} // namespace

void ShowGroupsUsers()
{
    const TzSecUserInfo &U = CurrentUserInfo;
    if (!(U.GAddUser || U.GViewUserLog || U.GGAdd || U.GEditPerm))
        ShowErrorAbort(NoRightText());
    // The visibility test matters as well as the pointer: a window that exists but is hidden is
    // not reused.
    if (TGroupsUsersSec *Open = OpenGroupsUsersSec; Open && Open->isVisible()) {
        // Chosen again: the open window comes to the front with what the
        // server holds now, rather than a second one beside a stale tree.
        if (auto *Sub = qobject_cast<QMdiSubWindow *>(Open->parentWidget())) {
            if (Sub->isMinimized())
                Sub->showNormal();
            if (QMdiArea *Area = Sub->mdiArea())
                Area->setActiveSubWindow(Sub);
            Sub->raise();
        } else {
            Open->raise();
            Open->activateWindow();
        }
        Open->ReloadTree();
        return;
    }
    // Created without a parent, so it has to be deleted by hand when the tree cannot be opened; it
    // is not remembered until that has succeeded.
    auto *F = new TGroupsUsersSec();
    if (!F->OpenTree()) {
        delete F;
        return;
    }
    OpenGroupsUsersSec = F;
    if (QMdiArea *Area = MainMdiArea()) {
        // No title bar; the title panel moves the window.
        ShowMdiChild(Area, F, Qt::SubWindow | Qt::FramelessWindowHint);
    } else {
        // The flags are set before show, because changing them on a visible widget hides it.
        F->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        F->show();
    }
}

void RegisterSecurityOpeners()
{
    RegisterMenuOpener(QStringLiteral("mSecurity"), [] { ShowGroupsUsers(); });
    // The user id is read when the entry is chosen, not when it is registered, so the log is that
    // of whoever is logged in at that moment.
    RegisterMenuOpener(QStringLiteral("mUserReport"), [] { ShowUserLog(CurrentUserInfo.UserId); });
}
