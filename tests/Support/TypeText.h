#pragma once
// Types Text into a widget key by key, as a keyboard would: characters a
// US keyboard has go as their keys (QTest's own table), any other character
// (Arabic letters, say) as a key press carrying that text.
#include <QString>
#include <QWidget>
#include <QtTest>

inline void TypeText(QWidget *Target, const QString &Text)
{
    for (QChar C : Text) {
        if (C.unicode() >= 0x20 && C.unicode() < 0x7f)
            QTest::keyClick(Target, char(C.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, Target, Qt::Key_unknown, QString(C), Qt::NoModifier);
    }
}
