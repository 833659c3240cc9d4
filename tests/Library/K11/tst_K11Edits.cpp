// Input filters, exit checks, sizes, colours and focus keys of the edits and
// the code drop list.
#include "Library/K11/K11.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_dbControls.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/FormatSettings.h"

#include <QtTest>

// Drives the controls as a user would, with key clicks, mouse clicks and focus changes, and reads
// back text, value, focus and recorded messages. Tests that move the focus first wait for the form
// to be the active window, because Qt gives keyboard focus only inside an active window.
class tst_K11Edits : public QObject
{
  Q_OBJECT
private slots:
  void init();
  void typingFilter_data();
  void typingFilter();
  void numberExitCheck_data();
  void numberExitCheck();
  void readNumbers();
  void timeEdit_data();
  void timeEdit();
  void timeTyping();
  void sizesAndColours();
  void focusKeys();
  void editButton();
  void dropListData();
  void dropListKeysAndLimit();
  void textJustifiedToReadingSide_data();
  void textJustifiedToReadingSide();

private:
  QWidget* FForm = nullptr;
};

// Qt Test runs this before every test function and every data row. The layout direction and the
// decimal separator belong to the whole application and some tests change them, so without the
// reset a test would depend on the one before it.
void tst_K11Edits::init()
{
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
  FormatSettings().DecimalSeparator = u'.';
}

void tst_K11Edits::typingFilter_data()
{
  QTest::addColumn<int>("entry");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("result");
  // Each row gives the keys in the order typed and the text that must remain. A refused key is
  // dropped and typing goes on, so "1-2" becomes "12".
  QTest::newRow("anything") << int(DeAnything) << "a-1.x" << "a-1.x";
  QTest::newRow("integer digits") << int(DeInteger) << "123" << "123";
  QTest::newRow("integer leading minus") << int(DeInteger) << "-12" << "-12";
  QTest::newRow("integer later minus") << int(DeInteger) << "1-2" << "12";
  QTest::newRow("integer point and letters") << int(DeInteger) << "1.5a" << "15";
  QTest::newRow("float one point") << int(DeFloat) << "1.2.3" << "1.23";
  QTest::newRow("float minus") << int(DeFloat) << "-0.5-" << "-0.5";
  // The exponent letter is refused like other letters, so "x1e5" leaves the plain number 15.
  QTest::newRow("float letters") << int(DeFloat) << "x1e5" << "15";
}

void tst_K11Edits::typingFilter()
{
  QFETCH(int, entry);
  QFETCH(QString, typed);
  QFETCH(QString, result);
  Tk11Edit e;
  e.Set_DataEntry(TkDataEntry(entry));
  // The keys arrive one at a time, so the filter judges each against the text already accepted;
  // that is how a second point or a later minus is recognised.
  QTest::keyClicks(&e, typed);
  QCOMPARE(e.text(), result);
}

void tst_K11Edits::numberExitCheck_data()
{
  QTest::addColumn<int>("entry");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QChar>("separator");
  QTest::addColumn<bool>("arabic");
  QTest::addColumn<QString>("message");
  // Eleven digits do not fit 32 bits, yet the exit check accepts them; readNumbers() shows that
  // GetAsInteger() then gives 0.
  QTest::newRow("big integer passes") << int(DeInteger) << "12345678901" << QChar('.') << false << "";
  QTest::newRow("pasted letters") << int(DeInteger) << "12a" << QChar('.') << false << "Incorrect number.";
  QTest::newRow("arabic message") << int(DeInteger) << "1-" << QChar('.') << true << "الرقم غير صحيح.";
  QTest::newRow("float ok") << int(DeFloat) << "1.5" << QChar('.') << false << "";
  // The text must use the separator in the format settings: with a comma set there, "1.5" is no
  // number.
  QTest::newRow("float comma settings") << int(DeFloat) << "1.5" << QChar(',') << false << "Incorrect number.";
  QTest::newRow("blank passes") << int(DeFloat) << "   " << QChar('.') << false << "";
  QTest::newRow("anything passes") << int(DeAnything) << "abc" << QChar('.') << false << "";
}

