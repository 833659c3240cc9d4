#pragma once
// The reasons the clock layers give for a failed read, in both languages.
// The layers word their reasons in English (the trace log keeps them so);
// a window shows a reason in its own language through ClockReasonText.
#include <QString>
#include <QStringList>

// Reason in the wanted language. A reason is matched whole against the
// catalogue's English wording, its details (numbers, names, nested
// reasons) carried over; a text the catalogue does not know comes back as
// it is.
QString ClockReasonText(const QString &Reason, bool Arabic);

// The English wordings the catalogue knows, %1.. standing for details.
QStringList ClockReasonWordings();
