#pragma once
// Bilingual glass button, smooth label and captioned curvy panel, and the
// visual styles of the styled control pack.
#include "Library/PackMods/AlphaComponentMineDB.h"
#include "Library/PackMods/TMSStyle.h"

#include <QWidget>

// Glass button: caption and hint pairs, a hot key, no font pair. A language
// switch shows the new caption when it is not blank and always its hint.
class TMyAdvGlassButton : public QPushButton
{
  Q_OBJECT
public:
  explicit TMyAdvGlassButton(QWidget* Parent = nullptr);
  TkBiProps* BiProps() const { return FPairs.Bi(); }
  const QString& _Caption_a() const { return FPairs.Bi()->Caption_a(); }
  const QString& _Caption_e() const { return FPairs.Bi()->Caption_e(); }
  const QString& _Hint_a() const { return FPairs.Bi()->Hint_a(); }
  const QString& _Hint_e() const { return FPairs.Bi()->Hint_e(); }
  void Set_Caption_a(const QString& V) { FPairs.Bi()->Set_Caption_a(V); }
  void Set_Caption_e(const QString& V) { FPairs.Bi()->Set_Caption_e(V); }
  void Set_Hint_a(const QString& V) { FPairs.Bi()->Set_Hint_a(V); }
  void Set_Hint_e(const QString& V) { FPairs.Bi()->Set_Hint_e(V); }
  QString Caption() const { return FPairs.Bi()->Caption(); }
  QString Hint() const { return FPairs.Bi()->Hint(); }
  QKeySequence _HotKey() const { return FPairs.HotKey; }
  void Set_HotKey(const QKeySequence& V) { FPairs.SetHotKey(V); }
  int CornerRadius() const { return FCornerRadius; }
  void SetCornerRadius(int V) { FCornerRadius = V; update(); }
  QColor BackColor() const { return FBackColor; }
  void SetBackColor(const QColor& V) { FBackColor = V; update(); }
  // Hooks the hot key into the owner form's key handling.
  void Loaded();

signals:
  void OnClick();

protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* E) override;

private:
  TsButtonPairs FPairs;
  int FCornerRadius = 22;
  QColor FBackColor = QColor(0x3b, 0x7d, 0xd8);
};

// Anti-aliased label with caption, hint and font pairs; a switch takes
// caption and font when the caption is not blank and leaves the hint.
class TMyAdvSmoothLabel : public QWidget
{
  Q_OBJECT
public:
  explicit TMyAdvSmoothLabel(QWidget* Parent = nullptr);
  TK_BI_CAPTION_FONT_HINT(FBi)
  QString CaptionText() const { return FBi->Caption(); }
  QColor Color() const { return FColor; }
  void SetColor(const QColor& V) { FColor = V; update(); }

protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* E) override;

private:
  TkBiProps* FBi;
  QColor FColor;
};

// Rounded panel whose title is a smooth label on its top edge, at the left
// in English and at the right in Arabic. The caption and font pairs live in
// the title label.
class TMYCurvyPanelSmooth : public QWidget
{
  Q_OBJECT
public:
  explicit TMYCurvyPanelSmooth(QWidget* Parent = nullptr);
  TMyAdvSmoothLabel* TitleLabel() const { return FLabel; }

  const QString& _Caption_a() const { return FLabel->_Caption_a(); }
  const QString& _Caption_e() const { return FLabel->_Caption_e(); }
  const QFont& _Font_a() const { return FLabel->_Font_a(); }
  const QFont& _Font_e() const { return FLabel->_Font_e(); }
  const QString& _Hint_a() const { return FHint_a; }
  const QString& _Hint_e() const { return FHint_e; }
  void Set_Caption_a(const QString& V);
  void Set_Caption_e(const QString& V);
  void Set_Font_a(const QFont& V);
  void Set_Font_e(const QFont& V);
  void Set_Hint_a(const QString& V);
  void Set_Hint_e(const QString& V);

  // The panel's own stored caption and font (the title label is what shows).
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& V) { FCaption = V; update(); }
  QFont Font() const { return FFont; }
  void SetFont(const QFont& V) { FFont = V; }
  QString Hint() const { return toolTip(); }
  QColor Color() const { return FColor; }
  void SetColor(const QColor& V);
  int Rounding() const { return FRounding; }
  void SetRounding(int V) { FRounding = V; update(); }

  // Finishes set-up once the pairs are in: sizes the title for the current
  // language, applies the pairs and places the title.
  void Loaded();
  // Width of a caption drawn in a font, plus 20.
  static int TextWidth(const QString& Text, const QFont& Font);
  // Puts the title label at its side; a later language switch keeps it
  // where it is until the panel is resized or its caption or font changes.
  void PlaceLabel();

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent* E) override;

private:
  TMyAdvSmoothLabel* FLabel;
  QString FHint_a, FHint_e, FCaption;
  QFont FFont;
  QColor FColor = QColor(0xf7, 0xf9, 0xfc);
  int FRounding = 8;
};
