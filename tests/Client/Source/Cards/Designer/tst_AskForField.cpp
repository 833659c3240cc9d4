// The card field dialog: which areas each type shows, what OK hands back in
// add and edit mode (an edited object comes back unchanged when nothing was
// touched), its refusals, bad rotation and font size input, the column list
// (system columns, names that would break a design, a real table's columns
// from halvero-server), the picture button running the full image editor
// and a file that is not a picture, and both languages.
#include "Client/Source/Cards/Designer/AskForField.h"
#include "Client/Source/Cards/ImagePanel.h"
#include "Client/Source/Cards/LabelPanel.h"
#include "Client/Source/Core/ClientSettings.h"
#include "Client/Source/Core/SecurityTestSupport.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/ImageCtrl/FullImageEditor/ImageEdit.h"
#include "Library/K11/K11_Form_Msg.h"
#include "DialogTestSupport.h"
#include "Support/FieldList.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

namespace {

// Tests read most dialogs without showing them, when isVisible() is false for every child.
// isVisibleTo() asks whether the child would show if F did, so a control inside a hidden group
// counts as hidden too.
bool Shown(QWidget *F, const char *Name) { return Child<QWidget>(F, Name)->isVisibleTo(F); }

// Matches the whole text, case included; a name that is not listed changes nothing and raises no
// failure, so callers check the outcome through DataFields. setCheckState() writes to the item
// directly and is not held back by the item's flags, which lets a test try to tick a name the
// dialog must not accept.
void Tick(QWidget *F, const QString &Column)
{
    auto *L = Child<QListWidget>(F, "lstColumns");
    for (int I = 0; I < L->count(); ++I)
        if (L->item(I)->text() == Column)
            L->item(I)->setCheckState(Qt::Checked);
}

QStringList Listed(QWidget *F)
{
    QStringList R;
    auto *L = Child<QListWidget>(F, "lstColumns");
    for (int I = 0; I < L->count(); ++I)
        R << L->item(I)->text();
    return R;
}

// With both settings off, as init() leaves them, AutoNo and Print_count are system columns that
// the list leaves out. Name stands before Photo and Photo before Badge; columnsJoinInListOrder
// depends on that order.
const QStringList Columns = {"AutoNo", "Name", "Photo", "Badge", "Print_count", "PImage"};

TObject_Data NewObject(bool Front = true)
{
    TObject_Data D;
    SetObjectDefaults(D, false);
    // The side flags are set after the defaults, so exactly one of them is true whatever
    // SetObjectDefaults() chose.
    D.FrontSide = Front;
    D.BackSide = !Front;
    return D;
}

// The fields OK writes, as one comparable text.
QString Dump(const TObject_Data &D)
{
    // Each single arg() fills the lowest numbered marker left, so the calls must stay in the order
    // of the numbers; a new field needs its marker and its call at the same place. The eight type
    // flags go into %19 as one string, "10000000" for a plain text object. Place and size are not
    // part of the text.
    return QStringLiteral("%1|%2|%3|%4|%5%6|fs%7 fc%8|%9%10%11%12%13|font %14 %15 %16 %17|back %18|flags %19|al %20 "
                          "dock %21|bc %22|txt %23%24%25%26%27%28|rot %29")
        .arg(D.DataFields, D.Caption, D.Kind, D.ImageFile)
        .arg(int(D.FrontSide))
        .arg(int(D.BackSide))
        .arg(D.FrameStyle)
        .arg(D.FrameColor)
        .arg(int(D.Transparent))
        .arg(int(D.Stretch))
        .arg(int(D.Center))
        .arg(int(D.KeepRatio))
        .arg(int(D.AutoSize))
        .arg(D.FontName)
        .arg(D.FontSize)
        .arg(D.FontColor)
        .arg(D.FontStyle)
        .arg(D.BackColor)
        .arg(QStringLiteral("%1%2%3%4%5%6%7%8")
                 .arg(int(D.IsText))
                 .arg(int(D.IsTextOnly))
                 .arg(int(D.IsImage))
                 .arg(int(D.IsFooter))
                 .arg(int(D.IsLogo))
                 .arg(int(D.IsQR))
                 .arg(int(D.IsBarcode))
                 .arg(int(D.IsBackground)))
        .arg(D.Alignment)
        .arg(D.Align)
        .arg(D.BarcodeType)
        .arg(int(D.RTLReading))
        .arg(int(D.WordWrap))
        .arg(int(D.Wysiwyg))
        .arg(int(D.StretchText))
        .arg(int(D.HideZero))
        .arg(int(D.AutoWidth))
        .arg(D.Rotation);
}

// Columns of Img (x) holding dark ink: the first and the last, -1 when none.
QPair<int, int> InkColumns(const QImage &Img)
{
    // Gray values run from 0 for black to 255 for white. The sample's blue text gives about 39, so
    // a limit of 180 takes in the letters and their softened edges but not a white ground.
    int First = -1, Last = -1;
    for (int X = 0; X < Img.width(); ++X)
        for (int Y = 0; Y < Img.height(); ++Y)
            if (qGray(Img.pixel(X, Y)) < 180) {
                if (First < 0)
                    First = X;
                Last = X;
                // One dark pixel is enough to count the column, so the scan moves on to the next
                // X. First keeps the first hit while Last moves with each later one.
                break;
            }
    return {First, Last};
}

} // namespace

