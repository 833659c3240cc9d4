#include "Server/Access.h"
#include "Server/CardPrinting.h"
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

bool MayReadAllRows(const TAccess &A)
{
    return A.Op(Rights::AddData) || A.Op(Rights::EditData) || A.Op(Rights::DeleteData) || A.Feature(Rights::ViewLog);
}

bool MayReadValueLists(const TAccess &A)
{
    return MayReadAllRows(A) || A.Op(Rights::PrintReport) || A.Op(Rights::EditTable) || A.Op(Rights::EditReport);
}

void SyncRowViews(TSqliteDb &Db, quint64 Generation)
{
    if (Db.ScopedGeneration == Generation)
        return;
    QSet<QByteArray> Tables;
    QStringList Names;
    {
        TSqlStatement S(Db.Handle(), QStringLiteral("SELECT name FROM main.sqlite_master WHERE type='table'"));
        while (S.Next()) {
            const QString N = S.Text(0);
            if (IsSystemTable(N) || IsStagingTable(N.toUtf8().constData()))
                continue;
            Names << N;
            Tables.insert(N.toLower().toUtf8());
        }
    }
    if (sqlite3_db_readonly(Db.Handle(), "main") == 1) {
        // Each view keeps the table's name, so a client statement reads
        // through it without knowing; a table without User_ID shows its rows
        // to who may read them all only.
        QString Script = QStringLiteral("PRAGMA query_only=0;");
        for (const QByteArray &Old : std::as_const(Db.RowScoped))
            Script += QStringLiteral(" DROP VIEW IF EXISTS temp.%1;").arg(QuoteIdent(QString::fromUtf8(Old)));
        for (const QString &N : std::as_const(Names)) {
            const bool HasUser = Db.Columns(N).contains(QStringLiteral("User_ID"), Qt::CaseInsensitive);
            Script += QStringLiteral(" DROP VIEW IF EXISTS temp.%1; CREATE TEMP VIEW %1 AS SELECT * FROM main.%1 WHERE hv_row_visible(%2);")
                          .arg(QuoteIdent(N), HasUser ? QStringLiteral("User_ID") : QStringLiteral("NULL"));
        }
        Script += QStringLiteral(" PRAGMA query_only=1;");
        Db.ExecScript(Script);
    }
    Db.RowScoped = Tables;
    Db.ScopedGeneration = Generation;
}

bool MayReadClockPasswords(const TAccess &A) { return A.Op(Rights::EditTable) || A.Op(Rights::AddData); }

QString WithoutClockPassword(const QString &Settings)
{
    // Lines end as the clock's settings reader ends them: CR LF, LF or a
    // lone CR; each line kept keeps its own ending.
    QString Kept;
    for (qsizetype At = 0; At < Settings.size();) {
        qsizetype End = At;
        while (End < Settings.size() && Settings[End] != u'\r' && Settings[End] != u'\n')
            ++End;
        qsizetype Next = End;
        if (Next < Settings.size())
            Next += Settings[Next] == u'\r' && Next + 1 < Settings.size() && Settings[Next + 1] == u'\n' ? 2 : 1;
        const QStringView Line = QStringView(Settings).mid(At, End - At);
        const qsizetype Eq = Line.indexOf(u'=');
        if (Eq < 0 || Line.left(Eq).trimmed().compare(QLatin1String("Password"), Qt::CaseInsensitive) != 0)
            Kept += QStringView(Settings).mid(At, Next - At);
        At = Next;
    }
    return Kept;
}

