// Sessions and login: Login_User, the session check every call makes, the
// throttle of failed logins, and the calls that need no session.
#include "Server/Sessions.h"
#include "Server/CallAccess.h"
#include "Server/Passwords.h"
#include "Server/SecurityTables.h"
#include "Platform/Remote/WireEncoding.h"
#include <QDateTime>
#include <QRandomGenerator>

// Hands out a shared pointer, so a call that has found its session can go on using it after Remove
// or Prune takes it out of the table. An unknown token gives null.
std::shared_ptr<TSession> TSessionTable::Find(const QString &Token)
{
    std::lock_guard<std::mutex> L(FLock);
    const auto It = FSessions.constFind(Token);
    return It == FSessions.constEnd() ? nullptr : *It;
}

void TSessionTable::Add(const std::shared_ptr<TSession> &S)
{
    std::lock_guard<std::mutex> L(FLock);
    FSessions.insert(S->Token, S);
}

// OnEnd is told only when this call took the token out, so two calls ending one session at the
// same time report it once. It runs after the lock is let go because FLock is not recursive: a
// callback that asked this table anything would block on it.
void TSessionTable::Remove(const QString &Token)
{
    bool Removed;
    {
        std::lock_guard<std::mutex> L(FLock);
        Removed = FSessions.remove(Token) > 0;
    }
    if (Removed && OnEnd)
        OnEnd(Token);
}

void TSessionTable::Prune(qint64 IdleMs)
{
    const qint64 Now = QDateTime::currentMSecsSinceEpoch();
    // Tokens are gathered under the lock and reported after it, for the same reason as in Remove.
    QStringList Ended;
    {
        std::lock_guard<std::mutex> L(FLock);
        for (auto It = FSessions.begin(); It != FSessions.end();) {
            if (Now - (*It)->LastUsed > IdleMs) {
                Ended << It.key();
                It = FSessions.erase(It);
            } else {
                ++It;
            }
        }
    }
    if (OnEnd)
        for (const QString &T : std::as_const(Ended))
            OnEnd(T);
}

int TSessionTable::CountOf(int UserId)
{
    std::lock_guard<std::mutex> L(FLock);
    int N = 0;
    for (const auto &S : std::as_const(FSessions))
        N += S->UserId == UserId;
    return N;
}

// Adds up the figures CountHeld last stored. It runs without the lock of the other sessions, so it
// reads their atomic Held and not their provider lists.
qint64 TSessionTable::BytesOf(int UserId)
{
    std::lock_guard<std::mutex> L(FLock);
    qint64 N = 0;
    for (const auto &S : std::as_const(FSessions))
        if (S->UserId == UserId)
            N += S->Held.load();
    return N;
}

// An estimate, not a measurement: QString holds two bytes a character, and each bound value and
// each provider adds a flat 64 and 256. A provider with 600 characters of SQL and two values
// counts 1200 + 128 + 256 = 1584 bytes. Held is stored once at the end, so BytesOf in another
// thread does not see a half-made sum.
void CountHeld(TCall &C)
{
    TSession &S = C.S();
    qint64 N = S.FileListBytes;
    for (const TProvider &P : std::as_const(S.Providers))
        N += 2 * (P.BaseSql.size() + P.Tail.size()) + 64 * P.Bound.size() + 256;
    S.Held = N;
}

// The caller has already stored the new data, and Undo must take exactly that out again. The
// second CountHeld is needed after it, or the account would stay charged for what was just
// dropped. The message gives the total from before the undo.
void KeepWithinAccount(TCall &C, const std::function<void()> &Undo)
{
    CountHeld(C);
    const qint64 Max = C.Srv().Limits().MaxAccountBytes;
    const qint64 Now = C.Srv().Sessions().BytesOf(C.S().UserId);
    if (Now <= Max)
        return;
    Undo();
    CountHeld(C);
    throw TServerError(QStringLiteral("This account keeps too much on the server (%1 MiB, at most %2 MiB): close windows or log in again")
                           .arg(Now >> 20).arg(Max >> 20));
}

static const qint64 ThrottleWindowMs = 15 * 60 * 1000;

