// User tables built from field lists (never from client DDL), their schema
// rows, migration, value and program lists, and the database repair. These
// are the only methods that change the schema; they do it with the server's
// own statements.
#include "Server/CallAccess.h"
#include "Server/DataPacket.h"
#include "Server/Documents.h"
#include "Server/Schema.h"
#include "Server/SecurityTables.h"
#include "Platform/Data/DataFormat.h"
#include "Platform/Data/TableSchema.h"
#include "Server/TableImport.h"
#include "Server/UserTables.h"
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTime>
#include <cmath>
#include <limits>
#include <sqlite3.h>

namespace {

QList<TPacketField> FieldListFields()
{
    return {{QStringLiteral("Field_id"), QStringLiteral("i4"), 0},     {QStringLiteral("Data_type"), QStringLiteral("i2"), 0},
            {QStringLiteral("Duplicate"), QStringLiteral("i2"), 0},    {QStringLiteral("Field_name"), QStringLiteral("string.uni"), 64},
            {QStringLiteral("FSize"), QStringLiteral("i4"), 0},        {QStringLiteral("ISIMAge"), QStringLiteral("boolean"), 0},
            {QStringLiteral("Design_order"), QStringLiteral("i4"), 0}, {QStringLiteral("AllowNull"), QStringLiteral("boolean"), 0},
            {QStringLiteral("ISList"), QStringLiteral("boolean"), 0},  {QStringLiteral("List_ID"), QStringLiteral("i2"), 0},
            {QStringLiteral("IsParentF"), QStringLiteral("boolean"), 0}, {QStringLiteral("ISColor"), QStringLiteral("boolean"), 0}};
}

} // namespace

QByteArray WriteFieldList(const QList<TUserFieldDef> &Fields)
{
    QList<QList<QVariant>> Rows;
    for (const TUserFieldDef &F : Fields)
        Rows.append({F.FieldId, F.DataType, F.Unique ? 0 : 1, F.Name, F.Size, F.IsImage, F.DesignOrder, F.AllowNull,
                     F.IsList, F.ListId, F.IsParent, F.IsColor});
    return WritePacket(FieldListFields(), Rows);
}

static QByteArray FieldListOf(TSqliteDb &Db, const QString &Table)
{
    return Db.Scalar(QStringLiteral("SELECT TableSchema FROM Table_List WHERE Table_Name=?1 COLLATE NOCASE"), {Table})
        .toByteArray();
}

// The columns every user table carries; the data-entry form, the card
// printing and the record log rely on them.
const QList<TUserFieldDef> &SystemFields()
{
    static const QList<TUserFieldDef> Fields = [] {
        const struct { const char *Name; int Type; int Size; bool Image; } Rows[] = {
            {"AutoNo", 7, 250, false},       {"User_ID", 1, 250, false},
            {"Card_Date", 2, 250, false},    {"Print_Card_Before_Expire", 4, 250, false},
            {"Exp_date", 2, 250, false},     {"Print_count", 1, 250, false},
            {"PImage", 0, 2048, true},       {"PImage2", 0, 2048, true}};
        QList<TUserFieldDef> L;
        for (const auto &R : Rows) {
            TUserFieldDef F;
            F.FieldId = F.DesignOrder = int(L.size()) + 1;
            F.Name = QString::fromLatin1(R.Name);
            F.DataType = R.Type;
            F.Size = R.Size;
            F.IsImage = R.Image;
            F.Unique = F.FieldId == 1;
            L << F;
        }
        return L;
    }();
    return Fields;
}

bool IsSystemField(const QString &Name)
{
    for (const TUserFieldDef &F : SystemFields())
        if (F.Name.compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Names of user tables and their columns: letters of any script, digits and
// "_" only, so a name is the same column in every database kind and a valid
// control name on the entry form.
void CheckUserName(const QString &Name, const QString &What)
{
    bool Ok = !Name.isEmpty() && Name.size() <= 64 && !Name.startsWith(QLatin1String("__"));
    for (QChar C : Name)
        Ok = Ok && (C.isLetterOrNumber() || C == u'_');
    if (!Ok)
        throw TServerError(QStringLiteral("Invalid %1 name \"%2\": use letters, digits and \"_\" only").arg(What, Name));
}

static bool HasField(const QList<TUserFieldDef> &Fields, const QString &Name)
{
    for (const TUserFieldDef &F : Fields)
        if (F.Name.compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Checks every field of a list the client sent and adds the system fields it
// lacks, so a table always has them whatever the client left out.
void PrepareFieldList(QList<TUserFieldDef> &Fields)
{
    for (qsizetype I = 0; I < Fields.size(); ++I) {
        const TUserFieldDef &F = Fields.at(I);
        CheckUserName(F.Name, QStringLiteral("field"));
        for (qsizetype J = 0; J < I; ++J)
            if (Fields.at(J).Name.compare(F.Name, Qt::CaseInsensitive) == 0)
                throw TServerError(QStringLiteral("Duplicate field name: %1").arg(F.Name));
        static const QList<int> Known = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11};
        if (!Known.contains(F.DataType))
            throw TServerError(QStringLiteral("The field %1 has an unknown type %2").arg(F.Name).arg(F.DataType));
        if ((F.DataType == 0 || F.DataType == 8) && F.Size <= 0)
            throw TServerError(QStringLiteral("The text field %1 has size %2; give it a size of 1 or more").arg(F.Name).arg(F.Size));
    }
    for (const TUserFieldDef &S : SystemFields())
        if (!HasField(Fields, S.Name)) {
            TUserFieldDef F = S;
            int Top = 0;
            for (const TUserFieldDef &O : Fields)
                Top = qMax(Top, qMax(O.FieldId, O.DesignOrder));
            F.FieldId = F.DesignOrder = Top + 1;
            Fields << F;
        }
}

// The old column a new column Name takes its values from: its old name when
// renamed, else its own; none for a fresh column.
QString SourceColumn(const QString &Name, const QMap<QString, QString> &Renames, const QStringList &Fresh)
{
    for (auto It = Renames.begin(); It != Renames.end(); ++It)
        if (It.key().compare(Name, Qt::CaseInsensitive) == 0)
            return It.value();
    return Fresh.contains(Name, Qt::CaseInsensitive) ? QString() : Name;
}

// Fresh names: a column deleted or renamed away whose name is used again.
void BuildUserTable(TSqliteDb &Db, const QString &Table, const QList<TUserFieldDef> &Fields, const QString &CopyFrom,
                    const QMap<QString, QString> &Renames, const QStringList &Fresh, bool WithUnique)
{
    QStringList Defs;
    for (const TUserFieldDef &F : Fields)
        // The record number is unique whatever the field list says: it names
        // the record for edits, deletes, pictures and the log. Other unique
        // fields get their rule as an index (AddUniqueRules).
        Defs << QuoteIdent(F.Name) + u' ' + ColumnDecl(F) +
                    (F.Name.compare(QLatin1String("AutoNo"), Qt::CaseInsensitive) == 0 ? QStringLiteral(" UNIQUE") : QString()) +
                    (F.AllowNull ? QString() : QStringLiteral(" NOT NULL"));
    const QString Target = CopyFrom.isEmpty() ? Table : QStringLiteral("__rebuild_") + Table;
    Db.Exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(QuoteIdent(Target), Defs.join(QStringLiteral(", "))));
    if (!CopyFrom.isEmpty()) {
        const QStringList Old = Db.Columns(CopyFrom);
        // The row ids come along: what a change does to a value is found by
        // comparing a row's old value with its new one.
        QStringList To = {QStringLiteral("rowid")}, From = {QStringLiteral("rowid")};
        for (const TUserFieldDef &F : Fields) {
            const QString Src = SourceColumn(F.Name, Renames, Fresh);
            if (Src.isEmpty())
                continue;
            for (const QString &O : Old)
                if (O.compare(Src, Qt::CaseInsensitive) == 0) {
                    To << QuoteIdent(F.Name);
                    From << QuoteIdent(O);
                }
        }
        Db.Exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                    .arg(QuoteIdent(Target), To.join(u','), From.join(u','), QuoteIdent(CopyFrom)));
        Db.Exec(QStringLiteral("DROP TABLE %1").arg(QuoteIdent(CopyFrom)));
        Db.Exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(QuoteIdent(Target), QuoteIdent(Table)));
    }
    if (WithUnique)
        AddUniqueRules(Db, Table, Fields);
}

