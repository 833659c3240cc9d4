// Tests run away from the user's own folders: every test has a data folder
// and XDG folders of its own, and the README's test command notices a
// change to the real data folder (scripts/folder-state before and after).
#include "Platform/Base/ProgramPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <pwd.h>
#include <unistd.h>

class tst_TestSandbox : public QObject {
    Q_OBJECT
private slots:
    void runsOnFoldersOfItsOwn();
    void folderStateSeesEveryChange();
};

void tst_TestSandbox::runsOnFoldersOfItsOwn()
{
    // The account's home as the system knows it, whatever HOME says.
    const passwd *Pw = getpwuid(getuid());
    QVERIFY(Pw);
    const QString RealHome = QDir(QString::fromLocal8Bit(Pw->pw_dir)).canonicalPath();
    const QString Home = qEnvironmentVariable("HALVERO_HOME");
    QVERIFY2(!Home.isEmpty(), "the test runs without a data folder of its own");
    QVERIFY(AppPath().startsWith(QFileInfo(Home).absoluteFilePath()));
    for (const auto Kind : {QStandardPaths::GenericDataLocation, QStandardPaths::GenericConfigLocation,
                            QStandardPaths::GenericCacheLocation, QStandardPaths::RuntimeLocation}) {
        const QString Path = QStandardPaths::writableLocation(Kind);
        QVERIFY2(!Path.startsWith(RealHome + u'/'), qPrintable(Path));
    }
    QVERIFY(!AppPath().startsWith(RealHome + u'/'));
}

void tst_TestSandbox::folderStateSeesEveryChange()
{
    const QString Script = qEnvironmentVariable("HV_SOURCE_DIR") + QStringLiteral("/scripts/folder-state");
    QTemporaryDir Dir;
    const QString Folder = Dir.filePath(QStringLiteral("halvero"));
    auto State = [&] {
        QProcess P;
        P.start(QStringLiteral("bash"), {Script, Folder});
        P.waitForFinished(20000);
        return P.exitCode() == 0 ? P.readAllStandardOutput() : QByteArray("failed");
    };
    const QByteArray Missing = State();
    QCOMPARE(Missing, QByteArray("missing\n"));
    QVERIFY(QDir().mkpath(Folder + QStringLiteral("/Temp")));
    const QByteArray Made = State();
    QVERIFY(Made != Missing);
    QFile Log(Folder + QStringLiteral("/halvero.LOG"));
    QVERIFY(Log.open(QIODevice::WriteOnly));
    Log.write("start\n");
    Log.close();
    const QByteArray Logged = State();
    QVERIFY(Logged != Made);
    QCOMPARE(State(), Logged);  // nothing changed, nothing seen
    // A line appended, keeping the same length of name and kind.
    QVERIFY(Log.open(QIODevice::Append));
    Log.write("again\n");
    Log.close();
    QVERIFY(State() != Logged);
}

QTEST_MAIN(tst_TestSandbox)
#include "tst_TestSandbox.moc"