// Each test builds its own dialogs, while the server and the message recorder live for the whole
// run. Most tests pass an empty table name and hand over the columns with FillColumnList();
// columnsComeFromTheServer names a real table instead.
class tst_AskForField : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    // Qt Test pairs a slot ending in _data with the test of the same name and runs the test once
    // per row, so both must be renamed together.
    void typeShowsItsAreas_data();
    void typeShowsItsAreas();
    void addTextObject();
    void columnsJoinInListOrder();
    void refusalsKeepTheDialogOpen_data();
    void refusalsKeepTheDialogOpen();
    void rotationOutsideTheRuleIsReset_data();
    void rotationOutsideTheRuleIsReset();
    void fontSizeTakesOnlyNumbers();
    void editingWithoutChangesGivesTheSameObject_data();
    void editingWithoutChangesGivesTheSameObject();
    void systemColumnsAndUnusableNames();
    void columnsComeFromTheServer();
    void pictureButtonRunsTheImageEditor();
    void transparentLogoShowsAsItPrints();
    void arabicAlignmentSampleIsNotMirrored();
    void fileThatIsNoPictureIsRefused();
    void entriesHandBackOnlyOnOk();
    void bothLanguages();
    void keyboardStartsOnTheType();

private:
    // Besides running the server, its Tmp folder holds the logo file that
    // transparentLogoShowsAsItPrints writes.
    TSecurityServer S;
    // Tests read the messages raised by the dialog from here. It is made after the server has
    // started and dropped before the server stops.
    std::unique_ptr<TMsgRecorder> FMsgs;
    // Holds the text file posing as a picture; QTemporaryDir removes the folder when the test
    // object is destroyed.
    QTemporaryDir FFiles;
};

void tst_AskForField::initTestCase()
{
    QVERIFY(S.Tmp.isValid());
    QVERIFY(S.Start());
    FMsgs = std::make_unique<TMsgRecorder>();
}

// Qt Test calls this before every test and every data row. A failed check leaves its test at once,
// skipping any restoring lines at the end, so the settings and the layout direction are put back
// here for the next one.
void tst_AskForField::init()
{
    ClientSetup.ShowallTableField = false;
    ClientSetup.ShowAllCardDesignData = false;
    QApplication::setLayoutDirection(Qt::LeftToRight);
    // Without this, Count() and LastText() would still report messages from an earlier row.
    FMsgs->Clear();
}

void tst_AskForField::cleanupTestCase()
{
    FMsgs.reset();
    S.Stop();
}

void tst_AskForField::typeShowsItsAreas_data()
{
    QTest::addColumn<int>("Type");
    QTest::addColumn<QString>("Areas"); // sample, columns, label, picture, barcode, frame, font tools, rotation
    // The number is the index in cmbType, which the other tests use as well. "11100111" reads as
    // sample, columns, label, frame, font tools and rotation shown, with picture and barcode
    // hidden.
    QTest::newRow("Text") << 0 << "11100111";
    QTest::newRow("Text Only") << 1 << "10100111";
    QTest::newRow("Image") << 2 << "01110100";
    QTest::newRow("Footer") << 3 << "00010100";
    QTest::newRow("Logo") << 4 << "00010100";
    QTest::newRow("QR barcode") << 5 << "01000000";
    // A barcode keeps the frame and the rotation but loses the sample and the font tools.
    QTest::newRow("Barcode") << 6 << "01001101";
    QTest::newRow("Background") << 7 << "00010100";
}

void tst_AskForField::typeShowsItsAreas()
{
    QFETCH(int, Type);
    QFETCH(QString, Areas);
    TAskForFieldF F(QString(), false, NewObject(), nullptr);
    Child<QComboBox>(&F, "cmbType")->setCurrentIndex(Type);
    QString Seen;
    // The names must stand in the order of the digits in the Areas column, since each adds one
    // digit to Seen.
    for (const char *N : {"Sample", "grpColumns", "edtLabel", "grpPicture", "grpBarcode", "grpFrame", "FontTools", "grpRotation"})
        Seen += Shown(&F, N) ? u'1' : u'0';
    QCOMPARE(Seen, Areas);
    // The caption beside the label edit has to come and go together with it.
    QCOMPARE(Shown(&F, "lblFieldLabel"), Shown(&F, "edtLabel"));
    // A background fills its side.
    if (Type == 7)
        QCOMPARE(Child<QComboBox>(&F, "cmbAlign")->currentText(), QStringLiteral("Client"));
}