void tst_K11Edits::numberExitCheck()
{
  QFETCH(int, entry);
  QFETCH(QString, text);
  QFETCH(QChar, separator);
  QFETCH(bool, arabic);
  QFETCH(QString, message);
  FormatSettings().DecimalSeparator = separator;
  // The application's direction selects the language of the message, so it is set before the check
  // runs.
  QGuiApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
  TMsgRecorder rec;
  QWidget form;
  auto* e = new Tk11Edit(&form);
  auto* next = new QLineEdit(&form);
  e->Set_DataEntry(TkDataEntry(entry));
  // setText() does not pass through the key filter, so texts such as "12a" reach the exit check as
  // pasted ones would.
  e->setText(text);
  int exits = 0;
  connect(e, &Tk11Edit::OnExit, [&] { ++exits; });
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  e->setFocus();
  // Moving the focus to the second edit makes the first one run its exit check.
  next->setFocus();
  QTRY_COMPARE(rec.Count(), message.isEmpty() ? 0 : 1);
  // Leaves time for a late second exit, so that the count below would show it.
  QTest::qWait(20);
  QCOMPARE(exits, 1);  // OnExit runs also after an error
  if (!message.isEmpty()) {
    QCOMPARE(rec.LastText(), message);
    QCOMPARE(rec.Shown.last().Kind, mkError);
    QTRY_VERIFY(e->hasFocus());  // the focus comes back, once
    QCOMPARE(e->text(), text);
  } else {
    QVERIFY(next->hasFocus());
  }
  // The focus has just returned to the faulty edit; a further check caused by that return would
  // add a message during this wait.
  QTest::qWait(30);
  QCOMPARE(rec.Count(), message.isEmpty() ? 0 : 1);  // no loop of boxes
}

void tst_K11Edits::readNumbers()
{
  Tk11Edit e;
  e.setText("12345678901");
  QCOMPARE(e.GetAsInteger(), 0);  // beyond 32 bits
  e.setText("  ");
  QVERIFY(e.IsEmpty());
  QCOMPARE(e.GetAsInteger(), 0);
  e.setText("-42");
  QCOMPARE(e.GetAsInteger(), -42);
  e.setText("2.5");
  QCOMPARE(e.GetAsFloat(), 2.5);
  e.setText("x");
  QCOMPARE(e.GetAsFloat(), 0.0);
  e.SetAsInteger(7);
  QCOMPARE(e.text(), QStringLiteral("7"));
  // Writing and reading use the same separator, so 1.25 becomes "1,25" and comes back as 1.25.
  FormatSettings().DecimalSeparator = u',';
  e.SetAsFloat(1.25);
  QCOMPARE(e.text(), QStringLiteral("1,25"));
  QCOMPARE(e.GetAsFloat(), 1.25);
}

void tst_K11Edits::timeEdit_data()
{
  // The value is hour * 100 + minute as read from the raw text; "after" is the text once the focus
  // has left the control.
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("check");
  QTest::addColumn<int>("value");
  QTest::addColumn<QString>("after");
  QTest::addColumn<QString>("message");
  QTest::newRow("8:30") << "8:30" << false << 830 << "08:30" << "";
  // A single minute digit counts as tens, so "8:5" means 8:50 and not 8:05.
  QTest::newRow("8:5") << "8:5" << false << 850 << "08:50" << "";
  QTest::newRow("8") << "8" << false << 800 << "08:00" << "";
  // Without a separator the text is an hour only, cut to two digits: "1230" gives 12:00.
  QTest::newRow("1230") << "1230" << false << 1200 << "12:00" << "";
  QTest::newRow("7.5") << "7.5" << false << 750 << "07:50" << "";
  QTest::newRow("empty") << "" << false << 0 << "00:00" << "";
  QTest::newRow("leading separator") << ":9:15" << false << 915 << "09:15" << "";
  QTest::newRow("25:00 unchecked") << "25:00" << false << 2500 << "25:00" << "";
  QTest::newRow("25:00 checked") << "25:00" << true << 2500 << "25:00" << "Incorrect time.";
  // CheckTime lets minutes above 59 pass: 10:75 stays as it is, while hour 25 in the row above is
  // refused.
  QTest::newRow("minutes 75 pass") << "10:75" << true << 1075 << "10:75" << "";
  // Text without digits reads as 0, but leaving the control reports it even with CheckTime off,
  // and the text stays for correction.
  QTest::newRow("pasted letters") << "ab:cd" << false << 0 << "ab:cd" << "Incorrect time.";
}

