/*
 * Implements bilingual and data-aware widgets. A direction change, set by code or inherited from a
 * parent, ends in BiDiModeChanged for the buttons and the check box, which swaps captions, fonts
 * and anchors there. Data buttons and the navigator act on the data set behind their data source,
 * while the database combo exchanges values with one field through its link and uses flags to tell
 * its own changes from the user's. Handlers of user actions catch exceptions: an abort passes
 * silently, other errors are shown. Loaded() must run after the properties are set, as it installs
 * the hooks.
 */
#include "Library/K60/K60_Ctrls.h"
#include "Library/K60/K60.h"
#include "Library/K11/K11_Edits.h"
#include "Platform/Base/Exceptions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyleOptionButton>
#include <QTimer>
#include <QWidget>

using namespace K60;

static QString AboutText() { return QString::fromLatin1(K60::Tk60AboutText); }

// Makes the stored English font bold without touching what the widget shows. ApplyFont is emptied
// meanwhile so that neither setter can call it, and put back at the end.
void Tk60BoldEnglishFont(TkBiProps *bi)
{
    const QFont shown = bi->Font();
    QFont e = bi->Font_e();
    e.setBold(true);
    const auto apply = bi->ApplyFont;
    bi->ApplyFont = nullptr;
    bi->Set_Font_e(e);
    bi->SetFont(shown); // the helper's record of what is shown stays true
    bi->ApplyFont = apply;
}

// A value equal to the inherited direction is cleared rather than set. A control given
// right-to-left under a right-to-left parent therefore still follows when the parent turns
// left-to-right, whereas an explicit direction would pin it.
void Tk60SetDirection(QWidget *control, Qt::LayoutDirection value)
{
    const QWidget *p = control->parentWidget();
    const Qt::LayoutDirection inherited = p ? p->layoutDirection() : QGuiApplication::layoutDirection();
    if (value == inherited)
        control->unsetLayoutDirection();
    else
        control->setLayoutDirection(value);
}

// The flag silences FollowDirectionEvent while Qt reports the change, so BiDiModeChanged runs once
// per call. Two runs would cancel out, since swapping the glyph side and mirroring an anchor are
// toggles. The closing call is also made when the direction stayed the same and no event came.
void Tk60DirectionFollower::SetDirectionOf(QWidget *control, Qt::LayoutDirection value)
{
    FInSetBiDi = true;
    Tk60SetDirection(control, value);
    FInSetBiDi = false;
    BiDiModeChanged();
}

// Serves changes that did not come through SetDirectionOf, such as a parent or the application
// switching direction.
void Tk60DirectionFollower::FollowDirectionEvent(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange && !FInSetBiDi)
        BiDiModeChanged();
}

