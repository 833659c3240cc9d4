/*
 * Turns one JSON request line into one JSON reply. HandleLine looks the method up, checks
 * parameters, session and the account's share, then runs the handler with a TCall, which borrows a
 * reader or the writer on first use and gives them back in Release. RunGrouped lets calls that
 * write at the same moment share one transaction. Many threads run calls at once, so the running
 * counts, the group queue, the reserved numbers and the shared last error each have their own
 * mutex. Open has to come before the first call.
 */
#include "Server/HalveroServer.h"
#include "Server/CallAccess.h"
#include "Server/Database.h"
#include "Server/Passwords.h"
#include "Server/TableImport.h"
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sqlite3.h>
#include <sys/stat.h>

void ServerTrace(const QString &Line)
{
    // The line is put together first and written with one call, so lines of different threads do
    // not mix.
    const QByteArray L = (QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + QStringLiteral(" halvero-server: ") + Line +
                          u'\n').toUtf8();
    std::fwrite(L.constData(), 1, size_t(L.size()), stderr);
    std::fflush(stderr);
}

THalveroServer::THalveroServer(const QString &DataDir)
    : FDataDir(QDir(DataDir).absolutePath()), FDb(std::make_unique<TDatabase>(FDataDir + QStringLiteral("/halvero.db"))),
      FSessions(std::make_unique<TSessionTable>()), FThrottle(std::make_unique<TLoginThrottle>()),
      FImports(std::make_unique<TImportTable>())
{
    // An import dies with its session.
    FSessions->OnEnd = [this](const QString &Token) { FImports->EndSession(Token); };
    // The method table is filled here, before calls arrive; Classify and HandleLine search it
    // without a lock.
    RegisterSessionMethods(FMethods);
    RegisterProviderMethods(FMethods);
    RegisterDocumentMethods(FMethods);
    RegisterSchemaMethods(FMethods);
    RegisterImportMethods(FMethods);
    RegisterSecurityMethods(FMethods);
    RegisterCardPrintMethods(FMethods);
    RegisterCardDesignMethods(FMethods);
    // The cheap calls: none runs a client's statement, takes the writer for
    // long or waits for a busy session.
    for (const char *Name : {"TMethodAdmin.GetVersion", "TMethodAdmin.GetConnectionType", "TMethodAdmin.ErrorMessage",
                             "TUserSecurity.Login_User", "TUserSecurity.GetAccountInfo", "TMethodAdmin.CheckIfTableExist",
                             "TMethodAdmin.SetProviderSQLEncr", "TMethodAdmin.SetProviderParams", "TMethodAdmin.RefreshProvider",
                             "TMethodAdmin.CloseProvider", "TMethodAdmin.SetProviderPick", "TMethodAdmin.FreeFileList"})
        FMethods[QString::fromLatin1(Name)].Quick = true;
}

void THalveroServer::Classify(const QByteArray &Request, bool &Quick, int &Account) const
{
    // A cheap call is a short line. Longer requests (uploads, blocks of
    // rows) and several lines of one HTTP body go to the statement lane
    // unread, under no account; there HandleLine still holds each account
    // to its share.
    Quick = false;
    Account = 0;
    if (Request.size() > 16384 || Request.trimmed().contains('\n'))
        return;
    // Text that is not JSON gives an empty object, so no method is found and the request goes to
    // the statement lane, where HandleLine answers with the parse error.
    const QJsonObject O = QJsonDocument::fromJson(Request).object();
    const auto It = FMethods.constFind(O.value(QLatin1String("method")).toString());
    Quick = It != FMethods.constEnd() && It->Quick;
    if (!Quick)
        if (const auto S = FSessions->Find(O.value(QLatin1String("session")).toString()))
            Account = S->UserId;
}

THalveroServer::~THalveroServer() = default;

