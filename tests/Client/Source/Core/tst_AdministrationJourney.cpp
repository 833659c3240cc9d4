// The administrator's and a rightless user's work in the real program
// against a real halvero-server, in English and in Arabic: the security
// window's Task menu opens under its button at the reading side; a deleted
// account's id never passes to a group made after it, so the log keeps
// naming who acted; choosing Security again brings the one open window to
// the front with what the server holds now. A user without rights sees the
// program's own permission message where the Tables and Value Lists windows
// cannot read what they need, and once the account is deleted the "Log in
// again" prompt says why.
#include "Client/Source/Core/ClientMainForm.h"
#include "Client/Source/Core/GroupsUsersSec.h"
#include "Client/Source/Core/Login.h"
#include "Client/Source/Core/SelectTable.h"
#include "Client/Source/Core/SetupOptions.h"
#include "Library/K11/K11_Choices.h"
#include "Library/K11/K11_Labels.h"
#include "Library/K11/K11_PageControl.h"
#include "Library/K60/K60_Ctrls.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Data/ClientDataSet.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_dbControls.h"
#include "Library/K11/K11.h"
#include "Support/FieldList.h"
#include "Support/JourneyServer.h"
#include "Support/Program/ProgramScript.h"
#include "Support/TypeText.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QJsonDocument>
#include <QLabel>
#include <QTabBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The layout direction of the running program tells its language, so the scripts need no argument
// for it: right to left counts as Arabic, anything else as English.
bool Arabic() { return QApplication::layoutDirection() == Qt::RightToLeft; }
QString Language() { return Arabic() ? QStringLiteral("ar") : QStringLiteral("en"); }

// Hidden sub-windows are left out, so the list holds what the user has on the screen, a window
// covered by another included. Its size is what tells one reopened security window from two.
QList<TGroupsUsersSec *> SecurityWindows(TProgramScript &S)
{
    QList<TGroupsUsersSec *> Found;
    for (QMdiSubWindow *W : S.Main()->MdiArea->subWindowList())
        if (auto *F = qobject_cast<TGroupsUsersSec *>(W->widget()); F && W->isVisible())
            Found << F;
    return Found;
}

// Null when no security window is visible and also when there are two or more, so a step waiting
// on this does not go on with an arbitrary one of several.
TGroupsUsersSec *Security(TProgramScript &S)
{
    const auto All = SecurityWindows(S);
    return All.size() == 1 ? All.first() : nullptr;
}

// Looks through all levels of the tree for exactly this text and takes the first hit, so the names
// the scripts use have to be unique in the tree. F must not be null.
QTreeWidgetItem *Node(TGroupsUsersSec *F, const QString &Name)
{
    const auto Items = F->Tree->findItems(Name, Qt::MatchExactly | Qt::MatchRecursive);
    return Items.isEmpty() ? nullptr : Items.first();
}

void ClickNode(TGroupsUsersSec *F, const QString &Name)
{
    QTreeWidgetItem *I = Node(F, Name);
    if (!I)
        return TProgramScript::Fail(Name + QStringLiteral(" is not in the tree"));
    // An item scrolled out of view has its rectangle outside the viewport, and a click at its
    // centre would miss it.
    F->Tree->scrollToItem(I);
    QTest::mouseClick(F->Tree->viewport(), Qt::LeftButton, {}, F->Tree->visualItemRect(I).center());
}

// Looks at the active modal widget alone: a dialog lying under another modal box gives null, just
// as a dialog with another object name does. The steps use it both to wait for a dialog and to
// fetch it once it is there.
QWidget *Modal(const QString &Name)
{
    QWidget *W = QApplication::activeModalWidget();
    return W && W->objectName() == Name ? W : nullptr;
}

// Clicks Task and reports where its menu opened against the button.
void OpenTaskMenu(TGroupsUsersSec *F)
{
    // Sends the click and nothing more; the steps wait for MenuShown, and CheckMenuPlace measures
    // the place after that.
    QTest::mouseClick(F->btnTask, Qt::LeftButton, {}, F->btnTask->rect().center());
}

// Accepts null, so the result of Security() can be passed straight in while a step is still
// waiting.
bool MenuShown(TGroupsUsersSec *F) { return F && F->mnuTask->isVisible(); }

