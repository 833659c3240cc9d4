/*
 * Makes the driver for a reader's internal code and works out time allowances and the time limit
 * message.
 */
#include "Platform/Devices/ClockDriver.h"
#include "Platform/Devices/DeviceDrivers.h"
#include "Platform/Devices/ProgramDrivers.h"
#include "Platform/Devices/DevicePunch.h"
#include "Platform/Base/ProgramPaths.h"

#include <QFileInfo>

QString TimeLimitReason(int WaitedMs, int LimitMs)
{
    // ClockReasons.cpp finds the Arabic text by this exact wording, so change both together.
    return QStringLiteral("the clock did not finish within %1 s; raise TimeLimit in the [Clocks] section of %2 (now %3 s)")
        .arg(SecondsText(WaitedMs), QFileInfo(IniFileName()).fileName(), SecondsText(LimitMs));
}

// 9,600 bytes give 10,000 ms; an unknown size (0) adds nothing.
qint64 SizeAllowanceMs(qint64 Bytes) { return Bytes > 0 ? Bytes * 1000 / 960 : 0; }

std::unique_ptr<TClockDriver> CreateClockDriver(int InternalCode)
{
    switch (InternalCode) {
    case 0: return CreateAcroprintDriver();
    case 3: return CreateIdtiDriver();
    case 6: return CreateSupremaDriver();
    case 8: return CreateDuoPassDriver();
    case 1: return CreateHandPunchDriver();
    case 2: return CreateIGuardDriver();
    case 4: return CreateVpDriver();
    case 5: return CreateZkDriver();
    case 7: return CreateAmanoDriver();
    // Callers must expect null for any other code.
    default: return nullptr;
    }
}
