// Data-aware controls over a real client data set: round trips, refused
// values, enabling of the data-action buttons by state, their actions and
// errors, and the data-bound tree.
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_dbControls.h"
#include "Platform/Base/Exceptions.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/LocalProvider.h"

#include <QClipboard>
#include <QtTest>

namespace {

// A form with a client data set of people and a data source over it.
struct TFixture {
  // Form owns the data set and the data source as their parent, and also the controls the tests
  // create on it, so no test deletes any of them.
  QWidget Form;
  TClientDataSet* Cds;
  TDataSource* Src;
  TFixture()
  {
    Form.setObjectName(QStringLiteral("PeopleForm"));
    Cds = new TClientDataSet(&Form);
    Cds->setObjectName(QStringLiteral("cdsPeople"));
    // AppendRecord fills the fields by position, so this order must match the value list in Add.
    Cds->AddField(QStringLiteral("ID"), ftInteger);
    Cds->AddField(QStringLiteral("Name"), ftWideString, 30);
    Cds->AddField(QStringLiteral("Name_a"), ftWideString, 30);
    Cds->AddField(QStringLiteral("Active"), ftBoolean);
    Cds->AddField(QStringLiteral("Flag"), ftWideString, 5);
    Cds->AddField(QStringLiteral("Age"), ftInteger);
    Cds->CreateDataSet();
    Src = new TDataSource(&Form);
    Src->setObjectName(QStringLiteral("dsPeople"));
    // Linked last, when the fields exist and the set is open; controls attached later find an
    // active link at once.
    Src->SetDataSet(Cds);
  }
  void Add(int Id, const QString& Name, const QString& NameA, bool Active, const QString& Flag)
  {
    // Age is 30 in every record; the refusal tests compare against that number to see that the
    // stored value has not changed.
    Cds->AppendRecord({Id, Name, NameA, Active, Flag, 30});
  }
};

}  // namespace

// Each test builds its own form and data, and init and cleanup run around every test and every
// data row. Message boxes go to FRec instead of the screen, which gives the class its main rule: a
// test that expects boxes must check them and then clear the recorder, or cleanup fails it.
class tst_K11dbControls : public QObject
{
  Q_OBJECT
private slots:
  void init()
  {
    // A failed check leaves its test at once, so a row that switched to right-to-left may never
    // switch back; setting the direction here keeps the next test independent of that.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    FRec.reset(new TMsgRecorder);  // no test may block on a real box
  }
  // Any box a test did not expect, and so did not clear, turns into a failure here.
  void cleanup() { QCOMPARE(FRec->Count(), 0); FRec.reset(); }
  void editRoundTrip();
  void editRefusedValue();
  void editRefusalSaysWhy_data();
  void editRefusalSaysWhy();
  void editRefusedLeavingThenPost();
  void editKeepsToFieldSize();
  void editTakesArabicDigits();
  void editLooks();
  void missingField();
  void checkBoxValues_data();
  void checkBoxValues();
  void checkBoxWritesAndReadOnly();
  void dropListBooleanAndWrite();
  void dbTextFollowsLanguage();
  void buttonEnabling_data();
  void buttonEnabling();
  void saveWritesFocusedEdit();
  void refusedPostShownOnce();
  void deleteSkipsHandler();
  void userClickThenApply();
  void applyRefusalShown();
  void closeForm();
  void tree();
  void treeFollowsAndRenames();
  void treeNodeImages();

private:
  // Set only between init and cleanup, so it can be used inside a test but not in the _data slots.
  std::unique_ptr<TMsgRecorder> FRec;
};

// Follows one value both ways: from the record into the box as the data set moves, and from the
// keyboard back into the field and the posted record.
void tst_K11dbControls::editRoundTrip()
{
  TFixture f;
  f.Add(1, "Ali", "علي", true, "Y");
  f.Add(2, "Sara", "سارة", false, "N");
  auto* e = new Tk11dbEdit(&f.Form);
  auto* next = new Tk11dbEdit(&f.Form);
  e->SetDataSource(f.Src);
  e->SetDataField("Name");
  next->SetDataSource(f.Src);
  next->SetDataField("Age");
  f.Cds->First();
  QCOMPARE(e->text(), QStringLiteral("Ali"));
  f.Cds->Next();
  QCOMPARE(e->text(), QStringLiteral("Sara"));
  f.Form.show();
  // Focus changes are delivered only to an active window, and writing a field on leaving depends
  // on them, so the focus tests wait here first.
  QVERIFY(QTest::qWaitForWindowActive(&f.Form));
  e->setFocus();
  QTest::keyClicks(e, "h");
  // The first key already puts the data set into edit state; the field itself is written later,
  // when the box loses the focus.
  QCOMPARE(f.Cds->State(), dsEdit);
  QCOMPARE(e->text(), QStringLiteral("Sarah"));
  QTest::keyClick(e, Qt::Key_Return);  // moves on, types nothing, writes the field
  QVERIFY(next->hasFocus());
  QCOMPARE(f.Cds->FieldByName("Name")->AsString(), QStringLiteral("Sarah"));
  f.Cds->Post();
  // Going to the other record and back makes the box load its text again, so "Sarah" now comes
  // from the posted record and not from what was typed.
  f.Cds->First();
  f.Cds->Last();
  QCOMPARE(e->text(), QStringLiteral("Sarah"));
}

