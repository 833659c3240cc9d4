// Providers and the statements built from client text: GetRecords,
// ApplyUpdates and the provider settings, DLookup, DCount, Get_Next_ID,
// DeleteRecord and Exec. Each runs its client statement in client mode
// (Access.h), so the authorizer holds it to the caller's rights.
#include "Server/CallAccess.h"
#include "Server/CardPrinting.h"
#include "Server/Passwords.h"
#include "Server/SecurityTables.h"
#include "Server/SqlTranslate.h"
#include "Server/TableImport.h"
#include "Platform/Base/LetterCode.h"
#include "Platform/Remote/WireEncoding.h"
#include <sqlite3.h>
#include <limits>
#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <charconv>
#include <cmath>

namespace {

struct TColType {
    QString Type;
    int Size = 0;
};

TColType TypeOfDecl(const QString &Decl, int Kind)
{
    const QString D = Decl.toUpper();
    static const QRegularExpression SizeRe(QStringLiteral("\\((\\d+)"));
    const auto M = SizeRe.match(D);
    const int Size = M.hasMatch() ? M.captured(1).toInt() : 0;
    if (D.startsWith(QLatin1String("AUTOINC"))) return {QStringLiteral("autoinc"), 0};
    if (D.contains(QLatin1String("CHAR"))) return {QStringLiteral("widestring"), Size > 0 ? Size : 255};
    if (D == QLatin1String("BIT") || D.startsWith(QLatin1String("BOOL"))) return {QStringLiteral("boolean"), 0};
    if (D == QLatin1String("SMALLINT") || D == QLatin1String("TINYINT")) return {QStringLiteral("smallint"), 0};
    if (D == QLatin1String("BIGINT")) return {QStringLiteral("largeint"), 0};
    if (D.contains(QLatin1String("INT"))) return {QStringLiteral("integer"), 0};
    if (D.startsWith(QLatin1String("DECIMAL")) || D.startsWith(QLatin1String("NUMERIC"))) return {QStringLiteral("bcd"), 0};
    if (D.contains(QLatin1String("DOUBLE")) || D.contains(QLatin1String("FLOAT")) || D.contains(QLatin1String("REAL")) ||
        D == QLatin1String("MONEY"))
        return {QStringLiteral("float"), 0};
    if (D == QLatin1String("DATETIME") || D == QLatin1String("TIMESTAMP")) return {QStringLiteral("datetime"), 0};
    if (D == QLatin1String("DATE")) return {QStringLiteral("date"), 0};
    if (D == QLatin1String("TIME")) return {QStringLiteral("time"), 0};
    if (D.contains(QLatin1String("BINARY")) || D.contains(QLatin1String("BLOB")) || D.contains(QLatin1String("OLE")) ||
        D == QLatin1String("IMAGE"))
        return {QStringLiteral("blob"), 0};
    if (D == QLatin1String("MEMO") || D == QLatin1String("TEXT") || D == QLatin1String("NTEXT")) return {QStringLiteral("memo"), 0};
    if (!D.isEmpty()) return {QStringLiteral("widestring"), 255};
    // An expression: the first row's value decides.
    switch (Kind) {
    case SQLITE_INTEGER: return {QStringLiteral("largeint"), 0};
    case SQLITE_FLOAT: return {QStringLiteral("float"), 0};
    case SQLITE_BLOB: return {QStringLiteral("blob"), 0};
    default: return {QStringLiteral("widestring"), 255};
    }
}

void AppendJsonString(QByteArray &Out, const char *P, int Len)
{
    // A text column may hold bytes that are not UTF-8 (an import block, a
    // CAST in a statement): they go out as U+FFFD, so the reply stays JSON
    // that every client reads.
    if (!QByteArrayView(P, Len).isValidUtf8()) {
        const QByteArray Fixed = QString::fromUtf8(P, Len).toUtf8();
        AppendJsonString(Out, Fixed.constData(), int(Fixed.size()));
        return;
    }
    static const char Hex[] = "0123456789abcdef";
    Out += '"';
    int Run = 0; // start of the pending span that needs no escaping
    for (int I = 0; I < Len; ++I) {
        const unsigned char C = static_cast<unsigned char>(P[I]);
        if (C >= 0x20 && C != '"' && C != '\\')
            continue;
        Out.append(P + Run, I - Run);
        Run = I + 1;
        switch (C) {
        case '"': Out += "\\\""; break;
        case '\\': Out += "\\\\"; break;
        case '\n': Out += "\\n"; break;
        case '\r': Out += "\\r"; break;
        case '\t': Out += "\\t"; break;
        default:
            Out += "\\u00";
            Out += Hex[C >> 4];
            Out += Hex[C & 15];
        }
    }
    Out.append(P + Run, Len - Run);
    Out += '"';
}

void AppendInt(QByteArray &Out, qint64 V)
{
    char Buf[24];
    const auto R = std::to_chars(Buf, Buf + sizeof Buf, V);
    Out.append(Buf, R.ptr - Buf);
}

void AppendDouble(QByteArray &Out, double V)
{
    char Buf[32];
    const auto R = std::to_chars(Buf, Buf + sizeof Buf, V);
    Out.append(Buf, R.ptr - Buf);
}

void AppendJsonString(QByteArray &Out, const QString &S)
{
    const QByteArray U = S.toUtf8();
    AppendJsonString(Out, U.constData(), int(U.size()));
}

struct TTableInfo {
    QStringList Keys;
    QHash<QString, bool> NotNull;
    QHash<QString, QString> Decl;
};

TTableInfo TableInfo(sqlite3 *Db, const QString &Table)
{
    TTableInfo I;
    TSqlStatement S(Db, QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1, 'main') ORDER BY pk"));
    S.Bind(1, Table);
    while (S.Next()) {
        const QString N = S.Text(0);
        I.Decl.insert(N.toLower(), S.Text(1));
        I.NotNull.insert(N.toLower(), S.Int(2) != 0);
        if (S.Int(3) > 0)
            I.Keys << N;
    }
    return I;
}


QVariant BindValue(const QJsonValue &V, const QString &Decl)
{
    const QString D = Decl.toUpper();
    if (V.isNull() || V.isUndefined())
        return QVariant();
    if (V.isBool())
        return QVariant(V.toBool() ? 1 : 0);
    if (V.isDouble()) {
        const double X = V.toDouble();
        if (D.contains(QLatin1String("DOUBLE")) || D.contains(QLatin1String("FLOAT")) || D.contains(QLatin1String("REAL")))
            return QVariant(X);
        // A JSON integer is taken as written: through a double 18 digits would
        // round. One past the 64-bit range was read as a double and stays one.
        if (const QVariant Whole = V.toVariant(); Whole.typeId() == QMetaType::LongLong)
            return Whole;
        if (std::floor(X) == X && std::fabs(X) < 9.2e18)
            return QVariant(qint64(X));
        return QVariant(X);
    }
    if (V.isString()) {
        if (D.contains(QLatin1String("BINARY")) || D.contains(QLatin1String("BLOB")))
            return QVariant(QByteArray::fromBase64(V.toString().toLatin1()));
        if ((D == QLatin1String("BIT") || D.startsWith(QLatin1String("BOOL"))))
            return QVariant(V.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? 1 : 0);
        return QVariant(V.toString());
    }
    throw TServerError(QStringLiteral("Unsupported value in a change"));
}


QString Upper(const QString &S) { return S.trimmed().toUpper(); }

// A table named by the client: must exist and be one a client may name (a
// table an older database holds under a schema's name is not, nor an
// unfinished import's rows); its stored spelling is returned.
QString ResolveTable(TSqliteDb &Db, const QString &Name)
{
    QString N = Name.trimmed();
    if (N.startsWith(u'[') && N.endsWith(u']'))
        N = N.mid(1, N.size() - 2);
    const QString Real = Db.TableName(N);
    if (Real.isEmpty() || Real.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) ||
        Real.compare(QLatin1String("Doc_Archive"), Qt::CaseInsensitive) == 0 ||
        Real.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0 || Real.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0 ||
        IsStagingTable(Real.toUtf8().constData()))
        throw TServerError(QStringLiteral("Table not found: %1").arg(Name));
    return Real;
}