// Starts from values that differ from a plain new object, the back side and size 14, to show that
// add mode takes them over. Then it changes one control after another and reads everything back
// from Data() after OK.
void tst_AskForField::addTextObject()
{
    TObject_Data In = NewObject(false);
    In.FontSize = 14;
    TAskForFieldF F(QString(), false, In, nullptr);
    F.FillColumnList(Columns);
    QCOMPARE(Child<QComboBox>(&F, "cmbType")->currentIndex(), 0);
    QVERIFY(Child<QRadioButton>(&F, "rbBack")->isChecked());
    QCOMPARE(Child<QSpinBox>(&F, "edtFontSize")->value(), 14);
    Tick(&F, QStringLiteral("Name"));
    Child<QLineEdit>(&F, "edtLabel")->setText(QStringLiteral("Name:"));
    Child<QSpinBox>(&F, "edtFontSize")->setValue(18);
    Child<QToolButton>(&F, "btnItalic")->setChecked(true);
    Child<QToolButton>(&F, "btnAlignCenter")->setChecked(true);
    // The list index is one more than the stored style: index 2 comes back as FrameStyle 1, and
    // index 3 as 2 in pictureButtonRunsTheImageEditor.
    Child<QComboBox>(&F, "cmbFrame")->setCurrentIndex(2); // psDash
    Child<QCheckBox>(&F, "chkWordWrap")->setChecked(true);
    Child<QLineEdit>(&F, "edtRotation")->setText(QStringLiteral("90"));
    // The list index is not the stored number: index 1 comes back as Align 2.
    Child<QComboBox>(&F, "cmbAlign")->setCurrentIndex(1); // Bottom
    Child<QPushButton>(&F, "btnOk")->click();
    QCOMPARE(F.result(), int(QDialog::Accepted));
    QCOMPARE(FMsgs->Count(), 0);
    const TObject_Data &D = F.Data();
    QCOMPARE(D.DataFields, QStringLiteral("Name"));
    QCOMPARE(D.Caption, QStringLiteral("Name:"));
    QVERIFY(D.IsText && !D.IsTextOnly && !D.IsImage);
    QVERIFY(D.BackSide && !D.FrontSide);
    QCOMPARE(D.FontName, QStringLiteral("Tahoma"));
    QCOMPARE(D.FontSize, 18);
    // Bit 1 is bold, which the test never touched, and bit 2 is the italic it switched on, so 3 is
    // expected.
    QCOMPARE(int(D.FontStyle), 1 | 2); // the sample starts bold
    QCOMPARE(int(D.Alignment), 2);
    QCOMPARE(int(D.FrameStyle), 1);
    // TColor holds blue in its high byte and red in its low one, so 0xFF0000 is blue and not red.
    QCOMPARE(D.FontColor, TColor(0xFF0000)); // blue, as the sample starts
    QCOMPARE(D.BackColor, TColor(0xFFFFFF));
    QVERIFY(D.WordWrap);
    QCOMPARE(D.Rotation, 90);
    QCOMPARE(int(D.Align), 2);
    QCOMPARE(D.BarcodeType, QStringLiteral("bcCode_2_5_interleaved"));
}

void tst_AskForField::columnsJoinInListOrder()
{
    for (int Type : {5, 6}) {
        TAskForFieldF F(QString(), false, NewObject(), nullptr);
        F.FillColumnList(Columns);
        Child<QComboBox>(&F, "cmbType")->setCurrentIndex(Type);
        // Ticked in another order than the list's: joining in the order of ticking would give
        // "Badge|Name|Photo" and fail below.
        Tick(&F, QStringLiteral("Badge"));
        Tick(&F, QStringLiteral("Name"));
        Tick(&F, QStringLiteral("Photo"));
        // Index 14 is bcCodeEAN13. The choice is expected back for the QR type as well, although
        // that type hides the barcode group.
        Child<QComboBox>(&F, "cmbBarcode")->setCurrentIndex(14);
        Child<QPushButton>(&F, "btnOk")->click();
        QCOMPARE(F.result(), int(QDialog::Accepted));
        // QR: every ticked name in the list's order; barcode: the first only.
        QCOMPARE(F.Data().DataFields, Type == 5 ? QStringLiteral("Name|Photo|Badge") : QStringLiteral("Name"));
        QCOMPARE(F.Data().IsQR, Type == 5);
        QCOMPARE(F.Data().IsBarcode, Type == 6);
        QCOMPARE(F.Data().BarcodeType, QStringLiteral("bcCodeEAN13"));
    }
}

