/*
 * Builds what a test sends to the server for a table's fields. Fd fills one definition, FieldList
 * turns a list of them into packet rows through WritePacket, and Stream wraps bytes as base64 text
 * in a JSON object.
 */
#pragma once
// Field lists as the table designer sends them, for server tests.
#include "Server/DataPacket.h"
#include <QJsonObject>

inline QJsonObject Stream(const QByteArray &Data) { return {{QStringLiteral("base64"), QString::fromLatin1(Data.toBase64())}}; }

inline TUserFieldDef Fd(int Id, const QString &Name, int Type, int Size = 250, bool Unique = false)
{
    TUserFieldDef F;
    F.FieldId = F.DesignOrder = Id;
    F.Name = Name;
    F.DataType = Type;
    F.Size = Size;
    F.Unique = Unique;
    return F;
}

inline QByteArray FieldList(const QList<TUserFieldDef> &Fields)
{
    const QList<TPacketField> Defs = {{"Field_id", "i4", 0},      {"Data_type", "i2", 0}, {"Duplicate", "i2", 0},
                                      {"Field_name", "string.uni", 32}, {"FSize", "i4", 0},
                                      {"ISIMAge", "boolean", 0},   {"Design_order", "i4", 0},
                                      {"AllowNull", "boolean", 0}, {"ISList", "boolean", 0}, {"List_ID", "i2", 0},
                                      {"IsParentF", "boolean", 0}, {"ISColor", "boolean", 0}};
    QList<QList<QVariant>> Rows;
    // Values follow the order of Defs, so a column moved or added there must be moved or added
    // here. Duplicate is the inverse of Unique: 0 for a unique field, otherwise 1.
    for (const TUserFieldDef &F : Fields)
        Rows.append({F.FieldId, F.DataType, F.Unique ? 0 : 1, F.Name, F.Size, F.IsImage, F.DesignOrder, F.AllowNull,
                     F.IsList, F.ListId, F.IsParent, F.IsColor});
    return WritePacket(Defs, Rows);
}
