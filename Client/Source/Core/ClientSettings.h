#pragma once
// Client settings shared by every user of one server: rows of the server's
// Settings table (Setting_id, User_ID, Dept_ID, Setting_name, Setting_value),
// loaded at login into ClientSetup and the theme (SetupData), edited by the
// program options and saved back. A setting missing on the server is created
// with its default the first time it is loaded.
//
// Values are stored as text: integers in decimal, Booleans "True"/"False",
// floating-point numbers with a "." whatever the workstation's locale (a ","
// written by an older workstation is still read), fonts as font texts.
#include "Client/Source/Core/ThemeSettings.h"

#include <QString>
#include <cstdint>

struct TClientSetupRec {
  std::int32_t BadgeDigits = 0;
  std::int32_t MaxBadgeDigits = 0;
  std::int32_t BadgeOffset = 0;
  std::int16_t BadgeSeq = 0;
  QString BadgeSeqStart;
  bool AlphaNumericBabge = false;
  bool IgnoreTransbef = false;
  QString IgnoreTransbefTime;
  bool LeaveEarly = false;
  bool KeepTransFile = false;
  std::int32_t OverTimeUnit = 0;
  double OverTimeScale = 0;
  double HOverTimeScale = 0;
  QString DateFormat;
  QString DateSeparator;
  bool TimeAM_PM = false;
  std::int16_t GRowCount = 0;
  bool AutoPoll = false;
  QString AutPDays;  // one character per weekday, Saturday first
  QString AutoPExecT;
  std::int16_t AutoPExecM = 0;
  double AutoPollLastDate = 0;
  bool ClockReset = false;
  bool UseSerialAmano = false;
  bool UseBeginEndShifts = false;
  bool PrintNeedAdminPassword = false;
  std::int32_t maxPrint_count = 0;
  QString PrintPassword;
  QString LogoPath;
  bool ShowallTableField = false;
  bool ShowAllCardDesignData = false;
};

extern TClientSetupRec ClientSetup;

// Fills ClientSetup and SetupData from the Settings table (creating missing
// rows with their defaults), writes the theme mirror and applies the skin
// when none is active yet. A stored value that does not convert gives the
// default and a trace-log line. Every caller passes 0 and 0.
void LoadSettings(int UserId, int DeptId);
// Writes every setting (ids 109-138 with UserId, 139-141 and the theme with
// user 0) and the theme mirror. Errors of a setting are logged per setting.
void SaveSettings(int UserId, int DeptId);

// The stored text of a floating-point value ("." decimal separator).
QString SettingFloatText(double Value);
// Reads a stored floating-point text ("." or ","); false when it is none.
bool SettingTextToFloat(const QString& Text, double& Value);
