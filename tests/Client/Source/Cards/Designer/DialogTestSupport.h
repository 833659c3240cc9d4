#pragma once
// What the card dialog tests share: a named child that must exist, and
// acting on a modal dialog once it shows (dialogs that ask the server
// something before they show run loops of their own first).
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <functional>

template <class T>
T *Child(QWidget *W, const char *Name)
{
    T *C = W->findChild<T *>(QLatin1String(Name));
    if (!C)
        qFatal("no child %s", Name);
    return C;
}

// Runs Act on the next modal widget of class T once it is visible.
template <class T>
void WhenShown(std::function<void(T *)> Act)
{
    auto *Timer = new QTimer;
    Timer->setInterval(10);
    QObject::connect(Timer, &QTimer::timeout, [Timer, Act] {
        auto *W = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!W || !W->isVisible())
            return;
        Timer->stop();
        Timer->deleteLater();
        Act(W);
    });
    Timer->start();
}

// Shows Dialog, fails the running test if one of its visible controls is cut
// off, and saves its picture as File in the test output's cards folder.
inline void ShowWholeAndPicture(QWidget &Dialog, const char *File)
{
    const QString Out = qEnvironmentVariable("HV_TEST_OUTPUT") + QStringLiteral("/cards");
    QDir().mkpath(Out);
    Dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Dialog));
    for (QWidget *W : Dialog.findChildren<QWidget *>())
        if (W->isVisible() && W->parentWidget() == &Dialog)
            QVERIFY2(Dialog.rect().contains(W->geometry()), qPrintable(W->objectName()));
    QVERIFY(Dialog.grab().save(Out + u'/' + QLatin1String(File)));
}