// Call it while the menu is open. Both rectangles are in screen coordinates, and the edge that has
// to line up is the left one in English and the right one in Arabic. A wrong edge is reported as a
// failure here; the vertical place goes into the MENU line, which administrator() compares with
// "edge below".
void CheckMenuPlace(TGroupsUsersSec *F)
{
    const QRect Button(F->btnTask->mapToGlobal(QPoint(0, 0)), F->btnTask->size());
    const QRect Menu = F->mnuTask->geometry();
    const bool Edge = Arabic() ? Menu.right() == Button.right() : Menu.left() == Button.left();
    // QRect::bottom() is top + height - 1, so a button at y 100 that is 30 high has its bottom at
    // 129. "below" therefore means that the menu starts exactly on the button's last pixel row; a
    // menu starting at 130 would be "not-below".
    TProgramScript::Report(QStringLiteral("MENU %1 %2").arg(Edge ? QStringLiteral("edge") : QStringLiteral("off"),
                                                           Menu.top() == Button.bottom() ? QStringLiteral("below")
                                                                                         : QStringLiteral("not-below")));
    if (!Edge)
        TProgramScript::Fail(QStringLiteral("the Task menu opens at x %1-%2, the button spans %3-%4")
                                 .arg(Menu.left()).arg(Menu.right()).arg(Button.left()).arg(Button.right()));
}

// The click lands on the action's rectangle inside the menu, so the menu has to be open already;
// that is why each use follows a wait on MenuShown.
void ChooseInMenu(TGroupsUsersSec *F, QAction *A)
{
    QTest::mouseClick(F->mnuTask, Qt::LeftButton, {}, F->mnuTask->actionGeometry(A).center());
}

// Another workstation's administrator adds a group, as the program does:
// the id the server gives, then the row.
void AddGroupElsewhere(const QString &Name)
{
    // A connection of its own with its own login, closed when the function returns. The program's
    // session has no part in the change, so its open security window still shows the old list.
    TRawClient C;
    if (!C.Connect(quint16(ReadIniValue(QStringLiteral("Connection"), QStringLiteral("TCP"), 0).toInt())) ||
        !C.Login(QStringLiteral("admin"), ScriptAdminPassword()))
        return TProgramScript::Fail(QStringLiteral("the other workstation cannot log in"));
    // Asked for after nobody (11) was deleted, which is what makes the check in administrator()
    // worth something: the id given here has to be above 11, not the one just freed.
    const int Id = C.Call(QStringLiteral("TMethodAdmin.Get_Next_ID"), {QStringLiteral("secUsers"), QStringLiteral("User_ID"), QString()})
                       .value(QLatin1String("result"))
                       .toInt();
    const QString Error = InsertRow(C, QStringLiteral("secUsers"), {{"User_ID", Id}, {"Parent_id", 0}, {"User_name", Name}});
    if (!Error.isEmpty())
        TProgramScript::Fail(QStringLiteral("the other workstation's group: ") + Error);
}

// Parent is needed beside Id because the old values sent with the deletion hold both columns. A
// refused login or a refused deletion becomes a failure of the script.
void DeleteAccountElsewhere(int Id, int Parent)
{
    TRawClient C;
    if (!C.Connect(quint16(ReadIniValue(QStringLiteral("Connection"), QStringLiteral("TCP"), 0).toInt())) ||
        !C.Login(QStringLiteral("admin"), ScriptAdminPassword()))
        return TProgramScript::Fail(QStringLiteral("the administrator cannot log in"));
    // The condition 1=2 selects no rows; the query just ties the provider name "Del" to secUsers.
    // ApplyUpdates below refers to the provider by that name, so this call has to come first.
    C.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
           {LetterEnc(QStringLiteral("Del")), UrlLetterEnc(QStringLiteral("Select * from secUsers where 1=2")), QString()});
    const QJsonObject R =
        C.Call(QStringLiteral("Provider.ApplyUpdates"),
               {QStringLiteral("Del"), QJsonObject{{"rows", QJsonArray{QJsonObject{{"op", "delete"},
                                                                                 {"old", QJsonObject{{"User_ID", Id}, {"Parent_id", Parent}}}}}}}});
    if (R.contains(QLatin1String("error")))
        TProgramScript::Fail(QStringLiteral("deleting the account: ") + R.value(QLatin1String("error")).toString());
}

