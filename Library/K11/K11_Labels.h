#pragma once
// Bilingual label with text styles and frame, and the gradient panel that
// draws its caption through such a label.

#include "Library/K11/K11_BiProps.h"
#include "Library/K11/K11_PanelBase.h"
#include "Library/K11/K11_Colors.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <functional>

class QPainter;

enum TkTextStyle { TkNormal, Tk3D, TkShadow };

enum TkGradDir {
  TkTopToBottom, TkBottomToTop, TkLeftToRight, TkRightToLeft, TkEdgesToCenter, TkCenterToEdges,
  TkHCenterToEdges, TkEdgesToHCenter, TkVCenterToEdges, TkEdgesToVCenter, TkTopLeft, TkBottomLeft,
  TkTopRight, TkBottomRight, TkEllipticIn, TkEllipticOut
};

enum TkTextLayout { tlTop, tlCenter, tlBottom };

// Starts a system move of the control's window (the form follows the mouse
// while the button is held).
void TkDragForm(QWidget* Control);

// The look the library's captions start with: Tahoma 8 in navy.
void TkSetCaptionLook(QWidget* Control);

// Draws Text as the library's captions draw it: embossed grey when not
// Enabled; otherwise in the palette's text colour over a white-and-Shade
// relief (Tk3D) or a Shade copy ShadowPos pixels down and right (TkShadow).
void TkDrawStyledText(QPainter& P, const QRect& R, int Flags, const QString& Text, const QPalette& Palette,
                      bool Enabled, TkTextStyle Style, const QColor& Shade, int ShadowPos);

class Tk11CustomLabel : public QWidget
{
  Q_OBJECT
public:
  explicit Tk11CustomLabel(QWidget* Parent = nullptr);

  TK_BI_CAPTION_FONT(FBi)

  // The text drawn: the caption in force; data-aware labels return their field.
  virtual QString GetLabelText() const;
  QString Caption() const { return FBi->Caption(); }

