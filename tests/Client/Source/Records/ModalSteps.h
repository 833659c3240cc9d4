#pragma once
// What the records tests share: acting on a modal dialog once it shows, and
// the folder their pictures go to.
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QtTest>

// Runs Act on the modal dialog of class T once it is visible (the dialog
// opens its data first, while server calls pump events).
template <class T, class F>
void WhenModal(F Act)
{
    auto *Timer = new QTimer;
    Timer->setInterval(10);
    QObject::connect(Timer, &QTimer::timeout, [Timer, Act] {
        if (auto *D = qobject_cast<T *>(QApplication::activeModalWidget()); D && D->isVisible()) {
            Timer->stop();
            Timer->deleteLater();
            Act(D);
        }
    });
    Timer->start();
}

// HV_TEST_OUTPUT/Sub/ (the system's temporary folder without it).
inline QString ShotFolder(const QString &Sub)
{
    const QString D = qEnvironmentVariable("HV_TEST_OUTPUT", QDir::tempPath()) + u'/' + Sub;
    QDir().mkpath(D);
    return D + u'/';
}

// The two interface languages as rows of a data function (column "Rtl").
inline void LanguageRows()
{
    QTest::addColumn<bool>("Rtl");
    QTest::newRow("en") << false;
    QTest::newRow("ar") << true;
}
