// The movable-controls base form: moving window-less and windowed controls
// with the mouse, keeping them inside, resizing by the nodes and the keys,
// and the layout file (saved, loaded back, negative and damaged values, the
// file name of an unsafe layout name).
#include "Client/Source/Core/FormComponent_Fitting.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_dbControls.h"
#include "Library/PackMods/TMSCustomComponent.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/IniFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Sends one mouse event to W at the local point, with the matching screen point.
void Mouse(QWidget *W, QEvent::Type Type, QPoint Local, Qt::KeyboardModifiers Mods = {})
{
    // Follows Qt's rule: a move has no causing button but lists the held ones, and a release names
    // its button but no longer lists it as held.
    const Qt::MouseButton B = Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons Bs = Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent E(Type, QPointF(Local), QPointF(W->mapToGlobal(Local)), B, Bs, Mods);
    // sendEvent returns after the event has been handled, so callers can check the result at once
    // and E may live on the stack.
    QApplication::sendEvent(W, &E);
}

// Press at From, move to To, release there (To in W's coordinates at press time).
void Drag(QWidget *W, QPoint From, QPoint To)
{
    // The target is fixed on the screen before the press, because W itself moves during the drag
    // and its local coordinates move with it.
    const QPoint GlobalTo = W->mapToGlobal(To);
    Mouse(W, QEvent::MouseButtonPress, From);
    QMouseEvent M(QEvent::MouseMove, QPointF(W->mapFromGlobal(GlobalTo)), QPointF(GlobalTo), Qt::NoButton,
                  Qt::LeftButton, {});
    QApplication::sendEvent(W, &M);
    // The local point is worked out anew after the move. When a button at (10, 10) is dragged from
    // (5, 5) to (35, 25), it ends at (40, 30), and the same screen point is (5, 5) in it again.
    QMouseEvent R(QEvent::MouseButtonRelease, QPointF(W->mapFromGlobal(GlobalTo)), QPointF(GlobalTo), Qt::LeftButton,
                  Qt::NoButton, {});
    QApplication::sendEvent(W, &R);
}

// Gives a test a form with a container, Box, at known positions that the expected numbers are
// worked out from. The widgets belong to the form through their parents, so the raw pointers are
// valid just while Form lives. Object names matter: they become the section names of the layout
// file.
struct TFixture {
    TFormComponent_Fitting Form;
    QWidget *Box;
    QPushButton *Button;
    QLabel *Label;
    QPlainTextEdit *Memo;
    QLineEdit *Plain;  // not a kind the form moves
    QWidget *Sub;      // a plain widget holding a check box of its own
    QCheckBox *Inner;

    TFixture()
    {
        Form.resize(600, 500);
        Box = new QWidget(&Form);
        Box->setObjectName("Box");
        Box->setGeometry(20, 20, 400, 300);
        Button = new QPushButton("b", Box);
        Button->setObjectName("Button");
        Button->setGeometry(10, 10, 100, 50);
        Label = new QLabel("l", Box);
        Label->setObjectName("Label");
        Label->setGeometry(200, 20, 60, 20);
        Memo = new QPlainTextEdit(Box);
        Memo->setObjectName("Memo");
        Memo->setGeometry(10, 100, 120, 60);
        Plain = new QLineEdit(Box);
        Plain->setObjectName("Plain");
        Plain->setGeometry(200, 100, 80, 21);
        Sub = new QWidget(Box);
        Sub->setObjectName("Sub");
        Sub->setGeometry(200, 200, 100, 60);
        // Inner is a child of Sub and not of Box, so it is not one of the container's own
        // controls.
        Inner = new QCheckBox("c", Sub);
        Inner->setObjectName("Inner");
        Inner->setGeometry(5, 5, 50, 20);
        // The form must be shown, since a child of a hidden form reports isVisible() as false and
        // the checks on the nodes would mean nothing.
        Form.show();
    }
};

} // namespace

