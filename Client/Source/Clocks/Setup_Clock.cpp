/*
 * Edits the Clocks rows in a modal dialog and runs employee and fingerprint exchanges with clocks
 * of type 7. The edits, grid and buttons reach the clock rows through ds, while the combo boxes
 * and the settings table are not bound to fields. Scrolling copies the current row into those
 * unbound controls; a user change puts the data set into edit, and the before-post handler checks
 * the values and writes type and connection back. Settings are kept as one text field of key=value
 * lines, rebuilt from the table whenever a cell changes. FRebuilding marks the times when code
 * rather than the user fills the controls. A post or delete is sent on to the server at once.
 */
#include "Client/Source/Clocks/Setup_Clock.h"
#include "Client/Source/Clocks/Clock_Manager_client.h"
#include "Client/Source/Clocks/Finger_Search.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/FormParts.h"
#include "Client/Source/Core/MainCommands.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/SelectTable.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Core/StyleForm.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_Labels.h"
#include "Library/K11/K11_BiStrings.h"
#include "Library/K11/K11_dbControls.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Base/Exceptions.h"
#include "Platform/Devices/ClockReasons.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/DataFormat.h"
#include "Platform/Data/DataSource.h"
#include "Platform/Devices/AmanoExchange.h"
#include "Platform/Devices/ClockDriver.h"
#include "Platform/Devices/DeviceDrivers.h"
#include "Platform/Base/ProgramPaths.h"
#include "Library/K11/K11.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace {

// Used both to open the Clocks rows and to send their changes back, so the two calls name the same
// provider.
const QString ProviderName = QStringLiteral("Setup_Clock");

// Rows of the settings editor for each connection type; the kinds read
// through a device library or control that is not installed add the
// simulated device they are pointed at.
QStringList SettingsKeys(int ConnectionType, int ClockType)
{
    QStringList Keys;
    switch (ConnectionType) {
    case 0: Keys = {QStringLiteral("COM"), QStringLiteral("Baude")}; break;
    case 1:
        Keys = {QStringLiteral("COM"),      QStringLiteral("Baude"),     QStringLiteral("WAIT"),
                QStringLiteral("Init Str"), QStringLiteral("Dial Mode"), QStringLiteral("Phone No")};
        break;
    case 2:
        Keys = {QStringLiteral("IP Address"), QStringLiteral("TCP Port"), QStringLiteral("User Name"),
                QStringLiteral("Password")};
        break;
    // An unknown connection type gives no rows at all, because it returns before the simulator row
    // can be appended.
    default: return {};
    }
    // Type 7 on connection 2 gives five rows: IP Address, TCP Port, User Name, Password and
    // Simulator. Type 4 on connection 0 gives just COM and Baude.
    if (ClockType == 2 || ClockType == 3 || ClockType == 5 || ClockType == 7)
        Keys << QStringLiteral("Simulator");
    return Keys;
}

// A table or column name the employee query may quote: letters, digits and "_".
bool PlainName(const QString &Name)
{
    // One letter or underscore and up to 63 more characters: names of 1 to 64 characters pass,
    // while an empty name or one starting with a digit, such as 2020_Staff, fails.
    static const QRegularExpression Re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    return Re.match(Name).hasMatch();
}

// The settings table uses the key text itself as the row's label, so renaming the Password key
// would also switch off its masking in TSecretDelegate.
bool IsSecret(const QString &Key) { return Key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0; }

} // namespace

