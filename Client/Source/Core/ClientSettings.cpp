/*
 * Loads and saves the program's settings, one row per setting in the Settings table, to and from
 * the global records ClientSetup and SetupData. A table of entries ties each id to a default text
 * and to a pair of functions that write and read one record field, so loading and saving are loops
 * over that table. Loading turns row text into fields, creates rows that do not exist yet and
 * falls back to the default for text that does not convert. Saving turns the fields back into text
 * and writes each row by itself, so one refused row does not hold back the others. The data set
 * must have opened, otherwise both leave without touching the records or the rows.
 */
#include "Client/Source/Core/ClientSettings.h"

#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/FormData.h"
#include "Client/Source/Core/ProviderData.h"
#include "Library/K11/K11.h"
#include "Platform/Data/ClientDataSet.h"

#include <functional>

TClientSetupRec ClientSetup;

namespace {

// Swallows whatever the log throws, because it is called from inside catch blocks: an exception
// escaping here would end the loop over the remaining settings.
void SettingsLog(const QString& Text)
{
  try {
    AppendLogLine(Text);
  } catch (...) {
  }
}

// One setting: its id, stored name, default text, whose user it is, and how
// its value goes into and comes out of the records.
struct TSetting {
  // The row is found by this number together with user and department, never by its name. The
  // sequence has gaps, such as 127 and 132, so an id is not a position in the list.
  int Id;
  QString Name;
  // Stands in when the row is missing, when its value is empty and when its text does not convert,
  // so it must itself be text that Set accepts.
  QString Default;
  bool UserZero;  // 0 whatever user the caller passes
  std::function<bool(const QString&)> Set;  // false: the text does not convert
  std::function<QString()> Get;
};

// Makes the Set function for a 32-bit field. F is held by reference, so the field must outlive the
// returned function.
std::function<bool(const QString&)> IntInto(std::int32_t& F)
{
  return [&F](const QString& T) {
    // Converting into a local first means F keeps its old value when the text is refused.
    std::int32_t V;
    if (!ThemeTextToInt(T, V)) return false;
    F = V;
    return true;
  };
}

std::function<bool(const QString&)> SmallInto(std::int16_t& F)
{
  return [&F](const QString& T) {
    std::int32_t V;
    // The range is checked before narrowing: 40000 would otherwise become -25536 in a 16-bit
    // field. Refusing it makes LoadSettings log the text and use the default.
    if (!ThemeTextToInt(T, V) || V < -32768 || V > 32767) return false;
    F = std::int16_t(V);
    return true;
  };
}

std::function<bool(const QString&)> BoolInto(bool& F)
{
  return [&F](const QString& T) { return ThemeTextToBool(T, F); };
}

std::function<bool(const QString&)> FloatInto(double& F)
{
  return [&F](const QString& T) { return SettingTextToFloat(T, F); };
}

std::function<bool(const QString&)> TextInto(QString& F)
{
  // Any text is accepted, so the fallback for unconvertible values never applies to these
  // settings.
  return [&F](const QString& T) {
    F = T;
    return true;
  };
}

QString B(bool V) { return ThemeBoolText(V); }

// Both tables in id order. LoadFont tells the font row's name: "StrToFont"
// when the load creates it, "fontbutton" when the save does.
QList<TSetting> Settings(bool ForSave)
{
  // The entries hold no values of their own: Set and Get work directly on the two global records.
  // The list is built anew for each load or save because ForSave changes the font row's name and
  // the user of the theme rows.
  TClientSetupRec& S = ClientSetup;
  TSetupDataRec& T = SetupData;
  auto I = [](std::int32_t V) { return QString::number(V); };
  QList<TSetting> L = {
      {109, "BadgeDigits", "5", false, IntInto(S.BadgeDigits), [&] { return I(S.BadgeDigits); }},
      {110, "LeaveEarly", "False", false, BoolInto(S.LeaveEarly), [&] { return B(S.LeaveEarly); }},
      {111, "IgnoreTransbef", "False", false, BoolInto(S.IgnoreTransbef), [&] { return B(S.IgnoreTransbef); }},
      {112, "IgnoreTransbefTime", "", false, TextInto(S.IgnoreTransbefTime), [&] { return S.IgnoreTransbefTime; }},
      {113, "BadgeOffset", "0", false, IntInto(S.BadgeOffset), [&] { return I(S.BadgeOffset); }},
      {114, "MaxBadgeDigits", "5", false, IntInto(S.MaxBadgeDigits), [&] { return I(S.MaxBadgeDigits); }},
      {115, "AlphaNumericBabge", "False", false, BoolInto(S.AlphaNumericBabge), [&] { return B(S.AlphaNumericBabge); }},
      {116, "BadgeSeq", "0", false, SmallInto(S.BadgeSeq), [&] { return I(S.BadgeSeq); }},
      {117, "BadgeSeqStart", "1", false, TextInto(S.BadgeSeqStart), [&] { return S.BadgeSeqStart; }},
      {118, "DateFormat", "dd/mm/yyyy", false, TextInto(S.DateFormat), [&] { return S.DateFormat; }},
      {119, "DateSeparator", "-", false, TextInto(S.DateSeparator), [&] { return S.DateSeparator; }},
      {120, "TimeAM_PM", "False", false, BoolInto(S.TimeAM_PM), [&] { return B(S.TimeAM_PM); }},
      {121, "GRowCount", "31", false, SmallInto(S.GRowCount), [&] { return I(S.GRowCount); }},
      {122, "AutoPoll", "False", false, BoolInto(S.AutoPoll), [&] { return B(S.AutoPoll); }},
      {123, "AutPDays", "0000000", false, TextInto(S.AutPDays), [&] { return S.AutPDays; }},
      {124, "AutoPExecT", "00:00", false, TextInto(S.AutoPExecT), [&] { return S.AutoPExecT; }},
      {125, "AutoPExecM", "15", false, SmallInto(S.AutoPExecM), [&] { return I(S.AutoPExecM); }},
      {126, "AutoPollLastDate", "0", false, FloatInto(S.AutoPollLastDate), [&] { return SettingFloatText(S.AutoPollLastDate); }},
      {128, "KeepTransFile", "True", false, BoolInto(S.KeepTransFile), [&] { return B(S.KeepTransFile); }},
      {129, "OverTimeUnit", "30", false, IntInto(S.OverTimeUnit), [&] { return I(S.OverTimeUnit); }},
      {130, "OverTimeScale", "1", false, FloatInto(S.OverTimeScale), [&] { return SettingFloatText(S.OverTimeScale); }},
      {131, "HOverTimeScale", "1", false, FloatInto(S.HOverTimeScale), [&] { return SettingFloatText(S.HOverTimeScale); }},
      {133, "ClockReset", "False", false, BoolInto(S.ClockReset), [&] { return B(S.ClockReset); }},
      {134, "UseSerialAmano", "False", false, BoolInto(S.UseSerialAmano), [&] { return B(S.UseSerialAmano); }},
      {135, "UseBeginEndShifts", "False", false, BoolInto(S.UseBeginEndShifts), [&] { return B(S.UseBeginEndShifts); }},
      {136, "PrintNeedAdminPassword", "False", false, BoolInto(S.PrintNeedAdminPassword), [&] { return B(S.PrintNeedAdminPassword); }},
      {137, "maxPrint_count", "0", false, IntInto(S.maxPrint_count), [&] { return I(S.maxPrint_count); }},
      {138, "PrintPassword", "", false, TextInto(S.PrintPassword), [&] { return S.PrintPassword; }},
      {139, "ShowallTableField", "True", true, BoolInto(S.ShowallTableField), [&] { return B(S.ShowallTableField); }},
      {140, "ShowAllCardDesignData", "True", true, BoolInto(S.ShowAllCardDesignData), [&] { return B(S.ShowAllCardDesignData); }},
      {141, "LogoPath", "", true, TextInto(S.LogoPath), [&] { return S.LogoPath; }},
      // The theme: loaded with the caller's user, always saved as user 0.
      {517, "Maincolor", "12184480", ForSave, IntInto(T.Maincolor), [&] { return I(T.Maincolor); }},
      {518, "Tocolor", "14931654", ForSave, IntInto(T.Tocolor), [&] { return I(T.Tocolor); }},
      {519, "FromColor", "16382709", ForSave, IntInto(T.FromColor), [&] { return I(T.FromColor); }},
      {520, "Hovercolor", "15793151", ForSave, IntInto(T.Hovercolor), [&] { return I(T.Hovercolor); }},
      {521, "buttonColors", "14931654", ForSave, IntInto(T.buttonColors), [&] { return I(T.buttonColors); }},
      {522, "Transparent", "True", ForSave, BoolInto(T.Transparent), [&] { return B(T.Transparent); }},
      {523, "Flat", "True", ForSave, BoolInto(T.Flat), [&] { return B(T.Flat); }},
      {524, "MenuBackground", "14931654", ForSave, IntInto(T.MenuBackground), [&] { return I(T.MenuBackground); }},
      {525, ForSave ? "fontbutton" : "StrToFont", "Tahoma, 8", ForSave,
       [&](const QString& Text) {
         // Reports success whatever the text is, so LoadSettings does not log a bad font text or
         // replace it with the default.
         T.SetFontText(Text);
         return true;
       },
       [&] { return T.FontText(); }},
      {526, "MSStyleName", "Windows 10", ForSave, TextInto(T.MSStyleName), [&] { return T.MSStyleName; }},
      {527, "MSStylei", "2", ForSave,
       [&](const QString& Text) {
         std::int32_t V;
         if (!ThemeTextToInt(Text, V)) return false;
         T.MSStylei = V;
         // The style is worked out from the name and the number together. Id 526 has already
         // filled MSStyleName when id 527 gets here, so these two entries must stay in this order.
         T.MSStyle = StyleFromName(T.MSStyleName, T.MSStylei);
         return true;
       },
       [&] { return I(T.MSStylei); }},
      {528, "UseglassButton", "False", ForSave, BoolInto(T.UseglassButton), [&] { return B(T.UseglassButton); }},
      {529, "BorderSkinName", "Air (internal)", ForSave, TextInto(T.BorderSkinName), [&] { return T.BorderSkinName; }},
      {530, "CornerRadius", "22", ForSave, IntInto(T.CornerRadius), [&] { return I(T.CornerRadius); }},
      {531, "Rounding", "8", ForSave, IntInto(T.Rounding), [&] { return I(T.Rounding); }},
  };
  return L;
}

// The value lists given to Locate must follow this field order: setting, user, department.
const QString KeyFields = QStringLiteral("Setting_id;User_ID;Dept_ID");

// Finds or makes the row and gives it Value; applied at once. Errors are
// logged and never stop the caller.
void PutSetting(TClientDataSet& D, int Id, const QString& Name, const QString& Value, int DeptId, int UserId)
{
  try {
    if (D.Locate(KeyFields, QVariantList{Id, UserId, DeptId})) {
      D.Edit();
    } else {
      D.Append();
      D.FieldByName("Setting_id")->SetAsInteger(Id);
      D.FieldByName("User_ID")->SetAsInteger(UserId);
      D.FieldByName("Dept_ID")->SetAsInteger(DeptId);
      D.FieldByName("Setting_name")->SetAsString(Name);
    }
    // Fills in the name of an existing row that has none. A name already there is kept, so a font
    // row created by a load stays "StrToFont" after a save.
    if (D.FieldByName("Setting_name")->AsString().isEmpty()) D.FieldByName("Setting_name")->SetAsString(Name);
    D.FieldByName("Setting_value")->SetAsString(Value);
    D.Post();
    D.ApplyUpdates(0);
  } catch (const std::exception& E) {
    SettingsLog(QStringLiteral("CopyStreamToFile1:") + QString::fromUtf8(E.what()));
    // Undoing can fail as well, and that must not reach the caller's loop either.
    try {
      // A refused row is not offered again with the next setting's apply.
      if (D.State() == dsEdit || D.State() == dsInsert) D.Cancel();
      // Cancel drops a row still being edited; this drops one that was posted but then refused by
      // ApplyUpdates.
      D.CancelUpdates();
    } catch (...) {
    }
  }
}

// Returns the stored text of one setting. A missing row is created with the default, so a first
// load also fills the table; if that write fails, the default is still returned.
QString ReadSetting(TClientDataSet& D, int Id, const QString& Name, const QString& Default, int DeptId, int UserId)
{
  QString Result = Default;
  try {
    if (D.Locate(KeyFields, QVariantList{Id, UserId, 0})) {
      const QVariant V = D.FieldByName("Setting_value")->Value();
      Result = V.isValid() ? V.toString() : QString();
    } else {
      PutSetting(D, Id, Name, Default, DeptId, UserId);
    }
  } catch (const std::exception& E) {
    SettingsLog(QStringLiteral("Settings: reading %1 failed: %2").arg(Name, QString::fromUtf8(E.what())));
    Result = Default;
  }
  // An empty value counts as not set: a blank DateSeparator loads as "-".
  if (Result.isEmpty()) Result = Default;
  return Result;
}

}  // namespace

