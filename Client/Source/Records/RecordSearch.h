#pragma once
// The condition of a record search, built one criterion at a time from a
// field, an operator and the user's value. No word of the user becomes SQL
// text: the field must be one of the table's columns (written quoted), the
// operator one of the fixed seven, and the value travels as a bound
// parameter. "Like" looks for the value anywhere in the field, "*" standing
// for any text ("%" and "_" are taken literally); a whole number compares as
// a number.
#include <QString>
#include <QStringList>
#include <QVariantMap>

class TRecordSearch {
public:
    // The operators offered, in their order.
    static const QStringList &Operators();

    // Columns the table has; a criterion on any other name is refused.
    void SetColumns(const QStringList &Columns) { FColumns = Columns; }
    // Columns that hold numbers: a value that is no number is refused for them.
    void SetNumericColumns(const QStringList &Columns) { FNumeric = Columns; }
    // Columns that hold dates: a value is a date as the user types it
    // ("17/12/2026") and compares with the day stored.
    void SetDateColumns(const QStringList &Columns) { FDates = Columns; }

    // Adds "(field op :pN)" after " and "; false (nothing added) for an
    // unknown field, an unknown operator, a blank value, or a value that is
    // no number for a number column.
    bool Add(const QString &Field, const QString &Operator, const QString &Value);
    // The same with the operator by its place in Operators(), whatever
    // caption the list shows for it.
    bool Add(const QString &Field, int Operator, const QString &Value);
    void Clear();
    bool IsEmpty() const { return FCriteria.isEmpty(); }

    // The condition as the search panel shows it, with the values in place.
    QString Display() const { return FDisplay.join(QStringLiteral(" and ")); }
    // The condition with parameter marks, and the parameter values.
    QString Condition() const { return FCriteria.join(QStringLiteral(" and ")); }
    const QVariantMap &Params() const { return FParams; }
    // "Select * from [Table]" with " where " and the condition when there is one.
    QString Sql(const QString &Table) const;

private:
    QStringList FColumns, FNumeric, FDates, FCriteria, FDisplay;
    QVariantMap FParams;
};
