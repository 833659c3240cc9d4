/*
 * Runs a VP-II S transfer into a text file, parses such lines back into punches, and simulates the
 * terminal. Run opens the port and pumps until FRunning falls; meanwhile the library calls
 * VpMessage, which appends each record and answers with NextProcess to get the next message. The
 * simulated terminal keeps the same handshake through timers, so it needs a running event loop.
 */
#include "Platform/Devices/VpTerminal.h"

#include <QFile>
#include <QTimer>

QByteArray VpRecord::Make(const TDevicePunch &P, const QByteArray &Card)
{
  QByteArray R(Size, '\0');
  R[2] = char(P.Date.year() - 2000);
  R[3] = char(P.Date.month());
  R[4] = char(P.Date.day());
  R[5] = char(P.Time.hour());
  R[6] = char(P.Time.minute());
  // Halving loses odd seconds: 59 is stored as 29 and comes back from RawLine as 58.
  R[7] = char(P.Time.second() / 2);
  for (int i = 0; i < Card.size() && i < 8; ++i)
    R[8 + i] = Card[i];
  return R;
}

QString VpRecord::RawLine(const QByteArray &R)
{
  auto Two = [](int V) { return QStringLiteral("%1").arg(V, 2, 10, QLatin1Char('0')); };
  // The first two card bytes are taken as they are, the other six only when not zero, so a short
  // card gets no padding: "00457" gives a third field of twelve zeros and "00457", 17 characters.
  QByteArray Card = R.mid(8, 2);
  for (int i = 10; i < 16 && i < R.size(); ++i)
    if (R[i] != '\0')
      Card += R[i];
  return QString::number(2000 + uint8_t(R[2])) + Two(uint8_t(R[3])) + Two(uint8_t(R[4])) + QLatin1Char(';')
         + Two(uint8_t(R[5])) + Two(uint8_t(R[6])) + Two(uint8_t(R[7]) * 2) + QLatin1Char(';')
         + QString(12, QLatin1Char('0')) + QString::fromLatin1(Card) + QStringLiteral(";00");
}

std::optional<TDevicePunch> ParseVpLine(const QString &Line)
{
  const QStringList F = Line.trimmed().split(QLatin1Char(';'));
  if (F.size() != 4 || F[0].size() != 8 || F[1].size() != 6 || F[2].isEmpty())
    return std::nullopt;
  TDevicePunch P;
  P.Date = QDate::fromString(F[0], QStringLiteral("yyyyMMdd"));
  P.Time = QTime::fromString(F[1], QStringLiteral("HHmmss"));
  P.Badge = F[2];
  // The raw line carries no in or out mark, so the state is neither.
  P.State = 2;
  if (!P.Date.isValid() || !P.Time.isValid())
    return std::nullopt;
  return P;
}

TDeviceRead ReadVpFile(const QString &FileName)
{
  return ReadPunchLines(FileName, ParseVpLine);
}

bool TVpTransfer::Run(const QString &Folder, int ComPort, const QString &FileName, int TimeoutMs, QString &Error)
{
  const TDeadline Deadline(TimeoutMs);
  // VpMessage appends, so lines of an earlier transfer would otherwise stay in front of the new
  // ones.
  QFile::remove(FileName);
  FFile = FileName;
  FEvents = 0;
  FWriteFailed = false;
  QString Dir = Folder;
  while (Dir.endsWith(QLatin1Char('/')) || Dir.endsWith(QLatin1Char('\\')))
    Dir.chop(1);
  // Set before the port opens, because VpMessage drops what arrives while this is false.
  FRunning = true;
  if (FLib.OpenComPort(this, Dir, ComPort, 1600, 0) != 3) {
    FRunning = false;
    Error = QStringLiteral("The VP-II S terminal's port %1 cannot be opened.").arg(ComPort);
    return false;
  }
  if (!PumpUntil([this] { return !FRunning; }, Deadline)) {
    // Cleared before ClosePort pumps again, so that records still arriving are not added to a
    // transfer already given up.
    FRunning = false;
    ClosePort(1000);
    Error = QStringLiteral("The VP-II S terminal did not finish its transfer within %1 s.").arg(SecondsText(TimeoutMs));
    return false;
  }
  if (FWriteFailed) {
    Error = QStringLiteral("The transfer file %1 cannot be written.").arg(FileName);
    return false;
  }
  return true;
}

