#pragma once

// iGuard terminals: the calls of their device library, the export of the
// access log into a CSV file, the purge, and the reading of that file.

#include "Platform/Devices/DevicePunch.h"

#include <memory>

class IIGuardLibrary {
public:
  virtual ~IIGuardLibrary() = default;
  virtual bool Initialize() = 0;
  virtual bool GetVersion(const QString &IpAddress, QString &Version) = 0;
  virtual bool Login(const QString &IpAddress, const QString &UserName, const QString &Password) = 0;
  virtual bool Export(const QString &IpAddress, const QString &FileName) = 0;   // writes the access log
  virtual bool DatabasePurgeAccessLog(const QString &IpAddress) = 0;
  virtual void Exit() = 0;
};

struct TIGuardSettings {
  QString IpAddress;
  QString UserName;
  QString Password;
};

// Exports the terminal's access log into FileName, which must not exist yet.
// False with Error set when the library, the terminal or the export fails; the
// library is shut down either way.
bool IGuardExport(IIGuardLibrary &Lib, const TIGuardSettings &Settings, const QString &FileName, QString &Error);
// Clears the terminal's access log; call it only once the exported punches are stored.
bool IGuardPurge(IIGuardLibrary &Lib, const TIGuardSettings &Settings, QString &Error);

// Reads an exported file: nine quoted fields a record; a record whose first
// field is no whole number (a heading) is passed over, one with a bad date or
// time is skipped and counted. Badge field 2 (at most 20 characters), date
// field 6 (mm/dd/yyyy), time field 7 (hh:mm[:ss]), event field 9.
TDeviceRead ReadIGuardFile(const QString &FileName);
TDeviceRead ReadIGuardText(const QString &Text);

// A simulated terminal: its access log from the fixture, exported as the real
// one writes it (quoted fields, CRLF); names may hold commas and quotes.
class TSimulatedIGuard : public IIGuardLibrary {
public:
  explicit TSimulatedIGuard(const TSimulatorScript &Script);
  static std::unique_ptr<TSimulatedIGuard> FromSetting(const QString &FileOrFolder, QString *Error = nullptr);

  bool Initialize() override;
  bool GetVersion(const QString &IpAddress, QString &Version) override;
  bool Login(const QString &IpAddress, const QString &UserName, const QString &Password) override;
  bool Export(const QString &IpAddress, const QString &FileName) override;
  bool DatabasePurgeAccessLog(const QString &IpAddress) override;
  void Exit() override;

  QList<TDevicePunch> Log;
  QHash<QString, QString> Names;   // badge -> name written in the export
  QByteArray RawExport;            // exported as is instead of Log, when set
  QString Version = QStringLiteral("iGuard LM520 3.6.8712");
  QSet<QString> Fail;
  QStringList Calls;
  bool Initialized = false;
};
