#include "Client/Source/Clocks/Finger_Search.h"
#include "Client/Source/Clocks/Clock_Manager_client.h"
#include "Client/Source/Core/ClientSettings.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/MainCommands.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/SelectTable.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Library/K11/K11_BiStrings.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/Field.h"
#include "Platform/Devices/ClockDriver.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace {

QPushButton *Button(QWidget *P, const char *Name, const QRect &R, const QString &A, const QString &E)
{
    auto *B = new QPushButton(BiText(A, E), P);
    B->setObjectName(QLatin1String(Name));
    B->setGeometry(R);
    return B;
}

QLabel *Label(QWidget *P, const QRect &R, const QString &A, const QString &E)
{
    auto *L = new QLabel(BiText(A, E), P);
    L->setGeometry(R);
    return L;
}

QString Bracket(const QString &Name) { return u'[' + Name + u']'; }

bool IsNumber(const QString &T)
{
    bool Ok = false;
    T.trimmed().toLongLong(&Ok);
    return Ok;
}

} // namespace

TFullAutoPullForm::TFullAutoPullForm(QWidget *Owner) : QWidget(Owner)
{
    setObjectName(QStringLiteral("FullAutoPullForm"));
    setWindowTitle(BiText(QStringLiteral("البحث عن حضور موظف "), QStringLiteral("Employee attendance Search")));
    setMinimumSize(944, 600);
    resize(944, 600);
    setLayoutDirection(QApplication::layoutDirection());

    Label(this, QRect(10, 10, 60, 24), QStringLiteral("الجدول :"), QStringLiteral("Table:"));
    edtTableName = new QLineEdit(this);
    edtTableName->setObjectName(QStringLiteral("edtTableName"));
    edtTableName->setGeometry(80, 10, 220, 24);
    edtTableName->setReadOnly(true);
    xbtntable = Button(this, "xbtntable", QRect(306, 10, 34, 24), QStringLiteral("..."), QStringLiteral("..."));
    btnOn = Button(this, "btnOn", QRect(730, 10, 90, 28), QStringLiteral("تشغيل"), QStringLiteral("On"));
    btn_Cancel = Button(this, "btn_Cancel", QRect(830, 10, 90, 28), QStringLiteral("إغلاق"), QStringLiteral("Close"));
    auto Combo = [this](const char *Name, int X, const QString &A, const QString &E) {
        Label(this, QRect(X, 44, 110, 22), A, E);
        auto *C = new QComboBox(this);
        C->setObjectName(QLatin1String(Name));
        C->setGeometry(X, 68, 210, 24);
        return C;
    };
    cmbIdField = Combo("cmbIdField", 10, QStringLiteral(" حقل كود الموظف"), QStringLiteral("ID field:"));
    cmbNameField = Combo("cmbNameField", 240, QStringLiteral("اختيار حقل الاسم:"), QStringLiteral("Name field:"));
    cmbPhotoField = Combo("cmbPhotoField", 470, QStringLiteral("حقل الصورة :"), QStringLiteral("Photo field:"));
    cmbBadgeField = Combo("cmbBadgeField", 700, QStringLiteral("اختيار كود الموظف :"), QStringLiteral("Badge field:"));

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    Pages->setGeometry(10, 100, 640, 460);
    auto Grid = [](const QStringList &Titles) {
        auto *G = new QTableWidget(0, int(Titles.size()));
        G->setHorizontalHeaderLabels(Titles);
        G->setEditTriggers(QAbstractItemView::NoEditTriggers);
        G->setSelectionBehavior(QAbstractItemView::SelectRows);
        G->setSelectionMode(QAbstractItemView::SingleSelection);
        G->verticalHeader()->hide();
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

    imgEmployee = new QLabel(this);
    imgEmployee->setObjectName(QStringLiteral("imgEmployee"));
    imgEmployee->setGeometry(660, 100, 270, 220);
    imgEmployee->setAlignment(Qt::AlignCenter);
    imgEmployee->setFrameShape(QFrame::Box);
    imgEmployee->setScaledContents(true);
    imgClockPhoto = new QLabel(this);
    imgClockPhoto->setObjectName(QStringLiteral("imgClockPhoto"));
    imgClockPhoto->setGeometry(660, 100, 270, 220);
    imgClockPhoto->hide();
    Label(this, QRect(660, 330, 120, 22), QStringLiteral("اختيار حقل كود الموظف"), QStringLiteral("ID field:"));
    edtFilterId = new QLineEdit(QStringLiteral("0"), this);
    edtFilterId->setObjectName(QStringLiteral("edtFilterId"));
    edtFilterId->setGeometry(790, 330, 140, 24);
    Label(this, QRect(660, 360, 120, 22), QStringLiteral("اختيار حقل الاسم:"), QStringLiteral("Name field:"));
    edtFilterName = new QLineEdit(QStringLiteral("0"), this);
    edtFilterName->setObjectName(QStringLiteral("edtFilterName"));
    edtFilterName->setGeometry(790, 360, 140, 24);
    btnFilter = Button(this, "btnFilter", QRect(660, 392, 130, 28), QStringLiteral("فلتر"), QStringLiteral("Filter"));
    btnSearchTable =
        Button(this, "btnSearchTable", QRect(800, 392, 130, 28), QStringLiteral("بحث فى الجدول"), QStringLiteral("Search table"));
    auto Counter = [this](int Y, const QString &A, const QString &E) {
        Label(this, QRect(660, Y, 150, 22), A, E);
        auto *L = new QLabel(QStringLiteral("0"), this);
        L->setGeometry(820, Y, 110, 22);
        return L;
    };
    lblDays = Counter(430, QStringLiteral("عدد الأيام"), QStringLiteral("Days count"));
    lblProcessed = Counter(456, QStringLiteral("عدد الحركات"), QStringLiteral("Processed records"));
    lblErrors = Counter(482, QStringLiteral("عدد الأخطاء"), QStringLiteral("Errors count"));
    lblDays->setObjectName(QStringLiteral("lblDays"));
    lblProcessed->setObjectName(QStringLiteral("lblProcessed"));
    lblErrors->setObjectName(QStringLiteral("lblErrors"));
    lblStatus = new QLabel(QStringLiteral("0"), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setGeometry(10, 570, 920, 22);

    List.NewEmployeeText = BiText(QStringLiteral("موظف جديد"), QStringLiteral("New Employee"));
    List.IgnoreEnabled = ClientSetup.IgnoreTransbef;
    List.IgnoreTime = ClientSetup.IgnoreTransbefTime;

    Poller = new TClockPoller(this);
    Poller->LoadClocks = [this] { return LoadClocks(); };
    Poller->ClockDone = [this](const TClockOutcome &O) { ClockDone(O); };
    connect(Poller, &TClockPoller::PassEnded, this, [this] {
        // Employees are looked up afresh on every pass.
        List.ClearLookupCache();
        // A close asked for during the pass takes effect now.
        if (FCloseWanted)
            close();
    });

    connect(xbtntable, &QPushButton::clicked, this, [this] {
        int Id = 0;
        QString Name, Sql, Schema, Lists, Parent;
        if (SelectTable(Id, Name, Sql, Schema, Lists, Parent, false))
            ChooseTable(Name);
    });
    connect(btnOn, &QPushButton::clicked, this, [this] { SetPolling(!Poller->PollingOn()); });
    connect(btn_Cancel, &QPushButton::clicked, this, [this] {
        // Closing is refused while polling is on.
        if (!Poller->PollingOn())
            close();
    });
    connect(btnFilter, &QPushButton::clicked, this, [this] { FilterClick(); });
    connect(btnSearchTable, &QPushButton::clicked, this, [this] { SearchTableClick(); });
    connect(grdTrans, &QTableWidget::currentCellChanged, this, [this](int Row) { ShowRowPhotos(Row); });
    connect(grdResult, &QTableWidget::currentCellChanged, this, [this](int Row) { ShowResultPhoto(Row); });
}

TFullAutoPullForm::~TFullAutoPullForm() = default;

void TFullAutoPullForm::SetPolling(bool On)
{
    Poller->SetPolling(On);
    btnOn->setText(On ? BiText(QStringLiteral("اطفاء"), QStringLiteral("Off")) : BiText(QStringLiteral("تشغيل"), QStringLiteral("On")));
}

void TFullAutoPullForm::closeEvent(QCloseEvent *E)
{
    if (Poller->Busy()) {
        // The pass runs inside this window; it closes once the pass ends.
        FCloseWanted = true;
        Poller->SetPolling(false);
        E->ignore();
        return;
    }
    Poller->SetPolling(false);
    E->accept();
}

void TFullAutoPullForm::keyPressEvent(QKeyEvent *E)
{
    if (E->key() == Qt::Key_Escape && E->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(E);
}

bool TFullAutoPullForm::ChooseTable(const QString &Table)
{
    // Only a table the server has, so its name can stand in a statement.
    if (Table.isEmpty() || Table.contains(u']') || !MethodAdminClient->CheckIfTableExist(Table))
        return false;
    FTable = Table;
    edtTableName->setText(Table);
    FillFieldNames();
    return true;
}

void TFullAutoPullForm::FillFieldNames()
{
    FColumns.clear();
    FColumnTypesBlob.clear();
    if (FTable.isEmpty())
        return;
    TClientDataSet D;
    OpenProviderDataSet(&D, QStringLiteral("FillFieldsNames"), QStringLiteral("Select * From ") + Bracket(FTable) +
                                                                   QStringLiteral(" Where 1=0"),
                        QString(), true);
    if (!D.Active())
        return;
    for (TField *F : D.Fields()) {
        FColumns << F->FieldName();
        if (F->IsBlob())
            FColumnTypesBlob << F->FieldName();
    }
    for (QComboBox *C : {cmbIdField, cmbNameField, cmbPhotoField, cmbBadgeField}) {
        const QString Was = C->currentText();
        C->clear();
        C->addItems(FColumns);
        C->setCurrentIndex(std::max(0, int(FColumns.indexOf(Was))));
    }
    cmbPhotoField->insertItem(0, QString());
    cmbPhotoField->setCurrentIndex(0);
}

QString TFullAutoPullForm::Column(QComboBox *Box) const
{
    const QString C = Box->currentText();
    return FColumns.contains(C) ? C : QString();
}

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
    D.Params().insert(QStringLiteral("Badge"), QString::fromLatin1(Badge));
    OpenProviderDataSet(&D, QStringLiteral("FindEmployee"), Sql, QString(), true);
    if (!D.Active() || D.IsEmpty())
        return M;
    M.Found = true;
    M.Id = D.Fields()[0]->Value();
    M.Name = D.Fields()[1]->AsString();
    if (!Photo.isEmpty()) {
        TField *P = D.Fields()[2];
        if (P->IsBlob())
            M.Picture = P->Value().toByteArray();
        else
            M.PictureRef = P->AsString();
    }
    return M;
}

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
        L << C;
    }
    return L;
}

