// Suprema clocks, read through "BioStar.EXE": one argument "ip;port;file";
// it writes the raw file named there. Its exit code says only whether it
// reached the clock.
#include "Platform/Devices/DeviceProgram.h"
#include "Platform/Devices/ProgramDrivers.h"
#include "Platform/Devices/RawFields.h"

namespace {

class TSupremaDriver : public TClockDriver {
public:
    QString Name() const override { return QStringLiteral("Suprema"); }

    QString CheckSettings(const TClockSettings &S) const override { return CheckAddress(S); }

    bool Download(const TClockSettings &S, const TClockRunContext &Ctx, QString &FileName, QString &Error) override
    {
        Error = CheckSettings(S);
        if (!Error.isEmpty())
            return false;
        const QString Arg = S.IpAddress.trimmed() + u';' + QString::number(S.TcpPort) + u';' + FileName;
        const TProgramRun R = RunDeviceProgram(Ctx, QStringLiteral("BioStar.EXE"), {Arg});
        Error = R.Error;
        return R.Error.isEmpty();
    }

    TConvertResult Convert(const TClockSettings &S, const QString &SourceFile, QString &DestFile) override
    {
        return ConvertLines(SourceFile, DestFile, [&](const QByteArray &Line, TEmp_Trans_Rec &Rec) {
            const QList<QByteArray> F = SplitFields(Line.simplified(), ' ', true);
            if (F.isEmpty())
                return tlIgnore;
            if (F[0] == "0")
                return tlIgnore; // the program's mark for a line without a transaction
            if (F.size() < 4)
                return tlBad;
            const int Date = DateIntOf(F[2]);
            const int Minutes = HhmmToMinutes(F[3]);
            return TakeTransaction(Rec, F[0], Date, Minutes, 2, S.ClockId);
        });
    }
};

} // namespace

std::unique_ptr<TClockDriver> CreateSupremaDriver() { return std::make_unique<TSupremaDriver>(); }
