#pragma once
// The login dialog: three attempts; a good one loads the account into
// CurrentUserInfo and the shared client settings.
#include <QDialog>

class Tk11BitBtn;
class Tk11Edit;
class Tk11Form;
class Tk11Label;
class Tk11Panel;
class TSizingFrame;

class TSecLogin : public QDialog {
    Q_OBJECT
public:
    explicit TSecLogin(QWidget *Owner = nullptr);

    int AttemptsLeft = 3;
    // Logging the same account in again (the server lost its session): the
    // name is fixed and only the password is asked for.
    bool Again = false;
    Tk11Form *Fx;
    Tk11Panel *pnlHeading;
    Tk11Label *lblName, *lblPassword;
    Tk11Edit *edtUserName, *edtPassword;
    Tk11BitBtn *btnOk, *btnCancel;
    // Why the password is asked again; shown only then.
    Tk11Label *lblWhy;
    // The reason's height at a width, on as many lines as it takes.
    int WhyHeight(int Width) const;

    void OkClick();
    void CancelClick();

    TSizingFrame *Frame;

protected:
    bool event(QEvent *E) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void FxBeforeOpen();
    void PlaceControls();
    // The name box still holds the remembered name, not yet entered.
    bool FNameRemembered = true;
    bool FPlacing = false;
    bool FSelectOnRelease = false;
};

// Shows the login dialog; true when a user logged in. From then on a server
// that lost the session asks for the password again (LogInAgain).
bool ShowLogin();
// Asks the logged-in user's password again, saying why, and opens a new
// session for the same account; true when it did. Given up (Cancel, or
// three wrong passwords), it ends the action that needed the session with a
// silent abort.
bool LogInAgain();
