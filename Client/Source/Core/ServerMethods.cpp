#include "Client/Source/Core/ServerMethods.h"

static bool Bool(const QJsonValue &V) { return V.toBool(); }
static QString Str(const QJsonValue &V) { return V.isString() ? V.toString() : QString(); }

#define MA(Name) Command(QStringLiteral("TMethodAdmin." Name))
#define US(Name) Command(QStringLiteral("TUserSecurity." Name))

int TMethodAdminClient::Get_Next_ID(const QString &Table, const QString &KeyField, const QString &Filter)
{
    TDBXCommand *C = MA("Get_Next_ID");
    C->SetString(0, Table);
    C->SetString(1, KeyField);
    C->SetString(2, Filter);
    C->ExecuteUpdate();
    return C->Result().toInt();
}

QString TMethodAdminClient::ErrorMessage()
{
    TDBXCommand *C = MA("ErrorMessage");
    C->ExecuteUpdate();
    return Str(C->Result());
}

bool TMethodAdminClient::FreeFileList(int ListId)
{
    TDBXCommand *C = MA("FreeFileList");
    C->SetInt(0, ListId);
    C->ExecuteUpdate();
    return Bool(C->Result());
}

QString TMethodAdminClient::GetVersion()
{
    TDBXCommand *C = MA("GetVersion");
    C->ExecuteUpdate();
    return Str(C->Result());
}

bool TMethodAdminClient::SetProviderParams(const QString &ProviderName, const QString &Text)
{
    TDBXCommand *C = MA("SetProviderParams");
    C->SetString(0, ProviderName);
    C->SetString(1, Text);
    C->ExecuteUpdate();
    return Bool(C->Result());
}

bool TMethodAdminClient::RefreshProvider(const QString &ProviderName)
{
    TDBXCommand *C = MA("RefreshProvider");
    C->SetString(0, ProviderName);
    C->ExecuteUpdate();
    return Bool(C->Result());
}

bool TMethodAdminClient::SetProviderSQLEncr(const QString &ProviderName, const QString &Sql, const QString &Third)
{
    TDBXCommand *C = MA("SetProviderSQLEncr");
    C->SetString(0, ProviderName);
    C->SetString(1, Sql);
    C->SetString(2, Third);
    C->ExecuteUpdate();
    return Bool(C->Result());
}

bool TMethodAdminClient::CloseProvider(const QString &ProviderName)
{
    TDBXCommand *C = MA("CloseProvider");
    C->SetString(0, ProviderName);
    C->ExecuteUpdate();
    return Bool(C->Result());
}

bool TMethodAdminClient::CreateTableSchema(const QString &Table, QIODevice *Schema, TDBXCallback *Callback, int Zero)
{
    TDBXCommand *C = MA("CreateTableSchema");
    C->SetString(0, Table);
    C->SetStream(1, Schema);
    C->SetCallback(2, Callback);
    C->SetInt(3, Zero);
    C->ExecuteUpdate();
    return Bool(C->Result());
}

QIODevice *TMethodAdminClient::GetTableSchema(const QString &Table, TDBXCallback *Callback, int Zero, int &ListId)
{
    TDBXCommand *C = MA("GetTableSchema");
    C->SetString(0, Table);
    C->SetCallback(1, Callback);
    C->SetInt(2, Zero);
    C->ExecuteUpdate();
    ListId = C->Out(0).toInt();
    return C->ResultStream();
}

bool TMethodAdminClient::MigrateTableData(const QString &Table, const QString &Definition, QIODevice *Data,
                                          TDBXCallback *Callback, int UserId)
{
    TDBXCommand *C = MA("MigrateTableData");
    C->SetString(0, Table);
    C->SetString(1, Definition);
    C->SetStream(2, Data);
    C->SetCallback(3, Callback);
    C->SetInt(4, UserId);
    C->ExecuteUpdate();
    return Bool(C->Result());
}

bool TMethodAdminClient::UpdateTableSchema(const QString &Table, QIODevice *Schema, const QString &DeletedFields,
                                           const QString &RenamedFields, TDBXCallback *Callback, int Zero)
{
    TDBXCommand *C = MA("UpdateTableSchema");
    C->SetString(0, Table);
    C->SetStream(1, Schema);
    C->SetString(2, DeletedFields);
    C->SetString(3, RenamedFields);
    C->SetCallback(4, Callback);
    C->SetInt(5, Zero);
    C->ExecuteUpdate();
    return Bool(C->Result());
}