static bool IsUniqueRule(const TUserFieldDef &F)
{
    return F.Unique && F.Name.compare(QLatin1String("AutoNo"), Qt::CaseInsensitive) != 0;
}

QJsonArray RepeatedValues(TSqliteDb &Db, const QString &Table, const QList<TUserFieldDef> &Fields)
{
    QJsonArray Out;
    for (const TUserFieldDef &F : Fields) {
        if (!IsUniqueRule(F))
            continue;
        int Count = 0;
        QJsonArray Examples;
        TSqlStatement S(Db.Handle(), QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL AND %1 <> '' GROUP BY %1 HAVING COUNT(*) > 1")
                                         .arg(QuoteIdent(F.Name), QuoteIdent(Table)));
        while (S.Next()) {
            ++Count;
            if (Examples.size() < 3) {
                const QString V = S.ColumnKind(0) == SQLITE_BLOB ? QStringLiteral("(%1 bytes)").arg(S.Blob(0).size()) : S.Text(0);
                Examples.append(V.size() > 40 ? V.left(40) + QStringLiteral("...") : V);
            }
        }
        if (Count > 0)
            Out.append(QJsonObject{{QStringLiteral("field"), F.Name}, {QStringLiteral("kind"), QStringLiteral("repeated")},
                                   {QStringLiteral("count"), Count}, {QStringLiteral("examples"), Examples}});
    }
    return Out;
}

void AddUniqueRules(TSqliteDb &Db, const QString &Table, const QList<TUserFieldDef> &Fields)
{
    const QJsonArray Repeated = RepeatedValues(Db, Table, Fields);
    if (!Repeated.isEmpty()) {
        const QJsonObject R = Repeated.first().toObject();
        QStringList Examples;
        for (const QJsonValue &E : R.value(QLatin1String("examples")).toArray())
            Examples << E.toString();
        throw TServerError(QStringLiteral("The field %1 must hold unique values but %2 value(s) repeat, e.g. %3")
                               .arg(R.value(QLatin1String("field")).toString())
                               .arg(R.value(QLatin1String("count")).toInt())
                               .arg(Examples.join(QStringLiteral(", "))));
    }
    // Empty values (null or an empty text) are no duplicates of each other:
    // the rule holds for the values a record has. "|" is in no table or field
    // name, so each index name is the table's and field's own.
    for (const TUserFieldDef &F : Fields)
        if (IsUniqueRule(F))
            Db.Exec(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3) WHERE %3 IS NOT NULL AND %3 <> ''")
                        .arg(QuoteIdent(Table + u'|' + F.Name + QStringLiteral("|unique")), QuoteIdent(Table), QuoteIdent(F.Name)));
}

void StoreSchemaRow(TSqliteDb &Db, const QString &Table, const QByteArray &Schema, const QList<TUserFieldDef> &Fields)
{
    QString Parent;
    for (const TUserFieldDef &F : Fields)
        if (F.IsParent && Parent.isEmpty())
            Parent = F.Name;
    const QVariant Id = Db.Scalar(QStringLiteral("SELECT Table_id FROM Table_List WHERE Table_Name=?1 COLLATE NOCASE"), {Table});
    if (Id.isValid()) {
        Db.Exec(QStringLiteral("UPDATE Table_List SET TableSchema=?1, ParentField=?2 WHERE Table_id=?3"),
                {Schema, Parent.isEmpty() ? QVariant() : QVariant(Parent), Id});
    } else {
        const int Next = Db.Scalar(QStringLiteral("SELECT IFNULL(MAX(Table_id),0)+1 FROM Table_List")).toInt();
        Db.Exec(QStringLiteral("INSERT INTO Table_List (Table_id, Table_Name, TableSchema, ParentField) VALUES (?1,?2,?3,?4)"),
                {Next, Table, Schema, Parent.isEmpty() ? QVariant() : QVariant(Parent)});
    }
}

QString NewTableName(TSqliteDb &Db, const QString &Name)
{
    const QString T = Name.trimmed();
    CheckUserName(T, QStringLiteral("table"));
    if (IsSystemTable(T))
        throw TServerError(QStringLiteral("%1 is a system table").arg(T));
    if (IsReservedTableName(T))
        throw TServerError(QStringLiteral("%1 is a reserved name").arg(T));
    if (Db.TableExists(T))
        throw TServerError(QStringLiteral("Table already exists: %1").arg(T));
    return T;
}

