#pragma once
// The field list the table designer edits, with the bookkeeping the server
// needs to alter a table in place: which columns were deleted and which were
// renamed (chains included), and the guards on the system fields every user
// table carries.
#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

// A character the Name column takes with the Arabic layout active, or with
// another layout. Blanks, punctuation and symbols are never taken: every
// name the column accepts is a column name in every database kind and a
// control name on the entry form.
bool FieldNameCharAllowed(QChar C, bool ArabicLayout);
// A whole name as the server takes it: letters, digits and "_", at most
// MaxFieldNameLength characters, not starting with "__".
bool IsUsableFieldName(const QString &Name);
constexpr int MaxFieldNameLength = 32;


// What the server said a change of field list does to stored values (the
// array CheckTableSchema gives), as the texts the designer shows: what
// stops the update, the fields it deletes with the values they hold, and
// the values it converts; an empty text where there is nothing to say.
// Field names and example values are isolated, so that in either reading
// direction each keeps its place and the examples read in their order.
struct TAlteredValuesText {
    QString Refusal, Deletion, Conversion;
};
TAlteredValuesText DescribeAlteredValues(const QString &Table, const QJsonArray &Altered);

// A refusal of the server's table methods in the interface's language, with
// the fields, counts and examples the server named. A reason the program
// does not know is said in general words in Arabic (the server's own text
// is English and may name internal tables); English shows it as it came.
QString TableChangeRefusalText(const QString &ServerText);

struct TFieldDef;
// The columns of the stored field list.
QList<TFieldDef> DesignPacketFields();

struct TDesignField {
    int FieldId = 0;
    int DataType = 100; // 100: not chosen yet, stored as text
    int Duplicate = 1;  // 1 duplicates allowed, 0 unique
    QString Name;
    int Size = 250;
    bool IsImage = false;
    int DesignOrder = 0;
    bool AllowNull = true;
    bool IsList = false;
    int ListId = 0;
    bool IsParent = false;
    bool IsColor = false;
    bool Stored = false; // the column exists in the server's table
};

// Type codes and their captions in the current language.
struct TDesignType { int Code; QString Caption; };
QList<TDesignType> DesignTypes();

class TTableDesign {
public:
    QList<TDesignField> Fields;
    bool EditMode = false; // the list belongs to a table the server has
    QString DeleteList;    // "a|b"
    QString RenameList;    // "[old].new|[new].newer"

    // The names of the eight system fields, in their order.
    static const QStringList &SystemNames();
    static bool IsSystemName(const QString &Name);
    static QList<TDesignField> SystemRows();

    // A new row numbered from the row count; returns its index.
    int AddRow();
    // Gives a row its name as a post would: blank names and names another
    // row holds (in any case, the hidden system fields' too) are refused
    // (false, message in Error), a system field keeps its name, and in edit
    // mode a changed name of a stored column is recorded as a rename.
    bool SetName(int Row, const QString &Name, QString &Error);
    // After the server took the list: every row is a stored column, nothing
    // is pending.
    void MarkStored();
    // Deletes a row; in edit mode the system fields are refused and a stored
    // column is recorded as deleted.
    bool DeleteRow(int Row, QString &Error);
    void AddSystemRows();    // when missing
    void RemoveSystemRows(); // without recording anything
    bool HasSystemRows() const;
    void Clear();            // rows and both lists

    // The field list as the XML data packet the server stores.
    QByteArray PacketBytes() const;
    // Reads a stored field list (an XML data packet) into Fields.
    void LoadPacket(const QByteArray &Xml);
};
