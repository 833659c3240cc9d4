/*
 * Draws skinned buttons and panels and switches their Arabic and English texts. Every button holds
 * a TsButtonPairs, which keeps its glyph, hot key and popup menu and does the painting. Colours
 * are asked of the skin manager at each paint, so a repaint is enough to show a new skin. Mouse
 * clicks go through the virtual Click(), which opens the popup menu if there is one and otherwise
 * emits OnClick. A change of layout direction counts as the language switch.
 */
#include "Library/PackMods/AlphaComponentMineDB.h"

#include "Platform/Base/TraceLog.h"

#include <QDialog>
#include <QEvent>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionButton>

QPixmap LoadGlyphFile(const QString& FileName)
{
  // An empty or missing name gives a null pixmap silently; only a file that exists but cannot be
  // decoded is logged.
  if (FileName.isEmpty() || !QFileInfo::exists(FileName)) return QPixmap();
  QImage Img(FileName);
  if (Img.isNull()) {
    try {
      WriteLogLine(QStringLiteral("Button glyph \"%1\" cannot be read; the button keeps its picture").arg(FileName));
    } catch (...) {
    }
    return QPixmap();
  }
  if (!Img.hasAlphaChannel()) {
    // The key colour is read before the conversion. Alpha is masked out of the comparison, so only
    // red, green and blue decide, and a matching pixel becomes 0, fully transparent.
    const QRgb Key = Img.pixel(0, Img.height() - 1);
    Img = Img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < Img.height(); ++y) {
      QRgb* Line = reinterpret_cast<QRgb*>(Img.scanLine(y));
      for (int x = 0; x < Img.width(); ++x)
        if ((Line[x] & 0xFFFFFF) == (Key & 0xFFFFFF)) Line[x] = 0;
    }
  }
  return QPixmap::fromImage(Img);
}

// ------------------------------------------------------------ button pairs

TsButtonPairs::TsButtonPairs(QAbstractButton* Button) : FButton(Button)
{
  FBi = new TkBiProps(Button);
  FBi->Enabled = false;  // the buttons switch by their own rule
  FBi->ApplyCaption = [this](const QString& T) {
    FButton->setText(T);
    FButton->updateGeometry();
  };
  // The hint stays in FBi even while ShowHint is off, which lets SetShowHint(true) bring it back.
  FBi->ApplyHint = [this](const QString& H) { FButton->setToolTip(ShowHint ? H : QString()); };
  Button->setCursor(Qt::PointingHandCursor);
  // Makes Qt repaint the button when the mouse enters or leaves; Paint() relies on that because it
  // reads underMouse().
  Button->setAttribute(Qt::WA_Hover);
}

TsButtonPairs::~TsButtonPairs()
{
  // The hooked functions capture this object, so they must not outlive it. The pairs are a member
  // of the button, so its QAbstractButton part still exists here.
  TkHotKeys::Instance()->Unhook(FButton);
}

void TsButtonPairs::Set_Hint_a(const QString& Value)
{
  // Setting the Arabic text may also put it in force, so the hint shown before is remembered and
  // restored if it changed.
  const QString Shown = FBi->Hint();
  FBi->Set_Hint_a(Value);
  if (FBi->Hint() != Shown) FBi->SetHint(Shown);
}

void TsButtonPairs::Switched()
{
  const bool Ar = FBi->IsArabic();
  const QString& Cap = Ar ? FBi->Caption_a() : FBi->Caption_e();
  if (!TkBlankText(Cap)) FBi->SetCaption(Cap);
  FBi->SetHint(Ar ? FBi->Hint_a() : FBi->Hint_e());
  FButton->update();
}

void TsButtonPairs::SetHotKey(const QKeySequence& Value)
{
  HotKey = Value;
  // A button with no hint shows its shortcut instead, such as "Ctrl+S"; an existing hint is kept.
  if (TkBlankText(FBi->Hint())) FBi->SetHint(Value.toString(QKeySequence::PortableText));
}

bool TsButtonPairs::LoadGlyph(const QString& FileName)
{
  const QPixmap P = LoadGlyphFile(FileName);
  if (P.isNull()) return false;
  // NumGlyphs is left as it was, so a strip of several pictures also needs SetNumGlyphs().
  Glyph = P;
  FButton->update();
  return true;
}

void TsButtonPairs::SetShowHint(bool Value)
{
  ShowHint = Value;
  FButton->setToolTip(Value ? FBi->Hint() : QString());
}

