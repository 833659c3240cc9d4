// IDTI clocks, read through "IDTI.EXE": one argument
// "terminal;connection+1;com;baud;ip;port;file[;R]"; it writes the raw file
// named there, and an exit code other than 0 means success.
#include "Platform/Devices/DeviceProgram.h"
#include "Platform/Devices/ProgramDrivers.h"
#include "Platform/Devices/RawFields.h"

#include <QFile>

namespace {

// The settings travel in the program's argument and the program writes straight to FileName, so
// nothing has to be moved after the run.
class TIdtiDriver : public TClockDriver {
public:
    QString Name() const override { return QStringLiteral("IDTI"); }

    QString CheckSettings(const TClockSettings &S) const override
    {
        // The checks run in order and stop at the first message, so a later one never replaces it.
        QString E = CheckTerminalIds(S.TerminalIds, 1);
        if (E.isEmpty())
            E = CheckConnection(S);
        // The address travels in the argument even for a serial clock.
        if (E.isEmpty() && !S.IpAddress.trimmed().isEmpty())
            E = CheckIpAddress(S.IpAddress);
        return E;
    }

    bool Download(const TClockSettings &S, const TClockRunContext &Ctx, QString &FileName, QString &Error) override
    {
        Error = CheckSettings(S);
        if (!Error.isEmpty())
            return false;
        // Fields are found by position, so an empty address still takes its place between two
        // semicolons. Serial type 0 is sent as 1: terminal 5 on COM 1 at 9600 baud starts
        // "5;1;1;9600;".
        QString Arg = QStringList{SplitTerminalIds(S.TerminalIds).first(), QString::number(S.ConnectionType + 1),
                                  QString::number(S.ComPort), QString::number(S.BaudRate), S.IpAddress.trimmed(),
                                  QString::number(S.TcpPort), FileName}
                          .join(u';');
        if (Ctx.ClockReset)
            Arg += QStringLiteral(";R");
        const TProgramRun R = RunDeviceProgram(Ctx, QStringLiteral("IDTI.EXE"), {Arg});
        // Tested before the exit code, so the runner's own message is kept and not replaced by the
        // general one below.
        if (!R.Error.isEmpty()) {
            Error = R.Error;
            return false;
        }
        if (R.ExitCode == 0) {
            Error = QStringLiteral("IDTI.EXE reported a failed download");
            return false;
        }
        return true;
    }

    TConvertResult Convert(const TClockSettings &S, const QString &SourceFile, QString &DestFile) override
    {
        return ConvertLines(SourceFile, DestFile, [&](const QByteArray &Line, TEmp_Trans_Rec &Rec) {
            if (Line.trimmed().isEmpty())
                return tlIgnore;
            // The badge starts at offset 16, so a shorter line cannot hold even one character of
            // it.
            if (Line.size() < 17)
                return tlBad;
            // Columns are fixed, counted from 0: date at 0 to 7, hour at 9, minute at 11, badge
            // from 16. "20240105 0805   1234" gives 20240105, 485 minutes and badge "1234".
            // Offsets 8 and 13 to 15 are not read.
            const int Date = YmdToDateInt(Line.mid(0, 4), Line.mid(4, 2), Line.mid(6, 2));
            const int Minutes = HourMinuteToMinutes(Line.mid(9, 2), Line.mid(11, 2));
            // mid() stops at the end of a short line, so the badge need not fill its 16 columns.
            // One made only of blanks becomes empty and the line is rejected.
            const QByteArray Badge = Line.mid(16, 16).trimmed();
            return TakeTransaction(Rec, Badge, Date, Minutes, 2, S.ClockId);
        });
    }
};

} // namespace

std::unique_ptr<TClockDriver> CreateIdtiDriver() { return std::make_unique<TIdtiDriver>(); }
