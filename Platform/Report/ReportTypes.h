#pragma once
// Enumerations, colours and units shared by the report document, its reader
// and writer, the preparation engine and the renderer.
//
// Report units are screen pixels at 96 dpi, so 1 mm = 96 / 25.4 units.
// Enumerations are written by name; the reader also takes their ordinal.
#include "Platform/Base/Exceptions.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <cstdint>

class EReportError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EReportError"); }
};

constexpr double fr1mm = 96.0 / 25.4;   // report units per millimetre
constexpr double fr1in = 96.0;          // report units per inch

// Colours in the $00BBGGRR form documents and settings use.
using TColor = int32_t;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;

// Converts a colour value to Qt; clNone gives an invalid QColor, system
// colours (negative values) map to black or white by their usual role.
QColor ColorToQColor(TColor Color);
TColor QColorToColor(const QColor &Color);
// "clRed", "clMoneyGreen", "$00FF00", "255" -> colour; false when the text
// names no colour.
bool ColorFromString(const QString &Text, TColor &Color);
// Decimal text the writer uses; named colours are written by their name.
QString ColorToString(TColor Color);

// One enumeration's names in ordinal order (compared ignoring case).
struct TfrxEnumInfo {
    QStringList Names;
    int IndexOf(const QString &Text) const;  // name or ordinal; -1 when unknown
};

enum TfrxFrameLine { ftLeft = 1, ftRight = 2, ftTop = 4, ftBottom = 8 };
enum TfrxFrameStyle { fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble };
enum TfrxHAlign { haLeft, haRight, haCenter, haBlock };
enum TfrxVAlign { vaTop, vaBottom, vaCenter };
// Docking of an object inside its band or page.
enum TfrxAlign { baNone, baLeft, baRight, baCenter, baWidth, baBottom, baClient, baTop };
enum TPrinterOrientation { poPortrait, poLandscape };
enum TfrxDuplexMode { dmNone, dmVertical, dmHorizontal, dmSimplex };
enum TfrxStretchMode { smDontStretch, smActualHeight, smMaxHeight };
enum TfrxRestriction { rfDontModify = 1, rfDontSize = 2, rfDontMove = 4, rfDontDelete = 8, rfDontEdit = 16 };
enum TfrxFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
enum TfrxShapeKind { skRectangle, skRoundRectangle, skEllipse, skTriangle, skDiamond, skDiagonal1, skDiagonal2 };

const TfrxEnumInfo &FrameStyleInfo();
const TfrxEnumInfo &HAlignInfo();
const TfrxEnumInfo &VAlignInfo();
const TfrxEnumInfo &AlignInfo();
const TfrxEnumInfo &OrientationInfo();
const TfrxEnumInfo &DuplexInfo();
const TfrxEnumInfo &StretchModeInfo();
const TfrxEnumInfo &ShapeKindInfo();

// Sets written as "[ftLeft,ftTop]" or as their bit value.
const QStringList &FrameLineNames();
const QStringList &RestrictionNames();
const QStringList &FontStyleNames();
int SetFromString(const QString &Text, const QStringList &Names, bool *Ok = nullptr);
QString SetToString(int Value, const QStringList &Names);

// Standard paper sizes by their printer code (9 = A4); 256 is a custom size.
constexpr int DMPAPER_A4 = 9;
constexpr int DMPAPER_USER = 256;
bool PaperSizeMM(int PaperSize, double &WidthMM, double &HeightMM);
