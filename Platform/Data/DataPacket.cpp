/*
 * Writes data packets as XML and reads them back, with the field list first and one ROW element
 * per record. Writing takes a TDataPacket, numbers its records and puts the change log before the
 * rows. Reading goes through TPacketReader, which reads the header, then the rows by a quick byte
 * scan or the general XML reader, and at last links changed records to their originals. The result
 * is a TPacketTable, whose rows point to records in columns; PacketOf and PacketTableOf convert
 * between it and TDataPacket. Malformed input raises EDatabaseError.
 */
#include "Platform/Data/DataPacket.h"
#include <QLocale>

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QSet>
#include <QStringDecoder>
#include <deque>
#include <unordered_map>
#include <algorithm>
#include <cstring>

// Field names are compared without regard to case, and -1 means that there is no such field.
int TDataPacket::IndexOf(const QString &FieldName) const
{
    for (int I = 0; I < Fields.size(); ++I)
        if (Fields[I].Name.compare(FieldName, Qt::CaseInsensitive) == 0)
            return I;
    return -1;
}

namespace {
// The one bit of PROVFLAGS that matters here. The writer sets it together with 3, which gives 7,
// and the reader tests this bit alone.
constexpr int ProvFlagInKey = 4;

// Links a field type to its name in the packet. Several types can share a name, and SubType then
// tells them apart; a null SubType marks the entry that the name alone selects.
struct TTypeName {
    TFieldType Type;
    const char *Name;
    const char *SubType;
};

const TTypeName TypeNames[] = {
    {ftString, "string", nullptr},     {ftWideString, "string.uni", nullptr},
    {ftSmallint, "i2", nullptr},       {ftInteger, "i4", nullptr},
    {ftWord, "ui2", nullptr},          {ftLargeint, "i8", nullptr},
    {ftAutoInc, "i4", "Autoinc"},      {ftBoolean, "boolean", nullptr},
    {ftFloat, "r8", nullptr},          {ftCurrency, "r8", "Money"},
    {ftBCD, "fixed", nullptr},         {ftDate, "date", nullptr},
    {ftTime, "time", nullptr},         {ftDateTime, "dateTime", nullptr},
    {ftMemo, "bin.hex", "Text"},       {ftWideMemo, "bin.hex", "WideText"},
    {ftBlob, "bin.hex", "Binary"},     {ftGraphic, "bin.hex", "Graphics"},
};

bool IsNameStart(QChar C) { return C.isLetter() || C == u'_'; }
bool IsNameChar(QChar C) { return C.isLetterOrNumber() || C == u'_' || C == u'-' || C == u'.'; }

// Allows fewer names than XML does: a colon, which would separate a namespace prefix, is refused,
// and so are names that begin with "xml", which XML reserves.
bool IsXmlName(const QString &S)
{
    // RowState is the row's own attribute.
    if (S.isEmpty() || !IsNameStart(S[0]) || S.startsWith(QLatin1String("xml"), Qt::CaseInsensitive) ||
        S == QLatin1String("RowState"))
        return false;
    for (QChar C : S)
        if (!IsNameChar(C))
            return false;
    return true;
}

// Attribute names for the fields: the field name when it is a valid XML
// name, else a cleaned unique one (the real name goes in "fieldname").
QStringList AttrNames(const QList<TFieldDef> &Fields)
{
    QStringList Out;
    for (const TFieldDef &F : Fields) {
        QString A = F.Name;
        if (!IsXmlName(A)) {
            QString C;
            // Characters that are not allowed become underscores, so "Unit Price" turns into
            // "Unit_Price".
            for (QChar Ch : F.Name)
                C += IsNameChar(Ch) ? Ch : QChar(u'_');
            if (C.isEmpty() || !IsNameStart(C[0]) || C.startsWith(QLatin1String("xml"), Qt::CaseInsensitive))
                C.prepend(u'_');
            A = C;
            int N = 1;
            // Two names can be cleaned into the same one: if "Unit_Price" is taken, "Unit/Price"
            // becomes "Unit_Price1". The comparison ignores case and covers the names given out so
            // far.
            while (Out.contains(A, Qt::CaseInsensitive))
                A = C + QString::number(N++);
        }
        Out << A;
    }
    return Out;
}

QString ValueText(TFieldType T, const QVariant &V)
{
    switch (T) {
    case ftBoolean:
        return V.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case ftBCD:
        // A whole number is written from its integer, since a double could not hold all of 18
        // digits.
        if (V.typeId() != QMetaType::Double)
            return QString::number(V.toLongLong());
        return QString::number(V.toDouble(), 'g', QLocale::FloatingPointShortest);
    case ftFloat: case ftCurrency:
        // Seventeen significant digits are enough for every double to read back as the same value.
        return QString::number(V.toDouble(), 'g', 17);
    case ftDate:
        return V.toDate().toString(QStringLiteral("yyyyMMdd"));
    case ftTime:
        // The milliseconds follow the seconds without a point: 14:07:05.250 is written as
        // "14:07:05250", the eleven characters that FastTime expects.
        return V.toTime().toString(QStringLiteral("hh:mm:sszzz"));
    case ftDateTime:
        return V.toDateTime().toString(QStringLiteral("yyyyMMdd'T'hh:mm:sszzz"));
    case ftBlob: case ftGraphic:
        // The bytes are written as base64, although the type name in the packet is "bin.hex";
        // ParseValue decodes them the same way.
        return QString::fromLatin1(V.toByteArray().toBase64());
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftAutoInc:
        return QString::number(V.toLongLong());
    default:
        return V.toString();
    }
}

// Fixed-width digit runs, read without the general date parser (which is
// far slower than the rest of a row).
bool Digits(QStringView S, qsizetype From, int Count, int &Out)
{
    // Checked before any character is read, so callers may ask for digits beyond the end of a
    // short text.
    if (From + Count > S.size())
        return false;
    int V = 0;
    for (int I = 0; I < Count; ++I) {
        const char16_t C = S[From + I].unicode();
        if (C < u'0' || C > u'9')
            return false;
        V = V * 10 + (C - u'0');
    }
    // Out is set only after all the digits have passed, so it keeps its old value on failure.
    Out = V;
    return true;
}

// yyyymmdd
QDate FastDate(QStringView S)
{
    int Y, M, D;
    if (S.size() != 8 || !Digits(S, 0, 4, Y) || !Digits(S, 4, 2, M) || !Digits(S, 6, 2, D))
        return QDate();
    // The digits may still name a day that does not exist, such as 20240231; QDate then comes out
    // invalid and the caller treats it as unreadable.
    return QDate(Y, M, D);
}

// hh:mm:ss followed by zzz or nothing
QTime FastTime(QStringView S)
{
    int H, Mi, Se, Ms = 0;
    // The length is tested first, which makes the look at S[2] and S[5] valid. Ms stays 0 for the
    // eight-character form.
    if ((S.size() != 8 && S.size() != 11) || !Digits(S, 0, 2, H) || S[2] != u':' || !Digits(S, 3, 2, Mi) ||
        S[5] != u':' || !Digits(S, 6, 2, Se) || (S.size() == 11 && !Digits(S, 8, 3, Ms)))
        return QTime();
    return QTime(H, Mi, Se, Ms);
}

// Gives two answers: an invalid QVariant with Ok true is a null value, while Ok false means that
// the text does not fit the type, which SetCell turns into an error.
QVariant ParseValue(TFieldType T, QStringView S, bool &Ok)
{
    Ok = true;
    if (S.isEmpty())
        return QVariant(); // an empty attribute is a null value
    switch (T) {
    case ftString: case ftWideString: case ftMemo: case ftWideMemo:
        return S.toString();
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: {
        const qlonglong V = S.trimmed().toLongLong(&Ok);
        return Ok ? QVariant(int(V)) : QVariant();
    }
    case ftLargeint: {
        const qlonglong V = S.trimmed().toLongLong(&Ok);
        // On failure V is 0 here, so the caller must look at Ok before it uses the result.
        return QVariant(V);
    }
    case ftBoolean: {
        const QStringView X = S.trimmed();
        if (X.compare(u"TRUE", Qt::CaseInsensitive) == 0 || X == u"1" || X == u"-1")
            return true;
        if (X.compare(u"FALSE", Qt::CaseInsensitive) == 0 || X == u"0")
            return false;
        Ok = false;
        return QVariant();
    }
    case ftBCD: {
        bool Whole = false;
        // The integer is tried first so that long whole numbers keep all their digits; only a text
        // with a fraction or an exponent, or one too long for 64 bits, becomes a double.
        const qlonglong V = S.trimmed().toLongLong(&Whole);
        if (Whole)
            return QVariant(V);
        return S.trimmed().toDouble(&Ok);
    }
    case ftFloat: case ftCurrency:
        return S.trimmed().toDouble(&Ok);
    case ftDate: {
        // The quick reader handles the "yyyymmdd" that ValueText writes; the slower ISO parser is
        // called only when that fails.
        QDate D = FastDate(S);
        if (!D.isValid())
            D = QDate::fromString(S.toString().trimmed(), Qt::ISODate);
        Ok = D.isValid();
        return D;
    }
    case ftTime: {
        const QString X = S.toString().trimmed();
        QTime V = FastTime(S);
        if (!V.isValid())
            V = QTime::fromString(X, Qt::ISODateWithMs);
        if (!V.isValid())
            V = QTime::fromString(X, QStringLiteral("hh:mm:ss"));
        Ok = V.isValid();
        return V;
    }
    case ftDateTime: {
        const QString X = S.toString().trimmed();
        QDateTime V;
        // Seventeen characters are the shortest full form, "20240305T14:07:05"; with milliseconds
        // there are twenty. Date and time are cut out around the "T" at position 8.
        if (S.size() >= 17 && S[8] == u'T') {
            const QDate D = FastDate(S.left(8));
            const QTime T = FastTime(S.mid(9));
            if (D.isValid() && T.isValid())
                V = QDateTime(D, T, Qt::UTC); // wall-clock value; local time would look up the zone per row
        }
        if (!V.isValid())
            V = QDateTime::fromString(X, Qt::ISODateWithMs);
        if (!V.isValid()) {
            // A date without a time counts as midnight.
            const QDate D = QDate::fromString(X, QStringLiteral("yyyyMMdd"));
            if (D.isValid())
                V = QDateTime(D, QTime(0, 0));
        }
        Ok = V.isValid();
        return V;
    }
    case ftBlob: case ftGraphic: {
        // Line breaks are allowed (they arrive as spaces); anything else that
        // is not base64 is damage, not data.
        QByteArray Raw = S.toLatin1();
        Raw.removeIf([](char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; });
        auto R = QByteArray::fromBase64Encoding(Raw, QByteArray::AbortOnBase64DecodingErrors);
        Ok = bool(R) && Raw.size() % 4 != 1; // one character alone encodes no byte
        // Data that decodes to no bytes is null, in line with IsNullValue on the writing side.
        return Ok && !R.decoded.isEmpty() ? QVariant(R.decoded) : QVariant();
    }
    default:
        Ok = false;
        return QVariant();
    }
}
} // namespace

