// The clock setup window against a real halvero-server: a new clock's
// defaults and its save, the settings rows of each connection type (the
// password masked, never in the log), the kinds that fix the connection, the
// checks before saving, and who may open the window or change clocks; with a
// picture of the window in both languages.
#include "Client/Source/Clocks/Setup_Clock.h"
#include "Client/Source/Core/SecurityTestSupport.h"
#include "Client/Source/Core/SelectTable.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_dbControls.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Devices/Amano.h"
#include "Platform/Devices/DeviceDrivers.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_Buttons.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include "Support/FieldList.h"

namespace {

// A Clocks row written straight through a provider as the logged-in user;
// the server's refusal text, empty when it took the row.
QString AddClock(int Id, int Type, int Conn, const QString &Settings)
{
    TClientDataSet D;
    // Clock 0 is never stored by these tests, so the query serves to open the dataset with the
    // table's columns; the row itself comes from Append below.
    OpenProviderDataSet(&D, QStringLiteral("TestClocks"), QStringLiteral("Select * From Clocks Where Clock_ID=0"),
                        QString(), true);
    D.Append();
    D.FieldByName(QStringLiteral("Clock_ID"))->SetAsInteger(Id);
    D.FieldByName(QStringLiteral("Clock_Type"))->SetAsInteger(Type);
    D.FieldByName(QStringLiteral("Connection_Type"))->SetAsInteger(Conn);
    D.FieldByName(QStringLiteral("Settings"))->SetAsString(Settings);
    D.FieldByName(QStringLiteral("Terminal_ID"))->SetAsString(QStringLiteral("1"));
    D.FieldByName(QStringLiteral("Clock_Name"))->SetAsString(QStringLiteral("C%1").arg(Id));
    D.Post();
    // The empty string stands for success, so callers test isEmpty() for a row that must be taken
    // and contains() for a refusal. The message is read only when the apply fails.
    return ApplyProviderUpdates(&D, QStringLiteral("TestClocks"), false) ? QString() : MethodAdminClient->ErrorMessage();
}

// Asks the server rather than the window's dataset, so a check proves that the value really
// arrived. The tests count on an empty string when the row is not there.
QString Stored(int Id, const char *Field)
{
    return MethodAdminClient->DLookup(QStringLiteral("Clocks"), QLatin1String(Field), QStringLiteral("Clock_ID=%1").arg(Id));
}

// Finds the row by the key in column 0 and writes the value in column 1, so tests do not depend on
// row positions, which change with the connection type.
void SetCell(QTableWidget *T, const QString &Key, const QString &Value)
{
    for (int R = 0; R < T->rowCount(); ++R)
        if (T->item(R, 0)->text() == Key) {
            T->item(R, 1)->setText(Value);
            return;
        }
    // QFAIL marks the test as failed but returns from this helper alone; the calling test carries
    // on with its next line.
    QFAIL(qPrintable(QStringLiteral("no row ") + Key));
}

QStringList Keys(QTableWidget *T)
{
    QStringList L;
    for (int R = 0; R < T->rowCount(); ++R)
        L << T->item(R, 0)->text();
    return L;
}

// Picks an entry by its stored value, not by its position in the list. Qt sends activated for a
// user's pick but not for setCurrentIndex, so it is emitted here by hand to make the window react
// as it would to a person.
void Choose(QComboBox *C, int Value)
{
    C->setCurrentIndex(C->findData(Value));
    emit C->activated(C->currentIndex());
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() before each test. One
// server serves them all, so each test first deletes the clocks it finds and adds its own;
// otherwise ids and row order would depend on the test before.
class tst_Setup_Clock : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void newClockDefaultsAndSave();
    void settingsRowsAndPassword();
    void kindsThatFixTheConnection();
    void checksBeforeSaving();
    void serverRefusesWithoutTheRight();
    void duplicateIdKeepsThePasswordOutOfTheLog();
    void amanoPanel();
    void pictures();

private:
    TSecurityServer FServer;
    // Collects the messages the window shows and supplies the answers to its questions, so that no
    // test waits for a person.
    std::unique_ptr<TMsgRecorder> FMsgs;
    std::unique_ptr<TSetupClock> Open();
};

void tst_Setup_Clock::initTestCase()
{
    QVERIFY(FServer.Tmp.isValid());
    QVERIFY(FServer.Start());
}

void tst_Setup_Clock::init()
{
    // Logged in afresh for each test, because serverRefusesWithoutTheRight changes the user to the
    // clerk and may stop before it changes back.
    QVERIFY(FServer.LoginAdmin());
    FMsgs.reset(); // the one it replaced comes back first
    // The old recorder has to be gone before this line. Assigning straight away would build the
    // new one while the old was still in place, and destroying the old one afterwards would undo
    // the new one's hook.
    FMsgs = std::make_unique<TMsgRecorder>();
    // Some tests turn the layout to right-to-left, and a failed check returns from them early, so
    // the direction is set again here.
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

void tst_Setup_Clock::cleanupTestCase()
{
    FMsgs.reset();
    FServer.Stop();
}

// Builds the window directly, without going through ShowSetupClock, and hands it to the test,
// which closes it when the pointer goes out of scope.
std::unique_ptr<TSetupClock> tst_Setup_Clock::Open()
{
    auto F = std::make_unique<TSetupClock>();
    F->show();
    // Lets the pending show and layout events run, since later checks look at visibility, geometry
    // and a grabbed picture.
    QCoreApplication::processEvents();
    return F;
}

void tst_Setup_Clock::newClockDefaultsAndSave()
{
    MethodAdminClient->DeleteRecord(QStringLiteral("Clocks"), QStringLiteral("Clock_ID>0"));
    // Clock 2 alone leaves id 1 free and makes the row count 1. The expected id 3 therefore shows
    // that a new clock takes the highest id plus one, not the first gap and not the count plus
    // one.
    QVERIFY(AddClock(2, 1, 0, QString()).isEmpty());
    auto F = Open();
    QVERIFY(F->db->Active());
    F->btn_Add->Click();
    QCOMPARE(F->db->FieldByName(QStringLiteral("Clock_ID"))->AsInteger(), 3);
    QCOMPARE(F->edtName->text(), QStringLiteral("Clock3"));
    QCOMPARE(F->edtTerminal->text(), QStringLiteral("1"));
    // The captions are checked here and the stored numbers after the save: IDTI is type 4 and
    // Serial is connection 0.
    QCOMPARE(F->cmbType->currentText(), QStringLiteral("IDTI"));
    QCOMPARE(F->cmbConnType->currentText(), QStringLiteral("Serial"));
    QCOMPARE(Keys(F->SettingsVal), (QStringList{QStringLiteral("COM"), QStringLiteral("Baude")}));
    F->btn_Save->Click();
    // Any message at all would mean a complaint, so the last text is printed if the count is not
    // zero.
    QVERIFY2(FMsgs->Count() == 0, qPrintable(FMsgs->LastText()));
    QCOMPARE(Stored(3, "Clock_Name"), QStringLiteral("Clock3"));
    QCOMPARE(Stored(3, "Clock_Type"), QStringLiteral("4"));
    QCOMPARE(Stored(3, "Connection_Type"), QStringLiteral("0"));
    // Deleting goes to the server too.
    F->btn_Del->Click();
    QCOMPARE(Stored(3, "Clock_Name"), QString());
}

void tst_Setup_Clock::settingsRowsAndPassword()
{
    MethodAdminClient->DeleteRecord(QStringLiteral("Clocks"), QStringLiteral("Clock_ID>0"));
    // Settings are key=value lines parted by CR LF. Two of the four network keys are stored here,
    // so the table has to add the other two itself.
    QVERIFY(AddClock(5, 4, 2, QStringLiteral("IP Address=10.0.0.5\r\nTCP Port=5005")).isEmpty()); // IDTI
    auto F = Open();
    QCOMPARE(Keys(F->SettingsVal), (QStringList{QStringLiteral("IP Address"), QStringLiteral("TCP Port"),
                                                QStringLiteral("User Name"), QStringLiteral("Password")}));
    QCOMPARE(F->SettingsVal->item(0, 1)->text(), QStringLiteral("10.0.0.5"));
    QCOMPARE(F->SettingsVal->item(3, 1)->text(), QString()); // missing key: empty value
    SetCell(F->SettingsVal, QStringLiteral("Password"), QStringLiteral("4321"));
    // The password cell paints dots and is typed into a password box.
    auto *D = static_cast<TSecretDelegate *>(F->SettingsVal->itemDelegate());
    QStyleOptionViewItem Opt;
    // Called directly, this fills in the text that would be painted, so the mask can be checked
    // without looking at pixels.
    D->initStyleOption(&Opt, F->SettingsVal->model()->index(3, 1));
    // One dot for each character: "4321" gives four. The cell's own text stays as typed, which the
    // saved settings below confirm.
    QCOMPARE(Opt.text, QString(4, QChar(0x25CF)));
    // The same delegate serves the whole table, so an ordinary row must come through unmasked.
    D->initStyleOption(&Opt, F->SettingsVal->model()->index(0, 1));
    QCOMPARE(Opt.text, QStringLiteral("10.0.0.5"));
    // The editor is a child of the viewport but is owned here. Being declared after F, it is
    // destroyed first and takes itself off its parent, so it is not deleted twice.
    std::unique_ptr<QWidget> Ed(D->createEditor(F->SettingsVal->viewport(), Opt, F->SettingsVal->model()->index(3, 1)));
    QCOMPARE(qobject_cast<QLineEdit *>(Ed.get())->echoMode(), QLineEdit::Password);
    F->btn_Save->Click();
    QVERIFY2(FMsgs->Count() == 0, qPrintable(FMsgs->LastText()));
    // Every row is written in table order, the empty user name too, and no line break follows the
    // last one.
    QCOMPARE(Stored(5, "Settings"), QStringLiteral("IP Address=10.0.0.5\r\nTCP Port=5005\r\nUser Name=\r\nPassword=4321"));

    // Switching to Serial and editing a row keeps only that type's keys.
    Choose(F->cmbConnType, 0);
    QCOMPARE(Keys(F->SettingsVal), (QStringList{QStringLiteral("COM"), QStringLiteral("Baude")}));
    SetCell(F->SettingsVal, QStringLiteral("COM"), QStringLiteral("3"));
    F->btn_Save->Click();
    // The address, port and password from before are gone, and the untouched Baude row is kept as
    // an empty value.
    QCOMPARE(Stored(5, "Settings"), QStringLiteral("COM=3\r\nBaude="));
    QCOMPARE(Stored(5, "Connection_Type"), QStringLiteral("0"));
}

void tst_Setup_Clock::kindsThatFixTheConnection()
{
    MethodAdminClient->DeleteRecord(QStringLiteral("Clocks"), QStringLiteral("Clock_ID>0"));
    QVERIFY(AddClock(1, 3, 0, QString()).isEmpty()); // iGuard
    // The stored connection 0 does not suit this kind; the checks below expect the window to show
    // TCP/IP and its four rows in spite of it.
    QVERIFY(AddClock(2, 8, 0, QString()).isEmpty()); // Suprema with a serial connection stored
    QVERIFY(AddClock(3, 1, 0, QString()).isEmpty()); // Acroprint
    auto F = Open();
    // The checks walk the rows with First and Next, so they rely on the window listing the clocks
    // by id: 1, 2, 3.
    F->db->First();
    QVERIFY(!F->cmbConnType->isEnabled());
    QVERIFY(!F->cmbConfig->isEnabled());
    F->db->Next();
    QCOMPARE(F->cmbConnType->currentText(), QStringLiteral("TCP/IP"));
    QCOMPARE(Keys(F->SettingsVal).size(), 4);
    QVERIFY(F->cmbConnType->isEnabled());
    F->db->Next();
    QVERIFY(F->cmbConfig->isEnabled());
    // The value 2 is the entry's data, and that same number is expected in Config_ID after the
    // save.
    Choose(F->cmbConfig, 2);
    F->btn_Save->Click();
    QCOMPARE(Stored(3, "Config_ID"), QStringLiteral("2"));
}

void tst_Setup_Clock::checksBeforeSaving()
{
    MethodAdminClient->DeleteRecord(QStringLiteral("Clocks"), QStringLiteral("Clock_ID>0"));
    auto F = Open();
    // An empty list: only adding, and no kind or connection shown.
    QVERIFY(F->btn_Add->isEnabled());
    QVERIFY(!F->btn_Save->isEnabled());
    QVERIFY(!F->btn_Del->isEnabled());
    QCOMPARE(F->cmbType->currentIndex(), -1);
    QCOMPARE(F->cmbConnType->currentIndex(), -1);
    F->btn_Add->Click();
    // A new clock starts with valid defaults, so the selection has to be cleared to reach this
    // check. The next step restores the connection and clears the kind, so that each message is
    // met on its own.
    F->cmbConnType->setCurrentIndex(-1);
    F->btn_Save->Click();
    QCOMPARE(FMsgs->LastText(), QStringLiteral("You must select connection type"));
    // A refused save leaves the row in insert state. The steps that follow correct this same row
    // instead of adding another, and so does a user.
    QCOMPARE(F->db->State(), dsInsert);
    F->cmbConnType->setCurrentIndex(0);
    F->cmbType->setCurrentIndex(-1);
    F->btn_Save->Click();
    QCOMPARE(FMsgs->LastText(), QStringLiteral("You must select the type of Clock"));
    // Settings a clock's program could not take are refused here already.
    Choose(F->cmbType, 9);
    Choose(F->cmbConnType, 2);
    SetCell(F->SettingsVal, QStringLiteral("IP Address"), QStringLiteral("1.2.3.4; rm -rf /"));
    F->btn_Save->Click();
    // Matched in part, because the message may carry more than the reason; it is printed when the
    // check fails.
    QVERIFY2(FMsgs->LastText().contains(QStringLiteral("Invalid IP address")), qPrintable(FMsgs->LastText()));
    QCOMPARE(F->db->State(), dsInsert);
    SetCell(F->SettingsVal, QStringLiteral("IP Address"), QStringLiteral("10.1.2.3"));
    F->btn_Save->Click();
    QCOMPARE(F->db->State(), dsBrowse);
    // In an empty table the first new clock gets id 1; the ones added below become 2, 3 and 4.
    QCOMPARE(Stored(1, "Clock_Type"), QStringLiteral("9"));

    // A ZKTeco clock on a COM port, and one behind a modem, are taken; a
    // phone number that is no phone number is not.
    F->btn_Add->Click();
    Choose(F->cmbType, 6);
    Choose(F->cmbConnType, 0);
    SetCell(F->SettingsVal, QStringLiteral("COM"), QStringLiteral("3"));
    F->btn_Save->Click();
    QVERIFY2(F->db->State() == dsBrowse, qPrintable(FMsgs->LastText()));
    QCOMPARE(Stored(2, "Connection_Type"), QStringLiteral("0"));
    QCOMPARE(Stored(2, "Settings"), QStringLiteral("COM=3\r\nBaude="));
    F->btn_Add->Click();
    Choose(F->cmbType, 6);
    // Connection 1 is the modem: its rows include both a COM port and a phone number.
    Choose(F->cmbConnType, 1);
    SetCell(F->SettingsVal, QStringLiteral("COM"), QStringLiteral("2"));
    SetCell(F->SettingsVal, QStringLiteral("Phone No"), QStringLiteral("555; reboot"));
    F->btn_Save->Click();
    QVERIFY2(FMsgs->LastText().contains(QStringLiteral("Invalid phone number")), qPrintable(FMsgs->LastText()));
    QCOMPARE(F->db->State(), dsInsert);
    // The space in the number is allowed; it was the other characters in "555; reboot" that made
    // the number invalid.
    SetCell(F->SettingsVal, QStringLiteral("Phone No"), QStringLiteral("555 0101"));
    F->btn_Save->Click();
    QVERIFY2(F->db->State() == dsBrowse, qPrintable(FMsgs->LastText()));
    QCOMPARE(Stored(3, "Connection_Type"), QStringLiteral("1"));

    // A comm key the clock cannot hold is refused rather than saved and then
    // ignored; the reasons come in the window's language.
    F->btn_Add->Click();
    Choose(F->cmbType, 6);
    Choose(F->cmbConnType, 2);
    SetCell(F->SettingsVal, QStringLiteral("IP Address"), QStringLiteral("10.1.2.4"));
    // Three ways to be wrong: not a number, seven digits and so above 999999, and below zero. All
    // three must give the same message and leave the row in insert state.
    for (const char *Key : {"abc", "1234567", "-5"}) {
        SetCell(F->SettingsVal, QStringLiteral("Password"), QLatin1String(Key));
        F->btn_Save->Click();
        QCOMPARE(FMsgs->LastText(), QStringLiteral("The comm key must be a whole number from 0 to 999999. Correct it in the clock setup."));
        QCOMPARE(F->db->State(), dsInsert);
    }
    // The window is already open in English. Turning the direction now shows that the language of
    // a reason is chosen when the save is tried.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    SetCell(F->SettingsVal, QStringLiteral("Password"), QStringLiteral("12345"));
    // Digits too many to be read as a number: refused, never checked (and
    // later polled) at the default port, each time it is saved.
    SetCell(F->SettingsVal, QStringLiteral("TCP Port"), QStringLiteral("\u0664\u0663\u0667\u0660\u0660\u0660\u0660\u0660\u0660\u0660\u0660"));
    // Saved twice without touching the cell, so that a first refusal cannot clear or change the
    // value and let the second save through.
    for (int Pass = 0; Pass < 2; ++Pass) {
        F->btn_Save->Click();
        QCOMPARE(FMsgs->LastText(), QStringLiteral("الإعداد \"TCP Port\" ليس عدداً صحيحاً. صحّحه في إعداد الساعات."));
        QCOMPARE(F->db->State(), dsInsert);
    }
    // This one can be read as a number but lies above 65535, the highest TCP port, so a different
    // message is expected.
    SetCell(F->SettingsVal, QStringLiteral("TCP Port"), QStringLiteral("99999"));
    F->btn_Save->Click();
    QCOMPARE(FMsgs->LastText(), QStringLiteral("منفذ TCP رقم 99999 غير صالح. صحّحه في إعداد الساعات."));
    QCOMPARE(F->db->State(), dsInsert);
    SetCell(F->SettingsVal, QStringLiteral("TCP Port"), QStringLiteral("4370"));
    F->btn_Save->Click();
    // Set back before the checks, so that a failure here does not leave the direction turned.
    QApplication::setLayoutDirection(Qt::LeftToRight);
    QVERIFY2(F->db->State() == dsBrowse, qPrintable(FMsgs->LastText()));
    // The comm key entered before the port trials must have survived every refused save.
    QVERIFY(Stored(4, "Settings").contains(QStringLiteral("Password=12345")));
}

void tst_Setup_Clock::serverRefusesWithoutTheRight()
{
    MethodAdminClient->DeleteRecord(QStringLiteral("Clocks"), QStringLiteral("Clock_ID>0"));
    QVERIFY(AddClock(1, 1, 0, QString()).isEmpty());
    // Every data right, but not "create/edit tables".
    const int Group = TSecurityServer::AddRow(0, QStringLiteral("ClockGroup"), QString(), 0, 8 | 16 | 32 | 64);
    QVERIFY(Group > 0);
    QVERIFY(TSecurityServer::AddRow(Group, QStringLiteral("clerk"), QStringLiteral("Clerk-Pass1"), 0, 8 | 16 | 32 | 64) > 0);
    QVERIFY(TSecurityServer::LoginAs(QStringLiteral("clerk"), QStringLiteral("Clerk-Pass1")));

    // The window does not open for the user.
    ShowSetupClock();
    QCOMPARE(FMsgs->LastText(), QStringLiteral("You don't have permission to do this task"));
    QVERIFY(!qobject_cast<TSetupClock *>(QApplication::activeModalWidget()));

    // Whatever the client sends, the server refuses.
    QVERIFY(AddClock(7, 1, 0, QString()).contains(QStringLiteral("premission")));
    QVERIFY(!MethodAdminClient->DeleteRecord(QStringLiteral("Clocks"), QStringLiteral("Clock_ID=1")));
    QVERIFY(!MethodAdminClient->Exec(UrlAndLetterEncode(QStringLiteral("UPDATE Clocks SET Clock_Name='x'"))));
    QVERIFY(!MethodAdminClient->Exec(UrlAndLetterEncode(QStringLiteral("INSERT INTO Clock_Config VALUES (9, 'x')"))));
    // Back to the administrator before reading, so that an empty answer means a missing row and
    // not a refused lookup.
    QVERIFY(FServer.LoginAdmin());
    // The name AddClock gave is still there, so neither the delete nor the update took effect.
    QCOMPARE(Stored(1, "Clock_Name"), QStringLiteral("C1"));
    QCOMPARE(Stored(7, "Clock_Name"), QString());
    // The administrator's change of a clock's kind is checked too.
    QVERIFY(AddClock(8, 12, 0, QString()).contains(QStringLiteral("Invalid Clock_Type")));
}

void tst_Setup_Clock::duplicateIdKeepsThePasswordOutOfTheLog()
{
    MethodAdminClient->DeleteRecord(QStringLiteral("Clocks"), QStringLiteral("Clock_ID>0"));
    QVERIFY(AddClock(4, 9, 2, QString()).isEmpty());
    QCOMPARE(AddClock(4, 9, 2, QStringLiteral("Password=987654")), QStringLiteral("Duplicate Clock id"));
    auto F = Open();
    // The new row would get id 5, one above the stored 4, so the clash has to be forced below.
    F->btn_Add->Click();
    F->edtClockId->setText(QStringLiteral("4"));
    // Text set from code is not typed text, so the field is set too and the save does not depend
    // on the box passing its value on.
    F->db->FieldByName(QStringLiteral("Clock_ID"))->SetAsInteger(4);
    Choose(F->cmbType, 9);
    Choose(F->cmbConnType, 2);
    SetCell(F->SettingsVal, QStringLiteral("IP Address"), QStringLiteral("10.1.2.3"));
    SetCell(F->SettingsVal, QStringLiteral("Password"), QStringLiteral("987654"));
    F->btn_Save->Click();
    QCOMPARE(FMsgs->LastText(), QStringLiteral("Duplicate Clock id"));
    QFile Log(LogFileName());
    QVERIFY(Log.open(QIODevice::ReadOnly));
    const QByteArray Text = Log.readAll();
    // Checked first, because a log without the refusal would also be without the password and
    // would prove nothing. The password was sent twice, by AddClock and by the window.
    QVERIFY(Text.contains("Duplicate Clock id"));
    QVERIFY(!Text.contains("987654"));
}

void tst_Setup_Clock::amanoPanel()
{
    MethodAdminClient->DeleteRecord(QStringLiteral("Clocks"), QStringLiteral("Clock_ID>0"));
    MethodAdminClient->DeleteRecord(QStringLiteral("Employees"), QStringLiteral("Emp_id>0"));
    const QString Dev = FServer.Tmp.filePath(QStringLiteral("amano"));
    QDir().mkpath(Dev);
    {
        // The block closes the three files at its end, so their contents are on disk before a
        // simulated terminal reads them.
        QFile Script(Dev + QStringLiteral("/simulator.txt"));
        QVERIFY(Script.open(QIODevice::WriteOnly));
        // Each line maps a path on the terminal to a file in this folder, so wdgl.txt and t.s10
        // are what the terminal hands out under those names.
        Script.write("file=\\\\updata\\wdgl.wds=wdgl.txt\nfile=\\\\updata\\7_2.s10=t.s10\n");
        QFile Index(Dev + QStringLiteral("/wdgl.txt"));
        QVERIFY(Index.open(QIODevice::WriteOnly));
        Index.write("7,x,af,2\n7,x,um,99\n");
        QFile T(Dev + QStringLiteral("/t.s10"));
        QVERIFY(T.open(QIODevice::WriteOnly));
        T.write("TPL");
    }
    // Five clocks, visited in this order by db->Next() below: a working one, one without an
    // address, another kind, one without a simulator, and one whose port is not a number.
    QVERIFY(AddClock(1, 7, 2, QStringLiteral("IP Address=10.2.2.2\r\nSimulator=") + Dev).isEmpty());
    QVERIFY(AddClock(2, 7, 2, QStringLiteral("Simulator=") + Dev).isEmpty()); // no address
    QVERIFY(AddClock(3, 4, 2, QStringLiteral("IP Address=10.0.0.5")).isEmpty());
    QVERIFY(AddClock(4, 7, 2, QStringLiteral("IP Address=10.2.2.3")).isEmpty()); // no simulated device
    QVERIFY(AddClock(5, 7, 2, QStringLiteral("IP Address=10.2.2.4\r\nTCP Port=abc\r\nSimulator=") + Dev).isEmpty());
    // The table outlives the clocks deleted above, so it is made and filled only when it is not
    // there yet.
    if (!MethodAdminClient->CheckIfTableExist(QStringLiteral("AmStaff"))) {
        auto *Stream = new QBuffer;
        Stream->setData(FieldListPacket({{QStringLiteral("AutoNo"), 1}, {QStringLiteral("Badge"), 0}, {QStringLiteral("Name_a"), 0}}));
        Stream->open(QIODevice::ReadOnly);
        QVERIFY2(MethodAdminClient->CreateTableSchema(QStringLiteral("AmStaff"), Stream, nullptr, 0),
                 qPrintable(MethodAdminClient->ErrorMessage()));
        TClientDataSet E;
        // The condition 1=0 matches no row; the dataset is opened for its columns, ready for
        // appending.
        OpenProviderDataSet(&E, QStringLiteral("TestEmployees"), QStringLiteral("Select * From AmStaff Where 1=0"),
                            QString(), true);
        int Id = 1;
        // One name in Arabic to test the encoding, and one with a comma, which cannot go into a
        // comma-separated list.
        for (const auto &[Badge, Name] : {std::pair{"7", "أحمد"}, std::pair{"8", "Smith, John"}}) {
            E.Append();
            E.FieldByName(QStringLiteral("AutoNo"))->SetAsInteger(Id++);
            E.FieldByName(QStringLiteral("Badge"))->SetAsString(QString::fromUtf8(Badge));
            E.FieldByName(QStringLiteral("Name_a"))->SetAsString(QString::fromUtf8(Name));
            E.Post();
        }
        QVERIFY2(ApplyProviderUpdates(&E, QStringLiteral("TestEmployees"), false), qPrintable(MethodAdminClient->ErrorMessage()));
    }
    // Lowered for this test, which includes a terminal that never answers, and put back to 120 at
    // the end.
    WriteIniValue(QStringLiteral("Clocks"), QStringLiteral("TimeLimit"), 1);
    auto F = Open();
    F->db->First();
    QVERIFY(F->pnlAmano->isVisible());

    // The employee table is picked in the table picker: its id and name are
    // shown, and the badge and name columns are chosen from its columns.
    QCOMPARE(F->edtAmanoTableId->text(), QStringLiteral("0"));
    QVERIFY(F->edtAmanoTable->text().isEmpty());
    QCOMPARE(F->cmbAmanoBadge->count(), 0);
    // The timer is started before the click because the picker is modal: mouseClick does not
    // return until it closes, and the timer fires inside its event loop to choose the table and
    // press OK.
    QTimer::singleShot(200, [] {
        if (auto *D = qobject_cast<TTableSearch *>(QApplication::activeModalWidget())) {
            D->db->Locate(QStringLiteral("Table_Name"), QStringLiteral("AmStaff"));
            D->btnOk->Click();
        }
    });
    QTest::mouseClick(F->xbtntable, Qt::LeftButton);
    QCOMPARE(F->edtAmanoTable->text(), QStringLiteral("AmStaff"));
    QCOMPARE(F->edtAmanoTableId->text(),
             MethodAdminClient->DLookup(QStringLiteral("Table_List"), QStringLiteral("Table_id"), QStringLiteral("Table_Name='AmStaff'")));
    QVERIFY(F->edtAmanoTableId->text().toInt() > 0);
    for (QComboBox *List : {F->cmbAmanoBadge, F->cmbAmanoName})
        for (const char *Column : {"AutoNo", "Badge", "Name_a"})
            QVERIFY2(List->findText(QLatin1String(Column)) >= 0, Column);
    F->cmbAmanoBadge->setCurrentIndex(F->cmbAmanoBadge->findText(QStringLiteral("Badge")));
    F->cmbAmanoName->setCurrentIndex(F->cmbAmanoName->findText(QStringLiteral("Name_a")));
    QVERIFY(Keys(F->SettingsVal).contains(QStringLiteral("Simulator")));
    // The folder identifies the device, so this is the same terminal the window talks to through
    // the Simulator setting. The test reads its files and calls but does not own it.
    TSimulatedAmano *Terminal = SimulatedDevices::Amano(Dev);
    QVERIFY(Terminal);

    // "No" to the question: nothing is asked of the terminal.
    FMsgs->Answers = {false};
    F->btnToAmano->Click();
    QVERIFY(Terminal->Calls.isEmpty());

    // The list goes to the terminal; the buttons are disabled while it does.
    FMsgs->Clear();
    FMsgs->Answers = {true};
    bool DisabledMeanwhile = false;
    // Fires while Click() is still running, provided the work lets events through; if it blocked,
    // the flag would stay false. F as context cancels the timer should the window go first.
    QTimer::singleShot(1, F.get(), [&] { DisabledMeanwhile = !F->btnFingersToAmano->isEnabled(); });
    F->btnToAmano->Click();
    QVERIFY(DisabledMeanwhile);
    QVERIFY(F->btnToAmano->isEnabled());
    QVERIFY2(FMsgs->LastText().contains(QStringLiteral("Download employees data to Amano is succeded.")), qPrintable(FMsgs->LastText()));
    QVERIFY(FMsgs->LastText().contains(QStringLiteral("1 unusable records were skipped."))); // the name with ","
    const QString Data = AppPath() + QStringLiteral("Clock-Data");
    // In Qt's permission bits 0x0070 is the group and 0x0007 is everyone else, so the folder with
    // the employees' data must be open to its owner alone.
    QCOMPARE(QFile::permissions(Data) & 0x0077, QFileDevice::Permissions());
    QCOMPARE(Terminal->Files.value(AmanoFiles::Employees),
             QByteArray("#WDDA$,xh,bh-NO,xm-Name,mm,gl,sr,zp,kh,zw,mj-1\r\n7,7,\xc3\xcd\xe3\xcf,,0,1980-10-31,0,AAA7,0000000000,0\r\n"));

    // Fingers from the terminal, then back to it; templates go afterwards.
    FMsgs->Answers = {true};
    F->btnFingersFromAmano->Click();
    QVERIFY2(FMsgs->LastText().contains(QStringLiteral("Downloaded fingers from Amano to PC is successfully.")),
             qPrintable(FMsgs->LastText()));
    QVERIFY(QFile::exists(Data + QStringLiteral("/7_2.s10")));
    FMsgs->Answers = {true};
    F->btnFingersToAmano->Click();
    QVERIFY2(FMsgs->LastText().contains(QStringLiteral("Downloaded fingers to Amano is successfully.")), qPrintable(FMsgs->LastText()));
    QCOMPARE(Terminal->Files.value(QStringLiteral("\\\\dwdata\\7_2.s10")), QByteArray("TPL"));
    // The row now carries what came from the terminal: 99 from the index line "7,x,um,99", and a 1
    // in the third place of the finger digits, which is finger 2 of 7_2.s10 counted from zero.
    QVERIFY(Terminal->Files.value(AmanoFiles::Employees).contains(",99,0,1980-10-31,0,AAA7,0010000000,0"));
    QVERIFY(!QFile::exists(Data + QStringLiteral("/7_2.s10")));

    // A terminal that does not answer: the failure is shown, the buttons come back.
    Terminal->Hang.insert(QStringLiteral("PutFile"));
    FMsgs->Answers = {true};
    F->btnFingersToAmano->Click();
    QVERIFY2(FMsgs->LastText().contains(QStringLiteral("did not answer")), qPrintable(FMsgs->LastText()));
    QVERIFY(F->btnFingersToAmano->isEnabled());
    // In the Arabic interface the terminal's failure is told in Arabic.
    qApp->setLayoutDirection(Qt::RightToLeft);
    FMsgs->Answers = {true};
    F->btnFingersToAmano->Click();
    qApp->setLayoutDirection(Qt::LeftToRight);
    QVERIFY2(FMsgs->LastText().contains(QStringLiteral("لم ترد آلة أمانو")), qPrintable(FMsgs->LastText()));
    Terminal->Hang.clear();

    // While the row is edited the buttons do nothing.
    const int Shown = FMsgs->Count();
    F->db->Edit();
    F->btnToAmano->Click();
    QCOMPARE(FMsgs->Count(), Shown);
    // Ends the edit without saving, so that the moves to the next clocks start from a row in
    // browse state.
    F->db->Cancel();

    // A clock without an address.
    F->db->Next();
    FMsgs->Answers = {true};
    F->btnToAmano->Click();
    QVERIFY2(FMsgs->LastText().contains(QStringLiteral("Please, enter the clock setting")), qPrintable(FMsgs->LastText()));
    // Not an Amano clock: no panel.
    F->db->Next();
    QVERIFY(!F->pnlAmano->isVisible());
    // Without a device library, and with a port that does not parse: said
    // in the interface's language with what to do, nothing asked of a
    // terminal at a default port.
    const int Calls = int(Terminal->Calls.size());
    qApp->setLayoutDirection(Qt::RightToLeft);
    F->db->Next();
    FMsgs->Answers = {true};
    F->btnToAmano->Click();
    // Kept aside, because the next click replaces the last message.
    const QString NoLibrary = FMsgs->LastText();
    F->db->Next();
    FMsgs->Answers = {true};
    F->btnToAmano->Click();
    qApp->setLayoutDirection(Qt::LeftToRight);
    QCOMPARE(NoLibrary, QStringLiteral("لا توجد مكتبة جهاز مثبتة لهذا النوع من الساعات؛ وإعداد \"Simulator\" الخاص به فارغ. "
                                       "وجّه إعداد \"Simulator\" الخاص بها في إعداد الساعات إلى جهاز محاكى."));
    QCOMPARE(FMsgs->LastText(), QStringLiteral("الإعداد \"TCP Port\" ليس عدداً صحيحاً. صحّحه في إعداد الساعات."));
    QCOMPARE(int(Terminal->Calls.size()), Calls);
    WriteIniValue(QStringLiteral("Clocks"), QStringLiteral("TimeLimit"), 120);
    // Drops the simulated devices, so it comes after the last use of Terminal.
    SimulatedDevices::Forget();
}

void tst_Setup_Clock::pictures()
{
    MethodAdminClient->DeleteRecord(QStringLiteral("Clocks"), QStringLiteral("Clock_ID>0"));
    // An Amano clock, so that its panel is in the picture.
    QVERIFY(AddClock(1, 7, 2, QStringLiteral("IP Address=10.0.0.5\r\nPassword=1234")).isEmpty());
    // The pictures go into the folder this variable names, which is created if needed.
    const QString Out = qEnvironmentVariable("HV_TEST_OUTPUT");
    QDir().mkpath(Out);
    for (const auto Dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        // Set before Open(), so that the window is built in the language being pictured.
        QApplication::setLayoutDirection(Dir);
        auto F = Open();
        QCOMPARE(F->windowTitle(), Dir == Qt::RightToLeft ? QStringLiteral("إعدادات الساعات") : QStringLiteral("Clock Settings"));
        // Compares two truths, so it also fails when the Arabic caption turns up in the English
        // window.
        QCOMPARE(F->btn_Save->text().contains(QStringLiteral("تخزين")), Dir == Qt::RightToLeft);
        // Only direct children, because geometry() is given in the parent's coordinates and can be
        // compared with the window's rect() for them alone. A widget reaching past the edge would
        // be cut off, and its name is printed.
        for (QWidget *W : F->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (W->isVisible())
                QVERIFY2(F->rect().contains(W->geometry()), qPrintable(W->objectName()));
        QVERIFY(F->grab().save(Out + (Dir == Qt::RightToLeft ? QStringLiteral("/SetupClock_ar.png")
                                                             : QStringLiteral("/SetupClock_en.png"))));
    }
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(tst_Setup_Clock)
#include "tst_Setup_Clock.moc"