// Builds the controls and hooks up the handlers without opening a data set itself. The rows are
// loaded by FxBeforeOpen, which runs through the BeforeOpen hook set near the end.
TSetupClock::TSetupClock(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("SetupClock"));
    resize(760, 650);
    db = new TClientDataSet(this);
    db->setObjectName(QStringLiteral("db"));
    dbConfig = new TClientDataSet(this);
    dbConfig->setObjectName(QStringLiteral("dbConfig"));
    ds = new TDataSource(this);
    ds->setObjectName(QStringLiteral("ds"));
    ds->SetDataSet(db);

    pnlTitle = NewTitlePanel(this, "pnlTitle", 760, 32, QStringLiteral("إعدادات الساعات"), QStringLiteral("Clock Settings"),
                             false);
    auto Label = [this](const char *Name, const QRect &R, const QString &A, const QString &E) {
        auto *L = new Tk11Label(this);
        L->setObjectName(QLatin1String(Name));
        L->setGeometry(R);
        L->Set_Caption_a(A);
        L->Set_Caption_e(E);
        return L;
    };
    auto Edit = [this](const char *Name, const QRect &R, const char *Field, int MaxLength) {
        auto *E = new Tk11dbEdit(this);
        E->setObjectName(QLatin1String(Name));
        E->setGeometry(R);
        E->SetDataSource(ds);
        E->SetDataField(QLatin1String(Field));
        if (MaxLength > 0)
            E->setMaxLength(MaxLength);
        return E;
    };
    lblId = Label("lblId", QRect(10, 44, 120, 22), QStringLiteral("مسلسل الساعة"), QStringLiteral("Clock ID"));
    edtClockId = Edit("edtClockId", QRect(140, 44, 80, 22), "Clock_ID", 3);
    lblTerminal = Label("lblTerminal", QRect(250, 44, 100, 22), QStringLiteral("معرف الساعة"), QStringLiteral("Terminal ID"));
    edtTerminal = Edit("edtTerminal", QRect(360, 44, 80, 22), "Terminal_ID", 3);
    lblName = Label("lblName", QRect(10, 74, 120, 22), QStringLiteral("اسم الساعة"), QStringLiteral("Clock Name"));
    edtName = Edit("edtName", QRect(140, 74, 300, 22), "Clock_Name", 50);

    lblType = Label("lblType", QRect(10, 104, 120, 22), QStringLiteral("نوع الساعة"), QStringLiteral("Clock Type"));
    cmbType = new QComboBox(this);
    cmbType->setObjectName(QStringLiteral("cmbType"));
    cmbType->setGeometry(140, 104, 180, 24);
    // The item data holds the type number, one more than the list position: the fourth name
    // carries 4, the type dbNewRecord picks. Code should go through currentData and findData, not
    // through the index.
    for (int I = 0; I < ClockTypeNames().size(); ++I)
        cmbType->addItem(ClockTypeNames()[I], I + 1);
    lblConn = Label("lblConn", QRect(340, 104, 120, 22), QStringLiteral("نوع الاتصال"), QStringLiteral("Connection Type"));
    cmbConnType = new QComboBox(this);
    cmbConnType->setObjectName(QStringLiteral("cmbConnType"));
    cmbConnType->setGeometry(470, 104, 120, 24);
    // The item data is the value stored in Connection_Type and the case number in SettingsKeys.
    // Serial must also stay first, since dbNewRecord selects it by index 0.
    cmbConnType->addItem(QStringLiteral("Serial"), 0);
    cmbConnType->addItem(QStringLiteral("Modem"), 1);
    cmbConnType->addItem(QStringLiteral("TCP/IP"), 2);
    lblConfig = Label("lblConfig", QRect(10, 134, 120, 22), QStringLiteral("متغيرات الساعة "),
                      QStringLiteral("Clock Configuration "));
    cmbConfig = new QComboBox(this);
    cmbConfig->setObjectName(QStringLiteral("cmbConfig"));
    cmbConfig->setGeometry(140, 134, 300, 24);

    SettingsVal = new QTableWidget(0, 2, this);
    SettingsVal->setObjectName(QStringLiteral("SettingsVal"));
    SettingsVal->setGeometry(10, 166, 740, 176);
    SettingsVal->setColumnWidth(0, 150);
    SettingsVal->setColumnWidth(1, 530);
    SettingsVal->verticalHeader()->hide();
    SettingsVal->setHorizontalHeaderLabels({BiText(QStringLiteral("الإعداد"), QStringLiteral("Setting")),
                                            BiText(QStringLiteral("القيمة"), QStringLiteral("Value"))});
    // A view does not take ownership of its delegate, so the table is given as parent to have the
    // delegate deleted with it.
    SettingsVal->setItemDelegate(new TSecretDelegate(SettingsVal));

    grdClocks = new TsDBGridMod(this);
    grdClocks->setObjectName(QStringLiteral("grdClocks"));
    grdClocks->setGeometry(10, 350, 740, 150);
    grdClocks->SetReadOnly(true);
    grdClocks->SetDataSource(ds);
    const struct {
        const char *Field, *A, *E;
        int Width;
    } Cols[] = {{"Clock_ID", "مسلسل", "Clock Id", 90},
                {"Terminal_ID", "معرف الساعة", "Terminal Id", 120},
                {"Clock_Name", "اسم الساعة", "Clock Name", 400}};
    for (const auto &C : Cols) {
        TacDBColumnmod *Col = grdClocks->Columns().Add();
        Col->SetFieldName(QLatin1String(C.Field));
        Col->Title()->SetCaption_a(QString::fromUtf8(C.A));
        Col->Title()->SetCaption_e(QString::fromUtf8(C.E));
        Col->SetWidth(C.Width);
    }

    auto Action = [this](const char *Name, int Left, const QString &A, const QString &E, TkActionType Act,
                         const QKeySequence &Key) {
        auto *B = new Tk11dbBitBtn(this);
        B->setObjectName(QLatin1String(Name));
        B->setGeometry(Left, 604, 100, 32);
        B->Set_Caption_a(A);
        B->Set_Caption_e(E);
        B->Set_HotKey(Key);
        B->Set_DataSource(ds);
        B->Set_DataAction(Act);
        return B;
    };
    btn_Add = Action("btn_Add", 10, QStringLiteral("اضافة"), QStringLiteral("Add"), atAdd, QKeySequence(Qt::Key_F12));
    btn_Save = Action("btn_Save", 120, QStringLiteral("تخزين"), QStringLiteral("Save"), atSave, QKeySequence(Qt::Key_F12));
    btn_Cancel = Action("btn_Cancel", 230, QStringLiteral("إهمال"), QStringLiteral("Cancel"), atCancel,
                        QKeySequence(Qt::CTRL | Qt::Key_F12));
    // Delete is wired to btn_DelClick below rather than to a ready data action, because the
    // settings table has to be emptied when the last row goes.
    btn_Del = Action("btn_Del", 340, QStringLiteral("إلغاء"), QStringLiteral("Delete"), atUserOnClick,
                     QKeySequence(Qt::CTRL | Qt::Key_Delete));
    btn_Del->Set_EnabledWhen(tkBrowsingNotEmpty);
    btn_Close = NewDialogButton(this, "btn_Close", QRect(650, 604, 100, 32), QStringLiteral("خروج"), QStringLiteral("Close"));
    connect(btn_Del, &Tk11BitBtn::OnClick, this, Guarded([this] { btn_DelClick(); }));
    connect(btn_Close, &Tk11BitBtn::OnClick, this, Guarded([this] { accept(); }));

    pnlAmano = new Tk11Panel(this);
    pnlAmano->setObjectName(QStringLiteral("pnlAmano"));
    pnlAmano->setGeometry(10, 506, 740, 90);
    pnlAmano->SetShowCaption(false);
    auto PanelLabel = [this](const char *Name, const QRect &R, const QString &A, const QString &E) {
        auto *L = new Tk11Label(pnlAmano);
        L->setObjectName(QLatin1String(Name));
        L->setGeometry(R);
        L->Set_Caption_a(A);
        L->Set_Caption_e(E);
        return L;
    };
    auto PanelEdit = [this](const char *Name, const QRect &R, const QString &Text) {
        auto *E = new QLineEdit(Text, pnlAmano);
        E->setObjectName(QLatin1String(Name));
        E->setGeometry(R);
        // Read-only, so the user sets the table through the picker button and cannot type a name
        // here.
        E->setReadOnly(true);
        return E;
    };
    auto PanelList = [this](const char *Name, const QRect &R) {
        auto *C = new QComboBox(pnlAmano);
        C->setObjectName(QLatin1String(Name));
        C->setGeometry(R);
        return C;
    };
    lblAmanoTable = PanelLabel("lblAmanoTable", QRect(6, 8, 86, 22), QStringLiteral("جدول الموظفين:"), QStringLiteral("Table:"));
    edtAmanoTableId = PanelEdit("edtAmanoTableId", QRect(94, 8, 38, 22), QStringLiteral("0"));
    xbtntable = new QPushButton(QStringLiteral("..."), pnlAmano);
    xbtntable->setObjectName(QStringLiteral("xbtntable"));
    xbtntable->setGeometry(134, 8, 26, 22);
    connect(xbtntable, &QPushButton::clicked, this, Guarded([this](bool) { xbtntableClick(); }));
    edtAmanoTable = PanelEdit("edtAmanoTable", QRect(162, 8, 104, 22), QString());
    lblAmanoBadge = PanelLabel("lblAmanoBadge", QRect(270, 8, 96, 22), QStringLiteral("كود الموظف"), QStringLiteral("Badge  field:"));
    cmbAmanoBadge = PanelList("cmbAmanoBadge", QRect(368, 8, 116, 22));
    lblAmanoName = PanelLabel("lblAmanoName", QRect(488, 8, 82, 22), QStringLiteral("حقل الاسم:"), QStringLiteral("Name field:"));
    cmbAmanoName = PanelList("cmbAmanoName", QRect(572, 8, 160, 22));
    auto PanelButton = [this](const char *Name, int Left, const QString &A, const QString &E, TAmanoExchange Which) {
        auto *B = new Tk11BitBtn(pnlAmano);
        B->setObjectName(QLatin1String(Name));
        B->setGeometry(Left, 44, 230, 34);
        B->Set_Caption_a(A);
        B->Set_Caption_e(E);
        // Which is captured by value, so each button keeps its own exchange after this lambda's
        // arguments are gone.
        connect(B, &Tk11BitBtn::OnClick, this, Guarded([this, Which] { AmanoClick(Which); }));
        return B;
    };
    btnToAmano = PanelButton("btnToAmano", 6, QStringLiteral("تحميل بيانات لأمانو"), QStringLiteral("Download to Amano"),
                             aeEmployeesTo);
    btnFingersFromAmano = PanelButton("btnFingersFromAmano", 254, QStringLiteral("تحميل البصمات من أمانو"),
                                      QStringLiteral("Fingers From Amano"), aeFingersFrom);
    btnFingersToAmano = PanelButton("btnFingersToAmano", 502, QStringLiteral("تحميل البصمات لأمانو"),
                                    QStringLiteral("Fingers to Amano"), aeFingersTo);
    // Stays hidden until ShowAmanoPanel finds a current row and type 7 selected.
    pnlAmano->hide();

    // activated fires for a choice by the user and not for setCurrentIndex, so filling the combo
    // boxes while scrolling does not put the row into edit. The choice itself reaches the
    // Connection_Type field only in dbBeforePost.
    connect(cmbConnType, qOverload<int>(&QComboBox::activated), this, Guarded([this](int) {
                PutIntoEdit();
                cmbConnTypeChange();
            }));
    connect(cmbType, qOverload<int>(&QComboBox::activated), this, Guarded([this](int) {
                PutIntoEdit();
                cmbTypeChange();
            }));
    connect(cmbConfig, qOverload<int>(&QComboBox::activated), this, Guarded([this](int) { ConfigChosen(); }));
    // Unlike activated, itemChanged also fires when code sets cells; SettingsValChanged relies on
    // FRebuilding to tell the two apart.
    connect(SettingsVal, &QTableWidget::itemChanged, this, Guarded([this](QTableWidgetItem *) { SettingsValChanged(); }));

    db->OnNewRecord = [this](TDataSet *) { dbNewRecord(); };
    db->BeforePost = [this](TDataSet *) { dbBeforePost(); };
    db->AfterPost = [this](TDataSet *) { dbAfterApply(); };
    db->AfterDelete = [this](TDataSet *) { dbAfterApply(); };
    db->AfterScroll = [this](TDataSet *) { dbAfterScroll(); };
    // Cancelling restores the fields but not the unbound controls, so they are filled again from
    // the row. If an insert into an empty table was cancelled there is no row to read, and the
    // settings rows are just removed.
    db->AfterCancel = [this](TDataSet *D) {
        if (D->IsEmpty())
            SettingsVal->setRowCount(0);
        else
            dbAfterScroll();
        ShowAmanoPanel();
    };

    Fx = new Tk11Form(this);
    Fx->SetOptions(FoAutoCenter | FoSavePosition);
    Fx->Set_Caption_a(QStringLiteral("إعدادات الساعات"));
    Fx->Set_Caption_e(QStringLiteral("Clock Settings"));
    Fx->BiStrings().Add(1, QStringLiteral("لابد من اختيار نوع الاتصال "), QStringLiteral("You must select connection type"));
    Fx->BiStrings().Add(2, QStringLiteral("يجب اختيار نوع الساعة"), QStringLiteral("You must select the type of Clock"));
    Fx->BiStrings().Add(3, QStringLiteral("الكود مكرر"), QStringLiteral("Duplicate Clock id"));
    // Turns a failure while loading into a cancelled opening. EAbort cancels without a message;
    // other standard exceptions show their text first.
    Fx->BeforeOpen = [this](QObject *, bool &Cancel) {
        try {
            FxBeforeOpen();
        } catch (const EAbort &) {
            Cancel = true;
        } catch (const std::exception &E) {
            ShowError(QString::fromUtf8(E.what()));
            Cancel = true;
        }
    };
    Fx->Loaded();
}