// Leaving a number box that holds letters must show one box, bring the focus back and keep both
// the typed text and the old field value.
void tst_K11dbControls::editRefusedValue()
{
  TMsgRecorder& rec = *FRec;
  TFixture f;
  f.Add(1, "Ali", "علي", true, "Y");
  auto* age = new Tk11dbEdit(&f.Form);
  auto* other = new QLineEdit(&f.Form);
  age->SetDataSource(f.Src);
  age->SetDataField("Age");
  f.Form.show();
  QVERIFY(QTest::qWaitForWindowActive(&f.Form));
  age->setFocus();
  age->selectAll();
  QTest::keyClicks(age, "abc");
  other->setFocus();
  // The QTRY checks keep running events until they hold, so they also pass when the box and the
  // return of the focus come after setFocus has ended.
  QTRY_COMPARE(rec.Count(), 1);
  QTRY_VERIFY(age->hasFocus());
  QCOMPARE(f.Cds->FieldByName("Age")->AsInteger(), 30);  // field unchanged
  QCOMPARE(age->text(), QStringLiteral("abc"));            // the typed text stays to be mended
  // Gives late events time to arrive: the focus coming back must not set off a second refusal.
  QTest::qWait(30);
  QCOMPARE(rec.Count(), 1);
  rec.Clear();  // the boxes above were expected
}

// A number the field cannot hold is refused with its reason, in the
// interface's language; an Arabic box opens with Arabic words.
void tst_K11dbControls::editRefusalSaysWhy_data()
{
  QTest::addColumn<bool>("Arabic");
  QTest::addColumn<QString>("Field");
  QTest::addColumn<QString>("Pasted");
  QTest::addColumn<QString>("Said");
  // 12.5 is a number, only not a whole one, so its message differs from the one for letters
  // further down.
  QTest::newRow("fraction, en") << false << "Age" << "12.5" << "The field Age takes whole numbers only, without fractions: '12.5'";
  QTest::newRow("fraction, ar")
      << true << "Age" << "١٢٫٥" << QStringLiteral("الحقل Age يقبل الأرقام الصحيحة فقط، بدون كسور: '١٢٫٥'");
  // 2147483648 is one more than the largest 32-bit integer, the smallest positive value that fails
  // for its range.
  QTest::newRow("range, en") << false << "Age" << "2147483648"
                             << "The field Age takes whole numbers from -2147483648 to 2147483647 only: '2147483648'";
  QTest::newRow("range, ar") << true << "Age" << "2147483648"
                             << QStringLiteral("الحقل Age يقبل الأرقام الصحيحة من -2147483648 إلى 2147483647 فقط: '2147483648'");
  // Nineteen digits, one more than the eighteen the message allows.
  QTest::newRow("19 digits, en") << false << "Big" << "1234567890123456789"
                                 << "The field Big holds at most 18 digits: '1234567890123456789'";
  QTest::newRow("19 digits, ar") << true << "Big" << "1234567890123456789"
                                 << QStringLiteral("الحقل Big يقبل 18 رقما على الأكثر: '1234567890123456789'");
  QTest::newRow("letters, en") << false << "Age" << "abc" << "'abc' is not a valid integer value for field 'Age'";
  QTest::newRow("letters, ar") << true << "Age" << "abc" << QStringLiteral("هذه ليست قيمة صحيحة للحقل Age: 'abc'");
  // The message quotes the text exactly as pasted, so the user can find the mistake in it.
  QTest::newRow("date, ar") << true << "Born" << "31/02/abc" << QStringLiteral("هذا ليس تاريخا صحيحا للحقل Born: '31/02/abc'");
}

