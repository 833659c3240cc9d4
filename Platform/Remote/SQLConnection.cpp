/*
 * Sends method calls to a server as lines of JSON, over a TCP socket or as HTTP posts, and makes
 * each look synchronous. CallOnce writes the request and waits in a nested event loop while
 * arriving lines are queued in FPending and passed to HandleLine in order; the answer, an error or
 * a time-out ends the wait through Finish. The outcome travels back in shared fields such as
 * FDone, FError and FReply, which is why one call can run at a time. Call wraps this with
 * reconnecting and with rebuilding a lost session from the remembered provider calls. Open must
 * come before the first call.
 */
#include "Platform/Remote/SQLConnection.h"
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <memory>

TSQLConnection::TSQLConnection(QObject *Owner) : QObject(Owner)
{
    // Defaults that Connect reads each time it runs, so a changed line takes effect with the next
    // connection, not the current one.
    FParams << QStringLiteral("DriverUnit=DBXDataSnap") << QStringLiteral("CommunicationProtocol=tcp/ip")
            << QStringLiteral("DatasnapContext=datasnap/") << QStringLiteral("DriverName=DataSnap")
            << QStringLiteral("HostName=localhost") << QStringLiteral("Port=2010") << QStringLiteral("Filters={}");
}

TSQLConnection::~TSQLConnection()
{
    if (FLoop)
        FLoop->quit();
    // Deleted here, while the fields still exist, because closing the socket can run the
    // disconnected handler, which uses them.
    delete FSocket;
}

// The first line with a matching name wins, whatever its case. The value is all that follows the
// first '=', so "URLPath=a=b" gives "a=b"; a missing name gives an empty string.
QString TSQLConnection::ParamValue(const QString &Name) const
{
    for (const QString &L : FParams) {
        const qsizetype Eq = L.indexOf(u'=');
        if (Eq > 0 && L.left(Eq).trimmed().compare(Name, Qt::CaseInsensitive) == 0)
            return L.mid(Eq + 1);
    }
    return QString();
}

QString TSQLConnection::Url() const
{
    // Slashes at both ends are dropped, so "/app/" and "app" both lead to app/datasnap/call on the
    // server, and an empty path adds no double slash.
    QString Path = FUrlPath.trimmed();
    while (Path.startsWith(u'/'))
        Path.remove(0, 1);
    while (Path.endsWith(u'/'))
        Path.chop(1);
    QString Url = QStringLiteral("http://%1:%2/").arg(FHost).arg(FPort);
    if (!Path.isEmpty())
        Url += Path + u'/';
    return Url + QStringLiteral("datasnap/call");
}

void TSQLConnection::Open()
{
    if (FConnected)
        return;
    // A fresh start: session and provider set-up are forgotten here, whereas Call goes straight to
    // Connect after a loss and keeps both.
    FSession.clear();
    FSetup.clear();
    Connect();
}

void TSQLConnection::Unreachable(const QString &Why) const
{
    throw EServerUnreachable(QStringLiteral("The server cannot be reached at %1:%2: %3").arg(FHost).arg(FPort).arg(Why),
                             FHost, FPort);
}