namespace {
// RowState flags of a ROW element.
enum : int { rsOriginal = 1, rsDeleted = 2, rsInserted = 4, rsModified = 8, rsDetail = 64 };

// Empty texts and bytes are null, as in a data set; an empty attribute
// reads back as null.
bool IsNullValue(const QVariant &V)
{
    // Used on both the new and the old value of a row, so a change from null to an empty text is
    // not written as a change.
    if (!V.isValid() || V.isNull())
        return true;
    if (V.typeId() == QMetaType::QString)
        return V.toString().isEmpty();
    if (V.typeId() == QMetaType::QByteArray)
        return V.toByteArray().isEmpty();
    return false;
}

QString NumberList(const QList<int> &Fields)
{
    QStringList L;
    // Fields count from 0 in memory and from 1 in the packet: the fields 0 and 2 are written as "1
    // 3". FieldList takes the 1 off again.
    for (int F : Fields)
        L << QString::number(F + 1);
    return L.join(u' ');
}
} // namespace

// Writes the field list and the parameters before the rows, the order the reader relies on. The
// change log is one of the parameters and names records by number, so the numbers are worked out
// before any row is written.
void WriteXmlDataPacket(const TDataPacket &Packet, QIODevice &Out)
{
    QXmlStreamWriter W(&Out);
    W.writeStartDocument(QStringLiteral("1.0"), true);
    W.writeStartElement(QStringLiteral("DATAPACKET"));
    W.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    W.writeStartElement(QStringLiteral("METADATA"));
    W.writeStartElement(QStringLiteral("FIELDS"));
    const QStringList Attr = AttrNames(Packet.Fields);
    for (int I = 0; I < Packet.Fields.size(); ++I) {
        const TFieldDef &F = Packet.Fields[I];
        const TTypeName *TN = nullptr;
        for (const TTypeName &X : TypeNames)
            if (X.Type == F.DataType)
                TN = &X;
        W.writeStartElement(QStringLiteral("FIELD"));
        // The real name is added only when the attribute name had to be altered; without it the
        // reader takes the attribute name as the field name.
        if (Attr[I] != F.Name)
            W.writeAttribute(QStringLiteral("fieldname"), F.Name);
        W.writeAttribute(QStringLiteral("attrname"), Attr[I]);
        // A type that is missing from the table is written as wide text.
        W.writeAttribute(QStringLiteral("fieldtype"), QLatin1String(TN ? TN->Name : "string.uni"));
        // For wide text the width counts bytes, two per character, so a size of 20 is written as
        // 40 and ReadField halves it again. For ftBCD the size is the number of decimals and the
        // width is the precision.
        if (F.DataType == ftString)
            W.writeAttribute(QStringLiteral("WIDTH"), QString::number(F.Size));
        else if (F.DataType == ftWideString)
            W.writeAttribute(QStringLiteral("WIDTH"), QString::number(F.Size * 2));
        else if (F.DataType == ftBCD) {
            W.writeAttribute(QStringLiteral("DECIMALS"), QString::number(F.Size));
            W.writeAttribute(QStringLiteral("WIDTH"), QString::number(F.Precision > 0 ? F.Precision : 32));
        }
        if (TN && TN->SubType)
            W.writeAttribute(QStringLiteral("SUBTYPE"), QLatin1String(TN->SubType));
        if (F.Required)
            W.writeAttribute(QStringLiteral("required"), QStringLiteral("true"));
        if (F.ReadOnly)
            W.writeAttribute(QStringLiteral("readonly"), QStringLiteral("true"));
        if (F.InKey) {
            W.writeStartElement(QStringLiteral("PARAM"));
            W.writeAttribute(QStringLiteral("Name"), QStringLiteral("PROVFLAGS"));
            W.writeAttribute(QStringLiteral("Value"), QString::number(3 | ProvFlagInKey));
            W.writeAttribute(QStringLiteral("Type"), QStringLiteral("i4"));
            W.writeEndElement();
        }
        W.writeEndElement();
    }
    W.writeEndElement(); // FIELDS

    // Records are numbered from 1 in the order they are written; the change
    // log names them as (record, the record it replaces or 0, kind).
    const bool Log = Packet.RowStatus.size() == Packet.Rows.size();
    // The records each row will take up. A modified row takes two, the original and then the new
    // values, so an unmodified, a modified and an inserted row get the numbers 1, 2 and 3, and 4.
    // These have to match the order of the WriteRow calls below.
    std::vector<int> First(Packet.Rows.size()), Last(Packet.Rows.size());
    int Records = 0;
    for (size_t R = 0; R < Packet.Rows.size(); ++R) {
        First[R] = ++Records;
        if (Log && Packet.RowStatus[R] == usModified)
            ++Records;
        Last[R] = Records;
    }
    W.writeStartElement(QStringLiteral("PARAMS"));
    if (Log) {
        std::vector<int> Order = Packet.ChangeOrder;
        // Without a recorded order the changes are logged in the order of the rows.
        if (Order.empty())
            for (size_t R = 0; R < Packet.Rows.size(); ++R)
                Order.push_back(int(R));
        QStringList L;
        for (int R : Order) {
            // Entries that point to no row are passed over.
            if (R < 0 || size_t(R) >= Packet.Rows.size())
                continue;
            switch (Packet.RowStatus[size_t(R)]) {
            // A modified row that takes the records 2 and 3 is logged as "3 2 8": the new record,
            // the one it replaces and the kind. Insertions and deletions replace nothing and have
            // 0 in the middle.
            case usModified: L << QString::number(Last[size_t(R)]) << QString::number(First[size_t(R)]) << QStringLiteral("8"); break;
            case usInserted: L << QString::number(First[size_t(R)]) << QStringLiteral("0") << QStringLiteral("4"); break;
            case usDeleted: L << QString::number(First[size_t(R)]) << QStringLiteral("0") << QStringLiteral("2"); break;
            default: break;
            }
        }
        if (!L.isEmpty())
            W.writeAttribute(QStringLiteral("CHANGE_LOG"), L.join(u' '));
    }
    if (!Packet.DefaultOrder.isEmpty())
        W.writeAttribute(QStringLiteral("DEFAULT_ORDER"), NumberList(Packet.DefaultOrder));
    if (!Packet.PrimaryKey.isEmpty())
        W.writeAttribute(QStringLiteral("PRIMARY_KEY"), NumberList(Packet.PrimaryKey));
    W.writeEndElement(); // PARAMS
    W.writeEndElement(); // METADATA

    W.writeStartElement(QStringLiteral("ROWDATA"));
    // Before: for a changed row, the original; a value it no longer has is
    // written empty, since a missing one means "unchanged".
    auto WriteRow = [&](const QVariantList &Row, int State, const QVariantList *Before = nullptr) {
        W.writeStartElement(QStringLiteral("ROW"));
        if (State)
            W.writeAttribute(QStringLiteral("RowState"), QString::number(State));
        for (int I = 0; I < Packet.Fields.size(); ++I) {
            // A list shorter than the field list yields an invalid value here, which counts as
            // null.
            const QVariant V = Row.value(I);
            if (IsNullValue(V)) {
                // The new record of a modified row leaves out nulls, and the reader fills those
                // gaps from the original. A value that became null must therefore be written as an
                // empty attribute, or the old one would come back.
                if (Before && !IsNullValue(Before->value(I)))
                    W.writeAttribute(Attr[I], QString());
                continue;
            }
            W.writeAttribute(Attr[I], ValueText(Packet.Fields[I].DataType, V));
        }
        W.writeEndElement();
    };
    for (size_t R = 0; R < Packet.Rows.size(); ++R) {
        // Without a status for every row there is no log, and the rows are written plainly.
        if (!Log) {
            WriteRow(Packet.Rows[R], 0);
            continue;
        }
        const QVariantList Orig = R < Packet.Original.size() ? Packet.Original[R] : QVariantList();
        switch (Packet.RowStatus[R]) {
        case usModified:
            // The original goes first, as the record numbers above assume.
            WriteRow(Orig, rsOriginal);
            WriteRow(Packet.Rows[R], rsModified, &Orig);
            break;
        case usInserted: WriteRow(Packet.Rows[R], rsInserted); break;
        // A deleted row is written with the values it had before any edit, if they were kept.
        case usDeleted: WriteRow(!Orig.isEmpty() ? Orig : Packet.Rows[R], rsDeleted); break;
        default: WriteRow(Packet.Rows[R], 0); break;
        }
    }
    W.writeEndElement(); // ROWDATA
    W.writeEndElement(); // DATAPACKET
    W.writeEndDocument();
}

