/*
 * Keeps a program's shared paths and cursor slots, shows message boxes, handles small text and
 * Base64 jobs, and plays key sequences into its own widgets. Initialize has to run early, because
 * the error log writes to a path that stays unset until then. The boxes take their direction and
 * title from the text they show, so callers pass no language for them. A key sequence is parsed
 * character by character, and a player object keeps the held modifiers between steps and turns
 * each step into Qt key events.
 */
#include "Library/K60/K60.h"
#include "Library/K60/K60Box.h"
#include "Library/K11/K11.h"
#include "Platform/Base/Exceptions.h"
#include "Platform/Base/FormatSettings.h"
#include "Platform/Base/ProgramPaths.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QRandomGenerator>
#include <cstdlib>
#include <QStringEncoder>
#include <QWidget>

#include <map>
#include <stdexcept>

namespace K60 {

// These stay empty until Initialize has run; AppendErrorLog depends on LogFileName being set.
QString AppPath;
QString IniFileName;
QString LogFileName;
QString RightToLeftKeyboardLayout;
QString LeftToRightKeyboardLayout;

namespace {

// The table is built on first use rather than at program load, so no QCursor exists before
// something asks for a slot.
std::map<int, QCursor> &CursorSlots()
{
    static std::map<int, QCursor> table;
    return table;
}

// The program's own flag, starting off. It changes when SendKeys plays {NUMLOCK}; the keyboard's
// real state is not read.
bool &NumLock()
{
    static bool on = false;
    return on;
}

} // namespace

// An empty cursor clears the slot, so ScreenCursor then reports nothing for it.
void SetScreenCursor(int slot, const std::optional<QCursor> &cursor)
{
    if (cursor)
        CursorSlots()[slot] = *cursor;
    else
        CursorSlots().erase(slot);
}

std::optional<QCursor> ScreenCursor(int slot)
{
    auto it = CursorSlots().find(slot);
    if (it == CursorSlots().end())
        return std::nullopt;
    return it->second;
}

// Names compare without regard to case. Any other name gives no cursor, which SetScreenCursor
// takes as an order to clear the slot.
std::optional<QCursor> LoadCursorResource(const QString &name)
{
    // The program carries one hand pointer; both generations name it.
    if (name.compare(QLatin1String("TkHandCursor"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("Tk60HandCursor"), Qt::CaseInsensitive) == 0)
        return QCursor(Qt::PointingHandCursor);
    return std::nullopt;
}

// Results go into the caller's own variables through the references, but the two keyboard layouts
// are written straight to this namespace's globals.
void StartUp(QString &appPath, QString &iniFileName, QString &logFileName, const QString &handCursor)
{
    K11ApplyProcessSettings();
    // The leading :: is needed: inside K60 the plain name means the string variable, not the
    // global function.
    appPath = ::AppPath();
    iniFileName = ::IniFileName();
    logFileName = ::LogFileName();
    RightToLeftKeyboardLayout = QStringLiteral("00000401");
    LeftToRightKeyboardLayout = QStringLiteral("00000409");
    SetScreenCursor(1, LoadCursorResource(handCursor));
}

void Initialize()
{
    StartUp(AppPath, IniFileName, LogFileName, QStringLiteral("Tk60HandCursor"));
}

// ---------------------------------------------------------------- boxes

void ErrorBox(const QString &text)
{
    // The text alone decides the look: one character that HasArabic accepts gives the Arabic title
    // and right-to-left layout.
    QApplication::beep();
    if (HasArabic(text))
        K60Box::Show(K60Box::Error, QStringLiteral(" خطأ "), text, Qt::RightToLeft, true);
    else
        K60Box::Show(K60Box::Error, QStringLiteral(" Error "), text, Qt::LeftToRight, true);
}

void ErrorBoxAbort(const QString &text)
{
    ErrorBox(text);
    K60Box::Abort();
}

// The mode picks which text is shown and nothing more. The direction of the box still comes from
// the chosen text, so an English textA shows left to right even in right-to-left mode.
void ErrorBoxLang(const QString &textA, const QString &textE, Qt::LayoutDirection mode)
{
    ErrorBox(mode == Qt::RightToLeft ? textA : textE);
}

void ErrorBoxAbortLang(const QString &textA, const QString &textE, Qt::LayoutDirection mode)
{
    ErrorBoxAbort(mode == Qt::RightToLeft ? textA : textE);
}

// Shared by ConfirmBox and AskBox. With confirm set, an "are you sure" line is added below the
// text in the language the text was found to be in; defaultYes is passed on to the box.
static bool Question(const QString &text, bool defaultYes, bool confirm)
{
    QApplication::beep();
    if (HasArabic(text)) {
        const QString t = confirm ? text + QStringLiteral("\r\nهل أنت متأكد ؟") : text;
        return K60Box::Ask(QStringLiteral(" تنبيه "), t, Qt::RightToLeft, defaultYes);
    }
    const QString t = confirm ? text + QStringLiteral("\r\nAre you sure ?") : text;
    return K60Box::Ask(QStringLiteral(" Alert "), t, Qt::LeftToRight, defaultYes);
}

bool ConfirmBox(const QString &text, bool defaultYes) { return Question(text, defaultYes, true); }
bool AskBox(const QString &text, bool defaultYes) { return Question(text, defaultYes, false); }

// ---------------------------------------------------------------- text

bool HasArabic(const QString &text)
{
    // Letters count, and so does the multiplication sign U+00D7, so "3×4" is taken as Arabic.
    // Arabic-Indic digits and vowel marks lie outside the ranges, and a text made of those alone
    // is not.
    for (QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x0621 && u <= 0x063A) || (u >= 0x0640 && u <= 0x064A) || u == 0x00D7)
            return true;
    }
    return false;
}