void tst_K11dbControls::editRefusalSaysWhy()
{
  QFETCH(bool, Arabic);
  QFETCH(QString, Field);
  QFETCH(QString, Pasted);
  QFETCH(QString, Said);
  // Set before the form is built, so the edit and the message box both start in the row's
  // language.
  QGuiApplication::setLayoutDirection(Arabic ? Qt::RightToLeft : Qt::LeftToRight);
  QWidget Form;
  // The shared fixture has no ftBCD or ftDate field, so this test makes its own set with one field
  // for each kind of refusal.
  auto* Cds = new TClientDataSet(&Form);
  Cds->AddField(QStringLiteral("Age"), ftInteger);
  Cds->AddField(QStringLiteral("Big"), ftBCD);
  Cds->AddField(QStringLiteral("Born"), ftDate);
  Cds->CreateDataSet();
  Cds->AppendRecord({30, 7, QDate(2000, 1, 1)});
  auto* Src = new TDataSource(&Form);
  Src->SetDataSet(Cds);
  auto* E = new Tk11dbEdit(&Form);
  E->SetDataSource(Src);
  E->SetDataField(Field);
  auto* Other = new QLineEdit(&Form);
  // Child widgets start at the same corner; moving this one keeps it from covering the edit.
  Other->move(0, 40);
  Form.show();
  QVERIFY(QTest::qWaitForWindowActive(&Form));
  // Taken as text before anything is pasted, so one comparison serves the integer, BCD and date
  // fields alike.
  const QString Before = Cds->FieldByName(Field)->AsString();
  E->setFocus();
  E->selectAll();
  QApplication::clipboard()->setText(Pasted);
  QTest::keyClick(E, Qt::Key_V, Qt::ControlModifier);
  // The box accepts the bad text as it is; the refusal comes only when the focus leaves.
  QCOMPARE(E->text(), Pasted);
  Other->setFocus();
  QTRY_COMPARE(FRec->Count(), 1);
  QCOMPARE(FRec->LastText(), Said);
  QCOMPARE(Cds->FieldByName(Field)->AsString(), Before);  // the stored value stays
  FRec->Clear();
  // The refused value leaves the data set in edit state; Cancel ends that before the form is
  // destroyed.
  Cds->Cancel();
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

// A click on Save takes the focus from an edit holding a value its field
// refuses, then posts: the user is told once, not by the post's box and
// again by the edit's refusal opening inside it.
void tst_K11dbControls::editRefusedLeavingThenPost()
{
  TMsgRecorder& rec = *FRec;
  TFixture f;
  f.Add(1, "Ali", "علي", true, "Y");
  auto* age = new Tk11dbEdit(&f.Form);
  auto* other = new QLineEdit(&f.Form);
  other->move(0, 40);
  age->SetDataSource(f.Src);
  age->SetDataField("Age");
  f.Form.show();
  QVERIFY(QTest::qWaitForWindowActive(&f.Form));
  // The second round shows that keeping quiet about a repeated refusal lasts for one attempt only:
  // the same mistake made again is reported again.
  for (int Try = 0; Try < 2; ++Try) {
    age->setFocus(Qt::MouseFocusReason);
    age->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("12.5"));
    QTest::keyClick(age, Qt::Key_V, Qt::ControlModifier);
    other->setFocus(Qt::MouseFocusReason);
    // What a Save button does with the post's error.
    try {
      // The move of the focus has already met the bad value. If Post fails with EAbort nothing is
      // shown, while any other error opens a box, so a reason given by both the edit and the post
      // would bring the count to two.
      f.Cds->Post();
    } catch (const EAbort&) {
    } catch (const std::exception& E) {
      ShowError(QString::fromUtf8(E.what()));
    }
    QTRY_COMPARE(rec.Count(), 1);
    QTest::qWait(30);
    QCOMPARE(rec.Count(), 1);
    QCOMPARE(rec.LastText(), QStringLiteral("The field Age takes whole numbers only, without fractions: '12.5'"));
    // A refused post leaves the record in edit state with the typed text in place, so the user can
    // mend it and save again.
    QCOMPARE(f.Cds->State(), dsEdit);
    QCOMPARE(age->text(), QStringLiteral("12.5"));
    QCOMPARE(f.Cds->FieldByName("Age")->AsInteger(), 30);
    QTRY_VERIFY(age->hasFocus());
    rec.Clear();
  }
  age->selectAll();
  QTest::keyClicks(age, "12");
  // The focus is still in the box, so this Post has to fetch the typed 12 from the edit itself.
  f.Cds->Post();
  QCOMPARE(f.Cds->State(), dsBrowse);
  QCOMPARE(f.Cds->FieldByName("Age")->AsInteger(), 12);
  QCOMPARE(rec.Count(), 0);
}

// A name pasted or typed past its field's size: the box shows at once what
// the field keeps, without a blank left where the cut fell.
void tst_K11dbControls::editKeepsToFieldSize()
{
  TFixture f;
  f.Add(1, "Ali", "علي", true, "Y");
  auto* e = new Tk11dbEdit(&f.Form);
  e->SetDataSource(f.Src);
  e->SetDataField("Name_a");
  f.Form.show();
  QVERIFY(QTest::qWaitForWindowActive(&f.Form));
  e->setFocus();
  e->selectAll();
  // 27 letters and three blanks fill the field's 30; the cut falls after the blanks.
  const QString kept = QString(27, QChar(0x0639));
  // The pasted text has 27 letters, 3 blanks and 7 more letters, 37 in all. The cut at 30 leaves
  // the three blanks at the end, and these are dropped too, so the box holds 27.
  QApplication::clipboard()->setText(kept + QStringLiteral("   الحسيني"));
  QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(e->text(), kept);
  // Since the blanks are gone there is room for three more characters, which brings the text to
  // exactly 30; the "d" typed next would be the 31st and does not go in.
  QTest::keyClicks(e, "abc");
  QCOMPARE(e->text(), kept + QStringLiteral("abc"));
  QTest::keyClicks(e, "d");
  QCOMPARE(e->text(), kept + QStringLiteral("abc"));
  f.Cds->Post();
  QCOMPARE(f.Cds->FieldByName("Name_a")->AsString(), kept + QStringLiteral("abc"));
}

// An Arabic keyboard's digits are digits in a number box and in a masked
// box (the employee form's dates); a name keeps them as typed.
void tst_K11dbControls::editTakesArabicDigits()
{
  TFixture f;
  f.Add(1, "Ali", "علي", true, "Y");
  auto* age = new Tk11dbEdit(&f.Form);
  age->SetDataSource(f.Src);
  age->SetDataField("Age");
  auto* flag = new Tk11dbEdit(&f.Form);
  flag->SetDataSource(f.Src);
  flag->SetDataField("Flag");
  // The mask with its dash makes five characters, just the size of the Flag field.
  flag->setInputMask(QStringLiteral("99-99"));
  auto* name = new Tk11dbEdit(&f.Form);
  name->SetDataSource(f.Src);
  name->SetDataField("Name");
  f.Form.show();
  QVERIFY(QTest::qWaitForWindowActive(&f.Form));
  // Sends each character as the text of a key event without a key code, because keyClicks works
  // with Latin-1 characters and cannot carry Arabic ones. The cast needs every widget passed in to
  // be a QLineEdit.
  const auto type = [](QWidget* w, const QString& text) {
    w->setFocus();
    static_cast<QLineEdit*>(w)->selectAll();
    for (const QChar c : text)
      QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
  };
  // The two digits come from different Unicode ranges, U+0664 and U+06F2; both must turn into
  // plain digits.
  type(age, QStringLiteral("٤۲"));
  QCOMPARE(age->text(), QStringLiteral("42"));
  type(flag, QStringLiteral("١٢٣٤"));
  // The dash comes from the mask; only the four digits were typed.
  QCOMPARE(flag->text(), QStringLiteral("12-34"));
  // Name is a text field, so its digit must not be converted as the ones above were.
  type(name, QStringLiteral("فرع ٣"));
  QCOMPARE(name->text(), QStringLiteral("فرع ٣"));
  f.Cds->Post();
  QCOMPARE(f.Cds->FieldByName("Age")->AsInteger(), 42);
}