QByteArray XmlDataPacketBytes(const TDataPacket &Packet)
{
    QByteArray B;
    QBuffer Buf(&B);
    Buf.open(QIODevice::WriteOnly);
    WriteXmlDataPacket(Packet, Buf);
    return B;
}

void WriteXmlDataPacketFile(const TDataPacket &Packet, const QString &FileName)
{
    // Written whole or not at all: a failed save leaves the old file.
    QSaveFile F(FileName);
    if (!F.open(QIODevice::WriteOnly))
        throw EDatabaseError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, F.errorString()));
    WriteXmlDataPacket(Packet, F);
    // The new content takes the place of the file only here, and an error from the writes before
    // shows up here too. When this function throws, the file that was there stays as it was.
    if (!F.commit())
        throw EDatabaseError(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, F.errorString()));
}

// ------------------------------------------------------------- reading

namespace {
bool IsWs(char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r'; }

// The offset of the first byte that is not UTF-8, or -1.
qsizetype BadUtf8(QByteArrayView S)
{
    const auto *D = reinterpret_cast<const uchar *>(S.data());
    const qsizetype N = S.size();
    for (qsizetype I = 0; I < N;) {
        // Plain ASCII eight bytes at a time: most of a packet is markup.
        if (I + 8 <= N) {
            quint64 W;
            std::memcpy(&W, D + I, 8);
            // ASCII bytes have their top bit clear, so one test covers eight of them. The copy
            // into W avoids reading a 64-bit number from an unaligned address.
            if (!(W & 0x8080808080808080ull)) {
                I += 8;
                continue;
            }
        }
        const uchar C = D[I];
        if (C < 0x80) {
            ++I;
            continue;
        }
        int More;
        char32_t Min, Cp;
        // The lead byte tells how many bytes follow and carries the first bits of the code point.
        // Min is the smallest code point that needs this length. For C3 A9, Cp starts as 3 and one
        // more byte makes it E9.
        if ((C & 0xE0) == 0xC0) { More = 1; Min = 0x80; Cp = C & 0x1F; }
        else if ((C & 0xF0) == 0xE0) { More = 2; Min = 0x800; Cp = C & 0x0F; }
        else if ((C & 0xF8) == 0xF0) { More = 3; Min = 0x10000; Cp = C & 0x07; }
        else return I;
        for (int K = 1; K <= More; ++K) {
            if (I + K >= N || (D[I + K] & 0xC0) != 0x80)
                return I;
            Cp = (Cp << 6) | (D[I + K] & 0x3F);
        }
        // Refuses code points written longer than needed, such as C0 80 for 0, as well as
        // surrogates and values beyond the Unicode range.
        if (Cp < Min || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF))
            return I;
        I += More + 1;
    }
    return -1;
}

// The encoding the XML declaration names ("" without one).
QByteArray DeclaredEncoding(const QByteArray &Raw)
{
    // A UTF-8 byte order mark takes three bytes and may stand before the declaration.
    qsizetype I = Raw.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (Raw.mid(I, 5) != "<?xml")
        return QByteArray();
    const qsizetype End = Raw.indexOf("?>", I);
    if (End < 0)
        return QByteArray();
    const QByteArray Decl = Raw.mid(I, End - I);
    const qsizetype E = Decl.indexOf("encoding");
    if (E < 0)
        return QByteArray();
    // Steps over the eight letters of "encoding", then over the equals sign and any white space,
    // to the opening quote. A declaration without a quoted name there counts as naming none.
    qsizetype Q = E + 8;
    while (Q < Decl.size() && (IsWs(Decl[Q]) || Decl[Q] == '='))
        ++Q;
    if (Q >= Decl.size() || (Decl[Q] != '"' && Decl[Q] != '\''))
        return QByteArray();
    const qsizetype Close = Decl.indexOf(Decl[Q], Q + 1);
    return Close < 0 ? QByteArray() : Decl.mid(Q + 1, Close - Q - 1).trimmed();
}

bool IsUtf8Name(const QByteArray &E)
{
    return E.isEmpty() || E.compare("UTF-8", Qt::CaseInsensitive) == 0 || E.compare("UTF8", Qt::CaseInsensitive) == 0;
}

// Reads a packet into columns: the field list with the general XML reader
// (fed only as far as it needs), the rows straight from the bytes when
// they are laid out plainly, else with the general reader.
class TPacketReader {
public:
    // Settles how the text is to be decoded before anything is parsed. Afterwards FRaw is either
    // UTF-8, or in an encoding that FDecoder handles value by value, or left to the general reader
    // with FFastPossible off.
    TPacketReader(const QByteArray &Xml, const QString &Source) : FRaw(Xml), FSource(Source)
    {
        FEncoding = DeclaredEncoding(FRaw);
        // The first four bytes are enough to notice a byte order mark of two-byte text or the zero
        // bytes that ASCII characters have in UTF-16 and UTF-32.
        const QByteArray Head = FRaw.left(4);
        if (Head.startsWith("\xFF\xFE") || Head.startsWith("\xFE\xFF") || Head.contains('\0')) {
            // UTF-16 or UTF-32: the general reader alone knows its way.
            FFastPossible = false;
        } else if (FEncoding.isEmpty() && BadUtf8(FRaw) >= 0) {
            // Without a declaration the platform's writer leaves text in the
            // system's ANSI code page.
            QStringDecoder Ansi("windows-1256");
            if (!Ansi.isValid())
                Fail(QStringLiteral("the text is not valid UTF-8"), LineAt(BadUtf8(FRaw)));
            // From here on the bytes are UTF-8. FDecoder stays unset, so DecodeValue reads the
            // values as UTF-8 as well.
            FRaw = QString(Ansi(FRaw)).toUtf8();
        } else if (IsUtf8Name(FEncoding)) {
            const qsizetype Bad = BadUtf8(FRaw);
            if (Bad >= 0)
                Fail(QStringLiteral("the text is not valid UTF-8"), LineAt(Bad));
        } else if (FEncoding.startsWith("UTF-16") || FEncoding.startsWith("UTF-32") ||
                   FEncoding.startsWith("utf-16") || FEncoding.startsWith("utf-32")) {
            // The byte scan looks for ASCII markup, which wide encodings spell with more than one
            // byte per character.
            FFastPossible = false;
        } else {
            // Stateless, because each attribute value is decoded on its own and nothing may carry
            // over from the one before.
            FDecoder = QStringDecoder(FEncoding.constData(), QStringDecoder::Flag::Stateless);
            if (!FDecoder.isValid())
                Fail(QStringLiteral("the encoding '%1' is not supported").arg(QString::fromLatin1(FEncoding)), 1);
        }
    }

