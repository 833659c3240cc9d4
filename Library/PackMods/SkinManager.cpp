/*
 * Turns a skin folder into the colours, corner radii, palette and style sheet of the whole
 * application. Reload() finds the folder, LoadFolder() lays its values over the built-in ones, and
 * ApplyToApplication() builds the palette and the sheet from the result. The raw colours stay as
 * loaded; hue, saturation and brightness are worked in at each look-up, so moving them needs no
 * file access. One manager at most is current, and with none the static look-ups answer from the
 * built-in table. Activation saves the application's own palette and sheet, and deactivation or
 * destruction puts them back.
 */
#include "Library/PackMods/SkinManager.h"

#include "Platform/Base/IniFile.h"
#include "Platform/Base/TraceLog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QWidget>

const char* const TsSkinManager::DefaultSkinName = "Air";

namespace {

// The active manager, or null. It is not owned here: SetActive() sets it, and SetActive(false) or
// the destructor clears it.
TsSkinManager* GCurrent = nullptr;

void SkinLog(const QString& Text)
{
  try {
    WriteLogLine(Text);
  } catch (...) {
    // The log is a help, never a reason for a form not to open.
  }
}

// Each name needs an entry in RoleOf() as well; without one its colour would be set for
// NColorRoles, which is no real role.
const char* const PaletteRoles[] = {
    "Window", "WindowText", "Base", "AlternateBase", "Text", "Button", "ButtonText",
    "Highlight", "HighlightedText", "ToolTipBase", "ToolTipText", "Light", "Midlight",
    "Mid", "Dark", "Shadow", "PlaceholderText", "BrightText", "Link"};

QPalette::ColorRole RoleOf(const QString& Name)
{
  static const QHash<QString, QPalette::ColorRole> Roles = {
      {"WINDOW", QPalette::Window},         {"WINDOWTEXT", QPalette::WindowText},
      {"BASE", QPalette::Base},             {"ALTERNATEBASE", QPalette::AlternateBase},
      {"TEXT", QPalette::Text},             {"BUTTON", QPalette::Button},
      {"BUTTONTEXT", QPalette::ButtonText}, {"HIGHLIGHT", QPalette::Highlight},
      {"HIGHLIGHTEDTEXT", QPalette::HighlightedText}, {"TOOLTIPBASE", QPalette::ToolTipBase},
      {"TOOLTIPTEXT", QPalette::ToolTipText}, {"LIGHT", QPalette::Light},
      {"MIDLIGHT", QPalette::Midlight},     {"MID", QPalette::Mid},
      {"DARK", QPalette::Dark},             {"SHADOW", QPalette::Shadow},
      {"PLACEHOLDERTEXT", QPalette::PlaceholderText}, {"BRIGHTTEXT", QPalette::BrightText},
      {"LINK", QPalette::Link}};
  return Roles.value(Name.toUpper(), QPalette::NColorRoles);
}

// The built-in light skin: what controls show with no skin folder at all.
const QHash<QString, QString>& BuiltInColors()
{
  // Keys are in upper case because look-ups convert the name first. Keys without a dot match what
  // a skin gives in its [Colors] section. The speed button's "#00000000" is fully transparent, so
  // its resting face shows only a border.
  static const QHash<QString, QString> C = {
      {"PALETTE.WINDOW", "#eef3f9"},   {"PALETTE.WINDOWTEXT", "#1c2b3a"},
      {"PALETTE.BASE", "#ffffff"},     {"PALETTE.ALTERNATEBASE", "#f3f7fc"},
      {"PALETTE.TEXT", "#1c2b3a"},     {"PALETTE.BUTTON", "#e3ecf6"},
      {"PALETTE.BUTTONTEXT", "#12345a"}, {"PALETTE.HIGHLIGHT", "#3b7dd8"},
      {"PALETTE.HIGHLIGHTEDTEXT", "#ffffff"}, {"PALETTE.TOOLTIPBASE", "#fffbe8"},
      {"PALETTE.TOOLTIPTEXT", "#2b2b2b"},
      {"ROWEVEN", "#ffffff"},          {"ROWODD", "#f1f6fc"},
      {"ACCENT", "#3b7dd8"},           {"EXIT", "#d9534f"},
      {"GRIDLINES", "#d5dfeb"},
      {"BUTTON.COLOR1", "#fbfdff"},    {"BUTTON.COLOR2", "#dce7f3"},
      {"BUTTON.HOTCOLOR1", "#ffffff"}, {"BUTTON.HOTCOLOR2", "#c9ddf4"},
      {"BUTTON.PRESSEDCOLOR1", "#bcd3ee"}, {"BUTTON.PRESSEDCOLOR2", "#d9e7f7"},
      {"BUTTON.FONTCOLOR", "#12345a"}, {"BUTTON.HOTFONTCOLOR", "#0b2a4f"},
      {"BUTTON.BORDERCOLOR", "#9fb6d1"},
      {"BUTTON_HUGE.COLOR1", "#5b9be6"}, {"BUTTON_HUGE.COLOR2", "#2f6fc2"},
      {"BUTTON_HUGE.HOTCOLOR1", "#73adf0"}, {"BUTTON_HUGE.HOTCOLOR2", "#3b7dd8"},
      {"BUTTON_HUGE.PRESSEDCOLOR1", "#2a62ad"}, {"BUTTON_HUGE.PRESSEDCOLOR2", "#3b7dd8"},
      {"BUTTON_HUGE.FONTCOLOR", "#ffffff"}, {"BUTTON_HUGE.HOTFONTCOLOR", "#ffffff"},
      {"BUTTON_HUGE.BORDERCOLOR", "#24589c"},
      {"SPEEDBUTTON.COLOR1", "#00000000"}, {"SPEEDBUTTON.COLOR2", "#00000000"},
      {"SPEEDBUTTON.HOTCOLOR1", "#f4f9ff"}, {"SPEEDBUTTON.HOTCOLOR2", "#d4e5f8"},
      {"SPEEDBUTTON.PRESSEDCOLOR1", "#bcd3ee"}, {"SPEEDBUTTON.PRESSEDCOLOR2", "#d9e7f7"},
      {"SPEEDBUTTON.FONTCOLOR", "#12345a"}, {"SPEEDBUTTON.HOTFONTCOLOR", "#0b2a4f"},
      {"SPEEDBUTTON.BORDERCOLOR", "#9fb6d1"},
      {"PANEL.COLOR1", "#f4f8fc"},     {"PANEL.COLOR2", "#e6eef7"},
      {"PANEL.FONTCOLOR", "#1c2b3a"},  {"PANEL.BORDERCOLOR", "#c3d3e6"},
      {"GRIDTITLE.COLOR1", "#f7fafd"}, {"GRIDTITLE.COLOR2", "#e1eaf4"},
      {"GRIDTITLE.FONTCOLOR", "#1c2b3a"}, {"GRIDTITLE.BORDERCOLOR", "#b9cadd"},
      {"EDIT.COLOR1", "#ffffff"},      {"EDIT.BORDERCOLOR", "#a9bdd5"}};
  return C;
}

int Clamp(int V, int Lo, int Hi) { return V < Lo ? Lo : (V > Hi ? Hi : V); }

QColor ParseColor(const QString& Text)
{
  const QString T = Text.trimmed();
  // "#aarrggbb" keeps its alpha; a plain decimal is a class-library colour
  // value (blue in the high byte).
  bool Ok = false;
  const qlonglong N = T.toLongLong(&Ok);
  // The low byte is red: 255 gives pure red and 16711680 gives pure blue. Larger or negative
  // numbers fall through to fromString().
  if (Ok && N >= 0 && N <= 0xFFFFFF)
    return QColor(int(N & 0xFF), int((N >> 8) & 0xFF), int((N >> 16) & 0xFF));
  QColor C = QColor::fromString(T);
  return C;
}

}  // namespace

