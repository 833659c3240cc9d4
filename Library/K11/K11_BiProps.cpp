#include "Library/K11/K11_BiProps.h"
#include <QFontMetrics>

#include "Library/K11/K11_TextUtils.h"

#include <QEvent>
#include <QMetaProperty>

bool TkBlankText(const QString& Text)
{
  return IsBlank(Text);
}

TkBiProps::TkBiProps(QWidget* Control, bool CaptionBlankRule)
    : QObject(Control), CaptionBlankRule(CaptionBlankRule), FControl(Control)
{
  FFont = FFont_a = FFont_e = Control->font();
  ApplyCaption = [this](const QString& Text) {
    const QMetaObject* mo = FControl->metaObject();
    if (mo->indexOfProperty("text") >= 0)
      FControl->setProperty("text", Text);
    else if (mo->indexOfProperty("title") >= 0)
      FControl->setProperty("title", Text);
    else
      FControl->setWindowTitle(Text);
  };
  ApplyFont = [this](const QFont& F) { FControl->setFont(F); };
  ApplyHint = [this](const QString& H) { FControl->setToolTip(H); };
  Control->installEventFilter(this);
}

bool TkBiProps::IsArabic() const
{
  return FControl->layoutDirection() == Qt::RightToLeft;
}

void TkBiProps::CopyFontToPairs()
{
  FFont = FFont_a = FFont_e = FControl->font();
}

void TkBiProps::Changed()
{
  FControl->update();
}

void TkBiProps::SetCaption(const QString& Value)
{
  FCaption = Value;
  if (ApplyCaption)
    ApplyCaption(Value);
  Changed();
}

void TkBiProps::SetFont(const QFont& Value)
{
  FFont = Value;
  if (ApplyFont)
    ApplyFont(Value);
  Changed();
}

void TkBiProps::SetHint(const QString& Value)
{
  FHint = Value;
  if (ApplyHint)
    ApplyHint(Value);
}

void TkBiProps::Set_Caption_a(const QString& Value)
{
  FCaption_a = Value;
  if (IsArabic())
    SetCaption(Value);
  Changed();
}

void TkBiProps::Set_Caption_e(const QString& Value)
{
  FCaption_e = Value;
  if (!IsArabic())
    SetCaption(Value);
  Changed();
}

void TkBiProps::Set_Font_a(const QFont& Value)
{
  FFont_a = Value;
  if (IsArabic())
    SetFont(Value);
  Changed();
}

void TkBiProps::Set_Font_e(const QFont& Value)
{
  FFont_e = Value;
  if (!IsArabic())
    SetFont(Value);
  Changed();
}

void TkBiProps::Set_Hint_a(const QString& Value)
{
  FHint_a = Value;
  if (IsArabic())
    SetHint(Value);
}

void TkBiProps::Set_Hint_e(const QString& Value)
{
  FHint_e = Value;
  if (!IsArabic())
    SetHint(Value);
}

void TkBiProps::ApplyLanguage()
{
  if (!Enabled)
    return;
  const bool ar = IsArabic();
  const QString& caption = ar ? FCaption_a : FCaption_e;
  // A blank caption of the new language keeps the other language's caption
  // and font, so a half-translated control never goes empty.
  if (!CaptionBlankRule || !TkBlankText(caption)) {
    SetCaption(caption);
    SetFont(ar ? FFont_a : FFont_e);
  }
  SetHint(ar ? FHint_a : FHint_e);
  if (AfterSwitch)
    AfterSwitch();
}

bool TkBiProps::eventFilter(QObject* Watched, QEvent* Event)
{
  if (Watched == FControl && Event->type() == QEvent::LayoutDirectionChange)
    ApplyLanguage();
  return QObject::eventFilter(Watched, Event);
}

QSize TkBiProps::CaptionRoom() const
{
  const QFontMetrics A(FFont_a), E(FFont_e);
  return {qMax(A.horizontalAdvance(FCaption_a), E.horizontalAdvance(FCaption_e)) + 4,
          qMax(A.height(), E.height()) + 2};
}
