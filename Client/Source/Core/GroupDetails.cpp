/*
 * Edits one group's row in a modal dialog. ShowGroupDetails creates the dialog, OpenGroup loads or
 * inserts the row and fills the permission boxes from it, and OkClick copies the boxes back, posts
 * the row and sends it to the server. Posting runs GroupBeforePost, which can abort the save
 * before anything is sent. All of them share the row dataset of the base class, here called
 * cdsGroup.
 */
#include "Client/Source/Core/GroupDetails.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/PermissionBoxes.h"
#include "Client/Source/Core/ProviderData.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_Labels.h"
#include "Library/K11/K11_dbControls.h"
#include "Platform/Data/ClientDataSet.h"

#include <QApplication>
#include <QPointer>

TGroupDetails::TGroupDetails(QWidget *Owner, int AGroupId)
    : TSecDetails(Owner, QStringLiteral("GroupDetails"), 370, QStringLiteral("cdsGroup"), QStringLiteral("TGroupDetails"),
                  QStringLiteral("بيانات مجموعة"), QStringLiteral("Group  details")),
      GroupId(AGroupId), cdsGroup(FRow), dsGroup(FSource)
{
    cdsGroup->BeforePost = [this](TDataSet *) { GroupBeforePost(); };
    pnlName = new Tk11Panel(this);
    pnlName->setObjectName(QStringLiteral("pnlName"));
    pnlName->SetShowCaption(false);
    pnlName->setGeometry(4, 36, 422, 40);
    lblName = new Tk11Label(pnlName);
    lblName->setObjectName(QStringLiteral("lblName"));
    lblName->setGeometry(8, 9, 110, 21);
    lblName->Set_Caption_a(QStringLiteral("اسم المجموعة :"));
    lblName->Set_Caption_e(QStringLiteral("Group name:"));
    edtName = new Tk11dbEdit(pnlName);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->Set_FixedSize(0);
    edtName->setGeometry(122, 9, 290, 22);
    edtName->SetDataSource(dsGroup);
    edtName->SetDataField(QStringLiteral("User_name"));
    BuildFoot(80, false);
    connect(btnOk, &Tk11BitBtn::OnClick, this, Guarded([this] { OkClick(); }));
    // The numbers are the keys GroupBeforePost passes to GetBiText: 1 for a refused name, 2 for an
    // empty one.
    BuildForm({{1, "اسم المجموعة موجود مسبقا", "Group name already Exist"}, {2, "اسم المجموعة غير صحيح", "Invalid group name"}});
}

bool TGroupDetails::OpenGroup()
{
    try {
        if (!OpenRow(GroupId))
            return false;
        if (GroupId == 0) {
            // Every administration box starts ticked, the table boxes clear.
            InsertRow(0, 4095);
            edtName->setFocus();
        } else if (cdsGroup->IsEmpty()) {
            // An id whose row is gone, for example a group deleted meanwhile, gives up here, so
            // ShowGroupDetails never runs the dialog.
            return false;
        }
        Perm->ShowPermissions(cdsGroup);
        UpdateButtons();
        return true;
    } catch (...) {
        ShowOpenError();
        return false;
    }
}

void TGroupDetails::GroupBeforePost()
{
    // Only the tests use the trimmed name; this handler does not write it back to the field.
    const QString Name = cdsGroup->FieldByName(QStringLiteral("User_name"))->AsString().trimmed();
    if (Name.isEmpty())
        ShowErrorAbort(Fx->GetBiText(2), edtName);
    if (!UserSecurityClient->IsUserNameValid(cdsGroup->FieldByName(QStringLiteral("User_ID"))->AsInteger(), Name))
        ShowErrorAbort(Fx->GetBiText(1), edtName);
}

void TGroupDetails::OkClick()
{
    if (!CurrentUserInfo.GEditPerm)
        ShowErrorAbort(NoRightText());
    // A new group's dialog was built with 0, so the id for the override call below is read from
    // the row.
    GroupId = cdsGroup->FieldByName(QStringLiteral("User_ID"))->AsInteger();
    // The ticks must be in the row before Post, because Post closes the edit and fires
    // GroupBeforePost.
    Perm->StorePermissions(cdsGroup);
    cdsGroup->Post();
    // A refused save leaves the dialog open with what was typed.
    if (!ApplyProviderUpdates(cdsGroup, QStringLiteral("TGroupDetails"), true))
        return;
    // The group itself is saved by now, so a failure here is only reported and the dialog still
    // closes as accepted.
    if (cdsGroup->FieldByName(QStringLiteral("Parent_id"))->AsInteger() == 0 &&
        !UserSecurityClient->OverrideChildrenPremissions(GroupId, 0, 0))
        ShowError(QStringLiteral("Error: ") + MethodAdminClient->ErrorMessage());
    done(QDialog::Accepted);
}

bool ShowGroupDetails(int GroupId)
{
    // exec runs an event loop in which the owner may be destroyed and take the dialog with it. The
    // QPointer then turns null and the delete below does nothing.
    QPointer<TGroupDetails> F = new TGroupDetails(QApplication::activeWindow(), GroupId);
    bool Result = false;
    if (F->OpenGroup())
        Result = F->exec() == QDialog::Accepted;
    delete F.data();
    return Result;
}
