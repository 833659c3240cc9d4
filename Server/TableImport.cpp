// Migration into a new user table: the definition text names columns and
// types and the server builds the table from them itself, so the text never
// runs as SQL. Rows come either whole with the definition (MigrateTableData)
// or in blocks over several calls into a staging table the session owns.
#include "Server/TableImport.h"
#include "Server/CallAccess.h"
#include "Server/SecurityTables.h"
#include "Server/UserTables.h"
#include "Platform/Remote/ImportBlock.h"
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <sqlite3.h>
#include <cmath>
#include <chrono>
#include <cstring>

// What an import that runs over several calls keeps between them.
struct TTableImport {
    QString Table;   // the name the table gets when the import finishes
    QString Staging; // where the rows go until then
    QList<TUserFieldDef> Fields;
    QList<int> Columns;      // the fields a block's columns fill, in block order
    QList<qint64> Longest;   // characters of the longest text stored per field
    qint64 Rows = 0;
    int UserId = 0;
};

namespace {

constexpr int MaxImports = 64;
// Rows of a block go in in slices, each its own transaction, so other
// writers get in between; a slice ends after about this long.
constexpr auto SliceTime = std::chrono::milliseconds(20);
const QLatin1String StagingPrefix("__import_");

[[noreturn]] void RefuseValue(const TUserFieldDef &F, const QString &Text, qint64 Row)
{
    const char *Kind = F.DataType == 2 ? "a date" : F.DataType == 3 ? "a time" : F.DataType == 4 ? "true or false"
                       : F.DataType == 6 ? "a picture" : F.DataType == 0 || F.DataType == 8 ? "text" : "a number";
    throw TServerError(QStringLiteral("Row %1: the value \"%2\" of the field %3 is not %4")
                           .arg(Row).arg(Text.left(40), F.Name, QLatin1String(Kind)));
}

TUserFieldDef FieldFromDefinition(const QString &Name, const QString &TypePart)
{
    TUserFieldDef F;
    F.Name = Name;
    const QString T = TypePart.trimmed().toLower();
    static const QRegularExpression Shape(QStringLiteral("^[a-z]+(\\s+[a-z]+)?(\\s*\\(\\s*(\\d+|max)\\s*(,\\s*\\d+\\s*)?\\))?$"));
    if (!Shape.match(T).hasMatch())
        throw TServerError(QStringLiteral("Unsupported type of the field %1: %2").arg(Name, TypePart.trimmed()));
    static const QRegularExpression SizeRe(QStringLiteral("\\(\\s*(\\d+)"));
    const auto M = SizeRe.match(T);
    if (T.startsWith(QLatin1String("varchar")) || T.startsWith(QLatin1String("char")) || T.startsWith(QLatin1String("nvarchar"))) {
        F.DataType = 0;
        F.Size = M.hasMatch() ? M.captured(1).toInt() : 255;
        F.IsImage = F.Size == 2048 || F.Size == 254;
    } else if (T == QLatin1String("text") || T == QLatin1String("memo") || T == QLatin1String("longvarchar") ||
               T == QLatin1String("longvarwchar")) {
        F.DataType = 0;
        F.Size = 4000;
    } else if (T == QLatin1String("bit") || T == QLatin1String("boolean")) {
        F.DataType = 4;
    } else if (T.startsWith(QLatin1String("oleobject")) || T.startsWith(QLatin1String("varbinary"))) {
        F.DataType = 6;
    } else if (T == QLatin1String("integer") || T == QLatin1String("smallint") || T == QLatin1String("tinyint")) {
        F.DataType = 1;
    } else if (T.startsWith(QLatin1String("date")) || T == QLatin1String("dbdate")) {
        F.DataType = 2;
    } else if (T.startsWith(QLatin1String("time")) || T == QLatin1String("dbtime")) {
        F.DataType = 3;
    } else if (T.isEmpty()) {
        throw TServerError(QStringLiteral("The field %1 has no type").arg(Name));
    } else if (QRegularExpression(QStringLiteral("^(money|currency|double|float|real|single|decimal|numeric|bigint)\\b"))
                   .match(T).hasMatch()) {
        F.DataType = 11;
    } else {
        throw TServerError(QStringLiteral("The field %1 has a type the server does not know: %2").arg(Name, TypePart.trimmed()));
    }
    return F;
}

// One value of a source row in the type of its column: numbers as numbers
// (fractions kept), dates as ISO text, empty cells of typed columns as null.
// A value that does not fit stops the import with the row and field named.
QVariant ImportValue(const TUserFieldDef &F, const QString &Text, qint64 Row)
{
    if (Text.isNull())
        return QVariant();
    const QString T = Text.trimmed();
    if (F.DataType != 0 && F.DataType != 8 && T.isEmpty())
        return QVariant();
    auto Refuse = [&](const char *) -> QVariant { RefuseValue(F, Text, Row); };
    bool Ok = false;
    switch (F.DataType) {
    case 1: case 5: case 7: {
        const qlonglong N = T.toLongLong(&Ok);
        if (Ok)
            return N;
        const double D = T.toDouble(&Ok);
        return Ok ? QVariant(D) : Refuse("a number");
    }
    case 11: {
        // A whole number keeps every digit; a fraction stays as given.
        const qlonglong N = T.toLongLong(&Ok);
        if (Ok)
            return N;
        const double D = T.toDouble(&Ok);
        return Ok ? QVariant(D) : Refuse("a number");
    }
    case 2: case 3: {
        // The usual forms without the general parser: "yyyy-MM-dd" and
        // "yyyy-MM-ddTHH:mm:ss".
        if (F.DataType == 2 && T.size() >= 10 && T.at(4) == u'-' && T.at(7) == u'-') {
            const QDate D = QDate::fromString(T.left(10), Qt::ISODate);
            if (D.isValid() && T.size() == 10)
                return T;
            if (D.isValid() && T.size() == 19 && T.at(10) == u'T' && QTime::fromString(T.mid(11), Qt::ISODate).isValid())
                return T.mid(11) == QLatin1String("00:00:00") ? T.left(10) : T;
        }
        QDateTime Dt = QDateTime::fromString(T, Qt::ISODateWithMs);
        if (!Dt.isValid())
            Dt = QDateTime::fromString(T, Qt::ISODate);
        if (Dt.isValid())
            return F.DataType == 3 ? Dt.time().toString(QStringLiteral("HH:mm:ss"))
                                   : Dt.time() == QTime(0, 0) ? Dt.date().toString(Qt::ISODate)
                                                              : Dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        if (const QDate D = QDate::fromString(T, Qt::ISODate); D.isValid())
            return D.toString(Qt::ISODate);
        if (const QTime Tm = QTime::fromString(T, Qt::ISODate); Tm.isValid())
            return Tm.toString(QStringLiteral("HH:mm:ss"));
        return Refuse(F.DataType == 3 ? "a time" : "a date");
    }
    case 4: {
        const QString B = T.toLower();
        if (B == QLatin1String("true") || B == QLatin1String("1") || B == QLatin1String("-1"))
            return 1;
        if (B == QLatin1String("false") || B == QLatin1String("0"))
            return 0;
        return Refuse("true or false");
    }
    case 6:
        return QByteArray::fromBase64(T.toLatin1());
    default:
        return Text;
    }
}


// The definition's fields with the system fields it lacks added.
QList<TUserFieldDef> ReadDefinition(const QString &Text)
{
    const qsizetype Open = Text.indexOf(u'('), Close = Text.lastIndexOf(u')');
    if (Open < 0 || Close < Open)
        throw TServerError(QStringLiteral("The table definition cannot be read"));
    QList<TUserFieldDef> Fields;
    static const QRegularExpression Line(QStringLiteral("^\\s*,?\\s*\\[([^\\]]+)\\](.*)$"));
    static const QRegularExpression Breaks(QStringLiteral("[\\r\\n]+"));
    for (const QString &L : Text.mid(Open + 1, Close - Open - 1).split(Breaks, Qt::SkipEmptyParts)) {
        if (L.trimmed().isEmpty())
            continue;
        const auto M = Line.match(L);
        if (!M.hasMatch())
            throw TServerError(QStringLiteral("The table definition cannot be read: %1").arg(L.trimmed()));
        TUserFieldDef F = FieldFromDefinition(M.captured(1).trimmed(), M.captured(2));
        F.FieldId = F.DesignOrder = int(Fields.size()) + 1;
        if (F.Name.compare(QLatin1String("AutoNo"), Qt::CaseInsensitive) == 0) {
            F.DataType = 7;
            F.Unique = true;
        }
        Fields << F;
    }
    if (Fields.isEmpty())
        throw TServerError(QStringLiteral("Table has no fields"));
    PrepareFieldList(Fields);
    return Fields;
}

// "yyyy-MM-dd" or "yyyy-MM-ddTHH:mm:ss" naming a real day and time.
bool IsIsoDate(const char *P, qsizetype N)
{
    auto Digits = [P](int From, int Count, int &Out) {
        Out = 0;
        for (int I = From; I < From + Count; ++I) {
            if (P[I] < '0' || P[I] > '9')
                return false;
            Out = Out * 10 + (P[I] - '0');
        }
        return true;
    };
    int Y, M, D, H, Mi, S;
    if (!Digits(0, 4, Y) || P[4] != '-' || !Digits(5, 2, M) || P[7] != '-' || !Digits(8, 2, D) || !QDate::isValid(Y, M, D) || Y < 1)
        return false;
    if (N == 10)
        return true;
    return P[10] == 'T' && Digits(11, 2, H) && P[13] == ':' && Digits(14, 2, Mi) && P[16] == ':' && Digits(17, 2, S) &&
           QTime::isValid(H, Mi, S);
}

qint64 Utf8Length(const char *P, qsizetype N)
{
    qint64 L = 0;
    for (qsizetype I = 0; I < N; ++I)
        L += (quint8(P[I]) & 0xC0) != 0x80;
    return L;
}

// Inserts rows into a new table: the record number, the importing user and
// the print count come from the server, every other field from the row.
// Values are bound straight from what the client sent, converted only where
// the field's type asks for it.
class TRowWriter {
public:
    TRowWriter(TSqliteDb &Db, const QString &Table, const QList<TUserFieldDef> &Fields, int UserId, QList<qint64> &Longest)
        : FFields(Fields), FLongest(Longest), FUserId(UserId)
    {
        QStringList Names, Marks;
        FParam.fill(0, Fields.size());
        for (int I = 0; I < Fields.size(); ++I) {
            Names << QuoteIdent(Fields.at(I).Name);
            Marks << QStringLiteral("?");
            FParam[I] = I + 1;
            const QString &N = Fields.at(I).Name;
            if (N.compare(QLatin1String("AutoNo"), Qt::CaseInsensitive) == 0)
                FAutoNo = I + 1;
            else if (N.compare(QLatin1String("User_ID"), Qt::CaseInsensitive) == 0)
                FUser = I + 1;
            else if (N.compare(QLatin1String("Print_count"), Qt::CaseInsensitive) == 0)
                FPrintCount = I + 1;
        }
        FIns = std::make_unique<TSqlStatement>(
            Db.Handle(), QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QuoteIdent(Table), Names.join(u','), Marks.join(u',')));
        FStmt = FIns->Handle();
        FDb = Db.Handle();
    }

