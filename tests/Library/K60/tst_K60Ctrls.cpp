/*
 * Checks the K60 controls through simulated input: buttons, check boxes and panels that switch
 * language with the layout direction, anchors that follow a parent's resize, and buttons, a
 * navigator and lookup combos bound to data. The data tests build a Fixture, attach the control to
 * its TDataSource and then read the state, record number or field value of the data set.
 * Data-action buttons, the navigator and the colour button get a Loaded() call once their
 * properties are set, before they are used. Tests of focus and shortcuts first wait for an active
 * window, because both depend on it.
 */
#include "Library/K11/K11.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K60/K60.h"
#include "Library/K60/K60_Ctrls.h"
#include "Library/K90/K90.h"
#include "Platform/Data/Field.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QLineEdit>
#include <QPainter>
#include "../PanelChecks.h"

#include <QtTest>

using namespace K60;

namespace {

// A data set with a text field Name and a field Kind whose type the test may choose, wired to a
// data source. Members are destroyed in reverse order, so src goes before the set it points to.
struct Fixture
{
    TDataSet ds;
    TDataSource src;
    explicit Fixture(TFieldType kindType = ftInteger)
    {
        ds.FieldDefs().Add("Name", ftWideString, 30);
        ds.FieldDefs().Add("Kind", kindType);
        ds.CreateDataSet();
        src.SetDataSet(&ds);
    }
};

// Notes each key press that gets as far as the watched widget and lets it pass, so a test can tell
// whether something else consumed the key.
class KeyLog : public QObject
{
public:
    QList<int> Keys;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress)
            Keys.append(static_cast<QKeyEvent *>(e)->key());
        return false;
    }
};

} // namespace

