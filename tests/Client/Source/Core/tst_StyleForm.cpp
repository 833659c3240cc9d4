// Form theming: the class table of the first pass, title bands, the button
// replacement, bad theme values, and screenshots of a themed sample form in
// both languages.
#include "Client/Source/Core/ButtonGlyphs.h"
#include "Client/Source/Core/FormData.h"
#include "Client/Source/Core/StyleForm.h"
#include "Client/Source/Core/ThemeSettings.h"
#include "Client/Source/Records/RecordMemo.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_Colors.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Labels.h"
#include "Library/K11/K11_dbControls.h"
#include "Library/PackMods/AlphaComponentMineDB.h"
#include "Library/PackMods/TMSCustomComponent.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Data/DataSet.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <QTableWidget>
#include <QHeaderView>
#include <QTest>

namespace {

// Shorthand for the colours expected below. Some are written in hex and some in decimal; 16511206,
// for instance, is 0xFBF0E6, the default background that both the form and plain gradient panels
// are checked against.
QColor C(std::uint32_t V) { return TkColor(V); }

// The environment must name the root of the source tree, because the glyph files and the skin
// folder used by the tests are both located from here.
QString Src() { return QString::fromLocal8Bit(qgetenv("HV_SOURCE_DIR")); }

// A small people table on a data source.
struct TData {
  // The source holds a pointer to the data set, so the data set is declared first and therefore
  // destroyed last. Tests declare their TData ahead of the form for the same reason: the form's
  // controls go away while the source they point at still exists.
  TDataSet D;
  TDataSource S;
  TData()
  {
    D.FieldDefs().Add("ID", ftInteger);
    D.FieldDefs().Add("Name_e", ftWideString, 40);
    D.FieldDefs().Add("Name_a", ftWideString, 40);
    D.FieldDefs().Add("Active", ftBoolean);
    D.FieldDefs().Add("Salary", ftInteger);
    D.CreateDataSet();
    D.AppendRecord({1, "Sami Haddad", QString::fromUtf8("سامي حداد"), true, 1500});
    D.AppendRecord({2, "Basma Khalil", QString::fromUtf8("بسمة خليل"), false, 980});
    D.AppendRecord({3, "Zaid Nasser", QString::fromUtf8("زيد ناصر"), true, 123456789});
    D.AppendRecord({4, "Lina Odeh", QString::fromUtf8("لينا عودة"), false, 2200});
    // Appending leaves the cursor on the last record. Going back to the first makes the Sami
    // Haddad row the current one, so a test that edits without moving changes that row.
    D.First();
    S.SetDataSet(&D);
  }
};

// Creates a control with an object name, which the tests rely on because the theming decides by
// name as well as by class: "PFPanel2" becomes a title band while "pnlButtons" of the same class
// does not. The parent owns the result, so callers never delete it. T needs a constructor that
// takes the parent widget.
template <class T>
T* Named(QWidget* Parent, const QString& Name)
{
  auto* W = new T(Parent);
  W->setObjectName(Name);
  return W;
}

}  // namespace

// Qt Test runs the private slots in declaration order, with initTestCase once at the start and
// init and cleanup around each test function. The tests share process-wide state, namely the ini
// file, SetupData and the application's layout direction, so a new test must change those only in
// ways that init or cleanup undoes.
class TestStyleForm : public QObject
{
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  // Several tests leave the application right-to-left. Resetting it here rather than at their end
  // also covers a failed QCOMPARE, which returns from the test function early.
  void cleanup() { QApplication::setLayoutDirection(Qt::LeftToRight); }
  void titleBandsAndPanels();
  void gridTitlesTakeArabicCaptionsInArabicOnly();
  void defaultGridColumnsMadeLaterLookStyled();
  void filledTablesLookLikeTheSkinnedGrid();
  void libraryControlsTakeTheTheme();
  void emptyFormOnlyColourAndDirection();
  void badThemeValueStillStylesForm();
  void replacementSpeedButtons();
  void replacementPushButtonsAndHotKey();
  void replacementPlainButtons();
  void skinStepUsesTheThemeSkin();
  void screenshots();
  void skinGallery();

private:
  // Holds the program's folder for the run, with the ini file, the glyphs and the link to the
  // skins. It is removed together with the test object, so it must stay a member and not become a
  // local of initTestCase.
  QTemporaryDir FTmp;
};

