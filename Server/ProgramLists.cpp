#include "Server/ProgramLists.h"
#include "Server/DataPacket.h"
#include "Server/SqliteDb.h"
#include <sqlite3.h>

namespace {

// hv_value_list_check(List_id): fails the statement when a column of a user
// table draws on the value list, or when a stored field list cannot be read
// (an unreadable list might be the one that uses it).
void ValueListCheck(sqlite3_context *Ctx, int, sqlite3_value **Args)
{
    auto *Db = static_cast<TSqliteDb *>(sqlite3_user_data(Ctx));
    const int Id = sqlite3_value_int(Args[0]);
    try {
        TSqlStatement S(Db->Handle(),
                        QStringLiteral("SELECT Table_Name, TableSchema FROM main.Table_List WHERE TableSchema IS NOT NULL"));
        while (S.Next()) {
            const QList<TUserFieldDef> Fields = ReadFieldList(S.Blob(1));
            for (const TUserFieldDef &F : Fields)
                if (F.IsList && F.ListId == Id)
                    throw TServerError(QStringLiteral("This list is used by the field %1 of the table %2").arg(F.Name, S.Text(0)));
        }
        sqlite3_result_int(Ctx, 0);
    } catch (const TServerError &E) {
        sqlite3_result_error(Ctx, E.Text().toUtf8().constData(), -1);
    } catch (...) {
        sqlite3_result_error(Ctx, "The use of the value list could not be checked", -1);
    }
}

// The employee column that holds the items of each coded list. Card types
// (8) are held in Card_type.
const char *const ItemColumns[][2] = {{"2", "Religion"},     {"3", "National_id"},   {"4", "Id_type"}, {"5", "Job_id"},
                                      {"6", "Firm_id"},      {"7", "Contract_type"}, {"8", "Card_type"}};

QString InUseCondition(const char *Old)
{
    QStringList Parts;
    for (const auto &C : ItemColumns)
        Parts << QStringLiteral("(%1.List_Id=%2 AND EXISTS(SELECT 1 FROM main.Employees WHERE %3=%1.Item_Id))")
                     .arg(QLatin1String(Old), QLatin1String(C[0]), QLatin1String(C[1]));
    return Parts.join(QStringLiteral(" OR "));
}

} // namespace

void InstallListFunctions(TSqliteDb &Db)
{
    sqlite3_create_function_v2(Db.Handle(), "hv_value_list_check", 1, SQLITE_UTF8, &Db, &ValueListCheck, nullptr, nullptr,
                               nullptr);
}

void EnsureListRules(TSqliteDb &Db)
{
    if (!Db.Columns(QStringLiteral("Employees")).contains(QStringLiteral("Card_type"), Qt::CaseInsensitive))
        Db.Exec(QStringLiteral("ALTER TABLE Employees ADD COLUMN Card_type SMALLINT"));
    const QString InUse = QStringLiteral("'you can not delete this record beacause it has been used by another data.'");
    Db.ExecScript(QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS Lists_keep_used BEFORE DELETE ON Lists BEGIN "
        " SELECT RAISE(ABORT, 'You do not have permission to do this task') WHERE OLD.List_Id=1;"
        " SELECT RAISE(ABORT, %1) WHERE %2; END;"
        // Renumbering an item in use would leave the employees pointing at nothing.
        "CREATE TRIGGER IF NOT EXISTS Lists_keep_used_numbers BEFORE UPDATE OF List_Id, Item_Id ON Lists"
        " WHEN OLD.List_Id<>NEW.List_Id OR OLD.Item_Id<>NEW.Item_Id BEGIN SELECT RAISE(ABORT, %1) WHERE %2; END;"
        "CREATE TRIGGER IF NOT EXISTS ValueLists_keep_used BEFORE DELETE ON ValueLists BEGIN"
        " SELECT hv_value_list_check(OLD.List_id); END;"
        // The tables read a value list as one text, items split by "|" and an
        // item's number from its text by ".".
        "CREATE TRIGGER IF NOT EXISTS ValueListsD_plain_insert BEFORE INSERT ON ValueListsD"
        " WHEN instr(NEW.Row_data, '.')>0 OR instr(NEW.Row_data, '|')>0 BEGIN %3 END;"
        "CREATE TRIGGER IF NOT EXISTS ValueListsD_plain_update BEFORE UPDATE OF Row_data ON ValueListsD"
        " WHEN instr(NEW.Row_data, '.')>0 OR instr(NEW.Row_data, '|')>0 BEGIN %3 END;")
                      .arg(InUse, InUseCondition("OLD"),
                           QStringLiteral("SELECT RAISE(ABORT, 'A value may not contain \".\" or \"|\"');")));
}
