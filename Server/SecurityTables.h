#pragma once
// Rules of the tables the generic provider path cannot know: which rights a
// write needs, which changes of users, groups and settings rows a caller may
// make (decided from the stored row), and the security log.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

class TCall;
class TSqliteDb;
struct TAccess;

// secLog.Op_security of a refused login (the client's codes end at 32).
constexpr int LoginFailedCode = 128;

void WriteLog(TSqliteDb &Db, int UserId, int OpSecurity, int OpTable, const QString &Remarks, int TableId = 0,
              double AutoNo = 0);
// "id|name|0|" and the fourteen rights as True/False, as GetAccountInfo gives it.
QString AccountText(TSqliteDb &Db, int UserId);

// Every account id ever given, so that an id is never given again: a
// deleted account's log rows, settings and records keep naming it alone.
// Made on first start of a database that lacks it, from the ids its
// accounts, log and settings rows hold.
void EnsureUsedIds(TSqliteDb &Db);
// The next account id: above every id ever given.
qint64 NextAccountIdFloor(TSqliteDb &Db);

// A row by lower-case column name.
using TRowValues = QHash<QString, QVariant>;
// Which right a write to Table needs; Op is 'i' insert, 'm' modify, 'd'
// delete. The row rules of secUsers and Settings come on top.
void CheckTableWrite(const TAccess &A, const QString &Table, QChar Op, const QStringList &Columns);
// One change of secUsers or Settings: Stored is the row as stored (null for
// an insert), New the values the change writes.
void CheckUsersChange(TCall &C, QChar Op, const TRowValues *Stored, const TRowValues &New);
void CheckSettingsChange(TCall &C, QChar Op, const TRowValues *Stored, const TRowValues &New);
// One change of Clocks: known clock and connection types, and a Clock_ID
// no other clock has.
void CheckClocksChange(TCall &C, QChar Op, const TRowValues *Stored, const TRowValues &New);
