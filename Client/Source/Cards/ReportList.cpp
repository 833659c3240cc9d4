/*
 * Loads the card designs of one table into a data set and lets the user pick one in a modal
 * dialog. The dialog works on the caller's data set by reference: it walks the rows to fill the
 * grid, keeps a bookmark with each grid row, and on acceptance moves the data set to the bookmark
 * chosen. OpenCardDesigns comes first, since the dialog expects an open data set.
 */
#include "Client/Source/Cards/ReportList.h"

#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Core/StyleForm.h"
#include "Library/K11/K11_BiStrings.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/Field.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

bool OpenCardDesigns(TClientDataSet &Reports, int TableId)
{
    // An open data set is kept as it is and TableId is not looked at; close it before asking for
    // another table.
    if (Reports.Active())
        return true;
    const QString Provider = QStringLiteral("General_Table_FormRep");
    // The provider name is the same for each table, so it is closed before it is opened with a new
    // statement.
    if (MethodAdminClient)
        MethodAdminClient->CloseProvider(Provider);
    OpenProviderDataSet(&Reports, Provider,
                        QStringLiteral("Select * from [Table_Reports] where [Table_Reports].[Table_id]=%1").arg(TableId),
                        QString(), true);
    return Reports.Active();
}

TReportListF::TReportListF(TDataSet &Reports, QWidget *Parent) : QDialog(Parent), FReports(Reports)
{
    setObjectName(QStringLiteral("ReportListF"));
    setWindowTitle(BiText(QStringLiteral("اختيار تقرير "), QStringLiteral("Select Rep")));
    resize(300, 260);
    auto *L = new QVBoxLayout(this);
    GValueList = new TsGridTableMod(this);
    GValueList->setObjectName(QStringLiteral("GValueList"));
    GValueList->setColumnCount(2);
    GValueList->setHorizontalHeaderLabels({QStringLiteral("#"), BiText(QStringLiteral("الاسم "), QStringLiteral("Name"))});
    GValueList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GValueList->setSelectionBehavior(QAbstractItemView::SelectRows);
    GValueList->setSelectionMode(QAbstractItemView::SingleSelection);
    GValueList->verticalHeader()->hide();
    GValueList->setColumnWidth(0, 74);
    GValueList->setColumnWidth(1, 197);
    // Filling the grid moves the data set, so its place is remembered here and restored after the
    // loop.
    const TBookmark Here = Reports.GetBookmark();
    int Current = 0, Row = 0;
    for (Reports.First(); !Reports.Eof(); Reports.Next(), ++Row) {
        GValueList->insertRow(Row);
        auto *Id = new QTableWidgetItem(Reports.FieldByName(QStringLiteral("Rep_ID"))->AsString());
        // The bookmark travels with the first cell, so the choice does not depend on the texts
        // shown.
        Id->setData(Qt::UserRole, Reports.GetBookmark());
        GValueList->setItem(Row, 0, Id);
        GValueList->setItem(Row, 1, new QTableWidgetItem(Reports.FieldByName(QStringLiteral("Report_Name"))->AsString().left(1000)));
        // Preselects the design the data set stood on; without a match the first row stays
        // selected.
        if (Reports.GetBookmark() == Here)
            Current = Row;
    }
    // An empty list has no row to return to or select.
    if (Row > 0) {
        Reports.GotoBookmark(Here);
        GValueList->selectRow(Current);
    }
    L->addWidget(GValueList);
    auto *B = new QHBoxLayout;
    auto *Ok = new QPushButton(BiText(QStringLiteral("موافق"), QStringLiteral("Ok")), this);
    Ok->setObjectName(QStringLiteral("btnOk"));
    Ok->setDefault(true);
    auto *Cancel = new QPushButton(BiText(QStringLiteral("إهمال"), QStringLiteral("Cancel")), this);
    Cancel->setObjectName(QStringLiteral("btn4"));
    B->addStretch();
    B->addWidget(Ok);
    B->addWidget(Cancel);
    L->addLayout(B);
    connect(Ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The first click of a double click already makes its row current, so accepting picks the row
    // under the mouse.
    connect(GValueList, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    // The list stands on the data-entry form: it takes the form's theme.
    StyleForm(this, false);
}

void TReportListF::ApplyChoice()
{
    const int Row = GValueList->currentRow();
    // Without a current row the grid gives -1 and the data set stays where it is.
    if (Row >= 0)
        FReports.GotoBookmark(GValueList->item(Row, 0)->data(Qt::UserRole).toLongLong());
}

bool ShowReportList(TDataSet &Reports, QWidget *Parent)
{
    TReportListF F(Reports, Parent);
    // Ok on an empty list counts as no choice, just like Cancel. In both cases ApplyChoice is not
    // called, so the data set keeps the place the constructor restored.
    if (F.exec() != QDialog::Accepted || F.GValueList->rowCount() == 0)
        return false;
    F.ApplyChoice();
    return true;
}
