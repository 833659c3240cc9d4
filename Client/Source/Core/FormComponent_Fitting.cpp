/*
 * Lets the user drag and resize a container's controls at run time and keeps their bounds in an
 * INI file. InitFitting must come first: it builds the nodes and hooks the controls, and
 * eventFilter then sorts events into ControlMouseEvent, NodeMouseEvent and KeyMove. The two mouse
 * routines publish the event's screen position for CursorPos and call the Down, Move and Up
 * handlers, which share LastCursor and the drag flags. PositionNodes alone sets SelectedControl
 * here, so node drags and keys act on the control framed last.
 */
#include "Client/Source/Core/FormComponent_Fitting.h"

#include "Library/K11/K11.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/IniFile.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRect>
#include <cstdlib>
#include <exception>

namespace {

constexpr int NodeCount = 8;
// Odd, so a node has a middle pixel; the -2 in PositionNodes puts that pixel on the chosen point
// and must change with this size.
constexpr int NodeSize = 5;
// Bounds read from a layout file beyond this are damage, not a layout.
constexpr int LayoutLimit = 32767;

// Node i: which point of the control it sits on (0 left/top, 1 centre,
// 2 right/bottom), its cursor, and the edges it drags.
struct TNodeInfo {
    int Px, Py;
    Qt::CursorShape Cursor;
    bool Left, Top, Right, Bottom;
};
// Listed clockwise from the top left corner. A node's index in Nodes is also its row here, and
// NodeMouseMove finds the edges to drag by that index, so both must keep the same order.
const TNodeInfo NodeInfo[NodeCount] = {
    {0, 0, Qt::SizeFDiagCursor, true, true, false, false},  {1, 0, Qt::SizeVerCursor, false, true, false, false},
    {2, 0, Qt::SizeBDiagCursor, false, true, true, false},  {2, 1, Qt::SizeHorCursor, false, false, true, false},
    {2, 2, Qt::SizeFDiagCursor, false, false, true, true},  {1, 2, Qt::SizeVerCursor, false, false, false, true},
    {0, 2, Qt::SizeBDiagCursor, true, false, false, true},  {0, 1, Qt::SizeHorCursor, true, false, false, false},
};

// Errors of the handlers are shown with the handler's name in front; the
// drag state stays as it was.
template <class F>
void Reported(const char *Name, F &&Body)
{
    try {
        Body();
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &E) {
        ShowMsg(QLatin1String(Name) + ExceptionText(E));
    }
}

// A stored bound, or Current when the file holds no usable number.
int StoredBound(const TIniFile &Ini, const QString &Section, const char *Key, int Current, bool Size)
{
    const int V = Ini.ReadInteger(Section, QLatin1String(Key), Current);
    // Positions may be negative, sizes may not: a stored Left of -5 is used, while a Width of -5
    // or a Left of 40000 keeps the current value.
    if (V > LayoutLimit || V < -LayoutLimit || (Size && V < 0))
        return Current;
    return V;
}

} // namespace

// Works in two passes, first the refused characters, then the leading dots: "..\a:b" becomes
// ".._a_b" and then "___a_b". Later dots stay, as in "a.b".
QString SafeLayoutFileName(const QString &Name)
{
    static const QString Refused = QStringLiteral("\\/:*?\"<>|");
    QString S = Name;
    for (QChar &C : S)
        if (C.unicode() < 32 || Refused.contains(C))
            C = QLatin1Char('_');
    for (int I = 0; I < S.size() && S.at(I) == QLatin1Char('.'); ++I)
        S[I] = QLatin1Char('_');
    if (S.trimmed().isEmpty())
        S = QStringLiteral("_");
    return S;
}

TFormComponent_Fitting::TFormComponent_Fitting(QWidget *Owner) : QDialog(Owner) {}

// Cuts the hooks first: the widget base deletes the child controls when FHooked is already gone,
// and their destroyed signal would run HookControl's lambda on a dead hash.
TFormComponent_Fitting::~TFormComponent_Fitting()
{
    // The controls outlive the hook list: they go with the widget base.
    for (auto It = FHooked.cbegin(); It != FHooked.cend(); ++It)
        disconnect(It.key(), &QObject::destroyed, this, nullptr);
    FHooked.clear();
    RestoreCursor();
    if (SaveOnDestroy && Container) {
        // An exception leaving a destructor would end the program, so a failed save is only
        // logged, and a failure of the logging itself is dropped.
        try {
            SaveLayout();
        } catch (const std::exception &E) {
            try {
                WriteLogLine(QStringLiteral("SaveLayout: ") + ExceptionText(E));
            } catch (...) {
            }
        }
    }
    // Only empties the list; the widgets go with the form. It comes after SaveLayout because
    // OwnedControls needs the list to leave the nodes out.
    Nodes.clear();
}