// Each step names what it waits for, the condition, and what is done then. The window is looked up
// again through Security() inside each step, so no pointer to it is carried from one step to the
// next.
void Administrator(TProgramScript &S)
{
    S.LogInAdmin();
    S.Do(QStringLiteral("choose Security"), [&S] { S.Main()->mSecurity->trigger(); });
    // Waiting for the node and not just for the window makes sure the tree is filled before it is
    // clicked.
    S.Then(
        QStringLiteral("the security window shows"), [&S] { return Security(S) && Node(Security(S), QStringLiteral("nobody")); },
        [&S] {
            S.Settle(200);
            ClickNode(Security(S), QStringLiteral("nobody"));
            OpenTaskMenu(Security(S));
        });
    S.Then(
        QStringLiteral("the Task menu shows"), [&S] { return MenuShown(Security(S)); },
        [&S] {
            CheckMenuPlace(Security(S));
            // Set before the menu item is chosen, so that the answer is ready when the question
            // about the deletion comes up.
            S.Answers = {true};
            ChooseInMenu(Security(S), Security(S)->actDelete);
        });
    // Two things have to hold: the question is gone from the screen, and the tree has followed the
    // deletion.
    S.Then(
        QStringLiteral("nobody is deleted"), [&S] { return !QApplication::activeModalWidget() && !Node(Security(S), QStringLiteral("nobody")); },
        [&S] {
            ClickNode(Security(S), QStringLiteral("Staff"));
            OpenTaskMenu(Security(S));
        });
    S.Then(
        QStringLiteral("the Task menu shows again"), [&S] { return MenuShown(Security(S)); },
        [&S] { ChooseInMenu(Security(S), Security(S)->actAddGroup); });
    S.Then(
        QStringLiteral("the group editor shows"), [] { return Modal(QStringLiteral("GroupDetails")) != nullptr; },
        [] {
            QWidget *D = Modal(QStringLiteral("GroupDetails"));
            QWidget *Name = D->findChild<QWidget *>(QStringLiteral("edtName"));
            // The click puts the focus into the name field before the typing begins.
            QTest::mouseClick(Name, Qt::LeftButton, {}, Name->rect().center());
            TypeText(Name, QStringLiteral("Clerks"));
            QWidget *Ok = D->findChild<QWidget *>(QStringLiteral("btnOk"));
            QTest::mouseClick(Ok, Qt::LeftButton, {}, Ok->rect().center());
        });
    S.Then(
        QStringLiteral("Clerks is in the tree"), [&S] { return !QApplication::activeModalWidget() && Node(Security(S), QStringLiteral("Clerks")); },
        [&S] {
            // Added only now, with the tree already filled. Auditors can therefore show up in the
            // window only if choosing Security again reads the groups anew, and that is what
            // "auditors yes" stands for in the report.
            AddGroupElsewhere(QStringLiteral("Auditors"));
            // The window is still there, under the employee list.
            S.Main()->mEmployeeDate1->trigger();
        });
    // The security window must really have lost the front here. If it were still the active one,
    // "front yes" in the report would prove nothing about choosing Security again.
    S.Then(
        QStringLiteral("the employee list is in front"),
        [&S] {
            QMdiSubWindow *A = S.Main()->MdiArea->activeSubWindow();
            return A && A->widget() && A->widget()->objectName() == QLatin1String("EmpList");
        },
        [&S] {
            S.Settle(200);
            S.Main()->mSecurity->trigger();
        });
    // Waits on SecurityWindows() and not on Security(), which is null with two windows: a second
    // window is then reported as "windows 2" instead of leaving the step waiting. The old window
    // under the list can satisfy this at once, so the Settle that follows gives the command time
    // to take effect.
    S.Then(
        QStringLiteral("Security chosen again"), [&S] { return !SecurityWindows(S).isEmpty(); },
        [&S] {
            S.Settle(300);
            const auto All = SecurityWindows(S);
            QMdiSubWindow *A = S.Main()->MdiArea->activeSubWindow();
            TProgramScript::Report(QStringLiteral("SECURITY windows %1 front %2 auditors %3")
                                       .arg(All.size())
                                       .arg(A && A->widget() == All.first() ? QStringLiteral("yes") : QStringLiteral("no"))
                                       .arg(Node(All.first(), QStringLiteral("Auditors")) ? QStringLiteral("yes") : QStringLiteral("no")));
            for (const QString &F : WindowFaults(All.first()))
                TProgramScript::Fail(QStringLiteral("security: ") + F);
            SaveShot(All.first(), QStringLiteral("administration/%1/security-again").arg(Language()));
            S.Answers = {true};
            S.Main()->mEndProgram->trigger();
        });
    S.ExpectEnd(10000);
}

