#include "Platform/Devices/ZkClient.h"
#include "Platform/Devices/ClockTrans.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSerialPort>
#include <QTcpSocket>
#include <QUdpSocket>

using namespace ZkProtocol;

namespace {
QString CodeName(uint16_t Code)
{
  switch (Code) {
  case CMD_ACK_OK: return QStringLiteral("OK");
  case CMD_ACK_ERROR: return QStringLiteral("error");
  case CMD_ACK_UNAUTH: return QStringLiteral("not authorised");
  case CMD_ACK_UNKNOWN: return QStringLiteral("unknown command");
  default: return QString::number(Code);
  }
}

// The goodbye's exchanges wait no longer than this: a clock that does not
// answer them is left anyway.
constexpr int GoodbyeMs = 3000;

bool IsRefusal(uint16_t Code)
{
  return Code == CMD_ACK_ERROR || Code == CMD_ACK_UNKNOWN || Code == CMD_ACK_ERROR_CMD
         || Code == CMD_ACK_ERROR_INIT || Code == CMD_ACK_ERROR_DATA;
}
} // namespace

TZkClient::TZkClient() = default;

TZkClient::~TZkClient()
{
  Disconnect();
}

bool TZkClient::IsConnected() const
{
  return FConnected && FSocket && !FBroken;
}

bool TZkClient::Fail(const QString &Text)
{
  FError = Text;
  return false;
}

void TZkClient::Close()
{
  if (auto *Port = qobject_cast<QSerialPort *>(FSocket.get())) {
    // Dropping the terminal-ready line makes a modem hang up.
    Port->setDataTerminalReady(false);
    Port->close();
  } else if (auto *Tcp = qobject_cast<QTcpSocket *>(FSocket.get());
             Tcp && Tcp->state() == QAbstractSocket::ConnectedState) {
    // What was sent last (the unlock, the goodbye) must reach the clock: a
    // socket closed with unread input resets the line, and the clock may
    // lose what it had not read yet.
    Tcp->readAll();
    Tcp->disconnectFromHost();
    if (Tcp->state() != QAbstractSocket::UnconnectedState)
      Tcp->waitForDisconnected(200);
    Tcp->abort();
  } else if (auto *Sock = qobject_cast<QAbstractSocket *>(FSocket.get())) {
    Sock->abort();
  }
  FSocket.reset();
  FConnected = false;
  // A keypad whose unlock was not confirmed may still be locked.
  if (FLocked)
    FLeftLocked = true;
  FLocked = false;
  FBroken = false;
  FBuffer.clear();
}

bool TZkClient::LineUp() const
{
  if (auto *Port = qobject_cast<QSerialPort *>(FSocket.get()))
    return Port->isOpen() && Port->error() != QSerialPort::ResourceError;
  return static_cast<QAbstractSocket *>(FSocket.get())->state() == QAbstractSocket::ConnectedState;
}

bool TZkClient::WaitForInput(int Ms)
{
  return FSocket->waitForReadyRead(Ms);
}

QString TZkClient::DeviceError() const
{
  return FSocket ? FSocket->errorString() : QString();
}

bool TZkClient::OpenLine()
{
  auto Port = std::make_unique<QSerialPort>(FConn.SerialDevice);
  Port->setBaudRate(FConn.BaudRate);
  Port->setDataBits(QSerialPort::Data8);
  Port->setParity(QSerialPort::NoParity);
  Port->setStopBits(QSerialPort::OneStop);
  Port->setFlowControl(QSerialPort::NoFlowControl);
  if (!Port->open(QIODevice::ReadWrite))
    return Fail(QStringLiteral("The clock's port %1 cannot be opened: %2").arg(FConn.SerialDevice, Port->errorString()));
  Port->setDataTerminalReady(true);
  FSocket = std::move(Port);
  return FConn.PhoneNumber.isEmpty() || Dial();
}

