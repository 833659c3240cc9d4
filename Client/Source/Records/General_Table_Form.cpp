/*
 * Runs the data-entry window for one table: opening, searching, editing, bulk changes and closing.
 * Records live in a client dataset over a server provider, and the buttons mostly just call that
 * dataset; permission checks, default values, required fields and the sending of each change sit
 * in the dataset's event handlers, so a change made from the grid meets the same rules. The table
 * is first opened with no rows to learn its columns, then the entry boxes are built from the field
 * list, and a search or a value-list item reopens the same dataset with another statement. Two
 * switches hold back the picture and card refreshes while code walks or reopens the records. A
 * server refusal does not come out of Post as an exception: it is left in FApplyError, which the
 * callers must read.
 */
#include "Client/Source/Records/General_Table_Form.h"
#include "Client/Source/Cards/Designer/Card_Design_Form_2.h"
#include "Client/Source/Records/FieldListReader.h"
#include "Client/Source/Core/ClientSettings.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/DataSetRoutines.h"
#include "Client/Source/Core/MainCommands.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/RecordLog.h"
#include "Client/Source/Core/SelectTable.h"
#include "Client/Source/Core/StyleForm.h"
#include "Client/Source/Records/Customize_Columns.h"
#include "Client/Source/Records/TableControls.h"
#include "Library/K11/K11_BiStrings.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Choices.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_Labels.h"
#include "Library/PackMods/AlphaComponentMineDB.h"
#include "Library/K11/K11_dbControls.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Base/Exceptions.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/DataSource.h"
#include "Platform/Data/Field.h"
#include "Platform/Report/ReportPreview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyleOptionHeader>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QProgressBar>
#include <QStyleOption>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <algorithm>
#include <QUuid>
#include <QVBoxLayout>

namespace {

// Counts the forms made in this run. It goes into the provider name, so two windows open on the
// same table for the same user do not share a server provider.
int FormSerial = 0;

const QColor FormColor(0xE6, 0xF0, 0xFB); // 16511206 as the platform stores colours (BGR)

// The width is settled from both captions at once. With captions of 30 and 50 pixels the minimum
// is the largest of 48, 42 and 62, so 62. A button given no key is left without a hot key.
Tk11BitBtn *ToolButton(QWidget *Parent, const char *Name, const QString &Arabic, const QString &English,
                       const QKeySequence &Key = QKeySequence())
{
    auto *B = new Tk11BitBtn(Parent);
    B->setObjectName(QLatin1String(Name));
    B->Set_Caption_a(Arabic);
    B->Set_Caption_e(English);
    if (!Key.isEmpty())
        B->Set_HotKey(Key);
    B->setFixedHeight(32);
    // Room for the caption of either language, whatever room the bar has.
    const QFontMetrics Fm(B->font());
    B->setMinimumWidth(std::max({48, Fm.horizontalAdvance(Arabic) + 12, Fm.horizontalAdvance(English) + 12}));
    B->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return B;
}

Tk11CheckBox *CheckBox(QWidget *Parent, const char *Name, const QString &Arabic, const QString &English, bool Checked)
{
    auto *C = new Tk11CheckBox(Parent);
    C->setObjectName(QLatin1String(Name));
    C->Set_Caption_a(Arabic);
    C->Set_Caption_e(English);
    C->SetChecked(Checked);
    C->setMinimumWidth(110);
    C->setFixedHeight(22);
    return C;
}

// SQLite reports a clash in a unique column with this English sentence whatever the interface's
// language, so the test is made on the server's text and not on a translated one.
bool IsUniqueViolation(const QString &Text) { return Text.contains(QLatin1String("UNIQUE constraint failed"), Qt::CaseInsensitive); }

// The server's reason for refusing a change, said in Arabic where the
// program knows it; any other reason is shown as the server gave it.
QString ServerReason(const QString &Reason)
{
    // A clash in a no-duplicates field, found by the loaded records or by
    // the server: said as the Save button says it.
    if (Reason.trimmed() == QLatin1String("Key violation.") || IsUniqueViolation(Reason))
        return PickLangText(QStringLiteral("الحقل الرئيسى مكرر "), QStringLiteral("Main Key value is repeated")).trimmed();
    // Only the right-to-left interface swaps this sentence; in English it falls through and the
    // server's own words are shown, trimmed.
    if (AppIsRightToLeft() && Reason.contains(QLatin1String("Record not found or changed by another user"), Qt::CaseInsensitive))
        return QStringLiteral("السجل غير موجود أو عدله مستخدم آخر");
    return Reason.trimmed();
}

} // namespace

