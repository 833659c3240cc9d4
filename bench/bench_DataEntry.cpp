// The data-entry form against a real halvero-server: a 100,000-row user
// table opened and searched (every row, then a "Like" pattern) end to end,
// beside the sqlite3 command exporting the same table; and the controls of a
// 60-field table built. Run by hand: build/bin/bench_DataEntry.
#include "Client/Source/Core/SecurityTestSupport.h"
#include "Client/Source/Records/General_Table_Form.h"
#include "Library/K11/K11_Form_Msg.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <cstdio>

namespace {

// Builds the field list as a data packet, numbering the fields from 1 in list order for both
// Field_id and Design_order. The name is filled in last, so a percent sign in it is not taken for
// a place marker. Names go in unescaped and must hold no XML special characters.
QByteArray FieldList(const QList<QPair<QString, int>> &Fields)
{
    QByteArray X = "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                   "<FIELD attrname=\"Field_id\" fieldtype=\"i4\"/><FIELD attrname=\"Data_type\" fieldtype=\"i2\"/>"
                   "<FIELD attrname=\"Duplicate\" fieldtype=\"i2\"/><FIELD attrname=\"Field_name\" fieldtype=\"string.uni\" WIDTH=\"64\"/>"
                   "<FIELD attrname=\"Design_order\" fieldtype=\"i4\"/><FIELD attrname=\"FSize\" fieldtype=\"i4\"/>"
                   "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    int I = 0;
    for (const auto &F : Fields) {
        ++I;
        X += QStringLiteral("<ROW Field_id=\"%1\" Data_type=\"%2\" Duplicate=\"1\" Field_name=\"%3\" Design_order=\"%1\" FSize=\"60\"/>")
                 .arg(I).arg(F.second).arg(F.first).toUtf8();
    }
    return X + "</ROWDATA></DATAPACKET>";
}

// Sends the field list to the server, so a TSecurityServer must have been started first. QBuffer
// ignores setData while it is open, which is why the data goes in before open.
bool Create(const QString &Table, const QByteArray &List)
{
    auto *S = new QBuffer;
    S->setData(List);
    S->open(QIODevice::ReadOnly);
    return MethodAdminClient->CreateTableSchema(Table, S, nullptr, 0);
}

double Ms(const QElapsedTimer &T) { return T.nsecsElapsed() / 1e6; }

} // namespace