bool TsButtonPairs::ShowPopup()
{
  // PopupMenu is a QPointer and turns null when the menu is destroyed; clicks then reach OnClick
  // again.
  if (!PopupMenu) return false;
  PopupBelow(FButton, PopupMenu);
  return true;
}

void TsButtonPairs::Loaded(std::function<void()> Act)
{
  // The key is passed as a function that reads HotKey when called, not as a copy taken now.
  TkHotKeys::Instance()->Hook(FButton, [this] { return HotKey; }, std::move(Act));
}

QSize TsButtonPairs::SizeHint(QAbstractButton* B) const
{
  const QFontMetrics Fm(B->font());
  const QSize Text = Fm.size(Qt::TextSingleLine, B->text());
  // The glyph may be a strip of equal pictures, and only one of them counts. With 40x16 text and a
  // 32x16 strip of two, G is 16x16, W is 40 + 16 + 16 + 4 = 76 and H is 16 + 10 = 26. The floor is
  // 24 by 25.
  const QSize G = Glyph.isNull() ? QSize() : QSize(Glyph.width() / NumGlyphs, Glyph.height());
  int W = Text.width() + 16 + (G.isValid() ? G.width() + (Text.width() ? 4 : 0) : 0);
  int H = qMax(Text.height(), G.isValid() ? G.height() : 0) + 10;
  return QSize(qMax(W, 24), qMax(H, 25));
}

void TsButtonPairs::Paint(QAbstractButton* B, bool SpeedStyle)
{
  QPainter P(B);
  P.setRenderHint(QPainter::SmoothPixmapTransform);
  const TsSkinSection S = TsSkinManager::CurrentSection(SkinSection);
  const bool Hot = B->isEnabled() && B->underMouse();
  // A checked button looks pressed for as long as it stays checked.
  const bool Down = B->isDown() || B->isChecked();
  const QRect R = B->rect();
  bool DrawFace = true;
  // A flat or transparent speed button shows its parent's background until it is hot or down.
  if (SpeedStyle && !Hot && !Down && (Flat || Transparent)) DrawFace = false;
  if (DrawFace) {
    if (Down)
      PaintSkinFace(P, R, S.PressedColor1, S.PressedColor2, S.BorderColor, S.Radius);
    else if (Hot)
      PaintSkinFace(P, R, S.HotColor1, S.HotColor2, S.BorderColor, S.Radius);
    else
      PaintSkinFace(P, R, S.Color1, S.Color2, SpeedStyle && Flat ? QColor() : S.BorderColor, S.Radius);
  }
  if (B->hasFocus() && B->focusPolicy() != Qt::NoFocus) {
    P.save();
    P.setPen(QPen(S.BorderColor.darker(130), 1, Qt::DotLine));
    P.setBrush(Qt::NoBrush);
    P.drawRoundedRect(QRectF(R).adjusted(2.5, 2.5, -2.5, -2.5), S.Radius, S.Radius);
    P.restore();
  }
  // Glyph beside the caption: on the reading side of the button's direction.
  QPixmap G = Glyph;
  if (!G.isNull() && NumGlyphs > 1) {
    const int W = G.width() / NumGlyphs;
    // Picture 0 of the strip is for the enabled state and picture 1 for the disabled one: a 32
    // pixel strip of two is cut at x = 0 or x = 16.
    G = G.copy(B->isEnabled() ? 0 : (NumGlyphs > 1 ? W : 0), 0, W, G.height());
  }
  const QString Text = B->text();
  const QFontMetrics Fm(B->font());
  const int TextW = Text.isEmpty() ? 0 : Fm.horizontalAdvance(Text);
  const int Gap = (!G.isNull() && TextW) ? 4 : 0;
  const bool Rtl = B->layoutDirection() == Qt::RightToLeft;
  const bool Vertical = Layout == blGlyphTop || Layout == blGlyphBottom;
  const int Shift = Down ? 1 : 0;
  QColor Fc = FontColor.isValid() ? FontColor : (Hot ? S.HotFontColor : S.FontColor);
  // Comes after the choice above so that disabled grey wins even over a FontColor of the button's
  // own.
  if (!B->isEnabled()) Fc = QColor(0x90, 0x98, 0xa0);
  P.setFont(B->font());
  P.setPen(Fc);
  if (Vertical) {
    const int Total = (G.isNull() ? 0 : G.height()) + Gap + (TextW ? Fm.height() : 0);
    // Glyph, gap and text are centred as one block. In a height of 40, a glyph of 16, a gap of 4
    // and text of 14 make 34, so the glyph starts at 3 and the text at 23.
    int y = (R.height() - Total) / 2 + Shift;
    const bool GlyphFirst = Layout == blGlyphTop;
    // Both lambdas advance the shared y, so the order in which they are called decides which part
    // is on top.
    auto DrawG = [&] {
      if (G.isNull()) return;
      P.drawPixmap((R.width() - G.width()) / 2 + Shift, y, G);
      y += G.height() + Gap;
    };
    auto DrawT = [&] {
      if (!TextW) return;
      P.drawText(QRect(0 + Shift, y, R.width(), Fm.height()), Qt::AlignCenter, Text);
      y += Fm.height() + Gap;
    };
    if (GlyphFirst) { DrawG(); DrawT(); } else { DrawT(); DrawG(); }
  } else {
    const int Total = (G.isNull() ? 0 : G.width()) + Gap + TextW;
    int x = (R.width() - Total) / 2 + Shift;
    bool GlyphFirst = Layout != blGlyphRight;
    // Left and right are meant for left-to-right reading; in a right-to-left button blGlyphLeft
    // puts the glyph on the right.
    if (Rtl) GlyphFirst = !GlyphFirst;
    const int Cy = R.height() / 2 + Shift;
    auto DrawG = [&] {
      if (G.isNull()) return;
      if (!B->isEnabled()) P.setOpacity(0.45);
      P.drawPixmap(x, Cy - G.height() / 2, G);
      // Opacity must be back at 1 before the caption is drawn, since the glyph may come first.
      P.setOpacity(1);
      x += G.width() + Gap;
    };
    auto DrawT = [&] {
      if (!TextW) return;
      P.drawText(QRect(x, 0 + Shift, TextW + 1, R.height()), Qt::AlignVCenter | Qt::AlignLeft, Text);
      x += TextW + Gap;
    };
    if (GlyphFirst) { DrawG(); DrawT(); } else { DrawT(); DrawG(); }
  }
}

