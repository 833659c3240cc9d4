#pragma once
// The clock kinds read through device libraries (HandPunch, iGuard, VP-II S)
// and device controls (ZKTeco over its network protocol, Amano).
#include "Platform/Devices/ClockDriver.h"
#include "Platform/Devices/DevicePunch.h"

class THandPunchReader;
class TSimulatedHandPunch;
class TSimulatedIGuard;
class TSimulatedVp;
class TSimulatedAmano;

std::unique_ptr<TClockDriver> CreateHandPunchDriver();
std::unique_ptr<TClockDriver> CreateIGuardDriver();
std::unique_ptr<TClockDriver> CreateVpDriver();
std::unique_ptr<TClockDriver> CreateZkDriver();
std::unique_ptr<TClockDriver> CreateAmanoDriver();

// The simulated device a clock's "Simulator" setting names. Each script is
// loaded once and kept, like a device: what a download reads or clears stays
// so for the next one, and a hand reader keeps its channels. Null, with
// Error, when the setting is empty or the script cannot be read.
namespace SimulatedDevices {
TSimulatedHandPunch *HandPunch(const QString &Setting, QString *Error = nullptr);
THandPunchReader *HandPunchReader(const QString &Setting, QString *Error = nullptr);
TSimulatedIGuard *IGuard(const QString &Setting, QString *Error = nullptr);
TSimulatedVp *Vp(const QString &Setting, QString *Error = nullptr);
TSimulatedAmano *Amano(const QString &Setting, QString *Error = nullptr);
// Drops every loaded device (the next use reads its script again).
void Forget();
}

// Writes converted lines of Punches to FileName (replacing what it held) and
// forces them to the disk before returning: a clock may be cleared only once
// this returned true.
bool WritePunchesDurably(const QString &FileName, const QList<TDevicePunch> &Punches, int ClockId, QString &Error);