// Walks the focus chain, which is a ring, until it finds a visible, enabled control of the same
// window that accepts Tab. Coming back to the start leaves the focus where it is, and the guard
// bounds the walk should the chain change on the way. Controls with a focus proxy are passed over
// because they would hand the focus on to another widget.
void Tk60FocusNext(QWidget *control, bool next)
{
    QWidget *window = control->window();
    QWidget *w = control;
    for (int guard = 0; guard < 10000; ++guard) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == control)
            return;
        if (w->window() == window && (w->focusPolicy() & Qt::TabFocus) && w->isVisible()
            && w->isEnabled() && !w->focusProxy()) {
            // Skip children that belong to the control itself (its inner edit).
            if (control->isAncestorOf(w))
                continue;
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

// Without a cursor in the slot the widget goes back to the cursor it inherits from its parent.
static void ApplySlotCursor(QWidget *w)
{
    if (auto c = K60::ScreenCursor(1))
        w->setCursor(*c);
    else
        w->unsetCursor();
}

// ---------------------------------------------------------------- Tk60BitBtn

Tk60BitBtn::Tk60BitBtn(QWidget *parent) : Tk11BitBtn(parent)
{
    // The switch below replaces the shared one: both captions must be set.
    FBi->Enabled = false;
    FSwapOnParentDirection = false; // BiDiModeChanged swaps the glyph's side
    Tk60BoldEnglishFont(FBi);
    ApplySlotCursor(this);
}

QString Tk60BitBtn::About() const { return AboutText(); }

void Tk60BitBtn::SetBiDiMode(Qt::LayoutDirection value)
{
    SetDirectionOf(this, value);
}

void Tk60BitBtn::changeEvent(QEvent *event)
{
    Tk11BitBtn::changeEvent(event);
    FollowDirectionEvent(event);
}

// The glyph side is toggled, not derived from the direction, so this has to run once for each
// change. With a blank caption in either language, text and font stay as they are, but the glyph
// and the anchors still switch. Glyph layouts other than left and right are left alone.
void Tk60BitBtn::BiDiModeChanged()
{
    const bool ar = layoutDirection() == Qt::RightToLeft;
    if (!K60::TextIsBlank(FBi->Caption_a()) && !K60::TextIsBlank(FBi->Caption_e())) {
        FBi->SetCaption(ar ? FBi->Caption_a() : FBi->Caption_e());
        FBi->SetFont(ar ? FBi->Font_a() : FBi->Font_e());
    }
    if (Layout() == blGlyphLeft)
        SetLayout(blGlyphRight);
    else if (Layout() == blGlyphRight)
        SetLayout(blGlyphLeft);
    if (_ChangeAnchors)
        MirrorAnchors(this);
}

void Tk60BitBtn::Click()
{
    Tk11BitBtn::Click();
    if (FFocusControl) {
        try {
            FFocusControl->setFocus();
        } catch (...) {
        }
    }
}

// ---------------------------------------------------------------- Tk60DBBitBtn

Tk60DBBitBtn::Tk60DBBitBtn(QWidget *parent) : Tk60BitBtn(parent) {}

// Derives the enabling rule from the action: at_Delete, for example, gives BrowsingNotEmpty.
// at_UserOnClick keeps the rule already set. Call it before Loaded(), which looks at the rule to
// decide whether to watch data changes too.
void Tk60DBBitBtn::Set_DataAction(TkActionType value)
{
    FDataAction = value;
    switch (value) {
    case at_UserOnClick: break;
    case at_Save: case at_Cancel: _EnabledWhen = Editing; break;
    case at_Delete: _EnabledWhen = BrowsingNotEmpty; break;
    default: _EnabledWhen = Browsing; break;
    }
}

// Chains onto the data source's events: the handler found there is saved and called after this
// button's own, so several buttons can share one source. A later plain assignment to the event
// would cut them all off, and a second call here would link the button twice. The button starts
// disabled and waits for the first state change.
void Tk60DBBitBtn::Loaded()
{
    setEnabled(false);
    if (FDataSource) {
        // The handler stays in the data source after the button is deleted, so it holds a guarded
        // pointer and tests it before use.
        QPointer<Tk60DBBitBtn> self(this);
        TDataSourceNotifyEvent saved = FDataSource->OnStateChange;
        FDataSource->OnStateChange = [self, saved](TDataSource *sender) {
            if (self)
                self->StateChanged();
            if (saved)
                saved(sender);
        };
        // Deleting the last record changes no state; the record count
        // still decides whether a "not empty" button may act.
        if (_EnabledWhen == BrowsingNotEmpty) {
            TDataChangeEvent savedData = FDataSource->OnDataChange;
            FDataSource->OnDataChange = [self, savedData](TDataSource *sender, TField *field) {
                // A null field means the record or the whole data set changed; edits to a single
                // field cannot alter the record count.
                if (self && !field)
                    self->StateChanged();
                if (savedData)
                    savedData(sender, field);
            };
        }
    }
    FLoaded = true;
}

// A missing data source counts as dsInactive, which disables the button under all three rules. In
// dsBrowse with 0 records a Browsing button is enabled and a BrowsingNotEmpty one is not.
void Tk60DBBitBtn::StateChanged()
{
    TDataSet *ds = FDataSource ? FDataSource->DataSet() : nullptr;
    const TDataSetState st = FDataSource ? FDataSource->State() : dsInactive;
    bool on = false;
    switch (_EnabledWhen) {
    case Editing: on = st == dsEdit || st == dsInsert; break;
    case Browsing: on = st == dsBrowse; break;
    case BrowsingNotEmpty: on = st == dsBrowse && ds && ds->RecordCount() > 0; break;
    }
    setEnabled(on);
    update();
}

// The user's own action and closing the form come first because they need no data set; the
// remaining actions throw without one. Errors of the data set pass on to Click(), except those of
// Cancel.
void Tk60DBBitBtn::PerformAction()
{
    if (FDataAction == at_UserOnClick) {
        emit OnClick();
        if (OnUserClick)
            OnUserClick(this);
        return;
    }
    if (FDataAction == at_CloseForm) {
        if (QWidget *form = TkOwnerForm(this))
            form->close();
        return;
    }
    TDataSet *ds = FDataSource ? FDataSource->DataSet() : nullptr;
    if (!ds)
        throw Exception(QStringLiteral("%1: no data set to act on").arg(objectName()));
    switch (FDataAction) {
    case at_Save: ds->Post(); break;
    case at_Cancel:
        // A failing Cancel is swallowed, so the user is not shown an error for giving up an edit.
        try {
            ds->Cancel();
        } catch (const std::exception &) {
        }
        break;
    case at_Add: ds->Insert(); break;
    case at_Edit: ds->Edit(); break;
    case at_Delete: ds->Delete(); break;
    case at_First: ds->First(); break;
    case at_Prior: ds->Prior(); break;
    case at_Next: ds->Next(); break;
    case at_Last: ds->Last(); break;
    default: break;
    }
}

// Before Loaded() the button acts as a plain Tk60BitBtn. Afterwards the base Click() is bypassed,
// which is why PerformAction emits OnClick itself and the focus step is repeated here.
void Tk60DBBitBtn::Click()
{
    if (!FLoaded) {
        Tk60BitBtn::Click();
        return;
    }
    try {
        PerformAction();
    } catch (const EAbort &) {
        // Whoever refused already told the user; a second box would repeat it.
    } catch (const std::exception &e) {
        K60::ErrorBox(ExceptionText(e));
    }
    // After at_CloseForm the form may be going away, so the focus is left alone.
    if (FDataAction != at_CloseForm && _FocusControl()) {
        _FocusControl()->setFocus();
    }
}

// ---------------------------------------------------------------- navigator

Tk60dbNavigator::Tk60dbNavigator(QWidget *owner) : QWidget(owner)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    const struct
    {
        TNavigateBtn b;
        const char *text;
    } buttons[] = {{nbFirst, "|<"}, {nbPrior, "<"}, {nbNext, ">"}, {nbLast, ">|"}};
    for (const auto &b : buttons) {
        auto *tb = new QToolButton(this);
        tb->setText(QString::fromLatin1(b.text));
        // The buttons take no focus, so a click leaves the control being edited as the focused
        // one.
        tb->setFocusPolicy(Qt::NoFocus);
        // Copied by value: the lambda outlives the local array.
        const TNavigateBtn which = b.b;
        connect(tb, &QToolButton::clicked, this, [this, which] {
            try {
                BtnClick(which);
            } catch (const EAbort &) {
            } catch (const std::exception &e) {
                K60::ErrorBox(ExceptionText(e));
            }
        });
        lay->addWidget(tb);
    }
    resize(160, 25);
}

