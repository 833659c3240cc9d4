/*
 * Moves table data between the server's JSON and data packets. GetRecords sends its parameters
 * through WireValue and lets TPacketReader walk the raw reply with a single cursor, turning each
 * value into the type of its column. PacketFromJson does the same for a document already parsed,
 * and both end in NativeValueOf for values that need general parsing. ApplyUpdates goes the other
 * way, sending changed rows as old and new values in one call. Server errors leave here as
 * EDatabaseError, except an unreachable server, which is passed on as it is.
 */
#include "Platform/Remote/DSProviderConnection.h"
#include "Platform/Remote/SQLConnection.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <charconv>
#include <cmath>
#include "Platform/Data/DataFormat.h"

TDSProviderConnection::TDSProviderConnection(QObject *Owner) : QObject(Owner) {}

TSQLConnection *TDSProviderConnection::Conn() const
{
    if (!FConnection)
        throw EDatabaseError(QStringLiteral("The provider connection has no server connection"));
    return FConnection;
}

static TFieldType WireType(const QString &T)
{
    static const QHash<QString, TFieldType> Map = {
        {QStringLiteral("string"), ftString},     {QStringLiteral("widestring"), ftWideString},
        {QStringLiteral("smallint"), ftSmallint}, {QStringLiteral("integer"), ftInteger},
        {QStringLiteral("largeint"), ftLargeint}, {QStringLiteral("autoinc"), ftAutoInc},
        {QStringLiteral("boolean"), ftBoolean},   {QStringLiteral("float"), ftFloat},
        {QStringLiteral("bcd"), ftBCD},           {QStringLiteral("date"), ftDate},
        {QStringLiteral("time"), ftTime},         {QStringLiteral("datetime"), ftDateTime},
        {QStringLiteral("memo"), ftWideMemo},     {QStringLiteral("blob"), ftBlob}};
    // An unknown type name is read as wide text, so a new server type still shows its value.
    return Map.value(T, ftWideString);
}

QVariant NativeValueOf(const QJsonValue &V, TFieldType T)
{
    // An invalid QVariant stands for null. Undefined counts as null too, which is what a row
    // shorter than the field list yields.
    if (V.isNull() || V.isUndefined())
        return QVariant();
    switch (T) {
    case ftSmallint: case ftInteger: case ftAutoInc: case ftWord:
        // Numbers may arrive as JSON numbers or as text; text that does not parse gives 0, not
        // null.
        return V.isDouble() ? QVariant(int(V.toDouble())) : QVariant(V.toString().toInt());
    case ftLargeint:
        return V.isDouble() ? QVariant(qlonglong(V.toInteger())) : QVariant(V.toString().toLongLong());
    case ftBCD: {
        // Whole numbers arrive as JSON integers and stay exact; a fraction as the double it is.
        if (!V.isDouble())
            return V.toString().isEmpty() ? QVariant() : DataFormat::ParseExactNumber(V.toString());
        // One past the 64-bit range was read as a double and stays one.
        if (const QVariant Whole = V.toVariant(); Whole.typeId() == QMetaType::LongLong)
            return Whole;
        return V.toDouble();
    }
    case ftBoolean:
        return V.isBool() ? V.toBool() : QVariant(V.toDouble() != 0);
    case ftFloat: case ftCurrency:
        return V.isDouble() ? V.toDouble() : QVariant(V.toString().toDouble());
    case ftDate: {
        // A number in a date or time column is passed on as a double, without conversion to a
        // date.
        if (V.isDouble())
            return V.toDouble();
        const QString S = V.toString();
        // The first ten characters are the "yyyy-MM-dd" part, so a full timestamp is accepted and
        // its time dropped.
        QDate D = QDate::fromString(S.left(10), Qt::ISODate);
        return D.isValid() ? QVariant(D) : QVariant();
    }
    case ftTime: {
        if (V.isDouble())
            return V.toDouble();
        const QString S = V.toString();
        // From a full timestamp only the part after the T is read; plain "HH:mm:ss" is taken
        // whole.
        QTime Tm = QTime::fromString(S.contains(u'T') ? S.mid(S.indexOf(u'T') + 1) : S, Qt::ISODateWithMs);
        return Tm.isValid() ? QVariant(Tm) : QVariant();
    }
    case ftDateTime: {
        if (V.isDouble())
            return V.toDouble();
        QString S = V.toString();
        // Puts the ISO separator in place of a blank, so both "yyyy-MM-dd HH:mm:ss" and the T form
        // are read the same way.
        if (S.size() > 10 && S[10] == u' ')
            S[10] = u'T';
        QDateTime Dt = QDateTime::fromString(S, Qt::ISODateWithMs);
        // Keeps the day when the time is missing or unreadable, at midnight; if the date is bad as
        // well the result is null.
        if (!Dt.isValid())
            Dt = QDateTime(QDate::fromString(S.left(10), Qt::ISODate), QTime(0, 0));
        return Dt.isValid() ? QVariant(Dt) : QVariant();
    }
    case ftBlob: case ftGraphic:
        return QByteArray::fromBase64(V.toString().toLatin1());
    default:
        // A number or boolean in a text column becomes its text, so 12 gives "12".
        return V.isString() ? V.toString() : V.toVariant().toString();
    }
}

