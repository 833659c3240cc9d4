/*
 * Lists the employees in a read-only grid and narrows, prints, deletes or opens them from there.
 * ShowEmpList creates the window and OpenList fills it without a filter; a search closes the
 * dataset, turns the filter boxes into a where clause with bound parameters and opens it again
 * under the same provider name. Grid, report and Delete button share that one dataset, so a
 * printout holds the rows of the last search. Both queries start from EmployeeJoinSql, whose
 * column aliases the grid columns and the double click rely on.
 */
#include "Client/Source/Records/Emp_List.h"
#include "Client/Source/Core/Calendar.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/DataSetRoutines.h"
#include "Client/Source/Core/PermissionBoxes.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/ReportRoutines.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Core/StyleForm.h"
#include "Client/Source/Records/Emp_form.h"
#include "Client/Source/Records/General_Search.h"
#include "Client/Source/Records/ListForms.h"
#include "Client/Source/Records/Lists_Search.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Dates.h"
#include "Library/K11/K11_Labels.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_BiStrings.h"
#include "Library/K11/K11_TextUtils.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/DataSource.h"
#include "Platform/Report/Report.h"
#include "Platform/Report/ReportDBDataset.h"

#include <QApplication>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The first opening and every later search use this one provider; closeEvent closes it.
const QString Provider = QStringLiteral("Emp_Listdb");
}