// Each test makes its own TFixture and calls InitFitting to hook the controls, then sends events
// and compares geometry. FitEnabled is off until a test sets it. Tests that touch layout files use
// different layout names, because they share one temporary folder.
class tst_FormComponent_Fitting : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void disabledFittingLeavesControlsAlone();
    void moveWindowedControlAndKeepInside();
    void moveWindowLessControl();
    void resizeByNode_data();
    void resizeByNode();
    void keysMoveAndResize();
    void saveAndLoadLayout();
    void negativeAndDamagedValues();
    void initTwiceLeavesEightNodes();
    void controlsFreedBetweenInits();
    void kinds();
    void unsafeLayoutNames_data();
    void unsafeLayoutNames();

private:
    // Removes the folder and the layout files in it when the test object is destroyed.
    QTemporaryDir FTmp;
};

// Runs before the other tests, so that AppPath() leads into the temporary folder by the time a
// layout is read or written.
void tst_FormComponent_Fitting::initTestCase() { SetProgramFileName(FTmp.filePath("halvero")); }

void tst_FormComponent_Fitting::disabledFittingLeavesControlsAlone()
{
    TFixture F;
    F.Form.InitFitting("t1", F.Box, false);
    int Clicks = 0;
    connect(F.Button, &QPushButton::clicked, [&] { ++Clicks; });
    Drag(F.Button, QPoint(5, 5), QPoint(60, 40));
    QCOMPARE(F.Button->pos(), QPoint(10, 10));
    // The drag ends at (60, 40), still inside the 100 x 50 button, so Qt counts the release as a
    // click.
    QCOMPARE(Clicks, 1);  // the button still works as a button
    QVERIFY(!F.Form.WinMoving);
    QVERIFY(!F.Form.Nodes.first()->isVisible());
    // With fitting off, a press on a node must not start a resize, even when it reaches the node
    // directly.
    Mouse(F.Form.Nodes[4], QEvent::MouseButtonPress, QPoint(2, 2));
    QVERIFY(!F.Form.NodeDragging);
}

void tst_FormComponent_Fitting::moveWindowedControlAndKeepInside()
{
    TFixture F;
    F.Form.InitFitting("t2", F.Box, false);
    F.Form.FitEnabled = true;
    int Clicks = 0;
    connect(F.Button, &QPushButton::clicked, [&] { ++Clicks; });
    Drag(F.Button, QPoint(5, 5), QPoint(35, 25));
    // The pointer went 30 right and 20 down, so (10, 10) becomes (40, 30).
    QCOMPARE(F.Button->pos(), QPoint(40, 30));
    QCOMPARE(Clicks, 0);  // while arranging, a press is no click
    QCOMPARE(F.Form.SelectedControl.data(), F.Button);
    QVERIFY(!F.Form.WinMoving);
    QVERIFY(F.Form.Nodes[0]->isVisible());
    // Node 0 sits on the top-left corner, 2 pixels up and left.
    QCOMPARE(F.Form.Nodes[0]->pos(), F.Box->mapTo(&F.Form, QPoint(38, 28)));
    // Node 4 marks the bottom-right corner with the same offset: 40 + 100 - 2 = 138 and 30 + 50 -
    // 2 = 78. Nodes are placed in the form's coordinates, hence mapTo.
    QCOMPARE(F.Form.Nodes[4]->pos(), F.Box->mapTo(&F.Form, QPoint(138, 78)));

    // The memo is moved by presses on its text area too.
    Drag(F.Memo->viewport(), QPoint(5, 5), QPoint(15, 5));
    QCOMPARE(F.Memo->pos(), QPoint(20, 100));

    // Dropped to the right of a 400-pixel-wide parent: back at 370, nodes hidden.
    F.Form.KeepInside = true;
    // The drag alone would put the left edge at 40 + 460 = 500. At 370, 30 of the button's pixels
    // remain inside the parent.
    Drag(F.Button, QPoint(5, 5), QPoint(5 + 460, 5));
    QCOMPARE(F.Button->x(), 370);
    QVERIFY(!F.Form.Nodes[0]->isVisible());
    // The drag leads from (370, 30) to (-130, -170), and both coordinates are brought back to 0.
    // At the left and top the whole control stays inside, unlike at the right.
    Drag(F.Button, QPoint(5, 5), QPoint(5 - 500, 5 - 200));
    QCOMPARE(F.Button->pos(), QPoint(0, 0));

    // A kind the form does not move, and a control another widget holds.
    Drag(F.Plain, QPoint(5, 5), QPoint(50, 50));
    QCOMPARE(F.Plain->pos(), QPoint(200, 100));
    Drag(F.Inner, QPoint(5, 5), QPoint(50, 50));
    QCOMPARE(F.Inner->pos(), QPoint(5, 5));
}

