/*
 * Keeps whole tables in a hash and plays a delta onto them the way a database transaction would.
 * ApplyUpdates works on a copy of the table, finds rows through a hash built from key texts, and
 * puts the copy back only when the number of failed rows is within the limit. Table names are
 * upper-cased on the way in and on lookup, so callers may use either case. SetTable must have
 * stored a table before GetRecords or ApplyUpdates is called for it, as both raise EDatabaseError
 * for an unknown name.
 */
#include "Platform/Data/LocalProvider.h"

#include <QDateTime>
#include <QMultiHash>

void TLocalProvider::SetTable(const QString &ProviderName, const TDataPacket &Table)
{
    FTables.insert(ProviderName.toUpper(), Table);
}

TDataPacket TLocalProvider::Table(const QString &ProviderName) const
{
    // An unknown name gives a default-made packet here, while GetRecords raises; use HasTable to
    // tell a missing table from an empty one.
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

TApplyResult TLocalProvider::ApplyUpdates(const QString &ProviderName, const QList<TDeltaItem> &Delta, int MaxErrors)
{
    ++ApplyCalls;
    const auto It = FTables.find(ProviderName.toUpper());
    if (It == FTables.end())
        throw EDatabaseError(QStringLiteral("Provider '%1' not found").arg(ProviderName));
    // It is used again at the end to store the result, so RowCheck must not add or replace tables
    // during the call.
    TDataPacket Work = *It; // applied as one transaction
    QList<int> Keys;
    for (int I = 0; I < Work.Fields.size(); ++I)
        if (Work.Fields[I].InKey)
            Keys << I;
    const bool ByKey = !Keys.isEmpty();
    // Without key fields every column takes part, so a row is found only when all its old values
    // match.
    if (!ByKey)
        for (int I = 0; I < Work.Fields.size(); ++I)
            Keys << I;

    // Rows found by their key through a hash, as a database index would.
    const auto KeyText = [](const QVariant &V) {
        // Null needs a text of its own, or a null and an empty string would give the same key.
        if (!V.isValid() || V.isNull())
            return QStringLiteral("\x02");
        if (V.typeId() == QMetaType::Bool)
            return QString::number(int(V.toBool()));
        // Seventeen digits keep different doubles apart, and a whole number such as 3.0 gives "3",
        // the same text as the integer 3.
        if (V.typeId() == QMetaType::Double)
            return QString::number(V.toDouble(), 'g', 17);
        if (V.typeId() == QMetaType::QDateTime) // wall clock, whatever the time spec
            return V.toDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
        return V.toString();
    };
    const auto RowKey = [&](const QVariantList &Row) {
        QString K;
        // The separator after each part keeps ("a", "bc") and ("ab", "c") from giving one key. A
        // row shorter than the field list counts its missing cells as null.
        for (int C : Keys)
            K += KeyText(Row.value(C)) + QChar(0x1f);
        return K;
    };
    const auto MapKey = [&](const QVariantMap &M) {
        QString K;
        for (int C : Keys)
            K += KeyText(M.value(Work.Fields[C].Name)) + QChar(0x1f);
        return K;
    };
    // Maps key text to row position. It is a multi-hash because a table without key fields may
    // hold equal rows.
    QMultiHash<QString, int> Index;
    Index.reserve(qsizetype(Work.Rows.size()));
    for (size_t R = 0; R < Work.Rows.size(); ++R)
        Index.insert(RowKey(Work.Rows[R]), int(R));
    // Deleted rows are only marked, since erasing one would shift the positions held in Index.
    // Dead must grow together with Work.Rows.
    std::vector<bool> Dead(Work.Rows.size(), false);

    TApplyResult Result;
    for (int D = 0; D < Delta.size(); ++D) {
        const TDeltaItem &Item = Delta[D];
        QString Err = RowCheck ? RowCheck(ProviderName, Item) : QString();
        if (Err.isEmpty()) {
            if (Item.Kind == ukInsert) {
                QVariantList Row;
                // Builds the row in field order; a field missing from NewValues becomes null.
                for (const TFieldDef &F : Work.Fields)
                    Row << Item.NewValues.value(F.Name);
                const QString K = RowKey(Row);
                if (ByKey && Index.contains(K)) {
                    Err = QStringLiteral("Key violation.");
                } else {
                    Work.Rows.push_back(Row);
                    Dead.push_back(false);
                    Index.insert(K, int(Work.Rows.size()) - 1);
                }
            } else {
                const QString K = MapKey(Item.OldValues);
                const int R = Index.value(K, -1);
                if (R < 0) {
                    Err = QStringLiteral("Record not found or changed by another user");
                } else if (Item.Kind == ukDelete) {
                    Dead[size_t(R)] = true;
                    // Removes just this pair, so an equal row under the same key text can still be
                    // found, and a later item can insert the key again.
                    Index.remove(K, R);
                } else {
                    // The change is made on a copy, so a key violation leaves the row as it was
                    // even when the other items are stored.
                    QVariantList Row = Work.Rows[size_t(R)];
                    for (auto V = Item.NewValues.constBegin(); V != Item.NewValues.constEnd(); ++V) {
                        const int C = Work.IndexOf(V.key());
                        if (C >= 0)
                            Row[C] = V.value();
                    }
                    const QString NewKey = RowKey(Row);
                    // A modify that keeps its key would otherwise collide with its own entry in
                    // Index.
                    if (NewKey != K && ByKey && Index.contains(NewKey)) {
                        Err = QStringLiteral("Key violation.");
                    } else {
                        Work.Rows[size_t(R)] = Row;
                        Index.remove(K, R);
                        Index.insert(NewKey, R);
                    }
                }
            }
        }
        if (!Err.isEmpty()) {
            ++Result.ErrorCount;
            Result.Errors.append({D, Err});
        }
    }
    // With MaxErrors 0, one failure makes 1 <= 0 false and Work is dropped; with MaxErrors 1 the
    // remaining items are stored.
    if (MaxErrors < 0 || Result.ErrorCount <= MaxErrors) {
        std::vector<QVariantList> Live;
        Live.reserve(Work.Rows.size());
        for (size_t R = 0; R < Work.Rows.size(); ++R)
            if (!Dead[R])
                Live.push_back(std::move(Work.Rows[R]));
        Work.Rows.swap(Live);
        *It = std::move(Work);
    }
    return Result;
}