    void Begin(qint64 Row)
    {
        FRow = Row;
        if (FAutoNo)
            Check(sqlite3_bind_int64(FStmt, FAutoNo, Row));
        if (FUser)
            Check(sqlite3_bind_int64(FStmt, FUser, FUserId));
        if (FPrintCount)
            Check(sqlite3_bind_int(FStmt, FPrintCount, 0));
    }

    // The value of field I in this row; its bytes must live until End.
    void Set(int I, const TImportValue &V)
    {
        const int P = FParam.at(I);
        if (P == FAutoNo || P == FUser || P == FPrintCount || V.Tag == 'n')
            return;
        const TUserFieldDef &F = FFields.at(I);
        const bool Text = F.DataType == 0 || F.DataType == 8;
        switch (V.Tag) {
        case 's':
            if (Text) {
                Check(sqlite3_bind_text64(FStmt, P, V.Data, sqlite3_uint64(V.Length), SQLITE_STATIC, SQLITE_UTF8));
                Track(I, Utf8Length(V.Data, V.Length));
            } else if (F.DataType == 2 && (V.Length == 10 || V.Length == 19) && IsIsoDate(V.Data, V.Length)) {
                // The usual form of a date, stored as it came: a midnight
                // time is left out, as the general path does.
                const bool Midnight = V.Length == 19 && std::memcmp(V.Data + 10, "T00:00:00", 9) == 0;
                Check(sqlite3_bind_text64(FStmt, P, V.Data, sqlite3_uint64(Midnight ? 10 : V.Length), SQLITE_STATIC, SQLITE_UTF8));
            } else {
                BindVariant(P, ImportValue(F, V.Text(), FRow));
            }
            return;
        case 'b':
            if (F.DataType == 6)
                Check(sqlite3_bind_blob64(FStmt, P, V.Data, sqlite3_uint64(V.Length), SQLITE_STATIC));
            else if (Text)
                BindText(I, P, V.Bytes().toBase64());
            else
                RefuseValue(F, QStringLiteral("<%1 bytes>").arg(V.Length), FRow);
            return;
        case 'i':
            switch (F.DataType) {
            case 1: case 5: case 7: Check(sqlite3_bind_int64(FStmt, P, V.Int)); return;
            case 11: Check(sqlite3_bind_int64(FStmt, P, V.Int)); return;
            case 4:
                if (V.Int < -1 || V.Int > 1)
                    RefuseValue(F, QString::number(V.Int), FRow);
                Check(sqlite3_bind_int(FStmt, P, V.Int != 0));
                return;
            case 0: case 8: BindText(I, P, QByteArray::number(V.Int)); return;
            default: RefuseValue(F, QString::number(V.Int), FRow);
            }
        case 'd':
            switch (F.DataType) {
            case 1: case 5: case 7:
                // A whole number stays one; a fraction is kept.
                if (V.Real == std::floor(V.Real) && std::fabs(V.Real) < 9.0e15)
                    Check(sqlite3_bind_int64(FStmt, P, qint64(V.Real)));
                else
                    Check(sqlite3_bind_double(FStmt, P, V.Real));
                return;
            case 11: Check(sqlite3_bind_double(FStmt, P, V.Real)); return;
            case 4:
                if (V.Real != 0 && V.Real != 1 && V.Real != -1)
                    RefuseValue(F, QString::number(V.Real), FRow);
                Check(sqlite3_bind_int(FStmt, P, V.Real != 0));
                return;
            case 0: case 8: BindText(I, P, QString::number(V.Real, 'g', QLocale::FloatingPointShortest).toUtf8()); return;
            default: RefuseValue(F, QString::number(V.Real), FRow);
            }
        default:
            return;
        }
    }

