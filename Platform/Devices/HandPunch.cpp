/*
 * Downloads punches from a hand reader by fetching log elements one at a time until the end
 * element arrives, and supplies a scripted library that can stand in for the device. Download
 * finds or opens the channel for the settings, selects the reader, then decodes the elements by
 * the same byte layout that HandPunchElement::Make writes. Channel handles and the started network
 * layer live in the reader object, so they are reused only while that object is kept. The
 * simulated library tracks which channels are open and refuses to select a reader or fetch on a
 * closed one.
 */
#include "Platform/Devices/HandPunch.h"

#include <QThread>

// Builds an element that Download can decode. For an end element the punch may be empty: its date
// and time bytes are then meaningless, but Download tests the type before it looks at them.
QByteArray HandPunchElement::Make(const TDevicePunch &P, int Type)
{
  QByteArray E(Size, '\0');
  E[2] = char(P.Time.minute());
  E[3] = char(P.Time.hour());
  E[4] = char(P.Date.day());
  E[5] = char(P.Date.month());
  E[6] = char(P.Date.year() - 2000);
  E[8] = char(Type);
  // A short badge is padded with zeros on the left and a long one keeps its last ten characters.
  // "1234" becomes "0000001234", stored two digits a byte as 00 00 00 12 34 (hex).
  const QString Digits = P.Badge.rightJustified(10, QLatin1Char('0')).right(10);
  // digitValue() is -1 for a character that is no digit, which the mask turns into F. Such a badge
  // reads back with an F in it, and Download skips the element.
  for (int i = 0; i < 5; ++i)
    E[12 + i] = char(((Digits[2 * i].digitValue() & 0xF) << 4) | (Digits[2 * i + 1].digitValue() & 0xF));
  return E;
}

// The hex text of the bytes is the number itself, leading zeros included: 00 00 00 12 34 gives
// "0000001234". A half-byte above 9 shows up as a letter from A to F, which Download uses to
// detect a bad id.
QString HandPunchElement::Badge(const QByteArray &E)
{
  return QString::fromLatin1(E.mid(12, 5).toHex()).toUpper();
}

// The baud rate is not part of the key, so changing it keeps the same channel; a serial or modem
// channel gets the new rate when it is next opened.
QString THandPunchReader::Key(const THandPunchSettings &S)
{
  switch (S.ConnectionType) {
  case 0: return QStringLiteral("serial:%1").arg(S.ComPort);
  case 1: return QStringLiteral("modem:%1:%2").arg(S.ComPort).arg(S.PhoneNumber);
  default: return QStringLiteral("tcp:%1:%2").arg(S.IpAddress).arg(S.TcpPort);
  }
}

