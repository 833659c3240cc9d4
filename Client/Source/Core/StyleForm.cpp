/*
 * Gives a form and its components the program's common look: fonts, colours, glyphs, captions and
 * reading direction. StyleForm passes on to StyleFormComponents, which loads the theme, collects
 * the components with FormComponents and hands each one not named in StyleSkipNames to
 * StyleComponent. That picks a styling helper by the component's class. Theme values are read from
 * the shared SetupData, so the theme has to be loaded before any component is styled; fixed looks
 * are written out here.
 */
#include "Client/Source/Core/StyleForm.h"

#include "Client/Source/Core/ButtonGlyphs.h"
#include "Client/Source/Core/ButtonReplace.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/StyleFormK60.h"
#include "Client/Source/Core/ThemeSettings.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_Choices.h"
#include "Library/K11/K11_Colors.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Labels.h"
#include "Library/PackMods/AlphaComponentMineDB.h"
#include "Library/PackMods/TMSCustomComponent.h"
#include "Library/PackMods/acDBGridMod.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>

// Object names of components to leave unstyled; while it is null, nothing is skipped.
QStringList* StyleSkipNames = nullptr;

namespace {

// Swallows failures of the log itself, because it is called from catch blocks and a throw there
// would end the styling it reports on.
void StyleLog(const QString& Text)
{
  try {
    AppendLogLine(Text);
  } catch (...) {
  }
}

QColor C(std::uint32_t Value) { return TkColor(Value); }

void SetBackground(QWidget* W, const QColor& Color)
{
  QPalette P = W->palette();
  P.setColor(QPalette::Window, Color);
  W->setPalette(P);
  // Without this a plain child widget would not fill itself with the palette's Window colour.
  W->setAutoFillBackground(true);
  W->update();
}

void SetBase(QWidget* W, const QColor& Color)
{
  QPalette P = W->palette();
  P.setColor(QPalette::Base, Color);
  W->setPalette(P);
  W->update();
}

QFont RoundedFont()
{
  QFont F(QStringLiteral("Arial Rounded MT Bold"));
  F.setPixelSize(11);
  return F;
}

bool Skipped(const QObject* O)
{
  if (!StyleSkipNames) return false;
  for (const QString& N : *StyleSkipNames)
    if (N.compare(O->objectName(), Qt::CaseInsensitive) == 0) return true;
  return false;
}

bool IsTitleBand(const QObject* O)
{
  // The marks may stand anywhere in the name and in any case, so "pnlFormCap1" counts as a title
  // band.
  const QString N = O->objectName();
  return N.contains(QStringLiteral("FormCap"), Qt::CaseInsensitive) ||
         N.contains(QStringLiteral("PFPanel"), Qt::CaseInsensitive);
}

template <class T>
void ReapplyCaptions(T* W)
{
  // The texts stay as they are; calling the setters again repeats whatever they do besides
  // storing.
  W->Set_Caption_a(W->_Caption_a());
  W->Set_Caption_e(W->_Caption_e());
}

// The designer's placeholder captions are never shown.
template <class T>
void ClearPlaceholders(T* W)
{
  // Each language is checked by itself, and only a caption that equals the placeholder apart from
  // outer spaces is emptied. "Type the caption here" would stay.
  if (W->_Caption_a().trimmed() == QString::fromUtf8("أكتب العنوان")) W->Set_Caption_a(QString());
  if (W->_Caption_e().trimmed() == QStringLiteral("Type the caption")) W->Set_Caption_e(QString());
}

template <class T>
void TitleBandFonts(T* W)
{
  // Only the size changes here; family and weight stay those of each font. Both language fonts are
  // stored too, so the two languages get the same size.
  QFont F = W->font();
  F.setPointSize(14);
  W->SetFont(F);
  W->SetFontColor(Qt::white);
  QFont Fa = W->_Font_a(), Fe = W->_Font_e();
  Fa.setPointSize(14);
  Fe.setPointSize(14);
  W->BiProps()->StoreFont_a(Fa);
  W->BiProps()->StoreFont_e(Fe);
}

void StyleGradientPanel(TsGradientPanelMod* P)
{
  ReapplyCaptions(P);
  ClearPlaceholders(P);
  TsPaintData& D = P->PaintData();
  // Only this exact pair of colours is replaced, by one flat colour; a panel with any other pair
  // keeps it unless it is a title band, which is recoloured below.
  if (D.Color1 == QColor(Qt::white) && D.Color2 == QColor(0xF0, 0xF0, 0xF0))
    D.Color1 = D.Color2 = C(16511206);
  D.UseSkinColor1 = D.UseSkinColor2 = false;
  if (IsTitleBand(P)) {
    // Both calls belong to the if. A band 20 high becomes 35 and its minimum keeps a layout from
    // shrinking it again; one of 40 is left alone.
    if (P->height() < 35) P->resize(P->width(), 35), P->setMinimumHeight(35);
    D.Color1 = D.Color2 = C(0xFA0000);
    P->SetColor(C(0xFA0000));
    TitleBandFonts(P);
  }
  P->update();
}

void StylePanel(TsPanelMod* P)
{
  ReapplyCaptions(P);
  ClearPlaceholders(P);
  if (IsTitleBand(P)) {
    if (P->height() < 35) P->resize(P->width(), 35), P->setMinimumHeight(35);
    TitleBandFonts(P);
  }
  P->update();
}

void StyleGrid(TsDBGridMod* G)
{
  G->FixedColor = C(0xF0F0F0);
  G->GradientStartColor = C(0xD6D6D6);
  G->GradientEndColor = QColor(Qt::white);
  const bool Rtl = AppIsRightToLeft();
  // Columns the grid makes from its fields later look the same.
  G->DefaultColumnColor = G->DefaultTitleColor = C(0xF0F0F0);
  G->DefaultTitleFontColor = C(0xFA0000);
  // Starting from the grid's current title font changes the family and keeps its size and style.
  // The column titles below are treated the same way.
  QFont TF = G->TitleFont();
  TF.setFamily(QStringLiteral("Arial Rounded MT Bold"));
  G->SetTitleFont(TF);
  for (int I = 0; I < G->Columns().Count(); ++I) {
    TacDBColumnmod* Col = G->Columns().GetColumn(I);
    Col->SetColor(C(0xF0F0F0));
    TacColumnTitleMod* T = Col->Title();
    T->SetColor(C(0xF0F0F0));
    QFont F = T->Font();
    F.setFamily(QStringLiteral("Arial Rounded MT Bold"));
    T->SetFont(F);
    T->SetFontColor(C(0xFA0000));
    // A default column's title is its field's name in either language.
    if (Rtl && !G->DefaultColumns()) T->SetCaption(T->Caption_a());
  }
  G->viewport()->update();
}

}  // namespace