void tst_K11Edits::timeEdit()
{
  QFETCH(QString, text);
  QFETCH(bool, check);
  QFETCH(int, value);
  QFETCH(QString, after);
  QFETCH(QString, message);
  TMsgRecorder rec;
  QWidget form;
  auto* t = new Tk11TimeEdit(&form);
  auto* next = new QLineEdit(&form);
  t->Set_CheckTime(check);
  t->setText(text);
  // Read before the control has had the focus, so the value cannot depend on the rewriting done on
  // exit.
  QCOMPARE(t->GetTimeInt(), value);
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  t->setFocus();
  next->setFocus();
  QTRY_COMPARE(rec.Count(), message.isEmpty() ? 0 : 1);
  // Where no message is expected the wait above ends at once, so the text must already be
  // rewritten within the focus change itself.
  QCOMPARE(t->text(), after);
  if (!message.isEmpty()) {
    QCOMPARE(rec.LastText(), message);
    QTRY_VERIFY(t->hasFocus());
  }
}

void tst_K11Edits::timeTyping()
{
  Tk11TimeEdit t;
  // Letters and the minus are dropped, and so is a separator that directly follows another; both
  // ":" and "." are accepted.
  QTest::keyClicks(&t, "1a2::3..4-");
  QCOMPARE(t.text(), QStringLiteral("12:3.4"));
}

void tst_K11Edits::sizesAndColours()
{
  QWidget form;
  auto* e = new Tk11Edit(&form);
  QCOMPARE(e->width(), 101);
  e->Set_FixedSize(3);
  // A fixed size overrules the caller: size 3 keeps 309 by 21 whatever is asked for.
  e->resize(50, 50);
  QCOMPARE(e->width(), 309);
  QCOMPARE(e->height(), 21);
  e->Set_FixedSize(6);
  QCOMPARE(e->width(), 621);
  e->Set_FixedSize(0);  // the caller's width holds, the height stays 21
  e->resize(250, 40);
  QCOMPARE(e->width(), 250);
  QCOMPARE(e->height(), 21);
  QCOMPARE(e->palette().color(QPalette::Base), TkColor(clK11White));
  e->setEnabled(false);
  QCOMPARE(e->palette().color(QPalette::Base), TkColor(clK11Disabled));
  e->Set_ColorDisabled(Qt::yellow);  // takes effect at the next change
  QCOMPARE(e->palette().color(QPalette::Base), TkColor(clK11Disabled));
  e->setEnabled(true);
  e->setEnabled(false);
  QCOMPARE(e->palette().color(QPalette::Base), QColor(Qt::yellow));
  // The widths follow 104 * size - 3, so 2 gives 205 and 6 gives 621; 7 is beyond the range and
  // gives 0.
  QCOMPARE(TkFixedWidth(2), 205);
  QCOMPARE(TkFixedWidth(7), 0);
}

