// Converting and processing a clock's transactions: a 1,000,000-line raw file
// (the DuoPass layout, dates and times unpadded, one line in ten a repeat)
// for 10,000 employees, converted into transaction lines and matched to the
// employees with repeats dropped; beside an awk script doing the same split,
// padding, matching and repeat removal. Each side runs as a whole process;
// wall time and peak memory (maximum resident set) of each are reported.
#include "Platform/Devices/ClockDriver.h"
#include "Platform/Devices/TransProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Five digits hold every badge the generator makes, since the strays run from 10001 to 10100. The
// awk side gets BadgeDigits and ClockId through -v, so a change here reaches both sides.
constexpr int Lines = 1000000, Employees = 10000, BadgeDigits = 5, ClockId = 3;

// The employee file must be the first argument, because NR == FNR holds only while the first file
// is read. A raw line "7, 2024/3/5, 8:7, 42, 0, 0, 0" gives date 20240305 and minute 8 * 60 + 7 =
// 487. The conv file gets "42,20240305,487,2,3," with the badge as sent; for matching it is padded
// to 00042, so out gets "100042,20240305,487,2,3,". The lines in out must equal those of RunOurs
// byte for byte, line ends and order included.
const char *AwkScript = R"AWK(
BEGIN { FS = "," }
NR == FNR { emp[$1] = $2; next }
{
  sub(/\r$/, "")
  if ($0 ~ /^[ \t]*$/) next
  if (NF < 4) { bad++; next }
  ds = $2; gsub(/ /, "", ds); ts = $3; gsub(/ /, "", ts); b = $4; gsub(/ /, "", b)
  if (split(ds, d, "/") != 3 || split(ts, t, ":") < 2) { bad++; next }
  date = sprintf("%04d%02d%02d", d[1], d[2], d[3]); mins = t[1] * 60 + t[2]
  printf "%s,%s,%d,2,%d,\r\n", date, substr(b, 1, 20), mins, clock > conv
  if (b ~ /^[0-9]+$/) { b = sprintf("%0" digits "d", b + 0) }
  if (!(b in emp)) { unknown++; next }
  key = emp[b] SUBSEP date SUBSEP mins SUBSEP clock
  if (key in seen) { dup++; next }
  seen[key] = 1; kept++
  printf "%s,%s,%d,2,%d,\r\n", emp[b], date, mins, clock > out
}
END { printf "kept %d duplicates %d unknown %d bad %d\n", kept, dup, unknown, bad }
)AWK";

// Runs Argv as a child; its wall time in ms and peak resident set in kB.
bool RunChild(const QStringList &Argv, double &Ms, long &PeakKb)
{
    // Bytes owns the text that Ptrs points into, so it has to live until the exec.
    QList<QByteArray> Bytes;
    for (const QString &A : Argv)
        Bytes << A.toLocal8Bit();
    std::vector<char *> Ptrs;
    for (QByteArray &B : Bytes)
        Ptrs.push_back(B.data());
    // execvp finds the end of the argument list by this null pointer.
    Ptrs.push_back(nullptr);
    QElapsedTimer T;
    T.start();
    // The argument array is built before the fork, leaving the child nothing to do but exec.
    const pid_t Pid = fork();
    if (Pid == 0) {
        execvp(Ptrs[0], Ptrs.data());
        // Reached only when the exec fails. _exit leaves the parent's copied stdio buffers
        // unflushed and its exit handlers unrun; status 127 makes RunChild return false.
        _exit(127);
    }
    int Status = 0;
    rusage Usage{};
    // wait4 reports the usage of this one child, where getrusage with RUSAGE_CHILDREN would mix in
    // the children waited for earlier.
    wait4(Pid, &Status, 0, &Usage);
    Ms = T.nsecsElapsed() / 1e6;
    PeakKb = Usage.ru_maxrss;
    // A child ended by a signal counts as failed too. Ms and PeakKb are filled in either way.
    return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

// The body of the --run child: loads the employees, converts Raw into Conv, then matches that file
// into Out. Returns 0, or 1, 2 or 3 for a failure in the first, second or third of these steps,
// which RunChild sees as a non-zero exit.
int RunOurs(const QString &Raw, const QString &EmpFile, const QString &Conv, const QString &Out)
{
    QHash<QByteArray, qint64> Emp;
    QFile E(EmpFile);
    if (!E.open(QIODevice::ReadOnly))
        return 1;
    while (!E.atEnd()) {
        // Lines that don't split into exactly two parts are passed over. The key goes through
        // NormalizeBadge with the same BadgeDigits that ProcessTransFile gets, so both work to one
        // badge width.
        const QList<QByteArray> P = E.readLine().trimmed().split(',');
        if (P.size() == 2)
            Emp.insert(NormalizeBadge(P[0], BadgeDigits), P[1].toLongLong());
    }
    TClockSettings S;
    S.ClockId = ClockId;
    // A conversion appends: each run starts from an empty output.
    QFile::remove(Conv);
    QFile::remove(RejectsFileName(Conv));
    QString Dest = Conv;
    const TConvertResult C = CreateClockDriver(8)->Convert(S, Raw, Dest);
    if (!C.Ok)
        return 2;
    const TProcessStats P = ProcessTransFile(Dest, Emp, BadgeDigits, Out);
    if (!P.Ok)
        return 3;
    // The same wording as the script's END line, so the two sides' counts can be compared by eye.
    // Bad lines can turn up in either step, hence the sum.
    std::printf("kept %lld duplicates %lld unknown %lld bad %lld\n", P.Kept, P.Duplicates, P.Unknown,
                C.Skipped + P.Bad);
    return 0;
}

} // namespace

