/*
 * Edits a display text and translates it to and from a value at the same position in a second
 * list. The text decides: GetData looks it up among the items, and SetData goes the other way.
 * Entering the control remembers the text, which Escape brings back; leaving it emits OnExit and
 * may then refuse a text outside the list. Items and values must keep the same order, because only
 * the index joins them.
 */
#include "Library/K11/K11_Combo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

Tk11CustomLookupCombo::Tk11CustomLookupCombo(QWidget* Parent) : QComboBox(Parent), TkEntryLook(this)
{
  setEditable(true);
  // Typed text must not become an item, or the items would no longer line up with FValues.
  setInsertPolicy(QComboBox::NoInsert);
  if (completer()) {
    completer()->setCaseSensitivity(Qt::CaseInsensitive);
    completer()->setCompletionMode(QCompleter::InlineCompletion);
  }
  Set_ColorEnabled(TkColor(15794175));
  InitLook();
  // activated comes from a user's choice, so SetData does not raise Changed.
  connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) { emit Changed(); });
}

int Tk11CustomLookupCombo::MatchingItem() const
{
  // Typing can leave currentIndex where it was, so the text is compared instead. Of two items with
  // equal text the first wins, and GetData gives its value.
  const QString t = currentText();
  for (int i = 0; i < count(); ++i)
    if (QString::compare(itemText(i), t, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

QString Tk11CustomLookupCombo::GetData() const
{
  if (FValues.isEmpty())
    return QString();
  const int i = MatchingItem();
  // A display list longer than the values reads as no value.
  return i >= 0 && i < FValues.size() ? FValues[i] : QString();
}

void Tk11CustomLookupCombo::SetData(const QString& Value)
{
  // A value found beyond the shown items counts as unknown: with 3 values and 2 items, index 2
  // becomes -1 and the text is emptied.
  int idx = -1;
  for (int i = 0; i < FValues.size(); ++i)
    if (QString::compare(FValues[i], Value, Qt::CaseInsensitive) == 0) {
      idx = i;
      break;
    }
  if (idx >= count())
    idx = -1;
  setCurrentIndex(idx);
  if (idx < 0)
    setEditText(QString());
}

void Tk11CustomLookupCombo::SetDisplayItems(const QStringList& Items)
{
  // Refilling an emptied combo selects its first item; that change is kept from listeners, and a
  // caller that needs another selection sets it afterwards, as changeEvent does.
  const QSignalBlocker block(this);
  QComboBox::clear();
  addItems(Items);
}

void Tk11CustomLookupCombo::Set_Items_a(const QStringList& Value)
{
  FItems_a = Value;
  if (layoutDirection() == Qt::RightToLeft)
    SetDisplayItems(Value);
}

void Tk11CustomLookupCombo::Set_Items_e(const QStringList& Value)
{
  FItems_e = Value;
  if (layoutDirection() == Qt::LeftToRight)
    SetDisplayItems(Value);
}

void Tk11CustomLookupCombo::Clear()
{
  QComboBox::clear();
  clearEditText();
  FValues.clear();
}

void Tk11CustomLookupCombo::RestoreText()
{
  if (TkBlankText(FEntryText)) {
    setCurrentIndex(-1);
    setEditText(QString());
  } else {
    setEditText(FEntryText);
  }
  hidePopup();
}

bool Tk11CustomLookupCombo::PopupOpen() const
{
  return view() && view()->isVisible();
}

void Tk11CustomLookupCombo::changeEvent(QEvent* Event)
{
  if (Event->type() == QEvent::LayoutDirectionChange) {
    // The same value stays selected in the other language's list.
    const QString data = GetData();
    // The value had to be read first, since this call discards the text it is looked up by.
    SetDisplayItems(layoutDirection() == Qt::RightToLeft ? FItems_a : FItems_e);
    SetData(data);
    ApplyAlignment();
  } else {
    LookChanged(Event);
  }
  QComboBox::changeEvent(Event);
}

void Tk11CustomLookupCombo::keyPressEvent(QKeyEvent* Event)
{
  const bool noMods = !(Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
  switch (Event->key()) {
  case Qt::Key_Insert:
    QComboBox::keyPressEvent(Event);
    return;
  case Qt::Key_Tab:
    return;
  case Qt::Key_Backspace:
    // Empties the whole text and the value at once.
    setCurrentIndex(-1);
    setEditText(QString());
    emit Changed();
    return;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    if (PopupOpen())
      hidePopup();
    else
      TkFocusNext(this, true);
    return;
  case Qt::Key_Escape:
    if (noMods) {
      RestoreText();
      return;
    }
    break;
  case Qt::Key_Delete:
    setEditText(QString());
    return;
  case Qt::Key_PageUp:
  case Qt::Key_PageDown:
    if (!PopupOpen())
      return;
    break;
  case Qt::Key_Space:
    if (!PopupOpen())
      showPopup();
    return;
  case Qt::Key_Up:
  case Qt::Key_Down:
    if (noMods && !PopupOpen()) {
      TkFocusNext(this, Event->key() == Qt::Key_Down);
      return;
    }
    break;
  default:
    if (noMods && !PopupOpen() && !Event->text().isEmpty() && Event->text()[0].unicode() >= 32) {
      // The character goes into the text before the list opens; codes below 32 are control
      // characters and open nothing.
      QComboBox::keyPressEvent(Event);
      showPopup();
      return;
    }
  }
  QComboBox::keyPressEvent(Event);
}

void Tk11CustomLookupCombo::focusInEvent(QFocusEvent* Event)
{
  QComboBox::focusInEvent(Event);
  // Coming back from another window or a popup is not a new entry.
  if (!FLeftByWindow)
    FEntryText = currentText();
  FLeftByWindow = false;
}

void Tk11CustomLookupCombo::focusOutEvent(QFocusEvent* Event)
{
  QComboBox::focusOutEvent(Event);
  if (Event->reason() == Qt::ActiveWindowFocusReason || Event->reason() == Qt::PopupFocusReason) {
    FLeftByWindow = true;
    return;
  }
  if (FInExit)
    return;
  // Handlers run before the list check, so they can still correct the text. Blank text passes the
  // check.
  emit OnExit();
  if (FLimitToList && !TkBlankText(currentText()) && MatchingItem() < 0) {
    QApplication::beep();
    // Until the callback clears the flag, a further focus loss neither emits OnExit nor beeps
    // again.
    FInExit = true;
    TkRefuseFocusLoss(this, [this] { FInExit = false; });
  }
}
