#pragma once
// An in-memory provider: named tables of rows, with key fields, that apply
// deltas the way a database would (rows found by key or by all old values,
// unique keys kept, all or nothing when too many rows fail).
#include "Platform/Data/Provider.h"

#include <QHash>

class TLocalProvider : public TDataProvider {
public:
    // A table; its TFieldDef::InKey fields find rows (all fields when none).
    void SetTable(const QString &ProviderName, const TDataPacket &Table);
    TDataPacket Table(const QString &ProviderName) const;
    bool HasTable(const QString &ProviderName) const;
    // Lets a test refuse rows: return an error text to fail the row.
    std::function<QString(const QString &Provider, const TDeltaItem &Item)> RowCheck;

    TDataPacket GetRecords(const QString &ProviderName, const QVariantMap &Params) override;
    TApplyResult ApplyUpdates(const QString &ProviderName, const QList<TDeltaItem> &Delta,
                              int MaxErrors) override;
    int GetRecordsCalls = 0;
    int ApplyCalls = 0;

private:
    QHash<QString, TDataPacket> FTables; // by upper-case name
};
