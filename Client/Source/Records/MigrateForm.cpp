/*
 * Runs a two-page dialog that copies tables from a database, a workbook or a PostgreSQL address to
 * the server, and designs or changes a table's field list. Design holds the field list;
 * RefreshGrid draws it, GridItemChanged and the row combo boxes write edits back, and
 * SendFieldList sends it. Migration goes from OpenSource through the ticked columns to
 * GenSelectedFieldClick, which begins an import, sends the rows and finishes it. Edit mode marks a
 * list loaded from an existing table, whose renames and deletions go along with the update, so the
 * table is loaded again after a successful change. Commands stop by throwing, and the guard around
 * the slots ends them.
 */
#include "Client/Source/Records/MigrateForm.h"
#include "Platform/Base/Dialogs/FileDialogs.h"
#include "Client/Source/Records/FieldNameDelegate.h"
#include "Client/Source/Core/ClientSettings.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/MainCommands.h"
#include "Client/Source/Core/MyCallBack.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/SelectTable.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Core/StyleForm.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Client/Source/Core/TableOperation.h"
#include "Library/K11/K11_BiStrings.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/Exceptions.h"
#include "Platform/Base/RunOffThread.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/DataPacket.h"
#include "Platform/Remote/SQLConnection.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace {

// Column positions in Grid. The header labels in the constructor follow the same order, and
// colCount must stay last because it gives the number of columns.
enum { colName, colType, colSize, colDuplicate, colImage, colOrder, colNull, colList, colParent, colColor, colCount };

QString TableNameMsg() { return BiText(QStringLiteral("ادخل اسم الجدول."), QStringLiteral("Please Enter table Name.")); }
QString DoneMsg() { return BiText(QStringLiteral("تمت  العملية بنجاح "), QStringLiteral("Operation Completed Successfully")); }

QPushButton *Button(QWidget *Parent, const char *Name, const QString &Arabic, const QString &English)
{
    auto *B = new QPushButton(BiText(Arabic, English), Parent);
    B->setObjectName(QLatin1String(Name));
    return B;
}

// Rethrows the stored exception so that the catch clauses can choose the text by type. E must not
// be null; the callers pass std::current_exception() from inside a handler.
QString ExceptionText(const std::exception_ptr &E)
{
    try {
        std::rethrow_exception(E);
    } catch (const Exception &X) {
        return X.Message();
    } catch (const std::exception &X) {
        return QString::fromLocal8Bit(X.what());
    }
    return QString();
}

} // namespace

