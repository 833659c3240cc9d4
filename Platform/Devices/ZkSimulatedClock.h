#pragma once

// A simulated ZKTeco-family clock: answers the protocol on 127.0.0.1 (TCP or
// UDP) from fixture punches, with injected faults. Runs on its own thread so a
// blocking client on the caller's thread can talk to it. Like a device it
// answers every TCP connection, also one that arrives while another is open
// (some clients open a probe connection first).

#include "Platform/Devices/ZkProtocol.h"

#include <QList>
#include <QMutex>
#include <QThread>
#include <atomic>
#include <functional>
#include <optional>

struct TZkClockFixture {
  std::optional<uint32_t> CommKey;
  uint16_t SessionId = 0x1234;
  int RecordSize = 40;                    // 40 (ids as text), 16 or 8 (ids as numbers)
  QList<ZkProtocol::TAttRecord> Records;
  QList<ZkProtocol::TUserRecord> Users;   // for the 8-byte layout
  QByteArray ExtraRecordBytes;            // appended as stored (e.g. a record with a bad time)
  int FrameSize = 1008;                   // data bytes per CMD_DATA frame over UDP (at most 1024);
                                          // over TCP a chunk goes in one frame
  bool LegacyOnly = false;                // firmware without the buffered read
  bool SmallInOneReply = false;           // answer the buffered read with the dataset itself
  // Faults, each tied to the command that triggers it (0: none).
  uint16_t DropAt = 0;                    // close the connection instead of answering
  int DropAfterFrames = -1;               // close after this many CMD_DATA frames of a burst
  uint16_t GarbageAt = 0;                 // answer with bytes that are no protocol packet
  uint16_t SilentAt = 0;                  // never answer
  uint16_t RefuseAt = 0;                  // answer CMD_ACK_ERROR
  int ReplyDelayMs = 0;                   // before every reply
  int ReplyDelayMaxMs = 0;                // above ReplyDelayMs: each reply held a random time in between
  int BytesPerSecond = 0;                 // a slow link: replies leave no faster than this (0: at once)
  // People punching: one punch every this many ms while the clock serves
  // (0: none). A locked keypad refuses the punch, as a clock does.
  int PunchEveryMs = 0;
  int FramePauseMs = 5;                   // TCP: after each frame, so each reaches the client on its own
  QByteArray ModemAnswer = "CONNECT 115200";   // a modem line's answer to the dial command (e.g. "BUSY")
};

// The protocol half, free of sockets: one request in, the packets to send back.
class TZkClockState {
public:
  explicit TZkClockState(TZkClockFixture Fixture, bool Tcp = true);

  struct TAnswer {
    QList<QByteArray> Packets;            // without the TCP wrapper
    QByteArray Raw;                       // sent as is (garbage)
    bool Close = false;                   // close after sending Packets
    int CloseAfterPackets = -1;
  };
  TAnswer Handle(const QByteArray &Request);

  QList<uint16_t> Requests() const;       // commands received, in order
  int ClearCount() const;
  int LogSize() const;
  bool Locked() const;                    // the keypad is locked (a client disabled the device)
  // Punches: one made now (false when the locked keypad refused it), how
  // many were made in all, and how many a clear erased that no read had
  // been served (punched after the log's last read began).
  bool Punch();
  int PunchesMade() const;
  int ErasedUnread() const;
  bool Authenticated() const;
  TZkClockFixture Fixture() const;
  // Changes the clock's behaviour while it serves (a delay, a fault).
  void Change(const std::function<void(TZkClockFixture &)> &Edit);

private:
  QByteArray Dataset() const;
  QByteArray UserDataset() const;
  QList<QByteArray> Burst(uint16_t ReplyId, const QByteArray &Data, bool Prepare) const;

  mutable QMutex FMutex;
  TZkClockFixture F;
  bool FTcp = true;
  bool FConnected = false;
  bool FAuthed = false;
  QList<uint16_t> FRequests;
  int FClears = 0;
  bool FLocked = false;
  int FMade = 0;
  int FServed = 0;                        // records of the log that the last read was served
  int FErasedUnread = 0;
  QByteArray FBuffered;                   // the dataset a buffered read is serving
};

class TZkSimulatedClock {
public:
  enum TTransport { Tcp, Udp };
  explicit TZkSimulatedClock(TZkClockFixture Fixture, TTransport Transport = Tcp);
  ~TZkSimulatedClock();

  // Listens on 127.0.0.1; Port 0 takes a free one. Returns the port, 0 on failure.
  quint16 Start(quint16 Port = 0);
  // Serves a serial line instead: Fd is its open file descriptor (in tests
  // the master side of a pseudo-terminal; the caller closes it after Stop).
  // With Modem the line first plays a modem: a dial command ("ATDT…" or
  // "ATDP…") is answered with the fixture's ModemAnswer, any other command
  // with "OK"; the clock's goodbye hangs up.
  bool StartSerial(int Fd, bool Modem);
  QString Dialled() const;                // the number of the last dial command
  void Stop();
  // The people at the keypad stop punching; returns once the last punch
  // under way has landed, so counts read afterwards are final.
  void StopPunching();
  quint16 Port() const { return FPort; }
  TZkClockState &State() { return FState; }

private:
  void RunTcp(quint16 Port);
  // Answers what one TCP connection has sent so far; false once it is to be closed.
  bool ServeTcp(class QTcpSocket *Socket, QByteArray &Buffer);
  void RunUdp(quint16 Port);
  void RunSerial(int Fd, bool Modem);
  void Deliver(const TZkClockState::TAnswer &A, const std::function<bool(const QByteArray &)> &Write,
               bool Tcp, bool &Closed);

  void StartPuncher();

  TZkClockState FState;
  TTransport FTransport;
  QThread *FThread = nullptr;
  QThread *FPuncher = nullptr;            // people at the keypad, apart from the line's thread
  std::atomic<bool> FStop{false};
  std::atomic<bool> FPunchStop{false};
  std::atomic<int> FReady{0};
  quint16 FPort = 0;
  mutable QMutex FDialMutex;
  QString FDialled;
};
