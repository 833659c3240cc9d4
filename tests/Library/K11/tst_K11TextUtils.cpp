/*
 * Checks the K11 helpers for splitting text, converting numbers and fonts, checksumming files and
 * running programs, and the gradient painter. QtTest calls each private slot, and a slot ending in
 * _data supplies the rows on which its namesake runs once each. The only state the slots share is
 * one temporary folder; each makes the files it needs there, so the tests do not depend on their
 * order. Failures the helpers report to the user are counted through a message recorder, and
 * painting is judged by reading pixels back from an image.
 */
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_Gradient.h"
#include "Library/K11/K11_TextUtils.h"
#include "Platform/Base/Exceptions.h"

#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QtTest>

// FDir lasts as long as the test object and is removed with it, so files from earlier tests are
// still there when later ones run. A new test needs file names of its own, above all where it
// checks that a file does not exist.
class tst_K11TextUtils : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

private slots:
    void nextToken_data()
    {
        QTest::addColumn<QString>("Text");
        QTest::addColumn<QString>("Separators");
        QTest::addColumn<QStringList>("Tokens");
        // The rows fit a reader that drops at most one leading separator and then stops before the
        // next: "a,,b" leaves ",,b", then ",b", then nothing, giving "a", "" and "b". The same
        // rule explains why ",a" has no empty first token while "a," has an empty last one.
        QTest::newRow("two commas") << "a,,b" << "," << QStringList{"a", "", "b"};
        QTest::newRow("leading comma") << ",a" << "," << QStringList{"a"};
        // Separators is a set of single characters, not one string: the dot and the slash each end
        // a token.
        QTest::newRow("date") << "05.01/2024" << "-./:\\" << QStringList{"05", "01", "2024"};
        QTest::newRow("trailing comma") << "a," << "," << QStringList{"a", ""};
        // A character above 255 whose low byte is ",": never a separator.
        QTest::newRow("wide char") << QString::fromUtf16(u"a\u012Cb,c") << QString::fromUtf16(u",\u012C") << QStringList{QString::fromUtf16(u"a\u012Cb"), "c"};
    }
    void nextToken()
    {
        QFETCH(QString, Text);
        QFETCH(QString, Separators);
        QFETCH(QStringList, Tokens);
        QStringList Got;
        QString S = Text;
        // NextToken shortens S by reference. The guard turns a call that never empties S into a
        // failed comparison after 20 tokens instead of an endless loop.
        for (int Guard = 0; !S.isEmpty() && Guard < 20; ++Guard)
            Got << NextToken(S, Separators);
        QCOMPARE(Got, Tokens);
    }

    void tokenCountAndTypedTokens()
    {
        // Unlike NextToken, the count leaves out empty pieces: only "a" and "b" are counted.
        QCOMPARE(TokenCount(QStringLiteral(",,a,,b,"), QStringLiteral(",")), 2);
        QCOMPARE(TokenCount(QString(), QStringLiteral(",")), 0);
        QCOMPARE(TokenCount(QString::fromUtf16(u"a\u012Cb"), QString::fromUtf16(u"\u012C")), 1);
        // The four calls eat S from the left, so their order must match the text. "x" is no number
        // and gives 0 without raising, and the token is still used up.
        QString S = QStringLiteral("12,x,true,FALSE");
        QCOMPARE(NextTokenInt(S, QStringLiteral(",")), 12);
        QCOMPARE(NextTokenInt(S, QStringLiteral(",")), 0);
        QVERIFY(NextTokenBool(S, QStringLiteral(",")));
        QVERIFY(!NextTokenBool(S, QStringLiteral(",")));
    }

    void zeroPadInt_data()
    {
        QTest::addColumn<int>("Width");
        QTest::addColumn<qint64>("Value");
        QTest::addColumn<QString>("Text");
        QTest::newRow("2,5") << 2 << qint64(5) << "05";
        QTest::newRow("4,2024") << 4 << qint64(2024) << "2024";
        // Width is a minimum: a longer number is kept whole, never cut.
        QTest::newRow("2,100") << 2 << qint64(100) << "100";
        // Widths 0 and 17 both leave the number unpadded.
        QTest::newRow("0,7") << 0 << qint64(7) << "7";
        QTest::newRow("17,5") << 17 << qint64(5) << "5";
        // The sign counts towards the width and the zeros go in front of it, so -5 becomes four
        // characters, "00-5".
        QTest::newRow("4,-5") << 4 << qint64(-5) << "00-5";
    }
    void zeroPadInt()
    {
        QFETCH(int, Width);
        QFETCH(qint64, Value);
        QFETCH(QString, Text);
        QCOMPARE(ZeroPadInt(Width, Value), Text);
    }

    void numbersAndVariants()
    {
        QCOMPARE(StrToIntOrZero(QStringLiteral(" 42 ")), 42);
        QCOMPARE(StrToIntOrZero(QStringLiteral("4x")), 0);
        // This number is past the range of a 32-bit int; it gives 0 rather than a wrapped value.
        QCOMPARE(StrToIntOrZero(QStringLiteral("99999999999")), 0);
        QCOMPARE(StrToFloatOrZero(QStringLiteral("2.5")), 2.5);
        QCOMPARE(StrToFloatOrZero(QStringLiteral("abc")), 0.0);
        QVERIFY(IsBlank(QString::fromUtf16(u" \t\r\n")));
        QVERIFY(!IsBlank(QStringLiteral(" x ")));
        QVERIFY(TextIsTrue(QStringLiteral("true")) && TextIsTrue(QStringLiteral("True")));
        QVERIFY(!TextIsTrue(QStringLiteral("1")));
        QCOMPARE(VarToText(false), QStringLiteral("FALSE"));
        QCOMPARE(VarToText(12), QStringLiteral("12"));
        // An empty variant has no text form and raises, where the StrTo helpers above fall back to
        // zero.
        QVERIFY_THROWS_EXCEPTION(EConvertError, VarToText(QVariant()));
        QCOMPARE(IIf(true, QVariant(1), QVariant(2)).toInt(), 1);
        QCOMPARE(IIf(false, "عربي", "English"), QStringLiteral("English"));
        QCOMPARE(IIf(true, QStringLiteral("a"), "b"), QStringLiteral("a"));
        QCOMPARE(StrReplace(QStringLiteral("aXbxc"), QStringLiteral("x"), QStringLiteral("-"), rfReplaceAll | rfIgnoreCase),
                 QStringLiteral("a-b-c"));
        // Without flags only the first exact match changes: the capital X is passed over and the x
        // behind it is replaced.
        QCOMPARE(StrReplace(QStringLiteral("aXbxc"), QStringLiteral("x"), QStringLiteral("-"), 0), QStringLiteral("aXb-c"));
    }

    void fontText()
    {
        QFont F(QStringLiteral("Arial"));
        F.setPointSize(8);
        F.setBold(true);
        const QString S = FontToStr(F, 255, 178);
        // The order is name, character set, size, colour, then four T/F flags with bold first.
        // StrToFont reads by position, so both functions must keep the same order.
        QCOMPARE(S, QStringLiteral("Arial,178,8,255,T,F,F,F"));
        qint32 Color = 0;
        int Charset = 0;
        const QFont Back = StrToFont(S, &Color, &Charset);
        QCOMPARE(Back.family(), QStringLiteral("Arial"));
        QCOMPARE(Back.pointSize(), 8);
        QVERIFY(Back.bold() && !Back.italic());
        QCOMPARE(Color, 255);
        QCOMPARE(Charset, 178);

        // Blank text means no stored font: the default font comes back and the colour is set to
        // clWindowText, replacing the 255 left from the call above.
        const QFont Def = StrToFont(QStringLiteral("   "), &Color);
        QCOMPARE(Def, DefaultFont());
        QCOMPARE(Color, clWindowText);

        // Reading stops at the bad size: name and character set stay.
        const QFont Part = StrToFont(QStringLiteral("Courier,0,big,255,T,T,T,T"), &Color, &Charset);
        QCOMPARE(Part.family(), QStringLiteral("Courier"));
        QCOMPARE(Charset, 0);
        QCOMPARE(Part.pointSize(), DefaultFont().pointSize());
        // The T flags and the 255 stand behind the bad size, so neither bold nor the colour is
        // taken from the text.
        QVERIFY(!Part.bold());
        QCOMPARE(Color, clWindowText);
    }

    void fileCrc32()
    {
        TMsgRecorder Rec;
        const QString Digits = FDir.filePath(QStringLiteral("digits"));
        const QString Empty = FDir.filePath(QStringLiteral("empty"));
        QFile F(Digits);
        QVERIFY(F.open(QIODevice::WriteOnly));
        F.write("123456789");
        F.close();
        QFile E(Empty);
        QVERIFY(E.open(QIODevice::WriteOnly));
        E.close();
        // 0xCBF43926 is the published check value of the common CRC-32 for these nine digits. Both
        // files are closed first so that buffered bytes have reached the disk.
        QCOMPARE(FileCrc32(Digits), 0xCBF43926u);
        QCOMPARE(FileCrc32(Empty), 0u);

        // A file larger than one block.
        QByteArray Big(100000, 'z');
        QFile B(FDir.filePath(QStringLiteral("big")));
        QVERIFY(B.open(QIODevice::WriteOnly));
        B.write(Big);
        B.close();
        // Reading the file piece by piece must give the same sum as one pass over the whole array
        // in memory.
        QCOMPARE(FileCrc32(B.fileName()), Crc32Of(Big));
        QCOMPARE(Rec.Count(), 0);

        // Zero is the true sum of an empty file, so failure is told by 0xFFFFFFFF together with
        // one error message.
        QCOMPARE(FileCrc32(FDir.filePath(QStringLiteral("missing"))), 0xFFFFFFFFu);
        QCOMPARE(Rec.Count(), 1);
        QCOMPARE(Rec.Shown[0].Kind, mkError);
        QVERIFY(Rec.LastText().contains(QStringLiteral("missing")));
        // A folder opens but cannot be read.
        QCOMPARE(FileCrc32(FDir.path()), 0xFFFFFFFFu);
        QCOMPARE(Rec.Count(), 2);
    }

    void runProgram()
    {
        // A program that cannot start gives -1 whether or not the caller waits for it.
        QCOMPARE(RunProgram(FDir.filePath(QStringLiteral("no-such-program")), QString(), true), -1);
        QCOMPARE(RunProgram(FDir.filePath(QStringLiteral("no-such-program")), QString(), false), -1);
        const QString Sh = QStandardPaths::findExecutable(QStringLiteral("sh"));
        QVERIFY(!Sh.isEmpty());
        QCOMPARE(RunProgram(Sh, QStringLiteral("-c \"exit 3\""), true), 3);
        // Params are arguments, never shell text: "; touch" reaches test(1)
        // as two more arguments and no file appears.
        const QString Marker = FDir.filePath(QStringLiteral("marker"));
        const QString Test = QStandardPaths::findExecutable(QStringLiteral("test"));
        QVERIFY(!Test.isEmpty());
        QCOMPARE(RunProgram(Test, QStringLiteral("\"a b\" = \"a b\""), true), 0);
        // A shell would run "a = a" and then touch, ending with 0 and leaving the file. Here
        // test(1) gets six arguments, cannot make sense of them and returns an error status above
        // 0.
        QVERIFY(RunProgram(Test, QStringLiteral("a = a ; touch \"%1\"").arg(Marker), true) > 0);
        QVERIFY(!QFileInfo::exists(Marker));
        // The shell kills itself, so there is no exit code to pass on and the result is -1.
        QCOMPARE(RunProgram(Sh, QStringLiteral("-c \"kill -9 $$\""), true), -1);
    }

    // Waiting for a program keeps the interface thread's events running, and
    // a program that overstays its time limit is killed.
    void runProgramKeepsEventsRunning()
    {
        const QString Sh = QStandardPaths::findExecutable(QStringLiteral("sh"));
        QElapsedTimer Gap;
        qint64 LongestGap = 0;
        int Ticks = 0;
        QTimer Tick;
        // The first tick only starts the measuring, so the delay before the program runs is not
        // counted as a gap.
        connect(&Tick, &QTimer::timeout, [&] {
            if (Ticks++ > 0)
                LongestGap = qMax(LongestGap, Gap.elapsed());
            Gap.restart();
        });
        Tick.start(10);
        Gap.start();
        QCOMPARE(RunProgram(Sh, QStringLiteral("-c \"sleep 1; exit 4\""), true), 4);
        // One second at 10 ms would give about 100 ticks; asking for 10 leaves room for a slow
        // machine. The gap check below also catches a wait that handles events only now and then.
        QVERIFY2(Ticks >= 10, qPrintable(QString::number(Ticks)));
        QVERIFY2(LongestGap < 500, qPrintable(QString::number(LongestGap)));

        const QString Marker = FDir.filePath(QStringLiteral("late"));
        QElapsedTimer Took;
        Took.start();
        QCOMPARE(RunProgram(Sh, QStringLiteral("-c \"sleep 1; touch '%1'\"").arg(Marker), true, 200), -1);
        // Returning before 900 ms shows that the 200 ms limit ended the wait and not the end of
        // the one-second sleep. The pause that follows runs past the moment when the file would
        // have been made.
        QVERIFY2(Took.elapsed() < 900, qPrintable(QString::number(Took.elapsed())));
        QTest::qWait(1300);
        QVERIFY(!QFileInfo::exists(Marker));  // killed, not left running
    }

    void gradient_data()
    {
        QTest::addColumn<int>("Direction");
        // Needs the direction values to run without holes; one added after TkEllipticOut is not
        // tested until this bound moves.
        for (int D = TkTopToBottom; D <= TkEllipticOut; ++D)
            QTest::newRow(qPrintable(QString::number(D))) << D;
    }
    void gradient()
    {
        QFETCH(int, Direction);
        // One colour: the whole area takes it.
        QImage Img(97, 61, QImage::Format_RGB32);
        // Black lies under the painting, so any pixel the gradient misses fails the comparison.
        Img.fill(Qt::black);
        {
            // The painter ends with this block, before the pixels are read.
            QPainter P(&Img);
            PaintGradient(P, Img.width(), Img.height(), QColor(10, 200, 30), QColor(10, 200, 30), TkGradDir(Direction));
        }
        for (int Y = 0; Y < Img.height(); ++Y)
            for (int X = 0; X < Img.width(); ++X)
                QCOMPARE(Img.pixelColor(X, Y), QColor(10, 200, 30));
    }

    void gradientEnds()
    {
        QImage Img(300, 300, QImage::Format_RGB32);
        Img.fill(Qt::black);
        {
            QPainter P(&Img);
            PaintGradient(P, 300, 300, Qt::red, Qt::blue, TkTopToBottom);
        }
        // The first rows carry the first steps (within a step of the start
        // colour); the strip after the last step is exactly the end colour.
        QVERIFY(Img.pixelColor(150, 0).red() >= 250 && Img.pixelColor(150, 0).blue() <= 5);
        QCOMPARE(Img.pixelColor(150, 299), QColor(Qt::blue));
        QVERIFY(Img.pixelColor(150, 150).red() > 0 && Img.pixelColor(150, 150).blue() > 0);
        Img.fill(Qt::black);
        {
            QPainter P(&Img);
            PaintGradient(P, 300, 300, Qt::red, Qt::blue, TkRightToLeft);  // starts from ColorTo
        }
        QVERIFY(Img.pixelColor(0, 150).blue() >= 250 && Img.pixelColor(0, 150).red() <= 5);
        QCOMPARE(Img.pixelColor(299, 150), QColor(Qt::red));
    }
};

// Fonts, timers and events need the application object this macro creates. The moc file is
// included below because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(tst_K11TextUtils)
#include "tst_K11TextUtils.moc"