// Return and Down go to the next control and Up to the previous one, in the order of creation,
// which is Qt's default tab order.
void tst_K11Edits::focusKeys()
{
  QWidget form;
  auto* a = new Tk11Edit(&form);
  auto* b = new Tk11TimeEdit(&form);
  auto* c = new Tk11FixedDropList(&form);
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  a->setFocus();
  QTest::keyClick(a, Qt::Key_Return);
  QVERIFY(b->hasFocus());
  QCOMPARE(a->text(), QString());
  QTest::keyClick(b, Qt::Key_Down);
  QVERIFY(c->hasFocus());
  QTest::keyClick(c, Qt::Key_Up);
  QVERIFY(b->hasFocus());
  QTest::keyClick(b, Qt::Key_Up);
  QVERIFY(a->hasFocus());
  QTest::keyClick(a, Qt::Key_Down, Qt::ShiftModifier);  // with a modifier: the edit's own key
  QVERIFY(a->hasFocus());
}

void tst_K11Edits::editButton()
{
  QWidget form;
  auto* e = new Tk11EditButton(&form);
  e->Set_FixedSize(2);
  int calls = 0;
  e->_OnButtonClick = [&](QObject* Sender) {
    // On a mismatch QCOMPARE leaves only this lambda, so the counter is not raised and the count
    // check fails as well.
    QCOMPARE(Sender, e);
    ++calls;
  };
  e->Set_HotKey(QKeySequence(Qt::Key_F7));
  QCOMPARE(e->Button()->Hint(), QStringLiteral("F7"));
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  QTest::mouseClick(e->Button(), Qt::LeftButton);
  QCOMPARE(calls, 1);
  QVERIFY(e->hasFocus());
  // QRect::right() is x + width - 1, so equality with width - 1 means the button touches the edge
  // of the control.
  QCOMPARE(e->Button()->geometry().right(), e->width() - 1);
  QCOMPARE(e->textMargins().right(), 20);
  e->setEnabled(false);
  // A direct call must respect the disabled state too, so the counter stays at 1.
  e->ButtonClick();
  QCOMPARE(calls, 1);
  // Right-to-left puts the button at the left edge, and the text margin of 20 moves with it.
  form.setLayoutDirection(Qt::RightToLeft);
  QCOMPARE(e->Button()->x(), 0);
  QCOMPARE(e->textMargins().left(), 20);
}

void tst_K11Edits::dropListData()
{
  QWidget form;
  form.setLayoutDirection(Qt::LeftToRight);
  auto* d = new Tk11FixedDropList(&form);
  QCOMPARE(d->GetData(), QString());
  d->Set_Items_a({"أول", "ثاني"});
  d->Set_Items_e({"First", "Second"});
  QCOMPARE(d->GetData(), QString());  // no values: empty whatever is selected
  // The value list runs parallel to both display lists: position 1 holds "2", "Second" and its
  // Arabic text, which lets a language switch keep the value.
  d->Set_Values({"1", "2"});
  d->SetData("2");
  QCOMPARE(d->currentText(), QStringLiteral("Second"));
  form.setLayoutDirection(Qt::RightToLeft);
  QCOMPARE(d->currentText(), QStringLiteral("ثاني"));
  QCOMPARE(d->GetData(), QStringLiteral("2"));
  form.setLayoutDirection(Qt::LeftToRight);
  d->setEditText("sECOND");  // Latin letters without regard to case
  QCOMPARE(d->GetData(), QStringLiteral("2"));
  // A value that is not in the list empties the text instead of keeping the earlier item.
  d->SetData("9");
  QCOMPARE(d->currentText(), QString());
  d->Clear();
  QVERIFY(d->_Values().isEmpty());
  QCOMPARE(d->_Items_e().size(), 2);  // the display lists stay
}

