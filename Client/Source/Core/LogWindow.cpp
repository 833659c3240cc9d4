/*
 * Holds the common parts of a log dialog: the dataset with readable dates and operation names, the
 * building blocks of the window, and sorting, printing and closing. The builders have an order.
 * BuildPanels creates the filter panel that FilterLabel and FilterButtonBox put their controls on,
 * BuildButtonPanel must precede PanelButton, and ConnectDateBoxes needs edtFrom and edtTo. Finish
 * comes last, since it connects btnClose and btnPrint. DateFrom and DateTo carry the chosen range
 * as integers, with 0 after a box is cleared.
 */
#include "Client/Source/Core/LogWindow.h"
#include "Client/Source/Core/FormParts.h"
#include "Client/Source/Core/Calendar.h"
#include "Client/Source/Core/DataSetRoutines.h"
#include "Client/Source/Core/ReportRoutines.h"
#include "Client/Source/Core/StyleForm.h"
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

// The table operation is looked at first, and the security one only when it matches nothing: (32,
// 8) gives Add_Data, (32, 0) gives Log_in_user. Values are compared whole, so a sum such as 24
// matches no table case. If neither matches, the text is empty.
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

// Fills the mask from the right, so 20240315 in ####-##-## becomes 2024-03-15. A short number
// stops early without padding: 315 becomes 3-15.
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
            // A separator is written only once a digit follows on its left, which keeps a short
            // number from starting with one.
            Out.prepend(Pending);
            Pending.clear();
            Out.prepend(Digits[D--]);
        } else {
            Pending.prepend(Mask[I]);
        }
    }
    // Surplus digits go in front unformatted, so no part of the value is lost: 123456789 in the
    // date mask gives 12345-67-89.
    if (D >= 0)
        Out.prepend(Digits.left(D + 1)); // more digits than places
    return Negative ? u'-' + Out : Out;
}

QString LogDateText(int Date)
{
    // Zero or less means no date and shows as an empty text, matching the 0 that Backspace stores
    // in the filter.
    if (Date <= 0)
        return QString();
    const QDate D = DateIntToQDate(Date);
    // A number that is not a real date is shown as it stands, so an odd value stays visible.
    if (!D.isValid())
        return QString::number(Date);
    return D.toString(AppIsRightToLeft() ? QStringLiteral("yyyy/MM/dd") : QStringLiteral("dd/MM/yyyy"));
}

void AddLogFields(TDataSet *DataSet)
{
    TField *Date = DataSet->AddField(QStringLiteral("Log_date"), ftInteger, 0, fkData, QStringLiteral("cdsLogLog_date"));
    // Changes only the displayed text; the field keeps its integer for sorting and filtering. Null
    // is tested first because it would otherwise read as 0 and show as a digit.
    Date->OnGetText = [](TField *F, QString &Text, bool) {
        Text = F->IsNull() ? QString() : FormatDigits(F->AsInteger(), QStringLiteral("####-##-##"));
    };
    TField *Time = DataSet->AddField(QStringLiteral("Log_time"), ftInteger, 0, fkData, QStringLiteral("cdsLogLog_time"));
    // Works like the date: 14053000 shows as 14:05:30:00, and 9053000 as 9:05:30:00 without a
    // leading zero.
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
    // Operation is not read from the server but worked out for each row from its two codes, so
    // both must be among the fields.
    DataSet->OnCalcFields = [](TDataSet *D) {
        D->FieldByName(QStringLiteral("Operation"))
            ->SetAsString(LogOperationName(D->FieldByName(QStringLiteral("Op_security"))->AsInteger(),
                                           D->FieldByName(QStringLiteral("Op_Table"))->AsInteger()));
    };
}

TLogWindow::TLogWindow(QWidget *Owner, const QString &Name, int Width, int Height, const QString &ReportName)
    : QDialog(Owner), FReportName(ReportName)
{
    setObjectName(Name);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    resize(Width, Height);
    cdsLog = new TClientDataSet(this);
    cdsLog->setObjectName(QStringLiteral("cdsLog"));
    AddLogFields(cdsLog);
    dsLog = new TDataSource(this);
    dsLog->SetDataSet(cdsLog);
    frxReport = std::make_unique<TfrxReport>();
    frxDBDataset1 = std::make_unique<TfrxDBDataset>(QStringLiteral("frxDBDataset1"), cdsLog);
    // The report gets a plain pointer; the dataset wrapper still belongs to the window.
    frxReport->AddDataSet(frxDBDataset1.get());
}

TLogWindow::~TLogWindow()
{
    // Detaches the wrapper while both objects exist, so the report is not left pointing at it when
    // the members are destroyed one after the other.
    frxReport->ClearDataSets();
}

QString TLogWindow::LogReportFile(const QString &ReportName)
{
    // Each report has two files, told apart by a prefix: a name such as UserLog is used as is in
    // right-to-left and becomes eUserLog otherwise.
    return AppIsRightToLeft() ? ReportName : QStringLiteral("e") + ReportName;
}

void TLogWindow::BuildPanels(const QString &CaptionA, const QString &CaptionE)
{
    pnlTitle = NewTitlePanel(this, "pnlTitle", width(), 32, CaptionA, CaptionE);
    pnlFilter = new Tk11Panel(this);
    pnlFilter->setObjectName(QStringLiteral("pnlFilter"));
    pnlFilter->SetShowCaption(false);
    pnlFilter->setGeometry(0, 34, width(), 66);
}

Tk11Label *TLogWindow::FilterLabel(const char *Name, int Left, int Top, int Width, const QString &A, const QString &E)
{
    auto *L = new Tk11Label(pnlFilter);
    L->setObjectName(QLatin1String(Name));
    L->setGeometry(Left, Top, Width, 21);
    L->Set_Caption_a(A);
    L->Set_Caption_e(E);
    return L;
}

