#pragma once
// Bilingual code picker: shows the Arabic or English display list and keeps a
// hidden list of values in the same order. Callers read and write Data (the
// value) and never the display texts; a language switch exchanges the lists
// and keeps the same value selected.

#include "Library/K11/K11_Edits.h"

#include <QComboBox>
#include <QStringList>

class Tk11CustomLookupCombo : public QComboBox, public TkEntryLook
{
  Q_OBJECT
public:
  explicit Tk11CustomLookupCombo(QWidget* Parent = nullptr);

  QString GetData() const;
  void SetData(const QString& Value);
  QString Data() const { return GetData(); }

  const QStringList& _Items_a() const { return FItems_a; }
  const QStringList& _Items_e() const { return FItems_e; }
  void Set_Items_a(const QStringList& Value);
  void Set_Items_e(const QStringList& Value);
  const QStringList& _Values() const { return FValues; }
  void Set_Values(const QStringList& Value) { FValues = Value; }
  bool _LimitToList() const { return FLimitToList; }
  void Set_LimitToList(bool Value) { FLimitToList = Value; }
  void Set_FixedSize(int Value) { TkEntryLook::Set_FixedSize(Value); }

  // Items and text cleared, values emptied; the display lists stay.
  void Clear();
  virtual void RestoreText();
  // Position of the item whose text equals the control's text (Latin letters
  // without regard to case), or -1.
  int MatchingItem() const;

signals:
  void Changed();
  void OnExit();

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void SetDisplayItems(const QStringList& Items);

private:
  bool PopupOpen() const;
  bool FLimitToList = false;
  QStringList FValues, FItems_a, FItems_e;
  QString FEntryText;
  bool FInExit = false;
  bool FLeftByWindow = false;
};

class Tk11FixedDropList : public Tk11CustomLookupCombo
{
  Q_OBJECT
public:
  using Tk11CustomLookupCombo::Tk11CustomLookupCombo;
};
