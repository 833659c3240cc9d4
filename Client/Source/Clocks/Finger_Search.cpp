/*
 * Shows clock transactions as they are polled, matched to employees in a table the user picks. The
 * constructor builds the window and hooks its functions into Poller: LoadClocks supplies the
 * clocks, ShowReading announces one, and ClockDone feeds a converted file into List and refills
 * the grid. List holds all rows while the grid shows those its filter lets through, so grid rows
 * carry their index into List. The second page searches the employee table directly and keeps its
 * rows in FResult. Both pages share one picture box, fed from FPhoto. At the end stand the
 * functions that open the window and hook clock unlocking to the program's exit.
 */
#include "Client/Source/Clocks/Finger_Search.h"
#include "Platform/Imaging/PictureCodec.h"
#include "Client/Source/Clocks/Clock_Manager_client.h"
#include "Client/Source/Core/ClientSettings.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/MainCommands.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/SelectTable.h"
#include "Client/Source/Core/StyleForm.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Core/StyleForm.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_BiStrings.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K60/K60_Ctrls.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/Field.h"
#include "Platform/Devices/ClockDriver.h"
#include "Platform/Devices/ClockReasons.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <limits>

namespace {

QPushButton *Button(QWidget *P, const char *Name, const QString &A, const QString &E)
{
    auto *B = new QPushButton(BiText(A, E), P);
    B->setObjectName(QLatin1String(Name));
    return B;
}

QLabel *Label(QWidget *P, const QString &A, const QString &E) { return new QLabel(BiText(A, E), P); }


// Quotes a name for SQL without escaping, so Name must hold no "]". Table names are checked for it
// before they get here, and column names come from the table's own list through Column.
QString Bracket(const QString &Name) { return u'[' + Name + u']'; }

// How long the program's end waits for clocks being read to be unlocked.
constexpr int ClockGoodbyeMs = 8000;

// Accepts blanks around the number; empty text, letters and values beyond 64 bits are no number.
bool IsNumber(const QString &T)
{
    bool Ok = false;
    T.trimmed().toLongLong(&Ok);
    return Ok;
}

} // namespace

