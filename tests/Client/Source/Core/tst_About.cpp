// The about box as the main window's entry opens it: with the version the
// server reports, and still with a version when the server is gone.
#include "Client/Source/Core/About.h"
#include "Client/Source/Core/ClientMainForm.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Labels.h"
#include "SecurityTestSupport.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>

class tst_About : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(S.Start()); }
    void cleanupTestCase() { S.Stop(); }
    void showsTheVersionWithAndWithoutServer();

private:
    // Opens the box through ShowAppAbout; the caption of its version label
    // once it is on screen, or a note when no box came.
    QString ShownVersion()
    {
        QString Seen = QStringLiteral("no box");
        QTimer Poll;
        connect(&Poll, &QTimer::timeout, [&] {
            auto *A = qobject_cast<TAppAbout *>(QApplication::activeModalWidget());
            if (!A || !A->isVisible())
                return;
            Poll.stop();
            Seen = A->lblVersion->Caption();
            A->btnOk->Click();
        });
        Poll.start(10);
        ShowAppAbout(nullptr);
        return Seen;
    }
    TSecurityServer S;
};

void tst_About::showsTheVersionWithAndWithoutServer()
{
    TMsgRecorder Rec;
    QCOMPARE(ShownVersion(), QStringLiteral("Ver: 1.0.63"));
    S.Server->Kill();
    QCOMPARE(ShownVersion(), QStringLiteral("Ver: ") + ClientVersion);
    QCOMPARE(Rec.Count(), 0);
}

QTEST_MAIN(tst_About)
#include "tst_About.moc"
