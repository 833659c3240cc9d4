#pragma once
// A list of same-sized pictures that controls refer to by index (tree nodes,
// tabs). Several controls may share one list; each repaints when it changes.

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPixmap>

class TkImageList : public QObject
{
  Q_OBJECT
public:
  explicit TkImageList(QObject* Parent = nullptr, int Width = 16, int Height = 16);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int Count() const { return int(FImages.size()); }
  // Adds a picture, scaled to the list's size; returns its index.
  int Add(const QPixmap& Image);
  void Clear();
  // The picture at Index; a null icon outside the list.
  QIcon Icon(int Index) const;

signals:
  void OnChange();

private:
  int FWidth, FHeight;
  QList<QPixmap> FImages;
};