// The order of the steps matters. The datasets and their sources exist before BuildForm binds the
// grids to them, and BuildSearchPanels follows because it connects to the main grid's model and
// selection. The table itself is not opened here but by Prepare or by the first activation,
// whichever comes first.
TGeneralTableForm::TGeneralTableForm(int ATableId, const QString &AParentField, const QString &ASchemaFile,
                                     const QString &ATableName)
    : TFormComponent_Fitting(nullptr), TableId(ATableId), TableName(ATableName), ParentField(AParentField),
      SchemaFile(ASchemaFile)
{
    setObjectName(QStringLiteral("GeneralTableForm"));
    // For table 7, user 3 and the first form of the run this gives GenTableTable7_3_1. Every later
    // statement for the records is opened under this one name, and ReleaseProviders closes it by
    // the same name.
    FProvider = QStringLiteral("GenTableTable%1_%2_%3").arg(TableId).arg(CurrentUserInfo.UserId).arg(++FormSerial);
    // A folder of its own for each form, named by a fresh UUID, so that the destructor can remove
    // it whole without touching the files of another open form.
    FTempDir = TempPath() + QStringLiteral("Entry-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + u'/';
    QDir().mkpath(FTempDir);

    dbReports = new TClientDataSet(this);
    dbReports->setObjectName(QStringLiteral("dbReports"));
    dbTable = new TClientDataSet(this);
    dbTable->setObjectName(QStringLiteral("dbTable"));
    DataSource1 = new TDataSource(this);
    DataSource1->SetDataSet(dbTable);
    DB = new TClientDataSet(this);
    DB->setObjectName(QStringLiteral("DB"));
    DefineFieldListColumns(DB);
    DBG = new TClientDataSet(this);
    DBG->setObjectName(QStringLiteral("DBG"));
    ds2 = new TDataSource(this);
    ds2->SetDataSet(DBG);

    Fx = new Tk11Form(this);
    Fx->SetOptions(FoAutoFree);
    Fx->Set_Caption_a(QStringLiteral("ادخال البيانات"));
    Fx->Set_Caption_e(QStringLiteral("Data Entry"));
    TkBiStrings &T = Fx->BiStrings();
    T.Add(5, QStringLiteral("ليس لديك الصلاحية لاداء هذه الوظيفة"), QStringLiteral("You don't have permision to act this task"));
    T.Add(6, QStringLiteral("مسح الصورة "), QStringLiteral("Clear Image"));
    T.Add(7, QStringLiteral("يجب ادخال قيمة الحقل "), QStringLiteral("Field must have value  "));
    T.Add(8, QStringLiteral("فضلا اختر المعامل الصحيح أو القيمة الصحية للحقل اذا كان الحقل رقم ادخل رقم ولا تدخل نص"),
          QStringLiteral("Please serlect correct operator or correct value. If Field in number enter numeric value "));
    BuildForm();
    BuildSearchPanels();
    HookDataSet();
    Fx->OnFormActivate = [this] { GuardSlot([this] { OpenTable(); }); };
    Fx->Loaded();
}

TGeneralTableForm::~TGeneralTableForm()
{
    // No server call here: its wait would run events on a half-gone form.
    QDir(FTempDir).removeRecursively();
    // The schema file is deleted only when it lies under the temporary path; one handed in from
    // elsewhere stays on disk.
    if (!SchemaFile.isEmpty() && SchemaFile.startsWith(TempPath()))
        QFile::remove(SchemaFile);
}

// Called from closeEvent while the form is still whole. The datasets are closed before their
// providers, and an exception from any step is swallowed here so that a lost connection cannot
// keep the window from closing.
void TGeneralTableForm::ReleaseProviders()
{
    try {
        dbTable->Close();
        DBG->Close();
        if (MethodAdminClient) {
            MethodAdminClient->CloseProvider(FProvider);
            MethodAdminClient->CloseProvider(QStringLiteral("Value_ListD"));
        }
    } catch (...) {
        // The server drops the providers with the session.
    }
}

QString TGeneralTableForm::Msg(int Id) const { return Fx->GetBiText(Id); }

// Opens the designer on the current record and afterwards makes the side card follow whatever was
// changed there. The record number stays 0 when the table is closed or empty, or has no AutoNo
// column.
void TGeneralTableForm::btnDesignClick()
{
    if (!CurrentUserInfo.Create_Edit_Report)
        ShowErrorAbort(PickLangText(QStringLiteral("ليس لديك الصلاحية لعمل هذه الوظيفة"),
                                    QStringLiteral("You do not have permission to do this task")));
    // The designer shows the values of the record on screen.
    double Current = 0;
    if (dbTable->Active() && !dbTable->IsEmpty())
        if (TField *No = dbTable->FindField(QStringLiteral("AutoNo")))
            Current = No->AsFloat();
    ShowCardDesignForm2ForTable(TableId, TableName, this, Current);
    // The designs may have changed: the list and its pictures are read again
    // when next needed.
    dbReports->Close();
    // Both the design list and the decoded pictures are dropped before the refresh below.
    // RefreshCardPreview opens the list again and decodes pictures it does not find in the cache,
    // so with the old ones kept it would draw the new design with the former pictures.
    FCardDesignPictures.clear();
    RefreshCardPreview();
}

// Lays the window out from top to bottom: caption band, toolbar, data area, progress bar and an
// empty foot. In the data area the value list stands first, then the entry boxes above the grid,
// then the card panel. Nothing here depends on the table; the field boxes are added later by
// CreateTableControls.
void TGeneralTableForm::BuildForm()
{
    setAutoFillBackground(true);
    QPalette P = palette();
    P.setColor(QPalette::Window, FormColor);
    setPalette(P);
    auto *Main = new QVBoxLayout(this);
    Main->setContentsMargins(0, 0, 0, 0);
    Main->setSpacing(0);

    auto *Head = new QFrame(this);
    Head->setFixedHeight(44);
    auto *HL = new QHBoxLayout(Head);
    HL->setContentsMargins(4, 2, 4, 2);
    // The caption band, the toolbar and the search panel are the skinned
    // gradient panels the form styling knows (the band by its name).
    PFFormCap = new TsGradientPanelMod(Head);
    PFFormCap->setObjectName(QStringLiteral("PFFormCap"));
    PFFormCap->Set_Caption_a(QStringLiteral("ادخال البيانات"));
    PFFormCap->Set_Caption_e(QStringLiteral("Data Entry"));
    PFFormCap->setFixedWidth(247);
    cbPreview = CheckBox(Head, "cbPreview", QStringLiteral("استعراض قبل الطباعة"), QStringLiteral("Preview before print"), false);
    cbLockControl = CheckBox(Head, "cbLockControl", QStringLiteral("قفل الحركة"), QStringLiteral("Lock Controls"), true);
    lblRecordCount = new QLabel(Head);
    lblRecordCount->setObjectName(QStringLiteral("lblRecordCount"));
    xmessage = new QLabel(Head);
    xmessage->setObjectName(QStringLiteral("xmessage"));
    xmessage->setText(PickLangText(QStringLiteral("من فضلك انتظار تحميل الداتا "), QStringLiteral("Please wait while loading data")));
    xmessage->hide();
    HL->addWidget(PFFormCap);
    HL->addWidget(cbPreview);
    HL->addWidget(cbLockControl);
    HL->addWidget(lblRecordCount);
    HL->addWidget(xmessage, 1);
    Main->addWidget(Head);

    PformToolbar = new TsGradientPanelMod(this);
    PformToolbar->setObjectName(QStringLiteral("PformToolbar"));
    PformToolbar->setFixedHeight(40);
    auto *TL = new QHBoxLayout(PformToolbar);
    TL->setContentsMargins(4, 2, 4, 2);
    TL->setSpacing(3);
    btnAdd = ToolButton(PformToolbar, "btnAdd", QStringLiteral("إضافة"), QStringLiteral("Add"), Qt::Key_F2);
    btnSave = ToolButton(PformToolbar, "btnSave", QStringLiteral("حفظ"), QStringLiteral("Save"), Qt::Key_F4);
    btnCancel = ToolButton(PformToolbar, "btnCancel", QStringLiteral("إلغاء"), QStringLiteral("Cancel"), Qt::Key_F6);
    btnDelete = ToolButton(PformToolbar, "btnDelete", QStringLiteral("حذف"), QStringLiteral("Delete "), QKeySequence(Qt::CTRL | Qt::Key_D));
    btnEdit = ToolButton(PformToolbar, "btnEdit", QStringLiteral("تعديل"), QStringLiteral("Edit"));
    btnSearch = ToolButton(PformToolbar, "btnSearch", QStringLiteral("بحث"), QStringLiteral("Search"), Qt::Key_F3);
    btn5 = ToolButton(PformToolbar, "btn5", QStringLiteral("تحديث"), QStringLiteral("Reset"), Qt::Key_F5);
    btnPrint = ToolButton(PformToolbar, "btnPrint", QStringLiteral("طباعة"), QStringLiteral("Print"), Qt::Key_F10);
    btnPrev = ToolButton(PformToolbar, "btnPrev", QStringLiteral("معاينة"), QStringLiteral("Preview"), Qt::Key_F11);
    btnDesign = ToolButton(PformToolbar, "btnDesign", QStringLiteral("تصميم "), QStringLiteral("Design"));
    btnCustomize = ToolButton(PformToolbar, "btnCustomize", QStringLiteral("تخصيص"), QStringLiteral("Customize"));
    btnhistory = ToolButton(PformToolbar, "btnhistory", QStringLiteral("تاريخ"), QStringLiteral("History"));
    btnClose = ToolButton(PformToolbar, "btnClose", QStringLiteral("خروج"), QStringLiteral("Exit"));
    for (Tk11BitBtn *B : {btnAdd, btnSave, btnCancel, btnDelete, btnEdit, btnSearch, btn5, btnPrint, btnPrev, btnDesign,
                          btnCustomize, btnhistory, btnClose})
        TL->addWidget(B);
    TL->addStretch(1);
    connect(btnAdd, &Tk11BitBtn::OnClick, this, Guarded([this] { AddClick(); }));
    connect(btnSave, &Tk11BitBtn::OnClick, this, Guarded([this] { SaveClick(); }));
    connect(btnCancel, &Tk11BitBtn::OnClick, this, Guarded([this] { CancelClick(); }));
    connect(btnDelete, &Tk11BitBtn::OnClick, this, Guarded([this] { DeleteClick(); }));
    connect(btnEdit, &Tk11BitBtn::OnClick, this, Guarded([this] { EditClick(); }));
    connect(btnSearch, &Tk11BitBtn::OnClick, this, Guarded([this] { btnSearchClick(); }));
    connect(btn5, &Tk11BitBtn::OnClick, this, Guarded([this] { btn5Click(); }));
    connect(btnPrint, &Tk11BitBtn::OnClick, this, Guarded([this] { btnPrintClick(); }));
    // The preview button also switches the following of records on, as RefreshCardPreview returns
    // at once while that switch is off. From then on each scroll redraws the card.
    connect(btnPrev, &Tk11BitBtn::OnClick, this, Guarded([this] {
        PreviewRefreshOn = true;
        RefreshCardPreview();
    }));
    connect(btnDesign, &Tk11BitBtn::OnClick, this, Guarded([this] { btnDesignClick(); }));
    connect(btnCustomize, &Tk11BitBtn::OnClick, this, Guarded([this] { btnCustomizeClick(); }));
    connect(btnhistory, &Tk11BitBtn::OnClick, this, Guarded([this] { btnhistoryClick(); }));
    connect(btnClose, &Tk11BitBtn::OnClick, this, Guarded([this] { CloseForm(); }));
    connect(cbLockControl, &Tk11CheckBox::OnClick, this, Guarded([this] { cbLockControlClick(); }));
    Main->addWidget(PformToolbar);

    auto *Area = new QWidget(this);
    Area->setObjectName(QStringLiteral("DataArea"));
    auto *AL = new QHBoxLayout(Area);
    AL->setContentsMargins(0, 0, 0, 0);
    AL->setSpacing(2);
    G1 = new TsDBGridMod(Area);
    G1->setObjectName(QStringLiteral("G1"));
    G1->setFixedWidth(141);
    G1->SetReadOnly(true);
    G1->SetRowSelect(true);
    G1->SetDataSource(ds2);
    // Stays hidden unless OpenTable finds a field that names a value list, so a table without one
    // gives its entry boxes the whole width.
    G1->hide();
    AL->addWidget(G1);

    spl1 = new QSplitter(Qt::Vertical, Area);
    ScrollBox1 = new QScrollArea(spl1);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // The inner widget keeps the size that CreateTableControls gives it. Were it resized with the
    // scroll area, boxes placed beyond the visible part could not be reached by scrolling.
    ScrollBox1->setWidgetResizable(false);
    ScrollArea = new QWidget;
    ScrollArea->setObjectName(QStringLiteral("ScrollBox1Client"));
    ScrollArea->setAutoFillBackground(true);
    ScrollArea->setPalette(P);
    ScrollArea->resize(1000, 400);
    ScrollBox1->setWidget(ScrollArea);
    // Whole rows, several of them for the bulk update and the card print;
    // Ctrl+Del asks before it deletes; Tab leaves the grid.
    dbgrd1 = new TsDBGridMod(spl1);
    dbgrd1->setObjectName(QStringLiteral("dbgrd1"));
    dbgrd1->SetRowSelect(true);
    dbgrd1->SetMultiSelect(true);
    dbgrd1->SetTabs(false);
    dbgrd1->ConfirmDelete = true;
    dbgrd1->CancelOnExit = true;
    dbgrd1->SetDataSource(DataSource1);
    dbgrd1->setMinimumHeight(105);
    dbgrd1->OnTitleClick = [this](TacDBColumnmod *C) { GuardSlot([&] { dbgrd1TitleClick(C->FieldName()); }); };
    spl1->addWidget(ScrollBox1);
    spl1->addWidget(dbgrd1);
    // The entry boxes and the grid share the height about three to one, and the user can drag the
    // border between them.
    spl1->setStretchFactor(0, 3);
    spl1->setStretchFactor(1, 1);
    AL->addWidget(spl1, 1);
    pnl3 = new QFrame(Area);
    pnl3->setObjectName(QStringLiteral("pnl3"));
    pnl3->setFixedWidth(274);
    pnl3->setFrameShape(QFrame::StyledPanel);
    // RefreshCardPreview shows this panel the first time it runs. CreateTableControls already
    // takes its width off the room for the boxes while it is still hidden.
    pnl3->hide();
    auto *PL = new QVBoxLayout(pnl3);
    PL->setContentsMargins(2, 2, 2, 2);
    frxPreview1 = new TfrxPreview(pnl3);
    frxPreview1->setObjectName(QStringLiteral("frxPreview1"));
    frxPreview1->ZoomToWholePage();
    PL->addWidget(frxPreview1);
    AL->addWidget(pnl3);
    Main->addWidget(Area, 1);

    pb1 = new QProgressBar(this);
    pb1->setObjectName(QStringLiteral("pb1"));
    pb1->hide();
    Main->addWidget(pb1);
    auto *Foot = new QWidget(this);
    Foot->setFixedHeight(46);
    Main->addWidget(Foot);
    // A size for a form that stands alone. OpenGeneralTableForm replaces it with the size of the
    // MDI area when there is one, before the boxes are laid out.
    resize(1100, 720);
}

// Builds the two panels that float over the form, one for searching and one for the bulk update.
// Their controls have fixed positions and no layout, because FitFieldList later widens the field
// lists and shifts the neighbours by the same amount. Both start hidden.
void TGeneralTableForm::BuildSearchPanels()
{
    auto Frame = [](QFrame *F, const char *Name, int W, int H) {
        F->setObjectName(QLatin1String(Name));
        F->setFrameShape(QFrame::Box);
        F->setAutoFillBackground(true);
        F->resize(W, H);
        F->hide();
        return F;
    };
    Pform1 = Frame(new TsGradientPanelMod(this), "Pform1", 453, 270);
    cbFieldName2 = new QListWidget(Pform1);
    cbFieldName2->setObjectName(QStringLiteral("cbFieldName2"));
    // Wide enough for the program's own longest field name with its check box.
    cbFieldName2->setGeometry(8, 8, 200, 254);
    cmbOperator = new QComboBox(Pform1);
    cmbOperator->setObjectName(QStringLiteral("cmbOperator"));
    // The operators stand as they are written, but "Like" is a word: the
    // Arabic interface names it in Arabic. The search takes the operator by
    // its place in the list.
    QStringList Shown = TRecordSearch::Operators();
    Shown[0] = BiText(QStringLiteral("يشبه"), Shown[0]);
    cmbOperator->addItems(Shown);
    cmbOperator->setGeometry(216, 8, 80, 24);
    xSearchField = new QLineEdit(Pform1);
    xSearchField->setObjectName(QStringLiteral("xSearchField"));
    xSearchField->setGeometry(304, 8, 140, 24);
    btn1 = ToolButton(Pform1, "btn1", QStringLiteral("اضافة الى البحث"), QStringLiteral("AddTo Criteria"));
    btn1->setGeometry(216, 40, 228, 30);
    lblSQLCria = new QLabel(Pform1);
    lblSQLCria->setObjectName(QStringLiteral("lblSQLCria"));
    lblSQLCria->setWordWrap(true);
    lblSQLCria->setAlignment(Qt::AlignTop | Qt::AlignLeading);
    lblSQLCria->setGeometry(216, 76, 228, 110);
    cbCheckAll2 = CheckBox(Pform1, "cbCheckAll2", QStringLiteral("اختيار الكل فى الجدول"), QStringLiteral("Select all data in grid"), false);
    cbCheckAll2->setGeometry(216, 192, 228, 22);
    btn3 = ToolButton(Pform1, "btn3", QStringLiteral("بحث"), QStringLiteral("Search"), Qt::Key_Return);
    btn3->setGeometry(216, 226, 110, 32);
    btn2 = ToolButton(Pform1, "btn2", QStringLiteral("الغاء"), QStringLiteral("Cancel"), Qt::Key_Escape);
    btn2->setGeometry(334, 226, 110, 32);
    // Choosing another field empties the value, since a value picked from one field's list need
    // not belong to the next, and the completer is swapped for the new field's list or taken away.
    connect(cbFieldName2, &QListWidget::currentRowChanged, this, [this] {
        xSearchField->clear();
        OfferListValues(xSearchField, cbFieldName2);
    });
    connect(btn1, &Tk11BitBtn::OnClick, this, Guarded([this] { btn1Click(); }));
    connect(btn3, &Tk11BitBtn::OnClick, this, Guarded([this] { btn3Click(); }));
    connect(btn2, &Tk11BitBtn::OnClick, this, [this] { Pform1->hide(); });

    pnlEdit = Frame(new QFrame(this), "pnlEdit", 377, 130);
    cbFieldName3 = new QListWidget(pnlEdit);
    cbFieldName3->setObjectName(QStringLiteral("cbFieldName3"));
    cbFieldName3->setGeometry(8, 8, 170, 114);
    xEdit = new QLineEdit(pnlEdit);
    xEdit->setObjectName(QStringLiteral("xEdit"));
    xEdit->setGeometry(186, 8, 183, 24);
    cbCheckAll = CheckBox(pnlEdit, "cbCheckAll", QStringLiteral("اختيار الكل فى الجدول"), QStringLiteral("Select all data in grid"), false);
    cbCheckAll->setGeometry(186, 40, 183, 22);
    btnUpdate = ToolButton(pnlEdit, "btnUpdate", QStringLiteral("تحديث"), QStringLiteral("Update"));
    btnUpdate->setGeometry(186, 88, 88, 32);
    btn7 = ToolButton(pnlEdit, "btn7", QStringLiteral("اغلاق"), QStringLiteral("Close"));
    btn7->setGeometry(281, 88, 88, 32);
    connect(cbFieldName3, &QListWidget::currentRowChanged, this, [this] {
        xEdit->clear();
        OfferListValues(xEdit, cbFieldName3);
    });
    // A result of -1 means that there was nothing to work on, no field chosen or no open table,
    // and nothing is said. Zero is still reported, for instance when no row was selected.
    connect(btnUpdate, &Tk11BitBtn::OnClick, this, Guarded([this] {
        QStringList Failed;
        const int Done = btnUpdateClick(&Failed);
        if (Done >= 0)
            ShowBulkUpdateResult(Done, Failed);
    }));
    connect(btn7, &Tk11BitBtn::OnClick, this, [this] { pnlEdit->hide(); });
    // The tick box acts first and is then set to what really happened. Ticking it over an empty
    // grid selects nothing, so SyncCheckAll takes the tick away again.
    for (Tk11CheckBox *C : {cbCheckAll, cbCheckAll2})
        connect(C, &Tk11CheckBox::OnClick, this, Guarded([this, C] {
            if (C->Checked())
                SelectAllRows();
            else
                dbgrd1->selectionModel()->clearSelection();
            SyncCheckAll();
        }));
    // The boxes say whether every row is selected, whatever changed the
    // selection: a click in the grid, a new search, a bulk update.
    connect(dbgrd1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SyncCheckAll(); });
    connect(dbgrd1->model(), &QAbstractItemModel::modelReset, this, [this] { SyncCheckAll(); });
    connect(dbgrd1->model(), &QAbstractItemModel::rowsInserted, this, [this] { SyncCheckAll(); });
    connect(dbgrd1->model(), &QAbstractItemModel::rowsRemoved, this, [this] { SyncCheckAll(); });

    // A List field's values open as the entry form's list box does: from
    // the arrow, or with Down, before anything is typed.
    QPixmap Arrow(16, 16);
    Arrow.fill(Qt::transparent);
    {
        // The painter lives in a block of its own so that it has finished with the pixmap before
        // the two icons are made from it.
        QPainter P(&Arrow);
        QStyleOption O;
        O.initFrom(xEdit);
        O.rect = QRect(2, 3, 12, 10);
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &O, &P, xEdit);
    }
    xSearchFieldList = xSearchField->addAction(QIcon(Arrow), QLineEdit::TrailingPosition);
    xEditList = xEdit->addAction(QIcon(Arrow), QLineEdit::TrailingPosition);
    // The arrow stays hidden until OfferListValues finds a list for the chosen field. The edit is
    // captured as a copy because C++17 does not let a lambda capture a structured binding by its
    // name. The event filter is what opens the list from the keyboard.
    for (auto [E, A] : {std::pair{xSearchField, xSearchFieldList}, std::pair{xEdit, xEditList}}) {
        A->setObjectName(E->objectName() + QStringLiteral("List"));
        A->setVisible(false);
        connect(A, &QAction::triggered, this, [this, E = E] { OpenListValues(E); });
        E->installEventFilter(this);
    }
}

