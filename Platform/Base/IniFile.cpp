#include "Platform/Base/IniFile.h"
#include "Platform/Base/Exceptions.h"

#include <QFile>
#include <QSaveFile>

namespace {

// A line "[name]" (after trimming) is a section header.
bool IsSectionLine(const QString &Line, QString *Name = nullptr)
{
    const QString T = Line.trimmed();
    if (!T.startsWith(u'['))
        return false;
    const qsizetype Close = T.indexOf(u']');
    if (Close < 0)
        return false;
    if (Name)
        *Name = T.mid(1, Close - 1).trimmed();
    return true;
}

// What a stored value reads as: blanks around it dropped, then one pair of
// matching quotes around the whole of it, as the Windows profile routines do
// (so a value can keep its own outer blanks by being quoted).
QString StoredValue(const QString &Raw)
{
    QString V = Raw.trimmed();
    if (V.size() >= 2 && (V.front() == u'"' || V.front() == u'\'') && V.back() == V.front())
        V = V.mid(1, V.size() - 2);
    return V;
}

// A key line holds "=" and is not a comment; Key gets the trimmed name and
// Value what is stored after the first "=" (see StoredValue).
bool IsKeyLine(const QString &Line, QString *Key = nullptr, QString *Value = nullptr)
{
    const QString T = Line.trimmed();
    if (T.isEmpty() || T.startsWith(u';') || T.startsWith(u'['))
        return false;
    const qsizetype Eq = Line.indexOf(u'=');
    if (Eq < 0)
        return false;
    if (Key)
        *Key = Line.left(Eq).trimmed();
    if (Value)
        *Value = StoredValue(Line.mid(Eq + 1));
    return true;
}

bool SameName(const QString &A, const QString &B)
{
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

// Line breaks in a name or value would start new lines in the file and so
// forge other keys or sections; they are turned into blanks.
QString OneLine(QString S)
{
    S.replace(QLatin1String("\r\n"), QLatin1String(" "));
    S.replace(u'\r', u' ');
    S.replace(u'\n', u' ');
    return S;
}

// [Begin, End) line range of the first section named Section; Begin is the
// header line. Returns false when the section is missing.
bool FindSection(const QStringList &Lines, const QString &Section, int &Begin, int &End)
{
    QString Name;
    for (int I = 0; I < Lines.size(); ++I) {
        if (IsSectionLine(Lines[I], &Name) && SameName(Name, Section.trimmed())) {
            Begin = I;
            End = I + 1;
            while (End < Lines.size() && !IsSectionLine(Lines[End]))
                ++End;
            return true;
        }
    }
    return false;
}

int FindKey(const QStringList &Lines, int Begin, int End, const QString &Ident, QString *Value = nullptr)
{
    QString Key;
    for (int I = Begin + 1; I < End; ++I)
        if (IsKeyLine(Lines[I], &Key, Value) && SameName(Key, Ident.trimmed()))
            return I;
    return -1;
}

} // namespace

TIniFile::TIniFile(const QString &FileName) : FFileName(FileName) {}

QStringList TIniFile::LoadLines() const
{
    QFile F(FFileName);
    if (!F.open(QIODevice::ReadOnly))
        return {};
    QString Text = QString::fromUtf8(F.readAll());
    if (Text.startsWith(QChar(0xFEFF)))
        Text.remove(0, 1);
    Text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Text.replace(u'\r', u'\n');
    QStringList Lines = Text.split(u'\n');
    if (!Lines.isEmpty() && Lines.last().isEmpty())
        Lines.removeLast();
    return Lines;
}

void TIniFile::SaveLines(const QStringList &Lines) const
{
    QSaveFile F(FFileName);
    // Written through a temporary file, so a failed write leaves the old file.
    if (F.open(QIODevice::WriteOnly)) {
        QByteArray Data;
        for (const QString &L : Lines) {
            Data += L.toUtf8();
            Data += "\r\n";
        }
        if (F.write(Data) == Data.size() && F.commit())
            return;
    }
    throw EInOutError(QStringLiteral("Unable to write to %1").arg(FFileName));
}

QString TIniFile::ReadString(const QString &Section, const QString &Ident, const QString &Default) const
{
    const QStringList Lines = LoadLines();
    int Begin, End;
    QString Value;
    if (FindSection(Lines, Section, Begin, End) && FindKey(Lines, Begin, End, Ident, &Value) >= 0)
        return Value;
    return Default;
}

int TIniFile::ReadInteger(const QString &Section, const QString &Ident, int Default) const
{
    bool Ok = false;
    const int V = ReadString(Section, Ident, QString()).trimmed().toInt(&Ok);
    return Ok ? V : Default;
}

bool TIniFile::ReadBool(const QString &Section, const QString &Ident, bool Default) const
{
    const QString S = ReadString(Section, Ident, QString()).trimmed();
    if (S.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (S.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool Ok = false;
    const int V = S.toInt(&Ok);
    return Ok ? V != 0 : Default;
}

void TIniFile::WriteString(const QString &Section, const QString &Ident, const QString &Value)
{
    QStringList Lines = LoadLines();
    const QString Sec = OneLine(Section).trimmed();
    const QString Key = OneLine(Ident).trimmed();
    const QString Line = Key + u'=' + OneLine(Value);
    int Begin, End;
    if (!FindSection(Lines, Sec, Begin, End)) {
        Lines << (u'[' + Sec + u']') << Line;
    } else {
        const int At = FindKey(Lines, Begin, End, Key);
        if (At >= 0) {
            Lines[At] = Line;
        } else {
            // After the section's last non-blank line, as the profile writer does.
            int Insert = End;
            while (Insert > Begin + 1 && Lines[Insert - 1].trimmed().isEmpty())
                --Insert;
            Lines.insert(Insert, Line);
        }
    }
    SaveLines(Lines);
}

void TIniFile::WriteInteger(const QString &Section, const QString &Ident, int Value)
{
    WriteString(Section, Ident, QString::number(Value));
}

void TIniFile::WriteBool(const QString &Section, const QString &Ident, bool Value)
{
    WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::SectionExists(const QString &Section) const
{
    int Begin, End;
    return FindSection(LoadLines(), Section, Begin, End);
}

bool TIniFile::ValueExists(const QString &Section, const QString &Ident) const
{
    const QStringList Lines = LoadLines();
    int Begin, End;
    return FindSection(Lines, Section, Begin, End) && FindKey(Lines, Begin, End, Ident) >= 0;
}

QStringList TIniFile::ReadSections() const
{
    QStringList Result;
    QString Name;
    for (const QString &L : LoadLines())
        if (IsSectionLine(L, &Name))
            Result << Name;
    return Result;
}

QStringList TIniFile::ReadSection(const QString &Section) const
{
    QStringList Result;
    const QStringList Lines = LoadLines();
    int Begin, End;
    QString Key;
    if (FindSection(Lines, Section, Begin, End))
        for (int I = Begin + 1; I < End; ++I)
            if (IsKeyLine(Lines[I], &Key))
                Result << Key;
    return Result;
}

QStringList TIniFile::ReadSectionValues(const QString &Section) const
{
    QStringList Result;
    const QStringList Lines = LoadLines();
    int Begin, End;
    QString Key, Value;
    if (FindSection(Lines, Section, Begin, End))
        for (int I = Begin + 1; I < End; ++I)
            if (IsKeyLine(Lines[I], &Key, &Value))
                Result << Key + u'=' + Value;
    return Result;
}

void TIniFile::EraseSection(const QString &Section)
{
    QStringList Lines = LoadLines();
    int Begin, End;
    if (!FindSection(Lines, Section, Begin, End))
        return;
    Lines.erase(Lines.begin() + Begin, Lines.begin() + End);
    SaveLines(Lines);
}

void TIniFile::DeleteKey(const QString &Section, const QString &Ident)
{
    QStringList Lines = LoadLines();
    int Begin, End;
    if (!FindSection(Lines, Section, Begin, End))
        return;
    const int At = FindKey(Lines, Begin, End, Ident);
    if (At < 0)
        return;
    Lines.removeAt(At);
    SaveLines(Lines);
}
