#pragma once
// The clock kinds read through a vendor program.
#include "Platform/Devices/ClockDriver.h"

std::unique_ptr<TClockDriver> CreateAcroprintDriver();
std::unique_ptr<TClockDriver> CreateIdtiDriver();
std::unique_ptr<TClockDriver> CreateSupremaDriver();
std::unique_ptr<TClockDriver> CreateDuoPassDriver();

// The settings file Acrocomm reads, as written before every download.
QByteArray AcrocommIni(const TClockSettings &S);