TSetupClock::~TSetupClock()
{
    // The data sets are children of the dialog and are destroyed by the base class, after this
    // body has deleted the controls. Handlers that touch controls are unhooked first, so a late
    // scroll or cancel event cannot reach a deleted widget.
    db->AfterScroll = nullptr;
    db->AfterCancel = nullptr;
    // The controls go before the data sets they show.
    qDeleteAll(findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
}

// Swaps only the text to be painted for as many dots as it has characters, so "abc" shows three.
// The item keeps the real value, which SettingsValChanged needs when it writes the settings back.
void TSecretDelegate::initStyleOption(QStyleOptionViewItem *Option, const QModelIndex &Index) const
{
    QStyledItemDelegate::initStyleOption(Option, Index);
    if (Secret(Index))
        Option->text = QString(Option->text.size(), QChar(0x25CF));
}

QWidget *TSecretDelegate::createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    QWidget *W = QStyledItemDelegate::createEditor(Parent, Option, Index);
    // The cast yields null if the base class made no editor or one of another kind, and that
    // editor is then returned unchanged.
    if (auto *E = qobject_cast<QLineEdit *>(W); E && Secret(Index))
        E->setEchoMode(QLineEdit::Password);
    return W;
}

bool TSecretDelegate::Secret(const QModelIndex &Index)
{
    // Decided from the key cell of the same row at each call, so it stays right after
    // cmbConnTypeChange has replaced the rows.
    return Index.column() == 1 && IsSecret(Index.sibling(Index.row(), 0).data().toString());
}

