#pragma once
// Data-aware members of the library: label, edit, edit with chooser button,
// check box and code drop list bound to one field through a field data link;
// the data-action buttons that run one action on their data source's data
// set and enable themselves by its state; and the data-bound tree view.

#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Choices.h"
#include "Library/K11/K11_Combo.h"
#include "Library/K11/K11_Edits.h"
#include "Library/K11/K11_ImageList.h"
#include "Library/K11/K11_Labels.h"
#include "Platform/Data/DataSource.h"

#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>
#include <functional>

// Field link of the library's data-aware controls. A field name the open
// data set does not have is reported once, naming the field (the control then
// shows nothing and the form still opens).
class TkFieldLink : public TFieldDataLink
{
public:
  explicit TkFieldLink(QWidget* Control) : FControl(Control) {}
  void CheckField();

protected:
  void ActiveChanged() override;
  void LayoutChanged() override;

private:
  QWidget* FControl;
  QString FReported;
};

// Binds Link to Source and FieldName, reporting errors instead of raising them.
void TkBindField(TkFieldLink& Link, TDataSource* Source, const QString& FieldName);

// A data-aware control's first keystroke: puts the record into edit, which
// shows the field again, and then lets PutBack restore what the user typed
// (with Showing set, so the control ignores its own change). False, after a
// beep and with the field shown again, when the record cannot be edited.
bool TkEditKeepingTyping(TFieldDataLink& Link, bool& Showing, const std::function<void()>& PutBack);
// Typing or a paste beyond a text field's size: the characters past it are
// taken out where they came in (Cursor moves with them) and the blanks the
// cut leaves before that point go too, so the box shows what is stored.
// False when the text fits.
bool TkCutToFieldSize(const TField* Field, QString& Text, int& Cursor);
// Says beside Box that what came in was cut to the field's Size characters:
// a small note under the box where the user is looking, gone after a few
// seconds or when the box loses the focus (a message box at every refused
// key would stop the typing). The note is a child named "CutNote".
void TkShowCutNote(QWidget* Box, int Size);
// The note's text in the interface language.
QString TkCutNoteText(int Size);

// Why Field refuses the text Typed, in the interface's language: a fraction
// in a whole-number field, a whole number outside the field's range, more
// than the 18 digits a big number holds, or a text that is no number, date
// or time at all. Original is the data layer's own message, said in English
// when nothing more telling applies.
QString TkFieldRefusal(const TField* Field, const QString& Typed, const QString& Original);

// ---------------------------------------------------------------- label

class Tk11dbText : public Tk11CustomLabel
{
  Q_OBJECT
public:
  explicit Tk11dbText(QWidget* Parent = nullptr);
  TDataSource* DataSource() const { return FLink.DataSource(); }
  void SetDataSource(TDataSource* Value);
  const QString& _DataField_a() const { return FDataField_a; }
  const QString& _DataField_e() const { return FDataField_e; }
  void Set_DataField_a(const QString& Value);
  void Set_DataField_e(const QString& Value);
  QString DataField() const { return FLink.FieldName(); }
  QString GetLabelText() const override;

protected:
  void changeEvent(QEvent* Event) override;

private:
  TkFieldLink FLink{this};
  QString FDataField_a, FDataField_e;
};

// ---------------------------------------------------------------- edits

class Tk11dbEdit : public QLineEdit, public TkEntryLook
{
  Q_OBJECT
public:
  explicit Tk11dbEdit(QWidget* Parent = nullptr);

  TDataSource* DataSource() const { return FLink.DataSource(); }
  void SetDataSource(TDataSource* Value);
  QString DataField() const { return FLink.FieldName(); }
  void SetDataField(const QString& Value);
  TField* Field() const { return FLink.Field(); }
  bool Readonly() const { return FLink.ReadOnly(); }
  void SetReadonly(bool Value);
  void Set_FixedSize(int Value) { TkEntryLook::Set_FixedSize(Value); }
  TkFieldLink& DataLink() { return FLink; }

signals:
  void OnExit();

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void changeEvent(QEvent* Event) override;

private:
  void ShowField();
  TkFieldLink FLink{this};
  bool FShowing = false;
};

using Tk11dbEditChooser = TkChooserEdit<Tk11dbEdit>;

class Tk11dbEditButton : public Tk11dbEditChooser
{
  Q_OBJECT
public:
  explicit Tk11dbEditButton(QWidget* Parent = nullptr) : Tk11dbEditChooser(Parent) {}
};

// ---------------------------------------------------------------- check box

class Tk11dbCheckBox : public Tk11CheckBox
{
  Q_OBJECT
public:
  explicit Tk11dbCheckBox(QWidget* Parent = nullptr);
  TDataSource* DataSource() const { return FLink.DataSource(); }
  void SetDataSource(TDataSource* Value);
  QString DataField() const { return FLink.FieldName(); }
  void SetDataField(const QString& Value);
  bool Readonly() const { return FLink.ReadOnly(); }
  void SetReadonly(bool Value) { FLink.SetReadOnly(Value); }
  const QString& ValueChecked() const { return FValueChecked; }
  void SetValueChecked(const QString& Value);
  const QString& ValueUnchecked() const { return FValueUnchecked; }
  void SetValueUnchecked(const QString& Value);
  void Click() override;

protected:
  void focusOutEvent(QFocusEvent* Event) override;

private:
  void ShowField();
  void WriteField();
  TkFieldLink FLink{this};
  QString FValueChecked = QStringLiteral("True");
  QString FValueUnchecked = QStringLiteral("False");
};

// ---------------------------------------------------------------- drop list

