/*
 * Finds and switches the keyboard layout through the first service that answers: the X11 keyboard
 * extension, GNOME's settings, or a name kept in memory. Read makes a fresh TReading for each
 * query or switch, and Select acts through the service that reading came from, so an index is
 * valid only with its own reading. The remembered state is one static object, used when both
 * services fail. On GNOME a reading starts external processes and waits for them, so calls can
 * block.
 */
#include "Library/K11/K11_Keyboard.h"

#include "Library/K11/K11.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtGui/qguiapplication_platform.h>

// Xlib last: its macros (None, Bool, Status ...) would break Qt's headers.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// ---------------------------------------------------------------- remembered

struct TRemembered {
    QStringList Installed{K11EnglishKeyboardLayout, K11ArabicKeyboardLayout};
    QString Active;
    std::function<void(const QString &)> Apply;
    bool Told = false; // the trace log has said the layout is only remembered
};

TRemembered &Remembered()
{
    static TRemembered R;
    // Active is empty until the first call, which fills it in. Without a GUI application object
    // there is no input method to ask, and English is taken.
    if (R.Active.isEmpty()) {
        // The input language the platform reports decides where we start.
        const bool Arabic = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) &&
                            QGuiApplication::inputMethod()->locale().language() == QLocale::Arabic;
        R.Active = Arabic ? K11ArabicKeyboardLayout : K11EnglishKeyboardLayout;
    }
    return R;
}

// ---------------------------------------------------------------- X11

Display *XDisplay()
{
    auto *App = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!App)
        return nullptr;
    // The native interface is null when Qt runs on a platform other than X11, which sends Read on
    // to the next service. The display belongs to Qt and must not be closed here.
    auto *X = App->nativeInterface<QNativeInterface::QX11Application>();
    return X ? X->display() : nullptr;
}

// The layout codes the keyboard was configured with ("us,ara"), one per
// group; empty when the server does not say.
QStringList XkbLayoutCodes(Display *D)
{
    // True asks for the atom only if it already exists, so a server without this property gives
    // None and nothing is created.
    const Atom Prop = XInternAtom(D, "_XKB_RULES_NAMES", True);
    if (Prop == None)
        return {};
    Atom Type = None;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char *Data = nullptr;
    QStringList Codes;
    // The length counts 32-bit units, so up to 4096 bytes are read.
    if (XGetWindowProperty(D, DefaultRootWindow(D), Prop, 0, 1024, False, XA_STRING, &Type, &Format, &Count, &After,
                           &Data) == Success &&
        Data) {
        // rules, model, layout, variant, options: NUL-separated.
        const QList<QByteArray> Parts = QByteArray(reinterpret_cast<const char *>(Data), int(Count)).split('\0');
        if (Parts.size() > 2 && !Parts[2].isEmpty())
            for (const QByteArray &C : Parts[2].split(','))
                Codes << QString::fromLatin1(C).trimmed();
        if (Parts.size() > 3) {
            const QList<QByteArray> Variants = Parts[3].split(',');
            // Variants pair with layouts by position and may be blank: layouts "us,ara" with
            // variants ",buckwalter" give "us" and "ara(buckwalter)".
            for (int I = 0; I < Codes.size() && I < Variants.size(); ++I)
                if (!Variants[I].trimmed().isEmpty())
                    Codes[I] += u'(' + QString::fromLatin1(Variants[I]).trimmed() + u')';
        }
    }
    if (Data)
        XFree(Data);
    return Codes;
}

struct TGroups {
    QStringList Names; // program names, one per group
    int Active = -1;
};

// Fills G only on success. False means the state, the keyboard description or the group names
// could not be had, and Read then tries GNOME.
bool ReadXkb(Display *D, TGroups &G)
{
    XkbStateRec State;
    if (XkbGetState(D, XkbUseCoreKbd, &State) != Success)
        return false;
    XkbDescPtr Kb = XkbAllocKeyboard();
    if (!Kb)
        return false;
    QStringList Descriptions;
    if (XkbGetNames(D, XkbGroupNamesMask, Kb) == Success && Kb->names) {
        // Groups are filled from the front, so the first None ends the list. Each atom name is
        // allocated by Xlib and freed after it is copied.
        for (int I = 0; I < XkbNumKbdGroups && Kb->names->groups[I] != None; ++I) {
            char *N = XGetAtomName(D, Kb->names->groups[I]);
            Descriptions << QString::fromUtf8(N ? N : "");
            if (N)
                XFree(N);
        }
    }
    XkbFreeKeyboard(Kb, 0, True);
    if (Descriptions.isEmpty())
        return false;
    const QStringList Codes = XkbLayoutCodes(D);
    G.Names.clear();
    // Codes are trusted only when there is one for each group. With three codes and two groups the
    // positions may not match, so names then come from the descriptions.
    for (int I = 0; I < Descriptions.size(); ++I)
        G.Names << KeyboardLayoutName(Codes.size() == Descriptions.size() ? Codes[I] : QString(), Descriptions[I]);
    G.Active = State.group < G.Names.size() ? State.group : 0;
    return true;
}

