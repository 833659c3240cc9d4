/*
 * Fetches an iGuard terminal's access log as a CSV file, parses that file into punches and clears
 * the log on request. Exporting, reading and purging are separate calls, so the caller can store
 * the punches between the second and the third. The library works as a session: Initialize comes
 * first, and once it has succeeded Exit follows on each path out of the export and the purge. The
 * simulated library keeps the same rule through its Initialized flag and writes a CSV that
 * ReadIGuardText can parse.
 */
#include "Platform/Devices/IGuard.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

bool IGuardExport(IIGuardLibrary &Lib, const TIGuardSettings &S, const QString &FileName, QString &Error)
{
  if (S.IpAddress.isEmpty()) {
    Error = QStringLiteral("The iGuard terminal has no address.");
    return false;
  }
  // This test and the address test come before Initialize, so they can return without owing the
  // library an Exit.
  if (QFile::exists(FileName)) {
    // An earlier download's file may not be converted yet: never write over it.
    Error = QStringLiteral("The file %1 exists already.").arg(FileName);
    return false;
  }
  if (!Lib.Initialize()) {
    Error = QStringLiteral("The iGuard library cannot start.");
    return false;
  }
  QString Version;
  // The version itself is not used; asking for it shows whether the terminal answers before the
  // login and export are tried.
  if (!Lib.GetVersion(S.IpAddress, Version) || Version.isEmpty()) {
    Lib.Exit();
    Error = QStringLiteral("The iGuard terminal at %1 does not answer.").arg(S.IpAddress);
    return false;
  }
  Lib.Login(S.IpAddress, S.UserName, S.Password);   // terminals without accounts refuse it harmlessly
  const bool Ok = Lib.Export(S.IpAddress, FileName);
  // Exit runs before the result is judged, so success and failure both end the session.
  Lib.Exit();
  // The library's own success is not enough: the file must also be there, since the caller goes on
  // to read it.
  if (!Ok || !QFile::exists(FileName)) {
    Error = QStringLiteral("The iGuard terminal at %1 did not export its log.").arg(S.IpAddress);
    return false;
  }
  return true;
}

bool IGuardPurge(IIGuardLibrary &Lib, const TIGuardSettings &S, QString &Error)
{
  // With an empty address the second test is not evaluated, so the library is not started and
  // needs no Exit.
  if (S.IpAddress.isEmpty() || !Lib.Initialize()) {
    Error = QStringLiteral("The iGuard library cannot start.");
    return false;
  }
  const bool Ok = Lib.DatabasePurgeAccessLog(S.IpAddress);
  Lib.Exit();
  if (!Ok)
    Error = QStringLiteral("The iGuard terminal at %1 did not clear its log.").arg(S.IpAddress);
  return Ok;
}

