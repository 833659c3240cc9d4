/*
 * Shows one employee for editing, with coded items, dates and two pictures, and prints the
 * employee's card. OpenEmployee loads the row, or appends a new one for the id 0; from then on the
 * dataset's events drive the window: a state change switches the buttons, a data change refreshes
 * the item names, and each post is sent to the server at once. Item names come from a cache keyed
 * by list and item, which has to be filled before a code is displayed. Printing uses a second
 * dataset and provider, so the row being edited is not disturbed.
 */
#include "Client/Source/Records/Emp_form.h"
#include "Client/Source/Cards/CardPrint.h"
#include "Platform/Base/Dialogs/FileDialogs.h"
#include "Client/Source/ImageCtrl/Form_Camera.h"
#include "Client/Source/ImageCtrl/Form_Scan.h"
#include "Client/Source/Core/Calendar.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/PermissionBoxes.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/ReportRoutines.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Core/StyleForm.h"
#include "Client/Source/ImageCtrl/ImageConvert.h"
#include "Client/Source/Records/ListForms.h"
#include "Client/Source/Records/Lists_Search.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Dates.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_Labels.h"
#include "Library/K11/K11_BiStrings.h"
#include "Library/K11/K11_TextUtils.h"
#include "Library/K11/K11_dbControls.h"
#include "Platform/Base/Exceptions.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Data/DataFormat.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/DataSource.h"
#include "Platform/Imaging/PictureCodec.h"
#include "Platform/Report/Report.h"
#include "Platform/Report/ReportDBDataset.h"
#include "Platform/Report/ReportObjects.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QScrollArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QPointer>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// Goes up by one for every form created, so two open forms never share a provider name and closing
// one leaves the other's alone. The third form uses Emp_formdb3, Emp_formRep3 and Emp_formLists3.
int FormSerial = 0;

// Ties a column of Employees that holds an item number to the List_Id its items have in the Lists
// table.
struct TCoded {
    const char *Column;
    int List;
    const char *CaptionA, *CaptionE;
};
// The position in this array is what links a code to its label. The label lists in BuildForm and
// ShowItemNames follow the same order, and the constructor's follows its first six rows, so a new
// row has to be added in those places and in BuildForm's loop count.
const TCoded Coded[] = {{"Religion", 2, "الديانه", "Religion"},
                        {"Id_type", 4, "نوع الهوية", "Identity type"},
                        {"National_id", 3, "الجنسية ", "Nationalilty"},
                        {"Contract_type", 7, "حالة العقد", "Contact Status"},
                        {"Firm_id", 6, "كود الشركة", "Firm ID"},
                        {"Job_id", 5, "الوظيفة", "Job"},
                        // Card types are kept per employee too, so a card type in use stays.
                        {"Card_type", 8, "نوع الكارت", "Card type"}};

struct TDateCol {
    const char *Column, *CaptionA, *CaptionE;
};
// Each row yields a masked box with a calendar button in BuildForm and the matching text
// conversion in OpenEmployee, so a date added here gets both.
const TDateCol Dates[] = {{"Contarct_Date", "تاريخ العقد", "contract  Date"},
                          {"Con_Start_Date", "تاريخ بداية العقد", "Start date"},
                          {"Con_End_Date", "تاريخ نهاية العقد", "End date"},
                          {"Card_Date", "تاريخ الكارت", "Card Date"},
                          {"Exp_date", "تاريخ انتهاء الكارت", "Card Exp  Date"}};

// Indexed by the picture's number less one: picture 1 is EMp_Image1, picture 2 is EMp_Image2.
// Other numbers are not allowed.
const char *const ImageColumn[] = {"EMp_Image1", "EMp_Image2"};

Tk11Label *Caption(QWidget *P, const char *A, const char *E)
{
    auto *L = new Tk11Label(P);
    L->Set_Caption_a(QString::fromUtf8(A));
    // The captions must be set before this line, because the room is worked out from them.
    L->Set_Caption_e(QString::fromUtf8(E));
    // The caption keeps the room its longer text needs, whatever the boxes take.
    L->setMinimumSize(L->BiProps()->CaptionRoom());
    return L;
}

int Today() { return DateToDateInt(QDate::currentDate()); }

// Dates are kept as yyyymmdd numbers and typed as yyyy-mm-dd.
const QString DateMask = QStringLiteral("####-##-##");

