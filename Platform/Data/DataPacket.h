#pragma once
// A data packet: field definitions and rows, the unit in which data sets,
// providers and files exchange data. The XML form is the DATAPACKET format
// (METADATA/FIELDS, ROWDATA/ROW) that field-list files are kept in.
#include "Platform/Data/Field.h"

#include <QIODevice>
#include <vector>

struct TDataPacket {
    QList<TFieldDef> Fields;
    // One entry per row, one value per field in Fields order; null is an
    // invalid QVariant. Values are native: QString, qlonglong/int, bool,
    // double, QDate, QTime, QDateTime, QByteArray. Date-times are wall-clock
    // values: read them with date() and time(); the XML reader hands them in
    // the UTC time spec, which costs no zone look-up.
    std::vector<QVariantList> Rows;

    // Rows that carry a change log (saved with changes): for each row, its
    // status; Original holds the values before the change of modified and
    // deleted rows (empty for unmodified and inserted rows).
    std::vector<TUpdateStatus> RowStatus;
    std::vector<QVariantList> Original;

    int IndexOf(const QString &FieldName) const; // without regard to case
};

// Writes Packet as an XML data packet. Never fails on valid packets.
void WriteXmlDataPacket(const TDataPacket &Packet, QIODevice &Out);
QByteArray XmlDataPacketBytes(const TDataPacket &Packet);
// Reads an XML data packet; raises EDatabaseError naming Source (a file name
// or "stream") and the line for malformed input.
TDataPacket ReadXmlDataPacket(QIODevice &In, const QString &Source = QStringLiteral("stream"));
TDataPacket ReadXmlDataPacket(const QByteArray &Xml, const QString &Source = QStringLiteral("stream"));
TDataPacket ReadXmlDataPacketFile(const QString &FileName);
void WriteXmlDataPacketFile(const TDataPacket &Packet, const QString &FileName);
