#pragma once
// One call as the method implementations see it (private to Server/): typed
// parameters, out values, progress callbacks, the caller's rights and the
// database connections the call holds.
#include "Server/Access.h"
#include "Server/HalveroServer.h"
#include "Server/Sessions.h"
#include "Server/SqliteDb.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <memory>
#include <stdexcept>

// Runs Work, the writer's part of a change, in a group commit: the first
// call that finds no group running takes the writer, begins one transaction
// and runs its own part and those of the calls that queued meanwhile, each
// in a savepoint of its own (a part that fails is rolled back alone and its
// call gets its error), then commits once; every call returns only after
// that commit. Work must not begin, commit or give back the writer.
class TCall;
class TSqliteDb;
void RunGrouped(TCall &C, const std::function<void(TSqliteDb &)> &Work);

// A fault of the request itself: always an error reply, never a soft failure.
class TProtocolError : public std::runtime_error {
public:
    explicit TProtocolError(const QString &T) : std::runtime_error(T.toStdString()), Text(T) {}
    QString Text;
};

class TCall {
public:
    TCall(THalveroServer &Server, const QJsonValue &Id, const QJsonArray &Params, TSession *Session,
          const THalveroServer::TEmit &Emit, const TCallOrigin &Origin);
    ~TCall();
    TCall(const TCall &) = delete;
    TCall &operator=(const TCall &) = delete;

    QString Str(int I) const { return FParams[I].toString(); }
    int Int(int I) const { return int(FParams[I].toDouble()); }
    double Dbl(int I) const { return FParams[I].toDouble(); }
    bool Bool(int I) const { return FParams[I].toBool(); }
    QJsonObject Obj(int I) const { return FParams[I].toObject(); }
    bool HasStream(int I) const { return FParams[I].isObject(); }
    // The bytes of a stream parameter; text that is not base64 is refused.
    QByteArray Stream(int I) const;
    // Sends a progress value to the callback parameter I, when one was given.
    void Progress(int I, const QJsonValue &Value);

    TSession &S() const { return *Session; }
    THalveroServer &Srv() const { return FServer; }
    const TCallOrigin &Origin() const { return FOrigin; }
    TAccess &A() { return FAccess; }
    // A read connection (the writer once the call holds it).
    TSqliteDb &Rd();
    // The writer, held to the end of the call; waits for another call's
    // change at most the busy time-out.
    TSqliteDb &Wr();
    // The writer when it comes free within Wait; null otherwise (for work
    // that may wait for a later call or be dropped).
    TSqliteDb *TryWr(std::chrono::milliseconds Wait);
    bool HoldsWriter() const { return FWriter; }
    // While another call's group commit runs this call's part (RunGrouped),
    // the writer that call holds counts as this call's own.
    void LendWriter(bool On);
    // Rolls back what is unfinished and gives the connections back.
    void Release();

    QJsonValue Id() const { return FId; }
    QJsonValue Result;
    QByteArray RawResult;   // already-encoded JSON, for large packets
    QJsonArray Out;
    QString NewSession;
    TSession *Session;

private:
    THalveroServer &FServer;
    QJsonValue FId;
    QJsonArray FParams;
    THalveroServer::TEmit FEmit;
    TCallOrigin FOrigin;
    TAccess FAccess;
    std::unique_ptr<TSqliteDb> FReader;
    bool FWriter = false;
    qint64 FSchemaVersion = 0; // the writer's when the call took it
};
