#pragma once
// The source a client data set fetches its rows from and sends its changes
// to. The remote layer implements it over the server's named providers; tests
// and local tools use TLocalProvider.
#include "Platform/Data/DataPacket.h"

#include <QVariantMap>

struct TDeltaItem {
    TUpdateKind Kind = ukModify;
    QVariantMap OldValues; // modify, delete: every data field as fetched
    QVariantMap NewValues; // insert: every data field; modify: the changed ones
};

struct TApplyError {
    int Index = -1; // position in the delta
    QString Message;
};

struct TApplyResult {
    int ErrorCount = 0;
    QList<TApplyError> Errors;
};

class TDataProvider {
public:
    virtual ~TDataProvider() = default;
    // Rows of a named provider. Raises EDatabaseError (or the transport's
    // error) when the provider cannot deliver them.
    virtual TDataPacket GetRecords(const QString &ProviderName, const QVariantMap &Params) = 0;
    // Applies Delta in its order. When more than MaxErrors rows fail (-1: no
    // limit) nothing is applied and every failure is reported; otherwise the
    // rows that did not fail are applied. May raise for a failure of the
    // whole call (transport, rights); then nothing was applied.
    virtual TApplyResult ApplyUpdates(const QString &ProviderName, const QList<TDeltaItem> &Delta,
                                      int MaxErrors) = 0;
};
