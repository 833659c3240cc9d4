#pragma once
// The library's bilingual buttons: icon button, speed button and bit button,
// with hot keys chained into their form's key handling.

#include "Library/K11/K11_BiProps.h"

#include <QIcon>
#include <QKeySequence>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <functional>

#include <QMenu>

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// Modal results a bit button can hand to its form (0 = none).
enum TkModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// The form a control belongs to: the nearest window, or the widget shown in
// an MDI sub-window.
QWidget* TkOwnerForm(QWidget* Control);

// Hot keys of the library's buttons. Every key pressed anywhere on a form is
// offered to that form's hot-key buttons, in the order they were hooked; the
// first enabled button whose key matches consumes it (visibility is not
// tested). Keys nobody consumes go on to the focused control as usual.
class TkHotKeys : public QObject
{
  Q_OBJECT
public:
  static TkHotKeys* Instance();
  void Hook(QWidget* Button, std::function<QKeySequence()> Key, std::function<void()> Act);
  void Unhook(QWidget* Button);

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  struct Entry {
    QPointer<QWidget> Button;
    std::function<QKeySequence()> Key;
    std::function<void()> Act;
  };
  QList<Entry> FEntries;
};

// Where a glyph (or icon) and a caption go inside Client, as the library's
// buttons lay them out: Margin -1 centres both together, a negative Spacing
// spreads them evenly; right-to-left swaps the left and right layouts.
// GlyphSize is the glyph's width and height, TextSize the measured caption.
struct TkGlyphLayout {
  QPoint GlyphPos;
  QRect TextBounds;
};
TkGlyphLayout TkCalcGlyphLayout(const QRect& Client, const QPoint& Offset, const QSize& GlyphSize,
                                const QSize& TextSize, TButtonLayout Layout, int Margin, int Spacing,
                                bool RightToLeft);

// Shows Menu under Control: at its left edge, or aligned to its right edge
// when the control is right-to-left.
void PopupBelow(QWidget* Control, QMenu* Menu);

// Takes the focus from the form's focused control so that its exit handling
// (checks, writing its value to its field) runs before a click acts.
void TkFocusStep(QWidget* Button);

// Shared hot-key state of the three buttons.
class TkHotKeyed
{
public:
  virtual ~TkHotKeyed();
  QKeySequence _HotKey() const { return FHotKey; }

protected:
  // Takes Value as Button's hot key, and as its hint while the hint is blank;
  // the key runs Act on Button's form until the button is destroyed. An
  // empty key leaves the form's hot keys when UnhookWhenEmpty; otherwise the
  // button keeps its place among them.
  void HookHotKey(QWidget* Button, TkBiProps* Bi, const QKeySequence& Value, std::function<void()> Act,
                  bool UnhookWhenEmpty = false);
  QKeySequence FHotKey;

private:
  QWidget* FHooked = nullptr;
};

class Tk11BitBtn : public QPushButton, public TkHotKeyed
{
  Q_OBJECT
public:
  explicit Tk11BitBtn(QWidget* Parent = nullptr);

  TK_BI_CAPTION_FONT_HINT(FBi)
  QString Caption() const { return FBi->Caption(); }
  void Set_HotKey(const QKeySequence& Value);
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int Value) { FModalResult = Value; }
  QMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(QMenu* Menu) { FPopupMenu = Menu; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  // The glyph's side, read in the button's direction: blGlyphLeft puts it
  // at the reading side (left in left-to-right, right in right-to-left),
  // blGlyphRight at the far side. Top and bottom draw as blGlyphLeft.
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  // Gives the button Value and swaps a left and a right glyph, on every
  // call, also when the direction stays: a button put on a parent and then
  // given the program's direction is back at its first side. A direction
  // the parent brings once the button is on screen (the program's language
  // switched) swaps it too.
  void SetBiDiMode(Qt::LayoutDirection Value);

  // A mouse click or the hot key.
  virtual void Click();

signals:
  void OnClick();

protected:
  void changeEvent(QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void SwapGlyphSide();
  TkBiProps* FBi;
  // Off for a button that swaps its side on its own direction changes.
  bool FSwapOnParentDirection = true;

private:
  int FModalResult = mrNone;
  QPointer<QMenu> FPopupMenu;
  bool FShowHint = true;
  TButtonLayout FLayout = blGlyphLeft;
  bool FSettingBiDi = false;
};

class Tk11SpeedButton : public QToolButton, public TkHotKeyed
{
  Q_OBJECT
public:
  explicit Tk11SpeedButton(QWidget* Parent = nullptr);

  TK_BI_CAPTION_FONT_HINT(FBi)
  QString Caption() const { return FBi->Caption(); }
  void Set_HotKey(const QKeySequence& Value);
  QMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(QMenu* Menu) { FPopupMenu = Menu; }
  void SetFlat(bool Value) { setAutoRaise(Value); }

  virtual void Click();

signals:
  void OnClick();

protected:
  TkBiProps* FBi;

private:
  QPointer<QMenu> FPopupMenu;
};

class Tk11IconButton : public QToolButton, public TkHotKeyed
{
  Q_OBJECT
public:
  explicit Tk11IconButton(QWidget* Parent = nullptr);

  TK_BI_CAPTION_FONT_HINT(FBi)
  QString Caption() const { return FBi->Caption(); }
  void Set_HotKey(const QKeySequence& Value);

  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int Value);
  bool Down() const { return FDown; }
  void SetDown(bool Value);
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value);
  bool Flat() const { return autoRaise(); }
  void SetFlat(bool Value) { setAutoRaise(Value); }
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  int Margin() const { return FMargin; }
  void SetMargin(int Value);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int Value) { FSpacing = Value; update(); }
  // Off: a flat button fills itself with Color instead of showing its parent.
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  QColor Color() const { return FColor; }
  void SetColor(const QColor& Value);
  const QIcon& _IconEnabled() const { return FIconEnabled; }
  void Set_IconEnabled(const QIcon& Value);
  const QIcon& _IconDisabled() const { return FIconDisabled; }
  void Set_IconDisabled(const QIcon& Value);
  QMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(QMenu* Menu) { FPopupMenu = Menu; }

  virtual void Click();

signals:
  void OnClick();
  // A double click on a button that is down.
  void OnDblClick();

protected:
  void nextCheckState() override;
  void changeEvent(QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  TkBiProps* FBi;

private:
  void UpdateIcon();
  void UpdateStyle();
  int FGroupIndex = 0;
  bool FDown = false;
  bool FAllowAllUp = false;
  TButtonLayout FLayout = blGlyphLeft;
  int FMargin = -1;
  int FSpacing = 4;
  bool FTransparent = true;
  QColor FColor;
  QIcon FIconEnabled, FIconDisabled;
  QPointer<QMenu> FPopupMenu;
};