void LockXkbGroup(Display *D, int Group)
{
    XkbLockGroup(D, XkbUseCoreKbd, unsigned(Group));
    // Sends the buffered request and waits until the server has handled it, so a reading made
    // right afterwards sees the new group.
    XSync(D, False);
}

// ---------------------------------------------------------------- GNOME

const QString KInputSources = QStringLiteral("org.gnome.desktop.input-sources");

bool OnGnome()
{
    // The variable holds a colon-separated list, so "ubuntu:GNOME" matches on its second entry.
    const QStringList Desktops = QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP")).split(u':');
    for (const QString &D : Desktops)
        if (D.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Runs the tool and waits up to 3 seconds, plus 1 more after killing it. A missing tool, a
// timeout, a crash or a non-zero exit code gives false, and Out is then left as it was.
bool Gsettings(const QStringList &Args, QString *Out = nullptr)
{
    const QString Exe = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (Exe.isEmpty())
        return false;
    QProcess P;
    P.start(Exe, Args);
    if (!P.waitForFinished(3000)) {
        P.kill();
        P.waitForFinished(1000);
        return false;
    }
    if (P.exitStatus() != QProcess::NormalExit || P.exitCode() != 0)
        return false;
    if (Out)
        *Out = QString::fromUtf8(P.readAllStandardOutput()).trimmed();
    return true;
}

// "[('xkb', 'us'), ('xkb', 'ara')]" as ("xkb", "us"), ("xkb", "ara").
QList<QPair<QString, QString>> ParseSources(const QString &Text)
{
    // Matches just pairs of quoted strings, so the typed empty list "@a(ss) []" gives no sources.
    static const QRegularExpression Item(QStringLiteral(R"(\(\s*'([^']*)'\s*,\s*'([^']*)'\s*\))"));
    QList<QPair<QString, QString>> Sources;
    for (auto It = Item.globalMatch(Text); It.hasNext();) {
        const auto M = It.next();
        Sources.append({M.captured(1), M.captured(2)});
    }
    return Sources;
}

QString SourceText(const QList<QPair<QString, QString>> &Sources)
{
    QStringList Items;
    // Both values go into one arg call, so a percent sign inside the first is not taken for the
    // second placeholder.
    for (const auto &S : Sources)
        Items << QStringLiteral("('%1', '%2')").arg(S.first, S.second);
    return u'[' + Items.join(QStringLiteral(", ")) + u']';
}

// Sources and Names run in parallel, and Active is an index into both. Mru has its own order and
// may hold sources no longer in Sources.
struct TGnome {
    QList<QPair<QString, QString>> Sources, Mru;
    QStringList Names;
    int Active = -1;
};

bool ReadGnome(TGnome &G)
{
    if (!OnGnome())
        return false;
    QString Text;
    if (!Gsettings({QStringLiteral("get"), KInputSources, QStringLiteral("sources")}, &Text))
        return false;
    G.Sources = ParseSources(Text);
    if (G.Sources.isEmpty())
        return false;
    G.Names.clear();
    // Sources other than plain layouts keep their type in the name: ('ibus', 'anthy') becomes
    // "ibus:anthy".
    for (const auto &S : G.Sources)
        G.Names << (S.first == QLatin1String("xkb") ? KeyboardLayoutName(S.second) : S.first + u':' + S.second);
    // The shell keeps the source in use first in its most-recently-used
    // list; older versions keep its index in "current".
    G.Active = -1;
    if (Gsettings({QStringLiteral("get"), KInputSources, QStringLiteral("mru-sources")}, &Text)) {
        G.Mru = ParseSources(Text);
        if (!G.Mru.isEmpty())
            G.Active = int(G.Sources.indexOf(G.Mru.first()));
    }
    // Reached when the recent list is empty, unreadable or starts with a source that is not
    // configured. The reply reads like "uint32 1", so the part after the last space is the index.
    if (G.Active < 0 && Gsettings({QStringLiteral("get"), KInputSources, QStringLiteral("current")}, &Text))
        G.Active = Text.section(u' ', -1).toInt();
    if (G.Active < 0 || G.Active >= G.Sources.size())
        G.Active = 0;
    return true;
}

void SelectGnomeSource(TGnome &G, int Index)
{
    // The chosen source goes first, then the earlier recent ones, then the rest, without
    // duplicates or sources no longer configured. With us, ara, gb configured and ara, us recent,
    // choosing gb writes gb, ara, us.
    QList<QPair<QString, QString>> Mru{G.Sources[Index]};
    for (const auto &S : G.Mru + G.Sources)
        if (!Mru.contains(S) && G.Sources.contains(S))
            Mru << S;
    Gsettings({QStringLiteral("set"), KInputSources, QStringLiteral("mru-sources"), SourceText(Mru)});
    Gsettings({QStringLiteral("set"), KInputSources, QStringLiteral("current"), QString::number(Index)});
}

// ---------------------------------------------------------------- one reading

// What the system says now: the layouts, the active one, and how to switch.
struct TReading {
    TKeyboardService Service = TKeyboardService::Remembered;
    QStringList Names;
    int Active = -1;
    Display *X = nullptr;
    TGnome Gnome;
};

TReading Read()
{
    TReading R;
    TGroups G;
    if (Display *D = XDisplay(); D && ReadXkb(D, G)) {
        R.Service = TKeyboardService::X11;
        R.Names = G.Names;
        R.Active = G.Active;
        R.X = D;
        return R;
    }
    if (ReadGnome(R.Gnome)) {
        R.Service = TKeyboardService::Gnome;
        R.Names = R.Gnome.Names;
        R.Active = R.Gnome.Active;
        return R;
    }
    TRemembered &M = Remembered();
    if (!M.Told) {
        // Set before writing, so a log that fails is not tried again on every reading. The
        // exception is swallowed because a missing log line must not stop a layout query.
        M.Told = true;
        try {
            WriteLogLine(QStringLiteral("Keyboard layouts: neither the X11 keyboard extension nor GNOME's input sources "
                                       "can be reached; the layout is remembered, not switched"));
        } catch (...) {
        }
    }
    R.Names = M.Installed;
    R.Active = int(M.Installed.indexOf(M.Active));
    return R;
}

QString ActiveOf(const TReading &R)
{
    // The remembered name is returned even when it is not in the installed list, where the index
    // would be -1.
    if (R.Service == TKeyboardService::Remembered)
        return Remembered().Active;
    return R.Active >= 0 && R.Active < R.Names.size() ? R.Names[R.Active] : QString();
}

// Index must lie within R.Names; both callers make sure of it.
void Select(TReading &R, int Index)
{
    switch (R.Service) {
    case TKeyboardService::X11: LockXkbGroup(R.X, Index); break;
    case TKeyboardService::Gnome: SelectGnomeSource(R.Gnome, Index); break;
    case TKeyboardService::Remembered: {
        TRemembered &M = Remembered();
        // Stored before the hook runs, so a hook that asks for the active layout gets the new one.
        M.Active = R.Names[Index];
        if (M.Apply)
            M.Apply(M.Active);
        break;
    }
    }
}

} // namespace

QString KeyboardLayoutName(const QString &XkbCode, const QString &Description)
{
    // The variant is cut off for the comparison, so "us(intl)" also gives "00000409", while
    // "de(neo)" keeps it as "xkb:de(neo)". The description counts only when the code is empty.
    const QString Code = XkbCode.section(u'(', 0, 0).trimmed().toLower();
    if (Code == QLatin1String("ara") || (Code.isEmpty() && Description.startsWith(QLatin1String("Arabic"))))
        return K11ArabicKeyboardLayout;
    if (Code == QLatin1String("us") || (Code.isEmpty() && Description.startsWith(QLatin1String("English (US)"))))
        return K11EnglishKeyboardLayout;
    if (Code == QLatin1String("gb") || (Code.isEmpty() && Description.startsWith(QLatin1String("English (UK)"))))
        return QStringLiteral("00000809");
    return QStringLiteral("xkb:") + (Code.isEmpty() ? Description : XkbCode.trimmed());
}

TKeyboardService KeyboardService() { return Read().Service; }

QString ActiveKeyboardLayout() { return ActiveOf(Read()); }

QStringList InstalledKeyboardLayouts() { return Read().Names; }

bool SetActiveKeyboardLayout(const QString &Layout)
{
    TReading R = Read();
    const int I = int(R.Names.indexOf(Layout));
    if (I < 0)
        return false;
    // A real service is left alone when the layout is already active. The remembered one goes
    // through Select regardless, so the hook hears of every accepted request.
    if (I != R.Active || R.Service == TKeyboardService::Remembered)
        Select(R, I);
    return true;
}

void ActivateNextKeyboardLayout()
{
    TReading R = Read();
    if (R.Names.isEmpty())
        return;
    // Wraps at the end: with three layouts and index 2 active, 3 % 3 gives 0. An unknown active
    // layout, -1, also leads to index 0. The check above keeps the divisor from being zero.
    Select(R, (std::max(R.Active, -1) + 1) % int(R.Names.size()));
}

// The active name stays as it is, even if Layouts lacks it; the next round-robin step then starts
// at the first entry.
void SetInstalledKeyboardLayouts(const QStringList &Layouts) { Remembered().Installed = Layouts; }

// An empty function removes the hook, since Select tests it before calling.
void SetKeyboardLayoutHook(std::function<void(const QString &Layout)> Apply) { Remembered().Apply = std::move(Apply); }