    void End()
    {
        int Rc;
        while ((Rc = sqlite3_step(FStmt)) == SQLITE_ROW) {
        }
        if (Rc != SQLITE_DONE) {
            const QString Error = QString::fromUtf8(sqlite3_errmsg(FDb));
            sqlite3_reset(FStmt);
            throw TServerError(QStringLiteral("Row %1: %2").arg(FRow).arg(Error));
        }
        sqlite3_reset(FStmt);
        sqlite3_clear_bindings(FStmt);
    }

private:
    void Check(int Rc)
    {
        if (Rc != SQLITE_OK)
            throw TServerError(QString::fromUtf8(sqlite3_errmsg(FDb)));
    }
    void Track(int I, qint64 Length)
    {
        if (Length > FLongest.at(I))
            FLongest[I] = Length;
    }
    void BindText(int I, int P, const QByteArray &T)
    {
        Check(sqlite3_bind_text64(FStmt, P, T.constData(), sqlite3_uint64(T.size()), SQLITE_TRANSIENT, SQLITE_UTF8));
        Track(I, Utf8Length(T.constData(), T.size()));
    }
    void BindVariant(int P, const QVariant &V) { FIns->Bind(P, V); }

    const QList<TUserFieldDef> &FFields;
    QList<qint64> &FLongest;
    int FUserId;
    QList<int> FParam;
    int FAutoNo = 0, FUser = 0, FPrintCount = 0;
    qint64 FRow = 0;
    std::unique_ptr<TSqlStatement> FIns;
    sqlite3_stmt *FStmt = nullptr;
    sqlite3 *FDb = nullptr;
};