  Qt::Alignment Alignment() const { return FAlignment; }
  void SetAlignment(Qt::Alignment Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  TkTextLayout Layout() const { return FLayout; }
  void SetLayout(TkTextLayout Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  bool ShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  QColor Color() const;
  void SetColor(const QColor& Value);
  // The label takes the colour of the surface it sits on, as that changes,
  // until a colour of its own is set.
  void SetParentColor();
  QWidget* FocusControl() const { return FFocusControl; }
  void SetFocusControl(QWidget* Value);

  TkTextStyle _TextStyle() const { return FTextStyle; }
  void Set_TextStyle(TkTextStyle Value);
  QColor _TextShade() const { return FTextShade; }
  void Set_TextShade(const QColor& Value);
  int _TextShadowPos() const { return FTextShadowPos; }
  void Set_TextShadowPos(int Value);
  bool _Rectangle() const { return FRectangle; }
  void Set_Rectangle(bool Value);
  QColor _RectColor() const { return FRectColor; }
  void Set_RectColor(const QColor& Value);
  Qt::PenStyle _RectStyle() const { return FRectStyle; }
  void Set_RectStyle(Qt::PenStyle Value);
  bool _Movable() const { return FMovable; }
  void Set_Movable(bool Value) { FMovable = Value; }

  // A handler here replaces the drag of _Movable.
  std::function<void(QMouseEvent*)> OnMouseDown;
  std::function<void(QObject* Sender)> OnMouseEnter, OnMouseLeave;

  void AdjustBounds();
  // The caption's accelerator ("&N" gives Alt+N) focuses FocusControl.
  void Accelerate();
  // Text rectangle and flags of one paint, exposed for subclasses and tests.
  QRect TextRect() const;

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  bool event(QEvent* Event) override;
  int DrawFlags() const;
  void DoDrawText(QPainter& P, const QRect& R, int Flags);

  TkBiProps* FBi;

private:
  Qt::Alignment FAlignment = Qt::AlignLeft;
  bool FAutoSize = false;
  TkTextLayout FLayout = tlCenter;
  bool FWordWrap = false;
  bool FShowAccelChar = true;
  bool FTransparent = false;
  QColor FColor = TkColor(13168890);
  bool FParentColor = false;
  QPointer<QWidget> FFocusControl;
  TkTextStyle FTextStyle = TkNormal;
  QColor FTextShade = TkColor(clK11Grey);
  int FTextShadowPos = 1;
  bool FRectangle = false;
  QColor FRectColor = Qt::black;
  Qt::PenStyle FRectStyle = Qt::SolidLine;
  bool FMovable = false;
  class QShortcut* FAccel = nullptr;
  void UpdateAccel();
};

class Tk11Label : public Tk11CustomLabel
{
  Q_OBJECT
public:
  explicit Tk11Label(QWidget* Parent = nullptr) : Tk11CustomLabel(Parent) {}
};

class Tk11CustomPanel : public TkPanelBase
{
  Q_OBJECT
public:
  enum TBevelCut { bvNone, bvLowered, bvRaised };
  explicit Tk11CustomPanel(QWidget* Parent = nullptr);

  Tk11Label* CaptionLabel() const { return FLabel; }

  const QString& _Caption_a() const { return FLabel->_Caption_a(); }
  const QString& _Caption_e() const { return FLabel->_Caption_e(); }
  QString Get_Caption_a() const { return FLabel->_Caption_a(); }
  QString Get_Caption_e() const { return FLabel->_Caption_e(); }
  void Set_Caption_a(const QString& Value);
  void Set_Caption_e(const QString& Value);
  const QFont& _Font_a() const { return FLabel->_Font_a(); }
  const QFont& _Font_e() const { return FLabel->_Font_e(); }
  // Only copied; the panel applies the font when it paints.
  void Set_Font_a(const QFont& Value);
  void Set_Font_e(const QFont& Value);

  TkTextStyle _TextStyle() const { return FLabel->_TextStyle(); }
  void Set_TextStyle(TkTextStyle V) { FLabel->Set_TextStyle(V); }
  QColor _TextShade() const { return FLabel->_TextShade(); }
  void Set_TextShade(const QColor& V) { FLabel->Set_TextShade(V); }
  int _TextShadowPos() const { return FLabel->_TextShadowPos(); }
  void Set_TextShadowPos(int V) { FLabel->Set_TextShadowPos(V); }
  bool _Movable() const { return FLabel->_Movable(); }
  void Set_Movable(bool V) { FLabel->Set_Movable(V); }
  bool _TextTransparent() const { return FLabel->Transparent(); }
  void Set_TextTransparent(bool V) { FLabel->SetTransparent(V); update(); }
  QColor _TextBackColor() const { return FLabel->Color(); }
  void Set_TextBackColor(const QColor& V) { FLabel->SetColor(V); update(); }
  bool ShowCaption() const { return !FLabel->isHidden(); }
  void SetShowCaption(bool Value);

  bool _GradFill() const { return FGradFill; }
  void Set_GradFill(bool Value);
  QColor _ColorFrom() const { return FColorFrom; }
  void Set_ColorFrom(const QColor& Value);
  QColor _ColorTo() const { return FColorTo; }
  void Set_ColorTo(const QColor& Value);
  TkGradDir _Direction() const { return FDirection; }
  void Set_Direction(TkGradDir Value);

  QColor Color() const { return FColor; }
  void SetColor(const QColor& Value) { FColor = Value; update(); }
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut V) { FBevelInner = V; Realign(); update(); }
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut V) { FBevelOuter = V; Realign(); update(); }
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int V) { FBevelWidth = V; Realign(); update(); }
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int V) { FBorderWidth = V; Realign(); update(); }
  Qt::Alignment VerticalAlignment() const { return FVertical; }
  void SetVerticalAlignment(Qt::Alignment V) { FVertical = V; update(); }
  bool ParentBackground() const { return FParentBackground; }
  void SetParentBackground(bool Value);

  std::function<void(QMouseEvent*)> OnMouseDown;

  // Client area inside the window border, the border and the bevels.
  QRect ClientRect() const override;

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  int EdgeWidth() const override;
  void Realign() override;

private:
  Tk11Label* FLabel;
  TBevelCut FBevelInner = bvNone, FBevelOuter = bvRaised;
  int FBevelWidth = 1, FBorderWidth = 0;
  Qt::Alignment FVertical = Qt::AlignVCenter;
  bool FParentBackground = true;
  QColor FColor;
  TkGradDir FDirection = TkTopToBottom;
  QColor FColorTo = TkColor(13291732);
  bool FGradFill = false;
  QColor FColorFrom = TkColor(15794175);
};

class Tk11Panel : public Tk11CustomPanel
{
  Q_OBJECT
public:
  explicit Tk11Panel(QWidget* Parent = nullptr) : Tk11CustomPanel(Parent) {}
};