TsSkinManager::TsSkinManager(QObject* Parent) : QObject(Parent)
{
  FSkinName = QString::fromLatin1(DefaultSkinName);
  // Makes Section() and Color() usable before any activation and without a skin directory.
  LoadBuiltIn();
}

TsSkinManager::~TsSkinManager()
{
  // Only the current manager has its look on the application, so another one must leave it alone.
  // The manager may also outlive the application object, hence the test of qApp.
  if (GCurrent == this) {
    GCurrent = nullptr;
    if (qApp) {
      if (auto* App = qobject_cast<QApplication*>(qApp)) {
        App->setStyleSheet(FSavedStyleSheet);
        QApplication::setPalette(FSavedPalette);
      }
    }
  }
}

TsSkinManager* TsSkinManager::Current() { return GCurrent; }

void TsSkinManager::SetSkinDirectory(const QString& Value)
{
  FSkinDirectory = Value;
  // There is no test for an unchanged value, so setting the same directory again rereads the skin
  // files.
  if (FActive) Reload();
}

void TsSkinManager::SetSkinName(const QString& Value)
{
  if (Value == FSkinName) return;
  FSkinName = Value;
  // While inactive only the name is stored, and hue, saturation and brightness set beforehand stay
  // in force for the activation.
  if (FActive) {
    // A new skin starts from its own colours.
    FHueOffset = FSaturation = FBrightness = 0;
    Reload();
  }
}