void tst_K11dbControls::editLooks()
{
  TFixture f;
  auto* e = new Tk11dbEdit(&f.Form);
  // The argument picks a size and is not a width in pixels: 3 gives a box 309 wide.
  e->Set_FixedSize(3);
  f.Form.resize(800, 600);
  QCOMPARE(e->width(), 309);
  QCOMPARE(e->height(), 21);
  e->setEnabled(false);
  QCOMPARE(e->palette().color(QPalette::Base), TkColor(clK11Disabled));
  auto* b = new Tk11dbEditButton(&f.Form);
  int calls = 0;
  b->_OnButtonClick = [&](QObject*) { ++calls; };
  // Calls the method directly, so the callback is tested without having to find the button on the
  // screen.
  b->ButtonClick();
  QCOMPARE(calls, 1);
}

void tst_K11dbControls::missingField()
{
  TMsgRecorder& rec = *FRec;
  TFixture f;
  f.Add(1, "Ali", "علي", true, "Y");
  auto* e = new Tk11dbEdit(&f.Form);
  e->setObjectName("xPhone");
  e->SetDataSource(f.Src);
  e->SetDataField("Phone");
  // Here the data source is set first, so the field name is looked up, and reported, as soon as it
  // is given. The check box below does it the other way round and reports when its source arrives.
  QCOMPARE(rec.Count(), 1);
  QCOMPARE(rec.LastText(), QStringLiteral("xPhone: Field 'Phone' not found"));
  // The control stays usable but empty; a wrong field name must not stop the form from opening.
  QCOMPARE(e->text(), QString());
  // Reopening reports again only when the name is still missing, once.
  auto* cb = new Tk11dbCheckBox(&f.Form);
  cb->SetDataField("Missing");
  cb->SetDataSource(f.Src);
  QCOMPARE(rec.Count(), 2);
  QVERIFY(rec.LastText().contains("'Missing'"));
  f.Form.show();  // the form still opens
  QVERIFY(f.Form.isVisible());
  rec.Clear();  // the boxes above were expected
}

void tst_K11dbControls::checkBoxValues_data()
{
  QTest::addColumn<QString>("checkedList");
  QTest::addColumn<QString>("value");
  QTest::addColumn<bool>("checked");
  // The list is split at semicolons and compared without regard to case, so "yES" matches "Yes". A
  // value found in neither list counts as unchecked.
  QTest::newRow("yes any case") << "Y;Yes" << "yES" << true;
  QTest::newRow("first text") << "Y;Yes" << "y" << true;
  // The value is stored in Flag, which holds five characters; "False" and "maybe" just fit, and a
  // longer text would not be tested as written.
  QTest::newRow("unchecked list") << "Y;Yes" << "False" << false;
  QTest::newRow("in neither list") << "Y;Yes" << "maybe" << false;
  QTest::newRow("default True") << "True" << "true" << true;
}

void tst_K11dbControls::checkBoxValues()
{
  QFETCH(QString, checkedList);
  QFETCH(QString, value);
  QFETCH(bool, checked);
  TFixture f;
  f.Add(1, "Ali", "علي", true, value);
  auto* cb = new Tk11dbCheckBox(&f.Form);
  // The list is set before the source and the field, so it already applies when the first value is
  // shown.
  cb->SetValueChecked(checkedList);
  cb->SetDataSource(f.Src);
  cb->SetDataField("Flag");
  QCOMPARE(cb->Checked(), checked);
}

void tst_K11dbControls::checkBoxWritesAndReadOnly()
{
  TFixture f;
  f.Add(1, "Ali", "علي", true, "N");
  auto* cb = new Tk11dbCheckBox(&f.Form);
  auto* other = new QLineEdit(&f.Form);
  // Gives the control a known size, so that the clicks at (4, 4) below land inside it.
  cb->resize(100, 16);
  cb->SetValueChecked("Y;Yes");
  cb->SetValueUnchecked("N;No");
  cb->SetDataSource(f.Src);
  cb->SetDataField("Flag");
  auto* flag = new Tk11dbCheckBox(&f.Form);
  flag->SetDataSource(f.Src);
  flag->SetDataField("Active");
  QVERIFY(flag->Checked());  // a boolean field gives its value
  f.Form.show();
  QVERIFY(QTest::qWaitForWindowActive(&f.Form));
  QVERIFY(!cb->Checked());
  QTest::mouseClick(cb, Qt::LeftButton, {}, QPoint(4, 4));
  QVERIFY(cb->Checked());
  // The click changes the picture and starts an edit; the field gets its new value only when the
  // focus leaves.
  QCOMPARE(f.Cds->State(), dsEdit);
  other->setFocus();  // leaving writes the record
  // Of the texts in "Y;Yes" the first is the one written, though each of them is read as checked.
  QCOMPARE(f.Cds->FieldByName("Flag")->AsString(), QStringLiteral("Y"));
  // Posting first ends the edit begun by the click, so the next click would have to start a new
  // one, which a read-only set refuses.
  f.Cds->Post();
  f.Cds->SetReadOnly(true);
  QTest::mouseClick(cb, Qt::LeftButton, {}, QPoint(4, 4));
  QVERIFY(cb->Checked());  // cannot edit: no toggle
}

