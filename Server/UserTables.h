#pragma once
// What the schema methods and the table import share about user tables:
// their field lists, names, system fields and how a table is built from a
// field list (SchemaMethods.cpp).
#include "Server/DataPacket.h"
#include <QMap>
#include <QStringList>

class TSqliteDb;

QByteArray WriteFieldList(const QList<TUserFieldDef> &Fields);
// The columns every user table carries.
const QList<TUserFieldDef> &SystemFields();
bool IsSystemField(const QString &Name);
// Letters of any script, digits and "_" only; raises TServerError naming What.
void CheckUserName(const QString &Name, const QString &What);
// Checks every field of a list a client sent (names valid and unique, types
// known) and adds the system fields it lacks.
void PrepareFieldList(QList<TUserFieldDef> &Fields);
// Creates Table from Fields; with CopyFrom set, the rows of that table come
// along (Renames maps a new column name to its old one) and it is replaced.
// Fresh names are columns that start empty although the old table has a
// column of that name.
void BuildUserTable(TSqliteDb &Db, const QString &Table, const QList<TUserFieldDef> &Fields, const QString &CopyFrom,
                    const QMap<QString, QString> &Renames, const QStringList &Fresh = {});
// The old column a new column Name takes its values from (its old name when
// renamed, else its own); empty for a fresh column.
QString SourceColumn(const QString &Name, const QMap<QString, QString> &Renames, const QStringList &Fresh);
// Records Table with its field list in Table_List (a new row or the old one).
void StoreSchemaRow(TSqliteDb &Db, const QString &Table, const QByteArray &Schema, const QList<TUserFieldDef> &Fields);
// Name checked as a new user table's name: valid, not reserved, not taken.
QString NewTableName(TSqliteDb &Db, const QString &Name);
