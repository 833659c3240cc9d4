/*
 * Turns CSV text, punch files and simulator scripts into records, and offers a wait that keeps Qt
 * events running. ReadPunchLines leaves the line format to its caller's Parse and keeps count of
 * what that rejects, while TSimulatorScript::Load parses its own lines and passes over unusable
 * ones uncounted. Both report a file that cannot be opened through Error in the result.
 */
#include "Platform/Devices/DevicePunch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

QList<QStringList> ParseCsv(const QString &Text, QChar Separator)
{
  QList<QStringList> Records;
  QStringList Fields;
  QString Field;
  // FieldStarted and LineHasData tell an empty field from an empty line: "a," gives two fields, a
  // line holding only "" gives one empty field, and a blank line gives no record.
  bool Quoted = false, FieldStarted = false, LineHasData = false;
  auto EndField = [&] {
    Fields << Field;
    Field.clear();
    FieldStarted = false;
  };
  auto EndRecord = [&] {
    if (LineHasData || FieldStarted || !Fields.isEmpty()) {
      EndField();
      Records << Fields;
    }
    Fields.clear();
    Field.clear();
    FieldStarted = LineHasData = false;
  };
  for (int i = 0; i < Text.size(); ++i) {
    const QChar C = Text[i];
    if (Quoted) {
      if (C == QLatin1Char('"')) {
        // Inside quotes a doubled quote stands for one, and the second is skipped so that it does
        // not close the field.
        if (i + 1 < Text.size() && Text[i + 1] == QLatin1Char('"')) {
          Field += C;
          ++i;
        } else {
          Quoted = false;
        }
      } else {
        Field += C;
      }
      continue;
    }
    // A quote opens a quoted field only as its first character; in ab"c it is plain text.
    if (C == QLatin1Char('"') && !FieldStarted) {
      Quoted = FieldStarted = LineHasData = true;
    } else if (C == Separator) {
      LineHasData = true;
      EndField();
    } else if (C == QLatin1Char('\r') && i + 1 < Text.size() && Text[i + 1] == QLatin1Char('\n')) {
      // CRLF: the LF ends the record
    } else if (C == QLatin1Char('\n')) {
      EndRecord();
    } else {
      Field += C;
      FieldStarted = LineHasData = true;
    }
  }
  // Ends a last line that has no line break; after a final LF it adds nothing.
  EndRecord();
  return Records;
}

int StateFromEvent(const QString &Event)
{
  const QChar C = Event.isEmpty() ? QChar() : Event[0].toUpper();
  return C == QLatin1Char('I') ? 0 : C == QLatin1Char('O') ? 1 : 2;
}

QString TSimulatorScript::ScriptPath(const QString &FileOrFolder)
{
  const QFileInfo Info(FileOrFolder);
  return Info.isDir() ? QDir(FileOrFolder).filePath(QStringLiteral("simulator.txt")) : FileOrFolder;
}

TSimulatorScript TSimulatorScript::Load(const QString &Path)
{
  TSimulatorScript S;
  QFile File(Path);
  if (!File.open(QIODevice::ReadOnly)) {
    S.Error = QStringLiteral("The simulated device's script %1 cannot be read.").arg(Path);
    return S;
  }
  // Content files are looked up beside the script, whatever the current directory is.
  const QDir Folder = QFileInfo(Path).absoluteDir();
  const QStringList Lines = QString::fromUtf8(File.readAll()).split(QLatin1Char('\n'));
  for (QString Line : Lines) {
    Line = Line.trimmed();
    if (Line.isEmpty() || Line.startsWith(QLatin1Char('#')))
      continue;
    const int Eq = Line.indexOf(QLatin1Char('='));
    // Passes over lines without "=" or without a key. The first "=" splits the line, so a value
    // may hold more of them.
    if (Eq <= 0)
      continue;
    const QString Key = Line.left(Eq).trimmed().toLower();
    const QString Value = Line.mid(Eq + 1).trimmed();
    if (Key == QLatin1String("punch")) {
      const QStringList F = Value.split(QLatin1Char(','));
      if (F.size() < 3)
        continue;
      // The form with seconds is tried first, then the one without, which leaves the seconds at
      // zero.
      QDateTime When = QDateTime::fromString(F[1].trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
      if (!When.isValid())
        When = QDateTime::fromString(F[1].trimmed(), QStringLiteral("yyyy-MM-dd HH:mm"));
      TDevicePunch P;
      P.Badge = F[0].trimmed();
      P.Date = When.date();
      P.Time = When.time();
      P.State = F[2].trimmed().toInt();
      P.Photo = F.value(3).trimmed();
      S.Punches << P;
    } else if (Key == QLatin1String("fail")) {
      S.Fail << Value;
    } else if (Key == QLatin1String("hang")) {
      S.Hang << Value;
    } else if (Key == QLatin1String("file")) {
      // The last "=" splits here, so a terminal name may contain one: "a=b=c.txt" stores the
      // content of c.txt under "a=b".
      const int Eq2 = Value.lastIndexOf(QLatin1Char('='));
      QFile Content(Folder.filePath(Value.mid(Eq2 + 1).trimmed()));
      if (Eq2 > 0 && Content.open(QIODevice::ReadOnly))
        S.Files.insert(Value.left(Eq2).trimmed(), Content.readAll());
    } else {
      // Keys were lower-cased above, so look them up in lower case; a repeated key keeps its last
      // value.
      S.Values.insert(Key, Value);
    }
  }
  return S;
}

bool PumpUntil(const std::function<bool()> &Done, const TDeadline &Deadline)
{
  // Done is tested before the deadline, so a condition already met succeeds even when time is up.
  // Other handlers of this thread can run inside processEvents, so callers must expect their state
  // to change during the wait. The short sleep keeps an idle loop from spinning.
  while (!Done()) {
    if (Deadline.Expired())
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!Done())
      QThread::msleep(2);
  }
  return true;
}

TDeviceRead ReadPunchLines(const QString &FileName, const std::function<std::optional<TDevicePunch>(const QString &)> &Parse)
{
  TDeviceRead Out;
  QFile File(FileName);
  if (!File.open(QIODevice::ReadOnly)) {
    Out.Error = QStringLiteral("The file %1 cannot be read.").arg(FileName);
    return Out;
  }
  while (!File.atEnd()) {
    QByteArray Raw = File.readLine();
    // Only the line end is cut from Raw, so a rejected line keeps its own bytes and blanks, while
    // Parse gets decoded, trimmed text.
    while (Raw.endsWith('\n') || Raw.endsWith('\r'))
      Raw.chop(1);
    const QString Line = QString::fromUtf8(Raw).trimmed();
    if (Line.isEmpty())
      continue;
    if (const auto P = Parse(Line)) {
      Out.Punches << *P;
    } else {
      ++Out.Skipped;
      Out.Rejected << Raw;
    }
  }
  return Out;
}

QString SecondsText(int Ms)
{
  // 2000 gives "2", 1500 gives "1.5", and 12600 is rounded to "13".
  return Ms % 1000 == 0 || Ms >= 10000 ? QString::number((Ms + 500) / 1000) : QString::number(Ms / 1000.0, 'f', 1);
}