void tst_K11dbControls::dropListBooleanAndWrite()
{
  TFixture f;
  f.Add(1, "Ali", "علي", true, "2");
  // A drop list of Items showing Field through their Values.
  auto list = [&f](const QStringList& Items, const QStringList& Values, const QString& Field) {
    auto* l = new Tk11dbFixedDropList(&f.Form);
    // Items and Values go together by position: the entry shown at an index stands for the value
    // at the same index.
    l->Set_Items_e(Items);
    l->Set_Values(Values);
    l->Set_DataSource(f.Src);
    l->Set_DataField(Field);
    return l;
  };
  auto* d = list({"No", "Yes"}, {"0", "-1"}, "Active");
  // A true boolean matches the value "-1", and "0" stands for false.
  QCOMPARE(d->currentText(), QStringLiteral("Yes"));
  d->setCurrentIndex(0);
  // Qt sends activated only when a user picks an entry, not on setCurrentIndex, so the test sends
  // it to set off the write to the field.
  emit d->activated(0);
  QCOMPARE(f.Cds->State(), dsEdit);
  QCOMPARE(f.Cds->FieldByName("Active")->AsBoolean(), false);
  QCOMPARE(d->currentText(), QStringLiteral("No"));
  auto* codes = list({"One", "Two"}, {"1", "2"}, "Flag");
  QCOMPARE(codes->currentText(), QStringLiteral("Two"));
  codes->setCurrentIndex(0);
  emit codes->activated(0);
  QCOMPARE(f.Cds->FieldByName("Flag")->AsString(), QStringLiteral("1"));
  // The data set is still in edit state from the choices above, so the field can be set directly;
  // this shows the list following a change it did not make itself.
  f.Cds->FieldByName("Flag")->SetAsString("7");  // a value not in the list empties the text
  QCOMPARE(codes->currentText(), QString());
}

void tst_K11dbControls::dbTextFollowsLanguage()
{
  TFixture f;
  f.Add(1, "Ali", "علي", true, "Y");
  auto* t = new Tk11dbText(&f.Form);
  t->SetDataSource(f.Src);
  // One field for each language; which of them is shown depends on the layout direction of the
  // control, not on the data.
  t->Set_DataField_a("Name_a");
  t->Set_DataField_e("Name");
  QCOMPARE(t->GetLabelText(), QStringLiteral("Ali"));
  // The label takes its direction from the form, so switching the form alone changes the text,
  // with no move in the data set.
  f.Form.setLayoutDirection(Qt::RightToLeft);
  QCOMPARE(t->GetLabelText(), QStringLiteral("علي"));
  f.Form.setLayoutDirection(Qt::LeftToRight);
  QCOMPARE(t->GetLabelText(), QStringLiteral("Ali"));
  // A closed set has no record to read, so the label must go empty rather than keep its last text.
  f.Cds->Close();
  QCOMPARE(t->GetLabelText(), QString());
}

// Builds one data-action button of a class.
static QWidget* MakeButton(const QString& Kind, QWidget* Parent, TDataSource* Src, TkActionType Action,
                           TkDataActionButton** Data)
{
  // Each class is both a widget and a TkDataActionButton. The caller needs both sides, so the
  // widget is returned and the other goes out through Data, converted here while the exact class
  // is known.
  if (Kind == "Speed") {
    auto* b = new Tk11dbSpeedButton(Parent);
    b->Set_DataAction(Action);
    b->Set_DataSource(Src);
    *Data = b;
    return b;
  }
  if (Kind == "Icon") {
    auto* b = new Tk11dbIconButton(Parent);
    b->Set_DataAction(Action);
    b->Set_DataSource(Src);
    *Data = b;
    return b;
  }
  // Any other kind ends up here; the rows pass "Bit" for it.
  auto* b = new Tk11dbBitBtn(Parent);
  b->Set_DataAction(Action);
  b->Set_DataSource(Src);
  *Data = b;
  return b;
}

void tst_K11dbControls::buttonEnabling_data()
{
  QTest::addColumn<QString>("kind");
  for (const char* k : {"Speed", "Icon", "Bit"})
    QTest::newRow(k) << k;
}