TEmpList::TEmpList() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("EmpList"));
    db = new TClientDataSet(this);
    db->setObjectName(QStringLiteral("db"));
    ds = new TDataSource(this);
    ds->SetDataSet(db);
    frxReport = std::make_unique<TfrxReport>();
    // The report reads db itself, not a copy, so it sees the rows the grid shows.
    frxDBDataset1 = std::make_unique<TfrxDBDataset>(QStringLiteral("frxDBDataset1"), db);

    auto *Main = new QVBoxLayout(this);
    Main->setContentsMargins(2, 2, 2, 2);
    PFFormCap = NewTitleStrip(this, QStringLiteral("قائمة الموظفين"), QStringLiteral("Employee List"));
    Main->addWidget(PFFormCap);

    auto *Panel = new QGridLayout;
    // The order of these rows matters twice: it sets the place of each filter in the grid layout,
    // and button_Click splits the list after the fifth. Column goes into the SQL and into the
    // parameter's name, so it has to be a real column of Employees and may appear once.
    struct {
        const char *Name, *Column;
        int List;
        const char *A, *E;
    } const Defs[] = {{"xReligionID", "Religion", 2, "الديانه", "Religion"},
                      {"xJobId", "Job_ID", 5, "الوظيفة", "Job"},
                      {"xNationID", "National_id", 3, "الجنسية ", "Nationality"},
                      {"xIDType", "Id_type", 4, "نوع الهوية", "Identity type"},
                      {"xFirmID", "Firm_id", 6, "الشركة", "Firm"},
                      {"xcontract", "Contract_type", 7, "حالة العقد", "Contact Status"},
                      {"xTransDate", "Contarct_Date", 0, "تاريخ العقد", "contract date"},
                      {"xstartDate", "Con_Start_Date", 0, "بداية العقد", "Start date"},
                      {"xEndDate", "Con_End_Date", 0, "نهاية ", "End"}};
    int I = 0;
    for (const auto &D : Defs) {
        // Five filters stand below each other, and each takes four layout columns (caption, value,
        // button, name). xstartDate, at index 7, lands in row 2, column 4.
        const int Row = I % 5, Col = (I / 5) * 4;
        auto *L = new Tk11Label(this);
        L->Set_Caption_a(QString::fromUtf8(D.A));
        L->Set_Caption_e(QString::fromUtf8(D.E));
        auto *V = new QLineEdit(QStringLiteral("0"), this);
        V->setObjectName(QLatin1String(D.Name));
        V->setFixedWidth(70);
        auto *B = new QPushButton(QStringLiteral("..."), this);
        B->setObjectName(QStringLiteral("btn_") + QLatin1String(D.Name));
        B->setFixedWidth(28);
        auto *S = new QLabel(this);
        S->setMinimumWidth(120);
        Panel->addWidget(L, Row, Col);
        Panel->addWidget(V, Row, Col + 1);
        Panel->addWidget(B, Row, Col + 2);
        Panel->addWidget(S, Row, Col + 3);
        Filters.append({QLatin1String(D.Name), QLatin1String(D.Column), D.List, V, S});
        // The click handler keeps the name and looks the filter up when clicked. A pointer taken
        // here could dangle, because Filters may move its elements as the loop appends more.
        const QString Name = QLatin1String(D.Name);
        connect(B, &QPushButton::clicked, this, Guarded([this, Name](bool) { PickFilter(*Filter(Name)); }));
        ++I;
    }
    auto *NL = new Tk11Label(this);
    NL->Set_Caption_a(QStringLiteral("الاسم"));
    NL->Set_Caption_e(QStringLiteral("Name"));
    xEMpName = new QLineEdit(this);
    xEMpName->setObjectName(QStringLiteral("xEMpName"));
    // The nine filters leave row 4 of the second block free, and the name box takes it.
    Panel->addWidget(NL, 4, 4);
    Panel->addWidget(xEMpName, 4, 5, 1, 3);
    Main->addLayout(Panel);

    auto *Bar = new QHBoxLayout;
    btnAdd = NewBarButton(this, "btnAdd", QStringLiteral("إضافة"), QStringLiteral("Add"), QKeySequence());
    btnDelete = NewBarButton(this, "btnDelete", QStringLiteral("إلغاء"), QStringLiteral("Delete"), QKeySequence());
    btnPrint = NewBarButton(this, "btnPrint", QStringLiteral("طباعة"), QStringLiteral("Print"), QKeySequence(Qt::CTRL | Qt::Key_P));
    btnSearch = NewBarButton(this, "btnSearch", QStringLiteral("بحث"), QStringLiteral("Search"), QKeySequence());
    btnClear = NewBarButton(this, "btnClear", QStringLiteral("مسح"), QStringLiteral("Clear"), QKeySequence());
    btnExit = NewBarButton(this, "btnExit", QStringLiteral("خروج"), QStringLiteral("Exit"), QKeySequence(Qt::Key_Escape));
    for (Tk11BitBtn *B : {btnAdd, btnDelete, btnPrint, btnSearch, btnClear, btnExit})
        Bar->addWidget(B);
    Bar->addStretch(1);
    Main->addLayout(Bar);
    connect(btnAdd, &Tk11BitBtn::OnClick, this, Guarded([] { ShowEmpForm({}, {}, {}, {}, {}, {}, 0); }));
    connect(btnDelete, &Tk11BitBtn::OnClick, this, Guarded([this] { DeleteClick(); }));
    connect(btnPrint, &Tk11BitBtn::OnClick, this, Guarded([this] { PrintClick(); }));
    connect(btnSearch, &Tk11BitBtn::OnClick, this, Guarded([this] { button_Click(); }));
    connect(btnClear, &Tk11BitBtn::OnClick, this, Guarded([this] { ClearFilters(); }));
    connect(btnExit, &Tk11BitBtn::OnClick, this, [this] { CloseChildWindow(this); });

    G = new TsDBGridMod(this);
    G->setObjectName(QStringLiteral("G"));
    G->SetRowSelect(true);
    G->SetReadOnly(true);
    G->SetDataSource(ds);
    AddGridColumn(G, QStringLiteral("Emp_id"), QStringLiteral("#"), QStringLiteral("#"), true, 60);
    AddGridColumn(G, QStringLiteral("Name_e"), QStringLiteral("اسم الموظف"), QStringLiteral("Emp Name"), true, 180, QStringLiteral("Name_a"));
    AddGridColumn(G, QStringLiteral("Card_Date"), QStringLiteral("تاريخ الكارت"), QStringLiteral("Card date"), true, 90);
    // The first text is the base of two aliases in EmployeeJoinSql: Firms becomes FirmsE and
    // FirmsA. A base renamed on one side has to be renamed on the other, and in GDblClick.
    const char *Named[][3] = {{"Firms", "الشركة", "Firm"},         {"Nationality", "الجنسية", "Nationality"},
                              {"IdCardtypes", "نوع الكارت", "IdCard types"}, {"Religion", "الديانة", "Religion"},
                              {"Jobs", "الوظيفة", "Jobs"},         {"Contracttype", "نوع التعاقد", "Contract type"}};
    for (const auto &N : Named)
        AddGridColumn(G, QLatin1String(N[0]) + u'E', QString::fromUtf8(N[1]), QLatin1String(N[2]), true, 120,
                      QLatin1String(N[0]) + u'A');
    // The clicked index is not needed: GDblClick reads the dataset's current record.
    connect(G, &QAbstractItemView::doubleClicked, this, Guarded([this](const QModelIndex &) { GDblClick(); }));
    Main->addWidget(G, 1);
    ds->OnDataChange = [this](TDataSource *, TField *) { btnDelete->setEnabled(db->Active() && !db->IsEmpty()); };

    Fx = new Tk11Form(this);
    Fx->Set_Caption_a(QStringLiteral("قائمة الموظفين"));
    Fx->Set_Caption_e(QStringLiteral("Employee List"));
    Fx->Loaded();
}

