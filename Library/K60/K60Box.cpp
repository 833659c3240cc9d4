#include "Library/K60/K60Box.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/Exceptions.h"

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>

namespace K60Box {

namespace {

// A service installed in place of the real boxes (a test recorder) sees
// every generation-6 box too; otherwise the platform box is shown with the
// reading order the text asked for.
TMsgService *InstalledService()
{
    TMsgService *current = SetMsgService(nullptr);
    SetMsgService(current);
    return current;
}

} // namespace

void Show(Kind kind, const QString &caption, const QString &text, Qt::LayoutDirection dir,
          bool ownedByApp)
{
    if (TMsgService *s = InstalledService()) {
        TMsgRequest r;
        r.Kind = kind == Error ? mkError : mkInformation;
        r.Title = caption;
        r.Text = text;
        s->Show(r);
        return;
    }
    QMessageBox box(kind == Error ? QMessageBox::Critical : QMessageBox::NoIcon, caption, text,
                    QMessageBox::Ok, ownedByApp ? QApplication::activeWindow() : nullptr);
    box.setLayoutDirection(dir);
    NameMsgBoxButtons(box, dir == Qt::RightToLeft);
    box.exec();
}

bool Ask(const QString &caption, const QString &text, Qt::LayoutDirection dir, bool defaultYes)
{
    if (TMsgService *s = InstalledService()) {
        TMsgRequest r;
        r.Kind = mkQuestion;
        r.Title = caption;
        r.Text = text;
        r.DefaultYes = defaultYes;
        return s->Show(r);
    }
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setLayoutDirection(dir);
    NameMsgBoxButtons(box, dir == Qt::RightToLeft);
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void Abort() { ::Abort(); }

} // namespace K60Box
