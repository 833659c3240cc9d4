// Client settings against a real halvero-server: defaults filled into an
// empty Settings table, the theme mirror, saving, empty and bad values, the
// rows that always belong to user 0, and numbers independent of the locale.
#include "Client/Source/Core/ClientSettings.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/IniFile.h"
#include "Platform/Remote/WireEncoding.h"
#include "SecurityTestSupport.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The tests share one server and one Settings table and run in the order declared. The first needs
// the table empty, and the later ones work on the rows it leaves, so moving a test can change what
// the next one finds.
class tst_ClientSettings : public QObject
{
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void emptyTableFillsWithDefaults();
  void saveKeepsRowCountAndNamesEmptyRows();
  void emptyValueLoadsDefaultButStaysEmpty();
  void badValueGivesDefaultAndIsLogged();
  void numbersIgnoreTheLocale();
  void rowsOfUserZero();

private:
  // Reads the stored text straight from the table, past ClientSetup and SetupData, so a test can
  // tell what was saved from what is in memory. It covers rows of department 0.
  QString Value(int Id, int User = 0) const
  {
    return MethodAdminClient->DLookup("Settings", "Setting_value",
                                      QStringLiteral("Setting_id=%1 and User_ID=%2 and Dept_ID=0").arg(Id).arg(User));
  }
  // Returns the whole log as text, or an empty string when the file cannot be opened.
  QString Log() const
  {
    QFile F(LogFileName());
    return F.open(QIODevice::ReadOnly) ? FromAnsi(F.readAll()) : QString();
  }
  TSecurityServer FServer;
};

void tst_ClientSettings::initTestCase()
{
  QVERIFY(FServer.Start());
}

void tst_ClientSettings::cleanupTestCase()
{
  FServer.Stop();
}

void tst_ClientSettings::emptyTableFillsWithDefaults()
{
  // The counts below hold only if no row existed before the first load.
  QCOMPARE(CountRecords("Settings", QString()), 0);
  TMsgRecorder Rec;
  LoadSettings(0, 0);
  QCOMPARE(Rec.Count(), 0);
  // One row per setting of the two tables: 31 client settings and 15 theme ones.
  QCOMPARE(CountRecords("Settings", QString()), 46);
  // The same number with the filter shows that each of the rows belongs to user 0 and department
  // 0.
  QCOMPARE(CountRecords("Settings", "User_ID=0 and Dept_ID=0"), 46);
  QCOMPARE(MethodAdminClient->DLookup("Settings", "Setting_name", "Setting_id=525"), QString("StrToFont"));
  QCOMPARE(Value(525), QString("Tahoma, 8"));
  QCOMPARE(Value(121), QString("31"));
  QCOMPARE(ClientSetup.BadgeDigits, 5);
  QCOMPARE(ClientSetup.GRowCount, 31);
  QCOMPARE(ClientSetup.AutPDays, QString("0000000"));
  QVERIFY(ClientSetup.KeepTransFile);
  QVERIFY(ClientSetup.ShowallTableField);
  QCOMPARE(ClientSetup.OverTimeScale, 1.0);
  QCOMPARE(ClientSetup.DateFormat, QString("dd/mm/yyyy"));
  QCOMPARE(SetupData.Maincolor, 12184480);
  QCOMPARE(SetupData.MSStyle, tsWindows10);
  QCOMPARE(SetupData.BorderSkinName, QString("Air (internal)"));
  // The theme reached the workstation's mirror with the table's values.
  TIniFile Ini(IniFileName());
  // The mirror holds one key for each of the 15 theme settings, written by the load itself without
  // a save.
  QCOMPARE(Ini.ReadSection("MainTheme").size(), 15);
  QCOMPARE(Ini.ReadString("MainTheme", "SetupData.Maincolor", ""), QString("12184480"));
  QCOMPARE(Ini.ReadString("MainTheme", "SetupData.MenuBackground", ""), QString("14931654"));
  // A second load creates nothing.
  LoadSettings(0, 0);
  QCOMPARE(CountRecords("Settings", QString()), 46);
}

