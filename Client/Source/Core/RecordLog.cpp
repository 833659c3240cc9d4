/*
 * Shows the secLog rows of one record, chosen by its number and table, with an optional date
 * range. The constructor builds the filter, grid and buttons and ties cdsLog to the "User_log"
 * provider. Search then sends the condition made by SearchCondition and opens the list.
 * ShowRecordLog runs the whole sequence: create, search once, show as a modal dialog, delete.
 */
#include "Client/Source/Core/RecordLog.h"
#include "Client/Source/Core/DataModule.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Dates.h"
#include "Library/K11/K11_Edits.h"
#include "Library/K11/K11_Labels.h"
#include "Platform/Data/ClientDataSet.h"

#include <QApplication>
#include <QDate>
#include <QPointer>

TUserLogHistory::TUserLogHistory(QWidget *Owner, int AAutoNo, int ATableId, const QString &ATableName)
    : TLogWindow(Owner, QStringLiteral("UserLogHistory"), 700, 480, QStringLiteral("RecordLog.fr3")), AutoNo(AAutoNo),
      TableId(ATableId), TableName(ATableName)
{
    const QString CaptionA = QStringLiteral("تاريخ سجل "), CaptionE = QStringLiteral("Record  Log");
    BuildPanels(CaptionA, CaptionE);
    const QString Number = QString::number(AutoNo);
    lblTable = FilterLabel("lblTable", 8, 8, 260, TableName, TableName);
    lblAutoNo = FilterLabel("lblAutoNo", 8, 36, 260, QStringLiteral("رقم الكارت : ") + Number, QStringLiteral("Card AutoNo : ") + Number);
    lblFrom = FilterLabel("lblFrom", 280, 8, 50, QStringLiteral("من :"), QStringLiteral("From"));
    edtFrom = FilterButtonBox("edtFrom", 334, 8, 140);
    lblTo = FilterLabel("lblTo", 280, 36, 50, QStringLiteral("إلى"), QStringLiteral("To"));
    edtTo = FilterButtonBox("edtTo", 334, 36, 140);
    ConnectDateBoxes();
    btnSearch = new Tk11BitBtn(pnlFilter);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setGeometry(490, 20, 90, 28);
    btnSearch->Set_Caption_a(QStringLiteral("بحث"));
    btnSearch->Set_Caption_e(QStringLiteral("Search"));
    connect(btnSearch, &Tk11BitBtn::OnClick, this, Guarded([this] { Search(); }));

    BuildGrid(102, 328, {{"Log_date", "التاريخ", "Date", 80, true},
                         {"Log_time", "الوقت", "Time", 80, true},
                         {"Auto_No", "رقم السجل", "AutoNo", 70, true},
                         {"Operation", "العملية", "Operation", 130, true},
                         {"OP_Remarks", "ملاحظات", "Remarks", 190, true},
                         {"User_name", "المستخدم", "User", 100, true},
                         {"Table_Name", "الجدول", "Table", 100, false},
                         {"User_id", "User_id", "User_id", 40, false}});

    BuildButtonPanel(432);
    btnClose = PanelButton("btnClose", 10, 110, QStringLiteral("اغلاق"), QStringLiteral("Close"));
    btnClose->Set_HotKey(QKeySequence(Qt::Key_Return));
    btnPrint = PanelButton("btnPrint", 130, 110, QStringLiteral("طباعة"), QStringLiteral("Print"));
    Finish(CaptionA, CaptionE);

    // The list reads straight through the connection's provider; its
    // condition is set with each search.
    cdsLog->SetRemoteServer(DM ? DM->TMethodAdmin : nullptr);
    cdsLog->SetProviderName(QStringLiteral("User_log"));
    // A blank condition goes out first, and Search replaces it before the list opens. A failure is
    // swallowed so the window can still be built when the server does not answer.
    try {
        if (MethodAdminClient)
            MethodAdminClient->SetProviderParams(QStringLiteral("User_log"), QStringLiteral(" "));
    } catch (const std::exception &) {
    }
    // Both dates start as today in integer form, but they count only once their box has text.
    DateFrom = DateTo = DateToDateInt(QDate::currentDate());
}

QString TUserLogHistory::ReportFileName()
{
    return LogReportFile(QStringLiteral("RecordLog.fr3"));
}

// The box text only decides whether a bound is used; its value comes from DateFrom or DateTo, and
// both bounds are inclusive. With empty boxes, record 7 of table 3 gives "Where
// ([secLog].[Auto_No] =7) and  ([secLog].[table_ID] =3)".
QString TUserLogHistory::SearchCondition() const
{
    QString C;
    if (!edtFrom->text().isEmpty())
        C += QStringLiteral(" Where ([secLog].[Log_Date] >=%1)").arg(DateFrom);
    if (!edtTo->text().isEmpty())
        C += (C.isEmpty() ? QStringLiteral("Where ") : QStringLiteral(" and ")) +
             QStringLiteral(" ([secLog].[Log_Date] <=%1)").arg(DateTo);
    // This is the first condition when both date boxes are empty, hence the choice of "Where". The
    // table condition after it can use "and" unconditionally, since C is never empty by then.
    C += (C.isEmpty() ? QStringLiteral("Where ") : QStringLiteral(" and ")) +
         QStringLiteral(" ([secLog].[Auto_No] =%1)").arg(AutoNo);
    C += QStringLiteral(" and  ([secLog].[table_ID] =%1)").arg(TableId);
    return C;
}

void TUserLogHistory::Search()
{
    try {
        // Closing comes first, so that without a connection, or after a failure, no rows of the
        // previous search remain under the new filter.
        cdsLog->Close();
        if (!MethodAdminClient)
            return;
        // The condition must reach the server before Open, which fetches the rows by it.
        MethodAdminClient->SetProviderParams(QStringLiteral("User_log"), SearchCondition());
        cdsLog->Open();
    } catch (const std::exception &) {
        // The list stays closed.
    }
}

void ShowRecordLog(int AutoNo, int TableId, const QString &TableName)
{
    // The active window owns the dialog and may be destroyed while exec runs its event loop,
    // taking the dialog along. The QPointer is then null, and the delete below does nothing
    // instead of freeing it twice.
    QPointer<TUserLogHistory> F = new TUserLogHistory(QApplication::activeWindow(), AutoNo, TableId, TableName);
    F->Search();
    F->exec();
    delete F.data();
}
