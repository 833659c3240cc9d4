// Migrating 100,000 rows x 10 columns into a real halvero-server, from an
// SQLite file and from an .xlsx workbook (written by bench_Workbook --make),
// against sqlite3 importing the same rows as CSV (.import) in the same run.
// Each side reads its source and writes the rows into a database; ours also
// types the columns and sends the rows over the wire. Reports wall time and
// this process's peak resident memory after each step.
// Usage: bench_Migrate [rows]
#include "Client/Source/Records/MigrationSource.h"
#include "Support/RawClient.h"
#include "Support/ServerFixture.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

long PeakMb()
{
    rusage U{};
    getrusage(RUSAGE_SELF, &U);
    return U.ru_maxrss / 1024;
}

// Types, writes and sends one source table; returns seconds.
double Migrate(TRawClient &C, const QString &File, const QString &Table, const QString &Target, bool RenameColumns)
{
    QElapsedTimer T;
    T.start();
    QList<TSourceTable> Tables = ReadSourceTables(File);
    TSourceTable Src;
    for (const TSourceTable &S : Tables)
        if (S.Name == Table)
            Src = S;
    if (RenameColumns)
        for (int I = 0; I < Src.Columns.size(); ++I)
            Src.Columns[I].Target = QStringLiteral("C%1").arg(I);
    const QString Def = BuildCreateTableText(Target, Src.Columns, false);
    const double Listed = T.elapsed() / 1000.0;
    QByteArray Rows;
    QBuffer Buf(&Rows);
    Buf.open(QIODevice::WriteOnly);
    WriteSourceRows(File, Table, Src.Columns, Buf);
    const double Written = T.elapsed() / 1000.0;
    const QJsonObject R = C.Call(QStringLiteral("TMethodAdmin.MigrateTableData"),
                                 {Target, Def, QJsonObject{{QStringLiteral("base64"), QString::fromLatin1(Rows.toBase64())}}, QJsonValue::Null, 2});
    if (R.value(QLatin1String("result")) != QJsonValue(true))
        std::fprintf(stderr, "migration failed: %s\n", qPrintable(R.value(QLatin1String("error")).toString()));
    std::printf("  (typing the columns %.2f s, writing the rows %.2f s, the server call %.2f s)\n", Listed, Written - Listed,
                T.elapsed() / 1000.0 - Written);
    return T.elapsed() / 1000.0;
}

double Sqlite3Import(const QString &Csv, const QString &Db)
{
    QElapsedTimer T;
    T.start();
    QProcess P;
    P.start(QStringLiteral("sqlite3"), {Db, QStringLiteral(".mode csv"), QStringLiteral(".import %1 t").arg(Csv)});
    P.waitForFinished(-1);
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
        Db.transaction();
        Q.prepare(QStringLiteral("insert into Data values (?,?,?,?,?,?,?,?,?,?)"));
        QFile Out(Csv);
        Out.open(QIODevice::WriteOnly);
        Out.write("Name,N,Price,Born,Code,Small,Third,Flag,Other,Cents\n");
        for (int R = 1; R <= Rows; ++R) {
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
    QSqlDatabase::removeDatabase(QStringLiteral("src"));
    QProcess Make;
    Make.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_Workbook"),
               {QStringLiteral("--make"), Book, QString::number(Rows)});
    Make.waitForFinished(-1);

    THalveroServerProcess Server(QString(), {QStringLiteral("--max-request"), QStringLiteral("2000000000")});
    if (!Server.Started()) {
        std::fprintf(stderr, "%s\n", qPrintable(Server.Error()));
        return 1;
    }
    TRawClient C;
    C.Connect(Server.TcpPort());
    C.Call(QStringLiteral("TUserSecurity.Login_User"), {UrlLetterEnc(QStringLiteral("admin")), UrlLetterEnc(Server.AdminPassword())});

    std::printf("rows: %d x 10\n", Rows);
    const double Csv3 = Sqlite3Import(Csv, Dir.filePath(QStringLiteral("csv.db")));
    std::printf("sqlite3 .import CSV:        %6.2f s\n", Csv3);
    const double FromDb = Migrate(C, Source, QStringLiteral("Data"), QStringLiteral("FromSqlite"), false);
    std::printf("migrate from SQLite file:   %6.2f s (%.1fx)  peak %ld MB\n", FromDb, FromDb / Csv3, PeakMb());
    if (QFile::exists(Book)) {
        const double FromBook = Migrate(C, Book, QStringLiteral("Data$"), QStringLiteral("FromBook"), true);
        std::printf("migrate from .xlsx:         %6.2f s (%.1fx)  peak %ld MB\n", FromBook, FromBook / Csv3, PeakMb());
    } else {
        std::printf("no workbook: build bench_Workbook\n");
    }
    return 0;
}
