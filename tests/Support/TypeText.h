#pragma once
// Types Text into a widget key by key, as a keyboard would: characters a
// US keyboard has go as their keys (QTest's own table), any other character
// (Arabic letters, say) as a key press carrying that text.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QWidget>
#include <QtTest>

inline void TypeText(QWidget *Target, const QString &Text)
{
    for (int I = 0; I < Text.size(); ++I) {
        const QChar C = Text.at(I);
        if (C.unicode() >= 0x20 && C.unicode() < 0x7f) {
            QTest::keyClick(Target, char(C.unicode()));
        } else {
            // A character beyond the first plane (an emoji) is one key.
            const int N = C.isHighSurrogate() && I + 1 < Text.size() ? 2 : 1;
            QTest::sendKeyEvent(QTest::Click, Target, Qt::Key_unknown, Text.mid(I, N), Qt::NoModifier);
            I += N - 1;
        }
    }
}

// A left click in the middle of W, its window made active first.
inline void ClickWidget(QWidget *W)
{
    W->window()->activateWindow();
    QTest::mouseClick(W, Qt::LeftButton, {}, W->rect().center());
}

// Clicks into an edit, selects what it holds and types Text over it.
inline void TypeInto(QWidget *W, const QString &Text)
{
    ClickWidget(W);
    W->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(W, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(W, Qt::Key_Delete);
    TypeText(W, Text);
}

// The text an edit, memo or list box shows.
inline QString ShownText(QWidget *W)
{
    if (auto *E = qobject_cast<QLineEdit *>(W))
        return E->text();
    if (auto *M = qobject_cast<QPlainTextEdit *>(W))
        return M->toPlainText();
    if (auto *C = qobject_cast<QComboBox *>(W))
        return C->currentText();
    return QString();
}

// The note a box shows beside itself when a paste or typing was cut at its
// field's size, or nullptr when none shows; Misplaced is set when the note
// does not touch its box, or lies over a control of the box's window that
// is visible there (a control it covers could not be read or clicked).
inline QLabel *ShownCutNote(QWidget *Box, bool &Misplaced)
{
    auto *Note = Box->findChild<QLabel *>(QStringLiteral("CutNote"));
    if (!Note || !Note->isVisible())
        return nullptr;
    const QRect At = Note->geometry();
    const QRect Own(Box->mapToGlobal(QPoint(0, 0)), Box->size());
    Misplaced = !At.adjusted(-6, -6, 6, 6).intersects(Own);
    for (QWidget *W : Box->window()->findChildren<QWidget *>()) {
        if (W == Note || W == Box || W->isWindow() || W->window() != Box->window() || !W->isVisible() ||
            W->isAncestorOf(Box) || Box->isAncestorOf(W))
            continue;
        // Controls only: a widget that holds no visible widget.
        bool Holds = false;
        for (QWidget *C : W->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            Holds = Holds || (C->isVisible() && !C->isWindow());
        const QRect Seen = W->visibleRegion().boundingRect();
        if (!Holds && !Seen.isEmpty() && QRect(W->mapToGlobal(Seen.topLeft()), Seen.size()).intersects(At))
            Misplaced = true;
    }
    return Note;
}
