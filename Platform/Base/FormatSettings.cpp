/*
 * Hands every caller the same changeable settings object, built on first use.
 */
#include "Platform/Base/FormatSettings.h"

TFormatSettings &FormatSettings()
{
    static TFormatSettings S;
    return S;
}