// Everything up to code 32 counts as blank, control characters included, and an empty text is
// blank. A no-break space (160) is not.
bool TextIsBlank(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() > 32)
            return false;
    return true;
}

QString BoolToText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

// True for the word "true" in any mix of case and false for everything else, including "1" or the
// word with blanks around it. It reads back what BoolToText writes.
bool TextToBool(const QString &text)
{
    // Only A to Z fold; other letters must match exactly.
    static const QString t = QStringLiteral("TRUE");
    if (text.size() != t.size())
        return false;
    for (int i = 0; i < t.size(); ++i) {
        QChar c = text.at(i);
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 32);
        if (c != t.at(i))
            return false;
    }
    return true;
}

// Characters above 255 are never delimiters and do not reach the set lookup.
static bool IsDelim(QChar c, const TCharSet &delimiters)
{
    return c.unicode() <= 255 && delimiters.contains(c);
}

// Cuts the next token off the front of text, so repeated calls walk through it. With a comma as
// delimiter, ",ab,cd" gives "ab" and leaves ",cd"; the delimiter left in front is skipped by the
// next call. An empty result means no token was left, and text is then empty too.
QString NextToken(QString &text, const TCharSet &delimiters)
{
    int i = 0;
    while (i < text.size() && IsDelim(text.at(i), delimiters))
        ++i;
    int j = i;
    while (j < text.size() && !IsDelim(text.at(j), delimiters))
        ++j;
    const QString token = text.mid(i, j - i);
    text.remove(0, j);
    return token;
}

// Counts the runs NextToken would return: neighbouring delimiters make no empty words, so
// ",ab,,cd" counts 2.
int WordCount(const QString &text, const TCharSet &delimiters)
{
    int count = 0;
    bool inWord = false;
    for (QChar c : text) {
        if (IsDelim(c, delimiters))
            inWord = false;
        else if (!inWord) {
            inWord = true;
            ++count;
        }
    }
    return count;
}

