/*
 * Checks how TIniFile reads, writes and edits INI files, working on real files in one temporary
 * directory that the whole test object shares. Some tests let TIniFile create the file itself;
 * others lay down exact bytes with WriteAll first and inspect the result through TIniFile or,
 * where the stored text matters, through ReadAll. The directory outlives the single tests, so each
 * test uses its own file name to stay independent of the others. The cases run from plain round
 * trips to name matching, malformed content and a path that cannot be written.
 */
#include "Platform/Base/Exceptions.h"
#include "Platform/Base/IniFile.h"

#include <QtTest>

class tst_IniFile : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    QString Path(const QString &Name) const { return FDir.filePath(Name); }

    static QByteArray ReadAll(const QString &F)
    {
        QFile File(F);
        File.open(QIODevice::ReadOnly);
        return File.readAll();
    }
    static void WriteAll(const QString &F, const QByteArray &Data)
    {
        QFile File(F);
        QVERIFY(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
        File.write(Data);
    }

private slots:
    // Qt Test pairs this with roundTrip() by the _data suffix and runs that test once per row. All
    // rows write to the same rt.ini, so later rows also work on a file that already holds the
    // earlier sections.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("Section");
        QTest::addColumn<QString>("Key");
        QTest::addColumn<QString>("Value");
        QTest::newRow("blank in key") << "Login" << "User name" << "admin";
        QTest::newRow("blanks inside value") << "Login" << "Path" << "two  words";
        QTest::newRow("arabic") << "عام" << "الاسم" << "مرحبا بكم";
        // The value starts with a quote but ends in d, so it has no matching outer pair and must
        // come back whole. Its own equals sign must not be taken for the one that ends the key.
        QTest::newRow("equals and quotes") << "Connection" << "Url" << "\"a=b\";c\\d";
        // An empty value is not a missing one: the read must give the empty text instead of
        // "default", and ValueExists must still be true.
        QTest::newRow("empty") << "Global" << "GUI" << "";
    }
    void roundTrip()
    {
        QFETCH(QString, Section);
        QFETCH(QString, Key);
        QFETCH(QString, Value);
        TIniFile Ini(Path(QStringLiteral("rt.ini")));
        Ini.WriteString(Section, Key, Value);
        Ini.WriteString(QStringLiteral("Other"), QStringLiteral("K"), QStringLiteral("v"));
        // A second object reads the file while the first still exists, so the value must have
        // reached the disk by the time WriteString returned.
        QCOMPARE(TIniFile(Ini.FileName()).ReadString(Section, Key, QStringLiteral("default")), Value);
        QVERIFY(Ini.ValueExists(Section, Key));
    }

    // Values are read as the Windows profile routines return them: outer
    // blanks dropped, then one pair of matching outer quotes; the file keeps
    // the text as written.
    void valuesReadTrimmedAndUnquoted_data()
    {
        QTest::addColumn<QByteArray>("Line");
        QTest::addColumn<QString>("Expected");
        QTest::newRow("outer blanks") << QByteArray("Host = 10.0.0.5  \t") << "10.0.0.5";
        QTest::newRow("double quotes") << QByteArray("Host=\"a b\"") << "a b";
        // Shows the order of the two steps. Trimming first turns the text into a quoted one, then
        // the quotes go and the blanks they enclosed stay: two on each side of the a.
        QTest::newRow("quoted blanks kept") << QByteArray("Host=  \"  a  \" ") << "  a  ";
        QTest::newRow("single quotes") << QByteArray("Host='x'") << "x";
        // Unquoting happens once and is not repeated: of the two quotes at each end, one is left.
        QTest::newRow("one pair only") << QByteArray("Host=\"\"x\"\"") << "\"x\"";
        QTest::newRow("unmatched quotes kept") << QByteArray("Host=\"a'") << "\"a'";
        // One character is both the first and the last of its value, so a test that only compares
        // the two ends would wrongly see a pair here.
        QTest::newRow("lone quote kept") << QByteArray("Host=\"") << "\"";
        QTest::newRow("inner quotes kept") << QByteArray("Host=a \"b\" c") << "a \"b\" c";
        QTest::newRow("empty quotes") << QByteArray("Host=\"\"") << "";
    }
    void valuesReadTrimmedAndUnquoted()
    {
        QFETCH(QByteArray, Line);
        QFETCH(QString, Expected);
        const QString F = Path(QStringLiteral("trim.ini"));
        // The changing line sits between a header and a second key, so a misread of it would also
        // show in Port, whose own blanks are to be dropped before the number is parsed.
        WriteAll(F, "[Connection]\r\n" + Line + "\r\nPort= 2010 \r\n");
        TIniFile Ini(F);
        QCOMPARE(Ini.ReadString(QStringLiteral("Connection"), QStringLiteral("Host"), QStringLiteral("d")), Expected);
        // The section listing cleans values by the same rules as ReadString, and also drops the
        // blanks around the equals sign.
        QCOMPARE(Ini.ReadSectionValues(QStringLiteral("Connection")),
                 (QStringList{QStringLiteral("Host=") + Expected, QStringLiteral("Port=2010")}));
        QCOMPARE(Ini.ReadInteger(QStringLiteral("Connection"), QStringLiteral("Port"), 0), 2010);
        // Writing stores exactly what it is given.
        Ini.WriteString(QStringLiteral("Connection"), QStringLiteral("Path"), QStringLiteral(" \"p\" "));
        // Looks at the raw bytes because ReadString would hide the blanks and quotes. The line
        // breaks on both sides also show that the new line follows the CRLF style of the file.
        QVERIFY(ReadAll(F).contains("\r\nPath= \"p\" \r\n"));
    }

    void namesIgnoreCaseAndFirstWins()
    {
        const QString F = Path(QStringLiteral("case.ini"));
        // Three lines match the same section and key once case is ignored: two within [Login] and
        // one under a repeated [login]. The first also has blanks before and after its name.
        WriteAll(F, "; comment\r\n[Login]\r\n  User Name = bob\r\nuser name=second\r\n[login]\r\nUser name=third\r\n");
        TIniFile Ini(F);
        QCOMPARE(Ini.ReadString(QStringLiteral("LOGIN"), QStringLiteral("user NAME"), QString()), QStringLiteral("bob"));
        // A write must change the same line a read finds, here the one holding bob. Had it changed
        // a later duplicate or appended a new line, the next read would still give bob.
        Ini.WriteString(QStringLiteral("login"), QStringLiteral("USER NAME"), QStringLiteral("carol"));
        QCOMPARE(Ini.ReadString(QStringLiteral("Login"), QStringLiteral("User name"), QString()), QStringLiteral("carol"));
        const QByteArray Text = ReadAll(F);
        QVERIFY(Text.startsWith("; comment\r\n[Login]\r\n"));
        QVERIFY(Text.contains("user name=second"));  // the later duplicate is left alone
        // Lookups treat both headers as one name, but the listing reports each header as spelled
        // in the file, without merging them.
        QCOMPARE(Ini.ReadSections(), (QStringList{QStringLiteral("Login"), QStringLiteral("login")}));
    }

    void newKeyGoesIntoItsSection()
    {
        const QString F = Path(QStringLiteral("insert.ini"));
        WriteAll(F, "[A]\nx=1\n\n[B]\ny=2\n");
        TIniFile Ini(F);
        // Section A is not the last one, so the new line has to go in before [B]. Appended at the
        // end of the file, z would belong to B and both of the following checks would fail.
        Ini.WriteString(QStringLiteral("A"), QStringLiteral("z"), QStringLiteral("3"));
        QCOMPARE(Ini.ReadSection(QStringLiteral("A")), (QStringList{QStringLiteral("x"), QStringLiteral("z")}));
        QCOMPARE(Ini.ReadSectionValues(QStringLiteral("B")), QStringList{QStringLiteral("y=2")});
        Ini.DeleteKey(QStringLiteral("A"), QStringLiteral("x"));
        // Erasing removes the header along with its keys, otherwise B would still be listed as an
        // empty section.
        Ini.EraseSection(QStringLiteral("B"));
        QCOMPARE(Ini.ReadSections(), QStringList{QStringLiteral("A")});
        QCOMPARE(Ini.ReadString(QStringLiteral("A"), QStringLiteral("z"), QString()), QStringLiteral("3"));
    }

    void missingAndMalformedFilesReadAsDefaults()
    {
        // Even the parent folder does not exist. Constructing the object and reading from it must
        // not raise; each read falls back to the default it was given.
        TIniFile Missing(Path(QStringLiteral("nothing/here.ini")));
        QCOMPARE(Missing.ReadString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d")), QStringLiteral("d"));
        QCOMPARE(Missing.ReadInteger(QStringLiteral("S"), QStringLiteral("K"), 7), 7);
        QVERIFY(!Missing.SectionExists(QStringLiteral("S")));

        const QString F = Path(QStringLiteral("bad.ini"));
        static const char Raw[] = "no section=1\n[Unclosed\nk=2\n\xff\xfe\x00garbage\n[S]\nnoequals\nn=abc\nb=yes\nc=0\n";
        // The length is passed because the text contains a zero byte, at which a plain C string
        // would end and lose section [S]. The 1 taken off is the literal's own terminator.
        WriteAll(F, QByteArray(Raw, sizeof(Raw) - 1));
        TIniFile Bad(F);
        // A key above the first header belongs to no section, and an empty section name does not
        // reach it.
        QCOMPARE(Bad.ReadString(QString(), QStringLiteral("no section"), QStringLiteral("d")), QStringLiteral("d"));
        QCOMPARE(Bad.ReadString(QStringLiteral("S"), QStringLiteral("noequals"), QStringLiteral("d")), QStringLiteral("d"));
        // Text that is not a number gives the default, just as a missing key does.
        QCOMPARE(Bad.ReadInteger(QStringLiteral("S"), QStringLiteral("n"), 5), 5);
        QCOMPARE(Bad.ReadBool(QStringLiteral("S"), QStringLiteral("b"), true), true);
        // The default is true, so false can only have come from the 0 in the file.
        QCOMPARE(Bad.ReadBool(QStringLiteral("S"), QStringLiteral("c"), true), false);
        // Writing keeps the lines it does not understand.
        Bad.WriteString(QStringLiteral("S"), QStringLiteral("n"), QStringLiteral("9"));
        QCOMPARE(Bad.ReadInteger(QStringLiteral("S"), QStringLiteral("n"), 5), 9);
        QVERIFY(ReadAll(F).contains("noequals"));
    }

    // A value takes up one line, so breaks inside it are turned into blanks before it is stored.
    // CRLF counts as one break: the text after x becomes a single blank and [Connection], which no
    // longer starts a line and so is no header.
    void lineBreaksCannotForgeKeys()
    {
        TIniFile Ini(Path(QStringLiteral("inject.ini")));
        Ini.WriteString(QStringLiteral("Login"), QStringLiteral("User name"), QStringLiteral("x\r\n[Connection]\nHost=evil"));
        QVERIFY(!Ini.SectionExists(QStringLiteral("Connection")));
        QCOMPARE(Ini.ReadString(QStringLiteral("Login"), QStringLiteral("User name"), QString()),
                 QStringLiteral("x [Connection] Host=evil"));
    }

    void boolsAndIntegers()
    {
        TIniFile Ini(Path(QStringLiteral("types.ini")));
        Ini.WriteInteger(QStringLiteral("S"), QStringLiteral("I"), -42);
        Ini.WriteBool(QStringLiteral("S"), QStringLiteral("B"), true);
        Ini.WriteString(QStringLiteral("S"), QStringLiteral("T"), QStringLiteral("True"));
        QCOMPARE(Ini.ReadString(QStringLiteral("S"), QStringLiteral("I"), QString()), QStringLiteral("-42"));
        QCOMPARE(Ini.ReadInteger(QStringLiteral("S"), QStringLiteral("I"), 0), -42);
        // Both reads use false as the default, so true shows that the stored text was understood,
        // be it what WriteBool wrote or the word "True".
        QVERIFY(Ini.ReadBool(QStringLiteral("S"), QStringLiteral("B"), false));
        QVERIFY(Ini.ReadBool(QStringLiteral("S"), QStringLiteral("T"), false));
    }

    void unwritableFileRaises()
    {
        // A "folder" that is a plain file cannot hold the INI file, whatever
        // the rights of the user running the test.
        const QString NotADir = Path(QStringLiteral("plain"));
        WriteAll(NotADir, "x");
        TIniFile Ini(NotADir + QStringLiteral("/x.ini"));
        // The failure has to surface from the write call itself. The read after it stays quiet and
        // gives the default, so the rejected value does not linger in the object.
        QVERIFY_THROWS_EXCEPTION(EInOutError, Ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("V")));
        QCOMPARE(Ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d")), QStringLiteral("d"));
    }
};

QTEST_APPLESS_MAIN(tst_IniFile)
#include "tst_IniFile.moc"