bool TZkClient::Dial()
{
  // The modem answers the dial command with a result line: CONNECT once the
  // clock's modem has answered, or the reason it did not.
  const QByteArray Command = (FConn.DialMode == 2 ? "ATDP" : "ATDT") + FConn.PhoneNumber.toLatin1() + '\r';
  FSocket->write(Command);
  FSocket->waitForBytesWritten(FConn.TimeoutMs);
  FDeadline.start();
  QByteArray Lines;
  for (;;) {
    if (FSocket->bytesAvailable() > 0 || WaitForInput(int(qBound(qint64(1), FConn.TimeoutMs - FDeadline.elapsed(), qint64(200))))) {
      Lines += FSocket->readAll();
      for (;;) {
        const int End = Lines.indexOf('\r');
        const int Nl = Lines.indexOf('\n');
        const int Cut = End < 0 ? Nl : (Nl < 0 ? End : qMin(End, Nl));
        if (Cut < 0)
          break;
        const QByteArray Line = Lines.left(Cut).trimmed();
        Lines.remove(0, Cut + 1);
        if (Line.isEmpty() || Line == Command.trimmed() || Line == "OK")
          continue;   // the modem's echo of the command, or a blank line
        if (Line.startsWith("CONNECT")) {
          // The rest of the result line's ending; after it the clock may already be talking.
          while (Lines.startsWith('\r') || Lines.startsWith('\n'))
            Lines.remove(0, 1);
          FBuffer = Lines;
          return true;
        }
        return Fail(QStringLiteral("The modem did not reach the clock: %1").arg(QString::fromLatin1(Line)));
      }
    }
    if (FDeadline.elapsed() >= FConn.TimeoutMs)
      return Fail(QStringLiteral("The modem did not connect within %1 s.").arg(SecondsText(FConn.TimeoutMs)));
    if (!LineUp())
      return Fail(QStringLiteral("The clock's port was closed: %1").arg(DeviceError()));
  }
}

bool TZkClient::Connect(const TZkConnection &Connection)
{
  Close();
  FConn = Connection;
  FError.clear();
  FLeftLocked = false;
  FAnnounced = 0;
  FSession = 0;
  FReplyId = 0;
  FInSync = true;
  FLeaving = false;
  if (FConn.Transport == TZkTransport::Serial) {
    if (!OpenLine()) {
      Close();
      return false;
    }
  } else {
    std::unique_ptr<QAbstractSocket> Sock;
    if (FConn.Transport == TZkTransport::Tcp)
      Sock = std::make_unique<QTcpSocket>();
    else
      Sock = std::make_unique<QUdpSocket>();
    Sock->connectToHost(FConn.Host, FConn.Port);
    const bool Up = Sock->waitForConnected(FConn.TimeoutMs);
    const QString Why = Sock->errorString();
    FSocket = std::move(Sock);
    if (!Up) {
      Close();
      return Fail(QStringLiteral("The clock at %1:%2 cannot be reached: %3").arg(FConn.Host).arg(FConn.Port).arg(Why));
    }
  }
  TPacket Reply;
  if (!Exchange(CMD_CONNECT, {}, Reply)) {
    Close();
    return false;
  }
  FSession = Reply.Session;
  if (Reply.Command == CMD_ACK_UNAUTH) {
    if (!FConn.HasCommKey) {
      Close();
      return Fail(QStringLiteral("The clock asks for a comm key and none is set."));
    }
    if (!Exchange(CMD_AUTH, MakeKey(FConn.CommKey, FSession), Reply)) {
      Close();
      return false;
    }
    if (Reply.Command != CMD_ACK_OK) {
      Close();
      return Fail(Reply.Command == CMD_ACK_UNAUTH ? QStringLiteral("The clock refused the comm key.")
                                                  : QStringLiteral("The clock answered the comm key with %1.").arg(CodeName(Reply.Command)));
    }
  } else if (Reply.Command != CMD_ACK_OK) {
    Close();
    return Fail(QStringLiteral("The clock refused the connection (%1).").arg(CodeName(Reply.Command)));
  }
  FConnected = true;
  return true;
}