namespace {

void CreateTableSchema(THalveroServer &, TCall &C)
{
    RequireOp(C.A(), Rights::EditTable);
    TSqliteDb &Db = C.Wr();
    const QString Table = NewTableName(Db, C.Str(0));
    if (!C.HasStream(1))
        throw TServerError(QStringLiteral("No field list was sent"));
    const QByteArray Schema = C.Stream(1);
    QList<TUserFieldDef> Fields = ReadFieldList(Schema);
    PrepareFieldList(Fields);
    Db.Begin();
    BuildUserTable(Db, Table, Fields, QString(), {});
    StoreSchemaRow(Db, Table, WriteFieldList(Fields), Fields);
    WriteLog(Db, C.S().UserId, 0, 1, QStringLiteral("Create table ") + Table);
    Db.Commit();
    for (int I = 0; I < Fields.size(); ++I)
        C.Progress(2, 1);
    C.Result = true;
}

QString UserTable(TSqliteDb &Db, const QString &Name)
{
    const QString T = Db.TableName(Name.trimmed());
    // An unfinished import's rows are no table yet, for anybody.
    if (T.isEmpty() || IsStagingTable(T.toUtf8().constData()))
        throw TServerError(QStringLiteral("Table not found: %1").arg(Name));
    if (IsSystemTable(T))
        throw TServerError(QStringLiteral("%1 is a system table").arg(T));
    return T;
}

// The deletions and renames of an update, applied to the table's column
// names as the designer made them: renames in their order, each against the
// names of that moment, so no rename takes a name a column still holds.
struct TColumnPlan {
    QMap<QString, QString> Renames; // every name left -> the stored column it holds
    QStringList Fresh;              // stored names no column holds any more
    QList<QPair<QString, QString>> Deleted; // name the request used -> stored column
};

TColumnPlan PlanColumns(const QStringList &Columns, const QStringList &Deleted, const QString &RenameText)
{
    QStringList Names = Columns, Origins = Columns, Pending = Deleted;
    auto Find = [](const QStringList &L, const QString &N) {
        for (qsizetype I = 0; I < L.size(); ++I)
            if (L.at(I).compare(N, Qt::CaseInsensitive) == 0)
                return int(I);
        return -1;
    };
    TColumnPlan P;
    auto Drop = [&](int J, const QString &AsNamed) {
        P.Deleted.append({AsNamed, Origins.at(J)});
        Names.removeAt(J);
        Origins.removeAt(J);
    };
    static const QRegularExpression Entry(QStringLiteral("^\\[(.*)\\]\\.(.+)$"));
    for (const QString &E : RenameText.split(u'|', Qt::SkipEmptyParts)) {
        const auto M = Entry.match(E.trimmed());
        if (!M.hasMatch())
            throw TServerError(QStringLiteral("Invalid rename entry: %1").arg(E));
        const QString Old = M.captured(1).trimmed(), New = M.captured(2).trimmed();
        const bool SameName = Old.compare(New, Qt::CaseInsensitive) == 0;
        if (IsSystemField(Old) && !SameName)
            throw TServerError(QStringLiteral("The system field %1 cannot be renamed").arg(Old));
        if (IsSystemField(New) && !SameName)
            throw TServerError(QStringLiteral("A field cannot be renamed to the system field name %1").arg(New));
        int I = Find(Names, Old);
        if (I < 0)
            throw TServerError(QStringLiteral("The renamed field %1 is not in the table").arg(Old));
        if (!SameName) {
            if (const int J = Find(Names, New); J >= 0) {
                // A column deleted before this rename gave its name up; any
                // other holder of the name would lose its values to the rename.
                const int D = Find(Pending, New);
                if (D < 0)
                    throw TServerError(QStringLiteral("The field %1 cannot be renamed to %2: the field %3 still has that name")
                                           .arg(Old, New, Names.at(J)));
                Drop(J, Pending.takeAt(D));
                if (J < I)
                    --I;
            }
        }
        Names[I] = New;
    }
    // The other deletions name the columns as the renames left them.
    for (const QString &D : Pending)
        if (const int J = Find(Names, D); J >= 0)
            Drop(J, D);
    for (qsizetype I = 0; I < Names.size(); ++I)
        P.Renames.insert(Names.at(I), Origins.at(I));
    for (const QString &C : Columns)
        if (Find(Names, C) < 0)
            P.Fresh << C;
    return P;
}

// What a change of a stored column's type or size does to one of its values.
enum TValueFate { vfKept, vfConverted, vfRefused, vfOutOfRange };

// The whole numbers a field of the type holds, as the client holds them.
bool TypeRange(int DataType, qint64 &Lo, qint64 &Hi)
{
    switch (DataType) {
    case 1: case 5: case 7:
        Lo = std::numeric_limits<qint32>::min();
        Hi = std::numeric_limits<qint32>::max();
        return true;
    case 11: // 18 digits
        Hi = 999999999999999999LL;
        Lo = -Hi;
        return true;
    }
    return false;
}

// One value of the rebuilt table (of SQLite kind Kind, Text its text form)
// under the field F: kept as the client will show it, converted to what it
// will show (Converted), or not to be held at all. OldText is the value's
// text before the change when it was a text: the column's type may have
// turned it into a number of another form ("007", "1e3", " 42 "), which is
// an altered value too.
// Arabic-Indic digits as the digits they are, and the Arabic decimal
// separator as the point: every number box takes them, so a text of them
// is a number too.
static QString WesternDigits(const QString &Text)
{
    return DataFormat::LatinDigits(Text).replace(QChar(0x066B), u'.');
}

TValueFate ValueFate(const TUserFieldDef &F, int Kind, const QString &Text, double Number, const QString *OldText,
                     QVariant &Converted)
{
    const QString T = Text.trimmed();
    const QString Digits = WesternDigits(T);
    qint64 Lo = 0, Hi = 0;
    switch (F.DataType) {
    case 0:
    case 8: {
        if (Kind == SQLITE_BLOB)
            return vfRefused;
        const int Size = F.Size > 0 ? F.Size : 250;
        if (Text.size() <= Size)
            return vfKept;
        // Cut where a character ends, without the blanks the cut leaves at
        // its end (a name cut after a word).
        const int At = Text.at(Size - 1).isHighSurrogate() ? Size - 1 : Size;
        QString Cut = Text.left(At);
        while (!Cut.isEmpty() && Cut.back().isSpace())
            Cut.chop(1);
        Converted = Cut;
        return vfConverted;
    }
    case 1:
    case 5:
    case 7: {
        TypeRange(F.DataType, Lo, Hi);
        if (Kind == SQLITE_INTEGER) {
            const qint64 V = Text.toLongLong();
            if (V < Lo || V > Hi)
                return vfOutOfRange;
            if (OldText && *OldText != Text) {
                Converted = V;
                return vfConverted;
            }
            return vfKept;
        }
        // A fraction, or a text the column did not take for a number.
        bool Ok = Kind == SQLITE_FLOAT;
        const double D = Kind == SQLITE_FLOAT ? Number : Digits.toDouble(&Ok);
        if (!Ok || !std::isfinite(D))
            return vfRefused;
        const double R = std::round(D); // half away from zero
        if (R < double(Lo) || R > double(Hi))
            return vfOutOfRange;
        Converted = qint64(R);
        return vfConverted;
    }
    case 11: {
        TypeRange(F.DataType, Lo, Hi);
        if (Kind == SQLITE_INTEGER || Kind == SQLITE_FLOAT) {
            const bool Outside = Kind == SQLITE_INTEGER ? (Text.toLongLong() < Lo || Text.toLongLong() > Hi)
                                                        : !std::isfinite(Number) || std::fabs(Number) > double(Hi);
            if (Outside)
                return vfOutOfRange;
            if (OldText && *OldText != Text) {
                // Already what the column holds: "converting" keeps it.
                Converted = Kind == SQLITE_INTEGER ? QVariant(Text.toLongLong()) : QVariant(Number);
                return vfConverted;
            }
            return vfKept;
        }
        // The column keeps as text only what is no number, or a number in
        // Arabic-Indic digits, which the change writes in its own digits.
        bool Whole = false, Ok = false;
        const qint64 V = Digits.toLongLong(&Whole);
        const double D = Whole ? double(V) : Digits.toDouble(&Ok);
        if (Kind != SQLITE_TEXT || Digits == T || !(Whole || (Ok && std::isfinite(D))))
            return vfRefused;
        if (Whole ? (V < Lo || V > Hi) : std::fabs(D) > double(Hi))
            return vfOutOfRange;
        Converted = Whole ? QVariant(V) : QVariant(D);
        return vfConverted;
    }
    case 2:
        return Kind == SQLITE_TEXT && (QDate::fromString(T.left(10), Qt::ISODate).isValid()) ? vfKept : vfRefused;
    case 3:
        return Kind == SQLITE_TEXT && (QTime::fromString(T.right(8), Qt::ISODate).isValid() || QTime::fromString(T, QStringLiteral("HH:mm")).isValid())
            ? vfKept : vfRefused;
    case 4:
        if (Kind != SQLITE_INTEGER)
            return vfRefused;
        if (T == QLatin1String("0") || T == QLatin1String("1"))
            return vfKept;
        Converted = 1; // shown ticked, as any other number is
        return vfConverted;
    case 6:
        return Kind == SQLITE_BLOB ? vfKept : vfRefused;
    }
    return vfKept;
}

// The texts of the fields whose type changes, by row id, read before the
// table is rebuilt (only texts: other values keep their form or are judged
// by what they became).
using TOldTexts = QHash<QString, QHash<qint64, QString>>;

// The stored values a change of field list alters, per field, found in the
// rebuilt table; with Convert set the convertible ones are converted there.
QJsonArray AlteredValues(TSqliteDb &Db, const QString &Table, const QList<TUserFieldDef> &Fields,
                         const QMap<QString, QString> &OldDecls, const TOldTexts &OldTexts, bool Convert)
{
    QJsonArray Out;
    for (const TUserFieldDef &F : Fields) {
        const auto Old = OldDecls.constFind(F.Name.toLower());
        if (Old == OldDecls.constEnd() || Old->compare(ColumnDecl(F), Qt::CaseInsensitive) == 0)
            continue;
        const QHash<qint64, QString> Texts = OldTexts.value(F.Name.toLower());
        int Converted = 0, Refused = 0, Outside = 0;
        QJsonArray ConvertedExamples, RefusedExamples;
        QList<QPair<qint64, QVariant>> Updates;
        {
            TSqlStatement S(Db.Handle(), QStringLiteral("SELECT rowid, %1 FROM %2 WHERE %1 IS NOT NULL").arg(QuoteIdent(F.Name), QuoteIdent(Table)));
            while (S.Next()) {
                const int Kind = S.ColumnKind(1);
                const QString Text = Kind == SQLITE_BLOB ? QStringLiteral("(%1 bytes)").arg(S.Blob(1).size()) : S.Text(1);
                const auto OldText = Texts.constFind(S.Int(0));
                QVariant To;
                const TValueFate Fate = ValueFate(F, Kind, Text, Kind == SQLITE_FLOAT ? S.Double(1) : 0,
                                                  OldText == Texts.constEnd() ? nullptr : &*OldText, To);
                if (Fate == vfKept)
                    continue;
                // The example is the value as the user knew it.
                const QString Shown = OldText == Texts.constEnd() ? Text : *OldText;
                // Each example once: a value many records hold leaves room
                // for the others.
                QJsonArray &Examples = Fate == vfConverted ? ConvertedExamples : RefusedExamples;
                const QString Example = Shown.size() > 40 ? Shown.left(40) + QStringLiteral("...") : Shown;
                if (Examples.size() < 3 && !Examples.contains(Example))
                    Examples.append(Example);
                (Fate == vfConverted ? Converted : Fate == vfRefused ? Refused : Outside) += 1;
                if (Convert && Fate == vfConverted)
                    Updates.append({S.Int(0), To});
            }
        }
        if (Converted + Refused + Outside == 0)
            continue;
        QJsonObject A{{QStringLiteral("field"), F.Name}, {QStringLiteral("size"), F.Size}};
        if (Refused + Outside > 0) {
            // What cannot be held is what the user must hear about.
            A.insert(QStringLiteral("kind"), Refused > 0 ? QStringLiteral("refused") : QStringLiteral("range"));
            A.insert(QStringLiteral("count"), Refused + Outside);
            A.insert(QStringLiteral("examples"), RefusedExamples);
            qint64 Lo = 0, Hi = 0;
            if (TypeRange(F.DataType, Lo, Hi)) {
                A.insert(QStringLiteral("min"), QString::number(Lo));
                A.insert(QStringLiteral("max"), QString::number(Hi));
            }
        } else {
            A.insert(QStringLiteral("kind"), F.DataType == 0 || F.DataType == 8 ? QStringLiteral("cut")
                                             : F.DataType == 4                  ? QStringLiteral("logical")
                                             : Texts.isEmpty()                  ? QStringLiteral("round")
                                                                                : QStringLiteral("number"));
            A.insert(QStringLiteral("count"), Converted);
            A.insert(QStringLiteral("examples"), ConvertedExamples);
        }
        Out.append(A);
        if (Convert && Refused + Outside == 0)
            for (const auto &U : Updates)
                Db.Exec(QStringLiteral("UPDATE %1 SET %2=?1 WHERE rowid=?2").arg(QuoteIdent(Table), QuoteIdent(F.Name)), {U.second, U.first});
    }
    return Out;
}

// The values held by a column: what is neither null nor an empty text.
int HeldValues(TSqliteDb &Db, const QString &Table, const QString &Column)
{
    return Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NOT NULL AND %2 <> ''").arg(QuoteIdent(Table), QuoteIdent(Column))).toInt();
}

// The field list of a call (table, stream, deleted, renamed) applied to
// the table inside the open transaction; the values it alters are returned,
// and with them each deleted column that holds values (kind "deleted").
QJsonArray RebuildFromCall(TCall &C, TSqliteDb &Db, const QString &Table, QList<TUserFieldDef> &Fields, bool Convert)
{
    if (!C.HasStream(1))
        throw TServerError(QStringLiteral("No field list was sent"));
    Fields = ReadFieldList(C.Stream(1));
    const QStringList Columns = Db.Columns(Table);
    QStringList Deleted;
    for (const QString &D : C.Str(2).split(u'|', Qt::SkipEmptyParts))
        if (!D.trimmed().isEmpty())
            Deleted << D.trimmed();
    for (const QString &D : Deleted)
        if (IsSystemField(D))
            throw TServerError(QStringLiteral("The system field %1 cannot be deleted").arg(D));
    const TColumnPlan Plan = PlanColumns(Columns, Deleted, C.Str(3));
    const QMap<QString, QString> &Renames = Plan.Renames;
    const QStringList &Fresh = Plan.Fresh;
    PrepareFieldList(Fields);
    // Every column goes on into a field of the list (by its name or a
    // rename) or is named for deletion: a column is never dropped because a
    // list left it out.
    for (auto It = Renames.begin(); It != Renames.end(); ++It)
        if (!HasField(Fields, It.key()))
            throw TServerError(QStringLiteral("The field %1 of table %2 is missing from the field list and is not named for deletion; "
                                              "the table was not changed")
                                   .arg(It.key(), Table));
    QJsonArray Dropped;
    for (const auto &[Named, Col] : Plan.Deleted)
        if (const int Held = HeldValues(Db, Table, Col); Held > 0)
            Dropped.append(QJsonObject{{QStringLiteral("field"), Named}, {QStringLiteral("kind"), QStringLiteral("deleted")},
                                       {QStringLiteral("count"), Held}, {QStringLiteral("examples"), QJsonArray()}});
    // A required field takes no record that leaves it empty.
    const qint64 Rows = Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QuoteIdent(Table))).toLongLong();
    for (const TUserFieldDef &F : Fields) {
        if (F.AllowNull)
            continue;
        const QString Src = SourceColumn(F.Name, Renames, Fresh);
        const qint64 Empty = Src.isEmpty() || !Columns.contains(Src, Qt::CaseInsensitive)
            ? Rows
            : Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NULL").arg(QuoteIdent(Table), QuoteIdent(Src))).toLongLong();
        if (Empty > 0)
            throw TServerError(QStringLiteral("The field %1 is empty in %2 record(s) and cannot be made required").arg(F.Name).arg(Empty));
    }
    // The declared type of each new column's old column, by its new name,
    // and the texts of those whose type changes.
    QMap<QString, QString> Decl;
    {
        TSqlStatement S(Db.Handle(), QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"));
        S.Bind(1, Table);
        while (S.Next())
            Decl.insert(S.Text(0).toLower(), S.Text(1));
    }
    QMap<QString, QString> OldDecls;
    TOldTexts OldTexts;
    for (const TUserFieldDef &F : Fields) {
        const QString Src = SourceColumn(F.Name, Renames, Fresh);
        if (Src.isEmpty() || !Decl.contains(Src.toLower()))
            continue;
        OldDecls.insert(F.Name.toLower(), Decl.value(Src.toLower()));
        if (Decl.value(Src.toLower()).compare(ColumnDecl(F), Qt::CaseInsensitive) == 0 ||
            !QList<int>{1, 5, 7, 11}.contains(F.DataType))
            continue;
        QHash<qint64, QString> &Texts = OldTexts[F.Name.toLower()];
        TSqlStatement S(Db.Handle(), QStringLiteral("SELECT rowid, %1 FROM %2 WHERE typeof(%1)='text'").arg(QuoteIdent(Src), QuoteIdent(Table)));
        while (S.Next())
            Texts.insert(S.Int(0), S.Text(1));
    }
    BuildUserTable(Db, Table, Fields, Table, Renames, Fresh, false);
    QJsonArray Out = AlteredValues(Db, Table, Fields, OldDecls, OldTexts, Convert);
    // Unique rules are checked on the values as the change leaves them.
    const QJsonArray Repeated = RepeatedValues(Db, Table, Fields);
    for (const QJsonValue &R : Repeated)
        Out.append(R);
    if (Repeated.isEmpty())
        AddUniqueRules(Db, Table, Fields);
    for (const QJsonValue &D : Dropped)
        Out.append(D);
    return Out;
}

