// Pair rules of the skinned buttons and panels, the glass button, the curvy
// panel's title placement, hot keys, and the skin manager's look-ups.
#include "Library/PackMods/AlphaComponentMineDB.h"
#include "Library/PackMods/SkinManager.h"
#include "Library/PackMods/TMSCustomComponent.h"
#include "Platform/Base/ProgramPaths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestSkinnedControls : public QObject
{
  Q_OBJECT
private slots:
  void initTestCase();
  void buttonSwitchKeepsFontAndTakesHint();
  void buttonHintSetterOnlyStoresArabic();
  void buttonFontSetterFollowsLanguageInForce();
  void panelSwitchTakesCaptionAndFontNotHint();
  void gradientPanelTitleFromOtherSubsystems();
  void hotKeyOnlyAfterLoaded();
  void glassButtonSwitch();
  void curvyPanelPlacesTitle();
  void curvyPanelKeepsTitleSideUntilResize();
  void skinLookupAndFallback();
  void skinAdjustment();
  void glyphTransparency();

private:
  QTemporaryDir FTmp;
};

void TestSkinnedControls::initTestCase()
{
  QVERIFY(FTmp.isValid());
  SetProgramFileName(FTmp.filePath("halvero"));  // trace log into the temp folder
}

void TestSkinnedControls::buttonSwitchKeepsFontAndTakesHint()
{
  QWidget Form;
  auto* B = new TsBitBtnMod(&Form);
  QFont Fa("DejaVu Sans", 14), Fe("DejaVu Serif", 9);
  B->Set_Caption_e("Save");
  B->Set_Caption_a(QString::fromUtf8("حفظ"));
  B->Set_Font_e(Fe);  // English in force: also the button's font
  B->Set_Font_a(Fa);
  B->Set_Hint_e("Save the record");
  B->Set_HotKey(QKeySequence("F2"));  // hint not blank: unchanged
  QCOMPARE(B->Caption(), QString("Save"));
  QCOMPARE(B->font().family(), Fe.family());
  QCOMPARE(B->Hint(), QString("Save the record"));

  Form.setLayoutDirection(Qt::RightToLeft);
  QCOMPARE(B->Caption(), QString::fromUtf8("حفظ"));
  QCOMPARE(B->text(), QString::fromUtf8("حفظ"));
  QCOMPARE(B->font().family(), Fe.family());  // a switch never changes the font
  QCOMPARE(B->Hint(), QString());              // the blank Arabic hint, also when blank

  // A blank caption of the new language keeps the shown caption.
  B->Set_Caption_e("   ");
  Form.setLayoutDirection(Qt::LeftToRight);
  QCOMPARE(B->Caption(), QString::fromUtf8("حفظ"));
  QCOMPARE(B->Hint(), QString("Save the record"));
}

void TestSkinnedControls::buttonHintSetterOnlyStoresArabic()
{
  QWidget Form;
  Form.setLayoutDirection(Qt::RightToLeft);
  auto* B = new TsSpeedButtonMod(&Form);
  B->Set_HotKey(QKeySequence("F5"));
  QCOMPARE(B->Hint(), QString("F5"));  // a blank hint shows the key
  B->Set_Hint_a(QString::fromUtf8("تحديث"));
  QCOMPARE(B->Hint(), QString("F5"));  // stored only
  QCOMPARE(B->_Hint_a(), QString::fromUtf8("تحديث"));
  Form.setLayoutDirection(Qt::LeftToRight);
  Form.setLayoutDirection(Qt::RightToLeft);
  QCOMPARE(B->Hint(), QString::fromUtf8("تحديث"));
  // The English setter follows the usual rule: applied when English is in force.
  Form.setLayoutDirection(Qt::LeftToRight);
  QCOMPARE(B->Hint(), QString());  // the English hint was empty: the key text is gone
  B->Set_Hint_e("Refresh");
  QCOMPARE(B->Hint(), QString("Refresh"));
}

void TestSkinnedControls::buttonFontSetterFollowsLanguageInForce()
{
  QWidget Form;
  auto* B = new TsButtonMod(&Form);
  QCOMPARE(B->SkinSection(), QString("BUTTON_HUGE"));
  const QFont Before = B->font();
  QFont Fa("DejaVu Serif", 15);
  B->Set_Font_a(Fa);  // left-to-right: only stored
  QCOMPARE(B->font(), Before);
  QCOMPARE(B->_Font_a().pointSize(), 15);
  Form.setLayoutDirection(Qt::RightToLeft);
  QCOMPARE(B->font(), Before);  // the switch leaves the font
  B->Set_Font_a(Fa);
  QCOMPARE(B->font().pointSize(), 15);
}

