#pragma once
#include <QJsonValue>

// Base of every client callback handed to a server method. The server sends
// progress values while the call runs; the connection delivers each one to
// Execute on the main thread, inside the synchronous call.
class TDBXCallback
{
public:
    virtual ~TDBXCallback() = default;
    virtual QJsonValue Execute(const QJsonValue &Arg) = 0;
};
