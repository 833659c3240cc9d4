/*
 * Downloads punches from an Amano terminal and offers a simulated terminal behind the same control
 * interface. A session starts one request on the control, waits until the status text says how it
 * ended, and only then goes on. AmanoDownload runs the whole path: open, fetch the raw file,
 * decode it, parse the punches, and delete the terminal's file when the copy proved complete.
 * Waiting must keep the event loop running, since the simulated terminal answers from a timer.
 */
#include "Platform/Devices/Amano.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

bool AmanoFiles::SafeLocalName(const QString &Name)
{
  // Names that merely contain two dots in a row, such as "a..b", are refused too.
  if (Name.isEmpty() || Name == QLatin1String(".") || Name.contains(QLatin1String("..")))
    return false;
  for (QChar C : Name)
    if (C == QLatin1Char('/') || C == QLatin1Char('\\') || C == QLatin1Char(':') || C.category() == QChar::Other_Control)
      return false;
  return true;
}

// The control is held by reference and must outlive the session, while the settings are copied.
// Port, mode and folder are set here so that they are in place before Open.
TAmanoSession::TAmanoSession(IAmanoControl &Control, const TAmanoSettings &Settings)
    : FCtl(Control), FSettings(Settings)
{
  QString Folder = Settings.ProgramFolder;
  // The control gets the folder without trailing separators, so "C:\Amano\" and "C:\Amano" act
  // alike.
  while (Folder.endsWith(QLatin1Char('/')) || Folder.endsWith(QLatin1Char('\\')))
    Folder.chop(1);
  FCtl.SetTcpPort(Settings.TcpPort);
  FCtl.SetMode(0);
  FCtl.SetProgramFolder(Folder);
}

// Lets AmanoDownload return early at any step without leaving the connection open.
TAmanoSession::~TAmanoSession()
{
  Close();
}

// Shared end of every request. It expects the request to have moved the status off the previous
// "ok" or "error", or that old answer would be taken for the new one.
bool TAmanoSession::Wait(const QString &What)
{
  const TDeadline Deadline(FSettings.TimeoutMs);
  FNoData = false;   // says how the last request ended, not an earlier one
  auto Answered = [this] {
    const QString S = FCtl.Status().trimmed();
    return S.compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0
           || S.compare(QLatin1String("error"), Qt::CaseInsensitive) == 0;
  };
  // A timeout leaves FNoData false, so callers can tell a silent terminal from one that answered
  // "error".
  if (!PumpUntil(Answered, Deadline)) {
    FError = QStringLiteral("The Amano terminal did not answer %1 within %2 s.").arg(What).arg(SecondsText(FSettings.TimeoutMs));
    return false;
  }
  if (FCtl.Status().trimmed().compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0) {
    FNoData = true;
    FError = QStringLiteral("The Amano terminal refused %1.").arg(What);
    return false;
  }
  return true;
}

bool TAmanoSession::Open()
{
  if (FSettings.IpAddress.isEmpty()) {
    FError = QStringLiteral("The Amano terminal has no address.");
    return false;
  }
  FCtl.Open(FSettings.IpAddress, QStringLiteral("Line =\r\nid =\r\ncard =\r\npassword=\r\n"));
  FOpen = true;   // a refused request still leaves the control to close
  return Wait(QStringLiteral("the connection"));
}

bool TAmanoSession::GetFile(const QString &LocalName, const QString &TerminalName)
{
  FCtl.GetFile(LocalName, TerminalName);
  return Wait(QStringLiteral("the request for %1").arg(TerminalName));
}

bool TAmanoSession::PutFile(const QString &LocalName, const QString &TerminalName)
{
  FCtl.PutFile(LocalName, TerminalName);
  return Wait(QStringLiteral("the file %1").arg(TerminalName));
}

bool TAmanoSession::DeleteFile(const QString &TerminalName)
{
  FCtl.DeleteFile(TerminalName);
  return Wait(QStringLiteral("the deletion of %1").arg(TerminalName));
}

bool TAmanoSession::DecodeFile(const QString &Source, const QString &Target, int &Lines, int &Undecoded)
{
  // Zeroed first, so both counts are defined even when a file cannot be opened.
  Lines = Undecoded = 0;
  QFile In(Source);
  if (!In.open(QIODevice::ReadOnly)) {
    FError = QStringLiteral("File not found: \n%1").arg(Source);
    return false;
  }
  QSaveFile Out(Target);
  if (!Out.open(QIODevice::WriteOnly)) {
    FError = QStringLiteral("The file %1 cannot be written.").arg(Target);
    return false;
  }
  while (!In.atEnd()) {
    // Latin-1 maps each byte to one character, so no byte is lost before decoding; trimming drops
    // the line end.
    const QString Line = QString::fromLatin1(In.readLine()).trimmed();
    if (Line.isEmpty())
      continue;
    ++Lines;
    const QString Decoded = FCtl.DecodeLine(Line);
    if (Decoded.isEmpty()) {
      ++Undecoded;
      continue;
    }
    Out.write(Decoded.toUtf8() + "\r\n");
  }
  // Write errors in the loop show up here, as QSaveFile refuses to commit after one and leaves the
  // old target in place.
  if (!Out.commit()) {
    FError = QStringLiteral("The file %1 cannot be written.").arg(Target);
    return false;
  }
  return true;
}

