/*
 * Edits one account row in a modal dialog and saves it to the server. ShowUserDetails builds the
 * dialog, OpenUser loads or inserts the row in cdsUser, and ShowRow fills the boxes that are not
 * bound to a field. Typing in those plain boxes goes through EnsureEditing, which puts the row
 * into edit state. OkClick stores the permissions and posts; the post runs UserBeforePost, which
 * checks the input and moves date and password into the row, and then the update goes to the
 * server.
 */
#include "Client/Source/Core/UserDetails.h"
#include "Client/Source/Core/Calendar.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/PermissionBoxes.h"
#include "Client/Source/Core/ProviderData.h"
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

#include <QApplication>
#include <QPointer>

// "####-##-##" of a DateInt; empty for 0.
static QString ExpireText(int Date)
{
    if (Date <= 0)
        return QString();
    // Padding to eight digits keeps the three cuts in place: 20250307 becomes "2025-03-07".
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
    // Only the separators are dropped, so month and day need their leading zero: "2025-03-07"
    // leaves eight characters, while "2025-3-7" leaves six and gives 0.
    if (D.size() != 8)
        return 0;
    bool Ok = false;
    const int Value = D.toInt(&Ok);
    // Eight digits may still be no calendar day: 20250231 converts to a number but is refused
    // here.
    if (!Ok || !DateIntToQDate(Value).isValid())
        return 0;
    return Value;
}

TUserDetails::TUserDetails(QWidget *Owner, int AUserId, int AGroupId, int AGroupFeatures)
    : TSecDetails(Owner, QStringLiteral("UserDetails"), 580, QStringLiteral("cdsUser"), QStringLiteral("TUserDetails"),
                  QStringLiteral("بيانات مستخدم"), QStringLiteral("User  details")),
      UserId(AUserId), GroupId(AGroupId), GroupFeatures(AGroupFeatures), cdsUser(FRow), dsUser(FSource)
{
    // The checks hang on the data set, so they run inside the Post that OkClick calls.
    cdsUser->BeforePost = [this](TDataSet *) { UserBeforePost(); };
    cdsUser->AfterScroll = [this](TDataSet *) { ShowRow(); };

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
    // The group is shown for information; OpenUser fills in its name and nothing writes the box
    // back to the row.
    edtGroup->setReadOnly(true);
    lblPhone = Label("lblPhone", 64, QStringLiteral("رقم التليفون :"), QStringLiteral("Phone :"));
    edtPhone = DbEdit("edtPhone", 64, "Phone");
    lblPassword = Label("lblPassword", 92, QStringLiteral("كلمة السر :"), QStringLiteral("Password :"));
    edtPassword = Edit("edtPassword", 92);
    TkPasswordEcho(edtPassword);
    lblConfirm = Label("lblConfirm", 120, QStringLiteral("تأكيد :"), QStringLiteral("Confirm :"));
    edtConfirm = Edit("edtConfirm", 120);
    TkPasswordEcho(edtConfirm);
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
    // An empty mask means no mask, so the date can be typed with or without separators;
    // ParseExpireText judges the text when the row is posted.
    edtExpireDate->setInputMask(QString());
    edtExpireDate->_OnButtonClick = [this](QObject *) { GuardSlot([this] { ExpireDateButtonClick(); }); };
    connect(cbExpires, &Tk11CheckBox::OnClick, this, Guarded([this] { ExpiresClick(); }));
    // Typing a password or a date is a change of the row.
    for (Tk11Edit *E : {edtPassword, edtConfirm, static_cast<Tk11Edit *>(edtExpireDate)})
        connect(E, &QLineEdit::textEdited, this, [this] { GuardSlot([this] { EnsureEditing(); }); });

    BuildFoot(296, true);
    connect(btnOk, &Tk11BitBtn::OnClick, this, Guarded([this] { OkClick(); }));
    // These numbers are the ones UserBeforePost passes to GetBiText, so both places must change
    // together.
    BuildForm({{1, "يوجد اختلاف فى كلمة السر", "Password not the same"},
               {2, "لا يوجد كلمة سر", "Password is empty"},
               {3, "اسم المستخدم غير صحيح", "Invalid user name"},
               {4, "اسم المستخدم موجود مسبقا", "User name already exist"},
               {5, "تاريخ الانتهاء غير صحيح", "Invalid expire date"}});
}