// The stored values an update with this field list would alter: the table
// is rebuilt in a transaction that is then rolled back.
void CheckTableSchema(THalveroServer &, TCall &C)
{
    RequireOp(C.A(), Rights::EditTable);
    TSqliteDb &Db = C.Wr();
    const QString Table = UserTable(Db, C.Str(0));
    QList<TUserFieldDef> Fields;
    Db.Begin();
    // A failed call's transaction is rolled back when the call releases the writer.
    const QJsonArray Altered = RebuildFromCall(C, Db, Table, Fields, false);
    Db.Rollback();
    C.Result = Altered;
}

// What an update loses or alters in the stored values, as the question
// before it counts them: per field and kind, the number of values.
static QMap<QString, int> LostValues(const QJsonArray &Altered, bool Convert)
{
    QMap<QString, int> Lost;
    for (const QJsonValue &V : Altered) {
        const QJsonObject A = V.toObject();
        const QString Kind = A.value(QLatin1String("kind")).toString();
        if (Kind == QLatin1String("deleted") || (Convert && QStringList{"cut", "round", "number", "logical"}.contains(Kind)))
            Lost[A.value(QLatin1String("field")).toString().toLower() + u'|' + Kind] += A.value(QLatin1String("count")).toInt();
    }
    return Lost;
}

