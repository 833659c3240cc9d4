// TMethodAdmin.SaveCardDetails: stores the properties of one card design (a
// row of Table_Reports) and, for the table's default design, clears the
// default flag of the table's other designs, in one write transaction. The
// caller's create/edit-report right is read from its stored account, the
// values are checked here, and a new row's Rep_ID is the server's to give, so
// two workstations adding designs at once cannot take the same number.
#include "Server/Access.h"
#include "Server/CallAccess.h"
#include "Server/MethodTable.h"
#include "Server/SecurityTables.h"
#include "Server/SqliteDb.h"

namespace {

// Side sizes are screen pixels; the dialog takes at most four digits.
constexpr int MaxSidePixels = 9999;
constexpr int MaxNameLength = 300;
constexpr int MaxSeparatorLength = 5;

// Takes the default flag from every other design of the table; the caller's
// transaction keeps it together with the row's own change.
void ClearOtherDefaults(TSqliteDb &Db, int TableId, int RepId)
{
    Db.Exec(QStringLiteral("UPDATE Table_Reports SET ISDefualtRep=0 WHERE Table_id=?1 AND Rep_ID<>?2"), {TableId, RepId});
}

int CheckedInt(const QJsonObject &P, const char *Key, int Low, int High)
{
    const QJsonValue V = P.value(QLatin1String(Key));
    const double D = V.toDouble(-1e12);
    if (!V.isDouble() || D != double(qint64(D)) || D < Low || D > High)
        throw TServerError(QStringLiteral("%1 must be a whole number from %2 to %3").arg(QLatin1String(Key)).arg(Low).arg(High));
    return int(D);
}

// SaveCardDetails(Table_id, Rep_ID, Properties) -> the row's Rep_ID; 0 with
// ErrorMessage when nothing was stored. Rep_ID 0 creates the design.
void SaveCardDetails(THalveroServer &, TCall &C)
{
    RequireOp(C.A(), Rights::EditReport);
    const int TableId = C.Int(0);
    int RepId = C.Int(1);
    const QJsonObject P = C.Obj(2);
    if (RepId < 0)
        throw TServerError(QStringLiteral("Invalid design number %1").arg(RepId));

    const QString Name = P.value(QLatin1String("Report_Name")).toString();
    if (Name.trimmed().isEmpty())
        throw TServerError(QStringLiteral("Invalid card design name"));
    if (Name.size() > MaxNameLength)
        throw TServerError(QStringLiteral("The design name is longer than %1 characters").arg(MaxNameLength));
    const QJsonValue Sep = P.value(QLatin1String("QR_Separator"));
    if (!Sep.isString() || Sep.toString().size() > MaxSeparatorLength)
        throw TServerError(QStringLiteral("The QR separator must be a text of at most %1 characters").arg(MaxSeparatorLength));
    const QJsonValue Def = P.value(QLatin1String("ISDefualtRep"));
    if (!Def.isBool())
        throw TServerError(QStringLiteral("ISDefualtRep must be true or false"));
    const bool IsDefault = Def.toBool();
    const QVariantList Values{Name,
                              IsDefault ? 1 : 0,
                              CheckedInt(P, "Paper_type", 0, 1),
                              CheckedInt(P, "frpwidth", 1, MaxSidePixels),
                              CheckedInt(P, "frpHieght", 1, MaxSidePixels),
                              CheckedInt(P, "Paper_type2", 0, 1),
                              CheckedInt(P, "bpwidth", 1, MaxSidePixels),
                              CheckedInt(P, "bpHieght", 1, MaxSidePixels),
                              CheckedInt(P, "Duplex_type", 0, 3),
                              Sep.toString()};

    TSqliteDb &Db = C.Wr();
    if (Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM Table_List WHERE Table_id=?1"), {TableId}).toInt() == 0)
        throw TServerError(QStringLiteral("Table %1 does not exist").arg(TableId));
    Db.Begin();
    if (RepId == 0) {
        RepId = Db.Scalar(QStringLiteral("SELECT IFNULL(MAX(Rep_ID),0)+1 FROM Table_Reports WHERE Table_id=?1"), {TableId})
                    .toInt();
        if (RepId > 32767)
            throw TServerError(QStringLiteral("The table has no free design number left"));
        Db.Exec(QStringLiteral("INSERT INTO Table_Reports (Table_id, Rep_ID) VALUES (?1, ?2)"), {TableId, RepId});
    }
    // The other designs lose their flag first; a failure of the row's own
    // change below rolls that back with it.
    if (IsDefault)
        ClearOtherDefaults(Db, TableId, RepId);
    const int Changed = Db.Exec(
        QStringLiteral("UPDATE Table_Reports SET Report_Name=?3, ISDefualtRep=?4, Paper_type=?5, frpwidth=?6, frpHieght=?7,"
                       " Paper_type2=?8, bpwidth=?9, bpHieght=?10, Duplex_type=?11, QR_Separator=?12"
                       " WHERE Table_id=?1 AND Rep_ID=?2"),
        QVariantList{TableId, RepId} + Values);
    if (Changed != 1)
        throw TServerError(QStringLiteral("Card design %1 of table %2 does not exist").arg(RepId).arg(TableId));
    Db.Commit();
    C.Result = RepId;
}

// TMethodAdmin.SetDefaultCardDesign (Table_id, Rep_ID, Default): makes one
// card design its table's default, or takes the flag from it, in one
// transaction, so no reader ever sees two defaults half-way.
void SetDefaultCardDesign(THalveroServer &, TCall &C)
{
    const int TableId = C.Int(0), RepId = C.Int(1);
    const bool Default = C.Bool(2);
    RequireOp(C.A(), Rights::EditReport);
    TSqliteDb &Db = C.Wr();
    Db.Begin();
    if (Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM Table_Reports WHERE Table_id=?1 AND Rep_ID=?2"), {TableId, RepId})
            .toInt() == 0)
        throw TServerError(QStringLiteral("Card design %1 of table %2 not found").arg(RepId).arg(TableId));
    if (Default)
        ClearOtherDefaults(Db, TableId, RepId);
    Db.Exec(QStringLiteral("UPDATE Table_Reports SET ISDefualtRep=?3 WHERE Table_id=?1 AND Rep_ID=?2"),
            {TableId, RepId, Default ? 1 : 0});
    Db.Commit();
    C.Result = true;
}

} // namespace

void RegisterCardDesignMethods(TMethodTable &T)
{
    AddMethod(T, "TMethodAdmin.SaveCardDetails", "hho", true, true, QJsonValue(0), {}, &SaveCardDetails);
    AddMethod(T, "TMethodAdmin.SetDefaultCardDesign", "hhb", true, true, false, {}, &SetDefaultCardDesign);
}