// Builds both pages, connects the commands, then loads the value lists and work files. Failures in
// that last part are shown but do not keep the window from opening, and it starts on the migration
// page.
TMigrateDb::TMigrateDb(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("MigrateDb"));
    setWindowTitle(BiText(QStringLiteral("الجداول"), QStringLiteral("Tables")));
    setLayoutDirection(QApplication::layoutDirection());
    auto *Main = new QVBoxLayout(this);

    auto *Top = new QHBoxLayout;
    rbMigrateData = new QRadioButton(BiText(QStringLiteral("ترحيل بيانات"), QStringLiteral("Migrate Data")), this);
    rbMigrateData->setObjectName(QStringLiteral("rbMigrateData"));
    rbNewTable = new QRadioButton(BiText(QStringLiteral("انشاء (تعديل ) جدول"), QStringLiteral("New(Edit) Table")), this);
    rbNewTable->setObjectName(QStringLiteral("rbNewTable"));
    auto *Lbl = new QLabel(BiText(QStringLiteral("اسم الجدول "), QStringLiteral("Table Name")), this);
    xTableName = new QLineEdit(this);
    xTableName->setObjectName(QStringLiteral("xTableName"));
    xTableName->setMaxLength(64);
    btnSelectTable = Button(this, "btnSelectTable", QStringLiteral("اختيار جدول"), QStringLiteral("Select Table"));
    Top->addWidget(rbMigrateData);
    Top->addWidget(rbNewTable);
    Top->addSpacing(12);
    Top->addWidget(Lbl);
    Top->addWidget(xTableName, 1);
    Top->addWidget(btnSelectTable);
    Main->addLayout(Top);

    Pages = new QStackedWidget(this);
    Main->addWidget(Pages, 1);

    // Migration page
    auto *Mig = new QWidget(Pages);
    Mig->setObjectName(QStringLiteral("pageMigrate"));
    auto *ML = new QGridLayout(Mig);
    btnOpenDB = Button(Mig, "btnOpenDB", QStringLiteral("فتح قاعدة بيانات"), QStringLiteral("Open Source DB"));
    btnExcel = Button(Mig, "btnExcel", QStringLiteral("فتح ملف اكسل"), QStringLiteral("Open Excel "));
    btnServerDB = Button(Mig, "btnServerDB", QStringLiteral("فتح قاعدة PostgreSQL"), QStringLiteral("Open PostgreSQL"));
    btnClearSelec = Button(Mig, "btnClearSelec", QStringLiteral("حذف الاختيار"), QStringLiteral("Delete selection"));
    btnGenSelectedField = Button(Mig, "btnGenSelectedField", QStringLiteral("ترحيل الحقول المختارة"), QStringLiteral("Migrate Selected Fields"));
    cbTabName2 = new QListWidget(Mig);
    cbTabName2->setObjectName(QStringLiteral("cbTabName2"));
    cbFieldName2 = new QListWidget(Mig);
    cbFieldName2->setObjectName(QStringLiteral("cbFieldName2"));
    cbCheckAll = new QCheckBox(BiText(QStringLiteral("اختيار الكل"), QStringLiteral("Check All")), Mig);
    chCopyData = new QCheckBox(BiText(QStringLiteral(" نسخ البيانات من المصدر"), QStringLiteral(" Copy Data from source")), Mig);
    // On by default. When it is off, GenSelectedFieldClick begins and finishes the import without
    // sending a row.
    chCopyData->setChecked(true);
    DBAuto = new TsGridTableMod(0, 2, Mig);
    DBAuto->setObjectName(QStringLiteral("DBAuto"));
    DBAuto->setHorizontalHeaderLabels({BiText(QStringLiteral("الاسم الاصلى"), QStringLiteral("Original Name")),
                                       BiText(QStringLiteral("الاسم المحول"), QStringLiteral("Converted Name"))});
    DBAuto->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Shown only for workbooks, where the user may change the converted names; OpenSource switches
    // it.
    DBAuto->setVisible(false);
    DBGrid1 = new TsGridTableMod(0, 0, Mig);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGrid1->setMinimumHeight(110);
    auto *Buttons = new QHBoxLayout;
    for (QWidget *W : {static_cast<QWidget *>(btnOpenDB), static_cast<QWidget *>(btnExcel), static_cast<QWidget *>(btnServerDB),
                       static_cast<QWidget *>(btnClearSelec)})
        Buttons->addWidget(W);
    Buttons->addStretch();
    ML->addLayout(Buttons, 0, 0, 1, 3);
    ML->addWidget(new QLabel(BiText(QStringLiteral("الجداول"), QStringLiteral("Tables")), Mig), 1, 0);
    ML->addWidget(new QLabel(BiText(QStringLiteral("الحقول"), QStringLiteral("Fields")), Mig), 1, 1);
    ML->addWidget(cbTabName2, 2, 0);
    ML->addWidget(cbFieldName2, 2, 1);
    ML->addWidget(DBAuto, 2, 2);
    ML->addWidget(cbCheckAll, 3, 1);
    ML->addWidget(DBGrid1, 4, 0, 1, 3);
    ML->setRowStretch(2, 1);
    ML->setRowStretch(4, 1);
    auto *Go = new QHBoxLayout;
    Go->addWidget(chCopyData);
    Go->addStretch();
    Go->addWidget(btnGenSelectedField);
    ML->addLayout(Go, 5, 0, 1, 3);
    Pages->addWidget(Mig);

    // Designer page
    auto *Des = new QWidget(Pages);
    Des->setObjectName(QStringLiteral("pageDesign"));
    auto *DL = new QVBoxLayout(Des);
    Grid = new TsGridTableMod(0, colCount, Des);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({BiText(QStringLiteral("الاسم"), QStringLiteral("Name")), BiText(QStringLiteral("النوع"), QStringLiteral("Type")),
                                     BiText(QStringLiteral("حجم الحقل"), QStringLiteral("Size")),
                                     BiText(QStringLiteral("يمكن التكرار"), QStringLiteral("Allow Duplicate")),
                                     BiText(QStringLiteral("صورة"), QStringLiteral("Is Image")),
                                     BiText(QStringLiteral("ترتيب التصميم"), QStringLiteral("Design Order")),
                                     BiText(QStringLiteral("الحقل فارغ"), QStringLiteral("Allow Null")),
                                     BiText(QStringLiteral("اسم القائمة"), QStringLiteral("List Name")),
                                     BiText(QStringLiteral("رأس الشجرة"), QStringLiteral("Is Parent")), BiText(QStringLiteral("لون"), QStringLiteral("IsColor"))});
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Grid->horizontalHeader()->setSectionResizeMode(colName, QHeaderView::Stretch);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    auto *NameDelegate = new TFieldNameDelegate(colName, Grid);
    Grid->setItemDelegateForColumn(colName, NameDelegate);
    Grid->installEventFilter(NameDelegate);
    DL->addWidget(Grid, 1);
    auto *Rows = new QHBoxLayout;
    btnAddField = Button(Des, "btnAddField", QStringLiteral("اضافة حقل"), QStringLiteral("Add Field"));
    btnDeleteField = Button(Des, "btnDeleteField", QStringLiteral("حذف حقل"), QStringLiteral("Delete Field"));
    btnMoveUp = Button(Des, "btnMoveUp", QStringLiteral("لأعلى"), QStringLiteral("Move Up"));
    btnMoveDown = Button(Des, "btnMoveDown", QStringLiteral("لأسفل"), QStringLiteral("Move Down"));
    for (QPushButton *B : {btnAddField, btnDeleteField, btnMoveUp, btnMoveDown})
        Rows->addWidget(B);
    Rows->addStretch();
    DL->addLayout(Rows);
    auto *Cmds = new QHBoxLayout;
    btnNewTable = Button(Des, "btnNewTable", QStringLiteral("انشاء الجدول"), QStringLiteral("Create Table"));
    btnUpdate = Button(Des, "btnUpdate", QStringLiteral("تحديث الجدول"), QStringLiteral("Update table"));
    btnImageArchive = Button(Des, "btnImageArchive", QStringLiteral("صورة الى ارشيف"), QStringLiteral("Image To Archive"));
    btnResetOrder = Button(Des, "btnResetOrder", QStringLiteral("الغاء الترتيب"), QStringLiteral("Reset Order"));
    btnFixAuto = Button(Des, "btnFixAuto", QStringLiteral("استكمال AutoNo"), QStringLiteral("Fill  AutoNo"));
    for (QPushButton *B : {btnNewTable, btnUpdate, btnImageArchive, btnResetOrder, btnFixAuto})
        Cmds->addWidget(B);
    Cmds->addStretch();
    DL->addLayout(Cmds);
    Pages->addWidget(Des);

    auto *Bottom = new QHBoxLayout;
    Bar = new QProgressBar(this);
    Bar->setObjectName(QStringLiteral("Bar"));
    btnClose = Button(this, "btnClose", QStringLiteral("اغلاق"), QStringLiteral("Close"));
    Bottom->addWidget(Bar, 1);
    Bottom->addWidget(btnClose);
    Main->addLayout(Bottom);
    setMinimumSize(900, 520);

    // Every command runs behind the slot guard: a refusal has been shown and
    // ends the command, nothing more.
    auto Guard = [this](void (TMigrateDb::*Cmd)()) {
        // The member pointer is captured by value, so the returned slot stays valid after Guard
        // itself has gone out of scope.
        return [this, Cmd] {
            try {
                (this->*Cmd)();
            } catch (const EAbort &) {
            } catch (...) {
                ShowError(ExceptionText(std::current_exception()));
            }
        };
    };
    // The radio buttons are connected through clicked, which setChecked does not emit. The
    // handlers can therefore check their own button without being called a second time.
    connect(rbNewTable, &QRadioButton::clicked, this, Guard(&TMigrateDb::NewTableClick));
    connect(rbMigrateData, &QRadioButton::clicked, this, Guard(&TMigrateDb::MigrateDataClick));
    connect(btnSelectTable, &QPushButton::clicked, this, Guard(&TMigrateDb::SelectTableClick));
    connect(btnNewTable, &QPushButton::clicked, this, Guard(&TMigrateDb::CreateTableClick));
    connect(btnUpdate, &QPushButton::clicked, this, Guard(&TMigrateDb::UpdateTableClick));
    connect(btnImageArchive, &QPushButton::clicked, this, Guard(&TMigrateDb::ImageArchiveClick));
    connect(btnResetOrder, &QPushButton::clicked, this, Guard(&TMigrateDb::ResetOrderClick));
    connect(btnFixAuto, &QPushButton::clicked, this, Guard(&TMigrateDb::FixAutoClick));
    connect(btnAddField, &QPushButton::clicked, this, Guard(&TMigrateDb::AddFieldClick));
    connect(btnDeleteField, &QPushButton::clicked, this, Guard(&TMigrateDb::DeleteFieldClick));
    // The argument is the distance in rows: -1 moves the field up, 1 moves it down.
    connect(btnMoveUp, &QPushButton::clicked, this, [this] { MoveField(-1); });
    connect(btnMoveDown, &QPushButton::clicked, this, [this] { MoveField(1); });
    connect(btnClearSelec, &QPushButton::clicked, this, Guard(&TMigrateDb::ClearSelection));
    connect(btnGenSelectedField, &QPushButton::clicked, this, Guard(&TMigrateDb::GenSelectedFieldClick));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // cellChanged also fires when the program fills cells, which GridItemChanged ignores through
    // FFilling. A refused name has already been shown by ShowErrorAbort, so the abort simply ends
    // here.
    connect(Grid, &QTableWidget::cellChanged, this, [this](int R, int C) {
        try {
            GridItemChanged(R, C);
        } catch (const EAbort &) {
        }
    });
    connect(cbTabName2, &QListWidget::currentRowChanged, this, [this] { SourceTableClicked(); });
    FPreviewTimer = new QTimer(this);
    FPreviewTimer->setSingleShot(true);
    // With a zero interval and a single shot, the timer fires once control is back in the event
    // loop. Ticking 30 fields with Check All restarts it 30 times but reads the preview once.
    FPreviewTimer->setInterval(0);
    connect(FPreviewTimer, &QTimer::timeout, this, [this] { RefreshSourcePreview(); });
    connect(cbFieldName2, &QListWidget::itemChanged, FPreviewTimer, qOverload<>(&QTimer::start));
    // clicked is used here so that ClearSelection can untick the box without running this loop.
    connect(cbCheckAll, &QCheckBox::clicked, this, [this](bool On) {
        for (int I = 0; I < cbFieldName2->count(); ++I)
            cbFieldName2->item(I)->setCheckState(On ? Qt::Checked : Qt::Unchecked);
    });
    // The dialogs are named so the walk through the program finds them.
    auto OpenFile = [this](bool Workbook) {
        TFileAsk Ask;
        Ask.Kind = fkWorkbook;
        Ask.ObjectName = Workbook ? QStringLiteral("WorkbookFileDialog") : QStringLiteral("SourceFileDialog");
        Ask.Filter = Workbook ? BiText(QStringLiteral("ملفات اكسل (*.xls *.xlsx)"), QStringLiteral("Excel files (*.xls *.xlsx)"))
                              : BiText(QStringLiteral("قواعد البيانات (*.db *.sqlite *.sqlite3 *.mdb *.accdb);;كل الملفات (*)"),
                                       QStringLiteral("Databases (*.db *.sqlite *.sqlite3 *.mdb *.accdb);;All files (*)"));
        Ask.Setup = [](QFileDialog &D) {
            D.setLabelText(QFileDialog::Accept, BiText(QStringLiteral("فتح"), QStringLiteral("Open")));
            D.setLabelText(QFileDialog::Reject, BiText(QStringLiteral("الغاء"), QStringLiteral("Cancel")));
            D.setLabelText(QFileDialog::LookIn, BiText(QStringLiteral("البحث فى:"), QStringLiteral("Look in:")));
            D.setLabelText(QFileDialog::FileName, BiText(QStringLiteral("اسم الملف:"), QStringLiteral("File name:")));
            D.setLabelText(QFileDialog::FileType, BiText(QStringLiteral("نوع الملف:"), QStringLiteral("Files of type:")));
        };
        // An empty name means that no file was chosen, and the source already open stays as it is.
        if (const QString File = AskFileName(this, Ask); !File.isEmpty())
            OpenSource(File);
    };
    connect(btnOpenDB, &QPushButton::clicked, this, [OpenFile] { OpenFile(false); });
    connect(btnExcel, &QPushButton::clicked, this, [OpenFile] { OpenFile(true); });
    connect(btnServerDB, &QPushButton::clicked, this, [this] {
        QInputDialog D(this);
        D.setObjectName(QStringLiteral("ServerAddressDialog"));
        D.setWindowTitle(btnServerDB->text());
        D.setLabelText(BiText(QStringLiteral("عنوان الخادم:"), QStringLiteral("Server address:")));
        D.setTextValue(QStringLiteral("postgresql://user@127.0.0.1:5432/database"));
        D.setOkButtonText(BiText(QStringLiteral("موافق"), QStringLiteral("OK")));
        D.setCancelButtonText(BiText(QStringLiteral("الغاء"), QStringLiteral("Cancel")));
        D.resize(qMax(D.sizeHint().width(), 420), D.sizeHint().height());
        // A blank address is treated like Cancel; surrounding spaces are removed before it is
        // used.
        if (D.exec() == QDialog::Accepted && !D.textValue().trimmed().isEmpty())
            OpenSource(D.textValue().trimmed());
    });

    StyleForm(this);
    // The built-in types are set first, so the type boxes have entries even when PrepareWorkFiles
    // fails before it replaces them.
    FTypes = DesignTypes();
    try {
        LoadValueLists();
        PrepareWorkFiles();
    } catch (const EAbort &) {
    } catch (...) {
        ShowError(ExceptionText(std::current_exception()));
    }
    rbMigrateData->setChecked(true);
    // setChecked emits no clicked signal, so the page has to be set up by a direct call.
    MigrateDataClick();
}

