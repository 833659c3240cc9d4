/*
 * Tests SQLite-backed connections, guarded data sets and query helpers, plus a second connection
 * class that reads databases and Excel workbooks through provider-style connection strings. The
 * fixture builds a small database in a temporary folder, and the tests open it through fresh
 * connection objects, capturing message boxes in a TMsgRecorder instead of reading a screen. Qt
 * Test runs the slots in declaration order and some depend on that: the first test stores the
 * database folder in the ini file, and later tests that set just a file name find app.db through
 * it. The workbook tests write their own .xls and .xlsx files byte by byte or part by part, so
 * expected values can be traced back to the literals here.
 */
#include "Library/K11/K11.h"
#include "Library/K11/K11_AdoDB.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K60/K60.h"
#include "Library/K60/K60_Ado.h"
#include "Platform/Data/Field.h"
#include "Support/ZipParts.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <cstring>

namespace {

// Runs statements on a database file of its own connection.
void Exec(const QString &file, const QStringList &sql)
{
    // A connection name of its own keeps this set-up connection apart from Qt's default one and
    // from those the tests open.
    const QString name = QStringLiteral("setup");
    {
        // The inner block ends the life of db and q before removeDatabase runs; Qt warns that the
        // connection is still in use if a copy or a query outlives it.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // QVERIFY2 leaves the function at the first failing statement, which is why this helper
        // returns void; the message carries the driver's error and the SQL that caused it.
        for (const QString &s : sql)
            QVERIFY2(q.exec(s), qPrintable(q.lastError().text() + " / " + s));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Returns the first column of the first row as an int. A failed statement or an empty result gives
// -1, so an error can't be mistaken for a real count of 0.
int Count(Tk60AdoConnection &c, const QString &sql)
{
    QSqlQuery q(c.Database());
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// Wraps WriteZipParts so that a failed write is recorded as a test failure. Each pair is a part's
// path inside the archive and its bytes.
void WriteZip(const QString &file, const QList<QPair<QString, QByteArray>> &parts)
{
    QVERIFY(WriteZipParts(file, parts));
}


// A minimal Excel 97-2003 workbook: one sheet "People" with a header row,
// shared strings (one Arabic) and numbers, in a compound file.
QByteArray Le(std::initializer_list<std::pair<quint64, int>> parts)
{
    // Each pair is a value and its width in bytes, written lowest byte first whatever the
    // machine's own order. For example {0x0809, 2} gives the bytes 09 08, and bits above the width
    // are dropped.
    QByteArray b;
    for (auto [v, n] : parts)
        for (int i = 0; i < n; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

// Builds one workbook record: a 2-byte type, a 2-byte data length, then the data. The length field
// limits the data to 65535 bytes, far above what is written here.
QByteArray Rec(quint16 type, const QByteArray &data) { return Le({{type, 2}, {quint64(data.size()), 2}}) + data; }

// Starts a substream; dt tells the two kinds used here apart, 0x0005 for the workbook globals and
// 0x0010 for a sheet.
QByteArray Bof(quint16 dt) { return Rec(0x0809, Le({{0x0600, 2}, {dt, 2}, {0x0DBB, 2}, {0x07CC, 2}, {0, 4}, {6, 4}})); }

QByteArray Dbl(double d)
{
    // Copying the bits with memcpy gives the double's exact representation without breaking the
    // aliasing rules, and Le then fixes the byte order.
    quint64 v;
    memcpy(&v, &d, 8);
    return Le({{v, 8}});
}

// Builds the workbook stream first, since its padded size decides the sector chain, then wraps it
// in a compound file: header, one allocation sector, one directory sector, then the stream.
// Sectors are 512 bytes, and sector 0 is the one right after the header.
void WriteXls(const QString &file)
{
    // Cells refer to these strings by position, so reordering the list changes what the sheet
    // shows.
    const QStringList strings = {"Name", "Qty", "Ahmed", QString::fromUtf8("سارة")};
    QByteArray sst = Le({{quint64(strings.size()), 4}, {quint64(strings.size()), 4}});
    for (const QString &s : strings) {
        // The two encodings agree for pure ASCII text only, so any other string is stored as
        // 16-bit units with flag 1. "Qty" takes 3 bytes of text, while the four Arabic letters
        // take 8. The length field counts characters, not bytes, in both cases.
        const bool wide = s.toLatin1() != s.toUtf8();
        sst += Le({{quint64(s.size()), 2}, {wide ? 1u : 0u, 1}});
        if (wide)
            sst += QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
        else
            sst += s.toLatin1();
    }
    QByteArray xfs;
    for (int i = 0; i < 16; ++i)
        xfs += Rec(0x00E0, Le({{0, 2}, {0, 2}, {0xFFF5, 2}, {0x20, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 4}, {0, 4}, {0x20C0, 2}}));
    // The sheet's offset sits inside the globals that come before the sheet. It is always written
    // as 4 bytes, so the size of the result doesn't depend on its value, and a first call with 0
    // can be used to measure it.
    auto globals = [&](quint32 sheetOffset) {
        const QByteArray name = "People";
        return Bof(0x0005) + Rec(0x0042, Le({{0x04B0, 2}})) + xfs
               + Rec(0x0085, Le({{sheetOffset, 4}, {0, 1}, {0, 1}, {quint64(name.size()), 1}, {0, 1}}) + name)
               + Rec(0x00FC, sst) + Rec(0x000A, {});
    };
    // Text cell: row and column count from 0, and i is an index into strings. lsst(1, 0, 2)
    // therefore puts "Ahmed" in the first column of the second row.
    auto lsst = [](int r, int c, int i) { return Rec(0x00FD, Le({{quint64(r), 2}, {quint64(c), 2}, {0, 2}, {quint64(i), 4}})); };
    auto num = [](int r, int c, double v) { return Rec(0x0203, Le({{quint64(r), 2}, {quint64(c), 2}, {0, 2}}) + Dbl(v)); };
    // The used range is given as first index and one past the last: rows 0 to 3 and columns 0 to 2
    // cover the header and two data rows. Cells added outside it need these limits raised as well.
    const QByteArray sheet = Bof(0x0010) + Rec(0x0200, Le({{0, 4}, {3, 4}, {0, 2}, {2, 2}, {0, 2}}))
                             + lsst(0, 0, 0) + lsst(0, 1, 1) + lsst(1, 0, 2) + num(1, 1, 5) + lsst(2, 0, 3)
                             + num(2, 1, 2.5) + Rec(0x000A, {});
    QByteArray wb = globals(quint32(globals(0).size())) + sheet;
    // The header below sets 0x1000 as the size under which a stream must live in the small-sector
    // area, which this file doesn't have. Padding to at least 4096 bytes keeps the workbook in
    // ordinary sectors; the zeros come after the sheet's end record.
    wb.append(QByteArray(qMax<qsizetype>(0, 4096 - wb.size()), '\0'));
    // Rounds up to whole sectors. The content is well under 4096 bytes, so the padded stream is
    // 4096 bytes long and n is 8.
    const int n = int((wb.size() + 511) / 512);
    wb.append(QByteArray(n * 512 - wb.size(), '\0'));
    const quint64 END = 0xFFFFFFFE, FREE = 0xFFFFFFFF;
    // The fields add up to 80 bytes, and the 108 free entries appended next bring the header to
    // exactly 512. The last 0 here is the first slot of the list of allocation sectors and points
    // to sector 0; the directory start is given as sector 1.
    QByteArray hdr = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(16, '\0')
                     + Le({{0x3E, 2}, {3, 2}, {0xFFFE, 2}, {9, 2}, {6, 2}}) + QByteArray(6, '\0')
                     + Le({{0, 4}, {1, 4}, {1, 4}, {0, 4}, {0x1000, 4}, {END, 4}, {0, 4}, {END, 4}, {0, 4}, {0, 4}});
    for (int i = 0; i < 108; ++i)
        hdr += Le({{FREE, 4}});
    // One entry per sector, holding the number of the sector that follows it. Sector 0 is the
    // table itself and sector 1 is the directory, which ends at once.
    QByteArray fat = Le({{0xFFFFFFFD, 4}, {END, 4}});
    // Chains the stream from sector 2 on. With n = 8, entries 2 to 8 hold 3 to 9, and entry 9 gets
    // the end mark. One table sector holds 128 entries, two of them taken, so the stream can't
    // grow past 126 sectors without a second table.
    for (int i = 0; i < n - 1; ++i)
        fat += Le({{quint64(3 + i), 4}});
    fat += Le({{END, 4}});
    while (fat.size() < 512)
        fat += Le({{FREE, 4}});
    // Makes one 128-byte directory entry. The name field is always 64 bytes, and its length is
    // stored in bytes including the closing zero, so "Workbook" gives 18. An empty name stores
    // length 0 and, with type 0, marks an unused slot.
    auto dirent = [](const QString &name, int type, quint64 child, quint64 start, quint64 size) {
        QByteArray nb;
        if (!name.isEmpty())
            nb = QByteArray(reinterpret_cast<const char *>(name.utf16()), (name.size() + 1) * 2);
        return nb + QByteArray(64 - nb.size(), '\0') + Le({{quint64(nb.size()), 2}, {quint64(type), 1}, {type ? 1u : 0u, 1}})
               + Le({{0xFFFFFFFF, 4}, {0xFFFFFFFF, 4}, {child, 4}}) + QByteArray(16, '\0') + Le({{0, 4}})
               + QByteArray(16, '\0') + Le({{start, 4}, {size, 8}});
    };
    // Four entries fill the 512-byte directory sector exactly. The root's child is entry 1, the
    // workbook, whose data starts at sector 2 to match the chain above.
    const QByteArray dir = dirent("Root Entry", 5, 1, END, 0) + dirent("Workbook", 2, 0xFFFFFFFF, 2, quint64(wb.size()))
                           + dirent(QString(), 0, 0xFFFFFFFF, 0, 0) + dirent(QString(), 0, 0xFFFFFFFF, 0, 0);
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(hdr + fat + dir + wb);
}

} // namespace

// The fixture: one temporary folder holds the databases and workbooks, and it is removed with the
// object. The tests share its contents, so a change to the seeded rows or to the slot order can
// affect several of them.
class tst_K60Ado : public QObject
{
    Q_OBJECT
    QTemporaryDir FDir;
    // Folder of app.db, without a closing slash; the connection stores and reports it with one,
    // which the comparisons add.
    QString FData;

    QString Path(const QString &n) const { return FDir.filePath(n); }

private slots:
    // Runs once before the tests. The libraries are initialized here because the tests read paths
    // and ini values through them.
    void initTestCase()
    {
        SetProgramFileName(Path("halvero"));
        K11Initialize();
        K60::Initialize();
        // The database lives outside the default Data folder.
        FData = Path("elsewhere");
        QDir().mkpath(FData);
        // Later tests depend on these rows: A1 and O'Brien have order lines while B2 and C3 have
        // none, and B2 alone is posted. O'Brien puts a quote into a key so that unescaped SQL
        // would fail. User 0 is there to be left out when rights are given.
        Exec(FData + "/app.db",
             {"CREATE TABLE sec_Functions (Func_id INTEGER, Func_type INTEGER, Desc_a TEXT, Desc_e TEXT, Owner_name TEXT)",
              "CREATE TABLE sec_Perm (User_id INTEGER, Func_id INTEGER, P1 BOOLEAN, P2 BOOLEAN, P3 BOOLEAN, P4 BOOLEAN)",
              "CREATE TABLE sec_Users (User_id INTEGER, User_name TEXT)",
              "INSERT INTO sec_Users VALUES (0, 'system'), (1, 'admin'), (2, 'clerk')",
              "CREATE TABLE Orders (Id TEXT, Name TEXT, Posted BOOLEAN)",
              "CREATE TABLE Lines (OrderId TEXT, Qty INTEGER)",
              "INSERT INTO Orders VALUES ('A1', 'First', 0), ('O''Brien', 'Quoted', 0), ('B2', 'Closed', 1), ('C3', 'Free', 0)",
              "INSERT INTO Lines VALUES ('A1', 5), ('O''Brien', 1)"});
        // A non-empty file without a database signature. It can't be empty, because SQLite accepts
        // a zero-length file as a new database.
        QFile junk(Path("junk.db"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
    }

    // The search callback must run once in total: the first connection asks and stores the folder,
    // and the second one reads it back from the ini file. The tests after this one use the stored
    // folder.
    void locatesDatabaseOnceAndRemembersFolder()
    {
        int asked = 0;
        Tk60AdoConnection::LocateDatabaseFile = [&](const QString &dir, const QString &name) {
            ++asked;
            // QCOMPARE returns without a value when it fails, which a callback returning QString
            // can't do, so the checks sit in a nested lambda that returns nothing.
            [&] { QCOMPARE(dir, AppPath() + "Data/"); QCOMPARE(name, QString("app.db")); }();
            return FData + "/app.db";
        };
        {
            Tk60AdoConnection c;
            c._DatabaseFile = "app.db";
            QVERIFY(c.Connect());
            QVERIFY(c.Connected());
            QVERIFY(c.Connect()); // already open: nothing more happens
        }
        QCOMPARE(asked, 1);
        QCOMPARE(ReadIniValue("App", "Data path").toString(), FData + "/");
        Tk60AdoConnection again;
        again._DatabaseFile = "app.db";
        QVERIFY(again.Connect());
        // The count is still 1, so the folder came from the ini value and not from another search.
        QCOMPARE(asked, 1);
        QCOMPARE(again.DataFolder(), FData + "/");
    }

    // An empty file name from the callback means the user gave up. Connect then fails without a
    // message, an ini value or a new file.
    void cancelledSearchWritesNothing()
    {
        TMsgRecorder rec;
        Tk60AdoConnection::LocateDatabaseFile = [](const QString &, const QString &) { return QString(); };
        Tk60AdoConnection c;
        c._DatabaseFile = "missing.db";
        // A separate ini key is needed here: under the default one the folder stored by the
        // previous test would be found.
        c.Set_Identifier("Other path");
        QVERIFY(!c.Connect());
        QCOMPARE(rec.Count(), 0);
        QVERIFY(!TIniFile(IniFileName()).ValueExists("App", "Other path"));
        // SQLite creates a file that doesn't exist when it opens it, so this shows that no open
        // was tried at the default place.
        QVERIFY(!QFile::exists(AppPath() + "Data/missing.db"));
        // Queries through it give nothing.
        QVERIFY(!OpenRecordset(&c, "Select 1", true));
        // The preset 42 shows that a failed lookup leaves the caller's variable as it was.
        QVariant v = 42;
        QVERIFY(!LookupValue(&c, "Orders", "Name", v, QString()));
        QCOMPARE(v.toInt(), 42);
    }

    void notADatabaseIsAnError()
    {
        TMsgRecorder rec;
        Tk60AdoConnection c;
        c._DatabaseFile = "junk.db";
        c.Set_Identifier("Junk path");
        // Storing the folder beforehand means junk.db is found without a search, so the failure
        // comes from the file's content. SQLite doesn't read a file's header until it needs the
        // data, so simply opening the file wouldn't reveal the problem.
        WriteIniValue("App", "Junk path", FDir.path() + "/");
        QVERIFY(!c.Connect());
        QVERIFY(!c.Connected());
        QCOMPARE(rec.Count(), 1);
        QCOMPARE(rec.Shown[0].Title, QString(" Error "));
        QVERIFY(rec.LastText().contains("junk.db"));
    }

    // The password must come back unchanged through its getter, including a quote and non-Latin
    // letters.
    void passwordIsKeptEncoded()
    {
        Tk60AdoConnection c;
        c.Set_DataPassword(QString::fromUtf8("s3cr'et كلمة"));
        QCOMPARE(c._DataPassword(), QString::fromUtf8("s3cr'et كلمة"));
        // Reading an undeclared property gives an invalid QVariant, so this fails as soon as the
        // password is exposed to Qt's property system.
        QCOMPARE(c.property("_DataPassword"), QVariant()); // not a published property
        // An empty identifier falls back to the default ini key instead of leaving the key blank.
        c.Set_Identifier("");
        QCOMPARE(c._Identifier(), QString("Data path"));
    }

    // Security objects attach to a connection, and Connect writes them to the tables: a row per
    // function and a rights row per function and user. A second connection with one of the same
    // functions must add nothing.
    void registersSecuredFunctionsOnce()
    {
        QWidget form;
        form.setObjectName("FormOrders");
        Tk60AdoConnection c;
        c._DatabaseFile = "app.db";
        Tk60AdoSecurity s1(&form), s2(&form);
        s1.Func_id = 501;
        s1.Func_type = ft_Form;
        s1.SetDesc_a(QString::fromUtf8("الطلبات"));
        s1.SetDesc_e("Orders");
        s2.Func_id = 502;
        s2.Func_type = ft_Report;
        // Both are attached before Connect, since that is the call whose rows are counted below.
        s1.SetConnection(&c);
        s2.SetConnection(&c);
        s2.SetConnection(&c); // once only
        QCOMPARE(c.Securities().size(), 2);
        QVERIFY(c.Connect());
        QCOMPARE(Count(c, "SELECT count(*) FROM sec_Functions"), 2);
        QCOMPARE(Count(c, "SELECT count(*) FROM sec_Functions WHERE Func_id=501 AND Func_type=1 AND Owner_name='FormOrders' AND Desc_e='Orders'"), 1);
        // Users above 0 get every right.
        QCOMPARE(Count(c, "SELECT count(*) FROM sec_Perm"), 4);
        QCOMPARE(Count(c, "SELECT count(*) FROM sec_Perm WHERE User_id=0"), 0);
        QCOMPARE(Count(c, "SELECT count(*) FROM sec_Perm WHERE P1=1 AND P2=1 AND P3=1 AND P4=1"), 4);

        Tk60AdoConnection c2;
        c2._DatabaseFile = "app.db";
        // Moving an object to another connection also takes it off the first one's list, so c
        // keeps s2 alone.
        s1.SetConnection(&c2);
        QCOMPARE(c.Securities().size(), 1);
        QVERIFY(c2.Connect());
        // Function 501 is already registered, so the second connection leaves 2 functions and 4
        // rights rows.
        QCOMPARE(Count(c2, "SELECT count(*) FROM sec_Functions"), 2);
        QCOMPARE(Count(c2, "SELECT count(*) FROM sec_Perm"), 4);
    }

    // The helpers open the connection themselves, as Connect isn't called here. A failure is shown
    // with the helper's name in front and the SQL at the end, and the SQL is logged too.
    void queriesReportErrors()
    {
        Tk60AdoConnection c;
        c._DatabaseFile = "app.db";
        // Starting without a log file makes sure the text found below was written by this test.
        QFile::remove(LogFileName());
        TMsgRecorder rec;
        QVERIFY(!OpenRecordset(&c, "Select * From NoSuchTable", true));
        QVERIFY(rec.LastText().startsWith("OpenRecordset: "));
        QVERIFY(rec.LastText().endsWith("\r\nSelect * From NoSuchTable"));
        QFile log(LogFileName());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("Select * From NoSuchTable"));

        // The key is passed as a bound value, so its quote needs no doubling.
        auto q = OpenRecordset(&c, "Select Name From Orders Where Id = ?", true, {"O'Brien"});
        QVERIFY(q && q->next());
        QCOMPARE(q->value(0).toString(), QString("Quoted"));

        QVariant v;
        QVERIFY(LookupValue(&c, "Orders", "Name", v, "Id = ?", {"B2"}));
        QCOMPARE(v.toString(), QString("Closed"));
        // Finding no row is still a success; false is kept for lookups that couldn't run.
        QVERIFY(LookupValue(&c, "Orders", "Name", v, "Id = 'none'"));
        QCOMPARE(v.toInt(), 0);
        QCOMPARE(CountRecords(&c, "Orders", "*", ""), 4);
        QCOMPARE(CountRecords(&c, "Lines", "*", "OrderId = ?", {"O'Brien"}), 1);
        // Preset to true so the test sees it being cleared. The count is 0 both for no rows and
        // for an error, so callers need this flag to tell them apart.
        bool ok = true;
        rec.Clear();
        QCOMPARE(CountRecords(&c, "Orders", "*", "NoColumn = 1", {}, &ok), 0);
        QVERIFY(!ok);
        QVERIFY(rec.LastText().endsWith("Select Count (*) As The_Total_Count From Orders Where (NoColumn = 1);"));
    }

    // Turns field values into SQL literals: text is quoted with inner quotes doubled, numbers are
    // left bare and booleans become True. A type it doesn't handle, such as a date, shows a
    // message naming the field and aborts. No database is opened for this.
    void fieldValueAsString()
    {
        Tk60AdoConnection c;
        TDataSet ds;
        ds.FieldDefs().Add("S", ftWideString, 20);
        ds.FieldDefs().Add("I", ftInteger);
        ds.FieldDefs().Add("B", ftBoolean);
        ds.FieldDefs().Add("D", ftDate);
        ds.CreateDataSet();
        ds.AppendRecord({"it's", 7, true, QDate(2024, 1, 1)});
        QCOMPARE(c.FieldValueAsString(ds.FieldByName("S")), QString("'it''s'"));
        QCOMPARE(c.FieldValueAsString(ds.FieldByName("I")), QString("7"));
        QCOMPARE(c.FieldValueAsString(ds.FieldByName("B")), QString("True"));
        TMsgRecorder rec;
        QVERIFY_THROWS_EXCEPTION(EAbort, c.FieldValueAsString(ds.FieldByName("D")));
        QCOMPARE(rec.LastText(), QString("FieldValueAsString: Unsupported field data type for (D)."));
    }

    // The guarded data set over the Orders table.
    void guards_data()
    {
        QTest::addColumn<QString>("orderId");
        QTest::addColumn<QString>("op");        // edit / delete
        QTest::addColumn<QString>("setup");     // which settings
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("message");   // box text, empty: none
        const QString related = "Can't edit or delete current record because there is related data exists.";
        QTest::newRow("no check") << "A1" << "edit" << "" << true << "";
        QTest::newRow("related rows refuse edit") << "A1" << "edit" << "related" << false << related;
        QTest::newRow("related rows refuse delete") << "A1" << "delete" << "related" << false << related;
        QTest::newRow("quoted key refused") << "O'Brien" << "edit" << "related" << false << related;
        QTest::newRow("no related rows") << "C3" << "edit" << "related" << true << "";
        // A1 does have lines, but the check is limited to deletes, so the edit goes through.
        QTest::newRow("delete check only on edit") << "A1" << "edit" << "relatedDeleteOnly" << true << "";
        // C3 has no lines, so these three refusals come from the check itself: one that can't run
        // or isn't fully set up blocks the change instead of letting it pass.
        QTest::newRow("check cannot run") << "C3" << "edit" << "brokenSQL" << false << "*";
        QTest::newRow("check not set up") << "C3" << "delete" << "noSQL" << false << "Owner.dsOrders.CheckSQL : not specified !.";
        QTest::newRow("no key fields") << "C3" << "edit" << "noFields" << false << "Owner.dsOrders.CheckFields : not specified !.";
        QTest::newRow("posted") << "B2" << "edit" << "posted" << false << "Can't edit or delete record because it is posted.";
        QTest::newRow("posted own text") << "B2" << "delete" << "postedOwn" << false << "Closed already";
        QTest::newRow("not posted") << "C3" << "delete" << "posted" << true << "";
        QTest::newRow("edit not allowed") << "C3" << "edit" << "noEdit" << false << "";
        QTest::newRow("delete not allowed") << "C3" << "delete" << "noDel" << false << "";
        QTest::newRow("security refuses") << "C3" << "edit" << "security" << false << "Sorry, you don't have Edit permission.";
    }
    // Runs one row on a freshly opened data set. Every row expects 4 records at the start, even
    // after an earlier one deleted C3, so the test counts on Delete changing the loaded records
    // and not the Orders table.
    void guards()
    {
        QFETCH(QString, orderId);
        QFETCH(QString, op);
        QFETCH(QString, setup);
        QFETCH(bool, allowed);
        QFETCH(QString, message);

        QWidget owner;
        owner.setObjectName("Owner");
        // The owner's direction picks the message language, so it is fixed to get the English
        // texts. Its object name is the first part of the "not specified" messages.
        owner.setLayoutDirection(Qt::LeftToRight);
        Tk60AdoConnection conn;
        conn._DatabaseFile = "app.db";
        Tk60AdoSecurity sec;
        sec.ShowError = true;
        // Declared after the owner, the connection and the security object, so it is destroyed
        // before the objects it points to.
        Tk60ADODataSet ds(&owner);
        ds.setObjectName("dsOrders");
        ds.Connection = &conn;
        ds.CommandText = "Select * From Orders";
        ds.OpenQuery();
        QCOMPARE(ds.RecordCount(), 4);
        QVERIFY(ds.Locate("Id", orderId));
        // The prefix test takes in relatedDeleteOnly as well, which differs in the check mode
        // alone.
        if (setup.startsWith("related") || setup == "brokenSQL" || setup == "noSQL" || setup == "noFields") {
            ds._CheckMode = setup == "relatedDeleteOnly" ? cm_Delete : cm_All;
            // The name has a suffix after the dot while the SQL below says plain Orders.
            // relatedMessageFollowsOwnerForm uses the name without a suffix, so both forms have to
            // work.
            ds._CheckTable = "Orders.Main";
            ds._CheckFields = setup == "noFields" ? "" : "Id";
            ds._CheckSQL = setup == "noSQL" ? ""
                           : setup == "brokenSQL" ? "Select * From NoTable Where NoTable.X = Orders.Id"
                                                  : "Select * From Lines Where Lines.OrderId = Orders.Id";
        }
        // Covers postedOwn too: that case needs the posted field as well as its own text.
        if (setup.startsWith("posted"))
            ds._PostedField = "Posted";
        if (setup == "postedOwn")
            ds._PostedMsg_e = "Closed already";
        if (setup == "noEdit")
            ds._AllowEdit = false;
        if (setup == "noDel")
            ds._AllowDel = false;
        if (setup == "security") {
            sec.EditRight = false;
            ds.Set_Security(&sec);
        }
        // Counts the user's own handlers. They must run once when the change is allowed and not at
        // all when it is refused, so the guards have to come first.
        int userBefore = 0;
        ds.BeforeEdit = [&](TDataSet *) { ++userBefore; };
        ds.BeforeDelete = [&](TDataSet *) { ++userBefore; };

        TMsgRecorder rec;
        bool refused = false;
        try {
            if (op == "edit")
                ds.Edit();
            else
                ds.Delete();
        } catch (const EAbort &) {
            // A refusal arrives as EAbort; any other exception type escapes and fails the test.
            refused = true;
        }
        QCOMPARE(!refused, allowed);
        QCOMPARE(userBefore, allowed ? 1 : 0);
        if (allowed) {
            QCOMPARE(rec.Count(), 0);
            if (op == "edit")
                QCOMPARE(ds.State(), dsEdit);
            else
                QCOMPARE(ds.RecordCount(), 3);
        } else {
            // A refused change must leave the data set browsing with all its records.
            QCOMPARE(ds.State(), dsBrowse);
            QCOMPARE(ds.RecordCount(), 4);
            if (message.isEmpty())
                QCOMPARE(rec.Count(), 0);
            else if (message == "*")
                QVERIFY(rec.Count() >= 1);
            else
                QCOMPARE(rec.LastText(), message);
        }
    }

    // With a right-to-left owner the same refusal appears in Arabic, title included. It also
    // covers a data set opened with a parameter and a check limited to edits.
    void relatedMessageFollowsOwnerForm()
    {
        QWidget owner;
        owner.setLayoutDirection(Qt::RightToLeft);
        Tk60AdoConnection conn;
        conn._DatabaseFile = "app.db";
        Tk60ADODataSet ds(&owner);
        ds.Connection = &conn;
        ds.CommandText = "Select * From Orders Where Id = ?";
        ds.Parameters = {"A1"};
        ds.OpenQuery();
        ds._CheckMode = cm_Edit;
        ds._CheckTable = "Orders";
        ds._CheckFields = "Id";
        ds._CheckSQL = "Select * From Lines Where Lines.OrderId = Orders.Id";
        TMsgRecorder rec;
        QVERIFY_THROWS_EXCEPTION(EAbort, ds.Edit());
        QCOMPARE(rec.LastText(), QString::fromUtf8("لايمكن إلغاء أو تعديل بيانات السجل الحالي لوجود بيانات أخرى مرتبطة به."));
        QCOMPARE(rec.Shown.last().Title, QString::fromUtf8(" خطأ "));
    }

    // The language also decides which field identifies the record: English shows Name ("Free") and
    // Arabic shows Id ("C3") for the same row.
    void confirmDelete_data()
    {
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("question");
        QTest::newRow("english no") << false << false << "Current record will be deleted: Free\r\nAre you sure ?";
        QTest::newRow("english yes") << false << true << "Current record will be deleted: Free\r\nAre you sure ?";
        QTest::newRow("arabic") << true << true << QString::fromUtf8("سيتم إلغاء بيانات السجل الحالي: C3\r\nهل أنت متأكد ؟");
    }
    void confirmDelete()
    {
        QFETCH(bool, rtl);
        QFETCH(bool, answer);
        QFETCH(QString, question);
        QWidget owner;
        owner.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        Tk60AdoConnection conn;
        conn._DatabaseFile = "app.db";
        Tk60ADODataSet ds(&owner);
        ds.Connection = &conn;
        ds.CommandText = "Select * From Orders";
        ds.OpenQuery();
        QVERIFY(ds.Locate("Id", "C3"));
        ds._ConfirmDel = true;
        ds._ConfirmFieldE = "Name";
        ds._ConfirmFieldA = "Id";
        TMsgRecorder rec;
        // The recorder gives this prepared answer to the question, so no dialog waits for input.
        rec.Answers = {answer};
        bool refused = false;
        try {
            ds.Delete();
        } catch (const EAbort &) {
            refused = true;
        }
        QCOMPARE(refused, !answer);
        QCOMPARE(rec.LastText(), question);
        // The dangerous answer must not be the preselected one.
        QVERIFY(!rec.Shown.last().DefaultYes);
        QCOMPARE(ds.RecordCount(), answer ? 3 : 4);
    }

    // A forbidden append aborts without a message and stays in browse mode. The second half checks
    // that a command that can't run raises a database error and leaves the data set closed.
    void addNotAllowed()
    {
        Tk60AdoConnection conn;
        conn._DatabaseFile = "app.db";
        Tk60ADODataSet ds;
        ds.Connection = &conn;
        ds.CommandText = "Select * From Orders";
        ds.OpenQuery();
        ds._AllowAdd = false;
        TMsgRecorder rec;
        QVERIFY_THROWS_EXCEPTION(EAbort, ds.Append());
        QCOMPARE(ds.State(), dsBrowse);
        QCOMPARE(rec.Count(), 0);
        ds.CommandText = "Select * From Nowhere";
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.OpenQuery());
        QVERIFY(!ds.Active());
    }

    // ---------------------------------------------------- migration connection

    void userCount()
    {
        Tk11AdoConnection c;
        QCOMPARE(c.TotalUsers(), 0);
        QCOMPARE(c.SettingsTableName, QString("Settings"));
        QCOMPARE(c.AppDBType, etNone_);
        // The provider names another engine, yet the file is a SQLite one, so the Data Source path
        // is what has to decide how it is opened.
        c.ConnectionString = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + FData + "/app.db;Persist Security Info=False";
        c.Close();
        QCOMPARE(c.TotalUsers(), 0);
        c.Open();
        QCOMPARE(c.TotalUsers(), 1);
        c.Open();
        QCOMPARE(c.TotalUsers(), 2);
        QVERIFY(c.Connected());
        c.Close();
        QCOMPARE(c.TotalUsers(), 1);
        QVERIFY(!c.Connected());
        c.SetConnected(true);
        c.SetConnected(true);
        // The count was 1 after the close, and two requests to connect bring it to 3.
        QCOMPARE(c.TotalUsers(), 3);
        c.SetConnected(false);
        QCOMPARE(c.TotalUsers(), 2);
        // A closed connection lists no tables, even though it was open before.
        QVERIFY(c.TableNames().isEmpty());
        c.Open();
        QVERIFY(c.TableNames().contains("Orders"));
    }

    // Missing files and files whose content doesn't match their extension must raise, and a failed
    // open must not count as a user.
    void badSourcesRaise_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("missing") << Path("nothing.db");
        QTest::newRow("not a database") << Path("junk.db");
        QTest::newRow("not a workbook") << Path("junk.xlsx");
        QTest::newRow("not an old workbook") << Path("junk.xls");
        QTest::newRow("missing access file") << Path("none.mdb");
        QTest::newRow("not an access file") << Path("junk.mdb");
    }
    void badSourcesRaise()
    {
        QFETCH(QString, file);
        // QFile::copy doesn't overwrite, so from the second data row on these calls change nothing
        // and the first copies are used.
        QFile::copy(Path("junk.db"), Path("junk.xlsx"));
        QFile::copy(Path("junk.db"), Path("junk.xls"));
        QFile::copy(Path("junk.db"), Path("junk.mdb"));
        Tk11AdoConnection c;
        // A bare path, without any "Data Source=" part, is accepted as a connection string too.
        c.ConnectionString = file;
        QVERIFY_THROWS_EXCEPTION(Exception, c.Open());
        QCOMPARE(c.TotalUsers(), 0);
        QVERIFY(!c.Connected());
    }

    // Reads back the file made by WriteXls. The header row supplies the column names, and the
    // sheet appears as a table with a $ after its name.
    void readsXlsWorkbook()
    {
        WriteXls(Path("old.xls"));
        Tk11AdoConnection c;
        c.ConnectionString = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Path("old.xls")
                             + ";Extended Properties=\"Excel 8.0;HDR=Yes\"";
        c.Open();
        QCOMPARE(c.TableNames(), QStringList{"People$"});
        QSqlQuery q(c.Database());
        QVERIFY(q.exec("SELECT Name, Qty FROM [People$]"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("Ahmed"));
        QCOMPARE(q.value(1).toDouble(), 5.0);
        QVERIFY(q.next()); // the last row is read too
        QCOMPARE(q.value(0).toString(), QString::fromUtf8("سارة"));
        QCOMPARE(q.value(1).toDouble(), 2.5);
        QVERIFY(!q.next());
    }

    void readsXlsxWorkbook()
    {
        const QByteArray workbook =
            "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
            "<sheet name=\"People\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Empty\" sheetId=\"2\" r:id=\"rId2\"/>"
            "</sheets></workbook>";
        // The first target is relative to the xl folder and the second starts at the archive root;
        // both have to lead to their sheet parts.
        const QByteArray rels =
            "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"x\" Target=\"worksheets/sheet1.xml\"/>"
            "<Relationship Id=\"rId2\" Type=\"x\" Target=\"/xl/worksheets/sheet2.xml\"/></Relationships>";
        // Entry 2 is split into two formatted runs, "Ahm" and "ed", which must be joined into one
        // value.
        const QByteArray shared = QString::fromUtf8(
            "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            "<si><t>Name</t></si><si><t>Born</t></si><si><r><t>Ahm</t></r><r><t>ed</t></r></si>"
            "<si><t>سارة</t></si><si><t>Age</t></si></sst>").toUtf8();
        // Cell style 1 is the second xf entry, which uses number format 164, a date pattern. That
        // is the only thing marking the number in B2 as a date.
        const QByteArray styles =
            "<?xml version=\"1.0\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            "<numFmts><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/></numFmts>"
            "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>";
        // The gaps are deliberate: column C has no header, row 3 is absent, and C4 holds its text
        // inline instead of pointing to the shared strings.
        const QByteArray sheet1 =
            "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
            "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"D1\" t=\"s\"><v>4</v></c></row>"
            "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\" s=\"1\"><v>45292</v></c><c r=\"D2\"><v>41</v></c></row>"
            "<row r=\"4\"><c r=\"A4\" t=\"s\"><v>3</v></c><c r=\"C4\" t=\"inlineStr\"><is><t>note</t></is></c><c r=\"D4\"><v>2.5</v></c></row>"
            "</sheetData></worksheet>";
        const QByteArray sheet2 =
            "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData/></worksheet>";
        WriteZip(Path("book.xlsx"), {{"xl/workbook.xml", workbook},
                                     {"xl/_rels/workbook.xml.rels", rels},
                                     {"xl/sharedStrings.xml", shared},
                                     {"xl/styles.xml", styles},
                                     {"xl/worksheets/sheet1.xml", sheet1},
                                     {"xl/worksheets/sheet2.xml", sheet2}});
        Tk11AdoConnection c;
        c.ConnectionString = "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + Path("book.xlsx")
                             + ";Extended Properties=\"Excel 12.0 Xml;HDR=YES\"";
        c.Open();
        QVERIFY(c.Connected());
        QVERIFY(c.TableNames().contains("People$"));
        QVERIFY(c.TableNames().contains("Empty$"));
        QSqlQuery q(c.Database());
        // The column without a header is named after its position, so C becomes F3.
        QVERIFY(q.exec("SELECT Name, Born, F3, Age FROM [People$]"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("Ahmed"));
        // The stored number 45292 counts days in Excel's calendar and falls on 1 January 2024.
        QCOMPARE(q.value(1).toDate(), QDate(2024, 1, 1));
        QVERIFY(q.value(2).isNull());
        QCOMPARE(q.value(3).toInt(), 41);
        // The sheet jumps from row 2 to row 4, and the skipped row still comes back as a record of
        // nulls, so positions are kept.
        QVERIFY(q.next()); // the empty third row
        QVERIFY(q.value(0).isNull());
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString::fromUtf8("سارة"));
        QCOMPARE(q.value(2).toString(), QString("note"));
        QCOMPARE(q.value(3).toDouble(), 2.5);
        QVERIFY(!q.next());

        // Without header names the first row is data.
        Tk11AdoConnection raw;
        // With HDR=No the columns are named by position, starting at F1, and the header text comes
        // back as the first record.
        raw.ConnectionString = "Data Source=" + Path("book.xlsx") + ";Extended Properties=\"Excel 12.0;HDR=No\"";
        raw.Open();
        QSqlQuery r(raw.Database());
        QVERIFY(r.exec("SELECT F1 FROM [People$]"));
        QVERIFY(r.next());
        QCOMPARE(r.value(0).toString(), QString("Name"));
    }
};

// Supplies main with an application object, which the QWidget owners need. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_K60Ado)
#include "tst_K60Ado.moc"
