/*
 * Plays the device side of the clock protocol: transport threads take requests off TCP, UDP or a
 * serial line, the socket-free state turns a request into an answer, and a common delivery step
 * sends it with the fixture's delays and faults. A second thread may add punches meanwhile, so the
 * state guards its fixture, log and session flags with one mutex. That state belongs to the clock
 * and not to a connection: a lock, a login or a buffered dataset is shared by whoever talks to it.
 * Stopping works through atomic flags that the threads poll.
 */
#include "Platform/Devices/ZkSimulatedClock.h"

#include <QEventLoop>
#include <QRandomGenerator>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <functional>
#include <poll.h>
#include <unistd.h>

using namespace ZkProtocol;

TZkClockState::TZkClockState(TZkClockFixture Fixture, bool Tcp) : F(std::move(Fixture)), FTcp(Tcp) {}

// The getters lock and return copies, so a caller's thread can read them while the clock's own
// threads go on changing the state.
QList<uint16_t> TZkClockState::Requests() const { QMutexLocker L(&FMutex); return FRequests; }
int TZkClockState::ClearCount() const { QMutexLocker L(&FMutex); return FClears; }
bool TZkClockState::Authenticated() const { QMutexLocker L(&FMutex); return FAuthed; }
TZkClockFixture TZkClockState::Fixture() const { QMutexLocker L(&FMutex); return F; }

bool TZkClockState::Locked() const { QMutexLocker L(&FMutex); return FLocked; }
int TZkClockState::PunchesMade() const { QMutexLocker L(&FMutex); return FMade; }
int TZkClockState::ErasedUnread() const { QMutexLocker L(&FMutex); return FErasedUnread; }

bool TZkClockState::Punch()
{
  QMutexLocker L(&FMutex);
  if (FLocked)
    return false;
  // Each punch its own badge and minute, so none can pass for another.
  TAttRecord A;
  // The serial number repeats after 500 punches, but id and time do not: punch 0 is serial 1, id
  // 700000, 06:00, and punch 500 is serial 1 again with id 700500 at 14:20.
  A.SerialNumber = uint16_t(1 + FMade % 500);
  A.UserId = QString::number(700000 + FMade);
  A.Time = QDateTime(QDate(2026, 11, 20), QTime(6, 0)).addSecs(qint64(FMade) * 60);
  A.VerifyType = 1;
  A.State = uint8_t(FMade % 2);
  F.Records << A;
  ++FMade;
  return true;
}

void TZkClockState::Change(const std::function<void(TZkClockFixture &)> &Edit)
{
  // Edit runs with the mutex held, and the mutex is not recursive: calling any locking method of
  // this object from inside Edit would deadlock.
  QMutexLocker L(&FMutex);
  Edit(F);
}

int TZkClockState::LogSize() const
{
  QMutexLocker L(&FMutex);
  // Extra bytes count as whole records only: 100 extra bytes at a record size of 40 add 2.
  return int(F.Records.size()) + int(F.ExtraRecordBytes.size()) / F.RecordSize;
}

// Takes no lock itself: Handle calls it with FMutex already held. The same goes for UserDataset
// and Burst. ExtraRecordBytes go in unencoded after the real records, which is how a malformed
// record gets into the log.
QByteArray TZkClockState::Dataset() const
{
  QByteArray Records;
  for (const TAttRecord &R : F.Records)
    Records += EncodeRecord(R, F.RecordSize);
  return MakeDataset(Records + F.ExtraRecordBytes);
}

QByteArray TZkClockState::UserDataset() const
{
  QByteArray Users;
  // The user entry size follows the record layout: 72 bytes with 40-byte records, 28 with the 16-
  // and 8-byte ones.
  for (const TUserRecord &U : F.Users)
    Users += EncodeUser(U, F.RecordSize == 40 ? 72 : 28);
  return MakeDataset(Users);
}