// A client's statement or condition longer than the server takes is refused.
void CheckStatementSize(TCall &C, const QString &Text)
{
    const int Max = C.Srv().Limits().MaxStatementChars;
    if (Text.size() > Max)
        throw TServerError(QStringLiteral("The statement is too long: %1 characters, at most %2").arg(Text.size()).arg(Max));
}

// A statement made of the server's frame and a client's condition: prepared
// and run as the client's, reading only.
QString Condition(TCall &C, const QString &Where)
{
    CheckStatementSize(C, Where);
    return TranslateSql(Where).trimmed();
}

// The session's provider Name, made when it has none (within the bound of
// providers a session keeps).
TProvider &SessionProvider(TCall &C, const QString &Name)
{
    auto &All = C.S().Providers;
    const QString Key = Name.trimmed().toUpper();
    if (!All.contains(Key) && All.size() >= C.Srv().Limits().MaxProviders)
        throw TServerError(QStringLiteral("Too many providers in this session (at most %1): close some first")
                               .arg(C.Srv().Limits().MaxProviders));
    return All[Key];
}

// After a provider was stored: the account keeps no more than its bound.
void KeepProvider(TCall &C, const QString &Name)
{
    const QString Key = Name.trimmed().toUpper();
    KeepWithinAccount(C, [&] { C.S().Providers.remove(Key); });
}

bool IsRecordNumber(const QString &Column) { return Column.compare(QLatin1String("AutoNo"), Qt::CaseInsensitive) == 0; }

// The next record number of a user table: reserved for the caller, so a
// number is handed out once even when two workstations ask at the same
// moment (the column's UNIQUE index backs it).
qint64 NextRecordNumber(THalveroServer &Srv, TCall &C, TSqliteDb &Db, const QString &Table)
{
    TServerScope Own(C.A());
    const qint64 Floor =
        Db.Scalar(QStringLiteral("SELECT IFNULL(MAX(AutoNo),0)+1 FROM %1").arg(QuoteIdent(Table))).toLongLong();
    return Srv.ReserveNumber(Table, QStringLiteral("AutoNo"), Floor);
}

void Get_Next_ID(THalveroServer &Srv, TCall &C)
{
    TSqliteDb &Db = C.Rd();
    const QString Table = ResolveTable(Db, C.Str(0));
    const QString Key = C.Str(1).trimmed();
    if (!Db.Columns(Table).contains(Key, Qt::CaseInsensitive))
        throw TServerError(QStringLiteral("Field not found: %1").arg(Key));
    if (Table.compare(QLatin1String("secUsers"), Qt::CaseInsensitive) == 0 &&
        Key.compare(QLatin1String("User_ID"), Qt::CaseInsensitive) == 0 && C.Str(2).trimmed().isEmpty()) {
        // A new account's id: above every id ever given, and reserved, so two
        // workstations adding accounts at once do not get the same one.
        TServerScope Own(C.A());
        C.Result = int(Srv.ReserveNumber(Table, Key, NextAccountIdFloor(Db)));
        return;
    }
    if (IsRecordNumber(Key) && C.Str(2).trimmed().isEmpty()) {
        // Only who may add or change records takes numbers.
        if (!C.A().Op(Rights::AddData) && !C.A().Op(Rights::EditData))
            throw TServerError(NoRightText);
        C.Result = int(NextRecordNumber(Srv, C, Db, Table));
        return;
    }
    QString Sql = QStringLiteral("SELECT IFNULL(MAX(%1),0)+1 FROM %2").arg(QuoteIdent(Key), QuoteIdent(Table));
    if (!C.Str(2).trimmed().isEmpty())
        Sql += QStringLiteral(" WHERE ") + Condition(C, C.Str(2));
    TClientScope Client(C.A());
    TSqlStatement S(Db.Handle(), Sql);
    if (S.HasTail() || !S.IsReadOnly())
        throw TServerError(QStringLiteral("Invalid filter"));
    C.Result = S.Next() ? int(S.Int(0)) : 1;
}

void DLookup(THalveroServer &, TCall &C)
{
    TSqliteDb &Db = C.Rd();
    const QString Table = ResolveTable(Db, C.Str(0));
    QString Field = C.Str(1).trimmed();
    if (Field.startsWith(u'[') && Field.endsWith(u']'))
        Field = Field.mid(1, Field.size() - 2);
    if (!Db.Columns(Table).contains(Field, Qt::CaseInsensitive))
        throw TServerError(QStringLiteral("Field not found: %1").arg(Field));
    QString Sql = QStringLiteral("SELECT %1 FROM %2").arg(QuoteIdent(Field), QuoteIdent(Table));
    if (!C.Str(2).trimmed().isEmpty())
        Sql += QStringLiteral(" WHERE ") + Condition(C, C.Str(2));
    Sql += QStringLiteral(" LIMIT 1");
    TClientScope Client(C.A());
    TSqlStatement S(Db.Handle(), Sql);
    if (S.HasTail() || !S.IsReadOnly())
        throw TServerError(QStringLiteral("Invalid condition"));
    C.Result = S.Next() && !S.IsNull(0) ? S.Value(0).toString() : QString();
}

void DCount(THalveroServer &, TCall &C)
{
    TSqliteDb &Db = C.Rd();
    // Through CountRecords both texts arrive encoded (the name letter-encoded,
    // the condition URL-and-letter); the table designer sends them plain.
    QString Table = C.Str(0), Where = C.Str(1);
    if (Db.TableName(Table).isEmpty() && LooksLetterEncoded(Table)) {
        Table = DecodeLetters(Table);
        Where = Where.isEmpty() ? Where : UrlAndLetterDecode(Where);
    }
    const QString Real = Db.TableName(Table.trimmed());
    if (Real.isEmpty()) {
        C.S().LastError = QStringLiteral("Table not found: %1").arg(Table);
        C.Result = 0; // a table that does not exist holds no rows
        return;
    }
    QString Sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(QuoteIdent(Real));
    if (!Where.trimmed().isEmpty())
        Sql += QStringLiteral(" WHERE ") + Condition(C, Where);
    TClientScope Client(C.A());
    TSqlStatement S(Db.Handle(), Sql);
    if (S.HasTail() || !S.IsReadOnly())
        throw TServerError(QStringLiteral("Invalid condition"));
    C.Result = S.Next() ? int(S.Int(0)) : 0;
}

