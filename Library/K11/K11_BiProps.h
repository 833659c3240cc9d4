#pragma once
// Bilingual property pairs shared by every library control.
//
// A control that shows text keeps each text twice, Arabic (_a) and English
// (_e). The member "in force" is the one of the control's own layout
// direction (right-to-left = Arabic); it is copied into the ordinary property
// the control draws (text, font, tool tip).
//
// Use from any QWidget subclass:
//
//   class TMyButton : public QPushButton {
//     TkBiProps* FBi = new TkBiProps(this);        // default appliers: "text"
//   public:                                          // property, setFont, setToolTip
//     TK_BI_CAPTION_FONT_HINT(FBi)                   // Set_Caption_a(), _Caption_a() ...
//   };
//
// The helper watches the control for QEvent::LayoutDirectionChange (Qt sends
// it whenever the widget's or an inherited parent's direction changes) and
// re-applies the pairs: caption and font together only when the new
// language's caption is not blank, the hint always. Set the Apply* callbacks
// to route a member elsewhere (a caption label, a tab text ...), and
// AfterSwitch for further per-control work on a switch.

#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

// True when the text is empty after trimming spaces and control characters.
bool TkBlankText(const QString& Text);

class TkBiProps : public QObject
{
  Q_OBJECT
public:
  explicit TkBiProps(QWidget* Control, bool CaptionBlankRule = true);

  QWidget* Control() const { return FControl; }
  bool IsArabic() const;  // the control's own direction is right-to-left

  // How the member in force reaches the control.
  std::function<void(const QString&)> ApplyCaption;
  std::function<void(const QFont&)> ApplyFont;
  std::function<void(const QString&)> ApplyHint;
  std::function<void()> AfterSwitch;

  const QString& Caption_a() const { return FCaption_a; }
  const QString& Caption_e() const { return FCaption_e; }
  const QFont& Font_a() const { return FFont_a; }
  const QFont& Font_e() const { return FFont_e; }
  const QString& Hint_a() const { return FHint_a; }
  const QString& Hint_e() const { return FHint_e; }
  // The values currently in force (what the control shows).
  const QString& Caption() const { return FCaption; }
  const QFont& Font() const { return FFont; }
  const QString& Hint() const { return FHint; }

  void Set_Caption_a(const QString& Value);
  void Set_Caption_e(const QString& Value);
  void Set_Font_a(const QFont& Value);
  void Set_Font_e(const QFont& Value);
  void Set_Hint_a(const QString& Value);
  void Set_Hint_e(const QString& Value);

  // Both language fonts become copies of the control's current font (for
  // constructors that set their font defaults after creating the helper).
  void CopyFontToPairs();

  // Store a language font without applying it (the owner applies it later).
  void StoreFont_a(const QFont& Value) { FFont_a = Value; }
  void StoreFont_e(const QFont& Value) { FFont_e = Value; }

  // Direct writes of the ordinary properties (not of a pair).
  void SetCaption(const QString& Value);
  void SetFont(const QFont& Value);
  void SetHint(const QString& Value);

  // Language switch: re-applies the pairs by the control's direction.
  void ApplyLanguage();
  // Caption, font and hint of the current direction, without the blank test
  // (for controls that paint their own pair at every paint).
  QString CaptionInForce() const { return IsArabic() ? FCaption_a : FCaption_e; }
  const QFont& FontInForce() const { return IsArabic() ? FFont_a : FFont_e; }
  // Room for the longer of the two captions, each at its own font: a
  // control given at least this much shows either language whole.
  QSize CaptionRoom() const;

  bool CaptionBlankRule = true;  // blank caption keeps the other language
  bool Enabled = true;           // false: switches are not applied

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void Changed();
  QWidget* FControl;
  QString FCaption_a, FCaption_e, FHint_a, FHint_e;
  QFont FFont_a, FFont_e;
  QString FCaption, FHint;
  QFont FFont;
};

// Forwarders that give a control the published pair accessors of its helper.
#define TK_BI_CAPTION_FONT(bi)                                              \
  const QString& _Caption_a() const { return (bi)->Caption_a(); }           \
  const QString& _Caption_e() const { return (bi)->Caption_e(); }           \
  const QFont& _Font_a() const { return (bi)->Font_a(); }                   \
  const QFont& _Font_e() const { return (bi)->Font_e(); }                   \
  void Set_Caption_a(const QString& V) { (bi)->Set_Caption_a(V); }          \
  void Set_Caption_e(const QString& V) { (bi)->Set_Caption_e(V); }          \
  void Set_Font_a(const QFont& V) { (bi)->Set_Font_a(V); }                  \
  void Set_Font_e(const QFont& V) { (bi)->Set_Font_e(V); }                  \
  TkBiProps* BiProps() const { return (bi); }

#define TK_BI_CAPTION_FONT_HINT(bi)                                         \
  TK_BI_CAPTION_FONT(bi)                                                    \
  const QString& _Hint_a() const { return (bi)->Hint_a(); }                 \
  const QString& _Hint_e() const { return (bi)->Hint_e(); }                 \
  void Set_Hint_a(const QString& V) { (bi)->Set_Hint_a(V); }                \
  void Set_Hint_e(const QString& V) { (bi)->Set_Hint_e(V); }                \
  const QString& Hint() const { return (bi)->Hint(); }                      \
  void SetHint(const QString& V) { (bi)->SetHint(V); }
