#pragma once
// The client's theme: colours, the button font, the styled pack's visual
// style, the skin name and a few button and panel options. It lives in
// SetupData, is shared through the server's Settings table and mirrored per
// workstation in the INI section "MainTheme" ("SetupData.<field>" keys),
// which is what the form styling reads every time a form opens.
#include "Library/PackMods/TMSStyle.h"

#include <QFont>
#include <QString>
#include <cstdint>

// A colour as the class library stores it (blue in the high byte).
using TColorValue = std::int32_t;

struct TSetupDataRec {
  TColorValue Maincolor = 0;
  TColorValue Tocolor = 0;
  TColorValue FromColor = 0;
  TColorValue buttonColors = 0;
  TColorValue Hovercolor = 0;
  TColorValue MenuBackground = 0;
  std::int32_t CornerRadius = 0;
  std::int32_t Rounding = 0;
  bool Transparent = false;
  bool Flat = false;
  // The font of themed buttons, with the colour and character set of its text.
  QFont fontbutton;
  TColorValue fontbuttonColor = 0;
  int fontbuttonCharset = 0;
  TTMSStyle MSStyle = tsOffice2003Blue;
  QString MSStyleName;
  std::int32_t MSStylei = 0;
  bool UseglassButton = false;
  QString BorderSkinName;
  QString LogoPath;  // kept here by the program options

  // The font text ("name,charset,size,colour,B,I,U,S") of fontbutton.
  QString FontText() const;
  void SetFontText(const QString& Text);
};

extern TSetupDataRec SetupData;

// Reads the fifteen "MainTheme" keys into SetupData and derives MSStyle.
// A value that does not convert keeps the key's default and the trace log
// names the key and the value; nothing is raised.
void LoadMainTheme();
// Writes the fifteen stored fields to "MainTheme". Raises EInOutError when
// the INI file cannot be written.
void SaveMainTheme();
// The style for a style name (compared in upper case); an empty name is
// looked up by its position in the longer list of 22 style names.
TTMSStyle StyleFromName(const QString& Name, std::int32_t Index);
// The sixteen style names, in the order of the options dialog's list.
const QStringList& StyleNames();

// The value texts of the theme fields, also used for the Settings table.
// Integers in decimal, Booleans "True"/"False".
QString ThemeBoolText(bool Value);
// Conversions of a stored text; false when the text does not convert.
bool ThemeTextToInt(const QString& Text, std::int32_t& Value);
bool ThemeTextToBool(const QString& Text, bool& Value);
