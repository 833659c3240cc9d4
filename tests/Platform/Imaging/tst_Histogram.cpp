// Level counts per channel, statistics with their NaN rules, percentiles, and
// the drawing checked pixel by pixel.
#include "Platform/Imaging/Histogram.h"
#include "PixelFixtures.h"

#include <QPainter>
#include <QtTest>

#include <cmath>

using namespace PixelFixtures;

namespace {

// Tests THistogram and ComputeHistogram against values worked out by hand. WithBins fills a
// histogram straight from level and count pairs, so the statistics, percentile and drawing tests
// need no picture. The channel tests go the other way and count flat or ramped bitmaps into a
// histogram. Each slot ending in _data feeds rows to the slot of the same name without that
// ending. The drawing tests paint on a white canvas and read single pixels back.
THistogram WithBins(const QList<QPair<int, int>> &LevelCounts)
{
    THistogram H;
    for (const auto &[Level, Count] : LevelCounts)
        H.Bins[size_t(Level)] = Count;
    return H;
}

// NaN where NaN is expected, else equal to about 1e-9.
bool Same(double Actual, double Expected)
{
    // A NaN is unequal to itself, so without this branch a correct NaN result would fail the
    // comparison below.
    if (std::isnan(Expected))
        return std::isnan(Actual);
    // The tolerance is relative above 1 and absolute below it: an expected 127.5 allows about
    // 1.3e-7, an expected 0 allows 1e-9.
    return std::fabs(Actual - Expected) <= 1e-9 * std::max(1.0, std::fabs(Expected));
}

} // namespace

class THistogramTest : public QObject
{
    Q_OBJECT
private slots:
    void Statistics_data()
    {
        QTest::addColumn<THistogram>("H");
        QTest::addColumn<QList<int>>("CountMinMaxModeMedian");
        QTest::addColumn<QList<double>>("MeanSdSkewKurt");
        const double NaN = std::nan("");
        // With nothing counted the extremes span the full range and the median is 255, while mean
        // and deviation are undefined and the two shape figures are 0.
        QTest::newRow("empty") << THistogram() << QList<int>{0, 255, 0, 255, 255} << QList<double>{NaN, NaN, 0, 0};
        // The sample deviation divides by count - 1, which is 0 here, so NaN is the expected
        // value.
        QTest::newRow("one pixel") << WithBins({{100, 1}}) << QList<int>{1, 100, 100, 100, 100}
                                   << QList<double>{100, NaN, 0, 0};
        // Now the deviation exists but is 0. Skewness would be 0 / 0 and is expected as NaN, yet
        // kurtosis is expected as 0.
        QTest::newRow("two alike") << WithBins({{50, 2}}) << QList<int>{2, 50, 50, 50, 50}
                                   << QList<double>{50, 0, NaN, 0};
        // Equal counts: the lower level is the mode; half the count is
        // reached at 0 already.
        QTest::newRow("ends") << WithBins({{0, 3}, {255, 3}}) << QList<int>{6, 0, 255, 0, 0}
                              << QList<double>{127.5, 127.5 * std::sqrt(6.0 / 5), 0, 1};
        // 1, 2, 2, 3: sample variance 2/3, population 1/2, fourth moment 1/2.
        QTest::newRow("symmetric") << WithBins({{1, 1}, {2, 2}, {3, 1}}) << QList<int>{4, 1, 3, 2, 2}
                                   << QList<double>{2, std::sqrt(2.0 / 3), 0, 2};
        // 0, 0, 0, 10: mean 2.5, sample variance 25, population 18.75,
        // third moment 375 / 4, fourth 3281.25 / 4.
        QTest::newRow("skewed") << WithBins({{0, 3}, {10, 1}}) << QList<int>{4, 0, 10, 0, 0}
                                << QList<double>{2.5, 5, 93.75 / std::pow(18.75, 1.5), 820.3125 / (18.75 * 18.75)};
    }
    void Statistics()
    {
        QFETCH(THistogram, H);
        QFETCH(QList<int>, CountMinMaxModeMedian);
        QFETCH(QList<double>, MeanSdSkewKurt);
        std::int32_t Count;
        std::uint8_t Min, Max, Mode, Median;
        double Mean, Sd, Skew, Kurt;
        H.GetStatistics(Count, Min, Max, Mode, Median, Mean, Sd, Skew, Kurt);
        QCOMPARE((QList<int>{Count, Min, Max, Mode, Median}), CountMinMaxModeMedian);
        const double Got[] = {Mean, Sd, Skew, Kurt};
        // The index in the message follows Got: 0 is the mean, 1 the deviation, 2 the skewness, 3
        // the kurtosis.
        for (int I = 0; I < 4; ++I)
            QVERIFY2(Same(Got[I], MeanSdSkewKurt[I]),
                     qPrintable(QStringLiteral("statistic %1: %2, expected %3").arg(I).arg(Got[I]).arg(MeanSdSkewKurt[I])));
    }

