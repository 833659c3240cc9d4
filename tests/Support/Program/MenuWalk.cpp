/*
 * Drives the running client through its menus as a queue of script steps, with a table telling
 * what each entry should bring up. AddMenuWalk queues planning steps; when one runs, it reads the
 * real menus and inserts the steps for the entries it finds directly behind itself. AddEntry turns
 * an entry into the sequence choose, await, check and close, and AwaitInnerTree does the same,
 * recursively, for dialogs opened from that window. Steps run long after the functions that queue
 * them have returned, so they hold copies of names and rows and look windows up afresh. A window
 * has to be gone before the next step can rely on the one beneath it.
 */
#include "MenuWalk.h"
#include "ProgramScript.h"
#include "Client/Source/Cards/CardDocument.h"
#include "Client/Source/Core/ClientMainForm.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/MainCommands.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Platform/Base/Crc32.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/Field.h"
#include "Platform/Report/Report.h"
#include "Library/PackMods/AlphaComponentMineDB.h"

#include "../FieldList.h"
#include "../../Client/Source/Cards/CardTestSupport.h"
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QTest>

// The table is built on the first call and lives until the program ends, so pointers and
// references to its rows stay valid. Rows are looked up by Item; their own order has no effect,
// since the menus decide the order of the walk.
const QList<TWalkEntry> &WalkTable()
{
    // The order inside an Inner list does matter: its dialogs are opened from top to bottom in the
    // same window, and a later one may need what an earlier one left behind. Nesting means "opened
    // from that dialog": mUserReport gives the pictures mUserReport-btnPrint, then
    // -btnPrint-btnPrint, then -btnPrint-btnPrint-properties.
    static const QList<TWalkEntry> Table = {
        {QStringLiteral("mSecurity"), wkChildWindow, QStringLiteral("GroupsUsersSec"),
         {{QStringLiteral("btnOptions"), QStringLiteral("SetupOptions")},
          {QStringLiteral("btnTask/actModify"), QStringLiteral("UserDetails")},
          {QStringLiteral("btnTask/actLog"), QStringLiteral("UserLog")}}},
        {QStringLiteral("mUserReport"), wkDialog, QStringLiteral("UserLog"),
         {{QStringLiteral("btnSearch/btnPrint"), QStringLiteral("frxPreviewForm"), QString(),
           {{QStringLiteral("btnPrint"), QStringLiteral("PrintDialog"), QString(),
             {{QStringLiteral("properties"), QStringLiteral("QPrintPropertiesDialog")}}}}}}},
        {QStringLiteral("mCardreport"), wkChildWindow, QStringLiteral("RepUserTable"),
         {{QStringLiteral("btnUserName"), QStringLiteral("SelectUser")},
          {QStringLiteral("btnTableName"), QStringLiteral("TableSearch")},
          {QStringLiteral("btnDateFrom"), QStringLiteral("TFormCalendar")}}},
        {QStringLiteral("mCardPrint"), wkChildWindow, QStringLiteral("RepUserTable"),
         {{QStringLiteral("btnTableName"), QStringLiteral("TableSearch")}}},
        {QStringLiteral("mData"), wkPickedChildWindow, QStringLiteral("GeneralTableForm"),
         {{QStringLiteral("btnCustomize"), QStringLiteral("CustomizeColumns")},
          {QStringLiteral("PImage_btn1"), QStringLiteral("CamCaptureForm")},
          {QStringLiteral("PImage_btn2"), QStringLiteral("PictureFileDialog")},
          {QStringLiteral("PImage_btn3"), QStringLiteral("ScanForm")},
          {QStringLiteral("btnSearch/btn3/PImage_pnl:dblclick"), QStringLiteral("FormEditImage")},
          // With the record found, the card list taken with OK: the print dialog follows by itself.
          {QStringLiteral("btnPrint"), QStringLiteral("ReportListF"), QStringLiteral("btnOk")},
          {QString(), QStringLiteral("PrintDialog"), QString(),
           {{QStringLiteral("properties"), QStringLiteral("QPrintPropertiesDialog")}}},
          {QStringLiteral("btnDesign"), QStringLiteral("CardDesignForm2"), QString(),
           {{QStringLiteral("btnAddField"), QStringLiteral("AskForFieldF"), QString(),
             {{QStringLiteral("cmbType=2/btnImage"), QStringLiteral("TImageEdit_")}}},
            {QStringLiteral("btnAddDesign"), QStringLiteral("CardDetails")}}}}},
        {QStringLiteral("mSetupData1"), wkChildWindow, QStringLiteral("SetupList")},
        {QStringLiteral("SetupValueList1"), wkChildWindow, QStringLiteral("SetupValueList")},
        {QStringLiteral("mEmployeeDate1"), wkChildWindow, QStringLiteral("EmpList"),
         {{QStringLiteral("btn_xReligionID"), QStringLiteral("ListsSearch")},
          {QStringLiteral("btn_xcontract"), QStringLiteral("GeneralSearch")},
          {QStringLiteral("btnAdd"), QStringLiteral("EmpForm")}}},
        {QStringLiteral("mabout"), wkDialog, QStringLiteral("AppAbout")},
        {QStringLiteral("Setupclocks1"), wkDialog, QStringLiteral("SetupClock")},
        {QStringLiteral("mNewTable"), wkDialog, QStringLiteral("MigrateDb"),
         {{QStringLiteral("btnOpenDB"), QStringLiteral("SourceFileDialog")},
          {QStringLiteral("btnExcel"), QStringLiteral("WorkbookFileDialog")},
          {QStringLiteral("btnServerDB"), QStringLiteral("ServerAddressDialog")},
          {QStringLiteral("btnSelectTable"), QStringLiteral("TableSearch")}}},
        {QStringLiteral("mCardDesign"), wkDialog, QStringLiteral("CardDesignForm2"),
         {{QStringLiteral("btnTable"), QStringLiteral("TableSearch")}}},
        {QStringLiteral("mniFingureSearch1"), wkChildWindow, QStringLiteral("FullAutoPullForm"),
         {{QStringLiteral("xbtntable"), QStringLiteral("TableSearch")}}},
        {QStringLiteral("RepaireDB1"), wkQuestion, QString()},
        {QStringLiteral("mEndProgram"), wkQuestion, QString()},
        {QStringLiteral("mChangeUser"), wkLogin, QString()},
        // The parametric card designer's entry stays hidden; nothing else
        // reaches it, so the walk triggers the entry's action.
        {QStringLiteral("mCardDesign2"), wkChildWindow, QStringLiteral("CardDesignForm"),
         {{QStringLiteral("xTableNameBtn"), QStringLiteral("TableSearch"), QStringLiteral("btnOk")},
          {QStringLiteral("btnCreate"), QStringLiteral("ReportDesigner")}},
         true},
    };
    return Table;
}

