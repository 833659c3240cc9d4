#pragma once
// Steps the data-entry journeys share: finding the entry window and the
// dialogs in front of it, clicking and typing as a user does, and opening
// "General Data Entry" on a table through the picker.
#include "Client/Source/Core/ClientMainForm.h"
#include "Client/Source/Records/General_Table_Form.h"
#include "Platform/Data/ClientDataSet.h"
#include "Support/Program/ProgramScript.h"
#include "Support/TypeText.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

namespace EntryJourney {

// The modal window of that name, while it is the one in front.
inline QWidget *Modal(const char *Name)
{
    QWidget *W = QApplication::activeModalWidget();
    return W && W->isVisible() && W->objectName() == QLatin1String(Name) ? W : nullptr;
}

// The open entry window, while no dialog is in front of it.
inline TGeneralTableForm *EntryForm(TProgramScript &S)
{
    if (QApplication::activeModalWidget())
        return nullptr;
    for (QMdiSubWindow *W : S.Main()->MdiArea->subWindowList())
        if (auto *F = qobject_cast<TGeneralTableForm *>(W->widget()); F && F->isVisible() && F->dbTable->Active())
            return F;
    return nullptr;
}

template <class T> T *Child(QWidget *Parent, const QString &Name)
{
    T *W = Parent ? Parent->findChild<T *>(Name) : nullptr;
    if (!W)
        TProgramScript::Abort(QStringLiteral("no control ") + Name);
    return W;
}

inline void Click(QWidget *W)
{
    W->window()->activateWindow();
    QTest::mouseClick(W, Qt::LeftButton, {}, W->rect().center());
}

// Clicks into an edit, selects what it holds and types Text over it.
inline void TypeInto(QWidget *W, const QString &Text)
{
    Click(W);
    W->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(W, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(W, Qt::Key_Delete);
    TypeText(W, Text);
}

// Opens "General Data Entry" on the table through the picker.
inline void OpenEntry(TProgramScript &S, const QString &Table)
{
    S.Do(QStringLiteral("choose General Data Entry"), [&S] { S.Main()->findChild<QAction *>(QStringLiteral("mData"))->trigger(); });
    S.Then(
        QStringLiteral("pick the table"), [] { return Modal("TableSearch") != nullptr; },
        [Table] {
            QWidget *D = Modal("TableSearch");
            TypeInto(Child<QLineEdit>(D, QStringLiteral("txttable")), Table);
            QTest::qWait(100);
            Click(Child<QWidget>(D, QStringLiteral("btnOk")));
        });
    S.Then(QStringLiteral("the entry window shows"), [&S] { return EntryForm(S) != nullptr; }, [&S] { S.Settle(200); });
}

} // namespace EntryJourney
