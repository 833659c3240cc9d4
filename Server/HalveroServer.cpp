#include "Server/HalveroServer.h"
#include "Server/CallAccess.h"
#include "Server/DataPacket.h"
#include "Server/Passwords.h"
#include "Server/Schema.h"
#include "Server/SqlTranslate.h"
#include "Platform/Remote/WireEncoding.h"
#include "Platform/Base/LetterCode.h"
#include <sqlite3.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <charconv>
#include <cmath>

static const QString NoRight = QStringLiteral("You have no premission to do this task");

// ---------------------------------------------------------------------------
THalveroServer::THalveroServer(const QString &DataDir) : FDataDir(QDir(DataDir).absolutePath()) { Register(); }
THalveroServer::~THalveroServer() = default;

bool THalveroServer::Open(const QString &AdminPassword)
{
    QDir().mkpath(FDataDir);
    QDir().mkpath(FDataDir + QStringLiteral("/archive"));
    FDb.Open(FDataDir + QStringLiteral("/halvero.db"), false);
    const bool Created = CreateSystemSchema(FDb, AdminPassword);
    FRo.Open(FDataDir + QStringLiteral("/halvero.db"), true);
    // The database holds password hashes: readable by the server's user only.
    QFile::setPermissions(FDataDir + QStringLiteral("/halvero.db"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    InstallReadGuard();
    return Created;
}

void THalveroServer::Register()
{
    using S = THalveroServer;
    const QJsonValue F(false), E{QString()}, Z(0), N = QJsonValue::Null;
    auto Add = [this](const char *Name, const char *Sig, bool Session, bool Soft, QJsonValue Fail, QJsonArray FailOut,
                      void (THalveroServer::*Fn)(TCall &)) {
        FMethods.insert(QString::fromLatin1(Name), TMethod{QString::fromLatin1(Sig), Session, Soft, Fail, FailOut, Fn});
    };
    // Signature letters: i Int32, h Int16, d Double, b Boolean, s WideString,
    // S Stream (object or null), c Callback (object or null), o JSON object.
    Add("TMethodAdmin.Get_Next_ID", "sss", true, true, Z, {}, &S::Get_Next_ID);
    Add("TMethodAdmin.ErrorMessage", "", false, false, E, {}, &S::ErrorMessage);
    Add("TMethodAdmin.FreeFileList", "i", true, true, F, {}, &S::FreeFileList);
    Add("TMethodAdmin.GetVersion", "", false, false, E, {}, &S::GetVersion);
    Add("TMethodAdmin.SetProviderParams", "ss", true, true, F, {}, &S::SetProviderParams);
    Add("TMethodAdmin.RefreshProvider", "s", true, true, F, {}, &S::RefreshProvider);
    Add("TMethodAdmin.SetProviderSQLEncr", "sss", true, true, F, {}, &S::SetProviderSQLEncr);
    Add("TMethodAdmin.CloseProvider", "s", true, true, F, {}, &S::CloseProvider);
    Add("TMethodAdmin.CreateTableSchema", "sSci", true, true, F, {}, &S::CreateTableSchema);
    Add("TMethodAdmin.GetTableSchema", "sci", true, true, N, {0}, &S::GetTableSchema);
    Add("TMethodAdmin.MigrateTableData", "ssSci", true, true, F, {}, &S::MigrateTableData);
    Add("TMethodAdmin.UpdateTableSchema", "sSssci", true, true, F, {}, &S::UpdateTableSchema);
    Add("TMethodAdmin.UpdateLogUser", "iiishd", true, false, N, {}, &S::UpdateLogUser);
    Add("TMethodAdmin.DLookup", "sss", true, true, E, {}, &S::DLookup);
    Add("TMethodAdmin.DCount", "ss", true, true, Z, {}, &S::DCount);
    Add("TMethodAdmin.DeleteRecord", "ss", true, true, F, {}, &S::DeleteRecord);
    Add("TMethodAdmin.DocCopyOutForPreview", "iisss", true, true, N, {0}, &S::DocCopyOutForPreview);
    Add("TMethodAdmin.DocCheckIn", "iissScs", true, true, E, {}, &S::DocCheckIn);
    Add("TMethodAdmin.UpgradeImageToArchive", "sc", true, true, F, {}, &S::UpgradeImageToArchive);
    Add("TMethodAdmin.Update_TableList_Schema", "ssss", true, false, N, {}, &S::Update_TableList_Schema);
    Add("TMethodAdmin.DeleteVlaueLists", "iis", true, true, F, {}, &S::DeleteVlaueLists);
    Add("TMethodAdmin.GetList", "i", true, true, F, {QString()}, &S::GetList);
    Add("TMethodAdmin.Exec", "s", true, true, F, {}, &S::Exec);
    Add("TMethodAdmin.RepairDB", "icb", true, false, N, {}, &S::RepairDB);
    Add("TMethodAdmin.CheckIfTableExist", "s", true, true, F, {}, &S::CheckIfTableExist);
    Add("TMethodAdmin.GetConnectionType", "", false, true, F, {false}, &S::GetConnectionType);
    Add("TMethodAdmin.FixAutoEmpty", "sci", true, true, F, {}, &S::FixAutoEmpty);
    Add("TMethodAdmin.DocCheckIn_2", "isSc", true, true, E, {}, &S::DocCheckIn_2);
    Add("TMethodAdmin.DocCopyOutForPreview_2", "is", true, true, N, {0}, &S::DocCopyOutForPreview_2);
    Add("TUserSecurity.IsUserNameValid", "is", true, true, F, {}, &S::IsUserNameValid);
    Add("TUserSecurity.GetAccountInfo", "s", true, true, E, {}, &S::GetAccountInfo);
    Add("TUserSecurity.GetUserInfo", "i", true, true, E, {}, &S::GetUserInfo);
    Add("TUserSecurity.CanDeleteUser", "ib", true, true, F, {}, &S::CanDeleteUser);
    Add("TUserSecurity.CLearUserLog", "iii", true, true, F, {}, &S::CLearUserLog);
    Add("TUserSecurity.Login_User", "ss", false, true, F, {}, &S::Login_User);
    Add("TUserSecurity.OverrideChildrenPremissions", "iii", true, true, F, {}, &S::OverrideChildrenPremissions);
    Add("Provider.GetRecords", "so", true, false, N, {}, &S::GetRecords);
    Add("Provider.ApplyUpdates", "so", true, false, N, {}, &S::ApplyUpdates);
}

TSession *THalveroServer::SessionFor(const QString &Token)
{
    if (Token.isEmpty())
        return nullptr;
    auto It = FSessions.find(Token);
    if (It == FSessions.end())
        return nullptr;
    (*It)->LastUsed = QDateTime::currentMSecsSinceEpoch();
    return It->get();
}

QByteArray THalveroServer::ErrorReply(const QJsonValue &Id, const QString &Text)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("id"), Id}, {QStringLiteral("error"), Text}})
        .toJson(QJsonDocument::Compact);
}