QString TFormComponent_Fitting::LayoutFileName() const
{
    return AppPath() + SafeLayoutFileName(LayoutName) + QStringLiteral(".ini");
}

// QFrame is compared by its exact name because inherits("QFrame") would also accept scroll areas,
// tables and other views built on it. The remaining kinds accept derived classes, so the two drawn
// buttons must be turned away before the list is searched.
bool TFormComponent_Fitting::IsFittable(const QObject *Control)
{
    if (!Control || !Control->isWidgetType())
        return false;
    // A panel is a frame of its own, not one of the frame-based views.
    if (qstrcmp(Control->metaObject()->className(), "QFrame") == 0 || Control->inherits("TsPanelMod"))
        return true;
    // Drawn buttons of the packs are not push buttons, whatever they derive from here.
    if (Control->inherits("TMyAdvGlassButton") || Control->inherits("Tk60ColorButton"))
        return false;
    static const char *const Kinds[] = {"QPushButton", "QPlainTextEdit", "QTextEdit",   "Tk11dbEdit",
                                        "QCheckBox",   "Tk11dbCheckBox", "QLabel",      "Tk11BitBtn",
                                        "Tk11Label",   "TImagePanel",    "TLabelPanel"};
    for (const char *K : Kinds)
        if (Control->inherits(K))
            return true;
    return false;
}

bool TFormComponent_Fitting::IsWindowed(const QWidget *Control)
{
    return Control && !Control->inherits("QLabel") && !Control->inherits("Tk11CustomLabel");
}

// Takes direct children only. The nodes are among them when the form itself is the container, and
// are left out along with top-level windows such as dialogs.
QList<QWidget *> TFormComponent_Fitting::OwnedControls() const
{
    QList<QWidget *> L;
    if (!Container)
        return L;
    for (QObject *O : Container->children()) {
        auto *W = qobject_cast<QWidget *>(O);
        if (W && !Nodes.contains(W) && !W->isWindow())
            L << W;
    }
    return L;
}

void TFormComponent_Fitting::BuildNodes()
{
    Nodes.clear();
    for (int I = 0; I < NodeCount; ++I) {
        const QString Name = QStringLiteral("Node%1").arg(I);
        // A loop, since several children may carry the name. Any direct child widget of the form
        // called Node0 to Node7 is deleted here, so a form must not use these names for its own.
        while (QWidget *Old = findChild<QWidget *>(Name, Qt::FindDirectChildrenOnly))
            delete Old;
        auto *N = new QWidget(this);
        N->setObjectName(Name);
        N->setGeometry(0, 0, NodeSize, NodeSize);
        N->setAutoFillBackground(true);
        QPalette P = N->palette();
        P.setColor(QPalette::Window, Qt::black);
        N->setPalette(P);
        N->setCursor(NodeInfo[I].Cursor);
        N->hide();
        N->installEventFilter(this);
        Nodes << N;
    }
}

// The search for inner parts is recursive and runs once: pressing a button that lies on a hooked
// panel drags the panel, and parts created later are not hooked until InitFitting runs again.
void TFormComponent_Fitting::HookControl(QWidget *Control)
{
    // Presses on a control's inner parts (an edit's viewport or button)
    // belong to the control.
    // A hooked part freed meanwhile (a form rebuilding its controls) leaves
    // the list, so a later InitFitting never touches it.
    auto Hook = [this](QWidget *Part, QWidget *Owner) {
        FHooked.insert(Part, Owner);
        Part->installEventFilter(this);
        connect(Part, &QObject::destroyed, this, [this](QObject *Gone) { FHooked.remove(Gone); });
    };
    Hook(Control, Control);
    for (QWidget *Inner : Control->findChildren<QWidget *>())
        Hook(Inner, Control);
}

// May be called again for another container or layout, as old nodes and hooks are removed.
// LayoutName must be set before LoadLayout, which derives the file from it, and Container before
// OwnedControls is asked.
void TFormComponent_Fitting::InitFitting(const QString &ALayoutName, QWidget *AContainer, bool ALoadLayout)
{
    Container = AContainer;
    BuildNodes();
    qApp->installEventFilter(this);  // the form sees key presses before its controls
    LayoutName = ALayoutName;
    if (ALoadLayout)
        LoadLayout();
    for (auto It = FHooked.cbegin(); It != FHooked.cend(); ++It) {
        It.key()->removeEventFilter(this);
        disconnect(It.key(), &QObject::destroyed, this, nullptr);
    }
    FHooked.clear();
    for (QWidget *W : OwnedControls())
        if (IsFittable(W))
            HookControl(W);
    SetNodesVisible(false);
}

