// Bilingual pairs of every control family: which member is in force after a
// switch, the blank-caption rule, hints, fonts and setters while the other
// language is in force.
#include "Library/K11/K11_Controls.h"

#include <QtTest>

namespace {

struct TFamily {
  std::function<QWidget*(QWidget*)> Make;
  std::function<void(QWidget*, const QString&, const QString&)> SetCaptions;
  std::function<QString(QWidget*)> Shown;
  std::function<void(QWidget*, const QFont&, const QFont&)> SetFonts;
  std::function<QFont(QWidget*)> ShownFont;
};

template <class T>
TFamily Family(std::function<QString(T*)> Shown, std::function<QFont(T*)> ShownFont = {})
{
  TFamily f;
  f.Make = [](QWidget* P) -> QWidget* { return new T(P); };
  f.SetCaptions = [](QWidget* W, const QString& A, const QString& E) {
    static_cast<T*>(W)->Set_Caption_a(A);
    static_cast<T*>(W)->Set_Caption_e(E);
  };
  f.Shown = [Shown](QWidget* W) { return Shown(static_cast<T*>(W)); };
  f.SetFonts = [](QWidget* W, const QFont& A, const QFont& E) {
    static_cast<T*>(W)->Set_Font_a(A);
    static_cast<T*>(W)->Set_Font_e(E);
  };
  f.ShownFont = ShownFont ? [ShownFont](QWidget* W) { return ShownFont(static_cast<T*>(W)); }
                          : std::function<QFont(QWidget*)>([](QWidget* W) { return W->font(); });
  return f;
}

QMap<QString, TFamily> Families()
{
  QMap<QString, TFamily> m;
  m["Label"] = Family<Tk11Label>([](Tk11Label* W) { return W->GetLabelText(); });
  m["Panel"] = Family<Tk11Panel>([](Tk11Panel* W) { return W->CaptionLabel()->GetLabelText(); },
                                 [](Tk11Panel* W) {
                                   W->grab();  // the panel puts the font in force when it paints
                                   return W->CaptionLabel()->font();
                                 });
  m["GroupBox"] = Family<Tk11GroupBox>([](Tk11GroupBox* W) { return W->title(); });
  m["RadioButton"] = Family<Tk11RadioButton>([](Tk11RadioButton* W) { return W->text(); });
  m["IconButton"] = Family<Tk11IconButton>([](Tk11IconButton* W) { return W->text(); });
  m["SpeedButton"] = Family<Tk11SpeedButton>([](Tk11SpeedButton* W) { return W->text(); });
  m["BitBtn"] = Family<Tk11BitBtn>([](Tk11BitBtn* W) { return W->text(); });
  m["TabSheet"] = Family<Tk11TabSheet>([](Tk11TabSheet* W) { return W->Caption(); });
  // The check box paints the pair of its direction with no blank test.
  m["CheckBox"] = Family<Tk11CheckBox>([](Tk11CheckBox* W) { return W->BiProps()->CaptionInForce(); },
                                       [](Tk11CheckBox* W) { return W->BiProps()->FontInForce(); });
  return m;
}

}  // namespace

class tst_K11BiControls : public QObject
{
  Q_OBJECT
private slots:
  void switchCaptions_data();
  void switchCaptions();
  void fontFollowsCaption_data();
  void fontFollowsCaption();
  void setterWhileOtherLanguage();
  void buttonHints();
  void runTimeBitBtnHint();
  void radioPartner();
  void checkBoxPartnerAndClick();
  void checkBoxTextBesideItsBox_data();
  void checkBoxTextBesideItsBox();
};

void tst_K11BiControls::switchCaptions_data()
{
  QTest::addColumn<QString>("family");
  QTest::addColumn<QString>("arabic");
  QTest::addColumn<QString>("english");
  QTest::addColumn<QString>("shownLtr");
  QTest::addColumn<QString>("shownRtl");
  QTest::addColumn<QString>("shownBack");
  for (const QString& name : Families().keys()) {
    const QByteArray n = name.toUtf8();
    QTest::newRow(n + " both") << name << "حفظ" << "Save" << "Save" << "حفظ" << "Save";
    if (name == "CheckBox")
      QTest::newRow(n + " blank arabic") << name << "  " << "Save" << "Save" << "  " << "Save";
    else if (name == "RadioButton")  // the radio button puts its pair in force without a blank test
      QTest::newRow(n + " blank arabic") << name << "" << "Save" << "Save" << "" << "Save";
    else
      QTest::newRow(n + " blank arabic") << name << " \t" << "Save" << "Save" << "Save" << "Save";
    if (name != "CheckBox" && name != "RadioButton")
      QTest::newRow(n + " blank english") << name << "حفظ" << "" << "" << "حفظ" << "حفظ";
  }
}

