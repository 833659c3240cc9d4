#pragma once
// The column recordset of a user table (what the server's GetTableSchema
// returns): one row per column, in the ADO XML persistence format. See
// docs/table-schema.md. The server writes it with WriteTableSchema; the
// client reads it as any ADO XML recordset.
#include "Platform/Data/DataPacket.h"

// ADO data type codes used in DATA_TYPE.
enum TAdoDataType {
    adSmallInt = 2, adInteger = 3, adSingle = 4, adDouble = 5, adCurrency = 6, adDate = 7,
    adBoolean = 11, adTinyInt = 16, adBigInt = 20, adGUID = 72, adBinary = 128, adChar = 129,
    adWChar = 130, adNumeric = 131, adDBDate = 133, adDBTime = 134, adDBTimeStamp = 135,
    adAutoInc = 140, // the server's code for an auto-increment column
    adVarChar = 200, adLongVarChar = 201, adVarWChar = 202, adLongVarWChar = 203,
    adVarBinary = 204, adLongVarBinary = 205,
};

struct TSchemaColumn {
    QString ColumnName;
    int DataType = adVarWChar;    // TAdoDataType
    QString DomainName;           // "DBDate", "DBTime" ... for date and time columns; may be empty
    int CharacterMaximumLength = 0;
    int NumericPrecision = 0;
    int NumericScale = 0;
    bool IsImage = false;
    bool IsUnique = false;
    bool IsList = false;
    int ListId = 0;
    bool IsParentF = false;
    bool IsColor = false;
};

// The recordset's columns, in order: Field_id, DOMAIN_NAME, COLUMN_NAME,
// DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, NUMERIC_SCALE,
// IsImage, ISUnique, ISList, List_ID, IsParentF, ISColor.
TDataPacket TableSchemaPacket(const QList<TSchemaColumn> &Columns);
void WriteTableSchema(const QList<TSchemaColumn> &Columns, QIODevice &Out);
QByteArray TableSchemaBytes(const QList<TSchemaColumn> &Columns);
// Reads it back (for tools and tests); raises EDatabaseError when malformed.
QList<TSchemaColumn> ReadTableSchema(QIODevice &In, const QString &Source = QStringLiteral("stream"));