QString Tk60dbNavigator::About() const { return AboutText(); }

// Without an active data set nothing happens, and BeforeAction is not called either. An exception
// from BeforeAction prevents the move and is dealt with by the caller.
void Tk60dbNavigator::BtnClick(TNavigateBtn button)
{
    TDataSet *ds = FDataSource ? FDataSource->DataSet() : nullptr;
    if (!ds || !ds->Active())
        return;
    if (BeforeAction)
        BeforeAction(button);
    switch (button) {
    case nbFirst: ds->First(); break;
    case nbPrior: ds->Prior(); break;
    case nbNext: ds->Next(); break;
    case nbLast: ds->Last(); break;
    }
}

// The filter sits on the application so that the shortcut keys work whichever control of the form
// has the focus. The form must therefore be reachable through TkOwnerForm when this runs; without
// one the keys stay off.
void Tk60dbNavigator::Loaded()
{
    FOwnerForm = TkOwnerForm(this);
    if (FOwnerForm)
        qApp->installEventFilter(this);
}

bool Tk60dbNavigator::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !FOwnerForm)
        return false;
    auto *ke = static_cast<QKeyEvent *>(event);
    // A key travels up the parents when ignored; act on its first receiver
    // only (the focused control, or the form itself when nothing has focus).
    QWidget *focus = QApplication::focusWidget();
    if (watched != (focus ? static_cast<QObject *>(focus) : static_cast<QObject *>(FOwnerForm.data())))
        return false;
    // The filter sees key presses of the whole application; those of other forms must not move
    // this data set.
    if (TkOwnerForm(static_cast<QWidget *>(watched)) != FOwnerForm)
        return false;
    // Just Shift, Ctrl and Alt are kept. A key from the numeric pad also carries the keypad
    // modifier, and without the mask it would not equal a plain PageDown in _KeyNext.
    const QKeySequence pressed(QKeyCombination(
        ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier), Qt::Key(ke->key())));
    const std::pair<const QKeySequence *, TNavigateBtn> keys[] = {
        {&_KeyFirst, nbFirst}, {&_KeyPrior, nbPrior}, {&_KeyNext, nbNext}, {&_KeyLast, nbLast}};
    for (const auto &[k, b] : keys)
        if (!k->isEmpty() && *k == pressed) {
            try {
                BtnClick(b);
            } catch (const EAbort &) {
            } catch (const std::exception &e) {
                K60::ErrorBox(ExceptionText(e));
            }
            break; // not consumed: the focused control sees the key too
        }
    return false;
}

// ---------------------------------------------------------------- lookup combo

Tk60CustomLookupCombo::Tk60CustomLookupCombo(QWidget *parent) : QComboBox(parent)
{
    // Has to come first: completer() and lineEdit() are null until the combo is editable.
    setEditable(true);
    // Typed text must not become an item, because item i pairs with FValues[i].
    setInsertPolicy(QComboBox::NoInsert);
    // Typing shows the matching entries while the text stays in the edit.
    completer()->setCompletionMode(QCompleter::PopupCompletion);
    completer()->setCaseSensitivity(Qt::CaseInsensitive);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    // Keys reach the inner edit before the combo, so HandleKey has to intercept them there.
    lineEdit()->installEventFilter(this);
    // textEdited reports typing by the user and not setText(), so values set by code do not pass
    // here. The flag lets Change() tell unfinished typing from a finished choice.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        const QScopedValueRollback<bool> Typing(FTyping, true);
        Change();
    });
    connect(this, qOverload<int>(&QComboBox::activated), this, [this] { Change(); });
}