QString DateIntText(int Date)
{
    // Zero and negative numbers count as no date and give an empty text.
    if (Date <= 0)
        return QString();
    // Padding to eight digits keeps the cuts in place: 20240305 becomes 2024-03-05, and 9990101
    // becomes 0999-01-01.
    const QString D = QStringLiteral("%1").arg(Date, 8, 10, QLatin1Char('0'));
    return D.left(D.size() - 4) + u'-' + D.mid(D.size() - 4, 2) + u'-' + D.right(2);
}

// A typed date as yyyymmdd; 0 for an empty mask, -1 for no date at all.
int TypedDateInt(const QString &Typed)
{
    QString T = Typed;
    // The mask's blanks go first. An untouched mask is then reduced to "--", which is nothing but
    // dashes and so counts as empty.
    T.remove(u' ').remove(u'_');
    if (T.isEmpty() || T.count(u'-') == T.size())
        return 0;
    // Digits without dashes are cut by position, so 20240305 and 2024-03-05 give the same three
    // parts.
    const QStringList P = T.contains(u'-') ? T.split(u'-')
                                           : QStringList{T.left(4), T.mid(4, 2), T.mid(6)};
    // The year needs four digits, the month and day one or two: 2024-3-5 passes, while 2024-03- is
    // a half-typed date and gives -1.
    if (P.size() != 3 || P[0].size() != 4 || P[1].isEmpty() || P[1].size() > 2 || P[2].isEmpty() || P[2].size() > 2)
        return -1;
    bool Ok[3];
    const QDate D(P[0].toInt(&Ok[0]), P[1].toInt(&Ok[1]), P[2].toInt(&Ok[2]));
    // isValid turns down days the calendar lacks, such as 2023-02-29. The lower limit of 1000
    // keeps the stored number at eight digits.
    if (!Ok[0] || !Ok[1] || !Ok[2] || !D.isValid() || D.year() < 1000)
        return -1;
    return DateToDateInt(D);
}

// An empty date stays null; a date that does not exist is refused.
void MaskDateField(TField *F)
{
    F->OnGetText = [](TField *Sender, QString &Text, bool) { Text = Sender->IsNull() ? QString() : DateIntText(Sender->AsInteger()); };
    // Text from the edit box passes through here. The exception is thrown before the field is
    // touched, so after a wrong date such as 2024-02-30 it still holds its earlier value.
    F->OnSetText = [](TField *Sender, const QString &Text) {
        const int D = TypedDateInt(Text);
        if (D < 0)
            throw EConvertError(PickLangText(QStringLiteral("تاريخ غير صحيح: "), QStringLiteral("Not a valid date: ")) +
                                Text.trimmed());
        if (D == 0)
            Sender->Clear();
        else
            Sender->SetAsInteger(D);
    };
}

} // namespace

// Builds the select that brings each employee with the Arabic and English names of six coded
// items; the callers append their own where. The joins are LEFT joins, so an employee whose code
// is null or has no matching item stays in the result with null names. The aliases, such as
// ReligionA and ReligionE, are read by the employee list's grid and its double click. Card_type is
// not joined.
QString EmployeeJoinSql()
{
    struct {
        int List;
        const char *Column, *Name;
    } const J[] = {{2, "Religion", "Religion"},   {3, "National_id", "Nationality"}, {4, "Id_type", "IdCardtypes"},
                   {5, "Job_id", "Jobs"},         {6, "Firm_id", "Firms"},           {7, "Contract_type", "Contracttype"}};
    QString Cols = QStringLiteral("Select [Employees].*");
    QString From = QStringLiteral("[Employees]");
    for (const auto &X : J) {
        Cols += QStringLiteral(", [L%1].[Name_a] AS [%2A], [L%1].[Name_e] AS [%2E]").arg(X.List).arg(QLatin1String(X.Name));
        // Each pass wraps the text so far in one more pair of brackets, starting from [Employees].
        // The same Lists table is joined six times under aliases L2 to L7, and the List_Id test
        // keeps an item number from matching an item of another list. From holds no percent sign,
        // so the later arg calls fill just their own places.
        From = QStringLiteral("(%1 LEFT JOIN [Lists] AS [L%2] ON ([L%2].[Item_Id] = [Employees].[%3] AND [L%2].[List_Id] = %2))")
                   .arg(From)
                   .arg(X.List)
                   .arg(QLatin1String(X.Column));
    }
    return Cols + QStringLiteral(" From ") + From;
}

