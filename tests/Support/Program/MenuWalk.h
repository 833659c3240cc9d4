#pragma once
// The walk through the main window's menus: every enabled entry of the four
// menus and of the side menu's groups is chosen as a user would (the menu
// item's action, the side menu's buttons clicked with the mouse), and the
// window it should bring up is awaited, checked (WindowFaults), pictured
// (SaveShot: <language>/<item>-menu.png, <item>-side.png) and closed; the
// dialogs of its Inner list are opened from it, checked and pictured
// (<item>-<control>.png) on the way.
//
// A feature that makes a menu entry work adds one row to WalkTable() in
// MenuWalk.cpp: the item's component name, what it brings up, and the
// object name of its window. An enabled entry without a row fails the walk,
// so no working entry goes unwalked.
#include <QList>
#include <QString>
#include <vector>

class TProgramScript;

enum TWalkKind {
    wkChildWindow,  // a window inside the main window's child area; closed through its frame
    wkDialog,       // a modal window; closed as its title bar's close button would
    wkQuestion,     // a question box; answered No, after which the program must be ready as before
    wkLogin,        // the login window (the start-up runs again); the admin logs in again
    wkPickedChildWindow, // the table picker first (a user table is made when none exists), its first
                         // table taken with OK; then as wkChildWindow
};

// A dialog reached from inside an entry's window: Controls are pressed in
// turn ("btnTask/actModify": the button, then the item of the menu it drops
// down; "PImage_pnl:dblclick": that control double-clicked; "cmbType=2":
// the list's third entry chosen; none: the dialog follows the one before by
// itself); Window is the dialog's object name (or, for Qt's own unnamed
// dialogs, its class). The
// dialogs of its own Inner list are walked from it before it closes
// (pictured as <item>-<control>-<control>.png).
struct TWalkInner {
    QString Controls;
    QString Window;
    QString Accept = {};  // a button of the dialog that closes it with its choice (else it is closed)
    std::vector<TWalkInner> Inner = {};
};

struct TWalkEntry {
    QString Item;    // the menu item's component name ("mSecurity")
    TWalkKind Kind;
    QString Window;  // the window's object name (child windows and dialogs)
    QList<TWalkInner> Inner = {};  // walked from the menu's path only
    bool Hidden = false;  // an entry the menu keeps hidden: the walk triggers its action
};

const QList<TWalkEntry> &WalkTable();

// Makes the user table "WalkPeople" (texts, a number, a big number, a date,
// a time, a check box and a picture field) through the server's schema method, unless
// it exists, gives it a record with a picture unless one has one, and one
// card design.
void EnsureUserTable();

// Checks and pictures the login window when it shows (<language>/SecLogin),
// to run before the script logs in.
void AddLoginCheck(TProgramScript &Script);

// Appends the walk to Script, to run once the program is ready; the main
// window itself is checked and pictured first (<language>/ClientMainForm). The
// pictures go to the folder of the language in force ("en" or "ar").
void AddMenuWalk(TProgramScript &Script);
