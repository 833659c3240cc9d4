/*
 * Converts an account's two integer masks, Features and Op_Table, to check boxes and back.
 * ShowPermissions unpacks the masks of a row into the boxes and the one-row cdsPerm; BoxClicked
 * records changes by the user; StorePermissions packs the boxes into both cdsPerm and the row. The
 * store step does nothing until ShowPermissions has created cdsPerm's data. FShowing separates
 * boxes set by code from boxes clicked by the user. The field definitions and error texts that go
 * with these account rows are here too.
 */
#include "Client/Source/Core/PermissionBoxes.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/DataSetRoutines.h"
#include "Client/Source/Core/ProviderData.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Choices.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Data/ClientDataSet.h"

// The order is the stored bit layout, so moving an entry changes the meaning of saved masks. Index
// 9, "TAdd_Data", is Op_Table bit 9 - 6 = 3, value 8. The names also serve as cdsPerm field names
// and, after "cb", as object names.
const char *const PermissionFlagNames[14] = {
    "GGAdd", "GGDelete", "GAddUser", "GDeleteUser", "GEditPerm", "GViewUserLog", "TCreateEditTable",
    "DeleteTable", "Create_Edit_Report", "TAdd_Data", "Delete_Data", "Edit_Data", "Print_Report", "ClearUserLog"};

// Both caption arrays run parallel to PermissionFlagNames and must keep its order, or a box would
// show the text of another right.
static const char *const CaptionsA[14] = {
    "اضافة / تعديل  مجموعة", "حذف مجموعة", "اضافة / تعديل مستخدم", "حذف مستخدم", "تعديل الصلاحيات",
    "رؤية سجل مستخدم", "اضافة - تعديل جدول", "حذف جدول", "انشاء - تعديل تقرير", "اضافة بيانات",
    "حذف بيانات", "تعديل بيانات", "طباعة تقرير", "مسح تاريخ مستخدم"};
static const char *const CaptionsE[14] = {
    "Add/edit group", "Delete group", "Add/edit user", "Delete user", "Edit permissions", "View user log",
    "Create Edit Table", "Delete table", "Create Edit Report", "Add date", "Delete data", "Edit data",
    "Print report", "Clear User Log"};

QString NoRightText()
{
    return PickLangText(QStringLiteral("ليس لديك الصلاحية لتنفيذ هذا الامر"),
                        QStringLiteral("You have no premission to do this task"));
}

// Call it only inside a catch block: it rethrows the current exception to find its type, and with
// none active the program would terminate. EAbort ends silently. Exception is caught before
// std::exception because only it offers a class name.
void ShowOpenError()
{
    try {
        throw;
    } catch (const EAbort &) {
    } catch (const Exception &E) {
        if (IsRightRefusal(E.Message()))
            ShowError(NoRightText()); // the server refused: in the program's words
        else
            ShowError(E.ClassName() + QStringLiteral(": ") + E.Message());
    } catch (const std::exception &E) {
        ShowError(QStringLiteral("Exception: ") + QString::fromUtf8(E.what()));
    }
}

// The stored columns Expires and Expired are integers; the two calculated Boolean fields present
// them as yes/no values and are true only for exactly 1.
void AddSecUserFields(TDataSet *DataSet)
{
    DataSet->AddField(QStringLiteral("User_ID"), ftInteger, 0, fkData, QStringLiteral("dbUser_ID"));
    DataSet->AddField(QStringLiteral("Parent_id"), ftInteger, 0, fkData, QStringLiteral("dbParent_id"));
    for (const char *Name : {"User_name", "User_pass", "Email", "Phone"})
        AddDataSetField(DataSet, QStringLiteral("db"), QLatin1String(Name), QStringLiteral("TWideStringField"), QString(), 50);
    DataSet->AddField(QStringLiteral("Features"), ftInteger, 0, fkData, QStringLiteral("dbFeatures"));
    DataSet->AddField(QStringLiteral("Op_Table"), ftInteger, 0, fkData, QStringLiteral("dbOp_Table"));
    DataSet->AddField(QStringLiteral("Expires"), ftSmallint, 0, fkData, QStringLiteral("dbExpires"));
    DataSet->AddField(QStringLiteral("Expire_date"), ftInteger, 0, fkData, QStringLiteral("dbExpire_date"));
    DataSet->AddField(QStringLiteral("Expired"), ftSmallint, 0, fkData, QStringLiteral("dbExpired"));
    DataSet->AddField(QStringLiteral("UserExpires"), ftBoolean, 0, fkCalculated, QStringLiteral("dbUserExpires"));
    DataSet->AddField(QStringLiteral("ExpiredB"), ftBoolean, 0, fkCalculated, QStringLiteral("dbExpiredB"));
    DataSet->OnCalcFields = [](TDataSet *D) {
        D->FieldByName(QStringLiteral("UserExpires"))->SetAsBoolean(D->FieldByName(QStringLiteral("Expires"))->AsInteger() == 1);
        D->FieldByName(QStringLiteral("ExpiredB"))->SetAsBoolean(D->FieldByName(QStringLiteral("Expired"))->AsInteger() == 1);
    };
}

