/*
 * Exchanges employees and fingerprint templates with an Amano terminal through a private local
 * folder, where wdda.wts is the state the three exchanges share. Sending employees writes that
 * file anew and puts it to the terminal. Fetching fingers stores template files beside it and
 * fills in its finger flags and PINs, and sending fingers puts the file and the templates to a
 * terminal. The last two fail when wdda.wts does not exist, so it has to be written first. Each
 * exchange opens its own session, after its local checks have passed.
 */
#include "Platform/Devices/AmanoExchange.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringEncoder>

namespace {

constexpr QFileDevice::Permissions OwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString Local(const TAmanoExchangeSettings &S, const QString &Name) { return QDir(S.DataFolder).filePath(Name); }

// QSaveFile collects the bytes in a temporary file and replaces the target only at commit, so a
// failure at an earlier step leaves the old file as it was. Permissions are set before the commit,
// so the file already has them when it takes its final name.
bool WriteOwnerOnly(const QString &FileName, const QByteArray &Bytes, QString &Error)
{
    QSaveFile F(FileName);
    if (!F.open(QIODevice::WriteOnly) || F.write(Bytes) != Bytes.size() || !F.setPermissions(OwnerOnlyFile)
        || !F.commit()) {
        Error = QStringLiteral("%1: %2").arg(FileName, F.errorString());
        return false;
    }
    return true;
}

TAmanoExchangeResult Failed(const QString &Error, int Done = 0, int Skipped = 0)
{
    return {false, Error, Done, Skipped};
}

// The lines of wdda.wts, header first; each employee line as its ten fields.
struct TEmployeeFile {
    QList<QList<QByteArray>> Lines;
    QString Error;
};

// Trimming takes off the "\r" left by the split, and blank lines, such as the one after the last
// line end, are dropped. Fields stay raw bytes, so names are never decoded.
TEmployeeFile ReadEmployeeFile(const QString &FileName)
{
    TEmployeeFile Out;
    QFile F(FileName);
    if (!F.open(QIODevice::ReadOnly)) {
        Out.Error = QStringLiteral("%1 is missing: send the employees to the terminal first.").arg(FileName);
        return Out;
    }
    for (QByteArray Line : F.readAll().split('\n')) {
        Line = Line.trimmed();
        if (!Line.isEmpty())
            Out.Lines << Line.split(',');
    }
    return Out;
}

QByteArray JoinEmployeeFile(const TEmployeeFile &F)
{
    QByteArray Out;
    for (const QList<QByteArray> &L : F.Lines)
        Out += L.join(',') + "\r\n";
    return Out;
}

// The header starts with "#" and splits into eleven fields, so it fails both tests. Check this
// before indexing L[3] (PIN) or L[8] (finger flags).
bool IsEmployeeLine(const QList<QByteArray> &L) { return L.size() == 10 && !L[0].startsWith('#'); }

QString TemplateName(const QString &Id, int Finger) { return QStringLiteral("%1_%2.s10").arg(Id).arg(Finger); }

} // namespace

bool AmanoExchange::SafeId(const QString &Id)
{
    static const QRegularExpression Re(QStringLiteral("^[A-Za-z0-9]{1,20}$"));
    return Re.match(Id).hasMatch();
}

