#pragma once
// What the card journeys share: finding the program's windows and pressing
// their buttons as a user does, and opening a table's records for printing.
#include "Client/Source/Core/ClientMainForm.h"
#include "Client/Source/Records/General_Table_Form.h"
#include "Support/Program/ProgramScript.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

// The modal window of that object name when it is up.
inline QWidget *Modal(const char *Name)
{
    QWidget *W = QApplication::activeModalWidget();
    return W && W->isVisible() && W->objectName() == QLatin1String(Name) ? W : nullptr;
}

inline void Press(QWidget *In, const char *Button)
{
    auto *B = In ? In->findChild<QAbstractButton *>(QLatin1String(Button)) : nullptr;
    if (!B)
        TProgramScript::Abort(QStringLiteral("no button %1").arg(QLatin1String(Button)));
    QTest::mouseClick(B, Qt::LeftButton);
}

// The main window's child window of that object name.
inline QWidget *Child(TProgramScript &S, const char *Name)
{
    for (QMdiSubWindow *W : S.Main()->MdiArea->subWindowList())
        if (W->widget() && W->widget()->objectName() == QLatin1String(Name))
            return W->widget();
    return nullptr;
}

// The data-entry window on the one table there is, every record found by a
// search for "*" in Column.
inline void OpenAndFindAll(TProgramScript &S, const QString &Column)
{
    S.Do(QStringLiteral("choose Data Entry"), [&S] { S.Main()->findChild<QAction *>(QStringLiteral("mData"))->trigger(); });
    S.Then(
        QStringLiteral("take the table"), [] { return Modal("TableSearch") != nullptr; }, [] { Press(Modal("TableSearch"), "btnOk"); });
    S.Then(
        QStringLiteral("search"), [&S] { return !QApplication::activeModalWidget() && Child(S, "GeneralTableForm"); },
        [&S, Column] {
            auto *F = static_cast<TGeneralTableForm *>(Child(S, "GeneralTableForm"));
            QTest::mouseClick(F->btnSearch, Qt::LeftButton);
            S.Settle(50);
            F->cbFieldName2->setCurrentItem(F->cbFieldName2->findItems(Column, Qt::MatchExactly).value(0));
            F->xSearchField->setFocus();
            QTest::keyClicks(F->xSearchField, QStringLiteral("*"));
            QTest::mouseClick(F->btn3, Qt::LeftButton);
        });
}
