/*
 * Shows the rows of secUsers as a tree and returns the id and name of the one picked. SelectUser
 * creates the dialog, loads it with OpenUsers, runs it only if that succeeded, and reads the
 * result with CurrentUser before deleting it. The tree and the data set are tied through dsUsers,
 * so the pick is simply the current row of cdsUsers.
 */
#include "Client/Source/Core/SelectUser.h"
#include "Client/Source/Core/FormParts.h"
#include "Client/Source/Core/PermissionBoxes.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/StyleForm.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Labels.h"
#include "Library/K11/K11_dbControls.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/DataSource.h"

#include <QApplication>
#include <QPointer>

TSelectUser::TSelectUser(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("SelectUser"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Wide enough for a user under a group with a name as long as its column allows.
    resize(400, 420);
    cdsUsers = new TClientDataSet(this);
    cdsUsers->setObjectName(QStringLiteral("cdsUsers"));
    // The fields are defined before the tree is bound and before any data is read.
    AddSecUserFields(cdsUsers);
    dsUsers = new TDataSource(this);
    dsUsers->SetDataSet(cdsUsers);

    pnlTitle = NewTitlePanel(this, "pnlTitle", 400, 32, QStringLiteral("اختيار مجموعة  مستخدم"),
                             QStringLiteral("Select Group - User"));
    Tree = NewUserTree(this, QRect(4, 36, 392, 330), dsUsers);
    pnlButtons = new Tk11Panel(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->SetShowCaption(false);
    pnlButtons->setGeometry(0, 370, 400, 50);
    // The two buttons are centred by hand: 90 free, 100, a gap of 20, 100, and 90 free make up the
    // 400 of the panel.
    btnOk = NewDialogButton(pnlButtons, "btnOk", QRect(90, 10, 100, 30), QStringLiteral("موافق"), QStringLiteral("OK"),
                            QKeySequence(Qt::Key_Return));
    btnCancel = NewDialogButton(pnlButtons, "btnCancel", QRect(210, 10, 100, 30), QStringLiteral("الغاء"),
                                QStringLiteral("Cancel"), QKeySequence(Qt::Key_Escape));
    connect(btnOk, &Tk11BitBtn::OnClick, this, [this] { done(QDialog::Accepted); });
    connect(btnCancel, &Tk11BitBtn::OnClick, this, [this] { done(QDialog::Rejected); });
    connect(Tree, &QTreeWidget::itemDoubleClicked, this, [this] { done(QDialog::Accepted); });

    Fx = new Tk11Form(this);
    Fx->SetOptions(FoAutoCenter);
    Fx->Set_Caption_a(QStringLiteral("اختيار مجموعة  مستخدم"));
    Fx->Set_Caption_e(QStringLiteral("Select Group - User"));
    Fx->Loaded();
}

bool TSelectUser::OpenUsers()
{
    try {
        setLayoutDirection(QApplication::layoutDirection());
        StyleForm(this);
        // Rows with a User_ID of 0 or below are left out of the tree.
        OpenProviderDataSet(cdsUsers, QStringLiteral("User_select"), QStringLiteral(" Select * From secUsers Where User_ID>0"),
                            QString(), true);
        // Expanding has to follow the opening, because the tree has no rows to expand before it.
        Tree->expandAll();
        return cdsUsers->Active();
    } catch (...) {
        ShowOpenError();
        return false;
    }
}

// Leaves both outputs untouched when it returns false, for example when OK was pressed on an empty
// tree.
bool TSelectUser::CurrentUser(int &UserId, QString &UserName) const
{
    if (!cdsUsers->Active() || cdsUsers->IsEmpty())
        return false;
    UserId = cdsUsers->FieldByName(QStringLiteral("User_ID"))->AsInteger();
    UserName = cdsUsers->FieldByName(QStringLiteral("User_name"))->AsString();
    return true;
}

bool SelectUser(int &UserId, QString &UserName)
{
    QPointer<TSelectUser> F = new TSelectUser(QApplication::activeWindow());
    bool Result = false;
    // The order matters: a failed OpenUsers skips exec, so no empty dialog appears, and
    // CurrentUser needs the data set that the dialog owns, so it comes before the delete.
    if (F->OpenUsers() && F->exec() == QDialog::Accepted)
        Result = F->CurrentUser(UserId, UserName);
    delete F.data();
    return Result;
}
