/*
 * Ties edits, labels, check boxes, drop lists, buttons and a tree to fields and records of a data
 * set. Each control owns a link whose callbacks re-show the field when data changes. Input travels
 * the other way: the control puts the data set into edit state, marks the link modified, and the
 * link's update step writes the value, at the latest when the focus leaves; the drop list writes
 * at once. Entering edit state can re-show the old value, so each control saves its input first or
 * changes only afterwards. Flags such as FShowing, FWriting, FSelecting and Busy keep the two
 * directions from triggering each other.
 */
#include "Library/K11/K11_dbControls.h"

#include "Library/K11/K11.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_BiStrings.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_Keyboard.h"
#include "Platform/Base/Exceptions.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/DataFormat.h"

#include <QApplication>
#include <algorithm>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QRegularExpression>
#include <limits>
#include <QTimer>

// Reports a field name that the open data set does not have. It runs after every opening and
// layout change, so FReported holds back repeats for the same name. Once the field is found the
// memory is cleared, and a later loss of the same field is reported again.
void TkFieldLink::CheckField()
{
  const QString name = FieldName();
  if (!Active() || Field() || TkBlankText(name)) {
    if (Field())
      FReported.clear();
    return;
  }
  if (FReported.compare(name, Qt::CaseInsensitive) == 0)
    return;
  // Stored before the box opens, so a nested call for the same name returns at the test above.
  FReported = name;
  const QString who = FControl && !FControl->objectName().isEmpty() ? FControl->objectName() + QStringLiteral(": ")
                                                                    : QString();
  ShowError(who + QStringLiteral("Field '%1' not found").arg(name));
}

void TkFieldLink::ActiveChanged()
{
  TFieldDataLink::ActiveChanged();
  CheckField();
}

void TkFieldLink::LayoutChanged()
{
  TFieldDataLink::LayoutChanged();
  CheckField();
}

// Binds a link without letting an exception reach the caller. Setters run only for values that
// differ, and CheckField() runs in any case, so binding an unchanged name still reports a missing
// field.
void TkBindField(TkFieldLink& Link, TDataSource* Source, const QString& FieldName)
{
  try {
    if (Link.DataSource() != Source)
      Link.SetDataSource(Source);
    if (Link.FieldName() != FieldName)
      Link.SetFieldName(FieldName);
    Link.CheckField();
  } catch (const std::exception& E) {
    // The link stays unbound; the form that binds it still opens.
    try {
      // Clearing the name can fail as well; the inner catch makes sure that the first error is the
      // one shown.
      Link.SetFieldName(QString());
    } catch (...) {
    }
    ShowError(ExceptionText(E));
  }
}

// ---------------------------------------------------------------- Tk11dbText

Tk11dbText::Tk11dbText(QWidget* Parent) : Tk11CustomLabel(Parent)
{
  SetAutoSize(false);
  SetShowAccelChar(false);
  FLink.OnDataChange = [this] { update(); };
  FLink.OnActiveChange = [this] { update(); };
}

void Tk11dbText::SetDataSource(TDataSource* Value)
{
  TkBindField(FLink, Value, FLink.FieldName());
  update();
}

// Both field names are remembered, but only the one for the current layout direction is bound. The
// other takes effect in changeEvent() when the direction flips, so the two names can be set in
// either order.
void Tk11dbText::Set_DataField_a(const QString& Value)
{
  FDataField_a = Value;
  if (layoutDirection() == Qt::RightToLeft)
    TkBindField(FLink, FLink.DataSource(), Value);
  update();
}

void Tk11dbText::Set_DataField_e(const QString& Value)
{
  FDataField_e = Value;
  if (layoutDirection() != Qt::RightToLeft)
    TkBindField(FLink, FLink.DataSource(), Value);
  update();
}

// The text is read from the field on each call and not cached, which is why the link callbacks
// need no more than update(). A field that cannot be read gives an empty label.
QString Tk11dbText::GetLabelText() const
{
  TField* f = FLink.Field();
  if (!f || !FLink.Active())
    return QString();
  try {
    return f->DisplayText();
  } catch (...) {
    return QString();
  }
}

void Tk11dbText::changeEvent(QEvent* Event)
{
  Tk11CustomLabel::changeEvent(Event);
  if (Event->type() == QEvent::LayoutDirectionChange) {
    const QString name = layoutDirection() == Qt::RightToLeft ? FDataField_a : FDataField_e;
    // With no name for the new direction the label stays bound to the field it had.
    if (!TkBlankText(name)) {
      try {
        FLink.SetFieldName(name);
      } catch (...) {
        // A failed rebinding keeps the label as it was.
      }
    }
    update();
  }
}

// Brings the data set into edit state without losing what was just typed. Edit() may fire the
// data-change callback, which puts the stored value back on screen; PutBack then restores the
// typing. The caller must therefore have copied text and cursor before calling this. When editing
// is refused, Reset() brings the field's value back and the result is false.
bool TkEditKeepingTyping(TFieldDataLink& Link, bool& Showing, const std::function<void()>& PutBack)
{
  if (Link.Editing())
    return true;
  if (!Link.CanModify() || !Link.Edit()) {
    QApplication::beep();
    Link.Reset();
    return false;
  }
  Showing = true;
  PutBack();
  Showing = false;
  return true;
}