// Both boxes show one state: ticked when the grid has rows and all of them are selected. With 12
// rows, 12 selected gives a tick and 11 does not; an empty grid gives none. A box that already
// agrees is not set again.
void TGeneralTableForm::SyncCheckAll()
{
    const int Rows = dbgrd1->model() ? dbgrd1->model()->rowCount() : 0;
    const bool All = Rows > 0 && dbgrd1->SelectedCount() == Rows;
    for (Tk11CheckBox *C : {cbCheckAll, cbCheckAll2})
        if (C->Checked() != All)
            C->SetChecked(All);
}

void TGeneralTableForm::OpenListValues(QLineEdit *Edit)
{
    QCompleter *C = Edit->completer();
    // No completer means that the chosen field has no list. A popup that is already open is left
    // alone, so the user's place in it is not lost.
    if (!C || (C->popup() && C->popup()->isVisible()))
        return;
    Edit->setFocus(Qt::OtherFocusReason);
    // Every value, not only those matching what is typed.
    C->setCompletionPrefix(QString());
    C->complete();
}

// Puts the table's rules on the dataset itself, so buttons, grid keys and bulk update all pass
// through them. A check in a Before event works by throwing: the exception leaves before the
// dataset has changed its state, and the insert, edit or delete does not take place.
void TGeneralTableForm::HookDataSet()
{
    dbTable->BeforeInsert = [this](TDataSet *) {
        if (!CurrentUserInfo.TAdd_Data)
            ShowErrorAbort(Msg(5));
    };
    // InternalEdit marks an edit made by the program and not by the user, such as putting refused
    // values back or storing a print count. Such an edit passes without the edit right; whoever
    // sets the flag must put the former value back.
    dbTable->BeforeEdit = [this](TDataSet *) {
        if (!InternalEdit && !CurrentUserInfo.Edit_Data)
            ShowErrorAbort(Msg(5));
    };
    dbTable->BeforeDelete = [this](TDataSet *) { dbTableBeforeDelete(); };
    dbTable->OnNewRecord = [this](TDataSet *) { dbTableNewRecord(); };
    dbTable->BeforePost = [this](TDataSet *) { dbTableBeforePost(); };
    dbTable->AfterPost = [this](TDataSet *) { dbTableAfterPost(); };
    dbTable->AfterDelete = [this](TDataSet *) { dbTableAfterDelete(); };
    dbTable->AfterScroll = [this](TDataSet *) { dbTableAfterScroll(); };
    dbTable->AfterOpen = [this](TDataSet *) { AfterOpen(); };
    // Moving in the value list loads the records of the item it lands on, so this handler reopens
    // dbTable.
    DBG->AfterScroll = [this](TDataSet *) { GuardSlot([this] { DBGAfterScroll(); }); };
}

