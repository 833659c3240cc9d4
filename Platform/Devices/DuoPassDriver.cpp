// DuoPass clocks, read through "DuoPass.exe": it reads "DuoPass.ini" from
// its working folder and writes "TransFile.Txt" there. That file is the same
// for every DuoPass clock, so the download moves it to the clock's own raw
// file at once.
#include "Platform/Devices/DeviceProgram.h"
#include "Platform/Devices/ProgramDrivers.h"
#include "Platform/Devices/RawFields.h"

#include <QFile>

namespace {

// The program's file names are fixed, so two runs that share a Ctx.WorkDir must not overlap: the
// second would replace the first one's settings and delete its result.
class TDuoPassDriver : public TClockDriver {
public:
    QString Name() const override { return QStringLiteral("DuoPass"); }

    QString CheckSettings(const TClockSettings &S) const override
    {
        // The address is checked only once the terminal ids have passed, so the caller gets the
        // first problem found; an empty string means there is none.
        const QString E = CheckTerminalIds(S.TerminalIds, 1);
        return E.isEmpty() ? CheckAddress(S) : E;
    }

    bool Download(const TClockSettings &S, const TClockRunContext &Ctx, QString &FileName, QString &Error) override
    {
        Error = CheckSettings(S);
        if (!Error.isEmpty())
            return false;
        const QString Trans = Ctx.WorkDir + QStringLiteral("/TransFile.Txt");
        QFile::remove(Trans); // never read an earlier run's file as this one's
        QFile Ini(Ctx.WorkDir + QStringLiteral("/DuoPass.ini"));
        if (!Ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            Error = QStringLiteral("Cannot write DuoPass.ini: %1").arg(Ini.errorString());
            return false;
        }
        // first() needs a list that is not empty, so this line relies on the settings check above.
        // The two-string arg() fills %1 and %2 in one pass, and the next arg() fills %3.
        Ini.write(QStringLiteral("[ClockSetting]\r\nnTID=%1\r\nIPAddress=%2\r\nServerPort=%3\r\n")
                      .arg(SplitTerminalIds(S.TerminalIds).first(), S.IpAddress.trimmed())
                      .arg(S.TcpPort)
                      .toLatin1());
        // Closing flushes the buffered text to disk before DuoPass.exe starts and reads it.
        Ini.close();
        const TProgramRun R = RunDeviceProgram(Ctx, QStringLiteral("DuoPass.exe"), {});
        if (!R.Error.isEmpty()) {
            Error = R.Error;
            return false;
        }
        // The old file was removed before the run, so one found here was written by this run.
        if (!QFile::exists(Trans)) {
            Error = QStringLiteral("DuoPass.exe wrote no TransFile.Txt");
            return false;
        }
        // QFile::rename does not replace an existing file, so a raw file already under this name
        // has to go first. That happens only after the new file is known to exist.
        QFile::remove(FileName);
        if (!QFile::rename(Trans, FileName)) {
            Error = QStringLiteral("Cannot move TransFile.Txt to %1").arg(FileName);
            return false;
        }
        return true;
    }

    TConvertResult Convert(const TClockSettings &S, const QString &SourceFile, QString &DestFile) override
    {
        return ConvertLines(SourceFile, DestFile, [&](const QByteArray &Line, TEmp_Trans_Rec &Rec) {
            if (Line.trimmed().isEmpty())
                return tlIgnore;
            // Empty fields are kept so that the positions hold. "1,2024/1/5,8:05,123" gives date
            // 20240105, minute 8 * 60 + 5 = 485 and badge "123"; the first field is not used.
            const QList<QByteArray> F = SplitFields(Line, ',', false);
            if (F.size() < 4)
                return tlBad;
            const QList<QByteArray> D = SplitFields(F[1].trimmed(), '/', false);
            const QList<QByteArray> T = SplitFields(F[2].trimmed(), ':', false);
            // The time may have further parts, such as seconds; they are accepted and left unread.
            if (D.size() != 3 || T.size() < 2)
                return tlBad;
            const int Date = YmdToDateInt(D[0], D[1], D[2]);
            const int Minutes = HourMinuteToMinutes(T[0], T[1]);
            const QByteArray Badge = F[3].trimmed();
            // An unreadable date or time arrives here as -1 and makes the line tlBad. The state is
            // the constant 2, as no direction is taken from the line.
            return TakeTransaction(Rec, Badge, Date, Minutes, 2, S.ClockId);
        });
    }
};

} // namespace

std::unique_ptr<TClockDriver> CreateDuoPassDriver() { return std::make_unique<TDuoPassDriver>(); }
