// Workbooks as other programs write them: SheetJS and LibreOffice files from
// fixtures/ (generate.js makes them again), hand-made packages for the quirks
// no writer at hand produces, and hostile files that must end in a clear error
// under a memory limit. CTest runs this program under several time zones.
#include "Platform/Base/Exceptions.h"
#include "Platform/Sources/Workbook.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include "Support/ZipParts.h"
#include <memory>
#include <sys/resource.h>

namespace {

// The path hangs on HV_SOURCE_DIR. If the variable is unset, the result starts at /tests, and
// initTestCase stops the run because its fixture is not found there.
QString Fixture(const QString &name)
{
    return qEnvironmentVariable("HV_SOURCE_DIR") + QStringLiteral("/tests/Platform/Sources/fixtures/") + name;
}

// Turns a reader's Exception into a warning and an empty workbook, so a test fails at its next
// comparison with the reason already in the log. Check the size or the sheet names before taking a
// sheet from the result. Tests that examine the message itself call the reader directly.
TWorkbookData Read(const QString &file)
{
    try {
        return ReadWorkbook(file);
    } catch (const Exception &e) {
        qWarning("%s", qPrintable(e.Message()));
        return {};
    }
}

// Returns a pointer into the caller's book, or null if no sheet has exactly this name. The pointer
// lives only as long as the book, so callers keep the book in a local variable instead of passing
// a temporary.
const TSheetData *SheetOf(const TWorkbookData &book, const QString &name)
{
    for (const TSheetData &s : book)
        if (s.Name == name)
            return &s;
    return nullptr;
}

// Declares both the default namespace and the r prefix, because a sheet element names its part
// through r:id. It has no leading space, so the element name before it must supply one.
const QByteArray Ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
const QByteArray RelNs = "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";
// Ends in a slash so that a relation's kind can be appended directly, as packageQuirks does with
// worksheet, sharedStrings and styles.
const QByteArray RelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

} // namespace