void UpdateTableSchema(THalveroServer &, TCall &C)
{
    RequireOp(C.A(), Rights::EditTable);
    TSqliteDb &Db = C.Wr();
    const QString Table = UserTable(Db, C.Str(0));
    // The closing number 1 converts the values a change of type or size
    // alters (the user confirmed it); otherwise such a change is refused.
    const bool Convert = C.Int(5) == 1;
    QList<TUserFieldDef> Fields;
    Db.Begin();
    const QJsonArray Altered = RebuildFromCall(C, Db, Table, Fields, Convert);
    for (const QJsonValue &V : Altered) {
        const QJsonObject A = V.toObject();
        const QString Kind = A.value(QLatin1String("kind")).toString();
        if (Kind == QLatin1String("deleted"))
            continue;
        const bool Refused = Kind == QLatin1String("refused") || Kind == QLatin1String("range");
        if (!Refused && Convert && Kind != QLatin1String("repeated"))
            continue;
        QStringList Examples;
        for (const QJsonValue &E : A.value(QLatin1String("examples")).toArray())
            Examples << E.toString();
        if (Kind == QLatin1String("repeated"))
            throw TServerError(QStringLiteral("The field %1 must hold unique values but %2 value(s) repeat, e.g. %3")
                                   .arg(A.value(QLatin1String("field")).toString())
                                   .arg(A.value(QLatin1String("count")).toInt())
                                   .arg(Examples.join(QStringLiteral(", "))));
        throw TServerError(QStringLiteral("The field %1 holds %2 value(s) that the new type or size %3, e.g. %4")
                               .arg(A.value(QLatin1String("field")).toString())
                               .arg(A.value(QLatin1String("count")).toInt())
                               .arg(Kind == QLatin1String("range")
                                        ? QStringLiteral("cannot hold (it holds %1 to %2)")
                                              .arg(A.value(QLatin1String("min")).toString(), A.value(QLatin1String("max")).toString())
                                    : Refused ? QStringLiteral("cannot hold")
                                              : QStringLiteral("would alter unless converted"),
                                    Examples.join(QStringLiteral(", "))));
    }
    // Values are deleted or converted only as the user was asked about them
    // (CheckTableSchema's answer, sent back as "asked"): a field filled or
    // changed at another desk since then is asked about again.
    const QMap<QString, int> Now = LostValues(Altered, Convert),
                             Asked = LostValues(C.Obj(6).value(QLatin1String("asked")).toArray(), Convert);
    if (Now != Asked) {
        QStringList Keys = Now.keys() + Asked.keys();
        Keys.sort();
        for (const QString &K : Keys)
            if (Now.value(K) != Asked.value(K)) {
                QString Field;
                for (const QJsonValue &V : Altered)
                    if (V.toObject().value(QLatin1String("field")).toString().toLower() == K.section(u'|', 0, 0))
                        Field = V.toObject().value(QLatin1String("field")).toString();
                if (Field.isEmpty())
                    Field = K.section(u'|', 0, 0);
                throw TServerError(QStringLiteral("The values of the field %1 changed after the question: the update would now delete or "
                                                  "alter %2 value(s), %3 when asked; the table was not changed")
                                       .arg(Field)
                                       .arg(Now.value(K))
                                       .arg(Asked.value(K)));
            }
    }
    StoreSchemaRow(Db, Table, WriteFieldList(Fields), Fields);
    WriteLog(Db, C.S().UserId, 0, 1, QStringLiteral("Update table ") + Table);
    Db.Commit();
    for (int I = 0; I < Fields.size(); ++I)
        C.Progress(4, 1);
    C.Result = true;
}

