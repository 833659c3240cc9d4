// Users, groups, settings rows and the log. Every decision is taken from the
// row as stored, never from the old values a client sends, and nobody gives
// (or takes over an account holding) a right they do not hold themselves.
#include "Server/SecurityTables.h"
#include "Server/CallAccess.h"
#include "Server/CardPrinting.h"
#include <QDateTime>
#include <limits>

namespace {

void Need(bool Has)
{
    if (!Has)
        throw TServerError(NoRightText);
}

int IntOf(const TRowValues &R, const char *Col, int Default = 0)
{
    const QVariant V = R.value(QString::fromLatin1(Col).toLower());
    return V.isValid() && !V.isNull() ? V.toInt() : Default;
}

bool Has(const TRowValues &R, const char *Col) { return R.contains(QString::fromLatin1(Col).toLower()); }

// A column whose new value differs from the stored one.
bool Changes(const TRowValues &New, const TRowValues &Stored, const char *Col)
{
    const QString K = QString::fromLatin1(Col).toLower();
    return New.contains(K) && New.value(K).toString() != Stored.value(K).toString();
}

// The rights of the group GroupId (a row with Parent_id 0).
void GroupRights(TSqliteDb &Db, int GroupId, int &F, int &O)
{
    TSqlStatement S(Db.Handle(), QStringLiteral("SELECT Features, Op_Table FROM secUsers WHERE User_ID=?1 AND Parent_id=0"));
    S.Bind(1, GroupId);
    if (!S.Next())
        throw TServerError(QStringLiteral("Group not found"));
    F = int(S.Int(0));
    O = int(S.Int(1));
}

} // namespace

void WriteLog(TSqliteDb &Db, int UserId, int OpSecurity, int OpTable, const QString &Remarks, int TableId, double AutoNo)
{
    const QDateTime Now = QDateTime::currentDateTime();
    const int Date = Now.date().year() * 10000 + Now.date().month() * 100 + Now.date().day();
    const QTime T = Now.time();
    const int Time = T.hour() * 1000000 + T.minute() * 10000 + T.second() * 100 + T.msec() / 10;
    Db.Exec(QStringLiteral("INSERT INTO main.secLog (Log_date, Log_time, User_id, Op_security, Op_Table, Table_ID, Auto_No,"
                           " OP_Remarks) VALUES (?1,?2,?3,?4,?5,?6,?7,?8)"),
            {Date, Time, UserId, OpSecurity, OpTable, TableId, AutoNo, Remarks.left(100)});
}

void EnsureUsedIds(TSqliteDb &Db)
{
    if (Db.TableExists(QStringLiteral("secUsedIds")))
        return;
    Db.Begin();
    try {
        Db.ExecScript(QStringLiteral(
            "CREATE TABLE secUsedIds (User_ID INTEGER PRIMARY KEY);"
            "INSERT OR IGNORE INTO secUsedIds SELECT User_ID FROM secUsers WHERE User_ID>0;"
            "INSERT OR IGNORE INTO secUsedIds SELECT DISTINCT User_id FROM secLog WHERE User_id>0;"
            "INSERT OR IGNORE INTO secUsedIds SELECT DISTINCT User_ID FROM Settings WHERE User_ID>0;"));
        Db.Commit();
    } catch (...) {
        Db.Rollback();
        throw;
    }
}

qint64 NextAccountIdFloor(TSqliteDb &Db)
{
    return Db.Scalar(QStringLiteral("SELECT MAX(IFNULL((SELECT MAX(User_ID) FROM main.secUsers),0),"
                                    " IFNULL((SELECT MAX(User_ID) FROM main.secUsedIds),0))+1"))
        .toLongLong();
}

