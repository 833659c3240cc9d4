/*
 * Checks the tables of Arabic and English texts: items are added in mixed order, looked up by Id
 * or index, written to a stream and read back. The text returned depends on the layout direction,
 * which for the string table is the application's, so it is reset before each test. Errors appear
 * as a recorded message followed by EAbort, while bad stream data raises EReadError. The menu
 * table adds a step: its entries are matched to actions by object name before captions can be
 * applied.
 */
#include "Library/K11/K11_BiStrings.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/Exceptions.h"

#include <QAction>
#include <QApplication>
#include <QDataStream>
#include <QMenu>
#include <QMenuBar>
#include <QMainWindow>
#include <QtTest>

class tst_K11BiStrings : public QObject {
    Q_OBJECT

    static QList<qint32> Ids(const TkBiStrings &T)
    {
        // Reads by index and not by Id, so the result shows the order in which the table keeps its
        // items.
        QList<qint32> R;
        for (int I = 0; I < T.Count(); ++I) {
            TkBilingualItem Item;
            T.GetBilingualItem(I, Item);
            R << Item.Id;
        }
        return R;
    }

private slots:
    // Qt Test calls this before each test function. textFollowsDirection leaves the application
    // right to left, and without the reset later tests that expect English would get Arabic.
    void init() { QApplication::setLayoutDirection(Qt::LeftToRight); }

    void keptInIdOrder()
    {
        TkBiStrings T;
        // Added as 5, 2, 9 and kept as 2, 5, 9: index 0 is then "two", Id 9 is at index 2, and the
        // absent Id 4 gives -1.
        T.Add(5, QStringLiteral("خمسة"), QStringLiteral("five"));
        T.Add(2, QStringLiteral("اثنان"), QStringLiteral("two"));
        T.Add(9, QStringLiteral("تسعة"), QStringLiteral("nine"));
        QCOMPARE(Ids(T), (QList<qint32>{2, 5, 9}));
        TkBilingualItem Item;
        T.GetBilingualItem(0, Item);
        QCOMPARE(Item.English, QStringLiteral("two"));
        QCOMPARE(T.IndexOfId(9), 2);
        QCOMPARE(T.IndexOfId(4), -1);
    }

    void textFollowsDirection()
    {
        TkBiStrings T;
        T.Add(1, QStringLiteral("نعم"), QStringLiteral("Yes"));
        QCOMPARE(T.GetText(1), QStringLiteral("Yes"));
        QApplication::setLayoutDirection(Qt::RightToLeft);
        QCOMPARE(T.GetText(1), QStringLiteral("نعم"));
        QCOMPARE(BiText(QStringLiteral("ع"), QStringLiteral("E")), QStringLiteral("ع"));
        Tk11BiDiStrings C;
        C.SetBiStrings(T);
        QCOMPARE(C.GetBiText(1), T.GetText(1));
    }

    void duplicateModes()
    {
        TMsgRecorder Rec;
        TkBiStrings T;
        T.Add(1, QStringLiteral("أ"), QStringLiteral("a"));
        // The fourth argument decides what happens when the Id exists: 0 replaces the texts, 1
        // keeps the old ones, 2 reports an error and aborts, 3 asks, and 4 stores the item under a
        // new Id.
        T.Add(1, QStringLiteral("ب"), QStringLiteral("b"), 0);
        QCOMPARE(T.GetText(1), QStringLiteral("b"));
        T.Add(1, QStringLiteral("ج"), QStringLiteral("c"), 1);
        QCOMPARE(T.GetText(1), QStringLiteral("b"));
        QVERIFY_THROWS_EXCEPTION(EAbort, T.Add(1, QStringLiteral("د"), QStringLiteral("d"), 2));
        QCOMPARE(Rec.LastText(), QStringLiteral("TkBiStrings.Add\r\nItem ID already exists."));
        QCOMPARE(T.GetText(1), QStringLiteral("b"));

        // The answers are used in order: the first question gets no and "b" stays, the second gets
        // yes and "f" replaces it. DefaultYes must be false, so that accepting the default does
        // not overwrite an item.
        Rec.Answers = {false, true};
        T.Add(1, QStringLiteral("ه"), QStringLiteral("e"), 3);
        QCOMPARE(T.GetText(1), QStringLiteral("b"));
        QVERIFY(Rec.LastText().endsWith(QStringLiteral("Do you want to replace existing item?")));
        QVERIFY(!Rec.Shown.last().DefaultYes);
        T.Add(1, QStringLiteral("و"), QStringLiteral("f"), 3);
        QCOMPARE(T.GetText(1), QStringLiteral("f"));

        // With Id 1 taken, the new item gets 2. The table below shows the lower limit: beside -5
        // the new Id is 1, not -4.
        T.Add(1, QStringLiteral("ز"), QStringLiteral("g"), 4);
        QCOMPARE(Ids(T), (QList<qint32>{1, 2}));
        QCOMPARE(T.GetText(2), QStringLiteral("g"));
        TkBiStrings Neg;
        Neg.Add(-5, QString(), QStringLiteral("x"));
        Neg.Add(-5, QString(), QStringLiteral("y"), 4);
        QCOMPARE(Ids(Neg), (QList<qint32>{-5, 1}));
    }