// ---------------------------------------------------------------- opening

void TGeneralTableForm::OpenEntrySet()
{
    // The condition 1=2 is true for no row, so the answer brings the table's columns and no
    // records. That is enough to build the entry boxes and to insert into.
    OpenProviderDataSet(dbTable, FProvider, QStringLiteral("Select * from [%1] where (1=2)").arg(TableName), QString(), false);
    // A search or a value-list item may have left parameters behind. This statement names none, so
    // they are dropped before the set is opened.
    dbTable->Params().clear();
    if (!dbTable->ProviderName().isEmpty())
        dbTable->Open();
}

// Runs after each opening of the table, searches and resets included. The columns are gathered the
// first time only, while the search settings and unique indexes are given again each time. At the
// very first opening UniqueFields is still empty, which is why OpenTable sets those indexes once
// more after reading the field list.
void TGeneralTableForm::AfterOpen()
{
    // The table's real columns decide what the form may bind and search.
    if (FColumns.isEmpty())
        for (int I = 0; I < dbTable->FieldCount(); ++I) {
            TField *F = dbTable->Field(I);
            FColumns << F->FieldName();
            const TFieldType T = F->DataType();
            if (T == ftSmallint || T == ftInteger || T == ftWord || T == ftLargeint || T == ftAutoInc || T == ftFloat ||
                T == ftCurrency || T == ftBCD)
                FNumericColumns << F->FieldName();
            else if (T == ftDate || T == ftDateTime)
                FDateColumns << F->FieldName();
        }
    // The search gets the real column names and which of them hold numbers or dates. A column of
    // another type, such as text, time or yes/no, stands in the general list alone.
    FSearch.SetColumns(FColumns);
    FSearch.SetNumericColumns(FNumericColumns);
    FSearch.SetDateColumns(FDateColumns);
    for (const QString &U : UniqueFields)
        SetUniqueIndex(dbTable, U);
    for (int I = 0; I < dbTable->FieldCount(); ++I) {
        TField *F = dbTable->Field(I);
        if (F->DataType() == ftMemo || F->DataType() == ftWideMemo)
            F->OnGetText = [](TField *Sender, QString &Text, bool) { Text = Sender->AsString().left(1000); };
    }
}

// Must run before the form is shown and after it has its final size. The settings come before the
// table, as they decide whether system fields get boxes and columns, and the layout is activated
// first because the grid's column widths are worked out from its real width.
void TGeneralTableForm::Prepare()
{
    // What the form needs before it shows: its style and the current
    // settings (whether the system fields show).
    GuardSlot([this] {
        StyleForm(this, false);
        LoadSettings(0, 0);
    });
    if (layout())
        layout()->activate();
    GuardSlot([this] { OpenTable(); });
}

// Fills the form once: checks the table, opens an empty set, builds the boxes, then loads the
// value list if there is one. It can be reached from both Prepare and form activation.
void TGeneralTableForm::OpenTable()
{
    if (FOpened)
        return;
    // Set before the work and not after it. Server calls can let events run, and an activation
    // arriving in the middle would otherwise start a second opening over the half-built controls.
    FOpened = true;
    ImageList.clear();
    // Both refreshes are off while the controls are torn down and built, so no scroll tries to
    // load pictures or draw a card for boxes that do not exist yet.
    PreviewRefreshOn = false;
    ScrollRefreshOn = false;
    xmessage->show();
    DestroyTableControls();
    PFFormCap->Set_Caption_a(TableName);
    PFFormCap->Set_Caption_e(TableName);
    // A long table name widens the band rather than being cut.
    PFFormCap->setFixedWidth(qMax(247, PFFormCap->fontMetrics().horizontalAdvance(TableName) + 16));
    dbTable->Close();
    const QStringList Shown =
        ShownColumnList(ReadIniValue(QStringLiteral("Shown Columns"), QStringLiteral("CustomColumns") + QString::number(TableId),
                                     QStringLiteral("*")).toString());
    if (!MethodAdminClient->CheckIfTableExist(TableName)) {
        xmessage->hide();
        ShowErrorAbort(PickLangText(QStringLiteral("هذا الجدول غير موجود"), QStringLiteral("This table does not exist")));
    }
    // The empty entry set first: its fields are the table's columns, which
    // the field list is checked against.
    OpenEntrySet();
    bool IsValueList = false;
    CreateTableControls(Shown, IsValueList);
    // The list names the no-duplicates fields only now.
    if (dbTable->Active())
        for (const QString &U : UniqueFields)
            SetUniqueIndex(dbTable, U);
    if (IsValueList && ValueListId > 0) {
        G1->show();
        OpenProviderDataSet(DBG, QStringLiteral("Value_ListD"),
                            QStringLiteral("Select * from ValueListsD where List_Id=%1").arg(ValueListId), QString(), true);
        if (DBG->Active()) {
            // The value list is shown by its texts: of its columns only Row_data stays visible,
            // and the first remaining grid column gets nearly the whole width of 141.
            for (int I = 0; I < DBG->FieldCount(); ++I)
                DBG->Field(I)->SetVisible(DBG->Field(I)->FieldName().compare(QLatin1String("Row_data"), Qt::CaseInsensitive) == 0);
            if (G1->Columns().Count() > 0)
                G1->Columns()[0]->SetWidth(108);
            // The first item's records, as its first scroll would give them.
            DBG->First();
            // Called directly so that the form opens on the first item's records. When the parent
            // field is a column of the table, the empty entry set is replaced here by those
            // records.
            DBGAfterScroll();
        }
    }
    GridColumns = Shown;
    ApplyGridColumns();
    // Scroll refreshing comes back first, and the call below loads the pictures and the
    // other-calendar dates. Without a value list the card switch is still off at this point, so
    // the card is drawn once, at the end.
    ScrollRefreshOn = true;
    dbTableAfterScroll();
    xmessage->hide();
    UpdateCount();
    PreviewRefreshOn = true;
    RefreshCardPreview();
}

// The prefix brings its own opening bracket and the closing one is added here: a prefix of Found(
// with 5 records reads Found(5). A closed table counts as 0.
void TGeneralTableForm::UpdateCount(const QString &Prefix)
{
    const int Count = dbTable->Active() ? dbTable->RecordCount() : 0;
    // A search's count is said in words in Arabic, as the other counts of
    // the Arabic interface are ("تم العثور على 5 سجلات").
    if (Prefix == QLatin1String("Found(") && AppIsRightToLeft())
        lblRecordCount->setText(Count == 0 ? QStringLiteral("لم يتم العثور على أي سجل")
                                           : QStringLiteral("تم العثور على ") + CountedText(Count, RecordsNoun()));
    else
        lblRecordCount->setText(Prefix + QString::number(Count) + u')');
}