// The combo has two lists, its own popup and the completer's; either one counts as open.
bool Tk60CustomLookupCombo::DroppedDown() const
{
    return (view() && view()->isVisible())
           || (completer() && completer()->popup() && completer()->popup()->isVisible());
}

void Tk60CustomLookupCombo::SetText(const QString &t)
{
    FProgrammatic = true;
    setEditText(t);
    FProgrammatic = false;
}

// Finds the item whose text equals the edit, ignoring case, and returns the value at the same
// position. With items Red, Blue and values 1, 2, the text "blue" gives "2". Text that matches no
// item gives an empty string; with equal texts the first one wins. A matching item without a value
// at its position throws.
QString Tk60CustomLookupCombo::GetData() const
{
    if (FValues.isEmpty())
        return {};
    const QString t = currentText();
    for (int i = 0; i < count(); ++i)
        if (itemText(i).compare(t, Qt::CaseInsensitive) == 0) {
            if (i >= FValues.size())
                throw Exception(QStringLiteral("List index out of bounds (%1)").arg(i));
            return FValues.at(i);
        }
    return {};
}

// The reverse of GetData: looks the value up in FValues and selects the item at that position.
// FProgrammatic marks the change as made by code, so the database combo does not write it back to
// its field.
void Tk60CustomLookupCombo::SetData(const QString &value)
{
    int idx = -1;
    for (int i = 0; i < FValues.size(); ++i)
        if (FValues.at(i).compare(value, Qt::CaseInsensitive) == 0) {
            idx = i;
            break;
        }
    FProgrammatic = true;
    // An unknown value has idx -1 and deselects. The test also covers more values than items:
    // position 4 with 3 items becomes -1 as well.
    setCurrentIndex(idx < count() ? idx : -1);
    if (currentIndex() == -1)
        setEditText(QString());
    FProgrammatic = false;
}

bool Tk60CustomLookupCombo::IsInList() const
{
    const QString t = currentText();
    for (int i = 0; i < count(); ++i)
        if (itemText(i).compare(t, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Values go together with the items, since the two lists are matched by position.
void Tk60CustomLookupCombo::Clear()
{
    FProgrammatic = true;
    clear();
    setEditText(QString());
    FProgrammatic = false;
    FValues.clear();
}

// Puts back the text held since the combo got the focus. Setting the text is enough when it is not
// blank, as GetData goes by the text and not by the current index.
void Tk60CustomLookupCombo::RestoreText()
{
    FProgrammatic = true;
    if (K60::TextIsBlank(FEntryText)) {
        setCurrentIndex(-1);
        setEditText(QString());
    } else {
        setEditText(FEntryText);
    }
    FProgrammatic = false;
    hidePopup();
    if (completer() && completer()->popup())
        completer()->popup()->hide();
}

// The store records the object name at this point, so name the combo first.
void Tk60CustomLookupCombo::Set_DataStore(Tk60DataStore *value)
{
    FDataStore = value;
    if (value)
        value->AddControl(this, QStringLiteral("Data"));
}

void Tk60CustomLookupCombo::Change() {}

// Returns true when the key is used up and must not reach the edit or the combo. Closed and open
// lists are treated differently: while a list is open, the arrows and page keys stay with it so
// that it can be browsed.
bool Tk60CustomLookupCombo::HandleKey(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool open = DroppedDown();
    auto passOn = [&]() {
        int key = event->key();
        if (OnKeyDown)
            OnKeyDown(key, mods);
        return key == 0; // a handler that clears the key consumes it
    };
    switch (event->key()) {
    case Qt::Key_Insert:
        return passOn();
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false; // focus navigation, never reported to OnKeyDown
    // Clears the whole entry, not one character. FProgrammatic is dropped before Change(), because
    // the database combo ignores changes made under it and would then keep the old field value.
    case Qt::Key_Backspace:
        FProgrammatic = true;
        setCurrentIndex(-1);
        setEditText(QString());
        FProgrammatic = false;
        Change();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (open) {
            hidePopup();
            if (completer() && completer()->popup())
                completer()->popup()->hide();
        } else {
            Tk60FocusNext(this, true);
        }
        return true;
    case Qt::Key_Escape:
        if (mods == Qt::NoModifier) {
            RestoreText();
            return true;
        }
        return passOn();
    case Qt::Key_Delete:
        // Empties the value as well as the text, as Backspace does: the
        // text shown and the value kept never part.
        FProgrammatic = true;
        setCurrentIndex(-1);
        setEditText(QString());
        FProgrammatic = false;
        Change();
        return true;
    case Qt::Key_Space:
        // Space opens a closed list; with a list open it goes on into the text, so entries
        // containing spaces can be typed.
        if (!open) {
            showPopup();
            return true;
        }
        return false;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // With the list closed these keys are used up, as the combo would otherwise step through
        // its items and change the value unseen.
        return !open;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // On a closed list the plain arrows move between controls instead of changing the
        // selection.
        if (mods == Qt::NoModifier && !open) {
            Tk60FocusNext(this, event->key() == Qt::Key_Down);
            return true;
        }
        return passOn();
    default:
        return passOn();
    }
}

void Tk60CustomLookupCombo::keyPressEvent(QKeyEvent *event)
{
    // A key the inner edit ignored comes here too; it was handled already.
    if (event == FLastHandled) {
        FLastHandled = nullptr;
        QComboBox::keyPressEvent(event);
        return;
    }
    if (HandleKey(event)) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

bool Tk60CustomLookupCombo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab)
            return false;
        // Noted before handling, so that keyPressEvent recognises the same event if the edit
        // ignores it and it travels up to the combo. It serves just as an address to compare with.
        FLastHandled = ke;
        if (HandleKey(ke))
            return true;
    }
    return QComboBox::eventFilter(watched, event);
}

void Tk60CustomLookupCombo::focusInEvent(QFocusEvent *event)
{
    QComboBox::focusInEvent(event);
    // The focus also comes back when a popup closes. That is no new entry, and storing the text
    // then would lose what Escape should restore.
    if (event->reason() != Qt::PopupFocusReason)
        FEntryText = currentText();
}

void Tk60CustomLookupCombo::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason || DroppedDown())
        return;
    // A blank entry may be left. Other text must match an item when FLimitToList is on; if it does
    // not, a beep sounds and the loss of focus is turned down.
    if (!K60::TextIsBlank(currentText()) && FLimitToList && !IsInList()) {
        QApplication::beep();
        TkRefuseFocusLoss(this);
    }
}