// The delay runs from the last failure, not from now. With Limit 5 and 7 failures it is 2000 << 2
// = 8000 ms; if the last failure was 3 s ago, 5000 ms remain. The shift stops at 16 so that a long
// run of failures cannot overflow it before MaxDelayMs caps the result.
qint64 TLoginThrottle::Wait(const QString &Key, int Limit, int MaxDelayMs)
{
    const qint64 Now = QDateTime::currentMSecsSinceEpoch();
    std::lock_guard<std::mutex> L(FLock);
    const auto It = FEntries.constFind(Key);
    if (It == FEntries.constEnd() || It->Count < Limit || Now - It->Last > ThrottleWindowMs)
        return 0;
    const qint64 Delay = std::min<qint64>(qint64(2000) << std::min(It->Count - Limit, 16), MaxDelayMs);
    return std::max<qint64>(0, It->Last + Delay - Now);
}

void TLoginThrottle::Failed(const QString &Key)
{
    const qint64 Now = QDateTime::currentMSecsSinceEpoch();
    std::lock_guard<std::mutex> L(FLock);
    // Names nobody uses pile up under a guessing run: old ones are dropped.
    if (FEntries.size() > 100000)
        for (auto It = FEntries.begin(); It != FEntries.end();)
            It = Now - It->Last > ThrottleWindowMs ? FEntries.erase(It) : std::next(It);
    // A key seen for the first time gets an entry with Last 0, which counts as long past, so it
    // starts from zero like one whose window ran out.
    TEntry &E = FEntries[Key];
    if (Now - E.Last > ThrottleWindowMs)
        E.Count = 0;
    ++E.Count;
    E.Last = Now;
}

void TLoginThrottle::Succeeded(const QString &Key)
{
    std::lock_guard<std::mutex> L(FLock);
    FEntries.remove(Key);
}