void StyleGridTable(TsGridTableMod* T)
{
  // Matches the colours and font family StyleGrid uses, so both kinds of grid look alike.
  T->SetGridLook(C(0xF0F0F0), C(0xF0F0F0), QStringLiteral("Arial Rounded MT Bold"), C(0xFA0000));
}

namespace {

template <class B>
void RoundedButtonFonts(B* Btn)
{
  const QFont F = RoundedFont();
  Btn->SetFont(F);
  Btn->BiProps()->StoreFont_a(F);
  Btn->BiProps()->StoreFont_e(F);
  Btn->SetFontColor(QColor(0, 0, 255));
}

template <class B>
void ThemeButtonFonts(B* Btn)
{
  // A failure partway keeps what was set before it. A theme without a font colour leaves the
  // button's present colour, which is blue for buttons that went through RoundedButtonFonts first.
  try {
    Btn->SetFont(SetupData.fontbutton);
    Btn->BiProps()->StoreFont_a(SetupData.fontbutton);
    Btn->BiProps()->StoreFont_e(SetupData.fontbutton);
    const QColor Fc = ThemeButtonFontColor();
    if (Fc.isValid()) Btn->SetFontColor(Fc);
  } catch (...) {
  }
}

void StyleK11SpeedButton(Tk11SpeedButton* B)
{
  // The three steps fail separately: an error here is logged and ends the button's styling, while
  // one in the glyph or font step is dropped and leaves the rest in place. A missing or unreadable
  // glyph file keeps the present icon.
  try {
    ReapplyCaptions(B);
    B->SetFlat(SetupData.Flat);
    // Transparent speed buttons show the panel behind them.
    B->setAttribute(Qt::WA_NoSystemBackground, SetupData.Transparent);
  } catch (const std::exception& E) {
    StyleLog(QStringLiteral("Error: %1 Err:%2").arg(B->objectName(), QString::fromUtf8(E.what())));
    return;
  }
  try {
    const QString File = FindButtonGlyph(B->objectName(), 0, false);
    if (!File.isEmpty()) {
      const QPixmap P = LoadGlyphFile(File);
      if (!P.isNull()) B->setIcon(QIcon(P));
    }
  } catch (...) {
  }
  try {
    B->BiProps()->SetFont(SetupData.fontbutton);
    B->BiProps()->StoreFont_a(SetupData.fontbutton);
    B->BiProps()->StoreFont_e(SetupData.fontbutton);
    const QColor Fc = ThemeButtonFontColor();
    if (Fc.isValid()) {
      QPalette P = B->palette();
      P.setColor(QPalette::ButtonText, Fc);
      B->setPalette(P);
    }
  } catch (...) {
  }
}

// One component; false when the class table does not know it.
void StyleComponent(QObject* O)
{
  // The first matching test decides, and qobject_cast also accepts derived classes, so a derived
  // class has to be tested before its base. The last test compares the exact class name instead: a
  // QLabel is a QFrame too, but reports "QLabel" and is left alone. Objects that match nothing
  // stay unchanged.
  if (auto* M = qobject_cast<Tk11Form*>(O)) {
    M->SetLanguage(QApplication::layoutDirection());
    return;
  }
  if (auto* P = qobject_cast<TsGradientPanelMod*>(O)) return StyleGradientPanel(P);
  if (auto* G = qobject_cast<TsDBGridMod*>(O)) return StyleGrid(G);
  if (auto* T = qobject_cast<TsGridTableMod*>(O)) return StyleGridTable(T);
  if (auto* P = qobject_cast<TsPanelMod*>(O)) return StylePanel(P);
  if (auto* B = qobject_cast<TsDBSpeedButtonMod*>(O)) {
    // The order matters: the theme's font and colour go over the fixed ones, which remain as the
    // fallback.
    RoundedButtonFonts(B);
    ThemeButtonFonts(B);
    try {
      const QString File = FindButtonGlyph(B->objectName(), int(B->_DataAction()), true);
      if (!File.isEmpty() && B->LoadGlyph(File)) B->SetNumGlyphs(1);
    } catch (...) {
    }
    return;
  }
  if (auto* B = qobject_cast<TsButtonMod*>(O)) return RoundedButtonFonts(B);
  if (auto* B = qobject_cast<Tk11SpeedButton*>(O)) {
    // The data-aware speed button is caught here but left as it is; the return keeps it from the
    // tests below.
    if (!qobject_cast<Tk11dbSpeedButton*>(O)) StyleK11SpeedButton(B);
    return;
  }
  switch (K60KindOf(O)) {
    case TK60Kind::ColorButton:
      return K60StyleColorButton(O, TkColor(std::uint32_t(SetupData.Hovercolor)),
                                 TkColor(std::uint32_t(SetupData.buttonColors)), SetupData.fontbutton,
                                 ThemeButtonFontColor());
    case TK60Kind::CheckBox:
      return K60StyleCheckBox(O, C(0xE3D6C6));
    case TK60Kind::DBGrid:
      return K60StyleDBGrid(O);
    default:
      break;
  }
  if (auto* S = qobject_cast<QScrollArea*>(O); S && !qobject_cast<QAbstractItemView*>(O)) {
    SetBackground(S, TkColor(std::uint32_t(SetupData.MenuBackground)));
    if (S->widget()) SetBackground(S->widget(), TkColor(std::uint32_t(SetupData.MenuBackground)));
    return;
  }
  if (auto* P = qobject_cast<Tk11Panel*>(O)) {
    P->Set_ColorFrom(TkColor(std::uint32_t(SetupData.FromColor)));
    P->Set_ColorTo(TkColor(std::uint32_t(SetupData.Tocolor)));
    P->SetColor(TkColor(std::uint32_t(SetupData.Maincolor)));
    P->Set_GradFill(true);
    P->update();
    return;
  }
  if (auto* T = qobject_cast<Tk11dbText*>(O)) {
    T->SetColor(C(0xF0F0F0));
    T->SetTransparent(false);
    T->update();
    return;
  }
  if (auto* E = qobject_cast<Tk11dbEdit*>(O)) return SetBase(E, QColor(Qt::white));
  if (auto* L = qobject_cast<Tk11Label*>(O)) {
    ReapplyCaptions(L);
    L->SetColor(C(16382709));
    L->SetTransparent(true);
    L->update();
    return;
  }
  if (auto* G = qobject_cast<Tk11GroupBox*>(O)) {
    ReapplyCaptions(G);
    SetBackground(G, C(0xE3D6C6));
    return;
  }
  // The data-aware memo: a multi-line edit bound to a field (it names it).
  if (auto* M = qobject_cast<QPlainTextEdit*>(O); M && M->property("DataField").isValid())
    return SetBase(M, QColor(Qt::white));
  // The class library's plain panel.
  if (auto* F = qobject_cast<QFrame*>(O); F && qstrcmp(O->metaObject()->className(), "QFrame") == 0)
    return SetBackground(F, TkColor(std::uint32_t(SetupData.Maincolor)));
}

}  // namespace

