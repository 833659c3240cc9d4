#include "Server/Access.h"
#include "Server/Schema.h"
#include "Server/SqliteDb.h"
#include "Server/TableImport.h"
#include <QRegularExpression>
#include <sqlite3.h>

const QString NoRightText = QStringLiteral("You have no premission to do this task");

void RequireFeature(const TAccess &A, int Bit)
{
    if (!A.Feature(Bit))
        throw TServerError(NoRightText);
}

void RequireOp(const TAccess &A, int Bit)
{
    if (!A.Op(Bit))
        throw TServerError(NoRightText);
}

namespace {

bool Same(const char *A, const char *B) { return A && B && sqlite3_stricmp(A, B) == 0; }

// SQLite names a WITH table in the authorizer's view argument as it names a
// view, so "WITH secLog AS (SELECT * FROM main.secLog)" would pass for the
// scoped view: a statement with a WITH clause never reads the log through
// it. A statement re-prepared outside TSqlStatement (no text) counts as one.
bool DefinesCommonTable(const char *Sql)
{
    if (!Sql)
        return true;
    static const QRegularExpression With(QStringLiteral("\\bwith\\b"), QRegularExpression::CaseInsensitiveOption);
    return With.match(QString::fromUtf8(Sql)).hasMatch();
}

int Authorize(void *Data, int Action, const char *A3, const char *A4, const char *Db, const char *View)
{
    const TAccess *A = static_cast<TSqliteDb *>(Data)->Access;
    if (!A || A->ClientDepth == 0)
        return SQLITE_OK; // the server's own statement
    switch (Action) {
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_READ:
        if (Same(A3, "secUsers") && Same(A4, "User_pass"))
            return A->OriginsOnly ? SQLITE_OK : SQLITE_IGNORE;
        if (Same(A3, "Doc_Archive"))
            return SQLITE_DENY; // its names are the keys to the stored documents
        if (IsStagingTable(A3))
            return SQLITE_DENY; // another session's unfinished import
        // Without "View user log" the log is seen only through the view that
        // keeps the caller's own rows and the rows of table operations.
        if (Same(A3, "secLog") && !Same(Db, "temp") && !A->Feature(Rights::ViewLog) &&
            (!Same(View, "secLog") || DefinesCommonTable(SqlBeingPrepared())))
            return SQLITE_DENY;
        return SQLITE_OK;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE: {
        const int Op = Action == SQLITE_INSERT ? woInsert : Action == SQLITE_UPDATE ? woUpdate : woDelete;
        if (IsStagingTable(A3))
            return SQLITE_DENY; // an unfinished import takes rows from its own calls only
        if (!A->Target.isEmpty() && (A->Ops & Op) && Same(Db, "main") && Same(A3, A->Target.toUtf8().constData()))
            return SQLITE_OK;
        return SQLITE_DENY;
    }
    default:
        // ATTACH, DETACH, PRAGMA, transactions, savepoints, every CREATE,
        // DROP and ALTER, REINDEX, ANALYZE, virtual tables.
        return SQLITE_DENY;
    }
}

// A client statement past its time limit is interrupted.
int TimeLimit(void *Data)
{
    const TAccess *A = static_cast<TSqliteDb *>(Data)->Access;
    return A && A->ClientDepth > 0 && std::chrono::steady_clock::now() > A->Deadline ? 1 : 0;
}

// hv_log_visible(User_id, Table_ID): whether the calling session may see a log row.
void LogVisible(sqlite3_context *Ctx, int, sqlite3_value **Args)
{
    const TAccess *A = static_cast<TSqliteDb *>(sqlite3_user_data(Ctx))->Access;
    const bool Visible = !A || A->Feature(Rights::ViewLog) || sqlite3_value_int64(Args[0]) == A->UserId ||
                         sqlite3_value_int64(Args[1]) != 0;
    sqlite3_result_int(Ctx, Visible ? 1 : 0);
}

} // namespace

void InstallGuards(TSqliteDb &Db)
{
    sqlite3 *H = Db.Handle();
    sqlite3_create_function_v2(H, "hv_log_visible", 2, SQLITE_UTF8, &Db, &LogVisible, nullptr, nullptr, nullptr);
    // The view lives in the connection's temporary schema and shadows the
    // table for every unqualified name; the server's own statements name
    // main.secLog. Only the read connections have it: on the writer a view
    // would stand in the way of the schema methods (SQLite re-reads every
    // index and view when a table is renamed), and there a client statement
    // that reads the log without the right is refused instead.
    if (sqlite3_db_readonly(H, "main") == 1)
        Db.ExecScript(QStringLiteral("PRAGMA query_only=0; CREATE TEMP VIEW IF NOT EXISTS secLog AS SELECT * FROM main.secLog"
                                     " WHERE hv_log_visible(User_id, Table_ID); PRAGMA query_only=1;"));
    sqlite3_set_authorizer(H, &Authorize, &Db);
    sqlite3_progress_handler(H, 1000, &TimeLimit, &Db);
}

TClientScope::TClientScope(TAccess &A, const QString &Target, int Ops, bool OriginsOnly)
    : FA(A), FTarget(A.Target), FOps(A.Ops), FOrigins(A.OriginsOnly), FDeadline(A.Deadline)
{
    if (A.ClientDepth++ == 0)
        A.Deadline = std::chrono::steady_clock::now() + A.Limit;
    A.Target = Target;
    A.Ops = Ops;
    A.OriginsOnly = OriginsOnly;
}

TClientScope::~TClientScope()
{
    --FA.ClientDepth;
    FA.Target = FTarget;
    FA.Ops = FOps;
    FA.OriginsOnly = FOrigins;
    FA.Deadline = FDeadline;
}

bool IsReservedTableName(const QString &Name)
{
    const QString N = Name.trimmed();
    if (IsSystemTable(N) || N.startsWith(QLatin1String("__")) || N.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) ||
        N.startsWith(QLatin1String("pragma_"), Qt::CaseInsensitive))
        return true;
    for (const char *S : {"main", "temp", "temporary", "sqlite_master", "sqlite_schema"})
        if (N.compare(QLatin1String(S), Qt::CaseInsensitive) == 0)
            return true;
    const QByteArray U = N.toUtf8();
    return sqlite3_keyword_check(U.constData(), int(U.size())) != 0;
}