namespace {

struct TAccount {
    bool Found = false;
    int Id = 0, ParentId = 0, Features = 0, OpTable = 0;
    QString Name, PassHash;
    bool Expired = false;
};

// The date as one number, 5 March 2024 being 20240305, so that it compares with Expire_date as an
// integer.
int Today()
{
    const QDate D = QDate::currentDate();
    return D.year() * 10000 + D.month() * 100 + D.day();
}

// Where is a condition with a single ?1 for Key; it is pasted into the SQL, so it has to be fixed
// text and the caller's value goes in Key. Without a matching row Found stays false and Id stays
// 0.
TAccount ReadAccount(TSqliteDb &Db, const QString &Where, const QVariant &Key)
{
    TSqlStatement S(Db, QStringLiteral("SELECT User_ID, Parent_id, User_name, User_pass, Features, Op_Table, Expires,"
                                       " Expire_date, Expired FROM main.secUsers WHERE ") + Where);
    S.Bind(1, Key);
    TAccount A;
    if (!S.Next())
        return A;
    A.Found = true;
    A.Id = int(S.Int(0));
    A.ParentId = int(S.Int(1));
    A.Name = S.Text(2);
    A.PassHash = S.Text(3);
    A.Features = int(S.Int(4));
    A.OpTable = int(S.Int(5));
    // The stored flag is enough by itself, whatever the date says. Otherwise the account must have
    // Expires set and a date before today: with 20240531 it still works on 31 May and is expired
    // on 1 June. A date of 0 sets no end.
    A.Expired = S.Int(8) == 1 || (S.Int(6) == 1 && S.Int(7) > 0 && S.Int(7) < Today());
    return A;
}

// These are the fields CheckSession compares with the stored row, so a field added to that test
// must be copied here too.
void TakeAccount(TSession &S, const TAccount &A)
{
    S.ParentId = A.ParentId;
    S.PassHash = A.PassHash;
    S.Features = A.Features;
    S.OpTable = A.OpTable;
}

void GetVersion(THalveroServer &, TCall &C) { C.Result = THalveroServer::Version(); }
void ErrorMessage(THalveroServer &, TCall &C) { C.Result = C.S().LastError; }

void GetConnectionType(THalveroServer &, TCall &C)
{
    // SQLite takes the Access branch of the client (wide texts, Access DDL).
    C.Out = QJsonArray{true};
    C.Result = true;
}

// Has to run before the caller throws. UserId is 0 when the name belongs to no account.
void LogRefusedLogin(TCall &C, int UserId, const QString &Name, const QString &Why)
{
    QString Text = Why + u' ' + Name;
    if (!C.Origin().PeerAddress.isEmpty())
        Text += QStringLiteral(" from ") + C.Origin().PeerAddress;
    WriteLog(C.Wr(), UserId, LoginFailedCode, 0, Text);
    C.Release(); // the log row stays although the call fails
}

// The order of the steps matters. The throttle is asked before the password is checked, so a
// waiting name is refused even with the right password and costs no hash. VerifyPassword stands
// before Found, since && would otherwise skip the hash for unknown names. Expiry is reported only
// after the password proved right.
void Login_User(THalveroServer &Srv, TCall &C)
{
    const QString Name = UrlAndLetterDecode(C.Str(0)).trimmed();
    const QString Pass = UrlAndLetterDecode(C.Str(1));
    const TServerLimits &Lim = Srv.Limits();
    // Lower-cased because the account lookup ignores case too: "Anna" and "ANNA" share one count.
    const QString UserKey = QStringLiteral("user:") + Name.toLower();
    const QString Peer = C.Origin().PeerAddress;
    const QString PeerKey = QStringLiteral("peer:") + Peer;
    TAccount Acc = ReadAccount(C.Rd(), QStringLiteral("User_name=?1 COLLATE NOCASE AND Parent_id>0"), Name);
    C.Release();
    qint64 Wait = Srv.Throttle().Wait(UserKey, Lim.UserFailures, Lim.MaxLoginDelayMs);
    // Without an address there is no peer key, or all such callers would share one count. The
    // longer of the two waits applies.
    if (!Peer.isEmpty())
        Wait = std::max(Wait, Srv.Throttle().Wait(PeerKey, Lim.AddressFailures, Lim.MaxLoginDelayMs));
    if (Wait > 0) {
        LogRefusedLogin(C, Acc.Id, Name, QStringLiteral("Throttled log in:"));
        // Rounded up, so 4200 ms reads as 5 s and a wait of 1 ms does not read as 0.
        throw TServerError(QStringLiteral("Too many failed log-in attempts; try again in %1 s").arg((Wait + 999) / 1000));
    }
    // An unknown name is checked against a hash as well: the same work, so
    // the answer's time does not tell which names exist.
    const bool Good = VerifyPassword(Pass, Acc.Found ? Acc.PassHash : Srv.DummyHash()) && Acc.Found;
    if (!Good) {
        Srv.Throttle().Failed(UserKey);
        if (!Peer.isEmpty())
            Srv.Throttle().Failed(PeerKey);
        LogRefusedLogin(C, Acc.Id, Name, QStringLiteral("Failed log in:"));
        throw TServerError(QStringLiteral("Incorrect user name or password."));
    }
    // Clears the name's count and leaves that of the address, so a good login does not wipe out
    // failures on other names from there.
    Srv.Throttle().Succeeded(UserKey);
    // A hash weaker than the server makes now is replaced while the
    // password is at hand (when the writer is free; else at a later login).
    const QString Rehashed = NeedsRehash(Acc.PassHash) ? HashPassword(Pass) : QString();
    if (Acc.Expired) {
        // Once the flag is set, ReadAccount reports the account as expired even if its date is
        // later moved forward.
        C.Wr().Exec(QStringLiteral("UPDATE secUsers SET Expired=1 WHERE User_ID=?1 AND Expired<>1"), {Acc.Id});
        C.Release();
        throw TServerError(QStringLiteral("This account has expired."));
    }
    // Sessions left idle for a day are forgotten (a client that comes back
    // logs in again); this keeps abandoned logins from piling up.
    Srv.Sessions().Prune(24LL * 3600 * 1000);
    if (const int Open = Srv.Sessions().CountOf(Acc.Id); Open >= Lim.MaxSessionsPerAccount)
        throw TServerError(QStringLiteral("Too many sessions of this account are open (at most %1); close the program on another"
                                          " workstation, or wait until an unused session ends")
                               .arg(Lim.MaxSessionsPerAccount));
    auto Sess = std::make_shared<TSession>();
    // Must be set before Add: with the default of 0, a Prune from another login would take the
    // session for long idle.
    Sess->LastUsed = QDateTime::currentMSecsSinceEpoch();
    QByteArray Raw(24, Qt::Uninitialized);
    // Fills 24 bytes as six 32-bit words from the system's generator; in hex the token has 48
    // characters.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(Raw.data()), Raw.size() / 4);
    Sess->Token = QString::fromLatin1(Raw.toHex());
    Sess->UserId = Acc.Id;
    Sess->UserName = Acc.Name;
    // A correct password is never answered "no" because another call holds
    // the writer: after a short wait (a login is a cheap call) the log row
    // and the new hash are left out, with a trace line.
    if (TSqliteDb *W = C.TryWr(std::chrono::milliseconds(std::min(Lim.BusyMs, 1000)))) {
        // An error in here is traced and the login still succeeds.
        try {
            // The old hash in the condition keeps a password changed in the meantime from being
            // overwritten. Acc takes the new hash only when a row was changed, because
            // CheckSession would end a session whose hash differs from the stored one.
            if (!Rehashed.isEmpty() && W->Exec(QStringLiteral("UPDATE secUsers SET User_pass=?1 WHERE User_ID=?2 AND User_pass=?3"),
                                                {Rehashed, Acc.Id, Acc.PassHash}) == 1)
                Acc.PassHash = Rehashed;
            WriteLog(*W, Acc.Id, 32, 0, QStringLiteral("Log in"));
        } catch (const TServerError &E) {
            ServerTrace(QStringLiteral("log in of %1 not logged: %2").arg(Acc.Name, E.Text()));
        }
        C.Release();
    } else {
        ServerTrace(QStringLiteral("log in of %1 not logged: the database was busy").arg(Acc.Name));
    }
    // Comes after the rehash, so that the session gets the hash now stored.
    TakeAccount(*Sess, Acc);
    Srv.Sessions().Add(Sess);
    C.NewSession = Sess->Token;
    C.Result = true;
}

void GetAccountInfo(THalveroServer &, TCall &C)
{
    // Only the caller's own account: the client asks for it right after login.
    if (C.Str(0).trimmed().compare(C.S().UserName, Qt::CaseInsensitive) != 0)
        throw TServerError(NoRightText);
    C.Result = AccountText(C.Rd(), C.S().UserId);
}

} // namespace

