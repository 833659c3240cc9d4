/*
 * Fills a data set from a named provider and sends its change log back there. Without a provider
 * or name, loading and refreshing fall back to the base class, while applying pending changes
 * raises an error.
 */
#include "Platform/Data/ClientDataSet.h"

#include <QSet>

TClientDataSet::TClientDataSet(QObject *Owner) : TDataSet(Owner) {}

TDataPacket TClientDataSet::FetchPacket()
{
    // A packet already waiting takes precedence over asking the provider.
    if (HasPendingPacket() || !FRemoteServer || FProviderName.isEmpty())
        return TDataSet::FetchPacket();
    return FRemoteServer->GetRecords(FProviderName, FParams);
}

void TClientDataSet::InternalRefresh()
{
    if (!FRemoteServer || FProviderName.isEmpty()) {
        TDataSet::InternalRefresh();
        return;
    }
    // Reloading replaces the data, so unsent changes would be lost.
    if (ChangeCount() > 0)
        Error(QStringLiteral("Must apply updates before refreshing data"));
    ReloadPacket(FRemoteServer->GetRecords(FProviderName, FParams));
}

int TClientDataSet::ApplyUpdates(int MaxErrors)
{
    CheckActive();
    CheckBrowseMode();
    FLastErrors.clear();
    QList<TBookmark> Rows;
    const QList<TDeltaItem> Delta = TDataSet::Delta(&Rows);
    if (Delta.isEmpty())
        return 0;
    if (!FRemoteServer || FProviderName.isEmpty())
        Error(QStringLiteral("Missing data provider or data packet"));
    const TApplyResult R = FRemoteServer->ApplyUpdates(FProviderName, Delta, MaxErrors);
    FLastErrors = R.Errors;
    if (MaxErrors >= 0 && R.ErrorCount > MaxErrors) {
        // The provider applied nothing: the whole log stays for another try.
        const QString First = R.Errors.isEmpty() ? QStringLiteral("Apply updates failed") : R.Errors.first().Message;
        throw EDatabaseError(First);
    }
    QSet<int> Failed;
    for (const TApplyError &E : R.Errors)
        Failed.insert(E.Index);
    QList<TBookmark> Done;
    // An error's Index is a position in Delta, which Rows parallels: if index 1 of three fails,
    // rows 0 and 2 are merged and row 1 stays in the log.
    for (int I = 0; I < Rows.size(); ++I)
        if (!Failed.contains(I))
            Done.append(Rows[I]);
    MergeChanges(Done);
    DataEvent(deDataSetChange);
    return R.ErrorCount;
}
