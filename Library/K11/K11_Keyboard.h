#pragma once
// The system's keyboard layouts under the names the program uses: "00000401"
// Arabic, "00000409" English (US), "00000809" English (UK); any other layout
// as "xkb:" and its layout code. Each call asks the system again, so a layout
// the user changes from the desktop is seen at once: under X11 through the
// keyboard extension, else through GNOME's input sources. Where neither is
// there (offscreen, another Wayland desktop) the program only remembers a
// name and leaves the system's layout alone; the trace log says so once.
// Main thread only.
#include <QString>
#include <QStringList>
#include <functional>

enum class TKeyboardService { X11, Gnome, Remembered };
TKeyboardService KeyboardService();

QString ActiveKeyboardLayout();
QStringList InstalledKeyboardLayouts();
// Makes Layout the active one. False, and nothing changes, when it is not
// one of the installed layouts.
bool SetActiveKeyboardLayout(const QString &Layout);
// The installed layout after the active one becomes active (round robin).
void ActivateNextKeyboardLayout();

// Only while the program remembers the layout itself: the layouts it offers
// (English and Arabic at first), and a hook told of every change.
void SetInstalledKeyboardLayouts(const QStringList &Layouts);
void SetKeyboardLayoutHook(std::function<void(const QString &Layout)> Apply);

// The program's name for an XKB layout code ("ara", "us(intl)") or, when the
// code says nothing, for the group's description ("Arabic").
QString KeyboardLayoutName(const QString &XkbCode, const QString &Description = QString());
