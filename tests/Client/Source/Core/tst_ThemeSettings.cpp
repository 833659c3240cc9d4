// The theme mirror in the INI section "MainTheme": defaults, round trip,
// style names, and bad values that fall back to the default with a log line.
#include "Client/Source/Core/ThemeSettings.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_TextUtils.h"
#include "Platform/Base/IniFile.h"
#include "Platform/Base/ProgramPaths.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

// The tests move theme values between the global SetupData and the INI file through LoadMainTheme
// and SaveMainTheme, and compare the two sides. Some set fields, save, reset the record and load
// it again; others write raw texts with WriteIniValue to see how loading treats them. Both the
// record and the file outlive a single test, so init replaces the directory and the record before
// each one. Messages about rejected values are read back from the log file through Log.
class TestThemeSettings : public QObject
{
  Q_OBJECT
private slots:
  void init();
  void missingSectionGivesMirrorDefaults();
  void saveAndLoadRoundTrip();
  void styleFromName_data();
  void styleFromName();
  void badValuesFallBackAndAreLogged();
  void flagsAcceptNumbers();

private:
  // A pointer, so that init can swap in a new directory; the old one is deleted with its files at
  // that moment.
  std::unique_ptr<QTemporaryDir> FTmp;
  QString Log() const
  {
    // A log that cannot be opened gives an empty text, so a check for a message fails in the
    // ordinary way.
    QFile F(LogFileName());
    return F.open(QIODevice::ReadOnly) ? QString::fromUtf8(F.readAll()) : QString();
  }
};

void TestThemeSettings::init()
{
  FTmp = std::make_unique<QTemporaryDir>();
  SetProgramFileName(FTmp->filePath("halvero"));
  // Without this reset, values left by an earlier test could pass for defaults.
  SetupData = TSetupDataRec();
}

void TestThemeSettings::missingSectionGivesMirrorDefaults()
{
  LoadMainTheme();
  // D refers to the global record itself, not a copy, so it shows whatever LoadMainTheme stored.
  const TSetupDataRec& D = SetupData;
  QCOMPARE(D.Maincolor, 16511206);
  QCOMPARE(D.Tocolor, 16511206);
  QCOMPARE(D.FromColor, 16511206);
  QCOMPARE(D.Hovercolor, 15793151);
  QCOMPARE(D.buttonColors, 15793151);
  QCOMPARE(D.MenuBackground, 16511206);
  QVERIFY(D.Transparent);
  QVERIFY(D.Flat);
  QCOMPARE(D.MSStyleName, QString("Windows 10"));
  QCOMPARE(D.MSStylei, 2);
  QCOMPARE(D.MSStyle, tsWindows10);
  QVERIFY(!D.UseglassButton);
  QCOMPARE(D.CornerRadius, 22);
  QCOMPARE(D.Rounding, 8);
  QCOMPARE(D.BorderSkinName, QString("Air (internal)"));
  // "Tahoma,ARABIC_CHARSET,..." stops at the character set: name kept, rest default.
  QCOMPARE(D.fontbutton.family(), QString("Tahoma"));
  QVERIFY(!QFile::exists(IniFileName()));  // reading writes nothing
}

void TestThemeSettings::saveAndLoadRoundTrip()
{
  QLocale::setDefault(QLocale(QLocale::German));  // numbers never follow the workstation
  TSetupDataRec& D = SetupData;
  D.Maincolor = 255;
  D.Tocolor = 0x123456;
  D.FromColor = 16382709;
  D.Hovercolor = 1;
  D.buttonColors = 14931654;
  D.MenuBackground = 0xFFFFFF;
  D.CornerRadius = 5;
  D.Rounding = 12;
  D.Transparent = false;
  D.Flat = true;
  // After loading, 16711680 must come back as fontbuttonColor, and the flags T,F,T,F as bold and
  // underline on with italic off.
  D.SetFontText("DejaVu Sans,178,11,16711680,T,F,T,F");
  // The lower-case spelling is deliberate: loading must still resolve it to tsOffice2016Gray,
  // whatever index is stored beside it.
  D.MSStyleName = "office 2016 gray";
  D.MSStylei = 11;
  D.UseglassButton = true;
  D.BorderSkinName = "Graphite";
  SaveMainTheme();
  const QString Text = D.FontText();

  // The record is emptied in place, so D stays valid and every value compared below must have come
  // from the file.
  SetupData = TSetupDataRec();
  LoadMainTheme();
  QCOMPARE(D.Maincolor, 255);
  QCOMPARE(D.Tocolor, 0x123456);
  QCOMPARE(D.FromColor, 16382709);
  QCOMPARE(D.Hovercolor, 1);
  QCOMPARE(D.buttonColors, 14931654);
  QCOMPARE(D.MenuBackground, 0xFFFFFF);
  QCOMPARE(D.CornerRadius, 5);
  QCOMPARE(D.Rounding, 12);
  QVERIFY(!D.Transparent);
  QVERIFY(D.Flat);
  QVERIFY(D.UseglassButton);
  QCOMPARE(D.BorderSkinName, QString("Graphite"));
  QCOMPARE(D.MSStyle, tsOffice2016Gray);
  QCOMPARE(D.FontText(), Text);
  QCOMPARE(D.fontbuttonColor, 16711680);
  QVERIFY(D.fontbutton.bold() && D.fontbutton.underline() && !D.fontbutton.italic());

  TIniFile Ini(IniFileName());
  // One key for each value set above: six colours, two sizes, three flags, the font text, the
  // style name, its index and the skin name make 15. MSStyle has no key, as it is worked out from
  // the name and index.
  QCOMPARE(Ini.ReadSection("MainTheme").size(), 15);
  QCOMPARE(Ini.ReadString("MainTheme", "SetupData.Transparent", ""), QString("False"));
  QCOMPARE(Ini.ReadString("MainTheme", "SetupData.Maincolor", ""), QString("255"));
  // The default locale belongs to the whole process, so it is put back for the tests that follow.
  QLocale::setDefault(QLocale::c());
}

