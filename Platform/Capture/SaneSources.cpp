/*
 * Keeps SANE initialised through a shared session count and lists its devices, either directly
 * under the lock or through a child process that cannot block the caller. The child's lines are
 * gathered into sources and leave through Finish, which ends a busy run and emits Listed. A run
 * number and the busy flag keep a late answer out of a newer run.
 */
#include "Platform/Capture/SaneSources.h"

#include "Platform/Base/ProgramPaths.h"
#include "Platform/Capture/SaneScanner.h"

#include <QMutex>
#include <QProcess>

#include <memory>
#include <sane/sane.h>

namespace {
// Read and changed only with SaneLock held.
int &SessionCount()
{
    static int N = 0;
    return N;
}

} // namespace

// Recursive because ScannerSources holds it while the TSaneSession it creates locks it again on
// the same thread.
QRecursiveMutex &SaneLock()
{
    static QRecursiveMutex M;
    return M;
}

// Vendor "Acme", model "X1" and name "test:0" give "Acme X1 (test:0)"; with vendor and model both
// empty the bare name is used.
QString TScannerSource::ProductName() const
{
    QString S = (Vendor + QLatin1Char(' ') + Model).trimmed();
    if (S.isEmpty())
        return Name;
    return S + QStringLiteral(" (") + Name + QLatin1Char(')');
}

TSaneSession::TSaneSession()
{
    const QMutexLocker Lock(&SaneLock());
    if (SessionCount() > 0) {
        ++SessionCount();
        FOk = true;
        return;
    }
    SANE_Int Version = 0;
    if (sane_init(&Version, nullptr) == SANE_STATUS_GOOD) {
        ++SessionCount();
        FOk = true;
    }
}

TSaneSession::~TSaneSession()
{
    const QMutexLocker Lock(&SaneLock());
    // A session whose sane_init failed was never counted, so it must not lower the count.
    if (FOk && --SessionCount() == 0)
        sane_exit();
}

QList<TScannerSource> ScannerSources(bool *Ok)
{
    QList<TScannerSource> L;
    if (Ok)
        *Ok = false;
    const QMutexLocker Lock(&SaneLock());
    TSaneSession Session;
    if (!Session.Ok())
        return L;
    const SANE_Device **Devices = nullptr;
    if (sane_get_devices(&Devices, SANE_FALSE) != SANE_STATUS_GOOD || !Devices)
        return L;
    for (int I = 0; Devices[I]; ++I) {
        const SANE_Device *D = Devices[I];
        // fromUtf8 copies the strings, which belong to SANE and may go when Session ends.
        L << TScannerSource{QString::fromUtf8(D->name), QString::fromUtf8(D->vendor), QString::fromUtf8(D->model),
                            QString::fromUtf8(D->type)};
    }
    if (Ok)
        *Ok = true;
    return L;
}

TScannerLister::TScannerLister(QObject *Parent) : QObject(Parent)
{
    FLimit.setSingleShot(true);
    connect(&FLimit, &QTimer::timeout, this, [this] { Finish({}, false); });
}

void TScannerLister::Start(int TimeLimitMs)
{
    const quint64 Run = ++FRun;
    FBusy = true;
    // Listed by the scanner's own process: a backend that hangs while
    // listing (or while being unloaded) is ended with it, never left behind
    // in this one.
    auto *P = new QProcess(this);
    P->setStandardInputFile(QProcess::nullDevice());
    P->setStandardErrorFile(QProcess::nullDevice());
    const auto Done = [this, Run, P] {
        if (Run != FRun || !FBusy)
            return;
        QList<TScannerSource> Sources;
        bool Ok = false;
        // Sources count only if an "ok" line arrives, so a child that dies halfway yields a
        // failure, not a short list.
        for (const QByteArray &Line : P->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> F = Line.split('\t');
            if (F.value(0) == "source" && F.size() >= 5)
                Sources << TScannerSource{QString::fromUtf8(F[1]), QString::fromUtf8(F[2]), QString::fromUtf8(F[3]),
                                          QString::fromUtf8(F[4])};
            else if (F.value(0) == "ok")
                Ok = true;
        }
        Finish(Ok ? Sources : QList<TScannerSource>(), Ok);
    };
    connect(P, &QProcess::finished, this, [P, Done] {
        Done();
        P->deleteLater();
    });
    // QProcess does not emit finished after a failed start, so this path reports and deletes the
    // process itself.
    connect(P, &QProcess::errorOccurred, this, [this, Run, P](QProcess::ProcessError E) {
        if (E != QProcess::FailedToStart)
            return;
        if (Run == FRun)
            Finish({}, false);
        P->deleteLater();
    });
    // A listing that overstays is ended with its process.
    connect(this, &TScannerLister::Listed, P, [P] { EndProcessLater(P); });
    FLimit.start(TimeLimitMs);
    P->start(HelperProgramPath(QStringLiteral("halvero-scan")), {QStringLiteral("list")});
}

void TScannerLister::Finish(const QList<TScannerSource> &Sources, bool Ok)
{
    if (!FBusy)
        return;
    // Cleared before the signal, so a slot on Listed may call Start again without its new run
    // being marked idle.
    FBusy = false;
    FLimit.stop();
    emit Listed(Sources, Ok);
}
