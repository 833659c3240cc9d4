/*
 * Sets up a master and detail form in which users keep their own lists and the values in them. The
 * constructor supplies the messages, grid columns and record rules, while the overrides supply the
 * queries and the delete. New rows get their numbers from the server as they are started, and the
 * BeforePost handlers turn down bad entries. Deleting a value works on the detail data set, but
 * deleting a list is a server call, after which both grids are loaded again.
 */
#include "Client/Source/Records/Setup_Value_List.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Data/ClientDataSet.h"

#include <QPointer>

TSetupValueList::TSetupValueList()
    : TMasterDetailForm("SetupValueList", QStringLiteral(" قائمة مخصصة "), QStringLiteral("Value Lists"))
{
    FMasterProvider = QStringLiteral("Value_Lists");
    FDetailProvider = QStringLiteral("Value_ListD");
    // These numbers are the ones Msg is called with below, so a text and its uses must change
    // together.
    TkBiStrings &T = Fx->BiStrings();
    T.Add(1, QStringLiteral("سيتم إلغاء البند التالي:"), QStringLiteral("Attempt to delete the following class:"));
    T.Add(2, QStringLiteral("مطلوب اسم القائمة"), QStringLiteral("List name required"));
    T.Add(3, QStringLiteral("اسم الحقل مطلوب"), QStringLiteral("Field name required"));
    T.Add(4, QStringLiteral("لا يمكن أن تحتوي القيمة على \".\" أو \"|\""), QStringLiteral("A value may not contain \".\" or \"|\""));
    AddGridColumn(GMaster, QStringLiteral("List_id"), QStringLiteral("#"), QStringLiteral("#"), true, 40);
    AddGridColumn(GMaster, QStringLiteral("List_name"), QStringLiteral("اسم القائمة"), QStringLiteral("List name"), false, 220);
    AddGridColumn(GDetail, QStringLiteral("Row_ID"), QStringLiteral("#"), QStringLiteral("#"), true, 40);
    AddGridColumn(GDetail, QStringLiteral("Row_data"), QStringLiteral("القيمة"), QStringLiteral("Value"), false, 260);

    dbMaster->OnNewRecord = [](TDataSet *D) {
        D->FieldByName(QStringLiteral("List_id"))
            ->SetAsInteger(MethodAdminClient->Get_Next_ID(QStringLiteral("ValueLists"), QStringLiteral("List_ID"), QString()));
    };
    // The new value is tied to the list current in the master grid, and its number is asked for
    // within that list only: for list 7 the condition is List_ID=7.
    dbDetail->OnNewRecord = [this](TDataSet *D) {
        const int ListId = dbMaster->FieldByName(QStringLiteral("List_id"))->AsInteger();
        D->FieldByName(QStringLiteral("List_id"))->SetAsInteger(ListId);
        D->FieldByName(QStringLiteral("Row_ID"))
            ->SetAsInteger(MethodAdminClient->Get_Next_ID(QStringLiteral("ValueListsD"), QStringLiteral("Row_Id"),
                                                          QStringLiteral("List_ID=%1").arg(ListId)));
    };
    // The name is trimmed for the test only: blanks alone count as missing, yet a name with blanks
    // round it is kept as typed.
    dbMaster->BeforePost = [this](TDataSet *D) {
        if (D->FieldByName(QStringLiteral("List_name"))->AsString().trimmed().isEmpty())
            ShowErrorAbort(Msg(2));
    };
    dbDetail->BeforePost = [this](TDataSet *D) {
        const QString V = D->FieldByName(QStringLiteral("Row_data"))->AsString();
        if (V.trimmed().isEmpty())
            ShowErrorAbort(Msg(3));
        // Even a decimal number such as "1.5" is refused because of its point.
        if (V.contains(u'.') || V.contains(u'|'))
            ShowErrorAbort(Msg(4));
    };
    Fx->Loaded();
}

QString TSetupValueList::Msg(int Id) const { return Fx->GetBiText(Id); }

QString TSetupValueList::DetailSql(int ListId) const
{
    return QStringLiteral("Select * From ValueListsD where List_id  =%1").arg(ListId);
}

void TSetupValueList::DeleteServed()
{
    if (Served() == dbDetail) {
        dbDetail->Delete(); // a value goes without a question
        return;
    }
    const QString Name = dbMaster->FieldByName(QStringLiteral("List_name"))->AsString();
    if (!Sure(Msg(1) + u'\n' + Name + u'\n', false))
        return;
    // The list is deleted by the server, not through this data set, and Refresh follows, so
    // pending changes are applied first. If they cannot be, nothing is deleted.
    if (dbMaster->ChangeCount() > 0 && !Apply(dbMaster))
        return;
    const int ListId = dbMaster->FieldByName(QStringLiteral("List_id"))->AsInteger();
    if (MethodAdminClient->DeleteVlaueLists(ListId, CurrentUserInfo.UserId, FMasterProvider)) {
        // The data set does not know of the server's delete until it is refreshed; the detail is
        // then opened again, as the list it showed is gone. On failure both grids stay as they
        // are.
        dbMaster->Refresh();
        OpenDetail();
    } else {
        ShowError(MethodAdminClient->ErrorMessage());
    }
}

TSetupValueList *ShowSetupValueList()
{
    return OpenAsChild(new TSetupValueList, &TSetupValueList::OpenForm);
}