// The base class's lists are emptied before the widgets they may refer to are deleted. Nodes are
// skipped because they are not field boxes. Direct children are enough: Qt deletes a frame's inner
// labels and lists together with the frame.
void TGeneralTableForm::DestroyTableControls()
{
    Container.clear();
    SelectedControl.clear();
    const QList<QWidget *> Kids = ScrollArea->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *W : Kids)
        if (!Nodes.contains(W))
            delete W;
    repaint();
}

// Chooses which columns the grid shows and how wide they open. It is run again after each change
// of the record set, because the grid then lays out its columns afresh. A failure is logged and
// the grid stays usable with the widths it has.
void TGeneralTableForm::ApplyGridColumns()
{
    if (!dbTable->Active())
        return;
    try {
        // Hidden through the fields, so the grid's own columns follow
        // whenever it lays itself out again.
        int Shown = 0;
        for (int I = 0; I < dbTable->FieldCount(); ++I) {
            TField *F = dbTable->Field(I);
            bool Visible = true;
            // The rule for system fields comes first: while they are switched off, such a field
            // stays hidden even when the chosen columns name it.
            if (!ClientSetup.ShowallTableField && IsSystemField(F->FieldName()))
                Visible = false;
            else if (!GridColumns.isEmpty())
                Visible = GridColumns.contains(F->FieldName(), Qt::CaseInsensitive);
            F->SetVisible(Visible);
            Shown += Visible;
        }
        dbgrd1->RebuildColumns();
        // With no chosen columns the visible ones are counted, and at least 1 is used so that the
        // division below has no zero. A grid 900 pixels wide with 6 columns gives 150 each; a
        // title that needs 180 makes its own column 180, and the grid then scrolls.
        const int N = GridColumns.isEmpty() ? std::max(1, Shown) : int(GridColumns.size());
        const int W = qRound(double(dbgrd1->viewport()->width()) / N);
        // Equal widths, but never narrower than a column's title (a title
        // cut at its start reads as another name) nor than a whole date.
        TacDBGridColumns &Cols = dbgrd1->Columns();
        for (int I = 0; I < Cols.Count(); ++I) {
            TacDBColumnmod *C = Cols[I];
            const int Title = QFontMetrics(C->Title()->Font()).horizontalAdvance(C->Title()->Caption()) + 8;
            int Width = std::max({W, 40, Title});
            // A number is read whole or not at all: its column opens as wide
            // as its widest value (a narrower one shows "#" for the digits).
            if (TField *F = C->Field(); F && IsNumericType(F->DataType()))
                Width = std::max(Width, dbgrd1->ValuesWidth(I));
            C->SetWidth(Width);
        }
    } catch (const std::exception &E) {
        AppendLogLine(QStringLiteral("FXOpen:") + QString::fromUtf8(E.what()));
    }
}

// ---------------------------------------------------------------- record events

int TGeneralTableForm::NextRecordNumber()
{
    return MethodAdminClient->Get_Next_ID(TableName, QStringLiteral("AutoNo"), QString());
}

// Gives a new record its starting values before the user sees it: the current user, a print count
// of 0, today's date in each date field, midnight in each time field and the next free number. An
// error is logged and the insert goes on with the values set so far.
void TGeneralTableForm::dbTableNewRecord()
{
    ClearImages();
    try {
        if (TField *F = dbTable->FindField(QStringLiteral("User_ID")))
            F->SetAsInteger(CurrentUserInfo.UserId);
        if (TField *F = dbTable->FindField(QStringLiteral("Print_count")))
            F->SetAsInteger(0);
        if (TField *F = dbTable->FindField(QStringLiteral("Print_Card_Before_Expire")))
            F->SetAsBoolean(false);
        for (int I = 0; I < dbTable->FieldCount(); ++I) {
            TField *F = dbTable->Field(I);
            if (F->DataType() == ftDate || F->DataType() == ftDateTime)
                F->SetAsDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
            else if (F->DataType() == ftTime)
                F->SetAsTime(QTime(0, 0));
            else if (F->FieldName().compare(QLatin1String("AutoNo"), Qt::CaseInsensitive) == 0) {
                // The number comes from the server, so the request can fail; it is tried a second
                // time. If that fails too, the outer handler logs it, the remaining fields get no
                // defaults, and dbTableBeforePost asks for a number once more.
                try {
                    F->SetAsInteger(NextRecordNumber());
                } catch (const std::exception &E) {
                    AppendLogLine(QStringLiteral("Get_Next_ID:") + QString::fromUtf8(E.what()));
                    F->SetAsInteger(NextRecordNumber());
                }
            }
        }
    } catch (const std::exception &E) {
        AppendLogLine(QStringLiteral("New record :") + QString::fromUtf8(E.what()));
    }
}

// The last gate before a record is stored. It numbers a record that still has none, refuses one
// with an empty required field, and then takes a copy of all the values. Throwing from here leaves
// the dataset in its edit state with the typed values in place.
void TGeneralTableForm::dbTableBeforePost()
{
    if (TField *A = dbTable->FindField(QStringLiteral("AutoNo")); A && (A->IsNull() || A->AsInteger() == 0)) {
        try {
            A->SetAsInteger(NextRecordNumber());
        } catch (...) {
            // The server numbers a record that arrives without one.
        }
    }
    for (const QString &Name : RequiredFields) {
        if (Name.isEmpty())
            continue;
        TField *F = dbTable->FindField(Name);
        if (F && (F->IsNull() || F->AsString().trimmed().isEmpty())) {
            // A bulk update gathers the reason into its summary: no box
            // for each record it walks.
            if (FBulk)
                throw Exception(RequiredFieldText(Name));
            FocusFieldControl(Name);
            ShowErrorAbort(RequiredFieldText(Name));
        }
    }
    // Kept so that a change the server refuses can be put back as typed.
    FPostInserting = dbTable->State() == dsInsert;
    FPostedRecNo = dbTable->RecNo();
    FPostedValues.clear();
    for (int I = 0; I < dbTable->FieldCount(); ++I)
        FPostedValues.insert(dbTable->Field(I)->FieldName(), dbTable->Field(I)->Value());
}

// Sends the change to the server as soon as it is posted, so the change log holds at most the
// record just saved. FApplyError is cleared first and stays empty on success; SaveClick and
// btnUpdateClick judge the save by it.
void TGeneralTableForm::dbTableAfterPost()
{
    FApplyError.clear();
    if (ApplyProviderUpdates(dbTable, FProvider, false, &FApplyError)) {
        UpdateCount();
        if (!FBulk) {
            // The grid lays its columns out afresh after a change.
            ApplyGridColumns();
            RefreshCardPreview();
        }
        return;
    }
    if (FBulk) {
        // The refused change is thrown out of the log at once. Left there, it would be sent again
        // along with the next record of the walk. The reason stays in FApplyError for the summary.
        dbTable->CancelUpdates();
        return;
    }
    RestoreRefusedPost();
}

// Puts the user back where they were when the server said no: the local change is undone, the same
// record is opened again or a new one begun, and the copy taken before the post is written into
// it. The reason is shown last, over the restored record. FApplyError is left filled so that
// SaveClick reports failure.
void TGeneralTableForm::RestoreRefusedPost()
{
    const QString Reason = FApplyError;
    dbTable->CancelUpdates();
    try {
        if (FPostInserting) {
            // Append runs the new-record handler, which sets defaults and asks for another number.
            // The loop below then writes the typed values over them, AutoNo included.
            dbTable->Append();
        } else {
            // Record numbers start at 1, and the set may have become shorter after the undo, so
            // the position is used only when it still exists.
            if (FPostedRecNo > 0 && FPostedRecNo <= dbTable->RecordCount())
                dbTable->SetRecNo(FPostedRecNo);
            if (!dbTable->IsEmpty()) {
                const bool Was = InternalEdit;
                // The user's right was checked when the edit began, so the reopening is marked as
                // the program's own. The flag goes back right after Edit, and later edits are
                // checked as usual.
                InternalEdit = true;
                dbTable->Edit();
                InternalEdit = Was;
            }
        }
        if (dbTable->State() == dsEdit || dbTable->State() == dsInsert)
            for (auto It = FPostedValues.begin(); It != FPostedValues.end(); ++It)
                if (TField *F = dbTable->FindField(It.key()))
                    F->SetValue(It.value());
    } catch (const EAbort &) {
    } catch (const std::exception &E) {
        AppendLogLine(QStringLiteral("Restore:") + QString::fromUtf8(E.what()));
    }
    // For a repeated unique value the server's sentence is kept under the translated one, because
    // SQLite's text names the table and column that clashed and the translated sentence does not.
    const QString Shown = IsUniqueViolation(Reason)
                              ? PickLangText(QStringLiteral("الحقل الرئيسى مكرر "), QStringLiteral("Main Key value is repeated")) +
                                    u'\n' + Reason
                              : ServerReason(Reason);
    ShowError(RefusalText(false, Shown));
}

