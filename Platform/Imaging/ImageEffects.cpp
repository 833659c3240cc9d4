/*
 * Applies picture effects in place, starting in general with Prepare, which turns away empty
 * pictures and converts the others to 32 bits. Effects with independent rows are spread over
 * threads, while the noise effects, SplitBlur and ScrollImage loop in a fixed order because their
 * results depend on it. Where a pixel needs its neighbours' old values, the effect reads a copy or
 * a grey map; SplitBlur reads its own output instead. Colours built with Color32 are opaque, so
 * many effects drop the picture's alpha.
 */
#include "Platform/Imaging/ImageEffects.h"

#include "Platform/Imaging/ImageBlending.h"
#include "Platform/Imaging/ImageOpsThreads.h"
#include "Platform/Imaging/PixelMath.h"
#include "Platform/Imaging/Resample.h"

#include <QRandomGenerator>

#include <algorithm>
#include <vector>

namespace {

// False for an empty picture; otherwise makes sure it is a 32-bit bitmap.
bool Prepare(QImage &Img)
{
    if (Img.width() <= 0 || Img.height() <= 0)
        return false;
    EnsureBitmap32(Img);
    return true;
}

// Runs Fn once per row, possibly on several threads, so Fn may write only to the row it is given.
// CostPerPixel merely weights the work estimate handed to ParallelRows and does not affect the
// pixels.
template <class F>
void EachRow(QImage &Img, int CostPerPixel, F &&Fn)
{
    // Asking a QImage for writable rows can make it detach its data, so the view is taken once,
    // before the bands start.
    const TBitmapView Rows = ViewOf(Img);
    ParallelRows(Img.height(), Img.width() * CostPerPixel, [&](int First, int Last) {
        for (int Y = First; Y < Last; ++Y)
            Fn(Y, Rows.Row(Y));
    });
}

// A number from 0 to K - 1, from the caller's generator when there is one and from Qt's global one
// otherwise. K of 0 or less gives 0 without using up a draw.
int Draw(const TRandomInt &Random, int K)
{
    if (K <= 0)
        return 0;
    if (Random)
        return Random(K);
    return int(QRandomGenerator::global()->bounded(K));
}

// Grey value of every pixel, row by row.
std::vector<std::uint8_t> GreyMap(const QImage &Img)
{
    const int W = Img.width();
    std::vector<std::uint8_t> G(size_t(W) * size_t(Img.height()));
    ParallelRows(Img.height(), W, [&](int First, int Last) {
        for (int Y = First; Y < Last; ++Y) {
            const TColor32 *Row = PixelRow(Img, Y);
            for (int X = 0; X < W; ++X)
                G[size_t(Y) * size_t(W) + size_t(X)] = std::uint8_t(GreyOf(Row[X]));
        }
    });
    return G;
}

// Every pixel becomes the opaque grey of Pick over the grey values of its
// 3 x 3 neighbourhood, cut to the picture at the edges.
template <class TPick>
void GreyNeighbourhood(QImage &Img, TPick Pick)
{
    const int W = Img.width(), H = Img.height();
    // A snapshot taken before the first write, so rows on other threads can overwrite the picture
    // while this one still reads their old greys.
    const std::vector<std::uint8_t> G = GreyMap(Img);
    EachRow(Img, 9, [&](int Y, TColor32 *Out) {
        const int Y0 = std::max(Y - 1, 0), Y1 = std::min(Y + 1, H - 1);
        for (int X = 0; X < W; ++X) {
            const int X0 = std::max(X - 1, 0), X1 = std::min(X + 1, W - 1);
            // Starts from the centre, which the loops then visit again. Pick therefore has to
            // ignore order and repeats, as minimum and maximum do.
            int V = G[size_t(Y) * size_t(W) + size_t(X)];
            for (int YY = Y0; YY <= Y1; ++YY)
                for (int XX = X0; XX <= X1; ++XX)
                    V = Pick(V, int(G[size_t(YY) * size_t(W) + size_t(XX)]));
            Out[X] = Color32(V, V, V);
        }
    });
}

// Plain functions, because the overloaded template std::min cannot be passed as an argument
// without naming its type.
int MinOf(int A, int B) { return std::min(A, B); }
int MaxOf(int A, int B) { return std::max(A, B); }

} // namespace