void TFormComponent_Fitting::LoadLayout()
{
    if (!Container)
        return;
    const TIniFile Ini(LayoutFileName());
    const QString Own = Container->objectName();
    // The container's own bounds are taken as stored (no reference size yet).
    const int CTop = StoredBound(Ini, Own, "Top", Container->y(), false);
    const int CLeft = StoredBound(Ini, Own, "Left", Container->x(), false);
    const int CWidth = StoredBound(Ini, Own, "Width", Container->width(), true);
    const int CHeight = StoredBound(Ini, Own, "Height", Container->height(), true);
    Container->setGeometry(CLeft, CTop, CWidth, CHeight);
    for (QWidget *W : OwnedControls()) {
        const QString S = W->objectName();
        if (S.isEmpty())
            continue;
        int Top = StoredBound(Ini, S, "Top", W->y(), false);
        int Left = StoredBound(Ini, S, "Left", W->x(), false);
        const int Width = StoredBound(Ini, S, "Width", W->width(), true);
        const int Height = StoredBound(Ini, S, "Height", W->height(), true);
        // A negative position is replaced by one reckoned from twice the container's size, which
        // is why the container is read first: with CHeight 300, a stored Top of -20 gives 620.
        if (Top < 0)
            Top = std::abs(2 * CHeight - Top);
        if (Left < 0)
            Left = std::abs(2 * CWidth - Left);
        W->setGeometry(Left, Top, Width, Height);
    }
}

// The object name is the section name. Controls without a name are passed over, since nothing
// would tell their sections apart; two controls of one name share a section, and the later one's
// bounds remain.
void TFormComponent_Fitting::SaveLayout()
{
    if (!Container)
        return;
    TIniFile Ini(LayoutFileName());
    auto Write = [&Ini](const QWidget *W) {
        const QString S = W->objectName();
        Ini.WriteInteger(S, QStringLiteral("Top"), W->y());
        Ini.WriteInteger(S, QStringLiteral("Left"), W->x());
        Ini.WriteInteger(S, QStringLiteral("Width"), W->width());
        Ini.WriteInteger(S, QStringLiteral("Height"), W->height());
    };
    Write(Container);
    for (QWidget *W : OwnedControls())
        if (!W->objectName().isEmpty())
            Write(W);
}

void TFormComponent_Fitting::SetNodesVisible(bool Visible)
{
    Reported("SetNodesVisible", [&] {
        for (QWidget *N : Nodes) {
            N->setVisible(Visible);
            if (Visible)
                N->raise();
        }
    });
}

// Works out three x and three y positions and picks a pair for each node: a control at x 100 with
// width 50 gives 98, 123 and 148. Null clears the selection and leaves the nodes as they are.
void TFormComponent_Fitting::PositionNodes(QWidget *Control)
{
    Reported("PositionNodes", [&] {
        SelectedControl = nullptr;
        if (!Control)
            return;
        const QRect B = Control->geometry();
        const int X[3] = {B.x() - 2, B.x() + B.width() / 2 - 2, B.x() + B.width() - 2};
        const int Y[3] = {B.y() - 2, B.y() + B.height() / 2 - 2, B.y() + B.height() - 2};
        QWidget *From = Control->parentWidget();
        for (int I = 0; I < Nodes.size(); ++I) {
            QPoint P(X[NodeInfo[I].Px], Y[NodeInfo[I].Py]);
            // The control lies in the container but the nodes lie in the form, so the point goes
            // through screen coordinates.
            if (From)
                P = From->mapToGlobal(P);
            if (QWidget *To = Nodes[I]->parentWidget())
                P = To->mapFromGlobal(P);
            Nodes[I]->move(P);
        }
        // Set only after the nodes are placed: an error on the way leaves no selection, and node
        // drags and keys then do nothing.
        SelectedControl = Control;
        SetNodesVisible(true);
    });
}

QPoint TFormComponent_Fitting::CursorPos() const
{
    return FHasEventCursor ? FEventCursor : QCursor::pos();
}

// setOverrideCursor pushes onto an application-wide stack, and this runs on every move of a
// windowed drag. So only the first call pushes, later ones change the top entry, and a single
// restore is enough.
void TFormComponent_Fitting::SetDragCursor(Qt::CursorShape Shape)
{
    if (FCursorSet) {
        QGuiApplication::changeOverrideCursor(QCursor(Shape));
    } else {
        QGuiApplication::setOverrideCursor(QCursor(Shape));
        FCursorSet = true;
    }
}

