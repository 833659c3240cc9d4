/*
 * Measures how wide a list must be for its contents and widens it when it is narrower; it never
 * narrows one.
 */
#include "Library/K11/K11_ListFit.h"

#include <QListWidget>
#include <QScrollBar>
#include <QStyle>

int TkListWidthNeeded(const QListWidget *List)
{
    const int Items = List->count() > 0 ? List->sizeHintForColumn(0) : 0;
    const int Bar = List->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, List->verticalScrollBar());
    return Items + 2 * List->frameWidth() + Bar + 2 * List->spacing();
}

void TkFitListWidth(QListWidget *List)
{
    const int Need = TkListWidthNeeded(List);
    // Equal non-zero limits mark a fixed width, so both limits have to move together.
    if (List->minimumWidth() > 0 && List->minimumWidth() == List->maximumWidth()) {
        if (Need > List->minimumWidth())
            List->setFixedWidth(Need);
    } else if (Need > List->minimumWidth()) {
        List->setMinimumWidth(Need);
    }
}