void tst_K11dbControls::buttonEnabling()
{
  QFETCH(QString, kind);
  TFixture f;
  TkDataActionButton* d;
  QWidget* save = MakeButton(kind, &f.Form, f.Src, atSave, &d);
  // No rule was set by hand: choosing the action also sets when the button is enabled.
  QCOMPARE(d->_EnabledWhen(), tkEditing);
  QWidget* cancel = MakeButton(kind, &f.Form, f.Src, atCancel, &d);
  QWidget* add = MakeButton(kind, &f.Form, f.Src, atAdd, &d);
  QWidget* close = MakeButton(kind, &f.Form, f.Src, atCloseForm, &d);
  QWidget* next = MakeButton(kind, &f.Form, f.Src, atNext, &d);
  QWidget* del = MakeButton(kind, &f.Form, f.Src, atDelete, &d);
  QCOMPARE(d->_EnabledWhen(), tkBrowsingNotEmpty);
  // Every call overwrites d, so from here on it is the apply button, and the changes below are
  // made to that one.
  QWidget* apply = MakeButton(kind, &f.Form, f.Src, atApplyUpdates, &d);
  // A stored rule is replaced by the action's; a user-click button keeps it.
  d->Set_EnabledWhen(tkAllways);
  d->Set_DataAction(atSave);
  QCOMPARE(d->_EnabledWhen(), tkEditing);
  // Puts the apply button back to its own action and rule, which the state table below relies on.
  d->Set_DataAction(atApplyUpdates);
  TkDataActionButton* user;
  // The widget returned is not needed, because the form owns it; only the action side is checked.
  MakeButton(kind, &f.Form, f.Src, atUserOnClick, &user);
  user->Set_EnabledWhen(tkBrowsing);
  user->Set_DataAction(atUserOnClick);
  QCOMPARE(user->_EnabledWhen(), tkBrowsing);

  // Reads the seven buttons again at each call, in the order of the column heads below.
  auto states = [&] {
    return QList<bool>{save->isEnabled(), cancel->isEnabled(), add->isEnabled(), close->isEnabled(),
                       next->isEnabled(), del->isEnabled(), apply->isEnabled()};
  };
  //                 save   cancel add   close next  del    apply
  QCOMPARE(states(), QList<bool>({false, false, true, true, true, false, true}));  // empty
  // One record is enough to enable delete, the only button whose state depends on the set having
  // records.
  f.Add(1, "Ali", "علي", true, "Y");
  QCOMPARE(states(), QList<bool>({false, false, true, true, true, true, true}));
  f.Cds->Append();
  // While a record is being added, save and cancel take over from the buttons that would leave the
  // record; apply stays enabled in every open state.
  QCOMPARE(states(), QList<bool>({true, true, false, false, false, false, true}));
  f.Cds->Cancel();
  // Edit must give the same pattern as Append, since the rules tell editing from browsing and not
  // one kind of editing from the other.
  f.Cds->Edit();
  QCOMPARE(states(), QList<bool>({true, true, false, false, false, false, true}));
  f.Cds->Cancel();
  f.Cds->Close();  // no active link: all disabled
  QCOMPARE(states(), QList<bool>({false, false, false, false, false, false, false}));
}

// The save button must not miss text that is still being typed.
void tst_K11dbControls::saveWritesFocusedEdit()
{
  TFixture f;
  f.Add(1, "Ali", "علي", true, "Y");
  auto* e = new Tk11dbEdit(&f.Form);
  e->SetDataSource(f.Src);
  e->SetDataField("Name");
  auto* save = new Tk11dbBitBtn(&f.Form);
  save->Set_DataAction(atSave);
  save->Set_DataSource(f.Src);
  f.Form.show();
  QVERIFY(QTest::qWaitForWindowActive(&f.Form));
  e->setFocus();
  e->selectAll();
  QTest::keyClicks(e, "Omar");
  QVERIFY(save->isEnabled());
  // Nothing has moved the focus before this click, so "Omar" is still only in the box, and saving
  // has to write it into the field before it posts.
  save->click();
  QCOMPARE(f.Cds->State(), dsBrowse);
  QCOMPARE(f.Cds->FieldByName("Name")->AsString(), QStringLiteral("Omar"));
}

void tst_K11dbControls::refusedPostShownOnce()
{
  TMsgRecorder& rec = *FRec;
  TFixture f;
  // Append leaves Name empty in the new record, so the required check makes the post fail.
  f.Cds->FieldByName("Name")->SetRequired(true);
  auto* save = new Tk11dbSpeedButton(&f.Form);
  save->Set_DataAction(atSave);
  save->Set_DataSource(f.Src);
  f.Cds->Append();
  save->click();
  QCOMPARE(rec.Count(), 1);
  QVERIFY(rec.LastText().contains("Name"));
  // The new record stays open and the save button stays enabled, so the user can fill in the name
  // and try again.
  QCOMPARE(f.Cds->State(), dsInsert);
  QVERIFY(save->isEnabled());
  rec.Clear();  // the boxes above were expected
}

// A button with a data action of its own does that action and does not also send OnClick. The
// record goes without a message, as any box would be caught in cleanup.
void tst_K11dbControls::deleteSkipsHandler()
{
  TFixture f;
  f.Add(1, "Ali", "علي", true, "Y");
  f.Add(2, "Sara", "سارة", true, "Y");
  auto* del = new Tk11dbBitBtn(&f.Form);
  del->Set_DataAction(atDelete);
  del->Set_DataSource(f.Src);
  int handler = 0;
  connect(del, &Tk11BitBtn::OnClick, [&] { ++handler; });
  del->click();
  QCOMPARE(f.Cds->RecordCount(), 1);
  QCOMPARE(handler, 0);
}

void tst_K11dbControls::userClickThenApply()
{
  TFixture f;
  f.Add(1, "Ali", "علي", true, "Y");
  TLocalProvider provider;
  // The record just added would count as a pending change. Merging the log makes it part of the
  // base data, so the count starts from 0 and the provider's table holds the same row.
  f.Cds->MergeChangeLog();
  provider.SetTable("People", f.Cds->GetPacket());
  f.Cds->SetRemoteServer(&provider);
  f.Cds->SetProviderName("People");
  auto* b = new Tk11dbIconButton(&f.Form);
  b->Set_DataSource(f.Src);
  // No data action is chosen here, so the click goes to the handler, and the updates are applied
  // after it.
  b->Set_ApplyUpdates(true);
  QStringList order;
  connect(b, &Tk11IconButton::OnClick, [&] {
    // Notes the pending changes at the start of the handler: 0 shows that nothing had been changed
    // before it ran.
    order << QStringLiteral("click %1").arg(f.Cds->ChangeCount());
    f.Cds->Edit();
    f.Cds->FieldByName("Name")->SetAsString("Alia");
    f.Cds->Post();
  });
  b->click();
  QCOMPARE(order, QStringList({"click 0"}));
  // The handler's post made one change; the count is back to 0 only because the button applied it
  // once the handler had finished.
  QCOMPARE(f.Cds->ChangeCount(), 0);
  QCOMPARE(provider.ApplyCalls, 1);
}