// Names holds the texts for religion, identity type, nationality, contract, firm and job, in that
// order; it may be shorter or empty. An id of 0 stands for a new employee. The row itself is not
// read here but in OpenEmployee.
TEmpForm::TEmpForm(const QStringList &Names, qint64 AEmpId) : QWidget(nullptr), FEmpId(AEmpId)
{
    setObjectName(QStringLiteral("EmpForm"));
    ++FormSerial;
    FProvider = QStringLiteral("Emp_formdb%1").arg(FormSerial);
    FRepProvider = QStringLiteral("Emp_formRep%1").arg(FormSerial);
    FListProvider = QStringLiteral("Emp_formLists%1").arg(FormSerial);
    db = new TClientDataSet(this);
    db->setObjectName(QStringLiteral("db"));
    db1 = new TClientDataSet(this);
    db1->setObjectName(QStringLiteral("db1"));
    ds = new TDataSource(this);
    ds->SetDataSet(db);
    frxReport = std::make_unique<TfrxReport>();
    frxDBDataset1 = std::make_unique<TfrxDBDataset>(QStringLiteral("frxDBDataset1"), db1);
    frxReport->OnBeforePrint = [this](TfrxView *V) { FillReportPicture(V); };
    // Creates the labels, so it has to run before their pointers are collected in the next line.
    BuildForm();
    // These texts are a first filling. ShowItemNames writes over them from the cache once the
    // dataset is active.
    const QList<QLabel *> NameLabels = {xReligionName, xIdTypeName, xNationalName, xcontractName, xFirmName, xJobIDName};
    for (int I = 0; I < NameLabels.size() && I < Names.size(); ++I)
        NameLabels[I]->setText(Names[I]);

    Fx = new Tk11Form(this);
    Fx->Set_Caption_a(QStringLiteral("بيانات الموظفين"));
    Fx->Set_Caption_e(QStringLiteral("Employee Data "));
    // The numbers 6 and 7 are the ids LoadPhoto passes to Msg.
    TkBiStrings &T = Fx->BiStrings();
    T.Add(6, QStringLiteral("الملف ليس صورة"), QStringLiteral("The file is not a picture"));
    T.Add(7, QStringLiteral("عدد صفحات الملف %1، وحُفظت صفحته الأولى فقط في الصورة."),
          QStringLiteral("The file holds %1 pages; only its first page was stored as the picture."));
    // Runs when a row is appended. The number comes from the server at that moment, before the row
    // is saved, so the user sees it while typing.
    db->OnNewRecord = [](TDataSet *D) {
        D->FieldByName(QStringLiteral("Emp_id"))
            ->SetAsFloat(MethodAdminClient->Get_Next_ID(QStringLiteral("Employees"), QStringLiteral("Emp_id"), QString()));
        D->FieldByName(QStringLiteral("Print_count"))->SetAsInteger(0);
    };
    // Makes every Post a save on the server, which the Save button and LoadPhoto depend on.
    // ShowCount takes this hook away for a moment, because its value is already stored there.
    db->AfterPost = [this](TDataSet *) { ApplyProviderUpdates(db, FProvider, true); };
    ds->OnStateChange = [this](TDataSource *) { UpdateButtons(); };
    ds->OnDataChange = [this](TDataSource *, TField *) { ShowItemNames(); };
    Fx->Loaded();
}

TEmpForm::~TEmpForm()
{
    // Closing the dataset changes its state and data. With the hooks still in place it would call
    // UpdateButtons and ShowItemNames on a form that is being destroyed.
    ds->OnStateChange = nullptr;
    ds->OnDataChange = nullptr;
    db->AfterPost = db->OnNewRecord = nullptr;
    db->Close();
    ClearTempFolder();
}

void TEmpForm::closeEvent(QCloseEvent *Event)
{
    // The row's provider is opened with the form, the report's not before b_Click, and the lists'
    // just when the employee holds a code.
    CloseProviders({FProvider, FRepProvider, FListProvider});
    QWidget::closeEvent(Event);
}

QString TEmpForm::Msg(int Id) const { return Fx->GetBiText(Id); }

