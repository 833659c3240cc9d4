#pragma once
// What the records journeys share: finding the entry window and its
// controls, typing into them as a user does, opening "General Data Entry" on
// a table through the picker, and reading the server's rows.
#include "Client/Source/Core/ClientMainForm.h"
#include "Client/Source/Records/General_Table_Form.h"
#include "Platform/Data/ClientDataSet.h"
#include "Support/Program/ProgramScript.h"
#include "Support/RawClient.h"
#include "Support/TypeText.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QtTest>

namespace {

QWidget *Modal(const char *Name)
{
    QWidget *W = QApplication::activeModalWidget();
    return W && W->isVisible() && W->objectName() == QLatin1String(Name) ? W : nullptr;
}

TGeneralTableForm *EntryForm(TProgramScript &S)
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

void Click(QWidget *W)
{
    W->window()->activateWindow();
    QTest::mouseClick(W, Qt::LeftButton, {}, W->rect().center());
}

// Clicks into an edit, selects what it holds and types Text over it.
void TypeInto(QWidget *W, const QString &Text)
{
    Click(W);
    W->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(W, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(W, Qt::Key_Delete);
    TypeText(W, Text);
}

QString Shown(QWidget *W)
{
    if (auto *E = qobject_cast<QLineEdit *>(W))
        return E->text();
    if (auto *M = qobject_cast<QPlainTextEdit *>(W))
        return M->toPlainText();
    if (auto *C = qobject_cast<QComboBox *>(W))
        return C->currentText();
    return QString();
}

// Opens "General Data Entry" on the table through the picker.
void OpenEntry(TProgramScript &S, const QString &TableName)
{
    S.Do(QStringLiteral("choose General Data Entry"), [&S] { S.Main()->findChild<QAction *>(QStringLiteral("mData"))->trigger(); });
    S.Then(
        QStringLiteral("pick the table"), [] { return Modal("TableSearch") != nullptr; },
        [TableName] {
            QWidget *D = Modal("TableSearch");
            TypeInto(Child<QLineEdit>(D, QStringLiteral("txttable")), TableName);
            QTest::qWait(100);
            Click(Child<QWidget>(D, QStringLiteral("btnOk")));
        });
    S.Then(QStringLiteral("the entry window shows"), [&S] { return EntryForm(S) != nullptr; }, [&S] { S.Settle(200); });
}

// Rows of a statement on the server, each a map of column to value.
QList<QVariantMap> ServerRows(TRawClient &C, const QString &Sql)
{
    const QString P = QStringLiteral("JourneyCheck");
    C.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"), {LetterEnc(P), UrlLetterEnc(Sql), QString()});
    const QJsonObject R = C.Call(QStringLiteral("Provider.GetRecords"), {P, QJsonObject()});
    const QJsonObject Packet = R.value(QLatin1String("result")).toObject();
    QStringList Names;
    for (const QJsonValue &F : Packet.value(QLatin1String("fields")).toArray())
        Names << F.toObject().value(QLatin1String("name")).toString();
    QList<QVariantMap> Rows;
    for (const QJsonValue &Row : Packet.value(QLatin1String("rows")).toArray()) {
        QVariantMap M;
        const QJsonArray A = Row.toArray();
        for (int I = 0; I < A.size() && I < Names.size(); ++I)
            M.insert(Names[I], A[I].toVariant());
        Rows << M;
    }
    if (R.contains(QLatin1String("error")))
        qWarning() << Sql << R.value(QLatin1String("error")).toString();
    return Rows;
}

} // namespace
