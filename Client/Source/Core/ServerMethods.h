#pragma once
// Proxies of the server classes TMethodAdmin and TUserSecurity. Texts are
// sent as the caller gives them; the callers apply the encodings the protocol
// asks for (WireEncoding.h). A failure is a False, empty or null result, after
// which ErrorMessage holds the server's text; a transport failure or a server
// exception raises EDBXError.
//
// Streams given to a call are freed by the connection layer. A stream a call
// returns belongs to the proxy until that method is called again; callers
// copy it and then release the server's copy with FreeFileList.
#include "Platform/Remote/DSAdminClient.h"
#include <QJsonArray>

class TMethodAdminClient : public TDSAdminClient {
public:
    explicit TMethodAdminClient(TSQLConnection *DBXConnection) : TDSAdminClient(DBXConnection) {}

    int Get_Next_ID(const QString &Table, const QString &KeyField, const QString &Filter);
    QString ErrorMessage();
    bool FreeFileList(int ListId);
    QString GetVersion();
    bool SetProviderParams(const QString &ProviderName, const QString &Text);
    bool RefreshProvider(const QString &ProviderName);
    bool SetProviderSQLEncr(const QString &ProviderName, const QString &Sql, const QString &Third);
    bool CloseProvider(const QString &ProviderName);
    // A provider whose statement the server builds: Table, its Columns joined
    // by ",", and Filter as column = value pairs (values bound by the server).
    bool SetProviderPick(const QString &ProviderName, const QString &Table, const QString &Columns, const QJsonObject &Filter);
    // The card-print list's provider: the records of Table that UserId (0:
    // the session's user) entered, Columns joined by ",", Filter as column =
    // value pairs, card dates between DateFrom and DateTo (yyyy-mm-dd, either
    // may be empty). The server builds the statement and binds the values;
    // Statement and Params are what it built.
    bool SetProviderCardList(const QString &ProviderName, const QString &Table, const QString &Columns,
                             const QJsonObject &Filter, const QString &DateFrom, const QString &DateTo, int UserId,
                             QString &Statement, QJsonArray &Params);
    bool CreateTableSchema(const QString &Table, QIODevice *Schema, TDBXCallback *Callback, int Zero);
    QIODevice *GetTableSchema(const QString &Table, TDBXCallback *Callback, int Zero, int &ListId);
    bool MigrateTableData(const QString &Table, const QString &Definition, QIODevice *Data, TDBXCallback *Callback,
                          int UserId);
    // A migration over several calls: Begin gives the import's id (empty on
    // refusal), each Append sends one block of rows (ImportBlock.h), Finish
    // makes the table; Cancel, or any refused call, drops what was sent.
    QString BeginTableImport(const QString &Table, const QString &Definition);
    bool AppendImportRows(const QString &ImportId, const QByteArray &Block, TDBXCallback *Callback);
    bool FinishTableImport(const QString &ImportId);
    bool CancelTableImport(const QString &ImportId);
    // The stored values an update with this field list would alter, per
    // field ({"field", "kind": cut|round|logical|refused, "count", "size",
    // "examples"}) into Altered; nothing is changed. False when the server
    // refused the list. UpdateTableSchema's closing number 1 converts such
    // values, 0 refuses the change. Asked is what CheckTableSchema gave the
    // question the user answered: the server refuses the update when the
    // values it would delete or convert are no longer those.
    bool CheckTableSchema(const QString &Table, const QByteArray &Schema, const QString &DeletedFields,
                          const QString &RenamedFields, QJsonArray &Altered);
    bool UpdateTableSchema(const QString &Table, QIODevice *Schema, const QString &DeletedFields,
                           const QString &RenamedFields, TDBXCallback *Callback, int Zero, const QJsonArray &Asked = {});
    void UpdateLogUser(int UserId, int OpSecurity, int OpTable, const QString &Remarks, qint16 TableId, double AutoNo);
    QString DLookup(const QString &Table, const QString &Field, const QString &Where);
    int DCount(const QString &Table, const QString &Where);
    bool DeleteRecord(const QString &Table, const QString &Where);
    QIODevice *DocCopyOutForPreview(int AutoNo, int UserId, const QString &Table, const QString &Field,
                                    const QString &StoredName, int &ListId);
    QString DocCheckIn(int AutoNo, int UserId, const QString &Table, const QString &Field, QIODevice *Picture,
                       TDBXCallback *Callback, const QString &Category);
    // Takes back a picture this session checked in whose record could not
    // be saved; false for any other document.
    bool DocDiscard(const QString &StoredName);
    // The largest picture, in bytes, that the server stores (in its archive
    // or in a picture column); 0 when the server does not say.
    qint64 GetDocumentLimit();
    bool UpgradeImageToArchive(const QString &Table, TDBXCallback *Callback);
    void Update_TableList_Schema(const QString &Table, const QString &A, const QString &B, const QString &C);
    bool DeleteVlaueLists(int ListId, int UserId, const QString &ProviderName);
    bool GetList(int ListId, QString &Items);
    // A value list's values ("id.text|id.text"), for user tables' List columns.
    bool GetValueList(int ListId, QString &Items);
    bool Exec(const QString &Sql);
    void RepairDB(int UserId, TDBXCallback *Callback, bool Flag);
    bool CheckIfTableExist(const QString &Table);
    // False means the request failed; IsAccess is then unspecified.
    bool GetConnectionType(bool &IsAccess);
    bool FixAutoEmpty(const QString &Table, TDBXCallback *Callback, int Zero);
    QString DocCheckIn_2(int UserId, const QString &PassPhrase, QIODevice *Picture, TDBXCallback *Callback);
    QIODevice *DocCopyOutForPreview_2(int UserId, const QString &StoredName, int &ListId);
    // The print rules of one record's card (TableId 0: the employee card of
    // employee AutoNo), decided by the server; with Count the card is counted
    // and logged as printed. Returns the server's verdict (0 allowed,
    // 1 password needed, 2 refused) and the print count after the call.
    int CountCardPrint(qint16 TableId, double AutoNo, const QString &Password, bool Count, int &PrintCount);
    // Takes back the count and log row of the card this session counted last
    // for the record, whose document was not written after all; the print
    // count after the call.
    int TakeBackCardPrint(qint16 TableId, double AutoNo);
    // Stores a card design's properties (RepId 0: a new design) and, for a
    // default design, clears the table's other defaults, in one transaction.
    // The row's Rep_ID, 0 on failure.
    int SaveCardDetails(qint16 TableId, qint16 RepId, const QJsonObject &Properties);
    // Makes the design the table's default (clearing every other design's
    // flag in the same transaction), or takes the flag from it.
    bool SetDefaultCardDesign(qint16 TableId, qint16 RepId, bool Default);
};

class TUserSecurityClient : public TDSAdminClient {
public:
    explicit TUserSecurityClient(TSQLConnection *DBXConnection) : TDSAdminClient(DBXConnection) {}

    bool IsUserNameValid(int UserId, const QString &UserName);
    QString GetAccountInfo(const QString &UserName);
    QString GetUserInfo(int UserId);
    bool CanDeleteUser(int UserId, bool IsGroup);
    bool CLearUserLog(int UserId, int DateFrom, int DateTo);
    bool Login_User(const QString &UserName, const QString &Password);
    bool OverrideChildrenPremissions(int GroupId, int Features, int OpTable);
};
