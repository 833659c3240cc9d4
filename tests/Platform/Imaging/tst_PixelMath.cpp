// Shared pixel arithmetic: rounding halves to even in every precision, the
// guarded divisions, and row bands that cover every row exactly once.
#include "Platform/Imaging/PixelMath.h"

#include <QtTest>

#include <atomic>
#include <stdexcept>

// QtTest runs the slots in declaration order, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending.
class TPixelMathTest : public QObject
{
    Q_OBJECT
private slots:
    void RoundsHalvesToEven_data()
    {
        QTest::addColumn<double>("Value");
        QTest::addColumn<qint64>("Expected");
        QTest::newRow("2.5") << 2.5 << qint64(2);
        QTest::newRow("3.5") << 3.5 << qint64(4);
        QTest::newRow("127.5") << 127.5 << qint64(128);
        QTest::newRow("-2.5") << -2.5 << qint64(-2);
        QTest::newRow("-0.5") << -0.5 << qint64(0);
        // Lies just above the tie, so it must go up to 3. The nearest float is exactly 2.5, which
        // is why the float overload is not tried on this row.
        QTest::newRow("2.5000001") << 2.5000001 << qint64(3);
        QTest::newRow("NaN") << std::nan("") << qint64(0);
        // Results beyond the 64-bit range saturate at the nearer end, whereas NaN, which has no
        // nearer end, becomes 0.
        QTest::newRow("+inf") << HUGE_VAL << std::numeric_limits<qint64>::max();
        QTest::newRow("-1e300") << -1e300 << std::numeric_limits<qint64>::min();
    }
    void RoundsHalvesToEven()
    {
        QFETCH(double, Value);
        QFETCH(qint64, Expected);
        QCOMPARE(Round(Value), Expected);
        QCOMPARE(Round((long double)Value), Expected);
        // The float overload is checked only where narrowing cannot change the expected answer.
        // NaN needs its own test because it never equals itself, and huge values saturate in
        // either precision.
        if (std::isnan(Value) || std::fabs(Value) > 1e6 || float(Value) == Value)
            QCOMPARE(Round(float(Value)), Expected);
    }

    void TruncatesAndClamps()
    {
        QCOMPARE(Trunc(-2.9), qint64(-2));
        QCOMPARE(Trunc(2.9f), qint64(2));
        QCOMPARE(Trunc(std::nanl("")), qint64(0));
        QCOMPARE(int(ClampByte(-1)), 0);
        QCOMPARE(int(ClampByte(256)), 255);
        QCOMPARE(int(ClampByte(std::numeric_limits<qint64>::min())), 0);
        QCOMPARE(int(RoundClampByte(254.5)), 254);
        // 1e30 does not even fit qint64, so the rounding step has to saturate before the clamp to
        // 255 can work.
        QCOMPARE(int(RoundClampByte(1e30f)), 255);
    }

    void DividesTowardZeroWithoutFaults()
    {
        // -7 / 2 is -3.5 and truncates to -3, where flooring would give -4. The third argument is
        // the fallback for a zero divisor, so 99 must not show up here.
        QCOMPARE(DivOr(-7, 2, 99), -3);
        QCOMPARE(DivOr(7, -2, 99), -3);
        QCOMPARE(DivOr(7, 0, 99), 99);
        // The true quotient, 2147483648, is one past the largest int. It saturates to the maximum
        // instead of giving the fallback 0.
        QCOMPARE(DivOr(std::numeric_limits<int>::min(), -1, 0), std::numeric_limits<int>::max());
        QCOMPARE(ModOr(-7, 2, 99), -1);
        QCOMPARE(ModOr(7, 0, 99), 99);
        // The remainder is mathematically 0, not the fallback 5. The plain % operator is undefined
        // for this pair in C++, so it needs a case of its own.
        QCOMPARE(ModOr(std::numeric_limits<int>::min(), -1, 5), 0);
        // -8 is 0xFFFFFFF8. Shifting a zero into the top bit gives 0x7FFFFFFC, while an arithmetic
        // shift would give -4.
        QCOMPARE(ShrLogical32(-8, 1), 0x7FFFFFFC);
    }

    void ChannelsFollowTheWordLayout()
    {
        const TColor32 C = Color32(0x11, 0x22, 0x33, 0x44);
        QCOMPARE(C, TColor32(0x44112233));
        QCOMPARE(RedOf(C), 0x11);
        QCOMPARE(GreenOf(C), 0x22);
        QCOMPARE(BlueOf(C), 0x33);
        QCOMPARE(AlphaOf(C), 0x44);
        QCOMPARE(WithAlpha(C, 0), TColor32(0x00112233));
        // The word layout is the one QImage uses for Format_ARGB32.
        QImage Img(1, 1, QImage::Format_ARGB32);
        Img.setPixel(0, 0, qRgba(0x11, 0x22, 0x33, 0x44));
        QCOMPARE(PixelRow(Img, 0)[0], C);
    }

    void BandsCoverEveryRowOnce_data()
    {
        QTest::addColumn<int>("Rows");
        QTest::addColumn<int>("Width");
        QTest::addColumn<int>("Threads");
        QTest::newRow("none") << 0 << 100 << 8;
        QTest::newRow("small stays serial") << 7 << 3 << 8;
        QTest::newRow("more threads than rows") << 3 << 1000000 << 16;
        QTest::newRow("uneven") << 1001 << 4000 << 7;
        QTest::newRow("one thread") << 500 << 4000 << 1;
        QTest::newRow("zero threads asked") << 500 << 4000 << 0;
    }
    void BandsCoverEveryRowOnce()
    {
        QFETCH(int, Rows);
        QFETCH(int, Width);
        QFETCH(int, Threads);
        // Bands may run at the same time, so the counters are atomic. Atomics cannot be moved, so
        // the vector gets its final size here, with at least one element even for zero rows.
        std::vector<std::atomic<int>> Seen(size_t(std::max(Rows, 1)));
        ParallelRows(Rows, Width, [&](int First, int Last) {
            // On failure QVERIFY leaves only this lambda. The rows of that band then stay
            // uncounted.
            QVERIFY(First >= 0 && First <= Last && Last <= Rows);
            for (int Y = First; Y < Last; ++Y)
                ++Seen[size_t(Y)];
        }, Threads);
        for (int Y = 0; Y < Rows; ++Y)
            QCOMPARE(Seen[size_t(Y)].load(), 1);
    }

    void BandErrorReachesTheCaller()
    {
        std::atomic<int> Done{0};
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ParallelRows(1000, 4000, [&](int First, int Last) {
            // Rows are counted before the throw, so a total of 1000 shows that every band ran
            // although some failed. The first band never throws, so the work must be split into at
            // least two bands for an error to occur.
            Done += Last - First;
            if (First > 0)
                throw std::runtime_error("band failed");
        }, 4));
        QCOMPARE(Done.load(), 1000);
    }
};

QTEST_GUILESS_MAIN(TPixelMathTest)
#include "tst_PixelMath.moc"
