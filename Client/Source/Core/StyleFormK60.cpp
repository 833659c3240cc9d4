/*
 * Gives the form styler and the button replacement a cast-free way to handle the generation-6
 * controls: they pass plain QObject pointers and the real class is found here. K60KindOf tells
 * which control an object is, and the other functions repeat the cast themselves. An object of
 * another class, or nullptr, is left alone or answered with an empty value, so no prior check is
 * needed.
 */
#include "Client/Source/Core/StyleFormK60.h"

#include "Library/K11/K11_Colors.h"
#include "Library/K60/K60_Ctrls.h"
#include "Library/K60/K60_DBGrid.h"

TK60Kind K60KindOf(const QObject* O)
{
  // The first match wins and qobject_cast also accepts derived classes, so a class derived from
  // another one in this list must be tested before its base.
  if (qobject_cast<const Tk60DBBitBtn*>(O)) return TK60Kind::DBBitBtn;
  if (qobject_cast<const Tk60BitBtn*>(O)) return TK60Kind::BitBtn;
  if (qobject_cast<const Tk60ColorButton*>(O)) return TK60Kind::ColorButton;
  if (qobject_cast<const Tk60CheckBox*>(O)) return TK60Kind::CheckBox;
  if (qobject_cast<const Tk60DBGrid*>(O)) return TK60Kind::DBGrid;
  return TK60Kind::None;
}

void K60StyleColorButton(QObject* O, const QColor& Hover, const QColor& Back, const QFont& Font, const QColor& FontColor)
{
  auto* B = qobject_cast<Tk60ColorButton*>(O);
  if (!B) return;
  // Each caption is written back as it was read: the text stays the same, but the setter runs
  // again.
  B->Set_Caption_a(B->_Caption_a());
  B->Set_Caption_e(B->_Caption_e());
  B->SetHoverColor(Hover);
  B->SetBackColor(Back);
  B->setFont(Font);
  // An invalid colour means that the theme names none, and the button keeps the text colour it
  // has.
  if (FontColor.isValid()) B->SetForeColor(FontColor);
}

void K60StyleCheckBox(QObject* O, const QColor& Color)
{
  auto* C = qobject_cast<Tk60CheckBox*>(O);
  if (!C) return;
  C->Set_Caption_a(C->_Caption_a());
  C->Set_Caption_e(C->_Caption_e());
  QPalette P = C->palette();
  P.setColor(QPalette::Window, Color);
  C->setPalette(P);
  // Qt fills a child widget's background from the Window colour only with this on; the palette
  // change alone could stay invisible.
  C->setAutoFillBackground(true);
  C->update();
}

void K60StyleDBGrid(QObject* O)
{
  auto* G = qobject_cast<Tk60DBGrid*>(O);
  if (!G) return;
  G->SetColor(TkColor(0xE1EEDD));
  for (int I = 0; I < G->Columns()->Count(); ++I) {
    Tk60Column* C = G->Columns()->GetColumn(I);
    C->Title()->SetCaption_a(C->Title()->Caption_a());
    C->Title()->SetCaption_e(C->Title()->Caption_e());
    // Column 0 gets 0xE0E8EC under a title of 0xB4DCE6, column 1 gets 0xF0F0F0 under 0xC8F0FA, and
    // so on in turn. Striping follows the column index.
    const bool Even = I % 2 == 0;
    C->SetColor(TkColor(Even ? 0xE0E8EC : 0xF0F0F0));
    C->Title()->SetColor(TkColor(Even ? 0xB4DCE6 : 0xC8F0FA));
  }
  G->viewport()->update();
}

QString K60Caption_a(const QObject* O)
{
  if (auto* B = qobject_cast<const Tk60ColorButton*>(O)) return B->_Caption_a();
  return QString();
}

QString K60Caption_e(const QObject* O)
{
  if (auto* B = qobject_cast<const Tk60ColorButton*>(O)) return B->_Caption_e();
  return QString();
}

int K60DataAction(const QObject* O)
{
  if (auto* B = qobject_cast<const Tk60DBBitBtn*>(O)) return int(B->_DataAction());
  // Another class also answers 0, so 0 alone does not prove that the object is a data-action
  // button.
  return 0;
}

TDataSource* K60DataSource(const QObject* O)
{
  if (auto* B = qobject_cast<const Tk60DBBitBtn*>(O)) return B->_DataSource();
  return nullptr;
}

void K60SetDataSource(QObject* O, TDataSource* Source)
{
  if (auto* B = qobject_cast<Tk60DBBitBtn*>(O)) B->Set_DataSource(Source);
}

void K60RunUserClick(QObject* O, QObject* Sender)
{
  auto* B = qobject_cast<Tk60DBBitBtn*>(O);
  // Sender, not O, reaches the handler, so the caller decides which object the handler sees.
  if (B && B->_DataAction() == K60::at_UserOnClick && B->OnUserClick) B->OnUserClick(Sender);
}
