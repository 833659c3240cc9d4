/*
 * Runs a query on the server, shows its rows in a pick dialog and hands back the key and name of
 * the chosen row. PickFromQuery drives the whole sequence: it opens the query, runs the dialog,
 * and reads the current row only after acceptance, while the dataset is still open. The caller's
 * name and key change only in that case.
 */
#include "Client/Source/Records/General_Search.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/PermissionBoxes.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Core/StyleForm.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Remote/DSProviderConnection.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPointer>

namespace {
// Every instance uses this one provider name, and the destructor closes it.
const QString Provider = QStringLiteral("General_Search");
}

TGeneralSearch::TGeneralSearch(const TPickQuery &AQuery, const QString &AKeyField, const QString &ANameField,
                               const QString &Name, int Key)
    : TPickDialog("GeneralSearch", QStringLiteral("شاشة البحث"), QStringLiteral("General search")), Query(AQuery),
      KeyField(AKeyField), NameField(ANameField), ResultName(Name), ResultKey(Key)
{
}

TGeneralSearch::~TGeneralSearch() { CloseProviders({Provider}); }

bool TGeneralSearch::OpenQuery()
{
    try {
        FollowLanguage(this);
        StyleForm(this, false);
        db->Close();
        // The provider must hold the query before the dataset opens on it; a refusal here keeps
        // the dialog from being shown.
        if (!MethodAdminClient->SetProviderPick(Provider, Query.Table, Query.Columns.join(u','), Query.Filter)) {
            ShowError(QStringLiteral("Error: ") + MethodAdminClient->ErrorMessage());
            return false;
        }
        db->SetRemoteServer(DM->TMethodAdmin);
        db->SetProviderName(Provider);
        db->Open();
        // The grid shows every column of the result, each as wide as its field.
        G->Columns().Clear();
        const QFontMetrics Fm(G->font());
        for (TField *F : db->Fields()) {
            if (!F->Visible())
                continue;
            TacDBColumnmod *C = G->Columns().Add();
            C->SetFieldName(F->FieldName());
            // Display width is capped at 40 characters and the column is at least 64 pixels. With
            // a 7-pixel zero, a width of 5 gives 39 and becomes 64, 10 gives 74, and 200 gives
            // 284.
            C->SetWidth(qMax(64, Fm.horizontalAdvance(QLatin1Char('0')) * qMin(F->DisplayWidth(), 40) + 4));
        }
        return true;
    } catch (...) {
        ShowOpenError();
        return false;
    }
}

void TGeneralSearch::TakeCurrent()
{
    // Accepting an empty result still counts as a pick: the caller gets key 0 and the name "0",
    // the same values a null field gives below.
    if (!db->Active() || db->IsEmpty()) {
        ResultKey = 0;
        ResultName = QStringLiteral("0");
        return;
    }
    TField *K = db->FieldByName(KeyField);
    TField *N = db->FieldByName(NameField);
    ResultKey = K->IsNull() ? 0 : K->AsInteger();
    ResultName = N->IsNull() ? QStringLiteral("0") : N->AsString();
}

bool PickFromQuery(const TPickQuery &Query, const QString &KeyField, const QString &NameField, QString &Name, int &Key)
{
    QPointer<TGeneralSearch> F = new TGeneralSearch(Query, KeyField, NameField, Name, Key);
    bool Result = false;
    // The dialog may be destroyed while exec runs its event loop. QPointer then turns null, so F
    // is tested again before use, and the delete below does nothing.
    if (F->OpenQuery() && F->exec() == QDialog::Accepted && F) {
        F->TakeCurrent();
        Name = F->ResultName;
        Key = F->ResultKey;
        Result = true;
    }
    delete F.data();
    return Result;
}
