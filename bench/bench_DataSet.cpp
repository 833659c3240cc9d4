// Timing of the data layer on a large table: loading a 100,000-row,
// 10-column data packet (each load in a fresh process, so its peak memory is
// its own), locating, sorting by an index, posting with a unique index, and
// applying a 10,000-row change log through a real halvero-server.
// Usage: bench_DataSet [rows] [changes]   (run by hand: build/bin/bench_DataSet)
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/DataPacket.h"
#include "Platform/Remote/DSProviderConnection.h"
#include "Platform/Remote/SQLConnection.h"
#include "Platform/Remote/WireEncoding.h"
#include "Support/ServerFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>

namespace {
// Bytes now allocated through malloc. Large blocks are mapped on their own and counted in hblkhd,
// not in uordblks, so both are added. LoadOnce takes the difference of two calls to get what a
// data set holds.
size_t HeapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 M = mallinfo2();
    return M.uordblks + M.hblkhd;
}

// A /proc/self/status figure in bytes ("VmHWM", "VmRSS").
qint64 Status(const char *Key)
{
    // Callers pass the key with its colon. For "VmHWM:", a line "VmHWM:", tab, "  51200 kB" loses
    // the key and the tab, is trimmed and split, and gives 51200 * 1024 = 52428800. The result is
    // -1 when the file can't be opened or no line starts with the key.
    QFile F(QStringLiteral("/proc/self/status"));
    if (!F.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &L : F.readAll().split('\n'))
        if (L.startsWith(Key))
            return L.mid(qsizetype(strlen(Key)) + 1).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// Makes the same rows on each call. The values in push_back must stay in the order of the fields
// above them.
TDataPacket MakePacket(int Rows)
{
    TDataPacket P;
    TFieldDef Id{"Emp_id", ftInteger};
    Id.InKey = true;
    P.Fields << Id << TFieldDef{"Name_a", ftWideString, 50} << TFieldDef{"Name_e", ftWideString, 50}
             << TFieldDef{"Job_ID", ftSmallint} << TFieldDef{"Badge", ftString, 20}
             << TFieldDef{"Hire_Date", ftDate} << TFieldDef{"Salary", ftFloat} << TFieldDef{"Active", ftBoolean}
             << TFieldDef{"Stamp", ftDateTime} << TFieldDef{"Notes", ftWideString, 100};
    P.Rows.reserve(size_t(Rows));
    for (int I = 0; I < Rows; ++I) {
        // The product wraps at 32 bits, then the remainder gives 0 to 1000002, so the text columns
        // come out unsorted and the sorts have work to do. I = 1 gives K = 427799: Emp_id 2,
        // "Employee 427799", badge B00427799, salary 1000 + 2799 / 4 = 1699.75, not active, "note
        // 29". Two rows may share a K; only Emp_id is sure to be unique.
        const int K = int((I * 2654435761u) % 1000003u);
        P.Rows.push_back({I + 1, QString::fromUtf8("موظف رقم %1").arg(K), QString("Employee %1").arg(K), K % 40,
                          QString("B%1").arg(K, 8, 10, QChar('0')), QDate(1990, 1, 1).addDays(K % 12000),
                          1000.0 + (K % 5000) / 4.0, (K & 1) == 0, QDateTime(QDate(2024, 1, 1), QTime(8, 0)).addSecs(K),
                          I % 3 == 0 ? QVariant() : QVariant(QString("note %1").arg(K % 97))});
    }
    return P;
}

double Ms(QElapsedTimer &T) { return T.nsecsElapsed() / 1e6; }

// The child: one load, then its time, the heap the data set holds and the
// process's peak above what it had before the load.
int LoadOnce(const QString &File)
{
    // Both baselines are taken before the data set exists, so program start and Qt are left out of
    // the figures.
    const size_t HeapBefore = HeapInUse();
    const qint64 RssBefore = Status("VmRSS:");
    QElapsedTimer T;
    T.start();
    TClientDataSet D;
    D.LoadFromFile(File);
    const double LoadMs = Ms(T);
    // VmHWM is the highest point in the whole life of the process and never falls, so a second
    // load in the same process could not be measured this way.
    const qint64 Peak = Status("VmHWM:") - RssBefore;
    // D must still be alive here, or its rows would already be freed.
    const size_t Held = HeapInUse() - HeapBefore;
    // main splits this line at the spaces and reads the first three figures by position, so their
    // order must match there.
    std::printf("%.3f %zu %lld %d\n", LoadMs, Held, static_cast<long long>(Peak), D.RecordCount());
    return 0;
}

// The same employees as a server table, filled by the sqlite3 command.
bool FillServerTable(const QString &Db, int Rows)
{
    // Needs the database file to exist already, and no table of this name in it. The arg call
    // replaces only the lowest marker, %1, which leaves the %08d and %02d meant for SQLite's
    // printf alone; a second arg call could take one of them for a marker. True only if sqlite3
    // ends within 120 seconds with exit code 0.
    QProcess P;
    P.start(QStringLiteral("sqlite3"), {Db, QStringLiteral(
        "CREATE TABLE BenchEmployees (Emp_id INTEGER PRIMARY KEY, Name_a VARCHAR(50), Name_e VARCHAR(50), Job_ID SMALLINT, "
        "Badge VARCHAR(20), Hire_Date DATE, Salary DOUBLE, Active BIT, Stamp DATETIME, Notes VARCHAR(100));"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
        "INSERT INTO BenchEmployees SELECT i, 'موظف ' || i, 'Employee ' || i, i % 40, printf('B%08d', i), "
        "'2001-01-' || printf('%02d', 1 + i % 28), 1000 + i % 5000 / 4.0, i % 2, '2024-01-01T08:00:00', "
        "CASE WHEN i % 3 = 0 THEN NULL ELSE 'note ' || (i % 97) END FROM n;").arg(Rows)});
    return P.waitForFinished(120000) && P.exitCode() == 0;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication App(argc, argv);
    // Checked before the row and change counts are read, since the child's arguments stand in the
    // same places.
    if (argc > 2 && QByteArray(argv[1]) == "--load")
        return LoadOnce(QString::fromLocal8Bit(argv[2]));
    const int Rows = argc > 1 ? atoi(argv[1]) : 100000;
    const int Changes = argc > 2 ? atoi(argv[2]) : 10000;
    QTemporaryDir Dir;
    const QString File = Dir.filePath("big.xml");
    WriteXmlDataPacketFile(MakePacket(Rows), File);
    const qint64 FileBytes = QFileInfo(File).size();
    std::printf("rows %d, fields 10, packet file %lld bytes (%.0f bytes/row)\n", Rows, static_cast<long long>(FileBytes),
                double(FileBytes) / Rows);

    // Loads, each in a process of its own; the best of three.
    double LoadMs = 1e9;
    // The figures are gathered differently: the time is the best run's, the peak the worst run's,
    // and the memory held the last run's.
    qint64 Held = 0, Peak = 0;
    for (int Run = 0; Run < 3; ++Run) {
        QProcess P;
        P.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--load"), File});
        if (!P.waitForFinished(300000) || P.exitCode() != 0) {
            std::fprintf(stderr, "load failed: %s\n", P.readAllStandardError().constData());
            return 1;
        }
        const QList<QByteArray> F = P.readAllStandardOutput().trimmed().split(' ');
        LoadMs = std::min(LoadMs, F.value(0).toDouble());
        Held = F.value(1).toLongLong();
        Peak = std::max(Peak, F.value(2).toLongLong());
    }
    std::printf("load packet file     %8.1f ms   (target: no worse than 330 ms)\n", LoadMs);
    std::printf("memory held          %8.0f bytes/row (%.1f MB)\n", double(Held) / Rows, Held / 1048576.0);
    std::printf("peak memory of load  %8.1f MB = %.2f x what the data set holds (target <= 2 x)\n", Peak / 1048576.0,
                double(Peak) / double(Held));

    TClientDataSet D;
    D.LoadFromFile(File);
    QElapsedTimer T;
    T.start();
    int Found = 0;
    // Asks for names 0, 7919, 15838 and so on. A name is found only if some row's K took that
    // value, and a miss has to look through the whole table; Found counts the hits.
    for (int I = 0; I < 10; ++I)
        Found += D.Locate("Name_e", QString("Employee %1").arg((I * 7919) % 1000003), loCaseInsensitive);
    D.Locate("Emp_id", Rows); // the last row: a full scan
    // Ten names and one number make eleven searches.
    const double LocateMs = Ms(T) / 11;
    T.restart();
    // Adding the index and choosing it are timed together, so the sort is counted whichever of the
    // two does it.
    D.AddIndex("ByName", "Name_e", ixCaseInsensitive);
    D.SetIndexName("ByName");
    const double SortMs = Ms(T);
    T.restart();
    // Salary has at most 5,000 different values, so in a large table many rows tie and Emp_id
    // decides their order.
    D.SetIndexFieldNames("Salary;Emp_id");
    const double SortNumMs = Ms(T);
    D.SetIndexFieldNames(QString());
    std::printf("locate (scan)        %8.2f ms each (%d of 10 found)\n", LocateMs, Found);
    std::printf("sort by text index   %8.1f ms   (target < 200 ms)\n", SortMs);
    std::printf("sort by float;int    %8.1f ms\n", SortNumMs);

    // Posts with a unique index, current and not.
    D.AddIndex("ById", "Emp_id", ixUnique);
    D.MergeChangeLog();
    // Measures the same posts twice: first with the unique index only being kept up, then with it
    // also giving the order of the rows. Changing Salary does not touch the index's key, so Next
    // moves on steadily.
    for (const bool Current : {false, true}) {
        D.SetIndexName(Current ? QStringLiteral("ById") : QString());
        D.First();
        const int Posts = 10000;
        T.restart();
        for (int I = 0; I < Posts; ++I) {
            D.Edit();
            D.FieldByName("Salary")->SetAsFloat(I);
            D.Post();
            D.Next();
        }
        const double EditMs = Ms(T) / Posts;
        T.restart();
        for (int I = 0; I < Posts; ++I) {
            D.Append();
            // The new keys must not meet any in the table. With 100,000 rows the first pass adds
            // 200000 to 209999 and the second 300000 to 309999; the ranges stay apart as long as
            // Rows is at least 10,000.
            D.FieldByName("Emp_id")->SetAsInteger(Rows * (Current ? 3 : 2) + I);
            D.Post();
        }
        const double AppendMs = Ms(T) / Posts;
        std::printf("post, unique index %s: edit %.4f ms, append %.4f ms each (target < 0.05 ms)\n",
                    Current ? "current    " : "not current", EditMs, AppendMs);
    }

    // The change log through a real server (the one built beside this program).
    if (qEnvironmentVariableIsEmpty("HV_BIN_DIR"))
        qputenv("HV_BIN_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());
    {
        THalveroServerProcess First(Dir.path()); // creates the database
        if (!First.Started()) {
            std::fprintf(stderr, "%s\n", qPrintable(First.Error()));
            return 1;
        }
    }
    // Comes between the two servers: the first has made the database, and its object is gone at
    // the end of the block above.
    if (!FillServerTable(Dir.path() + QStringLiteral("/halvero.db"), Rows)) {
        std::fprintf(stderr, "cannot fill the server's table\n");
        return 1;
    }
    THalveroServerProcess S(Dir.path());
    if (!S.Started()) {
        std::fprintf(stderr, "%s\n", qPrintable(S.Error()));
        return 1;
    }
    TSQLConnection C;
    C.Params() = QStringList{QStringLiteral("CommunicationProtocol=tcp/ip"), QStringLiteral("Port=%1").arg(S.TcpPort()),
                             QStringLiteral("HostName=127.0.0.1")};
    C.Open();
    // The order matters: log in, tie the provider name Employees to its query, and only then open
    // the data set that asks for that name.
    C.Call(QStringLiteral("TUserSecurity.Login_User"), {UrlAndLetterEncode(QStringLiteral("admin")), UrlAndLetterEncode(S.AdminPassword())});
    C.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
           {LetterEncode(QStringLiteral("Employees")), UrlAndLetterEncode(QStringLiteral("Select * from BenchEmployees")), QString()});
    // Declared after the connection and before the data set, so that on leaving main each goes
    // before the one it points to.
    TDSProviderConnection Prov;
    Prov.SetSQLConnection(&C);
    TClientDataSet R;
    R.SetRemoteServer(&Prov);
    R.SetProviderName("Employees");
    T.restart();
    R.Open();
    const double FetchMs = Ms(T);
    T.restart();
    R.First();
    // Each ten steps make eight edits, one append and one delete, so 10,000 changes are 8,000,
    // 1,000 and 1,000. Appended keys start above Rows and use I, so none comes twice.
    for (int I = 0; I < Changes; ++I) {
        if (I % 10 == 9) {
            R.Delete();
        } else if (I % 10 == 8) {
            R.Append();
            R.FieldByName("Emp_id")->SetAsInteger(Rows + I + 1);
            R.FieldByName("Name_e")->SetAsString("new");
            R.Post();
            // Appending moves to the new row, so this goes back among the old ones. In the first
            // round I = 8 returns to record 9, the one after the eight edited, and the next step
            // deletes it.
            R.SetRecNo(I + 1);
        } else {
            R.Edit();
            R.FieldByName("Salary")->SetAsFloat(R.FieldByName("Salary")->AsFloat() + 1);
            R.FieldByName("Name_e")->SetAsString(R.FieldByName("Name_e")->AsString() + "*");
            R.Post();
            R.Next();
        }
    }
    const double EditMs = Ms(T);
    // Read before ApplyUpdates, because applied changes leave the log.
    const int Logged = R.ChangeCount();
    T.restart();
    const int Errors = R.ApplyUpdates(0);
    const double ApplyMs = Ms(T);
    // The count is read after the changes; with the default figures it still equals the rows
    // fetched, as 1,000 appends balance 1,000 deletes.
    std::printf("fetch %d rows from the server %8.1f ms\n", R.RecordCount(), FetchMs);
    std::printf("make %d changes      %8.1f ms\n", Logged, EditMs);
    std::printf("apply change log through the server %8.1f ms (%d errors, %d left)\n", ApplyMs, Errors, R.ChangeCount());
    // Success means no errors and an empty change log; the printed time targets have no effect on
    // the exit code.
    return Errors == 0 && R.ChangeCount() == 0 ? 0 : 1;
}
