#include "Library/K90/K90.h"
#include "Library/K60/K60.h"
#include "Platform/Base/FormatSettings.h"
#include "Platform/Base/ProgramPaths.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <cstdlib>

namespace K90 {

QString AppPath;
QString IniFileName;
QString LogFileName;

void Initialize()
{
    std::srand(unsigned(QDateTime::currentMSecsSinceEpoch()));
    AppPath = ::AppPath();
    IniFileName = ::IniFileName();
    LogFileName = ::LogFileName();
    TFormatSettings &fs = FormatSettings();
    fs.TimeAMString = QStringLiteral("ص");
    fs.TimePMString = QStringLiteral("م");
    fs.ShortTimeFormat = QStringLiteral("h:m ampm");
    fs.LongTimeFormat = QStringLiteral("h:m ampm");
    K60::RightToLeftKeyboardLayout = QStringLiteral("00000401");
    K60::LeftToRightKeyboardLayout = QStringLiteral("00000409");
    K60::SetScreenCursor(1, K60::LoadCursorResource(QStringLiteral("TkHandCursor")));
}

void InitializeLibrary(void (*k11Initialize)())
{
    if (k11Initialize)
        k11Initialize();
    K60::Initialize();
    Initialize();
}

} // namespace K90