// Lays out the title, the button bar and a scrolling body with the fields on the left and the
// pictures on the right. It runs before the dataset is opened, so the boxes are tied to column
// names alone.
void TEmpForm::BuildForm()
{
    auto *Main = new QVBoxLayout(this);
    Main->setContentsMargins(2, 2, 2, 2);
    PFFormCap = NewTitleStrip(this, QStringLiteral("بيانات الموظفين"), QStringLiteral("Employee Data "));
    Main->addWidget(PFFormCap);
    auto *Bar = new QHBoxLayout;
    btnSave = NewBarButton(this, "btnSave", QStringLiteral("تخزين"), QStringLiteral("Save"), QKeySequence());
    btnCancel = NewBarButton(this, "btnCancel", QStringLiteral("تراجع"), QStringLiteral("Cancel"), QKeySequence());
    btnPrint = NewBarButton(this, "btnPrint", QStringLiteral("طباعة"), QStringLiteral("Print"), QKeySequence(Qt::CTRL | Qt::Key_P));
    btnExit = NewBarButton(this, "btnExit", QStringLiteral("خروج"), QStringLiteral("Exit"), QKeySequence(Qt::Key_Escape));
    for (Tk11BitBtn *B : {btnSave, btnCancel, btnPrint, btnExit})
        Bar->addWidget(B);
    Bar->addStretch(1);
    Main->addLayout(Bar);
    connect(btnSave, &Tk11BitBtn::OnClick, this, Guarded([this] {
                // Post and Cancel make sense just while the row is being changed, so a click in
                // another state does nothing.
                if (db->State() == dsEdit || db->State() == dsInsert)
                    db->Post();
            }));
    connect(btnCancel, &Tk11BitBtn::OnClick, this, Guarded([this] {
                if (db->State() == dsEdit || db->State() == dsInsert)
                    db->Cancel();
            }));
    connect(btnPrint, &Tk11BitBtn::OnClick, this, Guarded([this] { b_Click(); }));
    connect(btnExit, &Tk11BitBtn::OnClick, this, [this] { CloseChildWindow(this); });

    auto *Body = new QHBoxLayout;
    auto *G = new QGridLayout;
    int Row = 0;
    // Places a caption and a bound box in the current row and returns the box for further
    // settings. It does not advance Row: the caller does, after adding the button and name label
    // that belong on the same line.
    auto AddEdit = [&](const char *Column, const char *A, const char *E, bool ReadOnly, int Span = 1) {
        G->addWidget(Caption(this, A, E), Row, 0);
        auto *Ed = new Tk11dbEdit(this);
        Ed->setObjectName(QStringLiteral("x") + QLatin1String(Column));
        Ed->SetDataSource(ds);
        Ed->SetDataField(QLatin1String(Column));
        Ed->setReadOnly(ReadOnly);
        G->addWidget(Ed, Row, 1, 1, Span);
        return Ed;
    };
    AddEdit("Emp_id", "رقم الموظف", "Emp ID", true);
    ++Row;
    // A name may fill its 50-letter column: its box reaches over the pickers'
    // columns, wide enough to show it whole.
    AddEdit("Name_a", "الاسم عربى", "Arabic name", false, 3)->Set_FixedSize(4);
    ++Row;
    AddEdit("Name_e", "الاسم  انجليزى", "English name", false, 3)->Set_FixedSize(4);
    ++Row;
    AddEdit("Iqama_id", "رقم الاقامة", "IQamaa ID", false);
    ++Row;
    AddEdit("Badge", "كود الموظف", "Badge ID", false);
    ++Row;
    // Addresses of the label members, so the loop can create each label and store it in its
    // member. The order is that of Coded.
    QLabel **NameLabels[] = {&xReligionName, &xIdTypeName, &xNationalName, &xcontractName, &xFirmName, &xJobIDName,
                             &xCardTypeName};
    for (int I = 0; I < 7; ++I) {
        const TCoded &C = Coded[I];
        // The code box is read-only: a code changes through the picker and SetItem, so its name is
        // in the cache by the time it is displayed.
        AddEdit(C.Column, C.CaptionA, C.CaptionE, true);
        auto *B = new QPushButton(QStringLiteral("..."), this);
        B->setObjectName(QStringLiteral("btn") + QLatin1String(C.Column));
        B->setFixedWidth(28);
        G->addWidget(B, Row, 2);
        *NameLabels[I] = new QLabel(this);
        (*NameLabels[I])->setMinimumWidth(140);
        G->addWidget(*NameLabels[I], Row, 3);
        connect(B, &QPushButton::clicked, this, Guarded([this, C](bool) {
                    int Id = 0;
                    QString Name;
                    if (PickListItem(C.List, Id, Name))
                        SetItem(QLatin1String(C.Column), Id, Name);
                }));
        ++Row;
    }
    for (const TDateCol &D : Dates) {
        AddEdit(D.Column, D.CaptionA, D.CaptionE, false)->setInputMask(DataFormat::ToQtInputMask(DateMask));
        auto *B = new QPushButton(QStringLiteral("..."), this);
        B->setObjectName(QStringLiteral("btn") + QLatin1String(D.Column));
        B->setFixedWidth(28);
        G->addWidget(B, Row, 2);
        const QString Column = QLatin1String(D.Column);
        connect(B, &QPushButton::clicked, this, Guarded([this, Column](bool) {
                    int Date = Today();
                    if (!ShowCalendar(Date, false))
                        return;
                    // A row already in edit or insert state stays in it, and earlier unsaved input
                    // is kept. The date goes in as a number, past the text conversion of
                    // MaskDateField.
                    if (db->State() == dsBrowse)
                        db->Edit();
                    db->FieldByName(Column)->SetAsInteger(Date);
                }));
        ++Row;
    }
    auto *Check = new Tk11dbCheckBox(this);
    Check->setObjectName(QStringLiteral("xPrint_Card_Before_Expire"));
    Check->Set_Caption_a(QStringLiteral("اطبع الكارت قبل انتها الصلاحية"));
    Check->Set_Caption_e(QStringLiteral("Print_Card_Before_Expire"));
    Check->SetDataSource(ds);
    Check->SetDataField(QStringLiteral("Print_Card_Before_Expire"));
    Check->setMinimumWidth(280);
    Check->setFixedHeight(24);
    G->addWidget(Check, Row++, 1, 1, 3);
    AddEdit("Print_count", "مرات الطباعة", "Print Count", true);
    G->setRowStretch(Row + 1, 1);
    G->setColumnStretch(3, 1);
    Body->addLayout(G, 2);

    auto *Pics = new QVBoxLayout;
    QLabel **Images[] = {&Image1, &Image2};
    const char *Titles[][2] = {{"الصورة الاولى", "Image 1"}, {"الصورة الثانية", "Second Image"}};
    for (int I = 0; I < 2; ++I) {
        Pics->addWidget(Caption(this, Titles[I][0], Titles[I][1]));
        *Images[I] = new QLabel(this);
        (*Images[I])->setObjectName(QLatin1String(ImageColumn[I]));
        (*Images[I])->setFixedSize(160, 190);
        (*Images[I])->setFrameShape(QFrame::Box);
        (*Images[I])->setAlignment(Qt::AlignCenter);
        Pics->addWidget(*Images[I]);
        auto *Row2 = new QHBoxLayout;
        auto *Browse = NewBarButton(this, I ? "btnBrowse2" : "btnBrowse1", QStringLiteral("ملف"), QStringLiteral("Browse"), QKeySequence());
        auto *Scan = NewBarButton(this, I ? "btnScan2" : "btnScan1", QStringLiteral("مسح ضوئى"), QStringLiteral("Scanner"), QKeySequence());
        auto *Cam = NewBarButton(this, I ? "btnCamera2" : "btnCamera1", QStringLiteral("كاميرا"), QStringLiteral("Camera"), QKeySequence());
        Row2->addWidget(Browse);
        Row2->addWidget(Scan);
        Row2->addWidget(Cam);
        Pics->addLayout(Row2);
        connect(Browse, &Tk11BitBtn::OnClick, this, Guarded([this, I] {
                    const QString File = AskFileName(
                        this, TFileAsk(fkPicture, QStringLiteral("Pictures (*.jpg *.jpeg *.png *.gif *.tif *.tiff *.bmp)")));
                    if (!File.isEmpty())
                        LoadPhoto(I + 1, File);
                }));
        connect(Scan, &Tk11BitBtn::OnClick, this, Guarded([this, I] {
                    QString File;
                    if (ScanImage(File)) {
                        // The scanned page is Temp's only until it is stored.
                        const auto Remove = qScopeGuard([&File] { RemoveIfTemp(File); });
                        // The guard is declared after File and so runs while File still exists,
                        // whether LoadPhoto returns or throws.
                        LoadPhoto(I + 1, File);
                    }
                }));
        connect(Cam, &Tk11BitBtn::OnClick, this, Guarded([this, I] {
                    QString File;
                    if (CaptureCameraImage(File))
                        LoadPhoto(I + 1, File);
                }));
    }
    Pics->addStretch(1);
    Body->addLayout(Pics, 1);
    // The fields and pictures scroll, so the window fits a small main window.
    auto *BodyHost = new QWidget;
    BodyHost->setObjectName(QStringLiteral("EmpBody"));
    BodyHost->setLayout(Body);
    auto *Scroll = new QScrollArea(this);
    Scroll->setObjectName(QStringLiteral("EmpScroll"));
    Scroll->setFrameShape(QFrame::NoFrame);
    Scroll->setWidgetResizable(true);
    Scroll->setWidget(BodyHost);
    Main->addWidget(Scroll, 1);
}