bool THalveroServer::Open(const QString &AdminPassword)
{
    // SQLite counts its memory under one process-wide mutex, which every
    // allocation of every connection would queue on: the count is not used.
    // (It can only be switched off before SQLite's first use.)
    static const int MemoryCount = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Q_UNUSED(MemoryCount);
    // Files the server makes are its user's alone: the database and its
    // -wal/-shm files hold password hashes, the archive the documents.
    ::umask(077);
    QDir().mkpath(FDataDir);
    QDir().mkpath(FDataDir + QStringLiteral("/archive"));
    // Runs twice: here for files an earlier run left, and again after the database is open for
    // those made meanwhile.
    ProtectDataFiles();
    const bool Created = FDb->Open(AdminPassword);
    DropStagingTables(FDb->Writer());
    ProtectDataFiles();
    FDummyHash = HashPassword(QStringLiteral("no such user"));
    return Created;
}

void THalveroServer::ConnectionClosed(quint64 Connection) { FImports->EndConnection(Connection); }

void THalveroServer::ProtectDataFiles()
{
    const auto Owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile::setPermissions(FDataDir, Owner | QFileDevice::ExeOwner);
    QDirIterator It(FDataDir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (It.hasNext()) {
        const QString P = It.next();
        const QFileInfo F(P);
        // Changing permissions through a link would change its target, which may lie outside the
        // data directory.
        if (F.isSymLink())
            continue;
        QFile::setPermissions(P, F.isDir() ? Owner | QFileDevice::ExeOwner : Owner);
    }
}

QByteArray THalveroServer::ErrorReply(const QJsonValue &Id, const QString &Text)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("id"), Id}, {QStringLiteral("error"), Text}})
        .toJson(QJsonDocument::Compact);
}

// Signature letters: i Int32, h Int16, d Double, b Boolean, s WideString,
// S Stream (object or null), c Callback (object or null), o JSON object.
static bool ParamFits(QChar Kind, const QJsonValue &V)
{
    // JSON has only one number type, so whole numbers are told by their floor: 2.0 fits i, 2.5
    // does not. A signature letter not listed here fits no value. For S only the presence of the
    // text is checked; whether it decodes shows when the handler calls TCall::Stream.
    switch (Kind.unicode()) {
    case 'i': case 'h':
        return V.isDouble() && std::floor(V.toDouble()) == V.toDouble() && std::fabs(V.toDouble()) <= 2147483647.0 &&
               (Kind != u'h' || std::fabs(V.toDouble()) <= 32768.0);
    case 'd': return V.isDouble();
    case 'b': return V.isBool();
    case 's': return V.isString();
    case 'S': return V.isNull() || (V.isObject() && V.toObject().value(QLatin1String("base64")).isString());
    case 'c': return V.isNull() || (V.isObject() && V.toObject().value(QLatin1String("callback")).isDouble());
    case 'o': return V.isObject() || V.isNull();
    }
    return false;
}

QByteArray THalveroServer::HandleLine(const QByteArray &Line, const TEmit &Emit)
{
    return HandleLine(Line, Emit, TCallOrigin{});
}