// Makes Built, which holds the imported rows, the user table Table: text
// fields grow to their longest value (a source may have been typed from its
// first rows only), then the field list is stored and the import logged.
void CompleteImport(TSqliteDb &Db, const QString &Built, const QString &Table, QList<TUserFieldDef> Fields,
                    const QList<qint64> &Longest, int UserId)
{
    bool Wider = false;
    for (int I = 0; I < Fields.size(); ++I)
        if (Fields.at(I).DataType == 0 && Longest.value(I) > Fields.at(I).Size && !IsSystemField(Fields.at(I).Name)) {
            Fields[I].Size = int(qMin<qint64>(Longest.at(I), 1 << 30));
            Wider = true;
        }
    if (Wider)
        BuildUserTable(Db, Table, Fields, Built, {});
    else if (Built != Table)
        Db.Exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(QuoteIdent(Built), QuoteIdent(Table)));
    StoreSchemaRow(Db, Table, WriteFieldList(Fields), Fields);
    WriteLog(Db, UserId, 0, 1, QStringLiteral("Migrate table ") + Table);
}

// One call brings at most --max-import-rows rows.
void CheckBlockRows(THalveroServer &Srv, qint64 Rows)
{
    if (Rows > Srv.Limits().MaxImportRows)
        throw TServerError(QStringLiteral("Too many rows in one block: at most %1; send them in smaller blocks")
                               .arg(Srv.Limits().MaxImportRows));
}

