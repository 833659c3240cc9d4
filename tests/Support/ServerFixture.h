#pragma once
// A real halvero-server for tests: started on a fresh temporary data folder
// with free ports (it picks them and prints them), stopped when the fixture
// goes away. The admin password is known to the test. Password hashes are
// made cheap (--hash-iterations 1000) unless the test names the iterations.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class THalveroServerProcess {
public:
    // Starts the server on DataDir (a fresh temporary folder when empty).
    explicit THalveroServerProcess(const QString &DataDir = QString(), const QStringList &ExtraArgs = {});
    ~THalveroServerProcess();
    THalveroServerProcess(const THalveroServerProcess &) = delete;
    THalveroServerProcess &operator=(const THalveroServerProcess &) = delete;

    bool Started() const { return FTcpPort > 0; }
    QString Error() const { return FError; }
    quint16 TcpPort() const { return FTcpPort; }
    quint16 HttpPort() const { return FHttpPort; }
    QString DataDir() const { return FDataDir; }
    QString AdminPassword() const { return QStringLiteral("Adm1n-Pass"); }
    qint64 Pid() const { return FProcess.processId(); }
    // Resident memory of the process in KiB (0 when it is not running).
    qint64 ResidentKb() const;
    // What the database file holds, read past the server (the sqlite3 tool's output, trimmed).
    QString Query(const QString &Sql) const;
    // Kills the process at once (no clean shutdown).
    void Kill();
    void Stop();
    // Starts it again after Stop or Kill, on the same data folder and ports
    // (a client finds it where it was). False, with Error, when it does not
    // come up.
    bool Restart();
    // What the running server wrote to its standard error so far.
    QString ErrorOutput() { return QString::fromUtf8(FProcess.readAllStandardError()); }
    static QString ServerPath();

private:
    void Launch(quint16 Tcp, quint16 Http);
    std::unique_ptr<QTemporaryDir> FTemp;
    QStringList FArgs;
    quint16 FLastTcp = 0;
    quint16 FLastHttp = 0;
    QString FDataDir;
    QProcess FProcess;
    quint16 FTcpPort = 0;
    quint16 FHttpPort = 0;
    QString FError;
};
