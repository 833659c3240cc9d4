#pragma once
// Filter expressions of data sets:
//   Name = 'Ali' and (Age >= 18 or Age is null) and not Active = False
// Operators = <> != < > <= >=, and, or, not, like ('%' and '_'), is [not]
// null, in (v1, v2); a text compared with '=' that ends in '*' matches the
// values that start with the rest. Field names may be written [in brackets].
#include <QString>
#include <QVariant>
#include <memory>

class TDataSet;

class TFilterExpression {
public:
    // Raises EDatabaseError naming the position or the unknown field.
    static std::shared_ptr<TFilterExpression> Parse(const QString &Text, const TDataSet *DataSet);
    // Evaluates against the data set's current (or borrowed) record.
    bool Evaluate(const TDataSet *DataSet, bool CaseInsensitive) const;

    struct TNode;
    ~TFilterExpression();

private:
    std::unique_ptr<TNode> FRoot;
};
