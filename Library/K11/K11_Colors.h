#pragma once
// Colours are kept as the class library's colour values (blue in the high
// byte, red in the low byte), as the INI file and the Settings table store
// them; these turn them into Qt colours and back.

#include <QColor>
#include <cstdint>

inline QColor TkColor(std::uint32_t Value)
{
  return QColor(int(Value & 0xFF), int((Value >> 8) & 0xFF), int((Value >> 16) & 0xFF));
}

inline std::uint32_t TkColorValue(const QColor& C)
{
  return std::uint32_t(C.red()) | (std::uint32_t(C.green()) << 8) | (std::uint32_t(C.blue()) << 16);
}

constexpr std::uint32_t clK11White = 16777215;
constexpr std::uint32_t clK11Disabled = 15790320;
constexpr std::uint32_t clK11Navy = 8388608;
constexpr std::uint32_t clK11Grey = 8421504;
