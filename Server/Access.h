#pragma once
// What one call may do, and the SQLite authorizer that holds every statement
// the call causes to it. The rights are read from the caller's stored account
// when the call starts; statements that carry client text (or that the
// server builds from a client's change list) run in "client" mode, where the
// authorizer sees the real database, table and column names:
// - secUsers.User_pass reads as NULL, whatever expression names it;
// - secLog is read only through the scoped view of the read connections
//   unless the caller may view the log;
// - Settings.Setting_value of the reprint password (138) reads as NULL, and
//   a clock's Settings text comes without its device password unless the
//   caller may set up or poll clocks: both through views of the read
//   connections; outside them the column reads as NULL;
// - a user table's rows are read all only by who may read every record
//   (MayReadAllRows); others read the rows they entered (User_ID), through
//   the read connections' views, and a user table's rows not at all on the
//   writer, nor a table a connection has no view of yet;
// - the value lists only by who may read them (MayReadValueLists);
// - a write reaches only the call's target table, with the matching operation;
// - no ATTACH, PRAGMA, transaction control or schema change.
// The server's own statements (schema methods, log rows, lookups by key) run
// outside client mode.
#include <QString>
#include <chrono>

class TSqliteDb;

// Bits of secUsers.Features and secUsers.Op_Table.
namespace Rights {
constexpr int AddGroup = 0, DeleteGroup = 1, AddUser = 2, DeleteUser = 3, EditPermissions = 4, ViewLog = 5;
constexpr int EditTable = 0, EditReport = 2, AddData = 3, DeleteData = 4, EditData = 5, PrintReport = 6, ClearLog = 7;
constexpr int AllFeatures = 63, AllOpTable = 255;
}

enum TWriteOps { woInsert = 1, woUpdate = 2, woDelete = 4 };

extern const QString NoRightText; // "You have no premission to do this task"

struct TAccess {
    int UserId = 0;
    int Features = 0;
    int OpTable = 0;
    bool Feature(int Bit) const { return (Features >> Bit) & 1; }
    bool Op(int Bit) const { return (OpTable >> Bit) & 1; }
    // True when Features/OpTable hold no bit the caller lacks.
    bool Holds(int F, int O) const { return (F & ~Features) == 0 && (O & ~OpTable) == 0; }

    // Client mode (see above); nested scopes count.
    int ClientDepth = 0;
    bool OriginsOnly = false; // prepared only to learn the columns' origins, never run
    QString Target;           // the one table a client statement may write
    int Ops = 0;              // TWriteOps allowed on Target
    std::chrono::milliseconds Limit{30000};
    std::chrono::steady_clock::time_point Deadline{};
};

// Who reads every row of a user table: who works on the records (adds,
// edits or deletes them: the data-entry form searches them all, the
// attendance search matches badges among them) or views other users' work
// ("View user log", as the card report lists another user's cards). Everyone
// else (printing cards, no table right) reads the records it entered itself,
// as "Card Print" lists them.
bool MayReadAllRows(const TAccess &A);

// Who reads the users' value lists (ValueLists, ValueListsD), the values of
// the tables' List columns: who reads the records (MayReadAllRows), prints
// their cards, or designs the tables or their cards.
bool MayReadValueLists(const TAccess &A);

// Brings the connection's row views (and, on the writer, its list of user
// tables) up to the schema generation Generation.
void SyncRowViews(TSqliteDb &Db, quint64 Generation);

// Who reads a clock's device password: who sets clocks up ("Create Edit
// Table") or polls them ("Add date": a polling pass brings the clocks'
// transactions into the program).
bool MayReadClockPasswords(const TAccess &A);
// A clock's settings text without its "Password=" line.
QString WithoutClockPassword(const QString &Settings);

// Columns the read connections' views compute to hold a secret back: they
// have no origin column of their own. For a result column named Name of a
// statement that reads Table: the table's column it stands for (empty when
// none) and its declared type.
QString ShadowedColumn(const QString &Table, const QString &Name, QString *Decl = nullptr);

// Throws TServerError(NoRightText) when the bit is missing.
void RequireFeature(const TAccess &A, int Bit);
void RequireOp(const TAccess &A, int Bit);

// Installs the authorizer, the time limit, the log-visibility function and
// the scoped log view on a new connection. The connection consults the
// TAccess its Access member points to (none: the server's own work).
void InstallGuards(TSqliteDb &Db);

// Statements prepared and stepped while one lives run in client mode, under
// the statement time limit.
class TClientScope {
public:
    explicit TClientScope(TAccess &A, const QString &Target = QString(), int Ops = 0, bool OriginsOnly = false);
    ~TClientScope();
    TClientScope(const TClientScope &) = delete;
    TClientScope &operator=(const TClientScope &) = delete;

private:
    TAccess &FA;
    QString FTarget;
    int FOps;
    bool FOrigins;
    std::chrono::steady_clock::time_point FDeadline;
};

// The server's own statements in the middle of a client's (learning a
// table's keys while a client's rows are read): client mode pauses.
class TServerScope {
public:
    explicit TServerScope(TAccess &A) : FA(A), FDepth(A.ClientDepth) { A.ClientDepth = 0; }
    ~TServerScope() { FA.ClientDepth = FDepth; }
    TServerScope(const TServerScope &) = delete;
    TServerScope &operator=(const TServerScope &) = delete;

private:
    TAccess &FA;
    int FDepth;
};

// Names a user table may not take: system tables, SQLite's own schema names
// and objects, and SQL keywords.
bool IsReservedTableName(const QString &Name);