// "plain" holds no right at all.
void Rightless(TProgramScript &S)
{
    S.LogIn(QStringLiteral("plain"), QStringLiteral("pw"));
    S.WaitReady();
    S.Do(QStringLiteral("choose Tables"), [&S] { S.Main()->mNewTable->trigger(); });
    // The condition wants the Tables window itself as the active modal widget, so a modal message
    // lying over it keeps the step waiting until that message has been answered.
    S.Then(
        QStringLiteral("the Tables window shows"), [] { return Modal(QStringLiteral("MigrateDb")) != nullptr; },
        [] {
            TProgramScript::Report(QStringLiteral("TABLES open"));
            Modal(QStringLiteral("MigrateDb"))->close();
        });
    S.Then(
        QStringLiteral("the Tables window closes"), [] { return !QApplication::activeModalWidget(); },
        [&S] { S.Main()->SetupValueList1->trigger(); });
    // No window is expected from Setup Value List for this user, just the permission message; the
    // command has answered when no modal widget is left.
    S.Then(
        QStringLiteral("Setup Value List has answered"), [] { return !QApplication::activeModalWidget(); },
        [&S] {
            S.Settle(300);
            // The administrator deletes the account meanwhile.
            DeleteAccountElsewhere(11, 10);
            // The first menu command after the account was deleted. It is what brings up the login
            // prompt that the next step waits for.
            S.Main()->mUserReport->trigger();
        });
    S.Then(
        QStringLiteral("the login asks again"), [] { return Modal(QStringLiteral("SecLogin")) != nullptr; },
        [&S] {
            S.Settle(200);
            auto *L = static_cast<TSecLogin *>(Modal(QStringLiteral("SecLogin")));
            // A hidden label is reported as "-". The test then fails on its text check and shows
            // that dash, which tells a missing reason from a wrong one.
            TProgramScript::Report(QStringLiteral("WHY ") + (L->lblWhy->isVisible() ? L->lblWhy->Caption() : QStringLiteral("-")));
            for (const QString &F : WindowFaults(L))
                TProgramScript::Fail(QStringLiteral("log in again: ") + F);
            SaveShot(L, QStringLiteral("administration/%1/log-in-again").arg(Language()));
            // Cancelled, because there is no account left to log in with.
            QTest::mouseClick(L->btnCancel, Qt::LeftButton, {}, L->btnCancel->rect().center());
        });
    S.Then(
        QStringLiteral("the prompt is answered"), [] { return !Modal(QStringLiteral("SecLogin")) && !QApplication::activeModalWidget(); },
        [&S] {
            S.Settle(300);
            S.Answers = {true};
            S.Main()->mEndProgram->trigger();
        });
    // Leaving may ask for the password once more; it is cancelled too.
    S.Then(
        QStringLiteral("the program ends"), [] { return Modal(QStringLiteral("SecLogin")) != nullptr; },
        [] {
            auto *L = static_cast<TSecLogin *>(Modal(QStringLiteral("SecLogin")));
            QTest::mouseClick(L->btnCancel, Qt::LeftButton, {}, L->btnCancel->rect().center());
        },
        8000);
    S.ExpectEnd(10000);
}


// How plainly a disabled label's text stands from its background: the
// largest difference of lightness between any of its pixels and the most
// common one (0 to 255).
int TextContrast(QWidget *Label)
{
    // Works on the label as it is really drawn. The most frequent colour is taken for the
    // background, so the result holds as long as the text covers less of the label than its
    // background does. An image without pixels gives 0, which counts as faint.
    const QImage I = Label->grab().toImage();
    QHash<QRgb, int> Count;
    for (int Y = 0; Y < I.height(); ++Y)
        for (int X = 0; X < I.width(); ++X)
            ++Count[I.pixel(X, Y)];
    QRgb Back = 0;
    int Most = -1;
    for (auto It = Count.cbegin(); It != Count.cend(); ++It)
        if (It.value() > Most) {
            Most = It.value();
            Back = It.key();
        }
    // Colours are compared by their grey value. On a background of 240, text of 120 gives 120 and
    // passes the limit of 90 used in Options, while text of 160 gives 80 and is reported as "faint
    // 80". Taking the largest difference keeps the paler, smoothed edges of the letters from
    // lowering the result.
    const int B = qGray(Back);
    int Best = 0;
    for (auto It = Count.cbegin(); It != Count.cend(); ++It)
        Best = qMax(Best, qAbs(qGray(It.key()) - B));
    return Best;
}