void AddMonoNoise(QImage &Img, int Amount, const TRandomInt &Random)
{
    if (!Prepare(Img))
        return;
    // Pixels in memory order: the draws follow the generator's sequence.
    for (int Y = 0; Y < Img.height(); ++Y) {
        TColor32 *Row = PixelRow(Img, Y);
        for (int X = 0; X < Img.width(); ++X) {
            // One draw serves all three channels. With Amount of 0 or less nothing is drawn and
            // the generator does not advance.
            const int N = Amount > 0 ? ClampByte(Draw(Random, Amount) - (Amount >> 1)) : 0;
            const TColor32 P = Row[X];
            Row[X] = Color32(ClampByte(RedOf(P) + N), ClampByte(GreenOf(P) + N), ClampByte(BlueOf(P) + N));
        }
    }
}

// Like AddMonoNoise, but with a separate draw for each channel, so a pixel uses three numbers of
// the generator's sequence and its hue can shift.
void AddColorNoise(QImage &Img, int Amount, const TRandomInt &Random)
{
    if (!Prepare(Img))
        return;
    for (int Y = 0; Y < Img.height(); ++Y) {
        TColor32 *Row = PixelRow(Img, Y);
        for (int X = 0; X < Img.width(); ++X) {
            int N[3] = {0, 0, 0}; // blue, green, red: the order of the draws
            if (Amount > 0)
                for (int &V : N)
                    V = ClampByte(Draw(Random, Amount) - (Amount >> 1));
            const TColor32 P = Row[X];
            Row[X] = Color32(ClampByte(RedOf(P) + N[2]), ClampByte(GreenOf(P) + N[1]),
                             ClampByte(BlueOf(P) + N[0]));
        }
    }
}

// Repeats the smallest SplitBlur Passes + 1 times: 0 still blurs once and 3 blurs four times. The
// long long counter lets the loop end even when Passes is the largest int.
void GaussianBlur(QImage &Img, int Passes)
{
    if (Passes < 0)
        return;
    for (long long I = 0; I <= Passes; ++I)
        SplitBlur(Img, 1);
}

// Replaces each pixel by the mean of the four pixels diagonally D away from it. Coordinates are
// long long so that adding a large D cannot overflow.
void SplitBlur(QImage &Img, int D)
{
    if (D <= 0 || !Prepare(Img))
        return;
    const long long W = Img.width(), H = Img.height();
    // In place, top to bottom and left to right: each pixel sees the pixels
    // this pass has already replaced, so the rows cannot be spread over
    // threads without changing the result.
    for (long long Y = 0; Y < H; ++Y) {
        // Above the top edge the row itself stands in for the missing one; the left edge is
        // treated the same way below.
        const long long Up = Y - D >= 0 ? Y - D : Y;
        // The mirrored row H - Y is H itself for Y = 0 when D >= H; keep
        // it inside the picture.
        const long long Down = Y + D < H ? Y + D : std::min(H - Y, H - 1);
        const TColor32 *RowUp = PixelRow(Img, int(Up));
        const TColor32 *RowDown = PixelRow(Img, int(Down));
        TColor32 *Row = PixelRow(Img, int(Y));
        for (long long X = 0; X < W; ++X) {
            const long long L = X - D >= 0 ? X - D : X;
            // Past the right edge the column W - X is read: with W = 10, D = 3 and X = 8, that is
            // column 2.
            const long long R = X + D < W ? X + D : std::min(W - X, W - 1);
            const TColor32 A = RowUp[L], B = RowDown[L], C = RowUp[R], E = RowDown[R];
            Row[X] = Color32((RedOf(A) + RedOf(B) + RedOf(C) + RedOf(E)) >> 2,
                             (GreenOf(A) + GreenOf(B) + GreenOf(C) + GreenOf(E)) >> 2,
                             (BlueOf(A) + BlueOf(B) + BlueOf(C) + BlueOf(E)) >> 2);
        }
    }
}