static bool ParamFits(QChar Kind, const QJsonValue &V)
{
    switch (Kind.unicode()) {
    case 'i': case 'h':
        return V.isDouble() && std::floor(V.toDouble()) == V.toDouble() && std::fabs(V.toDouble()) <= 2147483647.0 &&
               (Kind != u'h' || std::fabs(V.toDouble()) <= 32768.0);
    case 'd': return V.isDouble();
    case 'b': return V.isBool();
    case 's': return V.isString();
    case 'S': return V.isNull() || (V.isObject() && V.toObject().value(QLatin1String("base64")).isString());
    case 'c': return V.isNull() || (V.isObject() && V.toObject().value(QLatin1String("callback")).isDouble());
    case 'o': return V.isObject() || V.isNull();
    }
    return false;
}

QByteArray THalveroServer::HandleLine(const QByteArray &Line, const std::function<void(const QByteArray &)> &Emit)
{
    QJsonParseError Pe;
    const QJsonDocument Doc = QJsonDocument::fromJson(Line, &Pe);
    if (Pe.error != QJsonParseError::NoError || !Doc.isObject())
        return ErrorReply(QJsonValue::Null, QStringLiteral("Malformed request: %1").arg(Pe.errorString()));
    const QJsonObject Req = Doc.object();
    const QJsonValue Id = Req.value(QLatin1String("id"));
    const QString Name = Req.value(QLatin1String("method")).toString();
    const auto It = FMethods.constFind(Name);
    if (It == FMethods.constEnd())
        return ErrorReply(Id, QStringLiteral("Unknown method: %1").arg(Name));
    const TMethod &M = *It;
    const QJsonValue PV = Req.value(QLatin1String("params"));
    const QJsonArray Params = PV.isUndefined() ? QJsonArray() : PV.toArray();
    if (!PV.isUndefined() && !PV.isArray())
        return ErrorReply(Id, QStringLiteral("params must be an array"));
    if (Params.size() != M.Sig.size())
        return ErrorReply(Id, QStringLiteral("%1 takes %2 parameters, %3 given").arg(Name).arg(M.Sig.size()).arg(Params.size()));
    for (int I = 0; I < Params.size(); ++I)
        if (!ParamFits(M.Sig[I], Params[I]))
            return ErrorReply(Id, QStringLiteral("%1: parameter %2 has the wrong type").arg(Name).arg(I + 1));

    TSession *Session = SessionFor(Req.value(QLatin1String("session")).toString());
    if (M.NeedsSession && !Session)
        return ErrorReply(Id, QStringLiteral("Not logged in: this call needs a session"));
    TCall C(Id, Params, Session ? Session : &FAnon, Emit);
    FMaskUser = -1; // rights are read afresh for every call
    try {
        ScopeLogReads(Session ? Session->UserId : 0);
        (this->*M.Fn)(C);
    } catch (const TProtocolError &E) {
        C.S().LastError = E.Text;
        FDb.Rollback();
        return ErrorReply(Id, E.Text);
    } catch (const TServerError &E) {
        FDb.Rollback();
        C.S().LastError = E.Text();
        if (!M.FailSoft)
            return ErrorReply(Id, E.Text());
        C.Result = M.FailValue;
        C.RawResult.clear();
        C.Out = M.FailOut;
    } catch (const std::exception &E) {
        FDb.Rollback();
        C.S().LastError = QString::fromUtf8(E.what());
        return ErrorReply(Id, C.S().LastError);
    }
    QByteArray Reply = "{\"id\":" + QJsonDocument(QJsonArray{Id}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    Reply += ",\"result\":";
    if (!C.RawResult.isEmpty())
        Reply += C.RawResult;
    else
        Reply += QJsonDocument(QJsonArray{C.Result}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    Reply += ",\"out\":" + QJsonDocument(C.Out).toJson(QJsonDocument::Compact);
    if (!C.NewSession.isEmpty())
        Reply += ",\"session\":\"" + C.NewSession.toLatin1() + '"';
    Reply += '}';
    return Reply;
}

// ---------------------------------------------------------------------------
// Rights

void THalveroServer::UserMasks(int UserId, int &Features, int &OpTable)
{
    if (UserId == FMaskUser) {
        Features = FMaskFeatures;
        OpTable = FMaskOpTable;
        return;
    }
    TSqlStatement S(FDb.Handle(), QStringLiteral("SELECT Features, Op_Table FROM secUsers WHERE User_ID=?1"));
    S.Bind(1, UserId);
    if (S.Next()) {
        Features = int(S.Int(0));
        OpTable = int(S.Int(1));
    } else {
        Features = OpTable = 0;
    }
    FMaskUser = UserId;
    FMaskFeatures = Features;
    FMaskOpTable = OpTable;
}

void THalveroServer::RequireOp(TCall &C, int Bit)
{
    int F, O;
    UserMasks(C.S().UserId, F, O);
    if (!((O >> Bit) & 1))
        throw TServerError(NoRight);
}

void THalveroServer::RequireFeature(TCall &C, int Bit)
{
    int F, O;
    UserMasks(C.S().UserId, F, O);
    if (!((F >> Bit) & 1))
        throw TServerError(NoRight);
}

// Which right a write to a table needs. Op is 'i' insert, 'm' modify, 'd' delete.
void THalveroServer::CheckTableWrite(TCall &C, const QString &Table, QChar Op, const QStringList &Columns, bool GroupRow)
{
    int F, O;
    UserMasks(C.S().UserId, F, O);
    auto Need = [](bool Has) {
        if (!Has)
            throw TServerError(NoRight);
    };
    const QString T = Table.toLower();
    if (T == QLatin1String("secusers")) {
        const bool PermCols = Columns.contains(QStringLiteral("features"), Qt::CaseInsensitive) ||
                              Columns.contains(QStringLiteral("op_table"), Qt::CaseInsensitive);
        if (Op == u'd')
            Need((F >> (GroupRow ? 1 : 3)) & 1);
        else if (Op == u'i')
            Need((F >> (GroupRow ? 0 : 2)) & 1);
        else
            Need(((F >> (GroupRow ? 0 : 2)) & 1) || (F >> 4 & 1));
        if (Op == u'm' && PermCols)
            Need(F >> 4 & 1);
        return;
    }
    if (T == QLatin1String("seclog") || T == QLatin1String("doc_archive"))
        throw TServerError(NoRight);
    if (T == QLatin1String("settings"))
        return; // every user's login fills missing settings with their defaults
    if (T == QLatin1String("table_list")) {
        Need(O & 1);
        return;
    }
    if (T == QLatin1String("table_reports")) {
        Need(O >> 2 & 1);
        return;
    }
    // Records, program lists, value lists and clocks: the data rights.
    if (Op == u'i')
        Need(O >> 3 & 1);
    else if (Op == u'd')
        Need(O >> 4 & 1);
    else {
        // Printing a card counts it: a change of the print count alone is
        // what any user who may print does.
        bool PrintOnly = !Columns.isEmpty();
        for (const QString &Col : Columns)
            if (Col.compare(QLatin1String("Print_count"), Qt::CaseInsensitive) != 0)
                PrintOnly = false;
        Need(PrintOnly || (O >> 5 & 1));
    }
}

void THalveroServer::WriteLog(int UserId, int OpSecurity, int OpTable, const QString &Remarks, int TableId, double AutoNo)
{
    const QDateTime Now = QDateTime::currentDateTime();
    const int Date = Now.date().year() * 10000 + Now.date().month() * 100 + Now.date().day();
    const QTime T = Now.time();
    const int Time = T.hour() * 1000000 + T.minute() * 10000 + T.second() * 100 + T.msec() / 10;
    FDb.Exec(QStringLiteral("INSERT INTO secLog (Log_date, Log_time, User_id, Op_security, Op_Table, Table_ID, Auto_No,"
                            " OP_Remarks) VALUES (?1,?2,?3,?4,?5,?6,?7,?8)"),
             {Date, Time, UserId, OpSecurity, OpTable, TableId, AutoNo, Remarks.left(100)});
}

// A table named by the client: must exist; its stored spelling is returned.
QString THalveroServer::ResolveTable(const QString &Name)
{
    QString N = Name.trimmed();
    if (N.startsWith(u'[') && N.endsWith(u']'))
        N = N.mid(1, N.size() - 2);
    const QString Real = FDb.TableName(N);
    if (Real.isEmpty() || Real.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) ||
        Real.compare(QLatin1String("Doc_Archive"), Qt::CaseInsensitive) == 0)
        throw TServerError(QStringLiteral("Table not found: %1").arg(Name));
    return Real;
}

// A condition text joins a statement the server builds; it may not end it or
// start another.
QString THalveroServer::CheckCondition(const QString &Where)
{
    const QString W = TranslateSql(Where).trimmed();
    return W;
}

// ---------------------------------------------------------------------------
// TMethodAdmin: general

void THalveroServer::GetVersion(TCall &C) { C.Result = Version(); }
void THalveroServer::ErrorMessage(TCall &C) { C.Result = C.S().LastError; }

void THalveroServer::GetConnectionType(TCall &C)
{
    // SQLite takes the Access branch of the client (wide texts, Access DDL).
    C.Out = QJsonArray{true};
    C.Result = true;
}

void THalveroServer::CheckIfTableExist(TCall &C)
{
    const QString T = FDb.TableName(C.Str(0).trimmed());
    C.Result = !T.isEmpty() && !T.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
}

void THalveroServer::Get_Next_ID(TCall &C)
{
    const QString Table = ResolveTable(C.Str(0));
    const QString Key = C.Str(1).trimmed();
    if (!FDb.Columns(Table).contains(Key, Qt::CaseInsensitive))
        throw TServerError(QStringLiteral("Field not found: %1").arg(Key));
    QString Sql = QStringLiteral("SELECT IFNULL(MAX(%1),0)+1 FROM %2").arg(QuoteIdent(Key), QuoteIdent(Table));
    if (!C.Str(2).trimmed().isEmpty())
        Sql += QStringLiteral(" WHERE ") + CheckCondition(C.Str(2));
    TSqlStatement S(FRo.Handle(), Sql);
    if (S.HasTail() || !S.IsReadOnly())
        throw TServerError(QStringLiteral("Invalid filter"));
    C.Result = S.Next() ? int(S.Int(0)) : 1;
}

void THalveroServer::DLookup(TCall &C)
{
    const QString Table = ResolveTable(C.Str(0));
    QString Field = C.Str(1).trimmed();
    if (Field.startsWith(u'[') && Field.endsWith(u']'))
        Field = Field.mid(1, Field.size() - 2);
    if (!FDb.Columns(Table).contains(Field, Qt::CaseInsensitive))
        throw TServerError(QStringLiteral("Field not found: %1").arg(Field));
    QString Sql = QStringLiteral("SELECT %1 FROM %2").arg(QuoteIdent(Field), QuoteIdent(Table));
    if (!C.Str(2).trimmed().isEmpty())
        Sql += QStringLiteral(" WHERE ") + CheckCondition(C.Str(2));
    Sql += QStringLiteral(" LIMIT 1");
    TSqlStatement S(FRo.Handle(), Sql);
    if (S.HasTail() || !S.IsReadOnly())
        throw TServerError(QStringLiteral("Invalid condition"));
    C.Result = S.Next() && !S.IsNull(0) ? S.Value(0).toString() : QString();
    if (Table.compare(QLatin1String("secUsers"), Qt::CaseInsensitive) == 0 &&
        Field.compare(QLatin1String("User_pass"), Qt::CaseInsensitive) == 0)
        C.Result = QString();
}

void THalveroServer::DCount(TCall &C)
{
    // Through CountRecords both texts arrive encoded (the name letter-encoded,
    // the condition URL-and-letter); the table designer sends them plain.
    QString Table = C.Str(0), Where = C.Str(1);
    if (FDb.TableName(Table).isEmpty() && LooksLetterEncoded(Table)) {
        Table = DecodeLetters(Table);
        Where = Where.isEmpty() ? Where : UrlAndLetterDecode(Where);
    }
    const QString Real = FDb.TableName(Table.trimmed());
    if (Real.isEmpty()) {
        C.S().LastError = QStringLiteral("Table not found: %1").arg(Table);
        C.Result = 0; // a table that does not exist holds no rows
        return;
    }
    QString Sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(QuoteIdent(Real));
    if (!Where.trimmed().isEmpty())
        Sql += QStringLiteral(" WHERE ") + CheckCondition(Where);
    TSqlStatement S(FRo.Handle(), Sql);
    if (S.HasTail() || !S.IsReadOnly())
        throw TServerError(QStringLiteral("Invalid condition"));
    C.Result = S.Next() ? int(S.Int(0)) : 0;
}

void THalveroServer::DeleteRecord(TCall &C)
{
    const QString Table = ResolveTable(C.Str(0));
    const QString Where = C.Str(1).trimmed();
    if (Where.isEmpty())
        throw TServerError(QStringLiteral("A condition is required to delete records"));
    CheckTableWrite(C, Table, u'd', {}, false);
    if (Table.compare(QLatin1String("secUsers"), Qt::CaseInsensitive) == 0)
        throw TServerError(NoRight); // users go through the security window's checks
    FDb.Begin();
    TSqlStatement S(FDb.Handle(), QStringLiteral("DELETE FROM %1 WHERE %2").arg(QuoteIdent(Table), CheckCondition(Where)));
    if (S.HasTail())
        throw TServerError(QStringLiteral("Invalid condition"));
    S.Run();
    FDb.Commit();
    C.Result = true;
}

void THalveroServer::Exec(TCall &C)
{
    const QString Sql = TranslateSql(UrlAndLetterDecode(C.Str(0))).trimmed();
    const QString Kw = FirstKeyword(Sql);
    TSqlStatement Probe(FDb.Handle(), Sql);
    if (Probe.HasTail())
        throw TServerError(QStringLiteral("Only one statement may be run at a time"));
    QChar Op;
    QRegularExpression Re;
    if (Kw == QLatin1String("UPDATE")) {
        Op = u'm';
        Re.setPattern(QStringLiteral("^\\s*UPDATE\\s+(?:\\[([^\\]]+)\\]|\"([^\"]+)\"|([\\w]+))"));
    } else if (Kw == QLatin1String("DELETE")) {
        Op = u'd';
        Re.setPattern(QStringLiteral("^\\s*DELETE\\s+(?:\\*\\s+)?FROM\\s+(?:\\[([^\\]]+)\\]|\"([^\"]+)\"|([\\w]+))"));
    } else if (Kw == QLatin1String("INSERT")) {
        Op = u'i';
        Re.setPattern(QStringLiteral("^\\s*INSERT\\s+INTO\\s+(?:\\[([^\\]]+)\\]|\"([^\"]+)\"|([\\w]+))"));
    } else {
        throw TServerError(QStringLiteral("Only UPDATE, INSERT and DELETE statements may be run"));
    }
    Re.setPatternOptions(QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const auto Mt = Re.match(Sql);
    if (!Mt.hasMatch())
        throw TServerError(QStringLiteral("Cannot tell which table the statement changes"));
    QString Table = Mt.captured(1);
    if (Table.isEmpty())
        Table = Mt.captured(2);
    if (Table.isEmpty())
        Table = Mt.captured(3);
    Table = ResolveTable(Table);
    if (Table.compare(QLatin1String("secUsers"), Qt::CaseInsensitive) == 0)
        throw TServerError(NoRight);
    CheckTableWrite(C, Table, Op, {}, false);
    FDb.Begin();
    Probe.Run();
    FDb.Commit();
    C.Result = true;
}

void THalveroServer::UpdateLogUser(TCall &C)
{
    // The row is written for the session's user: the log says who did what.
    WriteLog(C.S().UserId, C.Int(1), C.Int(2), C.Str(3), C.Int(4), C.Dbl(5));
    C.Result = QJsonValue::Null;
}

// ---------------------------------------------------------------------------
// Providers

static QString Upper(const QString &S) { return S.trimmed().toUpper(); }

// Statements the server keeps for providers the client binds to directly;
// SetProviderParams supplies the tail.
static QString ServerBase(const QString &Name)
{
    const QString N = Upper(Name);
    if (N == QLatin1String("USER_LOG"))
        return QStringLiteral("SELECT secLog.*, secUsers.User_name, Table_List.Table_Name FROM (secLog INNER JOIN secUsers"
                              " ON secLog.User_id = secUsers.User_ID) LEFT JOIN Table_List ON secLog.Table_ID ="
                              " Table_List.Table_id ");
    if (N == QLatin1String("FINGER_SEARCH"))
        return QStringLiteral("SELECT * FROM Clocks ");
    return QStringLiteral("SELECT * ");
}

void THalveroServer::SetProviderSQLEncr(TCall &C)
{
    const QString Name = DecodeLetters(C.Str(0));
    const QString Sql = UrlAndLetterDecode(C.Str(1));
    if (Name.trimmed().isEmpty())
        throw TServerError(QStringLiteral("Provider name is empty"));
    // A refused statement also drops the provider's earlier one, so a later
    // open cannot quietly run that.
    C.S().Providers.remove(Upper(Name));
    TranslateSql(Sql);
    TProvider &P = C.S().Providers[Upper(Name)];
    P.BaseSql = Sql;
    P.Tail.clear();
    C.Result = true;
}

void THalveroServer::SetProviderParams(TCall &C)
{
    const QString N = Upper(C.Str(0));
    auto It = C.S().Providers.find(N);
    if (It == C.S().Providers.end())
        It = C.S().Providers.insert(N, TProvider{ServerBase(C.Str(0)), QString()});
    It->Tail = C.Str(1);
    C.Result = true;
}

void THalveroServer::RefreshProvider(TCall &C)
{
    // Every fetch runs the statement afresh, so there is nothing cached to drop.
    C.Result = true;
}

void THalveroServer::CloseProvider(TCall &C)
{
    C.S().Providers.remove(Upper(C.Str(0)));
    C.Result = true;
}

QString THalveroServer::ProviderSql(TCall &C, const QString &Name)
{
    const auto It = C.S().Providers.constFind(Upper(Name));
    QString Sql = It == C.S().Providers.constEnd() ? QString() : It->BaseSql + It->Tail;
    if (Sql.trimmed().isEmpty())
        throw TServerError(QStringLiteral("Provider %1 has no statement").arg(Name));
    Sql = TranslateSql(Sql).trimmed();
    const QString Kw = FirstKeyword(Sql);
    if (Kw != QLatin1String("SELECT") && Kw != QLatin1String("WITH"))
        throw TServerError(QStringLiteral("A provider statement must be one SELECT"));
    return Sql;
}

namespace {

struct TColType {
    QString Type;
    int Size = 0;
};

TColType TypeOfDecl(const QString &Decl, int Kind)
{
    const QString D = Decl.toUpper();
    static const QRegularExpression SizeRe(QStringLiteral("\\((\\d+)"));
    const auto M = SizeRe.match(D);
    const int Size = M.hasMatch() ? M.captured(1).toInt() : 0;
    if (D.startsWith(QLatin1String("AUTOINC"))) return {QStringLiteral("autoinc"), 0};
    if (D.contains(QLatin1String("CHAR"))) return {QStringLiteral("widestring"), Size > 0 ? Size : 255};
    if (D == QLatin1String("BIT") || D.startsWith(QLatin1String("BOOL"))) return {QStringLiteral("boolean"), 0};
    if (D == QLatin1String("SMALLINT") || D == QLatin1String("TINYINT")) return {QStringLiteral("smallint"), 0};
    if (D == QLatin1String("BIGINT")) return {QStringLiteral("largeint"), 0};
    if (D.contains(QLatin1String("INT"))) return {QStringLiteral("integer"), 0};
    if (D.startsWith(QLatin1String("DECIMAL")) || D.startsWith(QLatin1String("NUMERIC"))) return {QStringLiteral("bcd"), 0};
    if (D.contains(QLatin1String("DOUBLE")) || D.contains(QLatin1String("FLOAT")) || D.contains(QLatin1String("REAL")) ||
        D == QLatin1String("MONEY"))
        return {QStringLiteral("float"), 0};
    if (D == QLatin1String("DATETIME") || D == QLatin1String("TIMESTAMP")) return {QStringLiteral("datetime"), 0};
    if (D == QLatin1String("DATE")) return {QStringLiteral("date"), 0};
    if (D == QLatin1String("TIME")) return {QStringLiteral("time"), 0};
    if (D.contains(QLatin1String("BINARY")) || D.contains(QLatin1String("BLOB")) || D.contains(QLatin1String("OLE")) ||
        D == QLatin1String("IMAGE"))
        return {QStringLiteral("blob"), 0};
    if (D == QLatin1String("MEMO") || D == QLatin1String("TEXT") || D == QLatin1String("NTEXT")) return {QStringLiteral("memo"), 0};
    if (!D.isEmpty()) return {QStringLiteral("widestring"), 255};
    // An expression: the first row's value decides.
    switch (Kind) {
    case SQLITE_INTEGER: return {QStringLiteral("largeint"), 0};
    case SQLITE_FLOAT: return {QStringLiteral("float"), 0};
    case SQLITE_BLOB: return {QStringLiteral("blob"), 0};
    default: return {QStringLiteral("widestring"), 255};
    }
}

void AppendJsonString(QByteArray &Out, const char *P, int Len)
{
    static const char Hex[] = "0123456789abcdef";
    Out += '"';
    int Run = 0; // start of the pending span that needs no escaping
    for (int I = 0; I < Len; ++I) {
        const unsigned char C = static_cast<unsigned char>(P[I]);
        if (C >= 0x20 && C != '"' && C != '\\')
            continue;
        Out.append(P + Run, I - Run);
        Run = I + 1;
        switch (C) {
        case '"': Out += "\\\""; break;
        case '\\': Out += "\\\\"; break;
        case '\n': Out += "\\n"; break;
        case '\r': Out += "\\r"; break;
        case '\t': Out += "\\t"; break;
        default:
            Out += "\\u00";
            Out += Hex[C >> 4];
            Out += Hex[C & 15];
        }
    }
    Out.append(P + Run, Len - Run);
    Out += '"';
}

void AppendInt(QByteArray &Out, qint64 V)
{
    char Buf[24];
    const auto R = std::to_chars(Buf, Buf + sizeof Buf, V);
    Out.append(Buf, R.ptr - Buf);
}

void AppendDouble(QByteArray &Out, double V)
{
    char Buf[32];
    const auto R = std::to_chars(Buf, Buf + sizeof Buf, V);
    Out.append(Buf, R.ptr - Buf);
}

void AppendJsonString(QByteArray &Out, const QString &S)
{
    const QByteArray U = S.toUtf8();
    AppendJsonString(Out, U.constData(), int(U.size()));
}

struct TTableInfo {
    QStringList Keys;
    QHash<QString, bool> NotNull;
    QHash<QString, QString> Decl;
};

TTableInfo TableInfo(sqlite3 *Db, const QString &Table)
{
    TTableInfo I;
    TSqlStatement S(Db, QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1) ORDER BY pk"));
    S.Bind(1, Table);
    while (S.Next()) {
        const QString N = S.Text(0);
        I.Decl.insert(N.toLower(), S.Text(1));
        I.NotNull.insert(N.toLower(), S.Int(2) != 0);
        if (S.Int(3) > 0)
            I.Keys << N;
    }
    return I;
}

} // namespace

void THalveroServer::GetRecords(TCall &C)
{
    const QString Sql = ProviderSql(C, C.Str(0));
    TSqlStatement S(FRo.Handle(), Sql);
    if (S.HasTail())
        throw TServerError(QStringLiteral("A provider statement must be one SELECT"));
    if (!S.IsReadOnly())
        throw TServerError(QStringLiteral("A provider statement may only read"));
    const QJsonObject Params = C.Obj(1);
    for (auto It = Params.begin(); It != Params.end(); ++It) {
        const int Ix = S.ParamIndex(It.key());
        if (Ix <= 0)
            throw TServerError(QStringLiteral("Unknown parameter: %1").arg(It.key()));
        S.Bind(Ix, It.value().toVariant());
    }
    const int N = S.ColumnCount();
    bool HasRow = S.Next();
    // Field descriptions: declared type, origin table and key.
    QHash<QString, TTableInfo> Infos;
    QList<TColType> Types;
    QList<bool> Hidden;
    QByteArray Out;
    Out.reserve(1 << 16);
    Out += "{\"fields\":[";
    for (int I = 0; I < N; ++I) {
        const QString Table = S.OriginTable(I);
        const QString Origin = S.OriginColumn(I);
        TColType T = TypeOfDecl(S.DeclType(I), HasRow ? S.ColumnKind(I) : SQLITE_NULL);
        bool Key = false, Required = false;
        if (!Table.isEmpty()) {
            if (!Infos.contains(Table))
                Infos.insert(Table, TableInfo(FRo.Handle(), Table));
            const TTableInfo &Ti = Infos[Table];
            Key = Ti.Keys.contains(Origin, Qt::CaseInsensitive);
            Required = Ti.NotNull.value(Origin.toLower());
            if (!Key && Ti.Keys.isEmpty() && Origin.compare(QLatin1String("AutoNo"), Qt::CaseInsensitive) == 0)
                Key = true;
        }
        Types << T;
        // Password hashes never leave the server.
        Hidden << (Table.compare(QLatin1String("secUsers"), Qt::CaseInsensitive) == 0 &&
                   Origin.compare(QLatin1String("User_pass"), Qt::CaseInsensitive) == 0);
        if (I)
            Out += ',';
        Out += "{\"name\":";
        AppendJsonString(Out, S.ColumnName(I));
        Out += ",\"type\":\"" + T.Type.toLatin1() + "\",\"size\":" + QByteArray::number(T.Size) +
               ",\"required\":" + (Required ? "true" : "false") + ",\"key\":" + (Key ? "true" : "false") + '}';
    }
    Out += "],\"rows\":[";
    bool FirstRow = true;
    sqlite3_stmt *H = S.Handle();
    while (HasRow) {
        Out += FirstRow ? "[" : ",[";
        FirstRow = false;
        for (int I = 0; I < N; ++I) {
            if (I)
                Out += ',';
            const int K = sqlite3_column_type(H, I);
            if (Hidden[I]) {
                Out += "\"\"";
                continue;
            }
            switch (K) {
            case SQLITE_NULL: Out += "null"; break;
            case SQLITE_INTEGER:
                if (Types[I].Type == QLatin1String("boolean"))
                    Out += sqlite3_column_int64(H, I) ? "true" : "false";
                else
                    AppendInt(Out, sqlite3_column_int64(H, I));
                break;
            case SQLITE_FLOAT: {
                const double D = sqlite3_column_double(H, I);
                if (std::isfinite(D))
                    AppendDouble(Out, D);
                else
                    Out += "null";
                break;
            }
            case SQLITE_TEXT:
                AppendJsonString(Out, reinterpret_cast<const char *>(sqlite3_column_text(H, I)), sqlite3_column_bytes(H, I));
                break;
            default: {
                const QByteArray B(static_cast<const char *>(sqlite3_column_blob(H, I)), sqlite3_column_bytes(H, I));
                Out += '"' + B.toBase64() + '"';
            }
            }
        }
        Out += ']';
        HasRow = S.Next();
    }
    Out += "]}";
    C.RawResult = Out;
}

static QVariant BindValue(const QJsonValue &V, const QString &Decl)
{
    const QString D = Decl.toUpper();
    if (V.isNull() || V.isUndefined())
        return QVariant();
    if (V.isBool())
        return QVariant(V.toBool() ? 1 : 0);
    if (V.isDouble()) {
        const double X = V.toDouble();
        if (std::floor(X) == X && std::fabs(X) < 9.0e15 && !D.contains(QLatin1String("DOUBLE")) &&
            !D.contains(QLatin1String("FLOAT")))
            return QVariant(qint64(X));
        return QVariant(X);
    }
    if (V.isString()) {
        if (D.contains(QLatin1String("BINARY")) || D.contains(QLatin1String("BLOB")))
            return QVariant(QByteArray::fromBase64(V.toString().toLatin1()));
        if ((D == QLatin1String("BIT") || D.startsWith(QLatin1String("BOOL"))))
            return QVariant(V.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? 1 : 0);
        return QVariant(V.toString());
    }
    throw TServerError(QStringLiteral("Unsupported value in a change"));
}

void THalveroServer::ApplyUpdates(TCall &C)
{
    const QString Sql = ProviderSql(C, C.Str(0));
    // The statement's table: the origin of its columns.
    QString Table;
    QHash<QString, QString> Origin; // result column (lower) -> table column
    {
        // Only prepared, never run: the statement's columns map to the table,
        // the password column included.
        FGuardOff = true;
        TSqlStatement S = [&]() -> TSqlStatement {
            struct TOn { bool &F; ~TOn() { F = false; } } On{FGuardOff};
            return TSqlStatement(FRo.Handle(), Sql);
        }();
        if (S.HasTail() || !S.IsReadOnly())
            throw TServerError(QStringLiteral("A provider statement must be one SELECT"));
        QHash<QString, int> Votes;
        for (int I = 0; I < S.ColumnCount(); ++I)
            if (!S.OriginTable(I).isEmpty())
                ++Votes[S.OriginTable(I)];
        int Best = 0;
        for (int I = 0; I < S.ColumnCount(); ++I) {
            const QString T = S.OriginTable(I);
            if (!T.isEmpty() && Votes[T] > Best) {
                Best = Votes[T];
                Table = T;
            }
        }
        if (Table.isEmpty())
            throw TServerError(QStringLiteral("The provider's statement has no table to update"));
        for (int I = 0; I < S.ColumnCount(); ++I)
            if (S.OriginTable(I) == Table)
                Origin.insert(S.ColumnName(I).toLower(), S.OriginColumn(I));
    }
    if (Table.compare(QLatin1String("secLog"), Qt::CaseInsensitive) == 0 ||
        Table.compare(QLatin1String("Doc_Archive"), Qt::CaseInsensitive) == 0)
        throw TServerError(NoRight);
    const TTableInfo Info = TableInfo(FDb.Handle(), Table);
    const bool IsUsers = Table.compare(QLatin1String("secUsers"), Qt::CaseInsensitive) == 0;
    QStringList Keys = Info.Keys;
    if (Keys.isEmpty() && Info.Decl.contains(QStringLiteral("autono")))
        Keys << QStringLiteral("AutoNo");

    const QJsonObject Delta = C.Obj(1);
    const QJsonValue RowsV = Delta.value(QLatin1String("rows"));
    if (!RowsV.isArray())
        throw TServerError(QStringLiteral("The change list has no rows"));
    const QJsonArray Rows = RowsV.toArray();

    struct TLogEntry {
        int Code;
        QString Text;
    };
    QList<TLogEntry> Logs;
    // Rows of one kind share their statement: prepared once per apply.
    QHash<QString, std::shared_ptr<TSqlStatement>> Prepared;
    auto Run = [&](const QString &Sql, const QVariantList &Values) {
        std::shared_ptr<TSqlStatement> &S = Prepared[Sql];
        if (!S)
            S = std::make_shared<TSqlStatement>(FDb.Handle(), Sql);
        else
            S->Reset();
        S->BindAll(Values);
        S->Run();
        return sqlite3_changes(FDb.Handle());
    };
    FDb.Begin();
    for (const QJsonValue &RV : Rows) {
        if (!RV.isObject())
            throw TServerError(QStringLiteral("A change is not an object"));
        const QJsonObject R = RV.toObject();
        const QString Op = R.value(QLatin1String("op")).toString();
        const QJsonObject Old = R.value(QLatin1String("old")).toObject();
        const QJsonObject New = R.value(QLatin1String("new")).toObject();
        // Columns of the change that belong to the table.
        QStringList Cols;
        QVariantList Vals;
        for (auto It = New.begin(); It != New.end(); ++It) {
            const QString Col = Origin.value(It.key().toLower());
            if (Col.isEmpty())
                continue;
            QJsonValue V = It.value();
            if (IsUsers && Col.compare(QLatin1String("User_pass"), Qt::CaseInsensitive) == 0) {
                const QString Plain = DecodeLetters(V.toString());
                if (V.isNull() || Plain.isEmpty()) {
                    if (Op == QLatin1String("modify"))
                        continue; // an empty password in an edit keeps the old one
                    V = QString();
                } else {
                    V = HashPassword(Plain);
                }
            }
            Cols << Col;
            Vals << BindValue(V, Info.Decl.value(Col.toLower()));
        }
        auto Value = [&](const char *Col) -> QJsonValue {
            for (const QJsonObject *O : {&New, &Old})
                for (auto It = O->begin(); It != O->end(); ++It)
                    if (It.key().compare(QLatin1String(Col), Qt::CaseInsensitive) == 0)
                        return It.value();
            return QJsonValue();
        };
        const bool GroupRow = IsUsers && Value("Parent_id").toDouble() == 0;
        const QChar OpCh = Op == QLatin1String("insert") ? u'i' : Op == QLatin1String("modify") ? u'm'
                           : Op == QLatin1String("delete")   ? u'd' : u'?';
        if (OpCh == u'?')
            throw TServerError(QStringLiteral("Unknown change kind: %1").arg(Op));
        CheckTableWrite(C, Table, OpCh, Cols, GroupRow);
        if (IsUsers)
            CheckUsersChange(C, OpCh, GroupRow, Cols, Vals, Old, New);

        // The row as the client read it: key columns, then every other column
        // it sent, so a row someone else changed meanwhile is not matched.
        QStringList Where;
        QVariantList WhereVals;
        if (OpCh != u'i') {
            for (auto It = Old.begin(); It != Old.end(); ++It) {
                const QString Col = Origin.value(It.key().toLower());
                if (Col.isEmpty() || (IsUsers && Col.compare(QLatin1String("User_pass"), Qt::CaseInsensitive) == 0))
                    continue;
                // Dates and times compare by value: "2024-01-05" and
                // "2024-01-05T00:00:00" are the same moment.
                const QString Decl = Info.Decl.value(Col.toLower()).toUpper();
                if (Decl == QLatin1String("DATETIME") || Decl == QLatin1String("DATE") || Decl == QLatin1String("TIMESTAMP"))
                    Where << QStringLiteral("datetime(%1) IS datetime(?)").arg(QuoteIdent(Col));
                else if (Decl == QLatin1String("TIME"))
                    Where << QStringLiteral("time(%1) IS time(?)").arg(QuoteIdent(Col));
                else
                    Where << QuoteIdent(Col) + QStringLiteral(" IS ?");
                WhereVals << BindValue(It.value(), Info.Decl.value(Col.toLower()));
            }
            for (const QString &K : Keys) {
                bool Found = false;
                for (auto It = Old.begin(); It != Old.end(); ++It)
                    if (Origin.value(It.key().toLower()).compare(K, Qt::CaseInsensitive) == 0)
                        Found = true;
                if (!Found)
                    throw TServerError(QStringLiteral("The change lacks the key field %1").arg(K));
            }
            if (Where.isEmpty())
                throw TServerError(QStringLiteral("The change names no row"));
        }
        int Changed = 0;
        if (OpCh == u'i') {
            if (Cols.isEmpty())
                throw TServerError(QStringLiteral("An inserted row has no values"));
            QStringList Q, Names;
            for (const QString &Col : Cols) {
                Names << QuoteIdent(Col);
                Q << QStringLiteral("?");
            }
            Changed = Run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(QuoteIdent(Table), Names.join(u','), Q.join(u',')), Vals);
        } else if (OpCh == u'm') {
            if (Cols.isEmpty())
                continue;
            QStringList Sets;
            for (const QString &Col : Cols)
                Sets << QuoteIdent(Col) + QStringLiteral("=?");
            Changed = Run(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                   .arg(QuoteIdent(Table), Sets.join(u','), Where.join(QStringLiteral(" AND "))),
                               Vals + WhereVals);
        } else {
            Changed = Run(QStringLiteral("DELETE FROM %1 WHERE %2").arg(QuoteIdent(Table), Where.join(QStringLiteral(" AND "))),
                               WhereVals);
        }
        if (Changed == 0)
            throw TServerError(QStringLiteral("Record not found or changed by another user."));
        if (IsUsers) {
            const QString Name = Value("User_name").toString();
            if (OpCh == u'd')
                Logs.append({GroupRow ? 2 : 8, (GroupRow ? QStringLiteral("Delete group ") : QStringLiteral("Delete user ")) + Name});
            else
                Logs.append({GroupRow ? 1 : 4, (GroupRow ? QStringLiteral("Add/edit group ") : QStringLiteral("Add/edit user ")) + Name});
            if (OpCh == u'm' && (Cols.contains(QStringLiteral("Features"), Qt::CaseInsensitive) ||
                                 Cols.contains(QStringLiteral("Op_Table"), Qt::CaseInsensitive)))
                Logs.append({16, QStringLiteral("Edit permissions ") + Name});
        }
    }
    for (const TLogEntry &L : Logs)
        WriteLog(C.S().UserId, L.Code, 0, L.Text);
    FDb.Commit();
    C.Result = 0;
}

// ---------------------------------------------------------------------------
// TUserSecurity

QString THalveroServer::AccountText(int UserId)
{
    TSqlStatement S(FDb.Handle(), QStringLiteral("SELECT User_ID, User_name, Features, Op_Table FROM secUsers WHERE User_ID=?1"));
    S.Bind(1, UserId);
    if (!S.Next())
        throw TServerError(QStringLiteral("User not found"));
    QStringList V{QString::number(S.Int(0)), S.Text(1), QStringLiteral("0")};
    const int F = int(S.Int(2)), O = int(S.Int(3));
    for (int B = 0; B < 6; ++B)
        V << ((F >> B & 1) ? QStringLiteral("True") : QStringLiteral("False"));
    for (int B = 0; B < 8; ++B)
        V << ((O >> B & 1) ? QStringLiteral("True") : QStringLiteral("False"));
    return V.join(u'|');
}

void THalveroServer::Login_User(TCall &C)
{
    const QString Name = UrlAndLetterDecode(C.Str(0)).trimmed();
    const QString Pass = UrlAndLetterDecode(C.Str(1));
    const QString Refused = QStringLiteral("Incorrect user name or password.");
    TSqlStatement S(FDb.Handle(), QStringLiteral("SELECT User_ID, User_name, User_pass, Expires, Expire_date, Expired"
                                                 " FROM secUsers WHERE User_name=?1 COLLATE NOCASE AND Parent_id>0"));
    S.Bind(1, Name);
    if (!S.Next())
        throw TServerError(Refused);
    const int Id = int(S.Int(0));
    const QString Stored = S.Text(2);
    const bool Expires = S.Int(3) == 1;
    const int ExpireDate = int(S.Int(4));
    const bool Expired = S.Int(5) == 1;
    if (!VerifyPassword(Pass, Stored))
        throw TServerError(Refused);
    const QDate Today = QDate::currentDate();
    const int TodayInt = Today.year() * 10000 + Today.month() * 100 + Today.day();
    if (Expired || (Expires && ExpireDate > 0 && ExpireDate < TodayInt)) {
        if (!Expired)
            FDb.Exec(QStringLiteral("UPDATE secUsers SET Expired=1 WHERE User_ID=?1"), {Id});
        throw TServerError(QStringLiteral("This account has expired."));
    }
    // Sessions left idle for a day are forgotten (a client that comes back
    // logs in again); this keeps abandoned logins from piling up.
    const qint64 Now = QDateTime::currentMSecsSinceEpoch();
    for (auto It = FSessions.begin(); It != FSessions.end();)
        It = (Now - (*It)->LastUsed > 24LL * 3600 * 1000) ? FSessions.erase(It) : std::next(It);
    auto Sess = std::make_shared<TSession>();
    Sess->LastUsed = Now;
    QByteArray Raw(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(Raw.data()), Raw.size() / 4);
    Sess->Token = QString::fromLatin1(Raw.toHex());
    Sess->UserId = Id;
    Sess->UserName = S.Text(1);
    FSessions.insert(Sess->Token, Sess);
    C.Session = Sess.get();
    WriteLog(Id, 32, 0, QStringLiteral("Log in"));
    C.NewSession = Sess->Token;
    C.Result = true;
}

void THalveroServer::GetAccountInfo(TCall &C)
{
    // Only the caller's own account: the client asks for it right after login.
    if (C.Str(0).trimmed().compare(C.S().UserName, Qt::CaseInsensitive) != 0)
        throw TServerError(NoRight);
    C.Result = AccountText(C.S().UserId);
}

void THalveroServer::GetUserInfo(TCall &C)
{
    if (C.Int(0) != C.S().UserId) {
        int F, O;
        UserMasks(C.S().UserId, F, O);
        if (!(F & (1 | 4 | 16)))
            throw TServerError(NoRight);
    }
    C.Result = AccountText(C.Int(0));
}

void THalveroServer::IsUserNameValid(TCall &C)
{
    const QString Name = C.Str(1).trimmed();
    if (Name.isEmpty() || Name.size() > 50) {
        C.Result = false;
        return;
    }
    const QVariant Other = FDb.Scalar(QStringLiteral("SELECT COUNT(*) FROM secUsers WHERE User_name=?1 COLLATE NOCASE"
                                                     " AND User_ID<>?2"), {Name, C.Int(0)});
    C.Result = Other.toInt() == 0;
}

void THalveroServer::CanDeleteUser(TCall &C)
{
    const int Id = C.Int(0);
    if (Id == C.S().UserId) {
        C.S().LastError = QStringLiteral("You cannot delete your own account");
        C.Result = false;
        return;
    }
    if (FDb.Scalar(QStringLiteral("SELECT COUNT(*) FROM secUsers WHERE User_ID=?1"), {Id}).toInt() == 0 ||
        FDb.Scalar(QStringLiteral("SELECT COUNT(*) FROM secUsers WHERE Parent_id=?1"), {Id}).toInt() > 0) {
        C.Result = false;
        return;
    }
    C.Result = true;
}

void THalveroServer::CLearUserLog(TCall &C)
{
    RequireOp(C, 7);
    QString Sql = QStringLiteral("DELETE FROM secLog WHERE 1=1");
    QVariantList V;
    if (C.Int(0) != 0) {
        Sql += QStringLiteral(" AND User_id=?");
        V << C.Int(0);
    }
    if (C.Int(1) != 0) {
        Sql += QStringLiteral(" AND Log_date>=?");
        V << C.Int(1);
    }
    if (C.Int(2) != 0) {
        Sql += QStringLiteral(" AND Log_date<=?");
        V << C.Int(2);
    }
    FDb.Begin();
    FDb.Exec(Sql, V);
    FDb.Commit();
    C.Result = true;
}

void THalveroServer::OverrideChildrenPremissions(TCall &C)
{
    RequireFeature(C, 4);
    const int Group = C.Int(0);
    int F = C.Int(1), O = C.Int(2);
    if (F == 0 && O == 0) {
        // The client sends 0, 0 after saving a group: copy the group's own masks.
        TSqlStatement S(FDb.Handle(), QStringLiteral("SELECT Features, Op_Table FROM secUsers WHERE User_ID=?1 AND Parent_id=0"));
        S.Bind(1, Group);
        if (!S.Next())
            throw TServerError(QStringLiteral("Group not found"));
        F = int(S.Int(0));
        O = int(S.Int(1));
    }
    FDb.Begin();
    FDb.Exec(QStringLiteral("UPDATE secUsers SET Features=?1, Op_Table=?2 WHERE Parent_id=?3"), {F, O, Group});
    WriteLog(C.S().UserId, 16, 0, QStringLiteral("Edit permissions of group %1").arg(Group));
    FDb.Commit();
    C.Result = true;
}