// ---------------------------------------------------------------- DB lookup combo

Tk60DBFixedLookupCombo::Tk60DBFixedLookupCombo(QWidget *parent) : Tk60CustomLookupCombo(parent)
{
    FLink.OnDataChange = [this] { DataChange(); };
    FLink.OnUpdateData = [this] { WriteField(); };
    FLimitToList = true;
}

Tk60DBFixedLookupCombo::~Tk60DBFixedLookupCombo()
{
    // The callbacks go first, so that dropping the data source cannot call into an object being
    // destroyed.
    FLink.OnDataChange = nullptr;
    FLink.OnUpdateData = nullptr;
    FLink.SetDataSource(nullptr);
}

void Tk60DBFixedLookupCombo::Set_DataField(const QString &value) { FLink.SetFieldName(value); }

void Tk60DBFixedLookupCombo::Set_DataSource(TDataSource *value)
{
    FLink.SetDataSource(value);
    // A data source deleted before the combo is dropped from the link, which would otherwise point
    // at a dead object.
    if (value)
        connect(value, &QObject::destroyed, this, [this] { FLink.SetDataSource(nullptr); });
}

// Shows the field's value unless this combo is itself changing the field. Booleans are looked up
// by the text BoolToText gives, so FValues has to hold those texts; a null boolean shows as empty.
void Tk60DBFixedLookupCombo::DataChange()
{
    if (FUpdating || !FLink.Field())
        return;
    TField *f = FLink.Field();
    if (f->DataType() == ftBoolean)
        SetData(f->IsNull() ? QString() : K60::BoolToText(f->AsBoolean()));
    else
        SetData(f->AsString());
}

bool Tk60DBFixedLookupCombo::BeginEdit()
{
    // Entering edit mode reports a data change that must not overwrite the
    // text the user is busy with.
    const QScopedValueRollback<bool> Updating(FUpdating, true);
    return FLink.Edit();
}

// Writes the value that belongs to the shown text. Text that is neither blank nor in the list is
// not written and leaves the field as it was. A blank entry becomes null, not an empty string or
// false.
void Tk60DBFixedLookupCombo::WriteField()
{
    TField *f = FLink.Field();
    if (!f || (!K60::TextIsBlank(currentText()) && !IsInList()))
        return;
    if (!BeginEdit())
        return;
    // Setting the field reports a data change; the flag keeps DataChange from answering it by
    // resetting the text.
    const QScopedValueRollback<bool> Updating(FUpdating, true);
    const QString v = GetData();
    if (f->DataType() == ftBoolean) {
        if (v.isEmpty())
            f->SetValue(QVariant());
        else
            f->SetAsBoolean(v.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0);
    } else if (v.isEmpty()) {
        f->SetValue(QVariant());
    } else {
        f->SetAsString(v);
    }
    // Tells RestoreText that the field has to be put back too.
    FWroteField = true;
}

void Tk60DBFixedLookupCombo::Change()
{
    Tk60CustomLookupCombo::Change();
    if (FProgrammatic || !FLink.Field())
        return;
    try {
        // Half-typed text has no value yet, so typing enters edit mode and marks the link as
        // modified; the value follows when focusOutEvent updates the record. A choice from the
        // list or a cleared entry is complete and is written at once.
        if (Typing()) {
            if (BeginEdit())
                FLink.Modify();
        } else {
            WriteField();
        }
    } catch (const EAbort &) {
    } catch (const std::exception &e) {
        K60::ErrorBox(ExceptionText(e));
    }
}

