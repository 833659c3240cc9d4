/*
 * Builds the title strip and the Ok and Cancel row that frameless dialogs put into their outer
 * layout, and settles what Esc does in them. The new widgets are children of the dialog, which
 * deletes them.
 */
#include "Client/Source/Cards/Designer/CardDialogParts.h"

#include "Library/K11/K11_BiStrings.h"

#include <QBoxLayout>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

QLabel *AddTitleStrip(QDialog *Dialog, QBoxLayout *Outer, const QString &Text)
{
    auto *Title = new QLabel(Text, Dialog);
    Title->setObjectName(QStringLiteral("lblTitle"));
    Title->setAlignment(Qt::AlignCenter);
    // Without automatic filling the highlight colour would not be painted; both colours come from
    // the palette.
    Title->setAutoFillBackground(true);
    Title->setBackgroundRole(QPalette::Highlight);
    Title->setForegroundRole(QPalette::HighlightedText);
    Title->setFixedHeight(28);
    Outer->addWidget(Title);
    return Title;
}

void AddOkCancelRow(QDialog *Dialog, QBoxLayout *Outer, QPushButton *&Ok, QPushButton *&Cancel)
{
    auto *Row = new QHBoxLayout;
    Row->addStretch();
    Ok = new QPushButton(BiText(QStringLiteral("موافق"), QStringLiteral("Ok")), Dialog);
    Ok->setObjectName(QStringLiteral("btnOk"));
    Ok->setToolTip(QStringLiteral("Enter"));
    Ok->setDefault(true);
    Cancel = new QPushButton(BiText(QStringLiteral("إلغاء"), QStringLiteral("Cancel")), Dialog);
    Cancel->setObjectName(QStringLiteral("btnCancel"));
    Cancel->setToolTip(QStringLiteral("Esc"));
    Row->addWidget(Ok);
    Row->addWidget(Cancel);
    Row->addStretch();
    Outer->addLayout(Row);
    // Only Cancel is wired here. The caller connects Ok itself, since it has entries to check
    // before accepting.
    QObject::connect(Cancel, &QPushButton::clicked, Dialog, &QDialog::reject);
}

bool HandleDialogEscape(QDialog *Dialog, QKeyEvent *E)
{
    if (E->key() != Qt::Key_Escape)
        return false;
    if (!(E->modifiers() & Qt::ShiftModifier))
        Dialog->reject();
    return true;
}