QColor ThemeButtonFontColor()
{
  // A negative value stands for no colour chosen. Callers test isValid() and then keep their own
  // colour.
  if (SetupData.fontbuttonColor < 0) return QColor();
  return TkColor(std::uint32_t(SetupData.fontbuttonColor));
}

QList<QObject*> FormComponents(QWidget* Form)
{
  // Lists each parent before its children. The form itself is not in the list.
  QList<QObject*> Out;
  std::function<void(QObject*)> Walk = [&](QObject* Parent) {
    for (QObject* O : Parent->children()) {
      // Parts a library control builds inside itself belong to that control.
      if (auto* P = qobject_cast<Tk11CustomPanel*>(Parent); P && O == P->CaptionLabel()) continue;
      // Everything inside a line edit is passed over, though the edit itself has been listed by
      // its own parent.
      if (qobject_cast<QLineEdit*>(Parent)) continue;
      if (qobject_cast<TMYCurvyPanelSmooth*>(Parent) &&
          O == static_cast<TMYCurvyPanelSmooth*>(Parent)->TitleLabel())
        continue;
      Out << O;
      // Item views and child windows are listed but not entered, so the contents of a dialog owned
      // by the form are not styled with it. Objects that are not widgets are not entered either.
      if (O->isWidgetType() && !qobject_cast<QAbstractItemView*>(O) && !static_cast<QWidget*>(O)->isWindow())
        Walk(O);
    }
  };
  Walk(Form);
  return Out;
}

