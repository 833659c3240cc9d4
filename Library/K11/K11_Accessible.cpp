#include "Library/K11/K11_Accessible.h"
#include "Library/K11/K11_Choices.h"
#include "Library/K11/K11_Labels.h"

#include <QAccessibleWidget>

namespace {

QString CaptionInForce(const Tk11CheckBox* C)
{
  const bool Rtl = C->layoutDirection() == Qt::RightToLeft;
  const QString Text = Rtl ? C->_Caption_a() : C->_Caption_e();
  return Text.isEmpty() ? (Rtl ? C->_Caption_e() : C->_Caption_a()) : Text;
}

class TkCheckBoxAccessible : public QAccessibleWidget
{
public:
  explicit TkCheckBoxAccessible(Tk11CheckBox* W) : QAccessibleWidget(W, QAccessible::CheckBox) {}
  Tk11CheckBox* Box() const { return static_cast<Tk11CheckBox*>(widget()); }

  QString text(QAccessible::Text T) const override
  {
    if (T == QAccessible::Name && Box()->accessibleName().isEmpty())
      return CaptionInForce(Box());
    return QAccessibleWidget::text(T);
  }
  QAccessible::State state() const override
  {
    QAccessible::State S = QAccessibleWidget::state();
    S.checkable = true;
    S.checked = Box()->Checked();
    return S;
  }
  QStringList actionNames() const override
  {
    return QStringList{toggleAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& Name) override
  {
    if (Name == toggleAction() || Name == pressAction()) {
      if (Box()->isEnabled())
        Box()->Click();
      return;
    }
    QAccessibleWidget::doAction(Name);
  }
};

class TkLabelAccessible : public QAccessibleWidget
{
public:
  explicit TkLabelAccessible(Tk11CustomLabel* W) : QAccessibleWidget(W, QAccessible::StaticText) {}
  QString text(QAccessible::Text T) const override
  {
    if (T == QAccessible::Name && widget()->accessibleName().isEmpty())
      return static_cast<Tk11CustomLabel*>(widget())->GetLabelText();
    return QAccessibleWidget::text(T);
  }
};

QAccessibleInterface* Factory(const QString& ClassName, QObject* Object)
{
  if (ClassName == QLatin1String("Tk11CheckBox"))
    if (auto* C = qobject_cast<Tk11CheckBox*>(Object))
      return new TkCheckBoxAccessible(C);
  if (ClassName == QLatin1String("Tk11CustomLabel"))
    if (auto* L = qobject_cast<Tk11CustomLabel*>(Object))
      return new TkLabelAccessible(L);
  return nullptr;
}

} // namespace

void TkInstallAccessibility()
{
  static const bool Installed = (QAccessible::installFactory(&Factory), true);
  Q_UNUSED(Installed);
}

void TkCheckStateChanged(QWidget* W)
{
  if (!QAccessible::isActive())
    return;
  QAccessible::State Changed;
  Changed.checked = true;
  QAccessibleStateChangeEvent Event(W, Changed);
  QAccessible::updateAccessibility(&Event);
}