// Rounds each channel to the nearest multiple of Step through a table. With Step 100, 130 becomes
// 100, 160 becomes 200, and 255 would become 300 but is held at 255. Step 0 is turned away because
// the table divides by it.
void Posterize(QImage &Img, int Step)
{
    if (Step == 0 || !Prepare(Img))
        return;
    std::uint8_t Lut[256];
    for (int C = 0; C < 256; ++C)
        Lut[C] = ClampByte(std::min<std::int64_t>(Round(double(C) / Step) * Step, 255));
    EachRow(Img, 1, [&](int, TColor32 *Row) {
        for (int X = 0; X < Img.width(); ++X)
            Row[X] = Color32(Lut[RedOf(Row[X])], Lut[GreenOf(Row[X])], Lut[BlueOf(Row[X])]);
    });
}

// Inverts pixels whose grey is strictly above Level: at Level 128 a grey of 128 keeps its colour
// and 129 is inverted. Pixels that are not inverted still lose their transparency.
void Solarize(QImage &Img, int Level)
{
    if (!Prepare(Img))
        return;
    EachRow(Img, 1, [&](int, TColor32 *Row) {
        for (int X = 0; X < Img.width(); ++X) {
            const TColor32 P = Row[X];
            Row[X] = GreyOf(P) > Level ? Color32(255 - RedOf(P), 255 - GreenOf(P), 255 - BlueOf(P))
                                       : WithAlpha(P, 255);
        }
    });
}

// Fills each Size x Size block with its top left pixel. The work is shared out by whole blocks of
// rows, because all rows of a block depend on its first one.
void Mosaic(QImage &Img, int Size)
{
    if (!Prepare(Img))
        return;
    const int W = Img.width(), H = Img.height();
    // Blocks of one pixel change no colour, so only the alpha is set; this also keeps 0 and
    // negative sizes away from the division below.
    if (Size <= 1) {
        EachRow(Img, 1, [&](int, TColor32 *Row) {
            for (int X = 0; X < W; ++X)
                Row[X] = WithAlpha(Row[X], 255);
        });
        return;
    }
    // Rounds up so that a partial block at the bottom is included: 10 rows in blocks of 4 make 3
    // blocks, the last with 2 rows.
    const int Blocks = int((H + (long long)Size - 1) / Size);
    const TBitmapView Rows = ViewOf(Img);
    ParallelRows(Blocks, W * std::min(Size, H), [&](int First, int Last) {
        for (int B = First; B < Last; ++B) {
            const int Top = B * Size, Bottom = int(std::min<long long>((long long)Top + Size, H));
            const std::vector<TColor32> Lead(Rows.Row(Top), Rows.Row(Top) + W);
            for (int Y = Top; Y < Bottom; ++Y) {
                TColor32 *Row = Rows.Row(Y);
                // X - X % Size is the first column of the block: with Size 4, column 6 takes its
                // colour from column 4.
                for (int X = 0; X < W; ++X)
                    Row[X] = WithAlpha(Lead[X - X % Size], 255);
            }
        }
    });
}

// Centres the picture on a larger, fully transparent canvas and keeps its alpha. False means only
// that the canvas could not be allocated; a size smaller than the picture in either direction
// returns true with Img unchanged.
bool AddBorder(QImage &Img, int NewW, int NewH)
{
    const int W = Img.width(), H = Img.height();
    // An empty picture has nothing to frame.
    if (NewW < W || NewH < H || W == 0 || H == 0)
        return true;
    QImage Out(NewW, NewH, QImage::Format_ARGB32);
    if (Out.isNull())
        return false;
    Out.fill(0u);
    const QImage Src = ToBitmap32(Img);
    // An odd surplus cannot be halved evenly, so opposite margins then differ by one pixel.
    const int Left = int(Round(double((long long)NewW - W) / 2));
    const int Top = int(Round(double((long long)NewH - H) / 2));
    for (int Y = 0; Y < H; ++Y)
        std::copy(PixelRow(Src, Y), PixelRow(Src, Y) + W, PixelRow(Out, Y + Top) + Left);
    Img = Out;
    return true;
}