    // Reads the header, then the rows, then resolves the changes, in that order. The result is
    // moved out of the reader, so one reader serves for one call.
    TPacketTable Read()
    {
        // The XML reader is at first fed only up to this point, which keeps the rows of a large
        // packet out of it. The place found is a guess that ReadHeader confirms through
        // FAtRowData.
        const qsizetype RowData = FFastPossible ? FRaw.indexOf("<ROWDATA") : -1;
        FLimit = RowData >= 0 ? RowData : FRaw.size();
        ReadHeader();
        if (FAtRowData && RowData >= 0) {
            if (FastRows(RowData)) {
                Resolve();
                return std::move(T);
            }
            // The quick scan may give up after many rows. Its records are thrown away and the
            // general reader, still standing before ROWDATA, reads all of them from the start.
            ClearRecords();
        }
        FLimit = FRaw.size();
        SlowRows();
        Resolve();
        return std::move(T);
    }

private:
    QByteArray FRaw;
    QString FSource;
    QByteArray FEncoding;
    QStringDecoder FDecoder;
    bool FFastPossible = true;
    QXmlStreamReader R;
    // FFed counts the bytes handed to the XML reader so far, and FLimit says how far it may be
    // fed. Raising FLimit lets a stopped reader go on where it was.
    qsizetype FFed = 0, FLimit = 0;
    // Number of open elements, counted by hand: 1 inside DATAPACKET, 2 inside ROWDATA. Code that
    // reads past an end tag by itself has to lower it.
    int FDepth = 0;
    bool FAtRowData = false; // the header ended right before ROWDATA
    bool FSawFields = false;
    bool FEnded = false;     // the header reader met the end of the document
    TPacketTable T;
    // Attribute names in field order, so an index into this list is also the number of the field
    // and of its column.
    QStringList FAttr;
    QHash<QString, int> FAttrIndex;
    QSet<QString> FFolded; // field names, folded: a name twice is refused
    // The same names as UTF-8 bytes, so that FastRows can compare them with the packet without
    // making strings.
    std::vector<QByteArray> FNames;
    QHash<QByteArray, int> FByName;
    // EndRecord adds one entry for each BeginRecord, which keeps this list in step with
    // T.RecordCount; Resolve indexes it by record.
    std::vector<quint8> FFlags;                       // per record
    std::unordered_map<int, std::vector<bool>> FGiven; // changed records: the cells they carry
    // Marks a cell even when its value is null: an empty attribute is a value that was given, a
    // missing one is not.
    std::vector<bool> FSeen;                          // cells of the row being read
    // The numbers of the CHANGE_LOG in threes: record, the record it replaces or 0, kind.
    std::vector<int> FLog;

    [[noreturn]] void Fail(const QString &Why, qint64 Line) const
    {
        throw EDatabaseError(QStringLiteral("Malformed data packet %1 (line %2): %3")
                                 .arg(FSource == QLatin1String("stream") ? FSource : QLatin1Char('"') + FSource + QLatin1Char('"'))
                                 .arg(Line)
                                 .arg(Why));
    }
    [[noreturn]] void Fail(const QString &Why) const { Fail(Why, R.lineNumber()); }
    // Counts the line breaks from the beginning of the packet, which is slow for a late offset, so
    // it is called only when an error message is being built.
    qint64 LineAt(qsizetype Offset) const { return 1 + FRaw.left(Offset).count('\n'); }

    // The next token, feeding the reader a block at a time so a large
    // file is never decoded whole.
    QXmlStreamReader::TokenType Next()
    {
        for (;;) {
            const auto Tok = R.readNext();
            // A premature end only means that the reader has used up its input. While bytes are
            // left below FLimit it gets another block of up to 1048576 bytes; otherwise the caller
            // sees the error and decides what it means.
            if (R.error() != QXmlStreamReader::PrematureEndOfDocumentError || FFed >= FLimit)
                return Tok;
            const qsizetype N = std::min<qsizetype>(FLimit - FFed, 1 << 20);
            R.addData(FRaw.mid(FFed, N));
            FFed += N;
        }
    }

    // Walks the elements up to ROWDATA and collects fields and parameters. It ends in one of three
    // ways: input stopped before ROWDATA (FAtRowData), the ROWDATA start tag just read, or the end
    // of the document (FEnded). SlowRows can go on from each of them.
    void ReadHeader()
    {
        for (;;) {
            const auto Tok = Next();
            if (R.error() == QXmlStreamReader::PrematureEndOfDocumentError && FLimit < FRaw.size()) {
                // Stopped right before ROWDATA: fine when the field list is complete.
                FAtRowData = FDepth == 1 && FSawFields;
                if (!FAtRowData) {
                    FLimit = FRaw.size(); // "<ROWDATA" was not where it seemed: read on
                    continue;
                }
                return;
            }
            if (R.hasError())
                Fail(R.errorString());
            if (Tok == QXmlStreamReader::EndDocument || R.atEnd()) {
                FEnded = true; // no ROWDATA at all: no rows
                break;
            }
            if (Tok == QXmlStreamReader::EndElement) {
                --FDepth;
                continue;
            }
            if (Tok != QXmlStreamReader::StartElement)
                continue;
            ++FDepth;
            const QStringView Name = R.name();
            if (FDepth == 1) {
                if (Name != QLatin1String("DATAPACKET"))
                    Fail(QStringLiteral("no DATAPACKET element"));
            } else if (Name == QLatin1String("FIELD") && FDepth == 4) { // DATAPACKET/METADATA/FIELDS/FIELD
                ReadField();
                --FDepth; // ReadField consumed its end
            } else if (Name == QLatin1String("PARAMS") && FDepth == 3) {
                // Only the attributes are taken here. The end tag comes through this loop and
                // lowers FDepth, unlike that of a FIELD.
                ReadParams();
            } else if (Name == QLatin1String("ROWDATA") && FDepth == 2) {
                if (!FSawFields)
                    Fail(QStringLiteral("ROWDATA before METADATA"));
                return; // the general reader reads on from here
            } else if (Name == QLatin1String("ROW")) {
                Fail(QStringLiteral("ROW outside ROWDATA"));
            }
        }
        if (!FSawFields)
            Fail(QStringLiteral("no field definitions"));
    }

