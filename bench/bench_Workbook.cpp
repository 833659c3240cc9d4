// Reading a 100,000 x 10 .xlsx: this program's reader against Python's
// standard library (zipfile + iterparse) reading the same cells into the same
// kinds of values, each as a whole process, in the same run: wall time and
// peak resident memory of each process.
// Usage: bench_Workbook [rows] [runs]
// (--make FILE ROWS writes the book, --read FILE reads it once: the measuring
// process stays small, as a child's peak counts its parent's memory up to exec.)
#include "Platform/Base/Exceptions.h"
#include "Platform/Sources/Workbook.h"
#include "Support/ZipParts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

// Passed to posix_spawnp so that child processes get this process's environment, PATH included.
extern char **environ;

namespace {

// Run through python3 -c, with the book's path as sys.argv[1]. Shared strings and styles are read
// before the sheet because cells refer to both by index. A cell with s="1" finds number format 14,
// inside the 14 to 22 range taken as dates, so serial 40001 becomes 7 July 2009. Clearing each
// finished row element lets its cells be freed, which matters for the peak memory being compared.
const char *PythonReader = R"PY(
import sys, zipfile, datetime
from xml.etree.ElementTree import iterparse
NS = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
z = zipfile.ZipFile(sys.argv[1])
shared = []
with z.open('xl/sharedStrings.xml') as f:
    for ev, el in iterparse(f):
        if el.tag == NS + 'si':
            shared.append(''.join(t.text or '' for t in el.iter(NS + 't')))
            el.clear()
date_xf = []
with z.open('xl/styles.xml') as f:
    in_xfs = False
    for ev, el in iterparse(f, events=('start', 'end')):
        if el.tag == NS + 'cellXfs':
            in_xfs = ev == 'start'
        elif in_xfs and ev == 'start' and el.tag == NS + 'xf':
            date_xf.append(14 <= int(el.get('numFmtId', '0')) <= 22)
epoch = datetime.datetime(1899, 12, 30)
rows = []
with z.open('xl/worksheets/sheet1.xml') as f:
    for ev, el in iterparse(f):
        if el.tag != NS + 'row':
            continue
        row = []
        for c in el:
            v = c.find(NS + 'v')
            if v is None:
                row.append(None)
                continue
            t = c.get('t')
            if t == 's':
                row.append(shared[int(v.text)])
            elif t == 'b':
                row.append(v.text == '1')
            else:
                d = float(v.text)
                s = int(c.get('s', '0'))
                if s < len(date_xf) and date_xf[s]:
                    row.append(epoch + datetime.timedelta(days=d))
                else:
                    row.append(int(d) if d.is_integer() else d)
        rows.append(row)
        el.clear()
print(len(rows), sum(len(r) for r in rows))
)PY";

// Builds every part of the book in memory and zips them in one call, whose success it returns. The
// ten columns mix shared strings, whole numbers, fractions, dates and booleans, so a reader has to
// take each of its conversion paths.
bool MakeBook(const QString &file, int rows)
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    QByteArray strings = "<sst " + ns + ">";
    // The sheet's string indexes are taken modulo 1000, so this count and those remainders must
    // agree: row 1000 points at string 0.
    for (int i = 0; i < 1000; ++i)
        strings += "<si><t>Name " + QByteArray::number(i) + "</t></si>";
    strings += "</sst>";
    QByteArray sheet = "<worksheet " + ns + "><sheetData>";
    // Room for about 330 bytes a row, 33 million for 100,000 rows, spares repeated copying as the
    // text grows. The cast makes the product 64-bit on a 64-bit build; an int would overflow past
    // about 6.5 million rows.
    sheet.reserve(qsizetype(rows) * 330);
    static const char *cols = "ABCDEFGHIJ";
    for (int r = 1; r <= rows; ++r) {
        const QByteArray n = QByteArray::number(r);
        sheet += "<row r=\"" + n + "\">";
        // Each attrs text starts with a blank because it follows the closing quote of the cell
        // reference. In row 1 the first call gives <c r="A1" t="s"><v>1</v></c>.
        auto cell = [&](int c, const char *attrs, const QByteArray &v) {
            sheet += QByteArray("<c r=\"") + cols[c] + n + "\"" + attrs + "><v>" + v + "</v></c>";
        };
        cell(0, " t=\"s\"", QByteArray::number(r % 1000));
        cell(1, "", n);
        cell(2, "", QByteArray::number(r * 1.25 + 0.1, 'g', 12));
        // Style 1 is the second xf in styles.xml, the one with a date format. The serials run from
        // 40000 to 44999 and then repeat.
        cell(3, " s=\"1\"", QByteArray::number(40000 + r % 5000));
        cell(4, " t=\"s\"", QByteArray::number((r * 7) % 1000));
        cell(5, "", QByteArray::number(r % 97));
        // Every third row gives a whole number: row 3 is written as 1, which the Python reader
        // turns into an int, while row 1 stays a float.
        cell(6, "", QByteArray::number(r / 3.0, 'g', 15));
        cell(7, " t=\"b\"", r % 2 ? "1" : "0");
        cell(8, " t=\"s\"", QByteArray::number((r * 13) % 1000));
        cell(9, "", QByteArray::number(r * 0.01, 'g', 12));
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    // The parts are tied by name: the root relationship leads to the workbook, and its sheet's
    // rId1 leads to sheet1.xml through the workbook's own relationships. Renaming one end breaks
    // the chain.
    const QList<QPair<QString, QByteArray>> parts = {
        {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"r1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                        "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook " + ns + " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                                "relationships\"><sheets><sheet name=\"Data\" sheetId=\"1\" "
                                                "r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/sharedStrings.xml", strings},
        {"xl/styles.xml", "<styleSheet " + ns + "><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>"},
        {"xl/worksheets/sheet1.xml", sheet},
    };
    return WriteZipParts(file, parts);
}