void tst_FormComponent_Fitting::moveWindowLessControl()
{
    TFixture F;
    F.Form.InitFitting("t3", F.Box, false);
    F.Form.FitEnabled = true;
    // Frames and selects the button first, so the end of the test can show that moving the label
    // changed neither.
    F.Form.PositionNodes(F.Button);
    const QPoint NodeAt = F.Form.Nodes[0]->pos();
    Mouse(F.Label, QEvent::MouseButtonPress, QPoint(4, 3));
    QCOMPARE(F.Form.MovingControl.data(), F.Label);
    // MoveX holds where the label was grabbed, so the label keeps that point under the pointer.
    QCOMPARE(F.Form.MoveX, 4);
    // The pointer is 10 further than the grab point both ways, so the label goes from (200, 20) to
    // (210, 30).
    Mouse(F.Label, QEvent::MouseMove, QPoint(14, 13));
    QCOMPARE(F.Label->pos(), QPoint(210, 30));
    // The label has followed the pointer, so the release falls on the grab point again.
    Mouse(F.Label, QEvent::MouseButtonRelease, QPoint(4, 3));
    QVERIFY(!F.Form.MovingControl);
    // Window-less controls are not framed: the nodes stay where they were.
    QCOMPARE(F.Form.Nodes[0]->pos(), NodeAt);
    QCOMPARE(F.Form.SelectedControl.data(), F.Button);
}

void tst_FormComponent_Fitting::resizeByNode_data()
{
    QTest::addColumn<int>("Node");
    QTest::addColumn<QPoint>("To");
    QTest::addColumn<QRect>("Bounds");
    // The control starts at (10, 10) sized 100 x 50; To is in its parent.
    QTest::newRow("node 4 bottom-right") << 4 << QPoint(150, 80) << QRect(10, 10, 140, 70);
    // The opposite corner, (110, 60), stays put: the width is 110 - 0 and the height 60 - 5.
    QTest::newRow("node 0 top-left") << 0 << QPoint(0, 5) << QRect(0, 5, 110, 55);
    // An edge node uses one coordinate. The 999 is ignored, and with the bottom fixed at 60 the
    // height is 60 - 30 = 30.
    QTest::newRow("node 1 top") << 1 << QPoint(999, 30) << QRect(10, 30, 100, 30);
    QTest::newRow("node 2 top-right") << 2 << QPoint(60, 0) << QRect(10, 0, 50, 60);
    QTest::newRow("node 3 right") << 3 << QPoint(200, 999) << QRect(10, 10, 190, 50);
    QTest::newRow("node 5 bottom") << 5 << QPoint(-50, 100) << QRect(10, 10, 100, 90);
    // The left edge and the bottom move while the right edge stays at 110 and the top at 10,
    // giving 110 - 30 = 80 by 40 - 10 = 30.
    QTest::newRow("node 6 bottom-left") << 6 << QPoint(30, 40) << QRect(30, 10, 80, 30);
    QTest::newRow("node 7 left") << 7 << QPoint(100, 0) << QRect(100, 10, 10, 50);
}

void tst_FormComponent_Fitting::resizeByNode()
{
    QFETCH(int, Node);
    QFETCH(QPoint, To);
    QFETCH(QRect, Bounds);
    TFixture F;
    F.Form.InitFitting("t4", F.Box, false);
    F.Form.FitEnabled = true;
    F.Form.PositionNodes(F.Button);
    QWidget *N = F.Form.Nodes[Node];
    // Nodes run clockwise from the top-left, so opposite ones are four apart and share a cursor: 2
    // and 6 both give index 2.
    QCOMPARE(N->cursor().shape(), (QList<Qt::CursorShape>{Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                                          Qt::SizeHorCursor})[Node % 4]);
    // To is given in Box's coordinates, while the node is a child of the form, so the screen point
    // joins the two.
    const QPoint Global = F.Box->mapToGlobal(To);
    Mouse(N, QEvent::MouseButtonPress, QPoint(2, 2));
    QVERIFY(F.Form.NodeDragging);
    QMouseEvent M(QEvent::MouseMove, QPointF(N->mapFromGlobal(Global)), QPointF(Global), Qt::NoButton, Qt::LeftButton,
                  {});
    QApplication::sendEvent(N, &M);
    // The node has moved along with the control, so the point is mapped again for the release.
    Mouse(N, QEvent::MouseButtonRelease, N->mapFromGlobal(Global));
    QVERIFY(!F.Form.NodeDragging);
    QCOMPARE(F.Button->geometry(), Bounds);
    QCOMPARE(F.Form.Nodes[0]->pos(), F.Box->mapTo(&F.Form, Bounds.topLeft() - QPoint(2, 2)));
}

