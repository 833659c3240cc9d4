/*
 * Moves the client's theme between the shared SetupData record and the [MainTheme] section of the
 * INI settings. LoadMainTheme reads each key as text, converts it and, where a number or a
 * True/False value cannot be understood, logs that and uses the default, so one bad entry does not
 * stop the rest. The window style is then worked out from its stored name and number.
 * SaveMainTheme writes the same keys back in forms the loader can read.
 */
#include "Client/Source/Core/ThemeSettings.h"

#include "Library/K11/K11.h"
#include "Library/K11/K11_TextUtils.h"

TSetupDataRec SetupData;

namespace {

const QString Section = QStringLiteral("MainTheme");

void ThemeLog(const QString& Text)
{
  // A log that cannot be written must not stop the theme from loading, so every exception ends
  // here.
  try {
    WriteLogLine(Text);
  } catch (...) {
  }
}

struct TStyleName {
  const char* Name;
  TTMSStyle Style;
};

// StyleNames() offers these names in this order, and StyleFromName looks names up in this list
// only.
const TStyleName DialogStyles[] = {
    {"Windows 7", tsWindows7},
    {"Windows 8", tsWindows8},
    {"Windows 10", tsWindows10},
    {"Terminal", tsTerminal},
    {"Office 2010 Blue", tsOffice2010Blue},
    {"Office 2010 Silver", tsOffice2010Silver},
    {"Office 2010 Black", tsOffice2010Black},
    {"Office 2013 White", tsOffice2013White},
    {"Office 2013 Light gray", tsOffice2013LightGray},
    {"Office 2013 Gray", tsOffice2013Gray},
    {"Office 2016 White", tsOffice2016White},
    {"Office 2016 Gray", tsOffice2016Gray},
    {"Office 2016 Black", tsOffice2016Black},
    {"Office 2019 White", tsOffice2019White},
    {"Office 2019 Gray", tsOffice2019Gray},
    {"Office 2019 Black", tsOffice2019Black}};

// The longer list the program keeps for a theme without a style name.
const TStyleName IndexStyles[] = {
    {"Windows 7", tsWindows7},
    {"Windows 8", tsWindows8},
    {"Windows 10", tsWindows10},
    {"Terminal", tsTerminal},
    {"Office 2003 Olive", tsOffice2003Olive},
    {"Office 2003 Silver", tsOffice2003Silver},
    {"Office 2003 Blue", tsOffice2003Blue},
    {"Office 2007 Luna", tsOffice2007Luna},
    {"Office 2007 Silver", tsOffice2007Silver},
    {"Office 2007 Obsidian", tsOffice2007Obsidian},
    {"Office 2010 Blue", tsOffice2010Blue},
    {"Office 2010 Silver", tsOffice2010Silver},
    {"Office 2010 Black", tsOffice2010Black},
    {"Office 2013 White", tsOffice2013White},
    {"Office 2013 Light gray", tsOffice2013LightGray},
    {"Office 2013 Gray", tsOffice2013Gray},
    {"Office 2016 White", tsOffice2016White},
    {"Office 2016 Gray", tsOffice2016Gray},
    {"Office 2016 Black", tsOffice2016Black},
    {"Office 2019 White", tsOffice2019White},
    {"Office 2019 Gray", tsOffice2019Gray},
    {"Office 2019 Black", tsOffice2019Black}};

QString ReadKey(const QString& Key, const QString& Default)
{
  return ReadIniValue(Section, Key, Default).toString();
}

void ReadInt(const QString& Key, std::int32_t& Field, std::int32_t Default)
{
  const QString Text = ReadKey(Key, QString::number(Default));
  if (!ThemeTextToInt(Text, Field)) {
    ThemeLog(QStringLiteral("Theme: \"%1\" in [MainTheme] is not a number (\"%2\"); %3 is used")
                 .arg(Key, Text).arg(Default));
    // The converter leaves Field untouched when it fails, so without this line the value of an
    // earlier load would remain.
    Field = Default;
  }
}

void ReadBool(const QString& Key, bool& Field, bool Default)
{
  const QString Text = ReadKey(Key, ThemeBoolText(Default));
  if (!ThemeTextToBool(Text, Field)) {
    ThemeLog(QStringLiteral("Theme: \"%1\" in [MainTheme] is neither True, False nor a number (\"%2\"); %3 is used")
                 .arg(Key, Text, ThemeBoolText(Default)));
    // Needed for the same reason as in ReadInt: a failed conversion does not change Field.
    Field = Default;
  }
}

}  // namespace

QString ThemeBoolText(bool Value) { return Value ? QStringLiteral("True") : QStringLiteral("False"); }

// Reads a decimal number, or a hexadecimal one after "$", and leaves Value unchanged when it
// returns false. Parsing in 64 bits lets numbers that do not fit be refused instead of wrapping
// unnoticed.
bool ThemeTextToInt(const QString& Text, std::int32_t& Value)
{
  const QString T = Text.trimmed();
  bool Ok = false;
  qlonglong N;
  if (T.startsWith('$'))
    N = T.mid(1).toLongLong(&Ok, 16);
  else
    N = T.toLongLong(&Ok, 10);
  // The range covers both signed and unsigned 32-bit spellings. "$FF000000" is 4278190080, which
  // is accepted and stored as -16777216, the same value that the text "-16777216" gives.
  if (!Ok || N < INT32_MIN || N > UINT32_MAX) return false;
  Value = std::int32_t(std::uint32_t(N));
  return true;
}