// Builds a scratch installation. The program name is set before any program path is asked for, and
// the glyph folder is created before the copying because QFile::copy does not create missing
// folders. The skins are only linked, so nothing here may write into that folder.
void TestStyleForm::initTestCase()
{
  SetProgramFileName(FTmp.filePath("halvero"));
  const QDir Glyphs(Src() + "/Client/Resources/Graphics/Buttons");
  QDir().mkpath(ButtonGlyphPath());
  for (const QString& F : Glyphs.entryList(QDir::Files)) QFile::copy(Glyphs.filePath(F), ButtonGlyphPath() + F);
  QFile::link(Src() + "/Client/Resources/Skins", AppPath() + "Skins");
}

// Gives each test the default theme. Both steps are needed: the file would otherwise keep values
// written by an earlier test, and SetupData would keep what was last read from them.
void TestStyleForm::init()
{
  QFile::remove(IniFileName());
  SetupData = TSetupDataRec();
}

// Covers four panels that differ by name, class or caption. The names PFPanel2 and FormCaption1
// make a band of height 35 with 14 point text, whereas pnlButtons keeps its height of 25 and takes
// only the plain background.
void TestStyleForm::titleBandsAndPanels()
{
  QWidget Form;
  auto* Band = Named<TsGradientPanelMod>(&Form, "PFPanel2");
  Band->resize(200, 25);
  Band->Set_Caption_e("Users");
  auto* Plain = Named<TsGradientPanelMod>(&Form, "pnlButtons");
  Plain->resize(200, 25);
  // The spaces around the placeholder are deliberate, since it must be recognised without them.
  // The longer text on the next panel begins the same way but must survive, so a test on the
  // beginning alone would be too broad.
  Plain->Set_Caption_e("  Type the caption ");
  auto* Longer = Named<TsGradientPanelMod>(&Form, "pnlOther");
  Longer->Set_Caption_e("Type the caption here");
  auto* Cap = Named<TsPanelMod>(&Form, "FormCaption1");
  Cap->resize(200, 20);
  Cap->SetColor(QColor(10, 20, 30));
  StyleForm(&Form);

  QCOMPARE(Band->height(), 35);
  QCOMPARE(Band->PaintColor1(), C(0xFA0000));
  QCOMPARE(Band->PaintColor2(), C(0xFA0000));
  QCOMPARE(Band->FontColor(), QColor(Qt::white));
  QCOMPARE(Band->font().pointSize(), 14);
  QCOMPARE(Band->_Font_a().pointSize(), 14);
  QCOMPARE(Plain->height(), 25);
  QCOMPARE(Plain->PaintColor1(), C(16511206));
  // The panel can also take its two colours from the active skin. Both switches must be off, or
  // the theme colours just checked would be stored but not painted.
  QVERIFY(!Plain->PaintData().UseSkinColor1 && !Plain->PaintData().UseSkinColor2);
  QCOMPARE(Plain->_Caption_e(), QString());  // the placeholder never shows
  QCOMPARE(Longer->_Caption_e(), QString("Type the caption here"));
  QCOMPARE(Cap->height(), 35);
  QCOMPARE(Cap->font().pointSize(), 14);
  QCOMPARE(Cap->Color(), QColor(10, 20, 30));  // its colours stay
}