// Builds the widgets first and connects them last, so setting up the grids, pages and texts does
// not run handlers that rely on widgets not yet made.
TFullAutoPullForm::TFullAutoPullForm(QWidget *Owner) : QWidget(Owner)
{
    setObjectName(QStringLiteral("FullAutoPullForm"));
    setWindowTitle(BiText(QStringLiteral("البحث عن حضور موظف "), QStringLiteral("Employee attendance Search")));
    // Laid out so it fills whatever room the main window's child area has.
    resize(944, 600);
    setLayoutDirection(QApplication::layoutDirection());
    auto *Main = new QVBoxLayout(this);

    // The search panel: a plain panel, so the theme colours it.
    pnlSearch = new QFrame(this);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    auto *Top = new QHBoxLayout(pnlSearch);
    Top->setContentsMargins(4, 4, 4, 4);
    Top->addWidget(Label(this, QStringLiteral("الجدول :"), QStringLiteral("Table:")));
    edtTableId = new QLineEdit(QStringLiteral("0"), this);
    edtTableId->setObjectName(QStringLiteral("edtTableId"));
    edtTableId->setReadOnly(true);
    edtTableId->setMaximumWidth(60);
    Top->addWidget(edtTableId);
    edtTableName = new QLineEdit(this);
    edtTableName->setObjectName(QStringLiteral("edtTableName"));
    edtTableName->setReadOnly(true);
    edtTableName->installEventFilter(this);
    xbtntable = Button(this, "xbtntable", QStringLiteral("..."), QStringLiteral("..."));
    Top->addWidget(xbtntable);
    Top->addWidget(edtTableName, 1);
    Top->addStretch(1);
    btnOn = Button(this, "btnOn", QStringLiteral("تشغيل"), QStringLiteral("On"));
    btn_Cancel = Button(this, "btn_Cancel", QStringLiteral("إغلاق"), QStringLiteral("Close"));
    Top->addWidget(btnOn);
    Top->addWidget(btn_Cancel);
    Main->addWidget(pnlSearch);

    auto *Fields = new QGridLayout;
    // Puts a caption in row 0 and its box in row 1 of the same grid column, so the four field
    // choices stand side by side.
    auto Combo = [this, Fields](const char *Name, int Col, const QString &A, const QString &E) {
        Fields->addWidget(Label(this, A, E), 0, Col);
        auto *C = new QComboBox(this);
        C->setObjectName(QLatin1String(Name));
        C->setMinimumContentsLength(8);
        C->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        Fields->addWidget(C, 1, Col);
        return C;
    };
    cmbIdField = Combo("cmbIdField", 0, QStringLiteral(" حقل كود الموظف"), QStringLiteral("ID field:"));
    cmbNameField = Combo("cmbNameField", 1, QStringLiteral("اختيار حقل الاسم:"), QStringLiteral("Name field:"));
    cmbPhotoField = Combo("cmbPhotoField", 2, QStringLiteral("حقل الصورة :"), QStringLiteral("Photo field:"));
    cmbBadgeField = Combo("cmbBadgeField", 3, QStringLiteral("اختيار كود الموظف :"), QStringLiteral("Badge field:"));
    Main->addLayout(Fields);

    auto *Body = new QHBoxLayout;
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    // Both tables come from here and keep the employee name in column 2, the one that stretches; a
    // table built with this needs at least three columns.
    auto Grid = [](const QStringList &Titles) {
        auto *G = new TsGridTableMod(0, int(Titles.size()));
        G->setHorizontalHeaderLabels(Titles);
        G->setEditTriggers(QAbstractItemView::NoEditTriggers);
        G->setSelectionBehavior(QAbstractItemView::SelectRows);
        G->setSelectionMode(QAbstractItemView::SingleSelection);
        G->verticalHeader()->hide();
        G->horizontalHeader()->setDefaultSectionSize(80);
        // The columns fit their titles and values, and the name takes the
        // width they leave, so it stays on one line.
        G->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        G->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
        return G;
    };
    grdTrans = Grid({BiText(QStringLiteral("رقم الموظف"), QStringLiteral("Emp ID")),
                     BiText(QStringLiteral("كود الموظف"), QStringLiteral("Badge")),
                     BiText(QStringLiteral("اسم الموظف"), QStringLiteral("Emp Name")),
                     BiText(QStringLiteral("التاريخ"), QStringLiteral("Date")),
                     BiText(QStringLiteral("الوقت"), QStringLiteral("Time")), BiText(QStringLiteral("دخول"), QStringLiteral("In")),
                     BiText(QStringLiteral("خروج"), QStringLiteral("Out"))});
    grdTrans->setObjectName(QStringLiteral("grdTrans"));
    grdResult = Grid({BiText(QStringLiteral("رقم الموظف"), QStringLiteral("Emp ID")),
                      BiText(QStringLiteral("كود الموظف"), QStringLiteral("Badge")),
                      BiText(QStringLiteral("اسم الموظف"), QStringLiteral("Emp Name"))});
    grdResult->setObjectName(QStringLiteral("grdResult"));
    Pages->addTab(grdTrans, BiText(QStringLiteral("الاجراءات"), QStringLiteral("Transactions")));
    Pages->addTab(grdResult, BiText(QStringLiteral("نتيجة البحث"), QStringLiteral("Search Result")));
    // The window styles only its tables, once they are in place.
    StyleGridTable(static_cast<TsGridTableMod *>(grdTrans));
    StyleGridTable(static_cast<TsGridTableMod *>(grdResult));
    Body->addWidget(Pages, 1);

    auto *Side = new QGridLayout;
    imgEmployee = new QLabel(this);
    imgEmployee->setObjectName(QStringLiteral("imgEmployee"));
    imgEmployee->setAlignment(Qt::AlignCenter);
    imgEmployee->setFrameShape(QFrame::Box);
    // The picture is fitted into the box keeping its shape; the box's size
    // never follows the picture, so the grid beside it keeps its width.
    imgEmployee->setMinimumSize(160, 120);
    // With the horizontal policy Ignored the label's size hint, which follows the pixmap, has no
    // say in the width; the minimum size alone holds the box open.
    imgEmployee->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    imgEmployee->installEventFilter(this);
    Side->addWidget(imgEmployee, 0, 0, 1, 2);
    imgClockPhoto = new QLabel(this);
    imgClockPhoto->setObjectName(QStringLiteral("imgClockPhoto"));
    imgClockPhoto->hide();
    Side->addWidget(Label(this, QStringLiteral("اختيار حقل كود الموظف"), QStringLiteral("ID field:")), 1, 0);
    // "0" stands for no condition, here and in the name entry below, for the filter as well as for
    // the table search.
    edtFilterId = new QLineEdit(QStringLiteral("0"), this);
    edtFilterId->setObjectName(QStringLiteral("edtFilterId"));
    Side->addWidget(edtFilterId, 1, 1);
    Side->addWidget(Label(this, QStringLiteral("اختيار حقل الاسم:"), QStringLiteral("Name field:")), 2, 0);
    edtFilterName = new QLineEdit(QStringLiteral("0"), this);
    edtFilterName->setObjectName(QStringLiteral("edtFilterName"));
    Side->addWidget(edtFilterName, 2, 1);
    btnFilter = Button(this, "btnFilter", QStringLiteral("فلتر"), QStringLiteral("Filter"));
    btnSearchTable = Button(this, "btnSearchTable", QStringLiteral("بحث فى الجدول"), QStringLiteral("Search table"));
    Side->addWidget(btnFilter, 3, 0);
    Side->addWidget(btnSearchTable, 3, 1);
    // The labels made here are changed by ClockDone after each clock and show "0" until then.
    auto Counter = [this, Side](int Row, const char *Name, const QString &A, const QString &E) {
        Side->addWidget(Label(this, A, E), Row, 0);
        auto *L = new QLabel(QStringLiteral("0"), this);
        L->setObjectName(QLatin1String(Name));
        Side->addWidget(L, Row, 1);
        return L;
    };
    lblDays = Counter(4, "lblDays", QStringLiteral("عدد الأيام"), QStringLiteral("Days count"));
    lblProcessed = Counter(5, "lblProcessed", QStringLiteral("عدد الحركات"), QStringLiteral("Processed records"));
    lblErrors = Counter(6, "lblErrors", QStringLiteral("عدد الأخطاء"), QStringLiteral("Errors count"));
    Body->addLayout(Side);
    Main->addLayout(Body, 1);
    auto *Progress = new QHBoxLayout;
    // The library's raised label and its captioned panel, each with its pair
    // of captions, sized to the longer caption so a switch of language
    // never cuts them.
    lblProcessing = new Tk60Label(this);
    lblProcessing->setObjectName(QStringLiteral("lblProcessing"));
    lblProcessing->Set_Caption_a(QStringLiteral("معالجة بيانات الحضور والإنصراف"));
    lblProcessing->Set_Caption_e(QStringLiteral("Processing transactions"));
    lblProcessing->Set_TextStyle(Tk3D);
    lblProcessing->setMinimumSize(lblProcessing->BiProps()->CaptionRoom());
    lblProcessing->setEnabled(false);
    Progress->addWidget(lblProcessing);
    imgDone = new QLabel(QStringLiteral("\u2714"), this);
    imgDone->setObjectName(QStringLiteral("imgDone"));
    imgDone->hide();
    Progress->addWidget(imgDone);
    pnlConnecting = new Tk60Panel(this);
    pnlConnecting->setObjectName(QStringLiteral("pnlConnecting"));
    pnlConnecting->Set_Caption_a(QStringLiteral("جارى الاتصال بالالة "));
    pnlConnecting->Set_Caption_e(QStringLiteral("Connecting Clock"));
    pnlConnecting->setMinimumSize(pnlConnecting->BiProps()->CaptionRoom() +
                                  QSize(16, 8));
    pnlConnecting->hide();
    Progress->addWidget(pnlConnecting);
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setRange(0, 1);   // empty until a file is processed (0..0 would show a busy bar)
    pbProgress->setValue(0);
    pbProgress->setTextVisible(false);
    Progress->addWidget(pbProgress, 1);
    Main->addLayout(Progress);
    lblStatus = new QLabel(QStringLiteral("0"), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    Main->addWidget(lblStatus);
    lblRejects = new QLabel(this);
    lblRejects->setObjectName(QStringLiteral("lblRejects"));
    lblRejects->setWordWrap(true);
    lblRejects->hide();
    Main->addWidget(lblRejects);
    lblClockErrors = new QLabel(this);
    lblClockErrors->setObjectName(QStringLiteral("lblClockErrors"));
    lblClockErrors->setWordWrap(true);
    lblClockErrors->setStyleSheet(QStringLiteral("color: #b00000"));
    lblClockErrors->hide();
    Main->addWidget(lblClockErrors);
    lblReading = new QLabel(this);
    lblReading->setObjectName(QStringLiteral("lblReading"));
    lblReading->setWordWrap(true);
    lblReading->hide();
    Main->addWidget(lblReading);

    List.NewEmployeeText = BiText(QStringLiteral("موظف جديد"), QStringLiteral("New Employee"));
    // Both ignore settings are copied as the window is built, and List works from these copies.
    List.IgnoreEnabled = ClientSetup.IgnoreTransbef;
    List.IgnoreTime = ClientSetup.IgnoreTransbefTime;

    Poller = new TClockPoller(this);
    // The three callbacks are in place before polling can be switched on, and they run on the
    // interface thread, so they may touch the widgets directly.
    Poller->LoadClocks = [this] { return LoadClocks(); };
    Poller->ClockDone = [this](const TClockOutcome &O) { ClockDone(O); };
    Poller->ClockStarted = [this](const TPollClock &C) { ShowReading(C); };
    // Ticks once a second to renew the elapsed time. ShowReading starts it; ClockDone and the end
    // of the pass stop it.
    FReadingTimer.setInterval(1000);
    connect(&FReadingTimer, &QTimer::timeout, this, [this] { UpdateReading(); });
    // Runs after the last clock of a pass: logs and shows the failures, takes down the reading
    // line and carries out a postponed close. The close comes last because the handlers above
    // still use the window's widgets.
    connect(Poller, &TClockPoller::PassEnded, this, [this] {
        // Employees are looked up afresh on every pass.
        List.ClearLookupCache();
        for (const TClockOutcome &O : std::as_const(Poller->LastPass))
            if (!O.Ok)
                AppendLogLine(QStringLiteral("Clock polling: ") + O.Error);
        for (const QString &E : std::as_const(Poller->UnlockFailures))
            AppendLogLine(QStringLiteral("Clock polling: ") + E);
        ShowClockFailures();
        lblReading->hide();
        FReadingTimer.stop();
        // A close asked for during the pass takes effect now.
        if (FCloseWanted)
            CloseChildWindow(this);
    });

    connect(xbtntable, &QPushButton::clicked, this, [this] {
        int Id = 0;
        QString Name, Sql, Schema, Lists, Parent;
        // ChooseTable may still refuse the table, in which case the one chosen before stays in
        // use.
        if (SelectTable(Id, Name, Sql, Schema, Lists, Parent, false))
            ChooseTable(Name, Id);
    });
    // The button is a switch: it asks the poller for its present state and sets the opposite, and
    // SetPolling changes the caption to match.
    connect(btnOn, &QPushButton::clicked, this, [this] { SetPolling(!Poller->PollingOn()); });
    connect(btn_Cancel, &QPushButton::clicked, this, [this] {
        // Closing is refused while polling is on.
        if (!Poller->PollingOn())
            CloseChildWindow(this);
    });
    connect(btnFilter, &QPushButton::clicked, this, [this] { FilterClick(); });
    connect(btnSearchTable, &QPushButton::clicked, this, [this] { SearchTableClick(); });
    // Both row signals carry more arguments than the lambdas take; Qt passes just the first, the
    // new current row, which is -1 when no row is current.
    connect(grdTrans, &QTableWidget::currentCellChanged, this, [this](int Row) { ShowRowPhotos(Row); });
    connect(grdResult, &QTableWidget::currentCellChanged, this, [this](int Row) { ShowResultPhoto(Row); });
    // Each page shows the photo of its own current row.
    connect(Pages, &QTabWidget::currentChanged, this, [this] {
        if (Pages->currentWidget() == grdTrans)
            ShowRowPhotos(grdTrans->currentRow());
        else
            ShowResultPhoto(grdResult->currentRow());
    });
}

TFullAutoPullForm::~TFullAutoPullForm() = default;

// The caption names what the next click does, so it reads "Off" while polling is on. Other code
// should switch polling through here rather than on Poller, or the caption no longer matches.
void TFullAutoPullForm::SetPolling(bool On)
{
    Poller->SetPolling(On);
    btnOn->setText(On ? BiText(QStringLiteral("اطفاء"), QStringLiteral("Off")) : BiText(QStringLiteral("تشغيل"), QStringLiteral("On")));
}

// Closes in two steps when a pass is running. The first close event is refused and remembered in
// FCloseWanted, the pass is told to stop, and the PassEnded handler asks for the close again.
// Accepting at once would destroy the poller and the widgets its callbacks use while the pass is
// still on the stack.
void TFullAutoPullForm::closeEvent(QCloseEvent *E)
{
    if (Poller->Busy()) {
        // The pass runs inside this window; it stops (touching no further
        // clock) and the window closes once it has ended.
        FCloseWanted = true;
        SetPolling(false);
        Poller->Stop();
        E->ignore();
        return;
    }
    SetPolling(false);
    E->accept();
}

// An empty FTable is what switches employee matching off: FindEmployee and SearchTableClick return
// early on it. The field boxes keep their entries.
void TFullAutoPullForm::ClearTable()
{
    FTable.clear();
    edtTableId->setText(QStringLiteral("0"));
    edtTableName->clear();
}

// Sees events of the picture box and the table name before they do. A resize refits the photo and
// still goes on to the label.
bool TFullAutoPullForm::eventFilter(QObject *Watched, QEvent *E)
{
    if (Watched == imgEmployee && E->type() == QEvent::Resize)
        FitPhoto();
    // The table name takes no typing; Backspace lets go of the table.
    if (Watched == edtTableName && E->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent *>(E)->key() == Qt::Key_Backspace)
            ClearTable();
        // Returning true swallows the key. Escape, Tab and Backtab give false and go on, so
        // closing with Escape and moving the focus keep working from this field.
        return static_cast<QKeyEvent *>(E)->key() != Qt::Key_Escape && static_cast<QKeyEvent *>(E)->key() != Qt::Key_Tab
               && static_cast<QKeyEvent *>(E)->key() != Qt::Key_Backtab;
    }
    return QWidget::eventFilter(Watched, E);
}