void TFormComponent_Fitting::RestoreCursor()
{
    if (FCursorSet) {
        QGuiApplication::restoreOverrideCursor();
        FCursorSet = false;
    }
}

// The mouse follows the control it pressed on (Qt's implicit grab), so no
// explicit capture is needed for the moves to keep arriving.
void TFormComponent_Fitting::ControlMouseDown(QWidget *Sender, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)
{
    Reported("ControlMouseDown", [&] {
        if (!FitEnabled || !Sender)
            return;
        if (IsWindowed(Sender)) {
            WinMoving = true;
            LastCursor = CursorPos();
            PositionNodes(Sender);
        } else {
            MoveX = X;
            MoveY = Y;
            MovingControl = Sender;
            SetNodesVisible(true);
        }
    });
}

void TFormComponent_Fitting::ControlMouseMove(QWidget *Sender, Qt::KeyboardModifiers, int X, int Y)
{
    Reported("ControlMouseMove", [&] {
        if (WinMoving && IsWindowed(Sender)) {
            const QPoint P = CursorPos();
            SetDragCursor(Qt::SizeAllCursor);
            Sender->move(Sender->pos() + (P - LastCursor));
            LastCursor = P;
            PositionNodes(Sender);
        } else if (MovingControl && MovingControl->x() != X && MovingControl->y() != Y) {
            // X is local to the label: pressed at 5, a label at 100 that sees the mouse at 12 goes
            // to 107, and the press point lies under the cursor again.
            MovingControl->move(X + MovingControl->x() - MoveX, Y + MovingControl->y() - MoveY);
        }
    });
}

bool TFormComponent_Fitting::PutInside(QWidget *Control)
{
    QWidget *Parent = Control ? Control->parentWidget() : nullptr;
    if (!Parent)
        return false;
    bool Moved = false;
    auto Fix = [&](bool Outside, int Left, int Top) {
        if (Outside) {
            Control->move(Left, Top);
            SetNodesVisible(false);
            Moved = true;
        }
    };
    // Each test reads the position left by the one before. In a parent 400 wide, x 410 becomes
    // 370; in one 20 wide, x 25 becomes -10 and the third test then sets 0.
    Fix(Control->x() > Parent->width(), Parent->width() - 30, Control->y());
    Fix(Control->y() > Parent->height(), Control->x(), Parent->height() - 30);
    Fix(Control->x() < 0, 0, Control->y());
    Fix(Control->y() < 0, Control->x(), 0);
    return Moved;
}

// A release outside a windowed drag only ends a label drag. KeepInside is applied here and not
// during the move, so a control may cross the border while it is dragged.
void TFormComponent_Fitting::ControlMouseUp(QWidget *Sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    if (!WinMoving || !IsWindowed(Sender)) {
        MovingControl = nullptr;
        return;
    }
    RestoreCursor();
    if (KeepInside)
        PutInside(Sender);
    WinMoving = false;
}

void TFormComponent_Fitting::NodeMouseDown(QWidget *, Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    Reported("NodeMouseDown", [&] {
        if (!FitEnabled)
            return;
        NodeDragging = true;
        LastCursor = CursorPos();
    });
}

void TFormComponent_Fitting::NodeMouseMove(QWidget *Sender, Qt::KeyboardModifiers, int, int)
{
    Reported("NodeMouseMove", [&] {
        if (!NodeDragging || !SelectedControl)
            return;
        const int Index = Nodes.indexOf(Sender);
        if (Index < 0)
            return;
        const QPoint P = CursorPos();
        QWidget *Parent = SelectedControl->parentWidget();
        const QPoint Q = Parent ? Parent->mapFromGlobal(P) : P;
        const QRect B = SelectedControl->geometry();
        int L = B.x(), T = B.y(), R = B.x() + B.width(), Bt = B.y() + B.height();
        const TNodeInfo &N = NodeInfo[Index];
        if (N.Left)
            L = Q.x();
        if (N.Right)
            R = Q.x();
        if (N.Top)
            T = Q.y();
        if (N.Bottom)
            Bt = Q.y();
        // Edges the node does not drag stay in place: with x 100 and width 50, pulling the left
        // node to 90 gives L 90, R 150 and a width of 60.
        SelectedControl->setGeometry(L, T, R - L, Bt - T);
        Sender->move(Sender->pos() + (P - LastCursor));
        LastCursor = P;
        // Places all the nodes again, the dragged one included. The pointer is passed by value, so
        // PositionNodes can clear SelectedControl first without losing the control.
        PositionNodes(SelectedControl);
    });
}