void tst_AskForField::refusalsKeepTheDialogOpen_data()
{
    QTest::addColumn<int>("Type");
    QTest::addColumn<bool>("Ticked");
    QTest::addColumn<QString>("Label");
    QTest::addColumn<bool>("Side");
    QTest::addColumn<QString>("Message");
    // A ticked column does not stand in for the missing picture. In the same way the rows below
    // show that a label does not replace a column, nor a column the label of a text-only object.
    QTest::newRow("logo without picture") << 4 << true << QString() << true << "You must Select Iamge File";
    QTest::newRow("background without picture") << 7 << false << QString() << true << "You must Select Iamge File";
    QTest::newRow("text without column") << 0 << false << "Label" << true << "You must Select Field Name";
    QTest::newRow("QR without column") << 5 << false << QString() << true << "You must Select Field Name";
    // The message is compared character by character, so the blank at its end belongs to the
    // expected text.
    QTest::newRow("text only without label") << 1 << true << QString() << true << "You must enter Field Label ";
    QTest::newRow("no side") << 0 << true << QString() << false << "Select Field in front or back side";
}

void tst_AskForField::refusalsKeepTheDialogOpen()
{
    QFETCH(int, Type);
    QFETCH(bool, Ticked);
    QFETCH(QString, Label);
    QFETCH(bool, Side);
    QFETCH(QString, Message);
    TObject_Data In = NewObject();
    // The condition is evaluated first and its value goes to both flags. With Side true the object
    // lies on the front and the back; with false it lies on neither, which only the "no side" row
    // uses.
    In.FrontSide = In.BackSide = Side ? In.FrontSide : false;
    TAskForFieldF F(QString(), false, In, nullptr);
    F.FillColumnList(Columns);
    Child<QComboBox>(&F, "cmbType")->setCurrentIndex(Type);
    if (Ticked)
        Tick(&F, QStringLiteral("Name"));
    Child<QLineEdit>(&F, "edtLabel")->setText(Label);
    Child<QPushButton>(&F, "btnOk")->click();
    // A dialog that was never accepted has the result 0, so this shows that OK did not close it.
    // The checks after the message make sure the user's entries survived the refusal.
    QCOMPARE(F.result(), 0);
    QCOMPARE(FMsgs->LastText(), Message);
    QCOMPARE(Child<QComboBox>(&F, "cmbType")->currentIndex(), Type);
    QCOMPARE(Child<QLineEdit>(&F, "edtLabel")->text(), Label);
}

void tst_AskForField::rotationOutsideTheRuleIsReset_data()
{
    QTest::addColumn<QString>("Typed");
    QTest::addColumn<QString>("Message");
    QTest::addColumn<QString>("After");
    QTest::newRow("400") << "400" << "Angle of rotation between 0 and 360" << "0";
    QTest::newRow("abc") << "abc" << "Invalid number" << "0";
    // 360 itself is still allowed: the text stays and no message comes. The empty text matches
    // LastText() because init() cleared the recorder.
    QTest::newRow("360") << "360" << QString() << "360";
}

void tst_AskForField::rotationOutsideTheRuleIsReset()
{
    QFETCH(QString, Typed);
    QFETCH(QString, Message);
    QFETCH(QString, After);
    TAskForFieldF F(QString(), false, NewObject(), nullptr);
    auto *E = Child<QLineEdit>(&F, "edtRotation");
    // With everything selected the first key replaces the old angle; otherwise the typed
    // characters would be added to it.
    E->selectAll();
    QTest::keyClicks(E, Typed);
    // No Enter, change of focus or OK is sent before this check, so the dialog must judge the text
    // while it is being typed.
    QCOMPARE(E->text(), After);
    QCOMPARE(FMsgs->LastText(), Message);
}

void tst_AskForField::fontSizeTakesOnlyNumbers()
{
    TAskForFieldF F(QString(), false, NewObject(), nullptr);
    auto *Size = Child<QSpinBox>(&F, "edtFontSize");
    auto *Sample = Child<TLabelPanel>(&F, "Sample");
    Size->selectAll();
    QTest::keyClicks(Size, QStringLiteral("abc"));
    // Letters are refused by the spin box, so the size the dialog started with, 11, stays, and the
    // sample's font with it.
    QCOMPARE(Size->value(), 11);
    QCOMPARE(Sample->font().pointSize(), 11);
    Size->selectAll();
    // The 2 replaces the selection, the x is dropped and the 4 is appended, which makes 24.
    QTest::keyClicks(Size, QStringLiteral("2x4"));
    QCOMPARE(Size->value(), 24);
    QCOMPARE(Sample->font().pointSize(), 24);
}

void tst_AskForField::editingWithoutChangesGivesTheSameObject_data()
{
    QTest::addColumn<int>("Kind");
    QTest::newRow("text") << 0;
    QTest::newRow("image, no frame") << 2;
    QTest::newRow("barcode") << 6;
    QTest::newRow("QR") << 5;
}

