/*
 * Converts data packets to and from rowset XML. Writing puts out a schema with one AttributeType
 * per field, then one z:row per record with its values as attributes; reading rebuilds the fields
 * from that schema and uses them to parse each row. AdoTypeOf and FieldTypeOf translate the column
 * types in the two directions, as Text and Parse do the values, so a change to one side usually
 * needs its counterpart changed too. Malformed input raises EDatabaseError.
 */
#include "Platform/Data/AdoXmlRecordset.h"

#include <QBuffer>
#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cctype>

namespace {
// The reader compares these URIs, not the prefixes, so a document may bind other prefixes but must
// use exactly these strings.
const QString NsS = QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
const QString NsDt = QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
const QString NsRs = QStringLiteral("urn:schemas-microsoft-com:rowset");
const QString NsZ = QStringLiteral("#RowsetSchema");

struct TAdoType {
    const char *DtType;
    const char *DbType; // rs:dbtype, or null
};

// The dbtype "str" is what separates narrow from wide text on the way back. Some types need more
// than this pair: ftAutoInc goes out as "int" and is recovered through rs:autoincrement, memo
// types are told from strings by rs:long, and ftGraphic reads back as ftBlob.
TAdoType AdoTypeOf(TFieldType T)
{
    switch (T) {
    case ftString: return {"string", "str"};
    case ftWideString: return {"string", nullptr};
    case ftSmallint: return {"i2", nullptr};
    case ftInteger: case ftAutoInc: return {"int", nullptr};
    case ftWord: return {"ui2", nullptr};
    case ftLargeint: return {"i8", nullptr};
    case ftBoolean: return {"boolean", nullptr};
    case ftFloat: return {"float", nullptr};
    case ftCurrency: return {"number", "currency"};
    case ftBCD: return {"number", "numeric"};
    case ftDate: return {"date", nullptr};
    case ftTime: return {"time", nullptr};
    case ftDateTime: return {"dateTime", nullptr};
    case ftMemo: return {"string", "str"};
    case ftWideMemo: return {"string", nullptr};
    case ftBlob: case ftGraphic: return {"bin.hex", nullptr};
    default: return {"string", nullptr};
    }
}

QString Text(TFieldType T, const QVariant &V)
{
    switch (T) {
    case ftBoolean: return V.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ftBCD:
        if (V.typeId() != QMetaType::Double)
            return QString::number(V.toLongLong());
        return QString::number(V.toDouble(), 'g', 17);
    // Seventeen significant digits let every finite double read back as the same value: 0.1 goes
    // out as 0.10000000000000001.
    case ftFloat: case ftCurrency: return QString::number(V.toDouble(), 'g', 17);
    case ftDate: return V.toDate().toString(Qt::ISODate);
    case ftTime: return V.toTime().toString(QStringLiteral("hh:mm:ss"));
    case ftDateTime: return V.toDateTime().toString(QStringLiteral("yyyy-MM-dd'T'hh:mm:ss"));
    case ftBlob: case ftGraphic: return QString::fromLatin1(V.toByteArray().toHex());
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftAutoInc: return QString::number(V.toLongLong());
    default: return V.toString();
    }
}

// Reports bad text through Ok and does not raise; the caller must test Ok before using the result.
// Nulls do not come here, since a null is an absent attribute, so empty text in a number, boolean
// or date column is an error.
QVariant Parse(TFieldType T, QStringView S, bool &Ok)
{
    Ok = true;
    const QString X = S.toString();
    switch (T) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: {
        const qlonglong V = X.trimmed().toLongLong(&Ok);
        return int(V);
    }
    case ftLargeint: return X.trimmed().toLongLong(&Ok);
    case ftBoolean: {
        const QString Y = X.trimmed().toLower();
        // Accepts -1 for true besides 1 and the word in any case. Text outside these lists is
        // refused, not taken as false.
        if (Y == QLatin1String("true") || Y == QLatin1String("1") || Y == QLatin1String("-1"))
            return true;
        if (Y == QLatin1String("false") || Y == QLatin1String("0"))
            return false;
        Ok = false;
        return QVariant();
    }
    case ftFloat: case ftCurrency: case ftBCD: return X.trimmed().toDouble(&Ok);
    case ftDate: {
        // Only the first ten characters count, so a date sent with a time still fits:
        // "2024-03-05T00:00:00" gives 2024-03-05.
        QDate D = QDate::fromString(X.left(10), Qt::ISODate);
        Ok = D.isValid();
        return D;
    }
    case ftTime: {
        QTime V = QTime::fromString(X.trimmed(), Qt::ISODateWithMs);
        if (!V.isValid())
            V = QTime::fromString(X.trimmed(), QStringLiteral("hh:mm:ss"));
        Ok = V.isValid();
        return V;
    }
    case ftDateTime: {
        QDateTime V = QDateTime::fromString(X.trimmed(), Qt::ISODateWithMs);
        // A bare date is accepted as midnight of that day.
        if (!V.isValid()) {
            const QDate D = QDate::fromString(X.trimmed(), Qt::ISODate);
            if (D.isValid())
                V = QDateTime(D, QTime(0, 0));
        }
        Ok = V.isValid();
        // Rebuilt from its date and time parts, which drops any zone or offset without converting:
        // "2024-03-05T10:00:00Z" stays 10:00.
        return QDateTime(V.date(), V.time());
    }
    case ftBlob: case ftGraphic: {
        const QByteArray H = X.trimmed().toLatin1();
        // QByteArray::fromHex skips characters that are not hex digits, so they have to be caught
        // here. An odd count is refused too: "0AF" fails, while empty text gives an empty value.
        for (char C : H)
            if (!std::isxdigit(static_cast<unsigned char>(C)))
                Ok = false;
        Ok = Ok && H.size() % 2 == 0;
        return QByteArray::fromHex(H);
    }
    // Text is returned untrimmed, because blanks at either end belong to the value.
    default: return X;
    }
}