void DropTable(TSqliteDb &Db, const QString &Name)
{
    try {
        Db.Exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QuoteIdent(Name)));
    } catch (const TServerError &) {
        // The table goes at the next start at the latest.
    }
}

void MigrateTableData(THalveroServer &, TCall &C)
{
    RequireOp(C.A(), Rights::EditTable);
    TSqliteDb &Db = C.Wr();
    const QString Table = NewTableName(Db, C.Str(0));
    const QList<TUserFieldDef> Fields = ReadDefinition(C.Str(1));
    QList<qint64> Longest(Fields.size(), 0);
    // The table is made first and the rows go in as the stream is read, so
    // no copy of all rows is held; any failure rolls the whole call back,
    // the new table included, and a retry starts clean.
    Db.Begin();
    BuildUserTable(Db, Table, Fields, QString(), {});
    if (C.HasStream(2)) {
        TRowWriter W(Db, Table, Fields, C.S().UserId, Longest);
        // Progress goes out per block of rows: a message per row would cost
        // more than the row.
        constexpr int Block = 1000;
        qint64 Row = 0;
        // Rows of an ADO XML recordset: z:row elements, attribute names mapped
        // to column names through the schema's rs:name where ADO renamed them.
        QXmlStreamReader R(C.Stream(2));
        QHash<QString, QString> Names;
        QHash<QString, int> FieldOfAttr;
        QList<QByteArray> RowBytes(Fields.size());
        while (!R.atEnd()) {
            if (R.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (R.name() == QLatin1String("AttributeType")) {
                QString Attr, Real;
                for (const QXmlStreamAttribute &A : R.attributes()) {
                    if (A.name() == QLatin1String("name") && A.prefix().isEmpty())
                        Attr = A.value().toString();
                    else if (A.name() == QLatin1String("name"))
                        Real = A.value().toString();
                }
                if (!Attr.isEmpty())
                    Names.insert(Attr, Real.isEmpty() ? Attr : Real);
            } else if (R.name() == QLatin1String("row")) {
                CheckBlockRows(C.Srv(), Row + 1);
                W.Begin(++Row);
                for (const QXmlStreamAttribute &A : R.attributes()) {
                    // Each attribute's field is looked up once per name, not per row.
                    const QString Key = A.qualifiedName().toString();
                    auto It = FieldOfAttr.constFind(Key);
                    if (It == FieldOfAttr.constEnd()) {
                        const QString Real = Names.value(Key, Key);
                        int Found = -1;
                        for (int I = 0; I < Fields.size(); ++I)
                            if (Fields.at(I).Name.compare(Real, Qt::CaseInsensitive) == 0)
                                Found = I;
                        It = FieldOfAttr.insert(Key, Found);
                    }
                    if (*It < 0)
                        continue;
                    RowBytes[*It] = A.value().toUtf8();
                    TImportValue V;
                    V.Tag = 's';
                    V.Data = RowBytes.at(*It).constData();
                    V.Length = RowBytes.at(*It).size();
                    W.Set(*It, V);
                }
                W.End();
                if (Row % Block == 0)
                    C.Progress(3, 3 * Block);
            }
        }
        if (R.hasError())
            throw TServerError(QStringLiteral("The data stream is not an XML recordset: %1").arg(R.errorString()));
        if (Row % Block != 0)
            C.Progress(3, int(3 * (Row % Block)));
    }
    CompleteImport(Db, Table, Table, Fields, Longest, C.S().UserId);
    Db.Commit();
    C.Result = true;
}

std::shared_ptr<TTableImport> OpenImport(TCall &C)
{
    auto Imp = C.Srv().Imports().Find(C.Str(0), C.S().Token);
    if (!Imp)
        throw TServerError(QStringLiteral("No import %1 is open in this session").arg(C.Str(0).left(40)));
    return Imp;
}

// A fault in the middle of an import ends it: the staging table goes, so a
// retry starts clean, and the fault is reported as the call's error.
template <class TWork>
void EndOnFault(TCall &C, const TTableImport &Imp, TWork Work)
{
    TSqliteDb &Db = C.Wr();
    auto Drop = [&] {
        C.Srv().Imports().Remove(C.Str(0), false);
        // The work may have given the writer back between slices.
        if (TSqliteDb *W = C.TryWr(std::chrono::milliseconds(C.Srv().Limits().BusyMs))) {
            W->Rollback();
            DropTable(*W, Imp.Staging);
        } else {
            C.Srv().Imports().Abandon(Imp.Staging);
        }
    };
    try {
        Work(Db);
    } catch (const TServerError &) {
        Drop();
        throw;
    } catch (const std::exception &E) {
        Drop();
        throw TServerError(QString::fromUtf8(E.what()));
    }
}

void BeginTableImport(THalveroServer &Srv, TCall &C)
{
    RequireOp(C.A(), Rights::EditTable);
    TSqliteDb &Db = C.Wr();
    auto Imp = std::make_shared<TTableImport>();
    Imp->Table = NewTableName(Db, C.Str(0));
    Imp->Fields = ReadDefinition(C.Str(1));
    for (int I = 0; I < Imp->Fields.size(); ++I)
        if (!IsSystemField(Imp->Fields.at(I).Name))
            Imp->Columns << I;
    Imp->Longest.fill(0, Imp->Fields.size());
    Imp->UserId = C.S().UserId;
    Imp->Staging = Srv.Imports().NewStagingName();
    const QString Id = Srv.Imports().Add(Imp, C.S().Token, C.S().UserId, C.Origin().Connection, Srv.Limits().MaxImportsPerAccount);
    try {
        BuildUserTable(Db, Imp->Staging, Imp->Fields, QString(), {});
    } catch (...) {
        Srv.Imports().Remove(Id, false);
        throw;
    }
    C.Result = Id;
}

void AppendImportRows(THalveroServer &Srv, TCall &C)
{
    RequireOp(C.A(), Rights::EditTable);
    const std::shared_ptr<TTableImport> Imp = OpenImport(C);
    EndOnFault(C, *Imp, [&](TSqliteDb &) {
        // Measured before it is decoded: base64 holds three bytes in four.
        const qint64 Max = Srv.Limits().MaxUploadBytes;
        const QString Encoded = C.HasStream(1) ? C.Obj(1).value(QLatin1String("base64")).toString() : QString();
        if (Encoded.size() / 4 * 3 > Max)
            throw TServerError(QStringLiteral("The block of rows is too large: about %1 bytes, at most %2").arg(Encoded.size() / 4 * 3).arg(Max));
        const auto Decoded = QByteArray::fromBase64Encoding(Encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!Decoded)
            throw TServerError(QStringLiteral("The block of rows is not base64"));
        const QByteArray &Block = *Decoded;
        TImportBlockReader R(Block);
        if (R.Columns() != Imp->Columns.size())
            throw TServerError(QStringLiteral("The block of rows has %1 columns; the import of %2 takes %3")
                                   .arg(R.Columns()).arg(Imp->Table).arg(Imp->Columns.size()));
        CheckBlockRows(Srv, R.Rows());
        // The staging table is the session's own and a fault drops it whole,
        // so its rows are committed in slices and the writer is given back
        // between them: other users' changes never wait for a whole block.
        int Row = 0;
        while (Row < R.Rows()) {
            TSqliteDb &Slice = C.Wr();
            const auto Until = std::chrono::steady_clock::now() + SliceTime;
            Slice.Begin();
            {
                TRowWriter W(Slice, Imp->Staging, Imp->Fields, Imp->UserId, Imp->Longest);
                for (; Row < R.Rows(); ++Row) {
                    if ((Row & 255) == 255 && std::chrono::steady_clock::now() > Until)
                        break;
                    W.Begin(++Imp->Rows);
                    for (int Col : std::as_const(Imp->Columns))
                        W.Set(Col, R.Next());
                    W.End();
                }
            }
            Slice.Commit();
            if (Row < R.Rows())
                C.Release();
        }
        if (!R.AtEnd())
            throw TServerError(QStringLiteral("The block of rows holds more values than its rows"));
        C.Progress(2, R.Rows());
    });
    C.Result = true;
}

void FinishTableImport(THalveroServer &Srv, TCall &C)
{
    RequireOp(C.A(), Rights::EditTable);
    const std::shared_ptr<TTableImport> Imp = OpenImport(C);
    EndOnFault(C, *Imp, [&](TSqliteDb &Db) {
        Db.Begin();
        // Another session may have made a table of that name meanwhile.
        if (Db.TableExists(Imp->Table))
            throw TServerError(QStringLiteral("Table already exists: %1").arg(Imp->Table));
        CompleteImport(Db, Imp->Staging, Imp->Table, Imp->Fields, Imp->Longest, C.S().UserId);
        Db.Commit();
    });
    Srv.Imports().Remove(C.Str(0), false);
    C.Result = true;
}

void CancelTableImport(THalveroServer &Srv, TCall &C)
{
    RequireOp(C.A(), Rights::EditTable);
    const std::shared_ptr<TTableImport> Imp = OpenImport(C);
    Srv.Imports().Remove(C.Str(0), false);
    DropTable(C.Wr(), Imp->Staging);
    C.Result = true;
}

} // namespace

