#pragma once
// Provider data sets and the small server helpers every subsystem uses.
#include <QString>

class TClientDataSet;

// Closes DataSet, binds it to DM's provider connection under ProviderName,
// sends the provider name (letter-encoded) and SQL (URL-and-letter) to the
// server and opens the data set when DoOpen. Errors are shown as "Error: "
// and the message; the data set then stays closed. Spare is not used.
void OpenProviderDataSet(TClientDataSet *DataSet, const QString &ProviderName, const QString &SQL,
                         const QString &Spare, bool DoOpen);
// Applies the pending changes (no errors tolerated) and refreshes the
// provider. On failure the server's message (or, with the server out of
// reach, where it was looked for) is logged, shown when ShowErrors and put
// in Error, and the pending changes stay, so no edit is lost.
bool ApplyProviderUpdates(TClientDataSet *DataSet, const QString &ProviderName, bool ShowErrors,
                          QString *Error = nullptr);
// A server's error as a line for the user: "Error: " and the text, the
// program's own permission message in place of the text when the server
// refused for want of a right, in the interface's language.
QString ErrorLine(const QString &Text);
// True for a server's refusal for want of a right.
bool IsRightRefusal(const QString &Text);
// Rows of TableName that satisfy WhereText (all rows when empty). Errors
// reach the caller.
int CountRecords(const QString &TableName, const QString &WhereText);
// Runs one statement on the server; shows the server's message when it fails.
bool ExecServerSQL(const QString &SQL);