void tst_K11dbControls::applyRefusalShown()
{
  TMsgRecorder& rec = *FRec;
  TFixture f;
  f.Add(1, "Ali", "علي", true, "Y");
  TLocalProvider provider;
  f.Cds->MergeChangeLog();
  provider.SetTable("People", f.Cds->GetPacket());
  // Any text returned here refuses the row and becomes the reason the user sees.
  provider.RowCheck = [](const QString&, const TDeltaItem&) { return QStringLiteral("No rights"); };
  f.Cds->SetRemoteServer(&provider);
  f.Cds->SetProviderName("People");
  auto* save = new Tk11dbBitBtn(&f.Form);
  save->Set_DataAction(atSave);
  save->Set_DataSource(f.Src);
  save->Set_ApplyUpdates(true);
  // The post succeeds in the client data set and only the apply after it is refused, so this
  // failure differs from a refused post.
  f.Cds->Edit();
  f.Cds->FieldByName("Name")->SetAsString("Alia");
  save->click();
  QCOMPARE(rec.Count(), 1);
  QVERIFY(rec.LastText().contains("No rights"));
  // The record keeps its new name and the change can be sent again later; a refusal must not throw
  // away the user's work.
  QCOMPARE(f.Cds->ChangeCount(), 1);  // the change stays pending
  rec.Clear();  // the boxes above were expected
}

void tst_K11dbControls::closeForm()
{
  TMsgRecorder& rec = *FRec;
  TFixture f;
  f.Form.show();
  QWidget toolbar;  // the button sits on another form
  auto* b = new Tk11dbSpeedButton(&toolbar);
  b->Set_DataAction(atCloseForm);
  b->Set_DataSource(f.Src);
  b->click();
  // The action closes the form that owns the data source, not the window the button is on.
  QVERIFY(!f.Form.isVisible());
  // A data source owned by no form: the error is shown, nothing closes.
  TDataSource loose;
  loose.SetDataSet(f.Cds);
  b->Set_DataSource(&loose);
  // Shown so that closing the wrong window would be noticed: with no form to close, the button's
  // own must stay open.
  toolbar.show();
  b->click();
  QCOMPARE(rec.Count(), 1);
  QVERIFY(toolbar.isVisible());
  rec.Clear();  // the boxes above were expected
}

// Groups (parent 0) with users; one user is listed before its group and one
// hangs under no record.
static void FillTree(TClientDataSet* Cds)
{
  Cds->AddField("User_ID", ftInteger);
  Cds->AddField("Parent_id", ftInteger);
  Cds->AddField("User_Name", ftWideString, 30);
  Cds->AddField("User_Name_a", ftWideString, 30);
  Cds->CreateDataSet();
  // Its group 12 comes in the next record, so a tree built in a single pass that attaches each row
  // to a parent already seen would lose this user.
  Cds->AppendRecord({21, 12, "omar", "عمر"});
  Cds->AppendRecord({12, 0, "Sales", "المبيعات"});
  Cds->AppendRecord({13, 0, "Admins", "المدراء"});
  Cds->AppendRecord({31, 13, "admin", "المدير"});
  Cds->AppendRecord({22, 12, "sara", "سارة"});
  // No record has the key 99, so this row has no place in the tree and must be left out.
  Cds->AppendRecord({40, 99, "orphan", "يتيم"});
}

// A tree on Src keyed by User_ID under Parent_id, named in both languages.
static Tk11dbTreeView* NewTree(QWidget* Form, TDataSource* Src)
{
  auto* tv = new Tk11dbTreeView(Form);
  // The field names are given before the data source, so they are known by the time a data set
  // makes the link active.
  tv->Set_Node_id("User_ID");
  tv->Set_Parent_id("Parent_id");
  tv->Set_NodeText_e("User_Name");
  tv->Set_NodeText_a("User_Name_a");
  tv->Set_DataSource(Src);
  return tv;
}

