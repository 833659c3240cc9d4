#pragma once
// How many threads the editor's pixel operations spread their rows over.
// Every operation gives the same bits whatever this is; tests set 1 to get
// the single-thread reference.

// Defaults to the machine's cores (at most 64).
int PixelOpThreads();
// N < 1 restores the default.
void SetPixelOpThreads(int N);