void TFullAutoPullForm::keyPressEvent(QKeyEvent *E)
{
    // Plain Escape asks for a close even while polling is on, unlike the Close button; closeEvent
    // then switches polling off.
    if (E->key() == Qt::Key_Escape && E->modifiers() == Qt::NoModifier) {
        CloseChildWindow(this);
        return;
    }
    QWidget::keyPressEvent(E);
}

// The text checks come before the server is asked, so an empty name or one with "]" costs no call.
// On false nothing has changed and the former table stays chosen.
bool TFullAutoPullForm::ChooseTable(const QString &Table, int TableId)
{
    // Only a table the server has, so its name can stand in a statement.
    if (Table.isEmpty() || Table.contains(u']') || !MethodAdminClient->CheckIfTableExist(Table))
        return false;
    FTable = Table;
    edtTableId->setText(QString::number(TableId));
    edtTableName->setText(Table);
    FillFieldNames();
    return true;
}

// Reloads the column list and refills the four boxes. When no columns can be read the boxes keep
// their old entries, but FColumns is then empty, so Column gives an empty name for each and no
// statement is built from them.
void TFullAutoPullForm::FillFieldNames()
{
    FColumnTypesBlob.clear();
    FColumns = TableColumnNames(FTable, &FColumnTypesBlob);
    if (FColumns.isEmpty())
        return;
    for (QComboBox *C : {cmbIdField, cmbNameField, cmbPhotoField, cmbBadgeField}) {
        const QString Was = C->currentText();
        C->clear();
        C->addItems(FColumns);
        // Keeps the former choice when the new table has a column of that name. Otherwise indexOf
        // gives -1, which max turns into 0, the first column.
        C->setCurrentIndex(std::max(0, int(FColumns.indexOf(Was))));
    }
    // The blank first entry means no photo. It is inserted after the loop and selected each time,
    // so a photo column has to be chosen anew for every table.
    cmbPhotoField->insertItem(0, QString());
    cmbPhotoField->setCurrentIndex(0);
}

