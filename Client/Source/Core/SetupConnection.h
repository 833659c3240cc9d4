#pragma once
// The connection settings dialog: local machine, a host on the network or
// an internet host behind a web server path. OK tests the choice with a
// connection of the dialog's own and only then writes the INI section
// "Connection" that ServerConnect reads.
#include <QDialog>

class TSQLConnection;
class Tk11Edit;
class Tk11Form;
class Tk11Label;
class Tk11Panel;
class Tk11RadioButton;
class Tk11BitBtn;

class TSetupConnection : public QDialog {
    Q_OBJECT
public:
    explicit TSetupConnection(QWidget *Owner = nullptr);

    Tk11Form *Fx;
    Tk11Panel *pnlTitle;
    Tk11RadioButton *rbLocal, *rbNetwork, *rbInternet;
    QWidget *pnlLocal, *pnlNetwork, *pnlInternet;
    Tk11Edit *xTCP1, *xTCP2, *xHost2, *xHTTP, *xHost3, *xPath;
    Tk11BitBtn *btnOk, *btnCancel;
    // The test connection, opened and closed within one press of OK.
    TSQLConnection *TestConn;

    void OkClick();
    void CancelClick();

private:
    void FxBeforeOpen();
};
