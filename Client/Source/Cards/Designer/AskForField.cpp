#include "AskForField.h"

struct TAskForFieldF::TPrivate {
    QString TableName;
    bool EditMode = false;
    TObject_Data Data;
};

TAskForFieldF::TAskForFieldF(const QString &TableName, bool EditMode, const TObject_Data &Data, QWidget *Parent)
    : QDialog(Parent), D(new TPrivate{TableName, EditMode, Data}) {}

TAskForFieldF::~TAskForFieldF() { delete D; }

const TObject_Data &TAskForFieldF::Data() const { return D->Data; }

// Being built: the dialog is not shown yet.
bool AddField(const QString &, TObject_Data &, QWidget *) { return false; }
bool EditField(const QString &, TObject_Data &, QWidget *) { return false; }
