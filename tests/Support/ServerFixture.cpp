/*
 * Runs a real server as a child process on a data folder and gives tests its ports, database
 * contents and memory use. The constructor and Restart both go through Launch, which blocks until
 * the server prints its ports or fails, leaving the reason in FError. Stop and Kill zero the
 * current ports, while the last known ones are kept so that Restart can ask for the same addresses
 * again.
 */
#include "ServerFixture.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

QString THalveroServerProcess::ServerPath()
{
    QString Bin = qEnvironmentVariable("HV_BIN_DIR");
    if (Bin.isEmpty())
        Bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../../bin");
    return Bin + QStringLiteral("/halvero-server");
}

THalveroServerProcess::THalveroServerProcess(const QString &DataDir, const QStringList &ExtraArgs)
{
    if (DataDir.isEmpty()) {
        FTemp = std::make_unique<QTemporaryDir>();
        FDataDir = FTemp->path();
    } else {
        FDataDir = DataDir;
    }
    FProcess.setProcessChannelMode(QProcess::SeparateChannels);
    FArgs = ExtraArgs;
    // The default applies only when the caller gave no count of its own.
    if (!FArgs.contains(QStringLiteral("--hash-iterations")))
        FArgs << QStringLiteral("--hash-iterations") << QStringLiteral("1000");
    Launch(0, 0);
}

bool THalveroServerProcess::Restart()
{
    Stop();
    FError.clear();
    // The port may linger a moment after the old process ended.
    QDeadlineTimer Deadline(15000);
    do {
        // Stop has zeroed the current ports, so the remembered ones are passed. The comma
        // expression in the condition sleeps 200 ms between attempts and yields true, so only
        // success or the deadline ends the loop.
        Launch(FLastTcp, FLastHttp);
    } while (!Started() && !Deadline.hasExpired() && (QThread::msleep(200), true));
    return Started();
}

void THalveroServerProcess::Launch(quint16 Tcp, quint16 Http)
{
    FProcess.start(ServerPath(), QStringList{QStringLiteral("--data"), FDataDir, QStringLiteral("--tcp"), QString::number(Tcp),
                                  QStringLiteral("--http"), QString::number(Http), QStringLiteral("--admin-password"),
                                  AdminPassword()} + FArgs);
    if (!FProcess.waitForStarted(10000)) {
        FError = QStringLiteral("cannot start %1: %2").arg(ServerPath(), FProcess.errorString());
        return;
    }
    static const QRegularExpression Ports(QStringLiteral("listening tcp=(\\d+) http=(\\d+)"));
    QByteArray Out;
    QDeadlineTimer Deadline(15000);
    while (!Deadline.hasExpired() && FProcess.state() == QProcess::Running) {
        FProcess.waitForReadyRead(200);
        // Output is accumulated because the line with the ports may arrive in pieces or after
        // other text. A server that exits early ends the loop without using up the 15 seconds.
        Out += FProcess.readAllStandardOutput();
        const auto M = Ports.match(QString::fromUtf8(Out));
        if (M.hasMatch()) {
            FLastTcp = FTcpPort = quint16(M.captured(1).toUInt());
            FLastHttp = FHttpPort = quint16(M.captured(2).toUInt());
            return;
        }
    }
    FError = QStringLiteral("server did not start: %1 %2").arg(QString::fromUtf8(Out),
                                                                QString::fromUtf8(FProcess.readAllStandardError()));
}

// Stopping here, before the members are destroyed, ends the server while its temporary data folder
// still exists.
THalveroServerProcess::~THalveroServerProcess() { Stop(); }

QString THalveroServerProcess::Query(const QString &Sql) const
{
    QProcess P;
    // Reads the database file directly with the sqlite3 tool, so the server need not be running.
    P.start(QStringLiteral("sqlite3"), {FDataDir + QStringLiteral("/halvero.db"), Sql});
    if (!P.waitForFinished(10000))
        return QStringLiteral("<sqlite3 failed>");
    return QString::fromUtf8(P.readAllStandardOutput()).trimmed();
}

qint64 THalveroServerProcess::ResidentKb() const
{
    QFile F(QStringLiteral("/proc/%1/status").arg(Pid()));
    if (Pid() <= 0 || !F.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &L : F.readAll().split('\n'))
        if (L.startsWith("VmRSS:"))
            return L.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

void THalveroServerProcess::Kill()
{
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    FTcpPort = FHttpPort = 0;
}

void THalveroServerProcess::Stop()
{
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.terminate();
        // The server gets five seconds to end on the polite request before it is killed outright.
        if (!FProcess.waitForFinished(5000))
            Kill();
    }
    FTcpPort = FHttpPort = 0;
}
