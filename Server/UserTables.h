#pragma once
#include <QJsonArray>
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
// column of that name. The unique rules of the fields come last, unless
// WithUnique is false (the caller converts values first and then calls
// AddUniqueRules).
void BuildUserTable(TSqliteDb &Db, const QString &Table, const QList<TUserFieldDef> &Fields, const QString &CopyFrom,
                    const QMap<QString, QString> &Renames, const QStringList &Fresh = {}, bool WithUnique = true);
// The values of Table's unique fields that repeat (empty values are no
// duplicates of each other): one entry per field, kind "repeated", with the
// number of values held more than once and up to three of them.
QJsonArray RepeatedValues(TSqliteDb &Db, const QString &Table, const QList<TUserFieldDef> &Fields);
// Makes the unique fields of Table unique among their non-empty values;
// refuses, naming the field, the count and examples, when values repeat.
void AddUniqueRules(TSqliteDb &Db, const QString &Table, const QList<TUserFieldDef> &Fields);
// The old column a new column Name takes its values from (its old name when
// renamed, else its own); empty for a fresh column.
QString SourceColumn(const QString &Name, const QMap<QString, QString> &Renames, const QStringList &Fresh);
// Records Table with its field list in Table_List (a new row or the old one).
void StoreSchemaRow(TSqliteDb &Db, const QString &Table, const QByteArray &Schema, const QList<TUserFieldDef> &Fields);
// Name checked as a new user table's name: valid, not reserved, not taken.
QString NewTableName(TSqliteDb &Db, const QString &Name);
