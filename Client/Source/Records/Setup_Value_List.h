#pragma once
// The users' value lists, which List columns of their tables draw on. A
// value may not hold "." or "|": the list text the tables read separates
// items by "|" and an item's number from its text by ".".
#include "Client/Source/Records/ListForms.h"

class TSetupValueList : public TMasterDetailForm {
    Q_OBJECT
public:
    TSetupValueList();
    QString Msg(int Id) const;

protected:
    QString MasterSql() const override { return QStringLiteral("Select * from ValueLists"); }
    QString DetailSql(int ListId) const override;
    QString MasterKey() const override { return QStringLiteral("List_id"); }
    void DeleteServed() override;
};

TSetupValueList *ShowSetupValueList();