void tst_FormComponent_Fitting::keysMoveAndResize()
{
    TFixture F;
    F.Form.InitFitting("t5", F.Box, false);
    // The keys act on the framed control, so the memo must be framed as well as have the focus.
    F.Form.PositionNodes(F.Memo);
    F.Memo->setFocus();
    QTest::keyClick(F.Memo, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(F.Memo->pos(), QPoint(10, 100));  // fitting off: the memo has the key
    F.Form.FitEnabled = true;
    QTest::keyClick(F.Memo, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(F.Memo, Qt::Key_Down, Qt::ControlModifier);
    // Ctrl with an arrow moves by one pixel: one right and one down from (10, 100).
    QCOMPARE(F.Memo->pos(), QPoint(11, 101));
    QTest::keyClick(F.Memo, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(F.Memo, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    // With Shift as well, the right or bottom edge moves instead: Left takes the width from 120 to
    // 119, Down the height from 60 to 61.
    QCOMPARE(F.Memo->size(), QSize(119, 61));
    QCOMPARE(F.Form.Nodes[4]->pos(), F.Box->mapTo(&F.Form, QPoint(11 + 119 - 2, 101 + 61 - 2)));
    QVERIFY(F.Memo->toPlainText().isEmpty());
    F.Memo->setGeometry(0, 0, 50, 50);
    F.Form.KeepInside = true;
    // A step left would give -1, which KeepInside prevents.
    QTest::keyClick(F.Memo, Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(F.Memo->pos(), QPoint(0, 0));
}

void tst_FormComponent_Fitting::saveAndLoadLayout()
{
    // Copies are kept out here because the first fixture and its widgets are gone when the second
    // one is compared.
    QRect Button, Memo, Label, BoxRect;
    {
        TFixture F;
        // No Staff.ini exists yet, so asking to load it leaves the controls where the fixture put
        // them.
        F.Form.InitFitting("Staff", F.Box, true);
        F.Form.FitEnabled = true;
        Drag(F.Button, QPoint(5, 5), QPoint(35, 25));
        F.Form.PositionNodes(F.Memo);
        // Pulling node 4 by (30, 15) enlarges the memo from 120 x 60 to 150 x 75.
        Drag(F.Form.Nodes[4], QPoint(2, 2), QPoint(2 + 30, 2 + 15));
        // These positions are set without the mouse: saving reads the geometry the controls have
        // at that moment, not a record of drags.
        F.Label->setGeometry(250, 60, 70, 22);
        F.Box->setGeometry(25, 30, 410, 310);
        F.Inner->setGeometry(7, 8, 40, 20);
        Button = F.Button->geometry();
        Memo = F.Memo->geometry();
        Label = F.Label->geometry();
        BoxRect = F.Box->geometry();
        QCOMPARE(Memo, QRect(10, 100, 150, 75));
        // The file is written when the form is destroyed at the end of this block, so the checks
        // on it have to come after the brace.
        F.Form.SaveOnDestroy = true;
    }
    const QString File = AppPath() + "Staff.ini";
    QVERIFY(QFile::exists(File));
    TIniFile Ini(File);
    // The container and its direct children each get a section, Plain and Sub included although
    // the mouse cannot move them. Inner has none.
    QCOMPARE(Ini.ReadSections(), (QStringList{"Box", "Button", "Label", "Memo", "Plain", "Sub"}));
    QCOMPARE(Ini.ReadSection("Button"), (QStringList{"Top", "Left", "Width", "Height"}));
    QCOMPARE(Ini.ReadInteger("Button", "Left", 0), 40);

    TFixture G;
    G.Form.InitFitting("Staff", G.Box, true);
    QCOMPARE(G.Box->geometry(), BoxRect);
    QCOMPARE(G.Button->geometry(), Button);
    QCOMPARE(G.Memo->geometry(), Memo);
    QCOMPARE(G.Label->geometry(), Label);
    QCOMPARE(G.Inner->geometry(), QRect(5, 5, 50, 20));  // held by Sub, not by the container
    // Without LoadLayout the file is not read.
    TFixture H;
    H.Form.InitFitting("Staff", H.Box, false);
    QCOMPARE(H.Button->geometry(), QRect(10, 10, 100, 50));
}

void tst_FormComponent_Fitting::negativeAndDamagedValues()
{
    TIniFile Ini(AppPath() + "Damaged.ini");
    Ini.WriteString("Box", "Width", "300");
    Ini.WriteString("Box", "Height", "200");
    // The container takes a negative Left as it stands; its missing Top keeps the 20 of the
    // fixture.
    Ini.WriteString("Box", "Left", "-5");
    Ini.WriteString("Button", "Left", "-20");
    Ini.WriteString("Button", "Top", "-10");
    Ini.WriteString("Memo", "Left", "abc");
    Ini.WriteString("Memo", "Top", "99999999999");
    Ini.WriteString("Memo", "Width", "-40");
    Ini.WriteString("Memo", "Height", "");
    Ini.WriteString("Label", "Width", "7e3");
    // The recorder has to exist before InitFitting, so that a message about a bad value would be
    // counted.
    TMsgRecorder Rec;
    TFixture F;
    F.Form.InitFitting("Damaged", F.Box, true);
    QCOMPARE(F.Box->geometry(), QRect(-5, 20, 300, 200));
    // A control's negative position lands beyond the container. The results equal twice the loaded
    // size of Box plus the value without its sign: 2 x 300 + 20 = 620 and 2 x 200 + 10 = 410. The
    // size of Box must therefore be known before its controls are placed.
    QCOMPARE(F.Button->geometry(), QRect(620, 410, 100, 50));
    // Text, a number too large for an int, a negative width and an empty value are each passed
    // over, and the memo keeps its former bounds.
    QCOMPARE(F.Memo->geometry(), QRect(10, 100, 120, 60));
    // "7e3" is not read as 7000: a value must be a plain integer to count.
    QCOMPARE(F.Label->geometry(), QRect(200, 20, 60, 20));
    QCOMPARE(Rec.Count(), 0);
}

void tst_FormComponent_Fitting::controlsFreedBetweenInits()
{
    // A form that rebuilds its controls frees the old ones before it hooks
    // the new ones.
    TFixture F;
    F.Form.InitFitting("t7", F.Box, false);
    delete F.Memo;
    delete F.Button;
    auto *Again = new QPushButton("again", F.Box);
    Again->setObjectName("Again");
    Again->setGeometry(10, 10, 80, 30);
    // The second call must cope with the two hooked controls that are gone by now, and it picks up
    // the new button in the same container.
    F.Form.InitFitting("t7", F.Box, false);
    F.Form.FitEnabled = true;
    Drag(Again, QPoint(5, 5), QPoint(25, 15));
    // The new button moves by (20, 10) from (10, 10), which shows that it was hooked.
    QCOMPARE(Again->pos(), QPoint(30, 20));
}

void tst_FormComponent_Fitting::initTwiceLeavesEightNodes()
{
    TFixture F;
    F.Form.InitFitting("t6", F.Box, false);
    F.Form.InitFitting("t6", F.Sub, false);
    QStringList Names;
    // The nodes are direct children of the form and not of the container, so the search stops at
    // that level.
    for (QWidget *W : F.Form.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (W->objectName().startsWith("Node"))
            Names << W->objectName();
    Names.sort();
    // Comparing the whole sorted list shows leftovers of the first call as doubled names.
    QCOMPARE(Names, (QStringList{"Node0", "Node1", "Node2", "Node3", "Node4", "Node5", "Node6", "Node7"}));
    QCOMPARE(F.Form.Nodes.size(), 8);
    QCOMPARE(F.Form.Nodes[0]->size(), QSize(5, 5));
    // Nothing is framed after the container has changed, so the nodes start hidden.
    QVERIFY(!F.Form.Nodes[0]->isVisible());
    // The second container's controls move; the first one's no longer.
    F.Form.FitEnabled = true;
    // Sub is the container now, which makes Inner one of its direct children, so it can be
    // dragged.
    Drag(F.Inner, QPoint(5, 5), QPoint(15, 5));
    QCOMPARE(F.Inner->pos(), QPoint(15, 5));
    Drag(F.Button, QPoint(5, 5), QPoint(15, 5));
    QCOMPARE(F.Button->pos(), QPoint(10, 10));
}

void tst_FormComponent_Fitting::kinds()
{
    // Parent of the widgets below, so they are freed together when the test ends.
    QWidget Owner;
    // Fittable says whether the form moves this kind at all; Windowed is false for the label
    // kinds, which are moved without being framed.
    struct TKind {
        QWidget *W;
        bool Fittable, Windowed;
    } const Kinds[] = {
        {new QFrame(&Owner), true, true},           {new TsPanelMod(&Owner), true, true},
        {new QPushButton(&Owner), true, true},      {new Tk11BitBtn(&Owner), true, true},
        {new QPlainTextEdit(&Owner), true, true},   {new Tk11dbEdit(&Owner), true, true},
        {new Tk11dbEditButton(&Owner), true, true}, {new QCheckBox(&Owner), true, true},
        {new Tk11dbCheckBox(&Owner), true, true},   {new QLabel(&Owner), true, false},
        {new Tk11Label(&Owner), true, false},       {new QLineEdit(&Owner), false, true},
        {new Tk11Edit(&Owner), false, true},        {new Tk11Panel(&Owner), false, true},
        {new QWidget(&Owner), false, true},         {new TMyAdvGlassButton(&Owner), false, true},
    };
    for (const TKind &K : Kinds) {
        const char *Name = K.W->metaObject()->className();
        // The class name is the failure message, because the loop would not show otherwise which
        // kind went wrong.
        QVERIFY2(TFormComponent_Fitting::IsFittable(K.W) == K.Fittable, Name);
        QVERIFY2(TFormComponent_Fitting::IsWindowed(K.W) == K.Windowed, Name);
    }
}

void tst_FormComponent_Fitting::unsafeLayoutNames_data()
{
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QString>("File");
    QTest::newRow("plain") << "Employees" << "Employees.ini";
    QTest::newRow("arabic") << "الموظفين" << "الموظفين.ini";
    // Slashes and leading dots become underscores one for one, while later dots stay, so the
    // result is a single file name and not a path.
    QTest::newRow("parent folder") << "../../etc/x" << "___.._etc_x.ini";
    QTest::newRow("absolute") << "/tmp/x" << "_tmp_x.ini";
    QTest::newRow("backslash and colon") << "C:\\a" << "C__a.ini";
    // Replacing both dots keeps the name from meaning the parent folder.
    QTest::newRow("dots only") << ".." << "__.ini";
    QTest::newRow("empty") << "" << "_.ini";
    // A line break becomes an underscore like the separators do.
    QTest::newRow("control char") << QString("a\nb") << "a_b.ini";
}

void tst_FormComponent_Fitting::unsafeLayoutNames()
{
    QFETCH(QString, Name);
    QFETCH(QString, File);
    TFixture F;
    F.Form.InitFitting(Name, F.Box, false);
    QCOMPARE(F.Form.LayoutFileName(), AppPath() + File);
    // Saving works on request, without FitEnabled or a change to the controls.
    F.Form.SaveLayout();
    QVERIFY(QFile::exists(AppPath() + File));
    // The folder is shared by the rows, so the file is removed to keep a later existence check
    // from finding an old one.
    QFile::remove(AppPath() + File);
}

// Supplies the main function with a QApplication, which has to exist before a fixture creates its
// first widget.
QTEST_MAIN(tst_FormComponent_Fitting)
#include "tst_FormComponent_Fitting.moc"
