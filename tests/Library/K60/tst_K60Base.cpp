/*
 * Exercises the text, Base64, message box, error log, startup and key-sending routines of K60 in
 * one Qt Test program. Slots with rows get them from the slot of the same name ending in _data,
 * which Qt Test runs first. Where a box would stop the run, a TMsgRecorder on the stack takes it
 * and keeps its title, text and default for comparison; one test leaves the recorder out and
 * answers the real QMessageBox from a timer. The key tests show a QLineEdit and wait until its
 * window is active before they send anything.
 */
#include "Library/K11/K11.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K60/K60.h"
#include "Library/K90/K90.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QAbstractButton>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

class KeyCounter : public QObject
{
public:
    // Pressed and Mods get one entry each per key press, so an index found in one fits the other
    // as long as both are cleared together.
    QList<int> Pressed;
    QList<Qt::KeyboardModifiers> Mods;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            Pressed.append(k->key());
            Mods.append(k->modifiers());
        }
        // Returning false lets the event go on to the watched widget, so the edit still handles
        // the keys being recorded.
        return false;
    }
};

class tst_K60Base : public QObject
{
    Q_OBJECT
    QTemporaryDir FDir;

private slots:
    void initTestCase()
    {
        SetProgramFileName(FDir.filePath(QStringLiteral("halvero")));
    }