// The condition 1=0 matches no row, so the query brings the column structure without data. The
// names are appended to BlobColumns, which the caller empties beforehand. An unusable table name
// or a failed query gives an empty list.
QStringList TableColumnNames(const QString &Table, QStringList *BlobColumns)
{
    QStringList Names;
    if (Table.isEmpty() || Table.contains(u']'))
        return Names;
    TClientDataSet D;
    OpenProviderDataSet(&D, QStringLiteral("FillFieldsNames"),
                        QStringLiteral("Select * From ") + Bracket(Table) + QStringLiteral(" Where 1=0"), QString(), true);
    if (!D.Active())
        return Names;
    for (TField *F : D.Fields()) {
        Names << F->FieldName();
        if (BlobColumns && F->IsBlob())
            *BlobColumns << F->FieldName();
    }
    return Names;
}

// Lets a name into a statement only when it is among the columns read for the current table. The
// blank photo entry and names left over from another table therefore come back empty, which
// callers take as not chosen.
QString TFullAutoPullForm::Column(QComboBox *Box) const
{
    const QString C = Box->currentText();
    return FColumns.contains(C) ? C : QString();
}

// Runs one query for a badge and takes the first row it brings. ClockDone hands it to
// List.ProcessFile, which remembers the answer per badge until the pass ends. Found stays false
// when a field is not chosen, the query fails or no row matches.
TEmployeeMatch TFullAutoPullForm::FindEmployee(const QByteArray &Badge)
{
    TEmployeeMatch M;
    const QString Id = Column(cmbIdField), Name = Column(cmbNameField), BadgeCol = Column(cmbBadgeField),
                  Photo = Column(cmbPhotoField);
    if (FTable.isEmpty() || Id.isEmpty() || Name.isEmpty() || BadgeCol.isEmpty())
        return M;
    QString Sql = QStringLiteral("Select %1, %2").arg(Bracket(Id), Bracket(Name));
    if (!Photo.isEmpty())
        Sql += QStringLiteral(", ") + Bracket(Photo);
    Sql += QStringLiteral(" From %1 Where %2 = :Badge").arg(Bracket(FTable), Bracket(BadgeCol));
    TClientDataSet D;
    // The badge comes from the clock's data, so it travels as a parameter and never becomes part
    // of the statement's text.
    D.Params().insert(QStringLiteral("Badge"), QString::fromLatin1(Badge));
    OpenProviderDataSet(&D, QStringLiteral("FindEmployee"), Sql, QString(), true);
    if (!D.Active() || D.IsEmpty())
        return M;
    M.Found = true;
    M.Id = D.Fields()[0]->Value();
    M.Name = D.Fields()[1]->AsString();
    if (!Photo.isEmpty()) {
        // Field 2 exists only when the photo column was added to the select list above, after id
        // (0) and name (1). A BLOB holds the picture itself; any other type holds a reference that
        // ShowArchived resolves later.
        TField *P = D.Fields()[2];
        if (P->IsBlob())
            M.Picture = P->Value().toByteArray();
        else
            M.PictureRef = P->AsString();
    }
    return M;
}

