// The card-print list window against a real halvero-server: its filter
// controls in both reading directions, what it asks the server for, the
// generated layout and when it is made again, the printed pages read back
// from PDF, whose cards each window may list, and the input it refuses.
#include "Client/Source/Cards/CardList/ListLayout.h"
#include "Client/Source/Cards/CardList/Rep_User_Table.h"
#include "Client/Source/Core/ClientSettings.h"
#include "Client/Source/Core/PermissionBoxes.h"
#include "Client/Source/Core/ReportRoutines.h"
#include "Client/Source/Core/SecurityTestSupport.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Library/K11/K11_Choices.h"
#include "Library/K11/K11_Edits.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/Exceptions.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Data/Field.h"
#include "Platform/Report/Report.h"
#include "Platform/Report/ReportPreview.h"
#include "Platform/Report/ReportTestUtil.h"
#include "Support/FieldList.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QBuffer>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScrollArea>
#include <QTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

class tst_Rep_User_Table : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void filterControlsSitInTheGrid_data();
    void filterControlsSitInTheGrid();
    void filterControlsLieApart_data();
    void filterControlsLieApart();
    void editsTakeOnlyTheirKeysAndDatesShowTheOtherCalendar();
    void listFieldOffersItsValueList();
    void printsTheFilteredListOnTheDocumentPrinter();
    void layoutIsMadeAgainOnlyForAChangedStatement();
    void badInputShowsAMessageAndPrintsNothing_data();
    void badInputShowsAMessageAndPrintsNothing();
    void eachWindowListsOnlyTheCardsItMay();
    void tabLeavesATextFilter();
    void everyValueIsPrintedWhole();
    void headersPrintWhole();

private:
    // A window on the Staff table with a side preview attached.
    std::unique_ptr<TRepUserTable> Window(bool OwnCardsOnly, const QString &SchemaFile = QString());
    QString PrintToPdf(TRepUserTable &W, const QString &Name);
    void Tick(TRepUserTable &W, const QStringList &Columns);

    TSecurityServer FS;
    std::unique_ptr<TMsgRecorder> FMsgs;
    std::unique_ptr<TfrxPreview> FPreview;
    int FTableId = 0, FLowId = 0;
};

namespace {

const int Records = 130;  // more than two A4 pages of rows

QByteArray Photo(int I)
{
    QImage Img(30, 40, QImage::Format_RGB32);
    Img.fill(QColor::fromHsv(I * 7 % 360, 150, 220));
    QByteArray B;
    QBuffer Buf(&B);
    Buf.open(QIODevice::WriteOnly);
    Img.save(&Buf, "PNG");
    return B;
}

} // namespace

void tst_Rep_User_Table::initTestCase()
{
    FMsgs = std::make_unique<TMsgRecorder>();
    QVERIFY(FS.Start());
    auto *Schema = new QBuffer;
    Schema->setData(FieldListPacket({{"Name", 0, 50}, {"Age", 1}, {"Active", 4}, {"Born", 2}, {"Shift", 3}, {"Photo", 6, 250, true}}));
    QVERIFY2(MethodAdminClient->CreateTableSchema("Staff", Schema, nullptr, 0), qPrintable(MethodAdminClient->ErrorMessage()));
    FTableId = MethodAdminClient->DLookup("Table_List", "Table_id", "Table_Name='Staff'").toInt();
    QVERIFY(FTableId > 0);
    FLowId = TSecurityServer::AddRow(1, "low", "pw", 0, 0);
    QVERIFY(FLowId > 0);
    TClientDataSet D;
    OpenProviderDataSet(&D, "StaffEdit", "Select * from Staff where 1=2", QString(), true);
    auto Add = [&](int No, int User, const QString &Name, int Age, const QDate &CardDate) {
        D.Append();
        D.FieldByName("AutoNo")->SetAsInteger(No);
        D.FieldByName("User_ID")->SetAsInteger(User);
        D.FieldByName("Name")->SetAsString(Name);
        D.FieldByName("Age")->SetAsInteger(Age);
        D.FieldByName("Active")->SetAsBoolean(No % 2 == 0);
        D.FieldByName("Card_Date")->SetAsDateTime(QDateTime(CardDate, QTime(9, 30)));
        D.FieldByName("Photo")->SetAsBytes(Photo(No));
        D.Post();
    };
    for (int I = 1; I <= Records; ++I)
        Add(I, CurrentUserInfo.UserId, QStringLiteral("Person %1").arg(I), I % 10, QDate(2024, 3, 1).addDays(I % 20));
    Add(Records + 1, CurrentUserInfo.UserId, QStringLiteral("O'Brien"), 99, QDate(2024, 3, 5));
    Add(Records + 2, FLowId, QStringLiteral("Lowly"), 5, QDate(2024, 3, 5));
    QVERIFY2(ApplyProviderUpdates(&D, "StaffEdit", false), qPrintable(MethodAdminClient->ErrorMessage()));
    SetReportPrinterSource([] { return QStringList{"Office", "Documents"}; }, [] { return QStringLiteral("Office"); });
    FPreview = std::make_unique<TfrxPreview>();
}