// The right a statement that writes Table with a condition of the client
// needs: no row rule can be checked there, so the security tables refuse it
// (secUsers, clock values) or want the administrator's right (Settings).
void CheckStatementWrite(TCall &C, const QString &Table, QChar Op)
{
    if (Table.compare(QLatin1String("secUsers"), Qt::CaseInsensitive) == 0)
        throw TServerError(NoRightText); // users go through the security window's checks
    if (Table.compare(QLatin1String("Settings"), Qt::CaseInsensitive) == 0)
        RequireFeature(C.A(), Rights::EditPermissions);
    // A statement's clock values cannot be checked (known types, Clock_ID in
    // range): clocks are added and changed through provider updates only.
    if (Table.compare(QLatin1String("Clocks"), Qt::CaseInsensitive) == 0 && Op != u'd')
        throw TServerError(QStringLiteral("Clocks are changed through the clock setup only"));
    CheckTableWrite(C.A(), Table, Op, {});
}

void DeleteRecord(THalveroServer &, TCall &C)
{
    TSqliteDb &Db = C.Wr();
    const QString Table = ResolveTable(Db, C.Str(0));
    const QString Where = C.Str(1).trimmed();
    if (Where.isEmpty())
        throw TServerError(QStringLiteral("A condition is required to delete records"));
    CheckStatementWrite(C, Table, u'd');
    Db.Begin();
    {
        TClientScope Client(C.A(), Table, woDelete);
        TSqlStatement S(Db.Handle(), QStringLiteral("DELETE FROM %1 WHERE %2").arg(QuoteIdent(Table), Condition(C, Where)));
        if (S.HasTail())
            throw TServerError(QStringLiteral("Invalid condition"));
        S.Run();
    }
    Db.Commit();
    C.Result = true;
}

