#include "Library/K60/K60Box.h"
#include "Platform/Base/Exceptions.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace K60Box {

void Show(Kind kind, const QString &caption, const QString &text, Qt::LayoutDirection dir,
          bool ownedByApp)
{
    QMessageBox box(kind == Error ? QMessageBox::Critical : QMessageBox::NoIcon, caption, text,
                    QMessageBox::Ok, ownedByApp ? QApplication::activeWindow() : nullptr);
    box.setLayoutDirection(dir);
    box.exec();
}

bool Ask(const QString &caption, const QString &text, Qt::LayoutDirection dir, bool defaultYes)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setLayoutDirection(dir);
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void Abort() { ::Abort(); }

} // namespace K60Box
