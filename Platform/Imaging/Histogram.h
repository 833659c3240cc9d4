#pragma once
// Level counts of a picture on one channel, their statistics and a drawing
// of them (the editor's histogram window).
#include <QImage>

#include <array>
#include <cstdint>

class QPainter;

class THistogram
{
public:
    // 256 counters, one per level, all 0 to start with.
    std::array<std::int32_t, 256> Bins{};

    void Clear();
    // Sum of the bins.
    std::int32_t Total() const;
    // The first level (0..254) at which the share of pixels counted so far
    // reaches Percent / 100; 254 when none does before it. An empty
    // histogram gives 0.
    std::uint8_t Percentile(double Percent) const;
    // Mean, StdDev, Skewness and Kurtosis are worked out in extended
    // precision. Mean is NaN without pixels; StdDev (the sample standard
    // deviation) is NaN with fewer than two; Skewness is NaN when every
    // pixel has one level; Kurtosis is plain (3 for a normal distribution).
    void GetStatistics(std::int32_t &Count, std::uint8_t &Min, std::uint8_t &Max, std::uint8_t &Mode,
                       std::uint8_t &Median, double &Mean, double &StdDev, double &Skewness,
                       double &Kurtosis) const;
    // Draws bars in the grey of their level, ticks every 10 levels and a
    // grid into the painter's clip rectangle (its device when it does not
    // clip); nothing at all when every bin is empty.
    void Draw(QPainter &Canvas) const;
};

// Channel numbers of ComputeHistogram.
enum : std::uint8_t {
    hcBlue = 0,
    hcGreen = 1,
    hcRed = 2,
    hcMaxRGB = 3,  // the largest of the three
    hcMeanRGB = 4, // (blue + green + red) div 3
    // any other number counts every pixel at level 0
};

// Clears Histogram and counts every pixel of Bitmap on Channel.
void ComputeHistogram(std::uint8_t Channel, const QImage &Bitmap, THistogram &Histogram);
