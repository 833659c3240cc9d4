#pragma once

// Hand readers: the calls of their device library, and the download over them.
// Results follow the library: 0 is success unless a call says otherwise.

#include "Platform/Devices/DevicePunch.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <memory>

class IHandPunchLibrary {
public:
  virtual ~IHandPunchLibrary() = default;
  virtual int32_t InstallChannel(int PortIndex) = 0;                         // handle, 0 on failure
  virtual int OpenDirectChannel(int32_t Channel, int BaudRate) = 0;
  virtual int OpenModemChannel(int32_t Channel, int BaudRate, const QString &Phone, int Mode) = 0;
  virtual int StartupWsock() = 0;
  virtual int SetPings(int Pings) = 0;
  virtual int32_t InitWsock(const QString &IpAddress, int TcpPort) = 0;      // handle, 0 on failure
  virtual int SetHandReader(int32_t Channel, int Address, QByteArray &Info) = 0;
  virtual int GetDataLogElement(int32_t Channel, QByteArray &Element, int Flag) = 0;
  virtual int CloseChannel(int32_t Channel) = 0;
};

struct THandPunchSettings {
  int ConnectionType = 0;   // 0 serial, 1 modem, 2 TCP/IP
  int ComPort = 1;
  int BaudRate = 9600;
  QString PhoneNumber;
  QString IpAddress;
  int TcpPort = 3001;
  int TimeoutMs = 30000;    // the whole download
};

// Data-log element layout (the bytes we read).
namespace HandPunchElement {
constexpr int Size = 32;
constexpr int TypePunch = 7;
constexpr int TypeEnd = 0;
QByteArray Make(const TDevicePunch &Punch, int Type = TypePunch);
// The user id's ten digits, from the five packed-decimal bytes 12 to 16.
QString Badge(const QByteArray &Element);
}

// Keeps one channel per clock (per port, modem number or address), so a
// second reader on another line never talks through the first one's channel.
class THandPunchReader {
public:
  explicit THandPunchReader(IHandPunchLibrary &Library) : FLib(Library) {}
  TDeviceRead Download(const THandPunchSettings &Settings);
  int32_t ChannelOf(const THandPunchSettings &Settings) const { return FChannels.value(Key(Settings)); }

private:
  static QString Key(const THandPunchSettings &S);
  IHandPunchLibrary &FLib;
  QHash<QString, int32_t> FChannels;
  bool FWsockStarted = false;
};

// A simulated hand reader library: every line or address answers from the
// same fixture; elements are consumed as they are read, like the device's log.
class TSimulatedHandPunch : public IHandPunchLibrary {
public:
  explicit TSimulatedHandPunch(const TSimulatorScript &Script);
  static std::unique_ptr<TSimulatedHandPunch> FromSetting(const QString &FileOrFolder, QString *Error = nullptr);

  int32_t InstallChannel(int PortIndex) override;
  int OpenDirectChannel(int32_t Channel, int BaudRate) override;
  int OpenModemChannel(int32_t Channel, int BaudRate, const QString &Phone, int Mode) override;
  int StartupWsock() override;
  int SetPings(int Pings) override;
  int32_t InitWsock(const QString &IpAddress, int TcpPort) override;
  int SetHandReader(int32_t Channel, int Address, QByteArray &Info) override;
  int GetDataLogElement(int32_t Channel, QByteArray &Element, int Flag) override;
  int CloseChannel(int32_t Channel) override;

  QList<QByteArray> Elements;   // the log, ending in an end-of-log element
  QSet<QString> Fail;           // call names that fail
  QSet<QString> Hang;           // call names that take HangMs and then fail
  int HangMs = 200;
  int FlakyFetches = 0;         // fetches that fail before one succeeds (retried by the reader)
  QStringList Calls;

private:
  bool Faulty(const QString &Call);
  int32_t FNext = 100;
  QSet<int32_t> FOpen;
  int FFlaky = 0;
};