QString AccountText(TSqliteDb &Db, int UserId)
{
    TSqlStatement S(Db.Handle(), QStringLiteral("SELECT User_ID, User_name, Features, Op_Table FROM secUsers WHERE User_ID=?1"));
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

void CheckTableWrite(const TAccess &A, const QString &Table, QChar Op, const QStringList &Columns)
{
    const QString T = Table.toLower();
    if (T == QLatin1String("secusers") || T == QLatin1String("settings"))
        return; // their rows decide (CheckUsersChange, CheckSettingsChange)
    if (T == QLatin1String("seclog") || T == QLatin1String("doc_archive"))
        throw TServerError(NoRightText); // the server's own
    if (T == QLatin1String("table_list"))
        return RequireOp(A, Rights::EditTable);
    if (T == QLatin1String("table_reports"))
        return RequireOp(A, Rights::EditReport);
    // The clocks and their configurations set up the program, as tables do.
    if (T == QLatin1String("clocks") || T == QLatin1String("clock_config"))
        return RequireOp(A, Rights::EditTable);
    // Records, program lists and value lists: the data rights.
    if (Op == u'i')
        return RequireOp(A, Rights::AddData);
    if (Op == u'd')
        return RequireOp(A, Rights::DeleteData);
    // Printing counts cards through the server's print methods, so a change
    // of the print count here is an edit like any other.
    Need(A.Op(Rights::EditData));
}

void CheckUsersChange(TCall &C, QChar Op, const TRowValues *Stored, const TRowValues &New)
{
    const TAccess &A = C.A();
    TSqliteDb &Db = C.Wr();
    auto CheckName = [&](bool Group, int Id) {
        const QString Name = New.value(QStringLiteral("user_name")).toString().trimmed();
        if (Name.isEmpty())
            throw TServerError(Group ? QStringLiteral("Invalid group name") : QStringLiteral("Invalid user name"));
        if (Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM secUsers WHERE User_name=?1 COLLATE NOCASE AND User_ID<>?2"),
                      {Name, Id}).toInt() > 0)
            throw TServerError(Group ? QStringLiteral("Group name already Exist") : QStringLiteral("User name already exist"));
    };

    if (Op == u'i') {
        const bool Group = IntOf(New, "Parent_id") == 0;
        const int F = IntOf(New, "Features"), O = IntOf(New, "Op_Table");
        Need(A.Feature(Group ? Rights::AddGroup : Rights::AddUser));
        Need(A.Holds(F, O));
        if (Group) {
            // Without "Edit permissions" a new group starts without rights.
            Need(A.Feature(Rights::EditPermissions) || (F == 0 && O == 0));
        } else {
            // A user belongs to an existing group; without "Edit permissions"
            // it takes exactly its group's rights.
            int GF = 0, GO = 0;
            GroupRights(Db, IntOf(New, "Parent_id"), GF, GO);
            Need(A.Feature(Rights::EditPermissions) || (F == GF && O == GO));
        }
        CheckName(Group, IntOf(New, "User_ID"));
        // An id names one account for good: the log, settings and records
        // of a deleted account never pass to a new one.
        const QVariant IdValue = New.value(QStringLiteral("user_id"));
        bool IsNumber = false;
        const qint64 Id = IdValue.toLongLong(&IsNumber);
        if (IdValue.isNull() || !IsNumber || Id <= 0 || Id > std::numeric_limits<qint32>::max())
            throw TServerError(QStringLiteral("Invalid account id"));
        if (Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM main.secUsedIds WHERE User_ID=?1"), {Id}).toInt() > 0)
            throw TServerError(QStringLiteral("The id %1 was given to an account before; a new account takes a new id")
                                   .arg(Id));
        Db.Exec(QStringLiteral("INSERT INTO main.secUsedIds (User_ID) VALUES (?1)"), {Id});
        return;
    }

    const TRowValues &Old = *Stored;
    const int Id = IntOf(Old, "User_ID");
    const bool Group = IntOf(Old, "Parent_id") == 0;
    const bool Own = Id == A.UserId;
    // Managing an account that holds more than oneself would be taking its rights.
    const bool Within = A.Holds(IntOf(Old, "Features"), IntOf(Old, "Op_Table"));
    if (Op == u'd') {
        Need(A.Feature(Group ? Rights::DeleteGroup : Rights::DeleteUser));
        if (Own)
            throw TServerError(QStringLiteral("You cannot delete your own account"));
        if (Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM secUsers WHERE Parent_id=?1"), {Id}).toInt() > 0)
            throw TServerError(QStringLiteral("You can't delete this record it has related data"));
        Need(Within);
        return;
    }
    Need(!Changes(New, Old, "User_ID"));
    const bool Perms = Changes(New, Old, "Features") || Changes(New, Old, "Op_Table");
    if (Perms)
        Need(A.Feature(Rights::EditPermissions) && A.Holds(IntOf(New, "Features", IntOf(Old, "Features")),
                                                           IntOf(New, "Op_Table", IntOf(Old, "Op_Table"))));
    if (Changes(New, Old, "Parent_id")) {
        // A user moves between groups; a row never changes between user and group.
        const int Parent = IntOf(New, "Parent_id");
        Need(!Group && Parent != 0 && A.Feature(Rights::EditPermissions));
        int GF = 0, GO = 0;
        GroupRights(Db, Parent, GF, GO); // the new group exists
    }
    if (Own) {
        // One's own password, name and contact details; the rest is an
        // administrator's change.
        for (auto It = New.begin(); It != New.end(); ++It)
            if (!QStringList{"user_pass", "user_name", "phone", "email"}.contains(It.key()) &&
                It.value().toString() != Old.value(It.key()).toString())
                Need(A.Feature(Rights::EditPermissions));
    } else {
        Need(A.Feature(Rights::EditPermissions) && Within);
    }
    if (Has(New, "User_name"))
        CheckName(Group, Id);
}

void CheckSettingsChange(TCall &C, QChar Op, const TRowValues *Stored, const TRowValues &New)
{
    // A user keeps its own rows. The shared rows (user 0) hold what every
    // workstation obeys (print password and limits, theme): changing or
    // deleting them is for "Edit permissions", as the program options are.
    // Creating a missing shared row with its default is what every login
    // does; the rows the server itself obeys (the print policy) are created
    // by others only with a value that means the default.
    const TAccess &A = C.A();
    auto Mine = [&](int User) { return User == A.UserId || A.Feature(Rights::EditPermissions); };
    if (Op == u'i') {
        const int User = IntOf(New, "User_ID");
        Need(User == 0 || Mine(User));
        if (User == 0 && !A.Feature(Rights::EditPermissions))
            Need(IsPrintPolicyDefault(IntOf(New, "Setting_id"), New.value(QStringLiteral("setting_value"))));
        return;
    }
    Need(Mine(IntOf(*Stored, "User_ID")));
    if (Op == u'm' && Changes(New, *Stored, "User_ID"))
        Need(Mine(IntOf(New, "User_ID")));
}

namespace {

void UpdateLogUser(THalveroServer &, TCall &C)
{
    // A client reports table operations only (card design saved 4, record
    // deleted 16, card printed 64), always for its own user; security events
    // are the server's to log.
    const int Code = C.Int(2);
    if (C.Int(1) != 0 || (Code != 4 && Code != 16 && Code != 64))
        throw TServerError(QStringLiteral("Only table operations may be logged by a client"));
    WriteLog(C.Wr(), C.S().UserId, 0, Code, C.Str(3), C.Int(4), C.Dbl(5));
    C.Result = QJsonValue::Null;
}

void GetUserInfo(THalveroServer &, TCall &C)
{
    if (C.Int(0) != C.S().UserId)
        Need(C.A().Feature(Rights::AddGroup) || C.A().Feature(Rights::AddUser) || C.A().Feature(Rights::EditPermissions));
    C.Result = AccountText(C.Rd(), C.Int(0));
}

void IsUserNameValid(THalveroServer &, TCall &C)
{
    const QString Name = C.Str(1).trimmed();
    if (Name.isEmpty() || Name.size() > 50) {
        C.Result = false;
        return;
    }
    const QVariant Other = C.Rd().Scalar(QStringLiteral("SELECT COUNT(*) FROM secUsers WHERE User_name=?1 COLLATE NOCASE"
                                                        " AND User_ID<>?2"), {Name, C.Int(0)});
    C.Result = Other.toInt() == 0;
}

void CanDeleteUser(THalveroServer &, TCall &C)
{
    const int Id = C.Int(0);
    if (Id == C.S().UserId) {
        C.S().LastError = QStringLiteral("You cannot delete your own account");
        C.Result = false;
        return;
    }
    TSqliteDb &Db = C.Rd();
    C.Result = Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM secUsers WHERE User_ID=?1"), {Id}).toInt() > 0 &&
               Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM secUsers WHERE Parent_id=?1"), {Id}).toInt() == 0;
}

void CLearUserLog(THalveroServer &, TCall &C)
{
    RequireOp(C.A(), Rights::ClearLog);
    QString Sql = QStringLiteral("DELETE FROM main.secLog WHERE 1=1");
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
    TSqliteDb &Db = C.Wr();
    Db.Begin();
    Db.Exec(Sql, V);
    Db.Commit();
    C.Result = true;
}

void OverrideChildrenPremissions(THalveroServer &, TCall &C)
{
    const TAccess &A = C.A();
    RequireFeature(A, Rights::EditPermissions);
    const int Group = C.Int(0);
    int F = C.Int(1), O = C.Int(2);
    TSqliteDb &Db = C.Wr();
    if (F == 0 && O == 0)
        GroupRights(Db, Group, F, O); // the client sends 0, 0 after saving a group: the group's own masks
    // The masks given and every member's present ones lie within the caller's.
    Need(A.Holds(F, O));
    const int Above = Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM secUsers WHERE Parent_id=?1 AND"
                                               " ((Features & ~?2) <> 0 OR (Op_Table & ~?3) <> 0)"),
                                {Group, A.Features, A.OpTable}).toInt();
    Need(Above == 0);
    Db.Begin();
    Db.Exec(QStringLiteral("UPDATE secUsers SET Features=?1, Op_Table=?2 WHERE Parent_id=?3"), {F, O, Group});
    WriteLog(Db, C.S().UserId, 16, 0, QStringLiteral("Edit permissions of group %1").arg(Group));
    Db.Commit();
    RefreshSession(C);
    C.Result = true;
}

} // namespace