void tst_Rep_User_Table::cleanupTestCase()
{
    FPreview.reset();
    FS.Stop();
}

void tst_Rep_User_Table::init()
{
    FMsgs->Clear();
    ClientSetup.ShowallTableField = false;
    QApplication::setLayoutDirection(Qt::LeftToRight);
    WriteIniValue("GenSetting", "DPrinterIndex", 1);
}

std::unique_ptr<TRepUserTable> tst_Rep_User_Table::Window(bool OwnCardsOnly, const QString &SchemaFile)
{
    auto W = std::make_unique<TRepUserTable>(OwnCardsOnly);
    W->resize(900, 600);
    W->Rep->SetPreview(FPreview.get());
    if (!OwnCardsOnly) {
        W->xUser_ID->Set_Caption_a(QString::number(CurrentUserInfo.UserId));
        W->xUser_ID->Set_Caption_e(QString::number(CurrentUserInfo.UserId));
        W->xUserName->setText(CurrentUserInfo.UserName);
    }
    W->BuildFilterControls(FTableId, "Staff", SchemaFile);
    return W;
}

void tst_Rep_User_Table::Tick(TRepUserTable &W, const QStringList &Columns)
{
    for (int I = 0; I < W.cbFieldName2->count(); ++I)
        W.cbFieldName2->item(I)->setCheckState(Columns.contains(W.cbFieldName2->item(I)->text()) ? Qt::Checked : Qt::Unchecked);
}

QString tst_Rep_User_Table::PrintToPdf(TRepUserTable &W, const QString &Name)
{
    const QString File = FS.Tmp.filePath(Name + QStringLiteral(".pdf"));
    QPrinter P(QPrinter::HighResolution);
    P.setOutputFormat(QPrinter::PdfFormat);
    P.setOutputFileName(File);
    return W.Rep->PrintTo(P) ? ReportTest::PdfText(File) : QString();
}

void tst_Rep_User_Table::filterControlsSitInTheGrid_data()
{
    QTest::addColumn<bool>("Rtl");
    QTest::addColumn<QString>("Control");
    QTest::addColumn<int>("FromRight");  // x from the content's right edge (right to left), else from its left
    QTest::addColumn<int>("Top");
    QTest::addColumn<int>("Width");
    // Field i sits in column i mod 3, row i div 3; the picture field keeps its
    // cell but gets no control.
    // Each cell (label, control, other-calendar date) is 310 wide with 20
    // between cells; a check box takes its whole cell.
    const struct { const char *Name; int Ltr, Rtl, Top, Width, RtlWidth; } Cells[] = {
        {"Name_lbl", 5, 105, 5, 100, 100},      {"Name_Memo", 110, 210, 5, 100, 100},
        {"Age_lbl", 335, 435, 5, 100, 100},     {"Age_text", 440, 540, 5, 100, 100},
        {"Active_check", 665, 975, 5, 310, 310},
        {"Born_lbl", 5, 105, 30, 100, 100},     {"Born_Date", 110, 210, 30, 86, 100},
        {"Born_lbl2", 215, 315, 30, 86, 100},   {"Shift_Time", 440, 540, 30, 100, 100}};
    for (bool Rtl : {false, true})
        for (const auto &C : Cells)
            QTest::addRow("%s %s", Rtl ? "rtl" : "ltr", C.Name)
                << Rtl << QString::fromLatin1(C.Name) << (Rtl ? C.Rtl : C.Ltr) << C.Top << (Rtl ? C.RtlWidth : C.Width);
}

void tst_Rep_User_Table::filterControlsSitInTheGrid()
{
    QFETCH(bool, Rtl);
    QFETCH(QString, Control);
    QFETCH(int, FromRight);
    QFETCH(int, Top);
    QFETCH(int, Width);
    QApplication::setLayoutDirection(Rtl ? Qt::RightToLeft : Qt::LeftToRight);
    auto W = Window(false);
    QWidget *C = W->ScrollArea->findChild<QWidget *>(Control);
    QVERIFY2(C, qPrintable(Control));
    const int Right = W->ScrollArea->width();
    QCOMPARE(C->x(), Rtl ? Right - FromRight : FromRight);
    QCOMPARE(C->y(), Top);
    QCOMPARE(C->width(), Width);
    QVERIFY(C->x() >= 0 && C->geometry().right() < Right);
    QVERIFY(!W->ScrollArea->findChild<QWidget *>("Photo_text"));
    // The column list offers every field but the system ones.
    QCOMPARE(W->cbFieldName2->count(), 6);
}