// Grid is destroyed with the other child widgets by the base class, after this body has run and
// the form's own members are gone. A signal from it at that point would reach a half-destroyed
// form.
TMigrateDb::~TMigrateDb()
{
    // A name still being edited is committed when the window goes; this
    // form is no longer there to take it.
    disconnect(Grid, nullptr, this, nullptr);
}

// Fills the id and name pairs that RefreshGrid offers in the list column.
void TMigrateDb::LoadValueLists()
{
    // The first pair, 0 with an empty name, stands for no list. It is there even when nothing can
    // be loaded, so each list box has an entry to fall back on.
    FValueLists = {{0, QString()}};
    if (!MethodAdminClient)
        return;
    TClientDataSet Lists;
    OpenProviderDataSet(&Lists, QStringLiteral("Value_Lists"), QStringLiteral("Select * from ValueLists"), QString(), true);
    if (!Lists.Active())
        return;
    for (Lists.First(); !Lists.Eof(); Lists.Next())
        FValueLists.append({Lists.FieldByName(QStringLiteral("List_id"))->AsInteger(),
                            Lists.FieldByName(QStringLiteral("List_name"))->AsString()});
}

// Writes an empty design and the type table into the program folder and reads both back. Design
// and FTypes are then filled from what was read, so a folder that cannot be written shows up when
// the window opens.
void TMigrateDb::PrepareWorkFiles()
{
    const auto SaveAndRead = [](const QString &Name, const QByteArray &Bytes) {
        QFile F(AppPath() + Name);
        // The tests run in order and stop at the first failure. The flush is tested too, because a
        // write may only have filled the buffer and a full disk can show itself as late as that.
        if (!F.open(QIODevice::WriteOnly | QIODevice::Truncate) || F.write(Bytes) != Bytes.size() || !F.flush()) {
            const QString Why = F.errorString();
            throw Exception(BiText(QStringLiteral("تعذر تجهيز نافذة الجداول: %1"), QStringLiteral("The Tables window could not be prepared: %1"))
                                .arg(Why));
        }
        // Closed before the file is opened again by name for reading.
        F.close();
        return ReadXmlDataPacketFile(F.fileName());
    };
    TTableDesign Empty;
    Design.LoadPacket(XmlDataPacketBytes(SaveAndRead(QStringLiteral("MigTab.Temp"), Empty.PacketBytes())));
    TDataPacket Types;
    Types.Fields = {{QStringLiteral("Data_type"), ftWord}, {QStringLiteral("DataType"), ftWideString, 30}};
    for (const TDesignType &T : DesignTypes())
        Types.Rows.push_back({T.Code, T.Caption});
    const TDataPacket Back = SaveAndRead(QStringLiteral("DataType.Temp"), XmlDataPacketBytes(Types));
    // The columns are found by name, so their order in the file does not matter.
    const int Code = Back.IndexOf(QStringLiteral("Data_type")), Caption = Back.IndexOf(QStringLiteral("DataType"));
    // If either column is missing, FTypes keeps the built-in list set in the constructor.
    if (Code < 0 || Caption < 0)
        return;
    QList<TDesignType> Read;
    for (const QVariantList &R : Back.Rows)
        Read.append({R.value(Code).toInt(), R.value(Caption).toString()});
    FTypes = Read;
}

// Leaving edit mode drops the recorded deletions and renames, because they refer to the columns of
// one loaded table and would be wrong for the next. Entering it leaves both lists as they are.
void TMigrateDb::SetEditMode(bool On)
{
    Design.EditMode = On;
    if (!On) {
        Design.DeleteList.clear();
        Design.RenameList.clear();
    }
}

// Commands call this before using TableName, so that the name follows what stands in the box at
// that moment, without surrounding blanks.
void TMigrateDb::TakeTableName() { TableName = xTableName->text().trimmed(); }

// Stops the calling command by throwing when the user lacks the right to create and edit tables.
// Callers need no result to test, but must call it before the first change on the server.
void TMigrateDb::RequireRight()
{
    if (!CurrentUserInfo.TCreateEditTable)
        ShowErrorAbort(BiText(QStringLiteral("ليس لديك الصلاحية للقيام بهذه الوظيفة"), QStringLiteral("You don't have permission to do this task.")));
}

