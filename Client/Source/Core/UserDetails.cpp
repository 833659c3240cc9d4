#include "Client/Source/Core/UserDetails.h"
#include "Client/Source/Core/Calendar.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/PermissionBoxes.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/StyleForm.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Choices.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Dates.h"
#include "Library/K11/K11_Edits.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_Labels.h"
#include "Library/K11/K11_dbControls.h"
#include "Platform/Base/LetterCode.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/DataSource.h"

#include <QApplication>
#include <QPointer>

// "####-##-##" of a DateInt; empty for 0.
static QString ExpireText(int Date)
{
    if (Date <= 0)
        return QString();
    const QString D = QString::number(Date).rightJustified(8, u'0');
    return D.left(4) + u'-' + D.mid(4, 2) + u'-' + D.right(2);
}

// The DateInt of a typed expiry date ("yyyy-mm-dd" or "yyyymmdd"); 0 when the
// text is no date.
static int ParseExpireText(const QString &Text)
{
    QString D = Text.trimmed();
    D.remove(u'-');
    D.remove(u'/');
    if (D.size() != 8)
        return 0;
    bool Ok = false;
    const int Value = D.toInt(&Ok);
    if (!Ok || !DateIntToQDate(Value).isValid())
        return 0;
    return Value;
}

TUserDetails::TUserDetails(QWidget *Owner, int AUserId, int AGroupId, int AGroupFeatures)
    : QDialog(Owner), UserId(AUserId), GroupId(AGroupId), GroupFeatures(AGroupFeatures)
{
    setObjectName(QStringLiteral("UserDetails"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    resize(430, 580);

    cdsUser = new TClientDataSet(this);
    cdsUser->setObjectName(QStringLiteral("cdsUser"));
    AddSecUserFields(cdsUser);
    cdsUser->BeforePost = [this](TDataSet *) { UserBeforePost(); };
    cdsUser->AfterScroll = [this](TDataSet *) { ShowRow(); };
    dsUser = new TDataSource(this);
    dsUser->SetDataSet(cdsUser);
    dsUser->OnStateChange = [this](TDataSource *) { UpdateButtons(); };

    pnlTitle = new Tk11Panel(this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    pnlTitle->setGeometry(0, 0, 430, 32);
    pnlTitle->Set_GradFill(true);
    pnlTitle->Set_Movable(true);
    pnlTitle->Set_Caption_a(QStringLiteral("بيانات مستخدم"));
    pnlTitle->Set_Caption_e(QStringLiteral("User  details"));

    pnlUser = new Tk11Panel(this);
    pnlUser->setObjectName(QStringLiteral("pnlUser"));
    pnlUser->SetShowCaption(false);
    pnlUser->setGeometry(4, 36, 422, 256);
    auto Label = [this](const char *Name, int Top, const QString &A, const QString &E) {
        auto *L = new Tk11Label(pnlUser);
        L->setObjectName(QLatin1String(Name));
        L->setGeometry(8, Top, 120, 21);
        L->Set_Caption_a(A);
        L->Set_Caption_e(E);
        return L;
    };
    auto DbEdit = [this](const char *Name, int Top, const char *Field) {
        auto *E = new Tk11dbEdit(pnlUser);
        E->setObjectName(QLatin1String(Name));
        E->Set_FixedSize(0);
        E->setGeometry(132, Top, 280, 22);
        E->SetDataSource(dsUser);
        E->SetDataField(QLatin1String(Field));
        return E;
    };
    auto Edit = [this](const char *Name, int Top) {
        auto *E = new Tk11Edit(pnlUser);
        E->setObjectName(QLatin1String(Name));
        E->Set_FixedSize(0);
        E->setGeometry(132, Top, 280, 22);
        return E;
    };
    lblName = Label("lblName", 8, QStringLiteral("اسم المستخدم :"), QStringLiteral("User name:"));
    edtName = DbEdit("edtName", 8, "User_name");
    lblGroup = Label("lblGroup", 36, QStringLiteral("المجموعة :"), QStringLiteral("Group :"));
    edtGroup = Edit("edtGroup", 36);
    edtGroup->setReadOnly(true);
    lblPhone = Label("lblPhone", 64, QStringLiteral("رقم التليفون :"), QStringLiteral("Phone :"));
    edtPhone = DbEdit("edtPhone", 64, "Phone");
    lblPassword = Label("lblPassword", 92, QStringLiteral("كلمة السر :"), QStringLiteral("Password :"));
    edtPassword = Edit("edtPassword", 92);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    lblConfirm = Label("lblConfirm", 120, QStringLiteral("تأكيد :"), QStringLiteral("Confirm :"));
    edtConfirm = Edit("edtConfirm", 120);
    edtConfirm->setEchoMode(QLineEdit::Password);
    edtConfirm->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    lblEmail = Label("lblEmail", 148, QStringLiteral("الايميل :"), QStringLiteral("Email :"));
    edtEmail = DbEdit("edtEmail", 148, "Email");
    cbExpires = new Tk11CheckBox(pnlUser);
    cbExpires->setObjectName(QStringLiteral("cbExpires"));
    cbExpires->setGeometry(8, 180, 200, 22);
    cbExpires->Set_Caption_a(QStringLiteral("له مده :"));
    cbExpires->Set_Caption_e(QStringLiteral("Account Expire :"));
    lblExpireDate = Label("lblExpireDate", 212, QStringLiteral("تاريخ الانتهاء :"), QStringLiteral("Expire Date:"));
    edtExpireDate = new Tk11EditButton(pnlUser);
    edtExpireDate->setObjectName(QStringLiteral("edtExpireDate"));
    edtExpireDate->Set_FixedSize(0);
    edtExpireDate->setGeometry(132, 212, 160, 22);
    edtExpireDate->setInputMask(QString());
    edtExpireDate->_OnButtonClick = [this](QObject *) { GuardSlot([this] { ExpireDateButtonClick(); }); };
    connect(cbExpires, &Tk11CheckBox::OnClick, this, Guarded([this] { ExpiresClick(); }));
    // Typing a password or a date is a change of the row.
    for (Tk11Edit *E : {edtPassword, edtConfirm, static_cast<Tk11Edit *>(edtExpireDate)})
        connect(E, &QLineEdit::textEdited, this, [this] { GuardSlot([this] { EnsureEditing(); }); });

    Perm = new TPermissionBoxes(this, true);
    Perm->move(4, 296);
    connect(Perm, &TPermissionBoxes::PermissionChanged, this, [this] { UpdateButtons(); });

    pnlButtons = new Tk11Panel(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->SetShowCaption(false);
    pnlButtons->setGeometry(0, 530, 430, 50);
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

    Fx = new Tk11Form(this);
    Fx->SetOptions(FoAutoCenter);
    Fx->Set_Caption_a(QStringLiteral("بيانات مستخدم"));
    Fx->Set_Caption_e(QStringLiteral("User  details"));
    Fx->BiStrings().Add(1, QStringLiteral("يوجد اختلاف فى كلمة السر"), QStringLiteral("Password not the same"));
    Fx->BiStrings().Add(2, QStringLiteral("لا يوجد كلمة سر"), QStringLiteral("Password is empty"));
    Fx->BiStrings().Add(3, QStringLiteral("اسم المستخدم غير صحيح"), QStringLiteral("Invalid user name"));
    Fx->BiStrings().Add(4, QStringLiteral("اسم المستخدم موجود مسبقا"), QStringLiteral("User name already exist"));
    Fx->BiStrings().Add(5, QStringLiteral("تاريخ الانتهاء غير صحيح"), QStringLiteral("Invalid expire date"));
    Fx->BeforeOpen = [this](QObject *, bool &) { StyleForm(this); };
    Fx->Loaded();
}

bool TUserDetails::OpenUser()
{
    try {
        setLayoutDirection(QApplication::layoutDirection());
        OpenProviderDataSet(cdsUser, QStringLiteral("TUserDetails"),
                            QStringLiteral("Select * From secUsers Where User_ID=") + QString::number(UserId), QString(), true);
        if (!cdsUser->Active())
            return false;
        edtGroup->setText(ParseAccountInfo(UserSecurityClient->GetUserInfo(GroupId)).UserName);
        if (UserId == 0) {
            cdsUser->Insert();
            cdsUser->FieldByName(QStringLiteral("User_ID"))
                ->SetAsInteger(MethodAdminClient->Get_Next_ID(QStringLiteral("secUsers"), QStringLiteral("User_ID"), QString()));
            cdsUser->FieldByName(QStringLiteral("Parent_id"))->SetAsInteger(GroupId);
            cdsUser->FieldByName(QStringLiteral("Features"))->SetAsInteger(GroupFeatures);
            cdsUser->FieldByName(QStringLiteral("Op_Table"))->SetAsInteger(0);
            cdsUser->FieldByName(QStringLiteral("Expires"))->SetAsInteger(0);
            cdsUser->FieldByName(QStringLiteral("Expire_date"))->SetAsInteger(0);
            cdsUser->FieldByName(QStringLiteral("Expired"))->SetAsInteger(0);
            ShowRow();
            pnlUser->setFocus();
        } else if (cdsUser->IsEmpty()) {
            return false;
        } else {
            ShowRow();
        }
        UpdateButtons();
        return true;
    } catch (...) {
        ShowOpenError();
        return false;
    }
}

void TUserDetails::ShowRow()
{
    // The stored password never comes back to the form: both boxes start
    // empty and an empty box keeps it.
    edtPassword->clear();
    edtConfirm->clear();
    const int Expires = cdsUser->FieldByName(QStringLiteral("Expires"))->AsInteger();
    cbExpires->SetChecked(Expires == 1);
    edtExpireDate->setText(ExpireText(cdsUser->FieldByName(QStringLiteral("Expire_date"))->AsInteger()));
    edtExpireDate->setEnabled(Expires == 1);
    Perm->ShowPermissions(cdsUser);
}

void TUserDetails::EnsureEditing()
{
    if (cdsUser->Active() && cdsUser->State() == dsBrowse)
        cdsUser->Edit();
    UpdateButtons();
}

void TUserDetails::UpdateButtons()
{
    const TDataSetState S = cdsUser->State();
    btnOk->setEnabled(S == dsEdit || S == dsInsert || Perm->Changed() || cdsUser->ChangeCount() > 0);
    btnCancel->setEnabled(true);
}

void TUserDetails::ExpiresClick()
{
    EnsureEditing();
    TField *F = cdsUser->FieldByName(QStringLiteral("Expires"));
    F->SetAsInteger(F->AsInteger() == 1 ? 0 : 1);
    cbExpires->SetChecked(F->AsInteger() == 1);
    edtExpireDate->setEnabled(F->AsInteger() == 1);
}

void TUserDetails::ExpireDateButtonClick()
{
    int Date = ParseExpireText(edtExpireDate->text());
    if (ShowCalendar(Date, false)) {
        EnsureEditing();
        cdsUser->FieldByName(QStringLiteral("Expire_date"))->SetAsInteger(Date);
        edtExpireDate->setText(ExpireText(Date));
    }
}

void TUserDetails::UserBeforePost()
{
    const QString Name = cdsUser->FieldByName(QStringLiteral("User_name"))->AsString().trimmed();
    const QString Password = edtPassword->text();
    const bool IsNew = cdsUser->State() == dsInsert;
    if (Name.isEmpty())
        ShowErrorAbort(Fx->GetBiText(3), edtName);
    if (IsNew && Password.isEmpty())
        ShowErrorAbort(Fx->GetBiText(2), edtPassword);
    if (Password != edtConfirm->text())
        ShowErrorAbort(Fx->GetBiText(1), edtConfirm);
    if (!UserSecurityClient->IsUserNameValid(cdsUser->FieldByName(QStringLiteral("User_ID"))->AsInteger(), Name))
        ShowErrorAbort(Fx->GetBiText(4), edtName);
    const bool Expires = cdsUser->FieldByName(QStringLiteral("Expires"))->AsInteger() == 1;
    const QString DateText = edtExpireDate->text().trimmed();
    int Date = 0;
    if (Expires || !DateText.isEmpty()) {
        Date = ParseExpireText(DateText);
        if (Date == 0)
            ShowErrorAbort(Fx->GetBiText(5), edtExpireDate);
    }
    if (Date != cdsUser->FieldByName(QStringLiteral("Expire_date"))->AsInteger())
        cdsUser->FieldByName(QStringLiteral("Expire_date"))->SetAsInteger(Date);
    // Only a typed password is sent; the server keeps it hashed.
    if (!Password.isEmpty())
        cdsUser->FieldByName(QStringLiteral("User_pass"))->SetAsString(EncodeLetters(Password));
}

void TUserDetails::OkClick()
{
    if (!CurrentUserInfo.GEditPerm)
        ShowErrorAbort(NoRightText());
    const bool IsNew = cdsUser->State() == dsInsert;
    if (IsNew || Perm->Changed())
        Perm->StorePermissions(cdsUser);
    if (cdsUser->State() == dsEdit || cdsUser->State() == dsInsert)
        cdsUser->Post();
    // A refused save leaves the dialog open with what was typed.
    if (!ApplyProviderUpdates(cdsUser, QStringLiteral("TUserDetails"), true))
        return;
    UserId = cdsUser->FieldByName(QStringLiteral("User_ID"))->AsInteger();
    done(QDialog::Accepted);
}

void TUserDetails::CancelClick()
{
    if (cdsUser->Active()) {
        cdsUser->Cancel();
        cdsUser->CancelUpdates();
    }
    done(QDialog::Rejected);
}

bool ShowUserDetails(int UserId, int GroupId, int GroupFeatures)
{
    QPointer<TUserDetails> F = new TUserDetails(QApplication::activeWindow(), UserId, GroupId, GroupFeatures);
    bool Result = false;
    if (F->OpenUser())
        Result = F->exec() == QDialog::Accepted;
    delete F.data();
    return Result;
}