// ------------------------------------------------------------ speed button

TsSpeedButtonMod::TsSpeedButtonMod(QWidget* Parent) : QToolButton(Parent), FPairs(this)
{
  FPairs.SkinSection = QStringLiteral("SPEEDBUTTON");
  setFocusPolicy(Qt::NoFocus);
  // The lambda calls the virtual Click(), so a click on a derived button runs its override.
  connect(this, &QAbstractButton::clicked, this, [this] { Click(); });
}

void TsSpeedButtonMod::Loaded()
{
  FPairs.Loaded([this] { Click(); });
}

void TsSpeedButtonMod::Click()
{
  // A button with a menu never emits OnClick; the menu takes the click.
  if (FPairs.ShowPopup()) return;
  emit OnClick();
}

void TsSpeedButtonMod::paintEvent(QPaintEvent*) { FPairs.Paint(this, true); }

void TsSpeedButtonMod::changeEvent(QEvent* E)
{
  QToolButton::changeEvent(E);
  if (E->type() == QEvent::LayoutDirectionChange) FPairs.Switched();
}

// ------------------------------------------------------------ bit button

TsBitBtnMod::TsBitBtnMod(QWidget* Parent) : QPushButton(Parent), FPairs(this)
{
  FPairs.SkinSection = QStringLiteral("BUTTON");
  connect(this, &QAbstractButton::clicked, this, [this] { Click(); });
}

void TsBitBtnMod::Loaded()
{
  FPairs.Loaded([this] {
    // With a modal result set and a dialog as owner form, the hot key closes the dialog directly,
    // without the popup or OnClick. In other cases it acts like a click.
    if (FModalResult != 0)
      if (auto* Dlg = qobject_cast<QDialog*>(TkOwnerForm(this))) {
        Dlg->done(FModalResult);
        return;
      }
    Click();
  });
}

void TsBitBtnMod::Click()
{
  if (FPairs.ShowPopup()) return;
  emit OnClick();
  // The result is read after OnClick, so a handler can still change it; setting it to 0 there
  // keeps the dialog open.
  if (FModalResult != 0)
    if (auto* Dlg = qobject_cast<QDialog*>(TkOwnerForm(this))) Dlg->done(FModalResult);
}

void TsBitBtnMod::paintEvent(QPaintEvent*) { FPairs.Paint(this, false); }

void TsBitBtnMod::changeEvent(QEvent* E)
{
  QPushButton::changeEvent(E);
  if (E->type() == QEvent::LayoutDirectionChange) FPairs.Switched();
}

TsButtonMod::TsButtonMod(QWidget* Parent) : TsBitBtnMod(Parent)
{
  // Replaces the "BUTTON" section which the base constructor has just set.
  FPairs.SkinSection = QStringLiteral("BUTTON_HUGE");
}

