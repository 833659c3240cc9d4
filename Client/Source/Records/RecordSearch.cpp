/*
 * Turns field, operator and value into a where condition, one criterion at a time. Add finds the
 * column, checks and converts the value by the column's kind, then stores three things in step:
 * the SQL piece with its mark, the bound value and a readable form. The column lists have to be
 * set before Add, which tests against them. Clear drops the criteria but keeps those lists.
 */
#include "Client/Source/Records/RecordSearch.h"
#include "Client/Source/Core/DataSetRoutines.h"
#include "Platform/Data/DataFormat.h"

#include <QDate>

namespace {

QString QuoteName(const QString &Name)
{
    // A closing bracket inside a name is doubled, or it would end the quoted name early: a]b
    // becomes [a]]b].
    QString N = Name;
    N.replace(u']', QStringLiteral("]]"));
    return u'[' + N + u']';
}

bool IsNumber(const QString &Value)
{
    bool Ok = false;
    Value.trimmed().toDouble(&Ok);
    return Ok;
}

using DataFormat::LatinDigits;

QDate UserDate(const QString &Value)
{
    const QString V = LatinDigits(Value).trimmed();
    // The day comes before the month, so "3/4/2026" is 3 April. "2026-4-3" fails the first three
    // formats and fits the last; "31/2/2026" fits none and gives an invalid date.
    for (const char *Format : {"d/M/yyyy", "d-M-yyyy", "d.M.yyyy", "yyyy-M-d"}) {
        const QDate D = QDate::fromString(V, QLatin1String(Format));
        if (D.isValid())
            return D;
    }
    return QDate();
}

} // namespace

const QStringList &TRecordSearch::Operators()
{
    // "Like" must stay first: Add recognises it by position 0.
    static const QStringList Ops = {QStringLiteral("Like"), QStringLiteral("="),  QStringLiteral("<"),
                                    QStringLiteral(">"),    QStringLiteral("<="), QStringLiteral(">="),
                                    QStringLiteral("<>")};
    return Ops;
}

bool TRecordSearch::Add(const QString &Field, int Operator, const QString &Value)
{
    return Operator >= 0 && Operator < Operators().size() && Add(Field, Operators().at(Operator), Value);
}

bool TRecordSearch::Add(const QString &Field, const QString &Operator, const QString &AValue)
{
    int Col = -1;
    for (int I = 0; I < FColumns.size() && Col < 0; ++I)
        if (FColumns[I].compare(Field.trimmed(), Qt::CaseInsensitive) == 0)
            Col = I;
    const int Op = Operators().indexOf(Operator);
    if (Col < 0 || Op < 0 || AValue.trimmed().isEmpty())
        return false;
    // From here on the table's own spelling of the name is used, not the caller's.
    const QString Name = FColumns[Col];
    const bool NumberColumn = FNumeric.contains(Name, Qt::CaseInsensitive);
    const bool DateColumn = FDates.contains(Name, Qt::CaseInsensitive);
    const bool Like = Op == 0;
    const QString Value = NumberColumn || DateColumn ? LatinDigits(AValue) : AValue;
    // "Like" skips this check, so part of a number can be searched for in a number column.
    if (NumberColumn && !Like && !IsNumber(Value))
        return false;
    const QDate Day = DateColumn && !Like ? UserDate(Value) : QDate();
    if (DateColumn && !Like && !Day.isValid())
        return false;
    // The number follows the count of parameters, so the third criterion gets p3. Names stay
    // unique because parameters are removed only all together, in Clear.
    const QString Param = QStringLiteral("p%1").arg(FParams.size() + 1);
    QString Mark = u':' + Param;
    QVariant Bound;
    QString Column = QuoteName(Name);
    if (Day.isValid()) {
        // The stored day, whatever time of day the column carries.
        Column = QStringLiteral("date(%1)").arg(Column);
        // ISO text puts the year first, so comparing it as text also orders the days correctly.
        Bound = Day.toString(Qt::ISODate);
    } else if (IsInteger(Value) && !Like) {
        Bound = Value.trimmed().toLongLong();
    } else if (NumberColumn && !Like) {
        // A big number's 18 digits stay whole; through a double they would round.
        Bound = DataFormat::ParseExactNumber(Value);
    } else if (Like && IsInteger(Value)) {
        // A whole number with "Like" matches the field's text exactly.
        Bound = Value.trimmed();
    } else if (Like) {
        // The backslash is escaped first, or those added for "%" and "_" would be doubled; "*"
        // turns into "%" last, or it would be escaped as a literal. So 5%*a_b ends up as
        // %5\%%a\_b%.
        QString Pattern = Value;
        Pattern.replace(u'\\', QStringLiteral("\\\\"));
        Pattern.replace(u'%', QStringLiteral("\\%"));
        Pattern.replace(u'_', QStringLiteral("\\_"));
        Pattern.replace(u'*', u'%');
        Bound = u'%' + Pattern + u'%';
        Mark += QStringLiteral(" ESCAPE '\\'");
    } else {
        Bound = Value;
    }
    FParams.insert(Param, Bound);
    FCriteria << QStringLiteral("(%1 %2 %3)").arg(Column, Operator.toUpper(), Mark);
    QString Shown = Value;
    Shown.replace(u'\'', QStringLiteral("''"));
    FDisplay << QStringLiteral("(%1 %2 %3)").arg(Name, Operator, IsInteger(Value) ? Value.trimmed() : u'\'' + Shown + u'\'');
    return true;
}

void TRecordSearch::Clear()
{
    FCriteria.clear();
    FDisplay.clear();
    FParams.clear();
}

// The text carries only marks for the values; whoever runs it must bind Params as well.
QString TRecordSearch::Sql(const QString &Table) const
{
    QString S = QStringLiteral("Select * from ") + QuoteName(Table);
    if (!FCriteria.isEmpty())
        S += QStringLiteral(" where ") + Condition();
    return S;
}
