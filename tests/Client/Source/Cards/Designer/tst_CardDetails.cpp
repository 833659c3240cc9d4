// The card design properties dialog against a real halvero-server: new and
// edited designs, exactly one default design per table after any save, sizes
// kept in pixels whatever the millimetre box shows, the fixed card size, and
// the server's own checks: the create/edit-report right, the values, and one
// transaction (a failing save changes nothing).
#include "Client/Source/Cards/Designer/CardDetails.h"
#include "Client/Source/Cards/Designer/CardDialogParts.h"
#include "Client/Source/Core/ClientSettings.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Core/SecurityTestSupport.h"
#include "Library/K11/K11_Form_Msg.h"
#include "DialogTestSupport.h"
#include "Support/FieldList.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QComboBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <QtTest>

namespace {

// The flags and types start at -1, a value the tests do not expect in a stored row. Looking up a
// missing number with value() gives such a default row, so a check for Default 0 fails on it
// instead of passing by chance.
struct TStoredDesign {
    QString Name;
    int Default = -1, PaperType = -1, FrontW = 0, FrontH = 0, PaperType2 = -1, BackW = 0, BackH = 0, Duplex = -1;
    QString Separator;
};

// Rep_ID -> the stored row, for one table.
QMap<int, TStoredDesign> Designs(int TableId)
{
    // Reads the rows back from the server with a query of its own, so the tests see what was
    // stored and not what the dialog holds. QMap sorts by Rep_ID, which lets the keys() of two
    // reads be compared directly.
    TClientDataSet D;
    OpenProviderDataSet(&D, QStringLiteral("TestReps"),
                        QStringLiteral("Select * from Table_Reports where Table_id=%1").arg(TableId), QString(), true);
    QMap<int, TStoredDesign> R;
    for (D.First(); D.Active() && !D.Eof(); D.Next()) {
        auto I = [&D](const char *N) { return D.FieldByName(QLatin1String(N))->AsInteger(); };
        // The values are filled in by position, so their order must stay that of the members of
        // TStoredDesign. The column names are spelled as the query's fields have them; a corrected
        // spelling would not find the column.
        R.insert(I("Rep_ID"), TStoredDesign{D.FieldByName(QStringLiteral("Report_Name"))->AsString(), I("ISDefualtRep"),
                                            I("Paper_type"), I("frpwidth"), I("frpHieght"), I("Paper_type2"), I("bpwidth"),
                                            I("bpHieght"), I("Duplex_type"), D.FieldByName(QStringLiteral("QR_Separator"))->AsString()});
    }
    return R;
}

int DefaultCount(int TableId)
{
    int N = 0;
    for (const TStoredDesign &S : Designs(TableId))
        N += S.Default == 1;
    return N;
}

// Types the text key by key, so the edit's own input checks apply as they do for a user; setText
// would go past a validator. The old text is selected first so that the first key replaces it. An
// empty Text presses no key, which is why the edit is then cleared directly.
void SetText(QWidget *W, const char *Name, const QString &Text)
{
    auto *E = Child<QLineEdit>(W, Name);
    E->selectAll();
    // Letters beyond ASCII as an Arabic keyboard sends them.
    for (const QChar C : Text)
        if (C.unicode() < 128)
            QTest::keyClick(E, C.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, E, Qt::Key_unknown, QString(C), Qt::NoModifier);
    if (Text.isEmpty())
        E->clear();
}

// Fills the dialog and presses OK; the dialog's result.
int Save(TCardDetails &F, const QString &Name, bool Default)
{
    // The dialog is not run with exec, so result() is still 0 when OK was refused and the dialog
    // stays; Accepted is 1. Name and check box are set here, so other edits must be filled before
    // the call.
    SetText(&F, "edtName", Name);
    Child<QCheckBox>(&F, "chkDefault")->setChecked(Default);
    Child<QPushButton>(&F, "btnOk")->click();
    return F.result();
}

// A full set of values the server takes; tests change or spoil single keys of it. The flag is a
// JSON bool and the sizes are JSON numbers, since the server refuses a flag given as 1 and a width
// given as text.
QJsonObject GoodProps(const QString &Name = QStringLiteral("Raw"), bool Default = false)
{
    return QJsonObject{{"Report_Name", Name}, {"ISDefualtRep", Default}, {"Paper_type", 0},    {"frpwidth", 324},
                       {"frpHieght", 205},    {"Paper_type2", 0},       {"bpwidth", 324},    {"bpHieght", 205},
                       {"Duplex_type", 0},    {"QR_Separator", ";"}};
}

// Gives the new table's number, or 0 when the schema could not be created, so the caller needs
// just one check for a number above 0.
int CreateTable(const QString &Name)
{
    auto *Schema = new QBuffer;
    Schema->setData(FieldListPacket({{QStringLiteral("AutoNo"), 7, 250, false, true}, {QStringLiteral("Name"), 0, 50}}));
    Schema->open(QIODevice::ReadOnly);
    if (!MethodAdminClient->CreateTableSchema(Name, Schema, nullptr, 0))
        return 0;
    return MethodAdminClient->DLookup("Table_List", "Table_id", QStringLiteral("Table_Name='%1'").arg(Name)).toInt();
}

} // namespace