// Loads the configuration list before the clocks, because dbAfterScroll looks up the row's
// Config_ID in cmbConfig and would fall back to the blank entry if the list were still empty.
void TSetupClock::FxBeforeOpen()
{
    StyleForm(this);
    OpenProviderDataSet(dbConfig, QStringLiteral("Setup_Clock_Lookup"), QStringLiteral("Select * from Clock_Config"),
                        QString(), true);
    cmbConfig->clear();
    // The blank entry with value 0 must stay at index 0: dbNewRecord selects it by index, and
    // dbAfterScroll falls back to it for an unknown Config_ID.
    cmbConfig->addItem(QString(), 0);
    if (dbConfig->Active())
        for (dbConfig->First(); !dbConfig->Eof(); dbConfig->Next())
            cmbConfig->addItem(dbConfig->FieldByName(QStringLiteral("Config_name"))->AsString(),
                               dbConfig->FieldByName(QStringLiteral("Config_id"))->AsInteger());
    OpenProviderDataSet(db, ProviderName, QStringLiteral("Select * from Clocks"), QString(), true);
    // Starts with nothing selected. With no clocks in the table, dbAfterScroll returns early and
    // both boxes stay empty; otherwise it selects the values of the current row.
    cmbType->setCurrentIndex(-1);
    cmbConnType->setCurrentIndex(-1);
    if (db->Active())
        dbAfterScroll();
}