// Starts an empty design and opens the designer page with only Create Table enabled.
// SelectTableClick calls it too, and then sets the buttons the other way round for an existing
// table.
void TMigrateDb::NewTableClick()
{
    // Needed when SelectTableClick is the caller, since the user has not clicked the button then.
    rbNewTable->setChecked(true);
    SetEditMode(false);
    Design.Clear();
    xTableName->clear();
    Pages->setCurrentIndex(1);
    ClearSelection();
    // With the setting off, the system rows stay out of the grid and SendFieldList adds them just
    // for sending.
    if (ClientSetup.ShowallTableField)
        Design.AddSystemRows();
    btnNewTable->setEnabled(true);
    btnUpdate->setEnabled(false);
    btnImageArchive->setEnabled(false);
    RefreshGrid();
}

// Empties the design as well as the field ticks, so switching to this page discards unsent
// designer edits. The table name stays in its box, unlike in NewTableClick.
void TMigrateDb::MigrateDataClick()
{
    rbMigrateData->setChecked(true);
    SetEditMode(false);
    Design.Clear();
    Pages->setCurrentIndex(0);
    ClearSelection();
    RefreshGrid();
}

// Redraws Grid from Design. It has to be called after each change in the number or order of
// fields, because the combo boxes remember the row number they were built for.
void TMigrateDb::RefreshGrid()
{
    // Filling cells emits cellChanged. Without this flag GridItemChanged would write half-built
    // rows back into Design.
    FFilling = true;
    // Rows are rebuilt whole: the combo boxes of a row belong to its field.
    Grid->setRowCount(0);
    Grid->setRowCount(int(Design.Fields.size()));
    const QList<TDesignType> &Types = FTypes;
    for (int R = 0; R < Design.Fields.size(); ++R) {
        const TDesignField &F = Design.Fields.at(R);
        auto Text = [&](int C, const QString &T, bool Editable = true) {
            auto *I = new QTableWidgetItem(T);
            if (!Editable)
                I->setFlags(I->flags() & ~Qt::ItemIsEditable);
            Grid->setItem(R, C, I);
        };
        auto Check = [&](int C, bool On, bool Enabled = true) {
            auto *I = new QTableWidgetItem;
            // The flags are set afresh rather than added to the defaults, which leaves out the
            // editable flag: the cell takes a tick but no text.
            I->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | (Enabled ? Qt::ItemIsEnabled : Qt::NoItemFlags));
            I->setCheckState(On ? Qt::Checked : Qt::Unchecked);
            Grid->setItem(R, C, I);
        };
        Text(colName, F.Name);
        Text(colSize, QString::number(F.Size));
        // Duplicate is a number, and only the value 1 shows as ticked.
        Check(colDuplicate, F.Duplicate == 1);
        Check(colImage, F.IsImage);
        Text(colOrder, QString::number(F.DesignOrder));
        Check(colNull, F.AllowNull);
        // The parent and colour flags apply only to type code 8, the same code that enables the
        // list box further down. For other types the cells are drawn disabled.
        Check(colParent, F.IsParent, F.DataType == 8);
        Check(colColor, F.IsColor, F.DataType == 8);
        auto *Type = new QComboBox(Grid);
        Type->setObjectName(QStringLiteral("cbType%1").arg(R));
        for (const TDesignType &T : Types)
            Type->addItem(T.Caption, T.Code);
        // Type code 100 is shown as the entry for code 0, while the field keeps 100 until the user
        // picks a type. A code that is not in the list gives index -1, which leaves the box
        // without a choice.
        Type->setCurrentIndex(Type->findData(F.DataType == 100 ? 0 : F.DataType));
        // activated fires for a choice by the user, not for setCurrentIndex, so filling the grid
        // changes no field. R is the row at the time of building, hence the bounds test.
        connect(Type, &QComboBox::activated, this, [this, Type, R] {
            if (R < Design.Fields.size()) {
                Design.Fields[R].DataType = Type->currentData().toInt();
                // Choosing code 6 also turns the image flag on.
                if (Design.Fields[R].DataType == 6)
                    Design.Fields[R].IsImage = true;
                // IsList follows the type: choosing 8 sets it, choosing another type clears it.
                Design.Fields[R].IsList = Design.Fields[R].DataType == 8;
                // The type decides which other cells of the row are enabled, so the grid is drawn
                // again.
                RefreshGrid();
            }
        });
        Grid->setCellWidget(R, colType, Type);
        // The cell holds the choice too: a screen reader reads cells, not
        // the widgets drawn over them.
        Text(colType, Type->currentText(), false);
        auto *List = new QComboBox(Grid);
        for (const auto &L : FValueLists)
            List->addItem(L.second, L.first);
        // A list id that is no longer among the value lists gives -1, which becomes 0 and shows
        // the empty entry. The field's own ListId is not changed by that.
        List->setCurrentIndex(qMax(0, List->findData(F.ListId)));
        List->setEnabled(F.DataType == 8);
        connect(List, &QComboBox::activated, this, [this, List, R] {
            if (R < Design.Fields.size())
                Design.Fields[R].ListId = List->currentData().toInt();
            if (QTableWidgetItem *I = Grid->item(R, colList)) {
                // Keeps the change of cell text from coming back through GridItemChanged.
                FFilling = true;
                I->setText(List->currentText());
                FFilling = false;
            }
        });
        Grid->setCellWidget(R, colList, List);
        Text(colList, List->currentText(), false);
    }
    FFilling = false;
}

// Carries one edited cell into the matching field of Design. The type and list columns fall to the
// default case, because their combo boxes write to Design themselves.
void TMigrateDb::GridItemChanged(int Row, int Column)
{
    if (FFilling || Row >= Design.Fields.size())
        return;
    TDesignField &F = Design.Fields[Row];
    QTableWidgetItem *I = Grid->item(Row, Column);
    switch (Column) {
    case colName: {
        QString Error;
        // SetName decides whether the name is accepted. Accepted or not, the cell is then set to
        // the name Design holds, so the grid cannot show a refused one. This happens before
        // ShowErrorAbort, which does not return, and under FFilling, because setText would
        // otherwise call this method again.
        const bool Ok = Design.SetName(Row, I->text(), Error);
        FFilling = true;
        I->setText(Design.Fields.at(Row).Name);
        FFilling = false;
        if (!Ok)
            ShowErrorAbort(Error);
        break;
    }
    // toInt gives 0 for text that is not a whole number: 50 is stored as 50, but 50x as 0. The
    // design order below works the same way.
    case colSize: F.Size = I->text().toInt(); break;
    case colOrder: F.DesignOrder = I->text().toInt(); break;
    case colDuplicate: F.Duplicate = I->checkState() == Qt::Checked ? 1 : 0; break;
    case colImage: F.IsImage = I->checkState() == Qt::Checked; break;
    case colNull: F.AllowNull = I->checkState() == Qt::Checked; break;
    // Both flags stay false for any type other than code 8, even if the cell were ticked.
    case colParent: F.IsParent = F.DataType == 8 && I->checkState() == Qt::Checked; break;
    case colColor: F.IsColor = F.DataType == 8 && I->checkState() == Qt::Checked; break;
    default: break;
    }
}

// The grid is redrawn before the name cell is opened for editing, since the new row has no cells
// until then.
void TMigrateDb::AddFieldClick()
{
    const int R = Design.AddRow();
    RefreshGrid();
    Grid->setCurrentCell(R, colName);
    Grid->editItem(Grid->item(R, colName));
}

