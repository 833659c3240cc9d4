#pragma once

// The binary request/reply protocol of the ZKTeco-family attendance clocks
// (port 4370, TCP or UDP): packets, checksums, the comm-key handshake, the
// clock's time encoding and the attendance record layouts. Pure functions,
// shared by the network client and the simulated clock.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace ZkProtocol {

enum Command : uint16_t {
  CMD_DB_RRQ = 7, CMD_USERTEMP_RRQ = 9, CMD_OPTIONS_RRQ = 11, CMD_OPTIONS_WRQ = 12,
  CMD_ATTLOG_RRQ = 13, CMD_CLEAR_DATA = 14, CMD_CLEAR_ATTLOG = 15, CMD_GET_FREE_SIZES = 50,
  CMD_GET_TIME = 201, CMD_SET_TIME = 202, CMD_REG_EVENT = 500,
  CMD_CONNECT = 1000, CMD_EXIT = 1001, CMD_ENABLEDEVICE = 1002, CMD_DISABLEDEVICE = 1003,
  CMD_REFRESHDATA = 1013, CMD_GET_VERSION = 1100, CMD_AUTH = 1102,
  CMD_PREPARE_DATA = 1500, CMD_DATA = 1501, CMD_FREE_DATA = 1502,
  CMD_PREPARE_BUFFER = 1503, CMD_READ_BUFFER = 1504,
  CMD_ACK_OK = 2000, CMD_ACK_ERROR = 2001, CMD_ACK_DATA = 2002, CMD_ACK_RETRY = 2003,
  CMD_ACK_REPEAT = 2004, CMD_ACK_UNAUTH = 2005,
  CMD_ACK_ERROR_DATA = 0xFFFB, CMD_ACK_ERROR_INIT = 0xFFFC, CMD_ACK_ERROR_CMD = 0xFFFD,
  CMD_ACK_UNKNOWN = 0xFFFF,
};

constexpr int HeaderSize = 8;
constexpr int TcpWrapperSize = 8;
constexpr int UdpMaxPayload = 1024;
constexpr int TcpChunkSize = 0xFFC0;
constexpr int UdpChunkSize = 16384;
// A dataset larger than this is refused: no clock holds anywhere near it, and a
// garbage size must not make us allocate gigabytes.
constexpr uint32_t MaxDatasetSize = 64u * 1024u * 1024u;

struct TPacket {
  uint16_t Command = 0;
  uint16_t Checksum = 0;
  uint16_t Session = 0;
  uint16_t ReplyId = 0;
  QByteArray Payload;
};

// One's-complement sum of the bytes as little-endian words, inverted.
// The checksum field inside Bytes must already be zero.
uint16_t Checksum(const QByteArray &Bytes);

// Header + payload with the checksum filled in (the UDP datagram).
QByteArray BuildPacket(uint16_t Command, uint16_t Session, uint16_t ReplyId,
                       const QByteArray &Payload = {});
// The same packet preceded by the TCP wrapper (magic and length).
QByteArray WrapTcp(const QByteArray &Packet);

// Parses one packet (no wrapper). Returns nothing when shorter than a header.
std::optional<TPacket> ParsePacket(const QByteArray &Bytes);
bool ChecksumValid(const QByteArray &Packet);

// TCP stream reassembly: takes whole frames off the front of Buffer.
// Returns the packet bytes of one frame; sets Error when the stream cannot be a
// frame stream (bad magic or a length that no clock sends).
enum class TFrameResult { Frame, NeedMore, Garbage };
TFrameResult TakeTcpFrame(QByteArray &Buffer, QByteArray &Packet);
// On a line that may carry noise (a serial line): after Garbage, drops what
// stands before the next frame's start, at least one byte.
void SkipToNextTcpFrame(QByteArray &Buffer);

// Comm-key proof sent with CMD_AUTH.
QByteArray MakeKey(uint32_t Key, uint16_t SessionId, uint8_t Ticks = 50);

// Clock time: every month 31 days, every year 12*31 days, years from 2000.
uint32_t EncodeTime(const QDateTime &Time);
// Decoding gives nothing for a day the calendar does not have (e.g. 31 February).
std::optional<QDateTime> DecodeTime(uint32_t Value);

// One attendance record as the clock stores it.
struct TAttRecord {
  uint16_t SerialNumber = 0;   // internal user index (40- and 8-byte forms)
  QString UserId;              // enrolment number as text
  bool NumericId = false;      // the clock keeps the enrolment number as a number
  uint8_t VerifyType = 0;
  uint8_t State = 0;           // in/out mode
  uint32_t WorkCode = 0;
  QDateTime Time;
};

struct TDecodedLog {
  QList<TAttRecord> Records;
  int Skipped = 0;             // records whose time is not a calendar date
  int RecordSize = 0;
  QString Error;               // the dataset cannot be cut into records
};

// Record size from the dataset length and the clock's record count; when the
// count is unknown (0), the layout the length divides into (40 before 16 before 8).
int GuessRecordSize(int RecordBytes, int Count);
// Decodes a dataset (u32 length + records). Count is the clock's record count.
TDecodedLog DecodeAttendance(const QByteArray &Dataset, int Count);
QByteArray EncodeRecord(const TAttRecord &Record, int RecordSize);
QByteArray MakeDataset(const QByteArray &Records);

// Users, to map the serial numbers of 8-byte records to enrolment numbers.
struct TUserRecord {
  uint16_t SerialNumber = 0;
  QString UserId;
  QString Name;
};
QList<TUserRecord> DecodeUsers(const QByteArray &Dataset, int Count);
QByteArray EncodeUser(const TUserRecord &User, int RecordSize);

// Little-endian helpers.
void PutU16(QByteArray &B, int Offset, uint16_t V);
void PutU32(QByteArray &B, int Offset, uint32_t V);
uint16_t GetU16(const QByteArray &B, int Offset);
uint32_t GetU32(const QByteArray &B, int Offset);

} // namespace ZkProtocol
