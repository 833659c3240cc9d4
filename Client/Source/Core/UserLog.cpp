#include "Client/Source/Core/UserLog.h"
#include "Client/Source/Core/Calendar.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/DataSetRoutines.h"
#include "Client/Source/Core/PermissionBoxes.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/ReportRoutines.h"
#include "Client/Source/Core/SelectTable.h"
#include "Client/Source/Core/SelectUser.h"
#include "Client/Source/Core/StyleForm.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Dates.h"
#include "Library/K11/K11_Edits.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_Labels.h"
#include "Library/K60/K60_Classes.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/DataSource.h"
#include "Platform/Report/Report.h"
#include "Platform/Report/ReportDBDataset.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QPointer>

QString LogOperationName(int OpSecurity, int OpTable)
{
    switch (OpTable) {
    case 1: return QStringLiteral(" Create_Edit_Table");
    case 2: return QStringLiteral(" Delete_Table");
    case 4: return QStringLiteral(" Create_Edit_Report");
    case 8: return QStringLiteral(" Add_Data");
    case 16: return QStringLiteral(" Delete_Data");
    case 32: return QStringLiteral(" Edit_Data");
    case 64: return QStringLiteral(" Print_Report");
    }
    switch (OpSecurity) {
    case 1: return QStringLiteral(" Add_edit_group");
    case 2: return QStringLiteral(" Delete_group");
    case 4: return QStringLiteral(" Add_edit_user");
    case 8: return QStringLiteral(" Delete_user");
    case 16: return QStringLiteral(" Edit_permissions");
    case 32: return QStringLiteral(" Log_in_user");
    }
    return QString();
}

QString FormatDigits(qint64 Value, const QString &Mask)
{
    const bool Negative = Value < 0;
    QString Digits = QString::number(Negative ? -Value : Value);
    QString Out;
    int D = int(Digits.size()) - 1;
    QString Pending; // literals waiting for a digit to their left
    for (int I = int(Mask.size()) - 1; I >= 0; --I) {
        if (Mask[I] == u'#') {
            if (D < 0)
                break;
            Out.prepend(Pending);
            Pending.clear();
            Out.prepend(Digits[D--]);
        } else {
            Pending.prepend(Mask[I]);
        }
    }
    if (D >= 0)
        Out.prepend(Digits.left(D + 1)); // more digits than places
    return Negative ? u'-' + Out : Out;
}

QString LogDateText(int Date)
{
    if (Date <= 0)
        return QString();
    const QDate D = DateIntToQDate(Date);
    if (!D.isValid())
        return QString::number(Date);
    return D.toString(AppIsRightToLeft() ? QStringLiteral("yyyy/MM/dd") : QStringLiteral("dd/MM/yyyy"));
}

void AddLogFields(TDataSet *DataSet)
{
    TField *Date = DataSet->AddField(QStringLiteral("Log_date"), ftInteger, 0, fkData, QStringLiteral("cdsLogLog_date"));
    Date->OnGetText = [](TField *F, QString &Text, bool) {
        Text = F->IsNull() ? QString() : FormatDigits(F->AsInteger(), QStringLiteral("####-##-##"));
    };
    TField *Time = DataSet->AddField(QStringLiteral("Log_time"), ftInteger, 0, fkData, QStringLiteral("cdsLogLog_time"));
    Time->OnGetText = [](TField *F, QString &Text, bool) {
        Text = F->IsNull() ? QString() : FormatDigits(F->AsInteger(), QStringLiteral("##:##:##:##"));
    };
    DataSet->AddField(QStringLiteral("User_id"), ftInteger, 0, fkData, QStringLiteral("cdsLogUser_id"));
    DataSet->AddField(QStringLiteral("Op_security"), ftInteger, 0, fkData, QStringLiteral("cdsLogOp_security"));
    DataSet->AddField(QStringLiteral("Op_Table"), ftInteger, 0, fkData, QStringLiteral("cdsLogOp_Table"));
    DataSet->AddField(QStringLiteral("Table_ID"), ftSmallint, 0, fkData, QStringLiteral("cdsLogTable_ID"));
    DataSet->AddField(QStringLiteral("Auto_No"), ftFloat, 0, fkData, QStringLiteral("cdsLogAuto_No"));
    AddDataSetField(DataSet, QStringLiteral("cdsLog"), QStringLiteral("OP_Remarks"), QStringLiteral("TWideStringField"), QString(), 100);
    AddDataSetField(DataSet, QStringLiteral("cdsLog"), QStringLiteral("User_name"), QStringLiteral("TWideStringField"), QString(), 50);
    AddDataSetField(DataSet, QStringLiteral("cdsLog"), QStringLiteral("Table_Name"), QStringLiteral("TWideStringField"), QString(), 50);
    DataSet->AddField(QStringLiteral("Operation"), ftWideString, 30, fkCalculated, QStringLiteral("cdsLogOperation"));
    DataSet->OnCalcFields = [](TDataSet *D) {
        D->FieldByName(QStringLiteral("Operation"))
            ->SetAsString(LogOperationName(D->FieldByName(QStringLiteral("Op_security"))->AsInteger(),
                                           D->FieldByName(QStringLiteral("Op_Table"))->AsInteger()));
    };
}

