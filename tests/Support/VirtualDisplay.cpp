/*
 * Runs a private Xvfb process and changes its keyboard, X resources and desktop scale from
 * outside, as other clients of that display would. The constructor blocks until the server reports
 * its number, and the display name built from it is what the later calls connect to. Keyboard
 * layouts go through the setxkbmap program, resources through a short-lived Xlib connection, and
 * the scale through a connection kept open until destruction.
 */
#include "VirtualDisplay.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

TVirtualDisplay::TVirtualDisplay(const QStringList &Screens)
{
    const QString Xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (Xvfb.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty()) {
        FMissing = QStringLiteral("Xvfb or setxkbmap is not installed");
        return;
    }
    // -displayfd 1: the server writes its display number to standard output
    // once it accepts clients. -noreset: it would drop what the tests set
    // each time its last client (setxkbmap, say) leaves.
    QStringList Args{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                     QStringLiteral("-nolisten"), QStringLiteral("tcp")};
    for (int I = 0; I < Screens.size(); ++I)
        Args << QStringLiteral("-screen") << QString::number(I) << Screens[I];
    FServer.start(Xvfb, Args);
    QByteArray Out;
    const QDeadlineTimer Until(15000);
    // The newline marks the number as complete, since a read may bring only part of it. All waits
    // share the one 15 second deadline, and a server that exits early ends the loop at once
    // because waitForReadyRead then returns false.
    while (!Out.contains('\n') && !Until.hasExpired() && FServer.waitForReadyRead(int(Until.remainingTime())))
        Out += FServer.readAllStandardOutput();
    if (!Out.contains('\n')) {
        FError = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(FServer.readAllStandardError());
        return;
    }
    FName = u':' + QString::fromLatin1(Out.trimmed());
}

TVirtualDisplay::~TVirtualDisplay()
{
    // Closed while the server still runs: Xlib's default handler for a lost connection ends the
    // whole process.
    if (FSettings)
        XCloseDisplay(FSettings);
    FServer.terminate();
    FServer.waitForFinished(5000);
}

void TVirtualDisplay::UseForQt() const
{
    if (FName.isEmpty())
        return;
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", FName.toLatin1());
}

bool TVirtualDisplay::SetLayouts(const QString &Layouts)
{
    QProcess S;
    S.start(QStandardPaths::findExecutable(QStringLiteral("setxkbmap")),
            {QStringLiteral("-display"), FName, QStringLiteral("-layout"), Layouts});
    // waitForFinished is also false when the program could not be started.
    if (!S.waitForFinished(15000) || S.exitStatus() != QProcess::NormalExit || S.exitCode() != 0) {
        FError = QStringLiteral("setxkbmap failed: ") + QString::fromLocal8Bit(S.readAllStandardError());
        return false;
    }
    return true;
}

bool TVirtualDisplay::SetResources(int Screen, const QByteArray &Resources)
{
    Display *D = XOpenDisplay(FName.toLatin1().constData());
    if (!D)
        return false;
    const Atom Prop = XInternAtom(D, "RESOURCE_MANAGER", False);
    XChangeProperty(D, RootWindow(D, Screen), Prop, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(Resources.constData()), int(Resources.size()));
    XSync(D, False);
    XCloseDisplay(D);
    return true;
}

bool TVirtualDisplay::SetDesktopDpi(int Dpi)
{
    // The connection stays open between calls because the window and the selection ownership
    // vanish with it. Later calls only replace the property on the same window.
    if (!FSettings) {
        FSettings = XOpenDisplay(FName.toLatin1().constData());
        if (!FSettings)
            return false;
        FSettingsWindow = XCreateSimpleWindow(FSettings, RootWindow(FSettings, 0), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(FSettings, XInternAtom(FSettings, "_XSETTINGS_S0", False), FSettingsWindow, CurrentTime);
    }
    // The XSETTINGS layout: byte order, serial, count, then one integer
    // setting (type, name, last change, value); Xft/DPI counts 1/1024 dpi.
    const auto Put32 = [](QByteArray &B, quint32 V) { B.append(reinterpret_cast<const char *>(&V), 4); };
    const QByteArray Name("Xft/DPI");
    QByteArray B;
    B.append(char(Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 0 : 1));
    B.append(3, '\0');
    // Raised on every call and also written as the setting's last change, which marks the value as
    // new to readers.
    Put32(B, ++FSerial);
    Put32(B, 1);
    B.append(char(0)); // integer
    B.append(char(0));
    const quint16 Len = quint16(Name.size());
    B.append(reinterpret_cast<const char *>(&Len), 2);
    B.append(Name);
    // Pads the name to a multiple of four: "Xft/DPI" has 7 bytes, so one zero follows.
    B.append((4 - Name.size() % 4) % 4, '\0');
    Put32(B, FSerial);
    // 144 dpi is sent as 147456.
    Put32(B, quint32(Dpi * 1024));
    const Atom Prop = XInternAtom(FSettings, "_XSETTINGS_SETTINGS", False);
    XChangeProperty(FSettings, FSettingsWindow, Prop, Prop, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(B.constData()), int(B.size()));
    // Xlib buffers requests, so without this the change could stay unsent after the return.
    XSync(FSettings, False);
    return true;
}
