#pragma once
// Bilingual choice controls: the library-drawn check box, the radio button
// and the group box. Check box and radio button enable a partner control
// while they are ticked.

#include "Library/K11/K11_BiProps.h"
#include "Library/K11/K11_Labels.h"

#include <QGroupBox>
#include <QPointer>
#include <QRadioButton>

enum TkCheckBoxStyles { cbsStyle_1, cbsStyle_2, cbsStyle_3, cbsStyle_4 };

// The 16x16 picture of a style and state.
QPixmap TkCheckBoxPicture(TkCheckBoxStyles Style, bool Checked);

class Tk11CheckBox : public QWidget
{
  Q_OBJECT
public:
  explicit Tk11CheckBox(QWidget* Parent = nullptr);

  TK_BI_CAPTION_FONT(FBi)

  bool Checked() const { return FChecked; }
  // Stores, enables the partner and repaints; fires no event.
  void SetChecked(bool Value);
  QWidget* _Control() const { return FControl; }
  void Set_Control(QWidget* Value);
  TkCheckBoxStyles _Style() const { return FStyle; }
  void Set_Style(TkCheckBoxStyles Value) { FStyle = Value; update(); }
  TkTextStyle _TextStyle() const { return FTextStyle; }
  void Set_TextStyle(TkTextStyle Value) { FTextStyle = Value; update(); }
  QColor _TextShade() const { return FTextShade; }
  void Set_TextShade(const QColor& Value) { FTextShade = Value; update(); }
  int _TextShadowPos() const { return FTextShadowPos; }
  void Set_TextShadowPos(int Value) { FTextShadowPos = Value; update(); }

  // Text rectangle of the current direction (the picture takes 20 pixels).
  QRect TextRect() const;
  QRect PictureRect() const;

  // A user click: toggles, enables the partner, takes the focus, fires
  // OnClick and then Changed. Virtual for the data-aware check box.
  virtual void Click();

signals:
  void OnClick();
  void Changed();
  void OnExit();

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  TkBiProps* FBi;
  bool FChecked = false;

private:
  QPointer<QWidget> FControl;
  TkTextStyle FTextStyle = TkNormal;
  QColor FTextShade = TkColor(clK11Grey);
  TkCheckBoxStyles FStyle = cbsStyle_1;
  int FTextShadowPos = 1;
};

class Tk11RadioButton : public QRadioButton
{
  Q_OBJECT
public:
  explicit Tk11RadioButton(QWidget* Parent = nullptr);
  TK_BI_CAPTION_FONT(FBi)
  QWidget* _Control() const { return FControl; }
  void Set_Control(QWidget* Value);
  void SetChecked(bool Value) { setChecked(Value); }

protected:
  TkBiProps* FBi;

private:
  QPointer<QWidget> FControl;
};

class Tk11GroupBox : public QGroupBox
{
  Q_OBJECT
public:
  explicit Tk11GroupBox(QWidget* Parent = nullptr);
  TK_BI_CAPTION_FONT(FBi)

protected:
  TkBiProps* FBi;
};