void TSQLConnection::Connect()
{
    const QString Proto = ParamValue(QStringLiteral("CommunicationProtocol")).trimmed().toLower();
    // Any other value, also an empty one, means the TCP socket.
    FHttp = Proto == QLatin1String("http");
    FHost = ParamValue(QStringLiteral("HostName")).trimmed();
    if (FHost.isEmpty())
        FHost = QStringLiteral("localhost");
    bool Ok = false;
    FPort = ParamValue(QStringLiteral("Port")).toInt(&Ok);
    // Text that is no number, 0 and negative numbers all fall back to the default port of the
    // chosen protocol.
    if (!Ok || FPort <= 0)
        FPort = FHttp ? 8080 : 2010;
    FUrlPath = ParamValue(QStringLiteral("URLPath"));
    // Half a line left from the old connection would otherwise be joined to the first line of the
    // new one.
    FBuffer.clear();
    FPending.clear();
    if (FHttp) {
        if (!FNam)
            FNam = new QNetworkAccessManager(this);
        // The trial call below uses CallOnce, not Call, so it cannot lead back into Connect. If it
        // fails, this mark is taken back.
        FConnected = true;
        try {
            // HTTP keeps no connection: one call shows the server answers.
            CallOnce(QStringLiteral("TMethodAdmin.GetVersion"), {}, {});
        } catch (...) {
            FConnected = false;
            throw;
        }
    } else {
        delete FSocket;
        FSocket = new QTcpSocket(this);
        QEventLoop Loop;
        QTimer Timer;
        Timer.setSingleShot(true);
        connect(&Timer, &QTimer::timeout, &Loop, &QEventLoop::quit);
        connect(FSocket, &QTcpSocket::connected, &Loop, &QEventLoop::quit);
        connect(FSocket, &QTcpSocket::errorOccurred, &Loop, &QEventLoop::quit);
        FSocket->connectToHost(FHost, quint16(FPort));
        Timer.start(ConnectTimeout);
        // An attempt that has already succeeded or failed has sent its signal by now, and the loop
        // would then wait for the timer for nothing.
        if (FSocket->state() != QAbstractSocket::ConnectedState && FSocket->state() != QAbstractSocket::UnconnectedState)
            Loop.exec(QEventLoop::ExcludeUserInputEvents);
        // Refusal and time-out both end here. The error text is copied before the socket is given
        // up.
        if (FSocket->state() != QAbstractSocket::ConnectedState) {
            const QString Err = FSocket->errorString();
            FSocket->deleteLater();
            FSocket = nullptr;
            Unreachable(Err);
        }
        // Sends small request lines at once instead of holding them back to fill a packet.
        FSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(FSocket, &QTcpSocket::readyRead, this, [this] {
            // Complete lines are queued and handled in order. A callback that
            // lets events run may take in more data meanwhile; the socket does
            // not signal that again while we are in this slot, so read on
            // until nothing is left.
            if (FDispatching)
                return;
            FDispatching = true;
            while (FSocket && FSocket->bytesAvailable() > 0) {
                // Large replies arrive in many pieces: look for line ends only
                // in what is new.
                const qsizetype Seen = FBuffer.size();
                FBuffer += FSocket->readAll();
                // Start is where the next line begins, From where the search goes on. If "ab" is
                // in the buffer and "c" with a line end and "d" arrive, the search starts at 2,
                // "abc" is queued and "d" stays for later.
                qsizetype Start = 0, From = Seen;
                for (;;) {
                    const qsizetype Nl = FBuffer.indexOf('\n', From);
                    if (Nl < 0)
                        break;
                    FPending.append(Start == 0 && Nl == FBuffer.size() - 1 ? FBuffer.chopped(1) : FBuffer.mid(Start, Nl - Start));
                    Start = From = Nl + 1;
                }
                if (Start > 0)
                    FBuffer.remove(0, Start);
                while (!FPending.isEmpty())
                    HandleLine(FPending.takeFirst());
            }
            FDispatching = false;
        });
        // A loss between calls just clears FConnected, and the next call connects again. During a
        // call it must also end the wait, or the call would run on until its time-out.
        connect(FSocket, &QTcpSocket::disconnected, this, [this] {
            FConnected = false;
            if (FBusy && !FDone) {
                FError = QStringLiteral("The connection to the server was lost");
                FTransportError = true;
                Finish();
            }
        });
        FConnected = true;
    }
    // From now on a lost connection is opened again by Call, until Close clears this.
    FReopen = true;
    emit AfterConnect();
}

void TSQLConnection::Close()
{
    // Cleared before the early return, so that closing after a loss also stops later calls from
    // reconnecting.
    FReopen = false;
    FSetup.clear();
    if (!FConnected && !FSocket)
        return;
    FConnected = false;
    FSession.clear();
    if (FSocket) {
        // The handlers go first; otherwise abort would run the disconnected handler and a
        // deliberate close would look like a loss.
        FSocket->disconnect(this);
        FSocket->abort();
        FSocket->deleteLater();
        FSocket = nullptr;
    }
    emit AfterDisconnect();
}

void TSQLConnection::Finish()
{
    // Set as well as quitting the loop, because the answer can come before the loop has started;
    // CallOnce tests this before it waits.
    FDone = true;
    if (FLoop)
        FLoop->quit();
}