void TZkClient::Disconnect()
{
  if (FConnected && FSocket && !FInSync && LineUp()) {
    // Its answers no longer split into frames, but the clock may still take
    // requests: the unlock and goodbye go out unanswered.
    FLeaving = true;
    FConn.TimeoutMs = qMin(FConn.TimeoutMs, GoodbyeMs);
    if (FLocked)
      Send(CMD_ENABLEDEVICE, {});
    Send(CMD_EXIT, {});
    FLeaving = false;
  } else if (FConnected && FSocket && LineUp()) {
    // A stale answer of a request given up on may still come: replies are
    // matched by their id, so it is passed over.
    FLeaving = true;
    const TZkConnection Was = FConn;
    FConn.TimeoutMs = qMin(FConn.TimeoutMs, GoodbyeMs);
    TPacket Reply;
    bool Answered = true;
    if (FLocked) {
      Answered = Exchange(CMD_ENABLEDEVICE, {}, Reply);
      if (Answered && Reply.Command == CMD_ACK_OK)
        FLocked = false;
    }
    // A clock that does not answer is left anyway; one that is only slow
    // still finds the goodbye after the unlock.
    if (Answered && LineUp())
      Exchange(CMD_EXIT, {}, Reply);
    else if (LineUp())
      Send(CMD_EXIT, {});
    FConn = Was;
    FLeaving = false;
  }
  Close();
}

bool TZkClient::UnlockClock(const TZkConnection &Connection)
{
  if (!Connect(Connection))
    return false;
  // Unlocking a keypad that is not locked does no harm.
  FLocked = true;
  Disconnect();
  if (FLeftLocked)
    return Fail(FError.isEmpty() ? QStringLiteral("The clock did not confirm the unlock of its keypad.") : FError);
  return true;
}

bool TZkClient::Unlock()
{
  if (!IsConnected())
    return Fail(QStringLiteral("Not connected to the clock."));
  if (!FLocked)
    return true;
  if (!ExpectOk(CMD_ENABLEDEVICE, {}, "unlock its keypad"))
    return false;
  FLocked = false;
  return true;
}

bool TZkClient::Send(uint16_t Command, const QByteArray &Payload)
{
  FLastReplyId = FReplyId;
  FReplyId = FReplyId >= 65534 ? 0 : FReplyId + 1;
  QByteArray Packet = BuildPacket(Command, FSession, FLastReplyId, Payload);
  if (Stream())
    Packet = WrapTcp(Packet);
  FDeadline.start();
  if (FSocket->write(Packet) != Packet.size())
    return Fail(QStringLiteral("Sending to the clock failed: %1").arg(DeviceError()));
  while (Stream() && FSocket->bytesToWrite() > 0)
    if (!FSocket->waitForBytesWritten(int(qMax<qint64>(1, FConn.TimeoutMs - FDeadline.elapsed())))
        && (FSocket->bytesToWrite() > 0 || FDeadline.elapsed() >= FConn.TimeoutMs))
      return Fail(QStringLiteral("Sending to the clock failed: %1").arg(DeviceError()));
  return true;
}

bool TZkClient::Receive(TPacket &Packet)
{
  for (;;) {
    QByteArray Bytes;
    bool Have = false;
    if (Stream()) {
      switch (TakeTcpFrame(FBuffer, Bytes)) {
      case TFrameResult::Frame: Have = true; break;
      case TFrameResult::Garbage: {
        if (FConn.Transport != TZkTransport::Serial) {
          FInSync = false;
          return Fail(QStringLiteral("The clock answered with data that is not a protocol frame."));
        }
        // Line noise (or the end of a modem's result line) before a frame
        // is passed over up to the next frame's start.
        SkipToNextTcpFrame(FBuffer);
        continue;
      }
      case TFrameResult::NeedMore: break;
      }
    } else {
      auto *Udp = static_cast<QUdpSocket *>(FSocket.get());
      if (Udp->hasPendingDatagrams()) {
        Bytes = Udp->receiveDatagram().data();
        Have = true;
        if (!FLeaving)
          FDeadline.start();
      }
    }
    if (Have) {
      if (!ChecksumValid(Bytes))
        return Fail(QStringLiteral("The clock answered with a damaged packet."));
      const auto P = ParsePacket(Bytes);
      // Realtime events may come between a request and its reply; stale
      // replies of earlier requests (a late UDP duplicate) are not ours either.
      if (P->Command == CMD_REG_EVENT || P->ReplyId != FLastReplyId)
        continue;
      Packet = *P;
      return true;
    }
    const qint64 Left = FConn.TimeoutMs - FDeadline.elapsed();
    if (Left <= 0)
      return Fail(QStringLiteral("The clock did not answer within %1 s.").arg(SecondsText(FConn.TimeoutMs)));
    if (StopAsked())
      return Fail(QStringLiteral("The reading was stopped."));
    if (Stream() && FSocket->bytesAvailable() > 0) {
      FBuffer += FSocket->readAll();   // what came before a close is still the clock's answer
      if (!FLeaving)
        FDeadline.start();             // the limit bounds silence, not a clock that keeps sending
      ShowArrival();
      continue;
    }
    if (!LineUp())
      return Fail(QStringLiteral("The clock closed the connection."));
    if (!WaitForInput(int(qMin<qint64>(Left, 200)))) {
      auto *Sock = qobject_cast<QAbstractSocket *>(FSocket.get());
      if (!LineUp() || (Sock && (Sock->error() == QAbstractSocket::RemoteHostClosedError
                                 || Sock->error() == QAbstractSocket::ConnectionRefusedError)))
        return Fail(QStringLiteral("The clock closed the connection."));
      continue;
    }
    if (Stream()) {
      const QByteArray More = FSocket->readAll();
      if (!More.isEmpty() && !FLeaving)
        FDeadline.start();
      FBuffer += More;
      ShowArrival();
    }
  }
}

