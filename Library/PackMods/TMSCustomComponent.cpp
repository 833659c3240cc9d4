/*
 * Draws a glass button, a text label and a captioned panel that each hold an Arabic and an English
 * set of texts. The active side follows the widget's layout direction: Qt reports a change through
 * changeEvent, which applies the other set, and a repaint shows it. The panel keeps its caption
 * and font pairs in its title label but its hints in itself. Its Loaded() is to be called after
 * the pairs are set, because it measures the title from them.
 */
#include "Library/PackMods/TMSCustomComponent.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

// ------------------------------------------------------------ glass button

TMyAdvGlassButton::TMyAdvGlassButton(QWidget* Parent) : QPushButton(Parent), FPairs(this)
{
  // The glass button's hint setters follow the usual rule.
  connect(this, &QAbstractButton::clicked, this, [this] { emit OnClick(); });
}

void TMyAdvGlassButton::Loaded()
{
  // The callback emits OnClick directly, so listeners of clicked() are not told when it runs.
  FPairs.Loaded([this] { emit OnClick(); });
}

void TMyAdvGlassButton::changeEvent(QEvent* E)
{
  QPushButton::changeEvent(E);
  if (E->type() == QEvent::LayoutDirectionChange) FPairs.Switched();
}

void TMyAdvGlassButton::paintEvent(QPaintEvent*)
{
  QPainter P(this);
  P.setRenderHint(QPainter::Antialiasing);
  const QRectF R = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // The radius is capped at half the shorter side: a 100 by 30 button has R 99 by 29, so a corner
  // radius of 22 becomes 14.5.
  const qreal Rad = qMin<qreal>(FCornerRadius, qMin(R.width(), R.height()) / 2);
  QColor Base = isEnabled() ? FBackColor : QColor(0xa0, 0xa8, 0xb0);
  // Pressed is tested before hover, since the mouse is normally over the button while it is held
  // down.
  if (isDown()) Base = Base.darker(115);
  else if (underMouse()) Base = Base.lighter(112);
  QPainterPath Path;
  Path.addRoundedRect(R, Rad, Rad);
  QLinearGradient G(R.topLeft(), R.bottomLeft());
  G.setColorAt(0, Base.lighter(135));
  G.setColorAt(0.5, Base);
  G.setColorAt(1, Base.darker(125));
  P.fillPath(Path, G);
  // The glass shine on the upper half.
  QPainterPath Shine;
  // In a button 40 pixels high the shine runs from 2.5 down to 20, the middle of the face.
  Shine.addRoundedRect(R.adjusted(2, 2, -2, -R.height() / 2), Rad * 0.8, Rad * 0.8);
  P.fillPath(Shine, QColor(255, 255, 255, 70));
  P.setPen(QPen(Base.darker(150), 1));
  P.drawPath(Path);
  P.setPen(Qt::white);
  P.setFont(font());
  P.drawText(rect(), Qt::AlignCenter, text());
}

// ------------------------------------------------------------ smooth label

TMyAdvSmoothLabel::TMyAdvSmoothLabel(QWidget* Parent) : QWidget(Parent)
{
  FBi = new TkBiProps(this);
  FBi->Enabled = false;
  // The caption is not copied anywhere: paintEvent reads it from FBi, so a repaint is enough.
  FBi->ApplyCaption = [this](const QString&) { update(); };
}

void TMyAdvSmoothLabel::changeEvent(QEvent* E)
{
  QWidget::changeEvent(E);
  if (E->type() == QEvent::LayoutDirectionChange) ApplyCaptionPair(FBi);
}

void TMyAdvSmoothLabel::paintEvent(QPaintEvent*)
{
  QPainter P(this);
  P.setRenderHint(QPainter::TextAntialiasing);
  if (FColor.isValid()) P.fillRect(rect(), FColor);
  P.setFont(font());
  P.setPen(TsSkinManager::CurrentSection("PANEL").FontColor);
  // The title sits on the panel's top edge.
  P.drawText(rect().adjusted(4, 2, -4, 0), Qt::AlignTop | Qt::AlignHCenter, FBi->Caption());
}

// ------------------------------------------------------------ curvy panel

TMYCurvyPanelSmooth::TMYCurvyPanelSmooth(QWidget* Parent) : QWidget(Parent)
{
  setProperty("tkFlipChildren", true);
  // Qt holds back the resize event of a hidden widget, so resizeEvent does not run here before
  // FLabel exists.
  resize(185, 41);
  FLabel = new TMyAdvSmoothLabel(this);
  FLabel->SetColor(FColor);
  FLabel->setGeometry(0, 1, FLabel->width(), height() - 5);
  PlaceLabel();
  // Until set-up finishes, the title shows the fixed creation colour.
  FLabel->SetColor(QColor(220, 225, 220));
}