void Exec(THalveroServer &, TCall &C)
{
    const QString Text = UrlAndLetterDecode(C.Str(0));
    CheckStatementSize(C, Text);
    const QString Sql = TranslateSql(Text).trimmed();
    const QString Kw = FirstKeyword(Sql);
    QChar Op;
    int Ops = 0;
    QRegularExpression Re;
    if (Kw == QLatin1String("UPDATE")) {
        Op = u'm';
        Ops = woUpdate;
        Re.setPattern(QStringLiteral("^\\s*UPDATE\\s+(?:\\[([^\\]]+)\\]|\"([^\"]+)\"|([\\w]+))"));
    } else if (Kw == QLatin1String("DELETE")) {
        Op = u'd';
        Ops = woDelete;
        Re.setPattern(QStringLiteral("^\\s*DELETE\\s+(?:\\*\\s+)?FROM\\s+(?:\\[([^\\]]+)\\]|\"([^\"]+)\"|([\\w]+))"));
    } else if (Kw == QLatin1String("INSERT")) {
        Op = u'i';
        Ops = woInsert;
        Re.setPattern(QStringLiteral("^\\s*INSERT\\s+INTO\\s+(?:\\[([^\\]]+)\\]|\"([^\"]+)\"|([\\w]+))"));
    } else {
        throw TServerError(QStringLiteral("Only UPDATE, INSERT and DELETE statements may be run"));
    }
    Re.setPatternOptions(QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const auto Mt = Re.match(Sql);
    if (!Mt.hasMatch())
        throw TServerError(QStringLiteral("Cannot tell which table the statement changes"));
    QString Table = Mt.captured(1);
    if (Table.isEmpty())
        Table = Mt.captured(2);
    if (Table.isEmpty())
        Table = Mt.captured(3);
    TSqliteDb &Db = C.Wr();
    Table = ResolveTable(Db, Table);
    CheckStatementWrite(C, Table, Op);
    // The authorizer sees the table the statement really writes: a name that
    // only looks like the target (a schema prefix, a sub-query) is refused.
    Db.Begin();
    // A card's print count never goes below 0, whatever the statement says.
    bool Counted = false;
    {
        TServerScope Own(C.A());
        Counted = TableInfo(Db.Handle(), Table).Decl.contains(QStringLiteral("print_count"));
    }
    const QString Negative = QStringLiteral("SELECT count(*) FROM %1 WHERE Print_count < 0").arg(QuoteIdent(Table));
    const qint64 NegativeBefore = Counted ? Db.Scalar(Negative).toLongLong() : 0;
    {
        TClientScope Client(C.A(), Table, Ops);
        TSqlStatement S(Db.Handle(), Sql);
        if (S.HasTail())
            throw TServerError(QStringLiteral("Only one statement may be run at a time"));
        S.Run();
    }
    if (Counted && Db.Scalar(Negative).toLongLong() > NegativeBefore)
        throw TServerError(QStringLiteral("Print_count cannot be negative"));
    Db.Commit();
    C.Result = true;
}

// Statements the server keeps for providers the client binds to directly;
// SetProviderParams supplies the tail.
QString ServerBase(const QString &Name)
{
    const QString N = Upper(Name);
    if (N == QLatin1String("USER_LOG"))
        return QStringLiteral("SELECT secLog.*, secUsers.User_name, Table_List.Table_Name FROM (secLog INNER JOIN secUsers"
                              " ON secLog.User_id = secUsers.User_ID) LEFT JOIN Table_List ON secLog.Table_ID ="
                              " Table_List.Table_id ");
    if (N == QLatin1String("FINGER_SEARCH"))
        return QStringLiteral("SELECT * FROM Clocks ");
    return QStringLiteral("SELECT * ");
}

// The name of a provider whose statement is about to be replaced. Its
// earlier statement is dropped first, so a refused request leaves none that
// a later open could quietly run.
QString ReplaceProvider(TCall &C, const QString &Name)
{
    if (Name.trimmed().isEmpty())
        throw TServerError(QStringLiteral("Provider name is empty"));
    C.S().Providers.remove(Upper(Name));
    return Name.trimmed();
}

void SetProviderSQLEncr(THalveroServer &, TCall &C)
{
    const QString Name = ReplaceProvider(C, DecodeLetters(C.Str(0)));
    const QString Sql = UrlAndLetterDecode(C.Str(1));
    CheckStatementSize(C, Sql);
    TranslateSql(Sql);
    TProvider &P = SessionProvider(C, Name);
    P.BaseSql = Sql;
    P.Tail.clear();
    KeepProvider(C, Name);
    C.Result = true;
}

void SetProviderParams(THalveroServer &, TCall &C)
{
    const QString N = Upper(C.Str(0));
    CheckStatementSize(C, C.Str(1));
    if (!C.S().Providers.contains(N))
        SessionProvider(C, C.Str(0)) = TProvider{ServerBase(C.Str(0)), QString(), {}};
    TProvider &P = C.S().Providers[N];
    // A statement the server built and scoped takes nothing from the client.
    if (P.Sealed)
        throw TServerError(QStringLiteral("The provider %1 takes no filter").arg(C.Str(0)));
    P.Tail = C.Str(1);
    KeepProvider(C, C.Str(0));
    C.Result = true;
}

void RefreshProvider(THalveroServer &, TCall &C)
{
    // Every fetch runs the statement afresh, so there is nothing cached to drop.
    C.Result = true;
}

void CloseProvider(THalveroServer &, TCall &C)
{
    C.S().Providers.remove(Upper(C.Str(0)));
    CountHeld(C);
    C.Result = true;
}

// A column a client names (brackets allowed), as the catalogue spells it.
QString CatalogueColumn(const QStringList &Known, QString N)
{
    N = N.trimmed();
    if (N.startsWith(u'[') && N.endsWith(u']'))
        N = N.mid(1, N.size() - 2);
    for (const QString &K : Known)
        if (K.compare(N, Qt::CaseInsensitive) == 0)
            return K;
    throw TServerError(QStringLiteral("Field not found: %1").arg(N));
}

// The columns of a list "a,[b]" as the catalogue spells them, quoted.
QStringList QuotedColumns(const QStringList &Known, const QString &List)
{
    QStringList Cols;
    for (const QString &N : List.split(u',', Qt::SkipEmptyParts))
        Cols << QuoteIdent(CatalogueColumn(Known, N));
    if (Cols.isEmpty())
        throw TServerError(QStringLiteral("No columns to show"));
    return Cols;
}

// A provider whose statement the server builds from a table, its columns and
// a filter of column = value pairs: every name must be one of the catalogue's,
// and the values are bound, never written into the text.
void SetProviderPick(THalveroServer &, TCall &C)
{
    const QString Name = ReplaceProvider(C, C.Str(0));
    TSqliteDb &Db = C.Rd();
    const QString Table = ResolveTable(Db, C.Str(1));
    const QStringList Known = Db.Columns(Table);
    auto Column = [&](const QString &N) { return CatalogueColumn(Known, N); };
    const QStringList Cols = QuotedColumns(Known, C.Str(2));
    QStringList Where;
    QVariantList Values;
    const QJsonObject Filter = C.Obj(3);
    for (auto It = Filter.begin(); It != Filter.end(); ++It) {
        if (It.value().isObject() || It.value().isArray())
            throw TServerError(QStringLiteral("A filter value must be a single value"));
        Values << It.value().toVariant();
        Where << QStringLiteral("%1 = ?%2").arg(QuoteIdent(Column(It.key()))).arg(Values.size());
    }
    QString Sql = QStringLiteral("SELECT %1 FROM %2").arg(Cols.join(QStringLiteral(", ")), QuoteIdent(Table));
    if (!Where.isEmpty())
        Sql += QStringLiteral(" WHERE ") + Where.join(QStringLiteral(" AND "));
    TProvider &P = SessionProvider(C, Name);
    P.BaseSql = Sql;
    P.Bound = Values;
    KeepProvider(C, Name);
    C.Result = true;
}

// A date the client sends for a date column: yyyy-mm-dd (a Hijri date of an
// "A_" column too: its year is taken as it stands).
QString CardListDate(const QJsonValue &V, const QString &What)
{
    const QString T = V.toString().trimmed();
    const QDate D = QDate::fromString(T.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!V.isString() || !D.isValid())
        throw TServerError(QStringLiteral("%1 is not a date (yyyy-mm-dd): %2").arg(What, T));
    return D.toString(Qt::ISODate);
}

// The card-print list: the records of one user table that one user entered,
// between two card dates and narrowed by column values. Whose cards are
// listed is the session's user unless the caller may view the user log;
// the statement is built here from names of the catalogue, every value is
// bound, and the provider takes no tail or parameter from the client later.
// Out: the statement and its values, in the order of ?1, ?2 ...
void SetProviderCardList(THalveroServer &, TCall &C)
{
    const QString Name = ReplaceProvider(C, C.Str(0));
    TSqliteDb &Db = C.Rd();
    const QString Table = ResolveTable(Db, C.Str(1));
    {
        TServerScope Own(C.A());
        if (Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM Table_List WHERE Table_Name = ?1 COLLATE NOCASE"), {Table}).toInt() == 0)
            throw TServerError(QStringLiteral("%1 is not a user table").arg(Table));
    }
    const QStringList Known = Db.Columns(Table);
    QHash<QString, QString> Decl;
    {
        TServerScope Own(C.A());
        TSqlStatement S(Db.Handle(), QStringLiteral("SELECT name, upper(type) FROM pragma_table_info(?1, 'main')"));
        S.Bind(1, Table);
        while (S.Next())
            Decl.insert(S.Text(0).toLower(), S.Text(1));
    }
    const QStringList Cols = QuotedColumns(Known, C.Str(2));

    int UserId = C.Int(6);
    if (UserId == 0)
        UserId = C.S().UserId;
    if (UserId != C.S().UserId && !C.A().Feature(Rights::ViewLog))
        throw TServerError(NoRightText);

    QStringList Where;
    QVariantList Values;
    auto Bind = [&](const QVariant &V) {
        Values << V;
        return QStringLiteral("?%1").arg(Values.size());
    };
    Where << QStringLiteral("%1 = %2").arg(QuoteIdent(CatalogueColumn(Known, QStringLiteral("User_ID"))), Bind(UserId));

    const QJsonObject Filter = C.Obj(3);
    for (auto It = Filter.begin(); It != Filter.end(); ++It) {
        const QJsonValue V = It.value();
        if (V.isObject() || V.isArray() || V.isNull() || V.isUndefined())
            throw TServerError(QStringLiteral("A filter value must be a single value"));
        const QString Col = CatalogueColumn(Known, It.key());
        const QString D = Decl.value(Col.toLower());
        if (D == QLatin1String("DATETIME") || D == QLatin1String("DATE") || D == QLatin1String("TIMESTAMP")) {
            Where << QStringLiteral("date(%1) = %2").arg(QuoteIdent(Col), Bind(CardListDate(V, Col)));
        } else if (D == QLatin1String("TIME")) {
            const QTime T = QTime::fromString(V.toString().trimmed(), QStringLiteral("H:m"));
            const QTime T2 = T.isValid() ? T : QTime::fromString(V.toString().trimmed(), QStringLiteral("H:m:s"));
            if (!T2.isValid())
                throw TServerError(QStringLiteral("%1 is not a time (hh:mm): %2").arg(Col, V.toString()));
            Where << QStringLiteral("time(%1) = %2").arg(QuoteIdent(Col), Bind(T2.toString(QStringLiteral("HH:mm:ss"))));
        } else if (V.isBool()) {
            Where << QStringLiteral("%1 = %2").arg(QuoteIdent(Col), Bind(V.toBool() ? 1 : 0));
        } else {
            Where << QStringLiteral("%1 = %2").arg(QuoteIdent(Col), Bind(V.toVariant()));
        }
    }

    const QString CardDate = QuoteIdent(CatalogueColumn(Known, QStringLiteral("Card_Date")));
    const QString From = C.Str(4).trimmed(), To = C.Str(5).trimmed();
    const QString FromIso = From.isEmpty() ? QString() : CardListDate(QJsonValue(From), QStringLiteral("From"));
    const QString ToIso = To.isEmpty() ? QString() : CardListDate(QJsonValue(To), QStringLiteral("To"));
    if (!FromIso.isEmpty() && !ToIso.isEmpty() && ToIso < FromIso)
        throw TServerError(QStringLiteral("The date range ends (%1) before it starts (%2)").arg(ToIso, FromIso));
    if (!FromIso.isEmpty() && !ToIso.isEmpty()) {
        const QString A = Bind(FromIso);
        Where << QStringLiteral("date(%1) BETWEEN date(%2) AND date(%3)").arg(CardDate, A, Bind(ToIso));
    } else if (!FromIso.isEmpty()) {
        Where << QStringLiteral("date(%1) >= date(%2)").arg(CardDate, Bind(FromIso));
    } else if (!ToIso.isEmpty()) {
        Where << QStringLiteral("date(%1) <= date(%2)").arg(CardDate, Bind(ToIso));
    }

    const QString Sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                            .arg(Cols.join(QStringLiteral(", ")), QuoteIdent(Table), Where.join(QStringLiteral(" AND ")));
    TProvider &P = SessionProvider(C, Name);
    P.BaseSql = Sql;
    P.Bound = Values;
    P.Sealed = true;
    KeepProvider(C, Name);
    QJsonArray Params;
    for (const QVariant &V : Values)
        Params << QJsonValue::fromVariant(V);
    C.Result = true;
    C.Out = QJsonArray{Sql, Params};
}

QString ProviderSql(TCall &C, const QString &Name)
{
    const auto It = C.S().Providers.constFind(Upper(Name));
    QString Sql = It == C.S().Providers.constEnd() ? QString() : It->BaseSql + It->Tail;
    if (Sql.trimmed().isEmpty())
        throw TServerError(QStringLiteral("Provider %1 has no statement").arg(Name));
    Sql = TranslateSql(Sql).trimmed();
    const QString Kw = FirstKeyword(Sql);
    if (Kw != QLatin1String("SELECT") && Kw != QLatin1String("WITH"))
        throw TServerError(QStringLiteral("A provider statement must be one SELECT"));
    return Sql;
}

void GetRecords(THalveroServer &Srv, TCall &C)
{
    const QString Sql = ProviderSql(C, C.Str(0));
    const qint64 Cap = Srv.Limits().MaxReplyBytes;
    TSqliteDb &Db = C.Rd();
    TClientScope Client(C.A());
    TSqlStatement S(Db.Handle(), Sql);
    if (S.HasTail())
        throw TServerError(QStringLiteral("A provider statement must be one SELECT"));
    if (!S.IsReadOnly())
        throw TServerError(QStringLiteral("A provider statement may only read"));
    const QVariantList Bound = C.S().Providers.value(Upper(C.Str(0))).Bound;
    for (int I = 0; I < Bound.size(); ++I)
        S.Bind(I + 1, Bound[I]);
    const QJsonObject Params = C.Obj(1);
    if (C.S().Providers.value(Upper(C.Str(0))).Sealed && !Params.isEmpty())
        throw TServerError(QStringLiteral("The provider %1 takes no parameters").arg(C.Str(0)));
    for (auto It = Params.begin(); It != Params.end(); ++It) {
        const int Ix = S.ParamIndex(It.key());
        if (Ix <= 0)
            throw TServerError(QStringLiteral("Unknown parameter: %1").arg(It.key()));
        S.Bind(Ix, It.value().toVariant());
    }
    const int N = S.ColumnCount();
    bool HasRow = S.Next();
    // A column a read connection's view computes (a secret held back) takes
    // the type and key of the table column it stands for.
    QStringList Read;
    for (int I = 0; I < N; ++I)
        if (!S.OriginTable(I).isEmpty() && !Read.contains(S.OriginTable(I)))
            Read << S.OriginTable(I);
    // Field descriptions: declared type, origin table and key.
    QHash<QString, TTableInfo> Infos;
    QList<TColType> Types;
    struct THead {
        QString Name;
        bool Required, Key;
    };
    QList<THead> Heads;
    for (int I = 0; I < N; ++I) {
        QString Table = S.OriginTable(I);
        QString Origin = S.OriginColumn(I);
        QString Decl = S.DeclType(I);
        if (Table.isEmpty() && Decl.isEmpty())
            for (const QString &R : std::as_const(Read))
                if (const QString Col = ShadowedColumn(R, S.ColumnName(I), &Decl); !Col.isEmpty()) {
                    Table = R;
                    Origin = Col;
                    break;
                }
        TColType T = TypeOfDecl(Decl, HasRow ? S.ColumnKind(I) : SQLITE_NULL);
        bool Key = false, Required = false;
        if (!Table.isEmpty()) {
            if (!Infos.contains(Table)) {
                TServerScope Own(C.A());
                Infos.insert(Table, TableInfo(Db.Handle(), Table));
            }
            const TTableInfo &Ti = Infos[Table];
            Key = Ti.Keys.contains(Origin, Qt::CaseInsensitive);
            Required = Ti.NotNull.value(Origin.toLower());
            if (!Key && Ti.Keys.isEmpty() && Origin.compare(QLatin1String("AutoNo"), Qt::CaseInsensitive) == 0)
                Key = true;
        }
        Types << T;
        Heads.append({S.ColumnName(I), Required, Key});
    }
    // The rows first: a column whose stored values do not fit its declared
    // type (fractions in a whole-number column, a text longer than its size,
    // both left by older changes of a table) is described as what it holds,
    // so the client keeps each value exactly as stored and finds the row by it.
    QByteArray Rows;
    Rows.reserve(1 << 16);
    bool FirstRow = true;
    sqlite3_stmt *H = S.Handle();
    while (HasRow) {
        if (Rows.size() > Cap)
            throw TServerError(QStringLiteral("The result is larger than the server's limit of %1 MiB; narrow the query")
                                   .arg(double(Cap) / (1 << 20), 0, 'f', Cap < (1 << 20) ? 2 : 0));
        Rows += FirstRow ? "[" : ",[";
        FirstRow = false;
        for (int I = 0; I < N; ++I) {
            if (I)
                Rows += ',';
            switch (sqlite3_column_type(H, I)) {
            case SQLITE_NULL: Rows += "null"; break;
            case SQLITE_INTEGER: {
                const qint64 V = sqlite3_column_int64(H, I);
                if (Types[I].Type == QLatin1String("boolean")) {
                    Rows += V ? "true" : "false";
                    break;
                }
                // A whole number past the declared type's range (left by an
                // older change of the table) widens the column as a fraction does.
                const bool PastInteger = V < std::numeric_limits<qint32>::min() || V > std::numeric_limits<qint32>::max();
                if (Types[I].Type == QLatin1String("smallint") && (V < -32768 || V > 32767))
                    Types[I] = {PastInteger ? QStringLiteral("largeint") : QStringLiteral("integer"), 0};
                else if (Types[I].Type == QLatin1String("integer") && PastInteger)
                    Types[I] = {QStringLiteral("largeint"), 0};
                AppendInt(Rows, V);
                break;
            }
            case SQLITE_FLOAT: {
                const double D = sqlite3_column_double(H, I);
                if ((Types[I].Type == QLatin1String("integer") || Types[I].Type == QLatin1String("smallint") ||
                     Types[I].Type == QLatin1String("largeint")) && D != std::trunc(D))
                    Types[I] = {QStringLiteral("float"), 0};
                if (std::isfinite(D))
                    AppendDouble(Rows, D);
                else
                    Rows += "null";
                break;
            }
            case SQLITE_TEXT: {
                const char *P = reinterpret_cast<const char *>(sqlite3_column_text(H, I));
                const int Bytes = sqlite3_column_bytes(H, I);
                if (Types[I].Type == QLatin1String("widestring") && Bytes > Types[I].Size)
                    Types[I].Size = qMax(Types[I].Size, int(QString::fromUtf8(P, Bytes).size()));
                AppendJsonString(Rows, P, Bytes);
                break;
            }
            default: {
                const QByteArray B(static_cast<const char *>(sqlite3_column_blob(H, I)), sqlite3_column_bytes(H, I));
                Rows += '"' + B.toBase64() + '"';
            }
            }
        }
        Rows += ']';
        HasRow = S.Next();
    }
    QByteArray Out;
    Out.reserve(Rows.size() + 64 * N + 32);
    Out += "{\"fields\":[";
    for (int I = 0; I < N; ++I) {
        if (I)
            Out += ',';
        Out += "{\"name\":";
        AppendJsonString(Out, Heads[I].Name);
        Out += ",\"type\":\"" + Types[I].Type.toLatin1() + "\",\"size\":" + QByteArray::number(Types[I].Size) +
               ",\"required\":" + (Heads[I].Required ? "true" : "false") + ",\"key\":" + (Heads[I].Key ? "true" : "false") + '}';
    }
    Out += "],\"rows\":[";
    Out += Rows;
    Out += "]}";
    C.RawResult = Out;
}

// The value of a column in the change's new values, then its old ones.
QJsonValue ChangeValue(const QJsonObject &New, const QJsonObject &Old, const char *Col)
{
    for (const QJsonObject *O : {&New, &Old})
        for (auto It = O->begin(); It != O->end(); ++It)
            if (It.key().compare(QLatin1String(Col), Qt::CaseInsensitive) == 0)
                return It.value();
    return QJsonValue();
}

// The archived pictures a record's change replaced by another picture: the
// stored name the column held, checked in for this very record and column.
// A picture cleared to nothing keeps its archive copy, as the data-entry
// form's Clear promises; a name archived for another record is never taken.
struct TReplacedPicture {
    QString Name, Column;
};
QList<TReplacedPicture> ReplacedPictures(TSqliteDb &Db, const QString &Table, const QStringList &Cols, const QVariantList &Vals,
                                         const QJsonObject &Old, const QHash<QString, QString> &Origin, const QJsonValue &AutoNo)
{
    static const QRegularExpression Stored(QStringLiteral("^[0-9A-F]{32}\\.(gif|png|jpg|bmp|tif|bin)$"));
    QList<TReplacedPicture> Found;
    if (!AutoNo.isDouble())
        return Found;
    for (qsizetype I = 0; I < Cols.size(); ++I) {
        const QString New = Vals[I].typeId() == QMetaType::QString ? Vals[I].toString() : QString();
        if (New.isEmpty())
            continue;
        QString Was;
        for (auto It = Old.begin(); It != Old.end(); ++It)
            if (Origin.value(It.key().toLower()).compare(Cols[I], Qt::CaseInsensitive) == 0 && It.value().isString())
                Was = It.value().toString();
        if (Was == New || !Stored.match(Was).hasMatch())
            continue;
        if (Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM Doc_Archive WHERE Stored_name=?1 AND Table_Name=?2 COLLATE NOCASE"
                                     " AND Field_Name=?3 COLLATE NOCASE AND Auto_No=?4"),
                      {Was, Table, Cols[I], qint64(AutoNo.toDouble())})
                .toInt() > 0)
            Found.append({Was, Cols[I]});
    }
    return Found;
}