TDeviceRead THandPunchReader::Download(const THandPunchSettings &S)
{
  TDeviceRead Out;
  // The time limit starts before the line is opened, so connecting counts against it too. It is
  // tested between library calls and does not interrupt one that is running.
  const TDeadline Deadline(S.TimeoutMs);
  const QString K = Key(S);
  // value() gives 0 for an unknown key, and 0 is also the library's failure value, so 0 can stand
  // for "no channel yet".
  int32_t Ch = FChannels.value(K);
  auto Fail = [&](const QString &Text) {
    Out.Error = Text;
    return Out;
  };
  if (S.ConnectionType == 0 || S.ConnectionType == 1) {
    if (!Ch) {
      // The library counts ports from 0: ComPort 1 is index 0.
      Ch = FLib.InstallChannel(S.ComPort - 1);
      if (!Ch)
        return Fail(QStringLiteral("The hand reader's port %1 cannot be opened.").arg(S.ComPort));
      // The handle is stored before the channel is opened. If opening fails, the next download
      // skips the installation and opens this same handle again.
      FChannels.insert(K, Ch);
    }
    const int R = S.ConnectionType == 0 ? FLib.OpenDirectChannel(Ch, S.BaudRate)
                                        : FLib.OpenModemChannel(Ch, S.BaudRate, S.PhoneNumber, 1);
    if (R != 0)
      return Fail(QStringLiteral("The hand reader's channel cannot be opened."));
  } else {
    if (!FWsockStarted) {
      if (FLib.StartupWsock() != 0)
        return Fail(QStringLiteral("The network layer for hand readers cannot start."));
      // Set only after success, so a failed start is tried again by the next download, while a
      // successful one is not repeated for further addresses.
      FWsockStarted = true;
    }
    FLib.SetPings(2);
    if (!Ch) {
      Ch = FLib.InitWsock(S.IpAddress, S.TcpPort);
      if (!Ch)
        return Fail(QStringLiteral("The hand reader at %1:%2 cannot be reached.").arg(S.IpAddress).arg(S.TcpPort));
      FChannels.insert(K, Ch);
    }
  }
  auto CloseLine = [&] {
    // A socket channel stays open for the next download; a port is reopened then.
    if (S.ConnectionType != 2)
      FLib.CloseChannel(Ch);
  };
  QByteArray Info(64, '\0');
  if (FLib.SetHandReader(Ch, 0, Info) != 0 || Deadline.Expired()) {
    CloseLine();
    return Fail(Deadline.Expired() ? QStringLiteral("The hand reader did not answer within %1 s.").arg(SecondsText(Deadline.Ms()))
                                   : QStringLiteral("The hand reader does not answer."));
  }
  for (;;) {
    QByteArray E(HandPunchElement::Size, '\0');
    int R = FLib.GetDataLogElement(Ch, E, 0);
    // Up to three retries follow the first attempt, so one element gets at most four fetches,
    // fewer when the time runs out.
    for (int Retry = 0; R != 0 && Retry < 3 && !Deadline.Expired(); ++Retry)
      R = FLib.GetDataLogElement(Ch, E, 0);
    // Tested before R, so a fetch that failed because time ran out is reported as a timeout.
    // Punches collected so far stay in Out beside the error, here and in the next case, so a
    // caller has to look at both.
    if (Deadline.Expired()) {
      Out.Error = QStringLiteral("The hand reader did not finish within %1 s.").arg(SecondsText(Deadline.Ms()));
      break;
    }
    if (R != 0) {
      Out.Error = QStringLiteral("The hand reader stopped answering before the end of its log.");
      break;
    }
    // Byte 16, the last one of the badge, must exist before the bytes below are indexed.
    if (E.size() < 17) {
      ++Out.Skipped;
      continue;
    }
    const int Type = uint8_t(E[8]);
    if (Type == HandPunchElement::TypeEnd)
      break;
    if (Type != HandPunchElement::TypePunch)
      continue;   // other element kinds (enrolments, alarms) are not punches
    TDevicePunch P;
    // char may be signed, hence the casts. Year byte 24 means 2024; a month byte of 13 makes the
    // date invalid, and the element is counted as skipped.
    P.Date = QDate(2000 + uint8_t(E[6]), uint8_t(E[5]), uint8_t(E[4]));
    P.Time = QTime(uint8_t(E[3]), uint8_t(E[2]));
    P.Badge = HandPunchElement::Badge(E);
    bool Digits = true;
    for (QChar C : P.Badge)
      Digits = Digits && C.isDigit();
    if (!P.Date.isValid() || !P.Time.isValid() || !Digits) {
      ++Out.Skipped;
      continue;
    }
    P.State = 2;
    Out.Punches << P;
  }
  CloseLine();
  return Out;
}

TSimulatedHandPunch::TSimulatedHandPunch(const TSimulatorScript &Script) : Fail(Script.Fail), Hang(Script.Hang)
{
  for (const TDevicePunch &P : Script.Punches)
    Elements << HandPunchElement::Make(P);
  // The end element comes last even when the script has no punches; without it Download would end
  // in an error instead of an empty result.
  Elements << HandPunchElement::Make({}, HandPunchElement::TypeEnd);
  FlakyFetches = Script.Values.value(QStringLiteral("flaky")).toInt();
}

std::unique_ptr<TSimulatedHandPunch> TSimulatedHandPunch::FromSetting(const QString &FileOrFolder, QString *Error)
{
  return SimulatedFromSetting<TSimulatedHandPunch>(FileOrFolder, Error);
}