// The defaults describe a failed run, which is what RunProcess returns when it cannot start or
// wait for a child.
struct TRun
{
    double Seconds = 0;
    long PeakKb = 0;
    bool Ok = false;
};

// One whole process: wall time from spawn to exit, peak resident set.
TRun RunProcess(const QList<QByteArray> &args)
{
    // The pointers lead into the byte arrays of args, so args must outlive the spawn. The null
    // added at the end marks where the argument list stops.
    QList<char *> argv;
    for (const QByteArray &a : args)
        argv.append(const_cast<char *>(a.constData()));
    argv.append(nullptr);
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    // A name without a slash, such as python3, is looked up in PATH. With no file actions given,
    // the child shares this process's output, so the readers' counts appear among the results.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return {};
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child. getrusage for children would give the largest peak
    // of all those waited for so far, hiding the smaller ones.
    if (wait4(pid, &status, 0, &usage) != pid)
        return {};
    TRun r;
    r.Seconds = t.nsecsElapsed() / 1e9;
    r.PeakKb = usage.ru_maxrss;
    // A child ended by a signal has no exit code, so WIFEXITED is tested before the code is read.
    r.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

} // namespace

// One program plays three parts: --make and --read do a single job and exit, and otherwise it
// measures, starting itself again for those jobs. The exit code is how a child tells the measuring
// process that it failed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--make"))
        return MakeBook(args[2], args[3].toInt()) ? 0 : 1;
    if (args.size() == 3 && args[1] == QLatin1String("--read")) {
        try {
            const TWorkbookData book = ReadXlsxWorkbook(args[2]);
            qint64 cells = 0;
            for (const QVariantList &row : book.first().Rows)
                cells += row.size();
            // Rows and cells are printed in the same form as the Python script's last line, so the
            // two can be compared by eye.
            std::printf("%lld %lld\n", qint64(book.first().Rows.size()), cells);
            return 0;
        } catch (const Exception &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
            return 1;
        }
    }
    const int rows = args.size() > 1 ? args[1].toInt() : 100000;
    const int runs = args.size() > 2 ? args[2].toInt() : 5;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.xlsx"));
    const QByteArray path = file.toLocal8Bit();
    const QByteArray self = app.applicationFilePath().toLocal8Bit();
    if (!RunProcess({self, "--make", path, QByteArray::number(rows)}).Ok) {
        std::fprintf(stderr, "cannot write %s\n", path.constData());
        return 1;
    }
    const QList<QByteArray> ours = {self, "--read", path};
    const QList<QByteArray> python = {"python3", "-c", PythonReader, path};
    QList<TRun> a, b;
    for (int i = 0; i < runs; ++i) { // interleaved, so load on the machine hits both alike
        a.append(RunProcess(ours));
        b.append(RunProcess(python));
        if (!a.last().Ok || !b.last().Ok) {
            std::fprintf(stderr, "a reader failed\n");
            return 1;
        }
    }
    // Takes its list by value, so sorting leaves the caller's runs in order. The median is the
    // element at size / 2: the third of five, or the slower of the middle two of four. The peak is
    // the highest of all the runs, not that of the median one.
    auto report = [](const char *name, QList<TRun> r) {
        std::sort(r.begin(), r.end(), [](const TRun &x, const TRun &y) { return x.Seconds < y.Seconds; });
        long peak = 0;
        for (const TRun &x : r)
            peak = std::max(peak, x.PeakKb);
        std::printf("%-36s median %.3f s  best %.3f s  peak RSS %.1f MB\n", name, r[r.size() / 2].Seconds,
                    r.first().Seconds, peak / 1024.0);
    };
    std::printf("%d rows x 10 columns, %d runs each, whole processes\n", rows, runs);
    // Running true shows how much of each peak is there before a reader does any work.
    std::printf("(a process that does nothing peaks at %.1f MB here)\n", RunProcess({"true"}).PeakKb / 1024.0);
    report("ours (ReadXlsxWorkbook)", a);
    report("python3 zipfile + iterparse", b);
    return 0;
}