// The file is opened for each entry and closed when f goes out of scope. A failed open or a short
// write raises EInOutError, so code that logs while handling an error must be ready for a second
// one.
void AppendErrorLog(const QString &text)
{
    QFile f(LogFileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        throw EInOutError(QStringLiteral("I/O error: ") + f.errorString());
    QStringEncoder enc("windows-1256");
    QByteArray bytes = enc.encode(text + QStringLiteral("\r\n"));
    if (f.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("I/O error: ") + f.errorString());
}

// ---------------------------------------------------------------- Base64
// Texts travel as UTF-8 bytes both ways.

static const char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each three bytes become four characters, and '=' fills a short last group. "A" is byte 0x41, so
// v is 0x410000, its top two six-bit parts are both 16, and the result is "QQ==".
QString Base64Encode(const QString &text)
{
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve((in.size() + 2) / 3 * 4);
    for (qsizetype i = 0; i < in.size(); i += 3) {
        const int n = int(qMin<qsizetype>(3, in.size() - i));
        quint32 v = quint8(in[i]) << 16;
        if (n > 1)
            v |= quint8(in[i + 1]) << 8;
        if (n > 2)
            v |= quint8(in[i + 2]);
        out.append(kAlphabet[(v >> 18) & 63]);
        out.append(kAlphabet[(v >> 12) & 63]);
        out.append(n > 1 ? kAlphabet[(v >> 6) & 63] : '=');
        out.append(n > 2 ? kAlphabet[v & 63] : '=');
    }
    return QString::fromLatin1(out);
}

// Gives the position of c in kAlphabet; the ranges here must stay in step with that table.
static int B64Value(QChar c)
{
    const ushort u = c.unicode();
    if (u >= 'A' && u <= 'Z')
        return u - 'A';
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 26;
    if (u >= '0' && u <= '9')
        return u - '0' + 52;
    if (u == '+')
        return 62;
    return 63; // '/' and anything outside the alphabet
}

// The length must be a multiple of four or an Exception is raised; an empty text gives an empty
// result.
QString Base64Decode(const QString &text)
{
    if (text.size() % 4 != 0)
        throw Exception(QStringLiteral("Base64: Incorrect string format"));
    QByteArray out;
    for (int i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        quint32 v = 0;
        // Padding adds zero bits so that the bytes before it land in their usual places. "QQ=="
        // gives 0x410000, from which the top byte 0x41 is kept.
        for (int k = 0; k < 4; ++k)
            v = (v << 6) | quint32(text.at(i + k) == QLatin1Char('=') ? 0 : B64Value(text.at(i + k)));
        // Padding shortens the output in the last group alone: two signs leave one byte, one sign
        // leaves two. An '=' in an earlier group is read as zero bits and all three bytes are
        // kept.
        int n = 3;
        if (last && text.at(i + 2) == QLatin1Char('='))
            n = 1;
        else if (last && text.at(i + 3) == QLatin1Char('='))
            n = 2;
        out.append(char((v >> 16) & 0xFF));
        if (n > 1)
            out.append(char((v >> 8) & 0xFF));
        if (n > 2)
            out.append(char(v & 0xFF));
    }
    return QString::fromUtf8(out);
}

// ---------------------------------------------------------------- keystrokes
// Keys go to the focused widget of this program only, as Qt key events.

namespace {

// Names must be in capitals, because SendKeys folds a to z before comparing. Several names may
// share one code.
struct KeyName
{
    const char *name;
    int vk;
};

const KeyName kKeyNames[] = {
    {"BKSP", 8}, {"BS", 8}, {"BACKSPACE", 8}, {"BREAK", 3}, {"CAPSLOCK", 20},
    {"CLEAR", 12}, {"DEL", 46}, {"DELETE", 46}, {"DOWN", 40}, {"END", 35},
    {"ENTER", 13}, {"ESC", 27}, {"ESCAPE", 27}, {"HELP", 47}, {"HOME", 36},
    {"INS", 45}, {"LEFT", 37}, {"NUMLOCK", 144}, {"PGDN", 34}, {"PGUP", 33},
    {"PRTSC", 42}, {"RIGHT", 39}, {"SCROLLLOCK", 145}, {"TAB", 9}, {"UP", 38},
    {"F1", 112}, {"F2", 113}, {"F3", 114}, {"F4", 115}, {"F5", 116}, {"F6", 117},
    {"F7", 118}, {"F8", 119}, {"F9", 120}, {"F10", 121}, {"F11", 122}, {"F12", 123},
    {"F13", 124}, {"F14", 125}, {"F15", 126}, {"F16", 127},
};

// Codes 112 to 127 run in step with Qt's F1 to F16, so 116 gives Key_F1 + 4, which is F5. A code
// not handled here gives 0.
int QtKeyForVk(int vk)
{
    switch (vk) {
    case 3: return Qt::Key_Cancel;
    case 8: return Qt::Key_Backspace;
    case 9: return Qt::Key_Tab;
    case 12: return Qt::Key_Clear;
    case 13: return Qt::Key_Return;
    case 16: return Qt::Key_Shift;
    case 17: return Qt::Key_Control;
    case 18: return Qt::Key_Alt;
    case 20: return Qt::Key_CapsLock;
    case 27: return Qt::Key_Escape;
    case 33: return Qt::Key_PageUp;
    case 34: return Qt::Key_PageDown;
    case 35: return Qt::Key_End;
    case 36: return Qt::Key_Home;
    case 37: return Qt::Key_Left;
    case 38: return Qt::Key_Up;
    case 39: return Qt::Key_Right;
    case 40: return Qt::Key_Down;
    case 42: return Qt::Key_Print;
    case 45: return Qt::Key_Insert;
    case 46: return Qt::Key_Delete;
    case 47: return Qt::Key_Help;
    case 145: return Qt::Key_ScrollLock;
    case 219: return Qt::Key_BraceLeft;
    case 221: return Qt::Key_BraceRight;
    default:
        if (vk >= 112 && vk <= 127)
            return Qt::Key_F1 + (vk - 112);
        return 0;
    }
}

// The text a real key press would carry. With Ctrl or Alt held there is none, so that a shortcut
// does not also type a character.
QString TextForVk(int vk, Qt::KeyboardModifiers mods)
{
    if (mods & (Qt::ControlModifier | Qt::AltModifier))
        return {};
    switch (vk) {
    case 8: return QStringLiteral("\b");
    case 9: return QStringLiteral("\t");
    case 13: return QStringLiteral("\r");
    case 27: return QString(QChar(27));
    case 219: return QStringLiteral("{");
    case 221: return QStringLiteral("}");
    default: return {};
    }
}

// Plays keys while remembering which modifiers are down. The flags outlive a single key so that a
// group in brackets can share them, and each event reports them through Held.
class KeyPlayer
{
public:
    explicit KeyPlayer(bool wait) : FWait(wait) {}

    void Send(QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString &text)
    {
        // The target is looked up for every event, so when waiting, a key that moves the focus
        // sends the next one to the new widget. With no focused widget and no active window the
        // event is dropped silently.
        QWidget *target = QApplication::focusWidget();
        if (!target)
            target = QApplication::activeWindow();
        if (!target)
            return;
        if (FWait) {
            QKeyEvent ev(type, key, mods, text);
            QCoreApplication::sendEvent(target, &ev);
            // Lets the program react to this key before the next, while the user's own input is
            // held back so it cannot mix into the sequence.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        } else {
            // A posted event must be on the heap, since Qt deletes it after delivery.
            QCoreApplication::postEvent(target, new QKeyEvent(type, key, mods, text));
        }
    }

    Qt::KeyboardModifiers Held() const
    {
        Qt::KeyboardModifiers m;
        if (FShift)
            m |= Qt::ShiftModifier;
        if (FCtrl)
            m |= Qt::ControlModifier;
        if (FAlt)
            m |= Qt::AltModifier;
        return m;
    }

    void PressModifier(char which)
    {
        bool &flag = which == '+' ? FShift : which == '^' ? FCtrl : FAlt;
        const int key = which == '+' ? Qt::Key_Shift : which == '^' ? Qt::Key_Control : Qt::Key_Alt;
        // Set before sending, so the press event already lists its own modifier.
        flag = true;
        Send(QEvent::KeyPress, key, Held(), {});
    }

    void Release()
    {
        // Inside brackets the modifiers stay down: "+(ab)" keeps Shift over both letters, and the
        // closing bracket clears FGroup before calling here.
        if (FGroup)
            return;
        // Each flag is cleared after its event, and the event masks out the key going up. By the
        // time Alt is released the other two are clear, so it can report no modifiers.
        if (FShift)
            Send(QEvent::KeyRelease, Qt::Key_Shift, Held() & ~Qt::ShiftModifier, {});
        FShift = false;
        if (FCtrl)
            Send(QEvent::KeyRelease, Qt::Key_Control, Held() & ~Qt::ControlModifier, {});
        FCtrl = false;
        if (FAlt)
            Send(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier, {});
        FAlt = false;
    }

    void Tap(int key, Qt::KeyboardModifiers extra, const QString &text)
    {
        const Qt::KeyboardModifiers mods = Held() | extra;
        Send(QEvent::KeyPress, key, mods, text);
        Send(QEvent::KeyRelease, key, mods, text);
    }

    void TapVk(int vk, Qt::KeyboardModifiers extra = {})
    {
        // These modifiers serve to choose the text; Tap adds extra to the held ones again itself.
        const Qt::KeyboardModifiers mods = Held() | extra;
        Tap(QtKeyForVk(vk), extra, TextForVk(vk, mods));
    }

    // Plays one plain character; false, with nothing sent, when it is not printable.
    bool TapChar(QChar c)
    {
        if (!c.isPrint())
            return false;
        int key = 0;
        Qt::KeyboardModifiers extra;
        if (c.isLetter() && c.unicode() < 128) {
            // Qt gives a letter the same key code in either case, so a capital is told apart by
            // Shift: 'A' and 'a' both send Key_A.
            key = Qt::Key_A + (c.toUpper().unicode() - 'A');
            if (c.isUpper())
                extra |= Qt::ShiftModifier;
        } else {
            // For other ASCII characters the Qt key code equals the character code. Beyond ASCII
            // the key is 0 and the text alone carries the character.
            key = c.unicode() < 128 ? c.unicode() : 0;
            static const QString shifted = QStringLiteral("~!@#$%^&*()_+{}|:\"<>?");
            if (shifted.contains(c))
                extra |= Qt::ShiftModifier;
        }
        // Shift held from "+" shows as a capital, as a real keyboard would.
        QString text(c);
        if (FShift && c.isLetter())
            text = c.toUpper();
        if (Held() & (Qt::ControlModifier | Qt::AltModifier))
            text.clear();
        Tap(key, extra, text);
        return true;
    }

    bool FWait;
    bool FShift = false, FCtrl = false, FAlt = false;
    bool FGroup = false;
};

void SendKeysMessage(const QString &text)
{
    K60Box::Show(K60Box::Plain, QStringLiteral("SendKeys"), text, Qt::LeftToRight, false);
}

} // namespace

bool NumLockState() { return NumLock(); }

// Plays keys: + ^ % hold Shift, Ctrl and Alt for the next key or bracketed group, ~ is Enter, and
// braces hold a named key with an optional count. False for an empty text or an unclosed brace,
// though keys before that brace have already gone out. Unknown names show a message and playing
// goes on.
bool SendKeys(const QString &keys, bool wait)
{
    if (keys.isEmpty())
        return false;
    KeyPlayer p(wait);
    int i = 0;
    const int n = keys.size();
    while (i < n) {
        const QChar c = keys.at(i);
        switch (c.unicode()) {
        case '+':
        case '^':
        case '%':
            p.PressModifier(char(c.unicode()));
            ++i;
            continue;
        case '(':
            p.FGroup = true;
            ++i;
            continue;
        case ')':
            p.FGroup = false;
            p.Release();
            ++i;
            continue;
        case '~':
            p.TapVk(13);
            p.Release();
            ++i;
            continue;
        case '{': {
            // Both brace literals must be tested before the search for a closing brace, which
            // would otherwise read "{{}" as a key named "{" and "{}}" as an empty name.
            if (keys.mid(i, 3) == QLatin1String("{{}")) {
                p.TapVk(219, Qt::ShiftModifier);
                p.Release();
                i += 3;
                continue;
            }
            if (keys.mid(i, 3) == QLatin1String("{}}")) {
                p.TapVk(221, Qt::ShiftModifier);
                p.Release();
                i += 3;
                continue;
            }
            const int close = keys.indexOf(QLatin1Char('}'), i + 1);
            if (close < 0) {
                SendKeysMessage(QStringLiteral("No Close"));
                return false;
            }
            QString inner = keys.mid(i + 1, close - i - 1);
            i = close + 1;
            // An optional count follows the first blank: "{LEFT 3}" gives the name LEFT and count
            // 3, so code 37 is tapped three times. Without a blank the key is tapped once, and a
            // count of zero or less taps nothing. A count that is no whole number raises
            // EConvertError.
            int count = 1;
            const int sp = inner.indexOf(QLatin1Char(' '));
            if (sp >= 0) {
                bool ok = false;
                count = inner.mid(sp + 1).toInt(&ok, 10);
                if (!ok)
                    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(inner.mid(sp + 1)));
                inner = inner.left(sp);
            }
            QString name;
            for (QChar ch : inner.left(20))
                name += (ch.unicode() >= 'a' && ch.unicode() <= 'z') ? QChar(ch.unicode() - 32) : ch;
            int vk = -1;
            for (const KeyName &k : kKeyNames)
                if (name == QLatin1String(k.name)) {
                    vk = k.vk;
                    break;
                }
            if (vk < 0) {
                SendKeysMessage(QStringLiteral("Invalid Key Name"));
                continue;
            }
            // This key flips the program's own flag and sends no event; an even count leaves it as
            // it was.
            if (vk == 144) {
                for (int k = 0; k < count; ++k)
                    NumLock() = !NumLock();
                continue;
            }
            for (int k = 0; k < count; ++k)
                p.TapVk(vk);
            p.Release();
            continue;
        }
        default:
            if (!p.TapChar(c))
                SendKeysMessage(QStringLiteral("Invalid KeyName"));
            else
                p.Release();
            ++i;
            continue;
        }
    }
    // A bracket left open would make Release do nothing, so the group is ended first and no
    // modifier stays down after the last key.
    p.FGroup = false;
    p.Release();
    return true;
}

} // namespace K60