// While the row is being changed, Print and Exit are off, so the user has to save or cancel first.
// Escape is the shortcut of Exit and rests with it.
void TEmpForm::UpdateButtons()
{
    const bool Edit = db->State() == dsEdit || db->State() == dsInsert;
    btnSave->setEnabled(Edit);
    btnCancel->setEnabled(Edit);
    btnPrint->setEnabled(!Edit);
    btnExit->setEnabled(!Edit);
}

bool TEmpForm::OpenEmployee()
{
    try {
        FollowLanguage(this);
        StyleForm(this, false);
        // For the id 0 the query serves to bring the columns, and Append below starts the new row.
        OpenProviderDataSet(db, FProvider,
                            QStringLiteral(" Select \r\n    *\r\nFrom \r\n[Employees]\r\n where Emp_ID=%1").arg(FEmpId), QString(),
                            true);
        if (!db->Active())
            return false;
        // The conversions sit on the field objects, which are there once the dataset is open, so
        // this cannot move to the constructor.
        for (const TDateCol &D : Dates)
            MaskDateField(db->FieldByName(QLatin1String(D.Column)));
        // Has to come before ShowItemNames, which finds names in the cache alone, and before
        // Append, because it reads the codes of the loaded row.
        LoadItemNames();
        if (FEmpId == 0)
            db->Append();
        ShowItemNames();
        ShowPhoto(1);
        ShowPhoto(2);
        UpdateButtons();
        return true;
    } catch (...) {
        ShowOpenError();
        return false;
    }
}