// Gives a new row its defaults and sets the unbound boxes to match, since dbAfterScroll leaves
// them alone during an insert. With a next ID of 7, the name becomes Clock7. The type and
// connection set here must agree with the boxes selected further down, because dbBeforePost saves
// what the boxes show.
void TSetupClock::dbNewRecord()
{
    const int Id = MethodAdminClient->Get_Next_ID(QStringLiteral("Clocks"), QStringLiteral("Clock_ID"), QString());
    db->FieldByName(QStringLiteral("Clock_ID"))->SetAsInteger(Id);
    db->FieldByName(QStringLiteral("Terminal_ID"))->SetAsString(QStringLiteral("1"));
    db->FieldByName(QStringLiteral("Clock_Name"))->SetAsString(QStringLiteral("Clock") + QString::number(Id));
    db->FieldByName(QStringLiteral("Connection_Type"))->SetAsInteger(0);
    db->FieldByName(QStringLiteral("Clock_Type"))->SetAsInteger(4);
    db->FieldByName(QStringLiteral("Config_ID"))->SetAsInteger(0);
    db->FieldByName(QStringLiteral("Autopoll"))->SetAsBoolean(false);
    FRebuilding = true;
    cmbType->setCurrentIndex(cmbType->findData(4));
    cmbConnType->setCurrentIndex(0);
    cmbConfig->setCurrentIndex(0);
    FRebuilding = false;
    cmbTypeChange();
    cmbConnTypeChange();
}

// Last gate before a row is stored: completes the ID, requires both choices, copies them into
// their fields, then checks the numbers and the settings. The code after each ShowErrorAbort
// counts on that call not returning.
void TSetupClock::dbBeforePost()
{
    TField *Id = db->FieldByName(QStringLiteral("Clock_ID"));
    // A cleared or zero ID is replaced by the next free one from the server instead of being
    // refused.
    if (Id->IsNull() || Id->AsInteger() == 0)
        Id->SetAsInteger(MethodAdminClient->Get_Next_ID(QStringLiteral("Clocks"), QStringLiteral("Clock_ID"), QString()));
    if (cmbConnType->currentIndex() < 0)
        ShowErrorAbort(Fx->GetBiText(1), cmbConnType);
    if (cmbType->currentIndex() < 0)
        ShowErrorAbort(Fx->GetBiText(2), cmbType);
    const int Type = cmbType->currentData().toInt(), Conn = cmbConnType->currentData().toInt();
    // Apart from the defaults of a new row, these two fields are written only here. Until the
    // post, the row still holds the old type and connection while the boxes show the new ones.
    db->FieldByName(QStringLiteral("Clock_Type"))->SetAsInteger(Type);
    db->FieldByName(QStringLiteral("Connection_Type"))->SetAsInteger(Conn);
    // Must come before the settings are read below, because it rewrites Terminal_ID and Settings
    // with Western digits.
    CheckNumberBoxes(Type);
    // A clock whose settings its program could not take is not saved.
    if (const auto Driver = CreateClockDriver(InternalCodeOfType(Type))) {
        const TClockSettings S = ReadClockSettings(db->FieldByName(QStringLiteral("Settings"))->AsString(),
                                                   db->FieldByName(QStringLiteral("Terminal_ID"))->AsString(), Conn,
                                                   Id->AsInteger());
        // A number too long to read would be checked, and then polled, at
        // its default: it is refused as a download refuses it.
        QString E = CheckSettingNumbers(S);
        // An empty text means no complaint. The driver is asked only once the numbers are known to
        // be readable.
        if (E.isEmpty())
            E = Driver->CheckSettings(S);
        if (!E.isEmpty())
            ShowErrorAbort(ClockReasonForUser(E), SettingsVal);
    }
}

void TSetupClock::CheckNumberBoxes(int Type)
{
    // Every number box takes Arabic-Indic digits as the digits they are,
    // kept as Western ones, and refuses anything else, naming the box.
    const auto Refuse = [](const QString &BoxArabic, const QString &BoxEnglish, QWidget *Box) {
        ShowErrorAbort(BiText(QStringLiteral("يجب أن تكون قيمة \"%1\" أرقاماً فقط.").arg(BoxArabic),
                              QStringLiteral("The value of \"%1\" must be a whole number, in digits only.").arg(BoxEnglish)),
                       Box);
    };
    static const QRegularExpression Digits(QStringLiteral("^[0-9]+$"));
    // Groups of digits parted by runs of spaces, slashes, semicolons or hyphens. "12", "1-5;8" and
    // "1 / 2" match; "5-" does not, because a separator must be followed by digits.
    static const QRegularExpression Terminals(QStringLiteral("^[0-9]+([ /;-]+[0-9]+)*$"));
    TField *Terminal = db->FieldByName(QStringLiteral("Terminal_ID"));
    const QString T = DataFormat::LatinDigits(Terminal->AsString()).trimmed();
    // An empty terminal ID is let through here.
    if (!T.isEmpty() && !Terminals.match(T).hasMatch())
        Refuse(QStringLiteral("معرف الساعة"), QStringLiteral("Terminal ID"), edtTerminal);
    // The field is set only if the text differs, so a value already in normal form is not written
    // again.
    if (T != Terminal->AsString())
        Terminal->SetAsString(T);

    TField *Settings = db->FieldByName(QStringLiteral("Settings"));
    // Accepts both line endings but joins with CR LF below, so a text stored with bare LF is
    // normalised at its next post.
    QStringList Lines = Settings->AsString().split(QRegularExpression(QStringLiteral("\r\n|\n")));
    for (QString &Line : Lines) {
        const int Eq = Line.indexOf(u'=');
        // Lines without "=" or with nothing before it are kept as they are.
        if (Eq <= 0)
            continue;
        const QString Key = Line.left(Eq).trimmed();
        // The ZKTeco comm key is a number too; other kinds' passwords are text.
        const bool CommKey = Type == 6 && Key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0;
        if (!IsNumberSetting(Key) && !CommKey)
            continue;
        const QString V = DataFormat::LatinDigits(Line.mid(Eq + 1)).trimmed();
        // An empty value is not an error here, and the line keeps whatever blanks it had after the
        // sign.
        if (V.isEmpty())
            continue;
        if (!Digits.match(V).hasMatch()) {
            if (CommKey)
                continue; // the kind's own check says what a comm key must be
            Refuse(Key, Key, SettingsVal);
        }
        // Keeps the key and the sign and replaces only the value: for a number setting X, "X= ٩٦"
        // becomes "X=96".
        Line = Line.left(Eq + 1) + V;
    }
    const QString Text = Lines.join(QStringLiteral("\r\n"));
    if (Text != Settings->AsString())
        Settings->SetAsString(Text);
}

