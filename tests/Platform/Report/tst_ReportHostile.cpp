// Documents made to exhaust the engine. Each runs in a child process of this
// test under an address-space limit, so that a fault shows as a failed case
// instead of a machine out of memory; each must end with a clear error or a
// bounded result, within seconds.
#include "Platform/Report/Report.h"
#include "ReportTestUtil.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/resource.h>

namespace {

// 1536 MiB, that is 1,610,612,736 bytes. It limits address space, so memory that is reserved but
// not yet touched counts as well.
constexpr rlim_t KMemoryLimit = rlim_t(1536) << 20;

// Wraps the bands in an A4 page. Head goes between the XML declaration and the root element, the
// place where a DOCTYPE with entities has to stand.
QByteArray Page(const QByteArray &Bands, const QByteArray &Head = QByteArray())
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + Head +
           "<TfrxReport><TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\">" + Bands +
           "</TfrxReportPage></TfrxReport>";
}

// Text goes into the attribute unescaped, so that "&ent;" stays an entity reference. A caller must
// therefore not pass a double quote or a bare &. More takes further attributes, already written as
// XML.
QByteArray Memo(const QByteArray &Text, int Width = 300, const QByteArray &More = QByteArray())
{
    return "<TfrxMemoView Name=\"Memo1\" Width=\"" + QByteArray::number(Width) + "\" Height=\"40\" " + More +
           " Text=\"" + Text + "\"/>";
}

// Child side: loads, prepares and exports one document, then prints what
// happened on one line.
int RunCase(const QString &Case, const QString &Pdf)
{
    // Each branch below builds the document for one data row of the test, and Case must equal that
    // row's tag. A refused document and a bounded result both return 0; the parent tells them
    // apart by the printed line.
    QByteArray Doc;
    if (Case == QLatin1String("entities")) {
        // 254 KB whose one entity of 4,000 characters is used 50,000 times.
        Doc = Page("<TfrxMasterData Name=\"M\" Height=\"40\" RowCount=\"1\">" + Memo(QByteArray("&ent;").repeated(50000)) +
                       "</TfrxMasterData>",
                   "<!DOCTYPE TfrxReport [<!ENTITY ent \"" + QByteArray(4000, 'x') + "\">]>\n");
    } else if (Case == QLatin1String("nested entities")) {
        // Each entity within the XML reader's own limit, the whole far beyond.
        Doc = Page(Memo(QByteArray("&b;").repeated(50000)),
                   "<!DOCTYPE TfrxReport [<!ENTITY a \"" + QByteArray(1000, 'a') +
                       "\"><!ENTITY b \"&a;&a;&a;&a;\">]>\n");
    } else if (Case == QLatin1String("few entities")) {
        // A modest use of entities has to keep working: 3,000 + 5 for " and " + 3,000 gives the
        // 6,005 characters the test expects.
        Doc = Page(Memo("&who; and &who;"), "<!DOCTYPE TfrxReport [<!ENTITY who \"" + QByteArray(3000, 'w') + "\">]>\n");
    } else if (Case == QLatin1String("huge memo")) {
        // 4 << 20 is 4,194,304 repeats of 5 bytes. The memo is just 12 units wide, so uncut text
        // would wrap into an enormous number of lines.
        QByteArray Words = QByteArray("word ").repeated(4 << 20);  // 20 MB
        Doc = Page("<TfrxReportTitle Name=\"T\" Height=\"40\">" + Memo(Words, 12, "StretchMode=\"smMaxHeight\"") +
                   "</TfrxReportTitle>");
    } else if (Case == QLatin1String("row count")) {
        // 2,000,000,000 still fits a 32-bit int, so the number itself is valid and the limit has
        // to come from the engine.
        Doc = Page("<TfrxMasterData Name=\"MasterData1\" Height=\"20\" RowCount=\"2000000000\">" + Memo("[Line#]") +
                   "</TfrxMasterData>");
    } else if (Case == QLatin1String("endless page")) {
        // The page grows with its content, and the margin and three bands each ask for 9,000,000
        // units, so the height must be capped.
        Doc = "<TfrxReport><TfrxReportPage Name=\"Page1\" EndlessHeight=\"True\" TopMargin=\"9000000\">"
              "<TfrxMasterData Name=\"M\" Height=\"9000000\" RowCount=\"3\">" +
              Memo("[Line#]") + "</TfrxMasterData></TfrxReportPage></TfrxReport>";
    } else if (Case == QLatin1String("variables")) {
        // Each variable uses the one before it twenty times: 20^6 evaluations.
        QByteArray Vars = "<Variables><item Name=\"V0\" Value=\"'x'\"/>";
        // V1 reads V0 20 times, V2 reads it 400 times, and V6 would need 64,000,000 reads.
        for (int I = 1; I <= 6; ++I)
            Vars += "<item Name=\"V" + QByteArray::number(I) + "\" Value=\"" +
                    QByteArrayList(20, "V" + QByteArray::number(I - 1)).join(" + ") + "\"/>";
        Vars += "</Variables>";
        Doc = "<TfrxReport>" + Vars +
              "<TfrxReportPage Name=\"Page1\"><TfrxReportTitle Name=\"T\" Height=\"40\">" + Memo("[V6]") +
              "</TfrxReportTitle></TfrxReportPage></TfrxReport>";
    } else {
        // The parent demands exit code 0, so a data row without a branch here fails instead of
        // passing unnoticed.
        printf("unknown case\n");
        return 2;
    }

    TfrxReport R;
    try {
        R.LoadFromBytes(Doc);
    } catch (const EReportError &E) {
        printf("refused: %s\n", qPrintable(E.Message()));
        return 0;
    }
    // The source can be 20 MB and is not needed once loaded, so it is released before the steps
    // that use the most memory.
    Doc.clear();
    // The result is not checked, because what was cut or stopped is read from PrepareErrors below.
    R.PrepareReport();
    qsizetype Longest = 0;
    for (int I = 0; I < R.PreparedPageCount(); ++I)
        for (const QString &T : R.PreparedPage(I).Texts())
            Longest = std::max(Longest, T.size());
    const bool Exported = R.ExportToPDF(Pdf);
    const bool Rendered = !R.RenderPage(0, 8).isNull();
    // The parent searches for parts of this line, so the order and spelling of the fields must
    // match the expected texts. The errors come last because their length varies.
    printf("pages=%d longest=%lld exported=%d rendered=%d errors=%s\n", R.PreparedPageCount(), qlonglong(Longest),
           int(Exported), int(Rendered), qPrintable(R.PrepareErrors.join(QLatin1Char('|'))));
    return 0;
}

}  // namespace

