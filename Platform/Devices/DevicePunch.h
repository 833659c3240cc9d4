#pragma once

// What every clock layer hands back: the punches it read and how many records
// it had to skip, so a caller can tell "nothing there" from "garbage there".
// Also the fixture script that the simulated devices read, so a clock setting
// can point the program at a folder instead of a device.

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

struct TDevicePunch {
  QString Badge;
  QDate Date;
  QTime Time;          // seconds only where the device gives them
  int State = 2;       // 0 in, 1 out, 2 other
  QString Photo;
  bool operator==(const TDevicePunch &) const = default;
};

struct TDeviceRead {
  QList<TDevicePunch> Punches;
  int Skipped = 0;     // records that could not be read (bad date, bad fields)
  QList<QByteArray> Rejected;   // the lines of a text file among them, as they stood
  QString Error;       // empty: the device was read to its end
  bool Ok() const { return Error.isEmpty(); }
};

// Splits CSV text into records of fields: quoted fields may hold the
// separator, doubled quotes and line breaks; lines end in LF or CRLF.
QList<QStringList> ParseCsv(const QString &Text, QChar Separator = QLatin1Char(','));

// The state of an in/out text ("In", "out", ...): first letter I 0, O 1, else 2.
int StateFromEvent(const QString &Event);

// Fixture of a simulated device, in a text file:
//   punch=<badge>,<yyyy-MM-dd HH:mm[:ss]>,<state>[,<photo>]
//   fail=<call>          the call reports failure
//   hang=<call>          the call never completes (its caller's time limit ends it)
//   file=<terminal name>=<file beside the script>   a file kept on the terminal
//   version=<text>       anything else: name=value
// '#' starts a comment line.
struct TSimulatorScript {
  QList<TDevicePunch> Punches;
  QSet<QString> Fail;
  QSet<QString> Hang;
  QHash<QString, QByteArray> Files;
  QHash<QString, QString> Values;
  QString Error;

  static TSimulatorScript Load(const QString &Path);
  // The script a clock setting names: a file, or a folder holding "simulator.txt".
  static QString ScriptPath(const QString &FileOrFolder);
};

// Reads a text file of one punch a line: blank lines passed over, lines Parse
// rejects skipped, counted and kept in Rejected.
TDeviceRead ReadPunchLines(const QString &FileName, const std::function<std::optional<TDevicePunch>(const QString &)> &Parse);

// The simulated device a clock setting names (a script file or its folder).
template <class TDevice>
std::unique_ptr<TDevice> SimulatedFromSetting(const QString &FileOrFolder, QString *Error)
{
  const TSimulatorScript S = TSimulatorScript::Load(TSimulatorScript::ScriptPath(FileOrFolder));
  if (Error)
    *Error = S.Error;
  return S.Error.isEmpty() ? std::make_unique<TDevice>(S) : nullptr;
}

// Deadline helper for the device layers' waits.
class TDeadline {
public:
  explicit TDeadline(int Ms) : FMs(Ms) { FTimer.start(); }
  bool Expired() const { return FTimer.elapsed() >= FMs; }
  int Left() const { return int(qMax<qint64>(0, FMs - FTimer.elapsed())); }
  int Ms() const { return FMs; }

private:
  QElapsedTimer FTimer;
  int FMs;
};

// A time limit as a reason words it, in seconds: whole ones, or tenths below ten.
QString SecondsText(int Ms);

// Runs the event loop until Done() holds or the deadline passes; true when done.
bool PumpUntil(const std::function<bool()> &Done, const TDeadline &Deadline);