// DeleteRow may refuse and give the reason in Error; the command then ends before the grid is
// redrawn. With no current row, currentRow is -1 and nothing happens.
void TMigrateDb::DeleteFieldClick()
{
    const int R = Grid->currentRow();
    if (R < 0 || R >= Design.Fields.size())
        return;
    QString Error;
    if (!Design.DeleteRow(R, Error))
        ShowErrorAbort(Error);
    RefreshGrid();
}

// Moves the current field by Delta rows and keeps it selected. A move past either end is ignored.
void TMigrateDb::MoveField(int Delta)
{
    const int R = Grid->currentRow(), To = R + Delta;
    if (R < 0 || To < 0 || To >= Design.Fields.size())
        return;
    // Swapping whole fields carries their order numbers along, so these are swapped back
    // afterwards. With A at order 1 and B at order 2, moving A down first gives B 2, A 1, and
    // after the second swap B 1, A 2.
    Design.Fields.swapItemsAt(R, To);
    // The design order follows the grid's order.
    std::swap(Design.Fields[R].DesignOrder, Design.Fields[To].DesignOrder);
    RefreshGrid();
    Grid->setCurrentCell(To, colName);
}

// The card designs of Table whose documents name any of Fields, each with
// the fields it names: they need those fields chosen again after a rename.
static QString CardDesignsUsing(const QString &Table, const QStringList &Fields)
{
    // Without renamed fields there is nothing to look for, and the query is saved.
    if (Fields.isEmpty())
        return QString();
    TClientDataSet Designs;
    // Quotes in the table name are doubled, so that a name containing an apostrophe stays one SQL
    // literal.
    OpenProviderDataSet(&Designs, QStringLiteral("MigrateDb_Designs"),
                        QStringLiteral("Select r.Report_Name, r.Report from Table_Reports r, Table_List t where r.Table_id=t.Table_id "
                                       "and t.Table_Name='%1'").arg(QString(Table).replace(u'\'', QStringLiteral("''"))),
                        QString(), true);
    if (!Designs.Active())
        return QString();
    QStringList Lines;
    for (Designs.First(); !Designs.Eof(); Designs.Next()) {
        const QString Text = QString::fromUtf8(Designs.FieldByName(QStringLiteral("Report"))->AsBytes());
        QStringList Used;
        // Matches whole words without regard to case: a field No is found in [No], but not in
        // AutoNo or No_2, because letters, digits and underscores count as part of a word. The
        // name is escaped, so special characters in it are taken literally.
        for (const QString &F : Fields)
            if (Text.contains(QRegularExpression(QStringLiteral("(?<![\\w])%1(?![\\w])").arg(QRegularExpression::escape(F)),
                                                 QRegularExpression::CaseInsensitiveOption)))
                Used << F;
        if (!Used.isEmpty())
            Lines << Designs.FieldByName(QStringLiteral("Report_Name"))->AsString() + QStringLiteral(": ") + Used.join(QStringLiteral(", "));
    }
    return Lines.join(u'\n');
}

// Has the server check the change before it is sent, and asks the user about the values it would
// affect. Returns true when values must be converted and the user agreed, false when no conversion
// is needed. A refusal or a No leaves by exception. Altered receives the server's answer, which
// SendFieldList passes on with the update.
bool TMigrateDb::ConfirmAlteredValues(const QByteArray &Packet, QJsonArray &Altered)
{
    if (!MethodAdminClient->CheckTableSchema(TableName, Packet, Design.DeleteList, Design.RenameList, Altered))
        ShowErrorAbort(TableChangeRefusalText(MethodAdminClient->ErrorMessage()));
    // The answer becomes up to three texts, handled in order: a refusal ends the command, then
    // come the question about deleted values and the one about converted values.
    const TAlteredValuesText T = DescribeAlteredValues(TableName, Altered);
    if (!T.Refusal.isEmpty())
        ShowErrorAbort(T.Refusal);
    // A field that holds values goes only when the user says so.
    if (!T.Deletion.isEmpty() && !Sure(T.Deletion))
        throw EAbort();
    if (T.Conversion.isEmpty())
        return false;
    if (!Sure(T.Conversion))
        throw EAbort();
    return true;
}

// Sends the design to the server, as a new table or as a change of an existing one. The steps are
// validation, a temporary file with the field list, the check with the user for a change, and the
// transfer. It returns only on success; failures leave by exception, so the callers may go
// straight on.
bool TMigrateDb::SendFieldList(bool Create)
{
    RequireRight();
    // A new table has no earlier columns, so recorded renames and deletions have no meaning for
    // it.
    if (Create)
        SetEditMode(false);
    if (TableName.isEmpty())
        ShowErrorAbort(TableNameMsg());
    if (Design.Fields.isEmpty())
        ShowErrorAbort(BiText(QStringLiteral("لايمكن انشاء جدول فارغ"), QStringLiteral("Table has no fields")));
    // A name made only of blanks counts as missing.
    for (const TDesignField &F : Design.Fields)
        if (F.Name.trimmed().isEmpty())
            ShowErrorAbort(BiText(QStringLiteral("من فضلك ادخل اسم الحقل"), QStringLiteral("Please Enter Field Name")));
    // Read once, so that adding and removing the system rows below follow the same decision.
    const bool ShowAll = ClientSetup.ShowallTableField;
    // The packet must hold the system rows even when the grid hides them. They come out again once
    // the server has answered or the check has stopped the change.
    if (!ShowAll)
        Design.AddSystemRows();
    const QString File = TTable_Operation::NewTempFileName(QStringLiteral(".Temp"), true);
    {
        // The inner scope closes the file, so its content is written out before the file is opened
        // again for sending.
        QFile Out(File);
        if (!Out.open(QIODevice::WriteOnly) || Out.write(Design.PacketBytes()) < 0)
            ShowErrorAbort(BiText(QStringLiteral("تعذر حفظ قائمة حقول الجدول %1: %2"),
                                  QStringLiteral("The field list of table %1 could not be saved: %2"))
                               .arg(TableName, Out.errorString()));
    }
    // Designs that name a renamed field, found before the names change.
    QStringList Renamed;
    // Takes the old name from the start of each entry, between the opening bracket and the first
    // "].". In an entry that begins with [Name]. this pair is at position 5, so mid(1, 4) gives
    // Name.
    for (const QString &E : Design.RenameList.split(u'|', Qt::SkipEmptyParts))
        Renamed << E.mid(1, E.indexOf(QStringLiteral("].")) - 1);
    const QString Designs = Create ? QString() : CardDesignsUsing(TableName, Renamed);
    // The bar starts empty for this change: what the last one left must not
    // stand beside a question about this one.
    Bar->setValue(0);
    // Convert tells the server whether the user agreed to a conversion, and Asked returns the list
    // of altered values the question was about. For a new table they stay 0 and empty.
    int Convert = 0;
    QJsonArray Asked;
    if (!Create) {
        try {
            Convert = ConfirmAlteredValues(Design.PacketBytes(), Asked) ? 1 : 0;
        } catch (...) {
            // The change was refused or declined. The temporary file goes and the grid is drawn
            // again without the added rows, while the user's edits stay in Design for another try;
            // the exception then travels on to the guard.
            QFile::remove(File);
            if (!ShowAll)
                Design.RemoveSystemRows();
            RefreshGrid();
            throw;
        }
    }
    auto *Stream = new QFile(File);
    Stream->open(QIODevice::ReadOnly);
    Bar->setValue(0);
    // The bar counts the bytes of the file. Its range is an int, so a larger size is cut to
    // INT_MAX.
    Bar->setMaximum(int(qMin<qint64>(Stream->size(), INT_MAX)));
    TMyCallBack Callback(Bar);
    const bool Ok = Create ? MethodAdminClient->CreateTableSchema(TableName, Stream, &Callback, 0)
                           : MethodAdminClient->UpdateTableSchema(TableName, Stream, Design.DeleteList, Design.RenameList, &Callback, Convert,
                                                                  Asked);
    if (!Ok) {
        // The rows are removed and the grid redrawn before the message, because ShowErrorAbort
        // does not return.
        if (!ShowAll)
            Design.RemoveSystemRows();
        RefreshGrid();
        ShowErrorAbort(TableChangeRefusalText(MethodAdminClient->ErrorMessage()));
    }
    QFile::remove(File);
    Bar->setValue(Bar->maximum());
    // Reached only after the server accepted the list; a refused change must not be marked as
    // stored.
    Design.MarkStored();
    if (!ShowAll)
        Design.RemoveSystemRows();
    RefreshGrid();
    // After a rename the message also names the card designs that use the old field names.
    ShowMsg(Designs.isEmpty() ? DoneMsg()
                              : DoneMsg() + u'\n' + BiText(QStringLiteral("تصميمات الكروت التالية تستخدم حقولا تغير اسمها:"),
                                                            QStringLiteral("These card designs use renamed fields:")) +
                                    u'\n' + Designs);
    return true;
}