// Undoes the field as well as the text, but just when this combo wrote to it since it got the
// focus and the value differs. Resetting the link afterwards drops the pending change, and the
// base class then restores the text.
void Tk60DBFixedLookupCombo::RestoreText()
{
    TField *f = FLink.Field();
    if (f && FWroteField && f->Value() != FEntryValue) {
        try {
            if (BeginEdit()) {
                const QScopedValueRollback<bool> Updating(FUpdating, true);
                f->SetValue(FEntryValue);
            }
        } catch (const EAbort &) {
        } catch (const std::exception &e) {
            K60::ErrorBox(ExceptionText(e));
        }
    }
    FWroteField = false;
    FLink.Reset();
    Tk60CustomLookupCombo::RestoreText();
}

void Tk60DBFixedLookupCombo::focusInEvent(QFocusEvent *event)
{
    Tk60CustomLookupCombo::focusInEvent(event);
    if (event->reason() == Qt::PopupFocusReason)
        return;
    // The value Escape returns to, taken together with the text stored by the base class.
    FEntryValue = FLink.Field() ? FLink.Field()->Value() : QVariant();
    FWroteField = false;
}

void Tk60DBFixedLookupCombo::focusOutEvent(QFocusEvent *event)
{
    Tk60CustomLookupCombo::focusOutEvent(event);
    // The completion list that typing opens does not take the focus: a
    // focus loss with it open is a real leaving of the combo.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    try {
        FLink.UpdateRecord();
    } catch (const EAbort &) {
    } catch (const std::exception &e) {
        K60::ErrorBox(ExceptionText(e));
    }
}

// ---------------------------------------------------------------- check box

Tk60CheckBox::Tk60CheckBox(QWidget *parent) : QCheckBox(parent)
{
    FBi = new TkBiProps(this);
    FBi->Enabled = false; // switched below, with the anchors
    Tk60BoldEnglishFont(FBi);
    // The mark changes as a click does, whoever sets it: the partner follows.
    connect(this, &QCheckBox::toggled, this, [this](bool on) {
        if (FControl)
            FControl->setEnabled(on);
    });
}

QString Tk60CheckBox::About() const { return AboutText(); }

// The partner is enabled or disabled at once, without waiting for the next toggle.
void Tk60CheckBox::Set_Control(QWidget *value)
{
    FControl = value;
    if (value)
        value->setEnabled(isChecked());
}

void Tk60CheckBox::Set_DataStore(Tk60DataStore *value)
{
    FDataStore = value;
    if (value)
        value->AddControl(this, QStringLiteral("Checked"));
}

void Tk60CheckBox::nextCheckState()
{
    QCheckBox::nextCheckState();
    if (FControl) // also for a tristate mark that toggled() does not report
        FControl->setEnabled(isChecked());
}

void Tk60CheckBox::keyPressEvent(QKeyEvent *event)
{
    // Enter moves on to the next control and leaves the mark unchanged.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Tk60FocusNext(this, true);
        event->accept();
        return;
    }
    QCheckBox::keyPressEvent(event);
}

void Tk60CheckBox::SetBiDiMode(Qt::LayoutDirection value)
{
    SetDirectionOf(this, value);
}

void Tk60CheckBox::changeEvent(QEvent *event)
{
    QCheckBox::changeEvent(event);
    FollowDirectionEvent(event);
}

// The caption of the new direction is enough here, unlike on the buttons, which need both. If it
// is blank, the text and font of the other language stay.
void Tk60CheckBox::BiDiModeChanged()
{
    const bool ar = layoutDirection() == Qt::RightToLeft;
    const QString &cap = ar ? FBi->Caption_a() : FBi->Caption_e();
    if (!K60::TextIsBlank(cap)) {
        FBi->SetCaption(cap);
        FBi->SetFont(ar ? FBi->Font_a() : FBi->Font_e());
    }
    if (_ChangeAnchors)
        MirrorAnchors(this);
}

// ---------------------------------------------------------------- colour button

Tk60ColorButton::Tk60ColorButton(QWidget *parent) : QPushButton(parent)
{
    FBi = new TkBiProps(this);
    FBi->Enabled = false;
    Tk60BoldEnglishFont(FBi);
    // Hover and face start out the same, so pointing at the button shows no change until a hover
    // colour is set.
    FBackColor = FHoverColor = palette().color(QPalette::Button);
    FForeColor = palette().color(QPalette::ButtonText);
    ApplySlotCursor(this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        try {
            Click();
        } catch (const EAbort &) {
        } catch (const std::exception &e) {
            K60::ErrorBox(ExceptionText(e));
        }
    });
}

// The functions given to the hot-key registry capture this and must not outlive the button.
Tk60ColorButton::~Tk60ColorButton() { TkHotKeys::Instance()->Unhook(this); }

QString Tk60ColorButton::About() const { return AboutText(); }

void Tk60ColorButton::SetBackColor(const QColor &value)
{
    if (value != FBackColor) {
        FBackColor = value;
        update();
    }
}

void Tk60ColorButton::SetForeColor(const QColor &value)
{
    if (value != FForeColor) {
        FForeColor = value;
        update();
    }
}

