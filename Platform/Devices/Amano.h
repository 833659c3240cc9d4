#pragma once

// Amano terminals: the calls of their communication control (whole files
// moved between the computer and the terminal, lines decoded one at a time,
// each request answered later through a status text), a session that waits for
// each answer with a time limit, and the attendance download over it.
// The employee and fingerprint exchange uses the same session.

#include "Platform/Devices/DevicePunch.h"

#include <QObject>
#include <memory>

class IAmanoControl {
public:
  virtual ~IAmanoControl() = default;
  virtual void SetTcpPort(int Port) = 0;
  virtual void SetMode(int Mode) = 0;                 // always 0
  virtual void SetProgramFolder(const QString &Folder) = 0;
  virtual QString Status() const = 0;                 // "ok" when done, "error" on failure, else busy
  virtual void Open(const QString &IpAddress, const QString &Request) = 0;
  virtual void GetFile(const QString &LocalName, const QString &TerminalName) = 0;
  virtual void PutFile(const QString &LocalName, const QString &TerminalName) = 0;
  virtual void DeleteFile(const QString &TerminalName) = 0;
  virtual QString DecodeLine(const QString &Line) = 0;   // empty: the line cannot be decoded
  virtual void Close() = 0;
};

namespace AmanoFiles {
inline const QString Transactions = QStringLiteral("\\\\updata\\wdjl.wds");
inline const QString FingerIndex = QStringLiteral("\\\\updata\\wdgl.wds");
inline const QString Employees = QStringLiteral("\\\\dwdata\\wdda.wts");
inline const QString UpFolder = QStringLiteral("\\\\updata\\");
inline const QString DownFolder = QStringLiteral("\\\\dwdata\\");
// A name a terminal gave us may become a local file name only when it holds no
// folder parts ("..", separators, drive letters) and no control characters.
bool SafeLocalName(const QString &Name);
}

struct TAmanoSettings {
  QString IpAddress;
  int TcpPort = 0;
  QString ProgramFolder;
  int TimeoutMs = 15000;    // per request
};

class TAmanoSession {
public:
  TAmanoSession(IAmanoControl &Control, const TAmanoSettings &Settings);
  ~TAmanoSession();

  bool Open();
  bool GetFile(const QString &LocalName, const QString &TerminalName);
  bool PutFile(const QString &LocalName, const QString &TerminalName);
  bool DeleteFile(const QString &TerminalName);
  // Decodes Source line by line into Target (written whole or not at all).
  // Lines the control cannot decode are counted in Undecoded and left out.
  bool DecodeFile(const QString &Source, const QString &Target, int &Lines, int &Undecoded);
  void Close();

  QString Error() const { return FError; }
  bool NoData() const { return FNoData; }   // the terminal answered "error"

private:
  bool Wait(const QString &What);
  IAmanoControl &FCtl;
  TAmanoSettings FSettings;
  bool FOpen = false;
  bool FNoData = false;
  QString FError;
};

// Decoded transaction lines: badge, "yyyy-mm-dd hh:mm", four unused fields, photo.
std::optional<TDevicePunch> ParseAmanoLine(const QString &Line);
TDeviceRead ReadAmanoFile(const QString &DecodedFile);

struct TAmanoDownload {
  TDeviceRead Read;
  QString RawFile;          // the terminal's file as fetched ("….dat")
  QString DecodedFile;      // its decoded text ("….Tmp")
  bool Deleted = false;     // the terminal's file was deleted
  QString ResetError;       // the punches are read, but the terminal kept its file
};
// Fetches the transaction file into TransFolder, decodes and reads it. The
// terminal's file is deleted only when Reset is asked, every line of the
// copy decoded and read, and MayDelete (when given) agrees.
TAmanoDownload AmanoDownload(IAmanoControl &Control, const TAmanoSettings &Settings,
                             const QString &TransFolder, bool Reset,
                             const std::function<bool()> &MayDelete = {});

// A simulated terminal: files kept in memory, each line stored encoded (hex of
// its bytes); answers arrive through the event loop after ReplyDelayMs.
class TSimulatedAmano : public QObject, public IAmanoControl {
  Q_OBJECT
public:
  explicit TSimulatedAmano(const TSimulatorScript &Script = {});
  static std::unique_ptr<TSimulatedAmano> FromSetting(const QString &FileOrFolder, QString *Error = nullptr);
  static QByteArray Encode(const QString &Text);   // a plain text file as the terminal keeps it

  void SetTcpPort(int Port) override;
  void SetMode(int Mode) override;
  void SetProgramFolder(const QString &Folder) override;
  QString Status() const override { return FStatus; }
  void Open(const QString &IpAddress, const QString &Request) override;
  void GetFile(const QString &LocalName, const QString &TerminalName) override;
  void PutFile(const QString &LocalName, const QString &TerminalName) override;
  void DeleteFile(const QString &TerminalName) override;
  QString DecodeLine(const QString &Line) override;
  void Close() override;

  QHash<QString, QByteArray> Files;   // terminal name -> bytes (names compared as given)
  QSet<QString> Fail;                 // calls answered "error"
  QSet<QString> Hang;                 // calls never answered
  int ReplyDelayMs = 5;
  QStringList Calls;
  QString LastRequest;
  int TcpPort = -1;
  QString ProgramFolder;

private:
  void Answer(const QString &Call, const std::function<bool()> &Work);
  QString FStatus;
  bool FConnected = false;
};
