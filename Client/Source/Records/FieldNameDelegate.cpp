#include "Client/Source/Records/FieldNameDelegate.h"
#include "Client/Source/Core/DataSetRoutines.h"
#include "Client/Source/Records/TableDesign.h"

#include <QAbstractItemView>
#include <algorithm>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

namespace {

class TNameValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &Input, int &) const override
    {
        if (Input.isEmpty())
            return Intermediate; // a blank name is refused when it is posted
        return IsUsableFieldName(Input) ? Acceptable : Invalid;
    }
};

} // namespace

TFieldNameDelegate::TFieldNameDelegate(int Column, QObject *Parent) : QStyledItemDelegate(Parent), FColumn(Column) {}

QWidget *TFieldNameDelegate::createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    QWidget *W = QStyledItemDelegate::createEditor(Parent, Option, Index);
    if (auto *E = qobject_cast<QLineEdit *>(W)) {
        E->setObjectName(QStringLiteral("FieldNameEditor"));
        // A longer name the table already has (a migrated column) opens
        // whole: the edit's limit would cut it, and the cut would go to the
        // server as a rename.
        E->setMaxLength(std::max<int>(MaxFieldNameLength, Index.data(Qt::EditRole).toString().size()));
        E->setValidator(new TNameValidator(E));
        E->installEventFilter(const_cast<TFieldNameDelegate *>(this));
    }
    return W;
}

bool TFieldNameDelegate::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress) {
        auto *K = static_cast<QKeyEvent *>(Event);
        auto *View = qobject_cast<QAbstractItemView *>(Watched);
        const bool OnName = !View || View->currentIndex().column() == FColumn;
        // Alt alone (its own press may or may not carry the Alt state).
        if (OnName && K->key() == Qt::Key_Alt && !(K->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier)) &&
            !K->isAutoRepeat()) {
            SwitchKeyboardLayout();
            // Taken here: left to the editor it would reach the grid as well.
            return !View;
        }
        if (!View && !K->text().isEmpty() && !(K->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const QString Text = K->text();
            // Backspace and the other control characters edit; they are no part of a name.
            if (Text.at(0).isPrint()) {
                const bool Arabic = IsArabicKeyboard();
                for (QChar C : Text)
                    if (!FieldNameCharAllowed(C, Arabic)) {
                        QApplication::beep();
                        return true; // the keystroke is refused where it is typed
                    }
            }
        }
    }
    // The grid is no editor: the delegate's own handling is for editors only.
    if (qobject_cast<QAbstractItemView *>(Watched))
        return false;
    return QStyledItemDelegate::eventFilter(Watched, Event);
}
