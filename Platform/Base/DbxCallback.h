#pragma once
// A callback handed to a long server call: the server sends progress values
// while the call runs and the client runs Execute for each, on the main
// thread, inside the synchronous call.
#include <QJsonValue>

class TDBXCallback {
public:
    virtual ~TDBXCallback() = default;
    virtual QJsonValue Execute(const QJsonValue &Arg) = 0;
};