void TZkClient::ShowArrival()
{
  // The log's bytes as they arrive, before their frame is whole.
  if (FProgress && FDataSoFar >= 0 && FAnnounced > 0)
    FProgress(qMin(FAnnounced, FDataSoFar + FBuffer.size()), FAnnounced);
}

bool TZkClient::Exchange(uint16_t Command, const QByteArray &Payload, TPacket &Reply)
{
  if (StopAsked())
    return Fail(QStringLiteral("The reading was stopped."));
  return Send(Command, Payload) && Receive(Reply);
}

bool TZkClient::ExpectOk(uint16_t Command, const QByteArray &Payload, const char *What)
{
  TPacket Reply;
  if (!Exchange(Command, Payload, Reply))
    return false;
  if (Reply.Command != CMD_ACK_OK)
    return Fail(QStringLiteral("The clock refused to %1 (%2).").arg(QLatin1String(What), CodeName(Reply.Command)));
  return true;
}

bool TZkClient::ReadBurst(uint32_t Size, QByteArray &Into)
{
  if (Size > MaxDatasetSize)
    return Fail(QStringLiteral("The clock announced %1 bytes, more than any clock holds.").arg(Size));
  const int Target = Into.size() + int(Size);
  TPacket P;
  while (Into.size() < Target) {
    FDataSoFar = Into.size();
    const bool Got = Receive(P);
    FDataSoFar = -1;
    if (!Got)
      return false;
    if (P.Command != CMD_DATA)
      return Fail(QStringLiteral("The clock ended the transfer after %1 of %2 bytes (%3).")
                      .arg(Into.size() - (Target - int(Size))).arg(Size).arg(CodeName(P.Command)));
    if (Into.size() + P.Payload.size() > Target)
      return Fail(QStringLiteral("The clock sent more data than it announced."));
    Into += P.Payload;
    if (FProgress)
      FProgress(Into.size(), FAnnounced);
  }
  if (!Receive(P))
    return false;
  if (P.Command != CMD_ACK_OK)
    return Fail(QStringLiteral("The clock did not confirm the end of the transfer (%1).").arg(CodeName(P.Command)));
  return true;
}

bool TZkClient::ReadChunk(uint32_t Start, uint32_t Size, QByteArray &Into)
{
  QByteArray Req(8, '\0');
  PutU32(Req, 0, Start);
  PutU32(Req, 4, Size);
  TPacket P;
  FDataSoFar = Into.size();
  const bool Answered = Exchange(CMD_READ_BUFFER, Req, P);
  FDataSoFar = -1;
  if (!Answered)
    return false;
  if (P.Command == CMD_PREPARE_DATA)
    return ReadBurst(Size, Into);
  if (P.Command != CMD_DATA)
    return Fail(QStringLiteral("The clock refused to send its data (%1).").arg(CodeName(P.Command)));
  // Some clocks answer with the chunk's data frames alone.
  const int Target = Into.size() + int(Size);
  for (;;) {
    if (Into.size() + P.Payload.size() > Target)
      return Fail(QStringLiteral("The clock sent more data than it announced."));
    Into += P.Payload;
    if (FProgress)
      FProgress(Into.size(), FAnnounced);
    if (Into.size() == Target)
      return true;
    FDataSoFar = Into.size();
    const bool Got = Receive(P);
    FDataSoFar = -1;
    if (!Got)
      return false;
    if (P.Command != CMD_DATA)
      return Fail(QStringLiteral("The clock ended the transfer early (%1).").arg(CodeName(P.Command)));
  }
}