void TFullAutoPullForm::ClockDone(const TClockOutcome &O)
{
    if (!O.Ok) {
        AppendLogLine(QStringLiteral("Clock polling: ") + O.Error);
    } else {
        List.ProcessFile(O.ConvertedFile, ClientSetup.BadgeDigits, [this](const QByteArray &B) { return FindEmployee(B); },
                         FCounters);
    }
    lblDays->setText(QString::number(FCounters.Days));
    lblProcessed->setText(QString::number(FCounters.Processed));
    lblErrors->setText(QString::number(FCounters.Skipped));
    RefreshGrid();
}

void TFullAutoPullForm::RefreshGrid()
{
    const QList<int> Rows = List.Visible();
    grdTrans->setRowCount(0);
    grdTrans->setRowCount(int(Rows.size()));
    for (int I = 0; I < Rows.size(); ++I) {
        const TAttendanceRow &R = List.Rows()[Rows[I]];
        const QStringList Cells = {R.EmpId.toString(), R.BadgeNo, R.EmpName, R.TransDate, R.TrTime,
                                   R.CheckIn ? QStringLiteral("✓") : QString(), R.CheckOut ? QStringLiteral("✓") : QString()};
        for (int C = 0; C < Cells.size(); ++C)
            grdTrans->setItem(I, C, new QTableWidgetItem(Cells[C]));
        grdTrans->item(I, 0)->setData(Qt::UserRole, Rows[I]);
    }
    lblStatus->setText(QString::number(Rows.size()));
}