namespace {

QString WalkLanguage()
{
    // The language is read off the layout direction, so this has to be called when the program has
    // already set its interface up. The result is the first part of the picture names and thereby
    // their folder.
    return QApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("ar") : QStringLiteral("en");
}

QMdiSubWindow *ChildWindow(const QString &Name)
{
    // Conditions are polled at times when the main form may not exist yet, so its absence counts
    // as "no such window".
    if (!ClientMainForm)
        return nullptr;
    // Compares the name of the form inside the frame but returns the frame, since that is what
    // gets closed. A hidden child window is still in this list, so the steps that wait for a
    // window to close wait until it has left the area, not merely until it is out of sight.
    for (QMdiSubWindow *S : ClientMainForm->MdiArea->subWindowList())
        if (S->widget() && S->widget()->objectName() == Name)
            return S;
    return nullptr;
}

// Qt's own dialogs that the program does not name (the print dialog's
// properties) go by their class.
QWidget *ModalWindow(const QString &Name)
{
    // Looks at the front modal window alone. A dialog that lies under one of its own dialogs is
    // therefore not found until that inner one has gone, which is why the walk waits for the inner
    // one to close before it presses anything further.
    QWidget *W = QApplication::activeModalWidget();
    // The class name counts only when the object name is empty; a dialog with another name of its
    // own is never matched by its class.
    const bool Named = W && (W->objectName() == Name ||
                             (W->objectName().isEmpty() && QLatin1String(W->metaObject()->className()) == Name));
    return Named && W->isVisible() ? W : nullptr;
}

// Presses each of Controls (object names below Window, split by "/") as a
// user would: a button is clicked; a menu item is clicked in the menu that
// shows it; a control named with ":dblclick" is scrolled into view and
// double-clicked; "list=2" chooses the list's third entry. No controls:
// nothing is pressed (the dialog comes by itself).
void Press(QWidget *Window, const QString &Controls)
{
    // Abort ends the process, so the code after each check may use the pointer without a return.
    // For "btnTask/actModify" the first round clicks the button, and the second finds no button of
    // that name and goes on to look for an action in the menu now open. An empty string gives no
    // rounds at all.
    for (const QString &Name : Controls.split(u'/', Qt::SkipEmptyParts)) {
        if (Name.contains(u'=')) {
            auto *C = Window->findChild<QComboBox *>(Name.section(u'=', 0, 0));
            // The index counts from zero: "cmbType=2" gives 2, which needs a list of at least
            // three entries.
            const int Index = Name.section(u'=', 1).toInt();
            if (!C || !C->isVisible() || !C->isEnabled() || Index >= C->count())
                TProgramScript::Abort(QStringLiteral("%1 cannot be chosen in %2").arg(Name, Window->objectName()));
            // Set from code, the choice raises the list's currentIndexChanged if the index
            // differs, but not activated, which Qt keeps for a choice made by the user.
            C->setCurrentIndex(Index);
            continue;
        }
        if (Name.endsWith(QLatin1String(":dblclick"))) {
            QWidget *W = Window->findChild<QWidget *>(Name.section(u':', 0, 0));
            if (!W || !W->isVisible())
                TProgramScript::Abort(QStringLiteral("%1 is not shown in %2").arg(Name, Window->objectName()));
            // Climbs from the control to the nearest scroll area and scrolls that one; areas
            // further out are left as they are.
            for (QWidget *P = W->parentWidget(); P; P = P->parentWidget())
                if (auto *Area = qobject_cast<QScrollArea *>(P)) {
                    Area->ensureWidgetVisible(W);
                    break;
                }
            QTest::mouseDClick(W, Qt::LeftButton, {}, W->rect().center());
            continue;
        }
        // Buttons are tried before actions, so a name borne by both means the button.
        if (auto *B = Window->findChild<QAbstractButton *>(Name)) {
            QTest::mouseClick(B, Qt::LeftButton);
            continue;
        }
        // A dropped menu is a window of its own, so it is searched for among the top-level widgets
        // and not below Window. If there is no such action, Shown stays null and the test below
        // stops before it touches A.
        QAction *A = Window->findChild<QAction *>(Name);
        QMenu *Shown = nullptr;
        for (QWidget *W : QApplication::topLevelWidgets())
            if (auto *M = qobject_cast<QMenu *>(W); M && M->isVisible() && A && M->actions().contains(A))
                Shown = M;
        if (!Shown || !A->isVisible() || !A->isEnabled())
            TProgramScript::Abort(QStringLiteral("%1 cannot be chosen in %2").arg(Name, Window->objectName()));
        // An action has no widget to click: the click goes to the menu, at the middle of the
        // item's rectangle in the menu's own coordinates.
        QTest::mouseClick(Shown, Qt::LeftButton, {}, Shown->actionGeometry(A).center());
    }
}

void Check(QWidget *W, const QString &Shot)
{
    // Layout faults and picture faults are gathered first and then reported one by one under the
    // picture's name, so one bad window yields its whole list and the walk goes on. The picture of
    // a child window shows the entire main window around it.
    QStringList Faults = WindowFaults(W);
    Faults << SaveShot(W, Shot);
    for (const QString &F : Faults)
        TProgramScript::Fail(Shot + QStringLiteral(": ") + F);
}

// The window Name is up: the active modal window, or a child window shown.
bool InnerShown(const QString &Name)
{
    // A modal window must also be the active one before it counts as up; for a child window being
    // visible is enough.
    return (ModalWindow(Name) && QApplication::activeWindow() == ModalWindow(Name)) ||
           (ChildWindow(Name) && ChildWindow(Name)->isVisible());
}

// An inner dialog's part of its picture's name: its last control, or its
// own name when it comes by itself.
QString ShotPart(const TWalkInner &In)
{
    // "btnSearch/btn3/PImage_pnl:dblclick" gives "PImage_pnl" and "cmbType=2/btnImage" gives
    // "btnImage". Two rows of one list that end in the same control would write to the same
    // picture file.
    return In.Controls.isEmpty() ? In.Window : In.Controls.section(u'/', -1).section(u':', 0, 0);
}

// What a control inside a child window brings up: a modal window (as
// AwaitDialog) or another child window, checked, pictured and closed through
// its frame.
void AwaitInner(TProgramScript &S, const QString &Name, const QString &Shot, const QString &Accept = QString())
{
    // The strings are captured by value because the step runs after this function has returned;
    // the script is captured by reference and has to outlive its steps.
    S.Then(
        Name + QStringLiteral(" shows"),
        [=] { return InnerShown(Name); },
        [=, &S] {
            // Lets the program paint and run its timers for a moment. The script's own polling is
            // paused meanwhile, so no other step starts and no box is answered.
            S.Settle(100);
            if (QWidget *W = ModalWindow(Name)) {
                Check(W, Shot);
                if (Accept.isEmpty())
                    W->close();
                else
                    Press(W, Accept);
            } else {
                QMdiSubWindow *C = ChildWindow(Name);
                Check(C->widget(), Shot);
                C->close();
            }
        },
        15000);
    // This step does nothing but hold the queue: the next press must not happen while the window
    // is still up. If it has not gone after 15 seconds, the script aborts.
    S.Then(
        Name + QStringLiteral(" closes"), [=] { return !ModalWindow(Name) && !ChildWindow(Name); }, [] {}, 15000);
}

// The window Name on screen: a modal window or a child window's form.
QWidget *WindowNamed(const QString &Name)
{
    // Returns the form itself in both cases, not the child window's frame, so that controls can be
    // looked up below it by name.
    if (QWidget *W = ModalWindow(Name))
        return W;
    QMdiSubWindow *C = ChildWindow(Name);
    return C ? C->widget() : nullptr;
}

// AwaitInner for In, whose own dialogs (In.Inner) are opened from its window
// in turn before it closes; pictured as <shot>-<control>.
void AwaitInnerTree(TProgramScript &S, const TWalkInner &In, const QString &Shot)
{
    // Without dialogs of its own the window can be checked and closed in one step. Otherwise
    // closing has to be a separate step, queued after those of the inner dialogs.
    if (In.Inner.empty()) {
        AwaitInner(S, In.Window, Shot, In.Accept);
        return;
    }
    const QString Name = In.Window;
    S.Then(
        Name + QStringLiteral(" shows"),
        [=] { return InnerShown(Name); },
        [=, &S] {
            S.Settle(100);
            Check(WindowNamed(Name), Shot);
        },
        15000);
    for (const TWalkInner &Sub : In.Inner) {
        // Capturing by value copies the whole row Sub, with its nested list, into the step.
        S.Do(QStringLiteral("press ") + Sub.Controls, [=] {
            QWidget *W = WindowNamed(Name);
            if (!W)
                TProgramScript::Abort(Name + QStringLiteral(" is gone"));
            Press(W, Sub.Controls);
        });
        // The steps of Sub, its closing included, are queued before the loop goes on to the next
        // row. So for rows A and B the order is press A, A shows, A closes, press B.
        AwaitInnerTree(S, Sub, Shot + u'-' + ShotPart(Sub));
    }
    S.Do(QStringLiteral("close ") + Name, [=] {
        // The accepting button is pressed only in a modal window; a child window is closed through
        // its frame whatever Accept says.
        if (QWidget *W = ModalWindow(Name); W && !In.Accept.isEmpty())
            Press(W, In.Accept);
        else if (W)
            W->close();
        else if (QMdiSubWindow *C = ChildWindow(Name))
            C->close();
    });
    S.Then(
        Name + QStringLiteral(" closes"), [=] { return !ModalWindow(Name) && !ChildWindow(Name); }, [] {}, 15000);
}

// Waits for the modal window Name, checks and pictures it, closes it as its
// title bar's close button would, and waits until it has gone.
void AwaitDialog(TProgramScript &S, const QString &Name, const QString &Shot)
{
    S.Then(
        Name + QStringLiteral(" shows"),
        [=] { return ModalWindow(Name) && QApplication::activeWindow() == ModalWindow(Name); },
        [=, &S] {
            S.Settle(100);
            QWidget *W = ModalWindow(Name);
            Check(W, Shot);
            W->close();
        },
        15000);
    S.Then(
        Name + QStringLiteral(" closes"), [=] { return !ModalWindow(Name); }, [] {}, 15000);
}

// The steps for one entry, chosen by Choose ("menu" or "side" in Via).
void AddEntry(TProgramScript &S, const QString &Language, const QString &Item, const QString &Via,
              const std::function<void()> &Choose)
{
    const TWalkEntry *E = nullptr;
    for (const TWalkEntry &T : WalkTable())
        if (T.Item == Item)
            E = &T;
    if (!E) {
        // A missing row is recorded as a failure but does not stop the walk: the entry simply gets
        // no steps.
        TProgramScript::Fail(QStringLiteral("the enabled entry %1 has no row in the walk table").arg(Item));
        return;
    }
    // For example "en/mSecurity-menu" and "en/mSecurity-side", so the two ways to the same window
    // keep separate pictures.
    const QString Shot = Language + u'/' + Item + u'-' + Via;
    const QString What = Item + QStringLiteral(" (") + Via + u')';
    const TWalkEntry Entry = *E;
    switch (Entry.Kind) {
    case wkPickedChildWindow:
    case wkChildWindow:
        if (Entry.Kind == wkPickedChildWindow) {
            // Must run before the entry is chosen, as the picker needs a table to offer when it
            // opens.
            S.Do(QStringLiteral("a user table"), [] { EnsureUserTable(); });
            S.Do(QStringLiteral("choose ") + What, Choose);
            S.Then(
                QStringLiteral("the table picker shows"),
                [] { return ModalWindow(QStringLiteral("TableSearch")) && QApplication::activeWindow() == ModalWindow(QStringLiteral("TableSearch")); },
                [=, &S] {
                    S.Settle(200);
                    QWidget *W = ModalWindow(QStringLiteral("TableSearch"));
                    Check(W, Shot + QStringLiteral("-TableSearch"));
                    Press(W, QStringLiteral("btnOk"));
                });
        } else {
            S.Do(QStringLiteral("choose ") + What, Choose);
        }
        S.Then(
            Entry.Window + QStringLiteral(" shows"),
            [=] { return ChildWindow(Entry.Window) && ChildWindow(Entry.Window)->isVisible(); },
            [=, &S] {
                S.Settle(100);
                Check(ChildWindow(Entry.Window)->widget(), Shot);
            },
            15000);
        // The side menu leads to the same window, so its dialogs are not walked a second time from
        // there. A hidden entry is walked in full, like one chosen from the menu.
        if (Via == QLatin1String("menu") || Via == QLatin1String("hidden"))
            for (const TWalkInner &In : Entry.Inner) {
                S.Do(QStringLiteral("press ") + In.Controls, [=] {
                    // The table picker lists user tables: there is one.
                    if (In.Window == QLatin1String("TableSearch"))
                        EnsureUserTable();
                    Press(ChildWindow(Entry.Window)->widget(), In.Controls);
                });
                AwaitInnerTree(S, In, Language + u'/' + Item + u'-' + ShotPart(In));
            }
        // Once its dialogs have done their work (a search, say) the window
        // shows values of its own: it is checked again with them.
        if ((Via == QLatin1String("menu") || Via == QLatin1String("hidden")) && !Entry.Inner.isEmpty())
            S.Do(QStringLiteral("check ") + Entry.Window + QStringLiteral(" again"),
                 [=] { Check(ChildWindow(Entry.Window)->widget(), Shot + QStringLiteral("-after")); });
        S.Do(QStringLiteral("close ") + Entry.Window, [=] { ChildWindow(Entry.Window)->close(); });
        S.Then(Entry.Window + QStringLiteral(" closes"), [=] { return !ChildWindow(Entry.Window); }, [] {}, 15000);
        break;
    case wkDialog:
        S.Do(QStringLiteral("choose ") + What, Choose);
        // From the side menu, or when the row has no inner dialogs, the dialog is just shown,
        // checked and closed.
        if (Via != QLatin1String("menu") || Entry.Inner.isEmpty()) {
            AwaitDialog(S, Entry.Window, Shot);
            break;
        }
        // A dialog with windows of its own: each is opened from its button
        // while the dialog stays up, then the dialog is closed.
        S.Then(
            Entry.Window + QStringLiteral(" shows"),
            [=] { return ModalWindow(Entry.Window) && QApplication::activeWindow() == ModalWindow(Entry.Window); },
            [=, &S] {
                S.Settle(100);
                Check(ModalWindow(Entry.Window), Shot);
            },
            15000);
        for (const TWalkInner &In : Entry.Inner) {
            // The entry's dialog is the front modal window again at this point, because the steps
            // of the previous inner dialog ended by waiting for it to go.
            S.Do(QStringLiteral("press ") + In.Controls, [=] { Press(ModalWindow(Entry.Window), In.Controls); });
            AwaitInnerTree(S, In, Language + u'/' + Item + u'-' + ShotPart(In));
        }
        S.Do(QStringLiteral("close ") + Entry.Window, [=] { ModalWindow(Entry.Window)->close(); });
        S.Then(Entry.Window + QStringLiteral(" closes"), [=] { return !ModalWindow(Entry.Window); }, [] {}, 5000);
        break;
    case wkQuestion:
        S.Do(QStringLiteral("choose ") + What, [=, &S] {
            // Answer and picture prefix are set before choosing, because the question may come up
            // inside Choose, which then does not return until the box is answered. The script's
            // polling clicks No meanwhile. The box's picture becomes, say,
            // "en/RepaireDB1-menu-box1".
            S.Answers = {false};
            S.BoxShots = Shot + u'-';
            Choose();
        });
        S.Then(
            QStringLiteral("after No the program is as before"), [] { return !QApplication::activeModalWidget(); },
            [=, &S] {
                // No box is answered during this wait, so a second one that comes up is still
                // there for the test below to find.
                S.Settle(300);
                // Cleared so that boxes of later steps are not pictured under this entry's name.
                S.BoxShots.clear();
                TClientMainForm *F = ClientMainForm;
                if (!F || F->State() != ssReady || !F->MenuItem(Item)->isEnabled() || QApplication::activeModalWidget())
                    TProgramScript::Fail(What + QStringLiteral(": the program is not ready after No"));
            });
        break;
    case wkLogin:
        S.Do(QStringLiteral("choose ") + What, Choose);
        S.LogIn(QStringLiteral("admin"), ScriptAdminPassword());
        S.WaitReady();
        break;
    }
}


// One card design of the table (its name, a QR code of its name), stored as
// the designer stores it, so the designer has something to show.
void EnsureCardDesign(const QString &Table)
{
    const int TableId = MethodAdminClient->DLookup(QStringLiteral("Table_List"), QStringLiteral("Table_id"),
                                                   QStringLiteral("Table_Name='%1'").arg(Table)).toInt();
    // Does nothing when the table is unknown to the server (the id comes out as 0) or already has
    // a design, so repeated calls add no second card.
    if (TableId <= 0 || MethodAdminClient->DCount(QStringLiteral("Table_Reports"), QStringLiteral("Table_id=%1").arg(TableId)) > 0)
        return;
    TfrxReport R;
    BuildCardReport(R, TCardSides(), {CardObject("Text", "Name", false, 110, 20, 150, 22), CardObject("QRBarcode", "Name", false, 10, 10, 90, 90)});
    // The same bytes go into the Report field and into the checksum beside it; a change to one
    // without the other would make them disagree.
    const QByteArray Doc = R.SaveToBytes();
    TClientDataSet D;
    const QString Provider = QStringLiteral("WalkDesigns");
    OpenProviderDataSet(&D, Provider, QStringLiteral("Select * from [Table_Reports] where [Table_id]=%1").arg(TableId), QString(), true);
    D.Append();
    D.FieldByName(QStringLiteral("Table_id"))->SetAsInteger(TableId);
    D.FieldByName(QStringLiteral("Rep_ID"))->SetAsInteger(1);
    D.FieldByName(QStringLiteral("Report_Name"))->SetAsString(QStringLiteral("Walk card"));
    D.FieldByName(QStringLiteral("frpwidth"))->SetAsInteger(324);
    D.FieldByName(QStringLiteral("frpHieght"))->SetAsInteger(205);
    D.FieldByName(QStringLiteral("bpwidth"))->SetAsInteger(324);
    D.FieldByName(QStringLiteral("bpHieght"))->SetAsInteger(205);
    D.FieldByName(QStringLiteral("QR_Separator"))->SetAsString(QStringLiteral(";"));
    D.FieldByName(QStringLiteral("Report"))->SetAsBytes(Doc);
    // The cast keeps the 32 bits but makes the number signed: a checksum of 0x80000000 is stored
    // as -2147483648.
    D.FieldByName(QStringLiteral("Report_CRC"))->SetAsInteger(qint32(Crc32Of(Doc)));
    D.Post();
    if (!ApplyProviderUpdates(&D, Provider, false))
        TProgramScript::Fail(QStringLiteral("no card design: ") + MethodAdminClient->ErrorMessage());
}

} // namespace

