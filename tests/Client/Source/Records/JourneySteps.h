#pragma once
// What the records journeys share: finding and driving the windows of the
// real program as a user does, and reading the server's rows to compare.
#include "Client/Source/Core/ClientMainForm.h"
#include "Client/Source/Records/General_Table_Form.h"
#include "Library/K11/K11_Buttons.h"
#include "Platform/Data/ClientDataSet.h"
#include "Support/Program/ProgramScript.h"
#include "Support/JourneyServer.h"
#include "Support/TypeText.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QtTest>

// The modal window of that object name when it is up.
inline QWidget *Modal(const char *Name)
{
    QWidget *W = QApplication::activeModalWidget();
    return W && W->isVisible() && W->objectName() == QLatin1String(Name) ? W : nullptr;
}

template <class T> T *Child(QWidget *Parent, const QString &Name)
{
    T *W = Parent ? Parent->findChild<T *>(Name) : nullptr;
    if (!W)
        TProgramScript::Abort(QStringLiteral("no control ") + Name);
    return W;
}

// The open data-entry window, when no modal window stands in front of it.
inline TGeneralTableForm *EntryForm(TProgramScript &S)
{
    if (QApplication::activeModalWidget())
        return nullptr;
    for (QMdiSubWindow *W : S.Main()->MdiArea->subWindowList())
        if (auto *F = qobject_cast<TGeneralTableForm *>(W->widget()); F && F->isVisible() && F->dbTable->Active())
            return F;
    return nullptr;
}

// Picks Table in the table picker that the step before opened.
inline void PickTable(TProgramScript &S, const QString &Table)
{
    S.Then(
        QStringLiteral("pick the table"), [] { return Modal("TableSearch") != nullptr; },
        [Table] {
            QWidget *D = Modal("TableSearch");
            TypeInto(Child<QLineEdit>(D, QStringLiteral("txttable")), Table);
            QTest::qWait(100);
            ClickWidget(Child<QWidget>(D, QStringLiteral("btnOk")));
        });
}

// Opens "General Data Entry" on Table through the picker.
inline void OpenEntry(TProgramScript &S, const QString &Table)
{
    S.Do(QStringLiteral("choose General Data Entry"), [&S] { S.Main()->findChild<QAction *>(QStringLiteral("mData"))->trigger(); });
    PickTable(S, Table);
    S.Then(QStringLiteral("the entry window shows"), [&S] { return EntryForm(S) != nullptr; }, [&S] { S.Settle(200); });
}

// Closes the entry window with its Close button and ends the program.
inline void CloseEntryAndExit(TProgramScript &S)
{
    S.ThenFinish(QStringLiteral("exit"), [&S] { return EntryForm(S) != nullptr; }, [&S] {
        ClickWidget(EntryForm(S)->btnClose);
        S.Answers = {true};
        S.Main()->mEndProgram->trigger();
    });
    S.ExpectEnd(10000);
}

// The FullName of every record the entry window holds, in order.
inline QStringList FullNames(TGeneralTableForm *F)
{
    QStringList Found;
    TField *N = F->dbTable->FieldByName(QStringLiteral("FullName"));
    for (F->dbTable->First(); !F->dbTable->Eof(); F->dbTable->Next())
        Found << N->AsString();
    F->dbTable->First();
    return Found;
}

// Searches as a user does: the field picked with the mouse in the search
// panel, the operator by its place (the list shows "Like" in the
// interface's language), the value typed and Enter (the Search button's
// key) pressed. Returns the names found.
inline QStringList SearchFor(TProgramScript &S, TGeneralTableForm *F, const QString &Field, const QString &Op,
                             const QString &Value)
{
    ClickWidget(F->btnSearch);
    QListWidget *L = F->cbFieldName2;
    const QList<QListWidgetItem *> Items = L->findItems(Field, Qt::MatchExactly);
    if (Items.isEmpty())
        TProgramScript::Abort(QStringLiteral("no search field ") + Field);
    L->scrollToItem(Items.first());
    QTest::mouseClick(L->viewport(), Qt::LeftButton, {}, L->visualItemRect(Items.first()).center());
    // The open panel reads whole: every field name in its list, every caption.
    for (const QString &Fault : ClipFaults(F->Pform1))
        TProgramScript::Fail(QStringLiteral("search panel: ") + Fault);
    F->cmbOperator->setCurrentIndex(TRecordSearch::Operators().indexOf(Op));
    TypeInto(F->xSearchField, Value);
    S.Answers = {};
    QTest::keyClick(F->xSearchField, Qt::Key_Return);
    return FullNames(F);
}

// The editor open in a cell of Grid (the run ends when none is).
inline QLineEdit *GridEditor(QTableWidget *Grid)
{
    QLineEdit *Editor = nullptr;
    for (QLineEdit *E : Grid->viewport()->findChildren<QLineEdit *>())
        if (E->isVisible())
            Editor = E;
    if (!Editor)
        TProgramScript::Abort(QStringLiteral("the cell does not open for typing"));
    return Editor;
}

// Chooses Field in a search or update field list with the mouse.
inline void ChooseField(QListWidget *L, const QString &Field)
{
    QListWidgetItem *Item = L->findItems(Field, Qt::MatchExactly).value(0);
    if (!Item)
        TProgramScript::Abort(QStringLiteral("no field ") + Field);
    L->scrollToItem(Item);
    QTest::mouseClick(L->viewport(), Qt::LeftButton, {}, L->visualItemRect(Item).center());
}