void TFullAutoPullForm::FilterClick()
{
    bool Ok = true;
    TAttendanceFilter F = MakeAttendanceFilter(edtFilterId->text(), edtFilterName->text(), Ok);
    if (!Ok) {
        ShowError(BiText(QStringLiteral("رقم الموظف غير صحيح"), QStringLiteral("The employee id must be a number")));
        return;
    }
    List.SetFilter(std::move(F));
    RefreshGrid();
}

void TFullAutoPullForm::SearchTableClick()
{
    FResult.clear();
    grdResult->setRowCount(0);
    const QString Id = Column(cmbIdField), Name = Column(cmbNameField), BadgeCol = Column(cmbBadgeField),
                  Photo = Column(cmbPhotoField);
    if (FTable.isEmpty() || Id.isEmpty() || Name.isEmpty() || BadgeCol.isEmpty())
        return;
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
        QList<QVariant> R{D.Fields()[0]->Value(), D.Fields()[1]->AsString(), D.Fields()[2]->AsString()};
        if (!Photo.isEmpty())
            R << D.Fields()[3]->Value() << D.Fields()[3]->IsBlob();
        FResult << R;
    }
    grdResult->setRowCount(int(FResult.size()));
    for (int I = 0; I < FResult.size(); ++I)
        for (int C = 0; C < 3; ++C)
            grdResult->setItem(I, C, new QTableWidgetItem(FResult[I][C].toString()));
    Pages->setCurrentWidget(grdResult);
}