// Runs after both post and delete, so each change goes to the server by itself and the dialog
// needs no separate apply step. On a false result the reason is read from MethodAdminClient.
void TSetupClock::dbAfterApply()
{
    if (!ApplyProviderUpdates(db, ProviderName, false))
        ShowError(MethodAdminClient->ErrorMessage());
}

// Copies the current row into the unbound controls. An insert is left out because dbNewRecord sets
// the controls itself.
void TSetupClock::dbAfterScroll()
{
    if (!db->Active() || db->IsEmpty() || db->State() == dsInsert)
        return;
    const int Type = db->FieldByName(QStringLiteral("Clock_Type"))->AsInteger();
    FRebuilding = true;
    // findData gives -1 for a type that is not in the list, which leaves the box empty;
    // dbBeforePost then refuses the row until a type is chosen.
    cmbType->setCurrentIndex(cmbType->findData(Type));
    cmbConnType->setCurrentIndex(cmbConnType->findData(db->FieldByName(QStringLiteral("Connection_Type"))->AsInteger()));
    cmbConfig->setCurrentIndex(std::max(0, cmbConfig->findData(db->FieldByName(QStringLiteral("Config_ID"))->AsInteger())));
    FRebuilding = false;
    // Has to follow the selections above, since the settings rows depend on both the connection
    // and the type shown in the boxes.
    cmbConnTypeChange();
    ShowAmanoPanel();
    cmbConfig->setEnabled(Type == 1);
    cmbConnType->setEnabled(Type != 3);
    // These two types are shown as TCP/IP whatever the row holds: a type 7 clock stored with
    // connection 0 still gets the IP Address and TCP Port rows. The stored field changes only when
    // the row is next posted.
    if (Type == 7 || Type == 8) {
        FRebuilding = true;
        cmbConnType->setCurrentIndex(cmbConnType->findData(2));
        FRebuilding = false;
        cmbConnTypeChange();
    }
}

void TSetupClock::cmbConnTypeChange()
{
    if (cmbConnType->currentIndex() < 0 || !db->Active())
        return;
    // Keys are matched trimmed and in lower case, and the first of duplicate keys wins. Only the
    // first "=" splits a line, so "Init Str=A=B" gives the value "A=B".
    QHash<QString, QString> Stored;
    for (const QString &Line : db->FieldByName(QStringLiteral("Settings"))->AsString().split(QRegularExpression(QStringLiteral("\r\n|\n")))) {
        const int Eq = Line.indexOf(u'=');
        if (Eq > 0 && !Stored.contains(Line.left(Eq).trimmed().toLower()))
            Stored.insert(Line.left(Eq).trimmed().toLower(), Line.mid(Eq + 1));
    }
    // The earlier value is put back at the end instead of plain false, so a caller that already
    // holds the flag keeps it.
    const bool Was = FRebuilding;
    // Setting the first cell already fires itemChanged while the key cells of later rows are still
    // null. Without the flag, SettingsValChanged would dereference them and overwrite Settings
    // with a half-built table.
    FRebuilding = true;
    const QStringList Keys = SettingsKeys(cmbConnType->currentData().toInt(), cmbType->currentData().toInt());
    SettingsVal->setRowCount(0);
    SettingsVal->setRowCount(int(Keys.size()));
    for (int R = 0; R < Keys.size(); ++R) {
        auto *K = new QTableWidgetItem(Keys[R]);
        // Enabled but not editable, so the user can change values and never the keys they are
        // saved under.
        K->setFlags(Qt::ItemIsEnabled);
        SettingsVal->setItem(R, 0, K);
        // A key that Settings does not hold gets an empty value. Stored keys with no row here stay
        // in the field until a cell is edited, so switching the connection back and forth loses
        // nothing by itself.
        SettingsVal->setItem(R, 1, new QTableWidgetItem(Stored.value(Keys[R].toLower())));
    }
    FRebuilding = Was;
}

// The type decides whether a Simulator row is shown, so the settings rows are rebuilt for a type
// change as well as for a connection change.
void TSetupClock::cmbTypeChange()
{
    cmbConfig->setEnabled(cmbType->currentData().toInt() == 1);
    cmbConnTypeChange();
    ShowAmanoPanel();
}

void TSetupClock::xbtntableClick()
{
    int Id = 0;
    QString Name, Sql, Schema, Lists, Parent;
    if (SelectTable(Id, Name, Sql, Schema, Lists, Parent, false))
        ChooseAmanoTable(Id, Name);
    else
        FillFieldNames();
}