TPermissionBoxes::TPermissionBoxes(QWidget *Parent, bool WithClearLog) : QWidget(Parent)
{
    setObjectName(QStringLiteral("PermissionBoxes"));
    resize(420, 230);
    gbAdmin = new Tk11GroupBox(this);
    gbAdmin->setObjectName(QStringLiteral("gbAdmin"));
    gbAdmin->setGeometry(4, 4, 200, 220);
    gbAdmin->Set_Caption_a(QStringLiteral("الإدارة"));
    gbAdmin->Set_Caption_e(QStringLiteral("Administration"));
    gbTable = new Tk11GroupBox(this);
    gbTable->setObjectName(QStringLiteral("gbTable"));
    gbTable->setGeometry(212, 4, 200, 220);
    gbTable->Set_Caption_a(QStringLiteral("صلاحيات الجدول"));
    gbTable->Set_Caption_e(QStringLiteral("Table Permissions"));
    for (int I = 0; I < 14; ++I) {
        Boxes[I] = nullptr;
        // Only the last index may be left out. StorePermissions fetches the bit of a missing box
        // from Op_Table with a shift by I - 6, which would be negative for an index below 6.
        if (I == 13 && !WithClearLog)
            continue;
        auto *B = new Tk11CheckBox(I < 6 ? static_cast<QWidget *>(gbAdmin) : gbTable);
        B->setObjectName(QStringLiteral("cb") + QLatin1String(PermissionFlagNames[I]));
        // Each group box counts its rows from 0, 24 pixels apart: index 8 is row 2 of the table
        // group, at 22 + 2 * 24 = 70.
        B->setGeometry(8, 22 + (I < 6 ? I : I - 6) * 24, 184, 22);
        B->Set_Caption_a(QString::fromUtf8(CaptionsA[I]));
        B->Set_Caption_e(QString::fromUtf8(CaptionsE[I]));
        connect(B, &Tk11CheckBox::OnClick, this, Guarded([this, B] { BoxClicked(B); }));
        Boxes[I] = B;
    }
    cdsPerm = new TClientDataSet(this);
    cdsPerm->setObjectName(QStringLiteral("cdsPerm"));
    cdsPerm->AddField(QStringLiteral("User_id"), ftInteger);
    cdsPerm->AddField(QStringLiteral("Perm_group"), ftInteger);
    cdsPerm->AddField(QStringLiteral("Op_Table"), ftInteger);
    // A flag without a box gets no field either, so code reaching a flag's field by name must
    // check Boxes[I] first.
    for (int I = 0; I < 14; ++I)
        if (Boxes[I])
            cdsPerm->AddField(QLatin1String(PermissionFlagNames[I]), ftBoolean);
}

// Ignores case. Null means either an unknown flag or the box this editor was built without, so the
// result needs a check.
Tk11CheckBox *TPermissionBoxes::Box(const QString &Flag) const
{
    for (int I = 0; I < 14; ++I)
        if (Flag.compare(QLatin1String(PermissionFlagNames[I]), Qt::CaseInsensitive) == 0)
            return Boxes[I];
    return nullptr;
}