class tst_K60Ctrls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { K90::InitializeLibrary(&K11Initialize); }

    void bitButtonSwitchesLanguage()
    {
        QWidget form;
        form.resize(300, 100);
        Tk60BitBtn both(&form);
        both.setGeometry(10, 10, 80, 25);
        SetAnchors(&both, akLeft | akTop);
        // With this on, a change of direction also mirrors the anchors: left and top turn into
        // right and top below.
        both._ChangeAnchors = true;
        both.Set_Caption_a(QString::fromUtf8("حفظ"));
        both.Set_Caption_e("Save");
        QCOMPARE(both.About(), QString("v7.XE.2013-10-21"));
        QCOMPARE(both.cursor().shape(), Qt::PointingHandCursor);
        // The English font starts bold and the Arabic one does not, which lets the later checks on
        // bold tell which of the two is in use.
        QVERIFY(both._Font_e().bold());
        QVERIFY(!both._Font_a().bold());
        QCOMPARE(both.Layout(), blGlyphLeft);

        both.SetBiDiMode(Qt::RightToLeft);
        QCOMPARE(both.text(), QString::fromUtf8("حفظ"));
        QVERIFY(!both.font().bold());
        QCOMPARE(both.Layout(), blGlyphRight);
        QCOMPARE(GetAnchors(&both), TAnchors(akRight | akTop));
        both.SetBiDiMode(Qt::RightToLeft); // same mode again: the glyph swaps again
        QCOMPARE(both.Layout(), blGlyphLeft);
        both.SetBiDiMode(Qt::LeftToRight);
        QCOMPARE(both.text(), QString("Save"));
        QVERIFY(both.font().bold());

        Tk60BitBtn onlyArabic(&form);
        // With just one caption set, a switch of direction leaves the text as it was but still
        // moves the glyph to the other side.
        onlyArabic.Set_Caption_a(QString::fromUtf8("حذف"));
        const QString before = onlyArabic.text();
        onlyArabic.SetBiDiMode(Qt::RightToLeft);
        QCOMPARE(onlyArabic.text(), before);
        QCOMPARE(onlyArabic.Layout(), blGlyphRight);

        // A parent's switch reaches the button too.
        form.setLayoutDirection(Qt::RightToLeft);
        // The child is made while the form runs right to left, so setting the form back is a real
        // change that reaches it.
        Tk60BitBtn child(&form);
        child.Set_Caption_a(QString::fromUtf8("خروج"));
        child.Set_Caption_e("Exit");
        form.setLayoutDirection(Qt::LeftToRight);
        QCOMPARE(child.text(), QString("Exit"));
    }

    void anchorsMirrorAndFollowResize()
    {
        QWidget form;
        form.resize(200, 100);
        QWidget both(&form);
        both.setGeometry(10, 10, 50, 20);
        SetAnchors(&both, akLeft | akRight | akTop);
        MirrorAnchors(&both);
        // Mirroring is no plain swap: a control anchored left and right comes out anchored right
        // and top alone, while right and top turns into left and top.
        QCOMPARE(GetAnchors(&both), TAnchors(akRight | akTop));
        QWidget right(&form);
        right.setGeometry(150, 10, 40, 20);
        SetAnchors(&right, akRight | akTop);
        form.show();
        form.resize(300, 100);
        // The right edge was 10 from the form's edge, so at a width of 300 the control stands at
        // 300 - 10 - 40 = 250. Once mirrored to the left it stays there when the form grows to
        // 400.
        QCOMPARE(right.x(), 250);
        MirrorAnchors(&right);
        QCOMPARE(GetAnchors(&right), TAnchors(akLeft | akTop));
        form.resize(400, 100);
        QCOMPARE(right.x(), 250);
    }

    void anchorsStretchAndFollowTheBottom()
    {
        QWidget form;
        form.resize(200, 100);
        QWidget all(&form);
        all.setGeometry(10, 20, 50, 30); // 140 to the right, 50 to the bottom
        SetAnchors(&all, akLeft | akRight | akTop | akBottom);
        QWidget bottom(&form);
        bottom.setGeometry(5, 70, 40, 20); // 10 to the bottom
        SetAnchors(&bottom, akLeft | akBottom);
        form.show();
        form.resize(300, 160);
        // The form gained 100 in width and 60 in height, so the control stretches from 50 by 30 to
        // 150 by 90. The one anchored at the bottom keeps its size and moves from 70 to 130.
        QCOMPARE(all.geometry(), QRect(10, 20, 150, 90));
        QCOMPARE(bottom.geometry(), QRect(5, 130, 40, 20));
        form.resize(150, 90);
        // The distances to the edges are kept: 150 - 10 - 140 leaves a width of 0, and 90 - 20 -
        // 50 a height of 20.
        QCOMPARE(all.geometry(), QRect(10, 20, 0, 20));
        QCOMPARE(bottom.geometry(), QRect(5, 60, 40, 20));
    }

    void dataActionButtonsFollowState()
    {
        Fixture f;
        f.ds.AppendRecord({"a", 1});
        QWidget form;
        Tk60DBBitBtn save(&form), del(&form), add(&form);
        int chained = 0;
        // The handler is set before the buttons attach to the source. The later check that it has
        // been called shows that they do not push it aside.
        f.src.OnStateChange = [&](TDataSource *) { ++chained; };
        save.Set_DataAction(at_Save);
        del.Set_DataAction(at_Delete);
        add.Set_DataAction(at_Add);
        // Choosing an action also sets when the button is enabled: saving needs an edit in
        // progress, deleting a record to delete, adding just a set that is being browsed.
        QCOMPARE(save._EnabledWhen, Editing);
        QCOMPARE(del._EnabledWhen, BrowsingNotEmpty);
        QCOMPARE(add._EnabledWhen, Browsing);
        for (Tk60DBBitBtn *b : {&save, &del, &add}) {
            b->Set_DataSource(&f.src);
            b->Loaded();
            // Right after Loaded all three are disabled, del and add included. They take their
            // proper state when the source reports its first change, at Edit below.
            QVERIFY(!b->isEnabled());
        }
        f.ds.Edit();
        QVERIFY(save.isEnabled());
        QVERIFY(!add.isEnabled());
        QVERIFY(chained > 0);
        f.ds.FieldByName("Name")->SetAsString("b");
        // The click posts the record, which returns the set to browsing and so disables this very
        // button and enables del.
        save.Click();
        QCOMPARE(f.ds.State(), dsBrowse);
        QVERIFY(!save.isEnabled());
        QVERIFY(del.isEnabled());
        del.Click();
        QCOMPARE(f.ds.RecordCount(), 0);
        QVERIFY(!del.isEnabled()); // nothing left to delete
        QVERIFY(add.isEnabled());
    }

    void dataActionShowsFailure()
    {
        Fixture f;
        f.ds.AppendRecord({"a", 1});
        // Throwing here refuses the post. The button must turn the exception into one box with its
        // message and leave the set in edit mode, so the input is not lost.
        f.ds.BeforePost = [](TDataSet *) { throw Exception("Name is required"); };
        QWidget form;
        Tk60DBBitBtn save(&form);
        save.Set_DataAction(at_Save);
        save.Set_DataSource(&f.src);
        save.Loaded();
        f.ds.Edit();
        TMsgRecorder rec;
        save.Click();
        QCOMPARE(rec.Count(), 1);
        QCOMPARE(rec.LastText(), QString("Name is required"));
        QCOMPARE(f.ds.State(), dsEdit);

        // A refusal that already explained itself is not repeated.
        f.ds.BeforePost = [](TDataSet *) { throw EAbort(); };
        save.Click();
        QCOMPARE(rec.Count(), 1);

        // With an action but no data source, a click is answered with a box, which takes the count
        // from 1 to 2.
        Tk60DBBitBtn orphan(&form);
        orphan.Set_DataAction(at_Next);
        orphan.Loaded();
        orphan.Click();
        QCOMPARE(rec.Count(), 2);
    }

    void navigatorKeys()
    {
        Fixture f;
        for (int i = 1; i <= 3; ++i)
            f.ds.AppendRecord({QString("r%1").arg(i), i});
        // Starting from the first of three records lets RecNo show how far each key moves.
        f.ds.First();
        QWidget form;
        auto *edit = new QLineEdit(&form);
        auto *nav = new Tk60dbNavigator(&form);
        nav->SetDataSource(&f.src);
        nav->Loaded();
        KeyLog log;
        edit->installEventFilter(&log);
        form.show();
        edit->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // The key goes to the edit, not to the navigator, which has to react to keys pressed
        // elsewhere on its form. Plain page keys move by one record and with Ctrl they jump to an
        // end: 1, 2, 3, then back to 1.
        QTest::keyClick(edit, Qt::Key_PageDown);
        QCOMPARE(f.ds.RecNo(), 2);
        QVERIFY(log.Keys.contains(Qt::Key_PageDown)); // not consumed
        QTest::keyClick(edit, Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(f.ds.RecNo(), 3);
        QTest::keyClick(edit, Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(f.ds.RecNo(), 1);
        int before = 0;
        // The hook must also run for a move made by key, and once per move.
        nav->BeforeAction = [&](Tk60dbNavigator::TNavigateBtn) { ++before; };
        QTest::keyClick(edit, Qt::Key_PageDown);
        QCOMPARE(before, 1);
        QCOMPARE(f.ds.RecNo(), 2);
    }

    void lookupComboShowsAndWritesValues()
    {
        Fixture f;
        f.ds.AppendRecord({"x", 2});
        QWidget form;
        auto *combo = new Tk60DBFixedLookupCombo(&form);
        new QLineEdit(&form); // a second control to take the focus
        combo->addItems({"Red", "Green"});
        // Values runs parallel to the items: the item at index i stands for the field value
        // Values[i], so a field holding 2 shows "Green".
        combo->Values() = QStringList{"1", "2"};
        combo->Set_DataSource(&f.src);
        combo->Set_DataField("Kind");
        QCOMPARE(combo->currentText(), QString("Green"));
        QCOMPARE(combo->GetData(), QString("2"));

        // Picking writes at once.
        combo->setCurrentIndex(0);
        // Qt sends activated just for a user's choice, not for setCurrentIndex, so the test emits
        // it to stand for a pick.
        emit combo->activated(0);
        QCOMPARE(f.ds.FieldByName("Kind")->AsInteger(), 1);
        f.ds.Post();

        // A value in neither list shows nothing.
        f.ds.Edit();
        // Showing a value the list does not know must not write back: the text turns empty and the
        // field keeps 9.
        f.ds.FieldByName("Kind")->SetAsInteger(9);
        QCOMPARE(combo->currentText(), QString());
        QCOMPARE(f.ds.FieldByName("Kind")->AsInteger(), 9);

    }

    // Bound to a data set field: typing leaves the field alone until the
    // combo is left or the record posted; Escape puts text and field back as
    // they were on entry; Backspace and Delete empty both.
    void lookupComboTypingEscapeAndDelete()
    {
        Fixture f;
        f.ds.AppendRecord({"x", 2});
        QWidget form;
        auto *combo = new Tk60DBFixedLookupCombo(&form);
        auto *other = new QLineEdit(&form);
        combo->addItems({"Red", "Green"});
        combo->Values() = QStringList{"1", "2"};
        combo->Set_DataSource(&f.src);
        combo->Set_DataField("Kind");
        TField *kind = f.ds.FieldByName("Kind");
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        combo->setFocus();
        QTRY_VERIFY(combo->hasFocus());

        // Keystrokes do not write; Escape restores the text, the field was never touched.
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), "Re");
        QCOMPARE(kind->AsInteger(), 2);
        QTest::keyClick(combo->lineEdit(), Qt::Key_Escape);
        QCOMPARE(combo->currentText(), QString("Green"));
        QCOMPARE(kind->AsInteger(), 2);

        // A picked item writes at once; Escape puts back the field's value too.
        combo->setCurrentIndex(0);
        emit combo->activated(0);
        QCOMPARE(kind->AsInteger(), 1);
        // Escape returns to what was there when the combo got the focus, "Green" and 2, not to the
        // value before the last key.
        QTest::keyClick(combo->lineEdit(), Qt::Key_Escape);
        QCOMPARE(combo->currentText(), QString("Green"));
        QCOMPARE(kind->AsInteger(), 2);

        // Delete empties the text and the field.
        QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
        QCOMPARE(combo->currentText(), QString());
        QVERIFY(kind->IsNull());
        // The value from entry is still kept after the earlier Escape, so the emptied field gets
        // its 2 back.
        QTest::keyClick(combo->lineEdit(), Qt::Key_Escape);
        QCOMPARE(kind->AsInteger(), 2);

        // A whole item typed is written when the combo is left.
        combo->lineEdit()->selectAll();
        // Typed text is matched without regard to case: "red" finds "Red" and gives 1, but not
        // before the focus has moved on.
        QTest::keyClicks(combo->lineEdit(), "red");
        QCOMPARE(kind->AsInteger(), 2);
        combo->completer()->popup()->hide(); // the click elsewhere closes the completion list first
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        QCOMPARE(kind->AsInteger(), 1);
        f.ds.Post();
        QCOMPARE(kind->AsInteger(), 1);

        // ... or when the record is posted while the combo still has the focus.
        combo->setFocus();
        QTRY_VERIFY(combo->hasFocus());
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), "Green");
        QCOMPARE(kind->AsInteger(), 1);
        // No focus change happens here, so the post itself has to collect the pending text, which
        // turns 1 into 2.
        f.ds.Post();
        QCOMPARE(kind->AsInteger(), 2);

        // A partial text posted writes no empty value.
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), "Re");
        // "Re" names no item, so there is no value to write. The field must keep 2 instead of
        // being cleared.
        f.ds.Post();
        QCOMPARE(kind->AsInteger(), 2);

        // Backspace empties both at once.
        QTest::keyClick(combo->lineEdit(), Qt::Key_Backspace);
        QCOMPARE(combo->currentText(), QString());
        QVERIFY(kind->IsNull());
    }

    void lookupComboKeys()
    {
        QWidget form;
        auto *first = new QLineEdit(&form);
        auto *combo = new Tk60CustomLookupCombo(&form);
        auto *last = new QLineEdit(&form);
        combo->addItems({"Red", "Green"});
        combo->Values() = QStringList{"1", "2"};
        QList<int> reported;
        // Gets the keys the combo has no use for itself. The list is cleared before Return is sent
        // and holds Insert alone at the end, because Return was used to move the focus.
        combo->OnKeyDown = [&](int &key, Qt::KeyboardModifiers) { reported.append(key); };
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        combo->SetData("2");
        combo->setFocus();
        QTRY_VERIFY(combo->hasFocus());
        QTest::keyClicks(combo->lineEdit(), "xx");
        QTest::keyClick(combo->lineEdit(), Qt::Key_Escape);
        QCOMPARE(combo->currentText(), QString("Green"));
        // With the list closed, Down and Up move the focus to the next and previous control, in
        // the order the widgets were created, and do not change the item: the data stays "2".
        QTest::keyClick(combo->lineEdit(), Qt::Key_Down);
        QTRY_VERIFY(last->hasFocus());
        QCOMPARE(combo->GetData(), QString("2"));
        combo->setFocus();
        QTRY_VERIFY(combo->hasFocus());
        QTest::keyClick(combo->lineEdit(), Qt::Key_Up);
        QTRY_VERIFY(first->hasFocus());
        combo->setFocus();
        QTRY_VERIFY(combo->hasFocus());
        reported.clear();
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        QTRY_VERIFY(last->hasFocus());
        combo->setFocus();
        QTest::keyClick(combo->lineEdit(), Qt::Key_Insert);
        QCOMPARE(reported, QList<int>{Qt::Key_Insert});
        // Blank entry text: Escape leaves no item selected.
        combo->SetData("");
        // The focus has to leave and come back, so that the combo takes the blank text as the
        // state Escape returns to. Without this it would still hold the text of the earlier entry.
        last->setFocus();
        combo->setFocus();
        QTRY_VERIFY(combo->hasFocus());
        QTest::keyClicks(combo->lineEdit(), "Red");
        QTest::keyClick(combo->lineEdit(), Qt::Key_Escape);
        QCOMPARE(combo->currentIndex(), -1);
        QCOMPARE(combo->currentText(), QString());
        // Space with the list closed opens it.
        QTest::keyClick(combo->lineEdit(), Qt::Key_Space);
        QTRY_VERIFY(combo->view()->isVisible());
        combo->hidePopup();
    }

    void lookupComboBooleanField()
    {
        Fixture f(ftBoolean);
        f.ds.AppendRecord({"x", true});
        QWidget form;
        auto *combo = new Tk60DBFixedLookupCombo(&form);
        combo->addItems({"Yes", "No"});
        // The two values are spelled with different case, so neither showing nor writing a Boolean
        // field may depend on one fixed spelling.
        combo->Set_Values({"true", "False"});
        combo->Set_DataSource(&f.src);
        combo->Set_DataField("Kind");
        QCOMPARE(combo->currentText(), QString("Yes"));
        combo->setCurrentIndex(1);
        emit combo->activated(1);
        QCOMPARE(f.ds.FieldByName("Kind")->AsBoolean(), false);
        combo->setCurrentIndex(0);
        emit combo->activated(0);
        QCOMPARE(f.ds.FieldByName("Kind")->AsBoolean(), true);
    }

    void lookupComboRefusesToLeaveWithUnknownText()
    {
        QWidget form;
        auto *combo = new Tk60DBFixedLookupCombo(&form);
        auto *other = new QLineEdit(&form);
        combo->addItems({"Red"});
        combo->Set_Values({"1"});
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        combo->setFocus();
        QTRY_VERIFY(combo->hasFocus());
        // "Blue" is not in the list, so the combo takes the focus back when it is left. "red"
        // matches "Red" and lets the focus go.
        combo->SetText("Blue");
        other->setFocus();
        QTRY_VERIFY(combo->hasFocus());
        combo->SetText("red");
        other->setFocus();
        // A focus that is pulled back may return only after events have run. The wait keeps the
        // check from passing too early.
        QTest::qWait(20);
        QVERIFY(other->hasFocus());
    }

    void checkBoxPartnerAndLanguage()
    {
        QWidget form;
        form.resize(300, 100);
        auto *edit = new QLineEdit(&form);
        auto *cb = new Tk60CheckBox(&form);
        cb->setGeometry(10, 10, 100, 20);
        SetAnchors(cb, akLeft | akTop);
        // Linking the edit applies the box's state at once: the box is unchecked, so the edit is
        // disabled before any click.
        cb->Set_Control(edit);
        QVERIFY(!edit->isEnabled());
        cb->click();
        QVERIFY(edit->isEnabled());
        cb->click();
        QVERIFY(!edit->isEnabled());

        cb->Set_Caption_a(QString::fromUtf8("طباعة"));
        cb->Set_Caption_e("Print");
        cb->SetBiDiMode(Qt::RightToLeft);
        QCOMPARE(cb->text(), QString::fromUtf8("طباعة"));
        QVERIFY(!cb->font().bold());
        // No _ChangeAnchors is set in this test, and the check box still mirrors its anchors with
        // each change of direction.
        QCOMPARE(GetAnchors(cb), TAnchors(akRight | akTop));
        cb->SetBiDiMode(Qt::LeftToRight);
        QCOMPARE(cb->text(), QString("Print"));
        QVERIFY(cb->font().bold());
        QCOMPARE(GetAnchors(cb), TAnchors(akLeft | akTop));
    }

    void colourButton()
    {
        QWidget form;
        auto *btn = new Tk60ColorButton(&form);
        btn->SetBackColor(QColor(211, 211, 211));
        btn->SetHoverColor(QColor(255, 251, 240));
        int clicks = 0;
        connect(btn, &Tk60ColorButton::OnClick, this, [&] { ++clicks; });
        btn->Set_HotKey(QKeySequence(Qt::ALT | Qt::Key_K));
        btn->Loaded();
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));

        // Enter and leave are sent by hand because the real pointer need not be over the button.
        // BackColor itself reports the hover colour in between, so the normal one has to be kept
        // and put back on leave.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(btn, &enter);
        QCOMPARE(btn->BackColor(), QColor(255, 251, 240));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(btn, &leave);
        QCOMPARE(btn->BackColor(), QColor(211, 211, 211));

        QTest::mouseClick(btn, Qt::LeftButton);
        QCOMPARE(clicks, 1);
        // The key goes to the form, so the shortcut must work without the focus on the button. It
        // ends in the same OnClick as the mouse, and once the button is disabled the count stays
        // at 2.
        QTest::keyClick(&form, Qt::Key_K, Qt::AltModifier);
        QCOMPARE(clicks, 2);
        btn->setEnabled(false);
        QTest::keyClick(&form, Qt::Key_K, Qt::AltModifier);
        QCOMPARE(clicks, 2);
    }

    void panelBorder() { PanelChecks::Border<Tk60Panel>(); }
    void panelDocking() { PanelChecks::DockingAutoSize<Tk60Panel>(); }

    // Without FullRepaint a resize repaints only the old edge strip, unless
    // the panel shows a caption.
    void panelPartialRepaint()
    {
        PanelChecks::PartialRepaint<Tk60Panel>([](Tk60Panel *P) {
            P->Set_Caption_e(QString());
            P->Set_Caption_a(QString());
        });
        QWidget form;
        form.resize(300, 100);
        auto *p = new Tk60Panel(&form);
        p->setGeometry(0, 0, 100, 40);
        p->SetFullRepaint(false);
        // Both languages get a caption, so the panel shows one in either direction. FullRepaint is
        // off, which leaves the caption as the reason for painting everything.
        p->Set_Caption_e("Connecting");
        p->Set_Caption_a("Connecting");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(PanelChecks::RepaintAfterWidening(p), qMakePair(true, true));
    }

    // A bordered panel tiles its picture from inside the border.
    void panelPictureInsideBorder()
    {
        Tk60Panel p;
        p.resize(40, 20);
        p.SetBorderStyle(bsSingle);
        QPixmap tile(16, 16);
        tile.fill(Qt::red);
        p.Set_Picture(tile);
        // Tiling starts two pixels in on both axes, so the pixel at x = 0 has the border's colour
        // and the one at x = 3 the picture's.
        QCOMPARE(p.TileOrigins().first(), QPoint(2, 2));
        const QImage img = p.grab().toImage();
        QCOMPARE(img.pixel(0, 10), p.palette().color(QPalette::Dark).rgb());
        QCOMPARE(img.pixelColor(3, 10), QColor(Qt::red));
    }

    void labelAndPanel()
    {
        QWidget form;
        form.setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
        auto *placed = new Tk60Label(&form);
        // Not the generation-11 label's look: top layout, the font and text
        // colour of what holds it.
        QCOMPARE(placed->Layout(), tlTop);
        QCOMPARE(placed->font(), form.font());
        QCOMPARE(placed->palette().color(QPalette::WindowText), form.palette().color(QPalette::WindowText));
        QCOMPARE(placed->_Font_a(), form.font());
        // Its surface is the holder's, also when the holder is styled later.
        QPalette styled = form.palette();
        styled.setColor(QPalette::Window, QColor(200, 220, 240));
        form.setPalette(styled);
        QCOMPARE(placed->Color(), QColor(200, 220, 240));
        QCOMPARE(placed->grab().toImage().pixelColor(1, 1), QColor(200, 220, 240));
        // A colour set on the label itself ends the link to the holder: resetting the form's
        // palette no longer changes it.
        placed->SetColor(Qt::yellow);
        form.setPalette(QPalette());
        QCOMPARE(placed->Color(), QColor(Qt::yellow));

        Tk60Label label;
        int hovers = 0;
        // Entering adds 1 and leaving adds 10, so a total of 11 shows that each handler ran
        // exactly once.
        label.OnMouseEnter = [&](QObject *) { ++hovers; };
        label.OnMouseLeave = [&](QObject *) { hovers += 10; };
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(&label, &enter);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&label, &leave);
        QCOMPARE(hovers, 11);
        QCOMPARE(label.size(), QSize(65, 15));
        QVERIFY(!label.AutoSize());
        QVERIFY(label._Font_e().bold());
        label.Set_Caption_e("A much longer caption than fits");
        // AutoSize is off at first, so a long caption does not change the size. Turning it on fits
        // the label to the caption it already has.
        QCOMPARE(label.size(), QSize(65, 15));
        label.SetAutoSize(true);
        QVERIFY(label.width() > 65);

        Tk60Panel panel;
        QCOMPARE(panel.size(), QSize(185, 41));
        QCOMPARE(panel._TextStyle(), Tk3D);
        panel.resize(40, 20);
        QPixmap tile(16, 16);
        tile.fill(Qt::red);
        panel.Set_Picture(tile);
        // A panel of 40 by 20 needs three columns and two rows of 16-pixel tiles. They are listed
        // row by row, and the last column and row run past the edge.
        QCOMPARE(panel.TileOrigins(), (QList<QPoint>{{0, 0}, {16, 0}, {32, 0}, {0, 16}, {16, 16}, {32, 16}}));
        // The outer bevel is taken away so that the corner pixel read below belongs to the
        // picture.
        panel.SetBevelOuter(Tk60CustomPanel::bvNone);
        const QImage img = panel.grab().toImage();
        QCOMPARE(QColor(img.pixel(39, 19)), QColor(Qt::red)); // tiles, no fill in Color

        Tk60Panel english;
        english.Set_Caption_e("Connecting");
        // With no Arabic caption the panel keeps its English one when it is switched to right to
        // left.
        english.SetBiDiMode(Qt::RightToLeft);
        QCOMPARE(english.Caption(), QString("Connecting"));
        english.Set_Caption_a(QString::fromUtf8("جاري الاتصال"));
        // Going back and switching again makes the panel choose its caption anew, now that there
        // is an Arabic one. The font changes along with it.
        english.SetBiDiMode(Qt::LeftToRight);
        english.SetBiDiMode(Qt::RightToLeft);
        QCOMPARE(english.Caption(), QString::fromUtf8("جاري الاتصال"));
        QCOMPARE(english.font(), english._Font_a());
    }
};

QTEST_MAIN(tst_K60Ctrls)
#include "tst_K60Ctrls.moc"