// Once every change of an apply is made: a replaced picture that no row of
// the table names any more in its column loses its archive row (its file
// goes after the commit); the names taken are returned.
QStringList TakeReplacedPictures(TSqliteDb &Db, const QString &Table, const QList<TReplacedPicture> &Replaced)
{
    QStringList Taken;
    for (const TReplacedPicture &R : Replaced) {
        if (Taken.contains(R.Name) ||
            Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=?1").arg(QuoteIdent(Table), QuoteIdent(R.Column)), {R.Name}).toInt() > 0)
            continue;
        Db.Exec(QStringLiteral("DELETE FROM Doc_Archive WHERE Stored_name=?1"), {R.Name});
        Taken << R.Name;
    }
    return Taken;
}

void ApplyUpdates(THalveroServer &Srv, TCall &C)
{
    const QString Sql = ProviderSql(C, C.Str(0));
    // The statement's table: the origin of its columns.
    QString Table;
    QHash<QString, QString> Origin; // result column (lower) -> table column
    {
        // Only prepared, never run: the statement's columns map to the table,
        // the password column included.
        TClientScope Client(C.A(), QString(), 0, true);
        TSqlStatement S(C.Rd().Handle(), Sql);
        if (S.HasTail() || !S.IsReadOnly())
            throw TServerError(QStringLiteral("A provider statement must be one SELECT"));
        QHash<QString, int> Votes;
        for (int I = 0; I < S.ColumnCount(); ++I)
            if (!S.OriginTable(I).isEmpty())
                ++Votes[S.OriginTable(I)];
        int Best = 0;
        for (int I = 0; I < S.ColumnCount(); ++I) {
            const QString T = S.OriginTable(I);
            if (!T.isEmpty() && Votes[T] > Best) {
                Best = Votes[T];
                Table = T;
            }
        }
        if (Table.isEmpty())
            throw TServerError(QStringLiteral("The provider's statement has no table to update"));
        for (int I = 0; I < S.ColumnCount(); ++I)
            if (S.OriginTable(I) == Table)
                Origin.insert(S.ColumnName(I).toLower(), S.OriginColumn(I));
            else if (const QString Col = ShadowedColumn(Table, S.ColumnName(I)); S.OriginTable(I).isEmpty() && !Col.isEmpty())
                Origin.insert(S.ColumnName(I).toLower(), Col);
    }
    if (Table.compare(QLatin1String("secLog"), Qt::CaseInsensitive) == 0 ||
        Table.compare(QLatin1String("Doc_Archive"), Qt::CaseInsensitive) == 0)
        throw TServerError(NoRightText);
    const TTableInfo Info = TableInfo(C.Rd().Handle(), Table);
    const bool IsUsers = Table.compare(QLatin1String("secUsers"), Qt::CaseInsensitive) == 0;
    const bool IsSettings = Table.compare(QLatin1String("Settings"), Qt::CaseInsensitive) == 0;
    const bool IsClocks = Table.compare(QLatin1String("Clocks"), Qt::CaseInsensitive) == 0;
    QStringList Keys = Info.Keys;
    const bool HasRecordNumber = Info.Decl.contains(QStringLiteral("autono")) && !IsUsers && !IsSettings;
    if (Keys.isEmpty() && Info.Decl.contains(QStringLiteral("autono")))
        Keys << QStringLiteral("AutoNo");

    const QJsonValue RowsV = C.Obj(1).value(QLatin1String("rows"));
    if (!RowsV.isArray())
        throw TServerError(QStringLiteral("The change list has no rows"));
    const QJsonArray Rows = RowsV.toArray();

    // Every change made ready (passwords hashed) before the writer is taken,
    // so other clients' changes do not wait for the hashing.
    struct TChange {
        QChar Op;
        QStringList Cols;
        QVariantList Vals;
        QStringList Where;
        QVariantList WhereVals;
        QVariantList KeyVals;
        QJsonObject Old, New;
    };
    QList<TChange> Changes;
    // The reprint password reads as NULL, so its row is matched without it,
    // and an empty value in an edit keeps it (as an account's password).
    auto IsPrintPassword = [&](const TChange &Ch, const QString &Col) {
        return IsSettings && Col.compare(QLatin1String("Setting_value"), Qt::CaseInsensitive) == 0 &&
               ChangeValue(Ch.New, Ch.Old, "Setting_id").toInt() == PrintPasswordSettingId;
    };
    for (const QJsonValue &RV : Rows) {
        if (!RV.isObject())
            throw TServerError(QStringLiteral("A change is not an object"));
        const QJsonObject R = RV.toObject();
        const QString Op = R.value(QLatin1String("op")).toString();
        TChange Ch;
        Ch.Old = R.value(QLatin1String("old")).toObject();
        Ch.New = R.value(QLatin1String("new")).toObject();
        Ch.Op = Op == QLatin1String("insert") ? u'i' : Op == QLatin1String("modify") ? u'm'
                : Op == QLatin1String("delete") ? u'd' : u'?';
        if (Ch.Op == u'?')
            throw TServerError(QStringLiteral("Unknown change kind: %1").arg(Op));
        for (auto It = Ch.New.begin(); It != Ch.New.end(); ++It) {
            const QString Col = Origin.value(It.key().toLower());
            if (Col.isEmpty())
                continue;
            QJsonValue V = It.value();
            if (IsUsers && Col.compare(QLatin1String("User_pass"), Qt::CaseInsensitive) == 0) {
                const QString Plain = DecodeLetters(V.toString());
                if (V.isNull() || Plain.isEmpty()) {
                    if (Ch.Op == u'm')
                        continue; // an empty password in an edit keeps the old one
                    V = QString();
                } else {
                    V = HashPassword(Plain);
                }
            }
            if (Ch.Op == u'm' && IsPrintPassword(Ch, Col) && V.toString().isEmpty())
                continue;
            Ch.Cols << Col;
            Ch.Vals << BindValue(V, Info.Decl.value(Col.toLower()));
            // A picture column takes what the archive takes, and says so with
            // the sizes the client shows.
            if (const QVariant &B = Ch.Vals.back(); B.typeId() == QMetaType::QByteArray &&
                                                     B.toByteArray().size() > Srv.Limits().MaxUploadBytes)
                throw TServerError(QStringLiteral("The document is too large: %1 bytes, at most %2")
                                       .arg(B.toByteArray().size())
                                       .arg(Srv.Limits().MaxUploadBytes));
        }
        if (Ch.Op != u'i') {
            // The row as the client read it: key columns, then every other
            // column it sent, so a row someone else changed meanwhile is not matched.
            for (auto It = Ch.Old.begin(); It != Ch.Old.end(); ++It) {
                const QString Col = Origin.value(It.key().toLower());
                if (Col.isEmpty() || (IsUsers && Col.compare(QLatin1String("User_pass"), Qt::CaseInsensitive) == 0) ||
                    IsPrintPassword(Ch, Col))
                    continue;
                // Dates and times compare by value: "2024-01-05" and
                // "2024-01-05T00:00:00" are the same moment.
                const QString Decl = Info.Decl.value(Col.toLower()).toUpper();
                if (Decl == QLatin1String("DATETIME") || Decl == QLatin1String("DATE") || Decl == QLatin1String("TIMESTAMP"))
                    Ch.Where << QStringLiteral("datetime(%1) IS datetime(?)").arg(QuoteIdent(Col));
                else if (Decl == QLatin1String("TIME"))
                    Ch.Where << QStringLiteral("time(%1) IS time(?)").arg(QuoteIdent(Col));
                else
                    Ch.Where << QuoteIdent(Col) + QStringLiteral(" IS ?");
                Ch.WhereVals << BindValue(It.value(), Info.Decl.value(Col.toLower()));
            }
            for (const QString &K : Keys) {
                bool Found = false;
                for (auto It = Ch.Old.begin(); It != Ch.Old.end(); ++It)
                    if (Origin.value(It.key().toLower()).compare(K, Qt::CaseInsensitive) == 0) {
                        Found = true;
                        Ch.KeyVals << BindValue(It.value(), Info.Decl.value(K.toLower()));
                    }
                if (!Found)
                    throw TServerError(QStringLiteral("The change lacks the key field %1").arg(K));
            }
            if (Ch.Where.isEmpty())
                throw TServerError(QStringLiteral("The change names no row"));
        }
        Changes << Ch;
    }

    struct TLogEntry {
        int Code;
        QString Text;
    };
    bool OwnAccount = false;
    // Archived pictures the changes replaced; those taken lose their files
    // once the apply is committed.
    QList<TReplacedPicture> Replaced;
    QStringList Taken;
    // The writer's part commits together with the applies of other calls
    // that wait for the writer meanwhile (see RunGrouped); its statements
    // end with it.
    RunGrouped(C, [&](TSqliteDb &Db) {
        QList<TLogEntry> Logs;
        Replaced.clear(); // the part may be run again when a group it shared fails
        Taken.clear();
        // Rows of one kind share their statement: prepared once per apply.
        QHash<QString, std::shared_ptr<TSqlStatement>> Prepared;
        auto Run = [&](const QString &Sql, const QVariantList &Values, int Ops) {
            TClientScope Client(C.A(), Table, Ops);
            std::shared_ptr<TSqlStatement> &S = Prepared[Sql];
            if (!S)
                S = std::make_shared<TSqlStatement>(Db.Handle(), Sql);
            else
                S->Reset();
            S->BindAll(Values);
            S->Run();
            return sqlite3_changes(Db.Handle());
        };
        QStringList KeyWhere;
        for (const QString &K : Keys)
            KeyWhere << QuoteIdent(K) + QStringLiteral(" IS ?");
        for (TChange &Ch : Changes) {
            // The row as stored decides, whatever the old values claim.
            TRowValues Stored, New;
            if (Ch.Op != u'i' && (IsUsers || IsSettings || IsClocks)) {
                if (Keys.isEmpty())
                    throw TServerError(QStringLiteral("The change names no row"));
                TSqlStatement S(Db.Handle(), QStringLiteral("SELECT * FROM %1 WHERE %2").arg(QuoteIdent(Table), KeyWhere.join(QStringLiteral(" AND "))));
                S.BindAll(Ch.KeyVals);
                if (!S.Next())
                    throw TServerError(QStringLiteral("Record not found or changed by another user."));
                for (int I = 0; I < S.ColumnCount(); ++I)
                    Stored.insert(S.ColumnName(I).toLower(), S.Value(I));
            }
            for (int I = 0; I < Ch.Cols.size(); ++I)
                New.insert(Ch.Cols[I].toLower(), Ch.Vals[I]);
            CheckTableWrite(C.A(), Table, Ch.Op, Ch.Cols);
            // A card's print count only grows by printing; a negative one
            // would let that many prints pass the print limit.
            for (qsizetype I = 0; I < Ch.Cols.size(); ++I)
                if (Ch.Cols[I].compare(QLatin1String("Print_count"), Qt::CaseInsensitive) == 0 && !Ch.Vals[I].isNull() &&
                    Ch.Vals[I].toString().trimmed().toDouble() < 0)
                    throw TServerError(QStringLiteral("Print_count cannot be negative (%1)").arg(Ch.Vals[I].toString()));
            if (IsUsers)
                CheckUsersChange(C, Ch.Op, Ch.Op == u'i' ? nullptr : &Stored, New);
            if (IsSettings) {
                CheckSettingsChange(C, Ch.Op, Ch.Op == u'i' ? nullptr : &Stored, New);
                // The reprint password is kept as a hash (see CardPrinting.h).
                qsizetype ValueAt = -1;
                for (qsizetype I = 0; I < Ch.Cols.size(); ++I)
                    if (Ch.Cols[I].compare(QLatin1String("Setting_value"), Qt::CaseInsensitive) == 0)
                        ValueAt = I;
                if (ValueAt >= 0) {
                    const QVariant Id = New.contains(QStringLiteral("setting_id")) ? New.value(QStringLiteral("setting_id"))
                                                                                  : Stored.value(QStringLiteral("setting_id"));
                    Ch.Vals[ValueAt] = StoredSettingValue(Id.toInt(), Ch.Vals[ValueAt].toString());
                }
            }
            if (IsClocks)
                CheckClocksChange(C, Ch.Op, Ch.Op == u'i' ? nullptr : &Stored, New);

            int Changed = 0;
            if (Ch.Op == u'i') {
                if (Ch.Cols.isEmpty())
                    throw TServerError(QStringLiteral("An inserted row has no values"));
                QStringList Q, Names;
                QVariantList Vals = Ch.Vals;
                QStringList Cols = Ch.Cols;
                if (HasRecordNumber) {
                    // A new record without its number gets one here, under the writer.
                    int At = -1;
                    for (int I = 0; I < Cols.size(); ++I)
                        if (IsRecordNumber(Cols[I]))
                            At = I;
                    if (At < 0 || !Vals[At].isValid() || Vals[At].isNull() || Vals[At].toLongLong() <= 0) {
                        const qint64 No = NextRecordNumber(Srv, C, Db, Table);
                        if (At < 0) {
                            Cols << QStringLiteral("AutoNo");
                            Vals << No;
                        } else {
                            Vals[At] = No;
                        }
                    }
                }
                for (const QString &Col : Cols) {
                    Names << QuoteIdent(Col);
                    Q << QStringLiteral("?");
                }
                Changed = Run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QuoteIdent(Table), Names.join(u','), Q.join(u',')),
                              Vals, woInsert);
            } else if (Ch.Op == u'm') {
                if (Ch.Cols.isEmpty())
                    continue;
                QStringList Sets;
                for (const QString &Col : Ch.Cols)
                    Sets << QuoteIdent(Col) + QStringLiteral("=?");
                Changed = Run(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                  .arg(QuoteIdent(Table), Sets.join(u','), Ch.Where.join(QStringLiteral(" AND "))),
                              Ch.Vals + Ch.WhereVals, woUpdate);
            } else {
                Changed = Run(QStringLiteral("DELETE FROM %1 WHERE %2").arg(QuoteIdent(Table), Ch.Where.join(QStringLiteral(" AND "))),
                              Ch.WhereVals, woDelete);
            }
            if (Changed == 0)
                throw TServerError(QStringLiteral("Record not found or changed by another user."));
            if (Ch.Op == u'm' && HasRecordNumber)
                Replaced << ReplacedPictures(Db, Table, Ch.Cols, Ch.Vals, Ch.Old, Origin, ChangeValue(Ch.New, Ch.Old, "AutoNo"));
            if (IsUsers) {
                const bool Group = (Ch.Op == u'i' ? New.value(QStringLiteral("parent_id")) : Stored.value(QStringLiteral("parent_id"))).toInt() == 0;
                const QString Name = ChangeValue(Ch.New, Ch.Old, "User_name").toString();
                OwnAccount = OwnAccount || (Ch.Op != u'i' && Stored.value(QStringLiteral("user_id")).toInt() == C.S().UserId);
                if (Ch.Op == u'd')
                    Logs.append({Group ? 2 : 8, (Group ? QStringLiteral("Delete group ") : QStringLiteral("Delete user ")) + Name});
                else
                    Logs.append({Group ? 1 : 4, (Group ? QStringLiteral("Add/edit group ") : QStringLiteral("Add/edit user ")) + Name});
                if (Ch.Op == u'm' && (Ch.Cols.contains(QStringLiteral("Features"), Qt::CaseInsensitive) ||
                                      Ch.Cols.contains(QStringLiteral("Op_Table"), Qt::CaseInsensitive)))
                    Logs.append({16, QStringLiteral("Edit permissions ") + Name});
            }
        }
        for (const TLogEntry &L : Logs)
            WriteLog(Db, C.S().UserId, L.Code, 0, L.Text);
        Taken = TakeReplacedPictures(Db, Table, Replaced);
    });
    for (const QString &Name : Taken)
        QFile::remove(Srv.DataDir() + QStringLiteral("/archive/") + Name);
    if (OwnAccount)
        RefreshSession(C); // the caller's own change does not end its session
    C.Result = 0;
}

