#pragma once
// The XML data packet (DATAPACKET / METADATA / ROWDATA) as far as the server
// needs it: reading a field list sent by the table designer and writing the
// column recordset that GetTableSchema returns.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

struct TPacketField {
    QString Name;
    QString Type;   // packet type name: "i4", "i2", "string.uni", "boolean" ...
    int Width = 0;
};

struct TPacket {
    QList<TPacketField> Fields;
    QList<QMap<QString, QString>> Rows; // attribute values as written
};

// Throws TServerError when the bytes are not a data packet.
TPacket ReadPacket(const QByteArray &Xml);
QByteArray WritePacket(const QList<TPacketField> &Fields, const QList<QList<QVariant>> &Rows);

// One column of a user table as the field list describes it.
struct TUserFieldDef {
    int FieldId = 0;
    QString Name;
    int DataType = 0;
    int Size = 250;
    bool Unique = false;
    bool IsImage = false;
    int DesignOrder = 0;
    bool AllowNull = true;
    bool IsList = false;
    int ListId = 0;
    bool IsParent = false;
    bool IsColor = false;
};

QList<TUserFieldDef> ReadFieldList(const QByteArray &Xml);
// The declared SQLite type of a field-list column.
QString ColumnDecl(const TUserFieldDef &F);