void tst_K11Edits::dropListKeysAndLimit()
{
  QWidget form;
  form.setLayoutDirection(Qt::LeftToRight);
  auto* d = new Tk11FixedDropList(&form);
  auto* next = new QLineEdit(&form);
  d->Set_Items_e({"One", "Two"});
  d->Set_Values({"1", "2"});
  d->Set_LimitToList(true);
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  // The focus starts elsewhere so that d is really entered later, with "One" as the text Escape
  // returns to.
  next->setFocus();
  d->SetData("1");
  d->setFocus();
  d->setEditText("Tw");
  QTest::keyClick(d, Qt::Key_Escape);  // back to the text on entry
  QCOMPARE(d->currentText(), QStringLiteral("One"));
  int changes = 0;
  connect(d, &Tk11CustomLookupCombo::Changed, [&] { ++changes; });
  // Backspace empties the whole text, not one letter, and reports a single change.
  QTest::keyClick(d, Qt::Key_Backspace);
  QCOMPARE(d->currentText(), QString());
  QCOMPARE(d->GetData(), QString());
  QCOMPARE(changes, 1);
  // Leaving with a text that is no item keeps the focus; a blank text may leave.
  d->setEditText("Three");
  next->setFocus();
  QTRY_VERIFY(d->hasFocus());
  d->setEditText("");
  next->setFocus();
  // A focus brought back late would arrive in this wait, so the check below proves that a blank
  // text may leave.
  QTest::qWait(20);
  QVERIFY(next->hasFocus());
}

void tst_K11Edits::textJustifiedToReadingSide_data()
{
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("text");
  for (const char* kind : {"edit", "edit button", "time edit", "data edit", "drop list"}) {
    QTest::newRow(qPrintable(QStringLiteral("%1, digits").arg(kind))) << kind << "1234";
    QTest::newRow(qPrintable(QStringLiteral("%1, Arabic").arg(kind))) << kind << "عربي";
  }
}

// Digits and Latin text in a right-to-left form start at the right edge,
// Arabic text in a left-to-right form at the left edge: the text follows the
// form, not its own direction.
void tst_K11Edits::textJustifiedToReadingSide()
{
  QFETCH(QString, kind);
  QFETCH(QString, text);
  QWidget form;
  form.setLayoutDirection(Qt::RightToLeft);
  QWidget* w = nullptr;
  QLineEdit* edit = nullptr;
  if (kind == "edit")
    w = edit = new Tk11Edit(&form);
  else if (kind == "edit button")
    w = edit = new Tk11EditButton(&form);
  else if (kind == "time edit")
    w = edit = new Tk11TimeEdit(&form);
  else if (kind == "data edit")
    w = edit = new Tk11dbEdit(&form);
  else {
    auto* combo = new Tk11FixedDropList(&form);
    // The combo box shows its text in an inner line edit, so text and alignment are set there
    // while the picture is taken of the whole combo box.
    edit = combo->lineEdit();
    w = combo;
  }
  w->setFixedWidth(300);
  edit->setText(text);
  // Which third of the control holds the text's ink.
  auto inkSide = [&]() {
    const QImage img = w->grab().toImage();
    int first = -1, last = -1;
    // Skips 25 pixels on each side, which keeps the frame and the 20 pixel edit button out of the
    // search.
    for (int x = 25; x < img.width() - 25; ++x)
      for (int y = 2; y < img.height() - 2; ++y)
        if (qGray(img.pixel(x, y)) < 128) {
          if (first < 0)
            first = x;
          last = x;
          // One dark pixel is enough for a column, so the scan goes on with the next x.
          break;
        }
    if (first < 0)
      return QStringLiteral("none");
    // At a width of 300 the text is "left" when it ends before x = 100 and "right" when it starts
    // after x = 200.
    if (last < img.width() / 3)
      return QStringLiteral("left");
    if (first > img.width() * 2 / 3)
      return QStringLiteral("right");
    return QStringLiteral("middle %1-%2").arg(first).arg(last);
  };
  QCOMPARE(inkSide(), QStringLiteral("right"));
  form.setLayoutDirection(Qt::LeftToRight);
  edit->setText(text);  // the drop list empties a text that is no item of the new list
  QCOMPARE(inkSide(), QStringLiteral("left"));
  // An alignment the form set itself is kept.
  edit->setAlignment(Qt::AlignCenter);
  form.setLayoutDirection(Qt::RightToLeft);
  // AlignCenter also holds a vertical flag, so the mask leaves only the horizontal part to
  // compare.
  QCOMPARE(edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

QTEST_MAIN(tst_K11Edits)
#include "tst_K11Edits.moc"
