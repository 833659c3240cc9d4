// TMethodAdmin.CountCardPrint (Table_id, AutoNo, Password, Count): decides
// whether the logged-in user may print the card of one record of a user
// table, or with Table_id 0 the employee card of the employee AutoNo, and
// when Count is set increases the record's Print_count and writes the "card
// printed" row of the user log in the same transaction. Both kinds of card
// are decided here and nowhere else.
//
// The rules, from the stored settings (user 0) and the caller's stored rights:
// - a card printed before (Print_count > 0) whose Exp_date lies after today
//   is reprinted only with the print right; the same test for both kinds of
//   card, so a first print or a reprint from the expiry day on needs no right;
// - with "print needs the admin password" on, a print of a record's card past
//   maxPrint_count needs the reprint password (an empty stored password asks
//   for none), and every such print needs the print right, which is decided
//   first; wrong passwords throttle the user as failed logins do;
// - the employee card has no reprint password and no print limit.
// The password is compared here against its hash; clients never see it.
#include "Server/CardPrinting.h"
#include "Server/Access.h"
#include "Server/CallAccess.h"
#include "Server/MethodTable.h"
#include "Server/Passwords.h"
#include "Server/Schema.h"
#include "Server/SecurityTables.h"
#include "Server/Sessions.h"
#include "Server/SqliteDb.h"
#include "Server/TableImport.h"

#include <QDate>

QString StoredSettingValue(int SettingId, const QString &Value)
{
    if (SettingId != PrintPasswordSettingId || Value.isEmpty() || IsPasswordHash(Value))
        return Value;
    return HashPassword(Value);
}

namespace {

constexpr int CardPrintedCode = 64;
// Counts a session keeps to take back (a run's cards into one file).
constexpr qsizetype MaxCountedCards = 1000;

bool SettingTrue(const QVariant &V);

} // namespace

bool IsPrintPolicyDefault(int Id, const QVariant &Value)
{
    const QString T = Value.isNull() ? QString() : Value.toString().trimmed();
    switch (Id) {
    case PrintNeedsPasswordSettingId: return !SettingTrue(Value);
    case MaxPrintCountSettingId: return T.isEmpty() || T == QLatin1String("0");
    case PrintPasswordSettingId: return T.isEmpty();
    default: return true;
    }
}

