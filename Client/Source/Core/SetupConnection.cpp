#include "Client/Source/Core/SetupConnection.h"
#include "Client/Source/Core/FormParts.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/StyleForm.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_TextUtils.h"
#include "Platform/Remote/SQLConnection.h"

namespace {

Tk11Label *Caption(QWidget *Parent, const char *Arabic, const char *English, int X, int Y)
{
    auto *L = new Tk11Label(Parent);
    L->setGeometry(X, Y, 110, 21);
    L->SetTransparent(true);
    L->Set_Caption_a(QString::fromUtf8(Arabic));
    L->Set_Caption_e(QString::fromUtf8(English));
    return L;
}

Tk11Edit *Edit(QWidget *Parent, const char *Name, int X, int Y, int Width, bool Integer)
{
    auto *E = new Tk11Edit(Parent);
    E->setObjectName(QString::fromLatin1(Name));
    E->Set_FixedSize(0);
    E->setGeometry(X, Y, Width, 21);
    if (Integer)
        E->Set_DataEntry(DeInteger);
    return E;
}

} // namespace

TSetupConnection::TSetupConnection(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("SetupConnection"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(380, 346);
    TestConn = new TSQLConnection(this);
    TestConn->setObjectName(QStringLiteral("SQLConnection1"));
    TestConn->Params() = QStringList{QStringLiteral("DriverUnit=DBXDataSnap"), QStringLiteral("CommunicationProtocol=tcp/ip"),
                                     QStringLiteral("DatasnapContext=datasnap/"), QStringLiteral("DriverName=DataSnap"),
                                     QStringLiteral("HostName=localhost"), QStringLiteral("port=211"),
                                     QStringLiteral("Filters={}")};

    pnlTitle = NewTitlePanel(this, "pnlTitle", 380, 32, QStringLiteral("إعداد الإتصالات"),
                             QStringLiteral("Setup connection"));

    auto MakeGroup = [this](const char *Name, const char *Arabic, const char *English, int Top, int Height,
                            Tk11RadioButton *&Radio, QWidget *&Panel) {
        Radio = new Tk11RadioButton(this);
        Radio->setObjectName(QString::fromLatin1(Name));
        Radio->setGeometry(12, Top, 200, 21);
        Radio->Set_Caption_a(QString::fromUtf8(Arabic));
        Radio->Set_Caption_e(QString::fromUtf8(English));
        Panel = new QFrame(this);
        static_cast<QFrame *>(Panel)->setFrameShape(QFrame::StyledPanel);
        Panel->setGeometry(30, Top + 22, 336, Height);
        Panel->setEnabled(false);
        Radio->Set_Control(Panel);
    };
    MakeGroup("rbLocal", "الجهاز المحلي", "Local machine", 42, 32, rbLocal, pnlLocal);
    Caption(pnlLocal, "منفذ TCP", "TCP port", 8, 5);
    xTCP1 = Edit(pnlLocal, "xTCP1", 124, 5, 80, true);

    MakeGroup("rbNetwork", "شبكة محلية", "Network", 102, 58, rbNetwork, pnlNetwork);
    Caption(pnlNetwork, "منفذ TCP", "TCP port", 8, 5);
    xTCP2 = Edit(pnlNetwork, "xTCP2", 124, 5, 80, true);
    Caption(pnlNetwork, "الجهاز المضيف", "Host name", 8, 31);
    xHost2 = Edit(pnlNetwork, "xHost2", 124, 31, 200, false);

    MakeGroup("rbInternet", "إنترنت", "Internet", 186, 84, rbInternet, pnlInternet);
    Caption(pnlInternet, "منفذ HTTP", "HTTP port", 8, 5);
    xHTTP = Edit(pnlInternet, "xHTTP", 124, 5, 80, true);
    Caption(pnlInternet, "الجهاز المضيف", "Host name", 8, 31);
    xHost3 = Edit(pnlInternet, "xHost3", 124, 31, 200, false);
    Caption(pnlInternet, "المسار", "Path", 8, 57);
    xPath = Edit(pnlInternet, "xPath", 124, 57, 200, false);

    btnOk = NewDialogButton(this, "btnOk", QRect(160, 304, 100, 30), QStringLiteral("موافق"), QStringLiteral("Ok"),
                            QKeySequence(Qt::Key_Return));
    btnCancel = NewDialogButton(this, "btnCancel", QRect(268, 304, 100, 30), QStringLiteral("إهمال"),
                                QStringLiteral("Cancel"), QKeySequence(Qt::Key_Escape));
    connect(btnOk, &Tk11BitBtn::OnClick, this, Guarded([this] { OkClick(); }));
    connect(btnCancel, &Tk11BitBtn::OnClick, this, Guarded([this] { CancelClick(); }));

    Fx = new Tk11Form(this);
    Fx->SetOptions(FoAutoCenter | FoSavePosition | FoAutoFree);
    Fx->Set_Caption_a(QStringLiteral("إعداد الإتصالات"));
    Fx->Set_Caption_e(QStringLiteral("Setup connection"));
    Fx->BeforeOpen = [this](QObject *, bool &) { FxBeforeOpen(); };
    Fx->Loaded();
}

void TSetupConnection::FxBeforeOpen()
{
    StyleForm(this, false);
    TCPPort = ReadIniValue(QStringLiteral("Connection"), QStringLiteral("TCP"), TCPPort).toInt();
    HTTPPort = ReadIniValue(QStringLiteral("Connection"), QStringLiteral("HTTP"), HTTPPort).toInt();
    const int Kind = quint8(ReadIniValue(QStringLiteral("Connection"), QStringLiteral("Type"), 0).toInt());
    const QString Host = ReadIniValue(QStringLiteral("Connection"), QStringLiteral("Host"), QString()).toString();
    const QString Path = ReadIniValue(QStringLiteral("Connection"), QStringLiteral("Path"), QString()).toString();
    xTCP1->SetAsInteger(TCPPort);
    xTCP2->SetAsInteger(TCPPort);
    xHost2->setText(Host);
    xHost3->setText(Host);
    xHTTP->SetAsInteger(HTTPPort);
    xPath->setText(Path);
    if (Kind == coNetwork)
        rbNetwork->setChecked(true);
    else if (Kind == coWeb)
        rbInternet->setChecked(true);
    else if (Kind == coLocal)
        rbLocal->setChecked(true);
    for (Tk11RadioButton *R : {rbLocal, rbNetwork, rbInternet})
        R->setEnabled(true);
}

void TSetupConnection::OkClick()
{
    QString Host, Path;
    quint8 Kind = coLocal;
    if (rbLocal->isChecked()) {
        TCPPort = xTCP1->GetAsInteger();
        Kind = coLocal;
    } else if (rbNetwork->isChecked()) {
        TCPPort = xTCP2->GetAsInteger();
        Host = xHost2->text();
        Kind = coNetwork;
    } else if (rbInternet->isChecked()) {
        HTTPPort = xHTTP->GetAsInteger();
        Host = xHost3->text();
        Path = xPath->text();
        Kind = coWeb;
    }
    try {
        DM->BuildConnectionParams(TestConn->Params(), Kind, Host, xPath->text());
        TestConn->Open();
        TestConn->Close();
        WriteIniValue(QStringLiteral("Connection"), QStringLiteral("TCP"), TCPPort);
        WriteIniValue(QStringLiteral("Connection"), QStringLiteral("HTTP"), HTTPPort);
        WriteIniValue(QStringLiteral("Connection"), QStringLiteral("Type"), int(Kind));
        WriteIniValue(QStringLiteral("Connection"), QStringLiteral("Host"), Host);
        WriteIniValue(QStringLiteral("Connection"), QStringLiteral("Path"), Path);
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &E) {
        TestConn->Close();
        ShowError(ExceptionText(E));
        return;
    }
    done(QDialog::Accepted);
}

void TSetupConnection::CancelClick() { done(QDialog::Rejected); }