// Fills the object with distinctive values, opens it in edit mode and presses OK at once. A field
// that the dialog fails to load or to write back shows up as a difference between the two dumps.
void tst_AskForField::editingWithoutChangesGivesTheSameObject()
{
    QFETCH(int, Kind);
    TObject_Data In = NewObject(false);
    In.Caption = QStringLiteral("Badge no.");
    In.FontName = QStringLiteral("DejaVu Serif");
    In.FontSize = 9;
    In.FontColor = 0x00AA33;
    In.FontStyle = 4 | 1;
    In.BackColor = 0x101010;
    In.Alignment = 1;
    In.Align = 4;
    In.Rotation = 270;
    In.WordWrap = In.HideZero = In.RTLReading = true;
    In.Stretch = false;
    In.Transparent = true;
    In.FrameStyle = 3;
    In.FrameColor = 0x0000FF;
    In.BarcodeType = QStringLiteral("bcCode39");
    switch (Kind) {
    case 0: In.IsText = true; In.DataFields = QStringLiteral("Name"); break;
    // Replaces the style 3 set above; 5 is the value for no frame.
    case 2: In.IsImage = true; In.DataFields = QStringLiteral("Photo"); In.FrameStyle = 5; break;
    case 5: In.IsQR = true; In.DataFields = QStringLiteral("Name|Badge"); break;
    case 6: In.IsBarcode = true; In.DataFields = QStringLiteral("Badge"); break;
    }
    TAskForFieldF F(QString(), true, In, nullptr);
    // The list is filled after the constructor has taken the object, so the columns named in
    // DataFields have to be ticked at this point for OK to find them.
    F.FillColumnList(Columns);
    Child<QPushButton>(&F, "btnOk")->click();
    QCOMPARE(F.result(), int(QDialog::Accepted));
    TObject_Data Want = In;
    if (Kind != 0) {
        // Only a text object carries its font and colours through the dialog.
        const TObject_Data &Out = F.Data();
        // Taking these five values from the result leaves them out of the comparison. Font size,
        // caption, rotation and frame are still compared for every kind.
        Want.FontName = Out.FontName;
        Want.FontColor = Out.FontColor;
        Want.FontStyle = Out.FontStyle;
        Want.BackColor = Out.BackColor;
        Want.Alignment = Out.Alignment;
    }
    QCOMPARE(Dump(F.Data()), Dump(Want));
}

void tst_AskForField::systemColumnsAndUnusableNames()
{
    const QStringList Names = {"AutoNo", "Name", "User_ID", "Card_Date", "Print_Card_Before_Expire", "Exp_date",
                               "Print_count", "pimage", "PImage2", "Odd:Name", "Pipe|Name", "Badge"};
    struct {
        bool All, Card;
        // Only both settings together show all twelve names. With either one alone, or none, the
        // eight system columns are left out, whatever their case, as "pimage" shows.
        QStringList Want;
    } Cases[] = {{false, false, {"Name", "Odd:Name", "Pipe|Name", "Badge"}},
                 {false, true, {"Name", "Odd:Name", "Pipe|Name", "Badge"}},
                 {true, false, {"Name", "Odd:Name", "Pipe|Name", "Badge"}},
                 {true, true, Names}};
    for (const auto &C : Cases) {
        // The settings must be in place before the dialog is built and its list filled; init()
        // switches them off again for the next test.
        ClientSetup.ShowallTableField = C.All;
        ClientSetup.ShowAllCardDesignData = C.Card;
        TObject_Data In = NewObject();
        In.IsQR = true;
        // Read as three names: "Odd:Name" holds a separator and is dropped, "name" finds the
        // column Name despite its case, and "Pipe" matches no column. What remains is "Name", in
        // the list's spelling.
        In.DataFields = QStringLiteral("Odd:Name|name|Pipe");
        TAskForFieldF F(QString(), true, In, nullptr);
        F.FillColumnList(Names);
        QCOMPARE(Listed(&F), C.Want);
        // Names with the design's separators can be neither ticked nor kept.
        Tick(&F, QStringLiteral("Odd:Name"));
        Tick(&F, QStringLiteral("Pipe|Name"));
        Child<QPushButton>(&F, "btnOk")->click();
        QCOMPARE(F.Data().DataFields, QStringLiteral("Name"));
    }
}