QString TFullAutoPullForm::ClockPhotoPath(const QString &Name)
{
    if (Name.isEmpty() || Name.contains(u'/') || Name.contains(u'\\') || Name.contains(QLatin1String("..")))
        return QString();
    const QString Dir = QDir(AppPath() + QStringLiteral("Photo")).canonicalPath();
    const QString File = QFileInfo(AppPath() + QStringLiteral("Photo/") + Name + QStringLiteral(".jpg")).canonicalFilePath();
    // A link inside the folder may not lead out of it either.
    if (Dir.isEmpty() || File.isEmpty() || !File.startsWith(Dir + u'/'))
        return QString();
    return File;
}

bool TFullAutoPullForm::ShowPicture(const QByteArray &Data)
{
    QPixmap P;
    if (Data.isEmpty() || !P.loadFromData(Data))
        return false;
    imgEmployee->setPixmap(P);
    return true;
}

bool TFullAutoPullForm::ShowArchived(const QVariant &EmpId, const QString &Ref)
{
    for (TCached &C : FPhotoCache)
        if (C.Id == EmpId && C.Ref == Ref) {
            if (QFile::exists(C.File)) {
                QFile F(C.File);
                return F.open(QIODevice::ReadOnly) && ShowPicture(F.readAll());
            }
            C.Ref.clear(); // the local copy went away: fetch it again
        }
    int ListId = 0;
    QIODevice *S = MethodAdminClient->DocCopyOutForPreview(EmpId.toInt(), CurrentUserInfo.UserId, FTable,
                                                           Column(cmbPhotoField), Ref, ListId);
    if (!S)
        return false;
    if (!S->isOpen())
        S->open(QIODevice::ReadOnly);
    const QByteArray Data = S->readAll();
    if (!MethodAdminClient->FreeFileList(ListId))
        AppendLogLine(QStringLiteral("Metho_FreeF_List:") + MethodAdminClient->ErrorMessage());
    QDir().mkpath(TempPath());
    const QString File = NewTempFileName(QStringLiteral(".img"), true);
    QFile Out(File);
    if (Out.open(QIODevice::WriteOnly) && Out.write(Data) == Data.size())
        FPhotoCache.append({EmpId, Ref, File});
    return ShowPicture(Data);
}

void TFullAutoPullForm::ShowRowPhotos(int Row)
{
    imgEmployee->clear();
    imgClockPhoto->clear();
    if (Row < 0 || Row >= grdTrans->rowCount() || !grdTrans->item(Row, 0))
        return;
    const TAttendanceRow &R = List.Rows()[grdTrans->item(Row, 0)->data(Qt::UserRole).toInt()];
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

void TFullAutoPullForm::ShowResultPhoto(int Row)
{
    imgEmployee->clear();
    imgClockPhoto->clear();
    if (Row < 0 || Row >= FResult.size() || FResult[Row].size() < 5)
        return;
    try {
        const QList<QVariant> &R = FResult[Row];
        if (R[4].toBool())
            ShowPicture(R[3].toByteArray());
        else if (!R[3].toString().isEmpty())
            ShowArchived(R[0], R[3].toString());
    } catch (const std::exception &E) {
        AppendLogLine(QStringLiteral("LoadImages:") + QString::fromUtf8(E.what()));
    }
}

void ShowFingerSearch()
{
    auto *F = new TFullAutoPullForm;
    if (QMdiArea *A = MainMdiArea())
        ShowMdiChild(A, F);
    else {
        F->setAttribute(Qt::WA_DeleteOnClose);
        F->show();
    }
}

void RegisterFingerSearchOpener()
{
    RegisterMenuOpener(QStringLiteral("mniFingureSearch1"), [] { ShowFingerSearch(); });
}