void TSetupClock::ChooseAmanoTable(int TableId, const QString &Table)
{
    edtAmanoTableId->setText(QString::number(TableId));
    edtAmanoTable->setText(Table);
    // Reads the table name back from the edit, so the edit must be set first.
    FillFieldNames();
}

void TSetupClock::FillFieldNames()
{
    for (const QString &Column : TableColumnNames(edtAmanoTable->text().trimmed()))
        for (QComboBox *List : {cmbAmanoBadge, cmbAmanoName})
            if (List->findText(Column) < 0)
                List->addItem(Column);
}

// Goes by the type in the box, so the panel appears as soon as type 7 is picked. AmanoClick goes
// by the stored field in browse state, so its buttons do nothing until the row is saved.
void TSetupClock::ShowAmanoPanel()
{
    pnlAmano->setVisible(db->Active() && !db->IsEmpty() && cmbType->currentData().toInt() == 7);
}

// The flag backs up the disabled buttons: AmanoClick is public and can be called without them.
void TSetupClock::SetAmanoBusy(bool Busy)
{
    FAmanoBusy = Busy;
    for (Tk11BitBtn *B : {btnToAmano, btnFingersFromAmano, btnFingersToAmano})
        B->setEnabled(!Busy);
}

void TSetupClock::AmanoClick(TAmanoExchange Which)
{
    // The exchange takes its address and port from the stored fields, so a row being edited or
    // inserted is turned away, without a message.
    if (FAmanoBusy || !db->Active() || db->IsEmpty() || db->State() != dsBrowse
        || db->FieldByName(QStringLiteral("Clock_Type"))->AsInteger() != 7)
        return;
    // Indexed by TAmanoExchange, so the texts must stay in the order of the enum; the same holds
    // for Done below.
    static const struct {
        const char *A, *E;
    } Question[] = {{"سيتم تحميل بيانات الموظفين من البرنامج لجهاز الأمانو.",
                     "Download the employees data from the program to Amano machine."},
                    {"سيتم تحميل بصمات الموظفين من جهاز أمانو للكمبيوتر", "Download fingers from Amano to PC."},
                    {"سيتم تحميل بصمات الموظفين من جهاز الكمبيوتر إلى جهاز أمانو..", "Upload fingers from PC to Amano machine."}};
    if (!Sure(BiText(QString::fromUtf8(Question[Which].A), QString::fromUtf8(Question[Which].E))))
        return;
    // No second exchange while one runs (its waits handle events).
    struct TBusy {
        TSetupClock *F;
        // Frees the buttons on every way out of the function, including an exception thrown by one
        // of the checks below.
        ~TBusy() { F->SetAmanoBusy(false); }
    } Busy{this};
    SetAmanoBusy(true);
    // The connection is passed as 2, TCP/IP, whatever the row holds, and the terminal ID is left
    // empty.
    const TClockSettings S = ReadClockSettings(db->FieldByName(QStringLiteral("Settings"))->AsString(), QString(), 2,
                                               db->FieldByName(QStringLiteral("Clock_ID"))->AsInteger());
    if (S.IpAddress.trimmed().isEmpty())
        ShowErrorAbort(BiText(QStringLiteral("برجاء ضبط إعدادات الأله."),
                              QStringLiteral("Please, enter the clock setting (IP address and TCP Port).")),
                       SettingsVal);
    // A port that does not parse is said, never replaced by the default.
    if (const QString E = CheckSettingNumbers(S); !E.isEmpty())
        ShowErrorAbort(ClockReasonForUser(E), SettingsVal);
    QString Error;
    // A null result comes with its reason in Error and must be caught here, as Control is
    // dereferenced for the exchange.
    TSimulatedAmano *Control = SimulatedDevices::Amano(S.Simulator, &Error);
    if (!Control)
        ShowErrorAbort(ClockReasonForUser(Error), SettingsVal);

    // The reader of this clock gives the folder and time limit every clock uses.
    TClockTransReadClient Reader;
    Reader.Setup(QString(), QString(), QString(), QString(), QString(), layoutDirection(), true, InternalCodeOfType(7));
    const TClockRunContext Ctx = Reader.RunContext();
    TAmanoExchangeSettings X;
    X.DataFolder = Ctx.WorkDir;
    X.Session = {S.IpAddress.trimmed(), S.TcpPort, X.DataFolder, Ctx.TimeLimitMs};
    // The default encoding already in X is handed in as the fallback, so it need not be repeated
    // here.
    X.Encoding = ReadIniValue(QStringLiteral("Clocks"), QStringLiteral("AmanoEncoding"), X.Encoding).toString();
    X.KeepTemplates = ReadIniValue(QStringLiteral("Clocks"), QStringLiteral("KeepFingerData"), false).toBool();

    QList<TAmanoEmployee> Rows;
    if (Which == aeEmployeesTo) {
        const QString Table = edtAmanoTable->text().trimmed(), Id = cmbAmanoBadge->currentText().trimmed(),
                      Name = cmbAmanoName->currentText().trimmed();
        // The names become quoted identifiers inside the query text, where SQL parameters cannot
        // stand, so each must be a plain name. Staff with Badge and Name gives: Select "Badge",
        // "Name" From "Staff".
        if (!PlainName(Table) || !PlainName(Id) || !PlainName(Name))
            ShowErrorAbort(BiText(QStringLiteral("اسم الجدول أو الحقل غير صحيح."),
                                  QStringLiteral("The table or field name is not valid.")),
                           edtAmanoTable);
        TClientDataSet D;
        OpenProviderDataSet(&D, QStringLiteral("DownloadDataToAmanoQ1"),
                            QStringLiteral("Select \"%1\", \"%2\" From \"%3\"").arg(Id, Name, Table), QString(), true);
        // Fields are read by position, so the badge must stay first and the name second in the
        // query.
        if (D.Active())
            for (D.First(); !D.Eof(); D.Next())
                Rows << TAmanoEmployee{D.Fields()[0]->AsString(), D.Fields()[1]->AsString()};
        // Stops before the clock is contacted if there is nobody to send. A data set that did not
        // open also ends up here.
        if (Rows.isEmpty())
            ShowErrorAbort(BiText(QStringLiteral("لا توجد بيانات موظفين."), QStringLiteral("Employees data not exist.")));
    }

    const TAmanoExchangeResult R = Which == aeEmployeesTo   ? AmanoSendEmployees(*Control, X, Rows)
                                   : Which == aeFingersFrom ? AmanoFetchFingers(*Control, X)
                                                            : AmanoSendFingers(*Control, X);
    // Released before the message boxes below, so the buttons are usable again while a result is
    // shown. Busy repeats the call on return, which changes nothing.
    SetAmanoBusy(false);
    if (!R.Ok) {
        ShowError(ClockReasonForUser(R.Error));
        return;
    }
    static const struct {
        const char *A, *E;
    } Done[] = {{"تم تحميل بيانات الموظفين لآلة أمانو بنجاح.", "Download employees data to Amano is succeded."},
                {"تم تحميل بصمات الموظفين لجهاز الكمبيوتر بنجاح.", "Downloaded fingers from Amano to PC is successfully."},
                {"تم تحميل بصمات الموظفين لجهاز أمانو بنجاح.", "Downloaded fingers to Amano is successfully."}};
    QString Text = BiText(QString::fromUtf8(Done[Which].A), QString::fromUtf8(Done[Which].E));
    // Skipped records do not make the exchange a failure; their number is added to the success
    // message. arg runs on the finished BiText result and fills every %1 in it.
    if (R.Skipped > 0)
        Text += u'\n' + BiText(QStringLiteral("تم تخطي %1 من السجلات غير الصالحة."), QStringLiteral("%1 unusable records were skipped."))
                            .arg(R.Skipped);
    ShowMsg(Text);
}