void tst_AskForField::columnsComeFromTheServer()
{
    auto *Schema = new QBuffer;
    Schema->setData(FieldListPacket({{QStringLiteral("AutoNo"), 7, 250, false, true},
                                     {QStringLiteral("Full_Name"), 0, 50},
                                     {QStringLiteral("Photo"), 6, 0, true},
                                     {QStringLiteral("Badge"), 0, 10}}));
    Schema->open(QIODevice::ReadOnly);
    QVERIFY2(MethodAdminClient->CreateTableSchema(QStringLiteral("Members"), Schema, nullptr, 0),
             qPrintable(MethodAdminClient->ErrorMessage()));
    TObject_Data In = NewObject();
    In.IsText = true;
    // Written in lower case on purpose: the server's column is Badge, and the check further down
    // expects it to be ticked all the same.
    In.DataFields = QStringLiteral("badge");
    // No FillColumnList() here: given a table name, the dialog has to fetch the columns by itself
    // while it is built.
    TAskForFieldF F(QStringLiteral("Members"), true, In, nullptr);
    const QStringList L = Listed(&F);
    QVERIFY(L.contains(QStringLiteral("Full_Name")) && L.contains(QStringLiteral("Photo")));
    QCOMPARE(L.filter(QStringLiteral("AutoNo")).size(), 0);
    QVERIFY(L.indexOf(QStringLiteral("Full_Name")) < L.indexOf(QStringLiteral("Badge")));
    auto *List = Child<QListWidget>(&F, "lstColumns");
    // The server takes no column name holding a design's separators.
    for (const QString &Bad : {QStringLiteral("Odd:Name"), QStringLiteral("Pipe|Name")}) {
        auto *Packet = new QBuffer;
        Packet->setData(FieldListPacket({{QStringLiteral("AutoNo"), 7, 250, false, true}, {Bad, 0, 50}}));
        Packet->open(QIODevice::ReadOnly);
        QVERIFY(!MethodAdminClient->CreateTableSchema(QStringLiteral("OddNames"), Packet, nullptr, 0));
        // The refusal is read from the client's ErrorMessage(); the recorder stays empty, as the
        // last check of this test expects.
        QVERIFY(MethodAdminClient->ErrorMessage().contains(QStringLiteral("Invalid field name")));
    }
    QCOMPARE(List->findItems(QStringLiteral("Badge"), Qt::MatchExactly).value(0)->checkState(), Qt::Checked);
    QCOMPARE(FMsgs->Count(), 0);
}

void tst_AskForField::pictureButtonRunsTheImageEditor()
{
    TAskForFieldF F(QString(), false, NewObject(), nullptr);
    Child<QComboBox>(&F, "cmbType")->setCurrentIndex(4); // Logo
    Child<QComboBox>(&F, "cmbFrame")->setCurrentIndex(3); // psDot
    bool EditorSeen = false;
    // Has to be armed before the click, because the button runs the editor modally and click()
    // returns only once the editor has closed. The timer fires inside the editor's own event loop.
    WhenShown<TTImageEdit_>([&EditorSeen](TTImageEdit_ *E) {
        EditorSeen = true;
        QImage P(40, 20, QImage::Format_ARGB32);
        P.fill(Qt::red);
        E->SetPicture(P);
        Child<QPushButton>(E, "btnOk")->click();
    });
    Child<QPushButton>(&F, "btnImage")->click();
    // Without this a button that opened nothing would show up only as a wrong picture size.
    QVERIFY(EditorSeen);
    auto *Preview = Child<TImagePanel>(&F, "ImagePreview");
    QCOMPARE(Preview->Picture().size(), QSize(40, 20));
    Child<QPushButton>(&F, "btnOk")->click();
    QCOMPARE(F.result(), int(QDialog::Accepted));
    const TObject_Data &D = F.Data();
    QCOMPARE(D.Kind, QStringLiteral("Logo"));
    // A logo gets this fixed name in DataFields instead of ticked columns.
    QCOMPARE(D.DataFields, QStringLiteral("logo"));
    QVERIFY(D.IsLogo);
    QCOMPARE(int(D.FrameStyle), 2);
    QImageReader R(D.ImageFile);
    QCOMPARE(R.format(), QByteArray("png"));
    QCOMPARE(R.read().pixelColor(3, 3), QColor(Qt::red));

    // Editing the logo again starts the editor on its picture; Cancel keeps it.
    TAskForFieldF G(QString(), true, D, nullptr);
    QCOMPARE(Child<TImagePanel>(&G, "ImagePreview")->Picture().size(), QSize(40, 20));
    QSize EditorPicture;
    WhenShown<TTImageEdit_>([&EditorPicture](TTImageEdit_ *E) {
        // The size is copied out while the editor is still open, to be compared after the click
        // has returned.
        EditorPicture = E->Picture().size();
        Child<QPushButton>(E, "btnCancel")->click();
    });
    Child<QPushButton>(&G, "btnImage")->click();
    QCOMPARE(EditorPicture, QSize(40, 20));
    Child<QPushButton>(&G, "btnOk")->click();
    QCOMPARE(G.Data().ImageFile, D.ImageFile);
}

void tst_AskForField::fileThatIsNoPictureIsRefused()
{
    const QString Bad = FFiles.filePath(QStringLiteral("logo.png"));
    QFile File(Bad);
    QVERIFY(File.open(QIODevice::WriteOnly));
    File.write("this is a text, not a picture");
    // Closing writes the buffered text to disk, so the dialog reads the whole file.
    File.close();
    TObject_Data In = NewObject();
    In.IsLogo = true;
    In.Kind = QStringLiteral("Logo");
    In.ImageFile = Bad;
    TAskForFieldF F(QString(), true, In, nullptr);
    QVERIFY(Child<TImagePanel>(&F, "ImagePreview")->Picture().isNull());
    // The path in ImageFile is not enough: without a picture that could be read, OK refuses as if
    // no file had been chosen.
    Child<QPushButton>(&F, "btnOk")->click();
    QCOMPARE(F.result(), 0);
    QCOMPARE(FMsgs->LastText(), QStringLiteral("You must Select Iamge File"));
}

