/*
 * Gives entry controls a common look, keyboard navigation and a check when the focus leaves them.
 * A focus-out that really leaves the control runs DoExit, which reads the text and calls
 * RefuseExit when it is unacceptable. The refusal is deferred: the control is marked at once, and
 * the focus return and the message follow from the event loop. Key filters stop wrong characters
 * while typing, but the check on exit decides, because text can also arrive by pasting or from
 * code.
 */
#include "Library/K11/K11_Edits.h"

#include "Library/K11/K11.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/FormatSettings.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QTimer>

// Sizes 1 to 6 give 101, 205 and so on up to 621, in steps of 104; 0 means the width is free.
int TkFixedWidth(int FixedSize)
{
  return FixedSize >= 1 && FixedSize <= 6 ? 101 + 104 * (FixedSize - 1) : 0;
}

void TkEntryLook::Set_FixedSize(int Value)
{
  FFixedSize = Value;
  ApplySize();
  FControl->update();
}

void TkEntryLook::ApplySize()
{
  FControl->setFixedHeight(TkEditHeight);
  if (const int w = TkFixedWidth(FFixedSize)) {
    FControl->setFixedWidth(w);
  } else {
    // A fixed width sets both the minimum and the maximum, so both must be released for the
    // control to stretch again.
    FControl->setMinimumWidth(0);
    FControl->setMaximumWidth(QWIDGETSIZE_MAX);
  }
}

void TkEntryLook::ApplyColor()
{
  QPalette pal = FControl->palette();
  const QColor c = FControl->isEnabled() ? FColorEnabled : FColorDisabled;
  // The colour depends on the enabled state alone, so all three groups get the same one. A change
  // of that state therefore has to come back here, which LookChanged sees to.
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    pal.setColor(group, QPalette::Base, c);
    pal.setColor(group, QPalette::Window, c);
  }
  FControl->setPalette(pal);
}

void TkEntryLook::InitLook()
{
  QFont f(QStringLiteral("MS Sans Serif"));
  f.setPointSize(8);
  FControl->setFont(f);
  ApplySize();
  ApplyColor();
  ApplyAlignment();
}

void TkEntryLook::ApplyAlignment()
{
  QLineEdit* edit = qobject_cast<QLineEdit*>(FControl);
  if (auto* combo = qobject_cast<QComboBox*>(FControl))
    edit = combo->lineEdit();
  if (!edit)
    return;
  // A line edit lays its text out by the text's own direction, so digits and
  // Latin text would start at the left edge of a right-to-left form. The
  // text is justified to the control's reading side instead; an alignment the
  // form chose itself (centred) stays.
  const Qt::Alignment a = edit->alignment();
  const Qt::Alignment h = a & (Qt::AlignLeft | Qt::AlignRight);
  // AlignAbsolute does not count as a choice of the form: this method sets it itself and must
  // still pass this test when the layout direction changes again.
  if ((a & Qt::AlignHorizontal_Mask & ~(Qt::AlignLeft | Qt::AlignRight | Qt::AlignAbsolute)) || !h)
    return;
  const bool rtl = FControl->layoutDirection() == Qt::RightToLeft;
  // Without AlignAbsolute Qt would swap left and right in a right-to-left control, and the text
  // would end up on the wrong side.
  edit->setAlignment((a & Qt::AlignVertical_Mask) | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft));
}

void TkEntryLook::LookChanged(QEvent* Event)
{
  if (Event->type() == QEvent::EnabledChange)
    ApplyColor();
  else if (Event->type() == QEvent::LayoutDirectionChange)
    ApplyAlignment();
}

// FInExit stays set until the deferred step has shown the message, so that focus changes in
// between do not start a second check. The text is selected after the focus is back and before the
// message appears.
void TkEntryLook::RefuseExit(const QString& Message, bool SelectText)
{
  FInExit = true;
  TkRefuseFocusLoss(FControl, [this, Message, SelectText] {
    if (SelectText)
      if (auto* edit = qobject_cast<QLineEdit*>(FControl))
        edit->selectAll();
    ShowError(Message);
    FInExit = false;
  });
}

namespace {

class TkMaskStyle : public QProxyStyle
{
public:
  explicit TkMaskStyle(QChar Mask) : FMask(Mask) {}
  int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                QStyleHintReturn* Return) const override
  {
    if (Hint == QStyle::SH_LineEdit_PasswordCharacter)
      return FMask.unicode();
    return QProxyStyle::styleHint(Hint, Option, Widget, Return);
  }

private:
  QChar FMask;
};

}  // namespace

void TkPasswordEcho(QLineEdit* Edit, QChar Mask)
{
  auto* style = new TkMaskStyle(Mask);
  // setStyle does not take ownership; as a child of the edit the style is deleted with it.
  style->setParent(Edit);
  Edit->setStyle(style);
  Edit->setEchoMode(QLineEdit::Password);
}