void GetTableSchema(THalveroServer &, TCall &C)
{
    TSqliteDb &Db = C.Rd();
    const QString Table = UserTable(Db, C.Str(0));
    QList<TUserFieldDef> Stored;
    const QByteArray StoredXml = FieldListOf(Db, Table);
    if (!StoredXml.isEmpty()) {
        try {
            Stored = ReadFieldList(StoredXml);
        } catch (const TServerError &) {
        }
    }
    QStringList Unique;
    {
        TSqlStatement S(Db.Handle(), QStringLiteral(
            "SELECT ii.name FROM pragma_index_list(?1, 'main') il, pragma_index_info(il.name, 'main') ii WHERE il.\"unique\"=1 "
            "AND (SELECT COUNT(*) FROM pragma_index_info(il.name, 'main'))=1"));
        S.Bind(1, Table);
        while (S.Next())
            Unique << S.Text(0);
    }
    QList<TSchemaColumn> Columns;
    TSqlStatement S(Db.Handle(), QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?1, 'main')"));
    S.Bind(1, Table);
    while (S.Next()) {
        const QString Name = S.Text(0), Decl = S.Text(1).toUpper();
        static const QRegularExpression SizeRe(QStringLiteral("\\((\\d+)"));
        const auto Sm = SizeRe.match(Decl);
        TSchemaColumn Col;
        Col.ColumnName = Name;
        int Ado = adVarWChar, Size = Sm.hasMatch() ? Sm.captured(1).toInt() : 0;
        if (Decl.startsWith(QLatin1String("AUTOINC"))) Ado = adAutoInc;
        else if (Decl.contains(QLatin1String("CHAR"))) Ado = adVarWChar;
        else if (Decl == QLatin1String("BIT")) Ado = adBoolean;
        else if (Decl == QLatin1String("SMALLINT")) Ado = adSmallInt;
        else if (Decl.contains(QLatin1String("INT"))) Ado = adInteger;
        else if (Decl == QLatin1String("DATETIME") || Decl == QLatin1String("DATE")) { Ado = adDBTimeStamp; Col.DomainName = QStringLiteral("DBDate"); }
        else if (Decl == QLatin1String("TIME")) { Ado = adDBTimeStamp; Col.DomainName = QStringLiteral("DBTime"); }
        else if (Decl.contains(QLatin1String("DOUBLE")) || Decl.contains(QLatin1String("FLOAT"))) Ado = adDouble;
        else if (Decl.startsWith(QLatin1String("DECIMAL")) || Decl.startsWith(QLatin1String("NUMERIC"))) Ado = adNumeric;
        else if (Decl.contains(QLatin1String("BINARY")) || Decl.contains(QLatin1String("BLOB"))) Ado = adLongVarBinary;
        else if (Decl == QLatin1String("MEMO") || Decl == QLatin1String("TEXT")) Ado = adLongVarWChar;
        if (Ado != adVarWChar)
            Size = Ado == adLongVarWChar ? 536870910 : 0;
        Col.DataType = Ado;
        Col.CharacterMaximumLength = Size;
        for (const TUserFieldDef &F : Stored)
            if (F.Name.compare(Name, Qt::CaseInsensitive) == 0) {
                Col.IsList = F.IsList;
                Col.ListId = F.ListId;
                Col.IsParentF = F.IsParent;
                Col.IsColor = F.IsColor;
                Col.IsImage = F.IsImage;
            }
        if (Ado == adLongVarBinary || (Ado == adVarWChar && (Size == 2048 || Size == 254)))
            Col.IsImage = true;
        Col.IsUnique = Unique.contains(Name, Qt::CaseInsensitive) || S.Int(2) > 0;
        Columns.append(Col);
        C.Progress(1, 1);
    }
    const QByteArray Packet = TableSchemaBytes(Columns);
    C.Out = QJsonArray{AddFileList(C, Packet)};
    C.Result = QJsonObject{{QStringLiteral("base64"), QString::fromLatin1(Packet.toBase64())}};
}

