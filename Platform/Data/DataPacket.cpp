#include "Platform/Data/DataPacket.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cstring>

int TDataPacket::IndexOf(const QString &FieldName) const
{
    for (int I = 0; I < Fields.size(); ++I)
        if (Fields[I].Name.compare(FieldName, Qt::CaseInsensitive) == 0)
            return I;
    return -1;
}

namespace {
constexpr int ProvFlagInKey = 4;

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

bool IsXmlName(const QString &S)
{
    if (S.isEmpty() || !IsNameStart(S[0]) || S.startsWith(QLatin1String("xml"), Qt::CaseInsensitive))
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
            for (QChar Ch : F.Name)
                C += IsNameChar(Ch) ? Ch : QChar(u'_');
            if (C.isEmpty() || !IsNameStart(C[0]) || C.startsWith(QLatin1String("xml"), Qt::CaseInsensitive))
                C.prepend(u'_');
            A = C;
            int N = 1;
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
    case ftFloat: case ftCurrency: case ftBCD:
        return QString::number(V.toDouble(), 'g', 17);
    case ftDate:
        return V.toDate().toString(QStringLiteral("yyyyMMdd"));
    case ftTime:
        return V.toTime().toString(QStringLiteral("hh:mm:sszzz"));
    case ftDateTime:
        return V.toDateTime().toString(QStringLiteral("yyyyMMdd'T'hh:mm:sszzz"));
    case ftBlob: case ftGraphic:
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
    if (From + Count > S.size())
        return false;
    int V = 0;
    for (int I = 0; I < Count; ++I) {
        const char16_t C = S[From + I].unicode();
        if (C < u'0' || C > u'9')
            return false;
        V = V * 10 + (C - u'0');
    }
    Out = V;
    return true;
}

// yyyymmdd
QDate FastDate(QStringView S)
{
    int Y, M, D;
    if (S.size() != 8 || !Digits(S, 0, 4, Y) || !Digits(S, 4, 2, M) || !Digits(S, 6, 2, D))
        return QDate();
    return QDate(Y, M, D);
}

// hh:mm:ss followed by zzz or nothing
QTime FastTime(QStringView S)
{
    int H, Mi, Se, Ms = 0;
    if ((S.size() != 8 && S.size() != 11) || !Digits(S, 0, 2, H) || S[2] != u':' || !Digits(S, 3, 2, Mi) ||
        S[5] != u':' || !Digits(S, 6, 2, Se) || (S.size() == 11 && !Digits(S, 8, 3, Ms)))
        return QTime();
    return QTime(H, Mi, Se, Ms);
}

QVariant ParseValue(TFieldType T, QStringView S, bool &Ok)
{
    Ok = true;
    switch (T) {
    case ftString: case ftWideString: case ftMemo: case ftWideMemo:
        return S.toString();
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: {
        const qlonglong V = S.trimmed().toLongLong(&Ok);
        return Ok ? QVariant(int(V)) : QVariant();
    }
    case ftLargeint: {
        const qlonglong V = S.trimmed().toLongLong(&Ok);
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
    case ftFloat: case ftCurrency: case ftBCD:
        return S.trimmed().toDouble(&Ok);
    case ftDate: {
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
        if (S.size() >= 17 && S[8] == u'T') {
            const QDate D = FastDate(S.left(8));
            const QTime T = FastTime(S.mid(9));
            if (D.isValid() && T.isValid())
                V = QDateTime(D, T, Qt::UTC); // wall-clock value; local time would look up the zone per row
        }
        if (!V.isValid())
            V = QDateTime::fromString(X, Qt::ISODateWithMs);
        if (!V.isValid()) {
            const QDate D = QDate::fromString(X, QStringLiteral("yyyyMMdd"));
            if (D.isValid())
                V = QDateTime(D, QTime(0, 0));
        }
        Ok = V.isValid();
        return V;
    }
    case ftBlob: case ftGraphic: {
        const QByteArray Raw = S.toLatin1();
        auto R = QByteArray::fromBase64Encoding(Raw);
        Ok = bool(R);
        return *R;
    }
    default:
        Ok = false;
        return QVariant();
    }
}
} // namespace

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
        if (Attr[I] != F.Name)
            W.writeAttribute(QStringLiteral("fieldname"), F.Name);
        W.writeAttribute(QStringLiteral("attrname"), Attr[I]);
        W.writeAttribute(QStringLiteral("fieldtype"), QLatin1String(TN ? TN->Name : "string.uni"));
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
    W.writeStartElement(QStringLiteral("PARAMS"));
    W.writeEndElement();
    W.writeEndElement(); // METADATA
    W.writeStartElement(QStringLiteral("ROWDATA"));
    const bool Log = Packet.RowStatus.size() == Packet.Rows.size();
    auto WriteRow = [&](const QVariantList &Row, int State) {
        W.writeStartElement(QStringLiteral("ROW"));
        if (State)
            W.writeAttribute(QStringLiteral("RowState"), QString::number(State));
        for (int I = 0; I < Packet.Fields.size() && I < Row.size(); ++I) {
            const QVariant &V = Row[I];
            if (!V.isValid() || V.isNull())
                continue;
            W.writeAttribute(Attr[I], ValueText(Packet.Fields[I].DataType, V));
        }
        W.writeEndElement();
    };
    for (size_t R = 0; R < Packet.Rows.size(); ++R) {
        if (!Log) {
            WriteRow(Packet.Rows[R], 0);
            continue;
        }
        switch (Packet.RowStatus[R]) {
        case usModified:
            WriteRow(R < Packet.Original.size() ? Packet.Original[R] : QVariantList(), 1);
            WriteRow(Packet.Rows[R], 8);
            break;
        case usInserted: WriteRow(Packet.Rows[R], 4); break;
        case usDeleted: WriteRow(R < Packet.Original.size() && !Packet.Original[R].isEmpty() ? Packet.Original[R] : Packet.Rows[R], 2); break;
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
    if (!F.commit())
        throw EDatabaseError(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, F.errorString()));
}

namespace {
// Collects rows, with the change-log states of a saved log.
struct TRowSink {
    explicit TRowSink(TDataPacket &Packet) : P(Packet) {}
    TDataPacket &P;
    QVariantList PendingOriginal;
    bool HavePendingOriginal = false;

