#include "CardDetails.h"

struct TCardDetails::TPrivate {
    int TableId = 0;
    QString TableName;
    int RepId = 0;
};

TCardDetails::TCardDetails(int TableId, const QString &TableName, int RepId, QWidget *Parent)
    : QDialog(Parent), D(new TPrivate{TableId, TableName, RepId}) {}

TCardDetails::~TCardDetails() { delete D; }

int TCardDetails::RepId() const { return D->RepId; }

// Being built: the dialog is not shown yet.
bool ShowCardDetails(int, const QString &, int &, QWidget *) { return false; }
