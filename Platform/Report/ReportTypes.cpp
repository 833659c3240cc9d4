/*
 * Translates colours, enumerations, sets and paper codes between the numbers the program works
 * with and the text or Qt values used outside it. The same name lists serve reading and writing,
 * so a name's position in its list is its meaning: the ordinal of an enumeration, or the bit
 * number in a set. Reading accepts names in any case as well as plain numbers, while writing
 * prefers names. The functions keep no state beyond these constant tables.
 */
#include "Platform/Report/ReportTypes.h"

#include <utility>

namespace {

// System colours have FF in the top byte, which makes them negative as a TColor; ColorToQColor
// tells them from plain colours by that sign.
struct TNamedColor {
    const char *Name;
    TColor Value;
};

// The standard colour-name table ("cl" + name).
const TNamedColor KNamedColors[] = {
    {"clBlack", clBlack},       {"clMaroon", clMaroon},        {"clGreen", clGreen},
    {"clOlive", clOlive},       {"clNavy", clNavy},            {"clPurple", clPurple},
    {"clTeal", clTeal},         {"clGray", clGray},            {"clSilver", clSilver},
    {"clRed", clRed},           {"clLime", clLime},            {"clYellow", clYellow},
    {"clBlue", clBlue},         {"clFuchsia", clFuchsia},      {"clAqua", clAqua},
    {"clWhite", clWhite},       {"clMoneyGreen", 0xC0DCC0},    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},      {"clMedGray", 0xA4A0A0},       {"clNone", clNone},
    {"clDefault", clDefault},   {"clLtGray", clSilver},        {"clDkGray", clGray},
    {"clWindow", int32_t(0xFF000005)},     {"clWindowText", int32_t(0xFF000008)},
    {"clBtnFace", int32_t(0xFF00000F)},    {"clHighlight", int32_t(0xFF00000D)},
    {"clInfoBk", int32_t(0xFF000018)},
};

}  // namespace