// The poller's source of clocks. A failed query gives an empty list, the same as a table without
// clocks.
QList<TPollClock> TFullAutoPullForm::LoadClocks()
{
    QList<TPollClock> L;
    TClientDataSet D;
    OpenProviderDataSet(&D, QStringLiteral("InitAutoPullClockList"), QStringLiteral("Select * From Clocks"), QString(), true);
    if (!D.Active())
        return L;
    for (D.First(); !D.Eof(); D.Next()) {
        TPollClock C;
        C.InternalCode = InternalCodeOfType(D.FieldByName(QStringLiteral("Clock_Type"))->AsInteger());
        C.ClockId = D.FieldByName(QStringLiteral("Clock_ID"))->AsInteger();
        C.ConnectionType = D.FieldByName(QStringLiteral("Connection_Type"))->AsInteger();
        C.Settings = D.FieldByName(QStringLiteral("Settings"))->AsString();
        C.TerminalId = D.FieldByName(QStringLiteral("Terminal_ID"))->AsString();
        // Clock_Name is looked up with a null test, so a Clocks table without that column still
        // loads; such clocks are shown by number.
        if (TField *N = D.FindField(QStringLiteral("Clock_Name")))
            C.Name = N->AsString().trimmed();
        L << C;
    }
    return L;
}