// Returns false when there is nothing to edit or loading failed; ShowUserDetails then never runs
// the dialog.
bool TUserDetails::OpenUser()
{
    try {
        setLayoutDirection(QApplication::layoutDirection());
        if (!OpenRow(UserId))
            return false;
        // The group's name is asked for with the same call that serves users, with GroupId as the
        // key.
        edtGroup->setText(ParseAccountInfo(UserSecurityClient->GetUserInfo(GroupId)).UserName);
        // Id 0 stands for a new user: the row is inserted with the group and its features. Any
        // other id must have brought a row, or the opening ends with false.
        if (UserId == 0) {
            InsertRow(GroupId, GroupFeatures);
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
    // The permission boxes are filled from the same row, so they follow it whenever the row
    // changes.
    Perm->ShowPermissions(cdsUser);
}

void TUserDetails::EnsureEditing()
{
    // A row in insert state is left as it is, and so is a closed data set. Without this call a
    // typed password would leave the row in browse state, OkClick could skip the Post, and
    // UserBeforePost would not see the new text.
    if (cdsUser->Active() && cdsUser->State() == dsBrowse)
        cdsUser->Edit();
    UpdateButtons();
}

void TUserDetails::ExpiresClick()
{
    EnsureEditing();
    TField *F = cdsUser->FieldByName(QStringLiteral("Expires"));
    // The field decides and the box follows: 1 turns to 0, any other value turns to 1, and the
    // tick and the date box are then set from the field.
    F->SetAsInteger(F->AsInteger() == 1 ? 0 : 1);
    cbExpires->SetChecked(F->AsInteger() == 1);
    edtExpireDate->setEnabled(F->AsInteger() == 1);
}

void TUserDetails::ExpireDateButtonClick()
{
    // The calendar starts from the typed date, or from 0 when the text is no date. A cancelled
    // calendar changes neither the row nor the box.
    int Date = ParseExpireText(edtExpireDate->text());
    if (ShowCalendar(Date, false)) {
        // setText does not emit textEdited, so edit state has to be requested here, before the
        // field is written.
        EnsureEditing();
        cdsUser->FieldByName(QStringLiteral("Expire_date"))->SetAsInteger(Date);
        edtExpireDate->setText(ExpireText(Date));
    }
}

// Checks the row and completes it just before it is posted. No return follows a failed check, so
// the code counts on ShowErrorAbort to leave the method.
void TUserDetails::UserBeforePost()
{
    const QString Name = cdsUser->FieldByName(QStringLiteral("User_name"))->AsString().trimmed();
    const QString Password = edtPassword->text();
    // An empty password is an error for a new user; for an existing one it means that the stored
    // password stays.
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
    // A ticked box needs a valid date. With the box cleared, an empty text stores 0, but a text
    // that is still there must be valid and is kept: "2025-12-31" stores 20251231.
    if (Expires || !DateText.isEmpty()) {
        Date = ParseExpireText(DateText);
        if (Date == 0)
            ShowErrorAbort(Fx->GetBiText(5), edtExpireDate);
    }
    // The field is written only when the value differs, so an untouched date is not marked as a
    // change.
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
    // The state has to be read before Post, which ends the insert.
    const bool IsNew = cdsUser->State() == dsInsert;
    // A new row gets its permissions even if no box was touched. They must be stored before Post
    // so that they travel with the row.
    if (IsNew || Perm->Changed())
        Perm->StorePermissions(cdsUser);
    if (cdsUser->State() == dsEdit || cdsUser->State() == dsInsert)
        cdsUser->Post();
    // A refused save leaves the dialog open with what was typed.
    if (!ApplyProviderUpdates(cdsUser, QStringLiteral("TUserDetails"), true))
        return;
    // UserId was 0 for a new user, so it is taken from the row once the save has succeeded.
    UserId = cdsUser->FieldByName(QStringLiteral("User_ID"))->AsInteger();
    done(QDialog::Accepted);
}

bool ShowUserDetails(int UserId, int GroupId, int GroupFeatures)
{
    // The guarded pointer turns null if the owner window destroys the dialog while it runs; the
    // delete below then does nothing.
    QPointer<TUserDetails> F = new TUserDetails(QApplication::activeWindow(), UserId, GroupId, GroupFeatures);
    bool Result = false;
    if (F->OpenUser())
        Result = F->exec() == QDialog::Accepted;
    delete F.data();
    return Result;
}