int TMYCurvyPanelSmooth::TextWidth(const QString& Text, const QFont& Font)
{
  return QFontMetrics(Font).horizontalAdvance(Text) + 20;
}

void TMYCurvyPanelSmooth::PlaceLabel()
{
  // The side and the measured pair follow the current direction. For a caption 100 pixels wide T
  // is 120 and the label 140 wide: at x 20 left-to-right, and at x 250 in a right-to-left panel
  // 400 wide.
  if (layoutDirection() == Qt::RightToLeft) {
    const int T = TextWidth(FLabel->_Caption_a(), FLabel->_Font_a());
    FLabel->setGeometry(width() - (T + 10) - 20, FLabel->y(), T + 20, FLabel->height());
  } else {
    const int T = TextWidth(FLabel->_Caption_e(), FLabel->_Font_e());
    FLabel->setGeometry(20, FLabel->y(), T + 20, FLabel->height());
  }
  FLabel->update();
}

void TMYCurvyPanelSmooth::Loaded()
{
  const bool Ar = layoutDirection() == Qt::RightToLeft;
  const int T = Ar ? TextWidth(FLabel->_Caption_a(), FLabel->_Font_a())
                   : TextWidth(FLabel->_Caption_e(), FLabel->_Font_e());
  FLabel->resize(T + 10, height() - 5);
  FLabel->SetColor(FColor);
  // A hand-made event runs the language switch once, so the stored pairs are applied although the
  // direction did not change.
  QEvent E(QEvent::LayoutDirectionChange);
  changeEvent(&E);
  PlaceLabel();
  update();
}

void TMYCurvyPanelSmooth::SetColor(const QColor& V)
{
  FColor = V;
  FLabel->SetColor(V);
  update();
}

void TMYCurvyPanelSmooth::Set_Caption_a(const QString& V)
{
  FLabel->Set_Caption_a(V);
  // A caption for the other language is just stored; changeEvent brings it out at the switch.
  if (layoutDirection() == Qt::RightToLeft) {
    FCaption = V;
    PlaceLabel();
  }
  update();
}

void TMYCurvyPanelSmooth::Set_Caption_e(const QString& V)
{
  FLabel->Set_Caption_e(V);
  if (layoutDirection() != Qt::RightToLeft) {
    FCaption = V;
    PlaceLabel();
  }
  update();
}

void TMYCurvyPanelSmooth::Set_Font_a(const QFont& V)
{
  FLabel->BiProps()->StoreFont_a(V);
  if (layoutDirection() == Qt::RightToLeft) {
    FLabel->BiProps()->SetFont(V);
    PlaceLabel();
  }
}

void TMYCurvyPanelSmooth::Set_Font_e(const QFont& V)
{
  FLabel->BiProps()->StoreFont_e(V);
  if (layoutDirection() != Qt::RightToLeft) {
    FLabel->BiProps()->SetFont(V);
    PlaceLabel();
  }
}

void TMYCurvyPanelSmooth::Set_Hint_a(const QString& V)
{
  FHint_a = V;
  if (layoutDirection() == Qt::RightToLeft) setToolTip(V);
}

void TMYCurvyPanelSmooth::Set_Hint_e(const QString& V)
{
  FHint_e = V;
  if (layoutDirection() != Qt::RightToLeft) setToolTip(V);
}

void TMYCurvyPanelSmooth::changeEvent(QEvent* E)
{
  QWidget::changeEvent(E);
  if (E->type() == QEvent::LayoutDirectionChange) {
    const bool Ar = layoutDirection() == Qt::RightToLeft;
    const QString& Cap = Ar ? FLabel->_Caption_a() : FLabel->_Caption_e();
    // A blank caption keeps the previous language's caption and font together, while the hint
    // changes even to an empty one.
    if (!TkBlankText(Cap)) {
      FCaption = Cap;
      FLabel->BiProps()->SetCaption(Cap);
      FLabel->BiProps()->SetFont(Ar ? FLabel->_Font_a() : FLabel->_Font_e());
    }
    setToolTip(Ar ? FHint_a : FHint_e);
  }
}

void TMYCurvyPanelSmooth::resizeEvent(QResizeEvent*)
{
  // The label's height follows the panel, 36 for a panel 41 high; PlaceLabel then sets its width
  // and side.
  FLabel->resize(FLabel->width(), height() - 5);
  PlaceLabel();
}

void TMYCurvyPanelSmooth::paintEvent(QPaintEvent*)
{
  QPainter P(this);
  P.setRenderHint(QPainter::Antialiasing);
  const QRectF R = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  P.setPen(QPen(TsSkinManager::CurrentSection("PANEL").BorderColor, 1));
  P.setBrush(FColor);
  P.drawRoundedRect(R, FRounding, FRounding);
}