void Update_TableList_Schema(THalveroServer &, TCall &C)
{
    RequireOp(C.A(), Rights::EditTable);
    TSqliteDb &Db = C.Wr();
    const QString Table = UserTable(Db, C.Str(0));
    const QByteArray Xml = FieldListOf(Db, Table);
    if (Xml.isEmpty()) {
        C.Result = QJsonValue::Null;
        return;
    }
    QList<TUserFieldDef> Fields = ReadFieldList(Xml);
    const QStringList Cols = Db.Columns(Table);
    // The design order follows the table's column order again.
    for (TUserFieldDef &F : Fields) {
        const int Ix = int(Cols.indexOf(QRegularExpression(QStringLiteral("^%1$").arg(QRegularExpression::escape(F.Name)),
                                                           QRegularExpression::CaseInsensitiveOption)));
        F.DesignOrder = Ix >= 0 ? Ix + 1 : int(Cols.size()) + F.FieldId;
    }
    Db.Begin();
    StoreSchemaRow(Db, Table, WriteFieldList(Fields), Fields);
    Db.Commit();
    C.Result = QJsonValue::Null;
}

void FixAutoEmpty(THalveroServer &, TCall &C)
{
    RequireOp(C.A(), Rights::EditTable);
    TSqliteDb &Db = C.Wr();
    const QString Table = UserTable(Db, C.Str(0));
    if (!Db.Columns(Table).contains(QStringLiteral("AutoNo"), Qt::CaseInsensitive))
        throw TServerError(QStringLiteral("Table %1 has no AutoNo field").arg(Table));
    Db.Begin();
    const int Missing = Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE AutoNo IS NULL").arg(QuoteIdent(Table))).toInt();
    C.Progress(1, QStringLiteral("Reset:%1").arg(Missing));
    int Next = Db.Scalar(QStringLiteral("SELECT IFNULL(MAX(AutoNo),0)+1 FROM %1").arg(QuoteIdent(Table))).toInt();
    QList<qint64> RowIds;
    {
        TSqlStatement S(Db.Handle(), QStringLiteral("SELECT rowid FROM %1 WHERE AutoNo IS NULL ORDER BY rowid").arg(QuoteIdent(Table)));
        while (S.Next())
            RowIds << S.Int(0);
    }
    for (qint64 R : RowIds)
        Db.Exec(QStringLiteral("UPDATE %1 SET AutoNo=?1 WHERE rowid=?2").arg(QuoteIdent(Table)), {Next++, R});
    Db.Commit();
    C.Progress(1, QStringLiteral("Update:%1").arg(Missing));
    C.Result = true;
}

void UpgradeImageToArchive(THalveroServer &, TCall &C)
{
    RequireOp(C.A(), Rights::EditTable);
    TSqliteDb &Db = C.Wr();
    const QString Table = UserTable(Db, C.Str(0));
    QList<TUserFieldDef> Fields;
    const QByteArray Xml = FieldListOf(Db, Table);
    if (!Xml.isEmpty())
        Fields = ReadFieldList(Xml);
    // Picture columns held as bytes.
    QStringList Blobs;
    {
        TSqlStatement S(Db.Handle(), QStringLiteral("SELECT name, type FROM pragma_table_info(?1, 'main')"));
        S.Bind(1, Table);
        QList<TUserFieldDef> FromTable;
        int N = 0;
        while (S.Next()) {
            const QString Decl = S.Text(1).toUpper();
            if (Decl.contains(QLatin1String("BINARY")) || Decl.contains(QLatin1String("BLOB")))
                Blobs << S.Text(0);
            TUserFieldDef F;
            F.FieldId = F.DesignOrder = ++N;
            F.Name = S.Text(0);
            F.DataType = Decl.startsWith(QLatin1String("AUTOINC")) ? 7 : Decl.contains(QLatin1String("CHAR")) ? 0
                         : Decl == QLatin1String("BIT") ? 4 : Decl.contains(QLatin1String("INT")) ? 1
                         : Decl.contains(QLatin1String("BINARY")) ? 6 : Decl == QLatin1String("DATETIME") ? 2
                         : Decl == QLatin1String("TIME") ? 3 : (Decl.contains(QLatin1String("DOUBLE")) || Decl.startsWith(QLatin1String("NUMERIC"))) ? 11 : 0;
            static const QRegularExpression SizeRe(QStringLiteral("\\((\\d+)"));
            const auto M = SizeRe.match(Decl);
            F.Size = M.hasMatch() ? M.captured(1).toInt() : 250;
            FromTable << F;
        }
        if (Fields.isEmpty())
            Fields = FromTable;
    }
    if (Blobs.isEmpty()) {
        C.Result = true;
        return;
    }
    for (TUserFieldDef &F : Fields)
        if (Blobs.contains(F.Name, Qt::CaseInsensitive)) {
            F.DataType = 0;
            F.Size = 2048;
            F.IsImage = true;
        }
    Db.Begin();
    BuildUserTable(Db, Table, Fields, Table, {});
    const bool HasAuto = Db.Columns(Table).contains(QStringLiteral("AutoNo"), Qt::CaseInsensitive);
    struct TPic { qint64 RowId; qint64 AutoNo; QString Col; QByteArray Data; };
    QList<TPic> Pics;
    for (const QString &Col : Blobs) {
        TSqlStatement S(Db.Handle(), QStringLiteral("SELECT rowid, %1, %2 FROM %3 WHERE typeof(%2)='blob'")
                                         .arg(HasAuto ? QStringLiteral("AutoNo") : QStringLiteral("0"), QuoteIdent(Col), QuoteIdent(Table)));
        while (S.Next())
            Pics.append({S.Int(0), S.Int(1), Col, S.Blob(2)});
    }
    for (const TPic &P : Pics) {
        const QString Name = P.Data.isEmpty() ? QString()
                                              : StoreDocument(C, P.Data, QStringLiteral("GeneralTable"), Table, P.Col, P.AutoNo);
        Db.Exec(QStringLiteral("UPDATE %1 SET %2=?1 WHERE rowid=?2").arg(QuoteIdent(Table), QuoteIdent(P.Col)),
                 {Name.isEmpty() ? QVariant() : QVariant(Name), P.RowId});
        C.Progress(1, 1);
    }
    StoreSchemaRow(Db, Table, WriteFieldList(Fields), Fields);
    Db.Commit();
    C.Result = true;
}