void TEmpForm::SetItem(const QString &Column, int ItemId, const QString &Name)
{
    // The name goes into the cache before the field changes: setting the field fires the data
    // change that makes ShowItemNames look it up. Picking item 3 for Job_id stores the name under
    // {5, 3}.
    for (const TCoded &C : Coded)
        if (Column.compare(QLatin1String(C.Column), Qt::CaseInsensitive) == 0)
            FItemNames.insert({C.List, ItemId}, Name);
    if (db->State() == dsBrowse)
        db->Edit();
    db->FieldByName(Column)->SetAsInteger(ItemId);
}

// Fills the name cache for the codes of the current row. Names picked later are added by SetItem.
void TEmpForm::LoadItemNames()
{
    // Only the items this employee holds, in one query.
    QStringList Parts;
    for (const TCoded &C : Coded) {
        TField *F = db->FindField(QLatin1String(C.Column));
        // A missing column, a null and a 0 all mean no item. Religion 2 and job 14 give two
        // conditions joined by OR, list 2 with item 2 and list 5 with item 14.
        if (F && !F->IsNull() && F->AsInteger() != 0)
            Parts << QStringLiteral("([Lists].[List_Id]=%1 AND [Lists].[Item_Id]=%2)").arg(C.List).arg(F->AsInteger());
    }
    // Without a code the where clause would have no condition, so the query is left out.
    if (Parts.isEmpty())
        return;
    TClientDataSet Items;
    OpenProviderDataSet(&Items, FListProvider,
                        QStringLiteral("Select [Lists].[List_Id] , [Lists].[Item_Id] , [Lists].[Name_a] , [Lists].[Name_e] From [Lists] where ") +
                            Parts.join(QStringLiteral(" OR ")),
                        QString(), true);
    if (!Items.Active())
        return;
    // List and item together form the key, since the same item number can occur in several lists.
    for (Items.First(); !Items.Eof(); Items.Next())
        FItemNames.insert({Items.FieldByName(QStringLiteral("List_Id"))->AsInteger(), Items.FieldByName(QStringLiteral("Item_Id"))->AsInteger()},
                          PickLangText(Items.FieldByName(QStringLiteral("Name_a"))->AsString(),
                                       Items.FieldByName(QStringLiteral("Name_e"))->AsString()));
    Items.Close();
}

