/*
 * Turns a clock's stored settings text into a settings record and writes the converted transaction
 * lines and files of a download. Numbers that cannot be read are only noted while parsing; a
 * separate check then reports those the connection type uses. Lines are formatted, gathered in a
 * memory buffer and appended to a file whose first failure sticks until the close. The remaining
 * functions claim unused file names, keep rejected lines beside a conversion, and count lines.
 */
#include "Platform/Devices/ClockTrans.h"
#include "Platform/Data/DataFormat.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace {

// Value is written only on success, so a field passed in keeps its default when the text does not
// parse or overflows an int.
bool WholeNumber(const QString &Text, int &Value)
{
    bool Ok = false;
    const int V = DataFormat::LatinDigits(Text).trimmed().toInt(&Ok);
    if (Ok)
        Value = V;
    return Ok;
}

// The order must match Fields in ReadClockSettings, which pairs the two arrays by index.
const char *const NumberKeys[] = {"COM", "Baude", "Dial Mode", "WAIT", "TCP Port"};

} // namespace

TClockSettings ReadClockSettings(const QString &SettingsText, const QString &TerminalIds, int ConnectionType,
                                 int ClockId)
{
    TClockSettings S;
    QHash<QString, QString> Values;
    for (const QString &Line : SettingsText.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        const int Eq = Line.indexOf(u'=');
        // Skips lines without "=" and lines with nothing before it. Only the first "=" splits, so
        // "a=b=c" gives the value "b=c".
        if (Eq <= 0)
            continue;
        const QString Key = Line.left(Eq).trimmed().toLower();
        if (!Values.contains(Key)) // the first of a repeated key counts, as a name=value list reads it
            Values.insert(Key, Line.mid(Eq + 1));
    }
    auto Val = [&](const char *Key) { return Values.value(QString::fromLatin1(Key).toLower()); };
    int *const Fields[] = {&S.ComPort, &S.BaudRate, &S.DialMode, &S.WaitValue, &S.TcpPort};
    for (int I = 0; I < 5; ++I) {
        const QString V = Val(NumberKeys[I]);
        // A blank value counts as missing, not unreadable: the default stays and nothing is noted.
        if (!V.trimmed().isEmpty() && !WholeNumber(V, *Fields[I]))
            S.Unreadable << QLatin1String(NumberKeys[I]);
    }
    if (S.DialMode < 1 || S.DialMode > 2)
        S.DialMode = 1;
    S.PhoneNumber = Val("Phone No");
    S.IpAddress = Val("IP Address");
    S.UserName = Val("User Name");
    if (S.UserName.isEmpty())
        S.UserName = QStringLiteral("Admin");
    // A key that holds a letter is no key; a long number is kept whole, so
    // the kind can say it cannot take it.
    const QString Key = DataFormat::LatinDigits(Val("Password")).trimmed();
    bool KeyOk = false;
    Key.toLongLong(&KeyOk);
    // For "12a" Password becomes empty while PasswordGiven still holds "12a". The text is stored
    // rather than the number, so leading zeros survive.
    S.Password = KeyOk ? Key : QString();
    S.PasswordGiven = DataFormat::LatinDigits(Val("Password"));
    S.Simulator = Val("Simulator").trimmed();
    S.Udp = Val("Protocol").trimmed().compare(QLatin1String("UDP"), Qt::CaseInsensitive) == 0;
    S.TerminalIds = DataFormat::LatinDigits(TerminalIds);
    S.ConnectionType = ConnectionType;
    S.ClockId = ClockId;
    return S;
}