// The program options and the table picker as the administrator sees them.
void Options(TProgramScript &S)
{
    S.LogInAdmin();
    // The action named mAttachedDevices is the one that opens the options form, whose object name
    // is SetupOptions.
    S.Do(QStringLiteral("choose General options"), [&S] { S.Main()->mAttachedDevices->trigger(); });
    S.Then(
        QStringLiteral("the options show"), [] { return Modal(QStringLiteral("SetupOptions")) != nullptr; },
        [&S] {
            S.Settle(300);
            // The cast is unchecked and rests on the object name alone, so a form named
            // SetupOptions has to be a TSetupOptions.
            auto *F = static_cast<TSetupOptions *>(Modal(QStringLiteral("SetupOptions")));
            QTabBar *Tabs = F->PageControl1->TabBar();
            // The tabs fit when the width they ask for is no more than the width they have: 640
            // asked for in a row of 600 would be an overflow.
            const bool Fits = Tabs->sizeHint().width() <= Tabs->width();
            TProgramScript::Report(QStringLiteral("TABS %1").arg(Fits ? QStringLiteral("fit") : QStringLiteral("overflow")));
            if (!Fits)
                TProgramScript::Fail(QStringLiteral("the tab row needs %1 px of %2").arg(Tabs->sizeHint().width()).arg(Tabs->width()));
            // Every check box of the form is the library's generation-6 one.
            const qsizetype Boxes = F->findChildren<Tk60CheckBox *>().size();
            // Two conditions: equal counts mean there is no QCheckBox beyond the Tk60 ones, and
            // Tk11CheckBox is looked for separately. One plain QCheckBox more would make it 27
            // against 28, and the report would begin with "not all".
            const bool AllK60 = Boxes == F->findChildren<QCheckBox *>().size() && F->findChildren<Tk11CheckBox *>().isEmpty();
            TProgramScript::Report(QStringLiteral("K60 %1 check boxes %2, %3 colour buttons")
                                       .arg(AllK60 ? QStringLiteral("all") : QStringLiteral("not all"))
                                       .arg(Boxes)
                                       .arg(F->findChildren<Tk60ColorButton *>().size()));
            // "Print needs the admin password" ticked and unticked by the user.
            Tk60CheckBox *Print = F->chPrintAdminPassword;
            QStringList States;
            // Two clicks, so the box ends as it began. Each lands 8 px in from the side where
            // reading starts: x 8 in English, and x 192 in Arabic for a control 200 wide. The
            // state of xmaxPrint_count is noted after each click, and the test expects "on off":
            // enabled by the first, disabled by the second.
            for (int I = 0; I < 2; ++I) {
                // On the box, at the reading side.
                QTest::mouseClick(Print, Qt::LeftButton, {},
                                  QPoint(Print->isRightToLeft() ? Print->width() - 8 : 8, Print->height() / 2));
                States << (F->xmaxPrint_count->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"));
                // The labels are measured while the count field is disabled, since it is their
                // dimmed look that has to stay readable.
                if (!F->xmaxPrint_count->isEnabled()) {
                    for (QLabel *L : F->xmaxPrint_count->parentWidget()->findChildren<QLabel *>())
                        if (L->isVisible() && !L->text().isEmpty())
                            TProgramScript::Report(QStringLiteral("DIM %1").arg(TextContrast(L) >= 90 ? QStringLiteral("readable")
                                                                                                   : QStringLiteral("faint %1").arg(TextContrast(L))));
                    // A second pass for the library's own labels, recognised by class name. Both
                    // passes search everything below the field's parent, so the number of DIM
                    // lines depends on the form's layout; the test asks that there are some and
                    // that all of them say "readable".
                    for (QWidget *L : F->xmaxPrint_count->parentWidget()->findChildren<QWidget *>())
                        if (L->inherits("Tk11CustomLabel") && L->isVisible())
                            TProgramScript::Report(QStringLiteral("DIM %1").arg(TextContrast(L) >= 90 ? QStringLiteral("readable")
                                                                                                   : QStringLiteral("faint %1").arg(TextContrast(L))));
                    SaveShot(F, QStringLiteral("administration/%1/options-print-off").arg(Language()));
                }
            }
            TProgramScript::Report(QStringLiteral("PRINT ") + States.join(u' '));
            for (int I = 0; I < F->PageControl1->PageCount(); ++I) {
                Tk11TabSheet *P = F->PageControl1->Pages(I);
                // A page whose tab is hidden cannot be reached by the user, so it is neither
                // checked nor photographed.
                if (!P->TabVisible())
                    continue;
                // WindowFaults and SaveShot are given the whole form, so the page has to be
                // brought up and settled first. Its object name goes in front of each fault, to
                // show which page was open when it was found.
                F->PageControl1->SetActivePage(P);
                S.Settle(50);
                for (const QString &Fault : WindowFaults(F))
                    TProgramScript::Fail(P->objectName() + QStringLiteral(": ") + Fault);
                SaveShot(F, QStringLiteral("administration/%1/options-%2").arg(Language(), P->objectName()));
            }
            QTest::keyClick(F, Qt::Key_Escape);
        });
    S.Then(
        QStringLiteral("the options close"), [] { return !QApplication::activeModalWidget(); },
        [&S] { S.Main()->findChild<QAction *>(QStringLiteral("mData"))->trigger(); });
    S.Then(
        QStringLiteral("the table picker shows"), [] { return Modal(QStringLiteral("TableSearch")) != nullptr; },
        [&S] {
            S.Settle(200);
            auto *P = static_cast<TTableSearch *>(Modal(QStringLiteral("TableSearch")));
            QStringList Titles;
            for (int I = 0; I < P->GValueList->Columns().Count(); ++I)
                Titles << P->GValueList->Columns().GetColumn(I)->Title()->Caption();
            // The first of two TITLES lines. The second is written after sorting and filtering,
            // and the test wants the two to be equal.
            TProgramScript::Report(QStringLiteral("TITLES ") + Titles.join(QStringLiteral(" | ")));
            TProgramScript::Report(QStringLiteral("PICKER ROWS %1").arg(P->db->RecordCount()));
            // Both columns whole in the picker as it opens.
            if (P->GValueList->horizontalScrollBar()->isVisible())
                TProgramScript::Fail(QStringLiteral("the table picker's columns do not fit"));
            // Sorted by a click on a title, and filtered as the user types:
            // the same titles.
            for (QHeaderView *H : P->GValueList->findChildren<QHeaderView *>())
                if (H->orientation() == Qt::Horizontal && H->count() > 1) {
                    // The last column, index 1 when there are two. The click goes to the middle of
                    // its title: a section that starts at 60 in the viewport and is 200 wide is
                    // hit at x 160.
                    const int Section = H->count() - 1;
                    const QPoint At(H->sectionViewportPosition(Section) + H->sectionSize(Section) / 2, H->height() / 2);
                    QTest::mouseClick(H->viewport(), Qt::LeftButton, {}, At);
                    S.Settle(100);
                }
            QTest::mouseClick(P->txttable, Qt::LeftButton, {}, P->txttable->rect().center());
            // The beginning of "Visitors", the table optionsAndTablePicker() creates, so the
            // filter has something to find.
            TypeText(P->txttable, QStringLiteral("Vis"));
            S.Settle(200);
            // Emptied and read from the grid again; the earlier list would not show a title that
            // sorting or filtering had changed.
            Titles.clear();
            for (int I = 0; I < P->GValueList->Columns().Count(); ++I)
                Titles << P->GValueList->Columns().GetColumn(I)->Title()->Caption();
            TProgramScript::Report(QStringLiteral("TITLES ") + Titles.join(QStringLiteral(" | ")));
            SaveShot(P, QStringLiteral("administration/%1/table-picker-filtered").arg(Language()));
            for (const QString &Fault : WindowFaults(P))
                TProgramScript::Fail(QStringLiteral("table picker: ") + Fault);
            SaveShot(P, QStringLiteral("administration/%1/table-picker").arg(Language()));
            QTest::mouseClick(P->btnCancel, Qt::LeftButton, {}, P->btnCancel->rect().center());
        });
    S.Then(
        QStringLiteral("the table picker closes"), [] { return !QApplication::activeModalWidget(); },
        [&S] {
            S.Answers = {true};
            S.Main()->mEndProgram->trigger();
        });
    S.ExpectEnd(10000);
}

// J.Run() names a script by these keys, so a key and the first argument of the matching Run call
// have to be changed together.
const QHash<QString, TScenario> Scenarios = {{QStringLiteral("options"), Options},
                                             {QStringLiteral("administrator"), Administrator},
                                             {QStringLiteral("rightless"), Rightless}};

// Group "Staff" (10) without rights and its user Name (11), password "pw".
void AddStaff(TJourneyServer &J, const QString &Name)
{
    // The group goes in before the user, whose Parent_id points to it. The ids are fixed because
    // the queries and DeleteAccountElsewhere(11, 10) name them. InsertRow gives an empty text on
    // success. A QCOMPARE that fails in here leaves this function, not the test method that called
    // it.
    QCOMPARE(InsertRow(J.Admin, QStringLiteral("secUsers"), {{"User_ID", 10}, {"Parent_id", 0}, {"User_name", "Staff"}}), QString());
    QCOMPARE(InsertRow(J.Admin, QStringLiteral("secUsers"),
                       {{"User_ID", 11}, {"Parent_id", 10}, {"User_name", Name}, {"User_pass", LetterEnc(QStringLiteral("pw"))}}),
             QString());
}

} // namespace

