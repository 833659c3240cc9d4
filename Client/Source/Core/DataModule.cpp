/*
 * Prepares the client's connection to the server and turns its failures into messages for the
 * user. The TDM constructor creates the connection objects with starting parameters; ServerConnect
 * then loads the INI values, has BuildConnectionParams rewrite the parameter list, opens Conn and
 * creates the two proxies on it. The ports pass between these steps through the globals TCPPort
 * and HTTPPort, so they must be loaded before the list is built. The proxies and the user record
 * are globals that TDM does not own, which is why FreeServerProxies releases them separately.
 */
#include "Client/Source/Core/DataModule.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/ExceptionTextHook.h"

TDM *DM = nullptr;
int TCPPort = 2010;
int HTTPPort = 8080;
TMethodAdminClient *MethodAdminClient = nullptr;
TUserSecurityClient *UserSecurityClient = nullptr;
TzSecUserInfo CurrentUserInfo;

// Both connection objects are children of this module, so Qt deletes them with it. The host and
// port set here only stand until ServerConnect replaces the whole list.
TDM::TDM(QObject *Owner) : QObject(Owner)
{
    setObjectName(QStringLiteral("DM"));
    Conn = new TSQLConnection(this);
    Conn->setObjectName(QStringLiteral("Conn"));
    Conn->ConnectionName = QStringLiteral("DataSnapCONNECTION");
    Conn->DriverName = QStringLiteral("DataSnap");
    Conn->LoginPrompt = false;
    Conn->Params() = QStringList{QStringLiteral("DriverUnit=DBXDataSnap"), QStringLiteral("CommunicationProtocol=tcp/ip"),
                                 QStringLiteral("DatasnapContext=datasnap/"), QStringLiteral("DriverName=DataSnap"),
                                 QStringLiteral("HostName=localhost"), QStringLiteral("Port=2010"),
                                 QStringLiteral("Filters={}")};
    TMethodAdmin = new TDSProviderConnection(this);
    TMethodAdmin->setObjectName(QStringLiteral("TMethodAdmin"));
    TMethodAdmin->ServerClassName = QStringLiteral("TMethodAdmin");
    TMethodAdmin->SetSQLConnection(Conn);
    // From here on, code that asks the hook for an exception's text can get the wording of
    // ConnectionErrorText.
    SetExceptionTextHook(&ConnectionErrorText);
}

TDM::~TDM()
{
    // The global is cleared only if it points to this instance, so destroying another TDM leaves
    // it intact.
    if (DM == this)
        DM = nullptr;
}

// Quotes a text for the trace line, doubling inner apostrophes: O'Neil becomes 'O''Neil'.
static QString Quoted(const QString &S)
{
    QString T = S;
    T.replace(u'\'', QStringLiteral("''"));
    return u'\'' + T + u'\'';
}

// A port of zero or less counts as not configured, and the other protocol is tried where the kind
// allows it. With Kind 1, TCPPort 0, HTTPPort 8080 and Host "srv", the list becomes
// CommunicationProtocol=http, Port=8080, HostName=srv. If neither port is usable, the protocol and
// port lines are left out.
void TDM::BuildConnectionParams(QStringList &Params, quint8 Kind, const QString &Host, const QString &Path)
{
    const QString KindName = Kind == 0 ? QStringLiteral("coLocal") : Kind == 1 ? QStringLiteral("coNetwork")
                                                                               : QStringLiteral("coWeb");
    LogEnter(QStringLiteral("TDM.BuildConnectionParams (TStrings, ") + KindName + QStringLiteral(", ") + Quoted(Host) +
             QStringLiteral(", ") + Quoted(Path) + QStringLiteral(")"));
    Params.clear();
    const QString Tcp = QStringLiteral("CommunicationProtocol=tcp/ip"), Http = QStringLiteral("CommunicationProtocol=http");
    switch (Kind) {
    case coLocal:
        Params << QStringLiteral("HostName=LocalHost");
        // A local connection has no HTTP fallback and ignores Host and Path.
        if (TCPPort > 0)
            Params << Tcp << QStringLiteral("Port=") + QString::number(TCPPort);
        break;
    case coNetwork:
        if (TCPPort > 0)
            Params << Tcp << QStringLiteral("Port=") + QString::number(TCPPort);
        else if (HTTPPort > 0)
            Params << Http << QStringLiteral("Port=") + QString::number(HTTPPort);
        Params << QStringLiteral("HostName=") + Host;
        break;
    case coWeb:
        // The preference is the reverse of coNetwork: HTTP first, TCP only when no HTTP port is
        // set.
        if (HTTPPort > 0)
            Params << Http << QStringLiteral("Port=") + QString::number(HTTPPort);
        else if (TCPPort > 0)
            Params << Tcp << QStringLiteral("Port=") + QString::number(TCPPort);
        Params << QStringLiteral("HostName=") + Host << QStringLiteral("URLPath=") + Path;
        break;
    // An unknown kind leaves the list empty, because it was cleared above.
    default:
        break;
    }
    LogLeave();
}

