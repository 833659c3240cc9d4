// A sample form with every control family, built for left-to-right and shown
// in both languages. The pictures go to $HV_TEST_OUTPUT for a person to look
// at; the test checks what can be checked in them: mirrored positions,
// captions in force and the colours of the painted controls.
#include "Library/K11/K11.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_dbControls.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Data/ClientDataSet.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The form builds itself in the constructor with English positions for a width of 640. Its
// controls and data sets are children of the form, directly or through a panel, box or sheet, and
// the public pointers only let the test reach them. The employee controls share one data source
// with a single record, and the tree has a source of its own.
class TSampleForm : public QWidget
{
public:
  TSampleForm()
  {
    setObjectName(QStringLiteral("K11Sample"));
    resize(640, 470);
    // Substitutions hold for the whole process and apply where the named family is not installed.
    // They are set before the first control is made, so the pictures do not depend on those two
    // fonts.
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"));
    setAutoFillBackground(true);
    Fx = new Tk11Form(this);
    Fx->SetOptions(FoAutoCenter);
    Fx->Set_Caption_a(QStringLiteral("نموذج تجريبي"));
    Fx->Set_Caption_e(QStringLiteral("Sample form"));

    Title = new Tk11Panel(this);
    Title->setGeometry(0, 0, 640, 40);
    Title->Set_GradFill(true);
    // The darker colour is at the left. The test relies on this when it compares the lightness
    // near both ends of the title.
    Title->Set_ColorFrom(TkColor(0x804000));
    Title->Set_ColorTo(TkColor(0xFFE0C0));
    Title->Set_Direction(TkLeftToRight);
    Title->Set_Caption_a(QStringLiteral("بيانات الموظف"));
    Title->Set_Caption_e(QStringLiteral("Employee data"));
    QFont tf(QStringLiteral("DejaVu Sans"), 12, QFont::Bold);
    Title->Set_Font_a(tf);
    Title->Set_Font_e(tf);
    Title->Set_TextStyle(TkShadow);

    Cds = new TClientDataSet(this);
    // The fields must be known before CreateDataSet(), and AppendRecord() gives its values in the
    // order the fields were added: Name, Name_a, Kind, Active.
    Cds->AddField(QStringLiteral("Name"), ftWideString, 30);
    Cds->AddField(QStringLiteral("Name_a"), ftWideString, 30);
    Cds->AddField(QStringLiteral("Kind"), ftInteger);
    Cds->AddField(QStringLiteral("Active"), ftBoolean);
    Cds->CreateDataSet();
    Cds->AppendRecord({QStringLiteral("Ali Hassan"), QStringLiteral("علي حسن"), 2, true});
    Src = new TDataSource(this);
    Src->SetDataSet(Cds);

    // y is the top of the current row. The lambda holds it by reference, so each caption lands on
    // the row reached at the time of the call: 55, 85, 115, 145 and 175. It returns the label so
    // that a caller can style it further.
    int y = 55;
    auto caption = [&](const QString& Ar, const QString& En) {
      auto* l = new Tk11Label(this);
      l->setGeometry(10, y, 120, 21);
      l->Set_Caption_a(Ar);
      l->Set_Caption_e(En);
      return l;
    };
    NameLabel = caption(QStringLiteral("الاسم"), QStringLiteral("Name"));
    NameLabel->Set_TextStyle(Tk3D);
    NameEdit = new Tk11dbEdit(this);
    // The width of 0 is only a placeholder, as Set_FixedSize(2) decides it. The test counts on a
    // width of 205 when it works out the mirrored position.
    NameEdit->setGeometry(140, y, 0, 21);
    NameEdit->Set_FixedSize(2);
    NameEdit->SetDataSource(Src);
    NameEdit->SetDataField(QStringLiteral("Name"));
    y += 30;
    caption(QStringLiteral("الرقم"), QStringLiteral("Number"))->Set_Rectangle(true);
    Number = new Tk11Edit(this);
    Number->move(140, y);
    Number->Set_DataEntry(DeInteger);
    Number->setText(QStringLiteral("1024"));
    y += 30;
    caption(QStringLiteral("وقت الدخول"), QStringLiteral("Check-in"));
    Time = new Tk11TimeEdit(this);
    Time->move(140, y);
    Time->setText(QStringLiteral("08:30"));
    y += 30;
    caption(QStringLiteral("النوع"), QStringLiteral("Kind"));
    Kind = new Tk11dbFixedDropList(this);
    Kind->move(140, y);
    Kind->Set_FixedSize(2);
    Kind->Set_Items_a({QStringLiteral("دائم"), QStringLiteral("مؤقت")});
    Kind->Set_Items_e({QStringLiteral("Permanent"), QStringLiteral("Temporary")});
    // Values and both item lists go together by position. The record's Kind is 2, the second
    // value, so the list shows its second text: Temporary in English.
    Kind->Set_Values({QStringLiteral("1"), QStringLiteral("2")});
    Kind->Set_DataSource(Src);
    Kind->Set_DataField(QStringLiteral("Kind"));
    y += 30;
    caption(QStringLiteral("المجلد"), QStringLiteral("Folder"));
    Folder = new Tk11EditButton(this);
    Folder->move(140, y);
    Folder->Set_FixedSize(2);
    Folder->setText(QStringLiteral("/data/photos"));
    y += 30;
    Active = new Tk11dbCheckBox(this);
    Active->setGeometry(10, y, 200, 18);
    Active->Set_Caption_a(QStringLiteral("فعال"));
    Active->Set_Caption_e(QStringLiteral("Active"));
    Active->SetDataSource(Src);
    Active->SetDataField(QStringLiteral("Active"));
    Plain = new Tk11CheckBox(this);
    Plain->setGeometry(220, y, 200, 18);
    Plain->Set_Style(cbsStyle_4);
    Plain->Set_Caption_a(QStringLiteral("طباعة البطاقة"));
    Plain->Set_Caption_e(QStringLiteral("Print the card"));
    y += 28;

    Group = new Tk11GroupBox(this);
    Group->setGeometry(10, y, 300, 70);
    Group->Set_Caption_a(QStringLiteral("الاتصال"));
    Group->Set_Caption_e(QStringLiteral("Connection"));
    // The radio buttons are children of the group box, so their positions count from its corner
    // and are mirrored within its width of 300, not within the form's 640.
    Radio1 = new Tk11RadioButton(Group);
    Radio1->setGeometry(10, 22, 130, 20);
    Radio1->Set_Caption_a(QStringLiteral("محلي"));
    Radio1->Set_Caption_e(QStringLiteral("Local"));
    Radio1->setChecked(true);
    Radio2 = new Tk11RadioButton(Group);
    Radio2->setGeometry(150, 22, 130, 20);
    Radio2->Set_Caption_a(QStringLiteral("شبكة"));
    Radio2->Set_Caption_e(QStringLiteral("Network"));

    Pages = new Tk11PageControl(this);
    Pages->setGeometry(360, 55, 270, 180);
    auto* general = new Tk11TabSheet;
    // Sheets take their page index in the order they join the page control, so General is 0 and
    // Photos is 1. The test asks for the tab text by that index.
    general->SetPageControl(Pages);
    general->Set_Caption_a(QStringLiteral("عام"));
    general->Set_Caption_e(QStringLiteral("General"));
    auto* photos = new Tk11TabSheet;
    photos->SetPageControl(Pages);
    photos->Set_Caption_a(QStringLiteral("الصور"));
    photos->Set_Caption_e(QStringLiteral("Photos"));
    auto* note = new Tk11Label(general);
    note->setGeometry(10, 10, 200, 40);
    note->SetWordWrap(true);
    note->Set_Caption_a(QStringLiteral("ملاحظة: الصفحة الأولى"));
    note->Set_Caption_e(QStringLiteral("Note: the first page"));
    DbName = new Tk11dbText(general);
    DbName->setGeometry(10, 60, 200, 21);
    DbName->SetDataSource(Src);
    // This text reads a different field for each language, so a switch changes the shown name
    // without touching the record.
    DbName->Set_DataField_a(QStringLiteral("Name_a"));
    DbName->Set_DataField_e(QStringLiteral("Name"));

    Tree = new Tk11dbTreeView(this);
    Tree->setGeometry(360, 245, 270, 110);
    auto* groups = new TClientDataSet(this);
    groups->AddField(QStringLiteral("User_ID"), ftInteger);
    groups->AddField(QStringLiteral("Parent_id"), ftInteger);
    groups->AddField(QStringLiteral("User_Name"), ftWideString, 30);
    groups->AddField(QStringLiteral("User_Name_a"), ftWideString, 30);
    groups->CreateDataSet();
    // Parent_id names the User_ID of the node above. No record has the number 0, so records 1 and
    // 3 stand at the top, with 2 under 1 and 4 under 3.
    groups->AppendRecord({1, 0, QStringLiteral("Administrators"), QStringLiteral("المدراء")});
    groups->AppendRecord({2, 1, QStringLiteral("admin"), QStringLiteral("المدير")});
    groups->AppendRecord({3, 0, QStringLiteral("Users"), QStringLiteral("المستخدمون")});
    groups->AppendRecord({4, 3, QStringLiteral("sara"), QStringLiteral("سارة")});
    auto* gsrc = new TDataSource(this);
    Tree->Set_Node_id(QStringLiteral("User_ID"));
    Tree->Set_Parent_id(QStringLiteral("Parent_id"));
    Tree->Set_NodeText_a(QStringLiteral("User_Name_a"));
    Tree->Set_NodeText_e(QStringLiteral("User_Name"));
    Tree->Set_DataSource(gsrc);
    // The data set is attached last, when the tree already has its source and all its field names,
    // so the records arrive at a tree that can place and label them.
    gsrc->SetDataSet(groups);

    auto* bar = new Tk11Panel(this);
    bar->setGeometry(0, 420, 640, 50);
    bar->Set_Caption_a(QString());
    bar->Set_Caption_e(QString());
    // The bar is as wide as the form, so mirroring leaves it at 0 and moves only the buttons
    // inside. Save and Close have the same width and the same margin of 10, and so change places.
    bar->SetShowCaption(false);
    Save = new Tk11dbBitBtn(bar);
    Save->setGeometry(10, 10, 100, 30);
    Save->Set_Caption_a(QStringLiteral("حفظ"));
    Save->Set_Caption_e(QStringLiteral("Save"));
    Save->Set_DataAction(atSave);
    Save->Set_DataSource(Src);
    Add = new Tk11dbSpeedButton(bar);
    Add->setGeometry(120, 10, 100, 30);
    Add->Set_Caption_a(QStringLiteral("إضافة"));
    Add->Set_Caption_e(QStringLiteral("Add"));
    Add->Set_DataAction(atAdd);
    Add->Set_DataSource(Src);
    Close = new Tk11IconButton(bar);
    Close->setGeometry(530, 10, 100, 30);
    Close->Set_Caption_a(QStringLiteral("إغلاق"));
    Close->Set_Caption_e(QStringLiteral("Close"));
    // Loaded() comes after every control, caption and position is set, so the form helper meets
    // the finished form.
    Fx->Loaded();
  }
  Tk11Form* Fx;
  Tk11Panel* Title;
  TClientDataSet* Cds;
  TDataSource* Src;
  Tk11Label* NameLabel;
  Tk11dbEdit* NameEdit;
  Tk11Edit* Number;
  Tk11TimeEdit* Time;
  Tk11dbFixedDropList* Kind;
  Tk11EditButton* Folder;
  Tk11dbCheckBox* Active;
  Tk11CheckBox* Plain;
  Tk11GroupBox* Group;
  Tk11RadioButton *Radio1, *Radio2;
  Tk11PageControl* Pages;
  Tk11dbText* DbName;
  Tk11dbTreeView* Tree;
  Tk11dbBitBtn* Save;
  Tk11dbSpeedButton* Add;
  Tk11IconButton* Close;
};