QString ShadowedColumn(const QString &Table, const QString &Name, QString *Decl)
{
    struct TShadow { const char *Table, *Column, *Decl; };
    static const TShadow Shadows[] = {{"Settings", "Setting_value", "VARCHAR(255)"}, {"Clocks", "Settings", "MEMO"}};
    for (const TShadow &S : Shadows)
        if (Table.compare(QLatin1String(S.Table), Qt::CaseInsensitive) == 0 &&
            Name.compare(QLatin1String(S.Column), Qt::CaseInsensitive) == 0) {
            if (Decl)
                *Decl = QLatin1String(S.Decl);
            return QLatin1String(S.Column);
        }
    return QString();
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
        if ((Same(A3, "ValueLists") || Same(A3, "ValueListsD")) && !MayReadValueLists(*A))
            return SQLITE_DENY;
        // Without "View user log" the log is seen only through the view that
        // keeps the caller's own rows and the rows of table operations.
        if (Same(A3, "secLog") && !Same(Db, "temp") && !A->Feature(Rights::ViewLog) &&
            (!Same(View, "secLog") || DefinesCommonTable(SqlBeingPrepared())))
            return SQLITE_DENY;
        // The reprint password's hash and the clocks' device passwords are
        // read through the views that hold them back; elsewhere (a
        // qualified name, a WITH table, a statement on the writer) the
        // column reads as NULL. A change of Settings rows on the writer
        // (its own rules) compares the stored value.
        if (Same(A3, "Settings") && Same(A4, "Setting_value") && !Same(Db, "temp") &&
            (!Same(View, "Settings") || DefinesCommonTable(SqlBeingPrepared())) &&
            A->Target.compare(QLatin1String("Settings"), Qt::CaseInsensitive) != 0)
            return A->OriginsOnly ? SQLITE_OK : SQLITE_IGNORE;
        // A user table's rows go through the view that keeps the caller's own;
        // a table the connection has no view of yet (made since it last
        // brought its views up to date) is not read at all.
        if (Same(Db, "main") && !MayReadAllRows(*A) && !IsSystemTable(QString::fromUtf8(A3)) &&
            (!Same(View, A3) || DefinesCommonTable(SqlBeingPrepared())))
            return SQLITE_DENY;
        if (Same(A3, "Clocks") && Same(A4, "Settings") && !Same(Db, "temp") && !MayReadClockPasswords(*A) &&
            (!Same(View, "Clocks") || DefinesCommonTable(SqlBeingPrepared())))
            return A->OriginsOnly ? SQLITE_OK : SQLITE_IGNORE;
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

// hv_row_visible(User_ID): whether the calling session reads a user table's row.
void RowVisible(sqlite3_context *Ctx, int, sqlite3_value **Args)
{
    const TAccess *A = static_cast<TSqliteDb *>(sqlite3_user_data(Ctx))->Access;
    const bool Visible = !A || A->ClientDepth == 0 || MayReadAllRows(*A) ||
                         (sqlite3_value_type(Args[0]) != SQLITE_NULL && sqlite3_value_int64(Args[0]) == A->UserId);
    sqlite3_result_int(Ctx, Visible ? 1 : 0);
}

// hv_clock_settings(Settings): the text as the calling session may see it.
void ClockSettings(sqlite3_context *Ctx, int, sqlite3_value **Args)
{
    const TAccess *A = static_cast<TSqliteDb *>(sqlite3_user_data(Ctx))->Access;
    if (sqlite3_value_type(Args[0]) == SQLITE_NULL) {
        sqlite3_result_null(Ctx);
        return;
    }
    if (!A || A->ClientDepth == 0 || MayReadClockPasswords(*A)) {
        sqlite3_result_value(Ctx, Args[0]);
        return;
    }
    const QByteArray Out = WithoutClockPassword(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(Args[0])),
                                                                  sqlite3_value_bytes(Args[0])))
                               .toUtf8();
    sqlite3_result_text(Ctx, Out.constData(), int(Out.size()), SQLITE_TRANSIENT);
}

} // namespace

void InstallGuards(TSqliteDb &Db)
{
    sqlite3 *H = Db.Handle();
    sqlite3_create_function_v2(H, "hv_log_visible", 2, SQLITE_UTF8, &Db, &LogVisible, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(H, "hv_row_visible", 1, SQLITE_UTF8, &Db, &RowVisible, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(H, "hv_clock_settings", 1, SQLITE_UTF8, &Db, &ClockSettings, nullptr, nullptr, nullptr);
    // The view lives in the connection's temporary schema and shadows the
    // table for every unqualified name; the server's own statements name
    // main.secLog. Only the read connections have it: on the writer a view
    // would stand in the way of the schema methods (SQLite re-reads every
    // index and view when a table is renamed), and there a client statement
    // that reads the log without the right is refused instead. The views of
    // Settings and Clocks keep the reprint password's hash and the clocks'
    // device passwords back in the same way.
    if (sqlite3_db_readonly(H, "main") == 1)
        Db.ExecScript(QStringLiteral(
            "PRAGMA query_only=0; CREATE TEMP VIEW IF NOT EXISTS secLog AS SELECT * FROM main.secLog"
            " WHERE hv_log_visible(User_id, Table_ID);"
            " CREATE TEMP VIEW IF NOT EXISTS Settings AS SELECT Setting_id, User_ID, Dept_ID, Setting_name,"
            " CASE WHEN Setting_id = %1 THEN NULL ELSE Setting_value END AS Setting_value FROM main.Settings;"
            " CREATE TEMP VIEW IF NOT EXISTS Clocks AS SELECT Clock_ID, Clock_Type, Connection_Type, Config_ID,"
            " hv_clock_settings(Settings) AS Settings, Autopoll, Terminal_ID, Clock_Name FROM main.Clocks;"
            " PRAGMA query_only=1;").arg(PrintPasswordSettingId));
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