class Tk11dbFixedDropList : public Tk11FixedDropList
{
  Q_OBJECT
public:
  explicit Tk11dbFixedDropList(QWidget* Parent = nullptr);
  TDataSource* _DataSource() const { return FLink.DataSource(); }
  void Set_DataSource(TDataSource* Value);
  QString _DataField() const { return FLink.FieldName(); }
  void Set_DataField(const QString& Value);

private:
  void ShowField();
  void WriteField();
  TkFieldLink FLink{this};
  bool FWriting = false;
};

// ---------------------------------------------------------------- data-action buttons

enum TkActionType {
  atUserOnClick, atSave, atCancel, atAdd, atEdit, atDelete, atCloseForm,
  atFirst, atPrior, atNext, atLast, atRefresh, atApplyUpdates
};

enum TkEnabledWhenType { tkAllways, tkEditing, tkBrowsing, tkBrowsingNotEmpty };

// The enabling rule each action implies (atUserOnClick: Current unchanged).
TkEnabledWhenType TkEnabledWhenFor(TkActionType Action, TkEnabledWhenType Current);

// Link of a data-action button: every link event brings the button's enabled
// state up to date.
class Tk11dbButtonDataLink : public TDataLink
{
public:
  explicit Tk11dbButtonDataLink(std::function<void()> Update) : FUpdate(std::move(Update)) {}

protected:
  void ActiveChanged() override { FUpdate(); }
  void DataSetChanged() override { FUpdate(); }
  void EditingChanged() override { FUpdate(); }

private:
  std::function<void()> FUpdate;
};

// What the three data-action buttons share.
class TkDataActionButton
{
public:
  explicit TkDataActionButton(QWidget* Button, bool FocusStep, bool IgnoreCancelError);
  virtual ~TkDataActionButton() = default;

  TDataSource* Get_DataSource() const { return FLink.DataSource(); }
  void Set_DataSource(TDataSource* Value);
  TkActionType _DataAction() const { return FDataAction; }
  void Set_DataAction(TkActionType Value);
  TkEnabledWhenType _EnabledWhen() const { return FEnabledWhen; }
  void Set_EnabledWhen(TkEnabledWhenType Value);
  bool _ApplyUpdates() const { return F_ApplyUpdates; }
  void Set_ApplyUpdates(bool Value) { F_ApplyUpdates = Value; }

  void UpdateEnabled();

protected:
  // Runs the action; UserClick is the button's ordinary click.
  void RunAction(const std::function<void()>& UserClick);

private:
  QWidget* FButton;
  Tk11dbButtonDataLink FLink;
  bool FFocusStep;
  bool FIgnoreCancelError;
  TkActionType FDataAction = atUserOnClick;
  TkEnabledWhenType FEnabledWhen = tkAllways;
  bool F_ApplyUpdates = false;
};

class Tk11dbSpeedButton : public Tk11SpeedButton, public TkDataActionButton
{
  Q_OBJECT
public:
  explicit Tk11dbSpeedButton(QWidget* Parent = nullptr);
  void Click() override;
};

class Tk11dbIconButton : public Tk11IconButton, public TkDataActionButton
{
  Q_OBJECT
public:
  explicit Tk11dbIconButton(QWidget* Parent = nullptr);
  void Click() override;
};

class Tk11dbBitBtn : public Tk11BitBtn, public TkDataActionButton
{
  Q_OBJECT
public:
  explicit Tk11dbBitBtn(QWidget* Parent = nullptr);
  void Click() override;
};

// ---------------------------------------------------------------- tree view

class Tk11dbTreeView;

class Tk11dbTreeDataLink : public TDataLink
{
public:
  explicit Tk11dbTreeDataLink(Tk11dbTreeView* Tree) : FTree(Tree) {}
  QString NodeText_a, NodeText_e, Node_id, Parent_id;
  bool Busy = false;

protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void EditingChanged() override;

private:
  Tk11dbTreeView* FTree;
  QPointer<TDataSet> FBuiltFor;
};

class Tk11dbTreeView : public QTreeWidget
{
  Q_OBJECT
public:
  explicit Tk11dbTreeView(QWidget* Parent = nullptr);

  TDataSource* _DataSource() const { return FLink.DataSource(); }
  void Set_DataSource(TDataSource* Value);
  QString _NodeText_a() const { return FLink.NodeText_a; }
  void Set_NodeText_a(const QString& V) { FLink.NodeText_a = V; }
  QString _NodeText_e() const { return FLink.NodeText_e; }
  void Set_NodeText_e(const QString& V) { FLink.NodeText_e = V; }
  QString _Node_id() const { return FLink.Node_id; }
  void Set_Node_id(const QString& V) { FLink.Node_id = V; }
  QString _Parent_id() const { return FLink.Parent_id; }
  void Set_Parent_id(const QString& V) { FLink.Parent_id = V; }
  bool _ShowKey() const { return FShowKey; }
  void Set_ShowKey(bool V) { FShowKey = V; }
  // With a list, every node shows its picture 0, and 1 while expanded.
  TkImageList* Images() const { return FImages; }
  void SetImages(TkImageList* Value);

  bool SelectNodeById(int Id);
  QTreeWidgetItem* FindNode(int Id) const;
  void BuildTree();
  // Key carried by a node.
  static int NodeKey(const QTreeWidgetItem* Item);

signals:
  void OnChange();

protected:
  void changeEvent(QEvent* Event) override;

private:
  friend class Tk11dbTreeDataLink;
  QString TextFieldName() const;
  void FollowDataSet();
  void RenameCurrent();
  void UpdateNodeImage(QTreeWidgetItem* Item);
  Tk11dbTreeDataLink FLink;
  QPointer<TkImageList> FImages;
  bool FShowKey = false;
  bool FSelecting = false;
};