// Halves the sum of a pixel and the inverse of the one below it. Equal pixels give 127, and 200
// above 100 gives (200 + 255 - 100) >> 1 = 177. The last row has nothing below it and keeps its
// pixels, alpha included.
void Emboss(QImage &Img)
{
    if (!Prepare(Img))
        return;
    const int W = Img.width();
    const QImage Src = Img.copy();
    const TBitmapView Rows = ViewOf(Img);
    // Row Y reads row Y + 1 as it was, so every row works from the copy.
    ParallelRows(Img.height() - 1, W, [&](int First, int Last) {
        for (int Y = First; Y < Last; ++Y) {
            const TColor32 *A = PixelRow(Src, Y), *B = PixelRow(Src, Y + 1);
            TColor32 *Out = Rows.Row(Y);
            for (int X = 0; X < W; ++X)
                Out[X] = Color32((RedOf(A[X]) + 255 - RedOf(B[X])) >> 1, (GreenOf(A[X]) + 255 - GreenOf(B[X])) >> 1,
                                 (BlueOf(A[X]) + 255 - BlueOf(B[X])) >> 1);
        }
    });
}

void ScrollImage(QImage &Img, int DX, int DY)
{
    if (!Prepare(Img))
        return;
    const long long W = Img.width(), H = Img.height();
    // Wraps once past the far edge but stops at the near one. For N = 10, position 8 moved by 3
    // lands on 1, while position 1 moved by -3 lands on 0. The final clamp keeps the index valid
    // for shifts of any size.
    auto Target = [](long long V, long long D, long long N) {
        V += D;
        if (V > N - 1)
            V -= N;
        return std::clamp(V, 0LL, N - 1);
    };
    // Img still holds the original pixels, so places that no source pixel lands on keep what they
    // had.
    const QImage Src = Img.copy();
    // In source order, so where shifts beyond the picture pile pixels onto
    // one place the last one written stays.
    for (long long Y = 0; Y < H; ++Y) {
        const TColor32 *In = PixelRow(Src, int(Y));
        TColor32 *Out = PixelRow(Img, int(Target(Y, DY, H)));
        for (long long X = 0; X < W; ++X)
            Out[Target(X, DX, W)] = WithAlpha(In[X], 255);
    }
}

// Paints an opaque grey gradient over the whole picture. Kind 0 runs across, 1 runs down, 2 adds
// half of each, and 3 rises from the edges towards the centre. False reports an unknown Kind; an
// empty picture returns true with nothing painted.
bool GradientFill(QImage &Img, int From, int To, int Kind)
{
    if (Kind < 0 || Kind > 3)
        return false;
    if (!Prepare(Img))
        return true;
    const int W = Img.width(), H = Img.height();
    const double D = H - 1, E = W - 1;
    const bool Down = To < From;
    // A picture one pixel wide or high has no run in that direction: its
    // position there counts as 0 instead of dividing by 0.
    auto Pos = [Down](int I, double N) {
        if (N == 0)
            return 0.0;
        return Down ? (N - I) / N : I / N;
    };
    auto Part = [Kind](double F, bool Horizontal) {
        switch (Kind) {
        case 0: return Horizontal ? F : 0.0;
        case 1: return Horizontal ? 0.0 : F;
        case 2: return F / 2;
        // Each axis peaks at 0.25 in the middle, so the centre reaches half of Span: From 0 and To
        // 200 give about 100 there.
        default: return F < 0.5 ? F / 2 : (1 - F) / 2;
        }
    };
    const double Span = double(To) - double(From);
    EachRow(Img, 1, [&](int Y, TColor32 *Row) {
        const double B = Part(Pos(Y, D), false);
        for (int X = 0; X < W; ++X) {
            // The mask wraps levels outside 0..255 instead of limiting them, so 300 becomes 44.
            const int Level = int(Round((Part(Pos(X, E), true) + B) * Span + From) & 0xFF);
            Row[X] = Color32(Level, Level, Level);
        }
    });
    return true;
}