// SendFieldList throws on failure, so the buttons switch from creating to updating only when the
// table exists. ReloadTable then puts the designer into edit mode for it.
void TMigrateDb::CreateTableClick()
{
    TakeTableName();
    SendFieldList(true);
    btnNewTable->setEnabled(false);
    btnUpdate->setEnabled(true);
    btnImageArchive->setEnabled(true);
    ReloadTable();
}

// The reload gives the next update a fresh list to compare with; it is skipped when SendFieldList
// throws.
void TMigrateDb::UpdateTableClick()
{
    TakeTableName();
    SendFieldList(false);
    ReloadTable();
}

void TMigrateDb::ReloadTable()
{
    // The table as the server now holds it, as if picked again, so that
    // every later rename and deletion is recorded against its columns: a
    // list that is not the table's would make the server drop or empty them.
    try {
        // The empty file name makes LoadTable ask the server instead of reading a file left by the
        // picker.
        LoadTable(TableName, QString());
    } catch (...) {
        // Without the table's own list no change can be recorded safely:
        // the table has to be picked again.
        SetEditMode(false);
        Design.Clear();
        RefreshGrid();
        btnUpdate->setEnabled(false);
        btnImageArchive->setEnabled(false);
        // Passed on so that the guard can show the error, after the designer has been emptied and
        // its update buttons disabled.
        throw;
    }
}

// Loads a table's field list into Design and turns edit mode on. It tries the picker's file or,
// without one, the list stored with the table; if that gives nothing, it has the server describe
// the table. A failure leaves by exception before Design is touched.
void TMigrateDb::LoadTable(const QString &Name, const QString &SchemaFile)
{
    QByteArray Packet;
    if (!SchemaFile.isEmpty() && QFileInfo(SchemaFile).isFile()) {
        QFile F(SchemaFile);
        // A file that cannot be opened leaves Packet empty, which leads on to the server's
        // description.
        if (F.open(QIODevice::ReadOnly))
            Packet = F.readAll();
    } else {
        // The stored list keeps what the column list cannot say (required,
        // list, colour and parent flags), as the picker hands it out.
        TClientDataSet Stored;
        OpenProviderDataSet(&Stored, QStringLiteral("MigrateDb_Schema"),
                            QStringLiteral("Select TableSchema from Table_List where Table_Name='%1'").arg(QString(Name).replace(u'\'', QStringLiteral("''"))),
                            QString(), true);
        // A table without a stored list also leaves Packet empty and takes the same way.
        if (Stored.Active() && !Stored.Eof())
            Packet = Stored.FieldByName(QStringLiteral("TableSchema"))->AsBytes();
    }
    if (Packet.isEmpty()) {
        int ListId = 0;
        TMyCallBack Callback(Bar);
        // The call returns the description as a stream and sets ListId, the number by which
        // FreeFileList releases it.
        QIODevice *S = MethodAdminClient->GetTableSchema(Name, &Callback, 0, ListId);
        if (!S) {
            ShowError(TableChangeRefusalText(MethodAdminClient->ErrorMessage()));
            // Without any description there is nothing to edit: the window closes, and the abort
            // ends the command without a second message.
            reject();
            throw EAbort();
        }
        TTable_Operation Op;
        Op.FileName = TTable_Operation::NewTempFileName(QStringLiteral(".Xml"), true);
        // A description that did not reach the file whole is no empty table:
        // the user is told, and the grid keeps what it showed.
        QString Fault;
        {
            QFile F(Op.FileName);
            if (!F.open(QIODevice::WriteOnly))
                Fault = F.errorString();
            // Copies in blocks of up to 2048 bytes and stops at the first fault. Comparing the
            // written count with the block size also catches a partial write.
            while (Fault.isEmpty() && !S->atEnd()) {
                const QByteArray Block = S->read(2048);
                if (F.write(Block) != Block.size())
                    Fault = F.errorString();
            }
            if (Fault.isEmpty() && !F.flush())
                Fault = F.errorString();
        }
        // The server keeps the description until it is released.
        const bool Released = MethodAdminClient->FreeFileList(ListId);
        // The release has been requested by now, so a failed save does not skip it. The incomplete
        // file is removed before the message.
        if (!Fault.isEmpty()) {
            QFile::remove(Op.FileName);
            ShowErrorAbort(BiText(QStringLiteral("تعذر حفظ وصف الجدول %1: %2"), QStringLiteral("The description of table %1 could not be saved: %2"))
                               .arg(Name, Fault));
        }
        // The copy is whole: a description the server still holds is said,
        // and the list loads all the same.
        if (!Released) {
            const QString Why = MethodAdminClient->ErrorMessage();
            ShowError(BiText(QStringLiteral("لم يحرر الخادم وصف الجدول %1"), QStringLiteral("The server did not release the description of table %1"))
                          .arg(Name) +
                      (Why.isEmpty() ? QString() : QStringLiteral(": ") + Why));
        }
        // LoadSchemaFields gets an empty data set with the fields of a design packet and names the
        // resulting file in ListFile. Reading that file gives a packet that can be loaded like the
        // other two sources.
        TClientDataSet List;
        for (const TFieldDef &D : DesignPacketFields())
            List.AddField(D.Name, D.DataType, D.Size);
        List.CreateDataSet();
        QString ListFile;
        Op.LoadSchemaFields(&List, ListFile);
        QFile F(ListFile);
        if (!F.open(QIODevice::ReadOnly))
            ShowErrorAbort(BiText(QStringLiteral("تعذر قراءة وصف الجدول %1: %2"), QStringLiteral("The description of table %1 could not be read: %2"))
                               .arg(Name, F.errorString()));
        Packet = F.readAll();
    }
    Design.LoadPacket(Packet);
    if (!ClientSetup.ShowallTableField)
        Design.RemoveSystemRows();
    // Turned on last, when the list stands as loaded, because later renames and deletions are
    // counted from this state.
    SetEditMode(true);
    RefreshGrid();
}