void tst_K11BiControls::switchCaptions()
{
  QFETCH(QString, family);
  QFETCH(QString, arabic);
  QFETCH(QString, english);
  QFETCH(QString, shownLtr);
  QFETCH(QString, shownRtl);
  QFETCH(QString, shownBack);
  const TFamily f = Families()[family];
  QWidget form;
  form.setLayoutDirection(Qt::LeftToRight);
  QWidget* w = f.Make(&form);
  f.SetCaptions(w, arabic, english);
  QCOMPARE(f.Shown(w), shownLtr);
  form.setLayoutDirection(Qt::RightToLeft);
  QCOMPARE(w->layoutDirection(), Qt::RightToLeft);
  QCOMPARE(f.Shown(w), shownRtl);
  form.setLayoutDirection(Qt::LeftToRight);
  QCOMPARE(f.Shown(w), shownBack);
}

void tst_K11BiControls::fontFollowsCaption_data()
{
  QTest::addColumn<QString>("family");
  for (const QString& name : Families().keys())
    QTest::newRow(name.toUtf8()) << name;
}

void tst_K11BiControls::fontFollowsCaption()
{
  QFETCH(QString, family);
  const TFamily f = Families()[family];
  QWidget form;
  form.setLayoutDirection(Qt::LeftToRight);
  QWidget* w = f.Make(&form);
  QFont fa(QStringLiteral("DejaVu Serif"), 13);
  QFont fe(QStringLiteral("DejaVu Sans Mono"), 9);
  f.SetFonts(w, fa, fe);
  f.SetCaptions(w, "عربي", "English");
  QCOMPARE(f.ShownFont(w).family(), fe.family());
  form.setLayoutDirection(Qt::RightToLeft);
  QCOMPARE(f.ShownFont(w).family(), fa.family());
  QCOMPARE(f.ShownFont(w).pointSize(), 13);
  if (family == "CheckBox" || family == "RadioButton" || family == "Panel")
    return;  // these put the font of their direction in force at every paint
  // A blank Arabic caption keeps the English caption and the English font.
  form.setLayoutDirection(Qt::LeftToRight);
  f.SetCaptions(w, "", "English");
  form.setLayoutDirection(Qt::RightToLeft);
  QCOMPARE(f.Shown(w), QStringLiteral("English"));
  QCOMPARE(f.ShownFont(w).family(), fe.family());
}

void tst_K11BiControls::setterWhileOtherLanguage()
{
  QWidget form;
  form.setLayoutDirection(Qt::RightToLeft);
  auto* label = new Tk11Label(&form);
  label->Set_Caption_a("اسم");
  label->Set_Caption_e("Name");
  QCOMPARE(label->GetLabelText(), QStringLiteral("اسم"));
  label->Set_Caption_e("Full name");  // stored, not shown
  QCOMPARE(label->GetLabelText(), QStringLiteral("اسم"));
  form.setLayoutDirection(Qt::LeftToRight);
  QCOMPARE(label->GetLabelText(), QStringLiteral("Full name"));
  // A control created on a right-to-left parent takes its direction at once.
  auto* late = new Tk11BitBtn(&form);
  form.setLayoutDirection(Qt::RightToLeft);
  auto* child = new Tk11BitBtn(&form);
  child->Set_Caption_a("كاميرا");
  child->Set_Caption_e("Camera");
  QCOMPARE(child->text(), QStringLiteral("كاميرا"));
  Q_UNUSED(late);
}

void tst_K11BiControls::buttonHints()
{
  QWidget form;
  form.setLayoutDirection(Qt::LeftToRight);
  auto* b = new Tk11SpeedButton(&form);
  b->Set_HotKey(QKeySequence(Qt::Key_F2));
  QCOMPARE(b->Hint(), QStringLiteral("F2"));  // no hint yet: the key's text
  QCOMPARE(b->toolTip(), QStringLiteral("F2"));
  b->Set_Hint_e("Save the record");
  QCOMPARE(b->toolTip(), QStringLiteral("Save the record"));
  // The hint of the new language replaces it even when blank.
  form.setLayoutDirection(Qt::RightToLeft);
  QCOMPARE(b->Hint(), QString());
  QCOMPARE(b->toolTip(), QString());
  // A hot key set while a hint is there leaves the hint alone.
  b->Set_Hint_a("حفظ");
  b->Set_HotKey(QKeySequence(Qt::CTRL | Qt::Key_S));
  QCOMPARE(b->Hint(), QStringLiteral("حفظ"));
}

