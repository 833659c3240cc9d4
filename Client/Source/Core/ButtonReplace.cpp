/*
 * Swaps the library buttons of a form for skinned ones while the old buttons stay alive and
 * hidden. ReplaceFormButtons walks a list of components, and ReplaceOne copies the state of each
 * library button into a TOldButton, renames and restyles the old widget, and has Build create the
 * successor. It then supplies the glyph and data link, forwards clicks to the old button, and
 * finally hides that button and cuts its data source. The order counts, because Build still reads
 * geometry, font, visibility and enabled state from the old widget.
 */
#include "Client/Source/Core/ButtonReplace.h"

#include "Client/Source/Core/ButtonGlyphs.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/StyleForm.h"
#include "Client/Source/Core/StyleFormK60.h"
#include "Client/Source/Core/ThemeSettings.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_dbControls.h"
#include "Library/PackMods/AlphaComponentMineDB.h"

#include <QApplication>
#include <QDir>

namespace {

void ReplaceLog(const QString& Text)
{
  try {
    AppendLogLine(Text);
  } catch (...) {
  }
}

// What the new button takes over from the library button.
struct TOldButton {
  // Borrowed pointer to the old button, which must outlive Build because several properties are
  // read from it directly and not from the copies here.
  QWidget* W = nullptr;
  QString Name, Caption_a, Caption_e, Hint_a, Hint_e;
  QKeySequence HotKey;
  bool DataAware = false;
  int Action = atUserOnClick;
  TDataSource* Source = nullptr;
  bool HasPicture = true;  // the colour button has none
  // Only a Tk11BitBtn supplies its own layout; for the other kinds this default stands.
  TButtonLayout Layout = blGlyphLeft;
  QMenu* Popup = nullptr;
};

QString Rtl(const QString& Arabic, const QString& English) { return AppIsRightToLeft() ? Arabic : English; }

// Sets the theme font on the widget and, when Bi is given, in both language slots. Buttons without
// bilingual properties pass null. An exception is dropped so that a font problem does not stop the
// replacement.
void SetThemeFonts(QWidget* W, TkBiProps* Bi)
{
  try {
    W->setFont(SetupData.fontbutton);
    if (Bi) {
      Bi->StoreFont_a(SetupData.fontbutton);
      Bi->StoreFont_e(SetupData.fontbutton);
    }
  } catch (...) {
  }
}

QPixmap LibraryPicture(QWidget* L)
{
  if (auto* B = qobject_cast<QAbstractButton*>(L)) {
    const QIcon I = B->icon();
    if (I.isNull()) return QPixmap();
    // actualSize does not exceed the 64 by 64 asked for, so a larger icon is reduced while a 16 by
    // 16 one keeps its size.
    const QSize S = I.actualSize(QSize(64, 64));
    return I.pixmap(S);
  }
  return QPixmap();
}

// The library button's picture, through the file "Temp/b1.bmp" (overwritten
// by each copy and left in place).
template <class N>
void CopyPicture(N* New, QWidget* L)
{
  try {
    const QPixmap P = LibraryPicture(L);
    if (P.isNull()) return;
    // The folder is created on demand, as saving into a missing one would fail and leave the new
    // button without a picture.
    QDir().mkpath(TempPath());
    const QString File = TempPath() + QStringLiteral("b1.bmp");
    QImage Img = P.toImage().convertToFormat(QImage::Format_ARGB32);
    // A bitmap has no alpha: transparent pixels take the bottom-left colour.
    const QRgb Key = qRgb(255, 0, 255);
    for (int y = 0; y < Img.height(); ++y)
      for (int x = 0; x < Img.width(); ++x)
        if (qAlpha(Img.pixel(x, y)) < 128) Img.setPixel(x, y, Key);
    // The corner takes the key colour even if it was opaque, so the file has that colour at the
    // bottom left whatever the picture holds. Above, a pixel with alpha 127 becomes the key and
    // one with 128 keeps its colour.
    Img.setPixel(0, Img.height() - 1, Key);
    if (Img.convertToFormat(QImage::Format_RGB32).save(File, "BMP")) New->LoadGlyph(File);
  } catch (...) {
  }
}

// Creates the new button under the old one's parent and copies its state in the numbered order.
// Speed and DataAware must match the class N, since they select the steps that apply to it:
// ReplaceOne passes false and true for TsDBButtonMod, true and true for TsDBSpeedButtonMod, false
// and false for TsButtonMod, true and false for TsSpeedButtonMod.
template <class N>
N* Build(const TOldButton& L, bool Speed, bool DataAware)
{
  const bool AppRtl = AppIsRightToLeft();
  auto* New = new N(L.W->parentWidget());                                   // 1
  New->setLayoutDirection(QApplication::layoutDirection());                 // 2
  New->Set_HotKey(L.HotKey);                                                // 3
  New->setObjectName(L.Name);                                               // 4
  if (!Speed) New->SetSkinSection(QStringLiteral("BUTTON_HUGE"));           // 5
  if (!DataAware) New->SetTag(L.W->property("Tag").toInt());
  if (DataAware && Speed) {                                                 // 6
    QFont F(QStringLiteral("Arial Rounded MT Bold"));
    F.setPixelSize(11);
    New->SetFont(F);
    New->BiProps()->StoreFont_a(F);
    New->BiProps()->StoreFont_e(F);
    New->SetFontColor(TkColor(0xFA0000));
    SetThemeFonts(New, New->BiProps());
  }
  New->setGeometry(L.W->geometry());                                        // 7, 10
  New->SetPopupMenu(L.Popup);
  // Restyle has already run on the old button, so the font read here is the one it has after the
  // theme font was applied. This kind takes over only family and size and keeps its other font
  // attributes.
  if (DataAware && Speed) {                                                 // 8
    QFont F = New->font();
    F.setFamily(L.W->font().family());
    // pointSizeF() is -1 for a font sized in pixels; the size set earlier is then kept.
    if (L.W->font().pointSizeF() > 0) F.setPointSizeF(L.W->font().pointSizeF());
    New->SetFont(F);
  } else {
    New->SetFont(L.W->font());
  }
  New->Set_Hint_a(L.Hint_a);                                                // 9
  New->Set_Hint_e(L.Hint_e);
  QString Hint = Rtl(L.Hint_a, L.Hint_e);
  // A plain button without a hint gets its name as the hint. Data-aware ones get the name further
  // down in any case.
  if (!DataAware && Hint.isEmpty()) Hint = L.Name;
  New->SetHint(Hint);
  New->Set_Caption_a(L.Caption_a);                                          // 11
  New->Set_Caption_e(L.Caption_e);
  if (DataAware && !Speed) New->Loaded();  // only this kind answers its hot key
  // The caption for the current reading order is set after Loaded, so it is the text that remains.
  New->SetCaption(AppRtl ? L.Caption_a : L.Caption_e);
  if (DataAware && Speed) New->SetLayout(L.Layout);                         // 12
  // isHidden() is used because isVisible() is false for every child of a form not yet shown, which
  // would hide all the new buttons.
  New->setVisible(!L.W->isHidden());                                        // 13
  New->setEnabled(L.W->isEnabled());
  if (DataAware) New->SetHint(L.Name);
  New->SetShowHint(false);
  if (!DataAware && Speed) SetThemeFonts(New, New->BiProps());
  New->setLayoutDirection(QApplication::layoutDirection());
  New->setEnabled(L.W->isEnabled());
  return New;
}

void Restyle(QWidget* L, TkBiProps* Bi, bool FlatTransparent)
{
  if (FlatTransparent) {
    if (auto* T = qobject_cast<QToolButton*>(L)) T->setAutoRaise(SetupData.Flat);
    L->setAttribute(Qt::WA_NoSystemBackground, SetupData.Transparent);
  }
  SetThemeFonts(L, Bi);
}

// Replaces one widget if it is a library button and returns without effect for anything else.
// L.Name keeps the original name, because the old widget is renamed before Build gives that name
// to the new one; this way the two never share it.
void ReplaceOne(QWidget* W)
{
  // A button already replaced stays as it is: a second styling of the same
  // form would otherwise stack a new button on the old one.
  if (W->property("hvReplaced").toBool()) return;
  // Skinned buttons are what the pass makes, never what it replaces.
  if (qobject_cast<TsSpeedButtonMod*>(W) || qobject_cast<TsBitBtnMod*>(W)) return;
  TOldButton L;
  L.W = W;
  L.Name = W->objectName();
  TkBiProps* Bi = nullptr;
  bool FlatTransparent = false, IconGlyph = false;
  const TK60Kind K60 = K60KindOf(W);
  auto* DataBtn = dynamic_cast<TkDataActionButton*>(W);
  if (DataBtn) {
    L.DataAware = true;
    L.Action = DataBtn->_DataAction();
    L.Source = DataBtn->Get_DataSource();
    FlatTransparent = qobject_cast<Tk11SpeedButton*>(W) || qobject_cast<Tk11IconButton*>(W);
    IconGlyph = qobject_cast<Tk11IconButton*>(W) != nullptr;
  } else if (K60 == TK60Kind::DBBitBtn) {
    L.DataAware = true;
    L.Action = K60DataAction(W);  // the member of the same name
    L.Source = K60DataSource(W);
  } else if (qobject_cast<Tk11SpeedButton*>(W)) {
    FlatTransparent = true;
  } else if (!qobject_cast<Tk11BitBtn*>(W) && K60 != TK60Kind::ColorButton) {
    return;  // not a library button
  }
  if (auto* B = qobject_cast<Tk11BitBtn*>(W)) {
    Bi = B->BiProps();
    L.Hint_a = B->_Hint_a(), L.Hint_e = B->_Hint_e();
    L.Layout = B->Layout();
    L.Popup = B->PopupMenu();
  } else if (auto* S = qobject_cast<Tk11SpeedButton*>(W)) {
    Bi = S->BiProps();
    L.Hint_a = S->_Hint_a(), L.Hint_e = S->_Hint_e();
    L.Popup = S->PopupMenu();
  } else if (auto* I = qobject_cast<Tk11IconButton*>(W)) {
    Bi = I->BiProps();
    L.Hint_a = I->_Hint_a(), L.Hint_e = I->_Hint_e();
    L.Popup = I->PopupMenu();
  }
  // The generation-6 kinds have no bilingual properties object, so their captions come from the
  // K60 functions. HasPicture is read only for buttons that are not data-aware.
  if (Bi) {
    L.Caption_a = Bi->Caption_a();
    L.Caption_e = Bi->Caption_e();
  } else {
    L.Caption_a = K60Caption_a(W);
    L.Caption_e = K60Caption_e(W);
    L.HasPicture = false;
  }
  if (auto* H = dynamic_cast<TkHotKeyed*>(W)) L.HotKey = H->_HotKey();

  // Restyle of the library button, then its new name.
  W->setObjectName(L.Name + QStringLiteral("_1"));
  // Marked before the new button exists, so a later pass skips this widget even if a step below
  // fails.
  W->setProperty("hvReplaced", true);
  Restyle(W, Bi, FlatTransparent);
  if (L.DataAware) {
    try {
      // The old data-aware button receives the glyph too, which makes it the picture that
      // CopyPicture finds if the new button cannot load the file itself.
      const QString File = FindButtonGlyph(L.Name, L.Action, true);
      const QPixmap P = LoadGlyphFile(File);
      if (!P.isNull()) {
        if (auto* I = qobject_cast<Tk11IconButton*>(W); I && IconGlyph) I->Set_IconEnabled(QIcon(P));
        else if (auto* A = qobject_cast<QAbstractButton*>(W)) A->setIcon(QIcon(P));
      }
    } catch (...) {
    }
  }

  const bool Glass = SetupData.UseglassButton;
  QWidget* New = nullptr;
  if (L.DataAware) {
    // The data interface is kept in its own pointer because New is only a QWidget and does not
    // offer the data setters.
    TkDataActionButton* D;
    if (Glass) {
      auto* N = Build<TsDBButtonMod>(L, false, true);
      D = N;
      New = N;
    } else {
      auto* N = Build<TsDBSpeedButtonMod>(L, true, true);
      D = N;
      New = N;
    }
    D->Set_DataAction(TkActionType(L.Action));                              // 14
    D->Set_DataSource(L.Source);
    // The cast succeeds only for the speed button; the push button made under UseglassButton gets
    // no glyph here.
    if (auto* N = qobject_cast<TsDBSpeedButtonMod*>(New)) {                 // 15
      const QString File = FindButtonGlyph(L.Name, L.Action, true);
      if (File.isEmpty() || !N->LoadGlyph(File)) CopyPicture(N, W);
    }
  } else if (Glass) {
    New = Build<TsButtonMod>(L, false, false);
  } else {
    auto* N = Build<TsSpeedButtonMod>(L, true, false);
    New = N;
    // Action 0 has no glyph, so only the name decides: "btnSave" gives save.bmp, and a name that
    // matches no row falls back to the old picture.
    const QString File = FindButtonGlyph(L.Name, atUserOnClick, false);
    if (File.isEmpty() || !N->LoadGlyph(File)) {
      if (L.HasPicture) CopyPicture(N, W);
    }
  }
  // 16: the library button's click handlers run on the new button's click;
  // a generation-6 data button keeps the handler of its user-click action.
  QPointer<QWidget> Old = W;
  QPointer<QWidget> Clicked = New;
  // Old is tested twice because the first handler may destroy the form, and the second call must
  // not touch a dead widget. The direct connection makes the old handlers finish before that
  // second test.
  auto Forward = [Old, Clicked] {
    if (Old) QMetaObject::invokeMethod(Old, "OnClick", Qt::DirectConnection);
    if (Old && Clicked) K60RunUserClick(Old, Clicked);
  };
  if (auto* S = qobject_cast<TsSpeedButtonMod*>(New)) QObject::connect(S, &TsSpeedButtonMod::OnClick, W, Forward);
  else if (auto* B = qobject_cast<TsBitBtnMod*>(New)) QObject::connect(B, &TsBitBtnMod::OnClick, W, Forward);
  // This comes last: hiding the old button earlier would make Build hide the new one too. By now
  // the source has been handed to the new button, so clearing it here leaves only that one linked.
  try {                                                                       // 17
    W->setVisible(false);
    if (DataBtn) DataBtn->Set_DataSource(nullptr);
    else if (K60 == TK60Kind::DBBitBtn) K60SetDataSource(W, nullptr);
  } catch (...) {
  }
}

}  // namespace

void ReplaceFormButtons(QWidget* Form)
{
  // Buttons this pass creates are not visited.
  const QList<QObject*> Components = FormComponents(Form);
  // An exception ends the pass for the whole form. Buttons already replaced stay so, and the
  // remaining ones keep their library look.
  try {
    for (QObject* O : Components)
      if (O->isWidgetType()) ReplaceOne(static_cast<QWidget*>(O));
  } catch (const std::exception& E) {
    ReplaceLog(QStringLiteral("Error: button replacement on %1 stopped: %2")
                   .arg(Form->objectName(), QString::fromUtf8(E.what())));
  }
}