// ---------------------------------------------------------------------------

TImportTable::TImportTable() = default;
TImportTable::~TImportTable() = default;

QString TImportTable::NewStagingName()
{
    std::lock_guard<std::mutex> L(FLock);
    return StagingPrefix + QString::number(++FNext);
}

QString TImportTable::Add(const std::shared_ptr<TTableImport> &Import, const QString &Session, int Account,
                          quint64 Connection, int PerAccount)
{
    std::lock_guard<std::mutex> L(FLock);
    int Mine = 0;
    for (const TEntry &E : std::as_const(FImports)) {
        if (E.Import->Table.compare(Import->Table, Qt::CaseInsensitive) == 0)
            throw TServerError(QStringLiteral("Another import is making the table %1").arg(Import->Table));
        Mine += E.Account == Account;
    }
    if (Mine >= PerAccount)
        throw TServerError(QStringLiteral("Too many unfinished imports of this account (at most %1): finish or cancel one first")
                               .arg(PerAccount));
    if (FImports.size() >= MaxImports)
        throw TServerError(QStringLiteral("The server is busy with too many imports; try again later"));
    QByteArray Raw(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(Raw.data()), Raw.size() / 4);
    const QString Id = QString::fromLatin1(Raw.toHex());
    FImports.insert(Id, TEntry{Session, Account, Connection, Import});
    return Id;
}

