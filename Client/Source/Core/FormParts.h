#pragma once
// Parts the program's small windows build alike: the title panel across the
// top, the dialog buttons, the columns of their grids, and the tree of
// groups and users.
#include <QKeySequence>
#include <QRect>
#include <QString>

class QWidget;
class TDataSource;
class TsDBGridMod;
class Tk11BitBtn;
class Tk11Panel;
class Tk11dbTreeView;

// A gradient title panel at the top of Parent; a frameless window moves with
// it when Movable.
Tk11Panel *NewTitlePanel(QWidget *Parent, const char *Name, int Width, int Height, const QString &CaptionA,
                         const QString &CaptionE, bool Movable = true);
// A bilingual button, with its hot key when one is given.
Tk11BitBtn *NewDialogButton(QWidget *Parent, const char *Name, const QRect &Geometry, const QString &CaptionA,
                            const QString &CaptionE, const QKeySequence &HotKey = QKeySequence());
// The secUsers rows of Source as a tree: groups at the top, users below.
Tk11dbTreeView *NewUserTree(QWidget *Parent, const QRect &Geometry, TDataSource *Source);

// A read-only or editable grid column with its two captions; FieldA, when
// given, is the field it shows in the right-to-left interface.
void AddGridColumn(TsDBGridMod *Grid, const QString &Field, const QString &CaptionA, const QString &CaptionE,
                   bool ReadOnly, int Width = 64, const QString &FieldA = QString());
