// A small stand-in for libFuzzer's driver, so every fuzz target also runs in
// the ordinary build as a quick test: it feeds each seed file, then a fixed
// number of mutations of them made from a seeded generator, so a run is the
// same every time. A crash writes the input that caused it beside the test.
//
//   fuzz_X [--runs N] [--seed S] [--max-len BYTES] FILE_OR_FOLDER...
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *Argc, char ***Argv);

namespace {

using TBytes = std::vector<uint8_t>;

const uint8_t *GCurrent = nullptr;
size_t GCurrentSize = 0;

void OnCrash(int Sig)
{
    // Only async-signal-safe calls here.
    char Name[64];
    const int N = snprintf(Name, sizeof Name, "smoke-crash-%d.bin", int(getpid()));
    const int Fd = ::open(Name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (Fd >= 0 && GCurrent) {
        ssize_t Ignored = ::write(Fd, GCurrent, GCurrentSize);
        (void)Ignored;
        ::close(Fd);
        const char Msg[] = "fuzz smoke: the input that crashed was written to ";
        Ignored = ::write(2, Msg, sizeof Msg - 1);
        Ignored = ::write(2, Name, size_t(N));
        Ignored = ::write(2, "\n", 1);
    }
    signal(Sig, SIG_DFL);
    raise(Sig);
}

double GSlowest = 0;  // seconds

int Run(const TBytes &In)
{
    const auto Start = std::chrono::steady_clock::now();
    // A copy of exactly the input's size, so that reads past its end are
    // faults the sanitizers (or a guard page) can see.
    std::unique_ptr<uint8_t[]> Buf(new uint8_t[std::max<size_t>(In.size(), 1)]);
    std::copy(In.begin(), In.end(), Buf.get());
    GCurrent = Buf.get();
    GCurrentSize = In.size();
    const int R = LLVMFuzzerTestOneInput(Buf.get(), In.size());
    GCurrent = nullptr;
    const double Secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    GSlowest = std::max(GSlowest, Secs);
    return R;
}

TBytes ReadFile(const std::filesystem::path &P)
{
    std::ifstream F(P, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>());
}

class TMutator {
public:
    TMutator(uint64_t Seed, const std::vector<TBytes> &Seeds, size_t MaxLen)
        : FRng(Seed), FSeeds(Seeds), FMaxLen(MaxLen)
    {
    }

    TBytes Next()
    {
        TBytes B = FSeeds.empty() ? TBytes() : FSeeds[Pick(FSeeds.size())];
        const size_t Steps = 1 + Pick(3);
        for (size_t I = 0; I < Steps; ++I)
            MutateOnce(B);
        if (B.size() > FMaxLen)
            B.resize(FMaxLen);
        return B;
    }

private:
    size_t Pick(size_t N) { return N ? size_t(FRng() % N) : 0; }

    void MutateOnce(TBytes &B)
    {
        static const char *const Tokens[] = {"<", ">", "/>", "\"", "&", "&amp;", "&#0;", "&#x10FFFF;", "=",
                                             "<!DOCTYPE r [<!ENTITY e \"xx\">]>", "&e;", "]]>", "<![CDATA[",
                                             "\xff", "\xc3", "\xe2\x80", "\x00", "-1", "99999999999",
                                             "1e308", "NaN", "True", "0"};
        switch (Pick(9)) {
        case 0:  // flip a bit
            if (!B.empty())
                B[Pick(B.size())] ^= uint8_t(1u << Pick(8));
            break;
        case 1:  // set a byte
            if (!B.empty())
                B[Pick(B.size())] = uint8_t(FRng());
            break;
        case 2: {  // insert random bytes
            const size_t At = Pick(B.size() + 1), N = 1 + Pick(4);
            for (size_t I = 0; I < N; ++I)
                B.insert(B.begin() + long(At), uint8_t(FRng()));
            break;
        }
        case 3: {  // delete a range
            if (B.empty())
                break;
            const size_t At = Pick(B.size()), N = 1 + Pick(std::min<size_t>(B.size() - At, 64));
            B.erase(B.begin() + long(At), B.begin() + long(At + N));
            break;
        }
        case 4: {  // duplicate a range in place
            if (B.empty())
                break;
            const size_t At = Pick(B.size()), N = 1 + Pick(std::min<size_t>(B.size() - At, 256));
            const TBytes Chunk(B.begin() + long(At), B.begin() + long(At + N));
            B.insert(B.begin() + long(Pick(B.size() + 1)), Chunk.begin(), Chunk.end());
            break;
        }
        case 5: {  // insert a token that parsers care about
            const char *T = Tokens[Pick(std::size(Tokens))];
            const size_t Len = std::max<size_t>(strlen(T), 1);  // "\x00" is one byte
            B.insert(B.begin() + long(Pick(B.size() + 1)), T, T + Len);
            break;
        }
        case 6: {  // splice in a piece of another seed
            if (FSeeds.empty())
                break;
            const TBytes &O = FSeeds[Pick(FSeeds.size())];
            if (O.empty())
                break;
            const size_t At = Pick(O.size()), N = 1 + Pick(std::min<size_t>(O.size() - At, 512));
            B.insert(B.begin() + long(Pick(B.size() + 1)), O.begin() + long(At), O.begin() + long(At + N));
            break;
        }
        case 7:  // cut the end off
            if (!B.empty())
                B.resize(Pick(B.size()));
            break;
        default: {  // swap the digits of a number for another one
            if (B.empty())
                break;
            size_t At = Pick(B.size());
            while (At < B.size() && !(B[At] >= '0' && B[At] <= '9'))
                ++At;
            if (At < B.size()) {
                static const char *const Numbers[] = {"0", "-1", "65535", "2147483647", "4294967296", "1e9", "-0.5"};
                const char *N = Numbers[Pick(std::size(Numbers))];
                B.erase(B.begin() + long(At));
                B.insert(B.begin() + long(At), N, N + strlen(N));
            }
            break;
        }
        }
    }

    std::mt19937_64 FRng;
    const std::vector<TBytes> &FSeeds;
    size_t FMaxLen;
};

}  // namespace

int main(int Argc, char **Argv)
{
    long Runs = 0;
    uint64_t Seed = 1;
    size_t MaxLen = 64 * 1024;
    std::vector<std::filesystem::path> Inputs;
    for (int I = 1; I < Argc; ++I) {
        const std::string A = Argv[I];
        if (A == "--runs" && I + 1 < Argc)
            Runs = std::atol(Argv[++I]);
        else if (A == "--seed" && I + 1 < Argc)
            Seed = std::strtoull(Argv[++I], nullptr, 10);
        else if (A == "--max-len" && I + 1 < Argc)
            MaxLen = size_t(std::atol(Argv[++I]));
        else
            Inputs.emplace_back(A);
    }
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&Argc, &Argv);
    for (const int Sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
        signal(Sig, OnCrash);

    std::vector<TBytes> Seeds;
    for (const auto &P : Inputs) {
        std::error_code Ec;
        if (std::filesystem::is_directory(P, Ec)) {
            std::vector<std::filesystem::path> Files;
            for (const auto &E : std::filesystem::directory_iterator(P))
                if (E.is_regular_file())
                    Files.push_back(E.path());
            std::sort(Files.begin(), Files.end());  // the same order on every machine
            for (const auto &F : Files)
                Seeds.push_back(ReadFile(F));
        } else if (std::filesystem::is_regular_file(P, Ec)) {
            Seeds.push_back(ReadFile(P));
        } else {
            fprintf(stderr, "fuzz smoke: no such file or folder: %s\n", P.c_str());
            return 2;
        }
    }
    if (Seeds.empty() && Runs <= 0) {
        fprintf(stderr, "fuzz smoke: nothing to run (give seed files and/or --runs N)\n");
        return 2;
    }

    Run(TBytes());  // the empty input is always worth one try
    for (const TBytes &S : Seeds)
        Run(S);
    TMutator M(Seed, Seeds, MaxLen);
    for (long I = 0; I < Runs; ++I)
        Run(M.Next());
    printf("fuzz smoke: %zu seeds and %ld mutated inputs ran without a fault; the slowest took %.0f ms\n",
           Seeds.size(), Runs, GSlowest * 1000);
    return 0;
}