// One server and its two tables serve all the tests, and designs stored by one test are still
// there in the next. Tests therefore compare with rows taken before an action, or look up a design
// by its number, instead of counting on an empty table.
class tst_CardDetails : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void newDesignsAndOneDefaultPerTable();
    void editShowsTheRowAndKeepsItsPixels();
    void fixedSizeFollowsTheOrientation();
    void refusedInputKeepsTheDialogOpen_data();
    void refusedInputKeepsTheDialogOpen();
    void serverChecksTheValues_data();
    void serverChecksTheValues();
    void failingSaveChangesNothing();
    void serverRefusesAUserWithoutTheRight();
    void showCardDetailsReturnsTheNewNumber();
    void millimetreConversions();
    void decimalSizesAreTakenRounded_data();
    void decimalSizesAreTakenRounded();
    void bothLanguages();

private:
    TSecurityServer S;
    std::unique_ptr<TMsgRecorder> FMsgs;
    int FTable = 0, FOther = 0;
};

void tst_CardDetails::initTestCase()
{
    QVERIFY(S.Tmp.isValid());
    QVERIFY(S.Start());
    FTable = CreateTable(QStringLiteral("Staff"));
    FOther = CreateTable(QStringLiteral("Guests"));
    QVERIFY2(FTable > 0 && FOther > 0, qPrintable(MethodAdminClient->ErrorMessage()));
    FMsgs = std::make_unique<TMsgRecorder>();
}

// Runs before each test and each data row. One test logs in as other users and one switches
// ShowAllCardDesignData off, so both are set again here, and the count of messages starts from
// zero.
void tst_CardDetails::init()
{
    QVERIFY(S.LoginAdmin());
    ClientSetup.ShowAllCardDesignData = true;
    FMsgs->Clear();
}

void tst_CardDetails::cleanupTestCase()
{
    FMsgs.reset();
    S.Stop();
}

void tst_CardDetails::newDesignsAndOneDefaultPerTable()
{
    // A default design of the other table must survive every save here.
    TCardDetails G(FOther, QStringLiteral("Guests"), 0);
    QCOMPARE(Save(G, QStringLiteral("Guest card"), true), int(QDialog::Accepted));
    const int GuestRep = G.RepId();

    TCardDetails A(FTable, QStringLiteral("Staff"), 0);
    QCOMPARE(Save(A, QStringLiteral("Front desk"), true), int(QDialog::Accepted));
    TCardDetails B(FTable, QStringLiteral("Staff"), 0);
    QCOMPARE(Save(B, QStringLiteral("Visitors"), true), int(QDialog::Accepted));
    QVERIFY(A.RepId() > 0);
    QCOMPARE(B.RepId(), A.RepId() + 1);

    auto Rows = Designs(FTable);
    QCOMPARE(Rows.value(A.RepId()).Name, QStringLiteral("Front desk"));
    // Saving Visitors as the default took the flag from Front desk, although that dialog had
    // stored it a moment before.
    QCOMPARE(Rows.value(A.RepId()).Default, 0);
    QCOMPARE(Rows.value(B.RepId()).Default, 1);
    // A new design: separator ";" and no duplex, sizes of the card.
    QCOMPARE(Rows.value(B.RepId()).Separator, QStringLiteral(";"));
    QCOMPARE(Rows.value(B.RepId()).Duplex, 0);
    QCOMPARE(Rows.value(B.RepId()).FrontW, 324);
    QCOMPARE(Rows.value(B.RepId()).FrontH, 205);

    // Making the first one the default again takes the flag from the second.
    TCardDetails E(FTable, QStringLiteral("Staff"), A.RepId());
    // The dialog must show the stored flag, which the second save has cleared, and not the one
    // this design was created with.
    QVERIFY(Child<QCheckBox>(&E, "chkDefault")->isChecked() == false);
    QCOMPARE(Save(E, QStringLiteral("Front desk 2"), true), int(QDialog::Accepted));
    QCOMPARE(E.RepId(), A.RepId());
    Rows = Designs(FTable);
    QCOMPARE(Rows.value(A.RepId()).Name, QStringLiteral("Front desk 2"));
    QCOMPARE(Rows.value(A.RepId()).Default, 1);
    QCOMPARE(Rows.value(B.RepId()).Default, 0);
    QCOMPARE(DefaultCount(FTable), 1);
    QCOMPARE(Designs(FOther).value(GuestRep).Default, 1);

    // Saving a design that is not the default leaves the table's default alone.
    TCardDetails N(FTable, QStringLiteral("Staff"), B.RepId());
    QCOMPARE(Save(N, QStringLiteral("Visitors"), false), int(QDialog::Accepted));
    QCOMPARE(DefaultCount(FTable), 1);
    QCOMPARE(Designs(FTable).value(A.RepId()).Default, 1);
    QCOMPARE(FMsgs->Count(), 0);
}