TDataPacket PacketFromJson(const QJsonObject &Packet)
{
    TDataPacket P;
    const QJsonArray Fields = Packet.value(QLatin1String("fields")).toArray();
    for (const QJsonValue &FV : Fields) {
        const QJsonObject F = FV.toObject();
        TFieldDef D;
        D.Name = F.value(QLatin1String("name")).toString();
        D.DataType = WireType(F.value(QLatin1String("type")).toString());
        D.Size = F.value(QLatin1String("size")).toInt();
        // A string column sent without a size gets 255.
        if (IsStringType(D.DataType) && D.Size <= 0)
            D.Size = 255;
        D.Required = F.value(QLatin1String("required")).toBool();
        D.InKey = F.value(QLatin1String("key")).toBool();
        P.Fields.append(D);
    }
    const QJsonArray Rows = Packet.value(QLatin1String("rows")).toArray();
    P.Rows.reserve(size_t(Rows.size()));
    const int N = int(P.Fields.size());
    for (const QJsonValue &RV : Rows) {
        const QJsonArray R = RV.toArray();
        QVariantList Row;
        Row.reserve(N);
        // Values belong to fields by position. Past the end of a short row at() gives undefined,
        // which becomes null; values beyond the last field are ignored.
        for (int I = 0; I < N; ++I)
            Row.append(NativeValueOf(R.at(I), P.Fields[I].DataType));
        P.Rows.push_back(std::move(Row));
    }
    return P;
}

// Counterpart of NativeValueOf: dates and times go out as ISO text and bytes as base64, the forms
// it reads back.
QJsonValue WireValue(const QVariant &V)
{
    if (!V.isValid() || V.isNull())
        return QJsonValue::Null;
    switch (V.typeId()) {
    case QMetaType::Bool: return V.toBool();
    // Whole numbers go as JSON integers: a double would round 18 digits.
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort:
        return QJsonValue(qint64(V.toLongLong()));
    case QMetaType::Double: case QMetaType::Float:
        return V.toDouble();
    case QMetaType::QDate: return V.toDate().toString(Qt::ISODate);
    case QMetaType::QTime: return V.toTime().toString(QStringLiteral("HH:mm:ss"));
    // Seconds are the finest unit sent; milliseconds and any zone are left out.
    case QMetaType::QDateTime: return V.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    case QMetaType::QByteArray: return QString::fromLatin1(V.toByteArray().toBase64());
    default: return V.toString();
    }
}

