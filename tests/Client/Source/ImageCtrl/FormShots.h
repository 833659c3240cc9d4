#pragma once
// Checks shared by the picture windows' tests: controls lie wholly inside
// their window, and a screenshot goes to $HV_TEST_OUTPUT for people to see.
#include <QDir>
#include <QWidget>

#include <initializer_list>

inline bool LiesInside(QWidget *Form, std::initializer_list<QWidget *> Controls)
{
    for (QWidget *W : Controls)
        if (!Form->rect().contains(QRect(W->mapTo(Form, QPoint(0, 0)), W->size())))
            return false;
    return true;
}

// Saves <Name>-en.png or <Name>-ar.png by the window's reading direction.
inline void SaveScreenshot(QWidget *Form, const QString &Name)
{
    const QString Out = qEnvironmentVariable("HV_TEST_OUTPUT");
    if (Out.isEmpty())
        return;
    QDir().mkpath(Out);
    Form->grab().save(Out + "/" + Name + (Form->layoutDirection() == Qt::RightToLeft ? "-ar.png" : "-en.png"));
}
