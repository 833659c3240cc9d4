/*
 * Converts between DATAPACKET XML and in-memory rows, and turns a packet that describes user
 * fields into checked definitions and column declarations. Reading goes from ReadPacket, which
 * keeps each row as a map of attribute text, to ReadFieldList, which interprets that text and
 * fills in defaults; ColumnDecl then maps one definition to its SQL type. WritePacket goes the
 * other way and needs no prior call. Nothing is shared between calls, and malformed input ends in
 * a TServerError.
 */
#include "Server/DataPacket.h"
#include "Server/SqliteDb.h"
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

TPacket ReadPacket(const QByteArray &Xml)
{
    TPacket P;
    QXmlStreamReader R(Xml);
    bool SawPacket = false;
    while (!R.atEnd()) {
        // Elements are matched by name alone, whatever their nesting, so METADATA, ROWDATA and
        // unknown elements are passed over without an error.
        if (R.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto Name = R.name();
        if (Name == QLatin1String("DATAPACKET")) {
            SawPacket = true;
        } else if (Name == QLatin1String("FIELD")) {
            TPacketField F;
            F.Name = R.attributes().value(QLatin1String("attrname")).toString();
            F.Type = R.attributes().value(QLatin1String("fieldtype")).toString();
            // A missing or non-numeric WIDTH becomes 0, which WritePacket treats as no width and
            // leaves out.
            F.Width = R.attributes().value(QLatin1String("WIDTH")).toInt();
            P.Fields.append(F);
        } else if (Name == QLatin1String("ROW")) {
            QMap<QString, QString> Row;
            for (const QXmlStreamAttribute &A : R.attributes())
                Row.insert(A.name().toString(), A.value().toString());
            P.Rows.append(Row);
        }
    }
    // A parse error also ends the loop, so this check must come before P is returned; otherwise a
    // truncated packet would pass as a shorter one. Well-formed XML without a DATAPACKET element
    // is rejected too.
    if (R.hasError() || !SawPacket)
        throw TServerError(QStringLiteral("The stream is not a data packet: %1").arg(R.errorString()));
    return P;
}

static QString PacketText(const QVariant &V, const QString &Type)
{
    if (Type == QLatin1String("boolean"))
        return V.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    return V.toString();
}

// Cells pair with Fields by position: surplus cells are dropped, and missing ones are left out of
// the row.
QByteArray WritePacket(const QList<TPacketField> &Fields, const QList<QList<QVariant>> &Rows)
{
    QByteArray Out;
    QXmlStreamWriter W(&Out);
    W.writeStartDocument(QStringLiteral("1.0"), true);
    W.writeStartElement(QStringLiteral("DATAPACKET"));
    W.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    W.writeStartElement(QStringLiteral("METADATA"));
    W.writeStartElement(QStringLiteral("FIELDS"));
    for (const TPacketField &F : Fields) {
        W.writeStartElement(QStringLiteral("FIELD"));
        W.writeAttribute(QStringLiteral("attrname"), F.Name);
        W.writeAttribute(QStringLiteral("fieldtype"), F.Type);
        if (F.Width > 0)
            W.writeAttribute(QStringLiteral("WIDTH"), QString::number(F.Width));
        W.writeEndElement();
    }
    W.writeEndElement();
    W.writeStartElement(QStringLiteral("PARAMS"));
    W.writeEndElement();
    W.writeEndElement();
    W.writeStartElement(QStringLiteral("ROWDATA"));
    for (const QList<QVariant> &Row : Rows) {
        W.writeStartElement(QStringLiteral("ROW"));
        // A null cell gets no attribute at all, so a reader can tell it from an empty string,
        // which is written as an empty attribute.
        for (int I = 0; I < Fields.size() && I < Row.size(); ++I)
            if (Row[I].isValid() && !Row[I].isNull())
                W.writeAttribute(Fields[I].Name, PacketText(Row[I], Fields[I].Type));
        W.writeEndElement();
    }
    W.writeEndElement();
    W.writeEndElement();
    W.writeEndDocument();
    return Out;
}

static bool PacketBool(const QString &V)
{
    return V.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 || V == QLatin1String("1") ||
           V.compare(QLatin1String("-1")) == 0;
}

// Finds an attribute whatever the case of its name, by scanning the row because the map's own
// lookup is case-sensitive. An absent attribute gives a null string, which callers see as empty.
static QString Attr(const QMap<QString, QString> &Row, const char *Name)
{
    for (auto It = Row.begin(); It != Row.end(); ++It)
        if (It.key().compare(QLatin1String(Name), Qt::CaseInsensitive) == 0)
            return It.value();
    return QString();
}

QList<TUserFieldDef> ReadFieldList(const QByteArray &Xml)
{
    const TPacket P = ReadPacket(Xml);
    QList<TUserFieldDef> Out;
    for (const auto &Row : P.Rows) {
        if (Row.value(QStringLiteral("RowState")) == QLatin1String("2"))
            continue; // a deleted row of a change log
        TUserFieldDef F;
        F.FieldId = Attr(Row, "Field_id").toInt();
        F.Name = Attr(Row, "Field_name").trimmed();
        F.DataType = Attr(Row, "Data_type").isEmpty() ? 0 : Attr(Row, "Data_type").toInt();
        // Type 100 is folded into 0, so ColumnDecl gives it a VARCHAR like other unlisted types.
        if (F.DataType == 100)
            F.DataType = 0;
        const QString Size = Attr(Row, "FSize");
        // Only an absent or empty size gets 250 here; "0" or unreadable text stays 0 until
        // ColumnDecl replaces it.
        F.Size = Size.isEmpty() ? 250 : Size.toInt();
        // The sense is inverted: "0" in Duplicate makes the field unique, while a missing
        // attribute leaves it non-unique.
        F.Unique = Attr(Row, "Duplicate") == QLatin1String("0");
        F.IsImage = PacketBool(Attr(Row, "ISIMAge"));
        F.DesignOrder = Attr(Row, "Design_order").toInt();
        const QString AllowNull = Attr(Row, "AllowNull");
        // Unlike the other flags, a missing AllowNull counts as true.
        F.AllowNull = AllowNull.isEmpty() || PacketBool(AllowNull);
        F.IsList = PacketBool(Attr(Row, "ISList"));
        F.ListId = Attr(Row, "List_ID").toInt();
        F.IsParent = PacketBool(Attr(Row, "IsParentF"));
        F.IsColor = PacketBool(Attr(Row, "ISColor"));
        if (F.Name.isEmpty())
            throw TServerError(QStringLiteral("A field of the list has no name"));
        if (!IsPlainName(F.Name))
            throw TServerError(QStringLiteral("Invalid field name: %1").arg(F.Name));
        // SQLite compares column names without regard to case, so "Code" and "CODE" could not
        // share a table.
        for (const TUserFieldDef &Other : Out)
            if (Other.Name.compare(F.Name, Qt::CaseInsensitive) == 0)
                throw TServerError(QStringLiteral("Duplicate field name: %1").arg(F.Name));
        Out.append(F);
    }
    // Also reached when each row was marked deleted.
    if (Out.isEmpty())
        throw TServerError(QStringLiteral("Table has no fields"));
    return Out;
}

QString ColumnDecl(const TUserFieldDef &F)
{
    // For text, FSize "40" gives VARCHAR(40), while "0" or a negative size gives VARCHAR(250).
    const int Size = F.Size > 0 ? F.Size : 250;
    switch (F.DataType) {
    case 1: return QStringLiteral("INTEGER");
    case 2: return QStringLiteral("DATETIME");
    case 3: return QStringLiteral("TIME");
    case 4: return QStringLiteral("BIT");
    case 5: case 7: return QStringLiteral("AUTOINC INTEGER");
    case 6: return QStringLiteral("LONGBINARY");
    // NUMERIC keeps a whole number's 18 digits as an integer and a fraction
    // as a real; a DOUBLE column would round the digits past the 15th.
    case 11: return QStringLiteral("NUMERIC");
    default: return QStringLiteral("VARCHAR(%1)").arg(Size);
    }
}
