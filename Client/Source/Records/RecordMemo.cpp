#include "Client/Source/Records/RecordMemo.h"
#include "Library/K11/K11_App.h"
#include "Platform/Data/Field.h"

#include <QApplication>
#include <QKeyEvent>

TRecordMemo::TRecordMemo(QWidget *Parent) : QPlainTextEdit(Parent)
{
    setTabChangesFocus(true);
    FLink.OnDataChange = [this] { ShowField(); };
    FLink.OnActiveChange = [this] { ShowField(); };
    FLink.OnUpdateData = [this] {
        if (TField *F = FLink.Field())
            F->SetAsString(toPlainText());
    };
    FLink.OnFocusControl = [this] { setFocus(Qt::OtherFocusReason); };
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (FShowing)
            return;
        GuardSlot([this] {
            if (!FLink.Field())
                return;
            if (!FLink.Editing()) {
                const QString Typed = toPlainText();
                if (!FLink.CanModify() || !FLink.Edit()) {
                    QApplication::beep();
                    FLink.Reset();
                    return;
                }
                FShowing = true;
                setPlainText(Typed);
                moveCursor(QTextCursor::End);
                FShowing = false;
            }
            FLink.Modify();
        });
    });
}

void TRecordMemo::Bind(TDataSource *Source, const QString &FieldName)
{
    FLink.SetDataSource(Source);
    FLink.SetFieldName(FieldName);
    ShowField();
}

void TRecordMemo::ShowField()
{
    FShowing = true;
    try {
        TField *F = FLink.Field();
        setPlainText(F && FLink.Active() ? F->AsString() : QString());
    } catch (...) {
        setPlainText(QString());
    }
    FShowing = false;
}

void TRecordMemo::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Escape && FLink.Modified()) {
        FLink.Reset();
        return;
    }
    QPlainTextEdit::keyPressEvent(Event);
}

void TRecordMemo::focusOutEvent(QFocusEvent *Event)
{
    QPlainTextEdit::focusOutEvent(Event);
    GuardSlot([this] { FLink.UpdateRecord(); });
}