void TsSkinManager::SetActive(bool Value)
{
  if (Value == FActive) return;
  if (Value) {
    // The other manager must step down before the save below. It restores the application's own
    // look, which is then what gets saved; otherwise its skin would be kept as the original.
    if (GCurrent && GCurrent != this) GCurrent->SetActive(false);
    if (auto* App = qobject_cast<QApplication*>(qApp)) {
      FSavedStyleSheet = App->styleSheet();
      FSavedPalette = QApplication::palette();
    }
    // Both must be set before Reload(), because ApplyToApplication() touches the application only
    // for the active, current manager.
    FActive = true;
    GCurrent = this;
    Reload();
  } else {
    FActive = false;
    if (GCurrent == this) GCurrent = nullptr;
    if (auto* App = qobject_cast<QApplication*>(qApp)) {
      App->setStyleSheet(FSavedStyleSheet);
      QApplication::setPalette(FSavedPalette);
    }
  }
}

void TsSkinManager::SetHueOffset(int Value)
{
  // Values beyond a full turn are cut, not wrapped: 400 becomes 360, which leaves the hue where it
  // was.
  Value = Clamp(Value, -360, 360);
  if (Value == FHueOffset) return;
  FHueOffset = Value;
  if (FActive) ApplyToApplication();
}

void TsSkinManager::SetSaturation(int Value)
{
  Value = Clamp(Value, -100, 100);
  if (Value == FSaturation) return;
  FSaturation = Value;
  if (FActive) ApplyToApplication();
}

void TsSkinManager::SetBrightness(int Value)
{
  Value = Clamp(Value, -100, 100);
  if (Value == FBrightness) return;
  FBrightness = Value;
  if (FActive) ApplyToApplication();
}

