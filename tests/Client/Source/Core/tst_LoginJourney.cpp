// The login window of the real program against a real halvero-server, in
// English and in Arabic, used as a returning user does: it has no title bar
// but a frame the user sizes it from (a corner and an edge dragged with the
// mouse, its texts whole afterwards), and the remembered name is selected,
// so typing the name replaces it rather than adding to it.
#include "Client/Source/Core/Login.h"
#include "Client/Source/Core/SizingFrame.h"
#include "Library/K11/K11_Controls.h"
#include "Support/JourneyServer.h"
#include "Support/Program/ProgramScript.h"
#include "Support/TypeText.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

namespace {

TSecLogin *Login()
{
    auto *L = qobject_cast<TSecLogin *>(QApplication::activeModalWidget());
    return L && L->isVisible() ? L : nullptr;
}

QString RectText(const QRect &R) { return QStringLiteral("%1,%2 %3x%4").arg(R.x()).arg(R.y()).arg(R.width()).arg(R.height()); }

// Drags the window's frame from At (a point of the window) by By, as a
// user's mouse does, and reports "DRAG <what> <geometry before> -> <after>
// name box <width before> -> <after>".
void Drag(const QString &What, const QPoint &At, const QPoint &By)
{
    TSecLogin *L = Login();
    const QRect Before = L->geometry();
    const int NameBefore = L->edtUserName->width();
    const QPoint Start = L->mapToGlobal(At);
    QTest::mouseMove(L, At);
    QTest::mousePress(L, Qt::LeftButton, {}, At);
    // The window may move under the mouse (its left edge): each step goes
    // to a point of the screen.
    for (const QPoint &Step : {By / 2, By})
        QTest::mouseMove(L, L->mapFromGlobal(Start + Step));
    QTest::mouseRelease(L, Qt::LeftButton, {}, L->mapFromGlobal(Start + By));
    QApplication::processEvents();
    TProgramScript::Report(QStringLiteral("DRAG %1 %2 -> %3 name box %4 -> %5")
                               .arg(What, RectText(Before), RectText(L->geometry()))
                               .arg(NameBefore)
                               .arg(L->edtUserName->width()));
    for (const QString &F : ClipFaults(L))
        TProgramScript::Fail(What + QStringLiteral(": ") + F);
}

void Journey(TProgramScript &S)
{
    S.ThenFinish(
        QStringLiteral("the login window shows"), [] { return Login() != nullptr; },
        [&S] {
            S.Settle(200);
            TSecLogin *L = Login();
            L->activateWindow();
            TProgramScript::Report(QStringLiteral("TITLE BAR %1").arg(L->windowFlags() & Qt::FramelessWindowHint ? QStringLiteral("none")
                                                                                                              : QStringLiteral("shown")));
            const int B = L->Frame->Width();
            Drag(QStringLiteral("corner"), QPoint(L->width() - 1, L->height() - 1), QPoint(60, 40));
            Drag(QStringLiteral("edge"), QPoint(B / 2, L->height() / 2), QPoint(-50, 0));
            // Inside the frame the mouse sizes nothing.
            Drag(QStringLiteral("inside"), QPoint(B + 3, L->height() / 2 + 10), QPoint(30, 0));
            // Made as small as the frame lets it, from the right edge and
            // then the bottom: every control stays whole (the drag checks).
            Drag(QStringLiteral("shrink"), QPoint(L->width() - 1, L->height() - 1), QPoint(-400, -200));
            TProgramScript::Report(QStringLiteral("SMALLEST %1 x %2").arg(L->width()).arg(L->height()));
            const QString Language = QApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("ar") : QStringLiteral("en");
            for (const QString &F : SaveShot(L, QStringLiteral("login/%1/sized").arg(Language)))
                TProgramScript::Fail(F);
        });
    S.Do(QStringLiteral("type the name and the password"), [] {
        TSecLogin *L = Login();
        TProgramScript::Report(QStringLiteral("SHOWN %1 focus %2")
                                   .arg(L->edtUserName->text(), QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString()));
        // The user clicks into the name box, after the name (a Latin name
        // ends at its right in either language), and types it.
        QLineEdit *Name = L->edtUserName;
        const QPoint End(Name->width() - 6, Name->height() / 2);
        QTest::mouseClick(Name, Qt::LeftButton, {}, End);
        QApplication::processEvents();
        TypeText(Name, QStringLiteral("admin"));
        TProgramScript::Report(QStringLiteral("TYPED %1").arg(Name->text()));
        // A second click places the caret: typing goes where it is.
        QTest::mouseClick(Name, Qt::LeftButton, {}, End);
        QApplication::processEvents();
        TypeText(Name, QStringLiteral("x"));
        TProgramScript::Report(QStringLiteral("TYPED %1").arg(Name->text()));
        QTest::keyClick(Name, Qt::Key_Backspace);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        TypeText(QApplication::focusWidget(), ScriptAdminPassword());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    S.WaitReady();
    S.Do(QStringLiteral("logged in"), [] { TProgramScript::Report(QStringLiteral("READY")); });
    S.ClickExit();
}

const QHash<QString, TScenario> Scenarios = {{QStringLiteral("login"), Journey}};

} // namespace

class tst_LoginJourney : public QObject {
    Q_OBJECT
private slots:
    void journey_data() { JourneyLanguages(); }
    void journey();
};

void tst_LoginJourney::journey()
{
    QFETCH(QString, Language);
    TJourneyServer J;
    QVERIFY2(J.Start(), qPrintable(J.Server.Error()));
    const TProgramResult R = J.Run(QStringLiteral("login"), Language, 120000, [](TProgramLauncher &L) {
        // The name of the last login on this workstation.
        L.SetIni(QStringLiteral("Login"), QStringLiteral("User name"), QStringLiteral("admin"));
    });
    QVERIFY2(R.Finished && R.ExitCode == 0, qPrintable(R.Describe()));
    QVERIFY2(R.Fails().isEmpty(), qPrintable(R.Describe()));
    QCOMPARE(R.Starting(QStringLiteral("TITLE BAR ")), QStringList{QStringLiteral("none")});
    // Sized from a corner and from the left edge; inside the frame the
    // mouse sizes nothing. The name box takes the width.
    const QStringList Drags = R.Starting(QStringLiteral("DRAG "));
    QCOMPARE(Drags.mid(0, 3),
             (QStringList{QStringLiteral("corner 513,199 340x170 -> 513,199 400x210 name box 210 -> 270"),
                          QStringLiteral("edge 513,199 400x210 -> 463,199 450x210 name box 270 -> 320"),
                          QStringLiteral("inside 463,199 450x210 -> 463,199 450x210 name box 320 -> 320")}));
    // Shrunk from its corner it stops where its controls need it to (what
    // that is depends on the font; the drag's clipping check holds it), at
    // its place.
    QVERIFY2(Drags.value(3).startsWith(QStringLiteral("shrink 463,199 450x210 -> 463,199 ")), qPrintable(Drags.value(3)));
    const QStringList Smallest = R.Starting(QStringLiteral("SMALLEST ")).value(0).split(QStringLiteral(" x "));
    QVERIFY2(Smallest.size() == 2 && Smallest[0].toInt() < 450 && Smallest[1].toInt() < 210, qPrintable(Drags.value(3)));
    // The focus starts in the password box; the name typed after a click
    // replaces the remembered one, and a second click places the caret.
    QCOMPARE(R.Starting(QStringLiteral("SHOWN ")), QStringList{QStringLiteral("admin focus edtPassword")});
    QCOMPARE(R.Starting(QStringLiteral("TYPED ")), (QStringList{QStringLiteral("admin"), QStringLiteral("adminx")}));
    // The login went through and the name is remembered.
    QCOMPARE(R.Starting(QStringLiteral("READY")).size(), 1);
}

HV_PROGRAM_TEST_MAIN(tst_LoginJourney, Scenarios)
#include "tst_LoginJourney.moc"
