#pragma once
// What one server lets its clients hold: connections, unfinished requests,
// unsent replies and time. Set from the command line (see docs/protocol.md).
#include <QtGlobal>

struct TServeLimits {
    // A record's change carries a picture column's old and new values, each
    // up to the largest document (base64, a third larger): room for two
    // picture columns changed at once.
    qint64 MaxRequestBytes = 384LL << 20;  // one request line or HTTP body
    qint64 PendingBudget = 768LL << 20;    // unfinished requests of all connections together
    qint64 MaxQueuedReply = 64LL << 20;    // unsent reply bytes a connection may hold
    int MaxHeaderBytes = 64 << 10;         // request line and headers of one HTTP request
    int MaxConnections = 1000;
    int MaxPerAddress = 100;
    int IdleTimeoutMs = 3600 * 1000;       // no call in progress and nothing moving
    int Workers = 0;                       // threads for calls that run statements; 0: one per processor, at least 4
    int QuickWorkers = 0;                  // threads for the cheap calls only; 0: one per processor, at least 4
    int IoThreads = 0;                     // 0: a quarter of the processors, 1 to 4
};