void tst_Rep_User_Table::filterControlsLieApart_data()
{
    QTest::addColumn<bool>("Rtl");
    QTest::newRow("English") << false;
    QTest::newRow("Arabic") << true;
}

void tst_Rep_User_Table::filterControlsLieApart()
{
    // Every column, the system ones too: a check box beside a date, dates
    // with their other-calendar companions, a name longer than its label.
    QFETCH(bool, Rtl);
    QApplication::setLayoutDirection(Rtl ? Qt::RightToLeft : Qt::LeftToRight);
    ClientSetup.ShowallTableField = true;
    auto Restore = qScopeGuard([] { ClientSetup.ShowallTableField = false; });
    auto *Schema = new QBuffer;
    Schema->setData(FieldListPacket({{"Name", 0, 50}, {"Is_Permanent_Staff", 4}, {"Hired", 2}, {"Department_Of_Employment", 0, 50},
                                     {"Left_On", 2}, {"Age", 1}}));
    if (!MethodAdminClient->DLookup("Table_List", "Table_id", "Table_Name='Apart'").toInt())
        QVERIFY2(MethodAdminClient->CreateTableSchema("Apart", Schema, nullptr, 0), qPrintable(MethodAdminClient->ErrorMessage()));
    else
        delete Schema;
    const int Id = MethodAdminClient->DLookup("Table_List", "Table_id", "Table_Name='Apart'").toInt();
    auto W = std::make_unique<TRepUserTable>(false);
    W->resize(900, 600);
    W->BuildFilterControls(Id, "Apart", QString());
    W->show();
    QVERIFY(QTest::qWaitForWindowExposed(W.get()));
    W->ScrollArea->grab().save(ReportTest::OutputDir() + QStringLiteral("/CardList-filters-%1.png").arg(Rtl ? "ar" : "en"));  // to look at
    QList<QWidget *> Shown;
    for (QWidget *C : W->ScrollArea->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!C->isHidden())
            Shown << C;
    QVERIFY(Shown.size() >= 20);
    QVERIFY(W->ScrollArea->findChild<QWidget *>("Exp_date_lbl") && W->ScrollArea->findChild<QWidget *>("Print_Card_Before_Expire_check"));
    for (QWidget *A : Shown) {
        QVERIFY2(A->x() >= 0 && A->geometry().right() < W->ScrollArea->width(), qPrintable(A->objectName()));
        for (QWidget *B : Shown)
            QVERIFY2(A == B || !A->geometry().intersects(B->geometry()),
                     qPrintable(A->objectName() + QStringLiteral(" lies on ") + B->objectName()));
        // A label's text fits it; a name too long for it ends in "..." and
        // is whole in its tip.
        if (auto *L = qobject_cast<QLabel *>(A)) {
            QVERIFY2(L->fontMetrics().horizontalAdvance(L->text()) <= L->width(), qPrintable(L->text()));
            if (L->objectName() == QLatin1String("Department_Of_Employment_lbl"))
                QCOMPARE(L->toolTip(), QStringLiteral("Department_Of_Employment"));
        }
    }
}

void tst_Rep_User_Table::editsTakeOnlyTheirKeysAndDatesShowTheOtherCalendar()
{
    auto W = Window(false);
    W->show();
    auto *Age = W->ScrollArea->findChild<QLineEdit *>("Age_text");
    QTest::keyClicks(Age, "1a2/:3");
    QCOMPARE(Age->text(), QStringLiteral("123"));
    auto *Shift = W->ScrollArea->findChild<QLineEdit *>("Shift_Time");
    QTest::keyClicks(Shift, "08:3x0");
    QCOMPARE(Shift->text(), QStringLiteral("08:30"));
    // A Gregorian date shows its Hijri day beside it; Delete empties both.
    auto *Born = W->ScrollArea->findChild<QLineEdit *>("Born_Date");
    auto *Other = W->ScrollArea->findChild<QLabel *>("Born_lbl2");
    Born->setText("2024-03-05");
    QVERIFY2(Other->text().endsWith("-1445") && Other->text().size() == 10, qPrintable(Other->text()));
    QTest::keyClick(Born, Qt::Key_Delete);
    QCOMPARE(Born->text(), QString());
    QCOMPARE(Other->text(), QString());
}

