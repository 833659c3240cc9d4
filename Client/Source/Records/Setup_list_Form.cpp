/*
 * Sets up the form for the program's built-in lists: the lists themselves are shown read-only, and
 * their items can be added, renamed and deleted. The constructor gives both data sets their
 * numbering and one shared name rule, run before each post. Deleting applies to items only and
 * first looks for employees that use the item, with ItemColumnOfList telling which employee column
 * a list feeds. The last routine links this form, the value lists and the employee list to their
 * menu entries.
 */
#include "Client/Source/Records/Setup_list_Form.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/MainCommands.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Records/Emp_List.h"
#include "Client/Source/Records/Setup_Value_List.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Data/ClientDataSet.h"

#include <QPointer>

QString ItemColumnOfList(int ListId)
{
    // The order is tied to the list numbers, starting at 2: list 5 takes index 3, "Job_id". A name
    // put in the middle would shift the lists after it.
    static const char *const Columns[] = {"Religion", "National_id", "Id_type", "Job_id", "Firm_id", "Contract_type",
                                          "Card_type"};
    // For a number outside 2 to 8 the result is empty, which DeleteServed takes as no column to
    // check.
    return ListId >= 2 && ListId <= 8 ? QLatin1String(Columns[ListId - 2]) : QString();
}

TSetupList::TSetupList()
    : TMasterDetailForm("SetupList", QStringLiteral("اعداد قوائم البرنامج "), QStringLiteral("Setup programs lists"))
{
    FMasterProvider = QStringLiteral("List_Names1");
    FDetailProvider = QStringLiteral("Lists2");
    TkBiStrings &T = Fx->BiStrings();
    T.Add(3, QStringLiteral("مطلوب اسم القائمة"), QStringLiteral(" Lis name  required"));
    T.Add(4, QStringLiteral("ليس لديك الصلاحية لعمل هذه الوظيفة"), QStringLiteral("You do not have permission to do this task"));
    T.Add(5, QStringLiteral("لا يمكن حذف هذا السجل لانه مستخدم بواسطة بيانات أخرى"),
          QStringLiteral("you can not delete this record beacause it has been used by another data."));
    AddGridColumn(GMaster, QStringLiteral("List_Id"), QStringLiteral("#"), QStringLiteral("#"), true, 40);
    AddGridColumn(GMaster, QStringLiteral("Name_a"), QStringLiteral("الاســــم العربى"), QStringLiteral("Arabic Name"), true, 160);
    AddGridColumn(GMaster, QStringLiteral("Name_e"), QStringLiteral("الاسم الاجنبى"), QStringLiteral(" English Name"), true, 160);
    AddGridColumn(GDetail, QStringLiteral("Item_Id"), QStringLiteral("#"), QStringLiteral("#"), true, 40);
    AddGridColumn(GDetail, QStringLiteral("Name_a"), QStringLiteral("الاسم العربى"), QStringLiteral("Name"), false, 180);
    AddGridColumn(GDetail, QStringLiteral("Name_e"), QStringLiteral("الاسم الاجنبى"), QStringLiteral("English Name"), false, 180);
    // The list grid does not take typing: lists are named by the program.
    GMaster->SetReadOnly(true);

    dbMaster->OnNewRecord = [this](TDataSet *D) {
        D->FieldByName(QStringLiteral("List_Id"))
            ->SetAsInteger(MethodAdminClient->Get_Next_ID(QStringLiteral("List_Names"), QStringLiteral("List_Id"), QString()));
    };
    // List_Id is copied from the current list, and the item number is asked for within that list
    // only. An item is therefore known by both numbers together, not by Item_Id alone.
    dbDetail->OnNewRecord = [this](TDataSet *D) {
        const int ListId = dbMaster->FieldByName(QStringLiteral("List_Id"))->AsInteger();
        D->FieldByName(QStringLiteral("List_Id"))->SetAsInteger(ListId);
        D->FieldByName(QStringLiteral("Item_Id"))
            ->SetAsInteger(MethodAdminClient->Get_Next_ID(QStringLiteral("Lists"), QStringLiteral("Item_Id"),
                                                          QStringLiteral("List_Id=%1").arg(ListId)));
    };
    // One rule can serve both data sets because both queries return Name_a and Name_e.
    dbMaster->BeforePost = dbDetail->BeforePost = [this](TDataSet *D) { NameRule(D); };
    Fx->Loaded();
}

