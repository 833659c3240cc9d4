#pragma once

// VP-II S terminals: the calls of their device library, which reports its
// events to a window of ours, and a transfer that waits for the end (with a
// time limit) before anyone converts the file.

#include "Platform/Devices/DevicePunch.h"

#include <QObject>
#include <memory>

namespace VpMessage {
constexpr int TransferEnded = 11085;
constexpr int EventReady = 11086;
constexpr int ProgressFirst = 11108;
constexpr int ProgressLast = 11114;
}

// The window the library sends its messages to.
class IVpWindow {
public:
  virtual ~IVpWindow() = default;
  virtual void VpMessage(int Message) = 0;
};

class IVpLibrary {
public:
  virtual ~IVpLibrary() = default;
  virtual int OpenComPort(IVpWindow *Window, const QString &Folder, int ComPort, int Param, int Flag) = 0;   // 3: open
  virtual void GetEventData(QByteArray &Record) = 0;
  virtual void NextProcess() = 0;
  virtual void CloseComPort() = 0;
  virtual int GetExitCode() = 0;   // 1 once closed
};

namespace VpRecord {
constexpr int Size = 16;
QByteArray Make(const TDevicePunch &Punch, const QByteArray &Card);
// "yyyymmdd;hhmmss;" twelve "0" and the card, ";00". Seconds are the device's
// own (it keeps them halved), never the computer's.
QString RawLine(const QByteArray &Record);
}

// One raw line back into a punch; the card is the whole third field, whatever
// its length. Nothing for a line that is not one.
std::optional<TDevicePunch> ParseVpLine(const QString &Line);
TDeviceRead ReadVpFile(const QString &FileName);

class TVpTransfer : public IVpWindow {
public:
  explicit TVpTransfer(IVpLibrary &Library) : FLib(Library) {}
  // Opens the port, writes every event to FileName as it comes, and returns
  // once the terminal says the transfer ended (true) or the time is up (false).
  bool Run(const QString &Folder, int ComPort, const QString &FileName, int TimeoutMs, QString &Error);
  bool Running() const { return FRunning; }
  int Events() const { return FEvents; }

  void VpMessage(int Message) override;

private:
  bool ClosePort(int TimeoutMs);
  IVpLibrary &FLib;
  QString FFile;
  bool FRunning = false;
  bool FWriteFailed = false;
  int FEvents = 0;
};

// A simulated terminal: posts its messages through the event loop, one event
// at a time, each only after the previous one was acknowledged.
class TSimulatedVp : public QObject, public IVpLibrary {
  Q_OBJECT
public:
  explicit TSimulatedVp(const TSimulatorScript &Script);
  static std::unique_ptr<TSimulatedVp> FromSetting(const QString &FileOrFolder, QString *Error = nullptr);

  int OpenComPort(IVpWindow *Window, const QString &Folder, int ComPort, int Param, int Flag) override;
  void GetEventData(QByteArray &Record) override;
  void NextProcess() override;
  void CloseComPort() override;
  int GetExitCode() override;

  QList<QByteArray> Events;     // records still to send
  QSet<QString> Fail;           // "OpenComPort"
  QSet<QString> Hang;           // "TransferEnded": never says the transfer ended; "CloseComPort": never closes
  QStringList Calls;

private:
  void Post(int Message);
  IVpWindow *FWindow = nullptr;
  QByteArray FCurrent;
  bool FOpen = false;
  bool FClosing = false;
  bool FClosed = false;
  int FProgress = 0;
};
