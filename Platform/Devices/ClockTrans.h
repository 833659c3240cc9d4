#pragma once
// Transaction files of the time clocks: the clock's connection settings as
// stored in Clocks.Settings, the converted transaction line every download
// writes, and the names of the raw and converted files.
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

// Connection settings of one clock, with the defaults of missing values.
struct TClockSettings {
    int ComPort = 1;
    int BaudRate = 115200;
    int DialMode = 1; // 1 tone, 2 pulse
    QString PhoneNumber;
    int WaitValue = 2;
    QString IpAddress;
    int TcpPort = 4370;
    QString UserName = QStringLiteral("Admin");
    QString Password; // only a whole number is kept
    QString PasswordGiven; // as stored, so a kind can refuse what it cannot use
    QString TerminalIds;
    int ConnectionType = 0; // 0 serial, 1 modem, 2 TCP/IP
    int ClockId = 0;
    // "Simulator": a simulated device's script (or its folder) read in place
    // of a device library or control that is not installed.
    QString Simulator;
    bool Udp = false;    // "Protocol=UDP": network clocks spoken to over UDP
    // Numeric settings whose stored text is no whole number (their field
    // keeps its default, which is never used in their place: see
    // CheckSettingNumbers).
    QStringList Unreadable;
    int BadgeDigits = 0; // badges of number-only kinds are padded to this many digits
};

// Reads the "key=value" lines of a clock's Settings text; missing or empty
// keys keep their defaults. Numbers (and terminal ids) take Arabic-Indic
// digits as the digits they are; a number that is no whole number is noted
// in Unreadable.
TClockSettings ReadClockSettings(const QString &SettingsText, const QString &TerminalIds, int ConnectionType,
                                 int ClockId);
// The numeric settings of the clock's connection type ("COM", "Baude",
// "WAIT", "Dial Mode" for a line; "TCP Port" for the network): the reason,
// naming the first that holds no whole number, or empty.
QString CheckSettingNumbers(const TClockSettings &S);
// Whether Key is one of the numeric settings.
bool IsNumberSetting(const QString &Key);

// Clock_Type (1..9) to the internal code that picks the download routines;
// -1 for a type no clock kind has.
int InternalCodeOfType(int ClockType);
// The clock kinds as the setup form lists them (Clock_Type 1..9).
const QStringList &ClockTypeNames();

// One converted transaction.
struct TEmp_Trans_Rec {
    QByteArray Badge;   // as the clock reports it, at most 20 characters
    int TransDate = 0;  // yyyymmdd
    int TransTime = 0;  // minutes since midnight
    int State = 2;      // 0 in, 1 out, 2 other
    QByteArray Photo;   // photo name without folder and extension
    int ClockId = 0;
};
constexpr int MaxBadgeLength = 20;

// "date,badge,time,state,clock,photo" and CR LF, in the ANSI code page.
QByteArray FormatTransLine(const TEmp_Trans_Rec &Rec);

// Appends converted lines to one file, kept open; any failed write makes Ok
// false from then on.
class TTransWriter {
public:
    explicit TTransWriter(const QString &FileName);
    bool Ok() const { return FOk; }
    bool Write(const TEmp_Trans_Rec &Rec);
    // Flushes and closes; false when anything failed.
    bool Close();
    QString Error() const { return FError; }

private:
    QFile FFile;
    QByteArray FBuffer;
    bool FOk = true;
    QString FError;
    bool Flush();
};

// Appends one line to FileName (created when missing); false on any failure.
bool WriteTransLine(const QString &FileName, const TEmp_Trans_Rec &Rec);

// yyyymmdd and hhmm (no leading zeros) of a moment.
int DateInt(const QDate &D);
int TimeInt(const QTime &T);

// A new raw or converted file in Folder: "<yyyymmdd>_<hhmm>.Tmp", then
// "<yyyymmdd>_<hhmm>_<n>.Tmp" with n = 0, 1 ... The file is created empty
// before the name is returned, so two clocks read within one minute (or two
// programs) never get the same name. Proposed, when given and free, is
// taken as it is. Empty on failure (missing folder).
QString NewTransFileName(const QString &Folder, const QString &Proposed = QString(),
                         const QDateTime &Now = QDateTime::currentDateTime());

// The file beside a conversion that keeps the lines it could not read:
// "<folder>/<name>.rejects" for "<folder>/<name>.Tmp".
QString RejectsFileName(const QString &ConvertedFile);
// Appends Lines (each ended by CR LF) to the rejects file of ConvertedFile.
// False with Error when they cannot be kept.
bool KeepRejectedLines(const QString &ConvertedFile, const QList<QByteArray> &Lines, QString &RejectsFile,
                       QString &Error);

// Lines of a text file; -1 when it cannot be opened.
qint64 CountFileLines(const QString &FileName);

// Not blank and only the digits 0 to 9.
bool IsNumericBadge(const QByteArray &Badge);
