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

// The platform box's buttons in the language of the box, with the captions
// the library's own boxes use.
void NameButtons(QMessageBox &Box, Qt::LayoutDirection Dir)
{
    const bool Arabic = Dir == Qt::RightToLeft;
    const std::pair<QMessageBox::StandardButton, TkMsgButton> Names[] = {
        {QMessageBox::Ok, mbOk}, {QMessageBox::Yes, mbYes}, {QMessageBox::No, mbNo}};
    for (const auto &[Standard, Own] : Names)
        if (QAbstractButton *B = Box.button(Standard))
            B->setText(MsgButtonCaption(Own, Arabic));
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
    NameButtons(box, dir);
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
    NameButtons(box, dir);
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void Abort() { ::Abort(); }

} // namespace K60Box