void tst_CardDetails::editShowsTheRowAndKeepsItsPixels()
{
    QJsonObject P = GoodProps(QStringLiteral("Odd sizes"));
    P["Paper_type"] = 1;
    P["frpwidth"] = 324;
    // 324 by 517 and 401 by 199 are not the fixed card's 324 by 205, so their millimetres follow
    // the plain conversion.
    P["frpHieght"] = 517;
    P["bpwidth"] = 401;
    P["bpHieght"] = 199;
    P["Duplex_type"] = 2;
    P["QR_Separator"] = QStringLiteral("|-");
    const int Rep = MethodAdminClient->SaveCardDetails(qint16(FTable), 0, P);
    QVERIFY2(Rep > 0, qPrintable(MethodAdminClient->ErrorMessage()));

    TCardDetails F(FTable, QStringLiteral("Staff"), Rep);
    QCOMPARE(Child<QLineEdit>(&F, "edtName")->text(), QStringLiteral("Odd sizes"));
    QVERIFY(Child<QRadioButton>(&F, "rbFrontPortrait")->isChecked());
    QVERIFY(Child<QRadioButton>(&F, "rbBackLandscape")->isChecked());
    QCOMPARE(Child<QComboBox>(&F, "cmbDuplex")->currentText(), QStringLiteral("Horizontal"));
    QCOMPARE(Child<QLineEdit>(&F, "edtFrontWidth")->text(), QStringLiteral("324"));
    // Millimetres for display, to a tenth: 324 px shows 85.7 mm, and untouched
    // it stays 324 px.
    Child<QCheckBox>(&F, "chkMM")->setChecked(true);
    QCOMPARE(Child<QLineEdit>(&F, "edtFrontWidth")->text(), QStringLiteral("85.7"));
    QCOMPARE(Child<QLineEdit>(&F, "edtFrontHeight")->text(), QStringLiteral("136.8"));
    // A side the user types in millimetres becomes its pixels.
    SetText(&F, "edtBackWidth", QStringLiteral("90"));
    Child<QPushButton>(&F, "btnOk")->click();
    QCOMPARE(F.result(), int(QDialog::Accepted));
    TStoredDesign D = Designs(FTable).value(Rep);
    QCOMPARE(D.FrontW, 324);
    QCOMPARE(D.FrontH, 517);
    // 90 mm * 96 / 25.4 is 340.16, stored as 340 pixels. The other three sizes were not typed and
    // keep their numbers.
    QCOMPARE(D.BackW, 340);
    QCOMPARE(D.BackH, 199);
    QCOMPARE(D.PaperType, 1);
    QCOMPARE(D.Duplex, 2);
    QCOMPARE(D.Separator, QStringLiteral("|-"));

    // Opening and closing again in millimetres, and back to pixels, moves nothing.
    for (int Round = 0; Round < 3; ++Round) {
        // Rounds 0 and 1 save while millimetres are shown, round 2 switches back to pixels first.
        // Saving three times lets a rounding error of one pixel per save add up and show.
        TCardDetails G(FTable, QStringLiteral("Staff"), Rep);
        Child<QCheckBox>(&G, "chkMM")->setChecked(true);
        if (Round == 2) {
            Child<QCheckBox>(&G, "chkMM")->setChecked(false);
            QCOMPARE(Child<QLineEdit>(&G, "edtBackWidth")->text(), QStringLiteral("340"));
        }
        Child<QPushButton>(&G, "btnOk")->click();
        QCOMPARE(G.result(), int(QDialog::Accepted));
    }
    D = Designs(FTable).value(Rep);
    QCOMPARE(D.FrontW, 324);
    QCOMPARE(D.FrontH, 517);
    QCOMPARE(D.BackW, 340);
}