namespace {

QVariant SharedSetting(TSqliteDb &Db, int Id)
{
    return Db.Scalar(QStringLiteral("SELECT Setting_value FROM main.Settings WHERE Setting_id=?1 AND User_ID=0 AND Dept_ID=0"), {Id});
}

bool SettingTrue(const QVariant &V)
{
    const QString T = V.toString().trimmed();
    return T.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || T == QLatin1String("1") ||
           T == QLatin1String("-1");
}

// yyyymmdd of a stored date: a DateInt as it is, a date-time text by its date.
int DateIntOf(const QVariant &V)
{
    if (V.isNull() || !V.isValid())
        return 0;
    if (V.typeId() == QMetaType::LongLong || V.typeId() == QMetaType::Int || V.typeId() == QMetaType::Double)
        return V.toInt() > 10000000 ? V.toInt() : 0;
    const QString T = V.toString().trimmed();
    const QDate D = QDate::fromString(T.left(10), Qt::ISODate);
    return D.isValid() ? D.year() * 10000 + D.month() * 100 + D.day() : 0;
}

// The card one print is about: a record of a user table, or (table id 0)
// the employee card of one row of Employees.
struct TCardTarget {
    QString Table;      // the stored table name
    QString Key;        // its key column
    int TableId = 0;
    QString LogText;    // the user log's remarks
    bool EmployeeCard = false;
};

TCardTarget TargetOf(TSqliteDb &Db, int TableId)
{
    if (TableId == 0)
        return {QStringLiteral("Employees"), QStringLiteral("Emp_id"), 0, QStringLiteral("Employee Printed"), true};
    const QVariant Name = Db.Scalar(QStringLiteral("SELECT Table_Name FROM Table_List WHERE Table_id=?1"), {TableId});
    const QString Table = Name.isNull() ? QString() : Db.TableName(Name.toString());
    // A list row is written by who may design tables: one that names a
    // system table or an unfinished import's rows names no card table.
    if (Table.isEmpty() || IsSystemTable(Table) || IsStagingTable(Table.toUtf8().constData()))
        throw TServerError(QStringLiteral("Table %1 does not exist").arg(TableId));
    return {Table, QStringLiteral("AutoNo"), TableId, Table, false};
}

// A card printed before whose expiry date has not come yet: reprinting it
// needs the print right. An empty count or expiry date never makes one.
bool IsReprintBeforeExpiry(int Printed, int Expiry, const QDate &Today)
{
    return Printed > 0 && Expiry > Today.year() * 10000 + Today.month() * 100 + Today.day();
}

void CountCardPrint(THalveroServer &Srv, TCall &C)
{
    const int TableId = C.Int(0);
    const double Key = C.Dbl(1);
    const QString Password = C.Str(2);
    const bool Count = C.Bool(3);
    // A given password is checked against the stored hash before the writer
    // is taken (the check is slow on purpose); the writer's transaction uses
    // the result while the stored hash is still the one checked.
    QString Checked, Rehashed;
    bool CheckedGood = false;
    auto Check = [&](const QString &Stored) {
        const bool Good = !Stored.isEmpty() && (IsPasswordHash(Stored) ? VerifyPassword(Password, Stored) : Password == Stored);
        // A hash made weaker than the server makes now (or a password
        // stored before hashing came in) is replaced once it matched.
        Rehashed = Good && NeedsRehash(Stored) ? HashPassword(Password) : QString();
        return Good;
    };
    if (!Password.isEmpty()) {
        Checked = SharedSetting(C.Rd(), PrintPasswordSettingId).toString();
        CheckedGood = Check(Checked);
        C.Release();
    }
    // Everything is read and written on the writer, so two workstations
    // printing the same card count twice and see each other's count.
    TSqliteDb &Db = C.Wr();
    const TCardTarget T = TargetOf(Db, TableId);
    const QString Q = QuoteIdent(T.Table);
    const QString Where = QStringLiteral(" WHERE %1=?1").arg(QuoteIdent(T.Key));

    Db.Begin();
    QVariant PrintCount, ExpDate;
    {
        TSqlStatement Row(Db.Handle(), QStringLiteral("SELECT Print_count, Exp_date FROM %1").arg(Q) + Where);
        Row.BindAll({Key});
        if (!Row.Next())
            throw TServerError(QStringLiteral("Record %1 of %2 not found").arg(Key).arg(T.Table));
        PrintCount = Row.Value(0);
        ExpDate = Row.Value(1);
    }
    // A negative count stored before writes refused one passes no limit.
    const int Printed = PrintCount.isNull() ? 0 : std::max(0, PrintCount.toInt());
    const int Expiry = DateIntOf(ExpDate);
    const bool PrintRight = C.A().Op(Rights::PrintReport);

    int Verdict = cpAllowed;
    if (IsReprintBeforeExpiry(Printed, Expiry, QDate::currentDate()) && !PrintRight)
        Verdict = cpRefused;
    // The right is decided before the password is looked at: who may not
    // print gets the same answer for every password, so the call is no way
    // to try passwords.
    if (Verdict == cpAllowed && !T.EmployeeCard && SettingTrue(SharedSetting(Db, 136))) {
        const int MaxCount = SharedSetting(Db, 137).toInt();
        const QString Stored = SharedSetting(Db, PrintPasswordSettingId).toString();
        if (!PrintRight) {
            Verdict = cpRefused;
        } else if (!PrintCount.isNull() && Printed + 1 > MaxCount && !Stored.isEmpty()) {
            // Wrong passwords hold the user up as failed logins do, so the
            // password cannot be found by trying.
            const QString Key = QStringLiteral("reprint:%1").arg(C.S().UserId);
            const TServerLimits &Lim = Srv.Limits();
            if (const qint64 Wait = Srv.Throttle().Wait(Key, Lim.UserFailures, Lim.MaxLoginDelayMs); Wait > 0)
                throw TServerError(QStringLiteral("Too many wrong reprint passwords; try again in %1 s").arg((Wait + 999) / 1000));
            const bool Good = !Password.isEmpty() && (Stored == Checked ? CheckedGood : Check(Stored));
            if (Good) {
                Srv.Throttle().Succeeded(Key);
                if (!Rehashed.isEmpty())
                    Db.Exec(QStringLiteral("UPDATE main.Settings SET Setting_value=?1 WHERE Setting_id=?2 AND User_ID=0 AND"
                                           " Dept_ID=0 AND Setting_value=?3"),
                            {Rehashed, PrintPasswordSettingId, Stored});
            } else {
                // A call without a password asks whether one is needed (every
                // print from a preview starts so); only a password given and
                // wrong is a guess.
                if (!Password.isEmpty())
                    Srv.Throttle().Failed(Key);
                Verdict = cpNeedPassword;
            }
        }
    }
    qint64 LogRow = -1;
    if (Verdict == cpAllowed && Count) {
        Db.Exec(QStringLiteral("UPDATE %1 SET Print_count=IFNULL(Print_count,0)+1").arg(Q) + Where, {Key});
        WriteLog(Db, C.S().UserId, 0, CardPrintedCode, T.LogText, T.TableId, Key);
        LogRow = Db.Scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
    }
    Db.Commit();
    // Only a count that was kept can be taken back.
    if (LogRow >= 0) {
        QList<TSession::TCountedCard> &Counted = C.S().CountedCards;
        Counted.append({TableId, Key, LogRow});
        if (Counted.size() > MaxCountedCards)
            Counted.removeFirst();
    }
    C.Result = Verdict;
    C.Out = QJsonArray{Printed + (Verdict == cpAllowed && Count ? 1 : 0)};
}

// TMethodAdmin.TakeBackCardPrint (Table_id, AutoNo): the document of the
// card this session counted last for that record was not written after all:
// its count and its log row are taken back together. Only a count the
// session made itself, once each; any other is refused, so the call is no
// way to lower a count.
void TakeBackCardPrint(THalveroServer &, TCall &C)
{
    const int TableId = C.Int(0);
    const double Key = C.Dbl(1);
    QList<TSession::TCountedCard> &Counted = C.S().CountedCards;
    qsizetype At = Counted.size() - 1;
    while (At >= 0 && !(Counted[At].TableId == TableId && Counted[At].Key == Key))
        --At;
    if (At < 0)
        throw TServerError(QStringLiteral("No print of record %1 to take back").arg(Key));
    const qint64 LogRow = Counted.takeAt(At).LogRow;
    TSqliteDb &Db = C.Wr();
    const TCardTarget T = TargetOf(Db, TableId);
    const QString Where = QStringLiteral(" WHERE %1=?1").arg(QuoteIdent(T.Key));
    Db.Begin();
    Db.Exec(QStringLiteral("UPDATE %1 SET Print_count=Print_count-1").arg(QuoteIdent(T.Table)) + Where +
                QStringLiteral(" AND Print_count>0"),
            {Key});
    Db.Exec(QStringLiteral("DELETE FROM main.secLog WHERE rowid=?1"), {LogRow});
    const QVariant Now = Db.Scalar(QStringLiteral("SELECT Print_count FROM %1").arg(QuoteIdent(T.Table)) + Where, {Key});
    Db.Commit();
    C.Result = true;
    C.Out = QJsonArray{Now.isNull() ? 0 : Now.toInt()};
}

} // namespace

void RegisterCardPrintMethods(TMethodTable &T)
{
    AddMethod(T, "TMethodAdmin.CountCardPrint", "hdsb", true, false, QJsonValue::Null, {}, &CountCardPrint);
    AddMethod(T, "TMethodAdmin.TakeBackCardPrint", "hd", true, false, QJsonValue::Null, {}, &TakeBackCardPrint);
}
