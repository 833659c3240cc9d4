// TMethodAdmin.SetDefaultCardDesign (Table_id, Rep_ID, Default): makes one
// card design its table's default, or takes the flag from it. Making a
// default clears the flag of every other design of the table in the same
// transaction, so no reader ever sees two defaults or none half-way.
#include "Server/Access.h"
#include "Server/CallAccess.h"
#include "Server/MethodTable.h"
#include "Server/SqliteDb.h"

namespace {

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
        Db.Exec(QStringLiteral("UPDATE Table_Reports SET ISDefualtRep=CASE WHEN Rep_ID=?2 THEN 1 ELSE 0 END"
                               " WHERE Table_id=?1"),
                {TableId, RepId});
    else
        Db.Exec(QStringLiteral("UPDATE Table_Reports SET ISDefualtRep=0 WHERE Table_id=?1 AND Rep_ID=?2"), {TableId, RepId});
    Db.Commit();
    C.Result = true;
}

} // namespace

void RegisterCardDesignMethods(TMethodTable &T)
{
    AddMethod(T, "TMethodAdmin.SetDefaultCardDesign", "hhb", true, true, false, {}, &SetDefaultCardDesign);
}
