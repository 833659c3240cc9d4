#include "Client/Source/Records/RecordSearch.h"
#include "Client/Source/Core/DataSetRoutines.h"

namespace {

QString QuoteName(const QString &Name)
{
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

} // namespace

const QStringList &TRecordSearch::Operators()
{
    static const QStringList Ops = {QStringLiteral("Like"), QStringLiteral("="),  QStringLiteral("<"),
                                    QStringLiteral(">"),    QStringLiteral("<="), QStringLiteral(">="),
                                    QStringLiteral("<>")};
    return Ops;
}

bool TRecordSearch::Add(const QString &Field, const QString &Operator, const QString &Value)
{
    int Col = -1;
    for (int I = 0; I < FColumns.size() && Col < 0; ++I)
        if (FColumns[I].compare(Field.trimmed(), Qt::CaseInsensitive) == 0)
            Col = I;
    const int Op = Operators().indexOf(Operator);
    if (Col < 0 || Op < 0 || Value.trimmed().isEmpty())
        return false;
    const QString Name = FColumns[Col];
    const bool NumberColumn = FNumeric.contains(Name, Qt::CaseInsensitive);
    const bool Like = Op == 0;
    if (NumberColumn && !Like && !IsNumber(Value))
        return false;
    const QString Param = QStringLiteral("p%1").arg(FParams.size() + 1);
    QString Mark = u':' + Param;
    QVariant Bound;
    if (IsInteger(Value) && !Like) {
        Bound = Value.trimmed().toLongLong();
    } else if (NumberColumn && !Like) {
        Bound = Value.trimmed().toDouble();
    } else if (Like && IsInteger(Value)) {
        // A whole number with "Like" matches the field's text exactly.
        Bound = Value.trimmed();
    } else if (Like) {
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
    FCriteria << QStringLiteral("(%1 %2 %3)").arg(QuoteName(Name), Operator.toUpper(), Mark);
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

QString TRecordSearch::Sql(const QString &Table) const
{
    QString S = QStringLiteral("Select * from ") + QuoteName(Table);
    if (!FCriteria.isEmpty())
        S += QStringLiteral(" where ") + Condition();
    return S;
}
