#pragma once
// A data packet: field definitions and rows, the unit in which data sets,
// providers and files exchange data. The XML form is the DATAPACKET format
// (METADATA/FIELDS, ROWDATA/ROW) that field-list files are kept in.
#include "Platform/Data/DataColumn.h"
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
    // The changed rows (indices into Rows) in the order the changes were
    // made; empty means row order. Applying in this order matters: a key
    // deleted and inserted again must be deleted first.
    std::vector<int> ChangeOrder;

    // The order rows are kept in and the key that identifies a row:
    // positions in Fields.
    QList<int> DefaultOrder;
    QList<int> PrimaryKey;

    int IndexOf(const QString &FieldName) const; // without regard to case
};

// A packet as the reader hands it to a data set: one column per field, so a
// large packet is never held as one list per row. Records are the ROW
// elements in file order; a row that changed has a record per version.
struct TPacketTable {
    QList<TFieldDef> Fields;
    std::vector<TDataColumn> Columns; // one per field, RecordCount long
    size_t RecordCount = 0;
    struct TRow {
        int Record = -1;   // the values it has now
        int Original = -1; // the values before the change (modified and deleted rows)
        TUpdateStatus Status = usUnmodified;
    };
    std::vector<TRow> Rows;
    bool HasLog = false;          // saved with its change log
    std::vector<int> ChangeOrder; // indices into Rows, in the order the changes were made
    QList<int> DefaultOrder, PrimaryKey;
};

// The largest packet read or opened: fields x rows. Past it the reader stops
// with an error instead of running out of memory.
constexpr qint64 MaxPacketCells = 20000000;

// Writes Packet as an XML data packet. Never fails on valid packets.
void WriteXmlDataPacket(const TDataPacket &Packet, QIODevice &Out);
QByteArray XmlDataPacketBytes(const TDataPacket &Packet);
// Reads an XML data packet; raises EDatabaseError naming Source (a file name
// or "stream") and the line for malformed input.
TDataPacket ReadXmlDataPacket(QIODevice &In, const QString &Source = QStringLiteral("stream"));
TDataPacket ReadXmlDataPacket(const QByteArray &Xml, const QString &Source = QStringLiteral("stream"));
TDataPacket ReadXmlDataPacketFile(const QString &FileName);
TPacketTable ReadXmlPacketTable(const QByteArray &Xml, const QString &Source = QStringLiteral("stream"));
TPacketTable ReadXmlPacketTableFile(const QString &FileName);
// The same packet in the other form.
TPacketTable PacketTableOf(const TDataPacket &Packet);
TDataPacket PacketOf(const TPacketTable &Table);
void WriteXmlDataPacketFile(const TDataPacket &Packet, const QString &FileName);