bool TZkClient::ReadDataset(const QByteArray &PreparePayload, uint16_t LegacyCommand, QByteArray &Dataset)
{
  Dataset.clear();
  TPacket P;
  if (!Exchange(CMD_PREPARE_BUFFER, PreparePayload, P))
    return false;
  if (P.Command == CMD_DATA) {
    Dataset = P.Payload;
    return true;
  }
  if (P.Command == CMD_ACK_OK || P.Command == CMD_PREPARE_DATA) {
    uint32_t Size = 0;
    if (P.Payload.size() >= 5)
      Size = GetU32(P.Payload, 1);
    else if (P.Payload.size() >= 4)
      Size = GetU32(P.Payload, 0);
    else
      return Fail(QStringLiteral("The clock announced its data without a size."));
    if (Size > MaxDatasetSize)
      return Fail(QStringLiteral("The clock announced %1 bytes, more than any clock holds.").arg(Size));
    FAnnounced = Size;
    if (FProgress)
      FProgress(0, Size);
    const uint32_t Chunk = Stream() ? TcpChunkSize : UdpChunkSize;
    for (uint32_t Start = 0; Start < Size; Start += Chunk)
      if (!ReadChunk(Start, qMin(Chunk, Size - Start), Dataset))
        return false;
    return ExpectOk(CMD_FREE_DATA, {}, "free its transfer buffer");
  }
  if (!IsRefusal(P.Command))
    return Fail(QStringLiteral("The clock answered the data request with %1.").arg(CodeName(P.Command)));
  // Older firmware: the direct read.
  if (!Exchange(LegacyCommand, {}, P))
    return false;
  if (P.Command == CMD_DATA) {
    Dataset = P.Payload;
    return true;
  }
  if (P.Command != CMD_PREPARE_DATA || P.Payload.size() < 4)
    return Fail(QStringLiteral("The clock refused to send its data (%1).").arg(CodeName(P.Command)));
  FAnnounced = GetU32(P.Payload, 0);
  if (FProgress && FAnnounced <= MaxDatasetSize)
    FProgress(0, FAnnounced);
  return ReadBurst(GetU32(P.Payload, 0), Dataset);
}

int TZkClient::RecordCount()
{
  TPacket P;
  if (!Exchange(CMD_GET_FREE_SIZES, {}, P))
    return -2;
  if (P.Command != CMD_ACK_OK || P.Payload.size() < 80)
    return -1;   // unknown; the layout is then read from the data's length
  const int32_t N = int32_t(GetU32(P.Payload, 32));
  return N < 0 ? -1 : N;
}

bool TZkClient::ReadAttendance(TZkAttendance &Out)
{
  Out = {};
  if (!IsConnected())
    return Fail(QStringLiteral("Not connected to the clock."));
  // A failure leaves the line as it is: Disconnect unlocks the keypad and
  // says goodbye while it can.
  auto Abandon = [this] {
    FBroken = true;   // no clear can follow a read that failed
    if (!LineUp())
      Close();
    return false;
  };
  // Set before the request: a clock that locked but whose answer was lost
  // is unlocked all the same.
  FLocked = true;
  if (!ExpectOk(CMD_DISABLEDEVICE, {}, "lock its keypad"))
    return Abandon();
  const int Count = RecordCount();
  if (Count == -2)
    return Abandon();
  if (Count != 0) {
    QByteArray Dataset;
    static const QByteArray AttPrepare("\x01\x0D\x00\x00\x00\x00\x00\x00\x00\x00\x00", 11);
    if (!ReadDataset(AttPrepare, CMD_ATTLOG_RRQ, Dataset))
      return Abandon();
    const TDecodedLog Log = DecodeAttendance(Dataset, qMax(Count, 0));
    if (!Log.Error.isEmpty()) {
      Fail(Log.Error);
      return Abandon();
    }
    Out.Records = Log.Records;
    Out.Skipped = Log.Skipped;
    Out.RecordSize = Log.RecordSize;
    if (Out.RecordSize == 8 && !Out.Records.isEmpty()) {
      // The old layout holds only the user's serial number: map it through the user list.
      QByteArray Users;
      static const QByteArray UserPrepare("\x01\x09\x00\x05\x00\x00\x00\x00\x00\x00\x00", 11);
      if (!ReadDataset(UserPrepare, CMD_USERTEMP_RRQ, Users))
        return Abandon();
      QHash<uint16_t, QString> Ids;
      for (const TUserRecord &U : DecodeUsers(Users, 0))
        Ids.insert(U.SerialNumber, U.UserId);
      for (auto It = Out.Records.begin(); It != Out.Records.end();) {
        const QString Id = Ids.value(It->SerialNumber);
        if (Id.isEmpty()) {
          ++Out.Skipped;
          It = Out.Records.erase(It);
        } else {
          It->UserId = Id;
          ++It;
        }
      }
    }
  }
  return true;
}

