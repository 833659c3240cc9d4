// Blocks of rows put together byte by byte, as another client might send
// them, and damaged ones: the reader takes what the layout allows and refuses
// the rest with a message that says what was wrong.
#include "Platform/Remote/ImportBlock.h"

#include <QtEndian>
#include <QtTest>
#include <stdexcept>

namespace {

// The bytes come out lowest first whatever the host's own order, so U32(2) is 02 00 00 00.
QByteArray U32(quint32 V)
{
    QByteArray B(4, '\0');
    qToLittleEndian(V, B.data());
    return B;
}

QByteArray U64(quint64 V)
{
    QByteArray B(8, '\0');
    qToLittleEndian(V, B.data());
    return B;
}

// Twelve bytes in all: four of magic, then the column count and the row count.
QByteArray Header(quint32 Columns, quint32 Rows) { return "HVB1" + U32(Columns) + U32(Rows); }

} // namespace

class tst_ImportBlock : public QObject {
    Q_OBJECT
private slots:
    void handMadeBlockIsRead()
    {
        double Half = 0.5;
        quint64 Bits;
        std::memcpy(&Bits, &Half, 8);
        // Each value is a tag byte and its payload: eight bytes for 'i' and 'd', a 32-bit length
        // and that many bytes for 's' and 'b', nothing for 'n'. Text lengths count UTF-8 bytes, so
        // the single Arabic letter has length 2. The explicit 3 keeps the leading zero byte from
        // ending the array.
        const QByteArray Block = Header(3, 2) + 'i' + U64(quint64(-7)) + 's' + U32(2) + "\xd8\xb9" + 'n'
                                 + 'd' + U64(Bits) + 'b' + U32(3) + QByteArray("\0\1\2", 3) + 's' + U32(0);
        TImportBlockReader R(Block);
        QCOMPARE(R.Columns(), 3);
        QCOMPARE(R.Rows(), 2);
        TImportValue V = R.Next();
        QCOMPARE(V.Tag, 'i');
        QCOMPARE(V.Int, -7);
        V = R.Next();
        QCOMPARE(V.Tag, 's');
        QCOMPARE(V.Text(), QStringLiteral("ع"));
        QCOMPARE(R.Next().Tag, 'n');
        V = R.Next();
        QCOMPARE(V.Tag, 'd');
        QCOMPARE(V.Real, 0.5);
        V = R.Next();
        QCOMPARE(V.Tag, 'b');
        QCOMPARE(V.Bytes(), QByteArray("\0\1\2", 3));
        V = R.Next();
        QCOMPARE(V.Tag, 's');
        // QString treats empty and null as equal here, so this checks only that a zero length
        // gives no text.
        QCOMPARE(V.Text(), QString());
        QVERIFY(R.AtEnd());
    }

    void damagedBlocksAreRefused_data()
    {
        QTest::addColumn<QByteArray>("Block");
        QTest::addColumn<QString>("Message");
        QTest::newRow("no header") << QByteArray("HVB1") << "not in the import format";
        QTest::newRow("other magic") << QByteArray("HVB2" + U32(1) + U32(0)) << "not in the import format";
        // Zero columns times one row is zero values, so comparing the product with the bytes left
        // would let this header pass. It needs its own check.
        QTest::newRow("rows without columns") << Header(0, 1) << "promises more values";
        // A value takes at least its tag byte, so the bytes left limit how many values can be
        // promised. Here 2 * 4294967295 is 8589934590, which needs more than 32 bits.
        QTest::newRow("more rows than bytes") << QByteArray(Header(2, 0xFFFFFFFF) + "nn") << "promises more values";
        // With no rows this promises no values at all and is still refused, so the column count
        // has a limit of its own.
        QTest::newRow("too many columns") << QByteArray(Header(100001, 0)) << "promises more values";
        QTest::newRow("unknown kind") << QByteArray(Header(1, 1) + 'x') << "unknown kind";
        QTest::newRow("number cut short") << QByteArray(Header(1, 1) + 'i' + "1234") << "middle of a value";
        // The length has to be compared with the three bytes left. Adding it to a position in 32
        // bits would wrap around.
        QTest::newRow("text longer than the block")
            << QByteArray(Header(1, 1) + 's' + U32(0xFFFFFFFF) + "abc") << "middle of a value";
    }
    void damagedBlocksAreRefused()
    {
        QFETCH(QByteArray, Block);
        QFETCH(QString, Message);
        try {
            // Construction sits inside the try because an error may come from the header as well
            // as from a later Next.
            TImportBlockReader R(Block);
            for (int I = 0; I < R.Rows() * R.Columns(); ++I)
                R.Next();
            QFAIL("read without error");
        } catch (const std::runtime_error &E) {
            QVERIFY2(QString::fromUtf8(E.what()).contains(Message), E.what());
        }
    }

    // Values past the rows the header counts are left over, not read.
    void valuesPastTheRowsAreSeen()
    {
        // The header counts one value but two follow. After the one read a byte remains, which is
        // how a caller can notice the surplus.
        TImportBlockReader R(Header(1, 1) + "nn");
        R.Next();
        QVERIFY(!R.AtEnd());
    }
};

QTEST_GUILESS_MAIN(tst_ImportBlock)
#include "tst_ImportBlock.moc"
