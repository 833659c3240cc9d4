#pragma once
// Recordsets in the ADO XML persistence format (the "rowset schema" XML with
// s:Schema and rs:data/z:row). The server writes a table's column schema in
// it, and the migration tool sends source rows in it.
#include "Platform/Data/DataPacket.h"

// Reads the rows (rs:data, including rows inside rs:insert/rs:update
// groups) and the column definitions. Raises EDatabaseError naming Source for
// malformed input or a value that does not fit its column's type.
TDataPacket ReadAdoXmlRecordset(QIODevice &In, const QString &Source = QStringLiteral("stream"));
TDataPacket ReadAdoXmlRecordsetFile(const QString &FileName);
void WriteAdoXmlRecordset(const TDataPacket &Packet, QIODevice &Out);
QByteArray AdoXmlRecordsetBytes(const TDataPacket &Packet);