// Builds one transfer: an optional announcement with total and frame size, the data frames, then a
// closing CMD_ACK_OK, all under the request's reply id. Over UDP with FrameSize 1008, 2500 bytes
// become frames of 1008, 1008 and 484, so five packets in all; over TCP there are three. Empty
// data gives no data frame, just the announcement and the acknowledgement.
QList<QByteArray> TZkClockState::Burst(uint16_t ReplyId, const QByteArray &Data, bool Prepare) const
{
  QList<QByteArray> Out;
  if (Prepare) {
    QByteArray P(8, '\0');
    PutU32(P, 0, uint32_t(Data.size()));
    PutU32(P, 4, uint32_t(F.FrameSize));
    Out << BuildPacket(CMD_PREPARE_DATA, F.SessionId, ReplyId, P);
  }
  // A device sends a chunk in one frame over TCP (clients read it so), in
  // datagrams that fit their 1024-byte receive over UDP.
  const int Frame = FTcp ? qMax(1, int(Data.size())) : F.FrameSize;
  for (int Off = 0; Off < Data.size(); Off += Frame)
    Out << BuildPacket(CMD_DATA, F.SessionId, ReplyId, Data.mid(Off, Frame));
  Out << BuildPacket(CMD_ACK_OK, F.SessionId, ReplyId);
  return Out;
}

