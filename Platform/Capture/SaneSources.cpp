#include "Platform/Capture/SaneSources.h"

#include <sane/sane.h>

namespace {
int &SessionCount()
{
    static int N = 0;
    return N;
}
} // namespace

QString TScannerSource::ProductName() const
{
    QString S = (Vendor + QLatin1Char(' ') + Model).trimmed();
    if (S.isEmpty())
        return Name;
    return S + QStringLiteral(" (") + Name + QLatin1Char(')');
}

TSaneSession::TSaneSession()
{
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
    if (FOk && --SessionCount() == 0)
        sane_exit();
}

QList<TScannerSource> ScannerSources(bool *Ok)
{
    QList<TScannerSource> L;
    if (Ok)
        *Ok = false;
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