void TSQLConnection::HandleLine(const QByteArray &Line)
{
    if (Line.trimmed().isEmpty())
        return;
    // In raw mode just the id is read by hand, so a large reply is not parsed here. Lines that
    // start differently, such as errors, take the normal way below.
    if (FRawMode && FBusy && !FDone && Line.startsWith("{\"id\":")) {
        // A success reply (the server writes those with "id" first): keep it whole.
        qsizetype I = 6;
        // The digits start at position 6, right after the colon: an id of 42 is built as 4, then 4
        // * 10 + 2.
        qint64 Id = 0;
        while (I < Line.size() && Line[I] >= '0' && Line[I] <= '9')
            Id = Id * 10 + (Line[I++] - '0');
        if (Id == FCallId) {
            FRawReply = Line;
            Finish();
        }
        return;
    }
    const QJsonDocument Doc = QJsonDocument::fromJson(Line);
    const QJsonObject M = Doc.object();
    const QJsonValue Id = M.value(QLatin1String("id"));
    // An id of null is taken as meant for the running call; a different number is dropped.
    if (!FBusy || FDone || (!Id.isNull() && qint64(Id.toDouble()) != FCallId))
        return; // a stray line of a call given up earlier
    if (M.contains(QLatin1String("callback"))) {
        TDBXCallback *Cb = FCallbacks.value(M.value(QLatin1String("callback")).toInt());
        // After the first failure the remaining progress values are skipped, but the call still
        // waits for its answer.
        if (Cb && FCallbackError.isEmpty()) {
            // An exception must not pass through the Qt event loop, so its text is kept and
            // CallOnce raises it once the wait is over.
            try {
                Cb->Execute(M.value(QLatin1String("value")));
            } catch (const Exception &E) {
                FCallbackError = E.Message();
            } catch (const std::exception &E) {
                FCallbackError = QString::fromUtf8(E.what());
            }
        }
        return;
    }
    if (M.contains(QLatin1String("error")))
        FError = M.value(QLatin1String("error")).toString();
    else if (!Doc.isObject())
        FError = QStringLiteral("The server sent a malformed reply");
    FReply.Result = M.value(QLatin1String("result"));
    FReply.Out = M.value(QLatin1String("out")).toArray();
    // A reply without a session leaves the present one in place, so a login lasts over the calls
    // that follow.
    if (M.contains(QLatin1String("session")))
        FSession = M.value(QLatin1String("session")).toString();
    Finish();
}

QByteArray TSQLConnection::CallRaw(const QString &Method, const QJsonArray &Params)
{
    FRawMode = true;
    FRawReply.clear();
    // The flag has to be cleared on failure too, or the next ordinary call would come back with an
    // empty result.
    try {
        Call(Method, Params);
    } catch (...) {
        FRawMode = false;
        throw;
    }
    FRawMode = false;
    // Swapped out so that the object does not hold on to a large reply.
    QByteArray Reply;
    Reply.swap(FRawReply);
    return Reply;
}

// The error of a call whose session the server does not know, or has just
// ended because its account was deleted or changed.
static bool IsSessionRefusal(const QString &Error)
{
    // The decision rests on how the server words its messages: if these openings change there,
    // they must change here, or a lost session is no longer taken up again.
    return Error.startsWith(QLatin1String("Not logged in:")) || Error.startsWith(QLatin1String("Your session has ended:"));
}

// Keeps one entry per provider name, taken from the first parameter. For a started provider it
// holds the starting call and, after it, the latest parameters.
void TSQLConnection::RememberSetup(const QString &Method, const QJsonArray &Params)
{
    static const QStringList Starts{QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
                                    QStringLiteral("TMethodAdmin.SetProviderPick"),
                                    QStringLiteral("TMethodAdmin.SetProviderCardList")};
    const bool Start = Starts.contains(Method);
    const bool AddParams = Method == QLatin1String("TMethodAdmin.SetProviderParams");
    const bool Closing = Method == QLatin1String("TMethodAdmin.CloseProvider");
    if (!Start && !AddParams && !Closing)
        return;
    const QString Name = Params.at(0).toString();
    qsizetype At = 0;
    while (At < FSetup.size() && FSetup[At].first != Name)
        ++At;
    // A new start makes the earlier calls for that provider void, its parameters included. Closing
    // drops the entry without a new one.
    if (Start || Closing) {
        if (At < FSetup.size())
            FSetup.removeAt(At);
        if (Start)
            FSetup.append({Name, {{Method, Params}}});
        return;
    }
    if (At == FSetup.size())
        FSetup.append({Name, {}});
    // With a start call and parameters A stored, new parameters B cut the list back to the start
    // call and are then added after it.
    auto &Calls = FSetup[At].second;
    // Only the last parameters count.
    if (Calls.size() > 1)
        Calls.resize(1);
    Calls.append({Method, Params});
}

