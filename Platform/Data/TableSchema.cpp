/*
 * Turns a list of column descriptions into a recordset packet and back, leaving the XML itself to
 * the ADO recordset functions. Both writers go through TableSchemaPacket, so a stream and a byte
 * array carry the same fields. Reading goes by column name instead of position, so it accepts
 * another column order and lacking optional columns.
 */
#include "Platform/Data/TableSchema.h"

#include "Platform/Data/AdoXmlRecordset.h"

#include <QBuffer>

TDataPacket TableSchemaPacket(const QList<TSchemaColumn> &Columns)
{
    TDataPacket P;
    // The rows below are filled by position, so a field added or moved here needs the same change
    // in the row list.
    P.Fields = {
        {QStringLiteral("Field_id"), ftInteger},
        {QStringLiteral("DOMAIN_NAME"), ftWideString, 128},
        {QStringLiteral("COLUMN_NAME"), ftWideString, 128},
        {QStringLiteral("DATA_TYPE"), ftInteger},
        {QStringLiteral("CHARACTER_MAXIMUM_LENGTH"), ftInteger},
        {QStringLiteral("NUMERIC_PRECISION"), ftWord},
        {QStringLiteral("NUMERIC_SCALE"), ftSmallint},
        {QStringLiteral("IsImage"), ftBoolean},
        {QStringLiteral("ISUnique"), ftBoolean},
        {QStringLiteral("ISList"), ftBoolean},
        {QStringLiteral("List_ID"), ftSmallint},
        {QStringLiteral("IsParentF"), ftBoolean},
        {QStringLiteral("ISColor"), ftBoolean},
    };
    // Field_id numbers the columns from 1 in list order. ReadTableSchema does not read it back and
    // relies on row order.
    int N = 1;
    for (const TSchemaColumn &C : Columns) {
        // An empty domain name is stored as null; reading turns the null into an empty string
        // again.
        P.Rows.push_back({N++, C.DomainName.isEmpty() ? QVariant() : QVariant(C.DomainName), C.ColumnName, C.DataType,
                          C.CharacterMaximumLength, C.NumericPrecision, C.NumericScale, C.IsImage, C.IsUnique,
                          C.IsList, C.ListId, C.IsParentF, C.IsColor});
    }
    return P;
}

void WriteTableSchema(const QList<TSchemaColumn> &Columns, QIODevice &Out)
{
    WriteAdoXmlRecordset(TableSchemaPacket(Columns), Out);
}

QByteArray TableSchemaBytes(const QList<TSchemaColumn> &Columns)
{
    return AdoXmlRecordsetBytes(TableSchemaPacket(Columns));
}

QList<TSchemaColumn> ReadTableSchema(QIODevice &In, const QString &Source)
{
    const TDataPacket P = ReadAdoXmlRecordset(In, Source);
    auto Col = [&](const char *Name) { return P.IndexOf(QLatin1String(Name)); };
    const int CName = Col("COLUMN_NAME"), CType = Col("DATA_TYPE");
    // These two columns are the least that makes a schema; without them the recordset is refused,
    // even when it has no rows.
    if (CName < 0 || CType < 0)
        throw EDatabaseError(QStringLiteral("Recordset %1 is not a table schema").arg(Source));
    QList<TSchemaColumn> Out;
    for (const QVariantList &R : P.Rows) {
        // A lacking column yields an invalid QVariant, which converts to an empty string, 0 or
        // false.
        auto V = [&](const char *Name) {
            const int I = Col(Name);
            return I < 0 ? QVariant() : R.value(I);
        };
        TSchemaColumn C;
        C.ColumnName = R.value(CName).toString();
        // This replaces the adVarWChar default of TSchemaColumn, so a null type reads as 0.
        C.DataType = R.value(CType).toInt();
        C.DomainName = V("DOMAIN_NAME").toString();
        C.CharacterMaximumLength = V("CHARACTER_MAXIMUM_LENGTH").toInt();
        C.NumericPrecision = V("NUMERIC_PRECISION").toInt();
        C.NumericScale = V("NUMERIC_SCALE").toInt();
        C.IsImage = V("IsImage").toBool();
        C.IsUnique = V("ISUnique").toBool();
        C.IsList = V("ISList").toBool();
        C.ListId = V("List_ID").toInt();
        C.IsParentF = V("IsParentF").toBool();
        C.IsColor = V("ISColor").toBool();
        Out.append(C);
    }
    return Out;
}