bool TVpTransfer::ClosePort(int TimeoutMs)
{
  FLib.CloseComPort();
  return PumpUntil([this] { return FLib.GetExitCode() == 1; }, TDeadline(TimeoutMs));
}

void TVpTransfer::VpMessage(int Message)
{
  if (!FRunning)
    return;   // a late message after a time-out
  if (Message == VpMessage::EventReady) {
    QByteArray Record(VpRecord::Size, '\0');
    FLib.GetEventData(Record);
    QFile File(FFile);
    if (File.open(QIODevice::Append | QIODevice::Text))
      File.write(VpRecord::RawLine(Record).toLatin1() + '\n');
    else
      FWriteFailed = true;
    ++FEvents;
    // Acknowledged only after the record is fetched and written, as the next event may replace it.
    // A failed write is acknowledged too: the transfer runs to its end and Run then reports the
    // failure.
    FLib.NextProcess();
  } else if (Message >= VpMessage::ProgressFirst && Message <= VpMessage::ProgressLast) {
    FLib.NextProcess();
  } else if (Message == VpMessage::TransferEnded) {
    FLib.NextProcess();
    // FRunning stays true while this pumps, so Run keeps waiting until the port reports closed or
    // two seconds pass; either way the transfer counts as ended.
    ClosePort(2000);
    FRunning = false;
  }
}

TSimulatedVp::TSimulatedVp(const TSimulatorScript &Script) : Fail(Script.Fail), Hang(Script.Hang)
{
  for (const TDevicePunch &P : Script.Punches)
    Events << VpRecord::Make(P, P.Badge.toLatin1());
}

std::unique_ptr<TSimulatedVp> TSimulatedVp::FromSetting(const QString &FileOrFolder, QString *Error)
{
  return SimulatedFromSetting<TSimulatedVp>(FileOrFolder, Error);
}

void TSimulatedVp::Post(int Message)
{
  // The delay keeps VpMessage from being called again from inside its own NextProcess call. FOpen
  // is tested on delivery, so a message due after the close is dropped.
  QTimer::singleShot(1, this, [this, Message] {
    if (FWindow && FOpen)
      FWindow->VpMessage(Message);
  });
}

int TSimulatedVp::OpenComPort(IVpWindow *Window, const QString &Folder, int ComPort, int Param, int Flag)
{
  Calls << QStringLiteral("OpenComPort(%1,%2,%3,%4)").arg(Folder).arg(ComPort).arg(Param).arg(Flag);
  if (Fail.contains(QStringLiteral("OpenComPort")))
    return 0;
  FWindow = Window;
  FOpen = true;
  FClosing = FClosed = false;
  FProgress = 0;
  Post(VpMessage::ProgressFirst);
  return 3;
}

void TSimulatedVp::GetEventData(QByteArray &Record)
{
  Calls << QStringLiteral("GetEventData");
  Record = FCurrent;
}

void TSimulatedVp::NextProcess()
{
  Calls << QStringLiteral("NextProcess");
  if (!FOpen || FClosing)
    return;
  if (FProgress < 2) {   // a few progress notices before the events
    ++FProgress;
    Post(VpMessage::ProgressFirst + FProgress);
    return;
  }
  if (!Events.isEmpty()) {
    FCurrent = Events.takeFirst();
    Post(VpMessage::EventReady);
  } else if (!Hang.contains(QStringLiteral("TransferEnded"))) {
    // From here NextProcess does nothing, so acknowledging the end does not post it twice.
    FClosing = true;
    Post(VpMessage::TransferEnded);
  }
}

void TSimulatedVp::CloseComPort()
{
  Calls << QStringLiteral("CloseComPort");
  FClosing = true;
  // With this hang FClosed stays false, GetExitCode keeps giving 0 and ClosePort runs into its
  // time limit.
  if (!Hang.contains(QStringLiteral("CloseComPort")))
    QTimer::singleShot(5, this, [this] { FClosed = true; FOpen = false; });
}

int TSimulatedVp::GetExitCode()
{
  return FClosed ? 1 : 0;
}