// Lets the user pick a table and opens it in the designer. The image conversion and the order
// reset end here too, so that the changed list is loaded afresh.
void TMigrateDb::SelectTableClick()
{
    SetEditMode(false);
    int Id = 0;
    QString Name, CustomSql, SchemaFile, Lists, Parent;
    // A cancelled picker or an id that is not positive leaves the grid and the table name
    // unchanged.
    if (!SelectTable(Id, Name, CustomSql, SchemaFile, Lists, Parent, true) || Id <= 0)
        return;
    // The designer page first: opening it enables Create Table for a new
    // table, which a picked table must not keep.
    if (!rbNewTable->isChecked())
        NewTableClick();
    Pages->setCurrentIndex(1);
    ClearSelection();
    btnNewTable->setEnabled(false);
    btnUpdate->setEnabled(true);
    btnImageArchive->setEnabled(true);
    // The box is filled along with TableName, because the later commands take the name from the
    // box again.
    xTableName->setText(Name);
    TableName = Name;
    LoadTable(Name, SchemaFile);
    btnUpdate->setEnabled(true);
    btnImageArchive->setEnabled(true);
}

// Asks first, then checks the name and the right, and has the server convert the table's images to
// files.
void TMigrateDb::ImageArchiveClick()
{
    if (!Sure(BiText(QStringLiteral("تحويل الصور الى ملفات على السيرفر"), QStringLiteral("Convert image to files on server "))))
        return;
    TakeTableName();
    if (TableName.isEmpty())
        ShowErrorAbort(TableNameMsg());
    RequireRight();
    Bar->setValue(0);
    // At least 1, because a progress bar with a maximum of 0 shows a busy animation instead of a
    // position.
    Bar->setMaximum(qMax(1, MethodAdminClient->DCount(TableName, QString())));
    TMyCallBack Callback(Bar);
    if (!MethodAdminClient->UpgradeImageToArchive(TableName, &Callback))
        ShowErrorAbort(TableChangeRefusalText(MethodAdminClient->ErrorMessage()));
    Bar->setValue(Bar->maximum());
    ShowMsg(BiText(QStringLiteral("اكتمل التحويل"), QStringLiteral("Convert complted")));
    // The converted field list comes back through the picker.
    SelectTableClick();
}

// Has the server update the table's entry with three empty values, then lets the user pick the
// table again to see the result.
void TMigrateDb::ResetOrderClick()
{
    TakeTableName();
    if (TableName.isEmpty())
        ShowErrorAbort(TableNameMsg());
    // No question and no right check here: the server decides, and its
    // refusal (raised by the call) is what the user sees.
    try {
        MethodAdminClient->Update_TableList_Schema(TableName, QString(), QString(), QString());
    } catch (const EServerUnreachable &) {
        // Caught ahead of the general database error so that it reaches the guard unchanged,
        // instead of being worded as a refusal of the table change.
        throw;
    } catch (const EDBXError &E) {
        ShowErrorAbort(TableChangeRefusalText(E.Message()));
    }
    SelectTableClick();
}

// Works on the rows of the table named in the box. The field list is not loaded again afterwards,
// unlike after an image conversion.
void TMigrateDb::FixAutoClick()
{
    TakeTableName();
    RequireRight();
    if (TableName.isEmpty())
        ShowErrorAbort(TableNameMsg());
    TMyCallBack__ Callback(Bar);
    if (!MethodAdminClient->FixAutoEmpty(TableName, &Callback, 0))
        ShowErrorAbort(TableChangeRefusalText(MethodAdminClient->ErrorMessage()));
    ShowMsg(BiText(QStringLiteral("تمت العملية بنجاح "), QStringLiteral("Proccess complete")));
}

// ---------------------------------------------------------------------------
// Migration

void TMigrateDb::ClearSelection()
{
    // The items are unticked one by one, because setChecked below does not emit the clicked signal
    // that runs the Check All loop.
    for (int I = 0; I < cbFieldName2->count(); ++I)
        cbFieldName2->item(I)->setCheckState(Qt::Unchecked);
    cbCheckAll->setChecked(false);
}

// Opens a file or server address and lists its tables. The previous source is cleared first, so a
// failed open leaves an empty page, not the old tables under a new error. Returns false after
// showing the error.
bool TMigrateDb::OpenSource(const QString &File)
{
    ClearSelection();
    cbTabName2->clear();
    cbFieldName2->clear();
    DBAuto->setRowCount(0);
    DBGrid1->setRowCount(0);
    DBGrid1->setColumnCount(0);
    FTables.clear();
    FSourceFile.clear();
    FWorkbook = IsWorkbookFile(File);
    DBAuto->setVisible(FWorkbook);
    QList<TSourceTable> Tables;
    try {
        // Reading takes place off the interface thread and fills a local list. The members are set
        // only after it has succeeded, and an error raised while reading arrives in the catch
        // below.
        RunOffThread([&] { Tables = ReadSourceTables(File); });
    } catch (...) {
        ShowError(BiText(QStringLiteral("خطأ :"), QStringLiteral("Error Msg :")) + ExceptionText(std::current_exception()));
        return false;
    }
    // Set before a row is selected, because selecting one makes SourceTableClicked look up the
    // table here.
    FTables = Tables;
    FSourceFile = File;
    for (const TSourceTable &T : FTables)
        cbTabName2->addItem(T.Name);
    if (FWorkbook) {
        // A workbook becomes a table to edit once migrated.
        btnNewTable->setEnabled(false);
        btnUpdate->setEnabled(true);
        btnImageArchive->setEnabled(true);
    }
    // Selecting the first table fills its field list through currentRowChanged.
    if (!FTables.isEmpty())
        cbTabName2->setCurrentRow(0);
    return true;
}

void TMigrateDb::SourceTableClicked()
{
    cbFieldName2->clear();
    DBAuto->setRowCount(0);
    const int R = cbTabName2->currentRow();
    // The row is -1 when the list has been cleared; the field lists then stay empty.
    if (R < 0 || R >= FTables.size())
        return;
    const TSourceTable &T = FTables.at(R);
    DBAuto->setRowCount(int(T.Columns.size()));
    for (int I = 0; I < T.Columns.size(); ++I) {
        const TSourceColumn &C = T.Columns.at(I);
        auto *Item = new QListWidgetItem(C.Name, cbFieldName2);
        Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
        Item->setCheckState(Qt::Unchecked);
        auto *Orig = new QTableWidgetItem(C.Name);
        // The original name is fixed; only the converted name beside it can be edited.
        Orig->setFlags(Orig->flags() & ~Qt::ItemIsEditable);
        DBAuto->setItem(I, 0, Orig);
        DBAuto->setItem(I, 1, new QTableWidgetItem(C.Target));
    }
    // Started explicitly too, so that a table without columns, which adds no items, still clears
    // the old preview.
    FPreviewTimer->start();
}