// Reads the account afresh, so a change made elsewhere takes effect at the session's next check.
// The call's rights come from that row.
void CheckSession(TCall &C)
{
    TSession &S = C.S();
    const TAccount A = ReadAccount(C.Rd(), QStringLiteral("User_ID=?1"), S.UserId);
    if (!A.Found || A.Expired || A.ParentId != S.ParentId || A.PassHash != S.PassHash || A.Features != S.Features ||
        A.OpTable != S.OpTable) {
        C.Srv().Sessions().Remove(S.Token);
        throw TProtocolError(QStringLiteral("Your session has ended: the account was changed; log in again"));
    }
    S.LastUsed = QDateTime::currentMSecsSinceEpoch();
    S.UserName = A.Name; // a new name keeps the session
    C.A().UserId = A.Id;
    C.A().Features = A.Features;
    C.A().OpTable = A.OpTable;
}

// Without this, CheckSession would find the old values and end the session that made the change.
// If the account is gone nothing is copied, and the next check ends the session.
void RefreshSession(TCall &C)
{
    const TAccount A = ReadAccount(C.Rd(), QStringLiteral("User_ID=?1"), C.S().UserId);
    if (A.Found)
        TakeAccount(C.S(), A);
}

void RegisterSessionMethods(TMethodTable &T)
{
    const QJsonValue E{QString()};
    AddMethod(T, "TMethodAdmin.GetVersion", "", false, false, E, {}, &GetVersion);
    AddMethod(T, "TMethodAdmin.ErrorMessage", "", false, false, E, {}, &ErrorMessage);
    AddMethod(T, "TMethodAdmin.GetConnectionType", "", false, true, false, {false}, &GetConnectionType);
    AddMethod(T, "TUserSecurity.Login_User", "ss", false, true, false, {}, &Login_User);
    AddMethod(T, "TUserSecurity.GetAccountInfo", "s", true, true, E, {}, &GetAccountInfo);
}