// Checks run in a fixed order: parse, log the command, injected faults, connection,
// authentication, then the command itself. An unparsable request yields an empty answer and is not
// logged, while one that meets a fault still shows up in Requests().
TZkClockState::TAnswer TZkClockState::Handle(const QByteArray &Request)
{
  QMutexLocker L(&FMutex);
  TAnswer A;
  const auto Req = ParsePacket(Request);
  if (!Req)
    return A;
  FRequests << Req->Command;
  const uint16_t Cmd = Req->Command;
  const uint16_t R = Req->ReplyId;
  // Returns a copy of A, so flags such as Close must be set before Reply is called.
  auto Reply = [&](uint16_t Code, const QByteArray &Payload = {}) {
    A.Packets << BuildPacket(Code, F.SessionId, R, Payload);
    return A;
  };
  // Faults come before the session checks, so they can hit CMD_CONNECT too; a faulted command
  // changes no session state. If one command is set for several faults, the first test here wins.
  if (Cmd == F.DropAt) {
    A.Close = true;
    return A;
  }
  if (Cmd == F.SilentAt)
    return A;
  if (Cmd == F.GarbageAt) {
    A.Raw = QByteArray("HTTP/1.0 400 Bad Request\r\n\r\n");
    return A;
  }
  if (Cmd == F.RefuseAt)
    return Reply(CMD_ACK_ERROR);

  if (Cmd == CMD_CONNECT) {
    // A connect starts the login afresh, but leaves the keypad lock and the buffered dataset as
    // they were.
    FConnected = true;
    FAuthed = !F.CommKey.has_value();
    return Reply(FAuthed ? CMD_ACK_OK : CMD_ACK_UNAUTH);
  }
  if (!FConnected)
    return Reply(CMD_ACK_ERROR);
  if (Cmd == CMD_AUTH) {
    // The proof cannot be inverted; compute our own from the ticks byte it carries.
    const QByteArray &P = Req->Payload;
    // The third payload byte is the ticks value; the proof is rebuilt from it and compared whole.
    // A failed attempt also withdraws access granted earlier.
    FAuthed = F.CommKey && P.size() == 4 && P == MakeKey(*F.CommKey, F.SessionId, uint8_t(P[2]));
    return Reply(FAuthed ? CMD_ACK_OK : CMD_ACK_UNAUTH);
  }
  if (!FAuthed)
    return Reply(CMD_ACK_UNAUTH);

  switch (Cmd) {
  case CMD_EXIT:
    // Until the next CMD_CONNECT further commands get CMD_ACK_ERROR, on other open connections as
    // well, since the flag is shared. A locked keypad stays locked.
    FConnected = false;
    A.Close = true;
    return Reply(CMD_ACK_OK);
  case CMD_DISABLEDEVICE:
    FLocked = true;
    return Reply(CMD_ACK_OK);
  case CMD_ENABLEDEVICE:
    FLocked = false;
    return Reply(CMD_ACK_OK);
  case CMD_REFRESHDATA:
    return Reply(CMD_ACK_OK);
  case CMD_FREE_DATA:
    FBuffered.clear();
    return Reply(CMD_ACK_OK);
  case CMD_GET_FREE_SIZES: {
    QByteArray P(80, '\0');
    PutU32(P, 16, uint32_t(F.Users.size()));
    // The record count includes the extra bytes, by the same rule as LogSize, so it agrees with
    // what Dataset sends.
    PutU32(P, 32, uint32_t(F.Records.size() + F.ExtraRecordBytes.size() / F.RecordSize));
    PutU32(P, 60, 500);
    PutU32(P, 64, 50000);
    return Reply(CMD_ACK_OK, P);
  }
  case CMD_PREPARE_BUFFER: {
    if (F.LegacyOnly)
      return Reply(CMD_ACK_UNKNOWN);
    // Byte 0 of the payload is skipped and the wanted command sits in bytes 1 and 2, hence the
    // minimum of 3.
    if (Req->Payload.size() < 3)
      return Reply(CMD_ACK_ERROR);
    const uint16_t What = GetU16(Req->Payload, 1);
    const QByteArray Data = What == CMD_ATTLOG_RRQ ? Dataset() : What == CMD_USERTEMP_RRQ ? UserDataset() : QByteArray();
    if (Data.isEmpty())
      return Reply(CMD_ACK_ERROR);
    // The count is taken when the read begins. Punches that arrive while the client is still
    // fetching are not in the snapshot and so count as unread.
    if (What == CMD_ATTLOG_RRQ)
      FServed = int(F.Records.size());
    if (F.SmallInOneReply)
      return Reply(CMD_DATA, Data);
    // Chunks are cut from this snapshot and not from the live log, so new punches cannot shift the
    // offsets between two CMD_READ_BUFFER requests.
    FBuffered = Data;
    QByteArray P(13, '\0');
    PutU32(P, 1, uint32_t(Data.size()));
    PutU32(P, 5, uint32_t(Data.size()));
    PutU32(P, 9, 0x0023EFCD);
    return Reply(CMD_ACK_OK, P);
  }
  case CMD_READ_BUFFER: {
    if (Req->Payload.size() < 8)
      return Reply(CMD_ACK_ERROR);
    const uint32_t Start = GetU32(Req->Payload, 0), Size = GetU32(Req->Payload, 4);
    // The sum is made in 64 bits: with Start 0xFFFFFFFF and Size 2 a 32-bit sum would wrap to 1
    // and pass. Before any prepare, or after CMD_FREE_DATA, the buffer is empty and a non-zero
    // size is refused.
    if (uint64_t(Start) + Size > uint64_t(FBuffered.size()))
      return Reply(CMD_ACK_ERROR);
    A.Packets = Burst(R, FBuffered.mid(int(Start), int(Size)), true);
    // The 1 stands for the announcement packet that leads the burst: DropAfterFrames 2 lets three
    // packets out, and 0 lets out the announcement alone.
    if (F.DropAfterFrames >= 0)
      A.CloseAfterPackets = 1 + F.DropAfterFrames;
    return A;
  }
  case CMD_ATTLOG_RRQ:
  case CMD_USERTEMP_RRQ:
    if (Cmd == CMD_ATTLOG_RRQ)
      FServed = int(F.Records.size());
    A.Packets = Burst(R, Cmd == CMD_ATTLOG_RRQ ? Dataset() : UserDataset(), true);
    if (F.DropAfterFrames >= 0)
      A.CloseAfterPackets = 1 + F.DropAfterFrames;
    return A;
  case CMD_CLEAR_ATTLOG:
    // With 10 records served and 3 punched since, the clear adds 3. The floor of 0 covers a log
    // that Change has made shorter than what was served.
    FErasedUnread += qMax(0, int(F.Records.size()) - FServed);
    FServed = 0;
    F.Records.clear();
    F.ExtraRecordBytes.clear();
    ++FClears;
    return Reply(CMD_ACK_OK);
  case CMD_GET_TIME: {
    QByteArray P(4, '\0');
    PutU32(P, 0, EncodeTime(QDateTime::currentDateTime()));
    return Reply(CMD_ACK_OK, P);
  }
  case CMD_GET_VERSION:
    // The length 19 takes in the literal's terminating zero byte; the text itself has 18
    // characters.
    return Reply(CMD_ACK_OK, QByteArray("Ver 6.60 Simulated", 19));
  default:
    return Reply(CMD_ACK_UNKNOWN);
  }
}

TZkSimulatedClock::TZkSimulatedClock(TZkClockFixture Fixture, TTransport Transport)
    : FState(std::move(Fixture), Transport == Tcp), FTransport(Transport) {}

