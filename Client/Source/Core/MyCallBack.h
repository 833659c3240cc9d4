#pragma once
// Progress callbacks given to long server calls: each moves a progress bar
// of the calling form and keeps the window painting while the call runs.
// User input waits until the call is over, so no second call can start
// from inside the first.
#include "Platform/Remote/DBXCallback.h"

#include <QPointer>

class QProgressBar;

// Adds the integer each message carries to the bar's position.
class TMyCallBack : public TDBXCallback {
public:
    explicit TMyCallBack(QProgressBar *Bar);
    QJsonValue Execute(const QJsonValue &Arg) override;

protected:
    QPointer<QProgressBar> FProgressBar;
};

// Also understands "Reset:n" (position 0, maximum n) and "Update:n"
// (position + n, then maximum n); a number that is not an integer in those
// two raises EConvertError.
class TMyCallBack__ : public TMyCallBack {
public:
    explicit TMyCallBack__(QProgressBar *Bar);
    QJsonValue Execute(const QJsonValue &Arg) override;
};

// The JSON text of a value as the server sends it: digits for a whole
// number, the quoted text for a string.
QString JsonValueText(const QJsonValue &V);