std::shared_ptr<TTableImport> TImportTable::Find(const QString &Id, const QString &Session)
{
    std::lock_guard<std::mutex> L(FLock);
    const auto It = FImports.constFind(Id);
    return It != FImports.constEnd() && It->Session == Session ? It->Import : nullptr;
}

void TImportTable::Remove(const QString &Id, bool Drop)
{
    std::lock_guard<std::mutex> L(FLock);
    const auto It = FImports.find(Id);
    if (It == FImports.end())
        return;
    if (Drop)
        FAbandoned << It->Import->Staging;
    FImports.erase(It);
}

void TImportTable::EndWhere(const std::function<bool(const TEntry &)> &Ends)
{
    std::lock_guard<std::mutex> L(FLock);
    for (auto It = FImports.begin(); It != FImports.end();) {
        if (Ends(*It)) {
            FAbandoned << It->Import->Staging;
            It = FImports.erase(It);
        } else {
            ++It;
        }
    }
}

void TImportTable::EndSession(const QString &Session)
{
    EndWhere([&](const TEntry &E) { return E.Session == Session; });
}

void TImportTable::EndConnection(quint64 Connection)
{
    if (Connection != 0)
        EndWhere([&](const TEntry &E) { return E.Connection == Connection; });
}

void TImportTable::Abandon(const QString &Staging)
{
    std::lock_guard<std::mutex> L(FLock);
    FAbandoned << Staging;
}

