// A simulated attendance clock on 127.0.0.1 for trying the program without a
// device, or on a serial line (e.g. one end of a socat pseudo-terminal pair),
// optionally behind a modem that answers a dial command. Fixture lines:
// "user id,yyyy-MM-dd HH:mm:ss,state[,verify]".

#include "Platform/Devices/ZkSimulatedClock.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

// Gathers the options into one fixture, starts the clock and then stays in the event loop, which
// keeps the process alive while the clock serves on its own threads. Exit code 2 means a bad
// layout or unreadable fixture file, 1 a port or device that could not be opened.
int main(int argc, char **argv)
{
  QCoreApplication App(argc, argv);
  QCommandLineParser P;
  P.setApplicationDescription(QStringLiteral("Simulated attendance clock (port 4370 protocol) on 127.0.0.1"));
  P.addHelpOption();
  P.addOption({QStringLiteral("port"), QStringLiteral("Port to listen on."), QStringLiteral("port"), QStringLiteral("4370")});
  P.addOption({QStringLiteral("udp"), QStringLiteral("Speak UDP instead of TCP.")});
  P.addOption({QStringLiteral("key"), QStringLiteral("Comm key the clock asks for."), QStringLiteral("key")});
  P.addOption({QStringLiteral("layout"), QStringLiteral("Record layout: 40, 16 or 8 bytes."), QStringLiteral("bytes"), QStringLiteral("40")});
  P.addOption({QStringLiteral("fixture"), QStringLiteral("File of punches."), QStringLiteral("file")});
  P.addOption({QStringLiteral("serial"), QStringLiteral("Serve this serial device instead of a port."), QStringLiteral("device")});
  P.addOption({QStringLiteral("modem"), QStringLiteral("On the serial line, answer a dial command first.")});
  P.addOption({QStringLiteral("punch-every"), QStringLiteral("Take a punch every ms while the keypad is not locked."),
               QStringLiteral("ms"), QStringLiteral("0")});
  P.addOption({QStringLiteral("delay"), QStringLiteral("Hold every answer ms (or min-max: a random time in between)."),
               QStringLiteral("ms"), QStringLiteral("0")});
  P.addOption({QStringLiteral("bytes-per-second"), QStringLiteral("Send no faster than this (a slow link)."),
               QStringLiteral("n"), QStringLiteral("0")});
  P.process(App);

  TZkClockFixture F;
  F.PunchEveryMs = P.value(QStringLiteral("punch-every")).toInt();
  // "100-300" gives a minimum of 100 and a maximum of 300. A plain "100" has no second part, which
  // reads as 0 and leaves the delay fixed.
  const QStringList Delay = P.value(QStringLiteral("delay")).split(QLatin1Char('-'));
  F.ReplyDelayMs = Delay.value(0).toInt();
  F.ReplyDelayMaxMs = Delay.value(1).toInt();
  F.BytesPerSecond = P.value(QStringLiteral("bytes-per-second")).toInt();
  // The key stays unset unless the option is given, so a key of 0 differs from no key: the clock
  // still asks for it.
  if (P.isSet(QStringLiteral("key")))
    F.CommKey = P.value(QStringLiteral("key")).toUInt();
  F.RecordSize = P.value(QStringLiteral("layout")).toInt();
  // Text that is no number converts to 0 and is refused here as well.
  if (F.RecordSize != 40 && F.RecordSize != 16 && F.RecordSize != 8) {
    std::fprintf(stderr, "layout must be 40, 16 or 8\n");
    return 2;
  }
  if (P.isSet(QStringLiteral("fixture"))) {
    QFile File(P.value(QStringLiteral("fixture")));
    if (!File.open(QIODevice::ReadOnly | QIODevice::Text)) {
      std::fprintf(stderr, "cannot read the fixture file\n");
      return 2;
    }
    QTextStream In(&File);
    uint16_t Serial = 1;
    while (!In.atEnd()) {
      const QStringList Fields = In.readLine().split(QLatin1Char(','));
      // Blank or short lines are passed over without a message.
      if (Fields.size() < 3)
        continue;
      ZkProtocol::TAttRecord R;
      R.UserId = Fields[0].trimmed();
      R.Time = QDateTime::fromString(Fields[1].trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
      R.State = uint8_t(Fields[2].toUInt());
      // A missing fourth field counts as 1.
      R.VerifyType = uint8_t(Fields.value(3, QStringLiteral("1")).toUInt());
      if (!R.Time.isValid())
        continue;
      // Serial advances only for lines that are kept, so skipped lines leave no gaps in the
      // numbering.
      R.SerialNumber = Serial;
      // Every kept punch adds a user entry under its own serial, also when the same id appeared
      // before, so record and user share one number.
      F.Users.append({Serial, R.UserId, {}});
      ++Serial;
      F.Records.append(R);
    }
  }
  TZkSimulatedClock Clock(F, P.isSet(QStringLiteral("udp")) ? TZkSimulatedClock::Udp : TZkSimulatedClock::Tcp);
  if (P.isSet(QStringLiteral("serial"))) {
    const QByteArray Device = QFile::encodeName(P.value(QStringLiteral("serial")));
    // O_NOCTTY keeps the device from becoming the controlling terminal of this process.
    const int Fd = ::open(Device.constData(), O_RDWR | O_NOCTTY);
    if (Fd < 0) {
      std::fprintf(stderr, "cannot open %s\n", Device.constData());
      return 1;
    }
    // Terminal processing would alter binary frames, for instance by turning carriage returns into
    // newlines. Where tcgetattr fails, the descriptor is no terminal and is left as it is.
    termios Line{};
    if (::tcgetattr(Fd, &Line) == 0) {   // a terminal: raw bytes, no echo
      ::cfmakeraw(&Line);
      ::tcsetattr(Fd, TCSANOW, &Line);
    }
    Clock.StartSerial(Fd, P.isSet(QStringLiteral("modem")));
    std::printf("serving %s%s, %lld punches\n", Device.constData(), P.isSet(QStringLiteral("modem")) ? " (modem)" : "",
                static_cast<long long>(F.Records.size()));
    // Output to a pipe is buffered, so without the flush a script waiting for this line would not
    // see it.
    std::fflush(stdout);
    return App.exec();
  }
  // Port 0, or text that is no number, lets the system choose a port; the message below therefore
  // prints the returned value and not the option.
  const quint16 Port = Clock.Start(quint16(P.value(QStringLiteral("port")).toUInt()));
  if (!Port) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1:%s\n", qPrintable(P.value(QStringLiteral("port"))));
    return 1;
  }
  std::printf("listening on 127.0.0.1:%u (%s), %lld punches\n", Port, P.isSet(QStringLiteral("udp")) ? "udp" : "tcp",
              static_cast<long long>(F.Records.size()));
  std::fflush(stdout);
  return App.exec();
}