void tst_Rep_User_Table::listFieldOffersItsValueList()
{
    // Value list 2, whose number a program list has too.
    TClientDataSet L;
    OpenProviderDataSet(&L, "CityValues", "Select * from ValueListsD where 1=2", QString(), true);
    for (const QString &V : {QStringLiteral("القاهرة"), QStringLiteral("الإسكندرية")}) {
        L.Append();
        L.FieldByName("List_id")->SetAsInteger(2);
        L.FieldByName("Row_ID")->SetAsInteger(L.RecordCount());
        L.FieldByName("Row_data")->SetAsString(V);
        L.Post();
    }
    QVERIFY2(ApplyProviderUpdates(&L, "CityValues", false), qPrintable(MethodAdminClient->ErrorMessage()));
    // A stored field list whose list field draws on value list 2.
    const QString Schema = FS.Tmp.filePath("list.Xml");
    QFile F(Schema);
    QVERIFY(F.open(QIODevice::WriteOnly));
    F.write("<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
            "<FIELD attrname=\"Field_id\" fieldtype=\"i4\"/><FIELD attrname=\"Data_type\" fieldtype=\"i2\"/>"
            "<FIELD attrname=\"Field_name\" fieldtype=\"string.uni\" WIDTH=\"64\"/><FIELD attrname=\"List_ID\" fieldtype=\"i2\"/>"
            "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW Field_id=\"1\" Data_type=\"8\" Field_name=\"City\" List_ID=\"2\"/>"
            "</ROWDATA></DATAPACKET>");
    F.close();
    auto W = Window(false, Schema);
    auto *Combo = W->ScrollArea->findChild<QComboBox *>("City_Memo");
    QVERIFY(Combo);
    QStringList Items;
    for (int I = 0; I < Combo->count(); ++I)
        Items << Combo->itemText(I);
    // The empty first item is "no filter".
    QCOMPARE(Items, (QStringList{QString(), QStringLiteral("القاهرة"), QStringLiteral("الإسكندرية")}));
    QVERIFY(W->BuildRequest().Filter.isEmpty());
    Combo->setCurrentIndex(2);
    QCOMPARE(W->BuildRequest().Filter, (QJsonObject{{"City", QStringLiteral("الإسكندرية")}}));
}

void tst_Rep_User_Table::printsTheFilteredListOnTheDocumentPrinter()
{
    auto W = Window(false);
    Tick(*W, {"Name", "Age", "Born", "Photo"});
    W->ScrollArea->findChild<QLineEdit *>("Age_text")->setText("3");
    W->DateFrom = 20240301;
    W->DateTo = 20240310;
    W->PrintClick();
    QCOMPARE(FMsgs->Count(), 0);
    QCOMPARE(W->Statement, QStringLiteral("SELECT \"Name\", \"Age\", \"Born\", \"Photo\" FROM \"Staff\" WHERE \"User_ID\" = ?1 "
                                          "AND \"Age\" = ?2 AND date(\"Card_Date\") BETWEEN date(?3) AND date(?4)"));
    QCOMPARE(W->Params, (QJsonArray{CurrentUserInfo.UserId, 3, "2024-03-01", "2024-03-10"}));
    // Records whose number ends in 3 with a card date up to the 10th: 3, 23, 43 ... (I % 20 <= 9).
    QList<int> Expected;
    for (int I = 1; I <= Records; ++I)
        if (I % 10 == 3 && I % 20 <= 9)
            Expected << I;
    const QString Text = PrintToPdf(*W, "filtered");
    for (int I : Expected)
        QVERIFY2(Text.contains(QStringLiteral("Person %1 ").arg(I)), qPrintable(QString::number(I)));
    QVERIFY(!Text.contains("Person 13 "));  // card date the 14th
    QVERIFY(!Text.contains("Person 4 "));
    QVERIFY(Text.contains(QStringLiteral("%1Record Found").arg(Expected.size())));
    QCOMPARE(W->Rep->PrintOptions.Printer, QStringLiteral("Documents"));  // DPrinterIndex 1

    // The layout: four columns 175 wide; the picture column prints pictures.
    TfrxReport L;
    QVERIFY(L.LoadFromFile(W->LayoutFile()));
    QCOMPARE(QFileInfo(W->LayoutFile()).fileName(), QStringLiteral("CardList_%1.fr3").arg(FTableId));
    auto *Data = dynamic_cast<TfrxMasterData *>(L.FindObject("MasterData1"));
    QVERIFY(Data);
    QCOMPARE(Data->Top, 100.0);
    QList<double> Lefts, Widths;
    for (const auto &O : Data->Objects()) {
        Lefts << O->Left;
        Widths << O->Width;
    }
    QCOMPARE(Lefts, (QList<double>{0, 175, 350, 525}));
    QCOMPARE(Widths, (QList<double>{175, 175, 175, 175}));
    QVERIFY(dynamic_cast<TfrxPictureView *>(Data->Objects()[3].get()));
    QCOMPARE(ListColumnWidth(3), 233);

    W->grab().save(ReportTest::OutputDir() + "/CardList-window-en.png");  // for a person to look at

    // Every record of the user over several pages, in Arabic too.
    W.reset();
    QApplication::setLayoutDirection(Qt::RightToLeft);
    auto Rtl = Window(false);
    Rtl->PrintClick();
    QVERIFY(Rtl->Rep->PreparedPageCount() >= 3);
    const QString All = PrintToPdf(*Rtl, "all");
    QVERIFY(All.contains(QStringLiteral("Person 1 ")) && All.contains(QStringLiteral("Person %1").arg(Records)));
    QVERIFY(All.contains(QString::number(Records + 1)));  // the count, with the Arabic message
    QVERIFY(!All.contains("Lowly"));
    QVERIFY(ReportTest::PdfText(FS.Tmp.filePath("all.pdf"), 3).contains("Person"));
    // Without a side preview the pages show in the preview window.
    Rtl->Rep->SetPreview(nullptr);
    int Shown = -1;
    QTimer Watch;  // server calls run timers while they wait: look until the window is there
    connect(&Watch, &QTimer::timeout, this, [&] {
        if (auto *F = qobject_cast<TfrxPreviewForm *>(QApplication::activeModalWidget())) {
            Shown = F->Preview()->PageCount();
            F->reject();
        }
    });
    Watch.start(20);
    Rtl->PrintClick();
    Watch.stop();
    QCOMPARE(Shown, Rtl->Rep->PreparedPageCount());
    Rtl->Rep->SetPreview(FPreview.get());
    // Kept for a person to look at.
    Rtl->ScrollArea->findChild<QLineEdit *>("Born_Date")->setText("2024-03-05");
    Rtl->grab().save(ReportTest::OutputDir() + "/CardList-window-ar.png");
    QFile::remove(ReportTest::OutputDir() + "/CardList-all.pdf");
    QFile::copy(FS.Tmp.filePath("all.pdf"), ReportTest::OutputDir() + "/CardList-all.pdf");
}

