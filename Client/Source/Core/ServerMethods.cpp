/*
 * Turns each method into one call of the server method with the same name. Command finds the call
 * by its full name, Run sends the input arguments in the order the server expects, and the answer
 * is then read from the same command: Result for the return value, Out for the output values and
 * ResultStream for a stream. Answers come as JSON values, and the conversions turn a missing or
 * wrongly typed one into False, zero or an empty text. No method here asks for the error text
 * itself; that takes a separate call of ErrorMessage.
 */
#include "Client/Source/Core/ServerMethods.h"
#include <QJsonObject>

// Only a JSON true counts: null, the number 1 and the text "true" all give false.
static bool Bool(const QJsonValue &V) { return V.toBool(); }
// A null, a number or a False gives a null QString, so callers can test for failure with isEmpty.
static QString Str(const QJsonValue &V) { return V.isString() ? V.toString() : QString(); }

// The compiler joins the two literals, so MA("GetList") asks for "TMethodAdmin.GetList". The
// argument must be a literal, not a variable. These names are what the server is asked for, so
// their spelling, odd as some are, can change only together with the server's.
#define MA(Name) Command(QStringLiteral("TMethodAdmin." Name))
#define US(Name) Command(QStringLiteral("TUserSecurity." Name))

int TMethodAdminClient::Get_Next_ID(const QString &Table, const QString &KeyField, const QString &Filter)
{
    // toInt gives 0 for null or for anything that is not a whole number, so a failed call returns
    // 0.
    return MA("Get_Next_ID")->Run(Table, KeyField, Filter)->Result().toInt();
}

QString TMethodAdminClient::ErrorMessage()
{
    return Str(MA("ErrorMessage")->Run()->Result());
}

bool TMethodAdminClient::FreeFileList(int ListId)
{
    return Bool(MA("FreeFileList")->Run(ListId)->Result());
}

QString TMethodAdminClient::GetVersion()
{
    return Str(MA("GetVersion")->Run()->Result());
}

bool TMethodAdminClient::SetProviderParams(const QString &ProviderName, const QString &Text)
{
    return Bool(MA("SetProviderParams")->Run(ProviderName, Text)->Result());
}

bool TMethodAdminClient::RefreshProvider(const QString &ProviderName)
{
    return Bool(MA("RefreshProvider")->Run(ProviderName)->Result());
}

bool TMethodAdminClient::SetProviderSQLEncr(const QString &ProviderName, const QString &Sql, const QString &Third)
{
    return Bool(MA("SetProviderSQLEncr")->Run(ProviderName, Sql, Third)->Result());
}

bool TMethodAdminClient::CloseProvider(const QString &ProviderName)
{
    // The table picker calls this from its destructor, where an error raised here is caught and
    // dropped.
    return Bool(MA("CloseProvider")->Run(ProviderName)->Result());
}

bool TMethodAdminClient::SetProviderPick(const QString &ProviderName, const QString &Table, const QString &Columns,
                                         const QJsonObject &Filter)
{
    return Bool(MA("SetProviderPick")->Run(ProviderName, Table, Columns, Filter)->Result());
}

bool TMethodAdminClient::SetProviderCardList(const QString &ProviderName, const QString &Table, const QString &Columns,
                                             const QJsonObject &Filter, const QString &DateFrom, const QString &DateTo,
                                             int UserId, QString &Statement, QJsonArray &Params)
{
    // Out counts the output values alone, from 0, whatever the number of inputs: the seven
    // arguments sent here do not shift Statement from 0 or Params from 1. Both are overwritten
    // even when the result is False.
    TDBXCommand *C = MA("SetProviderCardList")->Run(ProviderName, Table, Columns, Filter, DateFrom, DateTo, UserId);
    Statement = C->Out(0).toString();
    Params = C->Out(1).toArray();
    return Bool(C->Result());
}

bool TMethodAdminClient::CreateTableSchema(const QString &Table, QIODevice *Schema, TDBXCallback *Callback, int Zero)
{
    return Bool(MA("CreateTableSchema")->Run(Table, Schema, Callback, Zero)->Result());
}

QIODevice *TMethodAdminClient::GetTableSchema(const QString &Table, TDBXCallback *Callback, int Zero, int &ListId)
{
    // The command is kept in C because two answers are read from it. ListId is the number that
    // FreeFileList needs later, so a caller must keep it along with the stream.
    TDBXCommand *C = MA("GetTableSchema")->Run(Table, Callback, Zero);
    ListId = C->Out(0).toInt();
    return C->ResultStream();
}

bool TMethodAdminClient::MigrateTableData(const QString &Table, const QString &Definition, QIODevice *Data,
                                          TDBXCallback *Callback, int UserId)
{
    return Bool(MA("MigrateTableData")->Run(Table, Definition, Data, Callback, UserId)->Result());
}

QString TMethodAdminClient::BeginTableImport(const QString &Table, const QString &Definition)
{
    // A refusal arrives as something other than a text and becomes an empty id. A usable id has to
    // be passed unchanged to the append, finish and cancel calls below.
    return Str(MA("BeginTableImport")->Run(Table, Definition)->Result());
}