// Dt is matched without regard to case, and a missing type counts as a string. ftUnknown means the
// type is not supported, which the reader turns into an error.
TFieldType FieldTypeOf(const QString &Dt, const QString &DbType, bool Long, int MaxLength)
{
    const QString T = Dt.toLower();
    if (T == QLatin1String("string") || T.isEmpty()) {
        const bool Narrow = DbType.compare(QLatin1String("str"), Qt::CaseInsensitive) == 0;
        // A string column becomes a memo when it is marked long, has no usable length or exceeds
        // 8000: maxLength 8000 gives ftString or ftWideString, while 8001 or a missing maxLength
        // gives a memo type.
        if (Long || MaxLength > 8000 || MaxLength <= 0)
            return Narrow ? ftMemo : ftWideMemo;
        return Narrow ? ftString : ftWideString;
    }
    if (T == QLatin1String("i1") || T == QLatin1String("i2") || T == QLatin1String("ui1"))
        return ftSmallint;
    if (T == QLatin1String("int") || T == QLatin1String("i4"))
        return ftInteger;
    if (T == QLatin1String("ui2"))
        return ftWord;
    // ui4 needs the 64-bit type, since its top value 4294967295 is beyond a signed 32-bit integer.
    if (T == QLatin1String("i8") || T == QLatin1String("ui4") || T == QLatin1String("ui8"))
        return ftLargeint;
    if (T == QLatin1String("boolean"))
        return ftBoolean;
    if (T == QLatin1String("float") || T == QLatin1String("r8") || T == QLatin1String("r4"))
        return ftFloat;
    if (T == QLatin1String("number"))
        return DbType.compare(QLatin1String("currency"), Qt::CaseInsensitive) == 0 ? ftCurrency : ftBCD;
    if (T == QLatin1String("date"))
        return ftDate;
    if (T == QLatin1String("time"))
        return ftTime;
    // Matched by prefix, so variants such as "dateTime.tz" are taken as well.
    if (T.startsWith(QLatin1String("datetime")))
        return ftDateTime;
    if (T == QLatin1String("bin.hex") || T == QLatin1String("bin.base64"))
        return ftBlob;
    if (T == QLatin1String("uuid"))
        return ftWideString;
    return ftUnknown;
}
} // namespace

