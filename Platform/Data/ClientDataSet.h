#pragma once
// A data set filled from a named provider that sends its change log back
// through the same provider.
#include "Platform/Data/DataSet.h"
#include "Platform/Data/Provider.h"

#include <QPointer>

class TClientDataSet : public TDataSet {
    Q_OBJECT
public:
    explicit TClientDataSet(QObject *Owner = nullptr);

    // The provider connection (the platform's remote server) and the name of
    // the provider on it.
    TDataProvider *RemoteServer() const { return FRemoteServer; }
    void SetRemoteServer(TDataProvider *P) { FRemoteServer = P; }
    QString ProviderName() const { return FProviderName; }
    void SetProviderName(const QString &Name) { FProviderName = Name; }
    QVariantMap &Params() { return FParams; }

    // Sends the change log; rows the provider took leave the log. Returns the
    // number of rows that failed. When more than MaxErrors rows fail (-1: no
    // limit), nothing is applied, the log stays as it was and EDatabaseError
    // is raised with the first row's message.
    int ApplyUpdates(int MaxErrors);
    // Errors of the last ApplyUpdates, by delta row.
    const QList<TApplyError> &LastApplyErrors() const { return FLastErrors; }

protected:
    TDataPacket FetchPacket() override;
    void InternalRefresh() override;

private:
    TDataProvider *FRemoteServer = nullptr;
    QString FProviderName;
    QVariantMap FParams;
    QList<TApplyError> FLastErrors;
};