void TestSkinnedControls::panelSwitchTakesCaptionAndFontNotHint()
{
  QWidget Form;
  auto* P = new TsPanelMod(&Form);
  QFont Fa("DejaVu Serif", 13), Fe("DejaVu Sans", 10);
  P->Set_Caption_e("Users");
  P->Set_Font_e(Fe);
  P->Set_Caption_a(QString::fromUtf8("المستخدمون"));
  P->Set_Font_a(Fa);
  P->Set_Hint_e("English hint");
  P->Set_Hint_a("Arabic hint");
  QCOMPARE(P->Hint(), QString("English hint"));  // hint setter as usual

  Form.setLayoutDirection(Qt::RightToLeft);
  QCOMPARE(P->Caption(), QString::fromUtf8("المستخدمون"));
  QCOMPARE(P->font().pointSize(), 13);
  QCOMPARE(P->Hint(), QString("English hint"));  // a switch leaves the hint

  // Blank Arabic caption: caption, font and hint stay as they were.
  Form.setLayoutDirection(Qt::LeftToRight);
  P->Set_Caption_a("");
  Form.setLayoutDirection(Qt::RightToLeft);
  QCOMPARE(P->Caption(), QString("Users"));
  QCOMPARE(P->font().pointSize(), 10);
}

void TestSkinnedControls::gradientPanelTitleFromOtherSubsystems()
{
  QWidget Form;
  auto* P = new TsGradientPanelMod(&Form);
  P->Set_Caption_e("Card list");
  P->Set_Caption_a(QString::fromUtf8("قائمة البطاقات"));
  QCOMPARE(P->Caption(), QString("Card list"));  // nothing new until right-to-left
  Form.setLayoutDirection(Qt::RightToLeft);
  QCOMPARE(P->Caption(), QString::fromUtf8("قائمة البطاقات"));
  P->Set_Caption_a("");  // empty clears the shown caption of the language in force
  QCOMPARE(P->Caption(), QString());
  // Without a skin the panel paints its own colours only when told so.
  QVERIFY(P->PaintData().UseSkinColor1);
  P->PaintData().UseSkinColor1 = P->PaintData().UseSkinColor2 = false;
  P->PaintData().Color1 = P->PaintData().Color2 = QColor(0xE6, 0xF0, 0xFB);
  QCOMPARE(P->PaintColor1(), QColor(0xE6, 0xF0, 0xFB));
}

void TestSkinnedControls::hotKeyOnlyAfterLoaded()
{
  QWidget Form;
  auto* Edit = new QWidget(&Form);
  Edit->setFocusPolicy(Qt::StrongFocus);
  auto* Loaded = new TsSpeedButtonMod(&Form);
  auto* NotLoaded = new TsBitBtnMod(&Form);
  Loaded->Set_HotKey(QKeySequence("F3"));
  NotLoaded->Set_HotKey(QKeySequence("F4"));
  Loaded->Loaded();
  Form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&Form));
  QSignalSpy L(Loaded, &TsSpeedButtonMod::OnClick), N(NotLoaded, &TsBitBtnMod::OnClick);
  QTest::keyClick(Edit, Qt::Key_F3);
  QTest::keyClick(Edit, Qt::Key_F4);
  QCOMPARE(L.count(), 1);
  QCOMPARE(N.count(), 0);
  Loaded->setEnabled(false);  // a disabled button passes its key on
  QTest::keyClick(Edit, Qt::Key_F3);
  QCOMPARE(L.count(), 1);
}

void TestSkinnedControls::glassButtonSwitch()
{
  QWidget Form;
  auto* G = new TMyAdvGlassButton(&Form);
  G->Set_Caption_e("Sample");
  G->Set_Caption_a(QString::fromUtf8("نموذج"));
  G->Set_Hint_a(QString::fromUtf8("تلميح"));  // as the usual rule: stored, applied later
  QCOMPARE(G->Caption(), QString("Sample"));
  Form.setLayoutDirection(Qt::RightToLeft);
  QCOMPARE(G->Caption(), QString::fromUtf8("نموذج"));
  QCOMPARE(G->Hint(), QString::fromUtf8("تلميح"));
  G->Set_Hint_a("x");  // Arabic in force: shown at once
  QCOMPARE(G->Hint(), QString("x"));
}