// The checks go from cheap to costly, and the ones that can wait come last. A request refused
// before its TCall exists gets an error reply but leaves the stored last error as it was.
QByteArray THalveroServer::HandleLine(const QByteArray &Line, const TEmit &Emit, const TCallOrigin &Origin)
{
    QJsonParseError Pe;
    const QJsonDocument Doc = QJsonDocument::fromJson(Line, &Pe);
    if (Pe.error != QJsonParseError::NoError || !Doc.isObject())
        return ErrorReply(QJsonValue::Null, QStringLiteral("Malformed request: %1").arg(Pe.errorString()));
    const QJsonObject Req = Doc.object();
    const QJsonValue Id = Req.value(QLatin1String("id"));
    const QString Name = Req.value(QLatin1String("method")).toString();
    const auto It = FMethods.constFind(Name);
    if (It == FMethods.constEnd())
        return ErrorReply(Id, QStringLiteral("Unknown method: %1").arg(Name));
    const TMethod &M = *It;
    // A statement on a quick worker would hold up the cheap calls that lane exists for.
    if (Origin.QuickLane && !M.Quick)
        return ErrorReply(Id, QStringLiteral("Malformed request: %1 is not a quick call").arg(Name));
    const QJsonValue PV = Req.value(QLatin1String("params"));
    const QJsonArray Params = PV.isUndefined() ? QJsonArray() : PV.toArray();
    if (!PV.isUndefined() && !PV.isArray())
        return ErrorReply(Id, QStringLiteral("params must be an array"));
    // The signature has one letter per parameter, so "is" takes exactly two. Handlers rely on this
    // when they index parameters by position.
    if (Params.size() != M.Sig.size())
        return ErrorReply(Id, QStringLiteral("%1 takes %2 parameters, %3 given").arg(Name).arg(M.Sig.size()).arg(Params.size()));
    for (int I = 0; I < Params.size(); ++I)
        if (!ParamFits(M.Sig[I], Params[I]))
            return ErrorReply(Id, QStringLiteral("%1: parameter %2 has the wrong type").arg(Name).arg(I + 1));

    const QString Token = Req.value(QLatin1String("session")).toString();
    // The shared pointer keeps the session, and the mutex locked below, alive until this call
    // returns, even if the session is ended meanwhile.
    const std::shared_ptr<TSession> Session = Token.isEmpty() ? nullptr : FSessions->Find(Token);
    if (M.NeedsSession && !Session)
        return ErrorReply(Id, QStringLiteral("Not logged in: this call needs a session"));
    // Calls that run statements: only so many of one account at once, so
    // one account never holds every worker.
    struct TGate {
        // Lowers the account's count on every way out of HandleLine, exceptions included. Srv
        // stays null for a call that was not counted, and the destructor then does nothing. An
        // entry that reaches zero is removed, so the table holds only accounts with running calls.
        THalveroServer *Srv = nullptr;
        int Account = 0;
        ~TGate()
        {
            if (Srv) {
                std::lock_guard<std::mutex> L(Srv->FGateLock);
                if (--Srv->FRunning[Account] <= 0)
                    Srv->FRunning.remove(Account);
            }
        }
    } Gate;
    // The place is taken before the session lock, so a call still waiting for its session already
    // counts. With a limit of 3, a fourth call is refused at once instead of queued.
    if (Session && !M.Quick) {
        std::lock_guard<std::mutex> L(FGateLock);
        int &Running = FRunning[Session->UserId];
        if (Running >= FLimits.MaxAccountStatements) {
            if (Running == 0)
                FRunning.remove(Session->UserId);
            return ErrorReply(Id, QStringLiteral("Too many calls of this account are running at once (at most %1); try again when"
                                                 " one has ended")
                                      .arg(FLimits.MaxAccountStatements));
        }
        ++Running;
        Gate.Srv = this;
        Gate.Account = Session->UserId;
    }
    // One call of a session at a time; a cheap call does not wait long for it.
    std::unique_lock<std::timed_mutex> SessionBusy;
    if (Session) {
        SessionBusy = std::unique_lock<std::timed_mutex>(Session->Busy, std::defer_lock);
        // A quick call gives up after one second. Any other call waits without a limit: the comma
        // expression takes the lock and then yields false, so the error is skipped.
        if (M.Quick ? !SessionBusy.try_lock_for(std::chrono::seconds(1)) : (SessionBusy.lock(), false))
            return ErrorReply(Id, QStringLiteral("This session is busy with another call; try again when it has ended"));
    }
    // Calls without a session keep their last error per connection when the
    // transport gives a place for it.
    TSession Anon;
    // Anon stands in for the session. It starts with the last error of the previous call without a
    // session, and the end of this function writes it back, so a later call can still read it.
    if (!Session) {
        if (Origin.AnonymousError) {
            Anon.LastError = *Origin.AnonymousError;
        } else {
            std::lock_guard<std::mutex> L(FAnonLock);
            Anon.LastError = FAnonError;
        }
    }
    QByteArray Reply;
    bool Anonymous = !Session;
    {
        TCall C(*this, Id, Params, Session ? Session.get() : &Anon, Emit, Origin);
        try {
            if (Session) {
                try {
                    CheckSession(C);
                } catch (const TProtocolError &) {
                    if (M.NeedsSession)
                        throw;
                    // A login (or version check) with an ended session's token
                    // goes on as a call without a session.
                    C.Session = &Anon;
                    Anonymous = true;
                }
            }
            M.Fn(*this, C);
            // Released inside the try, so an error while giving the connections back becomes the
            // call's error reply.
            C.Release();
        } catch (const TProtocolError &E) {
            C.S().LastError = E.Text;
            Reply = ErrorReply(Id, E.Text);
        } catch (const TServerError &E) {

            C.S().LastError = E.Text();
            // A fail-soft method answers a server error with a normal reply holding its fixed fail
            // values; the text is then found only in LastError. What the handler had already put
            // in the result is dropped. Protocol errors are never softened this way.
            if (!M.FailSoft) {
                Reply = ErrorReply(Id, E.Text());
            } else {
                C.Result = M.FailValue;
                C.RawResult.clear();
                C.Out = M.FailOut;
            }
        } catch (const std::exception &E) {
            C.S().LastError = QString::fromUtf8(E.what());
            Reply = ErrorReply(Id, C.S().LastError);
        }
        // After a failure this is the release that counts; after a success it finds nothing left
        // to do. Either way the writer is free before the reply is encoded, so other calls need
        // not wait for that.
        C.Release();
        if (Reply.isEmpty()) {
            // A JSON document holds only an array or an object, so a single value is wrapped in an
            // array and the brackets are cut off: 7 becomes [7] and then 7.
            Reply = "{\"id\":" + QJsonDocument(QJsonArray{Id}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
            Reply += ",\"result\":";
            if (!C.RawResult.isEmpty())
                Reply += C.RawResult;
            else
                Reply += QJsonDocument(QJsonArray{C.Result}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
            Reply += ",\"out\":" + QJsonDocument(C.Out).toJson(QJsonDocument::Compact);
            if (!C.NewSession.isEmpty())
                Reply += ",\"session\":\"" + C.NewSession.toLatin1() + '"';
            Reply += '}';
        }
    }
    if (Anonymous) {
        if (Origin.AnonymousError) {
            *Origin.AnonymousError = Anon.LastError;
        } else {
            std::lock_guard<std::mutex> L(FAnonLock);
            FAnonError = Anon.LastError;
        }
    }
    return Reply;
}

// ---------------------------------------------------------------------------
// TCall

TCall::TCall(THalveroServer &Server, const QJsonValue &Id, const QJsonArray &Params, TSession *Session,
             const THalveroServer::TEmit &Emit, const TCallOrigin &Origin)
    : Session(Session), FServer(Server), FId(Id), FParams(Params), FEmit(Emit), FOrigin(Origin)
{
    FAccess.Limit = std::chrono::milliseconds(Server.Limits().StatementMs);
}

TCall::~TCall() { Release(); }

// A null parameter gives empty bytes, just like an empty stream; a caller that must tell them
// apart asks HasStream first.
QByteArray TCall::Stream(int I) const
{
    if (!FParams[I].isObject())
        return QByteArray();
    const QByteArray Text = FParams[I].toObject().value(QLatin1String("base64")).toString().toLatin1();
    auto R = QByteArray::fromBase64Encoding(Text, QByteArray::AbortOnBase64DecodingErrors);
    if (!R)
        throw TProtocolError(QStringLiteral("Parameter %1 is not base64").arg(I + 1));
    return *R;
}

void TCall::Progress(int I, const QJsonValue &Value)
{
    // Nothing is sent when the client passed null for the callback or the transport takes no
    // interim lines.
    if (!FParams[I].isObject() || !FEmit)
        return;
    QJsonObject M{{QStringLiteral("id"), FId},
                  {QStringLiteral("callback"), FParams[I].toObject().value(QLatin1String("callback"))},
                  {QStringLiteral("value"), Value}};
    FEmit(QJsonDocument(M).toJson(QJsonDocument::Compact));
}

TSqliteDb &TCall::Rd()
{
    // Once the call has the writer, its reads go there too: a separate reader would not see
    // changes that are not yet committed.
    if (FWriter)
        return FServer.Db().Writer();
    if (!FReader) {
        FReader = FServer.Db().TakeReader();
        FReader->Access = &FAccess;
        // A pooled connection may have been idle while tables changed, so its row views are
        // brought up to date before use.
        SyncRowViews(*FReader, FServer.Db().SchemaGeneration());
    }
    return *FReader;
}

TSqliteDb &TCall::Wr()
{
    if (TSqliteDb *W = TryWr(std::chrono::milliseconds(FServer.Limits().BusyMs)))
        return *W;
    throw TServerError(QStringLiteral("The database is busy with another change; try again"));
}

TSqliteDb *TCall::TryWr(std::chrono::milliseconds Wait)
{
    TDatabase &Db = FServer.Db();
    if (!FWriter) {
        if (!Db.LockWriter(Wait))
            return nullptr;
        // Set as soon as the lock is held: if a statement below throws, Release still unlocks the
        // writer. Later requests in the same call skip this block.
        FWriter = true;
        FServer.Imports().DropAbandoned(Db.Writer());
        Db.Writer().Access = &FAccess;
        // SQLite raises this number with each schema change; Release compares it to learn whether
        // this call made one.
        FSchemaVersion = Db.Writer().Scalar(QStringLiteral("PRAGMA main.schema_version")).toLongLong();
        SyncRowViews(Db.Writer(), Db.SchemaGeneration());
    }
    return &Db.Writer();
}

// May be called repeatedly, as each part is cleared once given back. The rollback comes before the
// version is compared, so undone schema changes are not counted. The new generation is announced
// before the unlock, so the next call to take the writer already syncs its views to it.
void TCall::Release()
{
    TDatabase &Db = FServer.Db();
    if (FWriter) {
        Db.Writer().Rollback(); // what a failed call left unfinished
        Db.Writer().Access = nullptr;
        if (Db.Writer().Scalar(QStringLiteral("PRAGMA main.schema_version")).toLongLong() != FSchemaVersion)
            Db.SchemaChanged();
        FWriter = false;
        Db.UnlockWriter();
    }
    if (FReader)
        Db.GiveBack(std::move(FReader));
}

// Only marks the writer as held, without locking: the group's leader has the lock, and Wr in the
// lent call would otherwise wait for it forever. The mark has to be off again before that call's
// Release, which would unlock a writer it does not own.
void TCall::LendWriter(bool On)
{
    FWriter = On;
    if (On)
        FServer.Db().Writer().Access = &FAccess;
}

// Lives on the stack of the thread that waits in RunGrouped. The leader may use the pointers only
// until it sets Done and gives up the group lock.
struct THalveroServer::TGroupJob {
    TCall *Call;
    const std::function<void(TSqliteDb &)> *Work;
    std::exception_ptr Error;
    bool Done = false;
};

// Runs Work in a transaction shared with other calls, so several small writes cost one commit. Say
// A leads and waits for the writer while B and C queue up: A then takes all three parts and
// commits once. D, arriving after that, waits and is run in the next group. Work may therefore run
// on another call's thread.
void RunGrouped(TCall &C, const std::function<void(TSqliteDb &)> &Work)
{
    THalveroServer &S = C.Srv();
    THalveroServer::TGroupJob Mine{&C, &Work, nullptr, false};
    std::unique_lock<std::mutex> L(S.FGroupLock);
    S.FGroupQueue.push_back(&Mine);
    // Wait until a leader ran this part, or lead the next group.
    S.FGroupDone.wait(L, [&] { return Mine.Done || !S.FGroupRunning; });
    if (!Mine.Done) {
        S.FGroupRunning = true;
        L.unlock();
        std::exception_ptr LockError;
        TSqliteDb *Db = nullptr;
        try {
            Db = &C.Wr();
        } catch (...) {
            LockError = std::current_exception();
        }
        L.lock();
        std::vector<THalveroServer::TGroupJob *> Group;
        // The queue is emptied only now, with the writer in hand, so calls that arrived during the
        // wait join this group. The leader's own part is among them.
        Group.swap(S.FGroupQueue);
        L.unlock();
        if (Db) {
            try {
                Db->Begin();
                for (THalveroServer::TGroupJob *J : Group) {
                    // The part runs with its own call's rights and writer.
                    struct TLend {
                        TCall *Call, *Leader;
                        TSqliteDb *Db;
                        TLend(TCall *P, TCall *L, TSqliteDb *D) : Call(P), Leader(L), Db(D)
                        {
                            if (Call != Leader)
                                Call->LendWriter(true);
                        }
                        ~TLend()
                        {
                            if (Call != Leader)
                                Call->LendWriter(false);
                            // Puts the leader's rights back after each part, so no part runs with
                            // those of the one before.
                            Db->Access = &Leader->A();
                        }
                    } Lend(J->Call, &C, Db);
                    // Each part has its own savepoint: if the second of three fails, the first and
                    // third are still committed. ROLLBACK TO leaves the savepoint open, so a
                    // RELEASE has to follow it.
                    Db->ExecScript(QStringLiteral("SAVEPOINT hv_part"));
                    try {
                        (*J->Work)(*Db);
                        Db->ExecScript(QStringLiteral("RELEASE hv_part"));
                    } catch (...) {
                        J->Error = std::current_exception();
                        Db->ExecScript(QStringLiteral("ROLLBACK TO hv_part; RELEASE hv_part"));
                    }
                }
                Db->Commit();
            } catch (...) {
                // Nothing of the group is kept: every part gets the error.
                const std::exception_ptr E = std::current_exception();
                // Also reaches parts that had succeeded, since their changes are lost with the
                // commit. A part that failed by itself keeps its own error.
                for (THalveroServer::TGroupJob *J : Group)
                    if (!J->Error)
                        J->Error = E;
            }
        } else {
            for (THalveroServer::TGroupJob *J : Group)
                J->Error = LockError;
        }
        // Rolls back if the commit did not happen and frees the writer before the others wake. The
        // leading call no longer holds the writer after RunGrouped.
        C.Release();
        L.lock();
        for (THalveroServer::TGroupJob *J : Group)
            J->Done = true;
        S.FGroupRunning = false;
        S.FGroupDone.notify_all();
    }
    L.unlock();
    // Each caller gets its own part's error on its own thread, as if it had run the work itself.
    if (Mine.Error)
        std::rethrow_exception(Mine.Error);
}

// Gives a number above all earlier ones for this column and not below Floor. With Floor 8 the
// first call gets 8 and the next 9; with Floor 20 the one after gets 20. Names are lowercased so
// that different spellings share a counter. A number that is never used is not handed out again,
// so gaps can occur.
qint64 THalveroServer::ReserveNumber(const QString &Table, const QString &Column, qint64 Floor)
{
    std::lock_guard<std::mutex> L(FNumberLock);
    qint64 &Last = FNumbers[Table.toLower() + u'.' + Column.toLower()];
    Last = std::max(Last + 1, Floor);
    return Last;
}