bool IsNumberSetting(const QString &Key)
{
    for (const char *K : NumberKeys)
        if (Key.trimmed().compare(QLatin1String(K), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString CheckSettingNumbers(const TClockSettings &S)
{
    // The list order decides which setting is named when several are unreadable. Any type other
    // than 1 or 2 is checked as a serial line.
    const QStringList Used = S.ConnectionType == 2 ? QStringList{QStringLiteral("TCP Port")}
                             : S.ConnectionType == 1
                                 ? QStringList{QStringLiteral("COM"), QStringLiteral("Baude"), QStringLiteral("WAIT"),
                                               QStringLiteral("Dial Mode")}
                                 : QStringList{QStringLiteral("COM"), QStringLiteral("Baude")};
    for (const QString &K : Used)
        if (S.Unreadable.contains(K))
            return QStringLiteral("The setting \"%1\" is not a whole number.").arg(K);
    return QString();
}

// The codes run one below the type except that types 7 and 8 are swapped against that: 7 gives 7,
// 8 gives 6, and 9 gives 8.
int InternalCodeOfType(int ClockType)
{
    static const int Codes[] = {0, 1, 2, 3, 4, 5, 7, 6, 8};
    return ClockType >= 1 && ClockType <= 9 ? Codes[ClockType - 1] : -1;
}

const QStringList &ClockTypeNames()
{
    static const QStringList Names = {QStringLiteral("Acroprint"), QStringLiteral("HandPunch"),
                                      QStringLiteral("IGuard"),    QStringLiteral("IDTI"),
                                      QStringLiteral("VP-II S"),   QStringLiteral("ZKEM"),
                                      QStringLiteral("Amano"),     QStringLiteral("Suprema(VIGILANCE)"),
                                      QStringLiteral("DuoPass")};
    return Names;
}

QByteArray FormatTransLine(const TEmp_Trans_Rec &Rec)
{
    QByteArray L;
    L.reserve(64);
    L += QByteArray::number(Rec.TransDate);
    L += ',';
    L += Rec.Badge.left(MaxBadgeLength);
    L += ',';
    L += QByteArray::number(Rec.TransTime);
    L += ',';
    // Any other state leaves the field empty, but its commas stay, so the later fields keep their
    // positions.
    if (Rec.State >= 0 && Rec.State <= 2)
        L += char('0' + Rec.State);
    L += ',';
    L += QByteArray::number(Rec.ClockId);
    L += ',';
    L += Rec.Photo;
    L += "\r\n";
    return L;
}

TTransWriter::TTransWriter(const QString &FileName) : FFile(FileName)
{
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Append)) {
        FOk = false;
        FError = FFile.errorString();
    }
}

// A short write counts as a failure. The buffer is emptied either way, so no later call writes the
// same lines again.
bool TTransWriter::Flush()
{
    if (FOk && !FBuffer.isEmpty() && FFile.write(FBuffer) != FBuffer.size()) {
        FOk = false;
        FError = FFile.errorString();
    }
    FBuffer.clear();
    return FOk;
}

bool TTransWriter::Write(const TEmp_Trans_Rec &Rec)
{
    if (!FOk)
        return false;
    FBuffer += FormatTransLine(Rec);
    // True may mean only that the line is buffered: writing starts once 65536 bytes have gathered.
    // Close must be called to write the rest and learn the outcome.
    return FBuffer.size() < (1 << 16) || Flush();
}

bool TTransWriter::Close()
{
    Flush();
    if (FFile.isOpen()) {
        // QFile buffers too, so a full disk may show only here. An earlier error text is kept.
        if (!FFile.flush() && FOk) {
            FOk = false;
            FError = FFile.errorString();
        }
        FFile.close();
    }
    return FOk;
}

bool WriteTransLine(const QString &FileName, const TEmp_Trans_Rec &Rec)
{
    TTransWriter W(FileName);
    // The result can be ignored because Close returns the same remembered failure.
    W.Write(Rec);
    return W.Close();
}

int DateInt(const QDate &D) { return D.isValid() ? D.year() * 10000 + D.month() * 100 + D.day() : 0; }

// 08:05 gives 805; midnight gives 0, as does an invalid time.
int TimeInt(const QTime &T) { return T.isValid() ? T.hour() * 100 + T.minute() : 0; }

QString NewTransFileName(const QString &Folder, const QString &Proposed, const QDateTime &Now)
{
    QString Dir = Folder;
    if (!Dir.endsWith(u'/'))
        Dir += u'/';
    auto Claim = [](const QString &Name) {
        QFile F(Name);
        // NewOnly makes the open fail if the file exists, so testing and creating are one step.
        // The file closes on return and stays behind, empty, to hold the name.
        return F.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    };
    if (!Proposed.isEmpty() && Claim(Proposed))
        return Proposed;
    const QString Base =
        Dir + QString::number(DateInt(Now.date())) + u'_' + QString::number(TimeInt(Now.time()));
    if (Claim(Base + QStringLiteral(".Tmp")))
        return Base + QStringLiteral(".Tmp");
    // A missing folder would make every try fail: give up at once.
    if (!QFileInfo(Dir).isDir())
        return QString();
    for (int N = 0; N < 100000; ++N) {
        const QString Name = Base + u'_' + QString::number(N) + QStringLiteral(".Tmp");
        if (Claim(Name))
            return Name;
    }
    return QString();
}

qint64 CountFileLines(const QString &FileName)
{
    QFile F(FileName);
    if (!F.open(QIODevice::ReadOnly))
        return -1;
    qint64 Lines = 0;
    // Starting with a line end makes an empty file count 0. A last line without one still counts:
    // "a\nb" gives 1 + 1 = 2.
    char Last = '\n';
    char Buf[1 << 16];
    qint64 N;
    while ((N = F.read(Buf, sizeof Buf)) > 0) {
        for (qint64 I = 0; I < N; ++I)
            if (Buf[I] == '\n')
                ++Lines;
        Last = Buf[N - 1];
    }
    return Last == '\n' ? Lines : Lines + 1;
}

QString RejectsFileName(const QString &ConvertedFile)
{
    const QFileInfo Info(ConvertedFile);
    // Only the last extension is replaced: "a.b.Tmp" becomes "a.b.rejects".
    return Info.absolutePath() + u'/' + Info.completeBaseName() + QStringLiteral(".rejects");
}

bool KeepRejectedLines(const QString &ConvertedFile, const QList<QByteArray> &Lines, QString &RejectsFile,
                       QString &Error)
{
    // With nothing to keep, no file is created and RejectsFile stays as the caller set it.
    if (Lines.isEmpty())
        return true;
    RejectsFile = RejectsFileName(ConvertedFile);
    QFile F(RejectsFile);
    QByteArray Bytes;
    for (const QByteArray &L : Lines)
        Bytes += L + "\r\n";
    if (!F.open(QIODevice::WriteOnly | QIODevice::Append) || F.write(Bytes) != Bytes.size() || !F.flush()) {
        Error = QStringLiteral("%1: %2").arg(RejectsFile, F.errorString());
        return false;
    }
    return true;
}

bool IsNumericBadge(const QByteArray &Badge)
{
    // Without this test an empty badge would pass, as the loop below would find nothing to refuse.
    // Spaces around digits still fail there.
    if (Badge.trimmed().isEmpty())
        return false;
    for (char C : Badge)
        if (C < '0' || C > '9')
            return false;
    return true;
}