void tst_K11BiControls::runTimeBitBtnHint()
{
  // Created on its parent, given both hints, then set to the application's mode.
  QWidget box;
  box.setLayoutDirection(Qt::RightToLeft);
  auto* b = new Tk11BitBtn(&box);
  b->Set_Hint_a("Photo1");
  b->Set_Hint_e("Photo1");
  b->SetShowHint(false);
  b->setLayoutDirection(Qt::RightToLeft);
  QCOMPARE(b->Hint(), QStringLiteral("Photo1"));  // read back by the click handler
  QCOMPARE(b->toolTip(), QString());              // but not shown
}

void tst_K11BiControls::radioPartner()
{
  QWidget form;
  auto* e1 = new QLineEdit(&form);
  auto* e2 = new QLineEdit(&form);
  auto* r1 = new Tk11RadioButton(&form);
  auto* r2 = new Tk11RadioButton(&form);
  r1->Set_Control(e1);
  QVERIFY(!e1->isEnabled());  // partner of an unticked button is disabled at once
  r2->Set_Control(e2);
  r1->SetChecked(true);
  QVERIFY(e1->isEnabled());
  QVERIFY(!e2->isEnabled());
  r2->SetChecked(true);
  QVERIFY(!e1->isEnabled());
  QVERIFY(e2->isEnabled());
}

void tst_K11BiControls::checkBoxPartnerAndClick()
{
  QWidget form;
  auto* edit = new QLineEdit(&form);
  auto* cb = new Tk11CheckBox(&form);
  cb->resize(120, 16);
  int clicks = 0;
  connect(cb, &Tk11CheckBox::OnClick, [&] { ++clicks; });
  cb->Set_Control(edit);
  QVERIFY(!edit->isEnabled());
  cb->SetChecked(true);
  QVERIFY(edit->isEnabled());
  QCOMPARE(clicks, 0);  // SetChecked fires nothing
  edit->setEnabled(false);
  cb->SetChecked(true);  // same value: the partner is left as it is
  QVERIFY(!edit->isEnabled());
  QTest::mouseClick(cb, Qt::LeftButton, {}, QPoint(5, 5));
  QVERIFY(!cb->Checked());
  QCOMPARE(clicks, 1);
  QTest::keyClick(cb, Qt::Key_Space);
  QVERIFY(cb->Checked());
  QVERIFY(edit->isEnabled());
  QCOMPARE(clicks, 2);
  // Right-to-left: picture at the right edge, text to its left.
  form.setLayoutDirection(Qt::RightToLeft);
  QCOMPARE(cb->PictureRect().left(), cb->width() - 16);
  QCOMPARE(cb->TextRect().right(), cb->width() - 21);
}

void tst_K11BiControls::checkBoxTextBesideItsBox_data()
{
  QTest::addColumn<Qt::LayoutDirection>("direction");
  QTest::newRow("left to right") << Qt::LeftToRight;
  QTest::newRow("right to left") << Qt::RightToLeft;
}

// The caption is drawn next to the box, whichever side the box is on.
void tst_K11BiControls::checkBoxTextBesideItsBox()
{
  QFETCH(Qt::LayoutDirection, direction);
  // As in the program: the whole application reads in that direction.
  QApplication::setLayoutDirection(direction);
  const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
  QWidget form;
  form.setLayoutDirection(direction);
  auto* cb = new Tk11CheckBox(&form);
  cb->Set_Caption_a(QStringLiteral("نعم 12"));
  cb->Set_Caption_e(QStringLiteral("Mi 12"));
  cb->setGeometry(0, 0, 300, 16);
  const QImage img = cb->grab().toImage();
  const QRect text = cb->TextRect();
  const QRgb back = img.pixel(text.center().x(), 0);
  int first = -1, last = -1;
  for (int x = text.left(); x <= text.right(); ++x)
    for (int y = 0; y < img.height(); ++y)
      if (img.pixel(x, y) != back) {
        if (first < 0)
          first = x;
        last = x;
        break;
      }
  QVERIFY(first >= 0);
  if (direction == Qt::RightToLeft)
    QVERIFY2(last > text.right() - 10, qPrintable(QString::number(last)));
  else
    QVERIFY2(first < text.left() + 10, qPrintable(QString::number(first)));
}

QTEST_MAIN(tst_K11BiControls)
#include "tst_K11BiControls.moc"