// Fifteen significant digits hide binary rounding noise, so 0.1 + 0.2 is stored as "0.3". The
// decimal sign is a point in every locale.
QString SettingFloatText(double Value) { return QString::number(Value, 'g', 15); }

bool SettingTextToFloat(const QString& Text, double& Value)
{
  QString T = Text.trimmed();
  // A single comma without a point is taken as the decimal sign: "1,5" gives 1.5, and "1,234"
  // gives 1.234, not a thousand. "1,234.5" is left as it is and then refused.
  if (T.count(',') == 1 && !T.contains('.')) T.replace(',', '.');
  bool Ok = false;
  const double V = T.toDouble(&Ok);  // the C locale: never the workstation's
  // Value is written only on success, so the caller's field survives bad text.
  if (Ok) Value = V;
  return Ok;
}

// UserId selects the rows except for entries marked UserZero. With user 7, id 517 is looked up for
// user 7 but id 139 for user 0.
void LoadSettings(int UserId, int DeptId)
{
  try {
    TClientDataSet D;
    OpenProviderDataSet(&D, QStringLiteral("Settingdb_"), QStringLiteral("Select * from Settings"), QString(), true);
    if (!D.Active()) return;
    for (const TSetting& S : Settings(false)) {
      const QString Text = ReadSetting(D, S.Id, S.Name, S.Default, DeptId, S.UserZero ? 0 : UserId);
      if (!S.Set(Text)) {
        SettingsLog(QStringLiteral("Settings: %1 (%2) holds \"%3\", which is not a valid value; %4 is used")
                        .arg(S.Name)
                        .arg(S.Id)
                        .arg(Text, S.Default));
        // Only the field in memory gets the default; the bad text stays in its row and is logged
        // again at the next load, until a save overwrites it.
        S.Set(S.Default);
      }
    }
    SaveMainTheme();
    // A skin that is already active is left alone. Otherwise the name just loaded and the
    // directory are set before SkinStep runs.
    if (FormData && !FormData->sSkinManager1->Active()) {
      FormData->sSkinManager1->SetSkinName(SetupData.BorderSkinName);
      FormData->sSkinManager1->SetSkinDirectory(QStringLiteral("Skins"));
      FormData->SkinStep();
    }
    D.Close();
  } catch (const std::exception& E) {
    SettingsLog(QStringLiteral("Settings: loading stopped: %1").arg(QString::fromUtf8(E.what())));
  }
}

// Writes the current fields back. For user 7, id 109 goes to user 7, while ids 139 to 141 and the
// theme, 517 to 531, go to user 0.
void SaveSettings(int UserId, int DeptId)
{
  try {
    TClientDataSet D;
    OpenProviderDataSet(&D, QStringLiteral("Settingdb"), QStringLiteral("Select * from Settings"), QString(), true);
    if (!D.Active()) return;
    for (const TSetting& S : Settings(true))
      PutSetting(D, S.Id, S.Name, S.Get(), DeptId, S.UserZero ? 0 : UserId);
    SaveMainTheme();
    D.Close();
  } catch (const std::exception& E) {
    // PutSetting handles a failing row itself, so what arrives here comes from the steps around
    // it, such as opening the data set.
    SettingsLog(QStringLiteral("Settings: saving stopped: %1").arg(QString::fromUtf8(E.what())));
  }
}
