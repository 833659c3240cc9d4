/*
 * Hands JSON values straight to the two callback classes and reads the effect off a QProgressBar,
 * with no server involved. TMyCallBack adds numbers to the bar it was given; TMyCallBack__ also
 * obeys "Reset:" and "Update:" texts that set the bar's range. Malformed numbers must raise
 * without touching the bar, and a bar deleted early must do no harm.
 */
#include "Client/Source/Core/MyCallBack.h"
#include "Platform/Base/Exceptions.h"

#include <QApplication>
#include <QProgressBar>
#include <QtTest>

class tst_MyCallBack : public QObject {
    Q_OBJECT
private slots:
    void addsNumbers()
    {
        QProgressBar Bar;
        Bar.setRange(0, 100);
        Bar.setValue(40);
        TMyCallBack Cb(&Bar);
        QCOMPARE(Bar.value(), 0);  // creation resets the bar
        for (int V : {10, 10, 5})
            QCOMPARE(Cb.Execute(QJsonValue(V)), QJsonValue());
        // 0 + 10 + 10 + 5: the 40 from before the callback was created does not count.
        QCOMPARE(Bar.value(), 25);
        Cb.Execute(QJsonValue(QStringLiteral("7")));  // a JSON string is quoted text, not a number
        Cb.Execute(QJsonValue(2.5));
        Cb.Execute(QJsonValue());
        QCOMPARE(Bar.value(), 25);
        // QProgressBar::setValue ignores a value beyond the range, which would leave 25 here.
        // Reaching 100 means that the sum, 525, is cut to the maximum first.
        Cb.Execute(QJsonValue(500));  // the bar keeps to its range
        QCOMPARE(Bar.value(), 100);
    }

    void resetAndUpdate()
    {
        QProgressBar Bar;
        TMyCallBack__ Cb(&Bar);
        Cb.Execute(QJsonValue(QStringLiteral("Reset:200")));
        QCOMPARE(Bar.maximum(), 200);
        QCOMPARE(Bar.value(), 0);
        // Update sets the maximum as well as the value, so the bar shows full at 50 although Reset
        // announced 200.
        Cb.Execute(QJsonValue(QStringLiteral("Update:50")));
        QCOMPARE(Bar.value(), 50);
        QCOMPARE(Bar.maximum(), 50);
        Cb.Execute(QJsonValue(QStringLiteral(":Reset:80")));  // a leading ":" is skipped
        QCOMPARE(Bar.maximum(), 80);
        QCOMPARE(Bar.value(), 0);
        // An unknown word is ignored without an error, so the bar keeps 0 of 80.
        Cb.Execute(QJsonValue(QStringLiteral("Progress:5")));
        Cb.Execute(QJsonValue(QStringLiteral("reset:5")));  // letter case counts
        QCOMPARE(Bar.value(), 0);
        QCOMPARE(Bar.maximum(), 80);
        Cb.Execute(QJsonValue(30));
        QCOMPARE(Bar.value(), 30);
    }

    void badNumbersRaise()
    {
        QProgressBar Bar;
        TMyCallBack__ Cb(&Bar);
        Cb.Execute(QJsonValue(QStringLiteral("Reset:100")));
        // A value other than 0 shows that the failing Reset raises before it changes either the
        // value or the range.
        Cb.Execute(QJsonValue(10));
        QVERIFY_THROWS_EXCEPTION(EConvertError, Cb.Execute(QJsonValue(QStringLiteral("Reset:lots"))));
        QCOMPARE(Bar.value(), 10);
        QCOMPARE(Bar.maximum(), 100);
        QVERIFY_THROWS_EXCEPTION(EConvertError, Cb.Execute(QJsonValue(QStringLiteral("Update:x"))));
        QCOMPARE(Bar.maximum(), 100);
    }

    void barMayGoAway()
    {
        auto *Bar = new QProgressBar;
        TMyCallBack__ Cb(Bar);
        delete Bar;
        Cb.Execute(QJsonValue(QStringLiteral("Reset:10")));
        // A form that closed mid-call: the messages are taken and ignored.
        QCOMPARE(Cb.Execute(QJsonValue(3)), QJsonValue());
    }
};

QTEST_MAIN(tst_MyCallBack)
#include "tst_MyCallBack.moc"
