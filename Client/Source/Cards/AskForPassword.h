#pragma once
// The reprint password prompt: a small dialog without a title bar. What is
// typed goes to the server, which alone knows the password.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TAskForPasswordF : public QDialog {
    Q_OBJECT
public:
    explicit TAskForPasswordF(QWidget *Parent = nullptr);
    QLineEdit *XPassword;
    QPushButton *btnOk, *btnCancel;

protected:
    void keyPressEvent(QKeyEvent *E) override;
};

// Shows the prompt; true with the typed text when closed with Ok.
bool AskPrintPassword(QString &Password, QWidget *Parent = nullptr);