QString OutputPath(const QString& Name)
{
  QString dir = qEnvironmentVariable("HV_TEST_OUTPUT");
  // A variable that is unset and one that is empty both read as an empty string, and both lead to
  // a folder below the system's temporary path.
  if (dir.isEmpty())
    dir = QDir::tempPath() + QStringLiteral("/hv-test-output");
  // mkpath() also makes missing parents and accepts a folder that already exists. Its result is
  // not looked at here; a folder that cannot be made shows up when the test saves a picture.
  QDir().mkpath(dir);
  return dir + u'/' + Name;
}

}  // namespace

class tst_K11Screens : public QObject
{
  Q_OBJECT
private slots:
  void initTestCase();
  void sampleFormBothLanguages();

private:
  // The folder lasts as long as the test object and is removed with its contents when that goes.
  QTemporaryDir FDir;
};

void tst_K11Screens::initTestCase()
{
  // Runs once before the test itself, so the program's file name already points into the temporary
  // folder when the form is built. The file does not have to exist for this.
  SetProgramFileName(FDir.filePath(QStringLiteral("halvero")));
}

void tst_K11Screens::sampleFormBothLanguages()
{
  // The positions in TSampleForm are written for left-to-right, so the direction is fixed before
  // the form is made, whatever the locale says.
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
  TSampleForm form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  const QImage english = form.grab().toImage();
  // The positions are kept before the first switch, to be compared after the way back.
  // findChildren() goes down through all levels, so controls inside the group box, the sheets and
  // the bar are held too.
  QMap<QWidget*, QRect> designed;
  for (QWidget* w : form.findChildren<QWidget*>())  // the library's controls, not Qt's inner parts
    if (QByteArray(w->metaObject()->className()).startsWith("Tk11"))
      designed[w] = w->geometry();
  QVERIFY(english.save(OutputPath(QStringLiteral("k11-sample-english.png"))));
  QCOMPARE(form.NameEdit->text(), QStringLiteral("Ali Hassan"));
  QCOMPARE(form.Kind->currentText(), QStringLiteral("Temporary"));
  QCOMPARE(form.DbName->GetLabelText(), QStringLiteral("Ali Hassan"));
  QVERIFY(form.Active->Checked());
  // The record came in through AppendRecord(), which leaves no edit open: there is nothing to
  // save, but a new record can be added.
  QVERIFY(!form.Save->isEnabled());
  QVERIFY(form.Add->isEnabled());

  form.Fx->SetLanguage(Qt::RightToLeft);
  // Lets the event loop handle what the switch has queued before the picture is taken.
  QTest::qWait(20);
  const QImage arabic = form.grab().toImage();
  QVERIFY(arabic.save(OutputPath(QStringLiteral("k11-sample-arabic.png"))));
  QCOMPARE(form.windowTitle(), QStringLiteral("نموذج تجريبي"));
  // A mirrored control keeps its size and y, and its x becomes the parent's width less the old x
  // and its own width: 640 - 10 - 120 = 510. The x checks that follow use the same rule.
  QCOMPARE(form.NameLabel->geometry(), QRect(640 - 10 - 120, 55, 120, 21));
  QCOMPARE(form.NameEdit->x(), 640 - 140 - 205);
  QCOMPARE(form.Pages->x(), 640 - 360 - 270);
  QCOMPARE(form.Radio1->x(), 300 - 10 - 130);  // a level down, inside the group box
  QCOMPARE(form.Save->x(), 640 - 10 - 100);
  QCOMPARE(form.Kind->currentText(), QStringLiteral("مؤقت"));
  QCOMPARE(form.Pages->TabText(1), QStringLiteral("الصور"));
  QCOMPARE(form.DbName->GetLabelText(), QStringLiteral("علي حسن"));
  QCOMPARE(form.Tree->topLevelItem(0)->text(0), QStringLiteral("المدراء"));
  QCOMPARE(form.Save->text(), QStringLiteral("حفظ"));
  // The button sits inside the edit and changes sides with the language: in Arabic it is at the
  // left edge.
  QCOMPARE(form.Folder->Button()->x(), 0);
  // The gradient title starts dark at the left in both languages; the
  // right-to-left check box shows its picture at its right edge.
  QVERIFY(arabic.pixelColor(3, 20).lightness() < arabic.pixelColor(636, 20).lightness());
  // mapTo() works from the mirrored place. The box now starts at 640 - 10 - 200 = 430, so 8 pixels
  // in from its right edge is x 622 on the form, and 8 down from its top of 205 is y 213.
  const QPoint pic = form.Active->mapTo(&form, QPoint(form.Active->width() - 8, 8));
  QVERIFY(arabic.pixelColor(pic) != english.pixelColor(pic));

  form.Fx->SetLanguage(Qt::LeftToRight);
  QCOMPARE(form.NameLabel->x(), 10);
  QCOMPARE(form.Radio1->x(), 10);
  // The match is exact, so a control that is mirrored twice in one switch, left out of one, or
  // moved by a pixel on the way fails here.
  for (auto it = designed.cbegin(); it != designed.cend(); ++it)  // every position is back
    QCOMPARE(it.key()->geometry(), it.value());
}

QTEST_MAIN(tst_K11Screens)
#include "tst_K11Screens.moc"
