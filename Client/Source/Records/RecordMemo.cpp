#include "Client/Source/Records/RecordMemo.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_dbControls.h"
#include "Platform/Data/Field.h"

#include <QApplication>
#include <QKeyEvent>

TRecordMemo::TRecordMemo(QWidget *Parent) : QPlainTextEdit(Parent)
{
    setTabChangesFocus(true);
    // One line high by default: bars would cover the text.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
            const QString Typed = toPlainText();
            const int Cursor = textCursor().position();
            if (!TkEditKeepingTyping(FLink, FShowing, [&] {
                    setPlainText(Typed);
                    QTextCursor C = textCursor();
                    C.setPosition(std::min(Cursor, int(Typed.size())));
                    setTextCursor(C);
                }))
                return;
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
