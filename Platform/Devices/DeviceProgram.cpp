/*
 * Starts a clock's external program as a child process, reports how it ended, and checks the
 * settings meant for its command line. RunDeviceProgram returns at the first step that fails with
 * Error filled, so ExitCode means something only when Error is empty; a non-zero exit code is
 * passed on, not turned into an error. It calls none of the checks itself, so a caller has to run
 * them before building Args.
 */
#include "Platform/Devices/DeviceProgram.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

TProgramRun RunDeviceProgram(const TClockRunContext &Ctx, const QString &ProgramName, const QStringList &Args)
{
    TProgramRun R;
    if (Ctx.ProgramDir.isEmpty() || !QDir::isAbsolutePath(Ctx.ProgramDir)) {
        R.Error = QStringLiteral("The folder of the clock programs must be an absolute path");
        return R;
    }
    // A relative folder would resolve against whatever the current directory happens to be, hence
    // the test above.
    const QString Path = QDir(Ctx.ProgramDir).absoluteFilePath(ProgramName);
    const QFileInfo Info(Path);
    if (!Info.isFile()) {
        R.Error = QStringLiteral("%1 not found").arg(Path);
        return R;
    }
    QString Program = Path;
    QStringList All = Args;
    // With the prefix {a, b} and Args {c}, this runs a with the arguments b, Path, c. Path is then
    // only an argument, so it need not be executable itself.
    if (!Ctx.ProgramPrefix.isEmpty() && !Ctx.ProgramPrefix.first().isEmpty()) {
        Program = Ctx.ProgramPrefix.first();
        All = Ctx.ProgramPrefix.mid(1) + QStringList{Path} + Args;
    } else if (!Info.isExecutable()) {
        R.Error = QStringLiteral("%1 cannot be run").arg(Path);
        return R;
    }
    QProcess P;
    P.setProgram(Program);
    P.setArguments(All);
    P.setWorkingDirectory(Ctx.WorkDir);
    P.setProcessEnvironment(Ctx.Environment);
    // With null devices a program that asks for input gets end of file instead of waiting, and its
    // output needs no reading here. Its error text goes to this process's own error stream.
    P.setStandardInputFile(QProcess::nullDevice());
    P.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    P.setStandardOutputFile(QProcess::nullDevice());
    P.start();
    if (!P.waitForStarted(10000)) {
        R.Error = QStringLiteral("%1 could not be started: %2").arg(ProgramName, P.errorString());
        return R;
    }
    R.Started = true;
    if (!P.waitForFinished(Ctx.TimeLimitMs)) {
        R.TimedOut = true;
        P.kill();
        // Gives the killed child time to go before P is destroyed. Started stays true beside
        // TimedOut, which tells this case from a failed start.
        P.waitForFinished(5000);
        R.Error = QStringLiteral("%1 did not finish within %2 s and was stopped").arg(ProgramName).arg(Ctx.TimeLimitMs / 1000);
        return R;
    }
    // After a crash the exit code has no meaning, so ExitCode keeps its -1.
    if (P.exitStatus() != QProcess::NormalExit) {
        R.Error = QStringLiteral("%1 ended abnormally").arg(ProgramName);
        return R;
    }
    R.ExitCode = P.exitCode();
    return R;
}

QString CheckIpAddress(const QString &Ip)
{
    static const QRegularExpression Re(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const auto M = Re.match(Ip.trimmed());
    bool Ok = M.hasMatch();
    // The pattern admits up to 999 in each group, so 256 is refused only here.
    for (int I = 1; Ok && I <= 4; ++I)
        Ok = M.captured(I).toInt() <= 255;
    return Ok ? QString() : QStringLiteral("Invalid IP address \"%1\"").arg(Ip);
}

QString CheckTcpPort(int Port)
{
    return Port >= 1 && Port <= 65535 ? QString() : QStringLiteral("Invalid TCP port %1").arg(Port);
}

QString CheckPhoneNumber(const QString &Phone)
{
    static const QRegularExpression Re(QStringLiteral("^[0-9+*#,() -]{1,40}$"));
    // The pattern alone would accept "()-", so at least one digit is required too.
    return Re.match(Phone).hasMatch() && Phone.contains(QRegularExpression(QStringLiteral("[0-9]")))
               ? QString()
               : QStringLiteral("Invalid phone number \"%1\"").arg(Phone);
}

QString CheckComPort(int Port)
{
    return Port >= 1 && Port <= 255 ? QString() : QStringLiteral("Invalid COM port %1").arg(Port);
}

QStringList SplitTerminalIds(const QString &Ids)
{
    // A run of separators counts as one: "1 - 2" gives "1" and "2".
    static const QRegularExpression Sep(QStringLiteral("[ /;-]+"));
    return Ids.split(Sep, Qt::SkipEmptyParts);
}

QString CheckTerminalIds(const QString &Ids, int Max)
{
    static const QRegularExpression Allowed(QStringLiteral("^[0-9 /;-]*$"));
    const QStringList L = SplitTerminalIds(Ids);
    // Allowed also matches an empty text and "--"; the empty list refuses those.
    if (!Allowed.match(Ids).hasMatch() || L.isEmpty() || L.size() > Max)
        return QStringLiteral("Invalid terminal id \"%1\"").arg(Ids);
    for (const QString &T : L)
        if (T.size() > 4)
            return QStringLiteral("Invalid terminal id \"%1\"").arg(Ids);
    return QString();
}

QString CheckConnection(const TClockSettings &S)
{
    switch (S.ConnectionType) {
    case 0:
        return CheckComPort(S.ComPort);
    case 1: {
        const QString E = CheckComPort(S.ComPort);
        return E.isEmpty() ? CheckPhoneNumber(S.PhoneNumber) : E;
    }
    case 2:
        return CheckAddress(S);
    default:
        return QStringLiteral("Invalid connection type %1").arg(S.ConnectionType);
    }
}

QString CheckAddress(const TClockSettings &S)
{
    const QString E = CheckIpAddress(S.IpAddress);
    return E.isEmpty() ? CheckTcpPort(S.TcpPort) : E;
}
