#pragma once
// What the data-entry form tests share: the field list on disk that the form
// reads, the copy of it each form opens on, and closing a form left in edit.
#include "Client/Source/Records/General_Table_Form.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Data/ClientDataSet.h"

#include <QDir>
#include <QFile>
#include <QPointer>

// Writes List as Name in Temp and gives its path (empty when it cannot be written).
inline QString WriteSchemaFile(const QString &Name, const QByteArray &List)
{
    QDir().mkpath(TempPath());
    const QString Path = TempPath() + Name;
    QFile Out(Path);
    if (!Out.open(QIODevice::WriteOnly) || Out.write(List) != List.size())
        return QString();
    return Path;
}

// A fresh copy of Schema as Name in Temp: the form may write to the file it
// opens on, and each test starts from the same list.
inline QString SchemaCopy(const QString &Schema, const QString &Name)
{
    const QString Copy = TempPath() + Name;
    QFile::remove(Copy);
    QFile::copy(Schema, Copy);
    return Copy;
}

// Drops a record left in edit and closes the form, so the next test meets
// the table as the server holds it.
inline void CloseTableForm(QPointer<TGeneralTableForm> &F)
{
    if (!F)
        return;
    if (F->dbTable->Active() && F->dbTable->State() != dsBrowse)
        F->dbTable->Cancel();
    delete F.data();
}