void TPermissionBoxes::ShowPermissions(TDataSet *Row)
{
    // A data set can count as empty while its first row is being inserted; that row has values to
    // show, so dsInsert is let through.
    if (!Row || !Row->Active() || (Row->IsEmpty() && Row->State() != dsInsert))
        return;
    const int Features = Row->FieldByName(QStringLiteral("Features"))->AsInteger();
    const int OpTable = Row->FieldByName(QStringLiteral("Op_Table"))->AsInteger();
    // Setting the boxes below can look like clicks. While this is true BoxClicked returns at once,
    // so filling neither asks for the edit right nor marks a change.
    FShowing = true;
    cdsPerm->Close();
    cdsPerm->CreateDataSet();
    cdsPerm->Insert();
    cdsPerm->FieldByName(QStringLiteral("User_id"))->SetAsInteger(Row->FieldByName(QStringLiteral("User_ID"))->AsInteger());
    cdsPerm->FieldByName(QStringLiteral("Perm_group"))->SetAsInteger(Features);
    cdsPerm->FieldByName(QStringLiteral("Op_Table"))->SetAsInteger(OpTable);
    for (int I = 0; I < 14; ++I) {
        // Features 37 is binary 100101, so bits 0, 2 and 5 tick GGAdd, GAddUser and GViewUserLog.
        const bool On = I < 6 ? (Features >> I & 1) : (OpTable >> (I - 6) & 1);
        if (!Boxes[I])
            continue;
        cdsPerm->FieldByName(QLatin1String(PermissionFlagNames[I]))->SetAsBoolean(On);
        Boxes[I]->SetChecked(On);
    }
    cdsPerm->Post();
    FShowing = false;
    FChanged = false;
}

// Leaves Row in edit or insert state with both masks set; posting and applying are up to the
// caller. FChanged is not cleared here but by the next ShowPermissions.
void TPermissionBoxes::StorePermissions(TDataSet *Row)
{
    if (!Row || !Row->Active() || (Row->IsEmpty() && Row->State() != dsInsert) || !cdsPerm->Active())
        return;
    int Features = 0;
    int OpTable = 0;
    // Needed for the flag without a box. If the row holds 128, bit 7 is set, and 128 >> 7 & 1
    // gives 1, so an account keeps a right this editor cannot show.
    const int OldOpTable = Row->FieldByName(QStringLiteral("Op_Table"))->AsInteger();
    cdsPerm->Edit();
    for (int I = 0; I < 14; ++I) {
        bool On;
        if (Boxes[I]) {
            On = Boxes[I]->Checked();
            cdsPerm->FieldByName(QLatin1String(PermissionFlagNames[I]))->SetAsBoolean(On);
        } else {
            On = OldOpTable >> (I - 6) & 1; // no box: the row keeps its bit
        }
        if (On) {
            if (I < 6)
                Features |= 1 << I;
            else
                OpTable |= 1 << (I - 6);
        }
    }
    cdsPerm->FieldByName(QStringLiteral("Perm_group"))->SetAsInteger(Features);
    cdsPerm->FieldByName(QStringLiteral("Op_Table"))->SetAsInteger(OpTable);
    cdsPerm->Post();
    // A row already being edited or inserted keeps its state and the values typed so far.
    if (Row->State() != dsEdit && Row->State() != dsInsert)
        Row->Edit();
    Row->FieldByName(QStringLiteral("Features"))->SetAsInteger(Features);
    Row->FieldByName(QStringLiteral("Op_Table"))->SetAsInteger(OpTable);
}

void TPermissionBoxes::BoxClicked(Tk11CheckBox *Box)
{
    if (FShowing)
        return;
    if (!CurrentUserInfo.GEditPerm) {
        // The box has already flipped when the click arrives, so it is flipped back for a user
        // without the edit right.
        Box->SetChecked(!Box->Checked());
        ShowErrorAbort(NoRightText());
    }
    // Set before the signal, because a receiver such as TSecDetails::UpdateButtons reads Changed()
    // at once.
    FChanged = true;
    emit PermissionChanged();
}
