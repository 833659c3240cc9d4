// The employee card's print count: counted by the server in one statement
// when the card goes to the printer, so two workstations printing the same
// employee both count, and the reprint rule is the server's to enforce.
#include "Server/CallAccess.h"
#include "Server/MethodTable.h"
#include "Server/SecurityTables.h"
#include <QDate>

namespace {

// Employee_Card_Printed(Emp_id) -> the new Print_count. A card that was
// printed before and has not expired yet needs the print right.
void EmployeeCardPrinted(THalveroServer &, TCall &C)
{
    const qint64 EmpId = qint64(C.Dbl(0));
    const QDate D = QDate::currentDate();
    const int Today = D.year() * 10000 + D.month() * 100 + D.day();
    TSqliteDb &Db = C.Wr();
    Db.Begin();
    const int N = Db.Exec(QStringLiteral("UPDATE Employees SET Print_count=IFNULL(Print_count,0)+1 WHERE Emp_id=?1 AND"
                                         " (?2 OR IFNULL(Print_count,0)<=0 OR IFNULL(Exp_date,0)<=?3)"),
                          {EmpId, C.A().Op(Rights::PrintReport), Today});
    if (N == 0) {
        if (Db.Scalar(QStringLiteral("SELECT COUNT(*) FROM Employees WHERE Emp_id=?1"), {EmpId}).toInt() == 0)
            throw TServerError(QStringLiteral("Employee %1 not found").arg(EmpId));
        throw TServerError(QStringLiteral("You don't have permision to act this task"));
    }
    WriteLog(Db, C.S().UserId, 0, 64, QStringLiteral("Employee Printed"));
    const int Count = Db.Scalar(QStringLiteral("SELECT Print_count FROM Employees WHERE Emp_id=?1"), {EmpId}).toInt();
    Db.Commit();
    C.Result = Count;
}

} // namespace

void RegisterEmployeeMethods(TMethodTable &T)
{
    AddMethod(T, "TMethodAdmin.Employee_Card_Printed", "d", true, true, QJsonValue(0), {}, &EmployeeCardPrinted);
}
