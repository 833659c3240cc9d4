#pragma once
// A user table's field list as the forms built from it read it: from the
// stored list the table picker wrote, else from the server's column schema,
// and the rows a form needs from it.
#include <QList>
#include <QString>
#include <QStringList>

class QProgressBar;
class TClientDataSet;

// One field of the list.
struct TFieldRow {
    QString Name;
    int Type = 0;
    int Order = 0;
    bool IsImage = false, IsColor = false, Required = false, NoDuplicates = false, IsParent = false;
    int ListId = 0;
};

// The width of Field_name in a field list: every column name the server
// takes (up to 64 characters) is kept whole; a shorter width would cut a
// long name and leave its column out of the forms.
constexpr int FieldListNameWidth = 64;

// Gives DB the field-list columns (Field_id, Data_type, Duplicate,
// Field_name, FSize, ISIMAge, AllowNull, Design_order, ISList, List_ID,
// IsParentF, ISColor).
void DefineFieldListColumns(TClientDataSet *DB);

// Loads the field list into DB (left open): from SchemaFile when it is given
// and readable, otherwise from the server's schema of TableName, copied into
// TempDir while Bar shows the progress. When the server has no schema its
// message is shown and DB stays closed.
void ReadTableFieldList(TClientDataSet *DB, const QString &SchemaFile, const QString &TableName, QProgressBar *Bar,
                        const QString &TempDir);

// The rows of an open field list in its order (nameless rows left out); DB
// is closed afterwards.
QList<TFieldRow> FieldRowsOf(TClientDataSet *DB);

// What a List field offers: the colour names for a colour field, otherwise
// the values of the value list its List_ID names (none when the server
// refuses them; the refusal is logged).
QStringList ListFieldItems(const TFieldRow &Row);