// A user table for the windows that work on one: made through the server's
// schema method, as the table designer makes it, with one record that holds
// a picture (what the picture blocks and the quick editor show).
void EnsureUserTable()
{
    // Table, card design and picture record are each tested for and made only when absent, so
    // steps may call this as often as they like.
    const QString Name = QStringLiteral("WalkPeople");
    if (!MethodAdminClient->CheckIfTableExist(Name)) {
        const QByteArray X = FieldListPacket({{QStringLiteral("AutoNo"), 1},
                                              {QStringLiteral("Name"), 0},
                                              {QStringLiteral("A_Name"), 0},
                                              {QStringLiteral("Born"), 2},
                                              {QStringLiteral("Age"), 1},
                                              {QStringLiteral("Salary"), 11},
                                              {QStringLiteral("Active"), 4},
                                              {QStringLiteral("Shift"), 3},
                                              {QStringLiteral("PImage"), 6, 250, true}});
        auto *Stream = new QBuffer;
        Stream->setData(X);
        Stream->open(QIODevice::ReadOnly);
        if (!MethodAdminClient->CreateTableSchema(Name, Stream, nullptr, 0))
            TProgramScript::Fail(QStringLiteral("no user table: ") + MethodAdminClient->ErrorMessage());
    }
    // Comes after the table, whose id the design needs, and before the early return below, so a
    // missing design is made even when the record is already there.
    EnsureCardDesign(Name);
    if (MethodAdminClient->DCount(Name, QStringLiteral("PImage IS NOT NULL")) > 0)
        return;
    QImage Picture(320, 240, QImage::Format_RGB32);
    {
        // The block ends the painter before the image is saved. The gradient covers the whole
        // picture first, since a new QImage holds undefined pixels. The lower shape runs from row
        // 170 to 260 and is cut off at the image's edge, 240.
        QPainter P(&Picture);
        QLinearGradient G(0, 0, 320, 240);
        G.setColorAt(0, QColor(30, 90, 160));
        G.setColorAt(1, QColor(240, 200, 120));
        P.fillRect(Picture.rect(), G);
        P.setBrush(QColor(250, 240, 230));
        P.setPen(Qt::NoPen);
        P.drawEllipse(QPoint(160, 100), 50, 60);
        P.drawRoundedRect(80, 170, 160, 90, 40, 40);
    }
    QByteArray Png;
    QBuffer B(&Png);
    B.open(QIODevice::WriteOnly);
    Picture.save(&B, "PNG");
    const QString Provider = QStringLiteral("WalkRecord");
    TClientDataSet D;
    // The condition (1=2) matches no row: the set opens with the table's fields but empty, so the
    // new record is all it holds.
    OpenProviderDataSet(&D, Provider, QStringLiteral("Select * from [%1] where (1=2)").arg(Name), QString(), true);
    if (!D.Active()) {
        TProgramScript::Fail(QStringLiteral("no record with a picture: the table does not open"));
        return;
    }
    D.Append();
    // The number is asked from the server for this table and field, not counted here.
    D.FieldByName(QStringLiteral("AutoNo"))->SetAsInteger(MethodAdminClient->Get_Next_ID(Name, QStringLiteral("AutoNo"), QString()));
    D.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Walk Person"));
    // Values of every kind, so the boxes that show them are checked whole.
    D.FieldByName(QStringLiteral("A_Name"))->SetAsString(QStringLiteral("سارة أحمد"));
    D.FieldByName(QStringLiteral("Born"))->SetAsDate(QDate(2026, 12, 17));
    D.FieldByName(QStringLiteral("Age"))->SetAsInteger(35);
    D.FieldByName(QStringLiteral("Salary"))->SetAsString(QStringLiteral("1500"));
    D.FieldByName(QStringLiteral("Shift"))->SetAsTime(QTime(8, 30));
    D.FieldByName(QStringLiteral("Active"))->SetAsBoolean(true);
    D.FieldByName(QStringLiteral("PImage"))->SetAsBytes(Png);
    D.Post();
    if (!ApplyProviderUpdates(&D, Provider, false))
        TProgramScript::Fail(QStringLiteral("no record with a picture: ") + MethodAdminClient->ErrorMessage());
    D.Close();
    MethodAdminClient->CloseProvider(Provider);
}

