#pragma once
// Runs a benchmark's child process and reads what the kernel counted for it:
// wall time, CPU seconds and peak resident memory.
#include <QFile>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <vector>

extern char **environ;

namespace {

struct TRun {
    double Wall = 0, Cpu = 0, PeakMB = 0;
    bool Ok = false;
    QString Out; // what the process printed
};

inline double Seconds(const timeval &T) { return double(T.tv_sec) + double(T.tv_usec) / 1e6; }

// Runs Program with Args, standard output into a file; wait4 gives the
// child's own CPU time and peak memory.
inline TRun RunProcess(const QString &Program, const QStringList &Args, const QString &StdOut)
{
    TRun R;
    std::vector<QByteArray> Bytes{Program.toLocal8Bit()};
    for (const QString &A : Args)
        Bytes.push_back(A.toLocal8Bit());
    std::vector<char *> Argv;
    for (QByteArray &B : Bytes)
        Argv.push_back(B.data());
    Argv.push_back(nullptr);
    posix_spawn_file_actions_t Files;
    posix_spawn_file_actions_init(&Files);
    posix_spawn_file_actions_addopen(&Files, 1, StdOut.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    timespec T0, T1;
    clock_gettime(CLOCK_MONOTONIC, &T0);
    pid_t Pid = 0;
    if (posix_spawn(&Pid, Argv[0], &Files, nullptr, Argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&Files);
        return R;
    }
    int Status = 0;
    rusage Use{};
    wait4(Pid, &Status, 0, &Use);
    clock_gettime(CLOCK_MONOTONIC, &T1);
    posix_spawn_file_actions_destroy(&Files);
    R.Wall = double(T1.tv_sec - T0.tv_sec) + double(T1.tv_nsec - T0.tv_nsec) / 1e9;
    R.Cpu = Seconds(Use.ru_utime) + Seconds(Use.ru_stime);
    R.PeakMB = double(Use.ru_maxrss) / 1024.0;
    R.Ok = WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
    QFile F(StdOut);
    if (F.open(QIODevice::ReadOnly))
        R.Out = QString::fromLocal8Bit(F.readAll()).trimmed();
    return R;
}

} // namespace
