#pragma once
// Single-line entry controls: number-filtered edit, edit with a chooser
// button, and time-of-day edit. All move the focus with Enter and the up and
// down arrows, take one of six fixed widths and show one colour enabled and
// another disabled.

#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Colors.h"

#include <QEvent>
#include <functional>
#include <QLineEdit>

enum TkDataEntry { DeAnything, DeInteger, DeFloat };

// Width of _FixedSize 1..6 (101 + 104 * (n - 1)); 0 for any other value.
int TkFixedWidth(int FixedSize);
constexpr int TkEditHeight = 21;

// Fixed size and enabled/disabled colours, shared by the edits, the combos
// and the data-aware edits.
class TkEntryLook
{
public:
  explicit TkEntryLook(QWidget* Control) : FControl(Control) {}
  int _FixedSize() const { return FFixedSize; }
  void Set_FixedSize(int Value);
  QColor _ColorEnabled() const { return FColorEnabled; }
  void Set_ColorEnabled(const QColor& Value) { FColorEnabled = Value; FControl->update(); }
  QColor _ColorDisabled() const { return FColorDisabled; }
  void Set_ColorDisabled(const QColor& Value) { FColorDisabled = Value; FControl->update(); }
  // Puts the colour of the enabled state in force.
  void ApplyColor();
  void ApplySize();
  // Justifies a line edit's text to the control's reading side.
  void ApplyAlignment();

protected:
  // The library's entry font, fixed size and colour, set by the constructors.
  void InitLook();
  // Follows an enabled change with the matching colour.
  void LookChanged(QEvent* Event);
  // A refused exit: once the focus change has finished the control takes the
  // focus back (its text selected when SelectText) and Message is shown.
  // InExit() stays true until then, so the refusal is reported once.
  void RefuseExit(const QString& Message, bool SelectText = false);
  bool InExit() const { return FInExit; }

private:
  QWidget* FControl;
  bool FInExit = false;
  int FFixedSize = 1;
  QColor FColorEnabled = TkColor(clK11White);
  QColor FColorDisabled = TkColor(clK11Disabled);
};

// A control that refuses to let the focus go takes it back once the focus
// change has finished (Then runs after that). Until then it counts as
// refusing, so whoever took the focus away (a page control changing page)
// can see the refusal at once and undo its own step.
void TkRefuseFocusLoss(QWidget* Control, std::function<void()> Then = {});
// True while Control, or a control inside it, refuses to lose the focus.
bool TkFocusLossRefused(const QWidget* Control);

// Puts Edit in password mode with Mask as the mask character, whatever the
// platform's style would mask with.
void TkPasswordEcho(QLineEdit* Edit, QChar Mask = u'*');

// Up/Down without modifiers move to the previous/next control; Enter moves to
// the next control. True when the key was handled (and must be dropped).
bool TkFocusKeys(QWidget* Control, QKeyEvent* Event);
void TkFocusNext(QWidget* Control, bool Forward = true);
// False for a focus loss that is no leaving of the control (a window switch
// or a popup).
bool TkLeavesControl(QFocusEvent* Event);

// An edit with a bold "..." chooser button at its trailing edge; the text
// keeps clear of the button. TEdit is the plain or the data-aware edit.
template <class TEdit>
class TkChooserEdit : public TEdit
{
public:
  explicit TkChooserEdit(QWidget* Parent) : TEdit(Parent)
  {
    FButton = new Tk11BitBtn(this);
    FButton->Set_Caption_a(QStringLiteral("..."));
    FButton->Set_Caption_e(QStringLiteral("..."));
    QFont bold = FButton->font();
    bold.setBold(true);
    FButton->setFont(bold);
    FButton->setFocusPolicy(Qt::NoFocus);
    FButton->setCursor(Qt::ArrowCursor);
    QObject::connect(FButton, &Tk11BitBtn::OnClick, this, [this] { ButtonClick(); });
    PlaceButton();
  }

  Tk11BitBtn* Button() const { return FButton; }
  QKeySequence _HotKey() const { return FButton->_HotKey(); }
  // The inner button is not hooked into the form: the key only becomes its hint.
  void Set_HotKey(const QKeySequence& Value)
  {
    if (TkBlankText(FButton->Hint()))
      FButton->SetHint(Value.toString(QKeySequence::PortableText));
  }
  std::function<void(QObject*)> _OnButtonClick;
  virtual void ButtonClick()
  {
    if (!this->isEnabled())
      return;
    if (_OnButtonClick)
      _OnButtonClick(this);
    this->setFocus(Qt::OtherFocusReason);
  }

protected:
  void resizeEvent(QResizeEvent* Event) override
  {
    TEdit::resizeEvent(Event);
    PlaceButton();
  }
  void changeEvent(QEvent* Event) override
  {
    TEdit::changeEvent(Event);
    if (Event->type() == QEvent::LayoutDirectionChange)
      PlaceButton();
  }

private:
  void PlaceButton()
  {
    const int bw = 18;
    const bool rtl = this->layoutDirection() == Qt::RightToLeft;
    FButton->setGeometry(rtl ? 0 : this->width() - bw, 0, bw, this->height());
    this->setTextMargins(rtl ? bw + 2 : 0, 0, rtl ? 0 : bw + 2, 0);
  }
  Tk11BitBtn* FButton;
};

// What the number and the time edit share: the entry look, and the exit
// handling (DoExit) run when the focus leaves the control.
class Tk11CustomEdit : public QLineEdit, public TkEntryLook
{
  Q_OBJECT
public:
  explicit Tk11CustomEdit(QWidget* Parent = nullptr);

  bool Readonly() const { return isReadOnly(); }
  void SetReadonly(bool Value) { setReadOnly(Value); }
  void Set_FixedSize(int Value) { TkEntryLook::Set_FixedSize(Value); }

signals:
  void OnExit();

protected:
  void focusOutEvent(QFocusEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  virtual void DoExit() = 0;
};

class Tk11Edit : public Tk11CustomEdit
{
  Q_OBJECT
public:
  explicit Tk11Edit(QWidget* Parent = nullptr);

  TkDataEntry _DataEntry() const { return FDataEntry; }
  void Set_DataEntry(TkDataEntry Value) { FDataEntry = Value; }

  bool IsEmpty() const;
  int GetAsInteger() const;
  double GetAsFloat() const;
  void SetAsInteger(int Value);
  void SetAsFloat(double Value);

  // The check made on leaving; true when the text is acceptable.
  bool CheckNumber() const;

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  // The number check, then OnExit.
  void DoExit() override;

private:
  TkDataEntry FDataEntry = DeAnything;
};

using Tk11EditChooser = TkChooserEdit<Tk11Edit>;

class Tk11EditButton : public Tk11EditChooser
{
  Q_OBJECT
public:
  explicit Tk11EditButton(QWidget* Parent = nullptr) : Tk11EditChooser(Parent) {}
};

class Tk11TimeEdit : public Tk11CustomEdit
{
  Q_OBJECT
public:
  explicit Tk11TimeEdit(QWidget* Parent = nullptr);

  bool _CheckTime() const { return FCheckTime; }
  void Set_CheckTime(bool Value) { FCheckTime = Value; }

  // hour * 100 + minute, read from the text ("8:30" -> 830, "8:5" -> 850).
  int GetTimeInt() const;
  // False when the text has something other than digits and separators.
  bool TryGetTimeInt(int& Value) const;

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  // OnExit, then the time check; an accepted time is shown as "hh:mm".
  void DoExit() override;

private:
  bool FCheckTime = false;
};
