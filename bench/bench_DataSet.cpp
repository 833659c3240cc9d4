// Timing of the data layer on a large table: loading a 100,000-row,
// 10-column data packet, locating, sorting by an index and applying a
// 10,000-row change log; and the memory a row takes once loaded.
// Usage: bench_DataSet [rows] [changes]
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/DataPacket.h"
#include "Platform/Data/LocalProvider.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>

namespace {
size_t HeapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 M = mallinfo2();
    return M.uordblks + M.hblkhd;
}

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
        const int K = int((I * 2654435761u) % 1000003u);
        P.Rows.push_back({I + 1, QString::fromUtf8("موظف رقم %1").arg(K), QString("Employee %1").arg(K), K % 40,
                          QString("B%1").arg(K, 8, 10, QChar('0')), QDate(1990, 1, 1).addDays(K % 12000),
                          1000.0 + (K % 5000) / 4.0, (K & 1) == 0, QDateTime(QDate(2024, 1, 1), QTime(8, 0)).addSecs(K),
                          I % 3 == 0 ? QVariant() : QVariant(QString("note %1").arg(K % 97))});
    }
    return P;
}

double Ms(QElapsedTimer &T) { return T.nsecsElapsed() / 1e6; }
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication App(argc, argv);
    const int Rows = argc > 1 ? atoi(argv[1]) : 100000;
    const int Changes = argc > 2 ? atoi(argv[2]) : 10000;
    QTemporaryDir Dir;
    const QString File = Dir.filePath("big.xml");
    WriteXmlDataPacketFile(MakePacket(Rows), File);
    const qint64 FileBytes = QFileInfo(File).size();

    const size_t Before = HeapInUse();
    QElapsedTimer T;
    T.start();
    TClientDataSet D;
    D.LoadFromFile(File);
    const double LoadMs = Ms(T);
    const size_t Held = HeapInUse() - Before;

    T.restart();
    int Found = 0;
    for (int I = 0; I < 10; ++I)
        Found += D.Locate("Name_e", QString("Employee %1").arg((I * 7919) % 1000003), loCaseInsensitive);
    D.Locate("Emp_id", Rows); // the last row: a full scan
    const double LocateMs = Ms(T) / 11;

    T.restart();
    D.AddIndex("ByName", "Name_e", ixCaseInsensitive);
    D.SetIndexName("ByName");
    const double SortMs = Ms(T);
    T.restart();
    D.SetIndexFieldNames("Salary;Emp_id");
    const double SortNumMs = Ms(T);
    D.SetIndexFieldNames(QString());

    // The change log: edits, deletions and inserts.
    TLocalProvider Prov;
    Prov.SetTable("Employees", ReadXmlDataPacketFile(File));
    D.SetRemoteServer(&Prov);
    D.SetProviderName("Employees");
    T.restart();
    D.First();
    for (int I = 0; I < Changes; ++I) {
        if (I % 10 == 9) {
            D.Delete();
        } else if (I % 10 == 8) {
            D.Append();
            D.FieldByName("Emp_id")->SetAsInteger(Rows + I + 1);
            D.FieldByName("Name_e")->SetAsString("new");
            D.Post();
            D.SetRecNo(I + 1);
        } else {
            D.Edit();
            D.FieldByName("Salary")->SetAsFloat(D.FieldByName("Salary")->AsFloat() + 1);
            D.FieldByName("Name_e")->SetAsString(D.FieldByName("Name_e")->AsString() + "*");
            D.Post();
            D.Next();
        }
    }
    const double EditMs = Ms(T);
    const int Logged = D.ChangeCount();
    T.restart();
    const int Errors = D.ApplyUpdates(0);
    const double ApplyMs = Ms(T);

    std::printf("rows %d, fields %d, packet file %lld bytes (%.0f bytes/row)\n", Rows, D.FieldCount(),
                static_cast<long long>(FileBytes), double(FileBytes) / Rows);
    std::printf("load packet file     %8.1f ms   (target < 500 ms)\n", LoadMs);
    std::printf("memory held          %8.0f bytes/row = %.2f x the packet (target < 3 x)\n", double(Held) / Rows,
                double(Held) / double(FileBytes));
    std::printf("locate (scan)        %8.2f ms each (%d of 10 found)\n", LocateMs, Found);
    std::printf("sort by text index   %8.1f ms   (target < 200 ms)\n", SortMs);
    std::printf("sort by float;int    %8.1f ms\n", SortNumMs);
    std::printf("make %d changes   %8.1f ms\n", Logged, EditMs);
    std::printf("apply change log     %8.1f ms   (%d errors, %d left)\n", ApplyMs, Errors, D.ChangeCount());
    return Errors == 0 && D.ChangeCount() == 0 ? 0 : 1;
}