// Takes over one clock's outcome. A converted file is run through List, which looks up the
// employees, and its counts go into FCounters; a failure or an outcome without a file skips that
// part. Labels and grid are refreshed either way.
void TFullAutoPullForm::ClockDone(const TClockOutcome &O)
{
    lblReading->hide();
    FReadingTimer.stop();
    if (O.Ok && !O.ConvertedFile.isEmpty()) {
        pnlConnecting->show();
        imgDone->hide();
        lblProcessing->setEnabled(true);
        // The bar runs through this file's lines (each file from the start).
        pbProgress->setRange(0, int(qMax<qint64>(1, CountFileLines(O.ConvertedFile))));
        pbProgress->setValue(0);
        // Paints at once, since ProcessFile holds the interface thread and an ordinary update
        // would wait for the event loop.
        repaint();
        int Lines = 0;
        List.ProcessFile(
            O.ConvertedFile, ClientSetup.BadgeDigits, [this](const QByteArray &B) { return FindEmployee(B); }, FCounters,
            [this, &Lines] {
                // Capped at the maximum, so a callback beyond the counted lines leaves the bar
                // full.
                pbProgress->setValue(qMin(pbProgress->maximum(), ++Lines));
                // Painting every 64th line keeps a long file quick: 200 lines take events three
                // times, at 64, 128 and 192. User input stays queued, so no click or key can
                // change the window in the middle of the file.
                if (Lines % 64 == 0)   // repaint now and then, without taking the user's input meanwhile
                    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
        // Fills the bar even if fewer lines were reported than counted.
        pbProgress->setValue(pbProgress->maximum());
        pnlConnecting->hide();
        imgDone->show();
        // What the clock gave but could not be read counts as errors, and
        // the user is told where those lines are kept.
        FCounters.Skipped += O.Skipped;
        if (!O.RejectsFile.isEmpty()) {
            lblRejects->setText(BiText(QStringLiteral("سطور لم تقرأ من الساعة %1 محفوظة في: %2"),
                                       QStringLiteral("Lines of clock %1 that could not be read are kept in: %2"))
                                    .arg(O.ClockId)
                                    .arg(QDir::toNativeSeparators(O.RejectsFile)));
            lblRejects->show();
            AppendLogLine(QStringLiteral("Clock %1: %2 unreadable lines kept in %3").arg(O.ClockId).arg(O.Skipped).arg(O.RejectsFile));
        }
    }
    lblDays->setText(QString::number(FCounters.Days));
    lblProcessed->setText(QString::number(FCounters.Processed));
    lblErrors->setText(QString::number(FCounters.Skipped));
    RefreshGrid();
}

void TFullAutoPullForm::ShowReading(const TPollClock &C)
{
    // The clock's name is filled in last, so a "%1" inside the name is not taken for a place to
    // fill.
    FReadingClock = C.Name.isEmpty() ? BiText(QStringLiteral("الساعة %1"), QStringLiteral("Clock %1")).arg(C.ClockId)
                                     : BiText(QStringLiteral("الساعة %1 (%2)"), QStringLiteral("Clock %1 (%2)"))
                                           .arg(C.ClockId)
                                           .arg(C.Name);
    FReadingSince.start();
    // The text is set before the label is shown; otherwise the previous clock's line would stand
    // there until the first tick a second later.
    UpdateReading();
    lblReading->show();
    FReadingTimer.start();
}

// Called once as a read begins and then on every tick. The size part is added only when
// ReadingProgress knows the announced size; without it the line shows the time alone.
void TFullAutoPullForm::UpdateReading()
{
    // The seconds run on, so a clock that keeps the others waiting is seen,
    // and a large log shows how much of it has come.
    QString Text = BiText(QStringLiteral("جارى قراءة %1 ... %2"), QStringLiteral("Reading %1 ... %2"))
                       .arg(FReadingClock, SecondsForUser(FReadingSince.isValid() ? FReadingSince.elapsed() / 1000 : 0));
    qint64 Received = 0, Announced = 0;
    if (Poller->ReadingProgress(Received, Announced))
        Text += BiText(QStringLiteral(" (%1 من %2 كيلوبايت)"), QStringLiteral(" (%1 of %2 KB)"))
                    .arg(Received / 1024)
                    .arg(qMax<qint64>(1, Announced / 1024));
    lblReading->setText(Text);
}

// Turns the failed outcomes of the last pass and the failed unlocks into one text, a line for
// each. An empty text hides the label, so the errors of an earlier pass do not linger.
void TFullAutoPullForm::ShowClockFailures()
{
    QStringList Lines;
    for (const TClockOutcome &O : std::as_const(Poller->LastPass)) {
        if (O.Ok)
            continue;
        // The reason without the "Clock N: " the reader puts before it, in
        // the window's language (the layers word theirs in English).
        QString Reason = O.Error;
        const QString Prefix = QStringLiteral("Clock %1: ").arg(O.ClockId);
        // For clock 7 the prefix is "Clock 7: ". An error that does not begin that way, such as
        // "Unknown clock type for clock 7", is passed on whole.
        if (Reason.startsWith(Prefix))
            Reason = Reason.mid(Prefix.size());
        Reason = ClockReasonForUser(Reason);
        const QString Clock = O.ClockName.isEmpty()
                                  ? BiText(QStringLiteral("الساعة %1"), QStringLiteral("Clock %1")).arg(O.ClockId)
                                  : BiText(QStringLiteral("الساعة %1 (%2)"), QStringLiteral("Clock %1 (%2)"))
                                        .arg(O.ClockId)
                                        .arg(O.ClockName);
        // Both places are filled in one arg call, so a "%2" inside the clock's name is not
        // replaced by the reason.
        Lines << BiText(QStringLiteral("%1 لم تقرأ: %2"), QStringLiteral("%1 was not read: %2")).arg(Clock, Reason);
    }
    // A clock an earlier program left locked and that could not be unlocked.
    for (const QString &E : std::as_const(Poller->UnlockFailures))
        Lines << BiText(QStringLiteral("تعذر فتح لوحة مفاتيح ساعة تركها برنامج سابق مقفلة: %1"),
                        QStringLiteral("A clock an earlier program left locked could not be unlocked: %1"))
                     .arg(ClockReasonForUser(E));
    // Each pass says afresh which clocks failed.
    lblClockErrors->setText(Lines.join(u'\n'));
    lblClockErrors->setVisible(!Lines.isEmpty());
}

// Rebuilds the grid from the rows the filter lets through, after every clock and after a change of
// filter. The photos are loaded once at the end, not as the current row moves.
void TFullAutoPullForm::RefreshGrid()
{
    const QList<int> Rows = List.Visible();
    // Read before the rows are removed, which also drops the current row. The position is kept,
    // not the transaction: row 4 stays row 4 whatever it then shows.
    const int Current = grdTrans->currentRow();
    // Without this, emptying the grid and setting the current cell would raise currentCellChanged
    // and run ShowRowPhotos on a half-filled grid, perhaps fetching a picture from the server in
    // vain.
    const QSignalBlocker Quiet(grdTrans);
    grdTrans->setRowCount(0);
    grdTrans->setRowCount(int(Rows.size()));
    for (int I = 0; I < Rows.size(); ++I) {
        const TAttendanceRow &R = List.Rows()[Rows[I]];
        const QStringList Cells = {R.EmpId.toString(), R.BadgeNo, R.EmpName, R.TransDate, R.TrTime,
                                   R.CheckIn ? QStringLiteral("✓") : QString(), R.CheckOut ? QStringLiteral("✓") : QString()};
        for (int C = 0; C < Cells.size(); ++C)
            grdTrans->setItem(I, C, new QTableWidgetItem(Cells[C]));
        // Ties the grid row to its row in List. If the filter passes the rows 2 and 5, grid row 1
        // carries 5, and ShowRowPhotos finds the employee through it.
        grdTrans->item(I, 0)->setData(Qt::UserRole, Rows[I]);
    }
    lblStatus->setText(QString::number(Rows.size()));
    // The grid is filled anew: its current row (the first when the old one
    // is gone) shows its photos at once, not after the next click.
    if (!Rows.isEmpty())
        grdTrans->setCurrentCell(Current >= 0 && Current < Rows.size() ? Current : 0, 0);
    // The picture belongs to the page in view: new rows do not put their
    // employee's photo beside a search result.
    if (Pages->currentWidget() == grdTrans)
        ShowRowPhotos(grdTrans->currentRow());
}

// Sets the filter on List, not on the grid, so rows from later clocks pass through it as well. An
// id that is no number leaves the former filter in force.
void TFullAutoPullForm::FilterClick()
{
    bool Ok = true;
    TAttendanceFilter F = MakeAttendanceFilter(edtFilterId->text(), edtFilterName->text(), Ok);
    if (!Ok) {
        ShowError(BiText(QStringLiteral("رقم الموظف غير صحيح"), QStringLiteral("The employee id must be a number")));
        return;
    }
    List.SetFilter(std::move(F));
    // Drops the current row, so RefreshGrid starts at the first match instead of at the old
    // position, which now belongs to another transaction.
    grdTrans->setCurrentCell(-1, -1);
    RefreshGrid();
}

// Searches the chosen employee table itself, apart from the transactions. Id and name narrow the
// search together; with neither entered the whole table is listed.
void TFullAutoPullForm::SearchTableClick()
{
    // The old result goes before the checks, so a search that cannot run leaves no earlier rows
    // behind. FResult is emptied ahead of the grid, since ShowResultPhoto tests its row against
    // FResult.
    FResult.clear();
    grdResult->setRowCount(0);
    const QString Id = Column(cmbIdField), Name = Column(cmbNameField), BadgeCol = Column(cmbBadgeField),
                  Photo = Column(cmbPhotoField);
    if (FTable.isEmpty() || Id.isEmpty() || Name.isEmpty() || BadgeCol.isEmpty())
        return;
    // The order id, badge, name follows the headings of grdResult, as the columns are copied by
    // position below. FindEmployee selects in another order.
    QString Sql = QStringLiteral("Select %1, %2, %3").arg(Bracket(Id), Bracket(BadgeCol), Bracket(Name));
    if (!Photo.isEmpty())
        Sql += QStringLiteral(", ") + Bracket(Photo);
    Sql += QStringLiteral(" From ") + Bracket(FTable);
    TClientDataSet D;
    QStringList Where;
    const QString IdEntry = edtFilterId->text().trimmed(), NameEntry = edtFilterName->text().trimmed();
    if (!IdEntry.isEmpty() && IdEntry != QLatin1String("0")) {
        if (!IsNumber(IdEntry)) {
            ShowError(BiText(QStringLiteral("رقم الموظف غير صحيح"), QStringLiteral("The employee id must be a number")));
            return;
        }
        Where << Bracket(Id) + QStringLiteral(" = :Id");
        // Column names have to stand in the text, while the values go in as parameters: the id as
        // a number, the name as typed. The name must match as a whole, by the database's own
        // comparison.
        D.Params().insert(QStringLiteral("Id"), IdEntry.toLongLong());
    }
    if (!NameEntry.isEmpty() && NameEntry != QLatin1String("0")) {
        Where << Bracket(Name) + QStringLiteral(" = :Name");
        D.Params().insert(QStringLiteral("Name"), NameEntry);
    }
    if (!Where.isEmpty())
        Sql += QStringLiteral(" Where ") + Where.join(QStringLiteral(" and "));
    OpenProviderDataSet(&D, QStringLiteral("btnSearchTable1"), Sql, QString(), true);
    if (!D.Active())
        return;
    for (D.First(); !D.Eof(); D.Next()) {
        // A kept row holds id, badge and name, and with a photo column also the photo value at 3
        // and whether it is a BLOB at 4. ShowResultPhoto reads it by these positions and takes a
        // row of three as having no photo.
        QList<QVariant> R{D.Fields()[0]->Value(), D.Fields()[1]->AsString(), D.Fields()[2]->AsString()};
        if (!Photo.isEmpty())
            R << D.Fields()[3]->Value() << D.Fields()[3]->IsBlob();
        FResult << R;
    }
    grdResult->setRowCount(int(FResult.size()));
    for (int I = 0; I < FResult.size(); ++I)
        for (int C = 0; C < 3; ++C)
            grdResult->setItem(I, C, new QTableWidgetItem(FResult[I][C].toString()));
    // Changing the page raises currentChanged, which hands the picture box over from the
    // transaction's employee to the search result.
    Pages->setCurrentWidget(grdResult);
}

// Turns the photo name of a transaction into a file in the Photo folder, or into an empty string
// when it is not acceptable. Separators and ".." are refused before the disk is touched.
QString TFullAutoPullForm::ClockPhotoPath(const QString &Name)
{
    if (Name.isEmpty() || Name.contains(u'/') || Name.contains(u'\\') || Name.contains(QLatin1String("..")))
        return QString();
    // Canonical paths have their links resolved and are empty when the file or folder does not
    // exist. The comparison includes the closing "/", so a neighbouring folder such as "Photo2"
    // does not pass as "Photo".
    const QString Dir = QDir(AppPath() + QStringLiteral("Photo")).canonicalPath();
    const QString File = QFileInfo(AppPath() + QStringLiteral("Photo/") + Name + QStringLiteral(".jpg")).canonicalFilePath();
    // A link inside the folder may not lead out of it either.
    if (Dir.isEmpty() || File.isEmpty() || !File.startsWith(Dir + u'/'))
        return QString();
    return File;
}

// Keeps the picture in full size in FPhoto and leaves the fitting to FitPhoto. Data that cannot be
// decoded gives false and leaves both FPhoto and the box as they were.
bool TFullAutoPullForm::ShowPicture(const QByteArray &Data)
{
    const QImage Img = DecodePicture(Data);
    if (Img.isNull())
        return false;
    FPhoto = QPixmap::fromImage(Img);
    FitPhoto();
    return true;
}

// Scales from the full-size FPhoto every time, so repeated resizing does not wear the picture
// down. It does nothing without a photo or while the box has no area, as before the first layout;
// the resize event calls it again.
void TFullAutoPullForm::FitPhoto()
{
    if (FPhoto.isNull())
        return;
    const QSize Room = imgEmployee->contentsRect().size();
    if (Room.isEmpty())
        return;
    imgEmployee->setPixmap(FPhoto.scaled(Room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Shows a picture the table holds as a reference. A local copy fetched earlier is used when its
// file still exists; otherwise the picture comes from the server and is written to a temporary
// file for the next time. Id and reference must both match, so a changed reference is fetched
// anew.
bool TFullAutoPullForm::ShowArchived(const QVariant &EmpId, const QString &Ref)
{
    for (TCached &C : FPhotoCache)
        if (C.Id == EmpId && C.Ref == Ref) {
            if (QFile::exists(C.File)) {
                QFile F(C.File);
                return F.open(QIODevice::ReadOnly) && ShowPicture(F.readAll());
            }
            // The entry stays in the list but can no longer match, because both callers pass a
            // reference that is not empty. The fetch below appends a new entry.
            C.Ref.clear(); // the local copy went away: fetch it again
        }
    // The archive finds the picture by its reference; the record number
    // travels as 32 bits, so an id that does not fit (or is text) is sent as
    // 0 rather than cut to some other record's number.
    bool IsNumber = false;
    const qlonglong Id = EmpId.toLongLong(&IsNumber);
    // The id 3000000000 exceeds 2147483647 and goes as 0; a plain cast would turn it into
    // -1294967296.
    const int AutoNo = IsNumber && Id >= std::numeric_limits<int>::min() && Id <= std::numeric_limits<int>::max() ? int(Id) : 0;
    int ListId = 0;
    QIODevice *S = MethodAdminClient->DocCopyOutForPreview(AutoNo, CurrentUserInfo.UserId, FTable,
                                                           Column(cmbPhotoField), Ref, ListId);
    if (!S)
        return false;
    if (!S->isOpen())
        S->open(QIODevice::ReadOnly);
    // The bytes are read before FreeFileList gives up the server's list. A failure to free it is
    // logged and does not hold back the picture.
    const QByteArray Data = S->readAll();
    if (!MethodAdminClient->FreeFileList(ListId))
        AppendLogLine(QStringLiteral("Metho_FreeF_List:") + MethodAdminClient->ErrorMessage());
    QDir().mkpath(TempPath());
    const QString File = NewTempFileName(QStringLiteral(".img"), true);
    QFile Out(File);
    // Remembered only when every byte was written, so a full disk does not leave half a picture in
    // the cache. The picture on screen comes from memory and needs no file.
    if (Out.open(QIODevice::WriteOnly) && Out.write(Data) == Data.size())
        FPhotoCache.append({EmpId, Ref, File});
    return ShowPicture(Data);
}

// Shows the employee's picture and the clock's photo for a grid row. A picture that came with the
// lookup goes first, and the archive is asked only when there is none. A row of -1 just clears the
// boxes.
void TFullAutoPullForm::ShowRowPhotos(int Row)
{
    imgEmployee->clear();
    // FPhoto is emptied along with the label; otherwise the next resize would have FitPhoto bring
    // back the former employee's picture.
    FPhoto = QPixmap();
    imgClockPhoto->clear();
    if (Row < 0 || Row >= grdTrans->rowCount() || !grdTrans->item(Row, 0))
        return;
    // The grid row is not the row in List when a filter is on, so the index stored by RefreshGrid
    // is used.
    const TAttendanceRow &R = List.Rows()[grdTrans->item(Row, 0)->data(Qt::UserRole).toInt()];
    // A picture that fails to load is logged and the selection goes on; the exception must not
    // escape into Qt's event handling.
    try {
        if (!R.Picture.isEmpty())
            ShowPicture(R.Picture);
        else if (!R.PictureRef.isEmpty())
            ShowArchived(R.EmpId, R.PictureRef);
        if (!R.PhotoOut.isEmpty()) {
            const QString P = ClockPhotoPath(R.PhotoOut);
            if (!P.isEmpty())
                imgClockPhoto->setPixmap(QPixmap(P));
        }
    } catch (const std::exception &E) {
        AppendLogLine(QStringLiteral("LoadImages:") + QString::fromUtf8(E.what()));
    }
}

// The counterpart of ShowRowPhotos for the search page. It reads FResult by grid row directly, as
// that grid is filled in the same order and without a filter.
void TFullAutoPullForm::ShowResultPhoto(int Row)
{
    imgEmployee->clear();
    FPhoto = QPixmap();
    imgClockPhoto->clear();
    if (Row < 0 || Row >= FResult.size() || FResult[Row].size() < 5)
        return;
    try {
        const QList<QVariant> &R = FResult[Row];
        // The flag at 4 decides how the value at 3 is read: as the picture's bytes or as an
        // archive reference.
        if (R[4].toBool())
            ShowPicture(R[3].toByteArray());
        else if (!R[3].toString().isEmpty())
            ShowArchived(R[0], R[3].toString());
    } catch (const std::exception &E) {
        AppendLogLine(QStringLiteral("LoadImages:") + QString::fromUtf8(E.what()));
    }
}

// Makes a new window on each call. It frees itself when closed, so no pointer to it is kept.
void ShowFingerSearch()
{
    auto *F = new TFullAutoPullForm;
    // Themed like every window, in the application's reading direction.
    F->setLayoutDirection(QApplication::layoutDirection());
    StyleForm(F);
    if (QMdiArea *A = MainMdiArea()) {
        QMdiSubWindow *Sub = A->addSubWindow(F);
        // Inside the main area the subwindow owns the form, so the attribute goes on the subwindow
        // and the form is deleted with it. Standing alone, the form carries the attribute itself.
        Sub->setAttribute(Qt::WA_DeleteOnClose);
        Sub->showMaximized();
    } else {
        F->setAttribute(Qt::WA_DeleteOnClose);
        F->show();
    }
}

// Links the window to its menu entry and arranges for clocks to be released at exit.
void RegisterFingerSearchOpener()
{
    RegisterMenuOpener(QStringLiteral("mniFingureSearch1"), [] { ShowFingerSearch(); });
    // However the program ends, a clock being read is left unlocked.
    static bool Hooked = false;
    // The static flag keeps the exit hooks single when this function is called again; the menu
    // entry is registered on each call.
    if (!Hooked) {
        Hooked = true;
        // Two hooks cover two ways of ending: AtHardExit and Qt's aboutToQuit, which is raised
        // when the event loop is left in the ordinary way. Both give the sessions up to 8 seconds.
        AtHardExit([] { StopClockSessions(ClockGoodbyeMs); });
        if (QCoreApplication::instance())
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
                StopClockSessions(ClockGoodbyeMs);
            });
    }
}