QColor ColorToQColor(TColor Color)
{
    // Both are positive and would pass for plain colours below: clNone would come out white and
    // clDefault black.
    if (Color == clNone || Color == clDefault)
        return QColor();
    if (Color < 0) {
        // The low byte is the system colour's index. Window text (0x08) has no case of its own and
        // takes the black default.
        switch (Color & 0xFF) {
        case 0x05: return QColor(Qt::white);               // window
        case 0x0F: return QColor(0xF0, 0xF0, 0xF0);       // button face
        case 0x0D: return QColor(0x00, 0x78, 0xD7);       // highlight
        case 0x18: return QColor(0xFF, 0xFF, 0xE1);       // info background
        default: return QColor(Qt::black);
        }
    }
    // Red is in the low byte: clMaroon, 0x000080, gives red 128 with green and blue 0.
    return QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

TColor QColorToColor(const QColor &Color)
{
    // Makes clNone survive the way to Qt and back; clDefault also returns as clNone. Alpha is
    // dropped.
    if (!Color.isValid())
        return clNone;
    return TColor(Color.red() | (Color.green() << 8) | (Color.blue() << 16));
}

bool ColorFromString(const QString &Text, TColor &Color)
{
    const QString T = Text.trimmed();
    if (T.isEmpty())
        return false;
    // On failure Color is left as it was, so callers can keep a default in it.
    for (const auto &N : KNamedColors) {
        if (T.compare(QLatin1String(N.Name), Qt::CaseInsensitive) == 0) {
            Color = N.Value;
            return true;
        }
    }
    bool Ok = false;
    // Parsed in 64 bits because "$FF000005" is 4278190085, too large for a signed 32-bit value;
    // the cast below wraps it to clWindow. The decimal form "-16777211" names the same colour.
    qint64 V = 0;
    if (T.startsWith(QLatin1Char('$')))
        V = T.mid(1).toLongLong(&Ok, 16);
    else if (T.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        V = T.mid(2).toLongLong(&Ok, 16);
    else
        V = T.toLongLong(&Ok, 10);
    if (!Ok || V < INT32_MIN || V > UINT32_MAX)
        return false;
    Color = TColor(uint32_t(V));
    return true;
}

QString ColorToString(TColor Color)
{
    // The first entry with the value wins, so 0xC0C0C0 is written as clSilver though clLtGray has
    // the same value. The order of the table therefore decides what is written.
    for (const auto &N : KNamedColors)
        if (N.Value == Color)
            return QLatin1String(N.Name);
    return QString::number(Color);
}

int TfrxEnumInfo::IndexOf(const QString &Text) const
{
    const QString T = Text.trimmed();
    for (int I = 0; I < Names.size(); ++I)
        if (Names[I].compare(T, Qt::CaseInsensitive) == 0)
            return I;
    // No name matched, so the text may be an ordinal: "2" in HAlignInfo gives 2, haCenter.
    bool Ok = false;
    const int N = T.toInt(&Ok);
    if (Ok && N >= 0 && N < Names.size())
        return N;
    return -1;
}

// The list is built on the first call, so it is ready even for code that runs during static
// initialisation.
#define HV_ENUM_INFO(Func, ...)                                        \
    const TfrxEnumInfo &Func()                                          \
    {                                                                   \
        static const TfrxEnumInfo Info{QStringList{__VA_ARGS__}};       \
        return Info;                                                    \
    }

// The names must stand in the order of their enum in the header, since IndexOf returns the
// position as the value. The order is not always the expected one: haRight comes before haCenter,
// and vaBottom before vaCenter.
HV_ENUM_INFO(FrameStyleInfo, "fsSolid", "fsDash", "fsDot", "fsDashDot", "fsDashDotDot", "fsDouble")
HV_ENUM_INFO(HAlignInfo, "haLeft", "haRight", "haCenter", "haBlock")
HV_ENUM_INFO(VAlignInfo, "vaTop", "vaBottom", "vaCenter")
HV_ENUM_INFO(AlignInfo, "baNone", "baLeft", "baRight", "baCenter", "baWidth", "baBottom", "baClient", "baTop")
HV_ENUM_INFO(OrientationInfo, "poPortrait", "poLandscape")
HV_ENUM_INFO(DuplexInfo, "dmNone", "dmVertical", "dmHorizontal", "dmSimplex")
HV_ENUM_INFO(StretchModeInfo, "smDontStretch", "smActualHeight", "smMaxHeight")
HV_ENUM_INFO(ShapeKindInfo, "skRectangle", "skRoundRectangle", "skEllipse", "skTriangle", "skDiamond",
             "skDiagonal1", "skDiagonal2")

const QStringList &FrameLineNames()
{
    static const QStringList L{"ftLeft", "ftRight", "ftTop", "ftBottom"};
    return L;
}

const QStringList &RestrictionNames()
{
    static const QStringList L{"rfDontModify", "rfDontSize", "rfDontMove", "rfDontDelete", "rfDontEdit"};
    return L;
}

const QStringList &FontStyleNames()
{
    static const QStringList L{"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
    return L;
}

int SetFromString(const QString &Text, const QStringList &Names, bool *Ok)
{
    QString T = Text.trimmed();
    bool Good = true;
    int Value = 0;
    bool IsNum = false;
    const int N = T.toInt(&IsNum);
    if (IsNum) {
        // Keeps the bits that have a name: 19 with four names is masked with 15 and gives 3. Ok
        // stays true for the bits dropped.
        Value = N & ((1 << Names.size()) - 1);
    } else {
        if (T.startsWith(QLatin1Char('[')))
            T.remove(0, 1);
        if (T.endsWith(QLatin1Char(']')))
            T.chop(1);
        // "[ftLeft,ftTop]" gives 1 | 4 = 5. Empty text and "[]" have no parts and give the empty
        // set, with Ok true.
        const QStringList Parts = T.split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &P : Parts) {
            const QString Item = P.trimmed();
            int Bit = -1;
            for (int I = 0; I < Names.size(); ++I)
                if (Names[I].compare(Item, Qt::CaseInsensitive) == 0)
                    Bit = I;
            if (Bit < 0)
                Good = false;  // unknown members are ignored
            else
                Value |= 1 << Bit;
        }
    }
    if (Ok)
        *Ok = Good;
    return Value;
}

// Bits without a name are left out; 5 with the frame lines gives "[ftLeft,ftTop]" and 0 gives
// "[]".
QString SetToString(int Value, const QStringList &Names)
{
    QStringList Parts;
    for (int I = 0; I < Names.size(); ++I)
        if (Value & (1 << I))
            Parts << Names[I];
    return QLatin1Char('[') + Parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Sizes are upright, width before height. For other codes, the custom size among them, the outputs
// stay untouched.
bool PaperSizeMM(int PaperSize, double &WidthMM, double &HeightMM)
{
    switch (PaperSize) {
    case 1: WidthMM = 215.9; HeightMM = 279.4; return true;  // Letter
    case 5: WidthMM = 215.9; HeightMM = 355.6; return true;  // Legal
    case 8: WidthMM = 297; HeightMM = 420; return true;      // A3
    case 9: WidthMM = 210; HeightMM = 297; return true;      // A4
    case 11: WidthMM = 148; HeightMM = 210; return true;     // A5
    case 13: WidthMM = 182; HeightMM = 257; return true;     // B5
    default: return false;
    }
}