void tst_CardDetails::fixedSizeFollowsTheOrientation()
{
    ClientSetup.ShowAllCardDesignData = false;
    TCardDetails F(FTable, QStringLiteral("Staff"), 0);
    // isHidden asks about the edit itself. The dialog is not shown here, so isVisible would be
    // false for hidden and other edits alike.
    QVERIFY(Child<QLineEdit>(&F, "edtFrontWidth")->isHidden());
    QVERIFY(Child<QComboBox>(&F, "cmbDuplex")->isHidden());
    QVERIFY(Child<QLineEdit>(&F, "edtQRSeparator")->isHidden());
    // Whatever the hidden edits hold, the card's own size is stored.
    Child<QLineEdit>(&F, "edtFrontWidth")->setText(QStringLiteral("999"));
    Child<QRadioButton>(&F, "rbFrontPortrait")->setChecked(true);
    QCOMPARE(Save(F, QStringLiteral("Fixed"), false), int(QDialog::Accepted));
    const TStoredDesign D = Designs(FTable).value(F.RepId());
    QCOMPARE(D.PaperType, 1);
    // The front was turned to portrait, so the card's 324 by 205 is stored as 205 by 324. The back
    // was not touched and stays landscape, which shows that each side follows its own orientation.
    QCOMPARE(D.FrontW, 205);
    QCOMPARE(D.FrontH, 324);
    QCOMPARE(D.PaperType2, 0);
    QCOMPARE(D.BackW, 324);
    QCOMPARE(D.BackH, 205);
}

void tst_CardDetails::refusedInputKeepsTheDialogOpen_data()
{
    // An empty Edit means that the sizes stay as they are and the name alone is wrong. With an
    // Edit but an empty Value, SetText clears that edit.
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QString>("Edit");
    QTest::addColumn<QString>("Value");
    QTest::addColumn<QString>("Message");
    QTest::newRow("blank name") << QStringLiteral("   ") << QString() << QString() << QStringLiteral("Invalid card design name");
    QTest::newRow("empty width") << QStringLiteral("Card") << QStringLiteral("edtFrontWidth") << QString()
                                 << QStringLiteral("A side's size must be a whole number of 1 to 9999 pixels");
    QTest::newRow("zero height") << QStringLiteral("Card") << QStringLiteral("edtBackHeight") << QStringLiteral("0")
                                 << QStringLiteral("A side's size must be a whole number of 1 to 9999 pixels");
}

void tst_CardDetails::refusedInputKeepsTheDialogOpen()
{
    QFETCH(QString, Name);
    QFETCH(QString, Edit);
    QFETCH(QString, Value);
    QFETCH(QString, Message);
    const int Before = Designs(FTable).size();
    TCardDetails F(FTable, QStringLiteral("Staff"), 0);
    if (!Edit.isEmpty())
        SetText(&F, Edit.toLatin1().constData(), Value);
    // The result 0 means that OK did not accept the dialog. The row count is compared with the one
    // taken before, since earlier tests have left designs in the table.
    QCOMPARE(Save(F, Name, true), 0);
    QCOMPARE(FMsgs->LastText(), Message);
    QCOMPARE(Designs(FTable).size(), Before);
}

