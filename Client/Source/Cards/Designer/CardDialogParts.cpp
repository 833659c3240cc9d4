#include "Client/Source/Cards/Designer/CardDialogParts.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>

void StyleTitleStrip(QLabel *Title)
{
    Title->setAlignment(Qt::AlignCenter);
    Title->setAutoFillBackground(true);
    Title->setBackgroundRole(QPalette::Highlight);
    Title->setForegroundRole(QPalette::HighlightedText);
    Title->setMinimumHeight(28);
}

bool HandleDialogEscape(QDialog *Dialog, QKeyEvent *E)
{
    if (E->key() != Qt::Key_Escape)
        return false;
    if (!(E->modifiers() & Qt::ShiftModifier))
        Dialog->reject();
    return true;
}