bool TMethodAdminClient::AppendImportRows(const QString &ImportId, const QByteArray &Block, TDBXCallback *Callback)
{
    return Bool(MA("AppendImportRows")->Run(ImportId, Block, Callback)->Result());
}

bool TMethodAdminClient::FinishTableImport(const QString &ImportId)
{
    return Bool(MA("FinishTableImport")->Run(ImportId)->Result());
}

bool TMethodAdminClient::CancelTableImport(const QString &ImportId)
{
    return Bool(MA("CancelTableImport")->Run(ImportId)->Result());
}

bool TMethodAdminClient::CheckTableSchema(const QString &Table, const QByteArray &Schema, const QString &DeletedFields,
                                          const QString &RenamedFields, QJsonArray &Altered)
{
    // The type of the answer carries the verdict, not its length. An empty array means the server
    // accepted the list and nothing would be altered, so the method returns true; a null or False
    // means refusal, and returns false with Altered empty as well. Callers must test the return
    // value before they trust an empty Altered.
    const QJsonValue R = MA("CheckTableSchema")->Run(Table, Schema, DeletedFields, RenamedFields)->Result();
    Altered = R.toArray();
    return R.isArray();
}

bool TMethodAdminClient::UpdateTableSchema(const QString &Table, QIODevice *Schema, const QString &DeletedFields,
                                           const QString &RenamedFields, TDBXCallback *Callback, int Zero, const QJsonArray &Asked)
{
    // Asked travels inside an object under the key "asked", as the last argument. When the caller
    // leaves it out, the server still receives that object, with an empty array in it. Zero is
    // sent as given, and despite its name it may be 1.
    return Bool(MA("UpdateTableSchema")
                    ->Run(Table, Schema, DeletedFields, RenamedFields, Callback, Zero, QJsonObject{{QStringLiteral("asked"), Asked}})
                    ->Result());
}

void TMethodAdminClient::UpdateLogUser(int UserId, int OpSecurity, int OpTable, const QString &Remarks, qint16 TableId,
                                       double AutoNo)
{
    // The answer is not read, so a refusal by the server goes unnoticed here; only a raised error
    // reaches the caller.
    MA("UpdateLogUser")->Run(UserId, OpSecurity, OpTable, Remarks, TableId, AutoNo);
}

QString TMethodAdminClient::DLookup(const QString &Table, const QString &Field, const QString &Where)
{
    // Only a text gets through: if the server answered with the number 12, the result would be
    // empty.
    return Str(MA("DLookup")->Run(Table, Field, Where)->Result());
}

int TMethodAdminClient::DCount(const QString &Table, const QString &Where)
{
    // A failed count and a count of no rows both read as 0.
    return MA("DCount")->Run(Table, Where)->Result().toInt();
}

bool TMethodAdminClient::DeleteRecord(const QString &Table, const QString &Where)
{
    return Bool(MA("DeleteRecord")->Run(Table, Where)->Result());
}

bool TMethodAdminClient::DocDiscard(const QString &StoredName)
{
    return Bool(MA("DocDiscard")->Run(StoredName)->Result());
}

qint64 TMethodAdminClient::GetDocumentLimit()
{
    // Read as a double because a limit may exceed an int: for 3221225472 bytes (3 GB) toInt would
    // give 0, which callers take as no answer. A double holds whole numbers exactly up to 2^53.
    return qint64(MA("GetDocumentLimit")->Run()->Result().toDouble());
}

QIODevice *TMethodAdminClient::DocCopyOutForPreview(int AutoNo, int UserId, const QString &Table, const QString &Field,
                                                    const QString &StoredName, int &ListId)
{
    // Works like GetTableSchema: the stream is valid until this method is called again, and ListId
    // names the server's copy to release.
    TDBXCommand *C = MA("DocCopyOutForPreview")->Run(AutoNo, UserId, Table, Field, StoredName);
    ListId = C->Out(0).toInt();
    return C->ResultStream();
}

QString TMethodAdminClient::DocCheckIn(int AutoNo, int UserId, const QString &Table, const QString &Field,
                                       QIODevice *Picture, TDBXCallback *Callback, const QString &Category)
{
    // Picture is handed over with the call, so the caller must not use or delete it afterwards. An
    // empty result means that nothing was stored.
    return Str(MA("DocCheckIn")->Run(AutoNo, UserId, Table, Field, Picture, Callback, Category)->Result());
}

bool TMethodAdminClient::UpgradeImageToArchive(const QString &Table, TDBXCallback *Callback)
{
    return Bool(MA("UpgradeImageToArchive")->Run(Table, Callback)->Result());
}

void TMethodAdminClient::Update_TableList_Schema(const QString &Table, const QString &A, const QString &B, const QString &Cc)
{
    MA("Update_TableList_Schema")->Run(Table, A, B, Cc);
}

bool TMethodAdminClient::DeleteVlaueLists(int ListId, int UserId, const QString &ProviderName)
{
    return Bool(MA("DeleteVlaueLists")->Run(ListId, UserId, ProviderName)->Result());
}