bool TDM::ServerConnect()
{
    LogEnter(QStringLiteral("TDM.ServerConnect"));
    bool Result = false;
    // The current value is passed as the default, so a missing INI entry keeps the port already in
    // use.
    TCPPort = ReadIniValue(QStringLiteral("Connection"), QStringLiteral("TCP"), TCPPort).toInt();
    HTTPPort = ReadIniValue(QStringLiteral("Connection"), QStringLiteral("HTTP"), HTTPPort).toInt();
    const quint8 Kind = quint8(ReadIniValue(QStringLiteral("Connection"), QStringLiteral("Type"), 0).toInt());
    const QString Host = ReadIniValue(QStringLiteral("Connection"), QStringLiteral("Host"), QString()).toString();
    const QString Path = ReadIniValue(QStringLiteral("Connection"), QStringLiteral("Path"), QString()).toString();
    BuildConnectionParams(Conn->Params(), Kind, Host, Path);
    try {
        Conn->Open();
        if (Conn->Connected()) {
            // A repeated connect replaces the proxies of the previous one; on the first connect
            // the pointers are null and delete does nothing.
            delete UserSecurityClient;
            UserSecurityClient = new TUserSecurityClient(Conn);
            delete MethodAdminClient;
            MethodAdminClient = new TMethodAdminClient(Conn);
        }
        Result = true;
    } catch (const EAbort &) {
        // Rethrowing skips the LogLeave at the end, so the trace entry is closed here. An abort
        // reaches the caller without an error message.
        LogLeave();
        throw;
    } catch (const Exception &) {
        ShowError(PickLangText(
            QStringLiteral("فشل فى الاتصال بخادم Halvero  من فضلك تأكد بان الخادم يعمل اولا\r\nاو تأكد من  ان تعريفات الاتصال بالخادم صحيحة "),
            QStringLiteral("Connection to Halvero Server Fails,\r\nPlease make sure that Server is running \r\n Or make sure connection setting is correct")));
        Result = false;
    }
    LogLeave();
    return Result;
}

// Chooses the wording by the exception's dynamic type. An empty result means that the error is not
// one of these connection failures.
QString ConnectionErrorText(const std::exception &E)
{
    if (const auto *U = dynamic_cast<const EServerUnreachable *>(&E))
        return PickLangText(QStringLiteral("لا يمكن الوصول إلى خادم Halvero على %1 المنفذ %2.\r\n"
                                           "من فضلك تأكد بان الخادم يعمل ثم أعد المحاولة.")
                                .arg(U->Host())
                                .arg(U->Port()),
                            QStringLiteral("Halvero Server cannot be reached at %1, port %2.\r\n"
                                           "Please make sure that the server is running, then try again.")
                                .arg(U->Host())
                                .arg(U->Port()));
    if (dynamic_cast<const ESessionLost *>(&E))
        return PickLangText(QStringLiteral("انتهت جلسة الدخول على الخادم؛ من فضلك سجل الدخول مرة أخرى."),
                            QStringLiteral("The server no longer knows this log-in session; please log in again."));
    // This type covers several failures, so the message text tells them apart. Both literals must
    // stay identical to the wording used where the error is raised, or the translation is lost and
    // the result is empty.
    if (const auto *D = dynamic_cast<const EDBXError *>(&E)) {
        if (D->Message() == QLatin1String("Not connected to the server"))
            return PickLangText(QStringLiteral("لا يوجد اتصال بالخادم"), QStringLiteral("Not connected to the server"));
        if (D->Message().startsWith(QLatin1String("A server call is already running")))
            return PickLangText(QStringLiteral("طلب آخر من الخادم لم ينته بعد؛ من فضلك أعد المحاولة بعد انتهائه."),
                                QStringLiteral("Another request to the server has not ended yet; please try again when it has."));
    }
    return QString();
}

// Resetting the pointers makes a second call harmless, and the user record returns to no user and
// no permissions.
void FreeServerProxies()
{
    delete MethodAdminClient;
    MethodAdminClient = nullptr;
    delete UserSecurityClient;
    UserSecurityClient = nullptr;
    CurrentUserInfo = TzSecUserInfo();
}