void TestStyleForm::gridTitlesTakeArabicCaptionsInArabicOnly()
{
  TData Data;
  for (const bool Rtl : {false, true}) {
    QApplication::setLayoutDirection(Rtl ? Qt::RightToLeft : Qt::LeftToRight);
    QWidget Form;
    // The form itself starts left-to-right in both rounds, so the Arabic title can only result
    // from the application's direction, which stands for the program's language here.
    Form.setLayoutDirection(Qt::LeftToRight);  // designed left-to-right
    auto* G = Named<TsDBGridMod>(&Form, "grdPeople");
    G->SetDataSource(&Data.S);
    TacDBColumnmod* Col = G->Columns().Add();
    Col->SetFieldName("Name_e");
    Col->Title()->SetCaption_e("Name");
    Col->Title()->SetCaption_a(QString::fromUtf8("الاسم"));
    // Before styling, the English caption shows in either direction. This pins the switch to
    // Arabic on StyleForm and not on the column or its title.
    QCOMPARE(Col->Title()->Caption(), QString("Name"));
    StyleForm(&Form);
    QCOMPARE(Col->Title()->Caption(), Rtl ? QString::fromUtf8("الاسم") : QString("Name"));
    QCOMPARE(Col->Title()->Color(), C(0xF0F0F0));
    QCOMPARE(Col->Title()->FontColor(), C(0xFA0000));
    QCOMPARE(G->FixedColor, C(0xF0F0F0));
  }
}

void TestStyleForm::filledTablesLookLikeTheSkinnedGrid()
{
  QWidget Form;
  auto* T = Named<TsGridTableMod>(&Form, "DBGrid1");
  auto* Plain = Named<QTableWidget>(&Form, "Other");
  // Read before styling, so the last check compares the plain table with its own earlier colour
  // and does not depend on the desktop's palette.
  const QColor PlainBase = Plain->palette().color(QPalette::Base);
  StyleForm(&Form);
  QCOMPARE(T->palette().color(QPalette::Base), C(0xF0F0F0));
  QCOMPARE(T->horizontalHeader()->palette().color(QPalette::Button), C(0xF0F0F0));
  QCOMPARE(T->horizontalHeader()->palette().color(QPalette::ButtonText), C(0xFA0000));
  QCOMPARE(T->horizontalHeader()->font().family(), QString("Arial Rounded MT Bold"));
  // A table of no listed class keeps its looks.
  QCOMPARE(Plain->palette().color(QPalette::Base), PlainBase);
}

// The grid has no columns when it is styled, so the look has to be remembered by the grid and
// applied to columns it creates later. Setting the data source then makes one default column per
// field, five for this table.
void TestStyleForm::defaultGridColumnsMadeLaterLookStyled()
{
  for (const bool Rtl : {false, true}) {
    QApplication::setLayoutDirection(Rtl ? Qt::RightToLeft : Qt::LeftToRight);
    TData Data;
    QWidget Form;
    auto* G = Named<TsDBGridMod>(&Form, "dbgrd1");
    StyleForm(&Form);
    // The data opens after the form was styled, as the data-entry form's does.
    G->SetDataSource(&Data.S);
    QCOMPARE(G->Columns().Count(), 5);
    for (int I = 0; I < G->Columns().Count(); ++I) {
      TacDBColumnmod* Col = G->Columns()[I];
      QCOMPARE(Col->Color(), C(0xF0F0F0));
      QCOMPARE(Col->Title()->Color(), C(0xF0F0F0));
      QCOMPARE(Col->Title()->FontColor(), C(0xFA0000));
      QCOMPARE(Col->Title()->Font().family(), QString("Arial Rounded MT Bold"));
    }
    // Styled again once they exist: a default column keeps its field's name
    // as its title in either language.
    StyleForm(&Form);
    QCOMPARE(G->Columns()[1]->Title()->Caption(), QString("Name_e"));
  }
}

