// Rules of the security tables that the generic provider path cannot know:
// what a session may read of the log and of the password column, and which
// changes of users and groups are refused whatever the client checked.
#include "Server/CallAccess.h"
#include "Server/HalveroServer.h"
#include <sqlite3.h>

static const QString NoRight = QStringLiteral("You have no premission to do this task");

// Authorizer of the read connection. Password hashes read as null in every
// statement (an expression over the column included). While the log is
// scoped, the log table is reachable only through the scoping view, so a
// qualified name or a sub-query cannot get round it.
int ReadGuard(void *Data, int Action, const char *A3, const char *A4, const char *Db, const char *View)
{
    auto *Srv = static_cast<THalveroServer *>(Data);
    if (Action != SQLITE_READ || !A3 || Srv->FGuardOff)
        return SQLITE_OK;
    if (qstricmp(A3, "secUsers") == 0 && A4 && qstricmp(A4, "User_pass") == 0)
        return SQLITE_IGNORE;
    if (Srv->FLogScopeUser > 0 && !Srv->FLogScopeBusy && qstricmp(A3, "secLog") == 0 && Db &&
        qstrcmp(Db, "main") == 0 && !(View && qstricmp(View, "secLog") == 0))
        return SQLITE_DENY;
    return SQLITE_OK;
}

void THalveroServer::InstallReadGuard()
{
    sqlite3_set_authorizer(FRo.Handle(), &ReadGuard, this);
}

// A session without "View user log" sees its own log rows and the rows of
// table operations (what the record log shows every user of a table); the
// security events of other users stay hidden.
void THalveroServer::ScopeLogReads(int UserId)
{
    int Scope = 0;
    if (UserId > 0) {
        int F, O;
        UserMasks(UserId, F, O);
        if (!(F >> 5 & 1))
            Scope = UserId;
    }
    if (Scope == FLogScopeUser)
        return;
    // The view lives in the connection's own temporary schema; the database
    // file stays untouched, and the connection is read-only again at once.
    FLogScopeBusy = true;
    try {
        FRo.ExecScript(QStringLiteral("PRAGMA query_only=0; DROP VIEW IF EXISTS temp.secLog;"));
        if (Scope > 0)
            FRo.ExecScript(QStringLiteral("CREATE TEMP VIEW secLog AS SELECT * FROM main.secLog"
                                          " WHERE User_id=%1 OR Table_ID<>0;").arg(Scope));
        FRo.ExecScript(QStringLiteral("PRAGMA query_only=1;"));
    } catch (...) {
        FLogScopeBusy = false;
        FLogScopeUser = -1; // unknown: made again on the next call
        FRo.ExecScript(QStringLiteral("PRAGMA query_only=1;"));
        throw;
    }
    FLogScopeBusy = false;
    FLogScopeUser = Scope;
}

void THalveroServer::CheckUsersChange(TCall &C, QChar Op, bool GroupRow, const QStringList &Cols,
                                      const QVariantList &Vals, const QJsonObject &Old, const QJsonObject &New)
{
    auto Value = [&](const char *Col) -> QVariant {
        for (int I = 0; I < Cols.size(); ++I)
            if (Cols[I].compare(QLatin1String(Col), Qt::CaseInsensitive) == 0)
                return Vals[I];
        for (const QJsonObject *O : {&Old, &New})
            for (auto It = O->begin(); It != O->end(); ++It)
                if (It.key().compare(QLatin1String(Col), Qt::CaseInsensitive) == 0)
                    return It.value().toVariant();
        return QVariant();
    };
    const int Id = Value("User_ID").toInt();
    if (Op == u'd') {
        if (Id == C.S().UserId)
            throw TServerError(QStringLiteral("You cannot delete your own account"));
        if (FDb.Scalar(QStringLiteral("SELECT COUNT(*) FROM secUsers WHERE Parent_id=?1"), {Id}).toInt() > 0)
            throw TServerError(QStringLiteral("You can't delete this record it has related data"));
        return;
    }
    const QString Name = Value("User_name").toString().trimmed();
    if (Cols.contains(QStringLiteral("User_name"), Qt::CaseInsensitive) || Op == u'i') {
        if (Name.isEmpty())
            throw TServerError(GroupRow ? QStringLiteral("Invalid group name") : QStringLiteral("Invalid user name"));
        if (FDb.Scalar(QStringLiteral("SELECT COUNT(*) FROM secUsers WHERE User_name=?1 COLLATE NOCASE AND User_ID<>?2"),
                       {Name, Id}).toInt() > 0)
            throw TServerError(GroupRow ? QStringLiteral("Group name already Exist")
                                        : QStringLiteral("User name already exist"));
    }
    if (Op != u'i')
        return;
    if (!GroupRow) {
        // A user belongs to an existing group; without "Edit permissions" it
        // takes exactly its group's rights.
        TSqlStatement S(FDb.Handle(), QStringLiteral("SELECT Features, Op_Table FROM secUsers WHERE User_ID=?1 AND Parent_id=0"));
        S.Bind(1, Value("Parent_id").toInt());
        if (!S.Next())
            throw TServerError(QStringLiteral("Group not found"));
        const int GF = int(S.Int(0)), GO = int(S.Int(1));
        int F, O;
        UserMasks(C.S().UserId, F, O);
        if (!(F >> 4 & 1) && (Value("Features").toInt() != GF || Value("Op_Table").toInt() != GO))
            throw TServerError(NoRight);
    } else {
        int F, O;
        UserMasks(C.S().UserId, F, O);
        if (!(F >> 4 & 1) && (Value("Features").toInt() != 0 || Value("Op_Table").toInt() != 0))
            throw TServerError(NoRight);
    }
}
