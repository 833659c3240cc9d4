// scripts/run against the servers it may meet: a free port (it starts its
// own and stops it afterwards), a server left on its own data folder (used
// as it is) and another data folder's server on its port (named, with its
// password file, and nothing is started). The program it starts is a stand-in
// in a build folder of the test's own, next to the real halvero-server.
#include "Support/ServerFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

quint16 FreePort()
{
    QTcpServer S;
    S.listen(QHostAddress::LocalHost, 0);
    return S.serverPort();
}

bool Answers(quint16 Port)
{
    QTcpSocket S;
    S.connectToHost(QStringLiteral("127.0.0.1"), Port);
    return S.waitForConnected(1000);
}

} // namespace

class tst_RunScript : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startsItsOwnServerOnFreePorts();
    void usesTheServerLeftOnItsDataFolder();
    void refusesAnotherServersPort();

private:
    struct TRun {
        int Code = -1;
        QString Out, Err;
    };
    TRun Run(const QString &Data, quint16 Tcp, quint16 Http);
    QTemporaryDir FBuild;
};

void tst_RunScript::initTestCase()
{
    // The stand-in program says where it would connect and whether the
    // server answers there.
    QVERIFY(QDir(FBuild.path()).mkpath(QStringLiteral("bin")));
    QVERIFY(QFile::link(THalveroServerProcess::ServerPath(), FBuild.filePath(QStringLiteral("bin/halvero-server"))));
    QFile P(FBuild.filePath(QStringLiteral("bin/halvero")));
    QVERIFY(P.open(QIODevice::WriteOnly));
    P.write("#!/usr/bin/env bash\n"
            "if (exec 3<>\"/dev/tcp/127.0.0.1/$HALVERO_TCP\") 2>/dev/null; then echo \"PROGRAM server answers\"; "
            "else echo \"PROGRAM no server\"; fi\n");
    P.close();
    P.setPermissions(P.permissions() | QFileDevice::ExeOwner);
}

tst_RunScript::TRun tst_RunScript::Run(const QString &Data, quint16 Tcp, quint16 Http)
{
    QProcess P;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("HALVERO_SKIP_BUILD"), QStringLiteral("1"));
    Env.insert(QStringLiteral("HALVERO_BUILD_DIR"), FBuild.path());
    Env.insert(QStringLiteral("HALVERO_DATA"), Data);
    Env.insert(QStringLiteral("HALVERO_TCP"), QString::number(Tcp));
    Env.insert(QStringLiteral("HALVERO_HTTP"), QString::number(Http));
    P.setProcessEnvironment(Env);
    P.start(qEnvironmentVariable("HV_SOURCE_DIR") + QStringLiteral("/scripts/run"), {});
    TRun R;
    if (!P.waitForFinished(60000)) {
        P.kill();
        P.waitForFinished();
    }
    R.Code = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
    R.Out = QString::fromUtf8(P.readAllStandardOutput());
    R.Err = QString::fromUtf8(P.readAllStandardError());
    return R;
}

void tst_RunScript::startsItsOwnServerOnFreePorts()
{
    QTemporaryDir Data;
    const quint16 Tcp = FreePort(), Http = FreePort();
    const TRun R = Run(Data.path(), Tcp, Http);
    QVERIFY2(R.Code == 0, qPrintable(R.Out + R.Err));
    QVERIFY2(R.Out.contains(QStringLiteral("PROGRAM server answers")), qPrintable(R.Out + R.Err));
    QVERIFY2(R.Out.contains(QStringLiteral("the first password is in %1/initial-admin-password").arg(QDir(Data.path()).canonicalPath())),
             qPrintable(R.Out));
    QVERIFY(QFile::exists(Data.filePath(QStringLiteral("initial-admin-password"))));
    // Its server goes with the program.
    QTRY_VERIFY(!Answers(Tcp));
}

void tst_RunScript::usesTheServerLeftOnItsDataFolder()
{
    THalveroServerProcess Left;
    QVERIFY2(Left.Started(), qPrintable(Left.Error()));
    const TRun R = Run(Left.DataDir(), Left.TcpPort(), Left.HttpPort());
    QVERIFY2(R.Code == 0, qPrintable(R.Out + R.Err));
    QVERIFY2(R.Out.contains(QStringLiteral("is already running on %1").arg(QDir(Left.DataDir()).canonicalPath())),
             qPrintable(R.Out + R.Err));
    QVERIFY(R.Out.contains(QStringLiteral("PROGRAM server answers")));
    // It was not this run's to stop.
    QVERIFY(Answers(Left.TcpPort()));
}

void tst_RunScript::refusesAnotherServersPort()
{
    THalveroServerProcess Other;
    QVERIFY2(Other.Started(), qPrintable(Other.Error()));
    QTemporaryDir Mine;
    for (const bool OnTcp : {true, false}) {
        const TRun R = OnTcp ? Run(Mine.path(), Other.TcpPort(), FreePort()) : Run(Mine.path(), FreePort(), Other.HttpPort());
        QCOMPARE(R.Code, 1);
        QVERIFY2(!R.Out.contains(QStringLiteral("PROGRAM")), qPrintable(R.Out));
        const QString OtherData = QDir(Other.DataDir()).canonicalPath();
        QVERIFY2(R.Err.contains(QStringLiteral("another halvero-server")) && R.Err.contains(OtherData) &&
                     R.Err.contains(OtherData + QStringLiteral("/initial-admin-password")),
                 qPrintable(R.Err));
        // Nothing of its own was started on its data folder.
        QVERIFY(!QFile::exists(Mine.filePath(QStringLiteral("initial-admin-password"))));
    }
    QVERIFY(Answers(Other.TcpPort()));
}

QTEST_GUILESS_MAIN(tst_RunScript)
#include "tst_RunScript.moc"