void tst_AskForField::entriesHandBackOnlyOnOk()
{
    TObject_Data Data = NewObject();
    Data.IsTextOnly = true;
    Data.Caption = QStringLiteral("Visitor");
    const QString Before = Dump(Data);
    WhenShown<TAskForFieldF>([](TAskForFieldF *F) {
        Child<QLineEdit>(F, "edtLabel")->setText(QStringLiteral("Changed"));
        // Escape rejects the dialog after the label has been changed, so EditField() must return
        // false and leave the caller's object as it was.
        QTest::keyClick(F, Qt::Key_Escape);
    });
    QVERIFY(!EditField(QString(), Data));
    QCOMPARE(Dump(Data), Before);

    WhenShown<TAskForFieldF>([](TAskForFieldF *F) {
        // Edit mode must select the type from the object's flags; IsTextOnly stands for index 1.
        QCOMPARE(Child<QComboBox>(F, "cmbType")->currentIndex(), 1);
        Child<QLineEdit>(F, "edtLabel")->setText(QStringLiteral("Guest"));
        Child<QPushButton>(F, "btnOk")->click();
    });
    QVERIFY(EditField(QString(), Data));
    QCOMPARE(Data.Caption, QStringLiteral("Guest"));
    QVERIFY(Data.IsTextOnly);

    TObject_Data New = NewObject();
    WhenShown<TAskForFieldF>([](TAskForFieldF *F) {
        Child<QComboBox>(F, "cmbType")->setCurrentIndex(1);
        Child<QLineEdit>(F, "edtLabel")->setText(QStringLiteral("Staff"));
        Child<QPushButton>(F, "btnOk")->click();
    });
    QVERIFY(AddField(QString(), New));
    QCOMPARE(New.Caption, QStringLiteral("Staff"));
}

void tst_AskForField::transparentLogoShowsAsItPrints()
{
    // A round logo on a transparent ground, opened in the image editor.
    QImage Logo(60, 60, QImage::Format_ARGB32);
    Logo.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved. Without a pen only the blue
        // disc is drawn, and the corners stay transparent.
        QPainter P(&Logo);
        P.setPen(Qt::NoPen);
        P.setBrush(Qt::blue);
        P.drawEllipse(QRectF(0, 0, 60, 60));
    }
    const QString File = S.Tmp.filePath("round-logo.png");
    QVERIFY(Logo.save(File));
    TAskForFieldF F(QString(), false, NewObject(), nullptr);
    Child<QComboBox>(&F, "cmbType")->setCurrentIndex(TAskForFieldF::ftLogo);
    // The preview needs its laid-out size for the measurements below, so this dialog is really
    // shown. It is not modal, so WhenShown still finds the editor.
    F.show();
    WhenShown<TTImageEdit_>([File](TTImageEdit_ *E) {
        E->LoadImageFile(File);
        Child<QPushButton>(E, "btnOk")->click();
    });
    Child<QPushButton>(&F, "btnImage")->click();
    QTest::qWait(20);
    // Shown with its shape kept, its ground showing the dialog's, never black.
    auto *Preview = Child<TImagePanel>(&F, "ImagePreview");
    // The preview must be clearly wider than high; in a nearly square one a logo with its shape
    // kept and a stretched one would look alike.
    QVERIFY(Preview->width() > Preview->height() + 20);
    // Gives the first and last column holding blue and the number of nearly black pixels. Unlike
    // InkColumns() it does not leave a column at the first hit, since every pixel has to be tested
    // for black.
    auto Blue = [](const QImage &Img) {
        int First = -1, Last = -1, Black = 0;
        for (int X = 0; X < Img.width(); ++X)
            for (int Y = 0; Y < Img.height(); ++Y) {
                const QColor C = Img.pixelColor(X, Y);
                Black += C.red() < 40 && C.green() < 40 && C.blue() < 40;
                if (C.blue() > 200 && C.red() < 60 && C.green() < 60) {
                    if (First < 0)
                        First = X;
                    Last = X;
                }
            }
        return std::tuple{First, Last, Black};
    };
    const QImage Kept = Preview->grab().toImage();
    auto [KFirst, KLast, KBlack] = Blue(Kept);
    // A round logo with its shape kept is as wide as the preview is high. In a 200 x 100 preview
    // it would cover 100 columns starting at column 50, give or take 3 pixels.
    QVERIFY2(std::abs((KLast - KFirst + 1) - Kept.height()) <= 3, qPrintable(QStringLiteral("%1..%2 of %3x%4").arg(KFirst).arg(KLast).arg(Kept.width()).arg(Kept.height())));
    QVERIFY(std::abs(KFirst - (Kept.width() - Kept.height()) / 2) <= 3);  // centred
    QCOMPARE(KBlack, 0);
    Child<QCheckBox>(&F, "chkKeepRatio")->setChecked(false);
    const QImage Stretched = Preview->grab().toImage();
    auto [SFirst, SLast, SBlack] = Blue(Stretched);
    // With the ratio released the blue must reach both edges of the preview.
    QVERIFY2(SFirst <= 2 && SLast >= Stretched.width() - 3, qPrintable(QStringLiteral("%1..%2").arg(SFirst).arg(SLast)));
    QCOMPARE(SBlack, 0);
    // The picture handed back keeps its transparent parts.
    Child<QPushButton>(&F, "btnOk")->click();
    QCOMPARE(F.result(), int(QDialog::Accepted));
    const QImage Back(F.Data().ImageFile);
    QCOMPARE(Back.size(), QSize(60, 60));
    // Pixel 1,1 lies about 40 pixels from the centre of a disc with radius 30, so it belongs to
    // the transparent ground.
    QCOMPARE(qAlpha(Back.pixel(1, 1)), 0);
    QCOMPARE(Back.pixelColor(30, 30), QColor(Qt::blue));
}