    void Percentile_data()
    {
        QTest::addColumn<THistogram>("H");
        QTest::addColumn<double>("Percent");
        QTest::addColumn<int>("Level");
        // Each level adds 25 % to the running count, so 50 % is met exactly at level 1, while 50.1
        // % needs 2.004 pixels and moves on to level 2.
        const THistogram Four = WithBins({{0, 1}, {1, 1}, {2, 1}, {3, 1}});
        QTest::newRow("0 %") << Four << 0.0 << 0;
        QTest::newRow("25 %") << Four << 25.0 << 0;
        QTest::newRow("50 %") << Four << 50.0 << 1;
        QTest::newRow("50.1 %") << Four << 50.1 << 2;
        QTest::newRow("100 %") << Four << 100.0 << 3;
        // 101 % asks for 4.04 of 4 pixels, which no level reaches; the answer is then 254, not
        // 255.
        QTest::newRow("beyond 100 %") << Four << 101.0 << 254;
        QTest::newRow("all at 255 stops at 254") << WithBins({{255, 9}}) << 100.0 << 254;
        // An empty histogram gives 0 here, although its median in the statistics above is 255.
        QTest::newRow("empty") << THistogram() << 50.0 << 0;
    }
    void Percentile()
    {
        QFETCH(THistogram, H);
        QFETCH(double, Percent);
        QFETCH(int, Level);
        QCOMPARE(int(H.Percentile(Percent)), Level);
    }

    void ComputeChannels_data()
    {
        QTest::addColumn<int>("Channel");
        QTest::addColumn<int>("Level");
        QTest::newRow("blue") << 0 << 50;
        QTest::newRow("green") << 1 << 100;
        QTest::newRow("red") << 2 << 200;
        QTest::newRow("largest") << 3 << 200;
        // (200 + 100 + 50) / 3 = 116.67, and the fraction is dropped.
        QTest::newRow("mean") << 4 << 116;
        // A channel number outside 0 to 4 counts the pixels at level 0.
        QTest::newRow("other") << 9 << 0;
    }
    void ComputeChannels()
    {
        QFETCH(int, Channel);
        QFETCH(int, Level);
        // Counts left in place would show: the expected level would hold 99 + 6 = 105.
        THistogram H = WithBins({{Level, 99}, {7, 5}}); // cleared first
        // Alpha 0 does not exclude a pixel, so the 3 x 2 picture counts as 6.
        ComputeHistogram(std::uint8_t(Channel), Flat(3, 2, Color32(200, 100, 50, 0)), H);
        QCOMPARE(H.Bins[size_t(Level)], 6);
        QCOMPARE(H.Total(), 6);
    }

    void ComputeLargePicture()
    {
        // Pure red counts at 85 on the mean channel; a picture large enough
        // to be counted in bands gives the same totals.
        THistogram H;
        ComputeHistogram(hcMeanRGB, Flat(700, 500, Color32(255, 0, 0)), H);
        QCOMPARE(H.Bins[85], 350000);
        QCOMPARE(H.Total(), 350000);
        QImage Ramp(512, 400, QImage::Format_ARGB32);
        // Each row runs through the 256 levels twice, so 400 rows give 2 x 400 = 800 per level. H
        // still holds the red picture's 350000 at level 85 and must be cleared first.
        for (int Y = 0; Y < 400; ++Y)
            for (int X = 0; X < 512; ++X)
                PixelRow(Ramp, Y)[X] = Color32(X & 255, 0, 0);
        ComputeHistogram(hcRed, Ramp, H);
        for (int L = 0; L < 256; ++L)
            QCOMPARE(H.Bins[size_t(L)], 800);
    }

    void DrawEmptyLeavesCanvas()
    {
        QImage Canvas(256, 100, QImage::Format_ARGB32);
        Canvas.fill(Qt::white);
        {
            // The inner block destroys the painter, which ends painting before the pixels are
            // read.
            QPainter P(&Canvas);
            THistogram().Draw(P);
        }
        // Neither the grid nor the ticks may appear when there is nothing to draw.
        QCOMPARE(Pixels(Canvas), QList<TColor32>(256 * 100, Grey(255)));
    }

    void DrawBars()
    {
        // 256 x 100: one column per level. Level 13 holds half the largest
        // count, level 27 all of it.
        QImage Canvas(256, 100, QImage::Format_ARGB32);
        Canvas.fill(Qt::white);
        {
            QPainter P(&Canvas);
            // The canvas size reaches Draw only through the painter.
            WithBins({{13, 50}, {27, 100}}).Draw(P);
        }
        auto At = [&](int X, int Y) { return PixelRow(Canvas, Y)[X]; };
        // A bar is painted in the grey of its own level. Half the largest count fills rows 50 to
        // 99 of 100, so row 49 stays white.
        QCOMPARE(At(13, 99), Grey(13));
        QCOMPARE(At(13, 50), Grey(13));
        QCOMPARE(At(13, 49), Grey(255));
        QCOMPARE(At(27, 0), Grey(27));
        QCOMPARE(At(13, 60), Grey(0)); // grid line at 3 * 100 div 5
        // Grid lines lie at multiples of a fifth of the height, 20 being the first; they cross
        // columns that have no bar.
        QCOMPARE(At(254, 20), Grey(0));
        QCOMPARE(At(255, 20), Grey(255)); // the grid stops before the right edge
        // Empty levels draw nothing; ticks rise 8 pixels every 50 levels,
        // 4 in between.
        QCOMPARE(At(100, 92), Grey(0));
        // A tick 8 pixels high covers rows 92 to 99, one of 4 covers 96 to 99. Level 105 is not a
        // multiple of 10 and has none.
        QCOMPARE(At(100, 91), Grey(255));
        QCOMPARE(At(110, 96), Grey(0));
        QCOMPARE(At(110, 95), Grey(255));
        QCOMPARE(At(105, 99), Grey(255));
    }
};

QTEST_MAIN(THistogramTest)
#include "tst_Histogram.moc"