namespace {

// Reads the success reply of Provider.GetRecords straight into a packet: the
// rows of a large fetch are never held as a JSON document.
class TPacketReader {
public:
    // Keeps pointers into the caller's bytes and no copy, so Line must outlive the reader.
    TPacketReader(const QByteArray &Line) : P(Line.constData()), E(Line.constData() + Line.size()) {}

    TDataPacket Read()
    {
        TDataPacket Packet;
        Expect('{');
        while (Ws() != '}') {
            const QString Key = String();
            Ws();
            Expect(':');
            // Only the result is wanted; any other member is stepped over whole to keep the cursor
            // on the next key.
            if (Key == QLatin1String("result"))
                ReadResult(Packet);
            else
                Skip();
            if (Ws() == ',')
                ++P;
        }
        return Packet;
    }

private:
    [[noreturn]] void Fail() const { throw EDatabaseError(QStringLiteral("The server sent a malformed data packet")); }
    // Skips white space and returns the next character without consuming it. It throws at the end
    // of the data, so callers may read *P right after it.
    char Ws()
    {
        while (P < E && (*P == ' ' || *P == '\n' || *P == '\r' || *P == '\t'))
            ++P;
        if (P >= E)
            Fail();
        return *P;
    }
    void Expect(char C)
    {
        if (Ws() != C)
            Fail();
        ++P;
    }
    QString String()
    {
        Expect('"');
        const char *Start = P;
        bool Escaped = false;
        while (P < E && *P != '"') {
            // A backslash takes the next character with it, so the quote in a\"b does not end the
            // string.
            if (*P == '\\') {
                Escaped = true;
                ++P;
            }
            ++P;
        }
        if (P >= E)
            Fail();
        // End stays on the closing quote while the cursor moves past it.
        const char *End = P++;
        if (!Escaped)
            return QString::fromUtf8(Start, End - Start);
        // Rare: let the JSON reader undo the escapes.
        const QByteArray Doc = "[" + QByteArray(Start - 1, End - Start + 2) + "]";
        // The slice includes both quotes, hence Start - 1 and + 2. The brackets make it an array,
        // since QJsonDocument reads only an array or object at the top level.
        return QJsonDocument::fromJson(Doc).array().at(0).toString();
    }
    // Moves past one value of any kind without building it.
    void Skip()
    {
        const char C = Ws();
        if (C == '"') {
            String();
        } else if (C == '{' || C == '[') {
            int Depth = 0;
            do {
                // Strings are passed over whole so that brackets inside them are not counted. In
                // [{"a":"]"}] the depth goes 1, 2, 1, 0 and the quoted bracket has no effect. The
                // continue still tests the loop condition.
                if (*P == '"') {
                    String();
                    continue;
                }
                if (*P == '{' || *P == '[')
                    ++Depth;
                else if (*P == '}' || *P == ']')
                    --Depth;
                ++P;
            } while (Depth > 0 && P < E);
        } else {
            // A bare number or word ends at the separator, which is left for the caller.
            while (P < E && *P != ',' && *P != '}' && *P != ']')
                ++P;
        }
    }
    void ReadResult(TDataPacket &Packet)
    {
        Expect('{');
        while (Ws() != '}') {
            const QString Key = String();
            Expect(':');
            if (Key == QLatin1String("fields")) {
                // Skip finds the end of the field list, and only that slice is parsed as a
                // document. Going through PacketFromJson keeps the rules for types and sizes the
                // same on both paths.
                const char *Start = P;
                Skip();
                const QJsonObject F{{QStringLiteral("fields"), QJsonDocument::fromJson(QByteArray(Start, P - Start)).array()}};
                Packet.Fields = PacketFromJson(F).Fields;
            } else if (Key == QLatin1String("rows")) {
                ReadRows(Packet);
            } else {
                Skip();
            }
            if (Ws() == ',')
                ++P;
        }
        // Steps over the closing brace so that the caller continues behind the object.
        ++P;
    }
    void ReadRows(TDataPacket &Packet)
    {
        // The column types come from the fields read so far, so "fields" has to precede "rows" in
        // the reply; otherwise N is 0 and the first value fails.
        const int N = int(Packet.Fields.size());
        Expect('[');
        while (Ws() != ']') {
            Expect('[');
            QVariantList Row;
            Row.reserve(N);
            for (int I = 0; Ws() != ']'; ++I) {
                // A value without a column cannot be typed, so a row that is too long is rejected.
                if (I >= N)
                    Fail();
                Row.append(Value(Packet.Fields[I].DataType));
                if (Ws() == ',')
                    ++P;
            }
            ++P;
            // A short row is filled with nulls: with five fields, [1,"a"] gets three. Every row in
            // the packet thus has N values.
            while (Row.size() < N)
                Row.append(QVariant());
            Packet.Rows.push_back(std::move(Row));
            if (Ws() == ',')
                ++P;
        }
        ++P;
    }
    QVariant Value(TFieldType T)
    {
        const char C = Ws();
        if (C == '"')
            return FromString(String(), T);
        // The remaining length is tested before memcmp so that a reply cut off mid-word is not
        // read past its end.
        if (C == 'n' && E - P >= 4 && memcmp(P, "null", 4) == 0) {
            P += 4;
            return QVariant();
        }
        if (C == 't' && E - P >= 4 && memcmp(P, "true", 4) == 0) {
            P += 4;
            // Outside a boolean column true counts as 1 and false as 0, converted like any other
            // number.
            return T == ftBoolean ? QVariant(true) : FromNumber(1, 1, T);
        }
        if (C == 'f' && E - P >= 5 && memcmp(P, "false", 5) == 0) {
            P += 5;
            return T == ftBoolean ? QVariant(false) : FromNumber(0, 0, T);
        }
        const char *Start = P;
        while (P < E && *P != ',' && *P != ']' && *P != ' ')
            ++P;
        qint64 I = 0;
        const auto Ri = std::from_chars(Start, P, I);
        // Accepted as whole only if the integer parser used every character. For "12" it does; for
        // "12.5" it stops at the point, and the text is parsed again as a double.
        if (Ri.ec == std::errc() && Ri.ptr == P)
            return FromNumber(I, double(I), T, true);
        double D = 0;
        const auto Rd = std::from_chars(Start, P, D);
        // Something left over, such as "12x", means the packet is damaged.
        if (Rd.ec != std::errc() || Rd.ptr != P)
            Fail();
        return FromNumber(qint64(D), D, T, false);
    }
    // Whole: the number was written as an integer, so I holds it exactly.
    static QVariant FromNumber(qint64 I, double D, TFieldType T, bool Whole = true)
    {
        switch (T) {
        // A fraction in an integer column is cut off, so 3.7 gives 3.
        case ftSmallint: case ftInteger: case ftAutoInc: case ftWord: return int(I);
        case ftLargeint: return qlonglong(I);
        // A whole number keeps its 64-bit value; only a fraction is held as a double.
        case ftBCD: return Whole ? QVariant(qlonglong(I)) : QVariant(D);
        case ftBoolean: return D != 0;
        case ftString: case ftWideString: case ftMemo: case ftWideMemo:
            // A number without a fraction is printed from the integer, so 12.0 gives "12" and a
            // long whole number does not turn into exponent form; 12.5 stays "12.5".
            return D == double(I) ? QString::number(I) : QString::number(D);
        default: return D;
        }
    }
    // Reads N digits starting at At, so "07" gives 7; a character that is not a digit gives -1.
    // The caller must have checked the length of S.
    static int Digits(const QString &S, int At, int N)
    {
        int V = 0;
        for (int I = At; I < At + N; ++I) {
            const ushort C = S[I].unicode();
            if (C < '0' || C > '9')
                return -1;
            V = V * 10 + (C - '0');
        }
        return V;
    }
    static QVariant FromString(const QString &S, TFieldType T)
    {
        switch (T) {
        // Text needs no conversion and skips the detour through a QJsonValue.
        case ftString: case ftWideString: case ftMemo: case ftWideMemo: return S;
        case ftDateTime:
            // "yyyy-MM-ddTHH:mm:ss": read by hand. The value is a wall-clock
            // time without a zone; a UTC-spec QDateTime holds it as it is
            // and is far cheaper to build than a local one.
            if (S.size() == 19 && (S[10] == u'T' || S[10] == u' ')) {
                const QDate D(Digits(S, 0, 4), Digits(S, 5, 2), Digits(S, 8, 2));
                const QTime Tm(Digits(S, 11, 2), Digits(S, 14, 2), Digits(S, 17, 2));
                // An impossible part, such as hour 25, falls through to NativeValueOf, which keeps
                // a valid day at midnight.
                if (D.isValid() && Tm.isValid())
                    return QDateTime(D, Tm, Qt::UTC);
            }
            return NativeValueOf(QJsonValue(S), T);
        default: return NativeValueOf(QJsonValue(S), T);
        }
    }

