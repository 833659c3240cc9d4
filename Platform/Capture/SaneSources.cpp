#include "Platform/Capture/SaneSources.h"

#include <QMutex>
#include <QThread>

#include <memory>
#include <sane/sane.h>

namespace {
int &SessionCount()
{
    static int N = 0;
    return N;
}

} // namespace

QRecursiveMutex &SaneLock()
{
    static QRecursiveMutex M;
    return M;
}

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
    struct TResult {
        QList<TScannerSource> Sources;
        bool Ok = false;
    };
    auto Result = std::make_shared<TResult>();
    QThread *Worker = QThread::create([Result] { Result->Sources = ScannerSources(&Result->Ok); });
    // The worker object belongs to this thread and goes once it has ended,
    // also when the lister went first.
    connect(Worker, &QThread::finished, Worker, &QObject::deleteLater);
    connect(Worker, &QThread::finished, this, [this, Run, Result] {
        if (Run == FRun && FBusy)
            Finish(Result->Sources, Result->Ok);
    });
    FLimit.start(TimeLimitMs);
    Worker->start();
}

void TScannerLister::Finish(const QList<TScannerSource> &Sources, bool Ok)
{
    if (!FBusy)
        return;
    FBusy = false;
    FLimit.stop();
    emit Listed(Sources, Ok);
}