void TMethodAdminClient::UpdateLogUser(int UserId, int OpSecurity, int OpTable, const QString &Remarks, qint16 TableId,
                                       double AutoNo)
{
    TDBXCommand *C = MA("UpdateLogUser");
    C->SetInt(0, UserId);
    C->SetInt(1, OpSecurity);
    C->SetInt(2, OpTable);
    C->SetString(3, Remarks);
    C->SetInt(4, TableId);
    C->SetDouble(5, AutoNo);
    C->ExecuteUpdate();
}

QString TMethodAdminClient::DLookup(const QString &Table, const QString &Field, const QString &Where)
{
    TDBXCommand *C = MA("DLookup");
    C->SetString(0, Table);
    C->SetString(1, Field);
    C->SetString(2, Where);
    C->ExecuteUpdate();
    return Str(C->Result());
}

int TMethodAdminClient::DCount(const QString &Table, const QString &Where)
{
    TDBXCommand *C = MA("DCount");
    C->SetString(0, Table);
    C->SetString(1, Where);
    C->ExecuteUpdate();
    return C->Result().toInt();
}

bool TMethodAdminClient::DeleteRecord(const QString &Table, const QString &Where)
{
    TDBXCommand *C = MA("DeleteRecord");
    C->SetString(0, Table);
    C->SetString(1, Where);
    C->ExecuteUpdate();
    return Bool(C->Result());
}

QIODevice *TMethodAdminClient::DocCopyOutForPreview(int AutoNo, int UserId, const QString &Table, const QString &Field,
                                                    const QString &StoredName, int &ListId)
{
    TDBXCommand *C = MA("DocCopyOutForPreview");
    C->SetInt(0, AutoNo);
    C->SetInt(1, UserId);
    C->SetString(2, Table);
    C->SetString(3, Field);
    C->SetString(4, StoredName);
    C->ExecuteUpdate();
    ListId = C->Out(0).toInt();
    return C->ResultStream();
}

QString TMethodAdminClient::DocCheckIn(int AutoNo, int UserId, const QString &Table, const QString &Field,
                                       QIODevice *Picture, TDBXCallback *Callback, const QString &Category)
{
    TDBXCommand *C = MA("DocCheckIn");
    C->SetInt(0, AutoNo);
    C->SetInt(1, UserId);
    C->SetString(2, Table);
    C->SetString(3, Field);
    C->SetStream(4, Picture);
    C->SetCallback(5, Callback);
    C->SetString(6, Category);
    C->ExecuteUpdate();
    return Str(C->Result());
}

bool TMethodAdminClient::UpgradeImageToArchive(const QString &Table, TDBXCallback *Callback)
{
    TDBXCommand *C = MA("UpgradeImageToArchive");
    C->SetString(0, Table);
    C->SetCallback(1, Callback);
    C->ExecuteUpdate();
    return Bool(C->Result());
}

void TMethodAdminClient::Update_TableList_Schema(const QString &Table, const QString &A, const QString &B, const QString &Cc)
{
    TDBXCommand *C = MA("Update_TableList_Schema");
    C->SetString(0, Table);
    C->SetString(1, A);
    C->SetString(2, B);
    C->SetString(3, Cc);
    C->ExecuteUpdate();
}

bool TMethodAdminClient::DeleteVlaueLists(int ListId, int UserId, const QString &ProviderName)
{
    TDBXCommand *C = MA("DeleteVlaueLists");
    C->SetInt(0, ListId);
    C->SetInt(1, UserId);
    C->SetString(2, ProviderName);
    C->ExecuteUpdate();
    return Bool(C->Result());
}

bool TMethodAdminClient::GetList(int ListId, QString &Items)
{
    TDBXCommand *C = MA("GetList");
    C->SetInt(0, ListId);
    C->ExecuteUpdate();
    Items = Str(C->Out(0));
    return Bool(C->Result());
}