void TestThemeSettings::styleFromName_data()
{
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("index");
  QTest::addColumn<int>("style");
  QTest::newRow("windows 10") << "Windows 10" << 2 << int(tsWindows10);
  QTest::newRow("lower case") << "office 2016 gray" << 0 << int(tsOffice2016Gray);
  QTest::newRow("light gray") << "Office 2013 Light gray" << 0 << int(tsOffice2013LightGray);
  // With a name present the index is not consulted, even if the name is unknown: index 7 gives
  // tsOffice2003Blue here but tsOffice2007Luna in the next row, where the name is empty.
  QTest::newRow("unknown name") << "Office 2007 Luna" << 7 << int(tsOffice2003Blue);
  QTest::newRow("no name: long list") << "" << 7 << int(tsOffice2007Luna);
  QTest::newRow("no name: first") << "" << 0 << int(tsWindows7);
  QTest::newRow("no name: last") << "" << 21 << int(tsOffice2019Black);
  // An index outside the list falls back to Windows 10 and is not clamped to the last entry.
  QTest::newRow("no name: outside") << "" << 99 << int(tsWindows10);
}

void TestThemeSettings::styleFromName()
{
  QFETCH(QString, name);
  QFETCH(int, index);
  QFETCH(int, style);
  QCOMPARE(int(StyleFromName(name, index)), style);
  // There are 16 names, yet index 21 is valid above: without a name the index counts in a
  // different, longer list.
  QCOMPARE(StyleNames().size(), 16);
  QCOMPARE(StyleNames().at(2), QString("Windows 10"));
}

void TestThemeSettings::badValuesFallBackAndAreLogged()
{
  WriteIniValue("MainTheme", "SetupData.Maincolor", "blue");
  WriteIniValue("MainTheme", "SetupData.Flat", "maybe");
  WriteIniValue("MainTheme", "SetupData.Rounding", "9");
  // An empty text counts as no value, so the index falls back to its default of 2.
  WriteIniValue("MainTheme", "SetupData.MSStylei", "");
  LoadMainTheme();  // never raises
  QCOMPARE(SetupData.Maincolor, 16511206);
  QVERIFY(SetupData.Flat);
  QCOMPARE(SetupData.Rounding, 9);  // keys after a bad one are still read
  QCOMPARE(SetupData.MSStylei, 2);
  const QString L = Log();
  QVERIFY2(L.contains("SetupData.Maincolor") && L.contains("blue"), qPrintable(L));
  QVERIFY(L.contains("SetupData.Flat"));
}

void TestThemeSettings::flagsAcceptNumbers()
{
  WriteIniValue("MainTheme", "SetupData.Flat", "0");
  WriteIniValue("MainTheme", "SetupData.Transparent", "FALSE");
  // A number other than 1 also switches a flag on; 0 switches it off.
  WriteIniValue("MainTheme", "SetupData.UseglassButton", "7");
  // A dollar sign marks hexadecimal: $FF is 15 * 16 + 15 = 255.
  WriteIniValue("MainTheme", "SetupData.Tocolor", "$FF");
  LoadMainTheme();
  QVERIFY(!SetupData.Flat);
  QVERIFY(!SetupData.Transparent);
  QVERIFY(SetupData.UseglassButton);
  QCOMPARE(SetupData.Tocolor, 255);
}

QTEST_MAIN(TestThemeSettings)
#include "tst_ThemeSettings.moc"