void TestStyleForm::libraryControlsTakeTheTheme()
{
  // Theme values are decimal colours with red in the lowest byte: 255 is read as pure red and
  // 65280, which is 255 * 256, as pure green. They are written before StyleForm is called, because
  // that call is what applies them.
  WriteIniValue("MainTheme", "SetupData.Maincolor", "255");
  WriteIniValue("MainTheme", "SetupData.FromColor", "65280");
  WriteIniValue("MainTheme", "SetupData.Flat", "False");
  QWidget Form;
  auto* P = Named<Tk11Panel>(&Form, "pnlMain");
  auto* L = Named<Tk11Label>(&Form, "lblName");
  L->Set_Caption_e("Name");
  auto* Save = Named<Tk11SpeedButton>(&Form, "btnSave1");
  // Set opposite to the theme's value, so that the autoRaise check below proves the theme was
  // applied and not merely that the button started out that way.
  Save->SetFlat(true);
  auto* Edit = Named<Tk11dbEdit>(&Form, "edtName");
  // The record form's memo, coloured otherwise before the form is styled.
  auto* Memo = Named<TRecordMemo>(&Form, "Notes_Memo");
  QPalette Yellow = Memo->palette();
  Yellow.setColor(QPalette::Base, Qt::yellow);
  Memo->setPalette(Yellow);
  StyleForm(&Form);
  QCOMPARE(Memo->palette().color(QPalette::Base), QColor(Qt::white));
  QCOMPARE(P->Color(), QColor(255, 0, 0));
  QCOMPARE(P->_ColorFrom(), QColor(0, 255, 0));
  QVERIFY(P->_GradFill());
  QCOMPARE(L->Color(), C(16382709));
  QVERIFY(L->Transparent());
  QVERIFY(!Save->icon().isNull());  // save.bmp by its name
  QVERIFY(!Save->autoRaise());      // the theme's Flat
  QCOMPARE(Edit->palette().color(QPalette::Base), QColor(Qt::white));
  QCOMPARE(Form.palette().color(QPalette::Window), C(16511206));
}

void TestStyleForm::emptyFormOnlyColourAndDirection()
{
  QApplication::setLayoutDirection(Qt::RightToLeft);
  QWidget Form;
  auto* Other = new QLabel("x", &Form);
  StyleForm(&Form);
  QCOMPARE(Form.layoutDirection(), Qt::RightToLeft);
  QCOMPARE(Form.palette().color(QPalette::Window), C(16511206));
  // Qt sets this attribute when a widget is given a palette of its own. The label may inherit
  // colours from the form, but StyleForm must not have assigned any to it directly.
  QVERIFY(!Other->testAttribute(Qt::WA_SetPalette));  // nothing of its own
}

// A value that cannot be read must fall back to its default without stopping the rest. "light
// blue" leaves the standard background, "perhaps" leaves Flat true, and the band still grows to
// 35.
void TestStyleForm::badThemeValueStillStylesForm()
{
  WriteIniValue("MainTheme", "SetupData.MenuBackground", "light blue");
  WriteIniValue("MainTheme", "SetupData.Flat", "perhaps");
  QWidget Form;
  auto* Band = Named<TsGradientPanelMod>(&Form, "PFPanel1");
  StyleForm(&Form);  // opens all the same
  QCOMPARE(Form.palette().color(QPalette::Window), C(16511206));
  QCOMPARE(Band->height(), 35);
  QVERIFY(SetupData.Flat);
}

// With the ini file at its defaults the replacements are speed buttons. Each takes over the
// geometry, captions, data source and action of the library button, which stays on the form
// hidden, renamed and cut off from its data source.
void TestStyleForm::replacementSpeedButtons()
{
  TData Data;
  QWidget Form;
  Form.resize(400, 200);
  auto* Save = Named<Tk11dbSpeedButton>(&Form, "btnSave");
  Save->setGeometry(10, 20, 90, 28);
  Save->Set_Caption_e("Save");
  Save->Set_Caption_a(QString::fromUtf8("حفظ"));
  Save->Set_DataSource(&Data.S);
  Save->Set_DataAction(atSave);
  auto* Edit = Named<Tk11dbBitBtn>(&Form, "btnChange");
  Edit->Set_DataSource(&Data.S);
  Edit->Set_DataAction(atEdit);
  auto* Zoom = Named<Tk11SpeedButton>(&Form, "btnZoom");
  StyleForm(&Form, true);

  auto* N = Form.findChild<TsDBSpeedButtonMod*>("btnSave");
  QVERIFY(N);
  QCOMPARE(N->Get_DataSource(), &Data.S);
  QCOMPARE(N->_DataAction(), atSave);
  QCOMPARE(N->geometry(), QRect(10, 20, 90, 28));
  QCOMPARE(N->Caption(), QString("Save"));
  QCOMPARE(N->_Caption_a(), QString::fromUtf8("حفظ"));
  QVERIFY(!N->Glyph().isNull());
  QCOMPARE(N->Hint(), QString("btnSave"));
  QVERIFY(!N->ShowHint());
  // The old button gives up its name so that looking up "btnSave" finds the replacement. Without
  // the suffix, two children would carry the same name.
  QCOMPARE(Save->objectName(), QString("btnSave_1"));
  QVERIFY(Save->isHidden());
  QCOMPARE(Save->Get_DataSource(), nullptr);
  QCOMPARE(Form.findChild<TsDBSpeedButtonMod*>("btnChange")->_DataAction(), atEdit);
  // A plain speed button with no glyph row and no picture gets no picture.
  auto* Z = Form.findChild<TsSpeedButtonMod*>("btnZoom");
  QVERIFY(Z && Z->Glyph().isNull());
  QVERIFY(Zoom->isHidden());
  // Save follows the data set: enabled while editing.
  QVERIFY(!N->isEnabled());
  Data.D.Edit();
  QVERIFY(N->isEnabled());
  Data.D.Cancel();
  // Neither what a pass made nor what it replaced is replaced again.
  const int Count = Form.findChildren<QWidget*>().size();
  StyleForm(&Form, true);
  QCOMPARE(Form.findChildren<QWidget*>().size(), Count);
  QCOMPARE(Form.findChildren<TsDBSpeedButtonMod*>().size(), 2);
}

