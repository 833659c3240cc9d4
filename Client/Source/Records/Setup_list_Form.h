#pragma once
// The program's coded lists (religions, nationalities, jobs ...) and their
// items, kept in Arabic and English; the employees' coded columns hold the
// item numbers. Lists are not deleted here, only items, and an item in use
// is kept (the server refuses it too).
#include "Client/Source/Records/ListForms.h"

class TSetupList : public TMasterDetailForm {
    Q_OBJECT
public:
    TSetupList();
    QString Msg(int Id) const;

protected:
    QString MasterSql() const override;
    QString DetailSql(int ListId) const override;
    QString MasterKey() const override { return QStringLiteral("List_Id"); }
    void DeleteServed() override;

private:
    void NameRule(TDataSet *DataSet);
};

// Opens the window as a child of the main window; nullptr when it did not open.
TSetupList *ShowSetupList();

// The employee column that holds the items of a coded list ("" for none).
QString ItemColumnOfList(int ListId);

// Registers the menu openers of the lists, value lists and employees.
void RegisterListOpeners();