bool ThemeTextToBool(const QString& Text, bool& Value)
{
  const QString T = Text.trimmed();
  if (T.compare("True", Qt::CaseInsensitive) == 0) {
    Value = true;
    return true;
  }
  if (T.compare("False", Qt::CaseInsensitive) == 0) {
    Value = false;
    return true;
  }
  bool Ok = false;
  const double N = T.toDouble(&Ok);  // numbers in the C locale: never the workstation's
  if (!Ok) return false;
  // Any number other than zero is true: "1" and "-1" give true, "0" and "0.0" give false.
  Value = N != 0;
  return true;
}

QString TSetupDataRec::FontText() const
{
  return FontToStr(fontbutton, fontbuttonColor, fontbuttonCharset);
}

void TSetupDataRec::SetFontText(const QString& Text)
{
  // These starting values hold for whatever StrToFont does not set from the text.
  qint32 Color = clWindowText;
  int Charset = DEFAULT_CHARSET;
  fontbutton = StrToFont(Text, &Color, &Charset);
  fontbuttonColor = Color;
  fontbuttonCharset = Charset;
}

const QStringList& StyleNames()
{
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const QStringList Names = [] {
    QStringList L;
    for (const auto& S : DialogStyles) L << QString::fromLatin1(S.Name);
    return L;
  }();
  return Names;
}

// A name that is not empty decides alone; Index counts only without one. Index is a position in
// IndexStyles, so reordering that list changes what stored numbers mean: 2 is Windows 10, 4 is
// Office 2003 Olive, and 22, just past the end, gives the default.
TTMSStyle StyleFromName(const QString& Name, std::int32_t Index)
{
  if (!Name.isEmpty()) {
    const QString U = Name.toUpper();
    for (const auto& S : DialogStyles)
      if (QString::fromLatin1(S.Name).toUpper() == U) return S.Style;
    // An unknown name does not fall through to Index. This includes names found only in the longer
    // list, such as "Office 2007 Luna".
    return tsOffice2003Blue;
  }
  // No name: the position in the longer list; outside it the default style.
  if (Index >= 0 && Index < std::int32_t(std::size(IndexStyles))) return IndexStyles[Index].Style;
  return tsWindows10;
}

void LoadMainTheme()
{
  TSetupDataRec& D = SetupData;
  ReadInt("SetupData.Maincolor", D.Maincolor, 16511206);
  ReadInt("SetupData.Tocolor", D.Tocolor, 16511206);
  ReadInt("SetupData.FromColor", D.FromColor, 16511206);
  ReadInt("SetupData.Hovercolor", D.Hovercolor, 15793151);
  ReadInt("SetupData.buttonColors", D.buttonColors, 15793151);
  ReadBool("SetupData.Transparent", D.Transparent, true);
  ReadBool("SetupData.Flat", D.Flat, true);
  ReadInt("SetupData.MenuBackground", D.MenuBackground, 16511206);
  D.SetFontText(ReadKey("SetupData.fontbutton", "Tahoma,ARABIC_CHARSET,8,clBlue,T,F,F"));
  D.MSStyleName = ReadKey("SetupData.MSStyleName", "Windows 10");
  ReadInt("SetupData.MSStylei", D.MSStylei, 2);
  // Has to follow the two reads above, because it combines the name and the number just loaded.
  D.MSStyle = StyleFromName(D.MSStyleName, D.MSStylei);
  ReadBool("SetupData.UseglassButton", D.UseglassButton, false);
  ReadInt("SetupData.CornerRadius", D.CornerRadius, 22);
  ReadInt("SetupData.Rounding", D.Rounding, 8);
  D.BorderSkinName = ReadKey("SetupData.BorderSkinName", "Air (internal)");
}

void SaveMainTheme()
{
  const TSetupDataRec& D = SetupData;
  // Every value goes out as text: numbers in signed decimal and flags as True or False, which
  // ThemeTextToInt and ThemeTextToBool read back unchanged.
  auto W = [](const char* Key, const QString& Value) { WriteIniValue(Section, QString::fromLatin1(Key), Value); };
  W("SetupData.BorderSkinName", D.BorderSkinName);
  W("SetupData.Maincolor", QString::number(D.Maincolor));
  W("SetupData.Tocolor", QString::number(D.Tocolor));
  W("SetupData.FromColor", QString::number(D.FromColor));
  W("SetupData.Hovercolor", QString::number(D.Hovercolor));
  W("SetupData.buttonColors", QString::number(D.buttonColors));
  W("SetupData.Transparent", ThemeBoolText(D.Transparent));
  W("SetupData.Flat", ThemeBoolText(D.Flat));
  W("SetupData.MenuBackground", QString::number(D.MenuBackground));
  W("SetupData.fontbutton", D.FontText());
  // MSStyle itself is not written; the next load derives it again from this name and the number
  // saved after it.
  W("SetupData.MSStyleName", D.MSStyleName);
  W("SetupData.MSStylei", QString::number(D.MSStylei));
  W("SetupData.UseglassButton", ThemeBoolText(D.UseglassButton));
  W("SetupData.CornerRadius", QString::number(D.CornerRadius));
  W("SetupData.Rounding", QString::number(D.Rounding));
}
