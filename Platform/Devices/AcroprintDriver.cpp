// Acroprint clocks, read through "Acrocomm.exe": it reads "Acrocomm.ini"
// from its working folder, writes the raw file named by its -A argument and
// ends with 0 on success.
#include "Platform/Devices/DeviceProgram.h"
#include "Platform/Devices/ProgramDrivers.h"
#include "Platform/Devices/RawFields.h"

#include <QFile>

namespace {

// Turns a non-zero exit code into text for the user. The number stays in the text, so a code
// without a case, such as 7, gives "[7] Unknown error."
QString AcrocommError(int Code)
{
    switch (Code) {
    case 1: return QStringLiteral("[1] Instruction not executed.");
    case 2: return QStringLiteral("[2] Transmission cancelled.");
    case 3: return QStringLiteral("[3] Communication error.");
    case 4: return QStringLiteral("[4] Transmission aborted.");
    case 5: return QStringLiteral("[5] Didn't receive response.");
    case 6: return QStringLiteral("[6] Connection unsuccessful.");
    case 8: return QStringLiteral("[8] Invalid format on commands.");
    case 9: return QStringLiteral("[9] Invalid instruction.");
    case 10: return QStringLiteral("[10] Not configured for modem.");
    case 11: return QStringLiteral("[11] Can not open file.");
    case 13: return QStringLiteral("[13] Execution aborted.");
    default: return QStringLiteral("[%1] Unknown error.").arg(Code);
    }
}

// Download writes the settings file and runs the program to get the raw file; Convert later turns
// that file into transactions. The two share no fields, so a raw file can be converted without a
// download in the same run.
class TAcroprintDriver : public TClockDriver {
public:
    QString Name() const override { return QStringLiteral("Acroprint"); }

    QString CheckSettings(const TClockSettings &S) const override
    {
        // An empty list reads every terminal on the line.
        QString E = S.TerminalIds.trimmed().isEmpty() ? QString() : CheckTerminalIds(S.TerminalIds, 99);
        // The connection is looked at only when the terminal list passed, so the user gets one
        // message at a time.
        if (E.isEmpty())
            E = CheckConnection(S);
        return E;
    }

    bool Download(const TClockSettings &S, const TClockRunContext &Ctx, QString &FileName, QString &Error) override
    {
        // Checked again here, so that wrong settings stop the run before a file is written or the
        // program started.
        Error = CheckSettings(S);
        if (!Error.isEmpty())
            return false;
        QFile Ini(Ctx.WorkDir + QStringLiteral("/Acrocomm.ini"));
        if (!Ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            Error = QStringLiteral("Cannot write Acrocomm.ini: %1").arg(Ini.errorString());
            return false;
        }
        Ini.write(AcrocommIni(S));
        // Closed before the program starts, so the buffered text is on disk when it reads the
        // file.
        Ini.close();
        QStringList Args{QStringLiteral("-P-")};
        // Only a modem connection takes a number: DialMode 2 with number 555 gives "-MP555", and
        // other modes give "-MT555".
        if (S.ConnectionType == 1)
            Args << QStringLiteral("-M") + (S.DialMode == 2 ? u'P' : u'T') + S.PhoneNumber.trimmed();
        Args << QStringLiteral("-A") + FileName;
        // The reset switch is passed only when the caller asked for it through ClockReset.
        if (Ctx.ClockReset)
            Args << QStringLiteral("-r");
        const TProgramRun R = RunDeviceProgram(Ctx, QStringLiteral("Acrocomm.exe"), Args);
        // R.Error is looked at before the exit code, because the code is worth translating only
        // when the run itself reported no error.
        if (!R.Error.isEmpty()) {
            Error = R.Error;
            return false;
        }
        if (R.ExitCode != 0) {
            Error = AcrocommError(R.ExitCode);
            return false;
        }
        return true;
    }

    TConvertResult Convert(const TClockSettings &S, const QString &SourceFile, QString &DestFile) override
    {
        // The date and the state carry over from line to line: a date line
        // ("&") dates the transactions after it.
        int Date = 0, State = 0;
        // Date and State are captured by reference, so they last from one line to the next but
        // start at 0 for each file.
        return ConvertLines(SourceFile, DestFile, [&](const QByteArray &Line, TEmp_Trans_Rec &Rec) {
            if (Line.trimmed().isEmpty())
                return tlIgnore;
            const QList<QByteArray> F = SplitFields(Line, ',', true);
            // The code reads field 0 as the time, 2 as the badge or date and 3 as the mark; field
            // 1 is not used.
            if (F.size() < 4)
                return tlBad;
            const QByteArray Badge = F[2].trimmed();
            // This runs before the mark is known, so the date in a "&" line has to pass the badge
            // test too.
            if (!IsNumericBadge(Badge))
                return tlBad;
            const QByteArray Mark = F[3].trimmed();
            if (Mark.startsWith('&')) {
                // On a date line the badge field holds the date. A bad one leaves the earlier date
                // in force and reports the line as bad.
                const int D = DateIntOf(Badge);
                if (D < 0)
                    return tlBad;
                Date = D;
                return tlIgnore;
            }
            const int Minutes = HhmmToMinutes(F[0]);
            if (Minutes < 0)
                return tlBad;
            // Another mark, or none, keeps the last state: after a "*" line, unmarked lines stay
            // at 1 until "#" or "?" appears.
            if (Mark.startsWith('#'))
                State = 0;
            else if (Mark.startsWith('*'))
                State = 1;
            else if (Mark.startsWith('?'))
                State = 2;
            return TakeTransaction(Rec, Badge, Date, Minutes, State, S.ClockId);
        });
    }
};

} // namespace

// Builds the settings text in a fixed order: connection, wait value, then terminals. For type 0,
// rate 9600, port 1, wait 5 and terminal 3 the lines are BAUDS 9600, PORT 1, WAIT 5, S, #3.
QByteArray AcrocommIni(const TClockSettings &S)
{
    QStringList L;
    if (S.ConnectionType == 1)
        L << QStringLiteral("MODEM");
    // A modem hangs on a serial port, so type 1 needs these lines as well as MODEM.
    if (S.ConnectionType == 0 || S.ConnectionType == 1)
        L << QStringLiteral("BAUDS %1").arg(S.BaudRate) << QStringLiteral("PORT %1").arg(S.ComPort);
    if (S.ConnectionType == 2)
        L << QStringLiteral("CONNECTION TCP") << QStringLiteral("TCPADDRESS ") + S.IpAddress.trimmed()
          << QStringLiteral("TCPPORT %1").arg(S.TcpPort);
    L << QStringLiteral("WAIT %1").arg(S.WaitValue);
    const QStringList Ids = SplitTerminalIds(S.TerminalIds);
    // "S" stands for exactly one terminal. Several ids give "R" with a line for each, and an empty
    // list gives "R" alone.
    L << (Ids.size() == 1 ? QStringLiteral("S") : QStringLiteral("R"));
    for (const QString &Id : Ids)
        L << u'#' + Id;
    return (L.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

std::unique_ptr<TClockDriver> CreateAcroprintDriver() { return std::make_unique<TAcroprintDriver>(); }