    void hasArabic_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("arabic");
        QTest::newRow("latin") << "Hello 123" << false;
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("٠١٢٣") << false;
        QTest::newRow("one letter") << QString::fromUtf8("abc ب") << true;
        // The single characters test the edges of two ranges that count as Arabic, 0x0621 to
        // 0x063A and 0x0640 to 0x064A. 0x063B and 0x064B each lie one past an upper edge and must
        // give false.
        QTest::newRow("hamza first") << QString(QChar(0x0621)) << true;
        QTest::newRow("ghain last") << QString(QChar(0x063A)) << true;
        QTest::newRow("gap after ghain") << QString(QChar(0x063B)) << false;
        QTest::newRow("tatweel") << QString(QChar(0x0640)) << true;
        QTest::newRow("yeh") << QString(QChar(0x064A)) << true;
        QTest::newRow("harakat") << QString(QChar(0x064B)) << false;
        // The multiplication sign lies outside both ranges and still has to count as Arabic. In
        // code page 1256 it sits at byte 0xD7, between Arabic letters.
        QTest::newRow("multiplication") << QString(QChar(0x00D7)) << true;
        QTest::newRow("empty") << QString() << false;
    }
    void hasArabic()
    {
        QFETCH(QString, text);
        QFETCH(bool, arabic);
        QCOMPARE(K60::HasArabic(text), arabic);
    }

    void textRoutines()
    {
        // Case is ignored, but blanks are not trimmed and digits are not accepted as a truth
        // value.
        QVERIFY(K60::TextToBool("true"));
        QVERIFY(K60::TextToBool("TrUe"));
        QVERIFY(!K60::TextToBool(" True"));
        QVERIFY(!K60::TextToBool("1"));
        QCOMPARE(K60::BoolToText(true), QString("True"));
        QCOMPARE(K60::BoolToText(false), QString("False"));
        QVERIFY(K60::TextIsBlank(" \t\r\n"));
        QVERIFY(!K60::TextIsBlank(" x "));

        // NextToken skips leading delimiters, returns the text up to the next one and cuts what it
        // used from t. From ";;a;b" it takes "a" and leaves ";b", so the delimiter behind a token
        // is skipped by the following call.
        QString t = ";;a;b";
        QCOMPARE(K60::NextToken(t, {';'}), QString("a"));
        QCOMPARE(t, QString(";b"));
        QCOMPARE(K60::NextToken(t, {';'}), QString("b"));
        QCOMPARE(t, QString());
        // Runs of delimiters and delimiters at either end make no empty words, so ";;a;b;" counts
        // as 2.
        QCOMPARE(K60::WordCount(";;a;b;", {';'}), 2);
        QCOMPARE(K60::WordCount("", {';'}), 0);
        // Characters above 255 never delimit.
        QString a = QString::fromUtf8("بـت");
        QCOMPARE(K60::WordCount(a, {QChar(0x0640)}), 1);
    }

    void base64_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("encoded");
        // Lengths of one, two and three bytes cover the padding cases: two equals signs, one, and
        // none.
        QTest::newRow("empty") << "" << "";
        QTest::newRow("one") << "M" << "TQ==";
        QTest::newRow("two") << "Ma" << "TWE=";
        QTest::newRow("three") << "Man" << "TWFu";
        // The expected value is built from the UTF-8 bytes, which fixes the encoding Base64Encode
        // has to use for text beyond ASCII.
        QTest::newRow("arabic") << QString::fromUtf8("سلام") << QString::fromLatin1(QString::fromUtf8("سلام").toUtf8().toBase64());
    }
    void base64()
    {
        QFETCH(QString, plain);
        QFETCH(QString, encoded);
        QCOMPARE(K60::Base64Encode(plain), encoded);
        QCOMPARE(K60::Base64Decode(encoded), plain);
    }

    void base64BadLength()
    {
        try {
            // Base64 comes in groups of four characters, so five must be refused with an exception
            // before QFAIL is reached.
            K60::Base64Decode("abcde");
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QString("Base64: Incorrect string format"));
        }
    }

    void boxesChooseLanguageByText()
    {
        TMsgRecorder rec;
        K60::ErrorBox(QString::fromUtf8("خطأ في البيانات"));
        K60::ErrorBox("Bad data");
        QCOMPARE(rec.Count(), 2);
        QCOMPARE(rec.Shown[0].Title, QString::fromUtf8(" خطأ "));
        QCOMPARE(rec.Shown[0].Kind, mkError);
        QCOMPARE(rec.Shown[1].Title, QString(" Error "));

        rec.Clear();
        // Answers is still empty here, so the box returns its default, which the second argument
        // sets to No.
        QVERIFY(!K60::ConfirmBox(QString::fromUtf8("حذف السجل"), false)); // Enter = default No
        QCOMPARE(rec.Shown[0].Title, QString::fromUtf8(" تنبيه "));
        QCOMPARE(rec.Shown[0].Text, QString::fromUtf8("حذف السجل\r\nهل أنت متأكد ؟"));
        QVERIFY(!rec.Shown[0].DefaultYes);
        // An entry in Answers outweighs the default: ConfirmBox is called with false again and now
        // returns true.
        rec.Answers = {true};
        QVERIFY(K60::ConfirmBox("Delete", false));
        QCOMPARE(rec.LastText(), QString("Delete\r\nAre you sure ?"));
        QCOMPARE(rec.Shown.last().Title, QString(" Alert "));
        // AskBox shows the text as given, while ConfirmBox adds a line asking whether the user is
        // sure.
        QVERIFY(K60::AskBox("Go", true));
        QCOMPARE(rec.LastText(), QString("Go"));

        bool after = false;
        try {
            // The direction argument picks between the two texts, here the English one. The box is
            // shown first and EAbort follows, so the line after the call must not run.
            K60::ErrorBoxAbortLang(QString::fromUtf8("عربي"), "English", Qt::LeftToRight);
            after = true;
        } catch (const EAbort &) {
        }
        QVERIFY(!after);
        QCOMPARE(rec.LastText(), QString("English"));
    }

    // Without a recorder the platform box shows; its buttons speak the
    // language of its text, with the captions of the library's own boxes.
    void realBoxButtonsFollowTheText_data()
    {
        QTest::addColumn<bool>("question");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("arabic question") << true << QString::fromUtf8("حذف السجل") << QStringList{"لا", "نعم"};
        QTest::newRow("english question") << true << "Delete" << QStringList{"No", "Yes"};
        QTest::newRow("arabic error") << false << QString::fromUtf8("خطأ في البيانات") << QStringList{"موافق"};
        QTest::newRow("english error") << false << "Bad data" << QStringList{"Ok"};
    }
    void realBoxButtonsFollowTheText()
    {
        QFETCH(bool, question);
        QFETCH(QString, text);
        QFETCH(QStringList, buttons);
        QStringList seen;
        QTimer poll;
        // The box call below blocks in its own event loop, so only something started beforehand
        // can find and close the box. Ticks that come before it is visible do nothing and the next
        // one tries again.
        connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll.stop();
            for (QAbstractButton *b : box->buttons())
                seen << b->text();
            // A question has a No button, an error box just Ok. AskBox is called with Yes as
            // default, so its false result shows that the click on No was what answered it.
            QAbstractButton *close = box->button(QMessageBox::No) ? box->button(QMessageBox::No)
                                                                  : box->button(QMessageBox::Ok);
            close->click();
        });
        poll.start(10);
        if (question)
            QVERIFY(!K60::AskBox(text, true));
        else
            K60::ErrorBox(text);
        // The order of buttons depends on the platform style, so both lists are sorted before they
        // are compared.
        seen.sort();
        buttons.sort();
        QCOMPARE(seen, buttons);
    }

    void appendErrorLogUsesAnsiCodePage()
    {
        K60::Initialize();
        // A log left from before would add to the bytes compared below, which are the whole file.
        QFile::remove(K60::LogFileName);
        K60::AppendErrorLog(QString::fromUtf8("خطأ 1"));
        K60::AppendErrorLog("line 2");
        QFile f(K60::LogFileName);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The two calls must append, each line ending in CR LF, with the Arabic stored as
        // windows-1256 bytes. Read as UTF-8 the text would not match.
        QStringDecoder dec("windows-1256");
        QCOMPARE(QString(dec(bytes)), QString::fromUtf8("خطأ 1\r\nline 2\r\n"));
    }

    void startupOrder()
    {
        // This one call, given K11Initialize to run, has to leave set all the global state checked
        // below: time marks and formats, keyboard layouts, paths and cursors.
        K90::InitializeLibrary(&K11Initialize);
        QCOMPARE(FormatSettings().TimeAMString, QString::fromUtf8("ص"));
        QCOMPARE(FormatSettings().TimePMString, QString::fromUtf8("م"));
        QCOMPARE(FormatSettings().ShortTimeFormat, QString("h:m ampm"));
        QCOMPARE(FormatSettings().LongTimeFormat, QString("h:m ampm"));
        QCOMPARE(K60::RightToLeftKeyboardLayout, QString("00000401"));
        QCOMPARE(K60::LeftToRightKeyboardLayout, QString("00000409"));
        QCOMPARE(K60::AppPath, AppPath());
        QCOMPARE(K90::IniFileName, IniFileName());
        QVERIFY(K60::ScreenCursor(1).has_value());
        QCOMPARE(K60::ScreenCursor(1)->shape(), Qt::PointingHandCursor);
        QVERIFY(!K60::LoadCursorResource("NoSuchCursor").has_value());
    }

    void sendKeysTypesIntoOwnWindow()
    {
        QLineEdit edit;
        edit.show();
        edit.activateWindow();
        edit.setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&edit));
        KeyCounter counter;
        edit.installEventFilter(&counter);

        // The plus sign holds Shift and the parentheses spread it over a group, so a and b arrive
        // as capitals and c does not.
        QVERIFY(K60::SendKeys("+(ab)c", true));
        QCOMPARE(edit.text(), QString("ABc"));

        edit.clear();
        // Three spellings of the same key, in either case, each remove one of x, y and z, which
        // leaves q.
        QVERIFY(K60::SendKeys("xyz{BKSP}{BS}{backspace}q", true));
        QCOMPARE(edit.text(), QString("q"));

        counter.Pressed.clear();
        // A number after the key name is a repeat count. The presses are counted in the filter
        // because a tab does not show up in the text.
        QVERIFY(K60::SendKeys("{TAB 3}", true));
        QCOMPARE(counter.Pressed.count(Qt::Key_Tab), 3);
        counter.Pressed.clear();
        QVERIFY(K60::SendKeys("{tab}", true));
        QCOMPARE(counter.Pressed.count(Qt::Key_Tab), 1);

        counter.Pressed.clear();
        counter.Mods.clear();
        QVERIFY(K60::SendKeys("%{Down}", true));
        // Down is looked up instead of being assumed to come first, and the check for -1 keeps
        // Mods.at inside the list.
        const int i = counter.Pressed.indexOf(Qt::Key_Down);
        QVERIFY(i >= 0);
        QVERIFY(counter.Mods.at(i) & Qt::AltModifier);
        // The alt held for the key is released after it.
        QVERIFY(K60::SendKeys("d", true));
        QVERIFY(!(counter.Mods.last() & Qt::AltModifier));
    }

    void sendKeysErrors()
    {
        QLineEdit edit;
        edit.show();
        edit.activateWindow();
        edit.setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&edit));
        TMsgRecorder rec;
        QVERIFY(!K60::SendKeys("", true));
        // An unknown key name shows a box but does not end the run: a and b are still typed and
        // the result is true.
        QVERIFY(K60::SendKeys("a{NOPE}b", true));
        QCOMPARE(rec.Count(), 1);
        QCOMPARE(rec.Shown[0].Title, QString("SendKeys"));
        QCOMPARE(rec.Shown[0].Text, QString("Invalid Key Name"));
        QCOMPARE(edit.text(), QString("ab"));
        // A brace that is never closed gives a box and a false result, whereas a repeat count that
        // is no number throws EConvertError.
        QVERIFY(!K60::SendKeys("{TAB", true));
        QCOMPARE(rec.LastText(), QString("No Close"));
        QVERIFY_THROWS_EXCEPTION(EConvertError, K60::SendKeys("{TAB x}", true));
        const bool before = K60::NumLockState();
        QVERIFY(K60::SendKeys("{NUMLOCK}", true));
        QCOMPARE(K60::NumLockState(), !before);
        // Braces themselves.
        edit.clear();
        // "{{}" stands for an opening brace and "{}}" for a closing one, so the parser must take
        // the brace right after the opening one as the key name.
        QVERIFY(K60::SendKeys("{{}{}}", true));
        QCOMPARE(edit.text(), QString("{}"));
    }

    void sendKeysWithoutWaitArrivesLater()
    {
        QLineEdit edit;
        edit.show();
        edit.activateWindow();
        edit.setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&edit));
        QVERIFY(K60::SendKeys("hi~", false));
        // Without waiting, nothing has reached the edit when SendKeys returns. QTRY_COMPARE then
        // runs the event loop until the text is there; the tilde adds no character to it.
        QCOMPARE(edit.text(), QString());
        QTRY_COMPARE(edit.text(), QString("hi"));
    }
};

QTEST_MAIN(tst_K60Base)
#include "tst_K60Base.moc"
