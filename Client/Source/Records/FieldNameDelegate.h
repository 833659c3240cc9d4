#pragma once
// The Name column of the table designer: what may be typed into a field name
// follows the active keyboard layout (the Arabic layout lets the Arabic
// letters of code page 1256 through, with the Latin letters, digits and "_"),
// a name the server would refuse cannot be typed at all, and Alt pressed
// alone moves on to the next keyboard layout, in the editor and on the
// column alike.
#include <QStyledItemDelegate>

class TFieldNameDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Column is the Name column of the grid the delegate serves.
    TFieldNameDelegate(int Column, QObject *Parent);
    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;
    // Also installed on the grid itself: Alt on the Name column switches
    // the layout while no editor is open.
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    int FColumn;
};