TDeviceRead ReadIGuardText(const QString &Text)
{
  TDeviceRead Out;
  for (const QStringList &F : ParseCsv(Text)) {
    bool Numeric = false;
    // value(0) gives an empty string for a record without fields, where F[0] would be out of
    // range. An empty string is not numeric, so such a record is passed over like a heading and
    // not counted.
    F.value(0).trimmed().toLongLong(&Numeric);
    if (!Numeric)
      continue;   // headings and blank lines
    if (F.size() < 9) {
      ++Out.Skipped;
      continue;
    }
    // The record "7","0042","Ann, B","Main","T1","01/05/2024","08:30","Finger","IN" gives badge
    // 0042 on 5 January 2024 at 08:30. The quoted comma does not shift the later fields.
    TDevicePunch P;
    P.Badge = F[1].trimmed().left(20);
    P.Date = QDate::fromString(F[5].trimmed(), QStringLiteral("MM/dd/yyyy"));
    const QString T = F[6].trimmed();
    // The length picks the format: "08:30" has five characters, "08:30:15" has eight and is read
    // with its seconds.
    P.Time = QTime::fromString(T, T.size() > 5 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
    P.State = StateFromEvent(F[8].trimmed());
    if (P.Badge.isEmpty() || !P.Date.isValid() || !P.Time.isValid()) {
      ++Out.Skipped;
      continue;
    }
    Out.Punches << P;
  }
  return Out;
}

TDeviceRead ReadIGuardFile(const QString &FileName)
{
  QFile File(FileName);
  if (!File.open(QIODevice::ReadOnly)) {
    TDeviceRead Out;
    Out.Error = QStringLiteral("The iGuard export %1 cannot be read.").arg(FileName);
    return Out;
  }
  const QByteArray Bytes = File.readAll();
  // The library writes UTF-8 (with or without a byte order mark) or UTF-16.
  auto Encoding = QStringConverter::encodingForData(Bytes);
  QStringDecoder Decode(Encoding.value_or(QStringConverter::Utf8));
  return ReadIGuardText(Decode(Bytes));
}

TSimulatedIGuard::TSimulatedIGuard(const TSimulatorScript &Script) : Log(Script.Punches), Fail(Script.Fail)
{
  // The default version stays unless the script names one. An empty version in the script makes
  // IGuardExport report that the terminal does not answer.
  if (Script.Values.contains(QStringLiteral("version")))
    Version = Script.Values.value(QStringLiteral("version"));
  RawExport = Script.Files.value(QStringLiteral("export"));
}

std::unique_ptr<TSimulatedIGuard> TSimulatedIGuard::FromSetting(const QString &FileOrFolder, QString *Error)
{
  return SimulatedFromSetting<TSimulatedIGuard>(FileOrFolder, Error);
}

bool TSimulatedIGuard::Initialize()
{
  Calls << QStringLiteral("iGuard_Initialize");
  // The other calls depend on this flag, so they fail before Initialize, after a failed one and
  // after Exit.
  Initialized = !Fail.contains(QStringLiteral("iGuard_Initialize"));
  return Initialized;
}

bool TSimulatedIGuard::GetVersion(const QString &IpAddress, QString &V)
{
  Calls << QStringLiteral("iGuard_GetVersion(%1)").arg(IpAddress);
  if (!Initialized || Fail.contains(QStringLiteral("iGuard_GetVersion")))
    return false;
  V = Version;
  return true;
}

bool TSimulatedIGuard::Login(const QString &IpAddress, const QString &UserName, const QString &)
{
  Calls << QStringLiteral("iGuard_Login(%1,%2)").arg(IpAddress, UserName);
  return Initialized && !Fail.contains(QStringLiteral("iGuard_Login"));
}

// Doubles the inner quotes as CSV requires: Ann "A" becomes "Ann ""A""".
static QString Quote(const QString &Text)
{
  return QLatin1Char('"') + QString(Text).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
}

bool TSimulatedIGuard::Export(const QString &IpAddress, const QString &FileName)
{
  Calls << QStringLiteral("iGuard_Export(%1)").arg(IpAddress);
  if (!Initialized || Fail.contains(QStringLiteral("iGuard_Export")))
    return false;
  QByteArray Out = RawExport;
  if (Out.isEmpty()) {
    QStringList Lines{QStringLiteral("\"No.\",\"Employee ID\",\"Name\",\"Department\",\"Terminal\",\"Date\",\"Time\",\"Mode\",\"Event\"")};
    int N = 0;
    // Numbering starts at 1, which makes these records numeric in field 1, while the heading's
    // "No." is not. The department holds a comma, so a reader that splits without respecting
    // quotes gets the wrong columns. Seconds are dropped: 08:30:45 is exported as 08:30.
    for (const TDevicePunch &P : Log)
      Lines << QStringList{Quote(QString::number(++N)), Quote(P.Badge), Quote(Names.value(P.Badge)), Quote(QStringLiteral("Main, Gate")),
                           Quote(IpAddress), Quote(P.Date.toString(QStringLiteral("MM/dd/yyyy"))),
                           Quote(P.Time.toString(QStringLiteral("HH:mm"))), Quote(QStringLiteral("Finger")),
                           Quote(P.State == 0 ? QStringLiteral("IN") : P.State == 1 ? QStringLiteral("Out") : QStringLiteral("Access"))}
                   .join(QLatin1Char(','));
    Out = (Lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
  }
  // QSaveFile writes to a temporary file and puts it under FileName only in commit(), which also
  // returns false after a failed write. A failed export therefore leaves no partial file.
  QSaveFile File(FileName);
  if (!File.open(QIODevice::WriteOnly))
    return false;
  File.write(Out);
  return File.commit();
}

bool TSimulatedIGuard::DatabasePurgeAccessLog(const QString &IpAddress)
{
  Calls << QStringLiteral("iGuard_DatabasePurgeAccessLog(%1)").arg(IpAddress);
  if (!Initialized || Fail.contains(QStringLiteral("iGuard_DatabasePurgeAccessLog")))
    return false;
  Log.clear();
  // The raw export goes too, as it would otherwise still be delivered in place of the emptied log.
  // The next export then holds only the heading.
  RawExport.clear();
  return true;
}

void TSimulatedIGuard::Exit()
{
  Calls << QStringLiteral("iGuard_Exit");
  Initialized = false;
}