TZkSimulatedClock::~TZkSimulatedClock()
{
  Stop();
}

// Blocks until the server thread reports through FReady: 0 is pending, 1 listening, -1 failed. The
// thread writes FPort before it sets FReady, so the port is valid once the wait ends. Punching
// starts only after a successful listen.
quint16 TZkSimulatedClock::Start(quint16 Port)
{
  Stop();
  FStop = false;
  FReady = 0;
  FThread = QThread::create([this, Port] { FTransport == Tcp ? RunTcp(Port) : RunUdp(Port); });
  FThread->start();
  while (FReady == 0)
    QThread::msleep(1);
  if (FReady > 0)
    StartPuncher();
  return FReady > 0 ? FPort : 0;
}

void TZkSimulatedClock::StartPuncher()
{
  // Without an interval at this point no thread is made, so raising PunchEveryMs later through
  // Change has no effect until the next start.
  if (FState.Fixture().PunchEveryMs <= 0)
    return;
  FPunchStop = false;
  FPuncher = QThread::create([this] {
    const auto Stopped = [this] { return FStop || FPunchStop; };
    while (!Stopped()) {
      // Read anew each round, so Change can alter the pace or pause punching with 0. The wait goes
      // in 10 ms steps to notice a stop soon; an interval of 25 therefore becomes 30.
      const int Every = FState.Fixture().PunchEveryMs;
      for (int Waited = 0; Waited < qMax(Every, 10) && !Stopped(); Waited += 10)
        QThread::msleep(10);
      if (!Stopped() && Every > 0)
        FState.Punch();
    }
  });
  FPuncher->start();
}

void TZkSimulatedClock::StopPunching()
{
  FPunchStop = true;
  if (FPuncher) {
    FPuncher->wait();
    delete FPuncher;
    FPuncher = nullptr;
  }
}

// Can be called repeatedly, as null threads are skipped. The flag must be set before the waits,
// since the thread loops end only when they see it.
void TZkSimulatedClock::Stop()
{
  FStop = true;
  for (QThread **T : {&FThread, &FPuncher}) {
    if (!*T)
      continue;
    (*T)->wait();
    delete *T;
    *T = nullptr;
  }
}

// Sends one answer through the transport's Write. Closed is only ever set to true, so the caller
// must start it at false.
void TZkSimulatedClock::Deliver(const TZkClockState::TAnswer &A,
                                const std::function<bool(const QByteArray &)> &Write, bool Tcp, bool &Closed)
{
  // One copy serves the whole answer; a Change made meanwhile takes effect with the next one.
  const TZkClockFixture Fx = FState.Fixture();
  int Delay = Fx.ReplyDelayMs;
  if (Fx.ReplyDelayMaxMs > Delay)
    Delay += int(QRandomGenerator::global()->bounded(Fx.ReplyDelayMaxMs - Delay + 1));
  auto Pause = [this](qint64 Ms) {
    for (qint64 Waited = 0; Waited < Ms && !FStop; Waited += 10)
      QThread::msleep(ulong(qMin<qint64>(10, Ms - Waited)));
  };
  Pause(Delay);
  // A slow link: each packet takes the time its bytes need. A byte stream
  // carries them as they go, a twentieth of a second's worth at a time, so
  // a large packet keeps arriving rather than coming whole after a silence.
  auto Send = [&](const QByteArray &B) {
    if (Fx.BytesPerSecond <= 0) {
      Write(B);
      return;
    }
    // At 9600 bytes per second a piece is 480 bytes, followed by a 50 ms pause. A datagram is a
    // message of its own and must go out whole, so over UDP the pause follows the full packet.
    const qsizetype Piece = Tcp ? qMax<qsizetype>(16, Fx.BytesPerSecond / 20) : B.size();
    for (qsizetype From = 0; From < B.size() && !FStop; From += Piece) {
      const QByteArray Part = B.mid(From, Piece);
      if (!Write(Part))
        return;
      Pause(qint64(Part.size()) * 1000 / Fx.BytesPerSecond);
    }
  };
  if (!A.Raw.isEmpty())
    Send(A.Raw);
  for (int i = 0; i < A.Packets.size(); ++i) {
    // Tested before each packet, so a limit at or beyond the number of packets closes nothing.
    if (A.CloseAfterPackets >= 0 && i >= A.CloseAfterPackets) {
      Closed = true;
      return;
    }
    Send(Tcp ? WrapTcp(A.Packets[i]) : A.Packets[i]);
  }
  if (A.Close)
    Closed = true;
}