Tk11EditButton *TLogWindow::FilterButtonBox(const char *Name, int Left, int Top, int Width)
{
    auto *E = new Tk11EditButton(pnlFilter);
    E->setObjectName(QLatin1String(Name));
    E->Set_FixedSize(0);
    E->setGeometry(Left, Top, Width, 22);
    // Typing is blocked, so the text can only come from the calendar and stays in step with the
    // stored date. The event filter installed below adds Backspace for clearing.
    E->setReadOnly(true);
    E->installEventFilter(this);
    return E;
}

void TLogWindow::ConnectDateBoxes()
{
    // The handlers look up the date members when they run, but the boxes themselves must exist
    // before this is called.
    edtFrom->_OnButtonClick = [this](QObject *) { GuardSlot([this] { FromButtonClick(); }); };
    edtTo->_OnButtonClick = [this](QObject *) { GuardSlot([this] { ToButtonClick(); }); };
}

void TLogWindow::BuildGrid(int Top, int Height, std::initializer_list<TLogColumn> Columns)
{
    Grid = new TsDBGridMod(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setGeometry(0, Top, width(), Height);
    Grid->SetReadOnly(true);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (const TLogColumn &C : Columns) {
        TacDBColumnmod *Col = Grid->Columns().Add();
        Col->SetFieldName(QLatin1String(C.Field));
        // Captions are decoded as UTF-8 because they may be Arabic, while field names are plain
        // Latin text.
        Col->Title()->SetCaption_a(QString::fromUtf8(C.A));
        Col->Title()->SetCaption_e(QString::fromUtf8(C.E));
        Col->SetWidth(C.Width);
        Col->SetVisible(C.Visible);
    }
    Grid->SetDataSource(dsLog);
    // The column hands over its field name, so sorting does not depend on the order of the
    // columns.
    Grid->OnTitleClick = [this](TacDBColumnmod *Col) { TitleClick(Col->FieldName()); };
}

Tk11Panel *TLogWindow::BuildButtonPanel(int Top)
{
    pnlButtons = new Tk11Panel(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->SetShowCaption(false);
    pnlButtons->setGeometry(0, Top, width(), 48);
    return pnlButtons;
}

Tk11BitBtn *TLogWindow::PanelButton(const char *Name, int Left, int Width, const QString &A, const QString &E)
{
    return NewDialogButton(pnlButtons, Name, QRect(Left, 9, Width, 30), A, E);
}

void TLogWindow::Finish(const QString &CaptionA, const QString &CaptionE)
{
    connect(btnClose, &Tk11BitBtn::OnClick, this, Guarded([this] { CloseClick(); }));
    connect(btnPrint, &Tk11BitBtn::OnClick, this, Guarded([this] { PrintClick(); }));
    Fx = new Tk11Form(this);
    // Centred, at the size the user left it.
    Fx->SetOptions(FoAutoCenter | FoSavePosition | FoSaveSize);
    Fx->Set_Caption_a(CaptionA);
    Fx->Set_Caption_e(CaptionE);
    Fx->Loaded();
    // Styled after the controls have been built, so anything added after Finish is not covered by
    // this call.
    StyleForm(this);
    setLayoutDirection(QApplication::layoutDirection());
}

void TLogWindow::PickDate(Tk11EditButton *Box, int &Date)
{
    Date = DateToDateInt(QDate::currentDate());
    int D = Date;
    if (ShowCalendar(D, false)) {
        Date = D;
        Box->setText(LogDateText(Date));
    }
}

void TLogWindow::FromButtonClick()
{
    PickDate(edtFrom, DateFrom);
}

void TLogWindow::ToButtonClick()
{
    PickDate(edtTo, DateTo);
}

void TLogWindow::TitleClick(const QString &FieldName)
{
    try {
        // Operation is a calculated field, so a click on its title sorts by the stored Op_Table
        // code instead. The order is therefore by code and not by the text shown.
        const QString Field = FieldName.compare(QLatin1String("Operation"), Qt::CaseInsensitive) == 0
                                  ? QStringLiteral("Op_Table") : FieldName;
        ToggleSortIndex(cdsLog, Field);
        // Goes to the top after the order has changed, so the list starts at the first row of the
        // new order.
        if (cdsLog->Active())
            cdsLog->First();
    } catch (const std::exception &) {
    }
}

void TLogWindow::PrintClick()
{
    // The report walks through the same dataset the grid shows; with the controls disabled the
    // grid does not follow each step.
    cdsLog->DisableControls();
    try {
        // The preview opens only if the report file was loaded and the report could be prepared;
        // otherwise nothing is shown.
        if (LoadReportFile(*frxReport, LogReportFile(FReportName), -1, false) && frxReport->PrepareReport(true))
            frxReport->ShowPreparedReport(this);
    } catch (const std::exception &) {
        // A failed print leaves the list as it was.
    }
    cdsLog->EnableControls();
}

void TLogWindow::CloseClick()
{
    cdsLog->Close();
    // Closes as rejected, since a log has nothing to confirm.
    done(QDialog::Rejected);
}

bool TLogWindow::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress && (Watched == edtFrom || Watched == edtTo)) {
        // Backspace empties the whole box and sets its date to 0 together, so text and filter
        // cannot differ. Other keys go on to the read-only box.
        if (static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Backspace) {
            static_cast<QLineEdit *>(Watched)->clear();
            (Watched == edtFrom ? DateFrom : DateTo) = 0;
            return true;
        }
        return false;
    }
    return QDialog::eventFilter(Watched, Event);
}