// Each test prepares a server, runs one script in the program and then judges the run twice over:
// by the lines the script reported and, except for the options, by what the server's database
// holds afterwards. The _data methods share JourneyLanguages(), which has to supply the "Language"
// column that QFETCH reads.
class tst_AdministrationJourney : public QObject {
    Q_OBJECT
private slots:
    void administrator_data() { JourneyLanguages(); }
    void administrator();
    void rightlessUser_data() { JourneyLanguages(); }
    void rightlessUser();
    void optionsAndTablePicker_data() { JourneyLanguages(); }
    void optionsAndTablePicker();
};

void tst_AdministrationJourney::administrator()
{
    QFETCH(QString, Language);
    // A local object, so each language has a server of its own and the fixed ids 10 and 11 can be
    // inserted again.
    TJourneyServer J;
    QVERIFY2(J.Start(), qPrintable(J.Server.Error()));
    AddStaff(J, QStringLiteral("nobody"));
    // nobody's log: a refused and a good login.
    for (const char *Pass : {"wrong", "pw"}) {
        // A new connection for each attempt. The result of Login is not looked at, since the first
        // one is meant to be refused; the count of log rows below shows whether both left a trace.
        TRawClient C;
        QVERIFY(C.Connect(J.Server.TcpPort()));
        C.Login(QStringLiteral("nobody"), QString::fromLatin1(Pass));
    }
    // Counted by id and not by name: these are the rows that would seem to be another's if a later
    // group were given 11.
    const QString NobodysLog = QStringLiteral("select count(*) from secLog where User_id=11");
    const QString Logged = J.Server.Query(NobodysLog);
    // Two attempts have to leave at least two rows. An answer that is not a number converts to 0
    // and fails here too, with its text shown.
    QVERIFY2(Logged.toInt() >= 2, qPrintable(Logged));

    const TProgramResult R = J.Run(QStringLiteral("administrator"), Language, 180000);
    // First whether the program ended properly, then whether the script complained, and after that
    // the single lines, so that the first message is the one closest to the cause.
    QVERIFY2(R.Finished && R.ExitCode == 0, qPrintable(R.Describe()));
    QVERIFY2(R.Fails().isEmpty(), qPrintable(R.Describe()));
    // One line although the menu opens twice, because the script calls CheckMenuPlace for the
    // first opening only.
    QCOMPARE(R.Starting(QStringLiteral("MENU ")), QStringList{QStringLiteral("edge below")});
    QCOMPARE(R.Starting(QStringLiteral("SECURITY ")), QStringList{QStringLiteral("windows 1 front yes auditors yes")});

    // nobody is gone; the groups made after it took new ids, and nobody's
    // log rows name no one else.
    QCOMPARE(J.Server.Query(QStringLiteral("select count(*) from secUsers where User_ID=11 or User_name='nobody'")), QStringLiteral("0"));
    // The comparison yields 1 or 0 in SQL, and the inner order by id puts Clerks, made first, in
    // front. A Clerks that had taken over id 11 would read "Clerks>0".
    QCOMPARE(J.Server.Query(QStringLiteral("select group_concat(User_name || '>' || (User_ID>11), ',') from "
                                           "(select * from secUsers where User_name in ('Clerks','Auditors') order by User_ID)")),
             QStringLiteral("Clerks>1,Auditors>1"));
    // The same number as before the run: the deletion took no log rows with it, and nothing was
    // logged under 11 since.
    QCOMPARE(J.Server.Query(NobodysLog), Logged);
    // Joined through the id, as a reader of the log would find the name. nobody's rows drop out
    // because their id has no user any more; they would turn up here if one of the new groups had
    // been given it.
    QCOMPARE(J.Server.Query(QStringLiteral("select count(*) from secLog inner join secUsers on secLog.User_id=secUsers.User_ID "
                                           "where secUsers.User_name in ('Clerks','Auditors')")),
             QStringLiteral("0"));
}

