/*
 * Runs the start-up steps in their fixed order and hands the three process-wide strings held here
 * to K60.
 */
#include "Library/K90/K90.h"
#include "Library/K60/K60.h"

namespace K90 {

QString AppPath;
QString IniFileName;
QString LogFileName;

void Initialize()
{
    K60::StartUp(AppPath, IniFileName, LogFileName, QStringLiteral("TkHandCursor"));
}

void InitializeLibrary(void (*k11Initialize)())
{
    if (k11Initialize)
        k11Initialize();
    K60::Initialize();
    Initialize();
}

} // namespace K90