// UseglassButton switches the replacements from speed buttons to push buttons. The test then
// follows two hot keys through the shown form, F2 for a data action and F3 for an ordinary click
// handler.
void TestStyleForm::replacementPushButtonsAndHotKey()
{
  WriteIniValue("MainTheme", "SetupData.UseglassButton", "True");
  TData Data;
  QWidget Form;
  auto* Focus = new QLineEdit(&Form);
  auto* Save = Named<Tk11dbSpeedButton>(&Form, "btnSave");
  Save->Set_DataSource(&Data.S);
  Save->Set_DataAction(atSave);
  Save->Set_HotKey(QKeySequence("F2"));
  auto* Close = Named<Tk11BitBtn>(&Form, "btnQuit");
  Close->Set_HotKey(QKeySequence("F3"));
  StyleForm(&Form, true);
  auto* N = Form.findChild<TsDBButtonMod*>("btnSave");
  QVERIFY(N);
  QCOMPARE(N->SkinSection(), QString("BUTTON_HUGE"));
  QVERIFY(N->Glyph().isNull());
  auto* Q = Form.findChild<TsButtonMod*>("btnQuit");
  // findChild also matches derived classes, so the cast is needed to show that a button without a
  // data action did not become the data-aware kind.
  QVERIFY(Q && !qobject_cast<TsDBButtonMod*>(Q));
  Form.show();
  // Hot keys reach a button only through a window that is really shown, so the key presses wait
  // until the form is exposed.
  QVERIFY(QTest::qWaitForWindowExposed(&Form));
  Data.D.Edit();
  Data.D.FieldByName("Name_e")->SetAsString("Changed");
  QTest::keyClick(Focus, Qt::Key_F2);  // the data action of the replacement
  // F2 must have posted the edit: the state is back to browsing and the new name is kept. A cancel
  // would also return to browsing, which is why the field is checked as well.
  QCOMPARE(Data.D.State(), dsBrowse);
  QCOMPARE(Data.D.FieldByName("Name_e")->AsString(), QString("Changed"));
  // Only the data-aware push replacement is loaded: F3 reaches the hidden
  // library button alone, so its handler runs once, not twice.
  int Clicked = 0;
  connect(Close, &Tk11BitBtn::OnClick, this, [&] { ++Clicked; });
  QTest::keyClick(Focus, Qt::Key_F3);
  QCOMPARE(Clicked, 1);
  QTest::mouseClick(Q, Qt::LeftButton);  // the old click handler runs
  QCOMPARE(Clicked, 2);
}

