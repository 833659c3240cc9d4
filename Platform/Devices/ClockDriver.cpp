#include "Platform/Devices/ClockDriver.h"
#include "Platform/Devices/ProgramDrivers.h"

std::unique_ptr<TClockDriver> CreateClockDriver(int InternalCode)
{
    switch (InternalCode) {
    case 0: return CreateAcroprintDriver();
    case 3: return CreateIdtiDriver();
    case 6: return CreateSupremaDriver();
    case 8: return CreateDuoPassDriver();
    default: return nullptr; // kinds read through device libraries and controls come later
    }
}