QString TSetupList::Msg(int Id) const { return Fx->GetBiText(Id); }

QString TSetupList::MasterSql() const
{
    return QStringLiteral("Select \r\n[List_Names].[List_Id] , [List_Names].[Name_a] , [List_Names].[Is_system] , "
                          "[List_Names].[Name_e] , [List_Names].[Can_Add]\r\nFrom \r\n[List_Names]");
}

QString TSetupList::DetailSql(int ListId) const
{
    // The grid shows only some of these columns, but List_Id is also needed by DeleteServed and
    // the new-record handler, which look it up by name.
    return QStringLiteral("Select \r\n[Lists].[List_Id] , [Lists].[Item_Id] , [Lists].[Name_a] , [Lists].[Name_e] , "
                          "[Lists].[Can_Del] , [Lists].[Can_Edit]\r\nFrom \r\n[Lists]\r\n where List_ID= %1")
        .arg(ListId);
}

void TSetupList::NameRule(TDataSet *D)
{
    TField *A = D->FieldByName(QStringLiteral("Name_a"));
    TField *E = D->FieldByName(QStringLiteral("Name_e"));
    // Both tests are made before anything is copied. An item with only the English name "Manager"
    // gets it as its Arabic name too, and the other way round; when both are filled in, neither is
    // touched.
    const bool NoA = A->AsString().trimmed().isEmpty(), NoE = E->AsString().trimmed().isEmpty();
    if (NoA && NoE)
        ShowErrorAbort(Msg(3));
    if (NoA)
        A->SetAsString(E->AsString());
    else if (NoE)
        E->SetAsString(A->AsString());
}

void TSetupList::DeleteServed()
{
    if (Served() != dbDetail)
        return; // lists are never deleted here
    // Both numbers come from the item's own row, not from the list grid.
    const int ListId = dbDetail->FieldByName(QStringLiteral("List_Id"))->AsInteger();
    const int ItemId = dbDetail->FieldByName(QStringLiteral("Item_Id"))->AsInteger();
    // The items of list 1 cannot be deleted at all, and the refusal comes before any question to
    // the server.
    if (ListId == 1)
        ShowErrorAbort(Msg(4));
    // Asked first for the message in the user's language; the server makes the
    // same check inside the delete, whatever this one answered.
    const QString Column = ItemColumnOfList(ListId);
    // For item 12 of list 5 the lookup asks for Job_id in Employees where Job_id=12; an answer
    // that is not empty means some employee has it, and the delete is refused. Lists without a
    // column skip the lookup.
    if (!Column.isEmpty() &&
        !MethodAdminClient->DLookup(QStringLiteral("Employees"), Column, QStringLiteral("%1=%2").arg(Column).arg(ItemId)).isEmpty())
        ShowErrorAbort(Msg(5));
    dbDetail->Delete();
}

TSetupList *ShowSetupList()
{
    return OpenAsChild(new TSetupList, &TSetupList::OpenForm);
}

void RegisterListOpeners()
{
    // Each form is created only when its opener runs, not at registration. The names are the keys
    // the openers are registered under, so they must match the menu's own.
    RegisterMenuOpener(QStringLiteral("mSetupData1"), [] { ShowSetupList(); });
    RegisterMenuOpener(QStringLiteral("SetupValueList1"), [] { ShowSetupValueList(); });
    RegisterMenuOpener(QStringLiteral("mEmployeeDate1"), [] { ShowEmpList(); });
}