// Out must already be open for writing. The schema has to come before the rows, because the reader
// needs the columns to interpret row attributes.
void WriteAdoXmlRecordset(const TDataPacket &Packet, QIODevice &Out)
{
    QXmlStreamWriter W(&Out);
    W.setAutoFormatting(true);
    W.writeStartDocument();
    // No element is open yet, so QXmlStreamWriter holds these declarations for the next one, the
    // root "xml" element.
    W.writeNamespace(NsS, QStringLiteral("s"));
    W.writeNamespace(NsDt, QStringLiteral("dt"));
    W.writeNamespace(NsRs, QStringLiteral("rs"));
    W.writeNamespace(NsZ, QStringLiteral("z"));
    W.writeStartElement(QStringLiteral("xml"));
    W.writeStartElement(NsS, QStringLiteral("Schema"));
    W.writeAttribute(QStringLiteral("id"), QStringLiteral("RowsetSchema"));
    W.writeStartElement(NsS, QStringLiteral("ElementType"));
    W.writeAttribute(QStringLiteral("name"), QStringLiteral("row"));
    W.writeAttribute(QStringLiteral("content"), QStringLiteral("eltOnly"));
    QStringList Names;
    for (int I = 0; I < Packet.Fields.size(); ++I) {
        const TFieldDef &F = Packet.Fields[I];
        // Names that are not XML names travel as c0, c1 ... with rs:name.
        bool Plain = !F.Name.isEmpty() && (F.Name[0].isLetter() || F.Name[0] == u'_');
        for (QChar C : F.Name)
            Plain = Plain && (C.isLetterOrNumber() || C == u'_' || C == u'-' || C == u'.');
        // A field "Unit Price" at index 2 travels as "c2" with rs:name "Unit Price". Names keeps
        // the travelling name by field index, and the rows below must use the same one.
        const QString Name = Plain ? F.Name : QStringLiteral("c%1").arg(I);
        Names << Name;
        W.writeStartElement(NsS, QStringLiteral("AttributeType"));
        W.writeAttribute(QStringLiteral("name"), Name);
        if (!Plain)
            W.writeAttribute(NsRs, QStringLiteral("name"), F.Name);
        W.writeAttribute(NsRs, QStringLiteral("number"), QString::number(I + 1));
        // Nullability is stated only when true; the reader takes a column without it as required.
        if (!F.Required)
            W.writeAttribute(NsRs, QStringLiteral("nullable"), QStringLiteral("true"));
        if (F.InKey)
            W.writeAttribute(NsRs, QStringLiteral("keycolumn"), QStringLiteral("true"));
        if (F.DataType == ftAutoInc)
            W.writeAttribute(NsRs, QStringLiteral("autoincrement"), QStringLiteral("true"));
        const TAdoType T = AdoTypeOf(F.DataType);
        W.writeStartElement(NsS, QStringLiteral("datatype"));
        W.writeAttribute(NsDt, QStringLiteral("type"), QLatin1String(T.DtType));
        if (T.DbType)
            W.writeAttribute(NsRs, QStringLiteral("dbtype"), QLatin1String(T.DbType));
        if (IsStringType(F.DataType))
            W.writeAttribute(NsDt, QStringLiteral("maxLength"), QString::number(F.Size));
        if (IsBlobType(F.DataType)) {
            W.writeAttribute(NsDt, QStringLiteral("maxLength"), QStringLiteral("2147483647"));
            W.writeAttribute(NsRs, QStringLiteral("long"), QStringLiteral("true"));
        }
        // For ftBCD the field's Size holds the scale, and the reader puts it back there. A
        // precision that is not set goes out as 18.
        if (F.DataType == ftBCD) {
            W.writeAttribute(NsRs, QStringLiteral("scale"), QString::number(F.Size));
            W.writeAttribute(NsRs, QStringLiteral("precision"), QString::number(F.Precision > 0 ? F.Precision : 18));
        }
        W.writeEndElement();
        W.writeEndElement();
    }
    // An empty element still takes the attributes written straight after it and closes itself, so
    // it must have no writeEndElement. The z:row elements below work the same way.
    W.writeEmptyElement(NsS, QStringLiteral("extends"));
    W.writeAttribute(QStringLiteral("type"), QStringLiteral("rs:rowbase"));
    W.writeEndElement(); // ElementType
    W.writeEndElement(); // Schema
    W.writeStartElement(NsRs, QStringLiteral("data"));
    for (const QVariantList &Row : Packet.Rows) {
        W.writeEmptyElement(NsZ, QStringLiteral("row"));
        // Null and invalid cells leave their attribute out, which is how the reader knows a null.
        // A row shorter than the field list writes just the cells it has.
        for (int I = 0; I < Packet.Fields.size() && I < Row.size(); ++I)
            if (Row[I].isValid() && !Row[I].isNull())
                W.writeAttribute(Names[I], Text(Packet.Fields[I].DataType, Row[I]));
    }
    W.writeEndElement(); // data
    W.writeEndElement(); // xml
    W.writeEndDocument();
}