void Tk60ColorButton::SetHoverColor(const QColor &value)
{
    if (value != FHoverColor) {
        FHoverColor = value;
        update();
    }
}

// The key's text serves as the hint when there is none; a hint already present stays. PortableText
// gives untranslated names such as Ctrl+S.
void Tk60ColorButton::Set_HotKey(const QKeySequence &value)
{
    FHotKey = value;
    if (TkBlankText(toolTip()))
        setToolTip(value.toString(QKeySequence::PortableText));
}

void Tk60ColorButton::Loaded()
{
    // The key is passed as a function reading FHotKey, not as a fixed value taken at this moment.
    TkHotKeys::Instance()->Hook(this, [this] { return FHotKey; }, [this] {
        try {
            Click();
        } catch (const EAbort &) {
        } catch (const std::exception &e) {
            K60::ErrorBox(ExceptionText(e));
        }
    });
}

// Handlers of OnClick run before the focus step and the menu. The menu takes over the button's
// direction each time, as that may have changed since it was last shown.
void Tk60ColorButton::Click()
{
    emit OnClick();
    TkFocusStep(this);
    if (FPopupMenu) {
        FPopupMenu->setLayoutDirection(layoutDirection());
        PopupBelow(this, FPopupMenu);
    }
}

void Tk60ColorButton::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    // A second enter without a leave would save the hover colour as the resting one, and the
    // button would keep it.
    if (!FHovering) {
        FHovering = true;
        FSavedBack = FBackColor;
        FBackColor = FHoverColor;
        update();
    }
}

void Tk60ColorButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    if (FHovering) {
        FHovering = false;
        FBackColor = FSavedBack;
        update();
    }
}

void Tk60ColorButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    FollowDirectionEvent(event);
}

void Tk60ColorButton::SetBiDiMode(Qt::LayoutDirection value)
{
    SetDirectionOf(this, value);
}

void Tk60ColorButton::BiDiModeChanged()
{
    const bool ar = layoutDirection() == Qt::RightToLeft;
    if (!K60::TextIsBlank(FBi->Caption_a()) && !K60::TextIsBlank(FBi->Caption_e())) {
        FBi->SetCaption(ar ? FBi->Caption_a() : FBi->Caption_e());
        FBi->SetFont(ar ? FBi->Font_a() : FBi->Font_e());
    }
    if (_ChangeAnchors)
        MirrorAnchors(this);
}

// Draws from the outside in, shrinking r at each step. A focused button of 75 by 25 loses one
// pixel a side to the frame, giving 73 by 23, and the raised edge takes two more, leaving 69 by 19
// for the colour and the text.
void Tk60ColorButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QRect r = rect();
    const bool pressed = isDown();
    const bool focused = hasFocus() || isDefault();
    if (focused) {
        p.setPen(palette().color(QPalette::WindowText));
        p.setBrush(Qt::NoBrush);
        // A one-pixel outline covers one pixel more than the rectangle's width and height, hence
        // the -1 at the right and bottom.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    if (pressed) {
        p.setPen(palette().color(QPalette::Dark));
        p.setBrush(palette().color(QPalette::Button));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
        // The face and text shift by a pixel so that the button looks pushed in.
        r.translate(1, 1);
    } else {
        QStyleOptionButton opt;
        opt.initFrom(this);
        opt.rect = r;
        opt.state |= QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &opt, &p, this);
        r.adjust(2, 2, -2, -2);
    }
    p.fillRect(r, FBackColor);
    p.setFont(font());
    if (!isEnabled()) {
        // Engraved: a light copy below-right, the shadow colour on top.
        p.setPen(palette().color(QPalette::Light));
        p.drawText(r.translated(1, 1), Qt::AlignCenter | Qt::TextSingleLine, text());
        p.setPen(palette().color(QPalette::Dark));
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text());
    } else {
        p.setPen(FForeColor);
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text());
    }
    // A default button without the focus gets the outer frame, but not this inner focus mark.
    if (focused && hasFocus()) {
        QStyleOptionFocusRect fr;
        fr.initFrom(this);
        fr.rect = rect().adjusted(4, 4, -4, -4);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fr, &p, this);
    }
}

// ---------------------------------------------------------------- label

Tk60CustomLabel::Tk60CustomLabel(QWidget *parent) : Tk11CustomLabel(parent)
{
    resize(65, 15);
    // Unlike the generation-11 label it keeps the font, text colour and
    // surface colour of what holds it, and writes from the top.
    setFont(QFont());
    setPalette(QPalette());
    SetParentColor();
    SetLayout(tlTop);
    SetAutoSize(false);
    SetShowAccelChar(true);
    // Comes after setFont and before the bold step, which starts from Font_e as this call leaves
    // it.
    FBi->CopyFontToPairs();
    Tk60BoldEnglishFont(FBi);
    Set_TextStyle(TkNormal);
    Set_TextShade(QColor(128, 128, 128));
    Set_TextShadowPos(1);
}

QString Tk60CustomLabel::About() const { return AboutText(); }

void Tk60CustomLabel::SetBiDiMode(Qt::LayoutDirection value) { Tk60SetDirection(this, value); }

