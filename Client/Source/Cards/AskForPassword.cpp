/*
 * Shows a modal prompt for a password and hands the typed text back to the caller. The constructor
 * builds the whole window in code and ties the two buttons to accept and reject. AskPrintPassword
 * runs it with exec, and the result code alone decides whether the text is read. Nothing here
 * checks the password.
 */
#include "Client/Source/Cards/AskForPassword.h"

#include "Library/K11/K11_BiStrings.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TAskForPasswordF::TAskForPasswordF(QWidget *Parent) : QDialog(Parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("AskForPasswordF"));
    setFixedSize(345, 140);
    auto *Outer = new QVBoxLayout(this);
    // Zero margins at the top and sides let the title label reach the window's edges and stand in
    // for the missing title bar.
    Outer->setContentsMargins(0, 0, 0, 8);
    auto *Title = new QLabel(BiText(QStringLiteral("كلمة مرور مدير الطباعة"), QStringLiteral("Admin Print Password")), this);
    Title->setObjectName(QStringLiteral("lblTitle"));
    Title->setAlignment(Qt::AlignCenter);
    // Without this the label would not paint its background role, and the highlight colour would
    // not show.
    Title->setAutoFillBackground(true);
    Title->setBackgroundRole(QPalette::Highlight);
    Title->setForegroundRole(QPalette::HighlightedText);
    Title->setMinimumHeight(28);
    Outer->addWidget(Title);
    auto *Grid = new QGridLayout;
    Grid->setContentsMargins(16, 8, 16, 0);
    Grid->addWidget(new QLabel(BiText(QStringLiteral("كلمة السر"), QStringLiteral("Password")), this), 0, 0);
    XPassword = new QLineEdit(this);
    XPassword->setObjectName(QStringLiteral("XPassword"));
    XPassword->setEchoMode(QLineEdit::Password);
    Grid->addWidget(XPassword, 0, 1);
    Outer->addLayout(Grid);
    auto *Buttons = new QHBoxLayout;
    Buttons->addStretch();
    btnOk = new QPushButton(BiText(QStringLiteral("موافق"), QStringLiteral("Ok")), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(BiText(QStringLiteral("إلغاء"), QStringLiteral("Cancel")), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    Buttons->addWidget(btnOk);
    Buttons->addWidget(btnCancel);
    Buttons->addStretch();
    Outer->addLayout(Buttons);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    XPassword->setFocus();
}

// Plain Esc cancels like btnCancel. All other keys go to QDialog, where Enter presses the default
// button, btnOk.
void TAskForPasswordF::keyPressEvent(QKeyEvent *E)
{
    if (E->key() == Qt::Key_Escape && !(E->modifiers() & Qt::ShiftModifier)) {
        reject();
        return;
    }
    if (E->key() == Qt::Key_Escape)
        return;  // Shift+Esc does not close the prompt
    QDialog::keyPressEvent(E);
}

// Password is written only after Ok, so a cancelled prompt leaves the caller's value as it was. Ok
// with nothing typed still returns true, with an empty text.
bool AskPrintPassword(QString &Password, QWidget *Parent)
{
    TAskForPasswordF F(Parent);
    if (F.exec() != QDialog::Accepted)
        return false;
    Password = F.XPassword->text();
    return true;
}