// Runs on each data change, so a label follows its code at once. A code of 0 or null clears the
// label, and one that is not in the cache shows an empty text.
void TEmpForm::ShowItemNames()
{
    if (!db->Active())
        return;
    const QList<QLabel *> Labels = {xReligionName, xIdTypeName, xNationalName, xcontractName, xFirmName, xJobIDName, xCardTypeName};
    for (int I = 0; I < Labels.size(); ++I) {
        TField *F = db->FindField(QLatin1String(Coded[I].Column));
        const int Id = F && !F->IsNull() ? F->AsInteger() : 0;
        Labels[I]->setText(Id ? FItemNames.value({Coded[I].List, Id}) : QString());
    }
}

// Checks the picked file, converts it, stores the result in the row and posts. Which is 1 or 2.
void TEmpForm::LoadPhoto(int Which, const QString &FileName)
{
    // Checked before anything is converted or stored.
    QFile In(FileName);
    // A file that cannot be opened gives empty bytes, which do not decode, so it ends in the same
    // message as a file that is no picture.
    const QByteArray Picked = In.open(QIODevice::ReadOnly) ? In.readAll() : QByteArray();
    if (DecodePicture(Picked).isNull())
        ShowErrorAbort(Msg(6));
    // A photo is one picture: a file of several pages gives its first.
    const int Pages = PicturePageCount(Picked);
    QString Converted;
    ConvertImageFile(FileName, 80, 0, Converted);
    QFile F(Converted);
    if (Converted.isEmpty() || !F.open(QIODevice::ReadOnly))
        ShowErrorAbort(Msg(6));
    const QByteArray Bytes = F.readAll();
    if (db->State() == dsBrowse)
        db->Edit();
    db->FieldByName(QLatin1String(ImageColumn[Which - 1]))->SetAsBytes(Bytes);
    // Posts the whole row, so unsaved input in the other fields is saved along with the picture,
    // and a new employee is stored by it too.
    db->Post();
    ShowPhoto(Which);
    if (Pages > 1)
        ShowMsg(Msg(7).arg(Pages));
}