void tst_CardDetails::serverChecksTheValues_data()
{
    QTest::addColumn<QString>("Key");
    QTest::addColumn<QJsonValue>("Value");
    // Each row spoils one key of GoodProps and leaves the rest valid, so the refusal can come from
    // that key alone. Some values lie just past a limit: 10000 follows the 9999 that the dialog's
    // message allows, and paper type 2 follows landscape 0 and portrait 1.
    QTest::newRow("blank name") << "Report_Name" << QJsonValue(QStringLiteral(" "));
    QTest::newRow("long name") << "Report_Name" << QJsonValue(QString(301, QLatin1Char('x')));
    QTest::newRow("width 0") << "frpwidth" << QJsonValue(0);
    QTest::newRow("height too big") << "bpHieght" << QJsonValue(10000);
    QTest::newRow("fractional width") << "bpwidth" << QJsonValue(12.5);
    QTest::newRow("width as text") << "frpwidth" << QJsonValue(QStringLiteral("324"));
    QTest::newRow("paper type 2") << "Paper_type" << QJsonValue(2);
    QTest::newRow("duplex 4") << "Duplex_type" << QJsonValue(4);
    QTest::newRow("long separator") << "QR_Separator" << QJsonValue(QStringLiteral("abcdef"));
    QTest::newRow("default as number") << "ISDefualtRep" << QJsonValue(1);
}

void tst_CardDetails::serverChecksTheValues()
{
    QFETCH(QString, Key);
    QFETCH(QJsonValue, Value);
    // A default design must exist first. The bad save also asks to be the default, so if the
    // server cleared the old flag and then refused the values, the comparison below would show it.
    QVERIFY(MethodAdminClient->SaveCardDetails(qint16(FTable), 0, GoodProps(QStringLiteral("Default"), true)) > 0);
    const auto Before = Designs(FTable);
    QJsonObject P = GoodProps(QStringLiteral("Checked"), true);
    P[Key] = Value;
    QCOMPARE(MethodAdminClient->SaveCardDetails(qint16(FTable), 0, P), 0);
    QVERIFY(!MethodAdminClient->ErrorMessage().isEmpty());
    QCOMPARE(Designs(FTable).keys(), Before.keys());
    const auto After = Designs(FTable);
    for (auto It = Before.begin(); It != Before.end(); ++It)
        QCOMPARE(After.value(It.key()).Default, It->Default);
    // The same values are taken once the one bad value is mended.
    QVERIFY(MethodAdminClient->SaveCardDetails(qint16(FTable), 0, GoodProps(QStringLiteral("Mended"))) > 0);
}

void tst_CardDetails::failingSaveChangesNothing()
{
    const int Rep = MethodAdminClient->SaveCardDetails(qint16(FTable), 0, GoodProps(QStringLiteral("Keeper"), true));
    QVERIFY(Rep > 0);
    const auto Before = Designs(FTable);
    // The other designs' flags are cleared before the row's own change,
    // which fails (no such design): the clearing must go back with it.
    QCOMPARE(MethodAdminClient->SaveCardDetails(qint16(FTable), 999, GoodProps(QStringLiteral("Ghost"), true)), 0);
    QVERIFY(MethodAdminClient->ErrorMessage().contains(QStringLiteral("does not exist")));
    const auto After = Designs(FTable);
    QCOMPARE(After.keys(), Before.keys());
    QCOMPARE(After.value(Rep).Default, 1);
    QCOMPARE(DefaultCount(FTable), 1);
    // A table that is not there gets no design.
    QCOMPARE(MethodAdminClient->SaveCardDetails(qint16(4321), 0, GoodProps()), 0);
    QVERIFY(Designs(4321).isEmpty());

    // Through the dialog: the server's message is shown and the dialog stays.
    TCardDetails F(FTable, QStringLiteral("Staff"), 999);
    // The dialog can be opened for a number that has no row, and the save is refused at OK. The
    // name passes the dialog's own check, so the message shown is the server's.
    QCOMPARE(Save(F, QStringLiteral("Ghost"), true), 0);
    QVERIFY(FMsgs->LastText().startsWith(QStringLiteral("Error: ")));
    QCOMPARE(Designs(FTable).value(Rep).Default, 1);
}