void tst_K11dbControls::tree()
{
  QWidget form;
  auto* cds = new TClientDataSet(&form);
  auto* src = new TDataSource(&form);
  auto* tv = NewTree(&form, src);
  tv->Set_ShowKey(true);
  QCOMPARE(tv->topLevelItemCount(), 0);  // no data set: empty
  FillTree(cds);
  src->SetDataSet(cds);  // the tree is built when the link becomes active
  // Six records give two top nodes, Sales and Admins, in record order; the row without a parent is
  // not moved up to the top level.
  QCOMPARE(tv->topLevelItemCount(), 2);
  QCOMPARE(tv->topLevelItem(0)->text(0), QStringLiteral("12: Sales"));
  QCOMPARE(tv->topLevelItem(0)->childCount(), 2);
  // With Set_ShowKey the key stands before the name. The user listed ahead of its group still
  // comes first under it.
  QCOMPARE(tv->topLevelItem(0)->child(0)->text(0), QStringLiteral("21: omar"));
  QVERIFY(tv->topLevelItem(0)->isExpanded());
  QCOMPARE(tv->topLevelItem(1)->child(0)->text(0), QStringLiteral("31: admin"));
  QVERIFY(tv->FindNode(40) == nullptr);
  // Selecting a key that has no node reports false rather than raising.
  QVERIFY(!tv->SelectNodeById(40));
  // Records added later show at the next opening; an empty data set gives an empty tree.
  auto* empty = new TClientDataSet(&form);
  // This set lacks the parent and name fields, yet no box is recorded for it: the count further
  // down is 1, for the wrong name alone.
  empty->AddField("User_ID", ftInteger);
  empty->CreateDataSet();
  src->SetDataSet(empty);
  QCOMPARE(tv->topLevelItemCount(), 0);
  // A field name the data set lacks is reported by name; the tree stays empty.
  TMsgRecorder& rec = *FRec;
  tv->Set_Parent_id("Group_ID");
  src->SetDataSet(cds);
  QCOMPARE(rec.Count(), 1);
  QVERIFY(rec.LastText().contains("Group_ID"));
  QCOMPARE(tv->topLevelItemCount(), 0);
  // The error concerns the tree only; the data set stays open for the other controls linked to it.
  QVERIFY(cds->Active());
  rec.Clear();  // the box above was expected
}

void tst_K11dbControls::treeFollowsAndRenames()
{
  QWidget form;
  // Set before the tree is made, so the nodes take their text from the Arabic name field.
  form.setLayoutDirection(Qt::RightToLeft);
  auto* cds = new TClientDataSet(&form);
  auto* src = new TDataSource(&form);
  auto* tv = NewTree(&form, src);
  FillTree(cds);
  src->SetDataSet(cds);
  QCOMPARE(tv->topLevelItem(0)->text(0), QStringLiteral("المبيعات"));
  // Selecting a node moves the data set; moving the data set selects the node.
  int changes = 0;
  connect(tv, &Tk11dbTreeView::OnChange, [&] { ++changes; });
  // Selecting a node moves the data set to its record and sends OnChange once.
  tv->setCurrentItem(tv->FindNode(31));
  QCOMPARE(cds->FieldByName("User_ID")->AsInteger(), 31);
  QCOMPARE(changes, 1);
  cds->Locate("User_ID", 22);
  QCOMPARE(tv->NodeKey(tv->currentItem()), 22);
  // The data set moved the selection this time, and OnChange is not sent for that; the count stays
  // at the one change made in the tree.
  QCOMPARE(changes, 1);
  cds->Edit();
  cds->FieldByName("User_Name_a")->SetAsString("سارة أحمد");
  cds->Post();
  // Posting renames the existing node in place, and it can still be found by its key.
  QCOMPARE(tv->FindNode(22)->text(0), QStringLiteral("سارة أحمد"));
}

// The colour at the middle of a node's picture, as drawn on screen.
static QColor NodeIconColour(Tk11dbTreeView* Tv, int Id)
{
  // The rectangle and the picture taken below both use the viewport's coordinates, so points need
  // no conversion. The node must be visible, not inside a collapsed group.
  const QRect r = Tv->visualItemRect(Tv->FindNode(Id));
  const QImage shot = Tv->viewport()->grab().toImage();
  // The picture sits at the start of the row, after the branch area.
  for (int x = r.left(); x < r.right(); ++x) {
    // Goes along the middle line of the row and stops at the first pure red or blue; text and
    // background have neither, so the position of the picture need not be known.
    const QColor c = shot.pixelColor(x, r.center().y());
    if (c == Qt::red || c == Qt::blue)
      return c;
  }
  // An invalid colour means that no picture was found in the row.
  return {};
}

void tst_K11dbControls::treeNodeImages()
{
  QWidget form;
  form.resize(300, 300);
  auto* cds = new TClientDataSet(&form);
  auto* src = new TDataSource(&form);
  auto* tv = NewTree(&form, src);
  tv->resize(300, 300);
  FillTree(cds);
  src->SetDataSet(cds);
  form.show();
  // The colours are read from a drawn window, so it has to be on screen before the first look.
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QVERIFY(!NodeIconColour(tv, 12).isValid());  // no list: no pictures
  auto* images = new TkImageList(&form);
  QPixmap red(16, 16), blue(16, 16);
  red.fill(Qt::red);
  blue.fill(Qt::blue);
  // The order of adding sets the numbers: red becomes picture 0 and blue picture 1.
  images->Add(red);
  images->Add(blue);
  tv->SetImages(images);
  // Taking the data set away and giving it back builds the tree anew, this time with the picture
  // list in place.
  src->SetDataSet(nullptr);
  src->SetDataSet(cds);
  // Groups are built expanded (picture 1), users are leaves (picture 0).
  QCOMPARE(NodeIconColour(tv, 12), QColor(Qt::blue));
  QCOMPARE(NodeIconColour(tv, 21), QColor(Qt::red));
  tv->collapseItem(tv->FindNode(12));
  // A collapsed group has the same picture 0 as a leaf; opening it again must bring back picture 1
  // without another rebuild.
  QCOMPARE(NodeIconColour(tv, 12), QColor(Qt::red));
  tv->expandItem(tv->FindNode(12));
  QCOMPARE(NodeIconColour(tv, 12), QColor(Qt::blue));
}

// These tests need a platform where windows can become active and a clipboard works, since many of
// them depend on focus and pasting.
QTEST_MAIN(tst_K11dbControls)
#include "tst_K11dbControls.moc"
