// Exceptions raised in handlers never leave the event loop: the silent abort
// disappears without a box, any other error is shown once.
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/Exceptions.h"

#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

class tst_K11App : public QObject {
    Q_OBJECT
private slots:
    void abortCrossingASlotShowsNothing()
    {
        TMsgRecorder Rec;
        QPushButton Button(QStringLiteral("Go"));
        int Ran = 0;
        bool After = false;
        // Abort() leaves the handler by an exception, so After stays false; Ran shows that the
        // handler did start.
        QObject::connect(&Button, &QPushButton::clicked, [&] {
            ++Ran;
            Abort();
            After = true;
        });
        Button.show();
        QTest::mouseClick(&Button, Qt::LeftButton);
        QCOMPARE(Ran, 1);
        QVERIFY(!After);
        QCOMPARE(Rec.Count(), 0);
        // The loop goes on: the next click runs the handler again.
        QTest::mouseClick(&Button, Qt::LeftButton);
        QCOMPARE(Ran, 2);
    }

    void otherErrorsAreShownOnce()
    {
        TMsgRecorder Rec;
        // Each callback throws in its own timer event, and QTRY_COMPARE runs the event loop until
        // three messages are recorded. One exception is the program's own type, one comes from the
        // standard library, and the last call supplies its text itself.
        QTimer::singleShot(0, [] { throw EConvertError(QStringLiteral("'x' is not a valid integer value")); });
        QTimer::singleShot(0, [] { throw std::runtime_error("plain failure"); });
        QTimer::singleShot(0, [] { ShowErrorAbort(QStringLiteral("Refused")); });
        QTRY_COMPARE(Rec.Count(), 3);
        QCOMPARE(Rec.Shown[0].Text, QStringLiteral("'x' is not a valid integer value"));
        QCOMPARE(Rec.Shown[0].Kind, mkError);
        QCOMPARE(Rec.Shown[1].Text, QStringLiteral("plain failure"));
        QCOMPARE(Rec.Shown[2].Text, QStringLiteral("Refused"));
    }

    void guardedSlots()
    {
        TMsgRecorder Rec;
        GuardSlot([] { Abort(); });
        QCOMPARE(Rec.Count(), 0);
        GuardSlot([] { throw EInOutError(QStringLiteral("disk full")); });
        QCOMPARE(Rec.LastText(), QStringLiteral("disk full"));
        int Sum = 0;
        // Guarded wraps a callable and passes its arguments on. 2 + 3 gives 5 and returns
        // normally; 20 + 3 gives 23, which is over 10, so the exception is turned into a message.
        // The final count is 2, "disk full" and "too big", because the abort above added nothing.
        auto Slot = Guarded([&](int A, int B) {
            Sum = A + B;
            if (Sum > 10)
                throw Exception(QStringLiteral("too big"));
        });
        Slot(2, 3);
        QCOMPARE(Sum, 5);
        Slot(20, 3);
        QCOMPARE(Rec.LastText(), QStringLiteral("too big"));
        QCOMPARE(Rec.Count(), 2);
    }
};

int main(int argc, char **argv)
{
    // main is written out because QTEST_MAIN would create a plain application object, while these
    // tests depend on how TkApplication treats exceptions that reach the event loop. It must exist
    // before the tests create widgets or timers.
    TkApplication App(argc, argv);
    tst_K11App T;
    return QTest::qExec(&T, argc, argv);
}
#include "tst_K11App.moc"