void TEmpForm::ShowPhoto(int Which)
{
    QLabel *L = Which == 1 ? Image1 : Image2;
    TField *F = db->FindField(QLatin1String(ImageColumn[Which - 1]));
    QImage Img;
    // A missing column, a null field and bytes that do not decode all leave Img null, and the
    // label is cleared.
    if (F && !F->IsNull())
        Img = DecodePicture(F->AsBytes());
    if (Img.isNull())
        L->clear();
    else
        L->setPixmap(QPixmap::fromImage(Img.scaled(L->size() - QSize(2, 2), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

bool TEmpForm::b_Click()
{
    // Its destructor clears the temp folder on every way out, exceptions included. Being declared
    // first, it is destroyed last, after the counter below.
    struct TClearTemp {
        ~TClearTemp() { ClearTempFolder(); }
    } ClearAlways;
    // Taken from the row and not from FEmpId, which stays 0 for an employee added in this form.
    const qint64 Id = db->FieldByName(QStringLiteral("Emp_id"))->AsLargeInt();
    OpenProviderDataSet(db1, FRepProvider, EmployeeJoinSql() + QStringLiteral(" where [Employees].[EMp_ID]=%1").arg(Id),
                        QString(), true);
    // Without a stored printer the index is -1; a text that is no number becomes 0.
    const int Printer = StrToIntOrZero(ReadIniValue(QStringLiteral("GenSetting"), QStringLiteral("CPrinterIndex"), -1).toString());
    if (!db1->Active() || !LoadReportFile(*frxReport, QStringLiteral("Employees.fr3"), Printer, false))
        return false;
    frxReport->ClearDataSets();
    frxReport->AddDataSet(frxDBDataset1.get());
    // Offered and titled in the interface's language, whichever way it is saved.
    frxReport->ExportName = BiText(QStringLiteral("كارت الموظف"), QStringLiteral("Employee Card"));
    frxReport->PrintOptions.OneCopy = true;
    if (!frxReport->PrepareReport(true))
        return false;
    // Showing the card counts as printing it, once its rule passed (a
    // refusal opens no preview); the first print or PDF made there is that
    // count's document, each further one is ruled and counted on its own.
    TCardPreviewCount Counter(0, double(Id), nullptr, [this, Id](int Count) { ShowCount(Id, Count); });
    TCardPrintResult Refusal;
    bool Shown = false;
    // An exception is turned into a refusal's text, so failure and refusal are reported in the
    // same way and neither opens the preview.
    try {
        Shown = Counter.Show(Refusal);
    } catch (const std::exception &E) {
        Refusal.Error = QString::fromUtf8(E.what());
    }
    if (!Shown) {
        ShowCardPrintResult(Refusal);
        return false;
    }
    // Prints made from the preview reach the counter while it is attached. The counter is local
    // and the report outlives it, so it has to be detached before this method returns.
    Counter.Attach(*frxReport);
    frxReport->ShowPreparedReport(this);
    Counter.Detach(*frxReport);
    return true;
}

void TEmpForm::ShowCount(qint64 Id, int Count)
{
    // The server stored the count: the row takes it as it stands there,
    // without being applied again or read back (the form stays on its
    // employee, a new one included).
    TField *Key = db->FindField(QStringLiteral("Emp_id"));
    TField *C = db->FindField(QStringLiteral("Print_count"));
    // The count is written just when the row is at rest and still belongs to the printed employee.
    // While the user is editing it is skipped, since the Post below would save their unfinished
    // input.
    if (!db->Active() || db->State() != dsBrowse || !Key || !C || Key->AsLargeInt() != Id)
        return;
    // Noted before the edit: afterwards the log holds the count itself and could no longer tell
    // whether other changes were waiting.
    const bool Clean = db->ChangeCount() == 0;
    const TDataSetNotifyEvent After = db->AfterPost;
    // Puts the hook back even if Edit or Post throws; without it, later saves would no longer
    // reach the server.
    auto Restore = qScopeGuard([&] { db->AfterPost = After; });
    db->AfterPost = nullptr;
    db->Edit();
    C->SetAsInteger(Count);
    db->Post();
    // Merging takes the count as the stored state, so it is not sent as a change. With other
    // changes waiting, the merge would absorb them too and they would never be sent, so it is left
    // out.
    if (Clean)
        db->MergeChangeLog();
}

// Called for the report's views before they print. The description of a picture view in the design
// says what goes in: Logo takes the file named in the INI, another text is the name of a column of
// the report's row, such as EMp_Image1. Other views and pictures without a description are left
// alone.
void TEmpForm::FillReportPicture(TfrxView *View)
{
    auto *P = dynamic_cast<TfrxPictureView *>(View);
    if (!P || P->Description.isEmpty())
        return;
    if (P->Description.compare(QLatin1String("Logo"), Qt::CaseInsensitive) == 0) {
        const QString Logo = ReadIniValue(QStringLiteral("RepLogo"), QStringLiteral("Picture"), QString()).toString();
        if (!Logo.isEmpty() && QFile::exists(Logo))
            P->LoadPictureFromFile(Logo); // a logo that does not load leaves the design's picture
        return;
    }
    // Read from db1, the report's own row, not from the row in the form. An unknown column, a null
    // or bytes that do not decode leave the picture of the design.
    TField *F = db1->FindField(P->Description);
    if (!F || F->IsNull())
        return;
    const QImage Img = DecodePicture(F->AsBytes());
    if (!Img.isNull())
        P->SetPicture(Img);
}

// The six names fill the labels until the row is loaded, and they are put in the list in the order
// the constructor expects. With empty names and the id 0 it opens a blank form, as the list's Add
// button does.
TEmpForm *ShowEmpForm(const QString &Religion, const QString &IdType, const QString &Nationality, const QString &Contract,
                      const QString &Firm, const QString &Job, qint64 EmpId)
{
    return OpenAsChild(new TEmpForm({Religion, IdType, Nationality, Contract, Firm, Job}, EmpId), &TEmpForm::OpenEmployee);
}
