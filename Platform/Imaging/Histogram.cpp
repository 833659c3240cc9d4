/*
 * Counts the pixels of a picture in 256 levels and derives percentiles, statistics and a bar chart
 * from those counts. ComputeHistogram fills the bins from several bands of rows at once; the other
 * readers work on the bins alone and never see the picture. Sums run in 64 bits or floating point,
 * and totals are clamped when they return to 32 bits.
 */
#include "Platform/Imaging/Histogram.h"

#include "Platform/Imaging/PixelMath.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

void THistogram::Clear()
{
    Bins.fill(0);
}

std::int32_t THistogram::Total() const
{
    std::int64_t T = 0;
    for (std::int32_t B : Bins)
        T += B;
    return std::int32_t(std::clamp<std::int64_t>(T, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

// Walks a running count upwards until its share reaches Percent. With 10 pixels at level 3 and 10
// at level 7, 50 gives 3 and 51 gives 7; 0 gives level 0 even when that bin is empty.
std::uint8_t THistogram::Percentile(double Percent) const
{
    const std::int32_t T = Total();
    // No pixels: no share to compare, and no level is better than the first.
    if (T == 0)
        return 0;
    std::int64_t Acc = 0;
    // Stops at 253 because 254 is the answer whenever no lower level qualifies; level 255 is never
    // returned.
    for (int I = 0; I < 254; ++I) {
        Acc += Bins[size_t(I)];
        if (double(Acc) / double(T) >= Percent / 100.0)
            return std::uint8_t(I);
    }
    return 254;
}

void THistogram::GetStatistics(std::int32_t &Count, std::uint8_t &Min, std::uint8_t &Max, std::uint8_t &Mode,
                               std::uint8_t &Median, double &Mean, double &StdDev, double &Skewness,
                               double &Kurtosis) const
{
    using Real = long double;
    const Real NaN = std::numeric_limits<Real>::quiet_NaN();
    int Lo = 0;
    while (Lo < 256 && Bins[size_t(Lo)] == 0)
        ++Lo;
    int Hi = 255;
    while (Hi >= 0 && Bins[size_t(Hi)] == 0)
        --Hi;
    // Lo and Hi ran off both ends. Crossing them keeps the bin indices valid and makes the loops
    // below run zero times, so an empty histogram reports Min 255, Max 0, and Mode and Median 255.
    if (Lo == 256) { // no pixels
        Lo = 255;
        Hi = 0;
    }
    Min = std::uint8_t(Lo);
    Max = std::uint8_t(Hi);

    int ModeLevel = Lo;
    std::int64_t N = 0;
    Real S1 = 0, S2 = 0;
    for (int I = Lo; I <= Hi; ++I) {
        const std::int32_t C = Bins[size_t(I)];
        // The strict comparison keeps the lowest level when several share the highest count.
        if (C > Bins[size_t(ModeLevel)])
            ModeLevel = I;
        N += C;
        S1 += Real(I) * C;
        S2 += Real(I) * I * C;
    }
    Mode = std::uint8_t(ModeLevel);
    Count = std::int32_t(std::clamp<std::int64_t>(N, std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max()));

    const Real M = Count == 0 ? NaN : S1 / Count;
    Real Sd = NaN, Skew = 0, Kurt = 0;
    // With fewer than two pixels Sd stays NaN, while Skew and Kurt keep their 0.
    if (Count > 1) {
        // Rounding can leave a flat histogram's sum of squares a hair below
        // zero; that is a variance of 0, not a failure.
        Sd = std::sqrt(std::max<Real>(0, (S2 - M * M * Count) / (Count - 1)));
        Real S3 = 0, S4 = 0;
        for (int I = Lo; I <= Hi; ++I) {
            const Real D = I - M;
            S3 += D * D * D * Bins[size_t(I)];
            S4 += D * D * D * D * Bins[size_t(I)];
        }
        // Turns the sample variance (divisor Count - 1) back into the population variance that
        // skewness and kurtosis are scaled by. One pixel at level 1 and one at level 3 give a
        // sample variance of 2 and a Var of 1.
        const Real Var = Sd * Sd * (Count - 1) / Count;
        if (Var != 0) {
            Skew = (S3 / Count) / std::pow(Var, Real(1.5));
            Kurt = (S4 / Count) / (Var * Var);
        } else {
            Skew = NaN;
        }
    }
    Mean = double(M);
    StdDev = double(Sd);
    Skewness = double(Skew);
    Kurtosis = double(Kurt);

    // The first level at which the running count reaches Count div 2.
    const std::int64_t Half = Count / 2;
    std::int64_t Sum = 0;
    int Level = Lo;
    // The inner test keeps Level on the bin that reached Half instead of stepping past it. With 2
    // pixels at level 3 and 3 at level 9, Half is 2 and the median is 3. A single pixel has Half
    // 0, so the loop does not run and Lo is the answer.
    while (Sum < Half && Level < 255) {
        Sum += Bins[size_t(Level)];
        if (Sum < Half)
            ++Level;
    }
    Median = std::uint8_t(Level);
}

// Scales the chart so that the fullest bin spans the whole height H. Columns start at x = 0 of the
// painter, not at the left edge of the clip, so a clip that starts further right shows a part of
// the same chart.
void THistogram::Draw(QPainter &Canvas) const
{
    const std::int32_t Mx = *std::max_element(Bins.begin(), Bins.end());
    if (Mx < 1)
        return;
    QRect Clip;
    if (Canvas.hasClipping())
        Clip = Canvas.clipBoundingRect().toAlignedRect();
    else if (Canvas.device())
        Clip = QRect(0, 0, Canvas.device()->width(), Canvas.device()->height());
    // Right and bottom edges, one past the last column and row.
    const int W = Clip.x() + Clip.width(), H = Clip.y() + Clip.height();
    if (W <= 0 || H <= 0)
        return;
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    const double Scale = W / 256.0;
    // Each line runs upwards from the bottom row and leaves out its end
    // point, so a bar of height n covers rows H - n .. H - 1.
    auto Column = [&](int X, long long Height, const QColor &C) {
        if (Height > 0)
            Canvas.fillRect(QRect(X, int(H - Height), 1, int(Height)), C);
    };
    for (int X = 0; X < W; ++X) {
        // In a chart 1024 wide Scale is 4 and the last column gives 255.75, which rounds to 256;
        // the limit keeps it inside the bins.
        const int Level = int(std::min<std::int64_t>(Round(X / Scale), 255));
        const long long Bar = Round((long double)Bins[size_t(Level)] * H / Mx);
        Column(X, Bar, QColor(Level, Level, Level));
    }
    // Ticks stand at levels 0 to 250 in tens, 8 pixels high at multiples of 50 and 4 high
    // elsewhere.
    for (int I = 0; I <= 25; ++I)
        Column(int(Round(I * 10 * Scale)), I % 5 == 0 ? 8 : 4, Qt::black);
    // Four lines cut the height into fifths, at rows 20, 40, 60 and 80 for H = 100.
    for (int J = 1; J <= 4; ++J)
        if (W > 1)
            Canvas.fillRect(QRect(0, J * H / 5, W - 1, 1), Qt::black);
    Canvas.setPen(Qt::black);
    Canvas.setBrush(Qt::NoBrush);
    const QFontMetrics Fm = Canvas.fontMetrics();
    const int Th = Fm.height();
    // Baseline that puts the bottom of the text 8 pixels above the lower edge, clear of the
    // tallest ticks.
    const int Ty = H - Th - 8 + Fm.ascent();
    Canvas.drawText(QPoint(2, Ty), QStringLiteral("0"));
    // Measuring with the trailing space leaves a gap between the label and the right edge.
    Canvas.drawText(QPoint(W - Fm.horizontalAdvance(QStringLiteral("250 ")), Ty), QStringLiteral("250"));
    Canvas.restore();
}

void ComputeHistogram(std::uint8_t Channel, const QImage &Bitmap, THistogram &Histogram)
{
    Histogram.Clear();
    const QImage Img = ToBitmap32(Bitmap);
    auto LevelOf = [Channel](TColor32 P) -> int {
        switch (Channel) {
        case hcBlue: return BlueOf(P);
        case hcGreen: return GreenOf(P);
        case hcRed: return RedOf(P);
        case hcMaxRGB: return std::max({BlueOf(P), GreenOf(P), RedOf(P)});
        case hcMeanRGB: return (BlueOf(P) + GreenOf(P) + RedOf(P)) / 3;
        default: return 0;
        }
    };
    // Each band counts on its own; sums of counts do not depend on the order.
    std::mutex Lock;
    // Counting into a local array means a band takes the lock once, for its merge, instead of once
    // per pixel.
    ParallelRows(Img.height(), Img.width(), [&](int First, int Last) {
        std::array<std::int64_t, 256> Local{};
        for (int Y = First; Y < Last; ++Y) {
            const TColor32 *Row = PixelRow(Img, Y);
            for (int X = 0; X < Img.width(); ++X)
                ++Local[size_t(LevelOf(Row[X]))];
        }
        const std::lock_guard<std::mutex> Guard(Lock);
        for (size_t I = 0; I < 256; ++I)
            Histogram.Bins[I] = std::int32_t(Histogram.Bins[I] + Local[I]);
    });
}
