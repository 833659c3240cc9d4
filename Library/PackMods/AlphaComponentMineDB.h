#pragma once
// Skinned bilingual buttons and panels.
//
// They draw their faces from the active skin (TsSkinManager) and carry the
// library's Arabic/English pairs (TkBiProps), with these departures from the
// library's rules:
//   buttons  - a language switch shows the new language's caption when it is
//              not blank and always takes its hint; it never touches the font
//              (whoever wants another font after a switch sets it);
//            - Set_Hint_a only stores the text (the hint in force changes at
//              the next switch); Set_Hint_e follows the usual rule;
//            - the hot key is hooked by Loaded(), which a form calls once the
//              button is set up (a button never loaded answers no hot key).
//   panels   - a switch takes caption and font together when the caption is
//              not blank and leaves the hint alone.
#include "Library/K11/K11_BiProps.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_dbControls.h"
#include "Library/PackMods/SkinManager.h"

#include <QFrame>
#include <QKeySequence>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

class QMenu;

// Loads a button picture: a file of the button-glyph folder or any picture
// Qt reads. A picture without an alpha channel takes its bottom-left pixel
// colour as transparent, as button glyphs always have. Null on failure.
QPixmap LoadGlyphFile(const QString& FileName);

// What the three skinned buttons share; not a control by itself.
class TsButtonPairs
{
public:
  explicit TsButtonPairs(QAbstractButton* Button);
  virtual ~TsButtonPairs();

  TkBiProps* Bi() const { return FBi; }
  void Set_Hint_a(const QString& Value);  // stores only
  void Switched();                        // the language switch of buttons
  void SetHotKey(const QKeySequence& Value);
  void Loaded(std::function<void()> Act);
  // The glyph from a file; false (glyph kept) when it cannot be read.
  bool LoadGlyph(const QString& FileName);
  void SetShowHint(bool Value);
  // Opens the popup menu below the button; false when there is none.
  bool ShowPopup();

  QKeySequence HotKey;
  QPixmap Glyph;
  int NumGlyphs = 1;
  QString SkinSection;
  QColor FontColor;  // invalid: the skin's
  bool Flat = false, Transparent = false;
  TButtonLayout Layout = blGlyphLeft;
  int Tag = 0;
  QPointer<QMenu> PopupMenu;
  bool ShowHint = true;

  // Paints face, glyph and caption.
  void Paint(QAbstractButton* B, bool SpeedStyle);
  QSize SizeHint(QAbstractButton* B) const;

private:
  QAbstractButton* FButton;
  TkBiProps* FBi;
};

#define TS_BUTTON_PAIRS(p)                                                              \
  TkBiProps* BiProps() const { return (p).Bi(); }                                       \
  const QString& _Caption_a() const { return (p).Bi()->Caption_a(); }                   \
  const QString& _Caption_e() const { return (p).Bi()->Caption_e(); }                   \
  const QFont& _Font_a() const { return (p).Bi()->Font_a(); }                           \
  const QFont& _Font_e() const { return (p).Bi()->Font_e(); }                           \
  const QString& _Hint_a() const { return (p).Bi()->Hint_a(); }                         \
  const QString& _Hint_e() const { return (p).Bi()->Hint_e(); }                         \
  void Set_Caption_a(const QString& V) { (p).Bi()->Set_Caption_a(V); }                  \
  void Set_Caption_e(const QString& V) { (p).Bi()->Set_Caption_e(V); }                  \
  void Set_Font_a(const QFont& V) { (p).Bi()->Set_Font_a(V); }                          \
  void Set_Font_e(const QFont& V) { (p).Bi()->Set_Font_e(V); }                          \
  void Set_Hint_a(const QString& V) { (p).Set_Hint_a(V); }                              \
  void Set_Hint_e(const QString& V) { (p).Bi()->Set_Hint_e(V); }                        \
  QString Caption() const { return (p).Bi()->Caption(); }                               \
  void SetCaption(const QString& V) { (p).Bi()->SetCaption(V); }                        \
  QString Hint() const { return (p).Bi()->Hint(); }                                     \
  void SetHint(const QString& V) { (p).Bi()->SetHint(V); }                              \
  QFont Font() const { return font(); }                                                 \
  void SetFont(const QFont& V) { (p).Bi()->SetFont(V); }                                \
  QKeySequence _HotKey() const { return (p).HotKey; }                                   \
  void Set_HotKey(const QKeySequence& V) { (p).SetHotKey(V); }                          \
  const QPixmap& Glyph() const { return (p).Glyph; }                                    \
  void SetGlyph(const QPixmap& V) { (p).Glyph = V; update(); }                          \
  bool LoadGlyph(const QString& FileName) { return (p).LoadGlyph(FileName); }           \
  int NumGlyphs() const { return (p).NumGlyphs; }                                       \
  void SetNumGlyphs(int V) { (p).NumGlyphs = V < 1 ? 1 : V; update(); }                 \
  QString SkinSection() const { return (p).SkinSection; }                               \
  void SetSkinSection(const QString& V) { (p).SkinSection = V; update(); }              \
  QColor FontColor() const { return (p).FontColor; }                                    \
  void SetFontColor(const QColor& V) { (p).FontColor = V; update(); }                   \
  TButtonLayout Layout() const { return (p).Layout; }                                   \
  void SetLayout(TButtonLayout V) { (p).Layout = V; update(); }                         \
  int Tag() const { return (p).Tag; }                                                   \
  void SetTag(int V) { (p).Tag = V; }                                                   \
  QMenu* PopupMenu() const { return (p).PopupMenu; }                                    \
  void SetPopupMenu(QMenu* M) { (p).PopupMenu = M; }                                    \
  bool ShowHint() const { return (p).ShowHint; }                                        \
  void SetShowHint(bool V) { (p).SetShowHint(V); }