namespace {
bool HasFrame(const QByteArray &Buffer)
{
  // Works on a copy because TakeTcpFrame removes the frame it finds, and ServeTcp still needs it.
  QByteArray Copy = Buffer, Packet;
  return TakeTcpFrame(Copy, Packet) == TFrameResult::Frame;
}
} // namespace

void TZkSimulatedClock::RunTcp(quint16 Port)
{
  QTcpServer Server;
  if (!Server.listen(QHostAddress::LocalHost, Port)) {
    FReady = -1;
    return;
  }
  FPort = Server.serverPort();
  FReady = 1;
  // Every connection is served as it talks, so one held open (or a probe
  // that never sends) keeps no other waiting.
  QEventLoop Loop;
  QTimer StopCheck;
  // Stop only sets a flag and cannot end the event loop, so a timer on this thread looks at it
  // every 20 ms.
  QObject::connect(&StopCheck, &QTimer::timeout, &Loop, [&] {
    if (FStop)
      Loop.quit();
  });
  StopCheck.start(20);
  QObject::connect(&Server, &QTcpServer::newConnection, &Loop, [&] {
    while (QTcpSocket *Sock = Server.nextPendingConnection()) {
      // Small frames go out at once rather than wait for the peer's
      // acknowledgement of the last one and leave together with the next.
      Sock->setSocketOption(QAbstractSocket::LowDelayOption, 1);
      // Each connection has its own buffer and busy flag, held by the handler so that they last as
      // long as its signal connection.
      auto Buffer = std::make_shared<QByteArray>();
      auto Busy = std::make_shared<bool>(false);
      QObject::connect(Sock, &QTcpSocket::disconnected, Sock, &QObject::deleteLater);
      auto Serve = [this, Sock, Buffer, Busy] {
        if (*Busy)   // a blocking write below may report more input; the loop takes it
          return;
        *Busy = true;
        bool Open = true;
        // Input reported while Busy was set got no handling of its own, so this loop looks again
        // until nothing is left.
        while (Open && (Sock->bytesAvailable() > 0 || HasFrame(*Buffer)) && !FStop)
          Open = ServeTcp(Sock, *Buffer);
        *Busy = false;
        if (!Open) {
          Sock->flush();
          Sock->disconnectFromHost();
        }
      };
      QObject::connect(Sock, &QTcpSocket::readyRead, Sock, Serve);
      // Bytes that came in before readyRead was connected raise no new signal, so they are served
      // at once.
      if (Sock->bytesAvailable() > 0)
        Serve();
    }
  });
  Loop.exec();
  for (QTcpSocket *Sock : Server.findChildren<QTcpSocket *>())
    Sock->abort();
}

// Buffer carries an incomplete frame over to the next call. All complete frames are answered in
// order before returning.
bool TZkSimulatedClock::ServeTcp(QTcpSocket *Sock, QByteArray &Buffer)
{
  Buffer += Sock->readAll();
  bool Closed = false;
  // A negative pause would turn into a huge unsigned sleep.
  const int Pause = qMax(0, FState.Fixture().FramePauseMs);
  auto Write = [&](const QByteArray &B) {
    if (Sock->state() != QAbstractSocket::ConnectedState)
      return false;   // the client has gone: answered into the void
    Sock->write(B);
    bool Ok = true;
    // Gives up when a second passes without any bytes being written.
    while (Ok && Sock->bytesToWrite() > 0)
      Ok = Sock->waitForBytesWritten(1000);
    // Frames leave one by one, as from a device on a network: clients that
    // take one frame per receive must not find several in one.
    QThread::msleep(ulong(Pause));
    return Ok;
  };
  for (;;) {
    QByteArray Packet;
    const TFrameResult Got = TakeTcpFrame(Buffer, Packet);
    if (Got == TFrameResult::NeedMore)
      return true;
    if (Got == TFrameResult::Garbage)
      return false;
    // A request that arrived before the client closed is still carried out,
    // as a device does (an unlock, a goodbye sent on the way out).
    Deliver(FState.Handle(Packet), Write, true, Closed);
    if (Closed)
      return false;
  }
}