// A box's whole number; raises for any other text.
static int BoxNumber(const QString &Text)
{
    bool Ok = false;
    const int V = Text.trimmed().toInt(&Ok);
    if (!Ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
    return V;
}

static const char *const LogBaseSql =
    "SELECT secLog.*, secUsers.User_name, Table_List.Table_Name FROM (secLog INNER JOIN secUsers ON secLog.User_id = "
    "secUsers.User_ID) LEFT JOIN Table_List ON secLog.Table_ID = Table_List.Table_id ";

TUserLog::TUserLog(QWidget *Owner, int ALogUserId) : QDialog(Owner), LogUserId(ALogUserId)
{
    setObjectName(QStringLiteral("UserLog"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    resize(780, 520);
    cdsLog = new TClientDataSet(this);
    cdsLog->setObjectName(QStringLiteral("cdsLog"));
    AddLogFields(cdsLog);
    dsLog = new TDataSource(this);
    dsLog->SetDataSet(cdsLog);
    frxReport = std::make_unique<TfrxReport>();
    frxDBDataset1 = std::make_unique<TfrxDBDataset>(QStringLiteral("frxDBDataset1"), cdsLog);
    frxReport->AddDataSet(frxDBDataset1.get());

    auto *MsgHolder = new Tk60MsgHolder(this);
    MsgHolder->setObjectName(QStringLiteral("MsgHolder"));
    MsgHolder->Add(1, QString::fromLatin1(LogBaseSql), QString::fromLatin1(LogBaseSql));

    pnlTitle = new Tk11Panel(this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    pnlTitle->setGeometry(0, 0, 780, 32);
    pnlTitle->Set_GradFill(true);
    pnlTitle->Set_Movable(true);
    pnlTitle->Set_Caption_a(QStringLiteral("سجل مستخدم"));
    pnlTitle->Set_Caption_e(QStringLiteral("User Log"));
    pnlFilter = new Tk11Panel(this);
    pnlFilter->setObjectName(QStringLiteral("pnlFilter"));
    pnlFilter->SetShowCaption(false);
    pnlFilter->setGeometry(0, 34, 780, 66);
    auto Label = [this](const char *Name, int Left, int Top, const QString &A, const QString &E) {
        auto *L = new Tk11Label(pnlFilter);
        L->setObjectName(QLatin1String(Name));
        L->setGeometry(Left, Top, 70, 21);
        L->Set_Caption_a(A);
        L->Set_Caption_e(E);
        return L;
    };
    auto EditButton = [this](const char *Name, int Left, int Top, int Width) {
        auto *E = new Tk11EditButton(pnlFilter);
        E->setObjectName(QLatin1String(Name));
        E->Set_FixedSize(0);
        E->setGeometry(Left, Top, Width, 22);
        E->setReadOnly(true);
        E->installEventFilter(this);
        return E;
    };
    auto Edit = [this](const char *Name, int Left, int Top, int Width) {
        auto *E = new Tk11Edit(pnlFilter);
        E->setObjectName(QLatin1String(Name));
        E->Set_FixedSize(0);
        E->setGeometry(Left, Top, Width, 22);
        return E;
    };
    lblFrom = Label("lblFrom", 8, 8, QStringLiteral("من :"), QStringLiteral("From"));
    edtFrom = EditButton("edtFrom", 80, 8, 130);
    lblTo = Label("lblTo", 8, 36, QStringLiteral("إلى"), QStringLiteral("To"));
    edtTo = EditButton("edtTo", 80, 36, 130);
    lblUser = Label("lblUser", 220, 8, QStringLiteral("المستخدم"), QStringLiteral("User"));
    edtUserName = EditButton("edtUserName", 292, 8, 170);
    edtUserId = Edit("edtUserId", 466, 8, 50);
    lblTable = Label("lblTable", 220, 36, QStringLiteral("الجدول"), QStringLiteral("Table"));
    edtTableName = EditButton("edtTableName", 292, 36, 170);
    edtTableId = Edit("edtTableId", 466, 36, 50);
    edtTableId->setText(QStringLiteral("0"));
    lblAutoNo = Label("lblAutoNo", 526, 8, QStringLiteral("Card AutoNo"), QStringLiteral("Card AutoNo"));
    edtAutoNo = Edit("edtAutoNo", 600, 8, 80);
    edtAutoNo->setValidator(nullptr);
    edtAutoNo->installEventFilter(this);
    btnSearch = new Tk11BitBtn(pnlFilter);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setGeometry(600, 34, 80, 26);
    btnSearch->Set_Caption_a(QStringLiteral("بحث"));
    btnSearch->Set_Caption_e(QStringLiteral("Search"));
    btnSearch->Set_Hint_a(QStringLiteral("بحث فى فترة زمنية محددة"));
    btnSearch->Set_Hint_e(QStringLiteral("Search in specific period "));
    edtFrom->_OnButtonClick = [this](QObject *) { GuardSlot([this] { FromButtonClick(); }); };
    edtTo->_OnButtonClick = [this](QObject *) { GuardSlot([this] { ToButtonClick(); }); };
    edtUserName->_OnButtonClick = [this](QObject *) { GuardSlot([this] { UserButtonClick(); }); };
    edtTableName->_OnButtonClick = [this](QObject *) { GuardSlot([this] { TableButtonClick(); }); };
    connect(btnSearch, &Tk11BitBtn::OnClick, this, Guarded([this] { Search(); }));

    Grid = new TsDBGridMod(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setGeometry(0, 102, 780, 368);
    Grid->SetReadOnly(true);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    struct TCol { const char *Field, *A, *E; int Width; };
    static const TCol Cols[] = {{"Log_date", "التاريخ", "Date", 80},         {"Log_time", "الوقت", "Time", 80},
                                {"Operation", "العملية", "Operation", 130}, {"OP_Remarks", "ملاحظات", "Remarks", 190},
                                {"Table_Name", "الجدول", "Table", 100},       {"Auto_No", "رقم السجل", "AutoNo", 70},
                                {"User_name", "المستخدم", "User", 100},      {"User_id", "User_id", "User_id", 40}};
    for (const TCol &C : Cols) {
        TacDBColumnmod *Col = Grid->Columns().Add();
        Col->SetFieldName(QLatin1String(C.Field));
        Col->Title()->SetCaption_a(QString::fromUtf8(C.A));
        Col->Title()->SetCaption_e(QString::fromUtf8(C.E));
        Col->SetWidth(C.Width);
        Col->SetVisible(qstrcmp(C.Field, "User_id") != 0);
    }
    Grid->SetDataSource(dsLog);
    Grid->OnTitleClick = [this](TacDBColumnmod *Col) { TitleClick(Col->FieldName()); };

    pnlButtons = new Tk11Panel(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->SetShowCaption(false);
    pnlButtons->setGeometry(0, 472, 780, 48);
    auto Button = [this](const char *Name, int Left, const QString &A, const QString &E) {
        auto *B = new Tk11BitBtn(pnlButtons);
        B->setObjectName(QLatin1String(Name));
        B->setGeometry(Left, 9, 130, 30);
        B->Set_Caption_a(A);
        B->Set_Caption_e(E);
        return B;
    };
    btnClose = Button("btnClose", 10, QStringLiteral("اغلاق"), QStringLiteral("Close"));
    btnClearLog = Button("btnClearLog", 150, QStringLiteral("حذف سجل مستخدم"), QStringLiteral("Clear Log"));
    btnPrint = Button("btnPrint", 290, QStringLiteral("طباعة"), QStringLiteral("Print"));
    connect(btnClose, &Tk11BitBtn::OnClick, this, Guarded([this] { CloseClick(); }));
    connect(btnClearLog, &Tk11BitBtn::OnClick, this, Guarded([this] { ClearLogClick(); }));
    connect(btnPrint, &Tk11BitBtn::OnClick, this, Guarded([this] { PrintClick(); }));

    Fx = new Tk11Form(this);
    Fx->SetOptions(FoAutoCenter);
    Fx->Set_Caption_a(QStringLiteral("سجل مستخدم"));
    Fx->Set_Caption_e(QStringLiteral("User Log"));
    Fx->Loaded();

    // Opening: today in both date boxes, the window's user in the user box.
    StyleForm(this);
    setLayoutDirection(QApplication::layoutDirection());
    DateFrom = DateTo = DateToDateInt(QDate::currentDate());
    edtFrom->setText(LogDateText(DateFrom));
    edtTo->setText(LogDateText(DateTo));
    edtUserId->setText(QString::number(LogUserId));
    if (LogUserId == CurrentUserInfo.UserId)
        edtUserName->setText(CurrentUserInfo.UserName);
    // Without "View user log" the window stays on the user's own rows.
    if (!CurrentUserInfo.GViewUserLog) {
        edtUserId->setReadOnly(true);
        edtUserName->Button()->setEnabled(false);
    }
}

TUserLog::~TUserLog()
{
    frxReport->ClearDataSets();
}

QString TUserLog::ReportFileName()
{
    return AppIsRightToLeft() ? QStringLiteral("UserLog.fr3") : QStringLiteral("eUserLog.fr3");
}

QString TUserLog::SearchCondition() const
{
    QStringList C;
    int UserId = BoxNumber(edtUserId->text());
    if (!CurrentUserInfo.GViewUserLog)
        UserId = CurrentUserInfo.UserId;
    if (UserId != 0)
        C << QStringLiteral("(secLog.User_id=%1)").arg(UserId);
    if (!edtFrom->text().isEmpty())
        C << QStringLiteral("(secLog.Log_Date>=%1)").arg(DateFrom);
    if (!edtTo->text().isEmpty())
        C << QStringLiteral("(secLog.Log_Date<=%1)").arg(DateTo);
    if (!edtAutoNo->text().trimmed().isEmpty())
        C << QStringLiteral("(secLog.Auto_No=%1)").arg(BoxNumber(edtAutoNo->text()));
    const int TableId = BoxNumber(edtTableId->text());
    if (TableId != 0)
        C << QStringLiteral("(secLog.table_ID=%1)").arg(TableId);
    return C.join(QStringLiteral(" and "));
}

void TUserLog::Search()
{
    try {
        cdsLog->Close();
        const QString Cond = SearchCondition();
        QString Sql = QString::fromLatin1(LogBaseSql);
        if (!Cond.isEmpty())
            Sql += QStringLiteral("where ") + Cond;
        OpenProviderDataSet(cdsLog, QStringLiteral("User_log1"), Sql, QString(), true);
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &) {
        // A failed search leaves the list empty.
    }
}

void TUserLog::FromButtonClick()
{
    DateFrom = DateToDateInt(QDate::currentDate());
    int D = DateFrom;
    if (ShowCalendar(D, false)) {
        DateFrom = D;
        edtFrom->setText(LogDateText(DateFrom));
    }
}

void TUserLog::ToButtonClick()
{
    DateTo = DateToDateInt(QDate::currentDate());
    int D = DateTo;
    if (ShowCalendar(D, false)) {
        DateTo = D;
        edtTo->setText(LogDateText(DateTo));
    }
}

void TUserLog::UserButtonClick()
{
    if (!CurrentUserInfo.GViewUserLog)
        ShowErrorAbort(NoRightText());
    int Id = 0;
    QString Name;
    if (SelectUser(Id, Name)) {
        edtUserId->setText(QString::number(Id));
        edtUserName->setText(Name);
    }
}

void TUserLog::TableButtonClick()
{
    int Id = 0;
    QString Name, CustomSql, SchemaFile, Lists, ParentField;
    if (SelectTable(Id, Name, CustomSql, SchemaFile, Lists, ParentField, false)) {
        edtTableId->setText(QString::number(Id));
        edtTableName->setText(Name);
    }
}

void TUserLog::TitleClick(const QString &FieldName)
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

void TUserLog::ClearLogClick()
{
    if (!CurrentUserInfo.ClearUserLog)
        ShowErrorAbort(PickLangText(QStringLiteral("ليس لديك الصلاحية لعمل هذه الوظيفة"),
                                    QStringLiteral("You do not have permission to do this task")));
    int From = 0, To = 0;
    if (!AskForRange(From, To))
        return;
    if (!UserSecurityClient->CLearUserLog(LogUserId, From, To)) {
        ShowError(QStringLiteral("Error: ") + MethodAdminClient->ErrorMessage());
        return;
    }
    Search(); // the list no longer shows the rows that are gone
}

void TUserLog::PrintClick()
{
    cdsLog->DisableControls();
    try {
        if (LoadReportFile(*frxReport, ReportFileName(), -1, false) && frxReport->PrepareReport(true))
            frxReport->ShowPreparedReport(this);
    } catch (const EAbort &) {
    } catch (const std::exception &) {
        // A failed print leaves the list as it was.
    }
    cdsLog->EnableControls();
}

void TUserLog::CloseClick()
{
    cdsLog->Close();
    done(QDialog::Rejected);
}

bool TUserLog::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(Watched, Event);
    auto *K = static_cast<QKeyEvent *>(Event);
    const bool Back = K->key() == Qt::Key_Backspace;
    if (Watched == edtFrom || Watched == edtTo) {
        if (Back) {
            static_cast<QLineEdit *>(Watched)->clear();
            (Watched == edtFrom ? DateFrom : DateTo) = 0;
        }
        return Back;
    }
    if (Watched == edtUserName || Watched == edtTableName) {
        if (Back) {
            if (Watched == edtTableName) {
                edtTableName->clear();
                edtTableId->setText(QStringLiteral("0"));
            } else if (CurrentUserInfo.GViewUserLog) {
                edtUserName->clear();
                edtUserId->setText(QStringLiteral("0"));
            }
        }
        // Every key typed in the name boxes is swallowed; only Tab moves on.
        return K->key() != Qt::Key_Tab && K->key() != Qt::Key_Backtab;
    }
    if (Watched == edtAutoNo) {
        // Digits only.
        const QString T = K->text();
        if (!T.isEmpty() && T[0].isPrint() && !T[0].isDigit())
            return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

void ShowUserLog(int UserId)
{
    if (UserId != CurrentUserInfo.UserId && !CurrentUserInfo.GViewUserLog)
        ShowErrorAbort(NoRightText());
    QPointer<TUserLog> F = new TUserLog(QApplication::activeWindow(), UserId);
    F->Search();
    F->exec();
    delete F.data();
}

TAskForRangeF::TAskForRangeF(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("AskForRangeF"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    resize(300, 130);
    auto Label = [this](const char *Name, int Top, const QString &A, const QString &E) {
        auto *L = new Tk11Label(this);
        L->setObjectName(QLatin1String(Name));
        L->setGeometry(10, Top, 60, 21);
        L->Set_Caption_a(A);
        L->Set_Caption_e(E);
        return L;
    };
    auto Box = [this](const char *Name, int Top) {
        auto *E = new Tk11EditButton(this);
        E->setObjectName(QLatin1String(Name));
        E->Set_FixedSize(0);
        E->setGeometry(80, Top, 200, 22);
        E->setReadOnly(true);
        return E;
    };
    lblFrom = Label("lblFrom", 12, QStringLiteral("من :"), QStringLiteral("From"));
    edtFrom = Box("edtFrom", 12);
    lblTo = Label("lblTo", 42, QStringLiteral("إلى"), QStringLiteral("To"));
    edtTo = Box("edtTo", 42);
    btnOk = new Tk11BitBtn(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(60, 86, 90, 30);
    btnOk->Set_HotKey(QKeySequence(Qt::Key_Return));
    btnOk->Set_Caption_a(QStringLiteral("موافق"));
    btnOk->Set_Caption_e(QStringLiteral("Ok"));
    btnCancel = new Tk11BitBtn(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(160, 86, 90, 30);
    btnCancel->Set_HotKey(QKeySequence(Qt::Key_Escape));
    btnCancel->Set_Caption_a(QStringLiteral("إلغاء"));
    btnCancel->Set_Caption_e(QStringLiteral("Cancel"));
    connect(btnOk, &Tk11BitBtn::OnClick, this, [this] { done(QDialog::Accepted); });
    connect(btnCancel, &Tk11BitBtn::OnClick, this, [this] { done(QDialog::Rejected); });
    auto Pick = [this](Tk11EditButton *E, int &Date) {
        int D = Date;
        if (ShowCalendar(D, false)) {
            Date = D;
            E->setText(LogDateText(Date));
        }
    };
    edtFrom->_OnButtonClick = [this, Pick](QObject *) { GuardSlot([&] { Pick(edtFrom, DateFrom); }); };
    edtTo->_OnButtonClick = [this, Pick](QObject *) { GuardSlot([&] { Pick(edtTo, DateTo); }); };

    Fx = new Tk11Form(this);
    Fx->SetOptions(FoAutoCenter);
    Fx->Set_Caption_a(QStringLiteral("الفترة"));
    Fx->Set_Caption_e(QStringLiteral("Date range"));
    Fx->Loaded();
    setLayoutDirection(QApplication::layoutDirection());
    DateFrom = DateTo = DateToDateInt(QDate::currentDate());
    edtFrom->setText(LogDateText(DateFrom));
    edtTo->setText(LogDateText(DateTo));
}

bool AskForRange(int &DateFrom, int &DateTo)
{
    QPointer<TAskForRangeF> F = new TAskForRangeF(QApplication::activeWindow());
    const bool Ok = F->exec() == QDialog::Accepted;
    if (Ok) {
        DateFrom = F->DateFrom;
        DateTo = F->DateTo;
    }
    delete F.data();
    return Ok;
}