void tst_CardDetails::serverRefusesAUserWithoutTheRight()
{
    const int Rep = MethodAdminClient->SaveCardDetails(qint16(FTable), 0, GoodProps(QStringLiteral("Admin's"), true));
    QVERIFY(Rep > 0);
    // Op_Table 8 is "add data" alone; 8 | 4 adds the create/edit-report right.
    const int Group = S.AddRow(0, QStringLiteral("Card clerks"), QString(), 0, 8 | 4);
    QVERIFY(Group > 0);
    // The group has both rights, but the clerk's own row has 8 alone. The refusal below therefore
    // shows that the user's own rights count, not just the group's.
    QVERIFY(S.AddRow(Group, QStringLiteral("clerk"), QStringLiteral("pw1"), 0, 8) > 0);
    QVERIFY(S.AddRow(Group, QStringLiteral("designer"), QStringLiteral("pw2"), 0, 8 | 4) > 0);
    const auto Before = Designs(FTable);

    QVERIFY(S.LoginAs(QStringLiteral("clerk"), QStringLiteral("pw1")));
    QCOMPARE(MethodAdminClient->SaveCardDetails(qint16(FTable), 0, GoodProps(QStringLiteral("Mine"), true)), 0);
    // The text is compared letter for letter, so it must stay spelled as the server sends it.
    QCOMPARE(MethodAdminClient->ErrorMessage(), QStringLiteral("You have no premission to do this task"));
    QCOMPARE(MethodAdminClient->SaveCardDetails(qint16(FTable), qint16(Rep), GoodProps(QStringLiteral("Mine"), false)), 0);
    TCardDetails F(FTable, QStringLiteral("Staff"), Rep);
    QCOMPARE(Save(F, QStringLiteral("Mine"), false), 0);
    QCOMPARE(FMsgs->LastText(), QStringLiteral("Error: You have no premission to do this task"));
    QVERIFY(S.LoginAdmin());
    const auto After = Designs(FTable);
    QCOMPARE(After.keys(), Before.keys());
    QCOMPARE(After.value(Rep).Name, QStringLiteral("Admin's"));
    QCOMPARE(After.value(Rep).Default, 1);

    // This user differs from the clerk in the 4 bit, so success here ties the refusal above to
    // that bit. Changing an existing design returns its own number.
    QVERIFY(S.LoginAs(QStringLiteral("designer"), QStringLiteral("pw2")));
    QVERIFY(MethodAdminClient->SaveCardDetails(qint16(FTable), qint16(Rep), GoodProps(QStringLiteral("Designer's"), true)) ==
            Rep);
}

void tst_CardDetails::showCardDetailsReturnsTheNewNumber()
{
    int Rep = 0;
    // The action is set up first, because ShowCardDetails returns once the dialog is closed. Save
    // runs in between, on the dialog that this call opens.
    WhenShown<TCardDetails>([](TCardDetails *F) {
        Save(*F, QStringLiteral("Through the entry"), false);
    });
    QVERIFY(ShowCardDetails(FTable, QStringLiteral("Staff"), Rep));
    QVERIFY(Rep > 0);
    QCOMPARE(Designs(FTable).value(Rep).Name, QStringLiteral("Through the entry"));

    // Cancel leaves the number as it was and stores nothing.
    int Same = Rep;
    bool StayedOpen = false;
    WhenShown<TCardDetails>([&StayedOpen](TCardDetails *F) {
        SetText(F, "edtName", QStringLiteral("Never stored"));
        QTest::keyClick(F, Qt::Key_Escape, Qt::ShiftModifier); // Shift+Esc does not close it
        // Kept in a variable and checked later: a failing QVERIFY in the lambda would leave just
        // the lambda, with the dialog still open.
        StayedOpen = F->isVisible();
        QTest::keyClick(F, Qt::Key_Escape);
    });
    QVERIFY(!ShowCardDetails(FTable, QStringLiteral("Staff"), Same, nullptr));
    QVERIFY(StayedOpen);
    QCOMPARE(Same, Rep);
    QCOMPARE(Designs(FTable).value(Rep).Name, QStringLiteral("Through the entry"));
}

void tst_CardDetails::millimetreConversions()
{
    // The fixed card is the ID-1 card, either way up; other sizes their pixels.
    QCOMPARE(PixelsToShownMM(324, 205), QStringLiteral("85.6"));
    // The second argument is the other side, and the pair decides. By the plain conversion 205 px
    // would be 54.2 mm and 324 px 85.7 mm; together they are the card and show 54.0 and 85.6.
    // Turned back, 54.0 mm gives 204.09, so 204 px, which is why an untouched size must not be
    // computed from its text.
    QCOMPARE(PixelsToShownMM(205, 324), QStringLiteral("54.0"));
    QCOMPARE(PixelsToShownMM(204, 323), QStringLiteral("54.0"));
    QCOMPARE(PixelsToShownMM(324, 517), QStringLiteral("85.7"));
    QCOMPARE(ShownMMToPixels(86), 325);
    // A new design's default card, shown in millimetres.
    TCardDetails F(FTable, QStringLiteral("Staff"), 0);
    Child<QCheckBox>(&F, "chkMM")->setChecked(true);
    QCOMPARE(Child<QLineEdit>(&F, "edtFrontWidth")->text(), QStringLiteral("85.6"));
    QCOMPARE(Child<QLineEdit>(&F, "edtFrontHeight")->text(), QStringLiteral("54.0"));
    QCOMPARE(ShownMMToPixels(0), 0);
}