void TestSkinnedControls::curvyPanelPlacesTitle()
{
  QFont F("DejaVu Sans", 10);
  const QString Ar = QString::fromUtf8("خيارات الأزرار");
  const int Measured = QFontMetrics(F).horizontalAdvance(Ar);
  {
    QWidget Form;
    Form.setLayoutDirection(Qt::RightToLeft);
    auto* P = new TMYCurvyPanelSmooth(&Form);
    P->resize(300, 41);
    P->Set_Font_a(F);
    P->Set_Caption_a(Ar);
    // text width = measured + 20; label = that + 20; left = 300 - (tw + 10) - 20
    QCOMPARE(P->TitleLabel()->width(), Measured + 40);
    QCOMPARE(P->TitleLabel()->x(), 300 - (Measured + 20 + 10) - 20);
    QCOMPARE(P->TitleLabel()->height(), 36);
    QCOMPARE(P->Caption(), Ar);
  }
  {
    QWidget Form;
    auto* P = new TMYCurvyPanelSmooth(&Form);
    P->resize(300, 41);
    P->Set_Font_e(F);
    P->Set_Caption_e("Buttons");
    QCOMPARE(P->TitleLabel()->x(), 20);
    QCOMPARE(P->TitleLabel()->width(), QFontMetrics(F).horizontalAdvance("Buttons") + 40);
  }
}

void TestSkinnedControls::curvyPanelKeepsTitleSideUntilResize()
{
  QWidget Form;
  auto* P = new TMYCurvyPanelSmooth(&Form);
  Form.resize(400, 100);
  Form.show();
  P->resize(300, 41);
  P->Set_Caption_e("Glass buttons");
  P->Set_Caption_a("");
  P->Set_Hint_e("en");
  P->Loaded();
  const QRect Before = P->TitleLabel()->geometry();
  Form.setLayoutDirection(Qt::RightToLeft);
  // Blank Arabic caption: the English title stays; the hint becomes the blank Arabic one.
  QCOMPARE(P->Caption(), QString("Glass buttons"));
  QCOMPARE(P->TitleLabel()->CaptionText(), QString("Glass buttons"));
  QCOMPARE(P->Hint(), QString());
  QCOMPARE(P->TitleLabel()->geometry(), Before);  // no new placement on a switch
  P->resize(320, 41);
  QVERIFY(P->TitleLabel()->x() > 100);  // placed again at the right
}

