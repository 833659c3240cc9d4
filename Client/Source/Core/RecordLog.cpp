#include "Client/Source/Core/RecordLog.h"
#include "Client/Source/Core/Calendar.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/DataSetRoutines.h"
#include "Client/Source/Core/ReportRoutines.h"
#include "Client/Source/Core/StyleForm.h"
#include "Client/Source/Core/UserLog.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Dates.h"
#include "Library/K11/K11_Edits.h"
#include "Library/K11/K11_Labels.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/DataSource.h"
#include "Platform/Report/Report.h"
#include "Platform/Report/ReportDBDataset.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QPointer>

TUserLogHistory::TUserLogHistory(QWidget *Owner, int AAutoNo, int ATableId, const QString &ATableName)
    : QDialog(Owner), AutoNo(AAutoNo), TableId(ATableId), TableName(ATableName)
{
    setObjectName(QStringLiteral("UserLogHistory"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    resize(700, 480);
    cdsLog = new TClientDataSet(this);
    cdsLog->setObjectName(QStringLiteral("cdsLog"));
    AddLogFields(cdsLog);
    dsLog = new TDataSource(this);
    dsLog->SetDataSet(cdsLog);
    frxReport = std::make_unique<TfrxReport>();
    frxDBDataset1 = std::make_unique<TfrxDBDataset>(QStringLiteral("frxDBDataset1"), cdsLog);
    frxReport->AddDataSet(frxDBDataset1.get());

    pnlTitle = new Tk11Panel(this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    pnlTitle->setGeometry(0, 0, 700, 32);
    pnlTitle->Set_GradFill(true);
    pnlTitle->Set_Movable(true);
    pnlTitle->Set_Caption_a(QStringLiteral("تاريخ سجل "));
    pnlTitle->Set_Caption_e(QStringLiteral("Record  Log"));
    pnlFilter = new Tk11Panel(this);
    pnlFilter->setObjectName(QStringLiteral("pnlFilter"));
    pnlFilter->SetShowCaption(false);
    pnlFilter->setGeometry(0, 34, 700, 66);
    lblTable = new Tk11Label(pnlFilter);
    lblTable->setObjectName(QStringLiteral("lblTable"));
    lblTable->setGeometry(8, 8, 260, 21);
    lblTable->Set_Caption_a(TableName);
    lblTable->Set_Caption_e(TableName);
    lblAutoNo = new Tk11Label(pnlFilter);
    lblAutoNo->setObjectName(QStringLiteral("lblAutoNo"));
    lblAutoNo->setGeometry(8, 36, 260, 21);
    lblAutoNo->Set_Caption_a(QStringLiteral("Card AutoNo : ") + QString::number(AutoNo));
    lblAutoNo->Set_Caption_e(QStringLiteral("Card AutoNo : ") + QString::number(AutoNo));
    auto Label = [this](const char *Name, int Top, const QString &A, const QString &E) {
        auto *L = new Tk11Label(pnlFilter);
        L->setObjectName(QLatin1String(Name));
        L->setGeometry(280, Top, 50, 21);
        L->Set_Caption_a(A);
        L->Set_Caption_e(E);
        return L;
    };
    auto Box = [this](const char *Name, int Top) {
        auto *E = new Tk11EditButton(pnlFilter);
        E->setObjectName(QLatin1String(Name));
        E->Set_FixedSize(0);
        E->setGeometry(334, Top, 140, 22);
        E->setReadOnly(true);
        E->installEventFilter(this);
        return E;
    };
    lblFrom = Label("lblFrom", 8, QStringLiteral("من :"), QStringLiteral("From"));
    edtFrom = Box("edtFrom", 8);
    lblTo = Label("lblTo", 36, QStringLiteral("إلى"), QStringLiteral("To"));
    edtTo = Box("edtTo", 36);
    edtFrom->_OnButtonClick = [this](QObject *) { GuardSlot([this] { FromButtonClick(); }); };
    edtTo->_OnButtonClick = [this](QObject *) { GuardSlot([this] { ToButtonClick(); }); };
    btnSearch = new Tk11BitBtn(pnlFilter);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setGeometry(490, 20, 90, 28);
    btnSearch->Set_Caption_a(QStringLiteral("بحث"));
    btnSearch->Set_Caption_e(QStringLiteral("Search"));
    connect(btnSearch, &Tk11BitBtn::OnClick, this, Guarded([this] { Search(); }));

    Grid = new TsDBGridMod(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setGeometry(0, 102, 700, 328);
    Grid->SetReadOnly(true);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    struct TCol { const char *Field, *A, *E; int Width; bool Visible; };
    static const TCol Cols[] = {{"Log_date", "التاريخ", "Date", 80, true},
                                {"Log_time", "الوقت", "Time", 80, true},
                                {"Auto_No", "رقم السجل", "AutoNo", 70, true},
                                {"Operation", "العملية", "Operation", 130, true},
                                {"OP_Remarks", "ملاحظات", "Remarks", 190, true},
                                {"User_name", "المستخدم", "User", 100, true},
                                {"Table_Name", "الجدول", "Table", 100, false},
                                {"User_id", "User_id", "User_id", 40, false}};
    for (const TCol &C : Cols) {
        TacDBColumnmod *Col = Grid->Columns().Add();
        Col->SetFieldName(QLatin1String(C.Field));
        Col->Title()->SetCaption_a(QString::fromUtf8(C.A));
        Col->Title()->SetCaption_e(QString::fromUtf8(C.E));
        Col->SetWidth(C.Width);
        Col->SetVisible(C.Visible);
    }
    Grid->SetDataSource(dsLog);
    Grid->OnTitleClick = [this](TacDBColumnmod *Col) { TitleClick(Col->FieldName()); };

    pnlButtons = new Tk11Panel(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->SetShowCaption(false);
    pnlButtons->setGeometry(0, 432, 700, 48);
    btnClose = new Tk11BitBtn(pnlButtons);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(10, 9, 110, 30);
    btnClose->Set_HotKey(QKeySequence(Qt::Key_Return));
    btnClose->Set_Caption_a(QStringLiteral("اغلاق"));
    btnClose->Set_Caption_e(QStringLiteral("Close"));
    btnPrint = new Tk11BitBtn(pnlButtons);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPrint->setGeometry(130, 9, 110, 30);
    btnPrint->Set_Caption_a(QStringLiteral("طباعة"));
    btnPrint->Set_Caption_e(QStringLiteral("Print"));
    connect(btnClose, &Tk11BitBtn::OnClick, this, Guarded([this] { CloseClick(); }));
    connect(btnPrint, &Tk11BitBtn::OnClick, this, Guarded([this] { PrintClick(); }));

    Fx = new Tk11Form(this);
    Fx->SetOptions(FoAutoCenter);
    Fx->Set_Caption_a(QStringLiteral("تاريخ سجل "));
    Fx->Set_Caption_e(QStringLiteral("Record  Log"));
    Fx->Loaded();

    StyleForm(this);
    setLayoutDirection(QApplication::layoutDirection());
    // The list reads straight through the connection's provider; its
    // condition is set with each search.
    cdsLog->SetRemoteServer(DM ? DM->TMethodAdmin : nullptr);
    cdsLog->SetProviderName(QStringLiteral("User_log"));
    try {
        if (MethodAdminClient)
            MethodAdminClient->SetProviderParams(QStringLiteral("User_log"), QStringLiteral(" "));
    } catch (const std::exception &) {
    }
    DateFrom = DateTo = DateToDateInt(QDate::currentDate());
}

TUserLogHistory::~TUserLogHistory()
{
    frxReport->ClearDataSets();
}

QString TUserLogHistory::ReportFileName()
{
    return AppIsRightToLeft() ? QStringLiteral("RecordLog.fr3") : QStringLiteral("eRecordLog.fr3");
}

QString TUserLogHistory::SearchCondition() const
{
    QString C;
    if (!edtFrom->text().isEmpty())
        C += QStringLiteral(" Where ([secLog].[Log_Date] >=%1)").arg(DateFrom);
    if (!edtTo->text().isEmpty())
        C += (C.isEmpty() ? QStringLiteral("Where ") : QStringLiteral(" and ")) +
             QStringLiteral(" ([secLog].[Log_Date] <=%1)").arg(DateTo);
    C += (C.isEmpty() ? QStringLiteral("Where ") : QStringLiteral(" and ")) +
         QStringLiteral(" ([secLog].[Auto_No] =%1)").arg(AutoNo);
    C += QStringLiteral(" and  ([secLog].[table_ID] =%1)").arg(TableId);
    return C;
}

void TUserLogHistory::Search()
{
    try {
        cdsLog->Close();
        if (!MethodAdminClient)
            return;
        MethodAdminClient->SetProviderParams(QStringLiteral("User_log"), SearchCondition());
        cdsLog->Open();
    } catch (const std::exception &) {
        // The list stays closed.
    }
}

void TUserLogHistory::FromButtonClick()
{
    DateFrom = DateToDateInt(QDate::currentDate());
    int D = DateFrom;
    if (ShowCalendar(D, false)) {
        DateFrom = D;
        edtFrom->setText(LogDateText(DateFrom));
    }
}

void TUserLogHistory::ToButtonClick()
{
    DateTo = DateToDateInt(QDate::currentDate());
    int D = DateTo;
    if (ShowCalendar(D, false)) {
        DateTo = D;
        edtTo->setText(LogDateText(DateTo));
    }
}

void TUserLogHistory::TitleClick(const QString &FieldName)
{
    try {
        const QString Field = FieldName.compare(QLatin1String("Operation"), Qt::CaseInsensitive) == 0
                                  ? QStringLiteral("Op_Table") : FieldName;
        ToggleSortIndex(cdsLog, Field);
        if (cdsLog->Active())
            cdsLog->First();
    } catch (const std::exception &) {
    }
}

void TUserLogHistory::PrintClick()
{
    cdsLog->DisableControls();
    try {
        if (LoadReportFile(*frxReport, ReportFileName(), -1, false) && frxReport->PrepareReport(true))
            frxReport->ShowPreparedReport(this);
    } catch (const std::exception &) {
    }
    cdsLog->EnableControls();
}

void TUserLogHistory::CloseClick()
{
    cdsLog->Close();
    done(QDialog::Rejected);
}

bool TUserLogHistory::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress && (Watched == edtFrom || Watched == edtTo)) {
        if (static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Backspace) {
            static_cast<QLineEdit *>(Watched)->clear();
            (Watched == edtFrom ? DateFrom : DateTo) = 0;
            return true;
        }
        return false;
    }
    return QDialog::eventFilter(Watched, Event);
}

void ShowRecordLog(int AutoNo, int TableId, const QString &TableName)
{
    QPointer<TUserLogHistory> F = new TUserLogHistory(QApplication::activeWindow(), AutoNo, TableId, TableName);
    F->Search();
    F->exec();
    delete F.data();
}