// Runs in stages that build on each other: a first server makes the People table, sqlite3 fills
// it, and a second server then serves all the timed work.
int main(int argc, char **argv)
{
    // Qt picks its platform plugin when the application object is built, so this has to come
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    if (qEnvironmentVariableIsEmpty("HV_BIN_DIR"))
        qputenv("HV_BIN_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());
    TMsgRecorder Boxes;
    QTemporaryDir Data;
    const QString Db = Data.path() + QStringLiteral("/halvero.db");
    // The names must match the columns in the INSERT below.
    const QList<QPair<QString, int>> People = {{"AutoNo", 1}, {"Name", 0}, {"City", 0}, {"Born", 2}, {"Age", 1}, {"Active", 4}, {"Note", 0}};
    {
        // First start: the database, the table made through the schema method.
        TSecurityServer S;
        if (!S.Start(Data.path()) || !Create(QStringLiteral("People"), FieldList(People))) {
            std::fprintf(stderr, "no server or table\n");
            return 1;
        }
        // Stopped before sqlite3 writes straight into the database file.
        S.Stop();
    }
    QProcess Fill;
    // The recursive query counts i from 1 to 100000. Row 9 becomes 'Name 9', 'Riyadh' (9 % 3 = 0),
    // born 2024-01-10 (1 + 9 % 28 = 10), age 9, active 1.
    Fill.start(QStringLiteral("sqlite3"), {Db, QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<100000) "
        "INSERT INTO People (AutoNo, Name, City, Born, Age, Active, Note) SELECT i, 'Name ' || i, "
        "CASE i % 3 WHEN 0 THEN 'Riyadh' WHEN 1 THEN 'Jeddah' ELSE 'Dammam' END, "
        "'2024-01-' || printf('%02d', 1 + i % 28) || 'T00:00:00', i % 90, i % 2, 'A note for row ' || i FROM n;")});
    Fill.waitForFinished(120000);

    TSecurityServer S;
    if (!S.Start(Data.path())) {
        std::fprintf(stderr, "no server\n");
        return 1;
    }

    // Starts above any likely time, so the first run replaces it; the smallest of the three is
    // kept.
    double Cli = 1e9;
    for (int Run = 0; Run < 3; ++Run) {
        QElapsedTimer T;
        T.start();
        QProcess P;
        P.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), Db, QStringLiteral("Select * from People")});
        // Goes on after the process has ended until the last output is taken. The output is thrown
        // away, so the figure covers start, query and export but no use of the rows.
        while (P.state() != QProcess::NotRunning || P.bytesAvailable()) {
            P.waitForReadyRead(100);
            P.readAllStandardOutput();
        }
        Cli = std::min(Cli, Ms(T));
    }

    // The same rows into a bare client data set: the share of the fetch.
    double Bare = 1e9;
    for (int Run = 0; Run < 3; ++Run) {
        // A new data set for each run, so none starts with rows already in it.
        TClientDataSet D;
        QElapsedTimer T;
        T.start();
        OpenProviderDataSet(&D, QStringLiteral("BareFetch"), QStringLiteral("Select * from [People]"), QString(), true);
        Bare = std::min(Bare, Ms(T));
    }
    double Open = 1e9, All = 1e9, Like = 1e9;
    int Rows = 0, Liked = 0;
    // Each run times three steps on a fresh form: opening it, a search with no condition set, and
    // a "Like" search on the same form. The timer restarts between steps, and the row counts are
    // read outside the timed stretches.
    for (int Run = 0; Run < 3; ++Run) {
        QElapsedTimer T;
        T.start();
        TGeneralTableForm *F = OpenGeneralTableForm(1, QStringLiteral("People"), QString(), QString());
        Open = std::min(Open, Ms(T));
        T.restart();
        F->btnSearchClick();
        F->btn3Click();
        All = std::min(All, Ms(T));
        Rows = F->dbTable->RecordCount();
        T.restart();
        F->btnSearchClick();
        F->cbFieldName2->setCurrentRow(1); // Name
        F->cmbOperator->setCurrentText(QStringLiteral("Like"));
        F->xSearchField->setText(QStringLiteral("Name 9*9"));
        F->btn3Click();
        Like = std::min(Like, Ms(T));
        Liked = F->dbTable->RecordCount();
        // Deleted so that the next run opens its form from nothing.
        delete F;
    }
    // The ratio sets the search of every row against the export: 2.00 means the form took twice as
    // long as sqlite3.
    std::printf("100,000-row table: sqlite3 -csv export %.1f ms; form opened %.1f ms; search of every row %.1f ms (%d rows), "
                "ratio %.2f; \"Like\" search %.1f ms (%d rows); the rows alone into a bare data set %.1f ms\n",
                Cli, Open, All, Rows, All / Cli, Like, Liked, Bare);

    // Sixty fields of every kind with a control.
    QList<QPair<QString, int>> Wide;
    // Taken in turn by I % 6. Kind 0 stands twice, so the 60 fields hold twenty of kind 0 and ten
    // each of kinds 1 to 4.
    const int Kinds[] = {0, 1, 2, 3, 4, 0};
    for (int I = 0; I < 60; ++I)
        Wide.append({QStringLiteral("Field%1").arg(I + 1), Kinds[I % 6]});
    // One list serves both the server's table and the schema file the controls are built from, so
    // the two agree.
    const QByteArray WideList = FieldList(Wide);
    if (!Create(QStringLiteral("Wide"), WideList)) {
        std::fprintf(stderr, "%s\n", qPrintable(MethodAdminClient->ErrorMessage()));
        return 1;
    }
    const QString Schema = TempPath() + QStringLiteral("wide.Xml");
    QDir().mkpath(TempPath());
    QFile Out(Schema);
    Out.open(QIODevice::WriteOnly);
    Out.write(WideList);
    // Closing flushes the file, which must be complete before the controls are built from it.
    Out.close();
    TGeneralTableForm *W = OpenGeneralTableForm(2, QStringLiteral("Wide"), QString(), QString());
    double Build = 1e9;
    for (int Run = 0; Run < 10; ++Run) {
        // Clears the controls left by opening the form or by the run before, outside the timed
        // stretch, so each run measures a full build.
        W->DestroyTableControls();
        W->SchemaFile = Schema;
        bool IsValueList = false;
        QElapsedTimer T;
        T.start();
        W->CreateTableControls({}, IsValueList);
        Build = std::min(Build, Ms(T));
    }
    std::printf("controls of a 60-field table built in %.1f ms (%d search fields)\n", Build, W->cbFieldName2->count());
    W->SchemaFile.clear();
    // The form goes while the server is still running.
    delete W;
    S.Stop();
    return 0;
}