void CheckIfTableExist(THalveroServer &, TCall &C)
{
    const QString T = C.Rd().TableName(C.Str(0).trimmed());
    C.Result = !T.isEmpty() && !T.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
}

} // namespace

void RegisterProviderMethods(TMethodTable &T)
{
    const QJsonValue F(false), E{QString()}, Z(0), N = QJsonValue::Null;
    AddMethod(T, "TMethodAdmin.Get_Next_ID", "sss", true, true, Z, {}, &Get_Next_ID);
    AddMethod(T, "TMethodAdmin.SetProviderParams", "ss", true, true, F, {}, &SetProviderParams);
    AddMethod(T, "TMethodAdmin.RefreshProvider", "s", true, true, F, {}, &RefreshProvider);
    AddMethod(T, "TMethodAdmin.SetProviderSQLEncr", "sss", true, true, F, {}, &SetProviderSQLEncr);
    AddMethod(T, "TMethodAdmin.SetProviderPick", "ssso", true, true, F, {}, &SetProviderPick);
    AddMethod(T, "TMethodAdmin.SetProviderCardList", "sssossi", true, true, F, {E, QJsonArray()}, &SetProviderCardList);
    AddMethod(T, "TMethodAdmin.CloseProvider", "s", true, true, F, {}, &CloseProvider);
    AddMethod(T, "TMethodAdmin.DLookup", "sss", true, true, E, {}, &DLookup);
    AddMethod(T, "TMethodAdmin.DCount", "ss", true, true, Z, {}, &DCount);
    AddMethod(T, "TMethodAdmin.DeleteRecord", "ss", true, true, F, {}, &DeleteRecord);
    AddMethod(T, "TMethodAdmin.Exec", "s", true, true, F, {}, &Exec);
    AddMethod(T, "TMethodAdmin.CheckIfTableExist", "s", true, true, F, {}, &CheckIfTableExist);
    AddMethod(T, "Provider.GetRecords", "so", true, false, N, {}, &GetRecords);
    AddMethod(T, "Provider.ApplyUpdates", "so", true, false, N, {}, &ApplyUpdates);
}
