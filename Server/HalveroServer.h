#pragma once
// The application server's request handling: sessions, named providers and
// the methods of the server classes TMethodAdmin and TUserSecurity. The
// transports (TcpTransport, HttpTransport) hand it one request line at a time.
#include "Server/SqliteDb.h"
#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>

struct TProvider {
    QString BaseSql;   // the client's statement, or the server's own base
    QString Tail;      // filter set by SetProviderParams
};

struct TSession {
    QString Token;
    int UserId = 0;
    QString UserName;
    QString LastError;
    QHash<QString, TProvider> Providers; // by upper-cased name
    QMap<int, QByteArray> FileLists;
    int NextList = 1;
    qint64 LastUsed = 0; // msecs since epoch of the last call
};

class TCall;

class THalveroServer {
public:
    static QString Version() { return QStringLiteral("1.0.63"); }

    explicit THalveroServer(const QString &DataDir);
    ~THalveroServer();
    // Opens the database; on first start creates it with the user "admin"
    // holding AdminPassword. True when it was created now.
    bool Open(const QString &AdminPassword);
    // Optional pass phrase of application-picture uploads; empty: not checked.
    void SetUploadPassPhrase(const QString &Phrase) { FUploadPass = Phrase; }

    // Handles one request line; Emit sends interim lines (callbacks) before
    // the reply, which is returned (without its newline).
    QByteArray HandleLine(const QByteArray &Line, const std::function<void(const QByteArray &)> &Emit);
    static QByteArray ErrorReply(const QJsonValue &Id, const QString &Text);

    QString DataDir() const { return FDataDir; }

private:
    friend class TCall;
    struct TMethod {
        QString Sig;          // one letter per parameter (see HalveroServer.cpp)
        bool NeedsSession;
        bool FailSoft;        // failure is a False/empty result plus ErrorMessage
        QJsonValue FailValue;
        QJsonArray FailOut;
        void (THalveroServer::*Fn)(TCall &);
    };
    void Register();
    TSession *SessionFor(const QString &Token);

    // rights
    void UserMasks(int UserId, int &Features, int &OpTable);
    void RequireOp(TCall &C, int Bit);
    void RequireFeature(TCall &C, int Bit);
    void CheckTableWrite(TCall &C, const QString &Table, QChar Op, const QStringList &Columns, bool GroupRow);
    void WriteLog(int UserId, int OpSecurity, int OpTable, const QString &Remarks, int TableId = 0, double AutoNo = 0);
    // What the read connection lets a session see of the log (see LogScope.cpp).
    void InstallReadGuard();
    void ScopeLogReads(int UserId);
    void CheckUsersChange(TCall &C, QChar Op, bool GroupRow, const QStringList &Cols, const QVariantList &Vals,
                          const QJsonObject &Old, const QJsonObject &New);
    QString ResolveTable(const QString &Name);
    QString ProviderSql(TCall &C, const QString &Name);
    QString CheckCondition(const QString &Where);

    // TMethodAdmin
    void Get_Next_ID(TCall &C);
    void ErrorMessage(TCall &C);
    void FreeFileList(TCall &C);
    void GetVersion(TCall &C);
    void SetProviderParams(TCall &C);
    void RefreshProvider(TCall &C);
    void SetProviderSQLEncr(TCall &C);
    void CloseProvider(TCall &C);
    void CreateTableSchema(TCall &C);
    void GetTableSchema(TCall &C);
    void MigrateTableData(TCall &C);
    void UpdateTableSchema(TCall &C);
    void UpdateLogUser(TCall &C);
    void DLookup(TCall &C);
    void DCount(TCall &C);
    void DeleteRecord(TCall &C);
    void DocCopyOutForPreview(TCall &C);
    void DocCheckIn(TCall &C);
    void UpgradeImageToArchive(TCall &C);
    void Update_TableList_Schema(TCall &C);
    void DeleteVlaueLists(TCall &C);
    void GetList(TCall &C);
    void Exec(TCall &C);
    void RepairDB(TCall &C);
    void CheckIfTableExist(TCall &C);
    void GetConnectionType(TCall &C);
    void FixAutoEmpty(TCall &C);
    void DocCheckIn_2(TCall &C);
    void DocCopyOutForPreview_2(TCall &C);
    // TUserSecurity
    void IsUserNameValid(TCall &C);
    void GetAccountInfo(TCall &C);
    void GetUserInfo(TCall &C);
    void CanDeleteUser(TCall &C);
    void CLearUserLog(TCall &C);
    void Login_User(TCall &C);
    void OverrideChildrenPremissions(TCall &C);
    // providers
    void GetRecords(TCall &C);
    void ApplyUpdates(TCall &C);

    // helpers of the table methods
    void BuildUserTable(const QString &Table, const QList<struct TUserFieldDef> &Fields, const QString &CopyFrom,
                        const QMap<QString, QString> &Renames, TCall &C);
    QByteArray FieldListOf(const QString &Table);
    QString AccountText(int UserId);
    QString StoreDocument(const QByteArray &Data, const QString &Category, const QString &Table,
                          const QString &Field, qint64 AutoNo, int UserId);
    QByteArray ReadDocument(const QString &StoredName);
    // The picture of parameter StreamIndex stored under a new name (the
    // result); progress goes to the callback after it.
    void CheckInDocument(TCall &C, int StreamIndex, const QString &Category, const QString &Table,
                         const QString &Field, int AutoNo);
    // The stored file NameIndex names: its list number out, its bytes back.
    void CopyOutDocument(TCall &C, int NameIndex);
    int AddFileList(TCall &C, const QByteArray &Data);

    QString FDataDir;
    QString FUploadPass;
    TSqliteDb FDb;   // the one writer
    TSqliteDb FRo;   // read-only: provider statements and lookups run here
    QHash<QString, TMethod> FMethods;
    QHash<QString, std::shared_ptr<TSession>> FSessions;
    TSession FAnon;  // the last error of calls made without a session
    // The caller's masks, read once per call (a large apply checks every row).
    int FMaskUser = -1, FMaskFeatures = 0, FMaskOpTable = 0;
    int FLogScopeUser = 0;     // >0: the read connection shows this user's log rows only
    bool FLogScopeBusy = false; // the scoping view is being made
    bool FGuardOff = false;     // a statement prepared only to learn its columns
    friend int ReadGuard(void *, int, const char *, const char *, const char *, const char *);
};