void TImportTable::DropAbandoned(TSqliteDb &Writer)
{
    QStringList Names;
    {
        std::lock_guard<std::mutex> L(FLock);
        Names.swap(FAbandoned);
    }
    for (const QString &N : std::as_const(Names))
        DropTable(Writer, N);
}

void DropStagingTables(TSqliteDb &Writer)
{
    QStringList Names;
    {
        TSqlStatement S(Writer.Handle(), QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name LIKE '\\_\\_import\\_%' ESCAPE '\\'"));
        while (S.Next())
            Names << S.Text(0);
    }
    for (const QString &N : std::as_const(Names))
        DropTable(Writer, N);
}

bool IsStagingTable(const char *Name)
{
    return Name && sqlite3_strnicmp(Name, "__import_", 9) == 0;
}

void RegisterImportMethods(TMethodTable &T)
{
    const QJsonValue F(false);
    AddMethod(T, "TMethodAdmin.MigrateTableData", "ssSci", true, true, F, {}, &MigrateTableData);
    AddMethod(T, "TMethodAdmin.BeginTableImport", "ss", true, true, QJsonValue(QString()), {}, &BeginTableImport);
    AddMethod(T, "TMethodAdmin.AppendImportRows", "sSc", true, true, F, {}, &AppendImportRows);
    AddMethod(T, "TMethodAdmin.FinishTableImport", "s", true, true, F, {}, &FinishTableImport);
    AddMethod(T, "TMethodAdmin.CancelTableImport", "s", true, true, F, {}, &CancelTableImport);
}
