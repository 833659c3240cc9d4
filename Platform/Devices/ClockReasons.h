#pragma once
// The reasons the clock layers give for a failed read, in both languages.
// The layers word their reasons in English (the trace log keeps them so);
// a window shows a reason in its own language through ClockReasonText.
#include <QString>
#include <QStringList>
#include <functional>

// Says a number of seconds in Arabic with the noun in agreement ("3 ثوانٍ");
// the interface hands in its own counting. Without it: the number and "ثانية".
using TCountSeconds = std::function<QString(qint64 Seconds)>;

// Reason in the wanted language. A reason is matched whole against the
// catalogue's English wording, its details (numbers, names, nested
// reasons) carried over; a text the catalogue does not know comes back as
// it is.
QString ClockReasonText(const QString &Reason, bool Arabic, const TCountSeconds &CountSeconds = {});
// The reason as a window shows it: in the wanted language, followed by what
// to check (the address and port in the clock setup, that the clock is on
// and reachable, the comm key, the clock kind, or the setting to raise)
// when the catalogue knows it.
QString ClockReasonShown(const QString &Reason, bool Arabic, const TCountSeconds &CountSeconds = {});

// The English wordings the catalogue knows, %1.. standing for details.
QStringList ClockReasonWordings();