void tst_Rep_User_Table::layoutIsMadeAgainOnlyForAChangedStatement()
{
    auto W = Window(false);
    Tick(*W, {"Name", "Age"});
    auto *Age = W->ScrollArea->findChild<QLineEdit *>("Age_text");
    Age->setText("7");
    W->PrintClick();
    QVERIFY(W->Rep->PreparedPageCount() > 0);
    // A user's own change of the layout file survives prints of the same
    // statement, whatever the values.
    auto Edit = [&] {
        TfrxReport L;
        QVERIFY(L.LoadFromFile(W->LayoutFile()));
        auto *Title = dynamic_cast<TfrxReportTitle *>(L.FindObject("ReportTitle1"));
        QVERIFY(Title);
        for (const auto &O : Title->Objects())
            if (auto *M = dynamic_cast<TfrxMemoView *>(O.get()); M && M->Text == "Staff")
                M->Text = "Edited list";
        QVERIFY(L.SaveToFile(W->LayoutFile()));
    };
    Edit();
    W->PrintClick();
    QVERIFY(PrintToPdf(*W, "same").contains("Edited list"));
    Age->setText("8");
    W->PrintClick();
    QVERIFY(PrintToPdf(*W, "other-value").contains("Edited list"));
    // Another filter changes the statement: the layout is made again.
    W->ScrollArea->findChild<Tk11CheckBox *>("Active_check")->SetChecked(true);
    W->PrintClick();
    QString Text = PrintToPdf(*W, "new-statement");
    QVERIFY(!Text.contains("Edited list") && Text.contains("Staff"));
    // A new window makes it on its first print.
    Edit();
    auto Second = Window(false);
    Tick(*Second, {"Name", "Age"});
    Second->ScrollArea->findChild<QLineEdit *>("Age_text")->setText("7");
    Second->PrintClick();
    Text = PrintToPdf(*Second, "new-window");
    QVERIFY(!Text.contains("Edited list") && Text.contains("Staff"));
}

void tst_Rep_User_Table::badInputShowsAMessageAndPrintsNothing_data()
{
    QTest::addColumn<QString>("Case");
    QTest::addColumn<QString>("Message");
    QTest::newRow("To before From") << "dates" << "The date \"To\" is before the date \"From\"";
    QTest::newRow("quotes match nothing") << "quotes" << "No cards match";
    QTest::newRow("column with ]") << "bracket" << "This column cannot be listed: Na]me";
    QTest::newRow("no table") << "table" << "User Name or Table Name Is empty";
}