QByteArray AdoXmlRecordsetBytes(const TDataPacket &Packet)
{
    QByteArray B;
    QBuffer Buf(&B);
    Buf.open(QIODevice::WriteOnly);
    WriteAdoXmlRecordset(Packet, Buf);
    return B;
}

// Reads the stream in one forward pass. SawSchema, InData and CurField record where the pass
// stands, and elements that match no branch are passed over while their children are still
// visited.
TDataPacket ReadAdoXmlRecordset(QIODevice &In, const QString &Source)
{
    QXmlStreamReader R(&In);
    R.setNamespaceProcessing(true);
    TDataPacket P;
    // Keyed by the attribute name used in the rows ("c2"), not by the field's real name.
    QHash<QString, int> ByName;
    // Always throws, so the code after a call to it relies on the check having passed. The line
    // number is the reader's current position.
    auto Fail = [&](const QString &Why) {
        throw EDatabaseError(QStringLiteral("Malformed recordset %1 (line %2): %3")
                                 .arg(Source == QLatin1String("stream") ? Source : QLatin1Char('"') + Source + QLatin1Char('"'))
                                 .arg(R.lineNumber())
                                 .arg(Why));
    };
    bool SawSchema = false, InData = false;
    // Index of the column whose AttributeType is open, or -1 outside one, where a datatype element
    // is ignored. An index stays valid when P.Fields grows; a reference might not.
    int CurField = -1;
    while (!R.atEnd()) {
        const auto Tok = R.readNext();
        if (Tok == QXmlStreamReader::EndElement) {
            if (R.namespaceUri() == NsS && R.name() == QLatin1String("AttributeType"))
                CurField = -1;
            else if (R.namespaceUri() == NsRs && R.name() == QLatin1String("data"))
                InData = false;
            continue;
        }
        if (Tok != QXmlStreamReader::StartElement)
            continue;
        const QStringView Ns = R.namespaceUri();
        const QStringView Name = R.name();
        const QXmlStreamAttributes A = R.attributes();
        if (Ns == NsS && Name == QLatin1String("Schema")) {
            SawSchema = true;
        } else if (Ns == NsS && Name == QLatin1String("AttributeType")) {
            TFieldDef D;
            const QString AttrName = A.value(QLatin1String("name")).toString();
            // rs:name restores a field name that could not travel as an XML name; otherwise the
            // attribute name is the field name.
            D.Name = A.hasAttribute(NsRs, QLatin1String("name")) ? A.value(NsRs, QLatin1String("name")).toString() : AttrName;
            if (AttrName.isEmpty())
                Fail(QStringLiteral("a column without a name"));
            const auto Yes = [&](const char *Attr) {
                return A.value(NsRs, QLatin1String(Attr)).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            };
            // Either rs:nullable or rs:maybenull set to true makes the column optional.
            D.Required = !Yes("nullable") && !Yes("maybenull");
            D.InKey = A.value(NsRs, QLatin1String("keycolumn")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            D.DataType = ftWideString; // until its datatype says otherwise
            D.Size = 255;
            if (A.value(NsRs, QLatin1String("autoincrement")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                D.DataType = ftAutoInc;
            ByName.insert(AttrName, int(P.Fields.size()));
            P.Fields.append(D);
            CurField = int(P.Fields.size()) - 1;
        } else if (Ns == NsS && Name == QLatin1String("datatype") && CurField >= 0) {
            TFieldDef &D = P.Fields[CurField];
            const int Max = A.value(NsDt, QLatin1String("maxLength")).toInt();
            const bool Long = A.value(NsRs, QLatin1String("long")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            const QString Dt = A.value(NsDt, QLatin1String("type")).toString();
            const TFieldType T = FieldTypeOf(Dt, A.value(NsRs, QLatin1String("dbtype")).toString(), Long, Max);
            if (T == ftUnknown)
                Fail(QStringLiteral("column '%1' has the unknown type '%2'").arg(D.Name, Dt));
            // The auto-increment mark was set from the parent element, so a plain integer datatype
            // must not overwrite it. Any other type does: with "i8" the column becomes ftLargeint.
            if (!(D.DataType == ftAutoInc && T == ftInteger))
                D.DataType = T;
            // Size means the maximum length for strings, the scale for ftBCD and 0 for the rest.
            D.Size = IsStringType(T) ? Max : T == ftBCD ? A.value(NsRs, QLatin1String("scale")).toInt() : 0;
            if (T == ftBCD)
                D.Precision = A.value(NsRs, QLatin1String("precision")).toInt();
        } else if (Ns == NsRs && Name == QLatin1String("data")) {
            if (!SawSchema)
                Fail(QStringLiteral("data before the schema"));
            InData = true;
        } else if (Ns == NsZ && Name == QLatin1String("row")) {
            // Only being somewhere inside rs:data is checked, not the direct parent, so rows
            // nested in group elements are read like the others.
            if (!InData)
                Fail(QStringLiteral("a row outside rs:data"));
            QVariantList Row;
            // Gives every column an invalid QVariant first, so a column without an attribute in
            // this row stays null.
            Row.resize(P.Fields.size());
            for (const QXmlStreamAttribute &X : A) {
                const int Col = ByName.value(X.name().toString(), -1);
                // Attributes the schema does not declare are skipped without an error.
                if (Col < 0)
                    continue;
                bool Ok = true;
                Row[Col] = Parse(P.Fields[Col].DataType, X.value(), Ok);
                if (!Ok)
                    Fail(QStringLiteral("'%1' is not a valid value for column '%2'").arg(X.value().toString(), P.Fields[Col].Name));
            }
            P.Rows.push_back(std::move(Row));
        }
    }
    // Broken XML also ends the loop, so it shows only here. Testing it before the schema makes a
    // damaged document report its XML error instead of a missing schema.
    if (R.hasError())
        Fail(R.errorString());
    // A schema without rows is valid and gives a packet with fields only.
    if (!SawSchema)
        Fail(QStringLiteral("no rowset schema"));
    return P;
}

// Passes the file name on as Source, so errors in the content name the file.
TDataPacket ReadAdoXmlRecordsetFile(const QString &FileName)
{
    QFile F(FileName);
    if (!F.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, F.errorString()));
    return ReadAdoXmlRecordset(F, FileName);
}