// Plays two parts: called with --run and four paths it is the measured child, otherwise it makes
// the input, runs both sides and compares their results.
int main(int argc, char **argv)
{
    QCoreApplication App(argc, argv);
    const QStringList A = App.arguments();
    if (A.size() == 6 && A[1] == QLatin1String("--run"))
        return RunOurs(A[2], A[3], A[4], A[5]);

    QTemporaryDir Tmp;
    const QString Raw = Tmp.filePath(QStringLiteral("raw.txt")), Emp = Tmp.filePath(QStringLiteral("employees.txt"));
    {
        // The enclosing block closes both files, and so flushes them, before a child reads them.
        // Badge 00042 belongs to employee 100042.
        QFile E(Emp);
        E.open(QIODevice::WriteOnly);
        for (int I = 1; I <= Employees; ++I)
            E.write(QByteArray::number(I).rightJustified(BadgeDigits, '0') + ',' + QByteArray::number(100000 + I) + '\n');
        QFile R(Raw);
        R.open(QIODevice::WriteOnly);
        // A fixed seed, so that runs of the program work on the same input.
        QRandomGenerator G(26);
        QByteArray Buf, Prev;
        for (int I = 0; I < Lines; ++I) {
            QByteArray L;
            // Prev is empty only for the first line, which therefore can't be a repeat. A repeat
            // copies the whole line, its leading number included, and may itself be repeated.
            if (!Prev.isEmpty() && G.bounded(10) == 0) {
                L = Prev; // a repeat of the line before
            } else {
                // One badge in a hundred belongs to nobody; badges are sent
                // padded and unpadded alike.
                const int Badge = G.bounded(Employees + Employees / 100) + 1;
                const QByteArray B = G.bounded(2) ? QByteArray::number(Badge)
                                                  : QByteArray::number(Badge).rightJustified(BadgeDigits, '0');
                // Days stop at 28, so each date exists in any month.
                L = QByteArray::number(I) + ", 2024/" + QByteArray::number(G.bounded(12) + 1) + '/' +
                    QByteArray::number(G.bounded(28) + 1) + ", " + QByteArray::number(G.bounded(24)) + ':' +
                    QByteArray::number(G.bounded(60)) + ", " + B + ", 0, 0, 0\r\n";
            }
            Buf += L;
            Prev = L;
            // Written out in pieces of about 1 MiB; the write after the loop takes what is left.
            if (Buf.size() > (1 << 20)) {
                R.write(Buf);
                Buf.clear();
            }
        }
        R.write(Buf);
    }
    double OursMs = 0, AwkMs = 0;
    long OursKb = 0, AwkKb = 0;
    const QString AwkFile = Tmp.filePath(QStringLiteral("process.awk"));
    {
        QFile F(AwkFile);
        F.open(QIODevice::WriteOnly);
        F.write(AwkScript);
    }
    std::printf("%d lines, %d employees\n", Lines, Employees);
    // The children print to the same output, so the heading has to leave the buffer before they
    // start.
    std::fflush(stdout);
    if (!RunChild({App.applicationFilePath(), QStringLiteral("--run"), Raw, Emp, Tmp.filePath(QStringLiteral("conv1")),
                   Tmp.filePath(QStringLiteral("out1"))},
                  OursMs, OursKb))
        return 1;
    std::fflush(stdout);
    if (!RunChild({QStringLiteral("awk"), QStringLiteral("-v"), QStringLiteral("digits=%1").arg(BadgeDigits), QStringLiteral("-v"),
                   QStringLiteral("clock=%1").arg(ClockId), QStringLiteral("-v"),
                   QStringLiteral("conv=") + Tmp.filePath(QStringLiteral("conv2")), QStringLiteral("-v"),
                   QStringLiteral("out=") + Tmp.filePath(QStringLiteral("out2")), QStringLiteral("-f"), AwkFile, Emp, Raw},
                  AwkMs, AwkKb))
        return 1;
    QFile O1(Tmp.filePath(QStringLiteral("out1"))), O2(Tmp.filePath(QStringLiteral("out2")));
    O1.open(QIODevice::ReadOnly);
    O2.open(QIODevice::ReadOnly);
    // Compares the kept lines byte for byte, order included; the conv files are not compared.
    const bool Same = O1.readAll() == O2.readAll();
    std::printf("ours: %.0f ms, peak %ld kB\nawk:  %.0f ms, peak %ld kB\nsame kept lines: %s\n", OursMs, OursKb, AwkMs,
                AwkKb, Same ? "yes" : "NO");
    return Same ? 0 : 1;
}
