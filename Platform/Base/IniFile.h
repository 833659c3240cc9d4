#pragma once
// INI files with the rules of the Windows profile routines: section and key
// names are compared without regard to case and trimmed, the first of
// duplicate sections/keys wins, a value read is what follows the first "="
// trimmed of blanks and of one pair of surrounding quotes (writing stores the
// value as given), nothing is escaped, text is UTF-8. Every call reads the
// file afresh and every write saves it at once; nothing is cached.
#include <QString>
#include <QStringList>

class TIniFile {
public:
    explicit TIniFile(const QString &FileName);

    const QString &FileName() const { return FFileName; }

    QString ReadString(const QString &Section, const QString &Ident, const QString &Default) const;
    int ReadInteger(const QString &Section, const QString &Ident, int Default) const;
    // "True"/non-zero numbers are true, "False"/"0" false; other text gives Default.
    bool ReadBool(const QString &Section, const QString &Ident, bool Default) const;

    // Raises EInOutError when the file cannot be written.
    void WriteString(const QString &Section, const QString &Ident, const QString &Value);
    void WriteInteger(const QString &Section, const QString &Ident, int Value);
    void WriteBool(const QString &Section, const QString &Ident, bool Value);

    bool SectionExists(const QString &Section) const;
    bool ValueExists(const QString &Section, const QString &Ident) const;
    QStringList ReadSections() const;
    QStringList ReadSection(const QString &Section) const;        // key names
    QStringList ReadSectionValues(const QString &Section) const;  // "key=value"
    void EraseSection(const QString &Section);
    void DeleteKey(const QString &Section, const QString &Ident);

private:
    QStringList LoadLines() const;
    void SaveLines(const QStringList &Lines) const;

    QString FFileName;
};