QStringList TsSkinManager::SkinNames() const
{
  QStringList Names;
  if (FSkinDirectory.isEmpty()) return Names;
  const QDir Dir(FSkinDirectory);
  for (const QString& Sub : Dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
    if (QFileInfo::exists(Dir.filePath(Sub + "/skin.ini"))) Names << Sub;
  return Names;
}

QString TsSkinManager::FindSkinFolder(const QString& Name) const
{
  const QString Wanted = Name.trimmed();
  if (Wanted.isEmpty() || FSkinDirectory.isEmpty()) return QString();
  static const QString Internal = QStringLiteral(" (internal)");
  // The full name is tried first, then the name without its suffix: "Air (internal)" can find the
  // folder "Air". Case is ignored, and the path returned uses the folder's real spelling.
  QStringList Candidates{Wanted};
  if (Wanted.endsWith(Internal, Qt::CaseInsensitive))
    Candidates << Wanted.left(Wanted.size() - Internal.size()).trimmed();
  const QStringList Known = SkinNames();
  for (const QString& C : Candidates)
    for (const QString& K : Known)
      if (K.compare(C, Qt::CaseInsensitive) == 0) return QDir(FSkinDirectory).filePath(K);
  return QString();
}

void TsSkinManager::LoadBuiltIn()
{
  // Clearing first keeps colours, radii and the sheet of the previous skin from showing through in
  // the next one. An empty FLoadedSkin stands for the built-in look.
  FRawColors.clear();
  FRawInts.clear();
  for (auto It = BuiltInColors().cbegin(); It != BuiltInColors().cend(); ++It)
    FRawColors.insert(It.key(), ParseColor(It.value()));
  FRawInts.insert("BUTTON.RADIUS", 4);
  FRawInts.insert("BUTTON_HUGE.RADIUS", 6);
  FRawInts.insert("SPEEDBUTTON.RADIUS", 3);
  FRawInts.insert("PANEL.RADIUS", 0);
  FRawStyleSheet.clear();
  FLoadedSkin.clear();
}

bool TsSkinManager::LoadFolder(const QString& Folder)
{
  const QString IniName = QDir(Folder).filePath("skin.ini");
  // Leaves before anything is changed; Reload() answers false with the built-in skin.
  if (!QFileInfo::exists(IniName)) return false;
  LoadBuiltIn();  // keys a skin leaves out keep the built-in colours
  TIniFile Ini(IniName);
  int Bad = 0;
  for (const QString& Section : Ini.ReadSections()) {
    const QString Sec = Section.trimmed().toUpper();
    for (const QString& Line : Ini.ReadSectionValues(Section)) {
      const int Eq = Line.indexOf('=');
      // Skips lines with no "=" and lines with nothing before it.
      if (Eq <= 0) continue;
      const QString Key = Line.left(Eq).trimmed().toUpper();
      const QString Value = Line.mid(Eq + 1).trimmed();
      if (Sec == "GENERAL") continue;
      if (Key == "RADIUS") {
        bool Ok = false;
        const int R = Value.toInt(&Ok);
        // Radii are held to 0 to 30, so 50 is stored as 30. Text that is not a number is counted
        // as bad and the earlier radius stays.
        if (Ok) FRawInts.insert(Sec + ".RADIUS", Clamp(R, 0, 30));
        else ++Bad;
        continue;
      }
      const QColor C = ParseColor(Value);
      if (!C.isValid()) {
        ++Bad;
        continue;
      }
      // Color1 under [Button] is stored as "BUTTON.COLOR1", while RowOdd under [Colors] is stored
      // as plain "ROWODD".
      const QString Full = Sec == "COLORS" ? Key : Sec + "." + Key;
      FRawColors.insert(Full, C);
    }
  }
  // Bad values are counted and logged in one line, so a broken skin does not flood the log.
  if (Bad)
    SkinLog(QStringLiteral("Skin \"%1\": %2 value(s) that are not colours were ignored").arg(Folder).arg(Bad));
  QFile Qss(QDir(Folder).filePath("style.qss"));
  // The sheet is optional; without it FRawStyleSheet stays empty from LoadBuiltIn().
  if (Qss.exists()) {
    if (Qss.open(QIODevice::ReadOnly))
      FRawStyleSheet = QString::fromUtf8(Qss.readAll());
    else
      SkinLog(QStringLiteral("Skin \"%1\": style.qss cannot be read").arg(Folder));
  }
  FLoadedSkin = QFileInfo(Folder).fileName();
  return true;
}

void TsSkinManager::Reload()
{
  QString Folder = FindSkinFolder(FSkinName);
  // The fallback runs from the wanted skin to the default skin's folder and then to the built-in
  // colours. FSkinName keeps the wanted name throughout, so a later Reload() looks for it again.
  if (Folder.isEmpty()) {
    const QString Def = FindSkinFolder(QString::fromLatin1(DefaultSkinName));
    SkinLog(QStringLiteral("Skin \"%1\" not found in \"%2\"; using %3")
                .arg(FSkinName, FSkinDirectory,
                     Def.isEmpty() ? QStringLiteral("the built-in colours")
                                   : QStringLiteral("\"%1\"").arg(QFileInfo(Def).fileName())));
    Folder = Def;
  }
  if (Folder.isEmpty() || !LoadFolder(Folder)) LoadBuiltIn();
  ApplyToApplication();
}

QColor TsSkinManager::Adjust(const QColor& C) const
{
  if (!C.isValid() || (FHueOffset == 0 && FSaturation == 0 && FBrightness == 0)) return C;
  int H, S, V, A;
  C.getHsv(&H, &S, &V, &A);
  // Qt reports hue -1 for greys, which have none to turn. The double remainder keeps the result in
  // 0 to 359: 350 + 20 gives 10, and 10 - 30 gives 340.
  if (H >= 0) H = ((H + FHueOffset) % 360 + 360) % 360;
  // Saturation is a percentage of what the colour has, so -100 makes it grey. Brightness is added
  // instead, so +20 adds 51 to any value, black included. Both are cut to 0 to 255.
  S = Clamp(S * (100 + FSaturation) / 100, 0, 255);
  V = Clamp(V + FBrightness * 255 / 100, 0, 255);
  // A grey is rebuilt with saturation 0, which keeps it grey whatever hue is passed.
  return QColor::fromHsv(H < 0 ? 0 : H, H < 0 ? 0 : S, V, A).toRgb();
}

QColor TsSkinManager::Color(const QString& Name, const QColor& Fallback) const
{
  const auto It = FRawColors.constFind(Name.toUpper());
  // The fallback is returned without adjustment. Section() depends on this, as its fallbacks come
  // from colours already adjusted.
  if (It == FRawColors.cend()) return Fallback;
  return Adjust(*It);
}

TsSkinSection TsSkinManager::Section(const QString& Name) const
{
  const QString S = Name.toUpper() + ".";
  // COLOR1 decides whether a section exists. A section without it is taken wholly from BUTTON,
  // even if it sets other keys.
  const bool Known = FRawColors.contains(S + "COLOR1");
  const QString Base = Known ? S : QStringLiteral("BUTTON.");
  auto Get = [&](const char* Key, const QColor& Fb) { return Color(Base + Key, Fb); };
  TsSkinSection R;
  // The order matters, since later defaults are worked out from fields already filled: with only
  // Color1 given, Color2 equals it and the border is a darker shade of it.
  R.Color1 = Get("COLOR1", QColor(Qt::white));
  R.Color2 = Get("COLOR2", R.Color1);
  R.HotColor1 = Get("HOTCOLOR1", R.Color1.lighter(105));
  R.HotColor2 = Get("HOTCOLOR2", R.Color2.lighter(105));
  // The pressed defaults swap the two ends of the gradient, so the face looks sunken.
  R.PressedColor1 = Get("PRESSEDCOLOR1", R.Color2.darker(110));
  R.PressedColor2 = Get("PRESSEDCOLOR2", R.Color1.darker(105));
  R.FontColor = Get("FONTCOLOR", QColor(Qt::black));
  R.HotFontColor = Get("HOTFONTCOLOR", R.FontColor);
  R.BorderColor = Get("BORDERCOLOR", R.Color2.darker(130));
  R.Radius = FRawInts.value(Base + "RADIUS", 3);
  return R;
}

void TsSkinManager::ApplyToApplication()
{
  emit BeforeChange();
  // Starts from the saved palette, not the one in use, so roles without a skin colour keep the
  // application's own and repeated calls do not pile up.
  QPalette P = FSavedPalette;
  for (const auto& Role : PaletteRoles) {
    const QString Name = QString::fromLatin1(Role);
    const QColor C = Color("PALETTE." + Name);
    // This sets the role for all colour groups, the disabled one too, so the fading below has to
    // come after the loop.
    if (C.isValid()) P.setColor(RoleOf(Name), C);
  }
  // Texts of disabled controls: half way to their background, so that a
  // disabled button or box does not look like an enabled one.
  const auto Fade = [&](QPalette::ColorRole Text, QPalette::ColorRole Back) {
    const QColor T = P.color(QPalette::Active, Text), B = P.color(QPalette::Active, Back);
    // In the built-in skin, button text #12345a on #e3ecf6 fades to #7a90a8.
    P.setColor(QPalette::Disabled, Text,
               QColor((T.red() + B.red()) / 2, (T.green() + B.green()) / 2, (T.blue() + B.blue()) / 2));
  };
  Fade(QPalette::ButtonText, QPalette::Button);
  Fade(QPalette::WindowText, QPalette::Window);
  Fade(QPalette::Text, QPalette::Base);
  FPalette = P;
  // "@SECTION.Key" and "@Name" become the adjusted colours; unknown names
  // stay as they are so a broken sheet shows where it is wrong.
  static const QRegularExpression Var(QStringLiteral("@([A-Za-z_][A-Za-z0-9_]*(?:\\.[A-Za-z0-9_]+)?)"));
  // Text between the matches is copied unchanged, with Last marking the end of the part already
  // handled. FRawStyleSheet keeps its variables, so it can be expanded again after each
  // adjustment.
  QString Out;
  qsizetype Last = 0;
  auto It = Var.globalMatch(FRawStyleSheet);
  while (It.hasNext()) {
    const auto M = It.next();
    Out += FRawStyleSheet.mid(Last, M.capturedStart() - Last);
    const QString Key = M.captured(1).toUpper();
    QColor C = Color(Key);
    // Lets a sheet write "@Window" for the palette colour; a key stored under the plain name comes
    // first.
    if (!C.isValid()) C = Color("PALETTE." + Key);
    // The eight-digit form is used only when the colour is partly transparent.
    Out += C.isValid() ? C.name(C.alpha() < 255 ? QColor::HexArgb : QColor::HexRgb) : M.captured(0);
    Last = M.capturedEnd();
  }
  Out += FRawStyleSheet.mid(Last);
  FStyleSheet = Out;
  if (FActive && GCurrent == this) {
    if (auto* App = qobject_cast<QApplication*>(qApp)) {
      QApplication::setPalette(FPalette);
      App->setStyleSheet(FStyleSheet);
      // Controls that paint from CurrentSection() read their colours while painting, so they need
      // a repaint even if neither palette nor sheet changed for them.
      for (QWidget* W : QApplication::allWidgets()) W->update();
    }
  }
  emit AfterChange();
}

TsSkinSection TsSkinManager::BuiltInSection(const QString& Name)
{
  static TsSkinManager* Plain = nullptr;
  // This instance is never activated and gets no directory or adjustments, so it keeps the
  // built-in values and does not touch the application.
  if (!Plain) Plain = new TsSkinManager();  // lives to the end of the program
  return Plain->Section(Name);
}

TsSkinSection TsSkinManager::CurrentSection(const QString& Name)
{
  return GCurrent ? GCurrent->Section(Name) : BuiltInSection(Name);
}

QColor TsSkinManager::CurrentColor(const QString& Name, const QColor& Fallback)
{
  if (GCurrent) return GCurrent->Color(Name, Fallback);
  // Reads the table directly; with no current manager there are no adjustments to apply.
  const auto It = BuiltInColors().constFind(Name.toUpper());
  return It == BuiltInColors().cend() ? Fallback : ParseColor(*It);
}

void PaintSkinFace(QPainter& P, const QRect& R, const QColor& C1, const QColor& C2,
                   const QColor& Border, int Radius)
{
  P.save();
  P.setRenderHint(QPainter::Antialiasing, Radius > 0);
  // Moves the outline to pixel centres so that a one pixel line stays sharp: a width of 100 runs
  // from 0.5 to 99.5.
  const QRectF F = QRectF(R).adjusted(0.5, 0.5, -0.5, -0.5);
  QLinearGradient G(F.topLeft(), F.bottomLeft());
  G.setColorAt(0, C1);
  G.setColorAt(1, C2);
  P.setBrush(G);
  // An invalid or fully transparent border colour means no outline, which is how Paint() draws a
  // flat speed button.
  P.setPen(Border.isValid() && Border.alpha() > 0 ? QPen(Border, 1) : QPen(Qt::NoPen));
  if (Radius > 0)
    P.drawRoundedRect(F, Radius, Radius);
  else
    P.drawRect(F);
  P.restore();
}