int TMethodAdminClient::CountCardPrint(qint16 TableId, double AutoNo, const QString &Password, bool Count,
                                       int &PrintCount)
{
    // The server's verdict is the return value and the number of prints is the output, so a
    // refused card still reports its count.
    TDBXCommand *C = MA("CountCardPrint")->Run(TableId, AutoNo, Password, Count);
    PrintCount = C->Out(0).toInt();
    return C->Result().toInt();
}

int TMethodAdminClient::TakeBackCardPrint(qint16 TableId, double AutoNo)
{
    // Here the count is the output value, and the call's own result is not read.
    return MA("TakeBackCardPrint")->Run(TableId, AutoNo)->Out(0).toInt();
}

int TMethodAdminClient::SaveCardDetails(qint16 TableId, qint16 RepId, const QJsonObject &Properties)
{
    return MA("SaveCardDetails")->Run(TableId, RepId, Properties)->Result().toInt();
}

bool TMethodAdminClient::SetDefaultCardDesign(qint16 TableId, qint16 RepId, bool Default)
{
    return Bool(MA("SetDefaultCardDesign")->Run(TableId, RepId, Default)->Result());
}

bool TMethodAdminClient::GetList(int ListId, QString &Items)
{
    // Items is replaced even when the call fails, and is then empty unless the server sent a text.
    TDBXCommand *C = MA("GetList")->Run(ListId);
    Items = Str(C->Out(0));
    return Bool(C->Result());
}

bool TMethodAdminClient::GetValueList(int ListId, QString &Items)
{
    TDBXCommand *C = MA("GetValueList")->Run(ListId);
    Items = Str(C->Out(0));
    return Bool(C->Result());
}

bool TMethodAdminClient::Exec(const QString &Sql)
{
    return Bool(MA("Exec")->Run(Sql)->Result());
}

void TMethodAdminClient::RepairDB(int UserId, TDBXCallback *Callback, bool Flag)
{
    // Returns nothing to test; apart from Callback, the caller learns of trouble only through a
    // raised error.
    MA("RepairDB")->Run(UserId, Callback, Flag);
}

bool TMethodAdminClient::CheckIfTableExist(const QString &Table)
{
    // A null answer counts as a missing table, so the table picker would drop that row from its
    // list. The picker calls this once per listed table and again on OK.
    return Bool(MA("CheckIfTableExist")->Run(Table)->Result());
}

bool TMethodAdminClient::GetConnectionType(bool &IsAccess)
{
    TDBXCommand *C = MA("GetConnectionType")->Run();
    IsAccess = C->Out(0).toBool();
    return Bool(C->Result());
}

bool TMethodAdminClient::FixAutoEmpty(const QString &Table, TDBXCallback *Callback, int Zero)
{
    return Bool(MA("FixAutoEmpty")->Run(Table, Callback, Zero)->Result());
}

QString TMethodAdminClient::DocCheckIn_2(int UserId, const QString &PassPhrase, QIODevice *Picture, TDBXCallback *Callback)
{
    return Str(MA("DocCheckIn_2")->Run(UserId, PassPhrase, Picture, Callback)->Result());
}

QIODevice *TMethodAdminClient::DocCopyOutForPreview_2(int UserId, const QString &StoredName, int &ListId)
{
    // The same pattern as DocCopyOutForPreview, with the document found by its stored name alone
    // and no table or field.
    TDBXCommand *C = MA("DocCopyOutForPreview_2")->Run(UserId, StoredName);
    ListId = C->Out(0).toInt();
    return C->ResultStream();
}

bool TUserSecurityClient::IsUserNameValid(int UserId, const QString &UserName)
{
    // From here on the calls go to the server class TUserSecurity, through US instead of MA; a
    // method moved between the two proxies needs the other macro.
    return Bool(US("IsUserNameValid")->Run(UserId, UserName)->Result());
}

QString TUserSecurityClient::GetAccountInfo(const QString &UserName)
{
    return Str(US("GetAccountInfo")->Run(UserName)->Result());
}

QString TUserSecurityClient::GetUserInfo(int UserId)
{
    return Str(US("GetUserInfo")->Run(UserId)->Result());
}

bool TUserSecurityClient::CanDeleteUser(int UserId, bool IsGroup)
{
    return Bool(US("CanDeleteUser")->Run(UserId, IsGroup)->Result());
}

bool TUserSecurityClient::CLearUserLog(int UserId, int DateFrom, int DateTo)
{
    return Bool(US("CLearUserLog")->Run(UserId, DateFrom, DateTo)->Result());
}

bool TUserSecurityClient::Login_User(const QString &UserName, const QString &Password)
{
    return Bool(US("Login_User")->Run(UserName, Password)->Result());
}

bool TUserSecurityClient::OverrideChildrenPremissions(int GroupId, int Features, int OpTable)
{
    // Features and OpTable are sent as plain numbers and the server does the work for the whole
    // group in this one call; the client's open data sets are not refreshed by it.
    return Bool(US("OverrideChildrenPremissions")->Run(GroupId, Features, OpTable)->Result());
}