// The two characters around the name are Unicode's first strong isolate and its closing mark. They
// keep a Latin field name from changing the order of the Arabic words beside it.
QString TGeneralTableForm::RequiredFieldText(const QString &Name) const
{
    // In Arabic the colon follows the sentence's last word and the name
    // stands apart, so a Latin name reads after the colon, not before it.
    if (AppIsRightToLeft())
        return Msg(7).trimmed() + QStringLiteral(": ") + QChar(0x2068) + Name + QChar(0x2069);
    return Msg(7) + u':' + Name;
}

QString TGeneralTableForm::RefusalText(bool Deleting, const QString &Reason) const
{
    // An Arabic box opens with Arabic words: a Latin name first would turn
    // the whole paragraph left to right.
    if (AppIsRightToLeft())
        return (Deleting ? QStringLiteral("تعذر حذف السجل: ") : QStringLiteral("تعذر حفظ السجل: ")) + Reason;
    return objectName() + QStringLiteral(": ") + Reason;
}

// The right is checked here as well as on the button, since Ctrl+Del in the grid deletes without
// passing the button. The number is kept for the log because after the deletion the current record
// is another one.
void TGeneralTableForm::dbTableBeforeDelete()
{
    if (!CurrentUserInfo.Delete_Data)
        ShowErrorAbort(Msg(5));
    TField *A = dbTable->FindField(QStringLiteral("AutoNo"));
    FDeletingNo = A ? A->Value() : QVariant();
}

void TGeneralTableForm::dbTableAfterDelete()
{
    FApplyError.clear();
    if (!ApplyProviderUpdates(dbTable, FProvider, false, &FApplyError)) {
        // The deletion was only local so far; undoing the pending change brings the record back
        // into the grid.
        dbTable->CancelUpdates();
        ShowError(RefusalText(true, ServerReason(FApplyError)));
        UpdateCount();
        return;
    }
    UpdateCount();
    // Logged only once the server has the deletion.
    try {
        // A failure to log is written to the local log file and does not disturb the user: the
        // deletion itself already stands on the server.
        MethodAdminClient->UpdateLogUser(CurrentUserInfo.UserId, 0, 16, QStringLiteral("Data Deleted"), qint16(TableId),
                                         FDeletingNo.toDouble());
    } catch (const std::exception &E) {
        AppendLogLine(QStringLiteral("btnDelete:") + QString::fromUtf8(E.what()));
    }
}

void TGeneralTableForm::dbTableAfterScroll()
{
    if (!ScrollRefreshOn || !dbTable->Active())
        return;
    // While a record is being typed, its pictures and other-calendar dates are left as they are,
    // since loading the stored ones would replace what the user has just chosen. The card is
    // refreshed in either state.
    if (dbTable->State() != dsEdit && dbTable->State() != dsInsert) {
        LoadImages();
        RefreshCalendarPanels();
    }
    RefreshCardPreview();
}

// ---------------------------------------------------------------- toolbar

void TGeneralTableForm::AddClick()
{
    if (!CurrentUserInfo.TAdd_Data)
        ShowErrorAbort(Msg(5));
    if (!dbTable->Active())
        return;
    dbTable->Insert();
}

// Returns true only when the server has taken the record, so a caller can go on safely from there.
// It returns false when nothing is being edited or the server refused, and aborts when the record
// fails a check before it is sent.
bool TGeneralTableForm::SaveClick()
{
    if (!dbTable->Active() || (dbTable->State() != dsEdit && dbTable->State() != dsInsert))
        return false;
    try {
        dbTable->Post();
    } catch (const EAbort &) {
        // An abort means that the user has already been told, for example about an empty required
        // field, so it is passed on without a second message.
        throw;
    } catch (const std::exception &E) {
        const QString Text = QString::fromUtf8(E.what());
        // Raised by the unique index over the loaded records, before the server is asked. A clash
        // with a record that is not loaded comes back from the server through FApplyError instead.
        if (Text.contains(QLatin1String("Key violation")))
            ShowErrorAbort(PickLangText(QStringLiteral("الحقل الرئيسى مكرر "), QStringLiteral("Main Key value is repeated")));
        ShowErrorAbort(Text);
    }
    // Post returning without an exception is not enough: after a refusal the record is open for
    // editing again and FApplyError holds the reason. Chosen pictures are stored only after the
    // record they belong to.
    const bool Saved = FApplyError.isEmpty() && dbTable->State() == dsBrowse;
    if (Saved && !FPendingPictures.isEmpty())
        StorePendingPictures();
    return Saved;
}

void TGeneralTableForm::CancelClick()
{
    // The pictures chosen but not yet stored are forgotten first, so that LoadImages brings back
    // those of the saved record. It is called directly, without relying on Cancel to cause a
    // scroll.
    FPendingPictures.clear();
    if (dbTable->Active())
        dbTable->Cancel();
    LoadImages();
    RefreshCalendarPanels();
}

void TGeneralTableForm::DeleteClick()
{
    if (!CurrentUserInfo.Delete_Data)
        ShowErrorAbort(Msg(5));
    if (!dbTable->Active() || dbTable->IsEmpty())
        return;
    if (!Sure(PickLangText(QStringLiteral("سيتم حذف هذا السجل "), QStringLiteral("Record will be deleted")), false))
        return;
    dbTable->Delete();
}

// Opens the bulk-update panel; the current record is not put into edit state. The panel stands 20
// pixels from the right edge: on a form 1100 wide a panel of 377 starts at 703.
void TGeneralTableForm::EditClick()
{
    if (!CurrentUserInfo.Edit_Data)
        ShowErrorAbort(PickLangText(QStringLiteral("ليس لديك الصلاحية لعمل هذه الوظيفة"),
                                    QStringLiteral("You do not have permission to do this task")));
    pnlEdit->move(width() - pnlEdit->width() - 20, PformToolbar->geometry().bottom() + 50);
    pnlEdit->raise();
    pnlEdit->show();
}

void TGeneralTableForm::btnhistoryClick()
{
    if (!dbTable->Active() || dbTable->IsEmpty())
        return;
    TField *A = dbTable->FindField(QStringLiteral("AutoNo"));
    ShowRecordLog(A ? A->AsInteger() : 0, TableId, TableName);
}

void TGeneralTableForm::btnCustomizeClick()
{
    // The next opening shows the chosen columns; closing asks first when a
    // record is being typed.
    if (ShowCustomizeColumns(TableId, TableName))
        CloseForm();
}

// Sorts by the clicked column and goes to the first record when the order did change. A column
// that cannot be sorted leaves the order as it was, without a message.
void TGeneralTableForm::dbgrd1TitleClick(const QString &FieldName)
{
    try {
        if (ToggleSortIndex(dbTable, FieldName))
            dbTable->First();
    } catch (...) {
    }
}

// Locking scrolls back to the start and saves the layout; unlocking saves nothing and just lets
// the boxes be moved. The nodes are hidden both ways, so none stays around a box that can no
// longer be moved.
void TGeneralTableForm::cbLockControlClick()
{
    if (cbLockControl->Checked()) {
        ScrollBox1->horizontalScrollBar()->setValue(0);
        ScrollBox1->verticalScrollBar()->setValue(0);
        SaveLayout();
    }
    FitEnabled = !cbLockControl->Checked();
    SetNodesVisible(false);
}

