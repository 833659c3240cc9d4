/*
 * Brings every picture to the list's fixed size as it is added, ignoring its proportions, and
 * emits OnChange after the stored list has changed, so listeners already see the new contents.
 */
#include "Library/K11/K11_ImageList.h"

TkImageList::TkImageList(QObject* Parent, int Width, int Height) : QObject(Parent), FWidth(Width), FHeight(Height) {}

int TkImageList::Add(const QPixmap& Image)
{
  FImages.append(Image.size() == QSize(FWidth, FHeight)
                     ? Image
                     : Image.scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  emit OnChange();
  return Count() - 1;
}

void TkImageList::Clear()
{
  FImages.clear();
  emit OnChange();
}

QIcon TkImageList::Icon(int Index) const
{
  return Index >= 0 && Index < FImages.size() ? QIcon(FImages.at(Index)) : QIcon();
}
