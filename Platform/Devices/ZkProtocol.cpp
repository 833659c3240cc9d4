/*
 * Builds and takes apart the clock's packets, and turns attendance logs and user lists into
 * records and back. On the way out, a packet gets its header and checksum first, then the stream
 * wrapper; on the way in, frames are cut from a growing buffer, parsed, and their payloads decoded
 * by record layout. The functions share no state, so whatever a stream needs to remember stays in
 * the caller's buffer. Encoders and decoders use the same fixed offsets and must change together.
 */
#include "Platform/Devices/ZkProtocol.h"

#include <QtEndian>

namespace ZkProtocol {

void PutU16(QByteArray &B, int Offset, uint16_t V)
{
  B[Offset] = char(V & 0xFF);
  B[Offset + 1] = char(V >> 8);
}

// Writes byte by byte, so Offset needs no alignment: the 8-byte record keeps its time at offset 3.
// The four bytes must already exist in B.
void PutU32(QByteArray &B, int Offset, uint32_t V)
{
  for (int i = 0; i < 4; ++i)
    B[Offset + i] = char((V >> (8 * i)) & 0xFF);
}

uint16_t GetU16(const QByteArray &B, int Offset)
{
  // The cast to uint8_t comes first because char may be signed: 0x80 would otherwise widen to a
  // negative number and set the high bits of the result.
  return uint16_t(uint8_t(B[Offset]) | (uint8_t(B[Offset + 1]) << 8));
}

uint32_t GetU32(const QByteArray &B, int Offset)
{
  return uint32_t(uint8_t(B[Offset])) | (uint32_t(uint8_t(B[Offset + 1])) << 8)
         | (uint32_t(uint8_t(B[Offset + 2])) << 16) | (uint32_t(uint8_t(B[Offset + 3])) << 24);
}

uint16_t Checksum(const QByteArray &Bytes)
{
  uint32_t S = 0;
  const int N = Bytes.size();
  for (int i = 0; i + 1 < N; i += 2)
    S += GetU16(Bytes, i);
  // An odd last byte counts as the low half of a word whose high half is zero.
  if (N % 2)
    S += uint8_t(Bytes[N - 1]);
  // Folds the carries back in until none is left; one pass may not do. 0x1FFFF folds to 0x10000,
  // then to 1, and the inverted result is 0xFFFE.
  while (S > 0xFFFF)
    S = (S & 0xFFFF) + (S >> 16);
  return uint16_t(~S & 0xFFFF);
}

QByteArray BuildPacket(uint16_t Command, uint16_t Session, uint16_t ReplyId, const QByteArray &Payload)
{
  QByteArray P(HeaderSize, '\0');
  PutU16(P, 0, Command);
  PutU16(P, 4, Session);
  PutU16(P, 6, ReplyId);
  P += Payload;
  // Comes last: the sum covers the payload too, and its own field must still hold the zeros of the
  // fill.
  PutU16(P, 2, Checksum(P));
  return P;
}

QByteArray WrapTcp(const QByteArray &Packet)
{
  QByteArray W(TcpWrapperSize, '\0');
  PutU16(W, 0, 0x5050);
  PutU16(W, 2, 0x7D82);
  PutU32(W, 4, uint32_t(Packet.size()));
  return W + Packet;
}

// Does not compare the checksum; a caller that cares asks ChecksumValid with the same bytes.
std::optional<TPacket> ParsePacket(const QByteArray &Bytes)
{
  if (Bytes.size() < HeaderSize)
    return std::nullopt;
  TPacket P;
  P.Command = GetU16(Bytes, 0);
  P.Checksum = GetU16(Bytes, 2);
  P.Session = GetU16(Bytes, 4);
  P.ReplyId = GetU16(Bytes, 6);
  P.Payload = Bytes.mid(HeaderSize);
  return P;
}

bool ChecksumValid(const QByteArray &Packet)
{
  if (Packet.size() < HeaderSize)
    return false;
  QByteArray Zeroed = Packet;
  PutU16(Zeroed, 2, 0);
  return Checksum(Zeroed) == GetU16(Packet, 2);
}

// Packet and Buffer change only on Frame. After NeedMore the caller appends more bytes and calls
// again.
TFrameResult TakeTcpFrame(QByteArray &Buffer, QByteArray &Packet)
{
  if (Buffer.size() < TcpWrapperSize) {
    // A wrong first byte is already garbage; no need to wait for more.
    static const char Magic[4] = {'\x50', '\x50', '\x82', '\x7D'};
    for (int i = 0; i < Buffer.size() && i < 4; ++i)
      if (Buffer[i] != Magic[i])
        return TFrameResult::Garbage;
    return TFrameResult::NeedMore;
  }
  if (GetU16(Buffer, 0) != 0x5050 || GetU16(Buffer, 2) != 0x7D82)
    return TFrameResult::Garbage;
  const uint32_t Len = GetU32(Buffer, 4);
  // Checked before Len is added to or cast to int below, so neither can overflow.
  if (Len < uint32_t(HeaderSize) || Len > MaxDatasetSize + HeaderSize)
    return TFrameResult::Garbage;
  if (uint32_t(Buffer.size()) < TcpWrapperSize + Len)
    return TFrameResult::NeedMore;
  Packet = Buffer.mid(TcpWrapperSize, int(Len));
  Buffer.remove(0, TcpWrapperSize + int(Len));
  return TFrameResult::Frame;
}

void SkipToNextTcpFrame(QByteArray &Buffer)
{
  // Searches from 1, as the start at 0 has just failed. With no magic found, the last three bytes
  // stay, since they may begin one that is still arriving: of 10 bytes, 7 go.
  const qsizetype Next = Buffer.indexOf(QByteArrayView("\x50\x50\x82\x7D", 4), 1);
  Buffer.remove(0, Next > 0 ? Next : qMax<qsizetype>(1, Buffer.size() - 3));
}

QByteArray MakeKey(uint32_t Key, uint16_t SessionId, uint8_t Ticks)
{
  uint32_t K = 0;
  // Mirrors the bits, so key 1 becomes 0x80000000; adding the session then ties the proof to this
  // connection.
  for (int i = 0; i < 32; ++i)
    if (Key & (1u << i))
      K |= 1u << (31 - i);
  K += SessionId;
  QByteArray B(4, '\0');
  PutU32(B, 0, K);
  static const char Zkso[4] = {'Z', 'K', 'S', 'O'};
  for (int i = 0; i < 4; ++i)
    B[i] = char(B[i] ^ Zkso[i]);
  QByteArray S(4, '\0');
  // Swaps the two 16-bit halves.
  S[0] = B[2]; S[1] = B[3]; S[2] = B[0]; S[3] = B[1];
  S[0] = char(uint8_t(S[0]) ^ Ticks);
  S[1] = char(uint8_t(S[1]) ^ Ticks);
  // Ticks itself travels here, in place of the swapped byte, so the receiver can take it off the
  // other three.
  S[2] = char(Ticks);
  S[3] = char(uint8_t(S[3]) ^ Ticks);
  return S;
}

// Counts days in the clock's even calendar, then seconds. 15 March 2024, 10:30:00 is 24*372 + 2*31
// + 14 = 9004 days, which gives 777983400.
uint32_t EncodeTime(const QDateTime &Time)
{
  const QDate D = Time.date();
  const QTime T = Time.time();
  return uint32_t((((D.year() % 100) * 12 * 31 + (D.month() - 1) * 31 + (D.day() - 1)) * 86400)
                  + (T.hour() * 60 + T.minute()) * 60 + T.second());
}

std::optional<QDateTime> DecodeTime(uint32_t Value)
{
  // Peels the fields off in reverse order, smallest unit first. The remainders keep the time of
  // day in range, so only the date needs a check.
  uint32_t T = Value;
  const int S = int(T % 60); T /= 60;
  const int M = int(T % 60); T /= 60;
  const int H = int(T % 24); T /= 24;
  const int Day = int(T % 31) + 1; T /= 31;
  const int Mon = int(T % 12) + 1; T /= 12;
  const int Year = int(T) + 2000;
  const QDate D(Year, Mon, Day);
  if (!D.isValid())
    return std::nullopt;
  return QDateTime(D, QTime(H, M, S));
}

static QString FixedText(const QByteArray &B, int Offset, int Size)
{
  QByteArray T = B.mid(Offset, Size);
  const int Nul = T.indexOf('\0');
  if (Nul >= 0)
    T.truncate(Nul);
  return QString::fromLatin1(T).trimmed();
}

// Writes no terminator and relies on B being zero-filled; a text that fills the field ends at its
// edge, which FixedText accepts.
static void PutFixedText(QByteArray &B, int Offset, int Size, const QString &Text)
{
  const QByteArray T = Text.toLatin1().left(Size);
  for (int i = 0; i < T.size(); ++i)
    B[Offset + i] = T[i];
}

int GuessRecordSize(int RecordBytes, int Count)
{
  if (RecordBytes <= 0)
    return 0;
  // A known count settles lengths that fit several layouts: 80 bytes with 5 records is 16 each,
  // but without a count 40 wins. The quotient may be a size no layout has, so callers must check
  // it.
  if (Count > 0)
    return RecordBytes % Count == 0 ? RecordBytes / Count : 0;
  for (int Size : {40, 16, 8})
    if (RecordBytes % Size == 0)
      return Size;
  return 0;
}

TDecodedLog DecodeAttendance(const QByteArray &Dataset, int Count)
{
  TDecodedLog Log;
  if (Dataset.size() < 4) {
    Log.Error = QStringLiteral("The attendance data ends before its length.");
    return Log;
  }
  const uint32_t Len = GetU32(Dataset, 0);
  if (Len != uint32_t(Dataset.size() - 4)) {
    Log.Error = QStringLiteral("The attendance data holds %1 bytes but announces %2.")
                    .arg(Dataset.size() - 4).arg(Len);
    return Log;
  }
  // An empty log is a success, with RecordSize left at 0.
  if (Len == 0)
    return Log;
  const int Size = GuessRecordSize(int(Len), Count);
  if (Size != 40 && Size != 16 && Size != 8) {
    Log.Error = QStringLiteral("The attendance data (%1 bytes, %2 records) has no known record layout.")
                    .arg(Len).arg(Count);
    return Log;
  }
  Log.RecordSize = Size;
  for (int Off = 4; Off + Size <= Dataset.size(); Off += Size) {
    const QByteArray R = Dataset.mid(Off, Size);
    TAttRecord A;
    uint32_t T = 0;
    if (Size == 40) {
      A.SerialNumber = GetU16(R, 0);
      A.UserId = FixedText(R, 2, 24);
      A.VerifyType = uint8_t(R[26]);
      T = GetU32(R, 27);
      A.State = uint8_t(R[31]);
    } else if (Size == 16) {
      A.UserId = QString::number(GetU32(R, 0));
      A.NumericId = true;
      T = GetU32(R, 4);
      // Byte 8 is how the user proved who they are (1 finger, 3 password,
      // 4 card, 15 face), byte 9 the punch (0 in, 1 out, 2/3 break out/in,
      // 4/5 overtime in/out): the order devices in the field send.
      A.VerifyType = uint8_t(R[8]);
      A.State = uint8_t(R[9]);
      A.WorkCode = GetU32(R, 12);
    } else {
      // This form carries no enrolment number, so UserId stays empty; the serial number has to be
      // looked up among the users from DecodeUsers.
      A.SerialNumber = GetU16(R, 0);
      A.VerifyType = uint8_t(R[2]);
      T = GetU32(R, 3);
      A.State = uint8_t(R[7]);
      A.NumericId = true;
    }
    const auto When = DecodeTime(T);
    // Only the text form is tested for an empty id: the 16-byte form always yields digits, and the
    // 8-byte form never has one here.
    if (!When || (Size == 40 && A.UserId.isEmpty())) {
      ++Log.Skipped;
      continue;
    }
    A.Time = *When;
    Log.Records.append(A);
  }
  return Log;
}

// Any size other than 40 or 16 is written in the 8-byte layout. Only the 16-byte form keeps
// WorkCode, and there an id that is not a number becomes 0.
QByteArray EncodeRecord(const TAttRecord &A, int Size)
{
  QByteArray R(Size, '\0');
  const uint32_t T = EncodeTime(A.Time);
  if (Size == 40) {
    PutU16(R, 0, A.SerialNumber);
    PutFixedText(R, 2, 24, A.UserId);
    R[26] = char(A.VerifyType);
    PutU32(R, 27, T);
    R[31] = char(A.State);
    R[36] = char(0xFF);
  } else if (Size == 16) {
    PutU32(R, 0, A.UserId.toUInt());
    PutU32(R, 4, T);
    R[8] = char(A.VerifyType);
    R[9] = char(A.State);
    PutU32(R, 12, A.WorkCode);
  } else {
    PutU16(R, 0, A.SerialNumber);
    R[2] = char(A.VerifyType);
    PutU32(R, 3, T);
    R[7] = char(A.State);
  }
  return R;
}

QByteArray MakeDataset(const QByteArray &Records)
{
  QByteArray D(4, '\0');
  PutU32(D, 0, uint32_t(Records.size()));
  return D + Records;
}

// An empty list means either no users or a dataset that could not be cut up; the caller cannot
// tell which.
QList<TUserRecord> DecodeUsers(const QByteArray &Dataset, int Count)
{
  QList<TUserRecord> Users;
  if (Dataset.size() < 4 || GetU32(Dataset, 0) != uint32_t(Dataset.size() - 4))
    return Users;
  const int Len = Dataset.size() - 4;
  int Size = Count > 0 && Len % Count == 0 ? Len / Count : 0;
  // Unlike the log, a count that gives no known size is ignored and the length decides. 504 bytes
  // fit both layouts, so 72 wins unless Count is 18.
  if (Size != 28 && Size != 72)
    Size = Len % 72 == 0 ? 72 : (Len % 28 == 0 ? 28 : 0);
  if (!Size)
    return Users;
  for (int Off = 4; Off + Size <= Dataset.size(); Off += Size) {
    const QByteArray R = Dataset.mid(Off, Size);
    TUserRecord U;
    U.SerialNumber = GetU16(R, 0);
    if (Size == 28) {
      U.Name = FixedText(R, 8, 8);
      U.UserId = QString::number(GetU32(R, 24));
    } else {
      U.Name = FixedText(R, 11, 24);
      U.UserId = FixedText(R, 48, 24);
    }
    Users.append(U);
  }
  return Users;
}

// Names are cut to the field, 8 bytes in the short form and 24 in the long one.
QByteArray EncodeUser(const TUserRecord &U, int Size)
{
  QByteArray R(Size, '\0');
  PutU16(R, 0, U.SerialNumber);
  if (Size == 28) {
    PutFixedText(R, 8, 8, U.Name);
    PutU32(R, 24, U.UserId.toUInt());
  } else {
    PutFixedText(R, 11, 24, U.Name);
    PutFixedText(R, 48, 24, U.UserId);
  }
  return R;
}

} // namespace ZkProtocol