void AddLoginCheck(TProgramScript &S)
{
    // Leaves the login window open, so the step that logs in can follow and type into it.
    S.Then(
        QStringLiteral("the login window shows"),
        [] {
            QWidget *W = ModalWindow(QStringLiteral("SecLogin"));
            return W && QApplication::activeWindow() == W;
        },
        [&S] {
            S.Settle(100);
            Check(ModalWindow(QStringLiteral("SecLogin")), WalkLanguage() + QStringLiteral("/SecLogin"));
        });
}

void AddMenuWalk(TProgramScript &S)
{
    // The menus are read inside a step, not when the walk is queued, as the main form need not
    // exist by then.
    S.Do(QStringLiteral("plan the menus"), [&S] {
        const QString Language = WalkLanguage();
        Check(ClientMainForm, Language + QStringLiteral("/ClientMainForm"));
        // The script has already moved past this planning step, so the inserted steps run next,
        // before the side groups are planned. Appended normally, they would come after all four
        // side plans.
        S.Insert([&] {
            TClientMainForm *F = ClientMainForm;
            for (QMenu *M : {F->MenuSettings, F->mRep, F->mOperations, F->mOptions})
                for (QAction *A : M->actions()) {
                    // A hidden action is disabled too (Qt's rule), so the
                    // walk runs what the action's trigger would run.
                    if (!A->isSeparator() && !A->isVisible() && HasMenuOpener(A->objectName()))
                        for (const TWalkEntry &E : WalkTable())
                            if (E.Item == A->objectName() && E.Hidden)
                                AddEntry(S, Language, A->objectName(), QStringLiteral("hidden"),
                                         [A] { ClientMainForm->RunMenuItem(A); });
                    if (A->isSeparator() || !A->isVisible())
                        continue;
                    if (!A->isEnabled()) {
                        // A disabled entry is noted in the output and is no failure.
                        TProgramScript::Report(QStringLiteral("DISABLED ") + A->objectName());
                        continue;
                    }
                    // The step keeps the pointer to the action, so the menus have to keep their
                    // actions for as long as the walk runs.
                    AddEntry(S, Language, A->objectName(), QStringLiteral("menu"), [A] { A->trigger(); });
                }
        });
    });
    // The side menu: every group, every enabled entry of it.
    for (int G = 0; G < 4; ++G)
        S.Do(QStringLiteral("plan side group %1").arg(G), [&S, G] {
            const QString Language = WalkLanguage();
            TClientMainForm *F = ClientMainForm;
            // The group is opened first, so that the entry buttons are read and measured while
            // they are on show.
            QTest::mouseClick(F->GroupButtons[G], Qt::LeftButton);
            const QList<TsSpeedButtonMod *> Entries = F->EntryButtons();
            // The open group's entries read whole in their panel.
            S.Settle(50);
            for (const QString &Fault : ClipFaults(F->sSplitView2))
                TProgramScript::Fail(QStringLiteral("%1/side group %2: %3").arg(Language).arg(G).arg(Fault));
            // Close the group again; each entry opens it afresh.
            QTest::mouseClick(F->GroupButtons[G], Qt::LeftButton);
            S.Insert([&] {
                for (TsSpeedButtonMod *B : Entries) {
                    if (!B->isEnabled())
                        continue;
                    const QString Name = B->objectName();
                    // The button's tag is an index into the main form's component list. It leads
                    // back to the menu item's name, so a side entry uses the same table row as its
                    // menu item.
                    const QString Item = F->CmpsArray[B->Tag()].ComponentName;
                    AddEntry(S, Language, Item, QStringLiteral("side"), [G, Name] {
                        TClientMainForm *M = ClientMainForm;
                        // The step opens the group and finds the button again by name instead of
                        // keeping the pointer from planning time. If the button is not visible
                        // then, the run is aborted.
                        QTest::mouseClick(M->GroupButtons[G], Qt::LeftButton);
                        auto *Button = M->findChild<TsSpeedButtonMod *>(Name);
                        if (!Button || !Button->isVisible())
                            TProgramScript::Abort(QStringLiteral("side entry %1 is not shown").arg(Name));
                        QTest::mouseClick(Button, Qt::LeftButton);
                    });
                }
            });
        });
}