static const char* const RefusingFocusLoss = "tkRefusingFocusLoss";

// The focus change is still under way when a control refuses it, so the focus is taken back on the
// next pass of the event loop. The mark is cleared only after setFocus, so handlers run by that
// change still see the refusal. With Control as the timer's context, nothing runs if it is
// destroyed first.
void TkRefuseFocusLoss(QWidget* Control, std::function<void()> Then)
{
  Control->setProperty(RefusingFocusLoss, true);
  QTimer::singleShot(0, Control, [Control, Then = std::move(Then)] {
    Control->setFocus(Qt::OtherFocusReason);
    Control->setProperty(RefusingFocusLoss, QVariant());
    if (Then)
      Then();
  });
}

bool TkFocusLossRefused(const QWidget* Control)
{
  if (!Control)
    return false;
  if (Control->property(RefusingFocusLoss).toBool())
    return true;
  // Control may be a container such as a whole form; a refusal by a widget at any depth inside it
  // counts.
  for (const QWidget* w : Control->findChildren<QWidget*>())
    if (w->property(RefusingFocusLoss).toBool())
      return true;
  return false;
}

void TkFocusNext(QWidget* Control, bool Forward)
{
  // The focus chain of the window, skipping controls that cannot take it.
  QWidget* w = Control;
  // The chain is a ring, so arriving back at Control means no other widget can take the focus, and
  // it stays where it is. The limit ends the search should the ring not lead back.
  for (int guard = 0; guard < 1000; ++guard) {
    w = Forward ? w->nextInFocusChain() : w->previousInFocusChain();
    if (!w || w == Control)
      return;
    // A widget with a focus proxy is passed over, since focusing it would only send the focus on
    // to the proxy.
    if (w->window() == Control->window() && w->isVisible() && w->isEnabled() &&
        (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) {
      w->setFocus(Forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return;
    }
  }
}

// Returns true when the key was used up. Up and Down count only without modifiers, Enter with any.
bool TkFocusKeys(QWidget* Control, QKeyEvent* Event)
{
  const auto mods = Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  switch (Event->key()) {
  case Qt::Key_Up:
  case Qt::Key_Down:
    if (mods)
      return false;
    TkFocusNext(Control, Event->key() == Qt::Key_Down);
    return true;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    TkFocusNext(Control, true);
    return true;
  default:
    return false;
  }
}

// Switching to another window or opening a popup, such as the context menu, does not count as
// leaving. Otherwise the message box of a refusal would itself trigger the next check.
bool TkLeavesControl(QFocusEvent* Event)
{
  return Event->reason() != Qt::ActiveWindowFocusReason && Event->reason() != Qt::PopupFocusReason;
}

// ---------------------------------------------------------------- Tk11CustomEdit

Tk11CustomEdit::Tk11CustomEdit(QWidget* Parent) : QLineEdit(Parent), TkEntryLook(this)
{
  InitLook();
}

void Tk11CustomEdit::focusOutEvent(QFocusEvent* Event)
{
  QLineEdit::focusOutEvent(Event);
  if (TkLeavesControl(Event))
    DoExit();
}

void Tk11CustomEdit::changeEvent(QEvent* Event)
{
  LookChanged(Event);
  QLineEdit::changeEvent(Event);
}

// ---------------------------------------------------------------- Tk11Edit

Tk11Edit::Tk11Edit(QWidget* Parent) : Tk11CustomEdit(Parent) {}

bool Tk11Edit::IsEmpty() const
{
  return TkBlankText(text());
}

// Blank and unreadable text both give 0; CheckNumber tells them apart.
int Tk11Edit::GetAsInteger() const
{
  if (IsEmpty())
    return 0;
  bool ok = false;
  const int v = text().trimmed().toInt(&ok);
  return ok ? v : 0;
}

// Reads a float with the program's decimal separator.
static bool ReadFloat(const QString& Text, double& Value)
{
  QString t = Text.trimmed();
  const QChar sep = FormatSettings().DecimalSeparator;
  if (sep != u'.') {
    if (t.contains(u'.'))
      return false;
    t.replace(sep, u'.');
  }
  bool ok = false;
  Value = t.toDouble(&ok);
  return ok;
}

double Tk11Edit::GetAsFloat() const
{
  if (IsEmpty())
    return 0;
  double v = 0;
  return ReadFloat(text(), v) ? v : 0;
}

void Tk11Edit::SetAsInteger(int Value)
{
  setText(QString::number(Value));
}

void Tk11Edit::SetAsFloat(double Value)
{
  // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 shows as 0.3.
  QString t = QString::number(Value, 'g', 15);
  const QChar sep = FormatSettings().DecimalSeparator;
  if (sep != u'.')
    t.replace(u'.', sep);
  setText(t);
}

bool Tk11Edit::CheckNumber() const
{
  const QString t = text().trimmed();
  // Blank text is acceptable for every kind of entry, so an empty field can be left.
  if (t.isEmpty())
    return true;
  bool ok = true;
  if (FDataEntry == DeInteger)
    t.toLongLong(&ok);
  else if (FDataEntry == DeFloat) {
    double v;
    ok = ReadFloat(t, v);
  }
  return ok;
}

void Tk11Edit::keyPressEvent(QKeyEvent* Event)
{
  if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
    if (window()->isVisible())
      TkFocusNext(this, true);
    return;  // dropped in any case
  }
  if (TkFocusKeys(this, Event))
    return;
  const QString typed = Event->text();
  // Only single printable characters are filtered. Control codes such as Backspace and Ctrl or Alt
  // combinations go on to QLineEdit.
  if (FDataEntry != DeAnything && typed.size() == 1 && typed[0].unicode() >= 32 &&
      !(Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    const QChar c = typed[0];
    bool pass = c.isDigit() && c.unicode() < 128;
    // A minus is accepted only as the very first character typed into an empty field.
    if (c == u'-')
      pass = text().isEmpty();
    if (c == u'.' && FDataEntry == DeFloat)
      pass = !text().contains(u'.');
    if (!pass) {
      QApplication::beep();
      return;
    }
  }
  QLineEdit::keyPressEvent(Event);
}

void Tk11Edit::DoExit()
{
  if (InExit())
    return;
  if (!CheckNumber())
    RefuseExit(AppIsRightToLeft() ? QStringLiteral("الرقم غير صحيح.") : QStringLiteral("Incorrect number."));
  // Emitted after a refusal too, so a handler can meet text that failed the check.
  emit OnExit();
}


// ---------------------------------------------------------------- Tk11TimeEdit

Tk11TimeEdit::Tk11TimeEdit(QWidget* Parent) : Tk11CustomEdit(Parent) {}

// Hours are padded in front and minutes behind: "7" gives 700, and "7.5" gives 750, ten to eight,
// not 705. Only the first two characters of each part count, and empty text gives 0. Value is left
// alone when the result is false.
bool Tk11TimeEdit::TryGetTimeInt(int& Value) const
{
  const QString t = text();
  for (const QChar c : t)
    if (!(c.isDigit() && c.unicode() < 128) && c != u'.' && c != u':' && c != u' ')
      return false;
  // Tokens split at "." and ":"; a leading separator is skipped.
  QStringList tokens = t.split(QRegularExpression(QStringLiteral("[.:]")), Qt::SkipEmptyParts);
  QString h = tokens.value(0).trimmed().left(2);
  QString m = tokens.value(1).trimmed().left(2);
  while (h.size() < 2)
    h.prepend(u'0');
  while (m.size() < 2)
    m.append(u'0');
  bool okH = false, okM = false;
  const int hv = h.toInt(&okH), mv = m.toInt(&okM);
  if (!okH || !okM)
    return false;
  Value = hv * 100 + mv;
  return true;
}

int Tk11TimeEdit::GetTimeInt() const
{
  int v = 0;
  return TryGetTimeInt(v) ? v : 0;
}

void Tk11TimeEdit::keyPressEvent(QKeyEvent* Event)
{
  if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
    TkFocusNext(this, true);
    return;
  }
  if (TkFocusKeys(this, Event))
    return;
  const QString typed = Event->text();
  // 127 is the ASCII delete code, which a key event can carry as its text; it must reach QLineEdit
  // instead of being refused with a beep.
  if (typed.size() == 1 && typed[0].unicode() >= 32 && typed[0].unicode() != 127 &&
      !(Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    const QChar c = typed[0];
    bool pass = c.isDigit() && c.unicode() < 128;
    if (c == u'.')
      pass = !text().contains(u'.');
    if (c == u':')
      pass = !text().contains(u':');
    if (!pass) {
      QApplication::beep();
      return;
    }
  }
  QLineEdit::keyPressEvent(Event);
}

void Tk11TimeEdit::DoExit()
{
  if (InExit())
    return;
  // Unlike in Tk11Edit the signal comes before the check, so a handler sees the text as typed, and
  // what it puts there is what gets checked and formatted.
  emit OnExit();
  int v = 0;
  const bool readable = TryGetTimeInt(v);
  if (!readable || (FCheckTime && (v < 0 || v >= 2360))) {
    RefuseExit(AppIsRightToLeft() ? QStringLiteral("الوقت غير صحيح.") : QStringLiteral("Incorrect time."));
    return;
  }
  // Padding to four digits makes the split after two correct: 750 becomes "0750" and then "07:50".
  const QString digits = QStringLiteral("%1").arg(v, 4, 10, QLatin1Char('0'));
  setText(digits.left(2) + u':' + digits.mid(2));
}
