/*
 * Builds the caption label from the form's window title, which must therefore be set before the
 * call.
 */
#include "Client/Source/ImageCtrl/CaptionPanel.h"

#include <QLabel>

QLabel *NewCaptionPanel(QWidget *Form)
{
    auto *Caption = new QLabel(Form->windowTitle(), Form);
    Caption->setAlignment(Qt::AlignCenter);
    QFont F = Caption->font();
    F.setBold(true);
    F.setPointSizeF(F.pointSizeF() * 1.2);
    Caption->setFont(F);
    Caption->setMinimumHeight(30);
    return Caption;
}