class TsSpeedButtonMod : public QToolButton
{
  Q_OBJECT
public:
  explicit TsSpeedButtonMod(QWidget* Parent = nullptr);
  TS_BUTTON_PAIRS(FPairs)
  bool Flat() const { return FPairs.Flat; }
  void SetFlat(bool V) { FPairs.Flat = V; update(); }
  bool Transparent() const { return FPairs.Transparent; }
  void SetTransparent(bool V) { FPairs.Transparent = V; update(); }
  // Hooks the hot key into the owner form's key handling.
  virtual void Loaded();
  virtual void Click();
  // Where a button that paints its own face draws its caption, and the
  // drawing flags; an empty rectangle where the skinned face places it.
  virtual QRect CaptionRect(int* Flags = nullptr) const { Q_UNUSED(Flags); return {}; }

signals:
  void OnClick();

protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* E) override;
  QSize sizeHint() const override { return FPairs.SizeHint(const_cast<TsSpeedButtonMod*>(this)); }
  TsButtonPairs FPairs;
};

class TsBitBtnMod : public QPushButton
{
  Q_OBJECT
public:
  explicit TsBitBtnMod(QWidget* Parent = nullptr);
  TS_BUTTON_PAIRS(FPairs)
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int V) { FModalResult = V; }
  virtual void Loaded();
  virtual void Click();

signals:
  void OnClick();

protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* E) override;
  QSize sizeHint() const override { return FPairs.SizeHint(const_cast<TsBitBtnMod*>(this)); }
  TsButtonPairs FPairs;
  int FModalResult = 0;
};

// The push button; its face is the skin's "BUTTON_HUGE" section.
class TsButtonMod : public TsBitBtnMod
{
  Q_OBJECT
public:
  explicit TsButtonMod(QWidget* Parent = nullptr);
};

// The switch rule of controls that draw their own caption: on a reading-order
// change the new language's caption and font come in force, unless that
// caption is blank.
void ApplyCaptionPair(TkBiProps* Bi);

// Panel pairs (caption, font, hint) with the panels' switch rule.
class TsPanelMod : public QFrame
{
  Q_OBJECT
public:
  explicit TsPanelMod(QWidget* Parent = nullptr);
  TK_BI_CAPTION_FONT_HINT(FBi)
  const QFont& Get_Font_a() const { return FBi->Font_a(); }
  const QFont& Get_Font_e() const { return FBi->Font_e(); }
  QString Caption() const { return FBi->Caption(); }
  void SetCaption(const QString& V) { FBi->SetCaption(V); }
  QFont Font() const { return font(); }
  void SetFont(const QFont& V) { FBi->SetFont(V); }
  QColor Color() const { return FColor; }
  void SetColor(const QColor& V) { FColor = V; update(); }
  QColor FontColor() const { return FFontColor; }
  void SetFontColor(const QColor& V) { FFontColor = V; update(); }
  QString SkinSection() const { return FSkinSection; }
  void SetSkinSection(const QString& V) { FSkinSection = V; update(); }
  Qt::Alignment Alignment() const { return FAlignment; }
  void SetAlignment(Qt::Alignment V) { FAlignment = V; update(); }

protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* E) override;
  virtual void PaintBackground(QPainter& P);
  void PaintCaption(QPainter& P);
  TkBiProps* FBi;
  QColor FColor;      // invalid: the skin's panel face
  QColor FFontColor;  // invalid: the skin's
  QString FSkinSection = QStringLiteral("PANEL");
  Qt::Alignment FAlignment = Qt::AlignCenter;
};

// Painting colours of the gradient panel.
struct TsPaintData {
  QColor Color1 = QColor(Qt::white);
  QColor Color2 = QColor(0xF0, 0xF0, 0xF0);  // the button face colour
  bool UseSkinColor1 = true, UseSkinColor2 = true;
  bool Vertical = true;
};

class TsGradientPanelMod : public TsPanelMod
{
  Q_OBJECT
public:
  explicit TsGradientPanelMod(QWidget* Parent = nullptr);
  TsPaintData& PaintData() { return FPaintData; }
  const TsPaintData& PaintData() const { return FPaintData; }
  // The colours painted: the skin's while UseSkinColor is set, else the own.
  QColor PaintColor1() const;
  QColor PaintColor2() const;

protected:
  void PaintBackground(QPainter& P) override;

private:
  TsPaintData FPaintData;
};

// Data-action skinned buttons: the library's data actions, enabling rules and
// apply-updates step (TkDataActionButton), on the skinned buttons. A refused
// action is shown once in the error box, as the library's own buttons do.
class TsDBSpeedButtonMod : public TsSpeedButtonMod, public TkDataActionButton
{
  Q_OBJECT
public:
  explicit TsDBSpeedButtonMod(QWidget* Parent = nullptr);
  void Loaded() override;
  void Click() override;
};

class TsDBButtonMod : public TsButtonMod, public TkDataActionButton
{
  Q_OBJECT
public:
  explicit TsDBButtonMod(QWidget* Parent = nullptr);
  void Loaded() override;
  void Click() override;
};