// The tests share one temporary folder, FDir, which is deleted with the object, so each file
// written there needs a name of its own. A slot ending in _data fills the table of the slot with
// the same stem, which then runs once per row.
class tst_Workbook : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;

    // Writes a one-sheet workbook with 1 in A1 and 2 in the cell named by CellRef. Both cells sit
    // in row 1, so CellRef must end in 1. The file is named after the reference, which keeps the
    // data rows apart. A failed write gives an empty string, because QVERIFY cannot be used in a
    // function that returns a value; callers check for it.
    QString Book(const QString &CellRef)
    {
        const QString File = FDir.filePath(CellRef + QStringLiteral(".xlsx"));
        // The package is kept minimal: it has no root relations part, and its one relation has no
        // Type, so the reader has to manage with the usual xl/workbook.xml path and the Id alone.
        const QList<QPair<QString, QByteArray>> Parts = {
            {"xl/workbook.xml", "<workbook " + Ns + "><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
            {"xl/_rels/workbook.xml.rels",
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
            {"xl/worksheets/sheet1.xml", "<worksheet " + Ns + "><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"" +
                                             CellRef.toLatin1() + "\"><v>2</v></c></row></sheetData></worksheet>"},
        };
        if (!WriteZipParts(File, Parts))
            return QString();
        return File;
    }

private slots:
    void initTestCase()
    {
#if !defined(__SANITIZE_ADDRESS__)
        // Hostile files must fail cleanly well inside this.
        const rlimit limit{3ull << 30, 3ull << 30};
        // Sets the soft and the hard limit of the whole process to 3 GiB of address space, so it
        // holds for every test that follows. AddressSanitizer reserves far more address space than
        // that for itself, which is why its builds leave the limit out.
        QCOMPARE(setrlimit(RLIMIT_AS, &limit), 0);
#endif
        // Failing here makes Qt Test skip the remaining tests, so a wrong source folder shows up
        // as one failure instead of many.
        QVERIFY(QFile::exists(Fixture(QStringLiteral("sheetjs.xlsx"))));
    }

    // Texts, numbers, booleans, errors, empty cells and the saved results of
    // formulas, as each writer stores them.
    void cellsOfOtherWriters_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("longText"); // SheetJS cuts .xls texts at 255 characters
        QTest::addColumn<QString>("lines"); // LibreOffice and ExcelJS lose the carriage return
        QTest::newRow("SheetJS .xlsx") << "sheetjs.xlsx" << 32503 << "line one\r\nline two";
        QTest::newRow("SheetJS .xls") << "sheetjs.xls" << 255 << "line one\r\nline two";
        QTest::newRow("LibreOffice .xls") << "libreoffice.xls" << 32503 << "line one\nline two";
        QTest::newRow("ExcelJS .xlsx") << "exceljs.xlsx" << 32503 << "line one\nline two"; // stored unescaped, so XML drops it
        QTest::newRow("LibreOffice .xlsx") << "libreoffice.xlsx" << 32503 << "line one\nline two";
    }
    void cellsOfOtherWriters()
    {
        QFETCH(QString, file);
        QFETCH(int, longText);
        QFETCH(QString, lines);
        const TWorkbookData book = Read(Fixture(file));
        QStringList names;
        for (const TSheetData &s : book)
            names << s.Name;
        // Checks the order of the sheets as well as their names. It must come before book.first(),
        // since Read gives an empty book on error.
        QCOMPARE(names, (QStringList{"Sales.2024", "Say \"hi\"", "Dates"}));
        const QList<QVariantList> &rows = book.first().Rows;
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0], (QVariantList{"Item", "Price [SAR]", "Paid", "Note", "Total", "Err"}));
        // Indexes count from zero: rows[1] is sheet row 2 and column 1 is B. So rows[1][1] is B2
        // with 12.5, and rows[1][4] is E2, whose saved formula result is 25.
        QCOMPARE(rows[1][0].toString(), QString::fromUtf8("قهوة"));
        QCOMPARE(rows[1][1], QVariant(12.5));
        QCOMPARE(rows[1][2], QVariant(true));
        QCOMPARE(rows[1][3].toString(), lines);
        QCOMPARE(rows[1][4], QVariant(qint64(25)));         // B2*2
        QCOMPARE(rows[1][5], QVariant(QString("#DIV/0!"))); // 1/0
        // An empty cell between filled ones comes back as a null value, which keeps the later
        // cells of the row at their own column index.
        QVERIFY(rows[2][1].isNull());
        QCOMPARE(rows[2][2], QVariant(false));
        QVERIFY(rows[2][3].isNull());
        QCOMPARE(rows[2][4], QVariant(QString("Tea!"))); // A3&"!"
        QCOMPARE(rows[2][5], QVariant(QString("#N/A")));
        const QString text = rows[3][0].toString();
        QCOMPARE(text.size(), longText);
        QVERIFY(text.startsWith(QString::fromUtf8("بيانات طويلة")));
        // The end marker can be looked for only where the text is whole; a text cut at 255
        // characters has lost it.
        if (longText > 255)
            QVERIFY(text.endsWith(QLatin1String("END")));
        QCOMPARE(rows[3][4], QVariant(true)); // B4>2
        // Comparing the whole list also proves that no extra rows or empty trailing columns were
        // added.
        QCOMPARE(book[1].Rows, (QList<QVariantList>{{"[x]", "a.b"}, {qint64(1), qint64(2)}}));
    }

    // The same sheet of dates and times in each file and date system; the
    // result must not depend on the time zone the test runs in.
    void datesAndTimes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("early"); // the 1904 books have no dates before 1904
        QTest::newRow("SheetJS .xlsx") << "sheetjs.xlsx" << true;
        QTest::newRow("SheetJS .xls") << "sheetjs.xls" << true;
        QTest::newRow("LibreOffice .xls") << "libreoffice.xls" << true;
        QTest::newRow("SheetJS .xlsx, 1904") << "sheetjs-1904.xlsx" << false;
        QTest::newRow("SheetJS .xls, 1904") << "sheetjs-1904.xls" << false;
        QTest::newRow("ExcelJS .xlsx") << "exceljs.xlsx" << true;
        QTest::newRow("ExcelJS .xlsx, 1904") << "exceljs-1904.xlsx" << false;
        QTest::newRow("LibreOffice .xlsx") << "libreoffice.xlsx" << true;
        QTest::newRow("LibreOffice .xls, 1904") << "libreoffice-1904.xls" << false;
    }
    // Each row of the Dates sheet has a label in column A and a value in column B, and the order
    // here must match the fixtures. A 1904 book has 11 such rows, the others 15.
    void datesAndTimes()
    {
        QFETCH(QString, file);
        QFETCH(bool, early);
        // A time of day becomes a QTime, but elapsed formats give text, because QTime cannot hold
        // 24 hours or more: 36:00:00 is a day and a half. Date-times are expected in UTC, so the
        // local zone cannot shift them.
        QList<QPair<QString, QVariant>> expected = {
            {"date", QDate(2024, 1, 15)},
            {"datetime", QDateTime(QDate(2024, 1, 15), QTime(10, 30), Qt::UTC)},
            {"time", QTime(10, 30)},
            {"ampm", QTime(13, 45)},
            {"elapsed", QString("36:00:00")},
            {"builtin21", QTime(18, 0)},
            {"builtin46", QString("30:00:00")},
            {"builtin45", QTime(0, 1)},
            {"quoted", QTime(12, 0)}, // "day " is text, not a day
            {"number", qint64(45306)},
            {"decimal", 2.5},
        };
        // The 1900 date system counts a 29 February 1900 that never existed: 28 February is serial
        // 59 and 1 March is serial 61. These rows check both sides of that gap, and 2100 is a
        // century year without a leap day.
        if (early)
            expected += {{"early", QDate(1900, 1, 15)},
                         {"feb28", QDate(1900, 2, 28)},
                         {"mar1", QDate(1900, 3, 1)},
                         {"late", QDate(2100, 3, 1)}};
        const TWorkbookData book = Read(Fixture(file));
        const TSheetData *sheet = SheetOf(book, QStringLiteral("Dates"));
        QVERIFY(sheet);
        // Guards the indexing below and catches rows that are missing or left over.
        QCOMPARE(sheet->Rows.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(sheet->Rows[i][0].toString(), expected[i].first);
            const QVariant &got = sheet->Rows[i][1];
            // The type is compared too, because QVariant treats numbers of different types as
            // equal by value: a double 45306.0 would otherwise pass for the expected qint64.
            QVERIFY2(got == expected[i].second && got.typeId() == expected[i].second.typeId(),
                     qPrintable(expected[i].first + ": " + got.toString() + " " + got.typeName()));
        }
    }

    // What a file holds decides how it is read, not its name.
    void renamedFiles()
    {
        // Each copy gets the other format's extension, so a reader that chose by name would open
        // both with the wrong parser.
        const QString asXls = FDir.filePath(QStringLiteral("renamed.xls"));
        const QString asXlsx = FDir.filePath(QStringLiteral("renamed.xlsx"));
        QVERIFY(QFile::copy(Fixture("sheetjs.xlsx"), asXls));
        QVERIFY(QFile::copy(Fixture("libreoffice.xls"), asXlsx));
        for (const QString &file : {asXls, asXlsx}) {
            const TWorkbookData book = Read(file);
            QCOMPARE(book.size(), 3);
            // Both fixtures hold this same second sheet, so one expected value serves for either
            // format.
            QCOMPARE(book[1].Rows, (QList<QVariantList>{{"[x]", "a.b"}, {qint64(1), qint64(2)}}));
        }
    }

    // Some writers end the file where the data ends, inside the last sector.
    // (Padding it once read past the buffer it had moved; sanitizer builds see that.)
    void trimmedCompoundFile()
    {
        QFile f(Fixture("sheetjs-1904.xls"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        const qsizetype full = bytes.size();
        // Cuts only zero bytes, which the file used as padding at its end or which the reader must
        // be able to supply again.
        while (bytes.endsWith('\0'))
            bytes.chop(1);
        // Makes sure the fixture still suits the test: something was cut, and the file now ends
        // inside a 512-byte sector. A length divisible by 512 would leave a whole last sector and
        // test nothing.
        QVERIFY(bytes.size() % 512 != 0 && bytes.size() < full);
        QFile trimmed(FDir.filePath(QStringLiteral("trimmed.xls")));
        QVERIFY(trimmed.open(QIODevice::WriteOnly));
        trimmed.write(bytes);
        // Closing flushes the buffered bytes, so the reader below sees the complete file.
        trimmed.close();
        const TWorkbookData book = Read(trimmed.fileName());
        QCOMPARE(book.size(), 1);
        // The untrimmed fixture is the reference, so the test does not depend on what the cells
        // contain.
        QCOMPARE(book[0].Rows, Read(f.fileName())[0].Rows);
    }

    // Cells that store a date as ISO text must give the same types as numeric dates: a QDateTime
    // in UTC when there is a time, a plain QDate when there is none.
    void isoDateCells()
    {
        const TWorkbookData book = Read(Fixture("sheetjs-isodates.xlsx"));
        const TSheetData *sheet = SheetOf(book, QStringLiteral("Iso"));
        QVERIFY(sheet);
        QCOMPARE(sheet->Rows.size(), 3);
        QCOMPARE(sheet->Rows[1][0], QVariant(QDateTime(QDate(2024, 1, 15), QTime(10, 30), Qt::UTC)));
        QCOMPARE(sheet->Rows[2][0], QVariant(QDate(2024, 1, 15)));
    }

    // Sheet and column names keep every character: dots, brackets, quotes.
    void namesIntoSql()
    {
        // Each database test uses its own connection name, as Qt would replace an earlier
        // connection with the same name. The in-memory database lasts until the connection closes.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("names"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        try {
            // With true as the last argument the first row of each sheet supplies the column
            // names, which the queries below rely on.
            LoadWorkbookIntoDatabase(db, ReadWorkbook(Fixture("sheetjs.xlsx")), true);
        } catch (const Exception &e) {
            QFAIL(qPrintable(e.Message()));
        }
        QSqlQuery q(db);
        // A table is named after its sheet with a $ added. The quotes make the dot, space and
        // brackets part of the names, and a true cell is matched as 1.
        QVERIFY(q.exec(QStringLiteral("SELECT \"Price [SAR]\", Item FROM \"Sales.2024$\" WHERE Paid = 1")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDouble(), 12.5);
        QCOMPARE(q.value(1).toString(), QString::fromUtf8("قهوة"));
        // Inside a quoted SQL name a double quote is written twice, so this addresses the sheet
        // Say "hi" with its $.
        QVERIFY(q.exec(QStringLiteral("SELECT \"[x]\", \"a.b\" FROM \"Say \"\"hi\"\"$\"")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toInt(), 2);
        // A date-time keeps its wall clock as text, the same in every zone.
        QVERIFY(q.exec(QStringLiteral("SELECT \"2024-01-15\" FROM \"Dates$\" WHERE date = 'datetime'")));
        // The Dates sheet has no header of its own, so its first row, date and 2024-01-15, became
        // the column names. That is why a column is called 2024-01-15 and the datetime label is
        // looked up in the column date.
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("2024-01-15T10:30:00.000"));
        // The query was stepped only once and is still active; finishing it releases the statement
        // before the connection closes.
        q.finish();
        db.close();
    }

    // The message column holds only a part of the expected text. Where it names a sheet, the error
    // must also tell the user which sheet is at fault.
    void refusedWithClearMessage_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("password") << "password.xls" << "protected by a password";
        QTest::newRow("password, newer format") << "password.xlsx" << "protected by a password";
        QTest::newRow("sector chain loops") << "hostile-cycle.xls" << "damaged";
        QTest::newRow("two sheets, one stream") << "hostile-overlap.xls" << "sheet B overlaps another";
        QTest::newRow("last column in every row") << "hostile-wide.xlsx" << "Sheet Wide has too many cells";
        QTest::newRow("last column in every row, no block ends") << "hostile-no-dbcell.xls" << "Sheet W has too many cells";
        QTest::newRow("zip bomb") << "hostile-bomb.xlsx" << "too large";
        QTest::newRow("forty sheets, one part") << "hostile-shared-part.xlsx" << "same part";
        QTest::newRow("checksum") << "hostile-crc.xlsx" << "checksum mismatch";
    }
    void refusedWithClearMessage()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        try {
            // Calls ReadWorkbook itself, because Read would swallow the exception. QFAIL records
            // the failure and returns without throwing an Exception, so the handler below cannot
            // take it for the expected error.
            ReadWorkbook(Fixture(file));
            QFAIL("read without error");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
        }
    }

    // A table is as wide as its widest row in every row: one wide row over
    // many short ones must not become a table of millions of cells.
    // Rows wider than the header add columns as they come; rows with no value
    // between others stay, empty.
    void sqlTableGrowsWithItsRows()
    {
        TSheetData sheet;
        sheet.Name = QStringLiteral("Grow");
        // The first row names two columns, and the third value of the row with a, 1 and wide makes
        // the loader add a column, which gets the name F3 from its position. The four rows after
        // the header must give four records, two of them empty.
        sheet.Rows = {{QStringLiteral("Name"), QStringLiteral("N")}, {}, {QStringLiteral("a"), 1, QStringLiteral("wide")}, {}, {QStringLiteral("b")}};
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("grow"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        try {
            LoadWorkbookIntoDatabase(db, {sheet}, true);
        } catch (const Exception &e) {
            QFAIL(qPrintable(e.Message()));
        }
        QSqlQuery q(db);
        // Joining text with NULL gives NULL in SQL, and group_concat leaves NULLs out. Without
        // ifnull an empty record would vanish from the result instead of showing as -:-:-.
        QVERIFY(q.exec(QStringLiteral("SELECT group_concat(ifnull(Name,'-')||':'||ifnull(N,'-')||':'||ifnull(F3,'-'), ' | ') FROM \"Grow$\"")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("-:-:- | a:1:wide | -:-:- | b:-:-"));
        q.finish();
        db.close();
    }

    void tableAreaIsBounded()
    {
        TSheetData sheet;
        sheet.Name = QStringLiteral("Wide top");
        // The list holds only 11,499 values, 1,500 in the first row and one in each of the other
        // 9,999. As a table it would take 10,000 x 1,500 = 15 million cells, so a check that
        // counted only stored values would miss it.
        sheet.Rows.resize(10000, QVariantList{1});
        // The round brackets matter: they make 1,500 copies of the value 1, while braces would
        // make a row of the two values 1500 and 1.
        sheet.Rows[0] = QVariantList(1500, 1);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("area"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        try {
            LoadWorkbookIntoDatabase(db, {sheet}, false);
            QFAIL("loaded without error");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().contains(QLatin1String("Cannot load sheet Wide top")), qPrintable(e.Message()));
        }
        db.close();
    }

    // What writers at hand do not produce but others do: parts found only
    // through relations, escaped characters, empty shared-string cells,
    // formatted empty cells and rows past the data.
    void packageQuirks()
    {
        const QString file = FDir.filePath(QStringLiteral("quirks.xlsx"));
        // No part except _rels/.rels sits at a customary path. A target with a leading slash
        // counts from the package root; the others count from the folder of the part that owns the
        // relations, so ../sheets/q.xml in book/ leads to sheets/q.xml.
        const QList<QPair<QString, QByteArray>> parts = {
            {"_rels/.rels", "<Relationships " + RelNs + "><Relationship Id=\"r1\" Type=\"" + RelType
                                + "officeDocument\" Target=\"/book/main.xml\"/></Relationships>"},
            {"book/main.xml", "<workbook " + Ns + "><sheets><sheet name=\"Q\" sheetId=\"1\" r:id=\"a\"/></sheets></workbook>"},
            {"book/_rels/main.xml.rels",
             "<Relationships " + RelNs + "><Relationship Id=\"a\" Type=\"" + RelType + "worksheet\" Target=\"../sheets/q.xml\"/>"
             "<Relationship Id=\"b\" Type=\"" + RelType + "sharedStrings\" Target=\"text/strings.xml\"/>"
             "<Relationship Id=\"c\" Type=\"" + RelType + "styles\" Target=\"look.xml\"/></Relationships>"},
            {"book/text/strings.xml", "<sst " + Ns + "><si><t>x_x000D_y</t></si></sst>"},
            {"book/look.xml", "<styleSheet " + Ns + "><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>"},
            {"sheets/q.xml", "<worksheet " + Ns + "><sheetData><row r=\"1\">"
                             "<c r=\"A1\" t=\"s\"><v></v></c><c r=\"B1\" t=\"s\"><v>0</v></c>"
                             "<c r=\"C1\" t=\"inlineStr\"><is><t>a_x0009_b_x005F_x000D_</t></is></c>"
                             "<c r=\"D1\" s=\"1\"/><c r=\"XFD1\" s=\"1\"><v></v></c></row>"
                             "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>45306</v></c></row>"
                             "<row r=\"9\" s=\"1\" customFormat=\"1\"><c r=\"A9\" s=\"1\"/></row>"
                             "<row r=\"1048576\"/></sheetData></worksheet>"},
        };
        QVERIFY(WriteZipParts(file, parts));
        TWorkbookData book;
        try {
            book = ReadXlsxWorkbook(file);
        } catch (const Exception &e) {
            QFAIL(qPrintable(e.Message()));
        }
        QCOMPARE(book.size(), 1);
        // Rows 9 and 1048576 hold no values and are dropped. Keeping them would pad the sheet to
        // more than a million rows.
        QCOMPARE(book[0].Rows.size(), 2);
        // A shared-string cell without an index is null, and index 0 gives x, a carriage return
        // and y. In C1 _x0009_ is a tab, while _x005F_ stands for an underscore, so the x000D_
        // after it stays plain text. D1 and XFD1 have only a format and do not widen the row.
        QCOMPARE(book[0].Rows[0], (QVariantList{QVariant(), "x\ry", "a\tb_x000D_"}));
        // Style 1 is the second xf, whose number format 14 is a date, so 45306 is read as 15
        // January 2024. With a general format the same number stays a number.
        QCOMPARE(book[0].Rows[1], (QVariantList{QDate(2024, 1, 15)}));
    }

    // A sheet far larger than one read of the part: tags, texts, entities and
    // character data that run over the reader's chunk boundaries, XML the
    // way other writers may write it, row by row with an early stop, and
    // XML that is not well formed.
    void largeSheetReadRowByRow()
    {
        const int Rows = 6000;
        // Each of these letters takes two bytes in UTF-8, so this single text is 140,000 bytes
        // long and must span several 64 KiB blocks.
        const QString Long(70000, QChar(u'ع'));
        // Starts with a byte order mark and puts every element under the prefix x, so the reader
        // must not depend on unprefixed tag names.
        QByteArray Sheet = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                           "<x:dimension ref=\"A1:C6001\"/><!-- made by hand --><x:sheetData>";
        Sheet += "<x:row r='1'><x:c r='A1' t='inlineStr'><x:is><x:t>Name</x:t></x:is></x:c><x:c r='B1' t='inlineStr'><x:is><x:t>N</x:t></x:is></x:c>"
                 "<x:c r='C1' t='inlineStr'><x:is><x:t>Note</x:t></x:is></x:c></x:row>";
        for (int R = 2; R <= Rows + 1; ++R) {
            const QByteArray N = QByteArray::number(R);
            // The two text runs must be joined and the phonetic text in rPh left out, so row 2
            // reads "A & ا 2". The formula's own text is ignored and its saved value 2.5 is used.
            Sheet += "<x:row r=\"" + N + "\">\r\n  <x:c r=\"A" + N + "\" t=\"inlineStr\"><x:is><x:r><x:t>A &amp; &#x627;</x:t></x:r><x:r><x:t xml:space=\"preserve\"> "
                     + N + "</x:t></x:r><x:rPh><x:t>skip</x:t></x:rPh></x:is></x:c>"
                     "<x:c r=\"B" + N + "\"><x:f>ROW()</x:f><x:v>" + N + ".5</x:v></x:c>"
                     + (R == 3000 ? "<x:c r=\"C" + N + "\" t=\"str\"><x:v>" + Long.toUtf8() + "</x:v></x:c>"
                                  : "<x:c r=\"C" + N + "\" t=\"str\"><x:v><![CDATA[a<b>\r\nc]]></x:v></x:c>")
                     + "</x:row>";
        }
        Sheet += "</x:sheetData></x:worksheet>\r\n";
        // Keeps the test honest if the rows are ever made shorter: the part must stay larger than
        // four 64 KiB blocks.
        QVERIFY(Sheet.size() > 4 * 65536);
        auto Write = [&](const QString &Name, const QByteArray &Xml) {
            const QString File = FDir.filePath(Name);
            const bool Ok = WriteZipParts(File, {{"xl/workbook.xml", "<workbook " + Ns + "><sheets><sheet name=\"Big\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
                                                 {"xl/_rels/workbook.xml.rels",
                                                  "<Relationships " + RelNs + "><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
                                                 {"xl/worksheets/sheet1.xml", Xml}});
            return Ok ? File : QString();
        };
        const QString File = Write(QStringLiteral("big.xlsx"), Sheet);
        const std::unique_ptr<TWorkbookSource> Book = OpenWorkbook(File);
        QCOMPARE(Book->SheetNames(), QStringList{QStringLiteral("Big")});
        int Seen = 0;
        qint64 Spans = 0;
        QString Fault;
        // Row counts from zero, so Row 1 is sheet row 2 and must hold 2.5 in its second cell. The
        // callback must return a bool, which rules out QCOMPARE inside it; a mismatch is kept in
        // Fault and checked after the reading.
        Book->ReadSheet(0, [&](int Row, QVariantList &Cells) {
            ++Seen;
            if (Row == 0 || Cells.size() != 3) {
                if (Row != 0 || Cells != QVariantList{QStringLiteral("Name"), QStringLiteral("N"), QStringLiteral("Note")})
                    Fault = QStringLiteral("row %1: %2 cells").arg(Row).arg(Cells.size());
                return true;
            }
            // The CDATA text was written with a carriage return and a line feed, which XML turns
            // into a single line feed. Sheet row 3000 carries the long text instead.
            const QVariantList Want = {QStringLiteral("A & ا %1").arg(Row + 1), (Row + 1) + 0.5,
                                       Row + 1 == 3000 ? Long : QStringLiteral("a<b>\nc")};
            if (Cells != Want && Fault.isEmpty())
                Fault = QStringLiteral("row %1: %2 | %3").arg(Row).arg(Cells.at(0).toString(), Cells.at(2).toString().left(20));
            return true;
        }, &Spans);
        QVERIFY2(Fault.isEmpty(), qPrintable(Fault));
        QCOMPARE(Seen, Rows + 1);
        QCOMPARE(Spans, 6001);
        // The sink stops the reading whenever it likes.
        Seen = 0;
        // The tenth call returns false, so exactly ten rows arrive; an eleventh would mean the
        // reader went on after the stop. It also shows that an open workbook can read the same
        // sheet again.
        Book->ReadSheet(0, [&](int, QVariantList &) { return ++Seen < 10; });
        QCOMPARE(Seen, 10);

        // Pairs each kind of damage with words the error must contain. The first two spoil row
        // 4000, well past the first blocks, so the fault appears only after thousands of good
        // rows.
        const QList<QPair<QByteArray, QByteArray>> Broken = {
            {"mismatched tags", "does not match"}, {"unknown entity", "unknown entity &nbsp;"}, {"cut short", "premature end"}};
        for (const auto &[What, Said] : Broken) {
            // Each case damages a fresh copy. The replacements search for the exact text built
            // above, so a change to that text must be repeated here; otherwise nothing is
            // replaced, the XML stays valid and the case fails.
            QByteArray Bad = Sheet;
            if (What == "mismatched tags")
                Bad.replace("</x:is></x:c><x:c r=\"B4000\">", "</x:is></x:v><x:c r=\"B4000\">");
            else if (What == "unknown entity")
                Bad.replace("A &amp; &#x627;</x:t></x:r><x:r><x:t xml:space=\"preserve\"> 4000", "A &nbsp; &#x627;</x:t></x:r><x:r><x:t xml:space=\"preserve\"> 4000");
            else
                Bad.truncate(Bad.size() / 2);
            // Stays empty if nothing is thrown, which makes the check below fail.
            QString Message;
            try {
                ReadXlsxWorkbook(Write(QString::fromLatin1(What) + QStringLiteral(".xlsx"), Bad));
            } catch (const Exception &E) {
                Message = E.Message();
            }
            QVERIFY2(Message.contains(QLatin1String("Malformed workbook part xl/worksheets/sheet1.xml")) && Message.contains(QLatin1String(Said)),
                     qPrintable(What + ": " + Message));
        }
    }

    // XFD is column 24 x 676 + 6 x 26 + 4 = 16,384, the last one of an .xlsx sheet. The row must
    // reach it, with the gap after A1 filled.
    void lastColumnIsRead()
    {
        const QString File = Book(QStringLiteral("XFD1"));
        QVERIFY(!File.isEmpty());
        TWorkbookData B;
        try {
            B = ReadXlsxWorkbook(File);
        } catch (const Exception &E) {
            QFAIL(qPrintable(E.Message()));
        }
        QCOMPARE(B.size(), 1);
        // Gives an empty row if the sheet has none, so the size check fails instead of the index
        // running out of range.
        const QVariantList Row = B[0].Rows.value(0);
        QCOMPARE(Row.size(), 16384);
        QCOMPARE(Row.first().toInt(), 1);
        QCOMPARE(Row.last().toInt(), 2);
    }

    void columnsBeyondTheLastAreRefused_data()
    {
        QTest::addColumn<QString>("Ref");
        // XFE is column 16,385, the smallest reference that must be refused.
        QTest::newRow("one past the last") << "XFE1";
        // Letters enough to run past any whole number if counted on.
        QTest::newRow("long run of letters") << "ZZZZZZZZZZZZ1";
        // Counts to column 8,353,082,584. Wrapped into a signed 32-bit number that is negative, so
        // a test for too large a column made only after counting would let it through.
        QTest::newRow("eight letters") << "AAAAAAAB1";
    }
    // The valid A1 does not save the sheet: one column out of range refuses the whole workbook
    // instead of dropping the cell.
    void columnsBeyondTheLastAreRefused()
    {
        QFETCH(QString, Ref);
        const QString File = Book(Ref);
        QVERIFY(!File.isEmpty());
        try {
            ReadXlsxWorkbook(File);
            QFAIL("read without error");
        } catch (const Exception &E) {
            QVERIFY2(E.Message().contains(QLatin1String("too many columns")), qPrintable(E.Message()));
        }
    }
};

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(tst_Workbook)
#include "tst_Workbook.moc"