TEmpList::~TEmpList()
{
    // The hook goes first, so that closing the dataset cannot call back into a window that is
    // being destroyed.
    ds->OnDataChange = nullptr;
    db->Close();
}

void TEmpList::closeEvent(QCloseEvent *Event)
{
    CloseProviders({Provider});
    QWidget::closeEvent(Event);
}

// Name has to be one from the constructor's table, since the callers use the result without a
// test. The pointer holds as long as Filters is not changed.
TEmpList::TFilter *TEmpList::Filter(const QString &Name)
{
    for (TFilter &F : Filters)
        if (F.Name == Name)
            return &F;
    return nullptr;
}

bool TEmpList::OpenList()
{
    try {
        FollowLanguage(this);
        StyleForm(this, false);
        // The query below has no condition, so the boxes are reset to agree with it.
        ClearFilters();
        G->hide();
        OpenProviderDataSet(db, Provider, EmployeeJoinSql() + QStringLiteral(" where 1=1"), QString(), true);
        G->show();
        btnDelete->setEnabled(db->Active() && !db->IsEmpty());
        return db->Active();
    } catch (...) {
        ShowOpenError();
        return false;
    }
}

// Changes just the two texts; the rows stay as they are until button_Click runs.
void TEmpList::SetFilter(const QString &Name, int Value, const QString &Shown)
{
    TFilter *F = Filter(Name);
    F->Value->setText(QString::number(Value));
    F->Shown->setText(Shown);
}

// List decides the picker: 7 asks the Lists table directly for the items with List_Id 7, another
// positive number goes to PickListItem, and 0 opens the calendar. A picker that returns false
// leaves the filter as it was.
void TEmpList::PickFilter(TFilter &F)
{
    int Id = 0;
    QString Name;
    if (F.List == 7) {
        const bool Rtl = layoutDirection() == Qt::RightToLeft;
        const TPickQuery Q{QStringLiteral("Lists"), {QStringLiteral("Item_Id"), QStringLiteral("Name_a"), QStringLiteral("Name_e")},
                           QJsonObject{{QStringLiteral("List_Id"), 7}}};
        if (PickFromQuery(Q, QStringLiteral("Item_Id"), Rtl ? QStringLiteral("Name_a") : QStringLiteral("Name_e"), Name, Id))
            SetFilter(F.Name, Id, Name);
    } else if (F.List > 0) {
        if (PickListItem(F.List, Id, Name))
            SetFilter(F.Name, Id, Name);
    } else {
        // The calendar starts from today, whatever date the filter holds. The value is stored as a
        // number, 5 March 2024 as 20240305, and the label gets the formatted date.
        int Date = DateToDateInt(QDate::currentDate());
        if (ShowCalendar(Date, false))
            SetFilter(F.Name, Date, FormatIntDate(Date));
    }
}

void TEmpList::ClearFilters()
{
    for (TFilter &F : Filters) {
        F.Value->setText(QStringLiteral("0"));
        F.Shown->clear();
    }
    xEMpName->clear();
}

