// A clock's failure is shown in the interface's language: every reason the
// clock layers word has an Arabic wording that keeps its details.
#include "Platform/Devices/ClockReasons.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

// ClockReasonWordings() gives the English patterns, with %1, %2 and so on for details;
// ClockReasonText() translates a finished sentence by finding its pattern again. The first test
// looks for texts in the sources that have no pattern, the second sends each pattern through the
// translation, and the others compare fixed sentences, the last with the advice that
// ClockReasonShown() adds.
class tst_ClockReasons : public QObject {
    Q_OBJECT
private slots:
    void everyReasonHasArabic();
    void wordingsKeepTheirDetails();
    void reasonsShownInArabic_data();
    void reasonsShownInArabic();
    void reasonsSayWhatToCheck_data();
    void reasonsSayWhatToCheck();
};

namespace {
// Collects the slots of a pattern, one digit each, as a set: "%1 of %2 bytes" gives %1 and %2, and
// a slot used twice counts once.
QSet<QString> Placeholders(const QString &Text)
{
    QSet<QString> S;
    static const QRegularExpression Slot(QStringLiteral("%\\d"));
    for (auto It = Slot.globalMatch(Text); It.hasNext();)
        S << It.next().captured();
    return S;
}
} // namespace

void tst_ClockReasons::everyReasonHasArabic()
{
    // Every text a clock layer puts into a failure: assigned to an error,
    // handed to a Fail/Failed/Wait/ExpectOk/ClockError call, or a code's
    // name returned from a switch.
    const QDir Src(qEnvironmentVariable("HV_SOURCE_DIR"));
    QStringList Files;
    const QDir Devices(Src.filePath(QStringLiteral("Platform/Devices")));
    for (const QString &F : Devices.entryList({QStringLiteral("*.cpp")}, QDir::Files))
        if (!F.startsWith(QStringLiteral("ZkSimulated")) && F != QStringLiteral("ClockReasons.cpp"))
            Files << Devices.filePath(F);
    Files << Src.filePath(QStringLiteral("Client/Source/Clocks/Clock_Manager_client.cpp"));
    // An empty or wrong folder would leave nothing to scan and the test would pass without
    // checking anything.
    QVERIFY(Files.size() > 10);

    // Texts in those statements that are no reason: a channel's address, a folder.
    const QSet<QString> NoReason{QStringLiteral("serial:%1"), QStringLiteral("modem:%1:%2"), QStringLiteral("Trans")};
    const QStringList Known = ClockReasonWordings();
    // Comments go first, so quoted words and semicolons inside them are not taken for code.
    static const QRegularExpression Comment(QStringLiteral("//[^\\n]*"));
    // Matches a name ending in one of these words before an equals sign or a bracket, such as an
    // assignment to LastError or a call of Failed, and also a case label followed by return.
    static const QRegularExpression Failing(
        QStringLiteral("\\b\\w*(Error|Fail|Failed|Wait|ExpectOk)\\s*(=|\\()|\\bcase\\b[^:]*:\\s*return\\b"));
    // An escaped character is taken as a pair, so an escaped quote inside a text does not end it.
    static const QRegularExpression Literal(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    static const QRegularExpression End(QStringLiteral("[;{}]"));
    QStringList Missing;
    int Seen = 0;
    for (const QString &Path : std::as_const(Files)) {
        QFile F(Path);
        QVERIFY2(F.open(QIODevice::ReadOnly), qPrintable(Path));
        const QString Code = QString::fromUtf8(F.readAll()).remove(Comment);
        for (const QString &Statement : Code.split(End)) {
            if (!Failing.match(Statement).hasMatch())
                continue;
            for (auto It = Literal.globalMatch(Statement); It.hasNext();) {
                QString L = It.next().captured(1);
                // The source holds a line break or a quote as two characters, the wordings hold
                // the real one. Without this, a text such as "File not found: \n%1" would never be
                // found among them.
                L.replace(QStringLiteral("\\n"), QStringLiteral("\n")).replace(QStringLiteral("\\\""), QStringLiteral("\""));
                if (NoReason.contains(L))
                    continue;
                ++Seen;
                // Gaps are collected and reported together with their file names, so one run shows
                // all that is to be added.
                if (!Known.contains(L))
                    Missing << QFileInfo(Path).fileName() + QStringLiteral(": ") + L;
            }
        }
    }
    // Guards the patterns themselves: if a change in coding style made them match little or
    // nothing, the test would otherwise still pass.
    QVERIFY(Seen > 80);
    QVERIFY2(Missing.isEmpty(), qPrintable(QStringLiteral("No Arabic wording for:\n") + Missing.join(u'\n')));
}

void tst_ClockReasons::wordingsKeepTheirDetails()
{
    // The range runs over the Arabic letters from hamza to yeh; one of them is enough to show that
    // the text was translated.
    static const QRegularExpression Letters(QStringLiteral("[\\x{0621}-\\x{064A}]"));
    for (const QString &E : ClockReasonWordings()) {
        // The wording with each detail standing for itself comes back in
        // Arabic with the same details.
        QString Sample = E;
        // Puts the slot's digit in angle brackets, so %1 and %2 become two different details that
        // can be looked for again and told apart if the translation drops one.
        for (const QString &P : Placeholders(E))
            Sample.replace(P, QStringLiteral("<") + P.mid(1) + QStringLiteral(">"));
        const QString A = ClockReasonText(Sample, true);
        // This pattern joins two details and has no words of its own, so no Arabic letter can be
        // expected from it.
        if (E != QStringLiteral("%1: %2"))
            QVERIFY2(Letters.match(A).hasMatch(), qPrintable(E));
        for (const QString &P : Placeholders(E))
            QVERIFY2(A.contains(QStringLiteral("<") + P.mid(1) + QStringLiteral(">")), qPrintable(E + QStringLiteral(" -> ") + A));
        // With Arabic off the text comes back unchanged, even though a pattern fits it.
        QCOMPARE(ClockReasonText(Sample, false), Sample);
    }
}

void tst_ClockReasons::reasonsShownInArabic_data()
{
    QTest::addColumn<QString>("English");
    QTest::addColumn<QString>("Arabic");
    QTest::newRow("plain") << QStringLiteral("The clock closed the connection.") << QStringLiteral("أغلقت الساعة الاتصال.");
    // The two numbers are carried over, while the detail in brackets is a reason word itself and
    // is translated too.
    QTest::newRow("numbers") << QStringLiteral("The clock ended the transfer after 120 of 4000 bytes (error).")
                             << QStringLiteral("أنهت الساعة النقل بعد 120 من 4000 بايت (خطأ).");
    QTest::newRow("what was asked") << QStringLiteral("The clock refused to clear its attendance log (not authorised).")
                                    << QStringLiteral("رفضت الساعة مسح سجل الحضور لديها (غير مصرح).");
    // The clock's number and the reason after the colon are translated separately, so the inner
    // reason is recognised although it does not start the sentence.
    QTest::newRow("nested") << QStringLiteral("Clock 3: the clock did not finish within 16 s; raise TimeLimit in the "
                                              "[Clocks] section of halvero.ini (now 2 s)")
                            << QStringLiteral("الساعة 3: لم تنته الساعة خلال 16 ثانية؛ زد قيمة TimeLimit في القسم [Clocks] من "
                                              "الملف halvero.ini (الآن 2 ثانية)");
    QTest::newRow("seconds") << QStringLiteral("The clock did not answer within 1.5 s.")
                             << QStringLiteral("لم ترد الساعة خلال 1.5 ثانية.");
    QTest::newRow("settings check") << QStringLiteral("Invalid TCP port 99999") << QStringLiteral("منفذ TCP رقم 99999 غير صالح");
    // The operating system's words match no pattern and stay in English inside the Arabic
    // sentence.
    QTest::newRow("system text kept") << QStringLiteral("The clock at 10.0.0.5:4370 cannot be reached: Connection refused")
                                      << QStringLiteral("تعذر الوصول إلى الساعة على 10.0.0.5:4370: Connection refused");
    QTest::newRow("two lines") << QStringLiteral("File not found: \n/tmp/a b/x.txt")
                               << QStringLiteral("الملف غير موجود: \n/tmp/a b/x.txt");
    // The detail itself looks like a slot. It has to come through untouched, so filling in one
    // detail must not search the text of another for slots.
    QTest::newRow("detail holding a slot") << QStringLiteral("%2 not found") << QStringLiteral("%2 غير موجود");
    // A sentence without a pattern is shown as it is, not dropped or replaced.
    QTest::newRow("unknown kept") << QStringLiteral("Something new") << QStringLiteral("Something new");
}

void tst_ClockReasons::reasonsShownInArabic()
{
    QFETCH(QString, English);
    QFETCH(QString, Arabic);
    QCOMPARE(ClockReasonText(English, true), Arabic);
    QCOMPARE(ClockReasonText(English, false), English);
}

void tst_ClockReasons::reasonsSayWhatToCheck_data()
{
    // A reason as a window shows it: what to check follows, in the same
    // language, found also inside a nested reason; the seconds are counted
    // by the interface's own counting (here a stand-in that marks them).
    QTest::addColumn<QString>("Reason");
    QTest::addColumn<QString>("English");
    QTest::addColumn<QString>("Arabic");
    // The 3 comes from the reason and is used again in the advice as the present value of
    // TimeLimit. In Arabic both places go through the counting function.
    QTest::newRow("silence names the setting and its value")
        << QStringLiteral("Clock 2: The clock did not answer within 3 s.")
        << QStringLiteral("Clock 2: The clock did not answer within 3 s. Check that the clock is on and reachable, or raise "
                          "TimeLimit in the [Clocks] section of halvero.ini (now 3 s).")
        << QStringLiteral("الساعة 2: لم ترد الساعة خلال [3]. تحقق من أن الساعة تعمل ويمكن الوصول إليها، أو زد قيمة TimeLimit "
                          "في القسم [Clocks] من الملف halvero.ini (الآن [3]).");
    QTest::newRow("comm key") << QStringLiteral("Clock 2: The clock refused the comm key.")
                              << QStringLiteral("Clock 2: The clock refused the comm key. Check the comm key (\"Password\") in "
                                                "the clock setup: it must be the clock's own.")
                              << QStringLiteral("الساعة 2: رفضت الساعة مفتاح الاتصال. تحقق من مفتاح الاتصال (\"Password\") في "
                                                "إعداد الساعات: يجب أن يطابق مفتاح الساعة.");
    QTest::newRow("clock kind") << QStringLiteral("The clock answered with data that is not a protocol frame.")
                                << QStringLiteral("The clock answered with data that is not a protocol frame. Check that the "
                                                  "clock kind in the clock setup matches the device.")
                                << QStringLiteral("ردت الساعة ببيانات ليست حزمة من حزم البروتوكول. تحقق من أن نوع الساعة في "
                                                  "إعداد الساعات يطابق الجهاز.");
    // The system text ends without a full stop, so one is put in before the advice.
    QTest::newRow("unreachable, system text kept")
        << QStringLiteral("The clock at 10.0.0.5:4370 cannot be reached: Connection refused")
        << QStringLiteral("The clock at 10.0.0.5:4370 cannot be reached: Connection refused. Check that the clock is on and "
                          "reachable, and its address and port (or COM port) in the clock setup.")
        << QStringLiteral("تعذر الوصول إلى الساعة على 10.0.0.5:4370: Connection refused. تحقق من أن الساعة تعمل ويمكن الوصول "
                          "إليها، ومن عنوانها ومنفذها (أو منفذ COM) في إعداد الساعات.");
    // Here one reason holds another with the same text. The advice follows once, at the very end,
    // and not after each of them.
    QTest::newRow("a keypad left locked")
        << QStringLiteral("Clock 1: The clock closed the connection. The keypad stays locked until the next read: The clock "
                          "closed the connection.")
        << QStringLiteral("Clock 1: The clock closed the connection. The keypad stays locked until the next read: The clock "
                          "closed the connection. Check that the clock is on and reachable, and its address and port (or COM "
                          "port) in the clock setup.")
        << QStringLiteral("الساعة 1: أغلقت الساعة الاتصال. تبقى لوحة مفاتيح الساعة مقفلة حتى القراءة التالية: أغلقت الساعة "
                          "الاتصال. تحقق من أن الساعة تعمل ويمكن الوصول إليها، ومن عنوانها ومنفذها (أو منفذ COM) في إعداد "
                          "الساعات.");
    // The setting's name in quotes is a detail and stays as it is in both languages.
    QTest::newRow("a setting that does not parse")
        << QStringLiteral("Clock 1: The setting \"TCP Port\" is not a whole number.")
        << QStringLiteral("Clock 1: The setting \"TCP Port\" is not a whole number. Correct it in the clock setup.")
        << QStringLiteral("الساعة 1: الإعداد \"TCP Port\" ليس عدداً صحيحاً. صحّحه في إعداد الساعات.");
    // The reason says what to do already, so nothing is added, not even a full stop. In Arabic its
    // two numbers, 16 and 2, still go through the counting function.
    QTest::newRow("given up: the reason names the setting already")
        << QStringLiteral("Clock 3: the clock did not finish within 16 s; raise TimeLimit in the [Clocks] section of "
                          "halvero.ini (now 2 s)")
        << QStringLiteral("Clock 3: the clock did not finish within 16 s; raise TimeLimit in the [Clocks] section of "
                          "halvero.ini (now 2 s)")
        << QStringLiteral("الساعة 3: لم تنته الساعة خلال [16]؛ زد قيمة TimeLimit في القسم [Clocks] من الملف halvero.ini "
                          "(الآن [2])");
}

void tst_ClockReasons::reasonsSayWhatToCheck()
{
    QFETCH(QString, Reason);
    QFETCH(QString, English);
    QFETCH(QString, Arabic);
    // Marks a number with square brackets, 3 becoming [3], so the Arabic texts show which seconds
    // were counted by the caller's function. The English texts keep their plain "3 s" although
    // they get the same function.
    const TCountSeconds Count = [](qint64 N) { return QStringLiteral("[%1]").arg(N); };
    QCOMPARE(ClockReasonShown(Reason, false, Count), English);
    QCOMPARE(ClockReasonShown(Reason, true, Count), Arabic);
}

QTEST_GUILESS_MAIN(tst_ClockReasons)
#include "tst_ClockReasons.moc"
