#pragma once
// How many threads the editor's pixel operations spread their rows over.
// Every operation gives the same bits whatever this is; tests set 1 to get
// the single-thread reference.

// Defaults to the machine's cores (at most 64).
int PixelOpThreads();
// N < 1 restores the default.
void SetPixelOpThreads(int N);

#include <QImage>

#include <cstdint>

// Rows of a 32-bit bitmap for writing from worker threads, taken once on the
// calling thread: QImage::scanLine detaches and counts on every call and must
// not run on several threads at once.
struct TRowWriter {
    uchar *Bits = nullptr;
    qsizetype BytesPerLine = 0;
    std::uint32_t *operator()(int Y) const { return reinterpret_cast<std::uint32_t *>(Bits + BytesPerLine * Y); }
};

inline TRowWriter RowWriter(QImage &Img) { return {Img.bits(), Img.bytesPerLine()}; }