void TAmanoSession::Close()
{
  if (FOpen)
    FCtl.Close();
  FOpen = false;
}

// Returns nothing for a line that is not a full punch. "123,2024-03-05 08:15,1,0,0,0,p.jpg" gives
// badge 123, 5 March 2024, 08:15 and photo p.jpg.
std::optional<TDevicePunch> ParseAmanoLine(const QString &Line)
{
  const QStringList F = Line.split(QLatin1Char(','));
  if (F.size() < 2)
    return std::nullopt;
  const QString W = F[1].trimmed();
  // Sixteen characters reach just to the end of the minutes; longer text, such as seconds, is
  // ignored.
  if (W.size() < 16)
    return std::nullopt;
  TDevicePunch P;
  P.Badge = F[0].trimmed().left(20);
  bool Ok[5];
  const int Y = W.mid(0, 4).toInt(&Ok[0]), Mo = W.mid(5, 2).toInt(&Ok[1]), D = W.mid(8, 2).toInt(&Ok[2]);
  const int H = W.mid(11, 2).toInt(&Ok[3]), Mi = W.mid(14, 2).toInt(&Ok[4]);
  for (bool B : Ok)
    if (!B)
      return std::nullopt;
  P.Date = QDate(Y, Mo, D);
  P.Time = QTime(H, Mi);
  // A line with fewer than seven fields gives an empty photo and is still a punch.
  P.Photo = F.value(6).trimmed();
  P.State = 2;
  // Numbers that parse may still be no date or time, such as 30 February or hour 25.
  if (P.Badge.isEmpty() || !P.Date.isValid() || !P.Time.isValid())
    return std::nullopt;
  return P;
}

TDeviceRead ReadAmanoFile(const QString &DecodedFile)
{
  return ReadPunchLines(DecodedFile, ParseAmanoLine);
}