// Shows at most PreviewRows rows of the selected sheet. Only workbooks have a preview; for other
// sources the grid is just emptied.
void TMigrateDb::RefreshSourcePreview()
{
    DBGrid1->clear();
    DBGrid1->setRowCount(0);
    DBGrid1->setColumnCount(0);
    const int R = cbTabName2->currentRow();
    if (!FWorkbook || R < 0 || R >= FTables.size())
        return;
    // The table and the file name are copied, so the reading thread works on its own values and
    // not on members of the form.
    const TSourceTable Table = FTables.at(R);
    // With no field ticked, the preview shows all columns.
    QList<TSourceColumn> Columns = ChosenColumns();
    if (Columns.isEmpty())
        Columns = Table.Columns;
    if (Columns.isEmpty())
        return;
    QList<QVariantList> Rows;
    const QString File = FSourceFile;
    try {
        RunOffThread([&] { Rows = ReadSourcePreview(File, Table.Name, Columns, PreviewRows); });
    } catch (...) {
        ShowMsg(BiText(QStringLiteral("تعذر قراءة البيانات من ملف اكسل، تأكد من أن الاستعلام %1 له معنى!"),
                       QStringLiteral("Unable to read data from Excel, make sure the query %1 is meaningful!"))
                    .arg(File));
        return;
    }
    QStringList Titles;
    for (const TSourceColumn &C : Columns)
        Titles << C.Name;
    DBGrid1->setColumnCount(int(Columns.size()));
    DBGrid1->setHorizontalHeaderLabels(Titles);
    DBGrid1->setRowCount(int(Rows.size()));
    // A row with too few values leaves cells empty, and values beyond the last column are dropped.
    for (int Row = 0; Row < Rows.size(); ++Row)
        for (int C = 0; C < Rows.at(Row).size() && C < Columns.size(); ++C) {
            const QVariant &V = Rows.at(Row).at(C);
            // Binary values appear as a marker, not as unreadable text.
            DBGrid1->setItem(Row, C, new QTableWidgetItem(V.typeId() == QMetaType::QByteArray ? QStringLiteral("(BLOB)") : V.toString()));
        }
    // Each column gets an equal share of the grid, less 5; never narrower
    // than 20, and one that would take nearly the whole grid gets 150.
    const int Width = DBGrid1->width(), Count = int(Columns.size());
    for (int C = 0; C < Count; ++C) {
        // At a width of 900, four columns get 225 - 5 = 220 each. Sixty columns would get 10 and
        // are raised to 20. A single column would get 895, which is more than 800, so it gets 150.
        int W = qRound(double(Width) / Count) - 5;
        if (W < 20)
            W = 20;
        if (W > Width - 100)
            W = 150;
        DBGrid1->horizontalHeader()->resizeSection(C, W);
    }
}

// Returns the ticked columns in source order, or an empty list when no table is selected. For a
// workbook the target name comes from the user's entry in DBAuto; for other sources it stays as
// the source reader gave it.
QList<TSourceColumn> TMigrateDb::ChosenColumns() const
{
    QList<TSourceColumn> Out;
    const int R = cbTabName2->currentRow();
    if (R < 0 || R >= FTables.size())
        return Out;
    const TSourceTable &T = FTables.at(R);
    for (int I = 0; I < cbFieldName2->count() && I < T.Columns.size(); ++I)
        if (cbFieldName2->item(I)->checkState() == Qt::Checked) {
            TSourceColumn C = T.Columns.at(I);
            // The cell is tested because a table widget returns null where no item has been set.
            if (FWorkbook && DBAuto->item(I, 1))
                C.Target = DBAuto->item(I, 1)->text().trimmed();
            Out << C;
        }
    return Out;
}

// Creates the table named in the box from the ticked columns and copies the rows if asked. The
// checks and the table definition come before the import begins, so a mistake found there has
// changed nothing on the server. Afterwards the source is cleared and the buttons are set for
// updating.
void TMigrateDb::GenSelectedFieldClick()
{
    SetEditMode(false);
    TakeTableName();
    if (TableName.isEmpty())
        ShowErrorAbort(TableNameMsg());
    RequireRight();
    // An empty sheet gets its own message before the columns are looked at.
    if (const int R = cbTabName2->currentRow(); R >= 0 && R < FTables.size())
        if (const QString Empty = EmptySheetMessage(FTables.at(R)); !Empty.isEmpty())
            ShowErrorAbort(Empty);
    const QList<TSourceColumn> Columns = ChosenColumns();
    QString Definition;
    try {
        Definition = BuildCreateTableText(TableName, Columns, IsAccess);
    } catch (const Exception &E) {
        ShowErrorAbort(E.Message());
    }
    Bar->setValue(0);
    // The returned text identifies this import in the calls that follow; an empty one means that
    // the server refused to begin.
    const QString Import = MethodAdminClient->BeginTableImport(TableName, Definition);
    if (Import.isEmpty())
        ShowErrorAbort(MethodAdminClient->ErrorMessage());
    if (chCopyData->isChecked())
        SendSourceRows(Import, FTables.at(cbTabName2->currentRow()), Columns);
    // Reached only when all blocks were accepted, since SendSourceRows throws otherwise.
    if (!MethodAdminClient->FinishTableImport(Import))
        ShowErrorAbort(MethodAdminClient->ErrorMessage());
    // An unknown row count leaves the maximum at 0, which shows as busy. Raising it to 1 lets the
    // bar end full.
    Bar->setMaximum(qMax(1, Bar->maximum()));
    Bar->setValue(Bar->maximum());
    ShowMsg(DoneMsg());
    // The designer now edits the new table.
    btnNewTable->setEnabled(false);
    btnUpdate->setEnabled(true);
    btnImageArchive->setEnabled(true);
    // The source lists are emptied, so migrating another table requires opening the source again.
    cbTabName2->clear();
    cbFieldName2->clear();
    DBAuto->setRowCount(0);
    DBAuto->setVisible(false);
    DBGrid1->setRowCount(0);
    DBGrid1->setColumnCount(0);
    FTables.clear();
    FSourceFile.clear();
    SetEditMode(true);
}

// Reads the source in blocks and sends each to the import before taking the next. It returns when
// the source is exhausted and leaves by exception on a failure of either side.
void TMigrateDb::SendSourceRows(const QString &Import, const TSourceTable &Table, const QList<TSourceColumn> &Columns)
{
    // The bar counts each row twice: read, then stored by the server.
    Bar->setValue(0);
    // For 1000 rows the maximum is 2000. A row count that is not known gives 0, a busy bar, and
    // the doubled count is cut to INT_MAX, the limit of the bar's range.
    Bar->setMaximum(Table.RowCount > 0 ? int(qMin<qint64>(Table.RowCount * 2, INT_MAX)) : 0);
    // The guarded pointer turns null if the bar is destroyed, so a late progress report from the
    // pipe does no harm.
    QPointer<QProgressBar> B = Bar;
    TSourceBlockPipe Pipe(FSourceFile, Table.Name, Columns, [B](qint64 N) {
        // Adds to the present value, because the bar is also handed to the callback used for
        // sending, and stops at the maximum.
        if (B && B->maximum() > 0)
            B->setValue(int(qMin<qint64>(B->value() + N, B->maximum())));
    });
    TMyCallBack Callback(Bar);
    QByteArray Block;
    for (;;) {
        try {
            // Take fills Block and returns false when there are no more rows.
            if (!Pipe.Take(Block))
                break;
        } catch (...) {
            // The source failed: what was sent goes.
            MethodAdminClient->CancelTableImport(Import);
            ShowErrorAbort(ExceptionText(std::current_exception()));
        }
        // A refused block ends the import on the server.
        if (!MethodAdminClient->AppendImportRows(Import, Block, &Callback))
            ShowErrorAbort(MethodAdminClient->ErrorMessage());
    }
}

// Runs the window modally without an owner. The guarded pointer is null if the window was
// destroyed meanwhile, and deleting null does nothing.
bool ShowMigrateDb()
{
    QPointer<TMigrateDb> Form = new TMigrateDb(nullptr);
    const bool Ok = Form->exec() == QDialog::Accepted;
    delete Form.data();
    return Ok;
}

void RegisterTableDesignerOpener()
{
    // Ties the window to the menu entry of this name; whether it was accepted is not used there.
    RegisterMenuOpener(QStringLiteral("mNewTable"), [] { ShowMigrateDb(); });
}