void TestStyleForm::replacementPlainButtons()
{
  QWidget Form;
  auto* B = Named<Tk11BitBtn>(&Form, "btnInfo");
  B->Set_Hint_a(QString::fromUtf8("معلومات"));
  B->Set_Caption_e("Info");
  StyleForm(&Form, true);
  auto* N = Form.findChild<TsSpeedButtonMod*>("btnInfo");
  QVERIFY(N);
  QCOMPARE(N->Hint(), QString("btnInfo"));  // empty English hint: the name
  QVERIFY(!N->ShowHint());
  QCOMPARE(N->Caption(), QString("Info"));
}

// Runs the skin step with a known and then an unknown skin name, and afterwards paints the accent
// bar with and without a main window.
void TestStyleForm::skinStepUsesTheThemeSkin()
{
  WriteIniValue("MainTheme", "SetupData.BorderSkinName", "Emerald");
  TFormData Data;
  Data.SkinStep();
  QVERIFY(Data.sSkinManager1->Active());
  QCOMPARE(Data.sSkinManager1->LoadedSkin(), QString("Emerald"));
  // An unknown skin: the default, no error.
  WriteIniValue("MainTheme", "SetupData.BorderSkinName", "Nowhere (internal)");
  // The manager is switched off first, so the second step has to load a skin afresh instead of
  // passing with Emerald still active.
  Data.sSkinManager1->SetActive(false);
  Data.SkinStep();
  QCOMPARE(Data.sSkinManager1->LoadedSkin(), QString("Air"));
  QImage Pic(40, 24, QImage::Format_ARGB32);
  Pic.fill(Qt::transparent);
  Data.PaintAccentBar(Pic);  // no main window: nothing painted
  QCOMPARE(Pic.pixelColor(0, 0).alpha(), 0);
  QWidget Main;
  Data.MainForm = &Main;
  Data.PaintAccentBar(Pic);
  // The bar covers only the left edge: column 0 is opaque while column 10 is still transparent.
  QCOMPARE(Pic.pixelColor(0, 10).alpha(), 255);
  QCOMPARE(Pic.pixelColor(10, 10).alpha(), 0);
  Data.sSkinManager1->SetActive(false);
}