void tst_ClientSettings::saveKeepsRowCountAndNamesEmptyRows()
{
  // Blanks the name of one row, to see that a save gives it its name again.
  QVERIFY(ExecServerSQL("Update Settings set Setting_name='' where Setting_id=122"));
  LoadSettings(0, 0);
  // These changes are in memory alone until SaveSettings writes them, both to the table and, for
  // the theme, to the ini file.
  ClientSetup.AutoPoll = true;
  ClientSetup.AutPDays = "1010101";
  SetupData.Maincolor = 255;
  SaveSettings(0, 0);
  QCOMPARE(CountRecords("Settings", QString()), 46);
  QCOMPARE(Value(122), QString("True"));
  QCOMPARE(Value(123), QString("1010101"));
  QCOMPARE(Value(517), QString("255"));
  QCOMPARE(MethodAdminClient->DLookup("Settings", "Setting_name", "Setting_id=122"), QString("AutoPoll"));
  // The font row keeps the name it was made with.
  QCOMPARE(MethodAdminClient->DLookup("Settings", "Setting_name", "Setting_id=525"), QString("StrToFont"));
  QCOMPARE(TIniFile(IniFileName()).ReadString("MainTheme", "SetupData.Maincolor", ""), QString("255"));
  // Clears the client settings in memory, so AutoPoll can be true below only because it was read
  // from the table.
  ClientSetup = TClientSetupRec();
  LoadSettings(0, 0);
  QVERIFY(ClientSetup.AutoPoll);
  QCOMPARE(SetupData.Maincolor, 255);
}

void tst_ClientSettings::emptyValueLoadsDefaultButStaysEmpty()
{
  QVERIFY(ExecServerSQL("Update Settings set Setting_value='' where Setting_id=129"));
  // 0 differs from the default of 30, so the check below shows that the load set the value.
  ClientSetup.OverTimeUnit = 0;
  LoadSettings(0, 0);
  QCOMPARE(ClientSetup.OverTimeUnit, 30);
  // The load uses the default without writing it back. The row is filled by the save that follows,
  // which stores the value now in memory.
  QCOMPARE(Value(129), QString());
  SaveSettings(0, 0);
  QCOMPARE(Value(129), QString("30"));
}

void tst_ClientSettings::badValueGivesDefaultAndIsLogged()
{
  // A word where a number belongs, then a word that is neither True nor False, then a good value
  // in a row with a higher id. The last one shows that a bad value does not stop the load.
  QVERIFY(ExecServerSQL("Update Settings set Setting_value='five' where Setting_id=109"));
  QVERIFY(ExecServerSQL("Update Settings set Setting_value='sometimes' where Setting_id=523"));
  QVERIFY(ExecServerSQL("Update Settings set Setting_value='Graphite' where Setting_id=529"));
  ClientSetup.BadgeDigits = 0;
  LoadSettings(0, 0);
  QCOMPARE(ClientSetup.BadgeDigits, 5);
  QVERIFY(SetupData.Flat);
  QCOMPARE(SetupData.BorderSkinName, QString("Graphite"));  // later settings still load
  QVERIFY(Log().contains("BadgeDigits"));
  QVERIFY(Log().contains("sometimes"));
  QCOMPARE(TIniFile(IniFileName()).ReadString("MainTheme", "SetupData.BorderSkinName", ""), QString("Graphite"));
}

void tst_ClientSettings::numbersIgnoreTheLocale()
{
  // German writes a decimal comma. If saving followed the default locale, 1.5 would be stored as
  // "1,5" and the comparison below would fail.
  QLocale::setDefault(QLocale(QLocale::German));
  LoadSettings(0, 0);
  ClientSetup.OverTimeScale = 1.5;
  ClientSetup.AutoPollLastDate = 46000.25;
  SaveSettings(0, 0);
  QCOMPARE(Value(130), QString("1.5"));
  QCOMPARE(Value(126), QString("46000.25"));
  // A comma written by another workstation still reads.
  QVERIFY(ExecServerSQL("Update Settings set Setting_value='2,75' where Setting_id=131"));
  // The row for 131 holds "2,75" and the one for 130 holds "1.5", so a single load has to read
  // both forms.
  LoadSettings(0, 0);
  QCOMPARE(ClientSetup.HOverTimeScale, 2.75);
  QCOMPARE(ClientSetup.OverTimeScale, 1.5);
  // The default locale belongs to the whole process and has to be put back for the tests that
  // follow.
  QLocale::setDefault(QLocale::c());
}

void tst_ClientSettings::rowsOfUserZero()
{
  // Counted first because the table already holds the rows of user 0; the checks below look at
  // what user 7 adds.
  const int Before = CountRecords("Settings", QString());
  LoadSettings(7, 0);
  // 28 client settings and the 15 theme rows are made for user 7; 139 to 141 stay user 0.
  QCOMPARE(CountRecords("Settings", "User_ID=7"), 43);
  QCOMPARE(CountRecords("Settings", "User_ID=7 and Setting_id>=139 and Setting_id<=141"), 0);
  SaveSettings(7, 0);
  // Still 43 more after the save: saving for user 7 updates the rows made by the load and adds
  // none.
  QCOMPARE(CountRecords("Settings", QString()), Before + 43);
  QCOMPARE(CountRecords("Settings", "User_ID=7 and Setting_id>=139"), 15);  // saved only as user 0
}

QTEST_MAIN(tst_ClientSettings)
#include "tst_ClientSettings.moc"