// Weighted 3 x 3 mean with weights 4 for the centre, 2 for the sides and 1 for the corners, 16 in
// all. A lone 160 on black leaves 40 in its place, 20 beside it and 10 diagonally. The outermost
// rows and columns lack neighbours and keep their pixels and alpha.
void AverageBlur(QImage &Img)
{
    if (!Prepare(Img))
        return;
    const int W = Img.width();
    const QImage Src = Img.copy();
    const TBitmapView Rows = ViewOf(Img);
    // Bands count from 0 over the inner rows only, hence the shift by 1 inside.
    ParallelRows(Img.height() - 2, W * 9, [&](int First, int Last) {
        for (int Y = First + 1; Y < Last + 1; ++Y) {
            const TColor32 *A = PixelRow(Src, Y - 1), *B = PixelRow(Src, Y), *C = PixelRow(Src, Y + 1);
            TColor32 *Out = Rows.Row(Y);
            for (int X = 1; X < W - 1; ++X) {
                int V[3];
                for (int Ch = 0; Ch < 3; ++Ch) {
                    const int S = 8 * Ch;
                    auto At = [S](const TColor32 *R, int I) { return int((R[I] >> S) & 0xFF); };
                    const int Corners = At(A, X - 1) + At(A, X + 1) + At(C, X - 1) + At(C, X + 1);
                    const int Edges = At(A, X) + At(C, X) + At(B, X - 1) + At(B, X + 1);
                    V[Ch] = ClampByte(Round(double(Corners + 2 * Edges + 4 * At(B, X)) / 16));
                }
                Out[X] = Color32(V[2], V[1], V[0]);
            }
        }
    });
}

void MedianFilter(QImage &Img)
{
    if (!Prepare(Img))
        return;
    const int W = Img.width(), H = Img.height();
    const QImage Src = Img.copy();
    // The window is the 5 x 5 neighbourhood cut to the picture, N samples;
    // the result is the (K + 1)-th smallest, K = Round(N / 2): the median for
    // odd N, the upper middle for even N. Each row slides a histogram per
    // channel along the row and walks the K-th level from the last one,
    // which gives exactly the value a sort would.
    EachRow(Img, 10, [&](int Y, TColor32 *Out) {
        const int Y0 = std::max(Y - 2, 0), Y1 = std::min(Y + 2, H - 1);
        const int Rows = Y1 - Y0 + 1;
        int Hist[3][256] = {};
        // Level and Below carry over from one pixel to the next, since neighbouring windows share
        // most columns. They start afresh for each row, which keeps the rows independent.
        int Level[3] = {0, 0, 0}, Below[3] = {0, 0, 0}; // Below: samples under Level
        // Adds (Delta 1) or removes (Delta -1) one column of samples. Below is adjusted in the
        // same step, because the walk relies on it matching the histogram.
        auto Column = [&](int X, int Delta) {
            for (int YY = Y0; YY <= Y1; ++YY) {
                const TColor32 P = PixelRow(Src, YY)[X];
                for (int C = 0; C < 3; ++C) {
                    const int V = int((P >> (8 * C)) & 0xFF);
                    Hist[C][V] += Delta;
                    if (V < Level[C])
                        Below[C] += Delta;
                }
            }
        };
        // Loads columns 0 and 1 only; the main loop adds column X + 2 itself, so loading it here
        // would count it twice.
        for (int X = 0; X <= std::min(1, W - 1); ++X)
            Column(X, 1);
        for (int X = 0; X < W; ++X) {
            if (X + 2 < W)
                Column(X + 2, 1);
            if (X - 3 >= 0)
                Column(X - 3, -1);
            // Samples in the window after cutting. In the second row of a large picture, away from
            // the sides, 4 rows by 5 columns give N = 20 and K = 10, so the 11th smallest is
            // taken.
            const int N = Rows * (std::min(X + 2, W - 1) - std::max(X - 2, 0) + 1);
            const int K = int(Round(double(N) / 2));
            int V[3];
            for (int C = 0; C < 3; ++C) {
                int &L = Level[C], &B = Below[C];
                const int *Hc = Hist[C];
                // Steps down while more than K samples lie below Level, then up until Level's own
                // bin contains sample K + 1. Both loops end with Below <= K < Below + Hc[L].
                while (B > K)
                    B -= Hc[--L];
                while (B + Hc[L] <= K)
                    B += Hc[L++];
                V[C] = L;
            }
            Out[X] = Color32(V[2], V[1], V[0]);
        }
    });
}

