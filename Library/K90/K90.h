#pragma once
// Start-up unit of the last library generation: repeats the process-wide
// settings and leaves the program's hand pointer in screen cursor slot 1.

#include <QString>

namespace K90 {

extern QString AppPath;
extern QString IniFileName;
extern QString LogFileName;

void Initialize();

// The library's start-up in its fixed order: generation 11, then K60, then K90.
// The generation-11 step is passed in by the program (it lives below us).
void InitializeLibrary(void (*k11Initialize)());

} // namespace K90