void TFormComponent_Fitting::NodeMouseUp(QWidget *, Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    if (!NodeDragging)
        return;
    RestoreCursor();
    NodeDragging = false;
}

bool TFormComponent_Fitting::ControlMouseEvent(QWidget *Control, QWidget *Receiver, QMouseEvent *Event)
{
    const QPoint Local = Receiver == Control ? Event->position().toPoint()
                                             : Receiver->mapTo(Control, Event->position().toPoint());
    FEventCursor = Event->globalPosition().toPoint();
    FHasEventCursor = true;
    // Read before the handlers run, since a release clears these flags; the release that ends a
    // drag is thus still swallowed when fitting was switched off meanwhile.
    const bool Dragging = WinMoving || MovingControl;
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
        ControlMouseDown(Control, Event->button(), Event->modifiers(), Local.x(), Local.y());
        break;
    case QEvent::MouseMove:
        ControlMouseMove(Control, Event->modifiers(), Local.x(), Local.y());
        break;
    case QEvent::MouseButtonRelease:
        ControlMouseUp(Control, Event->button(), Event->modifiers(), Local.x(), Local.y());
        break;
    default:
        break;
    }
    FHasEventCursor = false;
    return FitEnabled || Dragging;
}

bool TFormComponent_Fitting::NodeMouseEvent(QWidget *Node, QMouseEvent *Event)
{
    FEventCursor = Event->globalPosition().toPoint();
    FHasEventCursor = true;
    const QPoint L = Event->position().toPoint();
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
        NodeMouseDown(Node, Event->button(), Event->modifiers(), L.x(), L.y());
        break;
    case QEvent::MouseMove:
        NodeMouseMove(Node, Event->modifiers(), L.x(), L.y());
        break;
    case QEvent::MouseButtonRelease:
        NodeMouseUp(Node, Event->button(), Event->modifiers(), L.x(), L.y());
        break;
    default:
        break;
    }
    FHasEventCursor = false;
    return true;
}

bool TFormComponent_Fitting::KeyMove(QKeyEvent *Event)
{
    if (!FitEnabled || !SelectedControl || !(Event->modifiers() & Qt::ControlModifier))
        return false;
    int Dx = 0, Dy = 0;
    switch (Event->key()) {
    case Qt::Key_Left: Dx = -1; break;
    case Qt::Key_Right: Dx = 1; break;
    case Qt::Key_Up: Dy = -1; break;
    case Qt::Key_Down: Dy = 1; break;
    default: return false;
    }
    QWidget *C = SelectedControl;
    if (Event->modifiers() & Qt::ShiftModifier) {
        C->resize(qMax(0, C->width() + Dx), qMax(0, C->height() + Dy));
    } else {
        C->move(C->x() + Dx, C->y() + Dy);
        // PutInside has hidden the nodes, and going on to PositionNodes would show them again. The
        // selection stays, so the next Ctrl+arrow can frame the control anew.
        if (KeepInside && PutInside(C))
            return true;
    }
    PositionNodes(C);
    return true;
}

bool TFormComponent_Fitting::eventFilter(QObject *Watched, QEvent *Event)
{
    const QEvent::Type T = Event->type();
    if (T == QEvent::KeyPress) {
        auto *W = qobject_cast<QWidget *>(Watched);
        // The filter sits on the whole application, so key presses of other windows come by too
        // and are let through.
        if (W && (W == this || isAncestorOf(W)) && KeyMove(static_cast<QKeyEvent *>(Event)))
            return true;
        return QDialog::eventFilter(Watched, Event);
    }
    if (T != QEvent::MouseButtonPress && T != QEvent::MouseMove && T != QEvent::MouseButtonRelease &&
        T != QEvent::MouseButtonDblClick)
        return QDialog::eventFilter(Watched, Event);
    auto *Receiver = qobject_cast<QWidget *>(Watched);
    if (!Receiver)
        return QDialog::eventFilter(Watched, Event);
    if (Nodes.contains(Receiver))
        return T == QEvent::MouseButtonDblClick || NodeMouseEvent(Receiver, static_cast<QMouseEvent *>(Event));
    const auto It = FHooked.constFind(Watched);
    if (It != FHooked.cend() && *It) {
        // Qt sends a double click in place of the second press; while fitting, swallowing it keeps
        // the control from reacting and starts no drag.
        if (T == QEvent::MouseButtonDblClick)
            return FitEnabled;
        bool Handled = false;
        GuardSlot([&] { Handled = ControlMouseEvent(*It, Receiver, static_cast<QMouseEvent *>(Event)); });
        return Handled;
    }
    return QDialog::eventFilter(Watched, Event);
}
