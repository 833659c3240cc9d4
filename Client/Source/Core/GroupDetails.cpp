#include "Client/Source/Core/GroupDetails.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/PermissionBoxes.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/StyleForm.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_Labels.h"
#include "Library/K11/K11_dbControls.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/DataSource.h"

#include <QApplication>
#include <QPointer>

TGroupDetails::TGroupDetails(QWidget *Owner, int AGroupId) : QDialog(Owner), GroupId(AGroupId)
{
    setObjectName(QStringLiteral("GroupDetails"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    resize(430, 370);

    cdsGroup = new TClientDataSet(this);
    cdsGroup->setObjectName(QStringLiteral("cdsGroup"));
    AddSecUserFields(cdsGroup);
    cdsGroup->BeforePost = [this](TDataSet *) { GroupBeforePost(); };
    dsGroup = new TDataSource(this);
    dsGroup->SetDataSet(cdsGroup);

    pnlTitle = new Tk11Panel(this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    pnlTitle->setGeometry(0, 0, 430, 32);
    pnlTitle->Set_GradFill(true);
    pnlTitle->Set_Movable(true);
    pnlTitle->Set_Caption_a(QStringLiteral("بيانات مجموعة"));
    pnlTitle->Set_Caption_e(QStringLiteral("Group  details"));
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
    Perm = new TPermissionBoxes(this, false);
    Perm->move(4, 80);
    pnlButtons = new Tk11Panel(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->SetShowCaption(false);
    pnlButtons->setGeometry(0, 320, 430, 50);
    btnOk = new Tk11BitBtn(pnlButtons);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(110, 10, 100, 30);
    btnOk->Set_HotKey(QKeySequence(Qt::Key_Return));
    btnOk->Set_Caption_a(QStringLiteral("موافق"));
    btnOk->Set_Caption_e(QStringLiteral("OK"));
    btnCancel = new Tk11BitBtn(pnlButtons);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(220, 10, 100, 30);
    btnCancel->Set_HotKey(QKeySequence(Qt::Key_Escape));
    btnCancel->Set_Caption_a(QStringLiteral("الغاء"));
    btnCancel->Set_Caption_e(QStringLiteral("Cancel"));
    connect(btnOk, &Tk11BitBtn::OnClick, this, Guarded([this] { OkClick(); }));
    connect(btnCancel, &Tk11BitBtn::OnClick, this, Guarded([this] { CancelClick(); }));
    connect(Perm, &TPermissionBoxes::PermissionChanged, this, [this] { UpdateButtons(); });
    dsGroup->OnStateChange = [this](TDataSource *) { UpdateButtons(); };

    Fx = new Tk11Form(this);
    Fx->SetOptions(FoAutoCenter);
    Fx->Set_Caption_a(QStringLiteral("بيانات مجموعة"));
    Fx->Set_Caption_e(QStringLiteral("Group  details"));
    Fx->BiStrings().Add(1, QStringLiteral("اسم المجموعة موجود مسبقا"), QStringLiteral("Group name already Exist"));
    Fx->BiStrings().Add(2, QStringLiteral("اسم المجموعة غير صحيح"), QStringLiteral("Invalid group name"));
    Fx->BeforeOpen = [this](QObject *, bool &) { StyleForm(this); };
    Fx->Loaded();
}

bool TGroupDetails::OpenGroup()
{
    try {
        OpenProviderDataSet(cdsGroup, QStringLiteral("TGroupDetails"),
                            QStringLiteral("Select * From secUsers Where User_ID=") + QString::number(GroupId), QString(), true);
        if (!cdsGroup->Active())
            return false;
        if (GroupId == 0) {
            cdsGroup->Insert();
            cdsGroup->FieldByName(QStringLiteral("User_ID"))
                ->SetAsInteger(MethodAdminClient->Get_Next_ID(QStringLiteral("secUsers"), QStringLiteral("User_ID"), QString()));
            cdsGroup->FieldByName(QStringLiteral("Parent_id"))->SetAsInteger(0);
            // Every administration box starts ticked, the table boxes clear.
            cdsGroup->FieldByName(QStringLiteral("Features"))->SetAsInteger(4095);
            cdsGroup->FieldByName(QStringLiteral("Op_Table"))->SetAsInteger(0);
            cdsGroup->FieldByName(QStringLiteral("Expires"))->SetAsInteger(0);
            cdsGroup->FieldByName(QStringLiteral("Expire_date"))->SetAsInteger(0);
            cdsGroup->FieldByName(QStringLiteral("Expired"))->SetAsInteger(0);
            edtName->setFocus();
        } else if (cdsGroup->IsEmpty()) {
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

void TGroupDetails::UpdateButtons()
{
    const TDataSetState S = cdsGroup->State();
    btnOk->setEnabled(S == dsEdit || S == dsInsert || Perm->Changed() || cdsGroup->ChangeCount() > 0);
    btnCancel->setEnabled(true);
}

void TGroupDetails::GroupBeforePost()
{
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
    GroupId = cdsGroup->FieldByName(QStringLiteral("User_ID"))->AsInteger();
    Perm->StorePermissions(cdsGroup);
    cdsGroup->Post();
    // A refused save leaves the dialog open with what was typed.
    if (!ApplyProviderUpdates(cdsGroup, QStringLiteral("TGroupDetails"), true))
        return;
    if (cdsGroup->FieldByName(QStringLiteral("Parent_id"))->AsInteger() == 0 &&
        !UserSecurityClient->OverrideChildrenPremissions(GroupId, 0, 0))
        ShowError(QStringLiteral("Error: ") + MethodAdminClient->ErrorMessage());
    done(QDialog::Accepted);
}

void TGroupDetails::CancelClick()
{
    if (cdsGroup->Active()) {
        cdsGroup->Cancel();
        cdsGroup->CancelUpdates();
    }
    done(QDialog::Rejected);
}

bool ShowGroupDetails(int GroupId)
{
    QPointer<TGroupDetails> F = new TGroupDetails(QApplication::activeWindow(), GroupId);
    bool Result = false;
    if (F->OpenGroup())
        Result = F->exec() == QDialog::Accepted;
    delete F.data();
    return Result;
}
