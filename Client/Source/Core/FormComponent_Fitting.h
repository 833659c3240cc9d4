#pragma once
// Base of the forms whose controls the user arranges: the controls of one
// container can be dragged with the mouse, the selected one is framed by
// eight sizing nodes that resize it, and the container's layout is kept in
// an INI file beside the program (one section per control: Top, Left, Width,
// Height).
//
// The controls that take part are the container's own children of these
// kinds: plain frames (panels), push buttons, multi-line edits, the data
// edits, check boxes, labels (which also stand for pictures), the library's
// bit buttons and labels, and the card layout panels. Labels are moved as
// window-less controls (by the press offset, without re-framing); all others
// as windowed controls (by the cursor's travel, framed as they go). While
// fitting is enabled the form takes the mouse presses of those controls for
// itself; otherwise the controls behave as usual.
//
// Keys: while fitting is enabled and a control is framed, Ctrl+arrow moves it
// by one pixel and Ctrl+Shift+arrow resizes it by one pixel.
//
// A container inside a scroll area is the scroll area's inner widget.
#include <QDialog>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>

class QKeyEvent;
class QMouseEvent;

class TFormComponent_Fitting : public QDialog {
    Q_OBJECT
public:
    explicit TFormComponent_Fitting(QWidget *Owner = nullptr);
    ~TFormComponent_Fitting() override;

    QPointer<QWidget> MovingControl;  // the window-less control being dragged
    int MoveX = 0, MoveY = 0;         // press position inside it
    bool FitEnabled = false;
    bool KeepInside = false;
    QString LayoutName;
    bool SaveOnDestroy = false;
    bool WinMoving = false;
    bool NodeDragging = false;
    QPoint LastCursor;                 // screen position during a drag
    QList<QWidget *> Nodes;            // the eight sizing nodes, owned by the form
    QPointer<QWidget> SelectedControl;
    QPointer<QWidget> Container;

    void InitFitting(const QString &ALayoutName, QWidget *AContainer, bool ALoadLayout);
    void LoadLayout();
    void SaveLayout();
    void SetNodesVisible(bool Visible);
    void PositionNodes(QWidget *Control);

    // The mouse handlers; X, Y are in Sender's coordinates.
    void ControlMouseDown(QWidget *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void ControlMouseMove(QWidget *Sender, Qt::KeyboardModifiers Shift, int X, int Y);
    void ControlMouseUp(QWidget *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void NodeMouseDown(QWidget *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void NodeMouseMove(QWidget *Sender, Qt::KeyboardModifiers Shift, int X, int Y);
    void NodeMouseUp(QWidget *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);

    // AppPath() + the layout name made safe as a file name + ".ini".
    QString LayoutFileName() const;
    // The container's children whose bounds the layout file keeps.
    QList<QWidget *> OwnedControls() const;
    // Whether a control of this kind is moved and resized by the form.
    static bool IsFittable(const QObject *Control);
    // Labels (and the pictures they stand for) are window-less; the rest not.
    static bool IsWindowed(const QWidget *Control);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    // The cursor's screen position: that of the mouse event being handled,
    // else the real cursor's.
    QPoint CursorPos() const;

private:
    void BuildNodes();
    void HookControl(QWidget *Control);
    bool ControlMouseEvent(QWidget *Control, QWidget *Receiver, QMouseEvent *Event);
    bool NodeMouseEvent(QWidget *Node, QMouseEvent *Event);
    bool KeyMove(QKeyEvent *Event);
    // Puts a control that left its parent back inside; true when it moved.
    bool PutInside(QWidget *Control);
    void SetDragCursor(Qt::CursorShape Shape);
    void RestoreCursor();

    QHash<QObject *, QPointer<QWidget>> FHooked;  // receiver -> the control it belongs to
    QPoint FEventCursor;
    bool FHasEventCursor = false;
    bool FCursorSet = false;
};

// A layout name as a file name: path separators, characters Windows refuses
// and control characters become "_", leading dots too, and an empty name is
// "_", so no layout name can leave the program's folder.
QString SafeLayoutFileName(const QString &Name);