void tst_CardDetails::decimalSizesAreTakenRounded_data()
{
    QTest::addColumn<bool>("MM");
    QTest::addColumn<QString>("Typed");
    QTest::addColumn<int>("Pixels");
    // 85.6 mm is 323.53 px: 324, never 856 mm.
    QTest::newRow("85.6 mm") << true << QStringLiteral("85.6") << 324;
    // 53.98 * 96 / 25.4 = 204.02, so 204, one less than the fixed card's 205.
    QTest::newRow("53.98 mm") << true << QStringLiteral("53.98") << 204;
    QTest::newRow("85,6 mm") << true << QStringLiteral("85,6") << 324;
    QTest::newRow("Arabic digits and separator") << true << QStringLiteral("٨٥٫٦") << 324;
    QTest::newRow("86 mm") << true << QStringLiteral("86") << 325;
    QTest::newRow("323.6 px") << false << QStringLiteral("323.6") << 324;
    // The edit turns the second point away as SetText types it. Whether 85.6 or 85.61 remains, the
    // result is 324, since 85.61 mm is 323.57 px.
    QTest::newRow("a second point is not typed") << true << QStringLiteral("85.6.1") << 324;
}

void tst_CardDetails::decimalSizesAreTakenRounded()
{
    QFETCH(bool, MM);
    QFETCH(QString, Typed);
    QFETCH(int, Pixels);
    TCardDetails F(FTable, QStringLiteral("Staff"), 0);
    // The unit must be chosen before typing, because the typed number is taken in the unit shown.
    Child<QCheckBox>(&F, "chkMM")->setChecked(MM);
    SetText(&F, "edtFrontWidth", Typed);
    QCOMPARE(Save(F, QStringLiteral("Typed ") + Typed, false), int(QDialog::Accepted));
    QCOMPARE(Designs(FTable).value(F.RepId()).FrontW, Pixels);
    QCOMPARE(FMsgs->Count(), 0);
}

void tst_CardDetails::bothLanguages()
{
    // The texts must match to the letter, double and trailing spaces included. They are UTF-8
    // bytes, hence fromUtf8 in the comparisons below.
    struct {
        Qt::LayoutDirection Dir;
        const char *Title, *Default, *Ok, *NoDuplex, *File;
    } Langs[] = {{Qt::LeftToRight, "Card  Details", "Default design", "Ok", "None", "CardDetails-en.png"},
                 {Qt::RightToLeft, "بيانات الكارت ", "االتصميم الإفتراضي", "موافق", "بدون", "CardDetails-ar.png"}};
    for (const auto &L : Langs) {
        // The direction is set before the dialog is built, and the dialog's layout and the
        // language of its texts must both follow it.
        QApplication::setLayoutDirection(L.Dir);
        TCardDetails F(FTable, QStringLiteral("Staff"), 0);
        QCOMPARE(F.layoutDirection(), L.Dir);
        QCOMPARE(Child<QLabel>(&F, "lblTitle")->text(), QString::fromUtf8(L.Title));
        QCOMPARE(Child<QCheckBox>(&F, "chkDefault")->text(), QString::fromUtf8(L.Default));
        QCOMPARE(Child<QPushButton>(&F, "btnOk")->text(), QString::fromUtf8(L.Ok));
        QCOMPARE(Child<QComboBox>(&F, "cmbDuplex")->itemText(0), QString::fromUtf8(L.NoDuplex));
        ShowWholeAndPicture(F, L.File);
        // A failed check inside ShowWholeAndPicture ends just that function, so the loop has to
        // ask. Unlike a return, break still reaches the line that sets the direction back for the
        // whole application.
        if (QTest::currentTestFailed())
            break;
        F.close();
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

QTEST_MAIN(tst_CardDetails)
#include "tst_CardDetails.moc"
