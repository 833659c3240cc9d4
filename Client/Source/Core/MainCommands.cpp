// The commands behind the main window's menu items.
#include "Client/Source/Core/MainCommands.h"
#include "Client/Source/Core/About.h"
#include "Client/Source/Core/ClientMainForm.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/MyCallBack.h"
#include "Library/K11/K11_BiStrings.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/PackMods/AlphaComponentMineDB.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QPointer>

namespace {

// Holds the registered openers, keyed by the menu item's object name. The map is built on the
// first call, so a registration made during static initialisation finds it ready whatever the
// order of the source files.
QHash<QString, TMenuOpener> &Openers()
{
    static QHash<QString, TMenuOpener> H;
    return H;
}

void Refresh()
{
    // Openers can be registered while there is no main form; the map still takes them, and the
    // next UpdateCommands picks them up.
    if (ClientMainForm)
        ClientMainForm->UpdateCommands();
}

} // namespace

// A second registration for the same item replaces the first, and an empty opener removes the
// entry, so the map holds callable openers only. Either way the menus are enabled afresh.
void RegisterMenuOpener(const QString &Item, TMenuOpener Opener)
{
    if (Opener)
        Openers().insert(Item, std::move(Opener));
    else
        Openers().remove(Item);
    Refresh();
}

void UnregisterMenuOpener(const QString &Item)
{
    Openers().remove(Item);
    Refresh();
}

// Returns a copy, so an opener that unregisters its own item while running does not destroy the
// function being run. An unknown name gives an empty opener, which callers must test before
// calling.
TMenuOpener MenuOpener(const QString &Item) { return Openers().value(Item); }

bool HasMenuOpener(const QString &Item) { return bool(Openers().value(Item)); }

// Items that are enabled only while an opener is registered for them. A name added here also needs
// a route in RunMenuItem: unless it is handled there by name, it must be in MenuClick's list too,
// or the item is enabled but does nothing.
const QStringList &OpenerItems()
{
    static const QStringList Items = {
        QStringLiteral("mSetupData1"),    QStringLiteral("SetupValueList1"), QStringLiteral("mNewTable"),
        QStringLiteral("mCardDesign"),    QStringLiteral("mCardDesign2"),    QStringLiteral("Setupclocks1"),
        QStringLiteral("mSecurity"),      QStringLiteral("mCardreport"),     QStringLiteral("mUserReport"),
        QStringLiteral("mData"),          QStringLiteral("mEmployeeDate1"),  QStringLiteral("mCardPrint"),
        QStringLiteral("mniFingureSearch1"), QStringLiteral("mAttachedDevices")};
    return Items;
}

// ---------------------------------------------------------------------------

bool TClientMainForm::CommandAvailable(QAction *Item) const
{
    // No command runs without a connection and a logged-in user.
    if (FState != ssReady)
        return false;
    const QString Name = Item->objectName();
    if (OpenerItems().contains(Name))
        return HasMenuOpener(Name);
    // These four run without an opener; a name in neither group stays disabled. With the form
    // ready and no openers registered, mabout is available and mSecurity is not.
    return Name == QLatin1String("mChangeUser") || Name == QLatin1String("mabout") ||
           Name == QLatin1String("RepaireDB1") || Name == QLatin1String("mEndProgram");
}

void TClientMainForm::UpdateCommands()
{
    for (QMenu *M : {MenuSettings, mRep, mOperations, mOptions})
        for (QAction *A : M->actions())
            if (!A->isSeparator())
                A->setEnabled(CommandAvailable(A));
    // The buttons copy the state of their menu actions, so this loop must follow the one above.
    // Tag is an index into CmpsArray; a button whose tag is out of range, or whose name has no
    // menu item, keeps its present state.
    for (TsSpeedButtonMod *B : EntryButtons()) {
        const int I = B->Tag();
        if (I >= 0 && I < CmpsArray.size())
            if (QAction *A = MenuItem(CmpsArray[I].ComponentName))
                B->setEnabled(A->isEnabled());
    }
}

void TClientMainForm::RunMenuItem(QAction *Item)
{
    // Checked again at the time of the click, because the action's enabled state dates from the
    // last UpdateCommands.
    if (!Item || !CommandAvailable(Item))
        return;
    const QString N = Item->objectName();
    if (N == QLatin1String("mData"))
        mDataClick(Item);
    else if (N == QLatin1String("RepaireDB1"))
        RepaireDB1Click(Item);
    else if (N == QLatin1String("mEndProgram") || N == QLatin1String("mSecurity") || N == QLatin1String("mChangeUser") ||
             N == QLatin1String("mabout") || N == QLatin1String("mAttachedDevices") || N == QLatin1String("Setupclocks1"))
        Button_Click(Item);
    else
        MenuClick(Item);
}

void TClientMainForm::MenuClick(QAction *Sender)
{
    static const QStringList Mine = {
        QStringLiteral("mNewTable"),   QStringLiteral("mCardDesign"),    QStringLiteral("mCardDesign2"),
        QStringLiteral("mUserReport"), QStringLiteral("mCardreport"),    QStringLiteral("mCardPrint"),
        QStringLiteral("mSetupData1"), QStringLiteral("mEmployeeDate1"), QStringLiteral("SetupValueList1"),
        QStringLiteral("mniFingureSearch1")};
    const QString N = Sender ? Sender->objectName() : QString();
    if (!Mine.contains(N))
        return;
    // Looked up before the table check below, so the server is not asked when there is nothing to
    // open.
    const TMenuOpener Open = MenuOpener(N);
    if (!Open)
        return;
    // The employees window opens only when the server has the table.
    if (N == QLatin1String("mEmployeeDate1") && !MethodAdminClient->CheckIfTableExist(QStringLiteral("Employees")))
        return;
    Open();
}

void TClientMainForm::Button_Click(QAction *Sender)
{
    const QString N = Sender ? Sender->objectName() : QString();
    if (N == QLatin1String("mEndProgram")) {
        EndProgramClick();
    } else if (N == QLatin1String("mChangeUser")) {
        SwitchUser();
    } else if (N == QLatin1String("mabout")) {
        ShowAppAbout(this);
    } else if (N == QLatin1String("mSecurity") || N == QLatin1String("mAttachedDevices") ||
               N == QLatin1String("Setupclocks1")) {
        if (const TMenuOpener Open = MenuOpener(N))
            Open();
    }
}

void TClientMainForm::mDataClick(QAction *Sender)
{
    // Sender is used without a null test; RunMenuItem has already turned null away.
    if (const TMenuOpener Open = MenuOpener(Sender->objectName()))
        Open();
}

void TClientMainForm::RepaireDB1Click(QAction *)
{
    if (Sure(BiText(QStringLiteral("سيتم اصلاح قاعدة البيانات "), QStringLiteral("Database will be repaired")))) {
        // The callback is a local passed by address, so it must not be used once this block ends.
        TMyCallBack__ Callback(pb1);
        MethodAdminClient->RepairDB(CurrentUserInfo.UserId, &Callback, false);
        ShowMsg(BiText(QStringLiteral("تم الاجراء"), QStringLiteral("Process done")));
    }
    Abort();
}
