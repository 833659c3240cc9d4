#include "Platform/Data/LocalProvider.h"

#include <QDateTime>

void TLocalProvider::SetTable(const QString &ProviderName, const TDataPacket &Table)
{
    FTables.insert(ProviderName.toUpper(), Table);
}

TDataPacket TLocalProvider::Table(const QString &ProviderName) const
{
    return FTables.value(ProviderName.toUpper());
}

bool TLocalProvider::HasTable(const QString &ProviderName) const
{
    return FTables.contains(ProviderName.toUpper());
}

TDataPacket TLocalProvider::GetRecords(const QString &ProviderName, const QVariantMap &)
{
    ++GetRecordsCalls;
    const auto It = FTables.constFind(ProviderName.toUpper());
    if (It == FTables.constEnd())
        throw EDatabaseError(QStringLiteral("Provider '%1' not found").arg(ProviderName));
    return *It;
}

namespace {
bool SameValue(const QVariant &A, const QVariant &B)
{
    const bool NA = !A.isValid() || A.isNull(), NB = !B.isValid() || B.isNull();
    if (NA || NB)
        return NA == NB;
    if (A.typeId() == QMetaType::Double || B.typeId() == QMetaType::Double)
        return A.toDouble() == B.toDouble();
    if (A.typeId() == QMetaType::Bool || B.typeId() == QMetaType::Bool)
        return A.toBool() == B.toBool();
    if (A.typeId() == QMetaType::QString || B.typeId() == QMetaType::QString)
        return A.toString() == B.toString();
    return A == B;
}
} // namespace

TApplyResult TLocalProvider::ApplyUpdates(const QString &ProviderName, const QList<TDeltaItem> &Delta, int MaxErrors)
{
    ++ApplyCalls;
    const auto It = FTables.find(ProviderName.toUpper());
    if (It == FTables.end())
        throw EDatabaseError(QStringLiteral("Provider '%1' not found").arg(ProviderName));
    TDataPacket Work = *It; // applied as one transaction
    QList<int> Keys;
    for (int I = 0; I < Work.Fields.size(); ++I)
        if (Work.Fields[I].InKey)
            Keys << I;
    const bool ByKey = !Keys.isEmpty();
    if (!ByKey)
        for (int I = 0; I < Work.Fields.size(); ++I)
            Keys << I;

    auto Find = [&](const QVariantMap &Old) -> int {
        for (size_t R = 0; R < Work.Rows.size(); ++R) {
            bool Match = true;
            for (int K : Keys)
                if (!SameValue(Work.Rows[R].value(K), Old.value(Work.Fields[K].Name))) {
                    Match = false;
                    break;
                }
            if (Match)
                return int(R);
        }
        return -1;
    };
    auto KeyTaken = [&](const QVariantList &Row, int Self) {
        if (!ByKey)
            return false;
        for (size_t R = 0; R < Work.Rows.size(); ++R) {
            if (int(R) == Self)
                continue;
            bool Same = true;
            for (int K : Keys)
                if (!SameValue(Work.Rows[R].value(K), Row.value(K)))
                    Same = false;
            if (Same)
                return true;
        }
        return false;
    };

    TApplyResult Result;
    for (int D = 0; D < Delta.size(); ++D) {
        const TDeltaItem &Item = Delta[D];
        QString Err = RowCheck ? RowCheck(ProviderName, Item) : QString();
        if (Err.isEmpty()) {
            if (Item.Kind == ukInsert) {
                QVariantList Row;
                for (const TFieldDef &F : Work.Fields)
                    Row << Item.NewValues.value(F.Name);
                if (KeyTaken(Row, -1))
                    Err = QStringLiteral("Key violation.");
                else
                    Work.Rows.push_back(Row);
            } else {
                const int R = Find(Item.OldValues);
                if (R < 0) {
                    Err = QStringLiteral("Record not found or changed by another user");
                } else if (Item.Kind == ukDelete) {
                    Work.Rows.erase(Work.Rows.begin() + R);
                } else {
                    QVariantList Row = Work.Rows[size_t(R)];
                    for (auto V = Item.NewValues.constBegin(); V != Item.NewValues.constEnd(); ++V) {
                        const int C = Work.IndexOf(V.key());
                        if (C >= 0)
                            Row[C] = V.value();
                    }
                    if (KeyTaken(Row, R))
                        Err = QStringLiteral("Key violation.");
                    else
                        Work.Rows[size_t(R)] = Row;
                }
            }
        }
        if (!Err.isEmpty()) {
            ++Result.ErrorCount;
            Result.Errors.append({D, Err});
        }
    }
    if (MaxErrors < 0 || Result.ErrorCount <= MaxErrors)
        *It = Work;
    return Result;
}