// Takes the darkest grey of each neighbourhood, so dark areas grow by one pixel and the picture
// turns grey.
void GreyScaleErosion(QImage &Img)
{
    if (Prepare(Img))
        GreyNeighbourhood(Img, MinOf);
}

// The counterpart of erosion: the brightest grey wins and bright areas grow by one pixel.
void GreyScaleDilation(QImage &Img)
{
    if (Prepare(Img))
        GreyNeighbourhood(Img, MaxOf);
}

// Erosion first removes bright spots too small to hold a 3 x 3 square; dilation then grows the
// surviving areas back. The order matters, as the reverse is GreyScaleClosing.
void GreyScaleOpening(QImage &Img)
{
    GreyScaleErosion(Img);
    GreyScaleDilation(Img);
}

// Dilation first fills small dark gaps, and erosion then shrinks the bright areas back.
void GreyScaleClosing(QImage &Img)
{
    GreyScaleDilation(Img);
    GreyScaleErosion(Img);
}

void ItAndMiss(QImage &Img)
{
    if (!Prepare(Img))
        return;
    // Both start from the same untouched picture; running one on the other's result would give an
    // opening or a closing. A neighbourhood with greys from 40 to 200 ends as 160, a flat one as
    // black.
    QImage Dilated = Img.copy(), Eroded = Img.copy();
    GreyScaleDilation(Dilated);
    GreyScaleErosion(Eroded);
    // Each channel becomes dilation minus erosion.
    BlendBitmaps(Dilated, Eroded, QStringLiteral("Difference"));
    Img = Eroded;
}

// Hollows out white areas: a pixel of grey 255 stays white only if a pixel of grey 0 lies in its 3
// x 3 neighbourhood, and otherwise turns black. Other greys stay as they are, and the picture's
// edge does not count as black.
void OutlineEffect(QImage &Img)
{
    if (!Prepare(Img))
        return;
    const int W = Img.width(), H = Img.height();
    const std::vector<std::uint8_t> G = GreyMap(Img);
    EachRow(Img, 9, [&](int Y, TColor32 *Out) {
        const int Y0 = std::max(Y - 1, 0), Y1 = std::min(Y + 1, H - 1);
        for (int X = 0; X < W; ++X) {
            int V = G[size_t(Y) * size_t(W) + size_t(X)];
            if (V == 255) {
                const int X0 = std::max(X - 1, 0), X1 = std::min(X + 1, W - 1);
                bool TouchesBlack = false;
                for (int YY = Y0; YY <= Y1; ++YY)
                    for (int XX = X0; XX <= X1; ++XX)
                        TouchesBlack |= G[size_t(YY) * size_t(W) + size_t(XX)] == 0;
                V = TouchesBlack ? 255 : 0;
            }
            Out[X] = Color32(V, V, V);
        }
    });
}

// Shrinks the picture to 1/N of each side and repeats it N x N times over itself. Nothing is
// painted when a tile would be under 5 pixels on a side or the resize fails.
void TileEffect(QImage &Img, int N)
{
    if (N <= 0 || !Prepare(Img))
        return;
    // Whole-number division can leave a remainder: a width of 103 with N = 4 gives tiles of 25 and
    // a strip of 3 columns.
    const int TW = Img.width() / N, TH = Img.height() / N;
    if (TW < 5 || TH < 5)
        return;
    QImage Tile;
    if (!ResizeBitmap(Img, Tile, TW, TH, rfLanczos3))
        return;
    for (int Y = 0; Y < TH; ++Y) {
        TColor32 *Row = PixelRow(Tile, Y);
        for (int X = 0; X < TW; ++X)
            Row[X] = WithAlpha(Row[X], 255);
    }
    // The strips right and below the N x N tiles keep the picture's pixels.
    EachRow(Img, 1, [&](int Y, TColor32 *Out) {
        if (Y >= TH * N)
            return;
        // as_const selects read-only row access, so the threads share Tile without making it
        // detach.
        const TColor32 *In = PixelRow(std::as_const(Tile), Y % TH);
        for (int C = 0; C < N; ++C)
            std::copy(In, In + TW, Out + TW * C);
    });
}
