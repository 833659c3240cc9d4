// A simulated attendance clock on 127.0.0.1 for trying the program without a
// device. Fixture lines: "user id,yyyy-MM-dd HH:mm:ss,state[,verify]".

#include "Platform/Devices/ZkSimulatedClock.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <cstdio>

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
  P.process(App);

  TZkClockFixture F;
  if (P.isSet(QStringLiteral("key")))
    F.CommKey = P.value(QStringLiteral("key")).toUInt();
  F.RecordSize = P.value(QStringLiteral("layout")).toInt();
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
      if (Fields.size() < 3)
        continue;
      ZkProtocol::TAttRecord R;
      R.UserId = Fields[0].trimmed();
      R.Time = QDateTime::fromString(Fields[1].trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
      R.State = uint8_t(Fields[2].toUInt());
      R.VerifyType = uint8_t(Fields.value(3, QStringLiteral("1")).toUInt());
      if (!R.Time.isValid())
        continue;
      R.SerialNumber = Serial;
      F.Users.append({Serial, R.UserId, {}});
      ++Serial;
      F.Records.append(R);
    }
  }
  TZkSimulatedClock Clock(F, P.isSet(QStringLiteral("udp")) ? TZkSimulatedClock::Udp : TZkSimulatedClock::Tcp);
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