    int IntAttr(const QXmlStreamAttributes &A, QLatin1String Name, const QString &Field)
    {
        // A missing attribute counts as 0, but one that is present has to be a number that is not
        // negative.
        if (!A.hasAttribute(Name))
            return 0;
        bool Ok = false;
        const int V = A.value(Name).trimmed().toInt(&Ok);
        if (!Ok || V < 0)
            Fail(QStringLiteral("field '%1' has the invalid %2 '%3'").arg(Field, Name, A.value(Name).toString()));
        return V;
    }

    // Reads one FIELD with its children up to and including its end tag, and appends it to the
    // field list.
    void ReadField()
    {
        FSawFields = true;
        const QXmlStreamAttributes A = R.attributes();
        TFieldDef D;
        const QString AttrName = A.value(QLatin1String("attrname")).toString();
        // The fieldname attribute is present when the real name could not serve as an XML
        // attribute; otherwise both names are the same.
        D.Name = A.hasAttribute(QLatin1String("fieldname")) ? A.value(QLatin1String("fieldname")).toString() : AttrName;
        if (AttrName.isEmpty())
            Fail(QStringLiteral("a FIELD without attrname"));
        const QString Type = A.value(QLatin1String("fieldtype")).toString();
        const QString Sub = A.value(QLatin1String("SUBTYPE")).toString();
        D.DataType = ftUnknown;
        // An entry without a subtype matches by name alone and is kept while the search goes on;
        // one whose subtype fits as well ends it. So "r8" with "Money" is first taken as ftFloat
        // and then settled as ftCurrency.
        for (const TTypeName &X : TypeNames)
            if (Type == QLatin1String(X.Name) &&
                (X.SubType ? Sub.compare(QLatin1String(X.SubType), Qt::CaseInsensitive) == 0 : true)) {
                D.DataType = X.Type;
                if (X.SubType)
                    break;
            }
        if (D.DataType == ftInteger && Sub.compare(QLatin1String("Autoinc"), Qt::CaseInsensitive) == 0)
            D.DataType = ftAutoInc;
        if (D.DataType == ftFloat && Sub.compare(QLatin1String("Money"), Qt::CaseInsensitive) == 0)
            D.DataType = ftCurrency;
        if (D.DataType == ftUnknown) {
            // Names that our writer does not use are mapped to a type that can hold their values:
            // "ui4", unsigned 32-bit, needs ftLargeint, as its upper half does not fit a signed
            // 32-bit integer.
            if (Type == QLatin1String("i1") || Type == QLatin1String("ui1"))
                D.DataType = ftSmallint;
            else if (Type == QLatin1String("ui4"))
                D.DataType = ftLargeint;
            else if (Type == QLatin1String("r4"))
                D.DataType = ftFloat;
            else if (Type == QLatin1String("fixedFMT"))
                D.DataType = ftBCD;
            else if (Type.startsWith(QLatin1String("SQLdateTime")))
                D.DataType = ftDateTime;
            else if (Type == QLatin1String("bin.hex"))
                D.DataType = ftBlob;
            else
                Fail(QStringLiteral("field '%1' has the unknown type '%2'").arg(D.Name, Type));
        }
        const int Width = IntAttr(A, QLatin1String("WIDTH"), D.Name);
        if (D.DataType == ftString)
            D.Size = Width;
        else if (D.DataType == ftWideString)
            D.Size = Width / 2;
        else if (D.DataType == ftBCD) {
            D.Size = IntAttr(A, QLatin1String("DECIMALS"), D.Name);
            D.Precision = Width;
        }
        D.Required = A.value(QLatin1String("required")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        D.ReadOnly = A.value(QLatin1String("readonly")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        // Provider flags live in the field's PARAM children.
        int Depth = 1;
        // The count starts at 1 for the FIELD itself, so the loop ends with its own end tag,
        // however deeply its children are nested.
        while (Depth > 0) {
            const auto Tok = Next();
            if (R.hasError())
                Fail(R.errorString());
            if (Tok == QXmlStreamReader::EndElement)
                --Depth;
            else if (Tok == QXmlStreamReader::StartElement) {
                ++Depth;
                if (R.name() == QLatin1String("PARAM") && R.attributes().value(QLatin1String("Name")) == QLatin1String("PROVFLAGS"))
                    D.InKey = R.attributes().value(QLatin1String("Value")).toInt() & ProvFlagInKey;
            }
        }
        // Field names are looked up without regard to case, so two that differ only in case would
        // be ambiguous and are refused. Attribute names are compared exactly, as in XML.
        const QString Folded = D.Name.toCaseFolded();
        if (FAttrIndex.contains(AttrName) || FFolded.contains(Folded))
            Fail(QStringLiteral("field '%1' appears twice").arg(D.Name));
        FFolded.insert(Folded);
        // The size before the append is the index the new field is about to get.
        FAttrIndex.insert(AttrName, int(T.Fields.size()));
        T.Fields.append(D);
        FAttr << AttrName;
    }

    QList<int> FieldList(const QXmlStreamAttributes &A, QLatin1String Name)
    {
        QList<int> L;
        for (const QStringView X : A.value(Name).split(u' ', Qt::SkipEmptyParts)) {
            bool Ok = false;
            const int F = X.toInt(&Ok);
            // The numbers start at 1 and must name a field that has been read already, so a PARAMS
            // element that lists fields has to follow FIELDS.
            if (!Ok || F < 1 || F > T.Fields.size())
                Fail(QStringLiteral("invalid %1 '%2'").arg(Name, A.value(Name).toString()));
            L << F - 1;
        }
        return L;
    }

    void ReadParams()
    {
        const QXmlStreamAttributes A = R.attributes();
        T.DefaultOrder = FieldList(A, QLatin1String("DEFAULT_ORDER"));
        T.PrimaryKey = FieldList(A, QLatin1String("PRIMARY_KEY"));
        for (const QStringView X : A.value(QLatin1String("CHANGE_LOG")).split(u' ', Qt::SkipEmptyParts)) {
            bool Ok = false;
            const int V = X.toInt(&Ok);
            if (!Ok || V < 0)
                Fail(QStringLiteral("invalid CHANGE_LOG"));
            FLog.push_back(V);
        }
        // Entries come in threes; a remainder means that the list was cut or damaged. Whether the
        // numbers fit the records is checked in Resolve, as no row has been read yet.
        if (FLog.size() % 3)
            Fail(QStringLiteral("invalid CHANGE_LOG"));
    }

    void StartColumns()
    {
        // Called from both row readers, so a second call has to leave the columns as they are.
        if (!T.Columns.empty())
            return;
        T.Columns.resize(size_t(T.Fields.size()));
        for (int I = 0; I < T.Fields.size(); ++I)
            T.Columns[size_t(I)].Kind = StorageKindOf(T.Fields[I].DataType);
        FSeen.assign(size_t(T.Fields.size()), false);
    }

    void ClearRecords()
    {
        // The columns keep their kinds and their number, so StartColumns finds them ready and only
        // the rows have to be read again.
        for (TDataColumn &C : T.Columns)
            C.Clear();
        T.RecordCount = 0;
        FFlags.clear();
        FGiven.clear();
    }

    // False when fields x rows would pass the limit.
    bool BeginRecord()
    {
        StartColumns();
        // Checked before any column grows, and with at least one field, so that rows without
        // fields count towards the limit too.
        if (qint64(T.RecordCount + 1) * std::max<qint64>(1, T.Fields.size()) > MaxPacketCells)
            return false;
        ++T.RecordCount;
        // The new slot is null in each column. Attributes that the row leaves out need no further
        // work.
        for (TDataColumn &C : T.Columns)
            C.Resize(T.RecordCount);
        std::fill(FSeen.begin(), FSeen.end(), false);
        return true;
    }
    [[noreturn]] void TooLarge(qint64 Line) const
    {
        Fail(QStringLiteral("the packet is too large: %1 fields x more than %2 rows pass the limit of %3 values")
                 .arg(T.Fields.size())
                 .arg(MaxPacketCells / std::max<qint64>(1, T.Fields.size()))
                 .arg(MaxPacketCells),
             Line);
    }

    // RowState's flags, or -1 for a value that is none.
    static int RowState(QStringView S)
    {
        bool Ok = false;
        const int V = S.trimmed().toInt(&Ok);
        // The known flags add up to 79, so 8 or 72 is accepted, while 16, negative numbers and
        // text give -1.
        return Ok && V >= 0 && (V & ~(rsOriginal | rsDeleted | rsInserted | rsModified | rsDetail)) == 0 ? V : -1;
    }

    void EndRecord(int State)
    {
        State &= ~rsDetail; // a nested detail changed: nothing of ours
        FFlags.push_back(quint8(State));
        // The set of given cells is copied, because the next BeginRecord clears FSeen. Only
        // changed records need it, as only there a missing value means "as before".
        if (State & rsModified)
            FGiven[int(T.RecordCount - 1)] = FSeen;
    }

    // Decodes an attribute's bytes (entities resolved); false when the
    // general reader should look at them.
    bool DecodeValue(QByteArrayView Raw, QString &Out)
    {
        auto Text = [&](QByteArrayView B) {
            // FDecoder is valid only for a declared encoding other than UTF-8.
            if (FDecoder.isValid())
                Out += QString(FDecoder(B));
            else
                Out += QString::fromUtf8(B);
        };
        Out.clear();
        // Most values hold no entity and are decoded in one piece.
        if (!Raw.contains('&')) {
            Text(Raw);
            return true;
        }
        qsizetype From = 0;
        for (qsizetype K = 0; K < Raw.size(); ++K) {
            if (Raw[K] != '&')
                continue;
            // Writes the plain stretch before the entity; the character it stands for follows, and
            // From moves behind the semicolon. "A&amp;B" is put together from "A", "&" and "B".
            Text(Raw.sliced(From, K - From));
            const qsizetype Semi = Raw.indexOf(';', K);
            if (Semi < 0)
                return false;
            const QByteArrayView E = Raw.sliced(K + 1, Semi - K - 1);
            if (E == "amp") Out += u'&';
            else if (E == "lt") Out += u'<';
            else if (E == "gt") Out += u'>';
            else if (E == "quot") Out += u'"';
            else if (E == "apos") Out += u'\'';
            else if (E.startsWith("#")) {
                bool Ok = false;
                const uint Code = E.startsWith("#x") ? E.sliced(2).toByteArray().toUInt(&Ok, 16)
                                                     : E.sliced(1).toByteArray().toUInt(&Ok, 10);
                // Character references that XML does not allow, such as surrogates and most
                // control characters, are left to the general reader, which reports them with its
                // own message.
                if (!Ok || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF) || Code == 0xFFFE || Code == 0xFFFF ||
                    (Code < 0x20 && Code != 0x9 && Code != 0xA && Code != 0xD))
                    return false;
                const char32_t C32 = char32_t(Code);
                // Code points above FFFF take two QChars, which this conversion takes care of.
                Out += QString::fromUcs4(&C32, 1);
            } else
                return false;
            K = Semi;
            From = Semi + 1;
        }
        Text(Raw.sliced(From));
        return true;
    }

    // At: the byte offset of the row, or -1 for the general reader's line.
    void SetCell(int Col, QStringView Text, qsizetype At)
    {
        bool Ok = true;
        const QVariant V = ParseValue(T.Fields[Col].DataType, Text, Ok);
        if (!Ok)
            Fail(QStringLiteral("'%1' is not a valid value for field '%2'").arg(Text.toString(), T.Fields[Col].Name),
                 At >= 0 ? LineAt(At) : R.lineNumber());
        // Values go to the newest record, so BeginRecord must have been called for the row.
        T.Columns[size_t(Col)].Set(T.RecordCount - 1, V);
        FSeen[size_t(Col)] = true;
    }

    // The rows as our writer (and the platform's) lays them out, read
    // straight from the bytes: the general reader takes most of the load
    // time of a large packet. Anything unusual returns false and the
    // general reader reads the rows instead.
    bool FastRows(qsizetype Start)
    {
        const char *D = FRaw.constData();
        const qsizetype N = FRaw.size();
        qsizetype I = Start;
        for (int K = 0; K < FAttr.size(); ++K) {
            FNames.push_back(FAttr[K].toUtf8());
            FByName.insert(FNames.back(), K);
        }
        StartColumns();
        // Room for every row at once: growing by doubling would leave up to
        // half of each column unused.
        {
            // Each row start is counted ahead, which also lets a packet over the limit fail before
            // the memory for it is reserved.
            qsizetype Rows = 0;
            for (qsizetype P = FRaw.indexOf("<ROW", Start + 8); P >= 0; P = FRaw.indexOf("<ROW", P + 4))
                ++Rows;
            if (qint64(Rows) * std::max<qint64>(1, T.Fields.size()) > MaxPacketCells)
                TooLarge(LineAt(Start));
            for (TDataColumn &C : T.Columns)
                C.Reserve(size_t(Rows));
        }
        auto Ws = [&] {
            while (I < N && IsWs(D[I]))
                ++I;
        };
        // Compares the text at the current position and returns false when it would reach past the
        // end of the packet.
        auto At = [&](const char *S) {
            const qsizetype L = qsizetype(std::strlen(S));
            return I + L <= N && std::memcmp(D + I, S, size_t(L)) == 0;
        };
        // Steps over the eight characters of "<ROWDATA".
        I += 8;
        Ws();
        QString Text;
        if (At("/>")) {
            I += 2;
        } else {
            // Attributes on ROWDATA are not expected in the plain layout, so they are left to the
            // general reader.
            if (I >= N || D[I] != '>')
                return false;
            ++I;
            for (;;) {
                Ws();
                if (At("</ROWDATA>")) {
                    I += 10;
                    break;
                }
                // The character after "<ROW" must be white space or a slash. This keeps other
                // element names that begin alike out, and a ROW with content of its own is refused
                // further on.
                if (!At("<ROW") || I + 4 >= N || !(IsWs(D[I + 4]) || D[I + 4] == '/'))
                    return false;
                const qsizetype RowStart = I;
                I += 4;
                if (!BeginRecord())
                    TooLarge(LineAt(RowStart));
                int State = 0;
                // The field expected next. Writers put the attributes in field order, so one
                // comparison usually finds the column and the hash lookup is needed only after a
                // field was left out.
                int Pos = 0;
                for (;;) {
                    Ws();
                    if (At("/>")) {
                        I += 2;
                        break;
                    }
                    const qsizetype NameStart = I;
                    // An attribute name ends at the equals sign, at white space or at the end of
                    // the tag. If no equals sign follows, the scan gives up.
                    while (I < N && D[I] != '=' && !IsWs(D[I]) && D[I] != '/' && D[I] != '>')
                        ++I;
                    const QByteArrayView Name(D + NameStart, I - NameStart);
                    Ws();
                    if (I >= N || D[I] != '=')
                        return false;
                    ++I;
                    Ws();
                    if (I >= N || (D[I] != '"' && D[I] != '\''))
                        return false;
                    const char Quote = D[I++];
                    // In well-formed XML the quote that opened a value cannot occur inside it, so
                    // the next one closes the value.
                    const char *End = static_cast<const char *>(std::memchr(D + I, Quote, size_t(N - I)));
                    if (!End)
                        return false;
                    const QByteArrayView Raw(D + I, End - (D + I));
                    I = End - D + 1;
                    // Markup, white space the general reader normalises, and
                    // control characters XML does not allow are its business.
                    if (std::any_of(Raw.begin(), Raw.end(), [](char C) { return C == '<' || uchar(C) < 0x20; }))
                        return false;
                    int Col;
                    if (Pos < int(FNames.size()) && FNames[size_t(Pos)] == Name)
                        Col = Pos;
                    else if (Name == "RowState") {
                        State = RowState(QString::fromLatin1(Raw));
                        // A bad flag is an error at once, since the general reader would refuse it
                        // as well.
                        if (State < 0)
                            Fail(QStringLiteral("invalid RowState '%1'").arg(QString::fromUtf8(Raw)), LineAt(RowStart));
                        continue;
                    } else {
                        Col = FByName.value(Name.toByteArray(), -1);
                    }
                    ++Pos;
                    if (Col < 0)
                        continue; // an attribute of a newer writer
                    // An attribute given twice is not well-formed XML; the general reader is left
                    // to report it, as it is for entities that DecodeValue does not know.
                    if (FSeen[size_t(Col)] || !DecodeValue(Raw, Text))
                        return false;
                    SetCell(Col, Text, RowStart);
                }
                EndRecord(State);
            }
        }
        // Only the closing tag and white space may follow the rows. Anything else, such as a
        // second section, sends the whole packet to the general reader.
        Ws();
        if (!At("</DATAPACKET>"))
            return false;
        I += 13;
        Ws();
        return I == N;
    }

    // Reads the rows with the XML reader and fills the same columns, flags and given cells as
    // FastRows, so Resolve need not know which of the two ran.
    void SlowRows()
    {
        // The reader stands right before ROWDATA, or inside it when the
        // header reader met it.
        StartColumns();
        if (FEnded)
            return;
        // True when ReadHeader stopped on the ROWDATA start tag. If the input was cut before it,
        // the tag is still to come and the loop below sets this.
        bool InRows = R.isStartElement() && R.name() == QLatin1String("ROWDATA");
        int RowDepth = 0; // depth of the ROWDATA element
        if (InRows)
            RowDepth = FDepth;
        StartColumns();
        for (;;) {
            const auto Tok = Next();
            if (R.hasError())
                Fail(R.errorString());
            if (Tok == QXmlStreamReader::EndDocument)
                break;
            if (Tok == QXmlStreamReader::EndElement) {
                // FDepth still counts the element that is closing, so the comparison comes before
                // it is lowered.
                if (InRows && FDepth == RowDepth)
                    InRows = false;
                --FDepth;
                continue;
            }
            if (Tok != QXmlStreamReader::StartElement)
                continue;
            ++FDepth;
            const QStringView Name = R.name();
            if (Name == QLatin1String("ROWDATA") && FDepth == 2) {
                InRows = true;
                RowDepth = FDepth;
                continue;
            }
            if (Name != QLatin1String("ROW"))
                continue; // something of a newer writer
            // A ROW must be a direct child of ROWDATA, one level below it.
            if (!InRows || FDepth != RowDepth + 1)
                Fail(FDepth > RowDepth + 1 && InRows ? QStringLiteral("a ROW inside a ROW") : QStringLiteral("ROW outside ROWDATA"));
            if (!BeginRecord())
                TooLarge(R.lineNumber());
            const QXmlStreamAttributes A = R.attributes();
            int State = 0;
            for (int I = 0; I < A.size(); ++I) {
                const QXmlStreamAttribute &X = A[I];
                const QStringView N = X.name();
                int Col;
                // A leading RowState shifts the attributes by one place, so in such rows the
                // fields are found through the name index instead.
                if (I < FAttr.size() && FAttr[I] == N)
                    Col = I; // the usual case: attributes in field order
                else if (N == QLatin1String("RowState")) {
                    State = RowState(X.value());
                    if (State < 0)
                        Fail(QStringLiteral("invalid RowState '%1'").arg(X.value().toString()));
                    continue;
                } else {
                    Col = FAttrIndex.value(N.toString(), -1);
                    if (Col < 0)
                        continue; // an attribute of a newer writer
                }
                // The -1 makes an error message use the XML reader's own line number.
                SetCell(Col, X.value(), -1);
            }
            EndRecord(State);
        }
        if (R.hasError())
            Fail(R.errorString());
    }

    // Turns records into rows: links each changed record to the one it
    // replaces (by the CHANGE_LOG when there is one, else each changed
    // record takes the oldest original still waiting, which reads both the
    // "original, changed" and the "1,1,8,8" layouts), fills what a changed
    // record leaves out from the one before, and keeps the order of changes.
    void Resolve()
    {
        const int N = int(T.RecordCount);
        // Records that replace each other form chains: Prev points to the older one and Next to
        // the newer one, with -1 at the ends. Order keeps the records in the sequence of the log.
        std::vector<int> Prev(size_t(N), -1), Next(size_t(N), -1), Order;
        auto Link = [&](int Rec, int Before) {
            Prev[size_t(Rec)] = Before;
            Next[size_t(Before)] = Rec;
        };
        for (size_t K = 0; K < FLog.size(); K += 3) {
            // The log counts from 1: "3 2 8" says that record 2, counted from 0, replaces record
            // 1. A 0 in the middle becomes -1, meaning no earlier record.
            const int Rec = FLog[K] - 1, Before = FLog[K + 1] - 1, Kind = FLog[K + 2];
            if (Rec < 0 || Rec >= N || Before >= N || (Kind & ~(rsOriginal | rsDeleted | rsInserted | rsModified)))
                Fail(QStringLiteral("invalid CHANGE_LOG"), 1);
            if ((Kind & rsModified) && Before >= 0) {
                // A record can replace only one other and be replaced only once, so each chain
                // stays a simple line. A record that replaces itself is refused too.
                if (Before == Rec || Prev[size_t(Rec)] >= 0 || Next[size_t(Before)] >= 0)
                    Fail(QStringLiteral("invalid CHANGE_LOG"), 1);
                Link(Rec, Before);
                FFlags[size_t(Before)] |= rsOriginal;
            }
            FFlags[size_t(Rec)] |= quint8(Kind & (rsDeleted | rsInserted | rsModified));
            Order.push_back(Rec);
        }
        // Changed records the log does not link take the oldest original
        // still waiting.
        std::deque<int> Waiting;
        // With the states 1, 1, 8, 8 the records 0 and 1 wait, then record 2 takes 0 and record 3
        // takes 1. A changed record that is itself marked as an original joins the queue after it
        // was linked, so chains can grow longer.
        for (int Rec = 0; Rec < N; ++Rec) {
            if ((FFlags[size_t(Rec)] & rsModified) && Prev[size_t(Rec)] < 0) {
                while (!Waiting.empty() && Next[size_t(Waiting.front())] >= 0)
                    Waiting.pop_front();
                if (Waiting.empty())
                    Fail(QStringLiteral("a changed row without its original"), 1);
                Link(Rec, Waiting.front());
                Waiting.pop_front();
            }
            if ((FFlags[size_t(Rec)] & rsOriginal) && Next[size_t(Rec)] < 0)
                Waiting.push_back(Rec);
        }
        std::vector<int> RowOf(size_t(N), -1); // record -> row of its chain
        int Reached = 0;
        for (int Root = 0; Root < N; ++Root) {
            // Only the oldest record of a chain starts a row; the others are reached from it.
            if (Prev[size_t(Root)] >= 0)
                continue;
            for (int Rec = Root; Rec >= 0 && Reached <= N; Rec = Next[size_t(Rec)])
                ++Reached;
            int Final = Root;
            int Flags = FFlags[size_t(Root)];
            // Goes from old to new, so the record copied from is complete by then. If the original
            // holds 1 and 2 and the changed record gives only 3 for the second field, the first
            // one becomes 1. The flags of the whole chain are gathered on the way.
            for (int Rec = Next[size_t(Root)]; Rec >= 0; Rec = Next[size_t(Rec)]) {
                // A changed record carries only what changed.
                const auto Given = FGiven.find(Rec);
                if (Given != FGiven.end())
                    for (size_t C = 0; C < T.Columns.size(); ++C)
                        if (!Given->second[C])
                            T.Columns[C].CopyCell(size_t(Prev[size_t(Rec)]), size_t(Rec));
                Final = Rec;
                Flags |= FFlags[size_t(Rec)];
            }
            if (Flags & (rsOriginal | rsDeleted | rsInserted | rsModified))
                T.HasLog = true;
            TPacketTable::TRow Row;
            if ((Flags & rsInserted) && (Flags & rsDeleted))
                continue; // inserted and deleted again: nothing to keep or apply
            if (Flags & rsInserted) {
                // A row inserted and then changed is still just an insertion, with its latest
                // values and no original.
                Row = {Final, -1, usInserted};
            } else if (Flags & rsDeleted) {
                // A deleted row shows its oldest record, the values from before any change.
                Row = {Root, Root, usDeleted};
            } else if (Final != Root) {
                Row = {Final, Root, usModified};
            } else {
                Row = {Root, -1, usUnmodified}; // also an original whose changed row is missing
            }
            // Each record of the chain leads to the same row, so several log entries for one row
            // can be traced to it. Rows dropped above keep -1, which Take ignores.
            for (int Rec = Root; Rec >= 0; Rec = Next[size_t(Rec)])
                RowOf[size_t(Rec)] = int(T.Rows.size());
            T.Rows.push_back(Row);
        }
        // Records linked in a circle all have a predecessor, so no root leads to them and the
        // count falls short of N.
        if (Reached != N) // links that go round in a circle
            Fail(QStringLiteral("invalid CHANGE_LOG"), 1);
        if (!T.HasLog && !FLog.empty())
            T.HasLog = true;
        // The order of changes: as logged, then any change the log left out.
        std::vector<bool> Taken(T.Rows.size(), false);
        // Each changed row is listed once, at its first mention in the log.
        auto Take = [&](int Row) {
            if (Row >= 0 && !Taken[size_t(Row)] && T.Rows[size_t(Row)].Status != usUnmodified) {
                Taken[size_t(Row)] = true;
                T.ChangeOrder.push_back(Row);
            }
        };
        for (int Rec : Order)
            Take(RowOf[size_t(Rec)]);
        for (size_t Row = 0; Row < T.Rows.size(); ++Row)
            Take(int(Row));
    }
};
} // namespace

TPacketTable ReadXmlPacketTable(const QByteArray &Xml, const QString &Source)
{
    return TPacketReader(Xml, Source).Read();
}

TPacketTable ReadXmlPacketTableFile(const QString &FileName)
{
    QFile F(FileName);
    if (!F.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, F.errorString()));
    return ReadXmlPacketTable(F.readAll(), FileName);
}