void StyleFormComponents(QWidget* Form, bool ReplaceButtons)
{
  LoadMainTheme();
  (void)BuildButtonImages();  // rebuilt per form: a changed folder is seen at once
  try {
    // Only a top-level form gets the background; one embedded in another widget keeps its own.
    if (Form->isWindow()) {
      SetBackground(Form, TkColor(std::uint32_t(SetupData.MenuBackground)));
    }
    // The form manager switches first: it also mirrors the controls' places,
    // which a plain change of direction would not.
    if (Tk11Form* M = Tk11Form::FindFor(Form)) M->SetLanguage(QApplication::layoutDirection());
    Form->setLayoutDirection(QApplication::layoutDirection());
    // The list is complete before styling starts, so objects created along the way are not
    // visited, and styling must not delete a component still to come.
    const QList<QObject*> Components = FormComponents(Form);
    for (QObject* O : Components) {
      // A skipped name covers that component alone; its children are in the list themselves and
      // are still styled.
      if (Skipped(O)) continue;
      StyleComponent(O);
    }
  } catch (const std::exception& E) {
    // The rest of the form keeps its looks; the form still opens.
    StyleLog(QStringLiteral("Error: styling %1 stopped: %2").arg(Form->objectName(), QString::fromUtf8(E.what())));
  }
  // Runs after the styling, even when that stopped early, and outside the try, so an exception
  // from it reaches the caller.
  if (ReplaceButtons) ReplaceFormButtons(Form);
}

void StyleForm(QWidget* Form, bool ReplaceButtons)
{
  StyleFormComponents(Form, ReplaceButtons);
}
