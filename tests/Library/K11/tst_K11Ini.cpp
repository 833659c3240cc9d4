// Program INI values and the trace log, against a program file inside a
// temporary folder.
#include "Library/K11/K11.h"

#include <QtTest>

// Every path derives from the program file name, so pointing that name into the temporary folder
// keeps the INI and log files there. The folder is removed together with the test object.
class tst_K11Ini : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

    // Opened without text mode, so the \r\n line ends stay visible to the comparisons. A missing
    // log reads as empty.
    QByteArray Log() const
    {
        QFile F(LogFileName());
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        // The name is set first because the two removals below depend on it, and some tests leave
        // another name behind.
        SetProgramFileName(FDir.filePath(QStringLiteral("halvero")));
        QFile::remove(IniFileName());
        QFile::remove(LogFileName());
        SetLogIndent(0);
    }

    void paths()
    {
        const QString Root = QDir(FDir.path()).absolutePath() + u'/';
        QCOMPARE(AppPath(), Root);
        QCOMPARE(IniFileName(), Root + QStringLiteral("halvero.ini"));
        QCOMPARE(LogFileName(), Root + QStringLiteral("halvero.LOG"));
        QCOMPARE(ReportsPath(), Root + QStringLiteral("Reports/"));
        QCOMPARE(AppName(), QStringLiteral("halvero"));
        // An existing extension is replaced, not extended: prog.exe gives prog.ini, while plain
        // halvero simply gains .ini.
        SetProgramFileName(FDir.filePath(QStringLiteral("prog.exe")));
        QCOMPARE(IniFileName(), Root + QStringLiteral("prog.ini"));
        QCOMPARE(AppName(), QStringLiteral("prog"));
    }

    void valueForms_data()
    {
        QTest::addColumn<QVariant>("Value");
        QTest::addColumn<QString>("Stored");
        QTest::newRow("true") << QVariant(true) << "True";
        QTest::newRow("false") << QVariant(false) << "False";
        QTest::newRow("negative") << QVariant(-17) << "-17";
        QTest::newRow("text with outer blanks") << QVariant(QStringLiteral(" a b ")) << "a b";  // read trimmed
        QTest::newRow("arabic") << QVariant(QStringLiteral("مدير النظام")) << "مدير النظام";
        QTest::newRow("null") << QVariant() << "";
    }
    void valueForms()
    {
        QFETCH(QVariant, Value);
        QFETCH(QString, Stored);
        WriteIniValue(QStringLiteral("Login"), QStringLiteral("User name"), Value);
        // The default differs from every stored form, so getting it back would mean the write was
        // lost. Even a null value is stored, as empty text.
        const QVariant Back = ReadIniValue(QStringLiteral("Login"), QStringLiteral("User name"), QStringLiteral("dflt"));
        QCOMPARE(Back.typeId(), int(QMetaType::QString));
        QCOMPARE(Back.toString(), Stored);
    }

    void defaultsAndBooleans()
    {
        QVERIFY(!QFile::exists(IniFileName()));
        QCOMPARE(ReadIniValue(QStringLiteral("S"), QStringLiteral("K")).toString(), QString());
        QCOMPARE(ReadIniValue(QStringLiteral("S"), QStringLiteral("K"), 800).toString(), QStringLiteral("800"));
        // A default is returned in the same text form as a stored value, so callers see "False"
        // either way.
        QCOMPARE(ReadIniValue(QStringLiteral("S"), QStringLiteral("K"), false).toString(), QStringLiteral("False"));
        QVERIFY(!QFile::exists(IniFileName()));  // reading never creates the file

        WriteIniValue(QStringLiteral("S"), QStringLiteral("Flag"), true);
        QVERIFY(VarToBool(ReadIniValue(QStringLiteral("S"), QStringLiteral("Flag"), false)));
        WriteIniValue(QStringLiteral("S"), QStringLiteral("Empty"), QString());
        // A key that is present but empty wins over the default.
        QCOMPARE(ReadIniValue(QStringLiteral("S"), QStringLiteral("Empty"), QStringLiteral("x")).toString(), QString());
        // Any non-zero number shown here counts as true, even -3, whereas "yes" below does not.
        for (const char *T : {"True", "true", "1", "-3"})
            QVERIFY2(VarToBool(QString::fromLatin1(T)), T);
        for (const char *T : {"False", "0", "", "yes"})
            QVERIFY2(!VarToBool(QString::fromLatin1(T)), T);
    }

    void traceIndentation()
    {
        WriteLogLine(QStringLiteral("first"));  // creates the file
        // The name is written at the current level and the indent grows afterwards: Connect stands
        // at 0, inner at 4 and deeper at 8. The third LogLeave has no matching LogEnter and must
        // leave the indent at 0, not below.
        LogEnter(QStringLiteral("Connect"));
        WriteLogLine(QStringLiteral("inner"));
        LogEnter(QString());  // no line, but one more level
        WriteLogLine(QStringLiteral("deeper"));
        LogLeave();
        LogLeave();
        LogLeave();
        WriteLogLine(QStringLiteral("back"));
        QCOMPARE(LogIndent(), 0);
        QCOMPARE(Log(), QByteArray("first\r\nConnect\r\n    inner\r\n        deeper\r\nback\r\n"));
    }

    void logIsAnsiAndFailureIsSurvived()
    {
        WriteLogLine(QStringLiteral("خطأ"));
        // Three letters become three bytes, one each; UTF-8 would need six.
        QCOMPARE(Log(), QByteArray("\xce\xd8\xc3\r\n"));
        QCOMPARE(FromAnsi(QByteArray("\xce\xd8\xc3")), QStringLiteral("خطأ"));

        // The folder does not exist, so the log cannot be created. The indent must still go from 0
        // to 4, or later LogLeave calls would no longer match.
        SetProgramFileName(FDir.filePath(QStringLiteral("no/such/folder/halvero")));
        // The line is lost; the trace goes on.
        LogEnter(QStringLiteral("x"));
        QVERIFY(!QFile::exists(LogFileName()));
        QCOMPARE(LogIndent(), 4);
        LogLeave();
    }
};

QTEST_MAIN(tst_K11Ini)
#include "tst_K11Ini.moc"