bool TZkClient::ClearAttendance()
{
  if (!IsConnected())
    return Fail(QStringLiteral("Not connected to the clock."));
  if (!ExpectOk(CMD_CLEAR_ATTLOG, {}, "clear its attendance log"))
    return false;
  TPacket P;
  Exchange(CMD_REFRESHDATA, {}, P);   // some clocks need it to show the cleared log; optional
  return true;
}

TDeviceRead ZkPunches(const TZkAttendance &A)
{
  TDeviceRead Out;
  Out.Skipped = A.Skipped;
  for (const TAttRecord &R : A.Records) {
    TDevicePunch P;
    P.Badge = R.UserId.left(20);
    P.Date = R.Time.date();
    P.Time = R.Time.time();
    P.State = R.State <= 1 ? R.State : 2;
    Out.Punches << P;
  }
  return Out;
}

std::optional<TDevicePunch> ParseZkLogLine(const QString &Line, int BadgeDigits)
{
  const bool Comma = Line.contains(QLatin1Char(','));
  QStringList F;
  for (const QString &Raw : Line.split(Comma ? QLatin1Char(',') : QLatin1Char('\t'))) {
    const QString Field = Raw.trimmed();
    if (Field.isEmpty())
      continue;
    const int Blank = Field.indexOf(QLatin1Char(' '));
    if (Field.size() > 18 && Blank > 0)   // a date and a time written together
      F << Field.left(Blank) << Field.mid(Blank + 1).trimmed();
    else
      F << Field;
  }
  if (F.size() < (Comma ? 4 : 5))
    return std::nullopt;
  if (Comma)
    F.swapItemsAt(0, 1);
  const QString &DateText = F[1];
  if (DateText.size() < 8)
    return std::nullopt;
  TDevicePunch P;
  // Enrolment numbers may be text ("E456"): kept as they are, only numbers padded.
  P.Badge = F[0].left(MaxBadgeLength);
  if (IsNumericBadge(P.Badge.toLatin1()))
    P.Badge = P.Badge.rightJustified(BadgeDigits, QLatin1Char('0'));
  if (DateText.contains(QLatin1Char('/'))) {
    bool A, B, C;
    P.Date = QDate(DateText.mid(0, 4).toInt(&A), DateText.mid(5, 2).toInt(&B), DateText.mid(8, 2).toInt(&C));
    if (!A || !B || !C)
      return std::nullopt;
  } else {
    P.Date = QDate::fromString(DateText.left(8), QStringLiteral("yyyyMMdd"));
  }
  bool Ok = false;
  if (Comma) {
    const int Minutes = F[2].toInt(&Ok);
    P.Time = Ok && Minutes >= 0 && Minutes < 24 * 60 ? QTime(Minutes / 60, Minutes % 60) : QTime();
  } else if (F[2].contains(QLatin1Char(':'))) {
    P.Time = QTime::fromString(F[2], F[2].size() > 5 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
    P.Time = P.Time.isValid() ? QTime(P.Time.hour(), P.Time.minute()) : QTime();
  } else {
    const int HhMm = F[2].toInt(&Ok);
    P.Time = Ok ? QTime(HhMm / 100, HhMm % 100) : QTime();
  }
  const QString StateText = Comma ? F[3] : F[4];
  P.State = StateText == QLatin1String("0") ? 0 : StateText == QLatin1String("1") ? 1 : 2;
  if (!P.Date.isValid() || !P.Time.isValid())
    return std::nullopt;
  return P;
}