    // False for a modified row that lacks its original.
    bool Add(QVariantList &&Row, int State)
    {
        if (State == 0) {
            P.Rows.push_back(std::move(Row));
            if (!P.RowStatus.empty()) {
                P.RowStatus.push_back(usUnmodified);
                P.Original.emplace_back();
            }
            return true;
        }
        // A change-log row: fill the status of the rows before it.
        if (P.RowStatus.empty() && !P.Rows.empty()) {
            P.RowStatus.assign(P.Rows.size(), usUnmodified);
            P.Original.assign(P.Rows.size(), QVariantList());
        }
        if (State & 1 && !(State & 8)) {
            PendingOriginal = Row;
            HavePendingOriginal = true;
            return true;
        }
        if (State & 8) {
            if (!HavePendingOriginal)
                return false;
            P.Rows.push_back(std::move(Row));
            P.RowStatus.push_back(usModified);
            P.Original.push_back(PendingOriginal);
            HavePendingOriginal = false;
        } else if (State & 4) {
            P.Rows.push_back(std::move(Row));
            P.RowStatus.push_back(usInserted);
            P.Original.emplace_back();
        } else if (State & 2) {
            P.Original.push_back(Row);
            P.Rows.push_back(std::move(Row));
            P.RowStatus.push_back(usDeleted);
        } else {
            P.Rows.push_back(std::move(Row));
            P.RowStatus.push_back(usUnmodified);
            P.Original.emplace_back();
        }
        return true;
    }
};

struct TFastFail {};

bool IsWs(char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r'; }

// The rows of a packet as our writer lays them out, read straight from the
// bytes (the general XML reader takes most of the load time of a large
// packet). Anything unusual returns false and the general reader runs.
bool FastRows(const QByteArray &Raw, TDataPacket &P, const QStringList &Attr)
{
    qsizetype I = Raw.indexOf("<ROWDATA");
    if (I < 0)
        return false;
    const char *D = Raw.constData();
    const qsizetype N = Raw.size();
    std::vector<QByteArray> Names;
    QHash<QByteArray, int> ByName;
    for (int K = 0; K < Attr.size(); ++K) {
        Names.push_back(Attr[K].toUtf8());
        ByName.insert(Names.back(), K);
    }
    auto Ws = [&] {
        while (I < N && IsWs(D[I]))
            ++I;
    };
    auto At = [&](const char *S) {
        const qsizetype L = qsizetype(std::strlen(S));
        return I + L <= N && std::memcmp(D + I, S, size_t(L)) == 0;
    };
    TRowSink Sink(P);
    I += 8;
    Ws();
    if (At("/>")) {
        I += 2;
    } else {
        if (I >= N || D[I] != '>')
            return false;
        ++I;
        for (;;) {
            Ws();
            if (At("</ROWDATA>")) {
                I += 10;
                break;
            }
            if (!At("<ROW") || I + 4 >= N || !(IsWs(D[I + 4]) || D[I + 4] == '/'))
                return false;
            I += 4;
            QVariantList Row;
            Row.resize(P.Fields.size());
            int State = 0;
            int Pos = 0;
            for (;;) {
                Ws();
                if (At("/>")) {
                    I += 2;
                    break;
                }
                const qsizetype NameStart = I;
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
                const char *End = static_cast<const char *>(std::memchr(D + I, Quote, size_t(N - I)));
                if (!End)
                    return false;
                const QByteArrayView Raw(D + I, End - (D + I));
                I = End - D + 1;
                if (Raw.contains('<') || Raw.contains('\n') || Raw.contains('\r') || Raw.contains('\t'))
                    return false;
                int Col;
                if (Pos < int(Names.size()) && Names[size_t(Pos)] == Name)
                    Col = Pos;
                else if (Name == "RowState") {
                    bool Ok = false;
                    State = Raw.toByteArray().toInt(&Ok);
                    if (!Ok)
                        return false;
                    continue;
                } else {
                    Col = ByName.value(Name.toByteArray(), -1);
                }
                ++Pos;
                if (Col < 0)
                    continue;
                QString Text;
                if (Raw.contains('&')) {
                    QByteArray Out;
                    Out.reserve(Raw.size());
                    for (qsizetype K = 0; K < Raw.size(); ++K) {
                        if (Raw[K] != '&') {
                            Out += Raw[K];
                            continue;
                        }
                        const qsizetype Semi = Raw.indexOf(';', K);
                        if (Semi < 0)
                            return false;
                        const QByteArrayView E = Raw.sliced(K + 1, Semi - K - 1);
                        if (E == "amp") Out += '&';
                        else if (E == "lt") Out += '<';
                        else if (E == "gt") Out += '>';
                        else if (E == "quot") Out += '"';
                        else if (E == "apos") Out += '\'';
                        else if (E.startsWith("#")) {
                            bool Ok = false;
                            const uint Code = E.startsWith("#x") ? E.sliced(2).toByteArray().toUInt(&Ok, 16)
                                                                 : E.sliced(1).toByteArray().toUInt(&Ok, 10);
                            if (!Ok || Code == 0 || Code > 0x10FFFF)
                                return false;
                            const char32_t C32 = char32_t(Code);
                            Out += QString::fromUcs4(&C32, 1).toUtf8();
                        } else
                            return false;
                        K = Semi;
                    }
                    Text = QString::fromUtf8(Out);
                } else {
                    Text = QString::fromUtf8(Raw);
                }
                bool Ok = true;
                Row[Col] = ParseValue(P.Fields[Col].DataType, Text, Ok);
                if (!Ok)
                    return false;
            }
            if (!Sink.Add(std::move(Row), State))
                return false;
        }
    }
    Ws();
    if (!At("</DATAPACKET>"))
        return false;
    I += 13;
    Ws();
    return I == N;
}

TDataPacket ReadPacket(QXmlStreamReader &R, const QByteArray *Raw, const QString &Source)
{
    TDataPacket P;
    QStringList Attr;
    auto Fail = [&](const QString &Why) {
        throw EDatabaseError(QStringLiteral("Malformed data packet %1 (line %2): %3")
                                 .arg(Source == QLatin1String("stream") ? Source : QLatin1Char('"') + Source + QLatin1Char('"'))
                                 .arg(R.lineNumber())
                                 .arg(Why));
    };
    // Root.
    while (!R.atEnd() && !R.isStartElement())
        R.readNext();
    if (R.hasError())
        Fail(R.errorString());
    if (!R.isStartElement() || R.name() != QLatin1String("DATAPACKET"))
        Fail(QStringLiteral("no DATAPACKET element"));
    bool SawFields = false, SawRows = false;
    TRowSink Sink(P);
    QHash<QString, int> AttrIndex;
    while (!R.atEnd()) {
        const auto Tok = R.readNext();
        if (Tok != QXmlStreamReader::StartElement)
            continue;
        const QStringView Name = R.name();
        if (Name == QLatin1String("FIELD") && !SawRows) {
            SawFields = true;
            const QXmlStreamAttributes A = R.attributes();
            TFieldDef D;
            const QString AttrName = A.value(QLatin1String("attrname")).toString();
            D.Name = A.hasAttribute(QLatin1String("fieldname")) ? A.value(QLatin1String("fieldname")).toString() : AttrName;
            if (AttrName.isEmpty())
                Fail(QStringLiteral("a FIELD without attrname"));
            const QString Type = A.value(QLatin1String("fieldtype")).toString();
            const QString Sub = A.value(QLatin1String("SUBTYPE")).toString();
            const int Width = A.value(QLatin1String("WIDTH")).toInt();
            D.DataType = ftUnknown;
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
            if (D.DataType == ftString)
                D.Size = Width;
            else if (D.DataType == ftWideString)
                D.Size = Width / 2;
            else if (D.DataType == ftBCD) {
                D.Size = A.value(QLatin1String("DECIMALS")).toInt();
                D.Precision = Width;
            }
            D.Required = A.value(QLatin1String("required")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            D.ReadOnly = A.value(QLatin1String("readonly")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            // Provider flags live in the field's PARAM children.
            while (!R.atEnd()) {
                const auto T = R.readNext();
                if (T == QXmlStreamReader::EndElement && R.name() == QLatin1String("FIELD"))
                    break;
                if (T == QXmlStreamReader::StartElement && R.name() == QLatin1String("PARAM") &&
                    R.attributes().value(QLatin1String("Name")) == QLatin1String("PROVFLAGS"))
                    D.InKey = R.attributes().value(QLatin1String("Value")).toInt() & ProvFlagInKey;
            }
            if (P.IndexOf(D.Name) >= 0)
                Fail(QStringLiteral("field '%1' appears twice").arg(D.Name));
            AttrIndex.insert(AttrName, int(P.Fields.size()));
            P.Fields.append(D);
            Attr << AttrName;
        } else if (Name == QLatin1String("ROWDATA")) {
            if (!SawFields)
                Fail(QStringLiteral("ROWDATA before METADATA"));
            SawRows = true;
            if (Raw) {
                if (!FastRows(*Raw, P, Attr))
                    throw TFastFail();
                return P;
            }
        } else if (Name == QLatin1String("ROW")) {
            if (!SawRows)
                Fail(QStringLiteral("ROW outside ROWDATA"));
            const QXmlStreamAttributes A = R.attributes();
            QVariantList Row;
            Row.resize(P.Fields.size());
            int State = 0;
            for (int I = 0; I < A.size(); ++I) {
                const QXmlStreamAttribute &X = A[I];
                const QStringView N = X.name();
                int Col;
                if (I < Attr.size() && Attr[I] == N)
                    Col = I; // the usual case: attributes in field order
                else if (N == QLatin1String("RowState")) {
                    State = X.value().toInt();
                    continue;
                } else {
                    Col = AttrIndex.value(N.toString(), -1);
                    if (Col < 0)
                        continue; // an attribute of a newer writer
                }
                bool Ok = true;
                Row[Col] = ParseValue(P.Fields[Col].DataType, X.value(), Ok);
                if (!Ok)
                    Fail(QStringLiteral("'%1' is not a valid value for field '%2'").arg(X.value().toString(), P.Fields[Col].Name));
            }
            if (!Sink.Add(std::move(Row), State))
                Fail(QStringLiteral("a modified row without its original"));
        }
    }
    if (R.hasError())
        Fail(R.errorString());
    if (!SawFields)
        Fail(QStringLiteral("no field definitions"));
    return P;
}
} // namespace

TDataPacket ReadXmlDataPacket(const QByteArray &Xml, const QString &Source)
{
    try {
        QXmlStreamReader R(Xml);
        return ReadPacket(R, &Xml, Source);
    } catch (const TFastFail &) {
        // The general reader reads it, or says exactly what is wrong.
        QXmlStreamReader R(Xml);
        return ReadPacket(R, nullptr, Source);
    }
}

TDataPacket ReadXmlDataPacket(QIODevice &In, const QString &Source)
{
    return ReadXmlDataPacket(In.readAll(), Source);
}

TDataPacket ReadXmlDataPacketFile(const QString &FileName)
{
    QFile F(FileName);
    if (!F.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, F.errorString()));
    return ReadXmlDataPacket(F.readAll(), FileName);
}