// Looks a box up by its FieldName property and not by its object name, which was passed through
// SafeControlName and may differ from the field's. Labels share the property, so the
// other-calendar label is skipped by name and the rest must accept Tab. With no match the focus
// stays where it is.
void TGeneralTableForm::FocusFieldControl(const QString &FieldName)
{
    for (QWidget *W : ScrollArea->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (W->property("FieldName").toString() == FieldName && !W->objectName().endsWith(QLatin1String("_lbl2")) &&
            (W->focusPolicy() & Qt::TabFocus)) {
            W->setFocus(Qt::OtherFocusReason);
            return;
        }
}

// ---------------------------------------------------------------- search, reset, bulk update

void TGeneralTableForm::btnSearchClick()
{
    // A new search: the first field checked and current.
    for (int I = 0; I < cbFieldName2->count(); ++I)
        cbFieldName2->item(I)->setCheckState(I == 0 ? Qt::Checked : Qt::Unchecked);
    if (cbFieldName2->count() > 0)
        cbFieldName2->setCurrentRow(0);
    // Cleared here too: when the first field was already current, setting the row changes nothing
    // and the handler that empties the value does not run.
    xSearchField->clear();
    FSearch.Clear();
    lblSQLCria->clear();
    // Centred under the toolbar: a form of 1100 and a panel of 453 give 323. A panel wider than
    // the form starts at 0, so its field list stays in sight.
    Pform1->move(qMax(0, (width() - Pform1->width()) / 2), PformToolbar->geometry().bottom() + 50);
    Pform1->raise();
    Pform1->show();
    xSearchField->setFocus();
}

// Ties an edit to the values of the field chosen in the given list. Names are looked up in lower
// case, as CreateTableControls stores them. A field without a list, or no chosen field, takes both
// completer and arrow away, and the edit accepts free text.
void TGeneralTableForm::OfferListValues(QLineEdit *Edit, QListWidget *Fields)
{
    const QListWidgetItem *Item = Fields->currentItem();
    const auto Found = Item ? FListItems.constFind(Item->text().toLower()) : FListItems.constEnd();
    if (Found == FListItems.constEnd()) {
        Edit->setCompleter(nullptr);
        if (QAction *A = Edit == xEdit ? xEditList : Edit == xSearchField ? xSearchFieldList : nullptr)
            A->setVisible(false);
        return;
    }
    // The edit owns its completer, and Qt deletes such a completer when another one or none is
    // set, so changing fields many times does not pile them up.
    auto *C = new QCompleter(*Found, Edit);
    C->setCaseSensitivity(Qt::CaseInsensitive);
    C->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    Edit->setCompleter(C);
    if (QAction *A = Edit == xEdit ? xEditList : Edit == xSearchField ? xSearchFieldList : nullptr)
        A->setVisible(true);
}

// Adds one condition to the search and shows the whole search in words. It returns false,
// silently, when there is no field or no value; a value that does not suit the field or operator
// aborts with a message and leaves the earlier conditions as they were.
bool TGeneralTableForm::btn1Click()
{
    if (cbFieldName2->count() == 0)
        return false;
    if (cbFieldName2->currentRow() < 0)
        cbFieldName2->setCurrentRow(0);
    const QString Value = xSearchField->text();
    if (Value.trimmed().isEmpty())
        return false;
    // The operator by its place in the list: its caption is for reading.
    if (!FSearch.Add(cbFieldName2->currentItem()->text(), cmbOperator->currentIndex(), Value))
        ShowErrorAbort(Msg(8), xSearchField);
    lblSQLCria->setText(FSearch.Display());
    return true;
}

// Runs the search and replaces the records on screen. A value typed but not added is taken as the
// condition only when no other has been added; with conditions present, the Add button decides
// what counts.
void TGeneralTableForm::btn3Click()
{
    if (FSearch.IsEmpty() && !xSearchField->text().trimmed().isEmpty())
        btn1Click();
    // The records shown go only once the server answers (this also brings a
    // lost connection back), and typed work only when the user lets it go.
    if (MethodAdminClient)
        MethodAdminClient->GetVersion();
    if (!DropTypedWork())
        return;
    bool Failed = false;
    try {
        ScrollRefreshOn = false;
        dbTable->Close();
        // The statement and its values travel apart: the text is set first, then the parameters,
        // and only then is the set opened, because the statement refers to those parameters.
        OpenProviderDataSet(dbTable, FProvider, FSearch.Sql(TableName), QString(), false);
        dbTable->Params() = FSearch.Params();
        dbTable->Open();
        ScrollRefreshOn = true;
        dbTableAfterScroll();
        Pform1->hide();
        ApplyGridColumns();
        UpdateCount(QStringLiteral("Found("));
        if (dbTable->IsEmpty())
            ShowMsg(PickLangText(QStringLiteral("هذا السجل غير موجود"), QStringLiteral("This record does not exist ")));
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &E) {
        AppendLogLine(QStringLiteral("Search:") + QString::fromUtf8(E.what()));
        Failed = true;
    }
    // By now the former records are closed. The search is emptied and the empty entry set opened
    // again, so the form still has its columns and can take new records, and only then is the user
    // told.
    if (Failed) {
        FSearch.Clear();
        lblSQLCria->clear();
        ScrollRefreshOn = true;
        OpenEntrySet();
        ShowErrorAbort(Msg(8));
    }
}

// Reads the same records again and drops the sorting. Provider and parameters stay, so the last
// search still holds. The sort indexes are named by field and direction, such as Name__IdxA and
// Name__IdxD, and both are looked for on every field.
void TGeneralTableForm::btn5Click()
{
    if (dbTable->ProviderName().isEmpty())
        return;
    ScrollRefreshOn = false;
    for (int I = 0; I < dbTable->FieldCount(); ++I)
        for (const char *Suffix : {"__IdxA", "__IdxD"}) {
            const QString Name = dbTable->Field(I)->FieldName() + QLatin1String(Suffix);
            if (dbTable->IndexDefs().IndexOf(Name) >= 0) {
                // The index in use is let go before it is deleted, so the dataset is not left
                // ordered by an index that is gone.
                if (dbTable->IndexName().compare(Name, Qt::CaseInsensitive) == 0)
                    dbTable->SetIndexName(QString());
                dbTable->DeleteIndex(Name);
            }
        }
    dbTable->Close();
    xmessage->show();
    try {
        dbTable->Open();
    } catch (...) {
        xmessage->hide();
        ScrollRefreshOn = true;
        throw;
    }
    UpdateCount();
    ApplyGridColumns();
    ScrollRefreshOn = true;
    // Comes after the switch is back on, so that this scroll loads the pictures and the card of
    // the first record.
    dbTable->First();
    xmessage->hide();
}

// Writes one value into one field of each selected record. Returns the number the server took, 0
// when no row is selected, or -1 when no field is chosen or the table is closed. Whatever can be
// known from the value alone is refused before the first record is touched; the rest is gathered
// per record in Failed.
int TGeneralTableForm::btnUpdateClick(QStringList *Failed)
{
    if (cbFieldName3->currentRow() < 0 || !dbTable->Active())
        return -1;
    const QString Field = cbFieldName3->currentItem()->text();
    TField *F = dbTable->FindField(Field);
    // A list of bookmarks taken before the walk, so moving through the records cannot change which
    // ones are to be updated.
    const QList<TBookmark> Rows = dbgrd1->SelectedRows();
    if (!F || Rows.isEmpty())
        return 0;
    if (!CurrentUserInfo.Edit_Data)
        ShowErrorAbort(Msg(5));
    // A required field set to empty is refused once, before any record.
    if (xEdit->text().trimmed().isEmpty())
        for (const QString &Name : RequiredFields)
            if (Name.compare(F->FieldName(), Qt::CaseInsensitive) == 0)
                ShowErrorAbort(RequiredFieldText(F->FieldName()), xEdit);
    // A value the field cannot hold is refused once, not once per record:
    // a text longer than the column would be cut in every record.
    if (IsStringType(F->DataType()) && F->Size() > 0 && xEdit->text().trimmed().size() > F->Size())
        ShowErrorAbort(PickLangText(QStringLiteral("الحقل %1 يقبل %2 على الأكثر"), QStringLiteral("The field %1 holds %2 at most"))
                           .arg(AppIsRightToLeft() ? QChar(0x2068) + F->FieldName() + QChar(0x2069) : F->FieldName(),
                                CountedText(F->Size(), CharactersNoun())),
                       xEdit);
    // A trial conversion that changes no record. A field with its own OnSetText reads the text in
    // its own way, so the plain conversion would say nothing about it and is left out.
    if (!F->OnSetText)
        try {
            F->Convert(xEdit->text());
        } catch (const EDatabaseError &E) {
            ShowErrorAbort(TkFieldRefusal(F, xEdit->text(), QString::fromUtf8(E.what())), xEdit);
        }
    // A List field takes only its list's values, as its box on the form does.
    const auto List = FListItems.constFind(Field.toLower());
    // The value must match an entry exactly, capitals included. An empty text passes, since it
    // clears the field, and a required field has already been dealt with above.
    if (List != FListItems.constEnd() && !xEdit->text().isEmpty() && !List->contains(xEdit->text()))
        ShowErrorAbort(PickLangText(QStringLiteral("القيمة \"%1\" ليست من قائمة الحقل %2"),
                                    QStringLiteral("\"%1\" is not a value of the list of field %2"))
                           .arg(xEdit->text(), Field),
                       xEdit);
    pb1->setRange(0, int(Rows.size()));
    pb1->setValue(0);
    pb1->show();
    ScrollRefreshOn = PreviewRefreshOn = false;
    // While this is set, an empty required field throws with its reason instead of showing a box,
    // a server refusal is dropped from the change log without a message, and a post does not
    // redraw the columns or the card.
    FBulk = true;
    int Done = 0;
    for (const TBookmark &B : Rows) {
        // Lets the progress bar repaint between records. Keys and clicks are held back, so the
        // user cannot start another command or change the selection during the walk.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QString Row;
        try {
            dbTable->GotoBookmark(B);
            TField *A = dbTable->FindField(QStringLiteral("AutoNo"));
            // Names the record in the summary by its AutoNo, or by its position in the set when
            // the table has no such column.
            Row = A ? A->AsString() : QString::number(dbTable->RecNo());
            dbTable->Edit();
            F->SetText(xEdit->text());
            dbTable->Post();
            // The post itself succeeded locally; this asks whether the server took it. One record
            // may be refused while the next goes through.
            if (FApplyError.isEmpty())
                ++Done;
            else if (Failed)
                *Failed << Row + QStringLiteral(": ") + FApplyError;
        } catch (const std::exception &E) {
            // A post stopped by a check leaves the record open. It is cancelled before the next
            // bookmark, so that the refused value does not travel along.
            if (dbTable->State() == dsEdit)
                dbTable->Cancel();
            if (Failed)
                *Failed << Row + QStringLiteral(": ") +
                               (dynamic_cast<const EAbort *>(&E) ? PickLangText(QStringLiteral("مرفوض"), QStringLiteral("refused"))
                                                                 : QString::fromUtf8(E.what()));
        }
        pb1->setValue(pb1->value() + 1);
    }
    FBulk = false;
    FApplyError.clear();
    dbgrd1->selectionModel()->clearSelection();
    pb1->hide();
    // The new values may be wider than their columns.
    ApplyGridColumns();
    ScrollRefreshOn = PreviewRefreshOn = true;
    // The walk ends on the last row changed: its pictures, not the first one's.
    dbTableAfterScroll();
    return Done;
}

// Each line of Failed is a record number, a colon with a space, and the reason. The result is one
// message: how many were changed, how many not and why, with the record numbers in the details.
void ShowBulkUpdateResult(int Done, const QStringList &Failed)
{
    const QString Counts = PickLangText(QStringLiteral("تم تحديث %1"), QStringLiteral("%1 updated")).arg(CountedText(Done, RecordsNoun()));
    if (Failed.isEmpty()) {
        ShowMsg(Counts);
        return;
    }
    // Each reason is said once; the records it stopped go into the list
    // below the text, which scrolls however many there are.
    QStringList Reasons;
    QMap<QString, QStringList> Records;
    for (const QString &Line : Failed) {
        // The first separator counts, since a reason may hold others. For 12: UNIQUE constraint
        // failed: T.F the record is 12 and everything after it is the reason, which ServerReason
        // turns into the repeated-key sentence.
        const int Colon = Line.indexOf(QLatin1String(": "));
        const QString Record = Colon < 0 ? Line : Line.left(Colon);
        const QString Reason = Colon < 0 ? QString() : ServerReason(Line.mid(Colon + 2));
        // The list keeps the reasons in the order they were first met, while the map beside it
        // would give them in alphabetical order.
        if (!Reasons.contains(Reason))
            Reasons << Reason;
        Records[Reason] << Record;
    }
    QString Text = Counts + u'\n' +
                   PickLangText(QStringLiteral("لم يتم تحديث %1"), QStringLiteral("%1 not updated")).arg(CountedText(Failed.size(), RecordsNoun()));
    QStringList Details;
    // One shared reason is written straight after the count, with a plain list of numbers in the
    // details. Several reasons each get a line with their own count, and the details are grouped
    // under them.
    if (Reasons.size() == 1) {
        if (!Reasons.first().isEmpty())
            Text += QStringLiteral(": ") + Reasons.first();
        Details = Records.value(Reasons.first());
    } else {
        Text += u':';
        for (const QString &Reason : Reasons) {
            Text += u'\n' + QStringLiteral("%1 (%2)").arg(Reason).arg(Records.value(Reason).size());
            Details << Reason + u':';
            for (const QString &Record : Records.value(Reason))
                Details << QStringLiteral("    ") + Record;
        }
    }
    Text += u'\n' + PickLangText(QStringLiteral("أرقام السجلات التي لم يتم تحديثها:"), QStringLiteral("The records not updated:"));
    ShowWarning(Text, Details.join(u'\n'));
}

void TGeneralTableForm::SelectAllRows()
{
    if (!dbTable->Active())
        return;
    // Selecting everything may move the current record. Both refreshes are off meanwhile, so the
    // pictures and the card are not loaded for rows that are merely being selected.
    ScrollRefreshOn = PreviewRefreshOn = false;
    dbgrd1->selectAll();
    ScrollRefreshOn = PreviewRefreshOn = true;
}

// Shows the records that belong to the chosen item of the value list, those whose parent field
// equals its Row_data text. Nothing happens without a parent field or with an empty value list.
void TGeneralTableForm::DBGAfterScroll()
{
    if (!DBG->Active() || DBG->IsEmpty() || ParentField.isEmpty())
        return;
    // A parent that is no column of the table chooses nothing; the side card
    // keeps following the records.
    TField *Row = DBG->FindField(QStringLiteral("Row_data"));
    if (!FColumns.contains(ParentField, Qt::CaseInsensitive) || !Row)
        return;
    // Only the card is held back while the set is closed and opened again. The scroll of the
    // opening may still load the pictures, and the card is then drawn once for the new set.
    PreviewRefreshOn = false;
    dbTable->Close();
    OpenProviderDataSet(dbTable, FProvider,
                        QStringLiteral("Select * from [%1] where [%2] = :item").arg(TableName, ParentField), QString(), false);
    dbTable->Params() = QVariantMap{{QStringLiteral("item"), Row->AsString()}};
    dbTable->Open();
    ApplyGridColumns();
    UpdateCount();
    PreviewRefreshOn = true;
    RefreshCardPreview();
}

// ---------------------------------------------------------------- closing

bool TGeneralTableForm::DropTypedWork()
{
    if (dbTable->Active() && (dbTable->State() == dsEdit || dbTable->State() == dsInsert) && dbTable->Modified()) {
        if (!Sure(PickLangText(QStringLiteral("لم يتم حفظ التعديلات"), QStringLiteral("Changes are not saved")), false))
            return false;
        dbTable->Cancel();
    }
    return true;
}

void TGeneralTableForm::closeEvent(QCloseEvent *Event)
{
    // Leaving with unsaved typing asks first.
    if (!DropTypedWork()) {
        Event->ignore();
        return;
    }
    TFormComponent_Fitting::closeEvent(Event);
    // Only an accepted close releases the server side. If the base class refused the event, the
    // form stays open and still needs its providers.
    if (Event->isAccepted())
        ReleaseProviders();
}

void TGeneralTableForm::CloseForm()
{
    CloseChildWindow(this);
}

// Handles two things before a box sees the key: opening a value list from the keyboard, and
// turning away characters that the field cannot take. Returning true swallows the key; the rest
// goes on to the movable-controls base.
bool TGeneralTableForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress && (Watched == xSearchField || Watched == xEdit)) {
        auto *K = static_cast<QKeyEvent *>(Event);
        auto *E = static_cast<QLineEdit *>(Watched);
        // Down opens the list alone or with Alt, and from the number pad too; with Shift or Ctrl
        // it keeps its usual meaning. F4 must come without modifiers. Once the list is open the
        // keys are left to it.
        const bool Opens = (K->key() == Qt::Key_Down && !(K->modifiers() & ~(Qt::AltModifier | Qt::KeypadModifier))) ||
                           (K->key() == Qt::Key_F4 && K->modifiers() == Qt::NoModifier);
        if (Opens && E->completer() && !(E->completer()->popup() && E->completer()->popup()->isVisible())) {
            OpenListValues(E);
            return true;
        }
    }
    if (Event->type() == QEvent::KeyPress) {
        // CreateTableControls gives this property to number, date and time boxes. A watched
        // control without it takes any character.
        const QVariant Filter = Watched->property("KeyFilter");
        if (Filter.isValid()) {
            auto *K = static_cast<QKeyEvent *>(Event);
            const QString Text = K->text();
            // Only printable characters are tested, so Backspace and Enter pass, and so do
            // combinations with Ctrl or Alt such as copy and paste. A letter in a number box is
            // dropped without a word.
            if (!Text.isEmpty() && Text.at(0).isPrint() && !(K->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
                !KeyAllowed(TKeyFilter(Filter.toInt()), Text.at(0))) {
                // A fraction in a whole-number box is refused with its reason,
                // never turned into another number.
                if (Filter.toInt() == kfNumber && IsDecimalPointKey(Text.at(0)))
                    ShowError(PickLangText(QStringLiteral("هذا الحقل يقبل الأرقام الصحيحة فقط، بدون كسور"),
                                           QStringLiteral("This field takes whole numbers only, without fractions")));
                return true;
            }
        }
    }
    return TFormComponent_Fitting::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------- entry points

TGeneralTableForm *OpenGeneralTableForm(int TableId, const QString &TableName, const QString &ParentField,
                                        const QString &SchemaFile)
{
    auto *F = new TGeneralTableForm(TableId, ParentField, SchemaFile, TableName);
    // Prepare waits for the server, and events can run during that wait, so the form may be gone
    // when it returns. The guarded pointer then reads null, where the plain one would still point
    // at freed memory.
    QPointer<TGeneralTableForm> P = F;
    QMdiArea *Area = MainMdiArea();
    // Built and filled before it shows, at the size it will have, so nothing
    // reaches the half-made window.
    if (Area)
        F->resize(Area->viewport()->size());
    F->Prepare();
    if (!P)
        return nullptr;
    if (Area) {
        QMdiSubWindow *Sub = Area->addSubWindow(F, Qt::SubWindow | Qt::FramelessWindowHint);
        // Closing the subwindow deletes it together with the form inside. Without an MDI area the
        // form is a window of its own and gets the same attribute itself, so callers do not delete
        // what they are given.
        Sub->setAttribute(Qt::WA_DeleteOnClose);
        Sub->showMaximized();
    } else {
        F->setAttribute(Qt::WA_DeleteOnClose);
        F->setWindowFlags(Qt::Window);
        F->show();
    }
    return P;
}

// Asks for a table first; when the choice is given up, no form is made.
void ShowGeneralTableForm()
{
    int TableId = 0;
    QString TableName, CustomSQL, SchemaFile, Lists, ParentField;
    if (SelectTable(TableId, TableName, CustomSQL, SchemaFile, Lists, ParentField, false))
        OpenGeneralTableForm(TableId, TableName, ParentField, SchemaFile);
}

// Ties the form to its menu entry by name. It has to be called before that entry is used.
void RegisterRecordsOpeners()
{
    RegisterMenuOpener(QStringLiteral("mData"), [] { ShowGeneralTableForm(); });
}