// An existing folder is accepted, and its permissions are set again on every exchange. ExeOwner is
// needed because a Unix folder cannot be entered without it.
bool AmanoExchange::PrepareDataFolder(const QString &Folder, QString &Error)
{
    if (!QDir().mkpath(Folder)
        || !QFile::setPermissions(Folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        Error = QStringLiteral("The folder %1 cannot be made private to this user.").arg(Folder);
        return false;
    }
    return true;
}

TAmanoExchangeResult AmanoSendEmployees(IAmanoControl &Control, const TAmanoExchangeSettings &S,
                                        const QList<TAmanoEmployee> &Employees)
{
    QString Error;
    if (!AmanoExchange::PrepareDataFolder(S.DataFolder, Error))
        return Failed(Error);
    QStringEncoder Encode(S.Encoding.toLatin1().constData());
    if (!Encode.isValid())
        return Failed(QStringLiteral("The text encoding %1 is not known.").arg(S.Encoding));
    QByteArray Bytes = AmanoExchange::EmployeeHeader + "\r\n";
    int Done = 0, Skipped = 0;
    for (const TAmanoEmployee &E : Employees) {
        const QString Id = E.Id.trimmed(), Name = E.Name.trimmed();
        // A "," would shift every later field on the terminal.
        if (!AmanoExchange::SafeId(Id) || Name.isEmpty() || Name.contains(u',') || Name.contains(u'\n')
            || Name.contains(u'\r')) {
            ++Skipped;
            continue;
        }
        const QByteArray EncodedName = Encode.encode(Name);
        // The encoder keeps its error state between calls; without the reset every later name
        // would be skipped too.
        if (Encode.hasError()) { // a name the terminal's encoding cannot hold
            Encode.resetState();
            ++Skipped;
            continue;
        }
        const QByteArray IdBytes = Id.toLatin1();
        // Id 12 with the name Ali gives "12,12,Ali,,0,1980-10-31,0,AAA12,0000000000,0": ten
        // fields, with the PIN (field 3) empty and the ten finger flags (field 8) all 0 until
        // AmanoFetchFingers fills them.
        Bytes += IdBytes + ',' + IdBytes + ',' + EncodedName + ",,0,1980-10-31,0,AAA" + IdBytes + ",0000000000,0\r\n";
        ++Done;
    }
    // Returning before the write keeps the earlier wdda.wts when no row is usable.
    if (Done == 0)
        return Failed(QStringLiteral("Employees data not exist."), 0, Skipped);
    if (!WriteOwnerOnly(Local(S, AmanoExchange::EmployeeFile), Bytes, Error))
        return Failed(Error, 0, Skipped);
    TAmanoSession Session(Control, S.Session);
    if (!Session.Open() || !Session.PutFile(Local(S, AmanoExchange::EmployeeFile), AmanoFiles::Employees))
        return Failed(Session.Error(), 0, Skipped);
    return {true, QString(), Done, Skipped};
}

TAmanoExchangeResult AmanoFetchFingers(IAmanoControl &Control, const TAmanoExchangeSettings &S)
{
    QString Error;
    if (!AmanoExchange::PrepareDataFolder(S.DataFolder, Error))
        return Failed(Error);
    TEmployeeFile Employees = ReadEmployeeFile(Local(S, AmanoExchange::EmployeeFile));
    if (!Employees.Error.isEmpty())
        return Failed(Employees.Error);
    TAmanoSession Session(Control, S.Session);
    const QString IndexFile = Local(S, QStringLiteral("wdgl.wds")), IndexText = Local(S, QStringLiteral("wdgl.txt"));
    int Lines = 0, Undecoded = 0;
    if (!Session.Open() || !Session.GetFile(IndexFile, AmanoFiles::FingerIndex)
        || !Session.DecodeFile(IndexFile, IndexText, Lines, Undecoded))
        return Failed(Session.Error());
    QFile::setPermissions(IndexFile, OwnerOnlyFile);
    QFile::setPermissions(IndexText, OwnerOnlyFile);
    QFile Index(IndexText);
    if (!Index.open(QIODevice::ReadOnly))
        return Failed(QStringLiteral("File not found: \n%1").arg(IndexText));
    const QStringList IndexLines = QString::fromUtf8(Index.readAll()).split(u'\n');
    Index.close();

    int Done = 0, Skipped = Undecoded;
    QHash<QString, QByteArray> Pins;
    for (const QString &Line : IndexLines) {
        // Empty fields are dropped first, so positions count only filled ones: "12,,1,um,1234" has
        // its kind at F[2] and its value at F[3]. Shorter lines get an empty Kind and are passed
        // over uncounted.
        const QStringList F = Line.trimmed().split(u',', Qt::SkipEmptyParts);
        if (F.isEmpty())
            continue;
        const QString Kind = F.size() >= 4 ? F[2].trimmed().toLower() : QString();
        if (Kind != QLatin1String("af") && Kind != QLatin1String("um"))
            continue; // other index entries are the terminal's own
        const QString Id = F[0].trimmed(), Value = F[3].trimmed();
        if (!AmanoExchange::SafeId(Id)) {
            ++Skipped;
            continue;
        }
        if (Kind == QLatin1String("um")) {
            static const QRegularExpression Pin(QStringLiteral("^[0-9]{1,12}$"));
            if (Pin.match(Value).hasMatch())
                Pins.insert(Id, Value.toLatin1()); // the last one found wins
            else
                ++Skipped;
            continue;
        }
        if (Value.size() != 1 || !Value[0].isDigit()) { // finger numbers 0 to 9 only
            ++Skipped;
            continue;
        }
        const QString Name = TemplateName(Id, Value.toInt());
        // A template the terminal has no data for is counted as skipped and the loop goes on.
        // Another session error ends the exchange; templates fetched so far stay, and wdda.wts is
        // not rewritten.
        if (!AmanoFiles::SafeLocalName(Name) || !Session.GetFile(Local(S, Name), AmanoFiles::UpFolder + Name)) {
            if (!Session.Error().isEmpty() && !Session.NoData())
                return Failed(Session.Error(), Done, Skipped); // the terminal stopped answering
            ++Skipped;
            continue;
        }
        QFile::setPermissions(Local(S, Name), OwnerOnlyFile);
        ++Done;
    }
    // Finger flags and PINs into the employee lines.
    for (QList<QByteArray> &L : Employees.Lines) {
        if (!IsEmployeeLine(L))
            continue;
        const QString Id = QString::fromLatin1(L[0]);
        // The flags follow the template files present in the folder, including those of earlier
        // fetches, not just this run's. With only 12_3.s10 there, employee 12 gets "0001000000".
        QByteArray Flags(10, '0');
        for (int N = 0; N < 10; ++N)
            if (AmanoExchange::SafeId(Id) && QFile::exists(Local(S, TemplateName(Id, N))))
                Flags[N] = '1';
        L[8] = Flags;
        // An employee for whom the index gave no PIN keeps the one already in the file.
        L[3] = Pins.value(Id, L[3]);
    }
    if (!S.KeepTemplates) { // the index holds every PIN of the terminal
        QFile::remove(IndexFile);
        QFile::remove(IndexText);
    }
    if (!WriteOwnerOnly(Local(S, AmanoExchange::EmployeeFile), JoinEmployeeFile(Employees), Error))
        return Failed(Error, Done, Skipped);
    return {true, QString(), Done, Skipped};
}

TAmanoExchangeResult AmanoSendFingers(IAmanoControl &Control, const TAmanoExchangeSettings &S)
{
    QString Error;
    if (!AmanoExchange::PrepareDataFolder(S.DataFolder, Error))
        return Failed(Error);
    const QString EmployeeFile = Local(S, AmanoExchange::EmployeeFile);
    if (!QFile::exists(EmployeeFile))
        return Failed(QStringLiteral("%1 is missing: send the employees to the terminal first.").arg(EmployeeFile));
    TAmanoSession Session(Control, S.Session);
    if (!Session.Open() || !Session.PutFile(EmployeeFile, AmanoFiles::Employees))
        return Failed(Session.Error());
    // Counts the employee file, which has just been sent.
    int Done = 1;
    // The names are listed once, and the same list drives the deletion below, so a template that
    // appears in the meantime is not deleted unsent.
    const QStringList Templates =
        QDir(S.DataFolder).entryList({QStringLiteral("*.s10")}, QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QString &Name : Templates) {
        // A failed put returns before any deletion, so the whole exchange can be repeated.
        if (!Session.PutFile(Local(S, Name), AmanoFiles::DownFolder + Name))
            return Failed(Session.Error(), Done);
        ++Done;
    }
    if (!S.KeepTemplates) {
        for (const QString &Name : Templates)
            QFile::remove(Local(S, Name));
        TEmployeeFile Employees = ReadEmployeeFile(EmployeeFile);
        for (QList<QByteArray> &L : Employees.Lines)
            if (IsEmployeeLine(L))
                L[3].clear();
        // Without the Error test, a file that could not be read back would be replaced by an empty
        // one, since its Lines would be empty.
        if (Employees.Error.isEmpty() && !WriteOwnerOnly(EmployeeFile, JoinEmployeeFile(Employees), Error))
            return Failed(Error, Done);
    }
    return {true, QString(), Done, 0};
}
