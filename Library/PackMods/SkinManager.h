#pragma once
// The program's skin layer.
//
// A skin is a folder under the skin directory (normally Skins/ beside the
// program) holding "skin.ini" and, optionally, "style.qss":
//   skin.ini   [Palette]   QPalette roles by name (Window, Button, Highlight ...)
//              [Colors]    free colours the controls ask for (RowEven, RowOdd,
//                          Accent, Exit ...)
//              [<SECTION>] the face of one control kind, by section name
//                          (BUTTON, BUTTON_HUGE, SPEEDBUTTON, PANEL,
//                          GRIDTITLE, EDIT): Color1/Color2 (vertical
//                          gradient), HotColor1/2, PressedColor1/2, FontColor,
//                          HotFontColor, BorderColor, Radius
//   style.qss  the application style sheet; "@Name" stands for a colour of
//              [Palette] or [Colors], "@SECTION.Key" for one of a section.
// Every colour passes through the hue, saturation and brightness adjustment
// before it is used, so one skin gives many tints.
//
// Skin names are looked up without regard to case; a name ending in
// " (internal)" also finds the folder without that suffix. A skin that cannot
// be found or read is replaced by the default skin (and, failing that, by the
// colours built into this unit); the trace log says why. The skinned controls
// draw themselves from the active manager's sections and fall back to the
// built-in colours while no manager is active.
#include <QColor>
#include <QHash>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QStringList>

class QPainter;
class QRect;

struct TsSkinSection {
  QColor Color1, Color2;                // normal face (top, bottom)
  QColor HotColor1, HotColor2;          // under the mouse
  QColor PressedColor1, PressedColor2;  // pressed / down
  QColor FontColor, HotFontColor;
  QColor BorderColor;
  int Radius = 3;
};

class TsSkinManager : public QObject
{
  Q_OBJECT
public:
  static const char* const DefaultSkinName;  // "Air"

  explicit TsSkinManager(QObject* Parent = nullptr);
  ~TsSkinManager() override;

  // The active manager the skinned controls draw from (nullptr: none active).
  static TsSkinManager* Current();

  QString SkinDirectory() const { return FSkinDirectory; }
  void SetSkinDirectory(const QString& Value);
  // The name asked for (kept as given, e.g. "Air (internal)").
  QString SkinName() const { return FSkinName; }
  void SetSkinName(const QString& Value);
  // The folder name of the skin actually loaded (after the fallbacks).
  QString LoadedSkin() const { return FLoadedSkin; }

  bool Active() const { return FActive; }
  void SetActive(bool Value);

  // -360..360, -100..100, -100..100; 0 leaves the skin's colours unchanged.
  int HueOffset() const { return FHueOffset; }
  int Saturation() const { return FSaturation; }
  int Brightness() const { return FBrightness; }
  void SetHueOffset(int Value);
  void SetSaturation(int Value);
  void SetBrightness(int Value);

  // Skins found in the skin directory, sorted.
  QStringList SkinNames() const;
  // Resolves a name to a folder of the skin directory; empty when none.
  QString FindSkinFolder(const QString& Name) const;

  // Colours of the loaded skin, adjusted. Unknown names give Fallback.
  QColor Color(const QString& Name, const QColor& Fallback = QColor()) const;
  TsSkinSection Section(const QString& Name) const;
  QPalette Palette() const { return FPalette; }
  QString StyleSheet() const { return FStyleSheet; }

  // Applies an adjustment to one colour (public for the option samples).
  QColor Adjust(const QColor& C) const;

  // Section colours when no manager is active (the built-in light skin).
  static TsSkinSection BuiltInSection(const QString& Name);
  // Section of the active manager, or the built-in one.
  static TsSkinSection CurrentSection(const QString& Name);
  static QColor CurrentColor(const QString& Name, const QColor& Fallback);

signals:
  void BeforeChange();  // before another skin (or adjustment) is applied
  void AfterChange();   // after it was applied to the application

private:
  void Reload();
  bool LoadFolder(const QString& Folder);
  void LoadBuiltIn();
  void ApplyToApplication();

  QString FSkinDirectory, FSkinName, FLoadedSkin;
  bool FActive = false;
  int FHueOffset = 0, FSaturation = 0, FBrightness = 0;
  QHash<QString, QColor> FRawColors;   // "Name" and "SECTION.Key", upper case
  QHash<QString, int> FRawInts;
  QString FRawStyleSheet, FStyleSheet;
  QPalette FPalette;
  QPalette FSavedPalette;
  QString FSavedStyleSheet;
};

// Paints a rounded face with a vertical gradient and a border.
void PaintSkinFace(QPainter& P, const QRect& R, const QColor& C1, const QColor& C2,
                   const QColor& Border, int Radius);
