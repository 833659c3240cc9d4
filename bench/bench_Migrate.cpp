// Migrating 100,000 rows x 10 columns into a real halvero-server, from an
// SQLite file and from an .xlsx workbook (written by bench_Workbook --make),
// against sqlite3 importing the same rows as CSV (.import) in the same run.
// Each side reads its source and writes the rows into a database; ours also
// types the columns and sends the rows over the wire in blocks, read on a
// thread of their own while the blocks before are stored, as the Tables
// window does. Reports wall time and peak resident memory of each side: this
// process (the client) and the server, and the sqlite3 process.
// Usage: bench_Migrate [rows]
#include "Client/Source/Records/MigrationSource.h"
#include "Support/RawClient.h"
#include "Support/ServerFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

// Loads the same generated rows three ways and prints the times side by side. main writes the rows
// to an SQLite file and a CSV, has another program make the workbook, then starts a server and
// logs in. sqlite3 runs first because its time is the base of both ratios. Migrate takes one
// source through the whole path: list and type its tables, begin an import, append blocks, finish.
// Both migrations share one connection and one server, so memory peaks carry over from the first
// to the second.
extern char **environ;

namespace {

long PeakMb()
{
    // Linux gives ru_maxrss in kilobytes, so 204800 becomes 200 MB. It is a high-water mark that
    // never falls: a later call includes the peaks of the work before it.
    rusage U{};
    getrusage(RUSAGE_SELF, &U);
    return U.ru_maxrss / 1024;
}

// The server's peak resident memory so far, from the kernel's high-water mark.
long ServerPeakMb(qint64 Pid)
{
    QFile F(QStringLiteral("/proc/%1/status").arg(Pid));
    if (!F.open(QIODevice::ReadOnly))
        return -1;
    // The line looks like "VmHWM:   204800 kB". Dropping the six-character label, trimming and
    // taking the first word leaves 204800, reported as 200 MB. A status without that line gives
    // -1.
    for (const QByteArray &L : F.readAll().split('\n'))
        if (L.startsWith("VmHWM:"))
            return L.mid(6).trimmed().split(' ').first().toLong() / 1024;
    return -1;
}

// Types, reads and sends one source table; returns seconds.
double Migrate(TRawClient &C, const QString &File, const QString &Table, const QString &Target, bool RenameColumns)
{
    QElapsedTimer T;
    T.start();
    QList<TSourceTable> Tables = ReadSourceTables(File);
    TSourceTable Src;
    for (const TSourceTable &S : Tables)
        if (S.Name == Table)
            Src = S;
    // The target names C0, C1 and so on must be set before the definition is built, since it is
    // built from Src.Columns.
    if (RenameColumns)
        for (int I = 0; I < Src.Columns.size(); ++I)
            Src.Columns[I].Target = QStringLiteral("C%1").arg(I);
    const QString Def = BuildCreateTableText(Target, Src.Columns, false);
    const double Listed = T.elapsed() / 1000.0;
    {
        // The source alone, for comparison: read into blocks that go nowhere.
        QElapsedTimer R;
        R.start();
        qint64 Bytes = 0;
        ReadSourceBlocks(File, Table, Src.Columns, [&Bytes](QByteArray B, qint64) {
            Bytes += B.size();
            return true;
        });
        std::printf("  (reading the source alone into blocks: %.2f s, %.1f MB of blocks)\n", R.elapsed() / 1000.0, Bytes / 1048576.0);
        T.start();
        T.restart();
    }
    const double Offset = Listed;
    // Restarting here keeps the comparison pass out of the result. With 0.5 s of listing, 1 s of
    // comparison and 2 s of importing, the function returns 2.5 s.
    T.restart();
    const QString Id = C.Call(QStringLiteral("TMethodAdmin.BeginTableImport"), {Target, Def}).value(QLatin1String("result")).toString();
    if (Id.isEmpty())
        std::fprintf(stderr, "no import: %s\n", qPrintable(C.Call(QStringLiteral("TMethodAdmin.ErrorMessage")).value(QLatin1String("result")).toString()));
    qint64 Blocks = 0, InCalls = 0;
    {
        TSourceBlockPipe Pipe(File, Table, Src.Columns);
        QByteArray Block;
        while (Pipe.Take(Block)) {
            ++Blocks;
            // The clock starts before the block is turned into base64, so InCalls covers the
            // encoding as well as the round trip. It sums nanoseconds, hence the 1e9 when printed.
            QElapsedTimer A;
            A.start();
            const QJsonObject R = C.Call(QStringLiteral("TMethodAdmin.AppendImportRows"),
                                         {Id, QJsonObject{{QStringLiteral("base64"), QString::fromLatin1(Block.toBase64())}}, QJsonValue::Null});
            // The comparison accepts the boolean true and nothing else: a reply without a result
            // yields an undefined value and ends the migration with -1.
            if (R.value(QLatin1String("result")) != QJsonValue(true)) {
                std::fprintf(stderr, "block refused: %s\n",
                             qPrintable(C.Call(QStringLiteral("TMethodAdmin.ErrorMessage")).value(QLatin1String("result")).toString()));
                return -1;
            }
            InCalls += A.nsecsElapsed();
        }
    }
    const QJsonObject R = C.Call(QStringLiteral("TMethodAdmin.FinishTableImport"), {Id});
    if (R.value(QLatin1String("result")) != QJsonValue(true))
        std::fprintf(stderr, "migration failed: %s\n", qPrintable(C.Call(QStringLiteral("TMethodAdmin.ErrorMessage")).value(QLatin1String("result")).toString()));
    std::printf("  (typing the columns %.2f s, reading and sending %lld blocks %.2f s, of which waiting for the server %.2f s)\n", Listed,
                Blocks, T.elapsed() / 1000.0, InCalls / 1e9);
    return Offset + T.elapsed() / 1000.0;
}

// sqlite3 as its own process; returns seconds and its peak memory.
double Sqlite3Import(const QString &Csv, const QString &Db, long &PeakKb)
{
    QElapsedTimer T;
    T.start();
    // sqlite3 opens the database and runs the two dot commands in order, so the mode is csv before
    // the import starts. Table t does not exist yet, so it is created with the CSV's first line as
    // column names. Argv points into these byte arrays, which must outlive the spawn.
    const QByteArray A0 = "sqlite3", A1 = Db.toLocal8Bit(), A2 = ".mode csv", A3 = QStringLiteral(".import %1 t").arg(Csv).toLocal8Bit();
    char *Argv[] = {const_cast<char *>(A0.constData()), const_cast<char *>(A1.constData()), const_cast<char *>(A2.constData()),
                    const_cast<char *>(A3.constData()), nullptr};
    pid_t Pid = 0;
    PeakKb = -1;
    if (posix_spawnp(&Pid, "sqlite3", nullptr, nullptr, Argv, environ) != 0)
        return -1;
    int Status = 0;
    rusage U{};
    // wait4 reports the usage of this one child, which keeps sqlite3's peak apart from this
    // process's own, and returns once the child has ended.
    wait4(Pid, &Status, 0, &U);
    PeakKb = U.ru_maxrss;
    return T.elapsed() / 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication App(argc, argv);
    const int Rows = argc > 1 ? atoi(argv[1]) : 100000;
    QTemporaryDir Dir;
    const QString Source = Dir.filePath(QStringLiteral("source.db")), Csv = Dir.filePath(QStringLiteral("rows.csv")),
                  Book = Dir.filePath(QStringLiteral("book.xlsx"));
    {
        QSqlDatabase Db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("src"));
        Db.setDatabaseName(Source);
        Db.open();
        QSqlQuery Q(Db);
        Q.exec(QStringLiteral("create table Data (Name text, N integer, Price real, Born text, Code text, Small integer, "
                              "Third real, Flag integer, Other text, Cents real)"));
        // One transaction holds all the inserts; without it SQLite would commit each row on its
        // own.
        Db.transaction();
        Q.prepare(QStringLiteral("insert into Data values (?,?,?,?,?,?,?,?,?,?)"));
        QFile Out(Csv);
        Out.open(QIODevice::WriteOnly);
        Out.write("Name,N,Price,Born,Code,Small,Third,Flag,Other,Cents\n");
        for (int R = 1; R <= Rows; ++R) {
            // Row 1 starts Name 1, 1, 1.35, 2000-01-02, K7. The CSV line is joined with bare
            // commas and no quoting, so no value here may contain a comma, a quote or a line
            // break.
            const QVariantList V = {QStringLiteral("Name %1").arg(R % 1000), R, R * 1.25 + 0.1,
                                    QDate(2000, 1, 1).addDays(R % 5000).toString(Qt::ISODate), QStringLiteral("K%1").arg(R * 7 % 1000),
                                    R % 97, R / 3.0, R % 2, QStringLiteral("اسم %1").arg(R * 13 % 1000), R * 0.01};
            QStringList Line;
            for (int I = 0; I < V.size(); ++I) {
                Q.bindValue(I, V.at(I));
                Line << V.at(I).toString();
            }
            Q.exec();
            Out.write(Line.join(u',').toUtf8() + '\n');
        }
        Db.commit();
        Db.close();
    }
    // Q and Db must be gone before the connection is removed, or Qt warns that it is still in use.
    // The end of the block above sees to that, and also closes the CSV so that sqlite3 finds it
    // complete.
    QSqlDatabase::removeDatabase(QStringLiteral("src"));
    QProcess Make;
    Make.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_Workbook"),
               {QStringLiteral("--make"), Book, QString::number(Rows)});
    Make.waitForFinished(-1);

    THalveroServerProcess Server;
    if (!Server.Started()) {
        std::fprintf(stderr, "%s\n", qPrintable(Server.Error()));
        return 1;
    }
    TRawClient C;
    C.Connect(Server.TcpPort());
    C.Call(QStringLiteral("TUserSecurity.Login_User"), {UrlLetterEnc(QStringLiteral("admin")), UrlLetterEnc(Server.AdminPassword())});

    std::printf("rows: %d x 10\n", Rows);
    long Sqlite3Kb = 0;
    const double Csv3 = Sqlite3Import(Csv, Dir.filePath(QStringLiteral("csv.db")), Sqlite3Kb);
    std::printf("sqlite3 .import CSV:        %6.2f s         peak %ld MB\n", Csv3, Sqlite3Kb / 1024);
    const double FromDb = Migrate(C, Source, QStringLiteral("Data"), QStringLiteral("FromSqlite"), false);
    std::printf("migrate from SQLite file:   %6.2f s (%.1fx)  peak client %ld MB, server %ld MB\n", FromDb, FromDb / Csv3, PeakMb(),
                ServerPeakMb(Server.Pid()));
    if (QFile::exists(Book)) {
        const double FromBook = Migrate(C, Book, QStringLiteral("Data$"), QStringLiteral("FromBook"), true);
        std::printf("migrate from .xlsx:         %6.2f s (%.1fx)  peak client %ld MB, server %ld MB\n", FromBook, FromBook / Csv3,
                    PeakMb(), ServerPeakMb(Server.Pid()));
    } else {
        std::printf("no workbook: build bench_Workbook\n");
    }
    return 0;
}