void TEmpList::button_Click()
{
    // Closed before the filters are read, so a search that fails leaves no rows of the previous
    // one behind.
    db->Close();
    G->viewport()->update();
    QStringList Parts;
    QVariantMap Params;
    auto Add = [&](const TFilter &F) {
        // The test compares text: "0" and a blank box add no condition, while "00" passes and
        // filters for the number 0.
        const QString V = F.Value->text().trimmed();
        if (V == QLatin1String("0") || V.isEmpty())
            return;
        bool Ok = false;
        const int N = V.toInt(&Ok);
        // The parameter is named after its column, as in pReligion. Because no column repeats, no
        // two filters share a parameter, and pName below stays apart from them.
        const QString P = QStringLiteral("p") + F.Column;
        // A value that is no number selects nothing rather than everything.
        Params.insert(P, Ok ? QVariant(N) : QVariant(V));
        Parts << QStringLiteral("([Employees].[%1] = :%2)").arg(F.Column, P);
    };
    // The name condition is placed between the fifth and sixth filter. As the parts are joined by
    // AND, this affects the wording of the query and not its result.
    for (int I = 0; I < 5; ++I)
        Add(Filters[I]);
    if (!xEMpName->text().trimmed().isEmpty()) {
        const bool Rtl = layoutDirection() == Qt::RightToLeft;
        Parts << QStringLiteral("([Employees].[%1] LIKE :pName)").arg(Rtl ? QStringLiteral("Name_a") : QStringLiteral("Name_e"));
        // A star stands for any run of letters: "Sa*" is sent as "Sa%" and finds names that begin
        // with Sa. Without a wildcard the whole name has to match.
        Params.insert(QStringLiteral("pName"), QString(xEMpName->text()).replace(u'*', u'%'));
    }
    for (int I = 5; I < Filters.size(); ++I)
        Add(Filters[I]);
    try {
        // The whole map is replaced, so a filter cleared since the last search leaves no parameter
        // behind.
        db->Params() = Params;
        OpenProviderDataSet(db, Provider,
                            EmployeeJoinSql() + QStringLiteral(" where ") + (Parts.isEmpty() ? QStringLiteral("1=1") : Parts.join(QStringLiteral(" AND "))),
                            QString(), true);
    } catch (...) {
        // The grid stays empty.
    }
    btnDelete->setEnabled(db->Active() && !db->IsEmpty());
    G->viewport()->update();
}

void TEmpList::DeleteClick()
{
    if (!db->Active() || db->IsEmpty())
        return;
    // Read once, before the question, so the employee named there is the one deleted even if the
    // current row changes meanwhile.
    const qint64 Id = db->FieldByName(QStringLiteral("Emp_id"))->AsLargeInt();
    // Asked first, and a refusal is reported (the server decides the right).
    if (!Sure(BiText(QStringLiteral("سيتم حذف الموظف %1").arg(Id), QStringLiteral("The employee %1 will be deleted.").arg(Id)), false))
        return;
    if (!MethodAdminClient->DeleteRecord(QStringLiteral("Employees"), QStringLiteral("[Emp_id]=%1").arg(Id)))
        ShowError(MethodAdminClient->ErrorMessage());
}

void TEmpList::GDblClick()
{
    if (!db->Active() || db->IsEmpty())
        return;
    auto N = [this](const char *Base) {
        return PickLangText(db->FieldByName(QLatin1String(Base) + u'A')->AsString(), db->FieldByName(QLatin1String(Base) + u'E')->AsString());
    };
    // Six texts of the same type: the compiler cannot notice a swap, so their order has to follow
    // ShowEmpForm's parameters, which differs from the order of the grid columns.
    ShowEmpForm(N("Religion"), N("IdCardtypes"), N("Nationality"), N("Contracttype"), N("Firms"), N("Jobs"),
                db->FieldByName(QStringLiteral("Emp_id"))->AsLargeInt());
}

QString TEmpList::ReportFileName()
{
    return QApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("Employees_List.fr3") : QStringLiteral("EEmployees_List.fr3");
}

bool TEmpList::PrintClick()
{
    bool Shown = false;
    // Keeps the grid from following while the report moves through db. The catch below swallows
    // exceptions, so EnableControls is reached on each path and the pair stays balanced.
    db->DisableControls();
    try {
        if (LoadReportFile(*frxReport, ReportFileName(), -1, false)) {
            // Mirroring works on the loaded design, so it has to come after LoadReportFile and
            // before PrepareReport lays out the pages.
            if (QApplication::layoutDirection() == Qt::RightToLeft)
                MirrorReport(*frxReport);
            // The report object lives as long as the window and is reused, so the list is emptied
            // before the dataset is added again.
            frxReport->ClearDataSets();
            frxReport->AddDataSet(frxDBDataset1.get());
            if (frxReport->PrepareReport(true)) {
                frxReport->ShowPreparedReport(this);
                Shown = true;
            }
        }
    } catch (...) {
        // A list that does not print says nothing.
    }
    db->EnableControls();
    return Shown;
}

// Returns null without creating a window when the server has no Employees table; otherwise
// OpenList fills the new window through OpenAsChild.
TEmpList *ShowEmpList()
{
    if (!MethodAdminClient->CheckIfTableExist(QStringLiteral("Employees")))
        return nullptr;
    return OpenAsChild(new TEmpList, &TEmpList::OpenList);
}