bool TMethodAdminClient::Exec(const QString &Sql)
{
    TDBXCommand *C = MA("Exec");
    C->SetString(0, Sql);
    C->ExecuteUpdate();
    return Bool(C->Result());
}

void TMethodAdminClient::RepairDB(int UserId, TDBXCallback *Callback, bool Flag)
{
    TDBXCommand *C = MA("RepairDB");
    C->SetInt(0, UserId);
    C->SetCallback(1, Callback);
    C->SetBool(2, Flag);
    C->ExecuteUpdate();
}

bool TMethodAdminClient::CheckIfTableExist(const QString &Table)
{
    TDBXCommand *C = MA("CheckIfTableExist");
    C->SetString(0, Table);
    C->ExecuteUpdate();
    return Bool(C->Result());
}

bool TMethodAdminClient::GetConnectionType(bool &IsAccess)
{
    TDBXCommand *C = MA("GetConnectionType");
    C->ExecuteUpdate();
    IsAccess = C->Out(0).toBool();
    return Bool(C->Result());
}

bool TMethodAdminClient::FixAutoEmpty(const QString &Table, TDBXCallback *Callback, int Zero)
{
    TDBXCommand *C = MA("FixAutoEmpty");
    C->SetString(0, Table);
    C->SetCallback(1, Callback);
    C->SetInt(2, Zero);
    C->ExecuteUpdate();
    return Bool(C->Result());
}

QString TMethodAdminClient::DocCheckIn_2(int UserId, const QString &PassPhrase, QIODevice *Picture, TDBXCallback *Callback)
{
    TDBXCommand *C = MA("DocCheckIn_2");
    C->SetInt(0, UserId);
    C->SetString(1, PassPhrase);
    C->SetStream(2, Picture);
    C->SetCallback(3, Callback);
    C->ExecuteUpdate();
    return Str(C->Result());
}

QIODevice *TMethodAdminClient::DocCopyOutForPreview_2(int UserId, const QString &StoredName, int &ListId)
{
    TDBXCommand *C = MA("DocCopyOutForPreview_2");
    C->SetInt(0, UserId);
    C->SetString(1, StoredName);
    C->ExecuteUpdate();
    ListId = C->Out(0).toInt();
    return C->ResultStream();
}

bool TUserSecurityClient::IsUserNameValid(int UserId, const QString &UserName)
{
    TDBXCommand *C = US("IsUserNameValid");
    C->SetInt(0, UserId);
    C->SetString(1, UserName);
    C->ExecuteUpdate();
    return Bool(C->Result());
}

QString TUserSecurityClient::GetAccountInfo(const QString &UserName)
{
    TDBXCommand *C = US("GetAccountInfo");
    C->SetString(0, UserName);
    C->ExecuteUpdate();
    return Str(C->Result());
}

QString TUserSecurityClient::GetUserInfo(int UserId)
{
    TDBXCommand *C = US("GetUserInfo");
    C->SetInt(0, UserId);
    C->ExecuteUpdate();
    return Str(C->Result());
}

bool TUserSecurityClient::CanDeleteUser(int UserId, bool IsGroup)
{
    TDBXCommand *C = US("CanDeleteUser");
    C->SetInt(0, UserId);
    C->SetBool(1, IsGroup);
    C->ExecuteUpdate();
    return Bool(C->Result());
}

bool TUserSecurityClient::CLearUserLog(int UserId, int DateFrom, int DateTo)
{
    TDBXCommand *C = US("CLearUserLog");
    C->SetInt(0, UserId);
    C->SetInt(1, DateFrom);
    C->SetInt(2, DateTo);
    C->ExecuteUpdate();
    return Bool(C->Result());
}

bool TUserSecurityClient::Login_User(const QString &UserName, const QString &Password)
{
    TDBXCommand *C = US("Login_User");
    C->SetString(0, UserName);
    C->SetString(1, Password);
    C->ExecuteUpdate();
    return Bool(C->Result());
}

bool TUserSecurityClient::OverrideChildrenPremissions(int GroupId, int Features, int OpTable)
{
    TDBXCommand *C = US("OverrideChildrenPremissions");
    C->SetInt(0, GroupId);
    C->SetInt(1, Features);
    C->SetInt(2, OpTable);
    C->ExecuteUpdate();
    return Bool(C->Result());
}