// ------------------------------------------------------------ panels

void ApplyCaptionPair(TkBiProps* Bi)
{
  const bool Ar = Bi->IsArabic();
  const QString& Cap = Ar ? Bi->Caption_a() : Bi->Caption_e();
  if (!TkBlankText(Cap)) {
    Bi->SetCaption(Cap);
    Bi->SetFont(Ar ? Bi->Font_a() : Bi->Font_e());
  }
}

TsPanelMod::TsPanelMod(QWidget* Parent) : QFrame(Parent)
{
  // A container: the form manager mirrors the places of its controls.
  setProperty("tkFlipChildren", true);
  FBi = new TkBiProps(this);
  FBi->Enabled = false;
  // The panel paints its caption itself, so a new text only needs a repaint.
  FBi->ApplyCaption = [this](const QString&) { update(); };
}

void TsPanelMod::changeEvent(QEvent* E)
{
  QFrame::changeEvent(E);
  if (E->type() == QEvent::LayoutDirectionChange) ApplyCaptionPair(FBi);
}

void TsPanelMod::PaintBackground(QPainter& P)
{
  const TsSkinSection S = TsSkinManager::CurrentSection(FSkinSection);
  // An own colour is used for both ends of the gradient, giving a plain fill with square corners.
  if (FColor.isValid())
    PaintSkinFace(P, rect(), FColor, FColor, S.BorderColor, 0);
  else
    PaintSkinFace(P, rect(), S.Color1, S.Color2, S.BorderColor, S.Radius);
}

void TsPanelMod::PaintCaption(QPainter& P)
{
  const QString Text = FBi->Caption();
  if (Text.isEmpty()) return;
  const TsSkinSection S = TsSkinManager::CurrentSection(FSkinSection);
  P.setFont(font());
  P.setPen(FFontColor.isValid() ? FFontColor : S.FontColor);
  Qt::Alignment A = FAlignment;
  // visualAlignment() mirrors left and right for a right-to-left panel; centred text stays
  // centred.
  P.drawText(rect().adjusted(6, 2, -6, -2), int(QStyle::visualAlignment(layoutDirection(), A)) | Qt::TextSingleLine, Text);
}

void TsPanelMod::paintEvent(QPaintEvent*)
{
  QPainter P(this);
  PaintBackground(P);
  PaintCaption(P);
}

TsGradientPanelMod::TsGradientPanelMod(QWidget* Parent) : TsPanelMod(Parent) {}

QColor TsGradientPanelMod::PaintColor1() const
{
  return FPaintData.UseSkinColor1 ? TsSkinManager::CurrentSection(FSkinSection).Color1 : FPaintData.Color1;
}

QColor TsGradientPanelMod::PaintColor2() const
{
  return FPaintData.UseSkinColor2 ? TsSkinManager::CurrentSection(FSkinSection).Color2 : FPaintData.Color2;
}

// Replaces only the background; the inherited paintEvent() still draws the caption on top. Changes
// made through PaintData() do not repaint by themselves, so the caller must call update().
void TsGradientPanelMod::PaintBackground(QPainter& P)
{
  const TsSkinSection S = TsSkinManager::CurrentSection(FSkinSection);
  PaintSkinFace(P, rect(), PaintColor1(), PaintColor2(), S.BorderColor, 0);
}

// ------------------------------------------------------------ data-action buttons

TsDBSpeedButtonMod::TsDBSpeedButtonMod(QWidget* Parent)
    : TsSpeedButtonMod(Parent), TkDataActionButton(this, true, true)
{
  UpdateEnabled();
}

void TsDBSpeedButtonMod::Loaded()
{
  TsSpeedButtonMod::Loaded();
  // Repeats the constructor's check now that the form has set the button up.
  UpdateEnabled();
}

void TsDBSpeedButtonMod::Click()
{
  // The base click is named in full because a plain Click() would come back to this override
  // without end.
  RunAction([this] { TsSpeedButtonMod::Click(); });
}

TsDBButtonMod::TsDBButtonMod(QWidget* Parent) : TsButtonMod(Parent), TkDataActionButton(this, true, true)
{
  UpdateEnabled();
}

void TsDBButtonMod::Loaded()
{
  TsButtonMod::Loaded();
  UpdateEnabled();
}

void TsDBButtonMod::Click()
{
  // The step passed in is the whole push-button click: popup, OnClick and closing the dialog with
  // the modal result.
  RunAction([this] { TsButtonMod::Click(); });
}