void tst_Rep_User_Table::badInputShowsAMessageAndPrintsNothing()
{
    QFETCH(QString, Case);
    QFETCH(QString, Message);
    QString Schema;
    if (Case == "bracket") {
        // A stored field list that names a column no table can have.
        Schema = FS.Tmp.filePath("bracket.Xml");
        QFile F(Schema);
        QVERIFY(F.open(QIODevice::WriteOnly));
        F.write(FieldListPacket({{"Name", 0, 50}, {"Na]me", 0, 50}}));
    }
    auto W = Window(false, Schema);
    QFile::remove(W->LayoutFile());
    if (Case == "dates") {
        W->DateFrom = 20240315;
        W->DateTo = 20240314;
    } else if (Case == "quotes") {
        W->ScrollArea->findChild<QPlainTextEdit *>("Name_Memo")->setPlainText("x' OR '1'='1");
    } else if (Case == "table") {
        W = std::make_unique<TRepUserTable>(false);
        W->Rep->SetPreview(FPreview.get());
        W->xUserName->setText(CurrentUserInfo.UserName);
    }
    try {
        W->PrintClick();
    } catch (const EAbort &) {
    }
    QCOMPARE(FMsgs->LastText(), Message);
    QCOMPARE(W->Rep->PreparedPageCount(), 0);
    QVERIFY(!QFile::exists(W->LayoutFile()) || Case == "table");

    // A value with quotes is a value: it lists exactly its record.
    if (Case == "quotes") {
        FMsgs->Clear();
        W->ScrollArea->findChild<QPlainTextEdit *>("Name_Memo")->setPlainText("O'Brien");
        W->PrintClick();
        QCOMPARE(FMsgs->Count(), 0);
        const QString Text = PrintToPdf(*W, "quote");
        QVERIFY(Text.contains("O'Brien") || Text.contains(QStringLiteral("O’Brien")));
        QVERIFY(Text.contains("1Record Found"));
    }
}

void tst_Rep_User_Table::eachWindowListsOnlyTheCardsItMay()
{
    QVERIFY(TSecurityServer::LoginAs("low", "pw"));
    // "Card report" needs the right to view the user log.
    bool Refused = false;
    try {
        ShowCardReport();
    } catch (const EAbort &) {
        Refused = true;
    }
    QVERIFY(Refused);
    QCOMPARE(FMsgs->LastText(), NoRightText());
    // A window that names another user anyway gets the server's refusal.
    FMsgs->Clear();
    auto Other = Window(false);
    QCOMPARE(Other->xUser_ID->_Caption_e().toInt(), CurrentUserInfo.UserId);
    Other->xUser_ID->Set_Caption_e(QString::number(TSecurityServer::IdOf("admin")));
    try {
        Other->PrintClick();
    } catch (const EAbort &) {
    }
    QCOMPARE(FMsgs->LastText(), QStringLiteral("Error: You have no premission to do this task"));
    QCOMPARE(Other->Rep->PreparedPageCount(), 0);
    // "Card Print" is the user's own list: the user cannot be changed.
    auto Own = Window(true);
    QVERIFY(!Own->xUserName->isEnabled());
    Own->PrintClick();
    const QString Text = PrintToPdf(*Own, "own");
    QVERIFY(Text.contains("Lowly"));
    QVERIFY(!Text.contains("Person"));
    QVERIFY(FS.LoginAdmin());
}

// Tab in a text filter goes on to the next filter, as in the other
// filters, instead of typing a tab into the value the list is filtered by.
void tst_Rep_User_Table::tabLeavesATextFilter()
{
    auto W = Window(false);
    W->show();
    W->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(W.get()));
    auto *Name = W->ScrollArea->findChild<QPlainTextEdit *>("Name_Memo");
    QVERIFY(Name);
    Name->setFocus();
    QTest::keyClicks(Name, "Ali");
    QTest::keyClick(Name, Qt::Key_Tab);
    QCOMPARE(Name->toPlainText(), QString("Ali"));
    QVERIFY(QApplication::focusWidget() != Name);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), Name);
}

