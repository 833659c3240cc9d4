/*
 * Shows a dialog for choosing one row of a program list and hands back its number and name.
 * PickListItem runs the whole exchange: it creates the dialog for one list id, opens the rows,
 * shows it modally and reads the chosen row before deleting it. OpenItems must succeed before
 * Current can report anything but 0 and an empty name.
 */
#include "Client/Source/Records/Lists_Search.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/PermissionBoxes.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Core/StyleForm.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Data/ClientDataSet.h"

#include <QApplication>
#include <QPointer>

TListsSearch::TListsSearch(int AListId)
    : TPickDialog("ListsSearch", QStringLiteral("بحث فى قوائم البرنامج"), QStringLiteral("Setup program lists search")),
      ListId(AListId)
{
    AddGridColumn(G, QStringLiteral("Item_Id"), QStringLiteral("#"), QStringLiteral("#"), true, 50);
    AddGridColumn(G, QStringLiteral("Name_e"), QStringLiteral("الاسم "), QStringLiteral("Name"), true, 300, QStringLiteral("Name_a"));
}

bool TListsSearch::OpenItems()
{
    try {
        FollowLanguage(this);
        StyleForm(this, false);
        OpenProviderDataSet(db, QStringLiteral("Lists1"),
                            QStringLiteral("Select [Lists].[List_Id] , [Lists].[Item_Id] , [Lists].[Name_a] , [Lists].[Name_e] , "
                                           "[Lists].[Can_Del] , [Lists].[Can_Edit]  From [Lists]  where List_id  = %1")
                                .arg(ListId),
                            QString(), true);
        // An inactive data set counts as failure, so the dialog is not shown.
        return db->Active();
    } catch (...) {
        ShowOpenError();
        return false;
    }
}

void TListsSearch::Current(int &ItemId, QString &Name) const
{
    // Cleared first, so an empty list cannot leave the caller's old values standing.
    ItemId = 0;
    Name.clear();
    if (!db->Active() || db->IsEmpty())
        return;
    ItemId = db->FieldByName(QStringLiteral("Item_Id"))->AsInteger();
    Name = db->FieldByName(layoutDirection() == Qt::RightToLeft ? QStringLiteral("Name_a") : QStringLiteral("Name_e"))->AsString();
}

bool PickListItem(int ListId, int &ItemId, QString &Name)
{
    QPointer<TListsSearch> F = new TListsSearch(ListId);
    bool Result = false;
    // F is tested again after exec because the dialog may have been destroyed meanwhile. On cancel
    // the caller's values stay untouched.
    if (F->OpenItems() && F->exec() == QDialog::Accepted && F) {
        F->Current(ItemId, Name);
        Result = true;
    }
    delete F.data();
    return Result;
}