TServerReply TSQLConnection::Call(const QString &Method, const QJsonArray &Params, const QHash<int, TDBXCallback *> &Callbacks)
{
    // Tested before any reconnecting, since Connect clears the buffers the running call may still
    // need.
    if (FBusy)
        throw EDBXError(QStringLiteral("A server call is already running; %1 was refused").arg(Method));
    if (!FConnected) {
        // Tells a connection that was lost from one that was closed or not yet opened.
        if (!FReopen)
            throw EDBXError(QStringLiteral("Not connected to the server"));
        Connect();
    }
    try {
        TServerReply Reply = CallOnce(Method, Params, Callbacks);
        // Done after success, so a set-up call the server refused is not repeated in a later
        // session.
        RememberSetup(Method, Params);
        return Reply;
    } catch (const ESessionLost &) {
        // With FRelogging set, this call comes from the login itself; logging in again from here
        // would nest without end.
        if (!OnSessionLost || FRelogging)
            throw;
    }
    // A new session, set up as the old one was, then the call again.
    FSession.clear();
    // The login and set-up replies must be parsed even if the lost call came from CallRaw, so raw
    // mode is put aside and restored on success and on failure.
    const bool Raw = FRawMode;
    FRawMode = false;
    FRelogging = true;
    bool LoggedIn = false;
    try {
        LoggedIn = OnSessionLost();
        // Uses CallOnce because Call would run RememberSetup, which changes FSetup while this loop
        // walks through it.
        if (LoggedIn)
            for (const auto &Provider : std::as_const(FSetup))
                for (const auto &[SetupMethod, SetupParams] : Provider.second)
                    CallOnce(SetupMethod, SetupParams, {});
    } catch (...) {
        FRelogging = false;
        FRawMode = Raw;
        throw;
    }
    FRelogging = false;
    FRawMode = Raw;
    if (!LoggedIn)
        throw ESessionLost(QStringLiteral("Not logged in: the server no longer knows this session"));
    // Outside the try block: if the session is refused a second time, the error goes to the caller
    // instead of starting another login.
    TServerReply Reply = CallOnce(Method, Params, Callbacks);
    RememberSetup(Method, Params);
    return Reply;
}

