/*
 * Provides the common frame of a dialog that edits one secUsers row. The constructor makes the
 * data set and title, BuildFoot the permission boxes and buttons, and BuildForm the two-language
 * form support; OpenRow or InsertRow then supplies the row. Changes in the row's state and clicks
 * on the boxes both lead to UpdateButtons, which decides whether OK is available. Cancel discards
 * everything not yet applied to the server.
 */
#include "Client/Source/Core/SecDetails.h"
#include "Client/Source/Core/FormParts.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/PermissionBoxes.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/StyleForm.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/DataSource.h"

TSecDetails::TSecDetails(QWidget *Owner, const QString &Name, int Height, const QString &DataSetName,
                         const QString &Provider, const QString &CaptionA, const QString &CaptionE)
    : QDialog(Owner), FProvider(Provider), FCaptionA(CaptionA), FCaptionE(CaptionE)
{
    setObjectName(Name);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    resize(430, Height);

    FRow = new TClientDataSet(this);
    FRow->setObjectName(DataSetName);
    AddSecUserFields(FRow);
    FSource = new TDataSource(this);
    FSource->SetDataSet(FRow);
    // State changes can arrive before BuildFoot has made the buttons; UpdateButtons tests btnOk
    // for that reason.
    FSource->OnStateChange = [this](TDataSource *) { UpdateButtons(); };

    pnlTitle = NewTitlePanel(this, "pnlTitle", 430, 32, CaptionA, CaptionE);
}

void TSecDetails::BuildFoot(int PermTop, bool WithClearLog)
{
    // Perm must exist before btnOk does, because UpdateButtons takes a non-null btnOk as the sign
    // that it may use Perm.
    Perm = new TPermissionBoxes(this, WithClearLog);
    Perm->move(4, PermTop);
    connect(Perm, &TPermissionBoxes::PermissionChanged, this, [this] { UpdateButtons(); });

    pnlButtons = new Tk11Panel(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->SetShowCaption(false);
    // The panel sits at the bottom edge, so the dialog must already have its final height, which
    // the constructor sets.
    pnlButtons->setGeometry(0, height() - 50, 430, 50);
    btnOk = NewDialogButton(pnlButtons, "btnOk", QRect(110, 10, 100, 30), QStringLiteral("موافق"), QStringLiteral("OK"),
                            QKeySequence(Qt::Key_Return));
    btnCancel = NewDialogButton(pnlButtons, "btnCancel", QRect(220, 10, 100, 30), QStringLiteral("الغاء"),
                                QStringLiteral("Cancel"), QKeySequence(Qt::Key_Escape));
    connect(btnCancel, &Tk11BitBtn::OnClick, this, Guarded([this] { CancelClick(); }));
}

void TSecDetails::BuildForm(std::initializer_list<TBiText> Texts)
{
    Fx = new Tk11Form(this);
    Fx->SetOptions(FoAutoCenter);
    Fx->Set_Caption_a(FCaptionA);
    Fx->Set_Caption_e(FCaptionE);
    for (const TBiText &T : Texts)
        Fx->BiStrings().Add(T.Id, QString::fromUtf8(T.A), QString::fromUtf8(T.E));
    Fx->BeforeOpen = [this](QObject *, bool &) { StyleForm(this); };
    Fx->Loaded();
}

bool TSecDetails::OpenRow(int Id)
{
    OpenProviderDataSet(FRow, FProvider, QStringLiteral("Select * From secUsers Where User_ID=") + QString::number(Id),
                        QString(), true);
    // OpenProviderDataSet shows ordinary errors itself instead of raising them, so Active() is the
    // test for success. An Id without a row still returns true, with an empty data set.
    return FRow->Active();
}

// Needs a server connection for the new key and an open FRow, so OpenRow comes first. The row
// stays in insert state, unposted, which TPermissionBoxes::ShowPermissions accepts even in an
// otherwise empty set.
void TSecDetails::InsertRow(int ParentId, int Features)
{
    FRow->Insert();
    FRow->FieldByName(QStringLiteral("User_ID"))
        ->SetAsInteger(MethodAdminClient->Get_Next_ID(QStringLiteral("secUsers"), QStringLiteral("User_ID"), QString()));
    FRow->FieldByName(QStringLiteral("Parent_id"))->SetAsInteger(ParentId);
    FRow->FieldByName(QStringLiteral("Features"))->SetAsInteger(Features);
    // Explicit zeros start the account with no table rights and no expiry, rather than with null
    // fields.
    FRow->FieldByName(QStringLiteral("Op_Table"))->SetAsInteger(0);
    FRow->FieldByName(QStringLiteral("Expires"))->SetAsInteger(0);
    FRow->FieldByName(QStringLiteral("Expire_date"))->SetAsInteger(0);
    FRow->FieldByName(QStringLiteral("Expired"))->SetAsInteger(0);
}

void TSecDetails::UpdateButtons()
{
    if (!btnOk)
        return; // still being built
    const TDataSetState S = FRow->State();
    // Each test catches a different kind of change: fields being typed, boxes clicked but not yet
    // packed into the row, and posted changes still waiting for the server, as after a failed
    // ApplyProviderUpdates.
    btnOk->setEnabled(S == dsEdit || S == dsInsert || Perm->Changed() || FRow->ChangeCount() > 0);
    btnCancel->setEnabled(true);
}

void TSecDetails::CancelClick()
{
    if (FRow->Active()) {
        // Cancel drops the edit in progress, then CancelUpdates drops changes already posted
        // locally; one alone would leave the other kind behind.
        FRow->Cancel();
        FRow->CancelUpdates();
    }
    done(QDialog::Rejected);
}