void TestSkinnedControls::skinLookupAndFallback()
{
  const QString Skins = QString::fromLocal8Bit(qgetenv("HV_SOURCE_DIR")) + "/Client/Resources/Skins";
  TsSkinManager M;
  M.SetSkinDirectory(Skins);
  QVERIFY(M.SkinNames().contains("Air"));
  QVERIFY(M.SkinNames().size() >= 4);
  QVERIFY(!M.FindSkinFolder("air (INTERNAL)").isEmpty());
  QVERIFY(!M.FindSkinFolder("Material Paper (internal)").isEmpty());
  QVERIFY(M.FindSkinFolder("Nothing (internal)").isEmpty());

  QSignalSpy Before(&M, &TsSkinManager::BeforeChange), After(&M, &TsSkinManager::AfterChange);
  const QPalette Original = QApplication::palette();
  M.SetSkinName("Graphite");
  M.SetActive(true);
  QCOMPARE(TsSkinManager::Current(), &M);
  QCOMPARE(M.LoadedSkin(), QString("Graphite"));
  QCOMPARE(M.Section("BUTTON").Color1, QColor("#f4f5f7"));
  QCOMPARE(QApplication::palette().color(QPalette::Window), QColor("#e4e7eb"));
  QVERIFY(qApp->styleSheet().contains("#e08a1e"));  // "@Accent" filled in
  // Disabled controls still look disabled: their texts are not the skin's
  // enabled text colour.
  for (const auto Role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
    QVERIFY(QApplication::palette().color(QPalette::Disabled, Role) !=
            QApplication::palette().color(QPalette::Active, Role));
  QVERIFY(!qApp->styleSheet().contains("@"));
  QCOMPARE(Before.count(), 1);
  QCOMPARE(After.count(), 1);

  // A skin that is not there: the default skin, and the log says why.
  QFile::remove(LogFileName());
  M.SetSkinName("Sunset Boulevard (internal)");
  QCOMPARE(M.LoadedSkin(), QString("Air"));
  QFile Log(LogFileName());
  QVERIFY(Log.open(QIODevice::ReadOnly));
  QVERIFY(Log.readAll().contains("Sunset Boulevard"));

  // No skin folder at all: the built-in colours, never an error.
  M.SetSkinDirectory(FTmp.filePath("no-such-folder"));
  QVERIFY(M.LoadedSkin().isEmpty());
  QVERIFY(M.Section("BUTTON_HUGE").Color1.isValid());
  M.SetActive(false);
  QCOMPARE(TsSkinManager::Current(), nullptr);
  QVERIFY(qApp->styleSheet().isEmpty());
  // Switching off gives the application its own colours back.
  QVERIFY(Original.color(QPalette::Window) != QColor("#e4e7eb"));
  QCOMPARE(QApplication::palette().color(QPalette::Window), Original.color(QPalette::Window));
  QCOMPARE(QApplication::palette().color(QPalette::Button), Original.color(QPalette::Button));
}

void TestSkinnedControls::skinAdjustment()
{
  TsSkinManager M;
  const QColor Blue("#3b7dd8");
  QCOMPARE(M.Adjust(Blue), Blue);
  M.SetHueOffset(120);
  QCOMPARE(M.Adjust(Blue).hsvHue(), (Blue.hsvHue() + 120) % 360);
  M.SetHueOffset(0);
  M.SetSaturation(-100);
  QCOMPARE(M.Adjust(Blue).hsvSaturation(), 0);
  M.SetSaturation(0);
  M.SetBrightness(100);
  QCOMPARE(M.Adjust(Blue).value(), 255);
  M.SetBrightness(-100);
  QCOMPARE(M.Adjust(Blue).value(), 0);
  // A change of skin starts from the skin's own colours.
  M.SetSkinDirectory(QString::fromLocal8Bit(qgetenv("HV_SOURCE_DIR")) + "/Client/Resources/Skins");
  M.SetActive(true);
  M.SetSkinName("Sand");
  QCOMPARE(M.Brightness(), 0);
  M.SetActive(false);
}

void TestSkinnedControls::glyphTransparency()
{
  // A 24-bit picture takes its bottom-left colour as transparent.
  QImage Img(8, 8, QImage::Format_RGB32);
  Img.fill(QColor(255, 0, 255));
  Img.setPixelColor(3, 3, Qt::blue);
  const QString F = FTmp.filePath("g.bmp");
  QVERIFY(Img.save(F, "BMP"));
  const QImage G = LoadGlyphFile(F).toImage();
  QCOMPARE(G.pixelColor(0, 0).alpha(), 0);
  QCOMPARE(G.pixelColor(3, 3), QColor(Qt::blue));
  QVERIFY(LoadGlyphFile(FTmp.filePath("none.bmp")).isNull());
  // A file that is no picture: no glyph, and the log says so.
  QFile Bad(FTmp.filePath("bad.bmp"));
  QVERIFY(Bad.open(QIODevice::WriteOnly));
  Bad.write("not a bitmap");
  Bad.close();
  QVERIFY(LoadGlyphFile(Bad.fileName()).isNull());
  QFile Log(LogFileName());
  QVERIFY(Log.open(QIODevice::ReadOnly));
  QVERIFY(Log.readAll().contains("bad.bmp"));
  // The shipped glyphs carry their own alpha.
  const QString Save = QString::fromLocal8Bit(qgetenv("HV_SOURCE_DIR")) + "/Client/Resources/Graphics/Buttons/save.bmp";
  const QImage S = LoadGlyphFile(Save).toImage();
  QCOMPARE(S.size(), QSize(24, 24));
  QCOMPARE(S.pixelColor(0, 23).alpha(), 0);
  QVERIFY(S.pixelColor(12, 12).alpha() > 0);
}

QTEST_MAIN(TestSkinnedControls)
#include "tst_SkinnedControls.moc"