// Moves a browsed row into edit and leaves an edit or insert already under way alone. In an empty
// table there is no row to edit, so it returns unless a new one is being inserted.
void TSetupClock::PutIntoEdit()
{
    if (!db->Active() || (db->IsEmpty() && db->State() != dsInsert))
        return;
    if (db->State() == dsBrowse)
        db->Edit();
}

void TSetupClock::SettingsValChanged()
{
    if (FRebuilding || !db->Active() || (db->IsEmpty() && db->State() != dsInsert))
        return;
    // The field is rebuilt from the visible rows alone, so the first edit after a connection
    // change drops the keys of the former connection. Two serial rows give "COM=1" and
    // "Baude=9600" joined by CR LF.
    QStringList Lines;
    for (int R = 0; R < SettingsVal->rowCount(); ++R)
        Lines << SettingsVal->item(R, 0)->text() + u'=' + (SettingsVal->item(R, 1) ? SettingsVal->item(R, 1)->text() : QString());
    PutIntoEdit();
    db->FieldByName(QStringLiteral("Settings"))->SetAsString(Lines.join(QStringLiteral("\r\n")));
}

void TSetupClock::ConfigChosen()
{
    PutIntoEdit();
    // In an empty table PutIntoEdit leaves the data set in browse, and this test then keeps the
    // choice from being written to a row that does not exist.
    if (db->State() != dsBrowse)
        db->FieldByName(QStringLiteral("Config_ID"))->SetAsInteger(cmbConfig->currentData().toInt());
}

void TSetupClock::btn_DelClick()
{
    if (!db->Active() || db->IsEmpty())
        return;
    // Triggers AfterDelete, which sends the deletion to the server before the lines below run.
    db->Delete();
    // dbAfterScroll returns early on an empty data set, so the rows of the deleted clock would
    // otherwise stay on screen.
    if (db->IsEmpty())
        SettingsVal->setRowCount(0);
}

void ShowSetupClock()
{
    // Checked before the dialog is built, so a user without the right does not cause the tables to
    // be opened.
    if (!CurrentUserInfo.TCreateEditTable) {
        ShowError(BiText(QStringLiteral("ليس لديك الصلاحيات لاداء هذه الوظيفة"),
                         QStringLiteral("You don't have permission to do this task")));
        return;
    }
    // Lives on the stack: exec blocks until the dialog closes, and the dialog is then destroyed
    // before its parent window.
    TSetupClock F(QApplication::activeWindow());
    F.exec();
}

// The opener captures nothing and builds a fresh dialog at each call, so no state carries over
// between openings.
void RegisterClockOpeners() { RegisterMenuOpener(QStringLiteral("Setupclocks1"), [] { ShowSetupClock(); }); }