TAmanoDownload AmanoDownload(IAmanoControl &Control, const TAmanoSettings &Settings, const QString &TransFolder, bool Reset,
                             const std::function<bool()> &MayDelete)
{
  TAmanoDownload D;
  TAmanoSession S(Control, Settings);
  if (!S.Open()) {
    // A refusal is worded as "no data", while a timeout or a missing address keeps the session's
    // own message.
    D.Read.Error = S.NoData() ? QStringLiteral("There is no data in the amano machine.") : S.Error();
    return D;
  }
  // One name per download, never one a previous download left unconverted.
  const QString Stem = QDir(TransFolder).filePath(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmm")));
  D.RawFile = Stem + QStringLiteral(".dat");
  // Both names are tested, since either file may be left over. A second download in one minute
  // gets "_2", then "_3".
  for (int N = 2; QFile::exists(D.RawFile) || QFile::exists(D.RawFile.chopped(4) + QStringLiteral(".Tmp")); ++N)
    D.RawFile = Stem + QStringLiteral("_%1.dat").arg(N);
  // The file is looked for as well, because an "ok" from the terminal does not prove that a local
  // copy was written.
  if (!S.GetFile(D.RawFile, AmanoFiles::Transactions) || !QFile::exists(D.RawFile)) {
    D.Read.Error = S.NoData() ? QStringLiteral("There is no data in the amano machine.") : S.Error();
    return D;
  }
  D.DecodedFile = D.RawFile.chopped(4) + QStringLiteral(".Tmp");
  int Lines = 0, Undecoded = 0;
  if (!S.DecodeFile(D.RawFile, D.DecodedFile, Lines, Undecoded)) {
    D.Read.Error = S.Error();
    return D;
  }
  D.Read = ReadAmanoFile(D.DecodedFile);
  // Undecoded lines never reached the decoded file, so the reader could not count them as skipped.
  D.Read.Skipped += Undecoded;
  // Each raw line must have become a punch: 10 lines and 10 punches pass, 10 lines and 9 punches
  // do not, and the terminal keeps its file.
  const bool Verified = D.Read.Ok() && Undecoded == 0 && D.Read.Skipped == 0 && D.Read.Punches.size() == Lines;
  // MayDelete comes last, so it is asked only when a deletion is wanted and the copy is complete.
  if (Reset && Verified && (!MayDelete || MayDelete())) {
    D.Deleted = S.DeleteFile(AmanoFiles::Transactions);
    // A failed deletion goes to ResetError and not to Read.Error, so the punches already read
    // remain usable.
    if (!D.Deleted)
      D.ResetError = S.Error();
  }
  return D;
}

TSimulatedAmano::TSimulatedAmano(const TSimulatorScript &Script) : Fail(Script.Fail), Hang(Script.Hang)
{
  // Script files are plain text and get encoded, except ".s10" files, which are kept byte for
  // byte.
  for (auto It = Script.Files.begin(); It != Script.Files.end(); ++It)
    Files.insert(It.key(), It.key().endsWith(QLatin1String(".s10"), Qt::CaseInsensitive) ? It.value()
                                                                                        : Encode(QString::fromUtf8(It.value())));
  // Scripted punches are written in the layout ParseAmanoLine reads, and replace a transaction
  // file given in Script.Files.
  if (!Script.Punches.isEmpty()) {
    QStringList Lines;
    for (const TDevicePunch &P : Script.Punches)
      Lines << QStringLiteral("%1,%2 %3,1,0,0,0,%4").arg(P.Badge, P.Date.toString(Qt::ISODate),
                                                         P.Time.toString(QStringLiteral("HH:mm")), P.Photo);
    Files.insert(AmanoFiles::Transactions, Encode(Lines.join(QLatin1Char('\n'))));
  }
}

std::unique_ptr<TSimulatedAmano> TSimulatedAmano::FromSetting(const QString &FileOrFolder, QString *Error)
{
  return SimulatedFromSetting<TSimulatedAmano>(FileOrFolder, Error);
}

// Each line becomes upper-case hex of its UTF-8 bytes, so "AB" is stored as "4142". Blank lines
// are dropped.
QByteArray TSimulatedAmano::Encode(const QString &Text)
{
  QByteArray Out;
  for (const QString &Line : Text.split(QLatin1Char('\n'))) {
    const QString L = Line.trimmed();
    if (!L.isEmpty())
      Out += L.toUtf8().toHex().toUpper() + "\r\n";
  }
  return Out;
}

void TSimulatedAmano::SetTcpPort(int Port) { TcpPort = Port; }
void TSimulatedAmano::SetMode(int) {}
void TSimulatedAmano::SetProgramFolder(const QString &Folder) { ProgramFolder = Folder; }

// The status turns busy at once, so Wait cannot see the previous answer. A call in Hang stays busy
// until the session times out.
void TSimulatedAmano::Answer(const QString &Call, const std::function<bool()> &Work)
{
  FStatus = QStringLiteral("busy");
  if (Hang.contains(Call))
    return;
  // Work runs when the reply is due, not when the call is made. With this as context, Qt drops the
  // reply if the object is destroyed first.
  QTimer::singleShot(ReplyDelayMs, this, [this, Call, Work] {
    // A call in Fail skips Work, so a refused request changes nothing.
    FStatus = !Fail.contains(Call) && Work() ? QStringLiteral("OK") : QStringLiteral("Error");
  });
}

void TSimulatedAmano::Open(const QString &IpAddress, const QString &Request)
{
  Calls << QStringLiteral("Open(%1)").arg(IpAddress);
  LastRequest = Request;
  Answer(QStringLiteral("Open"), [this] { return FConnected = true; });
}

void TSimulatedAmano::GetFile(const QString &LocalName, const QString &TerminalName)
{
  Calls << QStringLiteral("GetFile(%1)").arg(TerminalName);
  Answer(QStringLiteral("GetFile"), [this, LocalName, TerminalName] {
    // A file the terminal lacks is answered with "Error", which the session reports as NoData.
    if (!FConnected || !Files.contains(TerminalName))
      return false;
    QSaveFile F(LocalName);
    return F.open(QIODevice::WriteOnly) && F.write(Files.value(TerminalName)) >= 0 && F.commit();
  });
}

void TSimulatedAmano::PutFile(const QString &LocalName, const QString &TerminalName)
{
  Calls << QStringLiteral("PutFile(%1)").arg(TerminalName);
  Answer(QStringLiteral("PutFile"), [this, LocalName, TerminalName] {
    // The local file is read at reply time, so it must still exist then.
    QFile F(LocalName);
    if (!FConnected || !F.open(QIODevice::ReadOnly))
      return false;
    Files.insert(TerminalName, F.readAll());
    return true;
  });
}

void TSimulatedAmano::DeleteFile(const QString &TerminalName)
{
  Calls << QStringLiteral("DeleteFile(%1)").arg(TerminalName);
  Answer(QStringLiteral("DeleteFile"), [this, TerminalName] { return FConnected && Files.remove(TerminalName) > 0; });
}

QString TSimulatedAmano::DecodeLine(const QString &Line)
{
  const QByteArray Hex = Line.trimmed().toLatin1();
  // Two hex digits make one byte, so an odd length cannot be a whole line.
  if (Hex.isEmpty() || Hex.size() % 2)
    return {};
  // QByteArray::fromHex skips characters that are not hex, so without this test a damaged line
  // would decode to wrong text instead of counting as undecoded.
  for (char C : Hex)
    if (!std::isxdigit(uchar(C)))
      return {};
  return QString::fromUtf8(QByteArray::fromHex(Hex));
}

void TSimulatedAmano::Close()
{
  Calls << QStringLiteral("Close");
  // File requests still waiting for their reply will now end with "Error", as they test the
  // connection when they run.
  FConnected = false;
}
