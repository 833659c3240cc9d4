#pragma once
// The document archive and the session's file lists (shared with the schema
// methods that move pictures into the archive).
#include <QByteArray>
#include <QString>

class TCall;

// Stores Data in the archive under a name the server makes, with its
// Doc_Archive row written on the call's writer; returns the name.
QString StoreDocument(TCall &C, const QByteArray &Data, const QString &Category, const QString &Table,
                      const QString &Field, qint64 AutoNo);
// Keeps Data as a file list of the session; the oldest lists go when the
// session holds more than its limits. Returns the list's number.
int AddFileList(TCall &C, const QByteArray &Data);
