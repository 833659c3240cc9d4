#pragma once
// A small modal dialog that shows the rows of a query and lets the user pick
// one. The query is structured (a table, its columns, a filter of column =
// value pairs); the server builds the statement from names it knows and
// binds the values, so no text of the caller becomes SQL.
#include "Client/Source/Records/ListForms.h"

#include <QJsonObject>

struct TPickQuery {
    QString Table;
    QStringList Columns;
    QJsonObject Filter; // column -> value
};

class TGeneralSearch : public TPickDialog {
    Q_OBJECT
public:
    TGeneralSearch(const TPickQuery &Query, const QString &KeyField, const QString &NameField, const QString &Name, int Key);
    ~TGeneralSearch() override;
    bool OpenQuery();
    // Takes the current row into the result (key 0 and name "0" for nulls).
    void TakeCurrent();
    TPickQuery Query;
    QString KeyField, NameField;
    QString ResultName;
    int ResultKey;
};

bool PickFromQuery(const TPickQuery &Query, const QString &KeyField, const QString &NameField, QString &Name, int &Key);