// ---------------------------------------------------------------- panel

Tk60CustomPanel::Tk60CustomPanel(QWidget *parent) : TkPanelBase(parent)
{
    FBi = new TkBiProps(this);
    // The caption is painted by paintEvent, so a new one just needs a repaint.
    FBi->ApplyCaption = [this](const QString &) { update(); };
    FBi->ApplyHint = nullptr;
    Tk60BoldEnglishFont(FBi);
    FColor = palette().color(QPalette::Button);
    resize(185, 41);
}

QString Tk60CustomPanel::About() const { return AboutText(); }

void Tk60CustomPanel::SetBiDiMode(Qt::LayoutDirection value) { Tk60SetDirection(this, value); }

// Space taken by the border and the bevels in use: a border of 2 with both bevels of width 1 gives
// 4, and with one bevel 3.
int Tk60CustomPanel::EdgeWidth() const
{
    return FBorderWidth + (FBevelOuter != bvNone ? FBevelWidth : 0) + (FBevelInner != bvNone ? FBevelWidth : 0);
}

// The margins are set before the base class aligns the children, because ClientRect() is the area
// they leave.
void Tk60CustomPanel::Realign()
{
    const int inset = EdgeWidth() + FrameWidth();
    setContentsMargins(inset, inset, inset, inset);
    TkPanelBase::Realign();
}

QRect Tk60CustomPanel::ClientRect() const { return contentsRect(); }

// Starting points of the picture's copies, row by row. A face 100 wide with a picture 40 wide
// gives x offsets 0, 40 and 80; the last copy overhangs and is clipped in paintEvent. The size
// tests also keep the step above 0, without which the loops would not end.
QList<QPoint> Tk60CustomPanel::TileOrigins() const
{
    QList<QPoint> out;
    if (FPicture.isNull() || FPicture.width() <= 0 || FPicture.height() <= 0)
        return out;
    const QRect face = FaceRect();
    for (int y = face.top(); y <= face.bottom(); y += FPicture.height())
        for (int x = face.left(); x <= face.right(); x += FPicture.width())
            out.append(QPoint(x, y));
    return out;
}

// Draws width nested outlines and leaves r as the area inside them, which the caller goes on with.
// A square from 0 to 99 with width 2 comes back as 2 to 97.
static void Frame3D(QPainter &p, QRect &r, const QColor &topLeft, const QColor &bottomRight, int width)
{
    for (int i = 0; i < width; ++i) {
        p.setPen(topLeft);
        p.drawLine(r.left(), r.bottom(), r.left(), r.top());
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.setPen(bottomRight);
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        p.drawLine(r.right(), r.bottom(), r.left(), r.bottom());
        r.adjust(1, 1, -1, -1);
    }
}

// Paints tiles, outer bevel, border, inner bevel, surface, frame and caption in that order; each
// bevel or border step shrinks r for the next one.
void Tk60CustomPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QRect r = FaceRect();
    const bool hasPicture = !FPicture.isNull();
    p.save();
    p.setClipRect(r);
    for (const QPoint &pt : TileOrigins())
        p.drawPixmap(pt, FPicture);
    // Ends the clipping that kept overhanging tiles within the face.
    p.restore();
    const QColor hi = palette().color(QPalette::Light), sh = palette().color(QPalette::Dark);
    if (FBevelOuter != bvNone)
        Frame3D(p, r, FBevelOuter == bvLowered ? sh : hi, FBevelOuter == bvLowered ? hi : sh, FBevelWidth);
    // With a picture the border just takes up room and the surface is not filled, as either would
    // cover the tiles.
    if (hasPicture) {
        r.adjust(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
    } else {
        for (int i = 0; i < FBorderWidth; ++i) {
            p.setPen(FColor);
            p.drawRect(r.adjusted(0, 0, -1, -1));
            r.adjust(1, 1, -1, -1);
        }
    }
    if (FBevelInner != bvNone)
        Frame3D(p, r, FBevelInner == bvLowered ? sh : hi, FBevelInner == bvLowered ? hi : sh, FBevelWidth);
    if (!hasPicture)
        p.fillRect(r, FColor);

    PaintFrame(p);

    const QString caption = FBi->Caption();
    if (caption.isEmpty())
        return;
    p.setFont(font());
    const int h = QFontMetrics(font()).height();
    // Centres one line of text: with r from 4 to 36 and a font height of 15, top is (4 + 36 - 15)
    // / 2 = 12.
    const int top = (r.top() + r.bottom() - h) / 2;
    const QRect tr(r.left(), top, r.width(), h);
    // In a right-to-left panel a left alignment turns into right, so the caption follows the
    // reading direction.
    Qt::Alignment al = QStyle::visualAlignment(layoutDirection(), FAlignment) | Qt::AlignVCenter;
    const int flags = int(al) | Qt::TextExpandTabs;
    // The panel keeps its caption style when disabled.
    TkDrawStyledText(p, tr, flags, caption, palette(), true, FTextStyle, FTextShade, FTextShadowPos);
}
