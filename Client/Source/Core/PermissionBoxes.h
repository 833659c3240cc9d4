#pragma once
// The permission check boxes of the group and user editors: the fourteen
// flags of an account under "Administration" and "Table Permissions", kept in
// a one-row permission data set while the editor is open.
#include <QWidget>

class TClientDataSet;
class TDataSet;
class Tk11CheckBox;
class Tk11GroupBox;

// "You have no premission to do this task" in the current language.
QString NoRightText();
// An error while a security window opens: its class name, ": " and message.
void ShowOpenError();

// The fields of a secUsers data set (closed): the keys and masks, the four
// text columns (wide on Access) and the calculated UserExpires and ExpiredB.
void AddSecUserFields(TDataSet *DataSet);

// Flag names in bit order: Features bits 0-5, then Op_Table bits 0-7.
extern const char *const PermissionFlagNames[14];

class TPermissionBoxes : public QWidget {
    Q_OBJECT
public:
    // WithClearLog false: the group editor, which has no box for the
    // "clear user log" right.
    TPermissionBoxes(QWidget *Parent, bool WithClearLog);

    Tk11GroupBox *gbAdmin, *gbTable;
    Tk11CheckBox *Boxes[14]; // nullptr for the missing "clear user log" box
    TClientDataSet *cdsPerm; // User_id, Perm_group, Op_Table and one Boolean per flag

    Tk11CheckBox *Box(const QString &Flag) const;

    // Refills the permission row and the boxes from the current row of Row
    // (nothing when Row has no current row).
    void ShowPermissions(TDataSet *Row);
    // Packs the boxes into the permission row and into Features/Op_Table of
    // Row, putting Row into edit when needed. The bit of a missing box keeps
    // what Row holds.
    void StorePermissions(TDataSet *Row);
    // True once a box was changed since the last ShowPermissions.
    bool Changed() const { return FChanged; }

signals:
    void PermissionChanged();

private:
    void BoxClicked(Tk11CheckBox *Box);
    bool FChanged = false;
    bool FShowing = false;
};