    void failuresAbortWithTheirText()
    {
        TMsgRecorder Rec;
        TkBiStrings T;
        T.Add(3, QString(), QStringLiteral("x"));
        QVERIFY_THROWS_EXCEPTION(EAbort, T.GetText(-42));
        QCOMPARE(Rec.LastText(), QStringLiteral("The item (-42) does not exist."));
        TkBilingualItem Item;
        // The table holds one item, so index 1 is the first one past the end.
        QVERIFY_THROWS_EXCEPTION(EAbort, T.GetBilingualItem(1, Item));
        QCOMPARE(Rec.LastText(), QStringLiteral("TkBiStrings.GetBilingualItem: item index out of range."));
        QObject NotATable;
        // A refused source must leave the table as it was, which the count of 1 confirms.
        QVERIFY_THROWS_EXCEPTION(EAbort, T.Assign(&NotATable));
        QCOMPARE(Rec.LastText(), QStringLiteral("TkBiStrings.Assign: Incompatible source."));
        QCOMPARE(T.Count(), 1);
        QCOMPARE(Rec.Shown.last().Kind, mkError);
    }

    void storedItems()
    {
        // A stored list that holds Id 3 twice keeps the first texts.
        QByteArray Data;
        {
            QDataStream S(&Data, QIODevice::WriteOnly);
            // The layout is a leading byte 1, the number of items, then Id, Arabic and English for
            // each item, and a closing byte 0. The items are deliberately out of Id order and
            // repeat Id 3, so reading has to sort them and drop the second 3.
            S << quint8(1) << qint32(3) << qint32(3) << QStringLiteral("أول") << QStringLiteral("first") << qint32(3)
              << QStringLiteral("ثاني") << QStringLiteral("second") << qint32(1) << QString() << QStringLiteral("one")
              << quint8(0);
        }
        TkBiStrings T;
        QDataStream In(Data);
        T.ReadItems(In);
        QCOMPARE(Ids(T), (QList<qint32>{1, 3}));
        QCOMPARE(T.GetText(3), QStringLiteral("first"));

        QByteArray Out;
        {
            QDataStream S(&Out, QIODevice::WriteOnly);
            T.WriteItems(S);
        }
        TkBiStrings Back;
        QDataStream In2(Out);
        Back.ReadItems(In2);
        QCOMPARE(Ids(Back), Ids(T));

        // Changing Bad detaches it from Data, which stays intact for the truncated copy below.
        QByteArray Bad = Data;
        Bad[0] = 7;
        QDataStream In3(Bad);
        QVERIFY_THROWS_EXCEPTION(EReadError, T.ReadItems(In3));
        // Only the closing byte is cut off. All three items are complete, yet the read must still
        // fail.
        QDataStream In4(Data.left(Data.size() - 1));
        QVERIFY_THROWS_EXCEPTION(EReadError, Back.ReadItems(In4));
    }

    void menuCaptions()
    {
        QMainWindow Form;
        QMenu *File = Form.menuBar()->addMenu(QStringLiteral("?"));
        File->setObjectName(QStringLiteral("mFile"));
        QAction *Exit = File->addAction(QStringLiteral("?"));
        Exit->setObjectName(QStringLiteral("mExit"));
        TkBiMenuItems Items(&Form);
        Items.Add(QStringLiteral("mFile"), QStringLiteral("ملف"), QStringLiteral("File"));
        Items.Add(QStringLiteral("mExit"), QStringLiteral("خروج"), QStringLiteral("Exit"));
        // No object has this name, so the entry stays without a menu item after ResolveItems, and
        // ApplyCaptions has to pass over it.
        Items.Add(QStringLiteral("mGone"), QStringLiteral("x"), QStringLiteral("y"));
        Items.ResolveItems();
        QVERIFY(!Items.Item(2).MenuItem);
        Items.ApplyCaptions();
        QCOMPARE(File->title(), QStringLiteral("File"));
        QCOMPARE(Exit->text(), QStringLiteral("Exit"));
        // The application stays left to right here, so the Arabic captions come from the form's
        // own direction. They change when ApplyCaptions is called again.
        Form.setLayoutDirection(Qt::RightToLeft);
        Items.ApplyCaptions();
        QCOMPARE(File->title(), QStringLiteral("ملف"));
        QCOMPARE(Exit->text(), QStringLiteral("خروج"));

        // Stored with the current names of the resolved entries.
        Exit->setObjectName(QStringLiteral("mQuit"));
        QByteArray Data;
        {
            QDataStream S(&Data, QIODevice::WriteOnly);
            Items.WriteItems(S);
        }
        TkBiMenuItems Back(&Form);
        QDataStream In(Data);
        Back.ReadItems(In);
        QCOMPARE(Back.Count(), 3);
        // A resolved entry is written under its object's present name, mQuit, and an unresolved
        // one under the name it was added with.
        QCOMPARE(Back.Item(1).Name, QStringLiteral("mQuit"));
        QCOMPARE(Back.Item(2).Name, QStringLiteral("mGone"));
        // Reading restores names and texts but does not look up the objects: mFile is on the form,
        // yet its entry stays unlinked until ResolveItems runs.
        QVERIFY(!Back.Item(0).MenuItem);
    }
};

QTEST_MAIN(tst_K11BiStrings)
#include "tst_K11BiStrings.moc"
