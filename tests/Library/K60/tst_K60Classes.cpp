/*
 * Tests a table of Arabic and English messages kept by id, a set of permission checks and a store
 * that keeps a list of controls. The message holder is filled with Add, turned into bytes by
 * WriteItems and loaded into another holder by ReadItems, after which texts are fetched by id or
 * by index. Failures come either as a box followed by EAbort or as an exception, so a TMsgRecorder
 * is set up before the calls whose box text is checked.
 */
#include "Library/K11/K11.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K60/K60.h"
#include "Library/K60/K60_Classes.h"
#include "Library/K60/K60_Ctrls.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

class tst_K60Classes : public QObject
{
    Q_OBJECT

private slots:
    void msgHolderSortsOnLoadAndLooksUp()
    {
        QWidget form;
        form.setObjectName("FormUsers");
        Tk60MsgHolder src(&form);
        src.setObjectName("Msgs");
        // The ids go in as 200, 10, 101, and the holder that reads the bytes must list them as 10,
        // 101, 200.
        src.Add(200, QString::fromUtf8("مائتان"), "two hundred");
        src.Add(10, QString::fromUtf8("عشرة"), "ten");
        src.Add(101, QString::fromUtf8("مائة وواحد"), "Select * From secLog");
        const QByteArray stored = src.WriteItems();

        Tk60MsgHolder dst(&form);
        dst.setObjectName("Msgs2");
        dst.ReadItems(stored);
        QCOMPARE(dst.Count(), 3);
        MsgHolderItemRec r;
        QList<int> ids;
        for (int i = 0; i < dst.Count(); ++i) {
            dst.GetItemRec(i, r);
            ids.append(r.Id);
        }
        QCOMPARE(ids, (QList<int>{10, 101, 200}));
        QCOMPARE(dst.GetStrE(101), QString("Select * From secLog"));
        // IndexOfId reports an unknown id quietly with -1, while GetStrE shows a box and throws
        // EAbort for one.
        QCOMPARE(dst.IndexOfId(7), -1);

        TMsgRecorder rec;
        QVERIFY_THROWS_EXCEPTION(EAbort, dst.GetStrE(5));
        QCOMPARE(rec.Count(), 1);
        QCOMPARE(rec.LastText(), QString("FormUsers.Msgs2.GetStrE\r\nItem ID (5) not found."));
        // Valid indexes run from 0 to Count() - 1, so with three items both 3 and -1 are refused.
        QVERIFY_THROWS_EXCEPTION(EAbort, dst.GetItemRec(3, r));
        QCOMPARE(rec.LastText(), QString("Msgs2.GetItemRec\r\nIndex (3) out of range."));
        QVERIFY_THROWS_EXCEPTION(EAbort, dst.GetItemRec(-1, r));
    }

    void msgHolderEncryptedRoundTrip()
    {
        Tk60MsgHolder a;
        // Encrypt makes WriteItems store the texts as Base64 and ReadItems turn them back, so
        // writer and reader must both set it before they start.
        a.Encrypt = true;
        a.Add(1, QString::fromUtf8("نص عربي"), "English 'text'");
        a.Add(2, "", "");
        const QByteArray stored = a.WriteItems();
        // Stored texts are not readable as they stand.
        QVERIFY(!stored.contains(QString::fromUtf8("نص").toUtf8()));
        Tk60MsgHolder b;
        b.Encrypt = true;
        b.ReadItems(stored);
        MsgHolderItemRec r;
        b.GetItemRec(0, r);
        QCOMPARE(r.TextA, QString::fromUtf8("نص عربي"));
        QCOMPARE(r.TextE, QString("English 'text'"));
        // Read as plain the Base64 texts come back as they were stored.
        Tk60MsgHolder plain;
        plain.ReadItems(stored);
        plain.GetItemRec(0, r);
        QCOMPARE(r.TextE, K60::Base64Encode("English 'text'"));
        // Garbage is refused.
        QVERIFY_THROWS_EXCEPTION(Exception, b.ReadItems(QByteArray("junk")));
    }

