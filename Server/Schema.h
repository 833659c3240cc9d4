#pragma once
#include <QString>
class TSqliteDb;

// Creates the system tables and their seed rows when the database is new.
// Returns true when it did (a fresh database).
bool CreateSystemSchema(TSqliteDb &Db, const QString &AdminPassword);
bool IsSystemTable(const QString &Name);