// Picks a message for a value that the field has already refused. It does not validate: a whole
// number in an integer field is blamed on the range only because the other causes are excluded by
// then. In a smallint field "12.5" gets the no-fractions text and "40000" the range text, while
// "abc" drops through to the original message, or to the general Arabic one.
QString TkFieldRefusal(const TField* Field, const QString& Typed, const QString& Original)
{
  const bool ar = AppIsRightToLeft();
  if (!Field)
    return Original;
  const QString name = Field->FieldName();
  const QString v = Typed.trimmed();
  // The patterns know only 0 to 9, so Arabic digits are converted for the tests; the message still
  // quotes the text as typed.
  const QString latin = DataFormat::LatinDigits(v);
  const TFieldType t = Field->DataType();
  static const QRegularExpression whole(QStringLiteral("^[-+]?[0-9]+$"));
  // Matches digits on at least one side of the separator, so ",5" and "12." both count as
  // fractions while a lone separator does not.
  static const QRegularExpression fraction(QStringLiteral("^[-+]?[0-9]*[.,\u066B][0-9]+$|^[-+]?[0-9]+[.,\u066B]$"));
  if (t == ftSmallint || t == ftInteger || t == ftWord || t == ftLargeint || t == ftAutoInc) {
    if (fraction.match(latin).hasMatch())
      return ar ? QStringLiteral("الحقل %1 يقبل الأرقام الصحيحة فقط، بدون كسور: '%2'").arg(name, v)
                : QStringLiteral("The field %1 takes whole numbers only, without fractions: '%2'").arg(name, v);
    if (whole.match(latin).hasMatch()) {
      qint64 lo = 0, hi = 0;
      IntegerFieldRange(t, lo, hi);
      return ar ? QStringLiteral("الحقل %1 يقبل الأرقام الصحيحة من %2 إلى %3 فقط: '%4'").arg(name).arg(lo).arg(hi).arg(v)
                : QStringLiteral("The field %1 takes whole numbers from %2 to %3 only: '%4'").arg(name).arg(lo).arg(hi).arg(v);
    }
  } else if (t == ftBCD && whole.match(latin).hasMatch()) {
    // A big number holds 18 digits; more cannot be kept exact.
    return ar ? QStringLiteral("الحقل %1 يقبل 18 رقما على الأكثر: '%2'").arg(name, v)
              : QStringLiteral("The field %1 holds at most 18 digits: '%2'").arg(name, v);
  }
  if (!ar)
    return Original;
  if (t == ftDate || t == ftDateTime)
    return QStringLiteral("هذا ليس تاريخا صحيحا للحقل %1: '%2'").arg(name, v);
  if (t == ftTime)
    return QStringLiteral("هذا ليس وقتا صحيحا للحقل %1: '%2'").arg(name, v);
  return QStringLiteral("هذه ليست قيمة صحيحة للحقل %1: '%2'").arg(name, v);
}

// Shortens Text to the field's size by removing the characters just before the cursor, which are
// the ones just entered, and not the tail. Pasting "XY" after "abc" in a full field of 5 gives
// "abcXYde" with the cursor at 5: over is 2, from is 3, and "abcde" remains with the cursor at 3.
// Returns true only if something was cut.
bool TkCutToFieldSize(const TField* Field, QString& Text, int& Cursor)
{
  // Other field types, and text fields without a positive size, have no limit.
  const int max = Field && (Field->DataType() == ftString || Field->DataType() == ftWideString) ? Field->Size() : 0;
  if (max <= 0 || Text.size() <= max)
    return false;
  const int over = int(Text.size()) - max;
  int from = std::clamp(Cursor - over, 0, max);
  Text.remove(from, over);
  // The cut may leave a stray blank at the seam. "hello big" in a field of 6 is cut to "hello "
  // and then to "hello", with the cursor following from 6 to 5.
  while (from > 0 && Text.at(from - 1).isSpace() && (from == Text.size() || Text.at(from).isSpace())) {
    Text.remove(--from, 1);
  }
  Cursor = from;
  return true;
}