// The parent side. One test body serves all rows, and each row's tag doubles as the case name
// handed to the child.
class TestReportHostile : public QObject {
    Q_OBJECT
private slots:
    void endsBoundedUnderAMemoryLimit_data();
    void endsBoundedUnderAMemoryLimit();
};

void TestReportHostile::endsBoundedUnderAMemoryLimit_data()
{
    QTest::addColumn<QString>("Expected");
    // Expected is matched as a part of the output, so a row can leave out what it does not fix,
    // such as the page count or the exact limit.
    QTest::newRow("entities") << QStringLiteral("refused: Invalid report document: its entities expand to more than");
    QTest::newRow("nested entities") << QStringLiteral("refused: Invalid report document: its entities expand to more than");
    QTest::newRow("few entities") << QStringLiteral("pages=1 longest=6005 exported=1 rendered=1 errors=");
    QTest::newRow("huge memo") << QStringLiteral(
        "longest=100000 exported=1 rendered=1 errors=Memo1: the text is cut to its first 100000 characters");
    // The longest text is the line number of the last printed row, "10000", hence 5.
    QTest::newRow("row count") << QStringLiteral(
        "longest=5 exported=1 rendered=1 errors=MasterData1: RowCount 2000000000 is more than 10000; 10000 rows are printed");
    QTest::newRow("endless page") << QStringLiteral("pages=1 longest=1 exported=1 rendered=1 errors=Page1: the page is cut at 5000 mm");
    QTest::newRow("variables") << QStringLiteral(
        "exported=1 rendered=1 errors=Expressions stopped after 20000 evaluations in one object");
}

void TestReportHostile::endsBoundedUnderAMemoryLimit()
{
    QFETCH(QString, Expected);
    QTemporaryDir Dir;
    QProcess P;
    // Runs in the child between fork and exec. The limit survives the exec, so it binds the child
    // while the test process stays unlimited.
    P.setChildProcessModifier([] {
        const rlimit Limit{KMemoryLimit, KMemoryLimit};
        setrlimit(RLIMIT_AS, &Limit);
    });
    // Warnings of the child go straight to the test log, which leaves its standard output for the
    // result line.
    P.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer Clock;
    Clock.start();
    // Starts this same executable again; main sees --case and calls RunCase instead of the tests.
    P.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--case"), QString::fromLatin1(QTest::currentDataTag()), Dir.filePath(QStringLiteral("out.pdf"))});
    QVERIFY(P.waitForStarted());
    if (!P.waitForFinished(60000)) {
        P.kill();
        // Waits for the killed process to end, since QFAIL returns at once and destroys P.
        P.waitForFinished();
        QFAIL("the case did not end within a minute");
    }
    const QString Out = QString::fromUtf8(P.readAllStandardOutput()).trimmed();
    // A crash, such as an abort after a failed allocation, shows up here as something other than
    // NormalExit.
    QVERIFY2(P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0,
             qPrintable(QStringLiteral("the case failed (exit %1): %2").arg(P.exitCode()).arg(Out)));
    QVERIFY2(Out.contains(Expected), qPrintable(Out.left(1000)));
    qInfo("%s: %lld ms", QTest::currentDataTag(), Clock.elapsed());
}

int main(int Argc, char **Argv)
{
    // Created before the branch because both sides need it: the child for fonts and images, the
    // parent for applicationFilePath.
    QGuiApplication App(Argc, Argv);
    // Four arguments: the program, --case, the case name and the path of the PDF.
    if (Argc == 4 && qstrcmp(Argv[1], "--case") == 0)
        return RunCase(QString::fromLocal8Bit(Argv[2]), QString::fromLocal8Bit(Argv[3]));
    TestReportHostile T;
    return QTest::qExec(&T, Argc, Argv);
}

#include "tst_ReportHostile.moc"
