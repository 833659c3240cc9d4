#pragma once
// The about box: product title and the version the server reports.
#include <QDialog>

class Tk11Form;
class Tk11Label;
class Tk11Panel;
class Tk11BitBtn;

class TAppAbout : public QDialog {
    Q_OBJECT
public:
    explicit TAppAbout(const QString &Version, QWidget *Owner = nullptr);

    QString Version;
    Tk11Form *Fx;
    Tk11Panel *Caption;
    QWidget *Logo;
    Tk11Label *lblTitle, *lblVersion, *lblDescription;
    Tk11BitBtn *btnOk;

    void Button_Click();

protected:
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void FxBeforeOpen();
};

// Asks the server for its version and shows the about box modally. A server
// that cannot be asked (it is gone) leaves a line in the trace log and the
// box shows this program's own version instead of showing nothing.
void ShowAppAbout(QWidget *Owner);