void RegisterSecurityMethods(TMethodTable &T)
{
    const QJsonValue F(false), E{QString()}, N = QJsonValue::Null;
    AddMethod(T, "TMethodAdmin.UpdateLogUser", "iiishd", true, false, N, {}, &UpdateLogUser);
    AddMethod(T, "TUserSecurity.IsUserNameValid", "is", true, true, F, {}, &IsUserNameValid);
    AddMethod(T, "TUserSecurity.GetUserInfo", "i", true, true, E, {}, &GetUserInfo);
    AddMethod(T, "TUserSecurity.CanDeleteUser", "ib", true, true, F, {}, &CanDeleteUser);
    AddMethod(T, "TUserSecurity.CLearUserLog", "iii", true, true, F, {}, &CLearUserLog);
    AddMethod(T, "TUserSecurity.OverrideChildrenPremissions", "iii", true, true, F, {}, &OverrideChildrenPremissions);
}

void CheckClocksChange(TCall &C, QChar Op, const TRowValues *Stored, const TRowValues &New)
{
    if (Op == u'd')
        return;
    auto Known = [&](const char *Col, int Low, int High) {
        const QString K = QString::fromLatin1(Col).toLower();
        if (!New.contains(K) || New.value(K).isNull())
            return;
        bool Ok = false;
        const int V = New.value(K).toInt(&Ok);
        if (!Ok || V < Low || V > High)
            throw TServerError(QStringLiteral("Invalid %1").arg(QString::fromLatin1(Col)));
    };
    Known("Clock_ID", 1, 999);
    Known("Clock_Type", 1, 9);
    Known("Connection_Type", 0, 2);
    const QString Id = QStringLiteral("clock_id");
    if (Op == u'i' && (!New.contains(Id) || New.value(Id).isNull()))
        throw TServerError(QStringLiteral("Invalid Clock_ID"));
    if (!New.contains(Id) || (Stored && Stored->value(Id).toInt() == New.value(Id).toInt()))
        return;
    if (C.Wr().Scalar(QStringLiteral("SELECT COUNT(*) FROM Clocks WHERE Clock_ID=?1"), {New.value(Id).toInt()}).toInt() > 0)
        throw TServerError(QStringLiteral("Duplicate Clock id"));
}
