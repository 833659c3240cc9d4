/*
 * Ties a one-line text box to a single data field through FLink. Field and activity changes come
 * in through ShowField, which replaces the text; typing goes through the textChanged handler,
 * which cuts it to the field size, brings the record into edit and marks the link modified. The
 * text travels back to the field when the link calls OnUpdateData. FShowing is shared by these
 * paths: while it is set, a text change comes from the program and the handler ignores it.
 */
#include "Client/Source/Records/RecordMemo.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_dbControls.h"
#include "Platform/Data/Field.h"

#include <QApplication>
#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <algorithm>

TRecordMemo::TRecordMemo(QWidget *Parent) : QPlainTextEdit(Parent)
{
    setTabChangesFocus(true);
    // One line that scrolls with the caret: a wrapped second line would lie
    // out of sight below the box.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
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
            // Text and caret are copied before the record goes into edit, since a redraw through
            // ShowField would replace both.
            QString Typed = toPlainText();
            int Cursor = textCursor().position();
            // A text field holds so many characters: the keys beyond them
            // are refused (they never appear), what was typed before stays.
            if (TkCutToFieldSize(FLink.Field(), Typed, Cursor)) {
                // setPlainText emits textChanged again, so the flag keeps this handler from
                // running inside itself. It also moves the caret to the start; the caret is put
                // back no further than the new end, so 12 in a text cut to 10 characters becomes
                // 10.
                FShowing = true;
                setPlainText(Typed);
                QTextCursor C = textCursor();
                C.setPosition(std::min(Cursor, int(Typed.size())));
                setTextCursor(C);
                FShowing = false;
                QApplication::beep();
                TkShowCutNote(this, FLink.Field()->Size());
            }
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
    // With no field, an inactive link or a failed read the box is left empty. The flag stays set
    // through FitMargin too.
    FShowing = true;
    try {
        TField *F = FLink.Field();
        setPlainText(F && FLink.Active() ? F->AsString() : QString());
    } catch (...) {
        setPlainText(QString());
    }
    FitMargin();
    FShowing = false;
}

void TRecordMemo::FitMargin()
{
    QTextDocument *D = document();
    // Half the height left over goes above the line, within 0 to 4: a viewport of 24 and a line of
    // 18 give 3, a viewport of 40 gives 11, held to 4, and a box lower than its line gives 0.
    const qreal Line = D->documentLayout()->blockBoundingRect(D->firstBlock()).height();
    const qreal Spare = viewport()->height() - (Line > 0 ? Line : fontMetrics().height());
    const qreal Margin = std::clamp(Spare / 2, qreal(0), qreal(4));
    // qFuzzyCompare is no use against zero, and a margin may be 0, so both sides are shifted by
    // one.
    if (!qFuzzyCompare(D->documentMargin() + 1, Margin + 1)) {
        // Laying the text out again is no typing.
        const bool Was = FShowing;
        FShowing = true;
        D->setDocumentMargin(Margin);
        FShowing = Was;
    }
    // A line taller than the box starts at its top, not scrolled away.
    if (verticalScrollBar()->value() != 0 && D->lineCount() <= 1)
        verticalScrollBar()->setValue(0);
}

void TRecordMemo::resizeEvent(QResizeEvent *Event)
{
    // The base class goes first so that FitMargin measures the viewport at its new size.
    QPlainTextEdit::resizeEvent(Event);
    FitMargin();
}

void TRecordMemo::changeEvent(QEvent *Event)
{
    QPlainTextEdit::changeEvent(Event);
    if (Event->type() == QEvent::FontChange || Event->type() == QEvent::StyleChange)
        FitMargin();
}

void TRecordMemo::keyPressEvent(QKeyEvent *Event)
{
    // Escape is used up here only while typing is pending; otherwise it goes on to the base class
    // like any other key.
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