void tst_AdministrationJourney::rightlessUser()
{
    QFETCH(QString, Language);
    const bool Ar = Language == QLatin1String("ar");
    TJourneyServer J;
    QVERIFY2(J.Start(), qPrintable(J.Server.Error()));
    AddStaff(J, QStringLiteral("plain"));
    // One row to start with, so that the count of 1 at the end shows that the list was neither
    // removed nor joined by another.
    QCOMPARE(InsertRow(J.Admin, QStringLiteral("ValueLists"), {{"List_id", 1}, {"List_name", "Grades"}}), QString());
    const QString Lists = QStringLiteral("select count(*) from ValueLists");

    const TProgramResult R = J.Run(QStringLiteral("rightless"), Language, 180000);
    QVERIFY2(R.Finished && R.ExitCode == 0, qPrintable(R.Describe()));
    QVERIFY2(R.Fails().isEmpty(), qPrintable(R.Describe()));
    QCOMPARE(R.Starting(QStringLiteral("TABLES ")), QStringList{QStringLiteral("open")});
    // Spelled letter for letter as the program shows it, because the boxes are compared for
    // equality.
    const QString NoRight = Ar ? QStringLiteral("خطأ: ليس لديك الصلاحية لتنفيذ هذا الامر")
                               : QStringLiteral("Error: You have no premission to do this task");
    // An entry is the text of a box, then " -> " and the button that answered it. More boxes may
    // follow the two permission messages, so a minimum is asked for, which the two at() calls
    // need.
    const QStringList Boxes = R.Boxes();
    // The Tables window, then Setup Value List: the program's own words.
    QVERIFY2(Boxes.size() >= 2, qPrintable(R.Describe()));
    QCOMPARE(Boxes.at(0), NoRight + QStringLiteral(" -> OK"));
    QCOMPARE(Boxes.at(1), NoRight + QStringLiteral(" -> OK"));
    for (const QString &B : Boxes) {
        QVERIFY2(!B.contains(QLatin1String("prohibited")) && !B.contains(QLatin1String("Not logged in")), qPrintable(B));
        // Three Latin letters in a row count as English left in an Arabic box: "Error" would fail,
        // "OK" would not. The button's name is cut off first, as it is not part of the message.
        if (Ar) // the box's text, before the button that answered it
            QVERIFY2(!B.section(QStringLiteral(" -> "), 0, 0).contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}"))), qPrintable(B));
    }
    const QStringList Why = R.Starting(QStringLiteral("WHY "));
    // One line even if the prompt comes up again on leaving, because the script reports the reason
    // at the first prompt only.
    QCOMPARE(Why.size(), 1);
    QVERIFY2(Ar ? Why.first().contains(QStringLiteral("حُذف الحساب")) && Why.first().contains(QStringLiteral("كلمة المرور"))
                : Why.first().contains(QLatin1String("account was deleted")) && Why.first().contains(QLatin1String("password")),
             qPrintable(Why.first()));
    // The server refused the reads; nothing was written.
    QCOMPARE(J.Server.Query(Lists), QStringLiteral("1"));
}