namespace {

// The note beside a box whose input was cut. A window of the tool-tip kind,
// so it takes no room from the form's controls and never takes the focus;
// it is put where it covers none of them, and goes when its box loses the
// focus, moves or hides.
class TkCutNote : public QLabel
{
public:
  // The box becomes the note's parent and thus deletes it. The event filter on the box is what
  // lets the note vanish when the box loses focus or moves.
  explicit TkCutNote(QWidget* Box)
      : QLabel(Box, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), FBox(Box)
  {
    setObjectName(QStringLiteral("CutNote"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    setFrameShape(QFrame::Box);
    setMargin(3);
    FTimer.setSingleShot(true);
    FTimer.setInterval(6000);
    QObject::connect(&FTimer, &QTimer::timeout, this, &QWidget::hide);
    Box->installEventFilter(this);
  }

  // Measures the note as a single line, lists candidate places in order of preference and takes
  // the first one that is free. Font and direction are copied from the box on each call, before
  // measuring, since either may have changed since the last note.
  void Say(const QString& Text)
  {
    setLayoutDirection(FBox->layoutDirection());
    setFont(FBox->font());
    setText(Text);
    setWordWrap(false);
    adjustSize();
    const QSize line = size();
    const bool rtl = FBox->layoutDirection() == Qt::RightToLeft;
    const QRect box(FBox->mapToGlobal(QPoint(0, 0)), FBox->size());
    // Without a known screen the room is made so large that it excludes no place.
    QRect room(-100000, -100000, 200000, 200000);
    if (const QScreen* screen = FBox->screen())
      room = screen->availableGeometry();
    const QList<QRect> others = OtherControls();
    // A place is free when it lies wholly on the screen and touches no other control.
    const auto free = [&](const QRect& r) {
      if (!room.contains(r))
        return false;
      for (const QRect& o : others)
        if (o.intersects(r))
          return false;
      return true;
    };
    // Under the box, from its reading start; else above it; else beside
    // it, wrapped into the room before the next control: the note never
    // lies over another control when there is room for it anywhere next
    // to its box.
    const int start = rtl ? box.right() + 1 - line.width() : box.left();
    QList<QRect> tries = {QRect(QPoint(start, box.bottom() + 2), line),
                          QRect(QPoint(start, box.top() - 1 - line.height()), line)};
    // The side where reading ends is tried first: right of the box in a left-to-right layout, left
    // of it otherwise.
    for (const bool right : {!rtl, rtl}) {
      // The strip level with the box, from its side to the end of the screen. Controls that reach
      // into it narrow the space to the nearest one.
      const QRect band = right ? QRect(QPoint(box.right() + 1, box.top()), QPoint(room.right(), box.bottom()))
                               : QRect(QPoint(room.left(), box.top()), QPoint(box.left() - 1, box.bottom()));
      int edge = right ? room.right() : room.left();
      for (const QRect& o : others)
        if (o.intersects(band))
          edge = right ? std::min(edge, o.left() - 1) : std::max(edge, o.right() + 1);
      // Keeps 4 pixels from the box. If the box ends at 200 and the next control starts at 320,
      // edge is 319 and at most 115 pixels remain, placed from 204 to 318.
      const int width = std::min(line.width(), right ? edge - box.right() - 4 : box.left() - 4 - edge);
      // A narrower column would break the sentence into too many lines, so that side is left out.
      if (width < 60)
        continue;
      // The label computes a height for a given width only while wrapping is on. It is switched
      // off again because the place finally chosen may be one for a single line.
      setWordWrap(true);
      const int height = heightForWidth(width);
      setWordWrap(false);
      tries << QRect(right ? box.right() + 4 : box.left() - 4 - width, box.top(), width, std::max(height, line.height()));
    }
    QRect at = tries.first();
    for (const QRect& r : tries)
      if (free(r)) {
        at = r;
        break;
      }
    if (!free(at)) {
      // No free room: under the box, inside the screen, as before.
      at.moveLeft(std::clamp(at.left(), room.left(), std::max(room.left(), room.right() + 1 - at.width())));
      // When there is no room below, the note goes above the box.
      if (at.bottom() > room.bottom())
        at.moveTop(box.top() - at.height() - 1);
    }
    // Only a place narrower than the single line needs wrapping.
    setWordWrap(at.width() < line.width());
    setGeometry(at);
    show();
    raise();
    // Starting a running timer restarts it, so a further cut gives the note its full 6 seconds
    // again.
    FTimer.start();
  }

protected:
  // Only watches: each event is passed on, so the box behaves as it would without a note.
  bool eventFilter(QObject* Watched, QEvent* Event) override
  {
    if (Watched == FBox) {
      switch (Event->type()) {
        case QEvent::FocusOut:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
          hide();
          break;
        default:
          break;
      }
    }
    return QLabel::eventFilter(Watched, Event);
  }

private:
  // Where the other controls of the box's window lie on the screen: every
  // visible widget beside the box or beside one of its holders.
  QList<QRect> OtherControls() const
  {
    QList<QRect> out;
    for (QWidget* w : FBox->window()->findChildren<QWidget*>()) {
      if (w == this || w->isWindow() || w->window() != FBox->window() || !w->isVisible() || w == FBox ||
          FBox->isAncestorOf(w) || w->isAncestorOf(FBox))
        continue;
      // One rectangle for a holder and all it holds.
      if (QWidget* p = w->parentWidget(); p && !p->isWindow() && !p->isAncestorOf(FBox))
        continue;
      // Only the part in view counts, so a control scrolled out of its holder does not block a
      // place.
      const QRect seen = w->visibleRegion().boundingRect();
      if (!seen.isEmpty())
        out << QRect(w->mapToGlobal(seen.topLeft()), seen.size());
    }
    return out;
  }

  QWidget* FBox;
  QTimer FTimer;
};

}  // namespace

QString TkCutNoteText(int Size)
{
  return BiText(QStringLiteral("أقصى عدد للأحرف في هذا الحقل %1، وحُذف ما زاد عليه.").arg(Size),
                QStringLiteral("This field holds %1 characters at most; the rest was cut.").arg(Size));
}

// Each box has one note, created at its first cut and found again by the object name that the
// constructor sets. Changing the name in one place only would create a new note at each cut.
void TkShowCutNote(QWidget* Box, int Size)
{
  if (!Box)
    return;
  auto* note = Box->findChild<TkCutNote*>(QStringLiteral("CutNote"), Qt::FindDirectChildrenOnly);
  if (!note)
    note = new TkCutNote(Box);
  note->Say(TkCutNoteText(Size));
}

// ---------------------------------------------------------------- Tk11dbEdit

Tk11dbEdit::Tk11dbEdit(QWidget* Parent) : QLineEdit(Parent), TkEntryLook(this)
{
  InitLook();
  FLink.OnDataChange = [this] { ShowField(); };
  FLink.OnActiveChange = [this] { ShowField(); };
  FLink.OnEditingChange = [this] { setReadOnly(FLink.ReadOnly()); };
  // Writes the typed text into the field when the link asks for it, either on leaving the edit or
  // when the record is posted. A refusal must leave here as an exception, because that is what
  // stops the step that asked for the value.
  FLink.OnUpdateData = [this] {
    TField* f = FLink.Field();
    if (!f)
      return;
    try {
      f->SetText(text());
    } catch (const EDatabaseError& E) {
      // What the user typed stays in the edit, which takes the focus; the
      // box says why in the interface's language.
      setFocus(Qt::OtherFocusReason);
      // A click on a toolbar button (Save) first takes the focus from the
      // edit, whose refusal is then on its way; the post it starts is
      // dropped silently, so the user is told once, not in a second box
      // opened inside the first.
      if (InExit())
        throw EAbort();
      throw EDatabaseError(TkFieldRefusal(f, text(), QString::fromUtf8(E.what())));
    }
  };
  FLink.OnFocusControl = [this] { setFocus(Qt::OtherFocusReason); };
  // textEdited comes from the user's typing and not from setText(), so showing a field does not
  // start an edit. The order inside matters: the text is cut to size first, then edit state is
  // entered with the cut text restored, and Modify() comes last, so a refused edit is not marked
  // as changed.
  connect(this, &QLineEdit::textEdited, this, [this] {
    if (FShowing)
      return;
    GuardSlot([this] {
      if (!FLink.Field())
        return;
      // Copies are needed because entering edit state may overwrite both the text and the cursor
      // position.
      QString typed = text();
      int cursor = cursorPosition();
      if (TkCutToFieldSize(FLink.Field(), typed, cursor)) {
        FShowing = true;
        setText(typed);
        setCursorPosition(cursor);
        FShowing = false;
        QApplication::beep();
        TkShowCutNote(this, FLink.Field()->Size());
      }
      if (!TkEditKeepingTyping(FLink, FShowing, [&] {
            setText(typed);
            setCursorPosition(cursor);
          }))
        return;
      FLink.Modify();
    });
  });
}

void Tk11dbEdit::SetDataSource(TDataSource* Value)
{
  TkBindField(FLink, Value, FLink.FieldName());
  ShowField();
}

void Tk11dbEdit::SetDataField(const QString& Value)
{
  TkBindField(FLink, FLink.DataSource(), Value);
  ShowField();
}

void Tk11dbEdit::SetReadonly(bool Value)
{
  FLink.SetReadOnly(Value);
  setReadOnly(Value);
}

// With the focus the edit shows the field's editable text, without it the formatted display text.
// It replaces whatever is in the edit, so the focus handlers call it only while the link is not
// modified.
void Tk11dbEdit::ShowField()
{
  FShowing = true;
  TField* f = FLink.Field();
  try {
    if (f && FLink.Active())
      setText(hasFocus() ? f->Text() : f->DisplayText());
    else
      setText(QString());
  } catch (...) {
    setText(QString());
  }
  FShowing = false;
}

void Tk11dbEdit::keyPressEvent(QKeyEvent* Event)
{
  if (TkFocusKeys(this, Event))
    return;
  // Escape first takes back the typing. On an unmodified edit it goes on to the base class.
  if (Event->key() == Qt::Key_Escape && FLink.Modified()) {
    FLink.Reset();
    return;
  }
  // An Arabic keyboard's digit in a number, date or masked box is the digit
  // it stands for (a mask takes only Latin ones); text fields keep it as typed.
  const TField* f = FLink.Field();
  const QString typed = Event->text();
  if (typed.size() == 1 && typed != DataFormat::LatinDigits(typed) &&
      (!inputMask().isEmpty() || (f && !IsStringType(f->DataType()) && !f->IsBlob()))) {
    // For example, U+0663 becomes "3": its digit value 3 is added to Qt::Key_0, so key code and
    // text of the substitute event agree.
    QKeyEvent latin(Event->type(), Qt::Key_0 + DataFormat::LatinDigits(typed).at(0).digitValue(), Event->modifiers(),
                    DataFormat::LatinDigits(typed));
    QLineEdit::keyPressEvent(&latin);
    return;
  }
  QLineEdit::keyPressEvent(Event);
}

namespace {
// Amounts are typed with Latin digits and the point, whatever the interface.
bool IsAmountField(const TField* f)
{
  return f && (f->DataType() == ftFloat || f->DataType() == ftCurrency || f->DataType() == ftBCD);
}
}  // namespace

void Tk11dbEdit::focusInEvent(QFocusEvent* Event)
{
  QLineEdit::focusInEvent(Event);
  if (TField* f = FLink.Field()) {
    if (IsAmountField(f)) SetActiveKeyboardLayout(K11EnglishKeyboardLayout);
    // Text that the field refused is still marked as modified, so it survives the return of the
    // focus for the user to correct.
    if (!FLink.Modified())
      ShowField();
    try {
      f->SetAlignment(layoutDirection() == Qt::RightToLeft ? taRightJustify : taLeftJustify);
    } catch (...) {
    }
  }
}

void Tk11dbEdit::focusOutEvent(QFocusEvent* Event)
{
  QLineEdit::focusOutEvent(Event);
  // Focus changes that do not count as leaving, and those during an exit already being handled,
  // neither write the value nor emit OnExit.
  if (!TkLeavesControl(Event) || InExit())
    return;
  if (IsAmountField(FLink.Field()))
    SetActiveKeyboardLayout(AppIsRightToLeft() ? K11ArabicKeyboardLayout : K11EnglishKeyboardLayout);
  try {
    // The write comes before the re-show: once the value is accepted, ShowField() replaces the
    // typed form with the display form.
    FLink.UpdateRecord();
    if (!FLink.Modified())
      ShowField();
  } catch (const std::exception& E) {
    // The value the field refused stays in the edit, which takes the focus
    // back; the box is shown once.
    RefuseExit(ExceptionText(E), true);
  }
  // Emitted after a refused value too, so a receiver cannot take it as a sign that the field was
  // written.
  emit OnExit();
}

void Tk11dbEdit::changeEvent(QEvent* Event)
{
  LookChanged(Event);
  QLineEdit::changeEvent(Event);
}

// ---------------------------------------------------------------- Tk11dbCheckBox

Tk11dbCheckBox::Tk11dbCheckBox(QWidget* Parent) : Tk11CheckBox(Parent)
{
  FLink.OnDataChange = [this] { ShowField(); };
  FLink.OnActiveChange = [this] { ShowField(); };
  FLink.OnUpdateData = [this] { WriteField(); };
  FLink.OnFocusControl = [this] { setFocus(Qt::OtherFocusReason); };
}

void Tk11dbCheckBox::SetDataSource(TDataSource* Value)
{
  TkBindField(FLink, Value, FLink.FieldName());
  ShowField();
}

void Tk11dbCheckBox::SetDataField(const QString& Value)
{
  TkBindField(FLink, FLink.DataSource(), Value);
  ShowField();
}

void Tk11dbCheckBox::SetValueChecked(const QString& Value)
{
  FValueChecked = Value;
  ShowField();
}

void Tk11dbCheckBox::SetValueUnchecked(const QString& Value)
{
  FValueUnchecked = Value;
  ShowField();
}

// Tests Text against the entries of a semicolon-separated list, ignoring case. Entries are
// compared whole, including blanks: "T;True" matches "true", but "T; True" does not.
static bool InList(const QString& List, const QString& Text)
{
  for (const QString& item : List.split(u';'))
    if (QString::compare(item, Text, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

// Null, a closed data set, a read error and a value in neither list all show as unchecked.
// FValueChecked is tested first, so it wins when a value stands in both lists.
void Tk11dbCheckBox::ShowField()
{
  TField* f = FLink.Field();
  bool checked = false;
  try {
    if (f && FLink.Active() && !f->IsNull()) {
      if (f->DataType() == ftBoolean) {
        checked = f->AsBoolean();
      } else {
        const QString t = f->AsString();
        if (InList(FValueChecked, t))
          checked = true;
        else if (InList(FValueUnchecked, t))
          checked = false;
      }
    }
  } catch (...) {
    checked = false;
  }
  SetChecked(checked);
}

// Runs when the link asks for the value, not at the click. For a field that is not boolean the
// first list entry is written: with "Y;Yes" a stored "Yes" shows as checked, but checking the box
// writes "Y".
void Tk11dbCheckBox::WriteField()
{
  TField* f = FLink.Field();
  if (!f)
    return;
  if (f->DataType() == ftBoolean)
    f->SetAsBoolean(FChecked);
  else
    f->SetAsString((FChecked ? FValueChecked : FValueUnchecked).section(u';', 0, 0));
}

void Tk11dbCheckBox::Click()
{
  bool canEdit = false;
  // Edit state comes before the base class's Click(). Entering it may re-show the field and would
  // undo a check mark that had already changed.
  GuardSlot([&] { canEdit = FLink.CanModify() && FLink.Edit(); });
  if (!canEdit)
    return;
  Tk11CheckBox::Click();
  FLink.Modify();
}

void Tk11dbCheckBox::focusOutEvent(QFocusEvent* Event)
{
  Tk11CheckBox::focusOutEvent(Event);
  if (!TkLeavesControl(Event))
    return;
  try {
    FLink.UpdateRecord();
  } catch (const std::exception& E) {
    // The text is copied into the lambda, so it does not depend on the exception object, which
    // ends with this handler.
    const QString msg = ExceptionText(E);
    TkRefuseFocusLoss(this, [msg] { ShowError(msg); });
  }
}

// ---------------------------------------------------------------- Tk11dbFixedDropList

Tk11dbFixedDropList::Tk11dbFixedDropList(QWidget* Parent) : Tk11FixedDropList(Parent)
{
  Set_LimitToList(true);
  FLink.OnDataChange = [this] { ShowField(); };
  FLink.OnActiveChange = [this] { ShowField(); };
  // A choice goes into the field at once; there is no update callback and no modified mark as in
  // the edit and the check box.
  connect(this, &Tk11CustomLookupCombo::Changed, this, [this] { GuardSlot([this] { WriteField(); }); });
}

void Tk11dbFixedDropList::Set_DataSource(TDataSource* Value)
{
  TkBindField(FLink, Value, FLink.FieldName());
  ShowField();
}

void Tk11dbFixedDropList::Set_DataField(const QString& Value)
{
  TkBindField(FLink, FLink.DataSource(), Value);
  ShowField();
}

// While WriteField() is at work the data-change callbacks are ignored, since they would replace
// the chosen entry with the old value. A boolean field is matched to entries whose data is "-1"
// for true and "0" for false; null selects the empty value.
void Tk11dbFixedDropList::ShowField()
{
  if (FWriting)
    return;
  TField* f = FLink.Field();
  if (!f || !FLink.Active()) {
    SetData(QString());
    return;
  }
  try {
    if (f->DataType() == ftBoolean)
      SetData(f->IsNull() ? QString() : f->AsBoolean() ? QStringLiteral("-1") : QStringLiteral("0"));
    else
      SetData(f->AsString());
  } catch (...) {
    SetData(QString());
  }
}

void Tk11dbFixedDropList::WriteField()
{
  TField* f = FLink.Field();
  if (!f || !FLink.CanModify())
    return;
  // The chosen value is taken before the edit state re-shows the field.
  const QString v = GetData();
  // Must be cleared before each ShowField() below, which otherwise returns without restoring the
  // entry.
  FWriting = true;
  try {
    if (!FLink.Edit()) {
      FWriting = false;
      ShowField();
      return;
    }
    if (f->DataType() == ftBoolean) {
      // An empty choice stores null in a boolean field and not false. Otherwise "-1", "true" and
      // numbers other than 0 mean true.
      if (v.isEmpty())
        f->Clear();
      else
        f->SetAsBoolean(v == QLatin1String("-1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                        (v.toInt() != 0));
    } else {
      f->SetAsString(v);
    }
  } catch (...) {
    // The list returns to the field's value, then the error goes on to the guard around the slot,
    // which this handler does not replace.
    FWriting = false;
    ShowField();
    throw;
  }
  FWriting = false;
}

// ---------------------------------------------------------------- data-action buttons

TkEnabledWhenType TkEnabledWhenFor(TkActionType Action, TkEnabledWhenType Current)
{
  switch (Action) {
  case atSave:
  case atCancel:
    return tkEditing;
  case atAdd:
  case atEdit:
  case atCloseForm:
  case atFirst:
  case atPrior:
  case atNext:
  case atLast:
  case atRefresh:
    return tkBrowsing;
  case atDelete:
    return tkBrowsingNotEmpty;
  case atApplyUpdates:
    return tkAllways;
  // A user-defined click has no natural state of its own, so the present setting is kept.
  case atUserOnClick:
    break;
  }
  return Current;
}

// The link calls UpdateEnabled() whenever it reports a change. The derived buttons also call it
// once in their constructors, so a button without an open data set starts disabled.
TkDataActionButton::TkDataActionButton(QWidget* Button, bool FocusStep, bool IgnoreCancelError)
    : FButton(Button), FLink([this] { UpdateEnabled(); }), FFocusStep(FocusStep),
      FIgnoreCancelError(IgnoreCancelError)
{
}

void TkDataActionButton::Set_DataSource(TDataSource* Value)
{
  FLink.SetDataSource(Value);
  UpdateEnabled();
}

// Replaces the enabling rule with the action's own one, except for atUserOnClick. A different rule
// must therefore be set with Set_EnabledWhen() after this call, not before it.
void TkDataActionButton::Set_DataAction(TkActionType Value)
{
  FDataAction = Value;
  FEnabledWhen = TkEnabledWhenFor(Value, FEnabledWhen);
  UpdateEnabled();
}

void TkDataActionButton::Set_EnabledWhen(TkEnabledWhenType Value)
{
  FEnabledWhen = Value;
  UpdateEnabled();
}

// A closed or absent data set disables the button under every rule, tkAllways included. Inserting
// counts as editing, so a save button works for new records as well.
void TkDataActionButton::UpdateEnabled()
{
  TDataSet* ds = FLink.DataSet();
  if (!FLink.Active() || !ds) {
    FButton->setEnabled(false);
    return;
  }
  const bool editing = ds->State() == dsEdit || ds->State() == dsInsert;
  bool enabled = true;
  switch (FEnabledWhen) {
  case tkAllways:
    enabled = true;
    break;
  case tkEditing:
    enabled = ds->CanModify() && editing;
    break;
  case tkBrowsing:
    enabled = !editing;
    break;
  case tkBrowsingNotEmpty:
    enabled = !editing && !ds->IsEmpty();
    break;
  }
  FButton->setEnabled(enabled);
}

// Runs the button's action and shows a failure in a box, so no standard exception reaches the
// click handler's caller. UserClick is called only for atUserOnClick; the other actions work on
// the data set and do nothing when there is none. If an action throws, the apply step at the end
// is skipped.
void TkDataActionButton::RunAction(const std::function<void()>& UserClick)
{
  // Moving the focus first lets the control being edited write its value before the action, for
  // instance Post(), uses the record.
  if (FFocusStep)
    TkFocusStep(FButton);
  TDataSet* ds = FLink.DataSet();
  try {
    // Set by the user's click, saving, deleting and the four moves, which may leave changes to
    // send. Cancel, append, edit, refresh and closing leave it off.
    bool applyStep = false;
    if (FDataAction == atUserOnClick) {
      UserClick();
      applyStep = true;
    } else if (ds) {
      switch (FDataAction) {
      case atUserOnClick:
        break;
      case atSave:
        ds->Post();
        applyStep = true;
        break;
      case atCancel:
        if (FIgnoreCancelError) {
          try {
            ds->Cancel();
          } catch (...) {
          }
        } else {
          ds->Cancel();
        }
        break;
      case atAdd:
        ds->Append();
        break;
      case atEdit:
        ds->Edit();
        break;
      case atDelete:
        ds->Delete();
        applyStep = true;
        break;
      case atCloseForm: {
        // The form that owns the data source, wherever the button sits.
        QObject* owner = FLink.DataSource()->parent();
        // Climbs the owners of the data source to the nearest one that is a window. A data source
        // outside any window ends in the exception below, which is shown like any other failure.
        while (owner && !(owner->isWidgetType() && static_cast<QWidget*>(owner)->isWindow()))
          owner = owner->parent();
        if (!owner)
          throw Exception(QStringLiteral("Invalid class typecast"));
        static_cast<QWidget*>(owner)->close();
        break;
      }
      case atFirst:
        ds->First();
        applyStep = true;
        break;
      case atPrior:
        ds->Prior();
        applyStep = true;
        break;
      case atNext:
        ds->Next();
        applyStep = true;
        break;
      case atLast:
        ds->Last();
        applyStep = true;
        break;
      case atRefresh:
        ds->Refresh();
        break;
      case atApplyUpdates:
        // Applies whatever F_ApplyUpdates says; other kinds of data set are left alone.
        if (auto* cds = qobject_cast<TClientDataSet*>(ds))
          cds->ApplyUpdates(0);
        break;
      }
    }
    // Changes the server refuses stay pending and the refusal is shown.
    if (applyStep && F_ApplyUpdates)
      if (auto* cds = qobject_cast<TClientDataSet*>(FLink.DataSet()))
        cds->ApplyUpdates(0);
  } catch (const std::exception& E) {
    ShowError(ExceptionText(E));
  }
}

Tk11dbSpeedButton::Tk11dbSpeedButton(QWidget* Parent)
    : Tk11SpeedButton(Parent), TkDataActionButton(this, true, true)
{
  UpdateEnabled();
}

void Tk11dbSpeedButton::Click()
{
  // Emits the signal directly and only for atUserOnClick, so receivers of OnClick hear nothing
  // when a data action is set.
  RunAction([this] { emit OnClick(); });
}

Tk11dbIconButton::Tk11dbIconButton(QWidget* Parent)
    : Tk11IconButton(Parent), TkDataActionButton(this, false, false)
{
  UpdateEnabled();
}

void Tk11dbIconButton::Click()
{
  // The qualified call reaches the base class; a plain Click() would come back here without end.
  RunAction([this] { Tk11IconButton::Click(); });
}

Tk11dbBitBtn::Tk11dbBitBtn(QWidget* Parent) : Tk11BitBtn(Parent), TkDataActionButton(this, true, true)
{
  UpdateEnabled();
}

void Tk11dbBitBtn::Click()
{
  RunAction([this] { Tk11BitBtn::Click(); });
}

// ---------------------------------------------------------------- tree view

void Tk11dbTreeDataLink::ActiveChanged()
{
  // Remembered before building, so that DataSetChanged() can tell a change of data set from a move
  // within the same one.
  FBuiltFor = DataSet();
  FTree->BuildTree();
}

void Tk11dbTreeDataLink::DataSetChanged()
{
  // BuildTree() moves through all records; reacting to each move would search the tree while it is
  // being rebuilt.
  if (Busy)
    return;
  // Another data set behind the same data source counts as a new opening.
  if (DataSet() != FBuiltFor) {
    ActiveChanged();
    return;
  }
  FTree->FollowDataSet();
}

void Tk11dbTreeDataLink::EditingChanged()
{
  // A change of editing state is the moment when a node's text may have been saved, so the current
  // node's text is read again.
  if (!Busy)
    FTree->RenameCurrent();
}

Tk11dbTreeView::Tk11dbTreeView(QWidget* Parent) : QTreeWidget(Parent), FLink(this)
{
  setHeaderHidden(true);
  setColumnCount(1);
  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* Item) {
    // Only a selection by the user, or through SelectNodeById(), may move the data set. Selections
    // made while building the tree or following a record must not move it back.
    if (FSelecting || FLink.Busy)
      return;
    GuardSlot([&] {
      if (Item && FLink.Active())
        FLink.DataSet()->Locate(FLink.Node_id, NodeKey(Item));
    });
    emit OnChange();
  });
  connect(this, &QTreeWidget::itemExpanded, this, &Tk11dbTreeView::UpdateNodeImage);
  connect(this, &QTreeWidget::itemCollapsed, this, &Tk11dbTreeView::UpdateNodeImage);
}

void Tk11dbTreeView::SetImages(TkImageList* Value)
{
  // Without this a replaced image list would still redraw the nodes of this tree.
  if (FImages)
    disconnect(FImages, nullptr, this, nullptr);
  FImages = Value;
  if (Value) {
    setIconSize(QSize(Value->Width(), Value->Height()));
    connect(Value, &TkImageList::OnChange, this, [this] {
      for (QTreeWidgetItemIterator it(this); *it; ++it)
        UpdateNodeImage(*it);
    });
  }
  for (QTreeWidgetItemIterator it(this); *it; ++it)
    UpdateNodeImage(*it);
}

void Tk11dbTreeView::UpdateNodeImage(QTreeWidgetItem* Item)
{
  // Only a node with children can be expanded; a leaf keeps picture 0.
  const bool expanded = Item->isExpanded() && Item->childCount() > 0;
  Item->setIcon(0, FImages ? FImages->Icon(expanded ? 1 : 0) : QIcon());
}

void Tk11dbTreeView::Set_DataSource(TDataSource* Value)
{
  FLink.SetDataSource(Value);
}

// Returns the record key stored with the node, or 0 for no node. 0 is also the parent value that
// marks a root in BuildTree().
int Tk11dbTreeView::NodeKey(const QTreeWidgetItem* Item)
{
  return Item ? Item->data(0, Qt::UserRole).toInt() : 0;
}

QString Tk11dbTreeView::TextFieldName() const
{
  return layoutDirection() == Qt::RightToLeft ? FLink.NodeText_a : FLink.NodeText_e;
}

// Searches all nodes from the top, so the cost of each lookup grows with the tree.
QTreeWidgetItem* Tk11dbTreeView::FindNode(int Id) const
{
  for (QTreeWidgetItemIterator it(const_cast<Tk11dbTreeView*>(this)); *it; ++it)
    if (NodeKey(*it) == Id)
      return *it;
  return nullptr;
}

// FSelecting stays off on purpose of the handler above: the selection also moves the data set to
// the node's record. False means that no node has this key.
bool Tk11dbTreeView::SelectNodeById(int Id)
{
  QTreeWidgetItem* node = FindNode(Id);
  if (!node)
    return false;
  setCurrentItem(node);
  return true;
}

// Rebuilds the tree in three steps: read all records, put parents ahead of children, create the
// nodes. Reading moves the data set away from its current record and does not put it back, so a
// caller that needs the position must save it first, as changeEvent() does.
void Tk11dbTreeView::BuildTree()
{
  // clear() can change the current item, which must not be taken for a choice by the user.
  FSelecting = true;
  clear();
  FSelecting = false;
  TDataSet* ds = FLink.DataSet();
  if (!FLink.Active() || !ds || ds->IsEmpty())
    return;
  struct TEntry {
    int Parent, Key;
    QString Text;
  };
  // Collecting the rows first allows them to be reordered before any node exists. Rows with parent
  // and key (5,7), (0,5), (0,6) become (0,5), (5,7), (0,6), so node 5 exists when 7 looks for it.
  QList<TEntry> entries;
  FLink.Busy = true;
  try {
    TField* parentField = ds->FieldByName(FLink.Parent_id);
    TField* keyField = ds->FieldByName(FLink.Node_id);
    TField* textField = ds->FieldByName(TextFieldName());
    ds->First();
    const int n = ds->RecordCount();
    for (int i = 0; i < n; ++i) {
      entries.append({parentField->AsInteger(), keyField->AsInteger(), textField->AsString()});
      ds->Next();
    }
  } catch (const std::exception& E) {
    // A missing or unreadable key/text field is reported; the tree stays
    // empty and the data set that was being opened stays open.
    FLink.Busy = false;
    ShowError(ExceptionText(E));
    return;
  }
  // Parents ahead of their children, in one pass.
  if (entries.size() > 2)
    for (int i = 0; i < entries.size() - 1; ++i)
      for (int j = i + 1; j < entries.size(); ++j)
        if (entries[j].Key == entries[i].Parent)
          entries.swapItemsAt(i, j);
  FSelecting = true;
  for (const TEntry& e : entries) {
    const QString text = FShowKey ? QStringLiteral("%1: %2").arg(e.Key).arg(e.Text) : e.Text;
    QTreeWidgetItem* item = nullptr;
    // Parent 0 marks a root. Any other parent is looked up among the nodes created so far, which
    // is why the order of the entries matters.
    if (e.Parent == 0) {
      item = new QTreeWidgetItem(this);
    } else if (QTreeWidgetItem* parent = FindNode(e.Parent)) {
      item = new QTreeWidgetItem(parent);
    } else {
      continue;  // no such parent: not shown
    }
    item->setText(0, text);
    // FindNode() and the selection handler rely on this key and not on the visible text, which may
    // repeat.
    item->setData(0, Qt::UserRole, e.Key);
  }
  expandAll();
  // Pictures depend on a node's children and its expanded state, and both are settled only now.
  for (QTreeWidgetItemIterator it(this); *it; ++it)
    UpdateNodeImage(*it);
  FSelecting = false;
  FLink.Busy = false;
}

void Tk11dbTreeView::changeEvent(QEvent* Event)
{
  QTreeWidget::changeEvent(Event);
  if (Event->type() != QEvent::LayoutDirectionChange || !FLink.Active() || FLink.NodeText_a == FLink.NodeText_e)
    return;
  // The nodes take the texts of the new language; the data set keeps its record.
  TDataSet* ds = FLink.DataSet();
  // BuildTree() moves through the records, so the position is saved here and restored below.
  const int recNo = ds->RecNo();
  GuardSlot([&] { BuildTree(); });
  // Restoring the position must not make the tree follow; FollowDataSet() is called once
  // afterwards.
  FLink.Busy = true;
  if (recNo > 0)
    GuardSlot([&] { ds->SetRecNo(recNo); });
  FLink.Busy = false;
  FollowDataSet();
}

// Selects the node of the current record. A record without a node, such as one whose parent is
// unknown, leaves the selection as it is.
void Tk11dbTreeView::FollowDataSet()
{
  TDataSet* ds = FLink.DataSet();
  if (!FLink.Active() || !ds || ds->IsEmpty())
    return;
  TField* key = ds->FindField(FLink.Node_id);
  if (!key)
    return;
  if (QTreeWidgetItem* node = FindNode(key->AsInteger())) {
    // Keeps the selection handler from calling Locate() for the record that the data set is
    // already on.
    FSelecting = true;
    setCurrentItem(node);
    FSelecting = false;
  }
}

// Changes only the text of an existing node; a record that has no node yet gets none here.
void Tk11dbTreeView::RenameCurrent()
{
  TDataSet* ds = FLink.DataSet();
  if (!FLink.Active() || !ds || ds->IsEmpty())
    return;
  TField* key = ds->FindField(FLink.Node_id);
  TField* text = ds->FindField(TextFieldName());
  if (!key || !text)
    return;
  if (QTreeWidgetItem* node = FindNode(key->AsInteger()))
    node->setText(0, text->AsString());
}
