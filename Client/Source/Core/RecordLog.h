#pragma once
// The record log: the log rows of one record of one user table, read through
// the connection's "User_log" provider, printed through the report engine.
#include "Client/Source/Core/LogWindow.h"

class TUserLogHistory : public TLogWindow {
    Q_OBJECT
public:
    TUserLogHistory(QWidget *Owner, int AutoNo, int TableId, const QString &TableName);

    int AutoNo, TableId;
    QString TableName;
    Tk11Label *lblTable, *lblAutoNo;

    // The provider's condition for the current boxes.
    QString SearchCondition() const;
    void Search();
    static QString ReportFileName();
};

void ShowRecordLog(int AutoNo, int TableId, const QString &TableName);