// Builds one sample form per language, runs the full styling with replacement, and saves a picture
// of each. The skin manager is outside the loop, so both forms are drawn with the same skin.
void TestStyleForm::screenshots()
{
  TData Data;
  TsSkinManager Skin;
  Skin.SetSkinDirectory(AppPath() + "Skins");
  Skin.SetSkinName("Air (internal)");
  Skin.SetActive(true);
  const QString Out = QString::fromLocal8Bit(qgetenv("HV_TEST_OUTPUT"));
  QDir().mkpath(Out);
  for (const bool Rtl : {false, true}) {
    QApplication::setLayoutDirection(Rtl ? Qt::RightToLeft : Qt::LeftToRight);
    QWidget Form;
    Form.setObjectName("frmSample");
    Form.resize(640, 500);
    auto* M = new Tk11Form(&Form);
    (void)M;
    auto* Band = Named<TsGradientPanelMod>(&Form, "PFPanel1");
    Band->setGeometry(0, 0, 640, 30);
    Band->Set_Caption_e("Employees");
    Band->Set_Caption_a(QString::fromUtf8("الموظفون"));
    auto* Grid = Named<TsDBGridMod>(&Form, "grdPeople");
    Grid->setGeometry(10, 45, 620, 200);
    Grid->RowColorEven = QColor(Qt::white);
    Grid->RowColorOdd = QColor(0xf1, 0xf6, 0xfc);
    Grid->SetDataSource(&Data.S);
    // The bar in a caption splits the title into a group above and a column below. The first two
    // columns share the group "Person", and the name column reads a different field in each
    // language.
    struct { const char *Fe, *Fa, *Ce, *Ca; int W; } Cols[] = {
        {"ID", "ID", "Person|No.", "الموظف|الرقم", 70},
        {"Name_e", "Name_a", "Person|Name", "الموظف|الاسم", 220},
        {"Active", "Active", "Active", "فعال", 70},
        {"Salary", "Salary", "Salary", "الراتب", 90}};
    for (const auto& Cd : Cols) {
      TacDBColumnmod* Col = Grid->Columns().Add();
      Col->SetFieldName_a(QString::fromUtf8(Cd.Fa));
      Col->SetFieldName_e(QString::fromUtf8(Cd.Fe));
      Col->Title()->SetCaption_e(QString::fromUtf8(Cd.Ce));
      Col->Title()->SetCaption_a(QString::fromUtf8(Cd.Ca));
      Col->SetWidth(Cd.W);
    }
    Grid->Columns().GetColumn(2)->SetBoolAsCheckbox(true);
    Grid->Columns().GetColumn(1)->SetSortOrder(csoAsc);
    auto* Strip = Named<TsGradientPanelMod>(&Form, "pnlButtons");
    Strip->setGeometry(10, 255, 620, 50);
    struct { const char *Name, *Ce, *Ca; TkActionType A; } Btns[] = {
        {"btnAdd", "Add", "إضافة", atAdd},
        {"btnSave", "Save", "حفظ", atSave},
        {"btnDelete", "Delete", "حذف", atDelete},
        {"btnClose", "Close", "إغلاق", atCloseForm}};
    // The buttons are 110 wide with gaps of 10, so they start at 10, 130, 250 and 370, and the
    // last one ends at 480, inside the strip's 620.
    int X = 10;
    for (const auto& Bd : Btns) {
      auto* B = Named<Tk11dbSpeedButton>(Strip, Bd.Name);
      B->setGeometry(X, 10, 110, 30);
      B->Set_Caption_e(Bd.Ce);
      B->Set_Caption_a(QString::fromUtf8(Bd.Ca));
      B->Set_DataSource(&Data.S);
      B->Set_DataAction(Bd.A);
      X += 120;
    }
    auto* Print = Named<TsBitBtnMod>(&Form, "btnPrint");
    Print->setGeometry(10, 320, 130, 32);
    Print->Set_Caption_e("Print card");
    Print->Set_Caption_a(QString::fromUtf8("طباعة البطاقة"));
    Print->LoadGlyph(ButtonGlyphPath() + "Print.bmp");
    auto* Curvy = Named<TMYCurvyPanelSmooth>(&Form, "pnlGlass");
    Curvy->setGeometry(160, 312, 300, 95);
    Curvy->Set_Caption_e("Glass buttons");
    Curvy->Set_Caption_a(QString::fromUtf8("الأزرار الزجاجية"));
    Curvy->Loaded();
    auto* Glass = Named<TMyAdvGlassButton>(Curvy, "btnGlass");
    Glass->setGeometry(20, 45, 140, 34);
    Glass->Set_Caption_e("Sample");
    Glass->Set_Caption_a(QString::fromUtf8("نموذج"));
    auto* Huge = Named<Tk11BitBtn>(&Form, "btnOK");
    Huge->setGeometry(490, 330, 130, 36);
    Huge->Set_Caption_e("OK");
    Huge->Set_Caption_a(QString::fromUtf8("موافق"));
    auto* Details = Named<Tk11Panel>(&Form, "pnlDetails");
    Details->setGeometry(10, 420, 620, 70);
    Details->Set_Caption_e("");
    Details->Set_Caption_a("");
    auto* Lbl = Named<Tk11Label>(Details, "lblName");
    Lbl->setGeometry(12, 24, 110, 22);
    Lbl->Set_Caption_e("Employee name");
    Lbl->Set_Caption_a(QString::fromUtf8("اسم الموظف"));
    auto* Ed = Named<Tk11dbEdit>(Details, "edtName");
    Ed->setGeometry(130, 22, 260, 26);
    Ed->SetDataSource(&Data.S);
    // Unlike the grid columns, the edit is given a single field name, so the test picks the field
    // for the language itself.
    Ed->SetDataField(Rtl ? "Name_a" : "Name_e");
    // Called by hand because the form is built in code. It comes after all the children exist and
    // before the styling, so the form object finds the complete set of controls.
    M->Loaded();
    SetupData.UseglassButton = true;
    WriteIniValue("MainTheme", "SetupData.UseglassButton", "True");
    StyleForm(&Form, true);
    Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Form));
    Grid->setFocus();
    QTest::qWait(50);
    // The replacements took over; the titles follow the program's language.
    QVERIFY(Form.findChild<TsDBButtonMod*>("btnSave"));
    QCOMPARE(Grid->Columns().GetColumn(1)->Title()->Caption(),
             Rtl ? QString::fromUtf8("الموظف|الاسم") : QString("Person|Name"));
    // Two title levels make the title row two rows high, with the line between them counted once.
    // A default row height of 20, for example, gives (20 + 1) * 2 - 1 = 41.
    QCOMPARE(Grid->TitleRowHeight(), (Grid->DefaultRowHeight() + 1) * 2 - 1);
    const QImage Shot = Form.grab().toImage();
    const QString File = Out + (Rtl ? "/StyleForm_sample_ar.png" : "/StyleForm_sample_en.png");
    QVERIFY(Shot.save(File));
    // Right-to-left mirrors the form: the band's caption sits on the right.
    QCOMPARE(Form.layoutDirection(), Rtl ? Qt::RightToLeft : Qt::LeftToRight);
  }
  Skin.SetActive(false);
}