    const char *P;
    const char *E;
};

} // namespace

TDataPacket TDSProviderConnection::GetRecords(const QString &ProviderName, const QVariantMap &Params)
{
    QJsonObject P;
    // Each parameter goes under its own name, with null values sent as JSON null and not left out.
    for (auto It = Params.begin(); It != Params.end(); ++It)
        P.insert(It.key(), WireValue(It.value()));
    QByteArray Reply;
    try {
        // CallRaw returns the reply as bytes, which the reader needs; Reply lives to the end of
        // the method because the reader points into it.
        Reply = Conn()->CallRaw(QStringLiteral("Provider.GetRecords"), QJsonArray{ProviderName, P});
    } catch (const EServerUnreachable &) {
        throw; // the caller tells the user where the server was looked for
    } catch (const EDBXError &E) {
        // Handlers are tried in order, so the one for an unreachable server has to stay first;
        // every other EDBXError is turned into the database error that callers of a provider
        // expect.
        throw EDatabaseError(E.Message());
    }
    return TPacketReader(Reply).Read();
}

TApplyResult TDSProviderConnection::ApplyUpdates(const QString &ProviderName, const QList<TDeltaItem> &Delta, int MaxErrors)
{
    Q_UNUSED(MaxErrors);
    TApplyResult Result;
    // No changes means no call to the server.
    if (Delta.isEmpty())
        return Result;
    QJsonArray Rows;
    for (const TDeltaItem &D : Delta) {
        QJsonObject Old, New;
        for (auto It = D.OldValues.begin(); It != D.OldValues.end(); ++It)
            Old.insert(It.key(), WireValue(It.value()));
        for (auto It = D.NewValues.begin(); It != D.NewValues.end(); ++It)
            New.insert(It.key(), WireValue(It.value()));
        // Any kind other than insert or delete is sent as "modify".
        const QString Op = D.Kind == ukInsert ? QStringLiteral("insert") : D.Kind == ukDelete ? QStringLiteral("delete")
                                                                                              : QStringLiteral("modify");
        // Both value sets are sent for every operation; one without entries is an empty object,
        // not null.
        Rows.append(QJsonObject{{QStringLiteral("op"), Op}, {QStringLiteral("old"), Old}, {QStringLiteral("new"), New}});
    }
    try {
        // All changed rows travel in one call, in the order of the delta. A refusal by the server
        // comes back as an exception, not through Result.
        Conn()->Call(QStringLiteral("Provider.ApplyUpdates"), QJsonArray{ProviderName, QJsonObject{{QStringLiteral("rows"), Rows}}});
    } catch (const EServerUnreachable &) {
        throw; // the caller tells the user where the server was looked for
    } catch (const EDBXError &E) {
        throw EDatabaseError(E.Message());
    }
    return Result;
}