void tst_AdministrationJourney::optionsAndTablePicker()
{
    QFETCH(QString, Language);
    const bool Ar = Language == QLatin1String("ar");
    TJourneyServer J;
    QVERIFY2(J.Start(), qPrintable(J.Server.Error()));
    // A table for the picker to list.
    const QJsonObject Made = J.Admin.Call(
        QStringLiteral("TMethodAdmin.CreateTableSchema"),
        {QStringLiteral("Visitors"),
         QJsonObject{{"base64", QString::fromLatin1(FieldListPacket({{QStringLiteral("FullName"), 0, 100}}).toBase64())}},
         QJsonValue::Null, 0});
    // A reply without a "result" converts to false, so a refused call fails here and the whole
    // reply is printed.
    QVERIFY2(Made.value(QLatin1String("result")).toBool(), qPrintable(QJsonDocument(Made).toJson()));
    const TProgramResult R = J.Run(QStringLiteral("options"), Language, 180000);
    QVERIFY2(R.Finished && R.ExitCode == 0, qPrintable(R.Describe()));
    QVERIFY2(R.Fails().isEmpty(), qPrintable(R.Describe()));
    QCOMPARE(R.Starting(QStringLiteral("TABS ")), QStringList{QStringLiteral("fit")});
    // The numbers are those of the form as it stands; adding or removing a check box or a colour
    // button means changing this line.
    QCOMPARE(R.Starting(QStringLiteral("K60 ")), QStringList{QStringLiteral("all check boxes 27, 2 colour buttons")});
    QCOMPARE(R.Starting(QStringLiteral("PRINT ")), QStringList{QStringLiteral("on off")});
    const QStringList Dim = R.Starting(QStringLiteral("DIM "));
    // Without the test for an empty list, a run that measured no label at all would pass, as 0
    // equals 0.
    QVERIFY2(!Dim.isEmpty() && Dim.count(QStringLiteral("readable")) == Dim.size(), qPrintable(Dim.join(u',')));
    // The one row is the Visitors table created above, counted before the filter is typed.
    QCOMPARE(R.Starting(QStringLiteral("PICKER ROWS ")), QStringList{QStringLiteral("1")});
    const QString Titles = Ar ? QStringLiteral("الرقم | اسم الجدول") : QStringLiteral("No. | Table name");
    // Two equal entries, one from before the sorting and filtering and one from after. The extra
    // parentheses keep the comma in the braces from splitting the macro's arguments.
    QCOMPARE(R.Starting(QStringLiteral("TITLES ")), (QStringList{Titles, Titles}));
}

HV_PROGRAM_TEST_MAIN(tst_AdministrationJourney, Scenarios)
#include "tst_AdministrationJourney.moc"