// Turns columns back into one list of values per row. Each row takes its values from the record it
// points to, and its original, if it has one, from a second record.
TDataPacket PacketOf(const TPacketTable &T)
{
    TDataPacket P;
    P.Fields = T.Fields;
    P.DefaultOrder = T.DefaultOrder;
    P.PrimaryKey = T.PrimaryKey;
    auto Values = [&](int Rec) {
        QVariantList L;
        L.reserve(T.Fields.size());
        for (int C = 0; C < T.Fields.size(); ++C)
            L << T.Columns[size_t(C)].Get(size_t(Rec), T.Fields[C].DataType);
        return L;
    };
    P.Rows.reserve(T.Rows.size());
    for (const TPacketTable::TRow &Row : T.Rows) {
        P.Rows.push_back(Values(Row.Record));
        if (T.HasLog) {
            P.RowStatus.push_back(Row.Status);
            // RowStatus and Original grow together with Rows so that one index serves all three; a
            // row without an original gets an empty list.
            P.Original.push_back(Row.Original >= 0 ? Values(Row.Original) : QVariantList());
        }
    }
    if (T.HasLog)
        P.ChangeOrder = T.ChangeOrder;
    return P;
}

// The reverse of PacketOf. The current values of row R go into record R and the kept originals
// into records behind the last row: of three rows with the second one modified, its original
// becomes record 3.
TPacketTable PacketTableOf(const TDataPacket &P)
{
    TPacketTable T;
    T.Fields = P.Fields;
    T.DefaultOrder = P.DefaultOrder;
    T.PrimaryKey = P.PrimaryKey;
    // A packet counts as logged only when it has rows and a status for each of them.
    T.HasLog = P.RowStatus.size() == P.Rows.size() && !P.Rows.empty();
    size_t Records = P.Rows.size();
    // Counts the originals by the same condition as the loop that stores them below, so Extra
    // cannot run past the columns.
    if (T.HasLog)
        for (size_t R = 0; R < P.Rows.size(); ++R)
            if ((P.RowStatus[R] == usModified || P.RowStatus[R] == usDeleted) && R < P.Original.size())
                ++Records;
    T.Columns.resize(size_t(P.Fields.size()));
    for (int C = 0; C < P.Fields.size(); ++C) {
        T.Columns[size_t(C)].Kind = StorageKindOf(P.Fields[C].DataType);
        T.Columns[size_t(C)].Resize(Records);
    }
    auto Put = [&](size_t Rec, const QVariantList &Values) {
        // Cells beyond the end of a short list keep the null they got from Resize.
        for (int C = 0; C < P.Fields.size() && C < Values.size(); ++C)
            T.Columns[size_t(C)].Set(Rec, Values[C]);
    };
    size_t Extra = P.Rows.size();
    T.Rows.reserve(P.Rows.size());
    for (size_t R = 0; R < P.Rows.size(); ++R) {
        Put(R, P.Rows[R]);
        TPacketTable::TRow Row{int(R), -1, usUnmodified};
        if (T.HasLog) {
            Row.Status = P.RowStatus[R];
            if ((Row.Status == usModified || Row.Status == usDeleted) && R < P.Original.size()) {
                Put(Extra, P.Original[R]);
                Row.Original = int(Extra++);
            }
        }
        T.Rows.push_back(Row);
    }
    T.RecordCount = Records;
    if (T.HasLog) {
        // Takes over the given order without entries that are out of range, repeated or
        // unmodified, then adds the changed rows it did not name, in row order.
        std::vector<bool> Taken(T.Rows.size(), false);
        for (int R : P.ChangeOrder)
            if (R >= 0 && size_t(R) < T.Rows.size() && !Taken[size_t(R)] && T.Rows[size_t(R)].Status != usUnmodified) {
                Taken[size_t(R)] = true;
                T.ChangeOrder.push_back(R);
            }
        for (size_t R = 0; R < T.Rows.size(); ++R)
            if (!Taken[R] && T.Rows[R].Status != usUnmodified)
                T.ChangeOrder.push_back(int(R));
    }
    return T;
}

TDataPacket ReadXmlDataPacket(const QByteArray &Xml, const QString &Source)
{
    return PacketOf(ReadXmlPacketTable(Xml, Source));
}

// Reads what is left in the device into memory at once; Source serves only to name the packet in
// error messages.
TDataPacket ReadXmlDataPacket(QIODevice &In, const QString &Source)
{
    return ReadXmlDataPacket(In.readAll(), Source);
}

TDataPacket ReadXmlDataPacketFile(const QString &FileName)
{
    return PacketOf(ReadXmlPacketTableFile(FileName));
}