void tst_AskForField::arabicAlignmentSampleIsNotMirrored()
{
    // Right shows the sample at the right, as the card prints it, in Arabic
    // as in English.
    for (Qt::LayoutDirection Dir : {Qt::RightToLeft, Qt::LeftToRight}) {
        // Qt swaps left and right alignment in a right-to-left layout unless told otherwise, which
        // is what this test guards against. The direction is set before the dialog is built.
        QApplication::setLayoutDirection(Dir);
        TAskForFieldF F(QString(), false, NewObject(), nullptr);
        F.show();
        QVERIFY(QTest::qWaitForWindowExposed(&F));
        auto *Sample = Child<TLabelPanel>(&F, "Sample");
        const int W = Sample->width();
        Child<QToolButton>(&F, "btnAlignRight")->click();
        const auto Right = InkColumns(Sample->grab().toImage());
        // The text must end within 10 pixels of the right edge and also start away from the left
        // one, so text filling the whole width does not pass.
        QVERIFY2(Right.second >= W - 10 && Right.first > 10, qPrintable(QStringLiteral("right: %1..%2 of %3").arg(Right.first).arg(Right.second).arg(W)));
        Child<QToolButton>(&F, "btnAlignLeft")->click();
        const auto Left = InkColumns(Sample->grab().toImage());
        QVERIFY2(Left.first <= 10 && Left.second < W - 10, qPrintable(QStringLiteral("left: %1..%2 of %3").arg(Left.first).arg(Left.second).arg(W)));
        F.close();
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

void tst_AskForField::bothLanguages()
{
    struct {
        Qt::LayoutDirection Dir;
        const char *Title, *Type, *Ok, *File;
    } Langs[] = {{Qt::LeftToRight, "Field Details", "Text", "Ok", "AskForField-en.png"},
                 {Qt::RightToLeft, "بيانات حقل البيانات", "نص", "موافق", "AskForField-ar.png"}};
    for (const auto &L : Langs) {
        // The dialog takes its language from the application's layout direction, so this comes
        // before it is built.
        QApplication::setLayoutDirection(L.Dir);
        TAskForFieldF F(QString(), false, NewObject(), nullptr);
        F.FillColumnList(Columns);
        QCOMPARE(F.layoutDirection(), L.Dir);
        QCOMPARE(Child<QLabel>(&F, "lblTitle")->text(), QString::fromUtf8(L.Title));
        QCOMPARE(Child<QComboBox>(&F, "cmbType")->currentText(), QString::fromUtf8(L.Type));
        QCOMPARE(Child<QPushButton>(&F, "btnOk")->text(), QString::fromUtf8(L.Ok));
        ShowWholeAndPicture(F, L.File);
        // A failed check inside ShowWholeAndPicture() returns only from that helper, so the
        // failure has to be asked for here. Leaving the loop, not the function, still restores the
        // direction below.
        if (QTest::currentTestFailed())
            break;
        F.close();
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// The type decides which parts of the dialog matter, so the keyboard starts
// there, not on the font colour at the top.
void tst_AskForField::keyboardStartsOnTheType()
{
    for (const bool Edit : {false, true}) {
        TAskForFieldF F(QString(), Edit, NewObject(), nullptr);
        F.show();
        F.activateWindow();
        // QApplication::focusWidget() is null while no window of the program is active, so the
        // test waits for activation first.
        QVERIFY(QTest::qWaitForWindowActive(&F));
        QCOMPARE(QApplication::focusWidget(), Child<QComboBox>(&F, "cmbType"));
    }
}

// Creates the QApplication and runs the private slots in the order of their declaration. The moc
// file is included after it because a Q_OBJECT class defined in a .cpp file needs its generated
// code in the same unit.
QTEST_MAIN(tst_AskForField)
#include "tst_AskForField.moc"