bool TSimulatedHandPunch::Faulty(const QString &Call)
{
  // Names are matched without arguments, as in "rsiInitWsock". A hanging call sleeps first and
  // then fails, which lets a short TimeoutMs expire.
  if (Hang.contains(Call)) {
    QThread::msleep(HangMs);
    return true;
  }
  return Fail.contains(Call);
}

int32_t TSimulatedHandPunch::InstallChannel(int PortIndex)
{
  Calls << QStringLiteral("rsiInstallChannel(%1)").arg(PortIndex);
  // The handle is only reserved here; it joins FOpen when one of the open calls succeeds.
  return Faulty(QStringLiteral("rsiInstallChannel")) ? 0 : FNext++;
}

int TSimulatedHandPunch::OpenDirectChannel(int32_t Channel, int BaudRate)
{
  Calls << QStringLiteral("rsiOpenDirectChannel(%1,%2)").arg(Channel).arg(BaudRate);
  if (Faulty(QStringLiteral("rsiOpenDirectChannel")))
    return 1;
  FOpen << Channel;
  return 0;
}

int TSimulatedHandPunch::OpenModemChannel(int32_t Channel, int BaudRate, const QString &Phone, int Mode)
{
  Calls << QStringLiteral("rsiOpenModemChannel(%1,%2,%3,%4)").arg(Channel).arg(BaudRate).arg(Phone).arg(Mode);
  if (Faulty(QStringLiteral("rsiOpenModemChannel")))
    return 1;
  FOpen << Channel;
  return 0;
}

int TSimulatedHandPunch::StartupWsock()
{
  Calls << QStringLiteral("rsiStartupWsock()");
  return Faulty(QStringLiteral("rsiStartupWsock")) ? 1 : 0;
}

int TSimulatedHandPunch::SetPings(int Pings)
{
  Calls << QStringLiteral("rsiSetPings(%1)").arg(Pings);
  return 0;
}

int32_t TSimulatedHandPunch::InitWsock(const QString &IpAddress, int TcpPort)
{
  Calls << QStringLiteral("rsiInitWsock(%1,%2)").arg(IpAddress).arg(TcpPort);
  if (Faulty(QStringLiteral("rsiInitWsock")))
    return 0;
  // A socket channel needs no separate open call, so the handle is marked open here, before
  // FNext++ returns that same number and moves on.
  FOpen << FNext;
  return FNext++;
}

int TSimulatedHandPunch::SetHandReader(int32_t Channel, int Address, QByteArray &Info)
{
  Calls << QStringLiteral("rsiSetHandReader(%1,%2)").arg(Channel).arg(Address);
  if (!FOpen.contains(Channel) || Faulty(QStringLiteral("rsiSetHandReader")))
    return 1;
  Info.fill('\0');
  return 0;
}

int TSimulatedHandPunch::GetDataLogElement(int32_t Channel, QByteArray &Element, int Flag)
{
  Calls << QStringLiteral("rsiGetDataLogElement(%1,%2)").arg(Channel).arg(Flag);
  if (!FOpen.contains(Channel) || Elements.isEmpty() || Faulty(QStringLiteral("rsiGetDataLogElement")))
    return 1;
  // With FlakyFetches at 3, three fetches fail and the fourth delivers, which the reader's four
  // attempts just cover; at 4 the download fails. The counter restarts after a delivery, so the
  // next element is flaky again.
  if (FFlaky < FlakyFetches) {
    ++FFlaky;
    return 1;
  }
  FFlaky = 0;
  Element = Elements.first();
  // The end-of-log element stays; everything before it is consumed.
  if (Elements.size() > 1 || uint8_t(Element[8]) != HandPunchElement::TypeEnd)
    Elements.removeFirst();
  return 0;
}

int TSimulatedHandPunch::CloseChannel(int32_t Channel)
{
  Calls << QStringLiteral("rsiCloseChannel(%1)").arg(Channel);
  // The handle leaves FOpen but stays valid for reopening, as the reader does with a port on its
  // next download.
  FOpen.remove(Channel);
  return 0;
}
