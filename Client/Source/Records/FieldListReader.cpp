/*
 * Fills a client dataset with rows describing a table's columns, then turns those rows into plain
 * TFieldRow records. Both sources pass through TTable_Operation, which names a temporary list file
 * that is loaded into the dataset and then deleted. FieldRowsOf must run while that dataset is
 * still open, since it walks the rows and closes it. ListFieldItems needs only one finished
 * record, and goes to the server only for a field that is no colour and has a positive list
 * number.
 */
#include "Client/Source/Records/FieldListReader.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/MyCallBack.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Core/TableOperation.h"
#include "Client/Source/Records/TableControls.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/Exceptions.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/Field.h"

#include <QFile>

void DefineFieldListColumns(TClientDataSet *DB)
{
    TFieldDefs &Defs = DB->FieldDefs();
    Defs.Add(QStringLiteral("Field_id"), ftInteger);
    Defs.Add(QStringLiteral("Data_type"), ftWord);
    Defs.Add(QStringLiteral("Duplicate"), ftWord);
    Defs.Add(QStringLiteral("Field_name"), ftWideString, FieldListNameWidth);
    Defs.Add(QStringLiteral("FSize"), ftInteger);
    Defs.Add(QStringLiteral("ISIMAge"), ftBoolean);
    Defs.Add(QStringLiteral("AllowNull"), ftBoolean);
    Defs.Add(QStringLiteral("Design_order"), ftInteger);
    Defs.Add(QStringLiteral("ISList"), ftBoolean);
    Defs.Add(QStringLiteral("List_ID"), ftSmallint);
    Defs.Add(QStringLiteral("IsParentF"), ftBoolean);
    Defs.Add(QStringLiteral("ISColor"), ftBoolean);
}

void ReadTableFieldList(TClientDataSet *DB, const QString &SchemaFile, const QString &TableName, QProgressBar *Bar,
                        const QString &TempDir)
{
    TTable_Operation Op(false);
    QString ListFile;
    bool Loaded = false;
    if (!SchemaFile.isEmpty() && QFile::exists(SchemaFile)) {
        try {
            Op.LoadStoredFields(SchemaFile, DB, ListFile);
            DB->Close();
            DB->LoadFromFile(ListFile);
            // Set last, so a failure in any of the three steps above leaves it false and the
            // server's schema is fetched instead.
            Loaded = true;
        } catch (const EAbort &) {
            // An abort must reach the caller; caught by the handler below, it would be logged as
            // damage and the server asked anyway.
            throw;
        } catch (const std::exception &E) {
            // A damaged stored list: the table's own columns still serve.
            AppendLogLine(QStringLiteral("CreateTableControls:") + QString::fromUtf8(E.what()));
        }
    }
    if (!Loaded) {
        int ListId = 0;
        TMyCallBack Callback(Bar);
        QIODevice *S = MethodAdminClient->GetTableSchema(TableName, &Callback, 0, ListId);
        if (!S) {
            ShowError(MethodAdminClient->ErrorMessage());
            return;
        }
        const QString File = TempDir + NewTempFileName(QStringLiteral(".Xml"), false) + QStringLiteral(".Xml");
        {
            // The inner block closes Out before the file is read back; otherwise its last buffered
            // bytes could be missing from the schema.
            QFile Out(File);
            if (!Out.open(QIODevice::WriteOnly))
                throw EFOpenError(QStringLiteral("Cannot create file \"%1\". %2").arg(File, Out.errorString()));
            // The stream may not stand at its start. It is then copied in pieces of at most 2048
            // bytes, so 5000 bytes can go as 2048, 2048 and 904.
            S->seek(0);
            while (!S->atEnd())
                Out.write(S->read(2048));
        }
        // The schema is already copied to disk, so a failure to release the server's list is only
        // logged and loading goes on.
        try {
            MethodAdminClient->FreeFileList(ListId);
        } catch (const std::exception &E) {
            AppendLogLine(QStringLiteral("Metho_FreeF_List:") + QString::fromUtf8(E.what()));
        }
        Op.FileName = File;
        Op.LoadSchemaFields(DB, ListFile);
        DB->Close();
        DB->LoadFromFile(ListFile);
        QFile::remove(File);
    }
    if (!ListFile.isEmpty())
        QFile::remove(ListFile);
}

QList<TFieldRow> FieldRowsOf(TClientDataSet *DB)
{
    // These three readers accept a missing column as well as a null value and give a default for
    // either, so a list lacking some columns can still be read.
    auto Str = [DB](const char *N) { TField *F = DB->FindField(QLatin1String(N)); return F && !F->IsNull() ? F->AsString() : QString(); };
    auto Int = [DB](const char *N) { TField *F = DB->FindField(QLatin1String(N)); return F && !F->IsNull() ? F->AsInteger() : 0; };
    auto Bool = [DB](const char *N, bool Null) { TField *F = DB->FindField(QLatin1String(N)); return F && !F->IsNull() ? F->AsBoolean() : Null; };
    QList<TFieldRow> Rows;
    for (DB->First(); !DB->Eof(); DB->Next()) {
        TFieldRow R;
        R.Name = Str("Field_name").trimmed();
        R.Type = Int("Data_type");
        R.Order = Int("Design_order");
        R.IsImage = Bool("ISIMAge", false);
        R.IsColor = Bool("ISColor", false);
        // A null or missing AllowNull counts as true, so a field is required only when the list
        // plainly says false.
        R.Required = !Bool("AllowNull", true);
        // Int gives 0 for a missing or null value too, which would mark such fields as unique.
        // Hence the checks first: only a stored 0 forbids duplicates, while 1 or null allows them.
        R.NoDuplicates = DB->FindField(QStringLiteral("Duplicate")) && !DB->FieldByName(QStringLiteral("Duplicate"))->IsNull() &&
                         Int("Duplicate") == 0;
        R.IsParent = Bool("IsParentF", false);
        R.ListId = Int("List_ID");
        if (!R.Name.isEmpty())
            Rows << R;
    }
    DB->Close();
    return Rows;
}

QStringList ListFieldItems(const TFieldRow &Row)
{
    // Colour is tested first, so a colour field that also has a List_ID never asks the server.
    if (Row.IsColor)
        return FixedListItems(ColorListText());
    // A null List_ID was read as 0 and ends here with no items.
    if (Row.ListId <= 0)
        return {};
    QString Items;
    try {
        if (!MethodAdminClient->GetValueList(Row.ListId, Items))
            AppendLogLine(QStringLiteral("GetValueList:") + MethodAdminClient->ErrorMessage());
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &E) {
        AppendLogLine(QStringLiteral("GetValueList:") + QString::fromUtf8(E.what()));
    }
    return FixedListItems(Items);
}
