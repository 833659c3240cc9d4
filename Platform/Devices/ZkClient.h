#pragma once

// A client of the ZKTeco-family clocks' own protocol, over the network (TCP
// or UDP), a serial line, or a modem dialled on a serial line. On a serial
// line the packets travel in the same wrapper as over TCP (magic and length),
// which gives the byte stream its frame bounds.
// Every call blocks for at most the connection's time limit per exchange, so
// it belongs on a worker thread. A failed call leaves LastError() set and the
// clock's log untouched: clearing is a separate call the caller makes only
// after it has stored what it read. The keypad stays locked from the read
// until Unlock or Disconnect, so nothing punched after the read began can be
// cleared unread; Disconnect unlocks it on every way out that still has a
// line to the clock.

#include "Platform/Devices/ZkProtocol.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>

class QIODevice;

enum class TZkTransport { Tcp, Udp, Serial };

struct TZkConnection {
  QString Host;
  quint16 Port = 4370;
  TZkTransport Transport = TZkTransport::Tcp;
  bool HasCommKey = false;   // the clock's comm key is set (an empty password: none)
  uint32_t CommKey = 0;
  int TimeoutMs = 5000;      // silence: the longest an exchange waits with nothing arriving
  // Serial line: the device (e.g. /dev/ttyS0) and its speed; with a phone
  // number the line is a modem that is dialled first (DialMode 1 tone, 2 pulse).
  QString SerialDevice;
  int BaudRate = 115200;
  QString PhoneNumber;
  int DialMode = 1;
};

struct TZkAttendance {
  QList<ZkProtocol::TAttRecord> Records;
  int Skipped = 0;           // records with a time that is not a calendar date, or no id
  int RecordSize = 0;        // 40: enrolment numbers as text; 16 or 8: as numbers
  bool TextIds() const { return RecordSize == 40; }
};

class TZkClient {
public:
  TZkClient();
  ~TZkClient();
  TZkClient(const TZkClient &) = delete;
  TZkClient &operator=(const TZkClient &) = delete;

  bool Connect(const TZkConnection &Connection);
  // Locks the keypad and reads the whole attendance log; the keypad stays
  // locked (until Unlock or Disconnect).
  bool ReadAttendance(TZkAttendance &Out);
  bool ClearAttendance();
  bool Unlock();
  // Unlocks a keypad this session locked and says goodbye while the line is
  // up (each with a short limit, also after a failed or stopped exchange);
  // always closes the socket.
  void Disconnect();
  // Asked between waits: true stops the exchange under way ("stopped").
  void SetStopCheck(std::function<bool()> Stopped) { FStopped = std::move(Stopped); }
  // Told the size of the log as the clock announces it (Received 0), then
  // the bytes received of it as they arrive.
  void SetProgress(std::function<void(qint64 Received, qint64 Announced)> Progress) { FProgress = std::move(Progress); }
  // Whether a keypad this session locked may still be locked: the unlock
  // was not confirmed before the line went (a cut line, a clock that fell
  // silent). Kept after Disconnect.
  bool LeftLocked() const { return FLeftLocked; }
  // Connects, unlocks the keypad and says goodbye: for a clock an earlier
  // session left locked.
  bool UnlockClock(const TZkConnection &Connection);

  bool IsConnected() const;
  bool KeypadLocked() const { return FLocked; }
  uint16_t SessionId() const { return FSession; }
  QString LastError() const { return FError; }

private:
  bool Fail(const QString &Text);
  bool Send(uint16_t Command, const QByteArray &Payload);
  // Next packet answering the last request, within the exchange's deadline.
  bool Receive(ZkProtocol::TPacket &Packet);
  bool Exchange(uint16_t Command, const QByteArray &Payload, ZkProtocol::TPacket &Reply);
  bool ExpectOk(uint16_t Command, const QByteArray &Payload, const char *What);
  bool ReadDataset(const QByteArray &PreparePayload, uint16_t LegacyCommand, QByteArray &Dataset);
  bool ReadBurst(uint32_t Size, QByteArray &Into);
  bool ReadChunk(uint32_t Start, uint32_t Size, QByteArray &Into);
  int RecordCount();
  void Close();
  bool OpenLine();           // the serial device, and the modem's call
  bool Dial();
  bool Stream() const { return FConn.Transport != TZkTransport::Udp; }
  bool LineUp() const;       // the connection is still there to read from
  bool StopAsked() const { return !FLeaving && FStopped && FStopped(); }
  bool WaitForInput(int Ms);
  void ShowArrival();
  QString DeviceError() const;

  TZkConnection FConn;
  std::unique_ptr<QIODevice> FSocket;
  QByteArray FBuffer;
  QElapsedTimer FDeadline;
  uint16_t FSession = 0;
  uint16_t FReplyId = 0;
  uint16_t FLastReplyId = 0;
  bool FConnected = false;
  bool FLocked = false;      // this session disabled the device
  bool FLeaving = false;     // the goodbye runs: no stop, a short limit
  bool FInSync = true;       // the byte stream still splits into frames
  bool FBroken = false;      // a read failed: the session may only say goodbye
  std::function<bool()> FStopped;
  std::function<void(qint64, qint64)> FProgress;
  qint64 FAnnounced = 0;     // the log's size, as announced
  qint64 FDataSoFar = -1;    // while data frames come: the bytes of the log before them
  bool FLeftLocked = false;
  QString FError;
};

// The log in the device-neutral form: enrolment text at most 20 characters
// (numbers in decimal), in/out mode 0 in, 1 out, anything else other.
#include "Platform/Devices/DevicePunch.h"
TDeviceRead ZkPunches(const TZkAttendance &Attendance);

// A line of a text export of the log: TAB-separated "badge, date (yyyy/mm/dd
// or yyyymmdd), time (hhmm), -, state", or the comma form "date, badge,
// minutes, state, clock". A badge of digits is padded to BadgeDigits, any
// other is kept as text. A date shorter than 8 characters or a time that is
// no time: nothing.
std::optional<TDevicePunch> ParseZkLogLine(const QString &Line, int BadgeDigits);