// ---------------------------------------------------------------------------
// Lists

void DeleteVlaueLists(THalveroServer &, TCall &C)
{
    RequireOp(C.A(), Rights::DeleteData);
    TSqliteDb &Db = C.Wr();
    const int Id = C.Int(0);
    Db.Begin();
    // The list row first: its trigger refuses a list a table column still uses.
    const int N = Db.Exec(QStringLiteral("DELETE FROM ValueLists WHERE List_id=?1"), {Id});
    if (N == 0)
        throw TServerError(QStringLiteral("Value list %1 not found").arg(Id));
    Db.Exec(QStringLiteral("DELETE FROM ValueListsD WHERE List_id=?1"), {Id});
    Db.Commit();
    C.Result = true;
}

void GetList(THalveroServer &, TCall &C)
{
    TSqliteDb &Db = C.Rd();
    QStringList Items;
    TSqlStatement S(Db.Handle(), QStringLiteral("SELECT Item_Id, Name_a, Name_e FROM Lists WHERE List_Id=?1 ORDER BY Item_Id"));
    S.Bind(1, C.Int(0));
    while (S.Next()) {
        const QString Text = S.Text(1).trimmed().isEmpty() ? S.Text(2) : S.Text(1);
        Items << QString::number(S.Int(0)) + u'.' + Text;
    }
    C.Out = QJsonArray{Items.join(u'|')};
    C.Result = true;
}

// The values of a user's value list, as GetList gives a program list, for
// the List columns of user tables.
void GetValueList(THalveroServer &, TCall &C)
{
    if (!MayReadValueLists(C.A()))
        throw TServerError(NoRightText);
    TSqliteDb &Db = C.Rd();
    QStringList Items;
    TSqlStatement S(Db.Handle(), QStringLiteral("SELECT Row_ID, Row_data FROM ValueListsD WHERE List_id=?1 ORDER BY Row_ID"));
    S.Bind(1, C.Int(0));
    while (S.Next())
        Items << QString::number(S.Int(0)) + u'.' + S.Text(1);
    C.Out = QJsonArray{Items.join(u'|')};
    C.Result = true;
}

void RepairDB(THalveroServer &, TCall &C)
{
    RequireFeature(C.A(), Rights::EditPermissions);
    TSqliteDb &Db = C.Wr();
    C.Progress(1, QStringLiteral("Reset:3"));
    const QString Check = Db.Scalar(QStringLiteral("PRAGMA integrity_check")).toString();
    if (Check != QLatin1String("ok"))
        throw TServerError(QStringLiteral("The database is damaged: %1").arg(Check));
    C.Progress(1, QStringLiteral("Update:1"));
    Db.ExecScript(QStringLiteral("REINDEX"));
    C.Progress(1, QStringLiteral("Update:1"));
    Db.ExecScript(QStringLiteral("VACUUM"));
    C.Progress(1, QStringLiteral("Update:1"));
    C.Result = QJsonValue::Null;
}

} // namespace

void RegisterSchemaMethods(TMethodTable &T)
{
    const QJsonValue F(false), N = QJsonValue::Null;
    AddMethod(T, "TMethodAdmin.CreateTableSchema", "sSci", true, true, F, {}, &CreateTableSchema);
    AddMethod(T, "TMethodAdmin.GetTableSchema", "sci", true, true, N, {0}, &GetTableSchema);
    AddMethod(T, "TMethodAdmin.UpdateTableSchema", "sSsscio", true, true, F, {}, &UpdateTableSchema);
    AddMethod(T, "TMethodAdmin.CheckTableSchema", "sSss", true, true, N, {}, &CheckTableSchema);
    AddMethod(T, "TMethodAdmin.UpgradeImageToArchive", "sc", true, true, F, {}, &UpgradeImageToArchive);
    AddMethod(T, "TMethodAdmin.Update_TableList_Schema", "ssss", true, false, N, {}, &Update_TableList_Schema);
    AddMethod(T, "TMethodAdmin.DeleteVlaueLists", "iis", true, true, F, {}, &DeleteVlaueLists);
    AddMethod(T, "TMethodAdmin.GetList", "i", true, true, F, {QString()}, &GetList);
    AddMethod(T, "TMethodAdmin.GetValueList", "i", true, true, F, {QString()}, &GetValueList);
    AddMethod(T, "TMethodAdmin.RepairDB", "icb", true, false, N, {}, &RepairDB);
    AddMethod(T, "TMethodAdmin.FixAutoEmpty", "sci", true, true, F, {}, &FixAutoEmpty);
}