// Draws every skin's strip into one sheet and samples a button's face from each, so a skin that
// silently failed to load would show up as a repeated colour.
void TestStyleForm::skinGallery()
{
  // The same controls under every skin shipped, one strip per skin.
  TData Data;
  TsSkinManager Skin;
  Skin.SetSkinDirectory(AppPath() + "Skins");
  const QStringList Names = Skin.SkinNames();
  QVERIFY(Names.size() >= 5);
  QImage Sheet(560, 110 * Names.size(), QImage::Format_ARGB32);
  QPainter P(&Sheet);
  QSet<QRgb> Faces;
  for (int I = 0; I < Names.size(); ++I) {
    Skin.SetSkinName(Names[I]);
    Skin.SetActive(true);
    QWidget Form;
    Form.resize(560, 110);
    Form.setAutoFillBackground(true);
    auto* Panel = Named<TsPanelMod>(&Form, "pnlTop");
    Panel->setGeometry(0, 0, 560, 28);
    Panel->Set_Caption_e(Names[I]);
    auto* Ok = Named<TsBitBtnMod>(&Form, "btnOK");
    Ok->setGeometry(10, 40, 110, 30);
    Ok->Set_Caption_e("OK");
    Ok->LoadGlyph(ButtonGlyphPath() + "Ok2.bmp");
    auto* Huge = Named<TsButtonMod>(&Form, "btnGo");
    Huge->setGeometry(130, 40, 110, 30);
    Huge->Set_Caption_e("Print");
    auto* Speed = Named<TsSpeedButtonMod>(&Form, "btnFind");
    Speed->setGeometry(250, 40, 100, 30);
    Speed->Set_Caption_e("Find");
    Speed->SetFlat(false);
    Speed->LoadGlyph(ButtonGlyphPath() + "Search.bmp");
    auto* Edit = new QLineEdit("Sami Haddad", &Form);
    Edit->setGeometry(360, 42, 190, 26);
    auto* Grid = Named<TsDBGridMod>(&Form, "grd");
    Grid->setGeometry(10, 76, 540, 30);
    Grid->SetDataSource(&Data.S);
    Grid->Columns().Add()->SetFieldName("Name_e");
    Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Form));
    const QImage Shot = Form.grab().toImage();
    // The OK button spans x 10 to 119 and y 40 to 69, so this point lies near its top edge, where
    // the skin's face shows and not the caption. Moving the button means moving the point too.
    Faces.insert(Shot.pixel(60, 42));
    P.drawImage(0, 110 * I, Shot);
    // Switched off before the next round, so each skin is loaded from a clean state and none stays
    // active after the test.
    Skin.SetActive(false);
  }
  P.end();
  // Two skins may happen to share a colour at the sampled point, so the limit is one below the
  // least number of skins required above.
  QVERIFY(Faces.size() >= 4);  // the skins really differ
  const QString Out = QString::fromLocal8Bit(qgetenv("HV_TEST_OUTPUT"));
  QDir().mkpath(Out);
  QVERIFY(Sheet.save(Out + "/StyleForm_skins.png"));
}

// Supplies main with a QApplication, which the widgets need. The moc file is included afterwards
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestStyleForm)
#include "tst_StyleForm.moc"