// Many narrow columns: a value too wide for its cell prints smaller or
// wraps onto more lines of a taller row, never cut.
void tst_Rep_User_Table::everyValueIsPrintedWhole()
{
    auto *Schema = new QBuffer;
    Schema->setData(FieldListPacket({{"FullName", 0, 100}, {"Salary", 1}, {"Born", 2}, {"Town", 0, 60}, {"Photo", 6}}));
    QVERIFY2(MethodAdminClient->CreateTableSchema("Crew", Schema, nullptr, 0), qPrintable(MethodAdminClient->ErrorMessage()));
    const int Id = MethodAdminClient->DLookup("Table_List", "Table_id", "Table_Name='Crew'").toInt();
    TClientDataSet D;
    OpenProviderDataSet(&D, "CrewEdit", "Select * from Crew where 1=2", QString(), true);
    const QStringList Names = {"Ali Hassan", "Sara Mohammed Abdulrahman bint Khalid Al-Harbi of the Northern Province", "Omar"};
    const QStringList Towns = {"Alexandria-Governorate", "Riyadh",
                               "Kuala Lumpur Federal Territory, Wilayah Persekutuan, beside the Klang River"};
    for (int I = 0; I < 3; ++I) {
        D.Append();
        D.FieldByName("AutoNo")->SetAsInteger(I + 1);
        D.FieldByName("User_ID")->SetAsInteger(CurrentUserInfo.UserId);
        D.FieldByName("FullName")->SetAsString(Names[I]);
        D.FieldByName("Salary")->SetAsInteger(1500 + 123456 * I);
        D.FieldByName("Born")->SetAsDateTime(QDateTime(QDate(1990, 3, 15 + I), QTime(0, 0)));
        D.FieldByName("Town")->SetAsString(Towns[I]);
        D.FieldByName("Card_Date")->SetAsDateTime(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
        D.FieldByName("Exp_date")->SetAsDateTime(QDateTime(QDate(2027, 12, 17), QTime(0, 0)));
        D.FieldByName("Print_count")->SetAsInteger(1990 + I);
        if (I == 1)
            D.FieldByName("Photo")->SetAsBytes(ReportTest::PngOf(Qt::red, 40, 50));
        D.Post();
    }
    QVERIFY2(ApplyProviderUpdates(&D, "CrewEdit", false), qPrintable(MethodAdminClient->ErrorMessage()));
    // Every column, the system ones too.
    ClientSetup.ShowallTableField = true;
    auto W = std::make_unique<TRepUserTable>(false);
    W->Rep->SetPreview(FPreview.get());
    W->xUser_ID->Set_Caption_e(QString::number(CurrentUserInfo.UserId));
    W->xUser_ID->Set_Caption_a(QString::number(CurrentUserInfo.UserId));
    W->xUserName->setText(CurrentUserInfo.UserName);
    W->BuildFilterControls(Id, "Crew", QString());
    QVERIFY(W->cbFieldName2->count() >= 10);
    W->PrintClick();
    QCOMPARE(FMsgs->Count(), 0);
    QVERIFY(W->Rep->PreparedPageCount() > 0);
    const QString Pdf = FS.Tmp.filePath("whole.pdf");
    QPrinter P(QPrinter::HighResolution);
    P.setOutputFormat(QPrinter::PdfFormat);
    P.setOutputFileName(Pdf);
    QVERIFY(W->Rep->PrintTo(P));
    QFile::remove(ReportTest::OutputDir() + "/CardList-whole.pdf");
    QFile::copy(Pdf, ReportTest::OutputDir() + "/CardList-whole.pdf");  // for a person to look at
    // What the PDF shows, in the order drawn, holds every text the cells
    // hold (line breaks aside).
    QString Shown = ReportTest::Run("pdftotext", {"-raw", Pdf, "-"});
    Shown.remove(QRegularExpression("\\s"));
    int Texts = 0;
    for (const auto &O : W->Rep->PreparedPage(0).Objects)
        if (auto *M = dynamic_cast<TfrxMemoView *>(O.get()); M && !M->PrintText.isEmpty()) {
            ++Texts;
            QVERIFY2(Shown.contains(QString(M->PrintText).remove(QRegularExpression("\\s"))), qPrintable(M->PrintText));
            // Drawn in its own box, the text leaves the same ink as drawn in
            // a box without a bottom: nothing of it is cut off.
            auto Ink = [&](double Height) {
                std::unique_ptr<TfrxMemoView> C(static_cast<TfrxMemoView *>(M->Clone().release()));
                C->Frame.Typ = 0;
                C->Color = clNone;
                C->Height = Height;
                QImage Img(int(std::ceil(M->Width)) * 2, 2000, QImage::Format_RGB32);
                Img.fill(Qt::white);
                QPainter P(&Img);
                P.scale(2, 2);
                P.translate(-M->Left, -M->Top);
                C->Draw(P);
                return Img;
            };
            QVERIFY2(Ink(M->Height) == Ink(900), qPrintable(M->PrintText + " is cut"));
        }
    QVERIFY(Texts >= 40);  // the titles, the column names and the values of three rows
    // Every cell of a row, the photo's with or without a photo, takes the
    // row's height: its frame reaches the row's bottom as the others' do.
    int Rows = 0, Grown = 0;
    for (const auto &O : W->Rep->PreparedPage(0).Objects) {
        auto *Photo = dynamic_cast<TfrxPictureView *>(O.get());
        if (!Photo || Photo->DataField != QLatin1String("Photo"))
            continue;
        ++Rows;
        double RowBottom = 0;
        for (const auto &C : W->Rep->PreparedPage(0).Objects)
            if (auto *M = dynamic_cast<TfrxMemoView *>(C.get()); M && !M->DataField.isEmpty() && std::abs(M->Top - Photo->Top) < 0.01)
                RowBottom = std::max(RowBottom, M->Top + M->Height);
        Grown += RowBottom > Photo->Top + ListPhotoRowHeight ? 1 : 0;
        QCOMPARE(Photo->Top + Photo->Height, RowBottom);
        // A row of a table with photos is tall enough to make a face out.
        QVERIFY2(Photo->Height >= ListPhotoRowHeight, qPrintable(QString::number(Photo->Height)));
    }
    QCOMPARE(Rows, 3);
    QCOMPARE(Grown, 0);  // the names and towns that wrap fit in a photo's height
    ClientSetup.ShowallTableField = false;
}

void tst_Rep_User_Table::headersPrintWhole()
{
    // Thirteen columns (the system ones too): narrow cells, long names with
    // "_", and Arabic names, in both reading directions.
    auto *Schema = new QBuffer;
    Schema->setData(FieldListPacket({{"القسم", 0, 50}, {"الاسم", 0, 50}, {"Employee_Identification_Number", 0, 50},
                                     {"Department_Of_Employment", 0, 50}, {"Town", 0, 50}}));
    QVERIFY2(MethodAdminClient->CreateTableSchema("Heads", Schema, nullptr, 0), qPrintable(MethodAdminClient->ErrorMessage()));
    const int Id = MethodAdminClient->DLookup("Table_List", "Table_id", "Table_Name='Heads'").toInt();
    QVERIFY(MethodAdminClient->Exec(UrlAndLetterEncode(
        QStringLiteral("INSERT INTO Heads (AutoNo, User_ID, [القسم], Town) VALUES (1, %1, 'المبيعات', 'Riyadh')").arg(CurrentUserInfo.UserId))));
    ClientSetup.ShowallTableField = true;
    auto Restore = qScopeGuard([] {
        ClientSetup.ShowallTableField = false;
        QApplication::setLayoutDirection(Qt::LeftToRight);
    });
    for (bool Rtl : {false, true}) {
        QApplication::setLayoutDirection(Rtl ? Qt::RightToLeft : Qt::LeftToRight);
        auto W = std::make_unique<TRepUserTable>(false);
        W->Rep->SetPreview(FPreview.get());
        W->xUser_ID->Set_Caption_e(QString::number(CurrentUserInfo.UserId));
        W->xUser_ID->Set_Caption_a(QString::number(CurrentUserInfo.UserId));
        W->xUserName->setText(CurrentUserInfo.UserName);
        W->BuildFilterControls(Id, "Heads", QString());
        W->PrintClick();
        QCOMPARE(FMsgs->Count(), 0);
        QVERIFY(W->Rep->PreparedPageCount() > 0);
        const QString Pdf = FS.Tmp.filePath(QStringLiteral("heads%1.pdf").arg(Rtl));
        QPrinter P(QPrinter::HighResolution);
        P.setOutputFormat(QPrinter::PdfFormat);
        P.setOutputFileName(Pdf);
        QVERIFY(W->Rep->PrintTo(P));
        const QString Kept = ReportTest::OutputDir() + QStringLiteral("/CardList-headers-%1.pdf").arg(Rtl ? "ar" : "en");
        QFile::remove(Kept);
        QFile::copy(Pdf, Kept);  // for a person to look at
        // The PDF's text, ligatures and Arabic letter forms as plain letters.
        QString Shown = ReportTest::Run("pdftotext", {"-raw", Pdf, "-"}).normalized(QString::NormalizationForm_KC);
        Shown.remove(QRegularExpression("[\\s\\p{Cf}]"));
        QStringList Headers;
        for (const auto &O : W->Rep->PreparedPage(0).Objects) {
            auto *M = dynamic_cast<TfrxMemoView *>(O.get());
            if (!M || M->Description != ListHeaderTag)
                continue;
            const QString Name = M->Text;
            Headers << Name;
            // The whole name, lines broken only after a "_" or a blank.
            QCOMPARE(QString(M->PrintText).remove(u'\n'), Name);
            for (const QString &Line : M->PrintText.split(u'\n').mid(0, M->PrintText.count(u'\n')))
                QVERIFY2(Line.endsWith(u'_'), qPrintable(M->PrintText));
            QVERIFY2(Shown.contains(Name), qPrintable(Name + " | " + Shown));
            // Drawn at the printer's resolution in its own cell, it leaves
            // the ink it leaves in a cell without a bottom: no letter or
            // line of it is lost.
            auto Ink = [&](double Height) {
                std::unique_ptr<TfrxMemoView> C(static_cast<TfrxMemoView *>(M->Clone().release()));
                C->Color = clNone;
                C->Frame.Typ = 0;
                C->Height = Height;
                const double Scale = 600.0 / 96;
                QImage Img(int(std::ceil(M->Width * Scale)), int(200 * Scale), QImage::Format_RGB32);
                Img.fill(Qt::white);
                QPainter Painter(&Img);
                Painter.scale(Scale, Scale);
                Painter.translate(-M->Left, -M->Top);
                C->Draw(Painter);
                return Img;
            };
            QVERIFY2(Ink(M->Height) == Ink(199), qPrintable(M->PrintText + " is cut"));
        }
        QCOMPARE(Headers.size(), 13);
        QVERIFY(Headers.contains(QStringLiteral("القسم")) && Headers.contains(QStringLiteral("Employee_Identification_Number")));
    }
}

QTEST_MAIN(tst_Rep_User_Table)
#include "tst_Rep_User_Table.moc"
