#pragma once
// A private Xvfb for tests that need a real X server (keyboard groups, screen
// scale). It picks a free display number itself, so parallel tests never meet.
// Construct it before the QApplication and call UseForQt() to run Qt's xcb
// platform on it.
#include <QProcess>
#include <QString>
#include <QStringList>

class TVirtualDisplay
{
public:
    // Screens as Xvfb's "-screen" sizes ("800x600x24"), one X screen each.
    explicit TVirtualDisplay(const QStringList &Screens = {QStringLiteral("800x600x24")});
    ~TVirtualDisplay();

    // ":N" once the server accepts clients; empty otherwise.
    QString Name() const { return FName; }
    // Set when Xvfb or setxkbmap is not installed (a reason to skip).
    QString Missing() const { return FMissing; }
    // Set when the server or a setting failed (a reason to fail).
    QString Error() const { return FError; }

    // Points Qt at this display (before the QApplication exists).
    void UseForQt() const;
    // Configures the keyboard's layouts, as a desktop does ("us,ara").
    bool SetLayouts(const QString &Layouts);
    // Sets the X resources of one screen's root window ("Xft.dpi:\t144\n");
    // programs read them as they start.
    bool SetResources(int Screen, const QByteArray &Resources);
    // Publishes the desktop's scale as a settings daemon does (XSETTINGS
    // "Xft/DPI" of screen 0); programs follow a change while they run. Call
    // it once before the QApplication exists, so Qt finds the daemon.
    bool SetDesktopDpi(int Dpi);

private:
    QProcess FServer;
    struct _XDisplay *FSettings = nullptr; // the settings daemon's connection
    unsigned long FSettingsWindow = 0;
    quint32 FSerial = 0;
    QString FName, FMissing, FError;
};