    void msgHolderDuplicateAsks()
    {
        Tk60MsgHolder h;
        h.Add(3, "a1", "e1");
        TMsgRecorder rec;
        // Adding an id that exists asks first. No keeps the old texts; Yes replaces them in the
        // same item, so Count stays 1.
        rec.Answers = {false};
        h.Add(3, "a2", "e2");
        QCOMPARE(rec.LastText(), QString("Item number 3 already exists. Do you want to replace ?"));
        QVERIFY(!rec.Shown.last().DefaultYes);
        QCOMPARE(h.GetStrE(3), QString("e1"));
        rec.Answers = {true};
        h.Add(3, "a3", "e3");
        QCOMPARE(h.GetStrE(3), QString("e3"));
        QCOMPARE(h.Count(), 1);

        Tk60MsgHolder copy;
        copy.Assign(&h);
        QCOMPARE(copy.GetStrE(3), QString("e3"));
        QObject other;
        // Assign accepts another message holder as its source; an object of some other class makes
        // it throw.
        QVERIFY_THROWS_EXCEPTION(Exception, copy.Assign(&other));
    }

    void securityChecks_data()
    {
        QTest::addColumn<bool>("showError");
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<QString>("expected");
        QTest::newRow("silent") << false << false << QString();
        QTest::newRow("english") << true << false << QString("Sorry, you don't have Add permission.");
        QTest::newRow("arabic") << true << true << QString::fromUtf8("عفواً ليس لديك صلاحية الإضافة.");
    }
    void securityChecks()
    {
        QFETCH(bool, showError);
        QFETCH(bool, rtl);
        QFETCH(QString, expected);
        // The message language follows the layout direction of the whole application, so it is set
        // before the check and put back at the end for the slots that run later.
        qApp->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        Tk60Security s;
        // A new object grants all three rights. Only AddRight is taken away below, so CheckEdit
        // must go on passing.
        QVERIFY(s.CheckAdd() && s.CheckEdit() && s.CheckDelete());
        s.ShowError = showError;
        s.AddRight = false;
        TMsgRecorder rec;
        QVERIFY(!s.CheckAdd());
        QVERIFY(s.CheckEdit());
        // In the silent row no box is shown, and the recorder's last text then equals the empty
        // expected string.
        QCOMPARE(rec.LastText(), expected);
        qApp->setLayoutDirection(Qt::LeftToRight);
    }

    void dataStoreRegistration()
    {
        QWidget form;
        form.setObjectName("Options");
        Tk60DataStore store(&form);
        store.setObjectName("Store");
        // With no section name of its own the store uses the object name of its form. Setting a
        // blank name, here two spaces, brings that fallback back.
        QCOMPARE(store.SectionName(), QString("Options"));
        store.SetSectionName("Custom");
        QCOMPARE(store.SectionName(), QString("Custom"));
        store.SetSectionName("  ");
        QCOMPARE(store.SectionName(), QString("Options"));

        auto *cb = new Tk60CheckBox(&form);
        cb->setObjectName("chkPrint");
        // Set_DataStore enters the control in the store by itself. Entries keep the order in which
        // they were made, and IndexOfControl ignores case, so "CMBKIND" finds the second one at
        // index 1.
        cb->Set_DataStore(&store);
        auto *combo = new Tk60CustomLookupCombo(&form);
        combo->setObjectName("cmbKind");
        combo->Set_DataStore(&store);
        QCOMPARE(store.EntryCount(), 2);
        QCOMPARE(store.IndexOfControl("CMBKIND"), 1);

        TMsgRecorder rec;
        auto *edit = new QLineEdit(&form);
        edit->setObjectName("edName");
        // A property of a type the store does not accept gives a box and EAbort, and one that does
        // not exist gives an Exception. Neither attempt may leave an entry behind.
        QVERIFY_THROWS_EXCEPTION(EAbort, store.AddControl(edit, "font"));
        QCOMPARE(rec.LastText(), QString("Store.AddControl ()\r\nedName.font: not of accepted data type."));
        QVERIFY_THROWS_EXCEPTION(Exception, store.AddControl(edit, "NoSuchProperty"));
        QCOMPARE(store.EntryCount(), 2);

        // Deleting a registered control has to take its entry out, or the store would still list a
        // widget that is gone. The combo then moves from index 1 to 0.
        delete cb;
        QCOMPARE(store.EntryCount(), 1);
        QCOMPARE(store.IndexOfControl("cmbKind"), 0);
        store.RemoveControl(combo);
        QCOMPARE(store.EntryCount(), 0);
    }
};

QTEST_MAIN(tst_K60Classes)
#include "tst_K60Classes.moc"