TServerReply TSQLConnection::CallOnce(const QString &Method, const QJsonArray &Params,
                                      const QHash<int, TDBXCallback *> &Callbacks)
{
    // Tested here as well, because Connect and the repeated set-up calls do not come through Call.
    if (FBusy)
        throw EDBXError(QStringLiteral("A server call is already running; %1 was refused").arg(Method));
    FBusy = true;
    FDone = false;
    FError.clear();
    FCallbackError.clear();
    FTransportError = false;
    FReply = TServerReply();
    FCallbacks = Callbacks;
    // A new number for each call lets HandleLine recognise a late answer to an earlier one.
    const qint64 Id = ++FCallId;
    QJsonObject Req{{QStringLiteral("id"), Id}, {QStringLiteral("method"), Method}, {QStringLiteral("params"), Params}};
    if (!FSession.isEmpty())
        Req.insert(QStringLiteral("session"), FSession);
    const QByteArray Line = QJsonDocument(Req).toJson(QJsonDocument::Compact) + '\n';
    // Noted before the wait, since the reply can replace FSession.
    const bool WithSession = !FSession.isEmpty();

    QEventLoop Loop;
    // Points to a local loop, so it has to be cleared again before this function returns.
    FLoop = &Loop;
    QTimer Timer;
    Timer.setSingleShot(true);
    connect(&Timer, &QTimer::timeout, this, [this] {
        FError = QStringLiteral("The server did not answer in time");
        FTransportError = true;
        Finish();
    });
    // The reply object deletes itself after it has finished; this pointer then turns null instead
    // of dangling.
    QPointer<QNetworkReply> HttpReply;
    if (FHttp) {
        QNetworkRequest R{QUrl(Url())};
        R.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-ndjson"));
        HttpReply = FNam->post(R, Line);
        // Lines are handled as they arrive (the server sends each one as a
        // chunk), so callbacks run while the call is still going.
        auto HttpBuffer = std::make_shared<QByteArray>();
        // Held by shared pointer, like the buffer above, because the handlers that use them can
        // still run after this function has returned.
        auto HttpFinished = std::make_shared<bool>(false);
        // A reply that ended without the call's answer is an error, but only
        // once every line it brought has been handled: the end can arrive
        // while a callback is still running events inside the dispatch loop.
        auto NoReplyCheck = [this, HttpFinished] {
            if (*HttpFinished && !FDone && !FDispatching) {
                FError = QStringLiteral("The server sent no reply");
                Finish();
            }
        };
        // All is true once the reply has ended: a last line without a line end is then complete
        // and is handled too.
        auto TakeLines = [this, HttpReply, HttpBuffer, NoReplyCheck](bool All) {
            if (!HttpReply)
                return;
            *HttpBuffer += HttpReply->readAll();
            qsizetype Start = 0;
            for (;;) {
                const qsizetype Nl = HttpBuffer->indexOf('\n', Start);
                if (Nl < 0)
                    break;
                FPending.append(HttpBuffer->mid(Start, Nl - Start));
                Start = Nl + 1;
            }
            HttpBuffer->remove(0, Start);
            if (All && !HttpBuffer->trimmed().isEmpty()) {
                FPending.append(*HttpBuffer);
                HttpBuffer->clear();
            }
            // A callback is running events inside the loop below. The new lines are already
            // queued, and that outer loop takes them in their order.
            if (FDispatching)
                return;
            FDispatching = true;
            while (!FPending.isEmpty())
                HandleLine(FPending.takeFirst());
            FDispatching = false;
            NoReplyCheck();
        };
        connect(HttpReply, &QNetworkReply::readyRead, this, [TakeLines] { TakeLines(false); });
        connect(HttpReply, &QNetworkReply::finished, this, [this, HttpReply, HttpFinished, TakeLines, NoReplyCheck, Id] {
            if (!HttpReply)
                return;
            HttpReply->deleteLater();
            if (!FBusy || FDone || Id != FCallId)
                return; // the call has its reply already (or was given up)
            if (HttpReply->error() != QNetworkReply::NoError) {
                FError = HttpReply->errorString();
                FTransportError = true;
                Finish();
            } else {
                *HttpFinished = true;
                TakeLines(true);
                NoReplyCheck();
            }
        });
    } else {
        FSocket->write(Line);
        FSocket->flush();
    }
    Timer.start(CallTimeout);
    // The call may be over already, and quitting a loop before it starts has no effect, so waiting
    // now would last until the time-out.
    if (!FDone)
        Loop.exec(QEventLoop::ExcludeUserInputEvents);
    Timer.stop();
    FLoop = nullptr;
    // Released before anything is thrown, so that the caller can log in again or make another call
    // at once.
    FBusy = false;
    FCallbacks.clear();
    // A reply given up (time-out) is dropped; one whose last chunk is still
    // on its way finishes by itself and is ignored then.
    if (HttpReply && !HttpReply->isFinished() && FTransportError)
        HttpReply->abort();
    if (FTransportError && !FHttp && FSocket) {
        // Lost, not closed: the next call connects again.
        FConnected = false;
        // Removed before abort, so that the disconnected handler does not run for a socket being
        // given up here.
        FSocket->disconnect(this);
        FSocket->abort();
        FSocket->deleteLater();
        FSocket = nullptr;
    }
    // A failed callback comes first: its error is raised even if the server reported success or
    // the connection failed afterwards.
    if (!FCallbackError.isEmpty())
        throw EDBXError(FCallbackError);
    if (FTransportError)
        Unreachable(FError);
    if (!FError.isEmpty()) {
        // Without a session in the request, as in a first login, the same message is an ordinary
        // error and does not make Call log in again.
        if (WithSession && IsSessionRefusal(FError))
            throw ESessionLost(FError);
        throw EDBXError(FError);
    }
    return FReply;
}