void TZkSimulatedClock::RunUdp(quint16 Port)
{
  QUdpSocket Sock;
  if (!Sock.bind(QHostAddress::LocalHost, Port)) {
    FReady = -1;
    return;
  }
  FPort = Sock.localPort();
  FReady = 1;
  while (!FStop) {
    // The short timeout lets the loop notice FStop on a quiet socket.
    if (!Sock.waitForReadyRead(50))
      continue;
    while (Sock.hasPendingDatagrams()) {
      const QNetworkDatagram D = Sock.receiveDatagram();
      bool Closed = false;   // a UDP "drop" is silence from then on in this burst
      auto Write = [&](const QByteArray &B) {
        return Sock.writeDatagram(B, D.senderAddress(), quint16(D.senderPort())) == B.size();
      };
      Deliver(FState.Handle(D.data()), Write, false, Closed);
    }
  }
}

// There is no listen step to wait for, so FReady is set at once. The thread starts even for a
// negative Fd; poll ignores such a descriptor and just times out until Stop.
bool TZkSimulatedClock::StartSerial(int Fd, bool Modem)
{
  Stop();
  FStop = false;
  FReady = 1;
  FThread = QThread::create([this, Fd, Modem] { RunSerial(Fd, Modem); });
  FThread->start();
  StartPuncher();
  return Fd >= 0;
}

QString TZkSimulatedClock::Dialled() const
{
  QMutexLocker L(&FDialMutex);
  return FDialled;
}

void TZkSimulatedClock::RunSerial(int Fd, bool Modem)
{
  auto WriteAll = [Fd](const QByteArray &B) {
    // A write may take only part of the bytes, so it goes on from where the last one ended.
    for (qsizetype Done = 0; Done < B.size();) {
      const ssize_t N = ::write(Fd, B.constData() + Done, size_t(B.size() - Done));
      if (N <= 0)
        return false;
      Done += N;
    }
    return true;
  };
  bool Online = !Modem;
  QByteArray Buffer;
  while (!FStop) {
    pollfd P{Fd, POLLIN, 0};
    if (::poll(&P, 1, 50) <= 0)
      continue;
    if (!(P.revents & POLLIN)) {   // nobody has the line open
      QThread::msleep(20);
      continue;
    }
    char Bytes[4096];
    const ssize_t N = ::read(Fd, Bytes, sizeof Bytes);
    if (N <= 0) {
      QThread::msleep(20);
      continue;
    }
    Buffer.append(Bytes, N);
    // Command mode: commands end at a carriage return, and an unfinished one waits in Buffer for
    // the next read. Bytes after a successful dial command stay there for the frame loop below.
    while (!Online) {
      const int End = Buffer.indexOf('\r');
      if (End < 0)
        break;
      const QByteArray Line = Buffer.left(End).trimmed().toUpper();
      Buffer.remove(0, End + 1);
      if (Line.startsWith("ATD")) {
        // Drops the dial prefix: both "ATDT123" and "ATD123" leave "123".
        const QByteArray Number = Line.mid(Line.startsWith("ATDT") || Line.startsWith("ATDP") ? 4 : 3);
        {
          QMutexLocker L(&FDialMutex);
          FDialled = QString::fromLatin1(Number);
        }
        const QByteArray Answer = FState.Fixture().ModemAnswer;
        WriteAll("\r\n" + Answer + "\r\n");
        // With an answer such as "BUSY" the line stays in command mode, ready for another dial.
        Online = Answer.startsWith("CONNECT");
      } else if (!Line.isEmpty()) {
        WriteAll("\r\nOK\r\n");
      }
    }
    while (Online) {
      QByteArray Packet;
      const TFrameResult Got = TakeTcpFrame(Buffer, Packet);
      if (Got == TFrameResult::NeedMore)
        break;
      if (Got == TFrameResult::Garbage) {   // line noise: on to the next frame's start
        SkipToNextTcpFrame(Buffer);
        continue;
      }
      bool Closed = false;
      Deliver(FState.Handle(Packet), WriteAll, true, Closed);
      // On a direct line Closed is ignored and the next frame is served; there is no connection to
      // end.
      if (Closed && Modem) {   // the call ends with the session
        Online = false;
        Buffer.clear();
      }
    }
  }
}
